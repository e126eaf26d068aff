// The navigation and new-window rules, without a display: the headless
// shell records what the rules ask of it.
#include "uygulama/pencere.h"

#include <gtest/gtest.h>

#include "kabuk/bos_kabuk.h"
#include "ortak/gecici_klasor.h"
#include "temel/gunluk.h"

namespace velmora {
namespace {

// The user agent of version 0.5.0, as the web application sees it.
const std::string TARAYICI_KIMLIGI =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/130.0.0.0 Safari/537.36 Edg/130.0.0.0 VelmoraMasaustu/0.5.0";

// What a table row expects. Only Icerde makes either rule say yes. Disarida and Ret both mean no,
// and differ in whether the shell has recorded an address handed to the desktop.
enum class Sonuc3 { Icerde, Disarida, Ret };

// The address is kept exactly as written, because for Disarida rows the same text must come out of
// the shell again.
struct Durum {
  const char* adres;
  Sonuc3 beklenen;
};

// One table for both rules: an internal address is allowed and gets a
// window; an outside web, mail or telephone address goes to the desktop;
// everything else is refused and nothing happens.
const Durum TABLO[] = {
    {"velmora://localhost/market", Sonuc3::Icerde},
    {"velmora://localhost/", Sonuc3::Icerde},
    {"velmora://baska-konak/x?y=1#z", Sonuc3::Icerde},
    {"VELMORA://localhost/dashboard", Sonuc3::Icerde},
    {"http://velmora.localhost/market", Sonuc3::Icerde},
    {"https://velmora.localhost/", Sonuc3::Icerde},
    {"ftp://velmora.localhost/dosya", Sonuc3::Icerde},
    {"http://VELMORA.LOCALHOST/", Sonuc3::Icerde},
    {"https://kisi@velmora.localhost:8443/x", Sonuc3::Icerde},
    {"https://ornek.example/yol?a=1", Sonuc3::Disarida},
    {"http://ornek.example", Sonuc3::Disarida},
    {"HTTPS://ornek.example/", Sonuc3::Disarida},
    {"https://velmora.localhost.example/", Sonuc3::Disarida},
    {"http://localhost:3000/", Sonuc3::Disarida},
    {"mailto:kasa@ornek.example?subject=Fi%C5%9F%20sorunu&body=x", Sonuc3::Disarida},
    {"tel:+905551112233", Sonuc3::Disarida},
    {"about:blank", Sonuc3::Ret},
    {"data:text/html,<p>x", Sonuc3::Ret},
    {"blob:velmora://localhost/1234", Sonuc3::Ret},
    {"file:///etc/passwd", Sonuc3::Ret},
    {"ftp://ornek.example/", Sonuc3::Ret},
    {"javascript:alert(1)", Sonuc3::Ret},
    {"velmora-eski://localhost/", Sonuc3::Ret},
    {"", Sonuc3::Ret},
    {"/market", Sonuc3::Ret},
    {"1http://ornek.example/", Sonuc3::Ret},
};

// Navigation only decides: it may hand an address to the desktop, but it opens no window, not even
// for an allowed address. Each row gets its own shell, so the recorded lists belong to that one
// address.
TEST(PencereKurallari, GezinmeKarariTablosu) {
  for (const auto& d : TABLO) {
    kabuk::BosKabuk k;
    const bool izin = gezinme_karari(k, d.adres);
    EXPECT_EQ(izin, d.beklenen == Sonuc3::Icerde) << d.adres;
    const auto disarida = k.disarida_acilanlar();
    if (d.beklenen == Sonuc3::Disarida) {
      EXPECT_EQ(disarida, std::vector<std::string>{d.adres}) << d.adres;
    } else {
      EXPECT_TRUE(disarida.empty()) << d.adres;
    }
    EXPECT_TRUE(k.pencereler().empty()) << d.adres;
  }
}

TEST(PencereKurallari, YeniPencereKarariTablosu) {
  // The counter is shared by the whole process, so a test that checks labels sets it first.
  // Without this the numbers would depend on which tests ran before.
  pencere_sayaci = 1;
  // Mirrors the counter and rises only on Icerde rows. The table has nine of them, so the labels
  // run from pencere-1 to pencere-9 and n ends at 10.
  std::uint32_t n = 1;
  for (const auto& d : TABLO) {
    kabuk::BosKabuk k;
    const auto p = yeni_pencere_karari(k, "0.5.0", d.adres, {});
    const auto disarida = k.disarida_acilanlar();
    if (d.beklenen == Sonuc3::Icerde) {
      // ASSERT rather than EXPECT, because p is dereferenced on the next line.
      ASSERT_TRUE(p) << d.adres;
      EXPECT_EQ(p->etiket, "pencere-" + std::to_string(n++)) << d.adres;
      ASSERT_EQ(k.pencereler().size(), 1u);
    } else {
      EXPECT_FALSE(p) << d.adres;
      EXPECT_TRUE(k.pencereler().empty()) << d.adres;
    }
    if (d.beklenen == Sonuc3::Disarida) {
      EXPECT_EQ(disarida, std::vector<std::string>{d.adres}) << d.adres;
    } else {
      EXPECT_TRUE(disarida.empty()) << d.adres;
    }
  }
  // Refused and outside addresses must not use up a number, so the counter ends where n does.
  EXPECT_EQ(pencere_sayaci.load(), n);
}

TEST(PencereKurallari, IkincilPencereTanimiVeOzellikler) {
  // Starting away from 1 shows that the labels follow the counter: this test gets 7, 8 and then 9.
  pencere_sayaci = 7;
  kabuk::BosKabuk k;
  // Only the address of this variable matters: it stands in for the opener and must reach the
  // window description as the same pointer.
  int acan = 0;
  kabuk::PencereOzellikleri o;
  o.genislik = 800;
  o.yukseklik = 600;
  o.x = 40;
  o.y = 30;
  o.acan = &acan;
  ASSERT_TRUE(yeni_pencere_karari(k, "0.5.0", "velmora://localhost/fis", o));
  // The same address with empty properties, to bring out the defaults checked below: 480 by 760,
  // with no position and no minimum width.
  ASSERT_TRUE(yeni_pencere_karari(k, "0.5.0", "velmora://localhost/fis", {}));
  const auto p = k.pencereler();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].etiket, "pencere-7");
  EXPECT_EQ(p[0].adres, "about:blank");
  EXPECT_EQ(p[0].baslik, "Velmora");
  EXPECT_EQ(p[0].genislik, 800);
  EXPECT_EQ(p[0].yukseklik, 600);
  EXPECT_EQ(p[0].x, 40);
  EXPECT_EQ(p[0].y, 30);
  EXPECT_EQ(p[0].acan, &acan);
  EXPECT_EQ(p[0].kullanici_ajani, TARAYICI_KIMLIGI);
  EXPECT_EQ(p[1].etiket, "pencere-8");
  EXPECT_EQ(p[1].genislik, 480);
  EXPECT_EQ(p[1].yukseklik, 760);
  EXPECT_FALSE(p[1].x);
  EXPECT_FALSE(p[1].en_az_genislik);

  // Secondary windows carry the same rules: a window opened from one opens
  // the next with the next counter value.
  ASSERT_TRUE(p[1].gezinme_karari);
  // The same verdict as in the table, where about:blank is a Ret row.
  EXPECT_FALSE(p[1].gezinme_karari("about:blank"));
  ASSERT_TRUE(p[1].yeni_pencere_karari);
  // The callback takes only an address and properties; the shell and the version were bound to it
  // when the window was described.
  auto ucuncu = p[1].yeni_pencere_karari("velmora://localhost/x", {});
  ASSERT_TRUE(ucuncu);
  EXPECT_EQ(ucuncu->etiket, "pencere-9");
}

TEST(PencereKurallari, AcilamayanPencereGunlugeYazilirSayacHarcanir) {
  test::GeciciKlasor d;
  // The log path is state of the process, so the reset stands at both ends of the test to keep the
  // path pinned here apart from other tests.
  gunluk_sifirla_test();
  gunluk_yolunu_sabitle(d.yol() / "velmora.log");
  pencere_sayaci = 1;
  kabuk::BosKabuk k;
  // The failure applies to the next opening only: the second attempt below succeeds on the same
  // shell.
  k.pencere_hatasi_ver("görünüm yok");
  EXPECT_FALSE(yeni_pencere_karari(k, "0.5.0", "velmora://localhost/x", {}));
  const std::string gunluk = test::dosya_oku(d.yol() / "velmora.log");
  // The leading space shows that the message follows something else on its line, and the newline
  // that it ends the line.
  EXPECT_NE(gunluk.find(" pencere açılamadı: görünüm yok\n"), std::string::npos) << gunluk;
  auto p = yeni_pencere_karari(k, "0.5.0", "velmora://localhost/x", {});
  ASSERT_TRUE(p);
  // The failed attempt already took number 1, so the first window that opens is pencere-2. Numbers
  // may have gaps but do not repeat.
  EXPECT_EQ(p->etiket, "pencere-2");
  gunluk_sifirla_test();
}

TEST(PencereKurallari, AnaPencereKurallariTasir) {
  kabuk::BosKabuk k;
  ASSERT_TRUE(ana_pencereyi_ac(k, "0.5.0"));
  const auto p = k.pencereler();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_FALSE(p[0].x);
  EXPECT_EQ(p[0].acan, nullptr);
  ASSERT_TRUE(p[0].gezinme_karari);
  EXPECT_TRUE(p[0].gezinme_karari("velmora://localhost/market"));
  EXPECT_FALSE(p[0].gezinme_karari("https://ornek.example/"));
  // The callback belongs to the copied description p, yet its effect shows up in k, the shell the
  // window was opened on.
  EXPECT_EQ(k.disarida_acilanlar(), std::vector<std::string>{"https://ornek.example/"});
  ASSERT_TRUE(p[0].yeni_pencere_karari);
}

TEST(Urun, TarayiciKimligi) {
  const std::string k = tarayici_kimligi("0.5.0");
  // 142 characters of fixed prefix and 5 for "0.5.0", 147 in all. Index 141 is the slash that ends
  // the prefix, so the version starts at 142. A change to the prefix has to change these numbers
  // too.
  EXPECT_EQ(k.size(), 142u + 5u);
  EXPECT_EQ(k.substr(142), "0.5.0");
  EXPECT_EQ(k.substr(0, 12), "Mozilla/5.0 ");
  EXPECT_EQ(k[141], '/');
  EXPECT_EQ(k, TARAYICI_KIMLIGI);
}

TEST(PencereKurallari, TarayiciKimligi) {
  const std::string k = tarayici_kimligi("0.5.0");
  EXPECT_EQ(k.size(), 147u);
  EXPECT_EQ(k.substr(0, 142).back(), '/');
  EXPECT_EQ(k.substr(142), "0.5.0");
}

}  // namespace
}  // namespace velmora
