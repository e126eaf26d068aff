// A stand-in for velmora.exe in the installer tests (tests/kurulum/): the
// headless velmora.exe cannot be asked to install an update (that request
// comes from a page), so the installers carry this program in its place,
// built once as 0.5.0 and once as 0.5.1. It runs the program's own update
// rules and updater: the installation kind from the installer's mark, the
// feed's key for it, the download, the signature, the installer started
// through the shell in passive mode and the exit with code 0.
//
//   velmora.exe --version               "velmora <version>"
//   velmora.exe --uyu N                 runs for N seconds (a program still running)
//   velmora.exe --guncelle FEED PUBKEY  one check, then the installation of what it found;
//                                       prints "tur=<kind>", "yeni=<version>" and, when
//                                       the installation fails, "hata=<status message>"
//   velmora.exe                         started by an installer (/R): appends its version
//                                       to %LOCALAPPDATA%\velmora-deneme-baslatildi.txt
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "guncelleme/guncelleme.h"
#include "guncelleme/guncelleyici.h"
#include "guncelleme/platform.h"
#include "temel/calisma.h"
#include "temel/klasor.h"

#ifndef VELMORA_DENEME_SURUMU
#error "VELMORA_DENEME_SURUMU tanımlanmalı"
#endif

namespace {

using namespace velmora;

int guncelle(const std::string& besleme, const std::string& anahtar) {
  const std::string surum = VELMORA_DENEME_SURUMU;
  GuncelleyiciBileseni::Secenekler s;
  s.ayar.uc_noktalar = {besleme};
  s.ayar.acik_anahtar = anahtar;
  s.ayar.kurulum_kipi = "passive";
  auto calisma = Calisma::olustur(1, 2);
  const GuncellemeBaglami b{std::make_shared<GuncelleyiciBileseni>(std::move(s)), surum, calisma};

  std::printf("tur=%s\n", platform_kimligi().paket_turu.value_or("unknown").c_str());
  std::promise<void> bitti;
  calisma->baslat([b, &bitti]() -> asio::awaitable<void> {
    co_await denetle(b);
    bitti.set_value();
  });
  bitti.get_future().wait();
  const auto durum = durum_al(surum);
  std::printf("yeni=%s\n", durum.yeni.value_or("").c_str());
  std::fflush(stdout);
  if (!durum.yeni) return 4;
  if (kur(b, surum) != KurSonucu::Basladi) return 6;
  // On success the updater ends this process with code 0 once the
  // installer has started; a failure shows in the status.
  const auto son = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (std::chrono::steady_clock::now() < son) {
    const auto d = durum_al(surum);
    if (!d.kuruluyor) {
      std::printf("hata=%s\n", d.hata.value_or("").c_str());
      return 5;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 7;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> a(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (a.size() == 1 && a[0] == "--version") {
    std::printf("velmora %s\n", VELMORA_DENEME_SURUMU);
    return 0;
  }
  if (a.size() == 2 && a[0] == "--uyu") {
    Sleep(static_cast<DWORD>(std::atoi(std::string(a[1]).c_str())) * 1000);
    return 0;
  }
  if (a.size() == 3 && a[0] == "--guncelle") {
    const int kod = guncelle(std::string(a[1]), std::string(a[2]));
    std::fflush(nullptr);
    std::_Exit(kod);
  }
  if (a.empty()) {
    if (auto klasor = yerel_veri_klasoru()) {
      std::ofstream(*klasor / "velmora-deneme-baslatildi.txt", std::ios::app)
          << VELMORA_DENEME_SURUMU << "\n";
    }
    return 0;
  }
  std::fprintf(stderr, "kullanım: velmora.exe --version | --uyu N | --guncelle BESLEME ANAHTAR\n");
  return 2;
}
