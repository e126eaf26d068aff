// The reader against real pseudo-terminals: socat plays the barcode reader.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "ortak/gecici_klasor.h"
#include "ortak/socat_cifti.h"
#include "seri/seri_okuyucu.h"
#include "seri/seri_port.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Saat = std::chrono::steady_clock;
using test::bekle;

// Starts with a space because the tests append it directly to a port path. A missing port and a
// port held by another reader are expected to give this same text.
const std::string BULUNAMADI = " bulunamadı: okuyucu takılı mı?";

// Collects what the sink receives, with the time of arrival.
struct Toplayici {
  std::mutex mu;
  std::vector<std::string> taramalar;
  // Filled under the same lock as taramalar, so index i in both vectors is the same scan.
  std::vector<Saat::time_point> zamanlar;

  // The sink captures the collector by shared_ptr, so a reader that still holds its sink after the
  // test has let go writes into live memory.
  static std::pair<std::shared_ptr<Toplayici>, std::shared_ptr<SeriOkuyucu>> okuyucuyla() {
    auto t = std::make_shared<Toplayici>();
    auto o = SeriOkuyucu::olustur([t](std::string s) {
      std::lock_guard<std::mutex> k(t->mu);
      t->taramalar.push_back(std::move(s));
      t->zamanlar.push_back(Saat::now());
    });
    return {t, o};
  }
  std::size_t adet() {
    std::lock_guard<std::mutex> k(mu);
    return taramalar.size();
  }
  // Returns a copy, so the caller can walk it without the lock while further scans arrive.
  std::vector<std::string> hepsi() {
    std::lock_guard<std::mutex> k(mu);
    return taramalar;
  }
};

class OkuyucuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cift_.baslat());
    std::tie(toplayici_, okuyucu_) = Toplayici::okuyucuyla();
  }
  void TearDown() override {
    // Readers hold the sink; let them see their end before the test's state goes.
    okuyucu_->baslat({"", 9600});
    std::this_thread::sleep_for(150ms);
  }

  std::string port() const { return cift_.okuyucu_ucu().string(); }

  // Starting does not wait for the port to open, so the state is polled for up to 2 s. False means
  // it never showed as connected.
  bool baglan() {
    okuyucu_->baslat({port(), 9600});
    return bekle([&] { return okuyucu_->durum().bagli; }, 2000ms);
  }

  // The order of these members matters: cift_ builds its paths from klasor_, and destruction runs
  // in reverse, so the folder goes last.
  test::GeciciKlasor klasor_;
  test::SocatCifti cift_{klasor_.yol() / "okuyucu", klasor_.yol() / "yazici"};
  std::shared_ptr<Toplayici> toplayici_;
  std::shared_ptr<SeriOkuyucu> okuyucu_;
};

struct CerceveDurumu {
  const char* ad;
  std::string baytlar;
  std::vector<std::string> beklenen;
};

// All rows go through one open connection in turn, so bytes left over from one row would show up
// in the next. An empty beklenen means the row must produce no scan at all.
TEST_F(OkuyucuTest, SatirlariTaramalaraBoler) {
  // Some literals are split because a hex escape swallows every hex digit after it: "\x1b"
  // followed by "b" would be read as one escape. In the invalid UTF-8 row the lone \xFF and the
  // cut-off pair \xE2\x82 each become a single U+FFFD.
  const std::vector<CerceveDurumu> durumlar = {
      {"13 hane, CR LF", "4006381333931\r\n", {"4006381333931"}},
      {"bir parçada iki satır", "A\rB\r", {"A", "B"}},
      {"ETX, EOT, TAB, LF bitirir", "x\x03y\x04z\tw\n", {"x", "y", "z", "w"}},
      {"bitiricisiz: sessizlikten sonra", "12345", {"12345"}},
      {"tam 256 bayt", std::string(256, 'u') + "\r", {std::string(256, 'u')}},
      {"257 bayt atılır, sonraki gelir", std::string(257, 'v') + "\rsonraki\r", {"sonraki"}},
      {"yalnız boşluk ve denetim", "  \x01\x7f \x1b\r", {}},
      {"uçlar kırpılır, içerisi kalır", "  a  b \r", {"a  b"}},
      {"Unicode boşluklar", "\xC2\xA0kod\xE3\x80\x80\xE2\x80\xA8\r", {"kod"}},
      {"denetim karakteri içeriden silinir",
       "a\x1b"
       "b\xC2\x85"
       "c\r",
       {"abc"}},
      {"geçersiz UTF-8",
       "ab\xFF"
       "cd\xE2\x82\r",
       {"ab\xEF\xBF\xBD"
        "cd\xEF\xBF\xBD"}},
      {"tırnak ve ters bölü", "a\"b\\c'd\r", {"a\"b\\c'd"}},
      {"Türkçe", "Fiş-Ğ\r", {"Fiş-Ğ"}},
  };
  ASSERT_TRUE(baglan());
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    // Scans pile up over the rows, so the count before the write marks where this row's own scans
    // begin.
    const std::size_t once = toplayici_->adet();
    // Taken before the write, so the delay checked below can come out too long but never too
    // short.
    const auto yazildi = Saat::now();
    ASSERT_TRUE(cift_.yaz(d.baytlar));
    // For a row that expects nothing this holds at once, and the wait on the next line does the
    // real checking.
    EXPECT_TRUE(bekle([&] { return toplayici_->adet() >= once + d.beklenen.size(); }, 2000ms));
    std::this_thread::sleep_for(200ms);  // past the silence: nothing more may come
    const auto hepsi = toplayici_->hepsi();
    const std::vector<std::string> gelen(hepsi.begin() + static_cast<std::ptrdiff_t>(once),
                                         hepsi.end());
    EXPECT_EQ(gelen, d.beklenen);
    // Only the row without a terminator has a minimum delay: "12345" may be delivered only once
    // the line has been quiet. The row is picked by the start of its ad, so the two texts must
    // stay in step.
    if (std::string_view(d.ad).starts_with("bitiricisiz") && !gelen.empty()) {
      std::lock_guard<std::mutex> k(toplayici_->mu);
      EXPECT_GE(toplayici_->zamanlar[once] - yazildi, 80ms);
    }
  }
  const auto d = okuyucu_->durum();
  EXPECT_EQ(d.son, "Fiş-Ğ");
  ASSERT_TRUE(d.sonZaman.has_value());
  // The bound shows that the time is in milliseconds since the epoch; a value in seconds would be
  // about a thousand times too small.
  EXPECT_GT(*d.sonZaman, 1'600'000'000'000u);
}

TEST_F(OkuyucuTest, BaglaninceDurumBagliVeHatasiz) {
  ASSERT_TRUE(baglan());
  const auto d = okuyucu_->durum();
  EXPECT_TRUE(d.bagli);
  EXPECT_FALSE(d.hata);
  EXPECT_FALSE(d.son);
  EXPECT_FALSE(d.sonZaman);
}

TEST_F(OkuyucuTest, BosPortOkuyucuyuDurdururSonKalir) {
  ASSERT_TRUE(baglan());
  ASSERT_TRUE(cift_.yaz("123\r"));
  ASSERT_TRUE(bekle([&] { return toplayici_->adet() == 1; }, 2000ms));
  okuyucu_->baslat({"", 9600});
  // Read without polling: the connection must already be reported as closed when baslat returns,
  // while the last scan stays.
  const auto d = okuyucu_->durum();
  EXPECT_FALSE(d.bagli);
  EXPECT_FALSE(d.hata);
  EXPECT_EQ(d.son, "123");
  EXPECT_TRUE(d.sonZaman);
}

TEST_F(OkuyucuTest, OlmayanPortBulunamadiDer) {
  const std::string yok = (klasor_.yol() / "yok").string();
  okuyucu_->baslat({yok, 9600});
  ASSERT_TRUE(bekle([&] { return okuyucu_->durum().hata.has_value(); }, 2000ms));
  const auto d = okuyucu_->durum();
  EXPECT_FALSE(d.bagli);
  EXPECT_EQ(d.hata, yok + BULUNAMADI);
}

// A regular file exists but is no terminal, so the message must differ from the one for a missing
// port.
TEST_F(OkuyucuTest, TerminalOlmayanAygitAcilamadiDer) {
  const auto dosya = klasor_.yol() / "dosya";
  test::dosya_yaz(dosya, "x");
  okuyucu_->baslat({dosya.string(), 9600});
  ASSERT_TRUE(bekle([&] { return okuyucu_->durum().hata.has_value(); }, 2000ms));
  const auto hata = *okuyucu_->durum().hata;
  EXPECT_TRUE(hata.starts_with(dosya.string() + " açılamadı: ")) << hata;
  EXPECT_GT(hata.size(), dosya.string().size() + 13);
}

TEST_F(OkuyucuTest, IkinciOkuyucuReddedilir) {
  ASSERT_TRUE(baglan());
  // Named, not a structured binding: clang 14 cannot capture one in a lambda.
  std::shared_ptr<Toplayici> t2;
  std::shared_ptr<SeriOkuyucu> o2;
  std::tie(t2, o2) = Toplayici::okuyucuyla();
  o2->baslat({port(), 9600});
  ASSERT_TRUE(bekle([&] { return o2->durum().hata.has_value(); }, 2000ms));
  EXPECT_EQ(o2->durum().hata, port() + BULUNAMADI);
  EXPECT_FALSE(o2->durum().bagli);

  // The refused reader giving up must not release the first one's hold.
  o2->baslat({"", 9600});
  std::this_thread::sleep_for(150ms);
  // Opening the port directly, without a reader, shows that the first reader still holds it.
  auto ucuncu = SeriBaglanti::ac(port(), 9600);
  ASSERT_FALSE(ucuncu);
  EXPECT_EQ(ucuncu.hata().tur, Hata::Tur::Bulunamadi);

  ASSERT_TRUE(cift_.yaz("tek\r"));
  ASSERT_TRUE(bekle([&] { return toplayici_->adet() == 1; }, 2000ms));
  EXPECT_EQ(toplayici_->hepsi(), std::vector<std::string>{"tek"});
  EXPECT_EQ(t2->adet(), 0u);
  EXPECT_TRUE(okuyucu_->durum().bagli);
}

// The writer numbers its scans, so a late delivery can be told from one made before the restart.
// If the counter stands at 40 when baslat returns, an "E41" in the list was written after the
// restart and must have come from the old reader.
TEST_F(OkuyucuTest, YenidenBaslatmaEskiOkuyucuyuDurdururVeTaramasiniTeslimEtmez) {
  test::SocatCifti ikinci(klasor_.yol() / "okuyucu2", klasor_.yol() / "yazici2");
  ASSERT_TRUE(ikinci.baslat());
  ASSERT_TRUE(baglan());

  // The old port keeps receiving scans "E<n>" while the reader is restarted.
  std::atomic<int> sayac{0};
  std::atomic<bool> dur{false};
  std::thread yazici([&] {
    while (!dur) {
      const int n = ++sayac;
      cift_.yaz("E" + std::to_string(n) + "\r");
      std::this_thread::sleep_for(2ms);
    }
  });
  ASSERT_TRUE(bekle([&] { return toplayici_->adet() >= 5; }, 2000ms));

  okuyucu_->baslat({ikinci.okuyucu_ucu().string(), 9600});
  // Must be read after baslat returns; an earlier value would reject scans that were delivered in
  // time.
  const int son_yazilan = sayac.load();
  const auto donus = Saat::now();
  // The old thread closes its port: it can be opened again shortly.
  const bool serbest = bekle([&] { return SeriBaglanti::ac(port(), 9600).tamam(); }, 1000ms);
  const auto serbest_sure = Saat::now() - donus;
  // The writer keeps sending during this wait, which gives an old reader that is still alive the
  // chance to deliver and be caught.
  std::this_thread::sleep_for(200ms);
  dur = true;
  // Joined before the checks, because a failing ASSERT returns from the test and destroying a
  // thread that is still joinable ends the program.
  yazici.join();

  EXPECT_TRUE(serbest);
  EXPECT_LT(serbest_sure, 400ms);
  for (const auto& t : toplayici_->hepsi()) {
    // The prefix is checked first because std::stoi throws on text that is not a number.
    ASSERT_EQ(t[0], 'E');
    EXPECT_LE(std::stoi(t.substr(1)), son_yazilan)
        << "eski okuyucu yeniden başlatmadan sonra teslim etti";
  }

  ASSERT_TRUE(bekle([&] { return okuyucu_->durum().bagli; }, 4000ms));
  // The writer has been joined, so no more "E" scans are sent and the next one counted must be
  // "YENI".
  const std::size_t once = toplayici_->adet();
  ASSERT_TRUE(ikinci.yaz("YENI\r"));
  ASSERT_TRUE(bekle([&] { return toplayici_->adet() == once + 1; }, 2000ms));
  EXPECT_EQ(toplayici_->hepsi().back(), "YENI");
}

// baslat is called on the reader only once, in baglan; after the pair returns on the same paths
// the reader has to find it again by itself.
TEST_F(OkuyucuTest, KopunceHataVerirGeriGelinceBaglanir) {
  ASSERT_TRUE(baglan());
  ASSERT_TRUE(cift_.yaz("once\r"));
  ASSERT_TRUE(bekle([&] { return toplayici_->adet() == 1; }, 2000ms));

  cift_.durdur();
  ASSERT_TRUE(bekle([&] { return okuyucu_->durum().hata.has_value(); }, 2000ms));
  auto d = okuyucu_->durum();
  EXPECT_FALSE(d.bagli);
  EXPECT_TRUE(d.hata->starts_with("Okuyucu bağlantısı koptu: ")) << *d.hata;
  // Longer than the prefix alone, so some reason must follow it.
  EXPECT_GT(d.hata->size(), std::string("Okuyucu bağlantısı koptu: ").size());
  EXPECT_EQ(d.son, "once");

  // While it stays away, the retry says the port is missing.
  ASSERT_TRUE(bekle([&] { return okuyucu_->durum().hata == port() + BULUNAMADI; }, 4000ms));

  ASSERT_TRUE(cift_.baslat());
  const auto geri = Saat::now();
  ASSERT_TRUE(bekle([&] { return okuyucu_->durum().bagli; }, 5000ms));
  EXPECT_LT(Saat::now() - geri, 4000ms);
  EXPECT_FALSE(okuyucu_->durum().hata);
  ASSERT_TRUE(cift_.yaz("sonra\r"));
  ASSERT_TRUE(bekle([&] { return toplayici_->adet() == 2; }, 2000ms));
  EXPECT_EQ(okuyucu_->durum().son, "sonra");
}

// User and system time of the whole process, so the reader's thread is included while socat, a
// separate process, is not.
std::chrono::microseconds islemci_suresi() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return std::chrono::seconds(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         std::chrono::microseconds(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}

// A reader must wait, not spin: neither on a quiet open port nor on one whose
// other end is gone.
TEST_F(OkuyucuTest, OluPortIslemciYemez) {
  ASSERT_TRUE(baglan());
  // Gives the share of one core used over about 2 s. The test thread sleeps meanwhile, so the
  // limit of 0.02 leaves the process about 40 ms of work; a spinning thread would come close to 1.
  const auto olc = [] {
    const auto i0 = islemci_suresi();
    const auto t0 = Saat::now();
    std::this_thread::sleep_for(2000ms);
    const double oran = std::chrono::duration<double>(islemci_suresi() - i0).count() /
                        std::chrono::duration<double>(Saat::now() - t0).count();
    return oran;
  };
  EXPECT_LT(olc(), 0.02) << "açık ve sessiz port";

  cift_.durdur();
  ASSERT_TRUE(bekle([&] { return okuyucu_->durum().hata.has_value(); }, 2000ms));
  EXPECT_LT(olc(), 0.02) << "karşı ucu gitmiş port";
}

}  // namespace
}  // namespace velmora
