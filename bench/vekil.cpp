// The proxy against its bare parts, in one run against the same local
// upstream (the sample application):
//  - a stored static asset through the handler vs. a bare SQLite lookup;
//  - a forwarded GET through the handler vs. the same GET with bare
//    libcurl, one at a time and 64 at once;
//  - connections opened for 100 concurrent HTTPS requests.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sqlite3.h>

#include <condition_variable>

#include "ortak/ornek_sunucu.h"
#include "ortak/vekil_ortami.h"
#include "temel/curl_tutamak.h"

namespace velmora {
namespace {

test::OrnekSunucu& sunucu() {
  static test::OrnekSunucu s(true);
  return s;
}

constexpr const char* STATIK = "/_next/static/chunks/uygulama.js";
constexpr const char* ILETILEN = "/api/ping";  // forwarded, never stored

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
  for (auto _ : st) {
    OnbellekKaydi k;
    o.vt().kilitle([&](sqlite3* db) {
      sqlite3_stmt* d = nullptr;
      sqlite3_prepare_v2(db, "SELECT durum, tur, govde, zaman FROM onbellek WHERE anahtar = ?1", -1,
                         &d, nullptr);
      sqlite3_bind_text(d, 1, STATIK, -1, SQLITE_STATIC);
      if (sqlite3_step(d) == SQLITE_ROW) {
        k.durum = static_cast<std::uint16_t>(sqlite3_column_int(d, 0));
        k.tur = reinterpret_cast<const char*>(sqlite3_column_text(d, 1));
        k.govde.assign(static_cast<const char*>(sqlite3_column_blob(d, 2)),
                       static_cast<std::size_t>(sqlite3_column_bytes(d, 2)));
        k.zaman = sqlite3_column_int64(d, 3);
      }
      sqlite3_finalize(d);
    });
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

void IletTek(benchmark::State& st) {
  test::VekilOrtami o(sunucu().adres());
  for (auto _ : st) {
    auto y = o.get(ILETILEN);
    if (y.durum != 200) st.SkipWithError("iletilemedi");
  }
}
BENCHMARK(IletTek)->UseRealTime();

void CiplakCurlTek(benchmark::State& st) {
  KolayTutamak h(curl_easy_init());
  std::string govde;
  ayarla(h.get(), sunucu().adres() + ILETILEN, &govde);
  for (auto _ : st) {
    govde.clear();
    if (curl_easy_perform(h.get()) != CURLE_OK) st.SkipWithError("curl");
  }
}
BENCHMARK(CiplakCurlTek)->UseRealTime();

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
  test::VekilOrtami o(sunucu().adres());
  for (auto _ : st) isleyiciden_hepsi(o, ILETILEN, AYNI_ANDA);
  st.SetItemsProcessed(st.iterations() * AYNI_ANDA);
}
BENCHMARK(Ilet64)->UseRealTime();

void CiplakCurl64(benchmark::State& st) {
  CokluTutamak m(curl_multi_init());
  std::vector<KolayTutamak> kolaylar;
  std::vector<std::string> govdeler(AYNI_ANDA);
  const std::string adres = sunucu().adres() + ILETILEN;
  for (int i = 0; i < AYNI_ANDA; ++i) {
    kolaylar.emplace_back(curl_easy_init());
    ayarla(kolaylar.back().get(), adres, &govdeler[i]);
  }
  for (auto _ : st) {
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
  }
  st.SetItemsProcessed(st.iterations() * AYNI_ANDA);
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
