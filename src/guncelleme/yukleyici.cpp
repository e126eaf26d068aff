#include "guncelleme/yukleyici.h"

#include "temel/metin.h"

namespace velmora {

std::optional<YukleyiciTuru> yukleyici_turu(std::string_view icerik) {
  if (icerik.substr(0, 4) == std::string_view("\xD0\xCF\x11\xE0", 4)) return YukleyiciTuru::Msi;
  if (icerik.substr(0, 2) == "MZ") return YukleyiciTuru::Nsis;
  return std::nullopt;
}

std::string yukleyici_dosya_adi(YukleyiciTuru tur) {
  return tur == YukleyiciTuru::Msi ? "velmora-guncelleme.msi" : "velmora-guncelleme.exe";
}

YukleyiciKomutu yukleyici_komutu(YukleyiciTuru tur, const std::string& dosya,
                                 std::string_view kip) {
  const bool pasif = kip == "passive";
  if (tur == YukleyiciTuru::Msi) {
    YukleyiciKomutu k{"msiexec.exe", {"/i", dosya}};
    if (pasif) k.argumanlar.emplace_back("/passive");
    return k;
  }
  // The installer program: /P passive, /R start the program again when done.
  YukleyiciKomutu k{dosya, {}};
  if (pasif) k.argumanlar = {"/P", "/R"};
  return k;
}

std::string komut_satiri(const std::vector<std::string>& argumanlar) {
  std::string r;
  for (const auto& a : argumanlar) {
    if (!r.empty()) r += ' ';
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) {
      r += a;
      continue;
    }
    // Backslashes double only before a quote (and before the closing one).
    r += '"';
    std::size_t ters = 0;
    for (const char c : a) {
      if (c == '\\') {
        ++ters;
        continue;
      }
      r.append(c == '"' ? ters * 2 + 1 : ters, '\\');
      ters = 0;
      r += c;
    }
    r.append(ters * 2, '\\');
    r += '"';
  }
  return r;
}

std::optional<std::string> kurulum_turu_coz(std::string_view icerik) {
  // The installers write the word and a line end; nothing else is accepted.
  while (!icerik.empty() && (icerik.back() == '\n' || icerik.back() == '\r')) {
    icerik.remove_suffix(1);
  }
  if (icerik == "nsis" || icerik == "msi") return std::string(icerik);
  return std::nullopt;
}

bool magaza_yolu_mu(std::string_view yol) {
  return ascii_kucuk(yol).find("\\windowsapps\\") != std::string::npos;
}

}  // namespace velmora
