#include "uygulama/kurulum.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "depo/ayar.h"
#include "kabuk/bos_kabuk.h"
#include "ortak/gecici_klasor.h"
#include "ortak/uygulama_ortami.h"
#include "temel/gunluk.h"

namespace velmora {
namespace {

// Returns entries such as "table:ayar" or "index:onbellek_zaman". The read-only open cannot create
// a missing database, and a failed open or query leaves the set empty, so the caller's lookups
// fail instead of passing by accident.
std::set<std::string> sema_nesneleri(const std::filesystem::path& db) {
  sqlite3* h = nullptr;
  sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
  std::set<std::string> adlar;
  sqlite3_exec(
      h, "SELECT type || ':' || name FROM sqlite_master",
      [](void* p, int, char** deger, char**) {
        static_cast<std::set<std::string>*>(p)->insert(deger[0]);
        return 0;
      },
      &adlar, nullptr);
  sqlite3_close(h);
  return adlar;
}

class KurulumTest : public ::testing::Test {
 protected:
  test::UygulamaOrtami ortam_;
  // Initialised from ortam_, so it must stay declared after it; members are built in declaration
  // order.
  const std::filesystem::path klasor_ = ortam_.klasor();
};

TEST_F(KurulumTest, IlkBaslangicKlasoruVeritabaniniVePencereyiKurar) {
  // The three trailing slashes are there on purpose: the state is expected to hold the address
  // without them.
  ortam_.sunucu("http://127.0.0.1:9///");
  kabuk::BosKabuk kabuk;
  KurulumSecenekleri secenekler;
  secenekler.yuva = std::make_shared<UygulamaYuvasi>();
  auto s = kurulum(kabuk, "0.5.0", secenekler);
  ASSERT_TRUE(s) << s.hata().mesaj;
  auto uyg = s.deger();

  EXPECT_TRUE(std::filesystem::is_directory(klasor_));
  EXPECT_TRUE(std::filesystem::exists(klasor_ / "velmora.db"));
  // A start without trouble writes no log line, and the log file is not created until there is
  // one.
  EXPECT_FALSE(std::filesystem::exists(klasor_ / "velmora.log"));
  const auto adlar = sema_nesneleri(klasor_ / "velmora.db");
  EXPECT_TRUE(adlar.count("table:ayar"));
  EXPECT_TRUE(adlar.count("table:onbellek"));
  EXPECT_TRUE(adlar.count("index:onbellek_zaman"));

  EXPECT_EQ(uyg->sunucu, "http://127.0.0.1:9");
  EXPECT_EQ(uyg->surum, "0.5.0");
  EXPECT_EQ(uyg->oturum_nesli.load(), 0u);
  EXPECT_TRUE(uyg->cevrimici.load());
  EXPECT_EQ(secenekler.yuva->al(), uyg);
  EXPECT_FALSE(uyg->guncelleyici);  // none was handed over

  const auto pencereler = kabuk.pencereler();
  ASSERT_EQ(pencereler.size(), 1u);
  EXPECT_EQ(pencereler[0].etiket, "ana");
  EXPECT_EQ(pencereler[0].adres, "velmora://localhost/dashboard");
  EXPECT_EQ(pencereler[0].baslik, "Velmora");
  EXPECT_EQ(pencereler[0].genislik, 1280);
  EXPECT_EQ(pencereler[0].yukseklik, 820);
  EXPECT_EQ(pencereler[0].en_az_genislik, 360);
  EXPECT_EQ(pencereler[0].en_az_yukseklik, 560);
  // Drops the first 142 characters, so the version must be the very end of the user agent. A
  // shorter string makes substr throw, which also fails the test.
  EXPECT_EQ(pencereler[0].kullanici_ajani.substr(142), "0.5.0");
  EXPECT_FALSE(pencereler[0].tam_ekran);
}

// --tam-ekran reaches the main window's definition; the size stays for when
// the window leaves full screen.
TEST_F(KurulumTest, TamEkranAnaPencereyeGecer) {
  kabuk::BosKabuk kabuk;
  KurulumSecenekleri secenekler;
  secenekler.tam_ekran = true;
  auto s = kurulum(kabuk, "0.5.0", secenekler);
  ASSERT_TRUE(s) << s.hata().mesaj;
  const auto pencereler = kabuk.pencereler();
  ASSERT_EQ(pencereler.size(), 1u);
  EXPECT_EQ(pencereler[0].etiket, "ana");
  EXPECT_TRUE(pencereler[0].tam_ekran);
  EXPECT_EQ(pencereler[0].genislik, 1280);
  EXPECT_EQ(pencereler[0].yukseklik, 820);
}

TEST_F(KurulumTest, IkinciBaslangicVeriKaybetmez) {
  {
    // The inner scope releases the first shell and state before the second start opens the same
    // database.
    kabuk::BosKabuk kabuk;
    auto s = kurulum(kabuk, "0.5.0");
    ASSERT_TRUE(s);
    ayar_yaz(*s.deger()->veritabani, "seri", "{\"hiz\":9600}");
  }
  gunluk_sifirla_test();
  kabuk::BosKabuk kabuk;
  auto s = kurulum(kabuk, "0.5.0");
  ASSERT_TRUE(s) << s.hata().mesaj;
  EXPECT_EQ(ayar_oku(*s.deger()->veritabani, "seri"), "{\"hiz\":9600}");
}

// lstat looks at the entry itself, not at a link's target. On failure the result is 07777, which
// equals neither 0700 nor 0600, so a missing file fails the comparison. The mask keeps the setuid,
// setgid and sticky bits, so those must be clear as well.
mode_t kip(const std::filesystem::path& p) {
  struct stat bilgi {};
  if (lstat(p.c_str(), &bilgi) != 0) return 07777;
  return bilgi.st_mode & 07777;
}

// Sets a permissive umask for the life of the object, as many desktops have.
class Umask {
 public:
  // umask() returns the previous value while setting the new one. The mask belongs to the whole
  // process, so the destructor has to put it back for later tests; copying is barred because a
  // second object would restore it again.
  explicit Umask(mode_t m) : eski_(umask(m)) {}
  ~Umask() { umask(eski_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t eski_;
};

// The database, its write-ahead files and the log hold the shop's data and
// session: only the OS user may read them.
TEST_F(KurulumTest, VeriKlasoruVeDosyalariYalnizSahibine) {
  // Under 022 a folder made with 0777 ends up 0755 and a file made with 0666 ends up 0644. The
  // 0700 and 0600 expected below therefore cannot come from the umask; the program has to set
  // them.
  Umask u(022);
  kabuk::BosKabuk kabuk;
  auto s = kurulum(kabuk, "0.5.0");
  ASSERT_TRUE(s) << s.hata().mesaj;
  ayar_yaz(*s.deger()->veritabani, "seri", "{}");  // the open connection keeps -wal and -shm
  gunluk_yaz("deneme");
  ASSERT_TRUE(std::filesystem::exists(klasor_ / "velmora.db-wal"));
  ASSERT_TRUE(std::filesystem::exists(klasor_ / "velmora.db-shm"));
  EXPECT_EQ(kip(klasor_), 0700u);
  for (const char* ad : {"velmora.db", "velmora.db-wal", "velmora.db-shm", "velmora.log"}) {
    EXPECT_EQ(kip(klasor_ / ad), 0600u) << ad;
  }
}

// Files that an earlier version left with the default modes are narrowed at
// start, their content kept.
TEST_F(KurulumTest, EskiGevsekIzinlerBaslangictaDaraltilir) {
  Umask u(022);
  std::filesystem::create_directories(klasor_);
  // This connection stays open until the end of the test. SQLite removes the -wal and -shm files
  // when the last connection closes, and the stored row still sits in the -wal file, so start-up
  // has to narrow files that are in use without losing them.
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open((klasor_ / "velmora.db").c_str(), &h), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(h,
                         "PRAGMA journal_mode=WAL; CREATE TABLE ayar (anahtar TEXT PRIMARY KEY, "
                         "deger TEXT NOT NULL); INSERT INTO ayar VALUES ('seri', 'eski');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  test::dosya_yaz(klasor_ / "velmora.log", "1 eski satır\n");
  std::filesystem::permissions(klasor_, std::filesystem::perms(0755));
  for (const char* ad : {"velmora.db", "velmora.db-wal", "velmora.db-shm", "velmora.log"}) {
    ASSERT_TRUE(std::filesystem::exists(klasor_ / ad)) << ad;
    std::filesystem::permissions(klasor_ / ad, std::filesystem::perms(0644));
  }

  kabuk::BosKabuk kabuk;
  auto s = kurulum(kabuk, "0.5.0");
  ASSERT_TRUE(s) << s.hata().mesaj;
  EXPECT_EQ(kip(klasor_), 0700u);
  for (const char* ad : {"velmora.db", "velmora.db-wal", "velmora.db-shm", "velmora.log"}) {
    EXPECT_EQ(kip(klasor_ / ad), 0600u) << ad;
  }
  EXPECT_EQ(ayar_oku(*s.deger()->veritabani, "seri"), "eski");
  EXPECT_EQ(test::dosya_oku(klasor_ / "velmora.log"), "1 eski satır\n");
  sqlite3_close(h);
}

TEST_F(KurulumTest, AnaPencereAcilamazsaBaslangicBasarisiz) {
  kabuk::BosKabuk kabuk;
  // Makes the shell refuse the window, so everything before that step succeeds and only the last
  // part of start-up fails. The shell's own reason must survive in the returned error.
  kabuk.pencere_hatasi_ver("görüntü yok");
  auto s = kurulum(kabuk, "0.5.0");
  ASSERT_FALSE(s);
  EXPECT_NE(s.hata().mesaj.find("görüntü yok"), std::string::npos);
}

// giris() with a database that cannot be used: non-zero exit, the message on
// stderr, no window.
int bozuk_veritabaniyla_giris(std::string& hata_ciktisi, kabuk::BosKabuk& kabuk) {
  ::testing::internal::CaptureStderr();
  // Runs on the test's own thread, so it relies on giris() returning by itself when start-up
  // fails. The captured text is fetched right after, which also ends the capture.
  const int kod = giris(kabuk);
  hata_ciktisi = ::testing::internal::GetCapturedStderr();
  return kod;
}

TEST_F(KurulumTest, VeritabaniOlmayanDosyaBaslangiciDurdurur) {
  std::filesystem::create_directories(klasor_);
  // 4096 bytes of 'x' lack the SQLite file header, so the file exists and can be opened but is
  // rejected once SQLite reads it.
  test::dosya_yaz(klasor_ / "velmora.db", std::string(4096, 'x'));
  kabuk::BosKabuk kabuk;
  std::string err;
  EXPECT_NE(bozuk_veritabaniyla_giris(err, kabuk), 0);
  EXPECT_NE(err.find("Velmora başlatılamadı"), std::string::npos) << err;
  EXPECT_TRUE(kabuk.pencereler().empty());
  EXPECT_FALSE(std::filesystem::exists(klasor_ / "velmora.log"));
}

// What may lie under the log's name: a link (to a file the user owns), a
// FIFO, a folder. Start-up moves it aside with one line on stderr and goes
// on; the log is written into a new regular file, never through the link
// or into the FIFO, and nothing blocks.
TEST_F(KurulumTest, DuzOlmayanGunlukKenaraAlinir) {
  namespace fs = std::filesystem;
  const std::vector<std::string> turler = {"baglanti", "fifo", "klasor"};
  for (const auto& tur : turler) {
    SCOPED_TRACE(tur);
    fs::remove_all(klasor_);
    fs::create_directories(klasor_);
    gunluk_sifirla_test();
    const fs::path gunluk = klasor_ / "velmora.log";
    // Lies beside the data folder, not in it, so remove_all does not delete it, and each kind has
    // its own file. Only the link case points to it.
    const fs::path hedef = ortam_.klasor().parent_path() / ("hedef-" + tur);
    test::dosya_yaz(hedef, std::string(5000, 'h'));
    if (tur == "baglanti") fs::create_symlink(hedef, gunluk);
    if (tur == "fifo") {
      ASSERT_EQ(mkfifo(gunluk.c_str(), 0600), 0);
    }
    if (tur == "klasor") fs::create_directory(gunluk);

    kabuk::BosKabuk kabuk;
    ::testing::internal::CaptureStderr();
    auto s = kurulum(kabuk, "0.5.0");
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(s) << s.hata().mesaj;
    EXPECT_NE(err.find("günlük düz dosya değildi, kenara alındı"), std::string::npos) << err;
    gunluk_yaz("ilk satır");
    // symlink_status does not follow links; a link to a regular file would be reported as a link
    // and fail here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(gunluk)));
    EXPECT_NE(test::dosya_oku(gunluk).find(" ilk satır\n"), std::string::npos);
    // Unchanged content and length show that the log line did not travel through the link.
    EXPECT_EQ(test::dosya_oku(hedef), std::string(5000, 'h'));
    int kenarda = 0;
    for (const auto& g : fs::directory_iterator(klasor_)) {
      // rfind with position 0 matches only at the start of the name, so this is a prefix test, and
      // its true or false is added as 1 or 0. Exactly one entry must have been moved aside.
      kenarda += g.path().filename().string().rfind("velmora.log.duz-degil-", 0) == 0;
    }
    EXPECT_EQ(kenarda, 1);
  }
}

// A database name that is no regular file stops start-up with the reason.
TEST_F(KurulumTest, DuzOlmayanVeritabaniNedeniyleDurur) {
  namespace fs = std::filesystem;
  for (const std::string tur : {"klasor", "fifo", "klasore-baglanti"}) {
    SCOPED_TRACE(tur);
    fs::remove_all(klasor_);
    fs::create_directories(klasor_);
    gunluk_sifirla_test();
    const fs::path db = klasor_ / "velmora.db";
    if (tur == "klasor") fs::create_directory(db);
    if (tur == "fifo") {
      ASSERT_EQ(mkfifo(db.c_str(), 0600), 0);
    }
    // The link leads back to the data folder itself, so following it ends at a directory and not
    // at a regular file.
    if (tur == "klasore-baglanti") fs::create_directory_symlink(klasor_, db);
    kabuk::BosKabuk kabuk;
    std::string err;
    EXPECT_NE(bozuk_veritabaniyla_giris(err, kabuk), 0);
    EXPECT_NE(err.find("Velmora başlatılamadı: veritabanı açılamadı: "), std::string::npos) << err;
    EXPECT_NE(err.find("velmora.db: düz dosya değil"), std::string::npos) << err;
    EXPECT_TRUE(kabuk.pencereler().empty());
  }
}

TEST_F(KurulumTest, BaskaSureçKilitliTutarsaBaslangicBesSaniyeSonraDurur) {
  std::filesystem::create_directories(klasor_);
  const auto db = klasor_ / "velmora.db";
  // The pipe is a signal from child to parent: one byte says that the lock has been attempted and
  // the start may begin.
  int boru[2];
  ASSERT_EQ(pipe(boru), 0);
  const pid_t cocuk = fork();
  ASSERT_GE(cocuk, 0);
  if (cocuk == 0) {
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    // The transaction is never committed, so the exclusive lock lasts as long as the child. A
    // separate process is used so that the lock is held from outside the program under test.
    sqlite3_exec(h, "BEGIN EXCLUSIVE; CREATE TABLE kilit (x);", nullptr, nullptr, nullptr);
    char c = 'k';
    (void)!write(boru[1], &c, 1);
    sleep(30);  // the parent kills us
    _exit(0);
  }
  char c;
  // Blocks until the child has written. Without this wait the start could reach the database
  // before the lock and succeed.
  ASSERT_EQ(read(boru[0], &c, 1), 1);

  kabuk::BosKabuk kabuk;
  std::string err;
  const auto once = std::chrono::steady_clock::now();
  EXPECT_NE(bozuk_veritabaniyla_giris(err, kabuk), 0);
  const auto gecen = std::chrono::steady_clock::now() - once;
  // Comes after the time is taken, so the lock is held during the whole measured start; the
  // child's 30 second sleep is well beyond the expected wait. waitpid then collects the child so
  // that no zombie remains.
  kill(cocuk, SIGKILL);
  waitpid(cocuk, nullptr, 0);
  close(boru[0]);
  close(boru[1]);
  EXPECT_GE(gecen, std::chrono::milliseconds(4500));  // the busy timeout was honoured
  EXPECT_NE(err.find("Velmora başlatılamadı"), std::string::npos) << err;
  EXPECT_TRUE(kabuk.pencereler().empty());
}

}  // namespace
}  // namespace velmora
