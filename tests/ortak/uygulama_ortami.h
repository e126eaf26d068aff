#pragma once
// Start-up as the tests run it: a temp folder as XDG_DATA_HOME and
// VELMORA_SUNUCU unset (both restored afterwards), and the log path
// forgotten before and after, so that one process can start up many times.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ortak/gecici_klasor.h"
#include "ortak/gunluk_okuyucu.h"
#include "ortak/ortam_degiskeni.h"
#include "temel/gunluk.h"

namespace velmora::test {

class UygulamaOrtami {
 public:
  UygulamaOrtami() { gunluk_sifirla_test(); }
  ~UygulamaOrtami() { gunluk_sifirla_test(); }
  UygulamaOrtami(const UygulamaOrtami&) = delete;
  UygulamaOrtami& operator=(const UygulamaOrtami&) = delete;

  const std::filesystem::path& xdg() const { return xdg_.yol(); }
  // The data folder that start-up uses.
  std::filesystem::path klasor() const { return xdg_.yol() / "com.quorin.velmora"; }
  // VELMORA_SUNUCU for the next start-ups; nothing unsets it.
  void sunucu(const std::optional<std::string>& adres) { sunucu_.degistir(adres); }
  std::vector<std::string> gunluk() const { return gunluk_satirlari(klasor() / "velmora.log"); }

 private:
  GeciciKlasor xdg_;
  OrtamDegiskeni veri_{"XDG_DATA_HOME", xdg_.yol().string()};
  OrtamDegiskeni sunucu_{"VELMORA_SUNUCU", std::nullopt};
};

}  // namespace velmora::test
