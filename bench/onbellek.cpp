// Response cache: a stored static asset read through the handler and through
// the store against a bare SQLite lookup with its statement prepared once; a
// sealed (session) write+read against a plain (shared) one; and a write into a
// full shared partition against a nearly empty one.
//
// main() sets the allocator up as the program does; with
// VELMORA_VARSAYILAN_BELLEK=1 in the environment it keeps glibc's defaults.
#include "depo/onbellek.h"

#include <benchmark/benchmark.h>
#include <sodium.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ciplak_okuma.h"
#include "depo/muhur.h"
#include "ortak/vekil_ortami.h"
#include "temel/bellek.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A database and a sealing key in a fresh temp folder, removed afterwards.
class Ortam {
 public:
  Ortam() {
    std::string sablon = (fs::temp_directory_path() / "velmora-bench-XXXXXX").string();
    klasor_ = ::mkdtemp(sablon.data());
    ::setenv("XDG_CONFIG_HOME", (klasor_ / "yapilandirma").c_str(), 1);
    auto v = Veritabani::ac(klasor_ / "velmora.db");
    if (v) vt_ = std::move(v).deger();
  }
  ~Ortam() {
    vt_.reset();
    std::error_code ec;
    fs::remove_all(klasor_, ec);
  }
  Ortam(const Ortam&) = delete;
  Ortam& operator=(const Ortam&) = delete;

  Veritabani* vt() { return vt_.get(); }

 private:
  fs::path klasor_;
  std::unique_ptr<Veritabani> vt_;
};

std::string rastgele(std::size_t n) {
  if (sodium_init() < 0) return std::string(n, 'x');
  std::string s(n, '\0');
  randombytes_buf(s.data(), s.size());
  return s;
}

// Two different bodies written in turn: SQLite skips rewriting pages whose
// content did not change, which would flatter a plain write of the same bytes.
struct Govdeler {
  explicit Govdeler(std::int64_t boyut)
      : a(rastgele(static_cast<std::size_t>(boyut))),
        b(rastgele(static_cast<std::size_t>(boyut))) {}
  const std::string& sira(std::int64_t n) const { return n % 2 == 0 ? a : b; }
  std::string a, b;
};

constexpr const char* STATIK = "/_next/static/chunks/uygulama.js";

OnbellekKaydi statik_kayit(std::int64_t boyut) {
  OnbellekKaydi k;
  k.tur = "text/javascript";
  k.govde = rastgele(static_cast<std::size_t>(boyut));
  k.zaman = 1;
  return k;
}

// The stored asset as the web view asks for it: router, store and answer,
// with the runtime's thread hand-overs. No upstream is ever reached.
void BM_StatikIsleyiciden(benchmark::State& state) {
  test::VekilOrtami o("http://127.0.0.1:9");
  const OnbellekKaydi k = statik_kayit(state.range(0));
  onbellege_yaz(o.vt(), STATIK, true, k);
  for (auto _ : state) {
    auto y = o.get(STATIK);
    if (y.durum != 200 || y.govde.size() != k.govde.size()) {
      state.SkipWithError("önbellek yanıtı yok");
      break;
    }
    benchmark::DoNotOptimize(y);
  }
}

// Stores the asset in `o`'s database; false (the benchmark skipped) when
// there is none.
bool statik_sakla(benchmark::State& state, Ortam& o, const OnbellekKaydi& k) {
  if (o.vt() == nullptr) {
    state.SkipWithError("veritabanı açılamadı");
    return false;
  }
  onbellege_yaz(*o.vt(), STATIK, true, k);
  return true;
}

// The same row through the store's read.
void BM_StatikOnbellektenOku(benchmark::State& state) {
  Ortam o;
  const OnbellekKaydi k = statik_kayit(state.range(0));
  if (!statik_sakla(state, o, k)) return;
  for (auto _ : state) {
    auto okunan = onbellekten_oku(*o.vt(), STATIK);
    if (!okunan || okunan->govde.size() != k.govde.size()) {
      state.SkipWithError("okunamadı");
      break;
    }
    benchmark::DoNotOptimize(okunan);
  }
}

// The floor: the same lookup on bare SQLite under the same lock, its
// statement prepared once, the row copied out as the store does.
void BM_StatikCiplakSqlite(benchmark::State& state) {
  Ortam o;
  const OnbellekKaydi k = statik_kayit(state.range(0));
  if (!statik_sakla(state, o, k)) return;
  bench::CiplakOkuma ciplak(*o.vt());
  for (auto _ : state) {
    OnbellekKaydi okunan = ciplak.oku(STATIK);
    if (okunan.govde.size() != k.govde.size()) {
      state.SkipWithError("okunamadı");
      break;
    }
    benchmark::DoNotOptimize(okunan);
  }
}

void yaz_oku(benchmark::State& state, bool ortak) {
  Ortam o;
  if (o.vt() == nullptr) {
    state.SkipWithError("veritabanı açılamadı");
    return;
  }
  const Govdeler govdeler(state.range(0));
  OnbellekKaydi k;
  k.tur = "application/json";
  for (auto _ : state) {
    k.govde = govdeler.sira(++k.zaman);
    onbellege_yaz(*o.vt(), "/api/veri?sayfa=1", ortak, k);
    auto okunan = onbellekten_oku(*o.vt(), "/api/veri?sayfa=1");
    if (!okunan || okunan->govde != k.govde) {
      state.SkipWithError("okunamadı");
      break;
    }
    benchmark::DoNotOptimize(okunan);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_MuhurluYazOku(benchmark::State& state) {
  yaz_oku(state, false);
}
void BM_DuzYazOku(benchmark::State& state) {
  yaz_oku(state, true);
}

// The sealing alone (seal and open), to tell its share from the database's.
void BM_MuhurleAc(benchmark::State& state) {
  Ortam o;
  const std::string govde = rastgele(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto zarf = zarfla(govde);
    auto duz = zarf ? zarfi_ac(zarf.deger()) : std::nullopt;
    if (!duz) {
      state.SkipWithError("mühürlenemedi");
      break;
    }
    benchmark::DoNotOptimize(duz);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Fills the shared partition with `satir` rows of 1 KiB, in one transaction.
void doldur(Veritabani& vt, int satir) {
  OnbellekKaydi k;
  k.tur = "text/javascript";
  k.govde = rastgele(1024);
  vt.kilitle([](sqlite3* db) { sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr); });
  for (int i = 0; i < satir; ++i) {
    k.zaman = i;
    onbellege_yaz(vt, "/assets/" + std::to_string(i) + ".js", true, k);
  }
  vt.kilitle([](sqlite3* db) { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); });
}

// A write into a shared partition holding range(1) rows. The same key is
// rewritten as the newest each time, so the row count stays and the only
// difference between the sizes is the partition the trim has to walk.
void BM_DoluParcayaYaz(benchmark::State& state) {
  Ortam o;
  if (o.vt() == nullptr) {
    state.SkipWithError("veritabanı açılamadı");
    return;
  }
  const auto satir = static_cast<int>(state.range(1));
  doldur(*o.vt(), satir);
  const Govdeler govdeler(state.range(0));
  OnbellekKaydi k;
  k.tur = "text/javascript";
  k.zaman = satir;
  for (auto _ : state) {
    k.govde = govdeler.sira(++k.zaman);
    onbellege_yaz(*o.vt(), "/assets/0.js", true, k);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A full shared partition (4000 rows) and a new key each time, so the trim
// also deletes the oldest row.
void BM_DoluParcayaYeniAnahtar(benchmark::State& state) {
  Ortam o;
  if (o.vt() == nullptr) {
    state.SkipWithError("veritabanı açılamadı");
    return;
  }
  doldur(*o.vt(), 4000);
  const Govdeler govdeler(state.range(0));
  OnbellekKaydi k;
  k.tur = "text/javascript";
  k.zaman = 4000;
  for (auto _ : state) {
    k.govde = govdeler.sira(++k.zaman);
    onbellege_yaz(*o.vt(), "/assets/" + std::to_string(k.zaman) + ".js", true, k);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void boyutlar(benchmark::internal::Benchmark* b) {
  for (const std::int64_t boyut : {1 << 10, 100 << 10, 8 << 20}) b->Arg(boyut);
}

void boyut_ve_satir(benchmark::internal::Benchmark* b) {
  for (const std::int64_t boyut : {1 << 10, 100 << 10, 8 << 20}) {
    for (const std::int64_t satir : {100, 4000}) b->Args({boyut, satir});
  }
}

// Real time for all three: the handler's cost is mostly its thread hand-overs.
BENCHMARK(BM_StatikIsleyiciden)->Arg(4 << 10)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatikOnbellektenOku)->Arg(4 << 10)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatikCiplakSqlite)->Arg(4 << 10)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MuhurluYazOku)->Apply(boyutlar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MuhurleAc)->Apply(boyutlar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DuzYazOku)->Apply(boyutlar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoluParcayaYaz)->Apply(boyut_ve_satir)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoluParcayaYeniAnahtar)->Apply(boyutlar)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  if (std::getenv("VELMORA_VARSAYILAN_BELLEK") == nullptr) velmora::bellegi_ayarla();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
