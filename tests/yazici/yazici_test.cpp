// Printers against a private cupsd with raw socket queues.
#include "yazici/yazici.h"

#include <gtest/gtest.h>

#include "ortak/ozel_cupsd.h"
#include "yazici/cups_hazir.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

// The fields are joined and searched together, so a word in the name, driver or port is enough.
// Letter case is ignored for "FIŞ" and "THERMAL", but a dotted capital "İ" does not count as "i":
// "FİŞ" is no match.
TEST(FisYazicisi, SozcukTablosu) {
  struct Durum {
    std::string ad, surucu, port;
    bool fis;
  };
  const std::vector<Durum> durumlar = {
      {"Metin", "Generic / Text Only", "USB001", true},
      {"Kasa", "EPSON TM-T20III Receipt", "USB001", true},
      {"Mutfak", "Generic", "POS80", true},
      {"Microsoft Print to PDF", "Microsoft Print To PDF", "PORTPROMPT:", false},
      {"Ofis", "HP LaserJet", "socket://10.0.0.5:9100", false},
      {"FİŞ", "", "", false},
      {"FIŞ", "", "", true},
      {"fiş", "", "", true},
      {"Fİş", "", "", false},
      {"Star TSP143", "", "", true},
      {"startsp", "", "", false},
      {"Citizen CT-S310", "", "", true},
      {"X", "XP-80C", "", true},
      {"X", "", "rp80", true},
      {"58MM yazıcı", "", "", true},
      {"THERMAL", "", "", true},
      {"Termal", "", "", true},
      {"\xE2\x84\xAA"
       "asa",
       "", "", false},
      {"Sunmi V2", "", "", true},
      {"", "", "", false},
      {"PO", "S", "", false},  // the join puts a space between fields
  };
  for (const auto& d : durumlar) {
    EXPECT_EQ(fis_yazicisi_mi(d.ad, d.surucu, d.port), d.fis)
        << d.ad << "|" << d.surucu << "|" << d.port;
  }
  // Adding or removing a word fails here, a reminder to extend the table above as well.
  EXPECT_EQ(FIS_KELIMELERI.size(), 24u);
}

// A queue that refuses jobs is never ready, whatever the reasons say. Otherwise one blocking
// reason in the comma-separated list is enough, with or without a space after the comma. The
// severity ending makes no difference: "media-empty" and "media-empty-error" both block. Names are
// compared whole, so "media-emptyx" does not.
TEST(CupsHazir, NedenTablosu) {
  struct Durum {
    std::string nedenler;
    bool kabul;
    bool hazir;
  };
  const std::vector<Durum> durumlar = {
      {"none", true, true},
      {"", true, true},
      {"paused", true, true},
      {"toner-low-report", true, true},
      {"media-low-warning", true, true},
      {"none", false, false},
      {"paused", false, false},
      {"media-empty", true, false},
      {"media-empty-error", true, false},
      {"media-needed-warning", true, false},
      {"media-jam", true, false},
      {"door-open-report", true, false},
      {"offline-report", true, false},
      {"toner-empty-error", true, false},
      {"cups-insecure-filter-error", true, false},
      {"paused,media-jam-error", true, false},
      {"paused, offline-report", true, false},
      {"media-emptyx", true, true},
  };
  for (const auto& d : durumlar) {
    EXPECT_EQ(cups_hazir_mi(d.nedenler, d.kabul), d.hazir) << d.nedenler << " " << d.kabul;
  }
}

// Each test gets its own scheduler and listener. The fatal assertion in SetUp keeps the test body
// from running when the scheduler did not start.
class YaziciTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(cupsd_.baslat()) << cupsd_.hata_gunlugu(); }

  // Lists afresh on each call, so it sees state changed by a command just before. A missing name
  // records a failure but does not stop the test; the caller goes on with an empty Yazici.
  Yazici bul(const std::string& ad) {
    for (auto& y : yazicilari_listele()) {
      if (y.ad == ad) return y;
    }
    ADD_FAILURE() << ad << " listede yok";
    return {};
  }

  test::OzelCupsd cupsd_;
  test::YaziciDinleyici yazici_;
};

TEST_F(YaziciTest, KuyrukYokkenListeBos) {
  EXPECT_TRUE(yazicilari_listele().empty());
}

// Both queues are created the same way and lead to the same listener, so only the name can make
// "POS80" a receipt printer and "Ofis" not. No default has been chosen, hence neither carries the
// flag.
TEST_F(YaziciTest, ListeAlanlari) {
  ASSERT_TRUE(cupsd_.ham_kuyruk("POS80", yazici_.port()));
  ASSERT_TRUE(cupsd_.ham_kuyruk("Ofis", yazici_.port()));
  const auto liste = yazicilari_listele();
  ASSERT_EQ(liste.size(), 2u);
  const Yazici pos = bul("POS80");
  EXPECT_EQ(pos.port, "socket://127.0.0.1:" + std::to_string(yazici_.port()));
  EXPECT_FALSE(pos.surucu.empty());
  EXPECT_TRUE(pos.fisYazicisi);
  EXPECT_TRUE(pos.hazir);
  EXPECT_FALSE(pos.varsayilan);
  const Yazici ofis = bul("Ofis");
  EXPECT_FALSE(ofis.fisYazicisi);
  EXPECT_FALSE(ofis.varsayilan);
}

// The default is given to the queue created second, so a flag that simply went to the first one
// would fail.
TEST_F(YaziciTest, VarsayilanBayragi) {
  ASSERT_TRUE(cupsd_.ham_kuyruk("Kasa", yazici_.port()));
  ASSERT_TRUE(cupsd_.ham_kuyruk("Mutfak", yazici_.port()));
  ASSERT_EQ(test::calistir({"lpadmin", "-d", "Mutfak"}), 0);
  EXPECT_FALSE(bul("Kasa").varsayilan);
  EXPECT_TRUE(bul("Mutfak").varsayilan);
}

// cupsdisable stops printing but the queue still takes jobs, so it counts as ready; cupsreject
// turns new jobs away, so it does not.
TEST_F(YaziciTest, DuraklatilanHazirReddedenDegil) {
  ASSERT_TRUE(cupsd_.ham_kuyruk("Duran", yazici_.port()));
  ASSERT_TRUE(cupsd_.ham_kuyruk("Reddeden", yazici_.port()));
  ASSERT_EQ(test::calistir({"cupsdisable", "Duran"}), 0);
  ASSERT_EQ(test::calistir({"cupsreject", "Reddeden"}), 0);
  EXPECT_TRUE(bul("Duran").hazir);
  EXPECT_FALSE(bul("Reddeden").hazir);
}

TEST_F(YaziciTest, TumBaytlarAynenUlasir) {
  ASSERT_TRUE(cupsd_.ham_kuyruk("Kasa", yazici_.port()));
  std::string veri;
  // The counter is an int because an 8-bit one would wrap before reaching 256. The data includes
  // the zero byte, so it has to travel by length and not as a C string.
  for (int i = 0; i < 256; ++i) veri.push_back(static_cast<char>(i));
  auto s = yazdir("Kasa", veri);
  ASSERT_TRUE(s) << s.hata().mesaj;
  // A successful yazdir does not mean the bytes have arrived, as the scheduler delivers the job on
  // its own time; hence the wait of up to 20 seconds.
  const auto gelen = yazici_.isi_bekle(0, 20s);
  ASSERT_TRUE(gelen) << cupsd_.hata_gunlugu();
  EXPECT_EQ(*gelen, veri);
}

// Another queue exists, so the failure comes from the name and not from an empty server.
TEST_F(YaziciTest, BilinmeyenAdAcilamadi) {
  ASSERT_TRUE(cupsd_.ham_kuyruk("Kasa", yazici_.port()));
  auto s = yazdir("Yok", "x");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.hata().mesaj, "Yazıcı açılamadı");
}

// Here the name is known and the refusal comes when the job is started, which the caller can tell
// from an unknown printer by the message.
TEST_F(YaziciTest, ReddedenKuyrukYazdirmaBaslatilamadi) {
  ASSERT_TRUE(cupsd_.ham_kuyruk("Reddeden", yazici_.port()));
  ASSERT_EQ(test::calistir({"cupsreject", "Reddeden"}), 0);
  auto s = yazdir("Reddeden", "x");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.hata().mesaj, "Yazdırma başlatılamadı");
}

// Runs without the fixture because no scheduler may answer: CUPS_SERVER is pointed at a free port,
// replacing any earlier value. Listing then gives an empty list and not an error, while printing
// reports the same message as an unknown name.
TEST(YaziciSunucusuz, SunucuYoksaBosListeVeAcilamadi) {
  setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(test::bos_port())).c_str(), 1);
  EXPECT_TRUE(yazicilari_listele().empty());
  auto s = yazdir("Kasa", "x");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.hata().mesaj, "Yazıcı açılamadı");
}

}  // namespace
}  // namespace velmora
