#pragma once
// The application state a session harness needs: a real database, a log and
// a sealing key in a temp folder of its own, removed when the process exits.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "depo/muhur_linux.h"
#include "depo/veritabani.h"
#include "temel/gunluk.h"
#include "vekil/uygulama.h"

namespace velmora::fuzz {

inline std::filesystem::path& ortam_klasoru() {
  static std::filesystem::path klasor;
  return klasor;
}

inline Uygulama& oturum_uygulamasi() {
  static Uygulama* uyg = [] {
    std::string sablon = (std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
    if (!mkdtemp(sablon.data())) std::abort();
    ortam_klasoru() = sablon;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ortam_klasoru(), ec);
    });
    const auto k = ortam_klasoru();
    std::ofstream(k / "machine-id") << "0123456789abcdef0123456789abcdef\n";
    makine_kimligi_yollari_test(std::vector<std::filesystem::path>{k / "machine-id"});
    setenv("XDG_CONFIG_HOME", (k / "yapilandirma").c_str(), 1);
    gunluk_yolunu_sabitle(k / "velmora.log");
    auto vt = Veritabani::ac(k / "velmora.db");
    if (!vt) std::abort();
    auto* u = new Uygulama;  // lives until the process ends
    u->sunucu = "http://127.0.0.1:8080";
    u->veritabani = std::move(vt).deger();
    return u;
  }();
  return *uyg;
}

// Puts the session back to a known value, so that every input starts alike.
inline void oturumu_kur(Uygulama& uyg, std::optional<std::string> oturum) {
  KilitTut k(uyg.oturum_mu);
  uyg.oturum = std::move(oturum);
}

}  // namespace velmora::fuzz
