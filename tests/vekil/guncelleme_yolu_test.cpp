/*
 * Checks which paths the proxy hands to the update endpoints and which it forwards. One local
 * server plays both the update feed and the web server: it answers the feed's path with 204 and
 * echoes any other target. The echoed body therefore proves that a request was forwarded, and the
 * number of feed hits proves whether an update check took place.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "guncelleme/guncelleme.h"
#include "guncelleme/guncelleyici.h"
#include "guncelleme/imzaci.h"
#include "ortak/ortam_degiskeni.h"
#include "ortak/vekil_ortami.h"
#include "ortak/yerel_http.h"

namespace velmora {
namespace {

// Paths under /__masaustu/guncelleme (query cut off) go to the update
// endpoints, the first row of the local routes; everything else goes on.
TEST(GuncellemeYollari, GuncellemeUclariYonlendiricidenOnceYanitlar) {
  guncelleme_sifirla_test();
  // Proxy settings inherited from the machine could steer requests away from the local server.
  for (const char* ad : {"SNAP", "APPIMAGE", "http_proxy", "HTTP_PROXY", "all_proxy"})
    test::ortam_sil(ad);
  test::YerelHttp sunucu([](const test::GelenIstek& i) {
    // Compared as a prefix, since the updater's request carries a query.
    if (i.hedef.rfind("/api/indir/guncelleme", 0) == 0) return test::GidenCevap{204, {}, {}};
    return test::GidenCevap{200, "sunucu:" + i.hedef, {{"content-type", "text/plain"}}};
  });
  test::VekilOrtami o(sunucu.adres());
  test::Imzaci imzaci;
  GuncelleyiciBileseni::Secenekler s;
  s.ayar.uc_noktalar = {sunucu.adres() + "/api/indir/guncelleme?surum={{current_version}}"};
  s.ayar.acik_anahtar = imzaci.acik_anahtar();
  // Exit and restart do nothing here, so the updater cannot end the test process.
  s.cikis = [](int) {};
  s.yeniden_baslat = [] {};
  o.uyg().guncelleyici = std::make_shared<GuncelleyiciBileseni>(std::move(s));

  const struct {
    const char* yontem;
    const char* yol;
    int durum;      // 0: forwarded to the server
    bool denetler;  // the feed was asked
  } durumlar[] = {
      {"GET", "/__masaustu/guncelleme", 200, false},
      {"GET", "/__masaustu/guncelleme/denetle", 200, false},
      {"POST", "/__masaustu/guncelleme/denetlex", 200, true},
      {"POST", "/__masaustu/guncelleme/denetle?x=1", 200, true},
      {"GET", "/__masaustu/guncelleme?x=1", 200, false},
      {"PUT", "/__masaustu/guncelleme?x=1", 200, false},
      {"POST", "/__masaustu/guncelleme/kur", 404, false},
      {"GET", "/__masaustu/guncellem", 0, false},
      {"GET", "/x?/__masaustu/guncelleme", 0, false},
      {"GET", "/__masaustu/yok", 0, false},
  };
  // The server counts over the whole table, so the expectation is a running total. A row that must
  // not ask the feed has to leave it unchanged.
  int denetim = 0;
  for (const auto& d : durumlar) {
    const Yanit y = o.iste(Istek{d.yontem, std::string("velmora://localhost") + d.yol, {}, {}});
    if (d.durum == 0) {
      EXPECT_EQ(y.durum, 200) << d.yol;
      // The echo includes the query. In /x?/__masaustu/guncelleme the update path stands behind
      // the question mark, so it does not count as the path.
      EXPECT_EQ(y.govde, std::string("sunucu:") + d.yol) << d.yol;
    } else {
      EXPECT_EQ(y.durum, d.durum) << d.yontem << " " << d.yol;
      EXPECT_EQ(test::baslik_degeri(y, "content-type"), "application/json") << d.yol;
      // Only a 200 carries the state with the running version; the 404 row is checked for its JSON
      // type alone.
      if (d.durum == 200) {
        EXPECT_EQ(nlohmann::json::parse(y.govde)["mevcut"], "0.5.0") << d.yol;
      }
    }
    if (d.denetler) ++denetim;
    EXPECT_EQ(sunucu.sayi("/api/indir/guncelleme"), denetim) << d.yontem << " " << d.yol;
  }
  guncelleme_sifirla_test();
}

}  // namespace
}  // namespace velmora
