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

#include <ctime>

#include "ciplak_okuma.h"
#include "ortak/ornek_sunucu.h"
#include "ortak/vekil_ortami.h"
#include "temel/bellek.h"
#include "temel/curl_tutamak.h"
#include "vekil_duzenegi.h"

namespace velmora {
namespace {

using bench::AYNI_ANDA;
using bench::BUYUK;
using bench::ciplak_ayarla;
using bench::hizli;
using bench::ILETILEN;
using bench::isleyiciden_hepsi;
using bench::STATIK;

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
  o.sirayi_bekle();  // the store's write is queued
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
  o.sirayi_bekle();  // the store's write is queued
  bench::CiplakOkuma ciplak(o.vt());
  for (auto _ : st) {
    OnbellekKaydi k = ciplak.oku(STATIK);
    benchmark::DoNotOptimize(k);
  }
}
BENCHMARK(StatikCiplakSqlite)->UseRealTime();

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
  ciplak_ayarla(h.get(), hizli().adres() + yol, &govde);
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

void Ilet64(benchmark::State& st) {
  test::VekilOrtami o(hizli().adres());
  isleyiciden_hepsi(o, ILETILEN, AYNI_ANDA);
  Olcum olcum;
  for (auto _ : st) isleyiciden_hepsi(o, ILETILEN, AYNI_ANDA);
  st.SetItemsProcessed(st.iterations() * AYNI_ANDA);
  olcum.yaz(st, st.iterations() * AYNI_ANDA);
}
BENCHMARK(Ilet64)->UseRealTime();

// Forwards one at a time as Ilet, each started on the loop thread by the
// answer of the one before (bench::art_arda), AYNI_ANDA a round: the
// best a forward can do when no thread hands it over. Time per request is
// the round's time over AYNI_ANDA, beside CiplakCurl.
void IletDongude(benchmark::State& st) {
  test::VekilOrtami o(hizli().adres());
  bench::art_arda(o, ILETILEN, AYNI_ANDA);
  Olcum olcum;
  for (auto _ : st) bench::art_arda(o, ILETILEN, AYNI_ANDA);
  st.SetItemsProcessed(st.iterations() * AYNI_ANDA);
  olcum.yaz(st, st.iterations() * AYNI_ANDA);
}
BENCHMARK(IletDongude)->UseRealTime();

// Rounds of AYNI_ANDA requests on a GLib main loop that runs the request
// tasks and the client, as the GTK shell does; `tur` sends one round there.
template <class Tur>
void kabukta(benchmark::State& st, Tur tur) {
  test::GlibIzlegi kabuk;
  test::VekilOrtami o(hizli().adres(), std::nullopt, HttpAyarlari{}, kabuk.dongu());
  tur(o, kabuk.dongu().get());
  Olcum olcum;
  for (auto _ : st) tur(o, kabuk.dongu().get());
  st.SetItemsProcessed(st.iterations() * AYNI_ANDA);
  olcum.yaz(st, st.iterations() * AYNI_ANDA);
}

// IletDongude on the shell's loop.
void IletKabukta(benchmark::State& st) {
  kabukta(st, [](test::VekilOrtami& o, Dongu* d) { bench::art_arda(o, ILETILEN, AYNI_ANDA, d); });
}
BENCHMARK(IletKabukta)->UseRealTime();

// Ilet64 started on the shell's loop (Ilet64's come from the benchmark's
// thread).
void Ilet64Kabukta(benchmark::State& st) {
  kabukta(st, [](test::VekilOrtami& o, Dongu* d) { isleyiciden_hepsi(o, ILETILEN, AYNI_ANDA, d); });
}
BENCHMARK(Ilet64Kabukta)->UseRealTime();

void CiplakCurl64(benchmark::State& st) {
  bench::CiplakCoklu coklu(hizli().adres() + ILETILEN);
  coklu.tur();
  Olcum olcum;
  for (auto _ : st) coklu.tur();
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
