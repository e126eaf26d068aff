// The outbox's news reaches a real page in a window: `velmora-kuyruk` when a
// sale is queued and when it is sent, `navigator.onLine` with the `offline`
// and `online` events and `velmora-baglanti` as the server goes and comes
// back, and a document loaded while offline starts with onLine false.
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>

#include "ortak/geri_dongu.h"
#include "ortak/kabuk_ortami.h"
#include "ortak/ornek_sunucu.h"
#include "ortak/vekil_ortami.h"
#include "temel/metin.h"
#include "uygulama/pencere.h"
#include "vekil/kuyruk_gonderici.h"
#include "vekil/sayfa_kanali.h"
#include "vekil/sema_isleyici.h"

namespace velmora {
namespace {

using nlohmann::json;

constexpr const char* KASA = R"(<script>
window.addEventListener('offline', () => bildir('offline', String(navigator.onLine)));
window.addEventListener('online', () => bildir('online', String(navigator.onLine)));
window.addEventListener('velmora-baglanti', (e) =>
  bildir('baglanti-' + e.detail.cevrimici, JSON.stringify({detay: e.detail, onLine: navigator.onLine})));
window.addEventListener('velmora-kuyruk', (e) => bildir('kuyruk-' + e.detail.durum, JSON.stringify(e.detail)));
function sat() {
  fetch('/test/kaydet/uctan-uca', {method: 'POST', body: '{"tutar":5}',
      headers: {'x-velmora-kuyruk': '1', 'content-type': 'application/json'}})
    .then((r) => r.json().then((j) => bildir('satis', JSON.stringify(
      {durum: r.status, id: j.id, baslik: r.headers.get('x-velmora-kuyruk')}))));
}
bildir('ilk', String(navigator.onLine));
</script>)";

TEST(KuyrukUctanUca, OlaylarVeCevrimiciBayragiSayfayaUlasir) {
  test::KabukOrtami o;
  if (!o.hazir()) GTEST_SKIP() << "Xvfb yok: " << o.neden();
  pencere_sayaci = 1;
  const int port = test::bos_port();
  test::VekilOrtami v("http://127.0.0.1:" + std::to_string(port));
  auto uyg = v.paylasilan();

  // The page's API and desktop paths go through the program's own handler.
  o.isleyici([uyg](const kabuk::SemaIstegi& i) -> std::optional<kabuk::SemaYaniti> {
    const std::string yol = i.uri.substr(std::string("velmora://localhost").size());
    if (!baslar(yol, "/test/") && !baslar(yol, "/__masaustu/")) return std::nullopt;
    auto soz = std::make_shared<std::promise<Yanit>>();
    auto gelecek = soz->get_future();
    istegi_baslat(uyg, i, [soz](Yanit y) { soz->set_value(std::move(y)); });
    return gelecek.get();
  });
  o.sayfa("/dashboard", KASA);
  o.baslat([uyg](kabuk::GtkKabuk& k) {
    uyg->sayfalar = std::make_shared<SayfaKanali>(k, uyg->cevrimici.load());
    return ana_pencereyi_ac(k, "0.5.0");
  });
  kuyrugu_baslat(uyg);
  ASSERT_EQ(o.sonuc("ilk"), "true");

  // No server: the sale is queued, and the page learns it is offline.
  o.kabuk().betik_hepsinde("sat()");
  const auto satis = o.sonuc("satis");
  ASSERT_TRUE(satis);
  const json s = json::parse(*satis);
  EXPECT_EQ(s["durum"], 202);
  EXPECT_EQ(s["baslik"], s["id"]);
  const auto kuyrukta = o.sonuc("kuyruk-kuyrukta");
  ASSERT_TRUE(kuyrukta);
  EXPECT_EQ(json::parse(*kuyrukta), (json{{"bekleyen", 1}, {"durum", "kuyrukta"}, {"id", s["id"]}}));
  EXPECT_EQ(o.sonuc("offline"), "false");
  const auto kopuk = o.sonuc("baglanti-false");
  ASSERT_TRUE(kopuk);
  EXPECT_EQ(json::parse(*kopuk), (json{{"detay", {{"cevrimici", false}}}, {"onLine", false}}));

  // A document loaded now starts offline.
  o.sonucu_unut("ilk");
  o.kabuk().betik_hepsinde("location.reload()");
  ASSERT_EQ(o.sonuc("ilk"), "false");

  // The server comes back; the page asks for a pass.
  test::OrnekSunucu sunucu(false, {"--port", std::to_string(port)});
  o.kabuk().betik_hepsinde("fetch('/__masaustu/kuyruk/gonder', {method: 'POST'})");
  const auto gonderildi = o.sonuc("kuyruk-gonderildi");
  ASSERT_TRUE(gonderildi);
  EXPECT_EQ(json::parse(*gonderildi),
            (json{{"bekleyen", 0}, {"durum", "gonderildi"}, {"id", s["id"]}}));
  EXPECT_EQ(o.sonuc("online"), "true");
  const auto bagli = o.sonuc("baglanti-true");
  ASSERT_TRUE(bagli);
  EXPECT_EQ(json::parse(*bagli), (json{{"detay", {{"cevrimici", true}}}, {"onLine", true}}));

  // Nothing may reach a shell that is gone.
  uyg->calisma->durdur();
  o.durdur();
}

}  // namespace
}  // namespace velmora
