// A sale the page was told is queued (202) survives the process being
// killed at any moment. A child process (this test program, running the
// disabled test below) queues sales against a closed port and reports each
// id after its 202; the parent kills it with SIGKILL at a random moment and
// then checks the database the child left behind.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "depo/kuyruk.h"
#include "ortak/geri_dongu.h"
#include "ortak/muhur_ortami.h"
#include "ortak/vekil_ortami.h"

extern char** environ;

namespace velmora {
namespace {

using namespace std::chrono_literals;

// The child: queues until it is killed. Its stdout is a pipe to the parent;
// each line is written with one write(2) after the answer came.
TEST(KuyrukCokme, DISABLED_Cocuk) {
  test::VekilOrtami o("http://127.0.0.1:" + std::to_string(test::bos_port()));
  const std::string klasor = "klasor=" + o.klasor().string() + "\n";
  ASSERT_EQ(write(1, klasor.data(), klasor.size()), static_cast<ssize_t>(klasor.size()));
  for (int i = 0;; ++i) {
    auto y = o.iste(Istek{"POST",
                          "velmora://localhost/api/siparis",
                          {{"x-velmora-kuyruk", "1"}, {"content-type", "application/json"}},
                          "{\"tutar\":" + std::to_string(i) + ",\"dolgu\":\"" +
                              std::string(2000, 'x') + "\"}"});
    if (y.durum != 202) continue;
    const std::string satir = nlohmann::json::parse(y.govde)["id"].get<std::string>() + "\n";
    if (write(1, satir.data(), satir.size()) != static_cast<ssize_t>(satir.size())) return;
  }
}

struct Cocuk {
  pid_t pid = -1;
  FILE* cikti = nullptr;
};

Cocuk cocuk_baslat() {
  int boru[2];
  if (pipe2(boru, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t eylemler;
  posix_spawn_file_actions_init(&eylemler);
  posix_spawn_file_actions_adddup2(&eylemler, boru[1], 1);
  posix_spawn_file_actions_addopen(&eylemler, 2, "/dev/null", O_WRONLY, 0);
  std::string program = "/proc/self/exe";
  std::string suzgec = "--gtest_filter=KuyrukCokme.DISABLED_Cocuk";
  std::string devre_disi = "--gtest_also_run_disabled_tests";
  char* argv[] = {program.data(), suzgec.data(), devre_disi.data(), nullptr};
  Cocuk c;
  const int h = posix_spawn(&c.pid, "/proc/self/exe", &eylemler, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&eylemler);
  close(boru[1]);
  if (h != 0) {
    close(boru[0]);
    return {};
  }
  c.cikti = fdopen(boru[0], "r");
  return c;
}

const std::regex KIMLIK("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

std::string satir_oku(FILE* f) {
  char tampon[512];
  if (!std::fgets(tampon, sizeof tampon, f)) return {};
  std::string s(tampon);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

TEST(KuyrukCokme, OldurulenSurecinOnayladigiHerSatisKuyruktaKalir) {
  std::mt19937 rastgele(std::random_device{}());
  std::uniform_int_distribution<int> bekleme_ms(0, 150);
  std::size_t toplam_onay = 0;
  for (int tur = 0; tur < 50; ++tur) {
    Cocuk c = cocuk_baslat();
    ASSERT_GT(c.pid, 0);
    ASSERT_NE(c.cikti, nullptr);
    // Google Test writes its own lines on stdout too; ours are told apart.
    std::string ilk;
    do {
      ilk = satir_oku(c.cikti);
    } while (!ilk.empty() && ilk.rfind("klasor=", 0) != 0);
    ASSERT_EQ(ilk.rfind("klasor=", 0), 0u) << ilk;
    const std::filesystem::path klasor = ilk.substr(7);

    std::this_thread::sleep_for(std::chrono::milliseconds(bekleme_ms(rastgele)));
    kill(c.pid, SIGKILL);
    int st = 0;
    waitpid(c.pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << "tur " << tur;
    // Whatever the child wrote before it died is still in the pipe.
    std::set<std::string> onaylanan;
    for (std::string s = satir_oku(c.cikti); !s.empty(); s = satir_oku(c.cikti)) {
      if (std::regex_match(s, KIMLIK)) onaylanan.insert(s);
    }
    std::fclose(c.cikti);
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
