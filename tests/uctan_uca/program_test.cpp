// The program binary itself opens its main window on a private X server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "ortak/gecici_klasor.h"
#include "ortak/komut.h"
#include "ortak/xvfb.h"

// Last: Xlib macros clash with other headers.
#include "ortak/x_pencereleri.h"

namespace velmora {
namespace {

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string neden;
    ekran_ = x_.baslat(neden);
    if (!ekran_) GTEST_SKIP() << "Xvfb yok: " << neden;
    ASSERT_EQ(access(program_.c_str(), X_OK), 0) << program_;
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  std::map<std::string, std::string> ortam() const {
    return {{"DISPLAY", *ekran_},
            {"XDG_DATA_HOME", (k_.yol() / "veri").string()},
            {"XDG_CONFIG_HOME", (k_.yol() / "ayar").string()},
            {"XDG_CACHE_HOME", (k_.yol() / "onbellek").string()},
            {"VELMORA_SUNUCU", "http://127.0.0.1:9"},
            {"LIBGL_ALWAYS_SOFTWARE", "1"},
            {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
            {"GTK_A11Y", "none"},
            {"NO_AT_BRIDGE", "1"},
            {"GDK_BACKEND", "x11"}};
  }

  void baslat(std::vector<std::string> argumanlar) {
    argumanlar.insert(argumanlar.begin(), "velmora");
    const auto o = ortam();
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      for (const auto& [ad, deger] : o) setenv(ad.c_str(), deger.c_str(), 1);
      std::vector<char*> argv;
      for (auto& a : argumanlar) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program_.c_str(), argv.data());
      _exit(127);
    }
  }

  // The window titled "Velmora" once it is mapped, or nothing when the
  // program ends first or 60 s pass (a loaded machine needs more than 30).
  std::optional<test::XPencere> ana_pencere() {
    const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < son) {
      int durum = 0;
      if (waitpid(pid_, &durum, WNOHANG) == pid_) {
        pid_ = -1;
        return std::nullopt;  // ended without a window
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      for (const auto& p : test::x_pencereleri(*ekran_)) {
        if (p.baslik == "Velmora") return p;
      }
    }
    return std::nullopt;
  }

  test::Xvfb x_;
  std::optional<std::string> ekran_;
  test::GeciciKlasor k_;
  const std::string program_ = std::string(VELMORA_YAPI_KOKU) + "/velmora";
  pid_t pid_ = -1;
};

TEST_F(Program, XvfbAltindaAnaPencereyiAcar) {
  baslat({});
  const auto ana = ana_pencere();
  ASSERT_TRUE(ana) << "ana pencere açılmadı";
  EXPECT_EQ(ana->genislik, 1280);
  EXPECT_EQ(ana->yukseklik, 820);
  EXPECT_EQ(std::count(ana->durumlar.begin(), ana->durumlar.end(), "_NET_WM_STATE_FULLSCREEN"),
            0);
  EXPECT_TRUE(std::filesystem::exists(k_.yol() / "veri" / "com.quorin.velmora" / "velmora.db"));
}

// The window asks the window manager for full screen (_NET_WM_STATE); with
// no window manager on Xvfb nobody resizes it, so the state is what shows.
TEST_F(Program, TamEkranSecenegiAnaPencereyiTamEkranIster) {
  baslat({"--tam-ekran"});
  const auto ana = ana_pencere();
  ASSERT_TRUE(ana) << "ana pencere açılmadı";
  EXPECT_EQ(std::count(ana->durumlar.begin(), ana->durumlar.end(), "_NET_WM_STATE_FULLSCREEN"),
            1);
}

// With a display at hand, a wrong option still starts nothing: exit 2 with
// the usage, no window, and the data folder is never created.
TEST_F(Program, BilinmeyenSecenekHicbirSeyBaslatmaz) {
  const auto r = test::komut_calistir({program_, "--tam-ekran", "--bilinmeyen"}, ortam(),
                                      std::chrono::seconds(30));
  EXPECT_EQ(r.kod, 2);
  EXPECT_EQ(r.cikti, "");
  EXPECT_EQ(r.hata_cikti.rfind("velmora: bilinmeyen seçenek: --bilinmeyen\n\nKullanım: ", 0), 0u)
      << r.hata_cikti;
  EXPECT_TRUE(test::x_pencereleri(*ekran_).empty());
  EXPECT_FALSE(std::filesystem::exists(k_.yol() / "veri"));
  EXPECT_FALSE(std::filesystem::exists(k_.yol() / "ayar"));
}

}  // namespace
}  // namespace velmora
