// A hostile page in a real window: an <img> and fetches of a "velmora:"
// address that names another host reach the program's scheme task, are
// answered 400 there, and the host they name hears nothing.
#include <gtest/gtest.h>

#include <mutex>

#include "ortak/kabuk_ortami.h"
#include "ortak/vekil_ortami.h"
#include "ortak/yerel_http.h"
#include "uygulama/pencere.h"

namespace velmora {
namespace {

TEST(SemaAdresiUctanUca, BaskaKonagaGidenAdresSayfadanCikamaz) {
  const auto cevap = [](const test::GelenIstek&) {
    return test::GidenCevap{200, "sunucu", {{"content-type", "text/plain"}}};
  };
  test::YerelHttp sunucu(cevap);
  test::YerelHttp baska(cevap);
  test::VekilOrtami vekil(sunucu.adres());
  {
    KilitTut k(vekil.uyg().oturum_mu);
    vekil.uyg().oturum = "gizli";
  }
  std::mutex mu;
  std::vector<std::pair<std::string, int>> vekile_giden;  // uri, status
  // Declared last: its worker, which calls into the proxy, stops first.
  test::KabukOrtami o;
  if (!o.hazir()) GTEST_SKIP() << "Xvfb yok: " << o.neden();
  pencere_sayaci = 1;

  const std::string hedef = "velmora:@" + baska.adres().substr(std::string("http://").size()) + "/x";
  // The test page comes from the fixture; every other address goes through
  // the program's own scheme task.
  o.isleyici([&](const kabuk::SemaIstegi& i) -> std::optional<kabuk::SemaYaniti> {
    if (i.uri == "velmora://localhost/dashboard") return std::nullopt;
    Yanit y = vekil.iste(i);
    std::lock_guard<std::mutex> k(mu);
    vekile_giden.emplace_back(i.uri, y.durum);
    return y;
  });
  o.sayfa("/dashboard",
          "<img src='" + hedef +
              "' onload=\"bildir('img', 'yuklendi')\" onerror=\"bildir('img', 'hata')\">"
              "<script>"
              "fetch('" +
              hedef +
              "').then((r) => r.text()).then((t) => bildir('fetch', t), () => bildir('fetch', "
              "'hata'));"
              "fetch('" +
              hedef +
              "', {mode: 'no-cors'}).then((r) => bildir('no-cors', r.type), () => "
              "bildir('no-cors', 'hata'));"
              "</script>");
  o.baslat([](kabuk::GtkKabuk& k) { return ana_pencereyi_ac(k, "0.5.0"); });

  EXPECT_EQ(o.sonuc("img"), "hata");
  ASSERT_TRUE(o.sonuc("fetch"));
  ASSERT_TRUE(o.sonuc("no-cors"));
  o.durdur();

  // The address did reach the scheme task, and was refused there.
  int ulasan = 0;
  for (const auto& [uri, durum] : vekile_giden) {
    if (uri != hedef) continue;
    ++ulasan;
    EXPECT_EQ(durum, 400) << uri;
  }
  EXPECT_GE(ulasan, 1);
  EXPECT_TRUE(baska.istekler().empty());
  EXPECT_TRUE(sunucu.istekler().empty());
}

}  // namespace
}  // namespace velmora
