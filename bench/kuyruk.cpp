// The outbox, each measure beside a bare baseline:
//  - queueing one 2 KiB order through the handler while the server is away
//    (connection refused, sealing, the FULL commit), against a bare SQLite
//    insert of the same bytes with synchronous=FULL and with NORMAL;
//  - the replay rate against the loopback sample server, against bare
//    libcurl posting the same bodies one after another.
// Run with --benchmark_enable_random_interleaving=true: repetitions of the
// measures then alternate, so a busy moment of the machine hits both.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sqlite3.h>

#include <algorithm>
#include <thread>

#include "depo/kuyruk.h"
#include "ortak/gecici_klasor.h"
#include "ortak/geri_dongu.h"
#include "ortak/ornek_sunucu.h"
#include "ortak/vekil_ortami.h"
#include "temel/curl_tutamak.h"
#include "temel/uuid.h"
#include "vekil/kuyruk_gonderici.h"
#include "vekil/kuyruk_karari.h"

namespace velmora {
namespace {

const std::string GOVDE = "{\"tutar\":40,\"satirlar\":\"" + std::string(2048 - 28, 'x') + "\"}";

double en_kucuk(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

test::OrnekSunucu& sunucu() {
  static test::OrnekSunucu s;
  return s;
}

void bosalt(Veritabani& vt) {
  vt.kilitle([](sqlite3* db) { sqlite3_exec(db, "DELETE FROM kuyruk", nullptr, nullptr, nullptr); });
}

void KuyrugaAlIsleyici(benchmark::State& st) {
  test::VekilOrtami o("http://127.0.0.1:" + std::to_string(test::bos_port()));
  int n = 0;
  for (auto _ : st) {
    if (++n % 900 == 0) {
      st.PauseTiming();
      bosalt(o.vt());
      st.ResumeTiming();
    }
    auto y = o.iste(Istek{"POST",
                          "velmora://localhost/api/siparis",
                          {{"x-velmora-kuyruk", "1"}, {"content-type", "application/json"}},
                          GOVDE});
    if (y.durum != 202) st.SkipWithError(y.govde.c_str());
  }
}

// The same bytes into a table of the same shape on a bare connection.
void ciplak_ekle(benchmark::State& st, const char* senkron) {
  test::GeciciKlasor k;
  sqlite3* db = nullptr;
  sqlite3_open((k.yol() / "ciplak.db").c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, senkron, nullptr, nullptr, nullptr);
  sqlite3_exec(db,
               "CREATE TABLE t (sira INTEGER PRIMARY KEY, kimlik TEXT NOT NULL UNIQUE, "
               "govde BLOB NOT NULL)",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* d = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t (kimlik, govde) VALUES (?1, ?2)", -1, &d, nullptr);
  for (auto _ : st) {
    const std::string id = uuid_v4();
    sqlite3_bind_text(d, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
    sqlite3_bind_blob(d, 2, GOVDE.data(), static_cast<int>(GOVDE.size()), SQLITE_STATIC);
    if (sqlite3_step(d) != SQLITE_DONE) st.SkipWithError("insert");
    sqlite3_reset(d);
  }
  sqlite3_finalize(d);
  sqlite3_close(db);
}

void KuyrugaAlCiplakFull(benchmark::State& st) { ciplak_ekle(st, "PRAGMA synchronous=FULL"); }
void KuyrugaAlCiplakNormal(benchmark::State& st) { ciplak_ekle(st, "PRAGMA synchronous=NORMAL"); }

constexpr int TEKRAR_SAYISI = 200;

// Entries stored while the server was away, replayed in one pass.
void TekrarGonderim(benchmark::State& st) {
  test::VekilOrtami o(sunucu().adres());
  kuyrugu_baslat(o.paylasilan());
  for (auto _ : st) {
    st.PauseTiming();
    for (int i = 0; i < TEKRAR_SAYISI; ++i) {
      KuyrukKaydi k;
      k.kimlik = uuid_v4();
      k.yontem = "POST";
      k.yol = "/test/kaydet/bench";
      k.basliklar = {{"content-type", "application/json"}, {"idempotency-key", uuid_v4()}};
      k.govde = GOVDE;
      k.oturum = "oturum";
      if (!kuyruga_ekle(o.vt(), k)) st.SkipWithError("kuyruğa eklenemedi");
    }
    st.ResumeTiming();
    o.uyg().kuyruk->uyan();
    for (;;) {
      auto n = bekleyen_sayisi(o.vt());
      if (!n) st.SkipWithError(n.hata().mesaj.c_str());
      if (!n || n.deger() == 0) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  st.SetItemsProcessed(st.iterations() * TEKRAR_SAYISI);
}

std::size_t yut(char*, std::size_t b, std::size_t n, void*) { return b * n; }

void TekrarCiplakCurl(benchmark::State& st) {
  KolayTutamak h(curl_easy_init());
  const std::string adres = sunucu().adres() + "/test/kaydet/bench";
  BaslikListesi basliklar;
  basliklar.ekle("content-type: application/json");
  curl_easy_setopt(h.get(), CURLOPT_URL, adres.c_str());
  curl_easy_setopt(h.get(), CURLOPT_POSTFIELDS, GOVDE.data());
  curl_easy_setopt(h.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(GOVDE.size()));
  curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, basliklar.ham());
  curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, &yut);
  curl_easy_setopt(h.get(), CURLOPT_NOSIGNAL, 1L);
  for (auto _ : st) {
    for (int i = 0; i < TEKRAR_SAYISI; ++i) {
      if (curl_easy_perform(h.get()) != CURLE_OK) st.SkipWithError("curl");
    }
  }
  st.SetItemsProcessed(st.iterations() * TEKRAR_SAYISI);
}

#define OLC(ad)                                                                     \
  BENCHMARK(ad)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true)        \
      ->ComputeStatistics("min", en_kucuk)
OLC(KuyrugaAlIsleyici)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
OLC(KuyrugaAlCiplakFull)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
OLC(KuyrugaAlCiplakNormal)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
OLC(TekrarGonderim)->Unit(benchmark::kMillisecond)->Iterations(3);
OLC(TekrarCiplakCurl)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velmora
