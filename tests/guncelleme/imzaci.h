#pragma once
// A fresh minisign key pair per test, made and used with Debian's minisign.
#include <sodium.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ortak/gecici_klasor.h"
#include "ortak/komut.h"

namespace velmora::test {

inline std::string base64(const std::string& veri) {
  std::string r(sodium_base64_ENCODED_LEN(veri.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(r.data(), r.size(), reinterpret_cast<const unsigned char*>(veri.data()),
                    veri.size(), sodium_base64_VARIANT_ORIGINAL);
  r.resize(r.size() - 1);
  return r;
}

inline std::string base64_coz(const std::string& metin) {
  std::string r(metin.size(), '\0');
  std::size_t n = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(r.data()), r.size(), metin.data(),
                    metin.size(), nullptr, &n, nullptr, sodium_base64_VARIANT_ORIGINAL);
  r.resize(n);
  return r;
}

// Runs a host program; true when it exits with 0. File arguments are
// passed through ev_yolu by the caller.
inline bool sessizce_basarili(std::vector<std::string> argv) {
  return komut_calistir(std::move(argv)).kod == 0;
}

class Imzaci {
 public:
  Imzaci() {
    const bool ok =
        sessizce_basarili({"minisign", "-G", "-W", "-q", "-p", ev_yolu(k_.yol() / "pub"), "-s",
                           ev_yolu(k_.yol() / "sec")});
    if (!ok) throw std::runtime_error("minisign -G failed");
  }

  // Base64 of the public-key file, as the build setting holds it.
  std::string acik_anahtar() const { return base64(dosya_oku(k_.yol() / "pub")); }

  // Base64 of the signature file for `veri`; prehashed unless `eski`.
  std::string imzala(const std::string& veri, const std::string& guvenilir_yorum = "",
                     bool eski = false) const {
    const auto dosya = k_.yol() / "veri";
    const auto imza = k_.yol() / "veri.minisig";
    dosya_yaz(dosya, veri);
    std::vector<std::string> argv = {"minisign", "-S",           "-s", ev_yolu(k_.yol() / "sec"),
                                     "-m",       ev_yolu(dosya), "-x", ev_yolu(imza)};
    if (!guvenilir_yorum.empty()) argv.insert(argv.end(), {"-t", guvenilir_yorum});
    if (eski) argv.push_back("-l");
    if (!sessizce_basarili(argv)) throw std::runtime_error("minisign -S failed");
    return base64(dosya_oku(imza));
  }

 private:
  GeciciKlasor k_;
};

}  // namespace velmora::test
