// A sale the page was told is queued (202) survives the process being
// killed at any moment. A child process (this test program, running the
// disabled test below) queues sales against a closed port and reports each
// id after its 202; the parent kills it without warning at a random moment
// and then checks the database the child left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "depo/kuyruk.h"
#include "ortak/geri_dongu.h"
#include "ortak/kendi_cocugu.h"
#include "ortak/muhur_ortami.h"
#include "ortak/vekil_ortami.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

// The child: queues until it is killed. Its stdout is a pipe to the parent;
// each line is written and flushed whole after the answer came.
TEST(KuyrukCokme, DISABLED_Cocuk) {
  test::VekilOrtami o("http://127.0.0.1:" + std::to_string(test::bos_port()));
  const auto yaz = [](const std::string& satir) {
    return std::fwrite(satir.data(), 1, satir.size(), stdout) == satir.size() &&
           std::fflush(stdout) == 0;
  };
  ASSERT_TRUE(yaz("klasor=" + o.klasor().string() + "\n"));
  for (int i = 0;; ++i) {
    auto y = o.iste(Istek{"POST",
                          "velmora://localhost/api/siparis",
                          {{"x-velmora-kuyruk", "1"}, {"content-type", "application/json"}},
                          "{\"tutar\":" + std::to_string(i) + ",\"dolgu\":\"" +
                              std::string(2000, 'x') + "\"}"});
    if (y.durum != 202) continue;
    const std::string satir = nlohmann::json::parse(y.govde)["id"].get<std::string>() + "\n";
    if (!yaz(satir)) return;
  }
}

const std::regex KIMLIK("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

TEST(KuyrukCokme, OldurulenSurecinOnayladigiHerSatisKuyruktaKalir) {
  std::mt19937 rastgele(std::random_device{}());
  std::uniform_int_distribution<int> bekleme_ms(0, 150);
  std::size_t toplam_onay = 0;
  for (int tur = 0; tur < 50; ++tur) {
    auto c = test::KendiCocugu::baslat("KuyrukCokme.DISABLED_Cocuk");
    ASSERT_TRUE(c);
    // Google Test writes its own lines on stdout too; ours are told apart.
    std::optional<std::string> ilk;
    do {
      ilk = c->satir();
    } while (ilk && ilk->rfind("klasor=", 0) != 0);
    ASSERT_TRUE(ilk);
    const std::filesystem::path klasor = ilk->substr(7);

    std::this_thread::sleep_for(std::chrono::milliseconds(bekleme_ms(rastgele)));
    ASSERT_TRUE(c->oldur()) << "tur " << tur;
    // Whatever the child wrote before it died is still in the pipe.
    std::set<std::string> onaylanan;
    for (auto s = c->satir(); s; s = c->satir()) {
      if (std::regex_match(*s, KIMLIK)) onaylanan.insert(*s);
    }
    c.reset();
    toplam_onay += onaylanan.size();

    {
      test::MuhurOrtami muhur(klasor);  // the child's key and machine id
      auto v = Veritabani::ac(klasor / "velmora.db");
      ASSERT_TRUE(v) << v.hata().mesaj;
      Veritabani& vt = *v.deger();
      const std::string butunluk = vt.kilitle([](sqlite3* db) {
        auto d = Deyim::hazirla(db, "PRAGMA integrity_check");
        return d && d.deger().adim() == SQLITE_ROW ? d.deger().sutun_metin(0) : std::string();
      });
      EXPECT_EQ(butunluk, "ok") << "tur " << tur;
      // Every row opens whole, and every confirmed sale is among them.
      std::set<std::string> kayitlar;
      for (;;) {
        auto okunan = en_eski_bekleyen(vt);
        ASSERT_TRUE(okunan) << "tur " << tur << " " << okunan.hata().mesaj;
        auto& b = okunan.deger();
        if (!b) break;
        EXPECT_TRUE(b->kayit) << "tur " << tur << " " << b->kimlik;
        if (b->kayit) {
          const auto govde = nlohmann::json::parse(b->kayit->govde, nullptr, false);
          EXPECT_EQ(govde.value("dolgu", std::string()).size(), 2000u) << "tur " << tur;
        }
        kayitlar.insert(b->kimlik);
        ASSERT_TRUE(bekleyeni_sil(vt, b->kimlik));
      }
      for (const auto& id : onaylanan) EXPECT_TRUE(kayitlar.count(id)) << "tur " << tur << " " << id;
    }
    std::error_code ec;
    std::filesystem::remove_all(klasor, ec);
  }
  // The kills must have landed while sales were being queued.
  RecordProperty("onaylanan", static_cast<int>(toplam_onay));
  EXPECT_GT(toplam_onay, 50u);
}

}  // namespace
}  // namespace velmora
