#pragma once
// Points the Linux sealing at a private key folder and machine id inside a
// temp folder, so tests never touch the user's real key. Tests of the Linux
// key handling use it directly; the rest use the portable MuhurOrtami.
#include <filesystem>

#include "depo/muhur_linux.h"
#include "ortak/gecici_klasor.h"
#include "ortak/ortam_degiskeni.h"

namespace velmora::test {

class LinuxMuhurOrtami {
 public:
  explicit LinuxMuhurOrtami(const std::filesystem::path& kok)
      : yapilandirma_(kok / "yapilandirma"),
        kimlik_(kok / "machine-id"),
        xdg_("XDG_CONFIG_HOME", yapilandirma_.string()) {
    dosya_yaz(kimlik_, "0123456789abcdef0123456789abcdef\n");
    makine_kimligi_yollari_test(std::vector<std::filesystem::path>{kimlik_});
  }
  ~LinuxMuhurOrtami() { makine_kimligi_yollari_test(std::nullopt); }
  LinuxMuhurOrtami(const LinuxMuhurOrtami&) = delete;
  LinuxMuhurOrtami& operator=(const LinuxMuhurOrtami&) = delete;

  std::filesystem::path anahtar_dosyasi() const {
    return yapilandirma_ / "com.quorin.velmora" / "muhur.anahtar";
  }
  const std::filesystem::path& yapilandirma() const { return yapilandirma_; }
  const std::filesystem::path& kimlik_dosyasi() const { return kimlik_; }
  // Points the key folder somewhere else (for instance at a regular file).
  void yapilandirmayi_degistir(const std::filesystem::path& p) { xdg_.degistir(p.string()); }

 private:
  std::filesystem::path yapilandirma_;
  std::filesystem::path kimlik_;
  OrtamDegiskeni xdg_;
};

}  // namespace velmora::test
