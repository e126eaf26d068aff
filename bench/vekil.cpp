// The proxy against its bare parts:
//  - a stored static asset through the handler vs. a bare SQLite lookup
//    with its statement prepared once (the sample application serves it);
//  - a forwarded GET through the handler vs. the same GET with bare
//    libcurl, one at a time and 64 at once, and a 100 KiB answer, all
//    against a small fast upstream (bench/hizli_sunucu.cpp), so the
//    upstream's own cost does not hide the proxy's;
//  - connections opened for 100 concurrent HTTPS requests.
// Counters: "cpu_us" is the whole process's CPU time per request (every
// thread of the proxy, not the calling one); "hatalar" the page faults per
// request.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>

#include <condition_variable>
#include <ctime>

#include "ciplak_okuma.h"
#include "ortak/komut.h"
#include "ortak/ornek_sunucu.h"
#include "ortak/vekil_ortami.h"
#include "temel/bellek.h"
#include "temel/curl_tutamak.h"

namespace velmora {
namespace {

// As the program does first thing in main(). VELMORA_VARSAYILAN_BELLEK=1
// leaves the allocator as it comes, to measure what the setting gives.
const bool bellek_ayarlandi = [] {
  const char* v = std::getenv("VELMORA_VARSAYILAN_BELLEK");
  if (v && *v == '1') return false;
  bellegi_ayarla();
  return true;
}();

test::OrnekSunucu& sunucu() {
  static test::OrnekSunucu s(true);
  return s;
}

// The fast upstream as a process of its own, so its CPU time and page
// faults are not counted as the proxy's.
class HizliSunucu {
 public:
  // It prints its port and runs until its stdin closes.
  HizliSunucu()
      : surec_({VELMORA_HIZLI_SUNUCU}, ""),
        adres_("http://127.0.0.1:" + std::to_string(std::atoi(surec_.cikti().c_str()))) {}
  const std::string& adres() const { return adres_; }

 private:
  test::ArkaSurec surec_;
  std::string adres_;
};

HizliSunucu& hizli() {
  static HizliSunucu s;
  return s;
}

constexpr const char* STATIK = "/_next/static/chunks/uygulama.js";
constexpr const char* ILETILEN = "/api/ping";     // forwarded, never stored
constexpr const char* BUYUK = "/api/ping/buyuk";  // 100 KiB, forwarded, never stored

double islem_suresi_us() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

long sayfa_hatalari() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_minflt + r.ru_majflt;
}

// Process CPU and page faults over the timed loop, per request.
class Olcum {
 public:
  Olcum() : cpu_(islem_suresi_us()), hata_(sayfa_hatalari()) {}
  void yaz(benchmark::State& st, std::int64_t istek) const {
    const double n = static_cast<double>(std::max<std::int64_t>(istek, 1));
    st.counters["cpu_us"] = (islem_suresi_us() - cpu_) / n;
    st.counters["hatalar"] = static_cast<double>(sayfa_hatalari() - hata_) / n;
  }

 private:
  double cpu_;
  long hata_;
};

void StatikIsleyicidenOnbellek(benchmark::State& st) {
  test::VekilOrtami o(sunucu().adres());
  o.get(STATIK);
  for (auto _ : st) {
    auto y = o.get(STATIK);
    if (y.durum != 200) st.SkipWithError("önbellek yanıtı yok");
    benchmark::DoNotOptimize(y);
  }
}
BENCHMARK(StatikIsleyicidenOnbellek)->UseRealTime();

void StatikCiplakSqlite(benchmark::State& st) {
  test::VekilOrtami o(sunucu().adres());
  o.get(STATIK);
  bench::CiplakOkuma ciplak(o.vt());
  for (auto _ : st) {
    OnbellekKaydi k = ciplak.oku(STATIK);
    benchmark::DoNotOptimize(k);
  }
}
BENCHMARK(StatikCiplakSqlite)->UseRealTime();

std::size_t yaz(char* p, std::size_t b, std::size_t n, void* ud) {
  static_cast<std::string*>(ud)->append(p, b * n);
  return b * n;
}

void ayarla(CURL* h, const std::string& adres, std::string* govde) {
  curl_easy_setopt(h, CURLOPT_URL, adres.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &yaz);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, govde);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip,deflate,br");
  curl_easy_setopt(h, CURLOPT_USERAGENT, "VelmoraMasaustu/0.5.0");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PIPEWAIT, 1L);
}

void isleyicidenTek(benchmark::State& st, const char* yol) {
  test::VekilOrtami o(hizli().adres());
  o.get(yol);
  Olcum olcum;
  for (auto _ : st) {
    auto y = o.get(yol);
    if (y.durum != 200) st.SkipWithError("iletilemedi");
    benchmark::DoNotOptimize(y);
  }
  olcum.yaz(st, st.iterations());
}

void ciplakTek(benchmark::State& st, const char* yol) {
  KolayTutamak h(curl_easy_init());
  std::string govde;
  ayarla(h.get(), hizli().adres() + yol, &govde);
  curl_easy_perform(h.get());
  Olcum olcum;
  for (auto _ : st) {
    govde.clear();
    if (curl_easy_perform(h.get()) != CURLE_OK) st.SkipWithError("curl");
    benchmark::DoNotOptimize(govde);
  }
  olcum.yaz(st, st.iterations());
}

BENCHMARK_CAPTURE(isleyicidenTek, Ilet, ILETILEN)->UseRealTime();
BENCHMARK_CAPTURE(ciplakTek, CiplakCurl, ILETILEN)->UseRealTime();
BENCHMARK_CAPTURE(isleyicidenTek, Ilet100K, BUYUK)->UseRealTime();
BENCHMARK_CAPTURE(ciplakTek, CiplakCurl100K, BUYUK)->UseRealTime();

constexpr int AYNI_ANDA = 64;

// `n` requests at once through the handler; waits for every answer.
void isleyiciden_hepsi(test::VekilOrtami& o, const std::string& yol, int n) {
  std::mutex mu;
  std::condition_variable cv;
  int biten = 0;
  for (int i = 0; i < n; ++i) {
    istegi_baslat(o.paylasilan(), Istek{"GET", "velmora://localhost" + yol, {}, {}}, [&](Yanit) {
      std::lock_guard<std::mutex> k(mu);
      ++biten;
      cv.notify_all();
    });
  }
  std::unique_lock<std::mutex> k(mu);
  cv.wait(k, [&] { return biten == n; });
}

void Ilet64(benchmark::State& st) {
  test::VekilOrtami o(hizli().adres());
  isleyiciden_hepsi(o, ILETILEN, AYNI_ANDA);
  Olcum olcum;
  for (auto _ : st) isleyiciden_hepsi(o, ILETILEN, AYNI_ANDA);
  st.SetItemsProcessed(st.iterations() * AYNI_ANDA);
  olcum.yaz(st, st.iterations() * AYNI_ANDA);
}
BENCHMARK(Ilet64)->UseRealTime();

void CiplakCurl64(benchmark::State& st) {
  CokluTutamak m(curl_multi_init());
  std::vector<KolayTutamak> kolaylar;
  std::vector<std::string> govdeler(AYNI_ANDA);
  const std::string adres = hizli().adres() + ILETILEN;
  for (int i = 0; i < AYNI_ANDA; ++i) {
    kolaylar.emplace_back(curl_easy_init());
    ayarla(kolaylar.back().get(), adres, &govdeler[i]);
  }
  auto tur = [&] {
    for (auto& h : kolaylar) curl_multi_add_handle(m.get(), h.get());
    int calisan = 1;
    while (calisan) {
      curl_multi_perform(m.get(), &calisan);
      if (calisan) curl_multi_poll(m.get(), nullptr, 0, 1000, nullptr);
    }
    int kalan = 0;
    while (CURLMsg* ileti = curl_multi_info_read(m.get(), &kalan)) {
      if (ileti->msg == CURLMSG_DONE) curl_multi_remove_handle(m.get(), ileti->easy_handle);
    }
    for (auto& g : govdeler) g.clear();
  };
  tur();
  Olcum olcum;
  for (auto _ : st) tur();
  st.SetItemsProcessed(st.iterations() * AYNI_ANDA);
  olcum.yaz(st, st.iterations() * AYNI_ANDA);
}
BENCHMARK(CiplakCurl64)->UseRealTime();

void Https100Baglanti(benchmark::State& st) {
  std::uint64_t baglanti = 0;
  for (auto _ : st) {
    test::VekilOrtami o(sunucu().tls_adres(), sunucu().ca_dosyasi());
    isleyiciden_hepsi(o, "/test/yavas?ms=20&tur=application/json", 100);
    baglanti = o.uyg().istemci->acilan_baglanti();
  }
  st.counters["baglanti"] = static_cast<double>(baglanti);
}
BENCHMARK(Https100Baglanti)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace velmora
