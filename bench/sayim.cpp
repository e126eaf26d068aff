// Counts per request what timings on a noisy 2-core machine cannot show: the
// process's context switches (every thread, from getrusage) and, run under
// callgrind by bench/sayim.sh, the instructions of every thread.
//   bench_sayim <olcu> <n>
// olcu: isabet | ciplak_sqlite | ilet | ilet_dongude | ilet_kabukta | ciplak_curl | ilet64 |
//       ilet64_kabukta | ciplak_curl64 | cevrimdisi
// After one warm-up round it runs `n` rounds (a round of a "64" measure is
// 64 requests at once) and prints the measure, the request count and the
// context switches per request.
#include <curl/curl.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "ciplak_okuma.h"
#include "ortak/ornek_sunucu.h"
#include "temel/bellek.h"
#include "vekil_duzenegi.h"

namespace velmora::bench {
namespace {

long baglam_degisimi() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_nvcsw + r.ru_nivcsw;
}

struct Olcu {
  int tur_basina = 1;  // requests in one round
  std::function<void()> tur;
};

void yanit_bekle(test::VekilOrtami& o, const char* yol) {
  if (o.get(yol).durum != 200) throw std::runtime_error(std::string("yanıt yok: ") + yol);
}

int calistir(const std::string& ad, long n) {
  // Kept for the whole run: each measure builds only what it uses.
  std::unique_ptr<test::OrnekSunucu> ornek;
  std::unique_ptr<test::GlibIzlegi> kabuk;  // outlives the client on it
  std::unique_ptr<test::VekilOrtami> ortam;
  std::unique_ptr<CiplakOkuma> okuma;
  KolayTutamak kolay;
  std::string govde;
  std::unique_ptr<CiplakCoklu> coklu;

  Olcu o;
  // The proxy on a GLib main loop of its own that runs the request tasks and
  // the client, as the GTK shell does; rounds of AYNI_ANDA.
  auto kabuklu_ortam = [&]() -> Dongu* {
    kabuk = std::make_unique<test::GlibIzlegi>();
    ortam = std::make_unique<test::VekilOrtami>(hizli().adres(), std::nullopt, HttpAyarlari{},
                                                kabuk->dongu());
    o.tur_basina = AYNI_ANDA;
    return kabuk->dongu().get();
  };
  if (ad == "isabet" || ad == "ciplak_sqlite") {
    ornek = std::make_unique<test::OrnekSunucu>(true);
    ortam = std::make_unique<test::VekilOrtami>(ornek->adres());
    yanit_bekle(*ortam, STATIK);  // stores it, once the queued write is done
    ortam->sirayi_bekle();
    if (ad == "isabet") {
      o.tur = [&] { yanit_bekle(*ortam, STATIK); };
    } else {
      okuma = std::make_unique<CiplakOkuma>(ortam->vt());
      o.tur = [&] {
        if (okuma->oku(STATIK).govde.empty()) throw std::runtime_error("kayıt yok");
      };
    }
  } else if (ad == "cevrimdisi") {
    // A stored page asked for again after its server has gone: the refused
    // attempt, then the stored copy.
    ornek = std::make_unique<test::OrnekSunucu>(false);
    ortam = std::make_unique<test::VekilOrtami>(ornek->adres());
    if (ortam->sayfa("/login").durum != 200) throw std::runtime_error("sayfa yok");
    ornek.reset();
    o.tur = [&] {
      if (ortam->sayfa("/login").durum != 200) throw std::runtime_error("saklanan sayfa yok");
    };
  } else if (ad == "ilet") {
    ortam = std::make_unique<test::VekilOrtami>(hizli().adres());
    o.tur = [&] { yanit_bekle(*ortam, ILETILEN); };
  } else if (ad == "ilet_dongude") {
    // One forward at a time as `ilet`, started and answered on the loop
    // thread (art_arda), in rounds of AYNI_ANDA.
    ortam = std::make_unique<test::VekilOrtami>(hizli().adres());
    o.tur_basina = AYNI_ANDA;
    o.tur = [&] { art_arda(*ortam, ILETILEN, AYNI_ANDA); };
  } else if (ad == "ilet_kabukta") {
    // One forward at a time as `ilet`, there.
    Dongu* d = kabuklu_ortam();
    o.tur = [&, d] { art_arda(*ortam, ILETILEN, AYNI_ANDA, d); };
  } else if (ad == "ciplak_curl") {
    kolay.reset(curl_easy_init());
    ciplak_ayarla(kolay.get(), hizli().adres() + ILETILEN, &govde);
    o.tur = [&] {
      govde.clear();
      if (curl_easy_perform(kolay.get()) != CURLE_OK) throw std::runtime_error("curl");
    };
  } else if (ad == "ilet64") {
    ortam = std::make_unique<test::VekilOrtami>(hizli().adres());
    o.tur_basina = AYNI_ANDA;
    o.tur = [&] { isleyiciden_hepsi(*ortam, ILETILEN, AYNI_ANDA); };
  } else if (ad == "ilet64_kabukta") {
    // 64 at once, started there.
    Dongu* d = kabuklu_ortam();
    o.tur = [&, d] { isleyiciden_hepsi(*ortam, ILETILEN, AYNI_ANDA, d); };
  } else if (ad == "ciplak_curl64") {
    coklu = std::make_unique<CiplakCoklu>(hizli().adres() + ILETILEN);
    o.tur_basina = AYNI_ANDA;
    o.tur = [&] { coklu->tur(); };
  } else {
    std::fprintf(stderr, "bilinmeyen ölçü: %s\n", ad.c_str());
    return 2;
  }

  o.tur();
  const long once = baglam_degisimi();
  for (long i = 0; i < n; ++i) o.tur();
  const long istek = n * o.tur_basina;
  const double degisim =
      static_cast<double>(baglam_degisimi() - once) / static_cast<double>(std::max(istek, 1L));
  std::printf("%s %ld istek, istek başına %.2f bağlam değişimi\n", ad.c_str(), istek, degisim);
  return 0;
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "kullanım: %s <ölçü> <tur>\n", argv[0]);
    return 2;
  }
  velmora::bellegi_ayarla();  // as the program does first thing
  try {
    return velmora::bench::calistir(argv[1], std::atol(argv[2]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
