#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "guncelleme/platform.h"
#include "guncelleme/surec.h"
#include "temel/dosya_degistir.h"
#include "temel/metin.h"

namespace velmora {
namespace {

// The package's file list, as dpkg-query gives it; it names our executable
// when the program was installed from the .deb.
constexpr const char* PAKET_ADI = "velmora-masaustu";
constexpr std::size_t AZAMI_LISTE = 1u << 20;
constexpr std::chrono::seconds LISTE_SURESI{10};

std::optional<std::string> ortam(const char* ad) {
  const char* d = std::getenv(ad);
  if (d == nullptr || *d == '\0') return std::nullopt;
  return std::string(d);
}

std::optional<std::filesystem::path> calisan_dosya() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

bool dpkg_kurulumu() {
  const auto exe = calisan_dosya();
  if (!exe) return false;
  // Not installed (or no dpkg at all): dpkg-query fails, and it is no .deb copy.
  const auto liste = calistir_ve_oku("dpkg-query", {"-L", PAKET_ADI}, AZAMI_LISTE, LISTE_SURESI);
  if (!liste) return false;
  std::istringstream satirlar(liste.deger());
  for (std::string satir; std::getline(satirlar, satir);) {
    if (std::filesystem::path(satir) == *exe) return true;
  }
  return false;
}

// A file URI for the default handler: the path with every byte outside the
// unreserved set and "/" percent-encoded.
std::string dosya_adresi(const std::filesystem::path& p) {
  return "file://" + yuzde_kodla(p.string(), "/");
}

Sonuc<void> appimage_kur(std::string_view yukleyici) {
  const auto ortam_yolu = ortam("APPIMAGE");
  if (!ortam_yolu) return hata(Hata::Tur::Sistem, "APPIMAGE is not set");
  // The real file, so that a link to it keeps pointing at the new version.
  std::error_code ec;
  const auto hedef = std::filesystem::canonical(*ortam_yolu, ec);
  if (ec) return hata(Hata::Tur::GirisCikis, "cannot find " + *ortam_yolu + ": " + ec.message());
  if (auto s = dosyayi_atomik_degistir(hedef, yukleyici); !s) return s;
  return ayrik_baslat(hedef.string());
}

// The package is left where the default handler can read it; it must
// outlive this process, so it is not removed.
Sonuc<void> deb_kur(std::string_view yukleyici, const KurulumAraclari& araclar) {
  if (!araclar.disarida_ac)
    return hata(Hata::Tur::Sistem, "no default handler to open the package");
  std::error_code ec;
  const auto gecici = std::filesystem::temp_directory_path(ec);
  if (ec) return hata(Hata::Tur::GirisCikis, "no temporary folder: " + ec.message());
  std::string klasor = (gecici / "velmora-guncelleme-XXXXXX").string();
  if (::mkdtemp(klasor.data()) == nullptr) {
    return hata(Hata::Tur::GirisCikis,
                "cannot create a folder for the package: " + std::string(std::strerror(errno)));
  }
  // The name is fixed: nothing from the feed ends up in a path.
  const auto paket = std::filesystem::path(klasor) / "velmora-guncelleme.deb";
  {
    std::ofstream f(paket, std::ios::binary | std::ios::trunc);
    f.write(yukleyici.data(), static_cast<std::streamsize>(yukleyici.size()));
    f.flush();
    if (!f) return hata(Hata::Tur::GirisCikis, "cannot write " + paket.string());
  }
  ::chmod(paket.c_str(), 0644);
  return araclar.disarida_ac(dosya_adresi(paket));
}

}  // namespace

PlatformKimligi platform_kimligi() {
  PlatformKimligi p;
  p.hedef = "linux";
#if defined(__aarch64__)
  p.mimari = "aarch64";
#else
  p.mimari = "x86_64";
#endif
  if (ortam("APPIMAGE")) {
    p.paket_turu = "appimage";
  } else if (dpkg_kurulumu()) {
    p.paket_turu = "deb";
  }
  return p;
}

bool magaza_kurulumu() {
  return ::access("/.flatpak-info", F_OK) == 0 || ortam("SNAP").has_value();
}

Sonuc<void> yukleyiciyi_baslat(std::string_view yukleyici, const PlatformKimligi& platform,
                               const KurulumAraclari& araclar) {
  const std::string tur = platform.paket_turu.value_or("");
  if (tur == "appimage") return appimage_kur(yukleyici);
  if (tur == "deb") return deb_kur(yukleyici, araclar);
  return hata(Hata::Tur::Sistem,
              "this copy was not installed from an AppImage or a .deb and cannot update itself");
}

Sonuc<void> yeni_kopya_baslat() {
  if (auto a = ortam("APPIMAGE")) return ayrik_baslat(*a);
  const auto exe = calisan_dosya();
  if (!exe) return hata(Hata::Tur::Sistem, "cannot find the running program");
  return ayrik_baslat(exe->string());
}

// xdg-open is its own process: it finishes handing over even when this
// process ends right after starting it.
Sonuc<void> varsayilan_isleyiciyle_ac(const std::string& adres) {
  return ayrik_baslat("xdg-open", {adres});
}

}  // namespace velmora
