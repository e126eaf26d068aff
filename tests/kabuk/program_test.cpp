// The program binary itself opens its main window on a private X server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "ortak/gecici_klasor.h"
#include "ortak/xvfb.h"

// Last: Xlib macros clash with other headers.
#include "ortak/x_pencereleri.h"

namespace velmora {
namespace {

TEST(Program, XvfbAltindaAnaPencereyiAcar) {
  test::Xvfb x;
  std::string neden;
  const auto ekran = x.baslat(neden);
  // A machine that cannot start Xvfb skips the test instead of failing it.
  if (!ekran) GTEST_SKIP() << "Xvfb yok: " << neden;
  test::GeciciKlasor k;
  const std::string program = std::string(VELMORA_YAPI_KOKU) + "/velmora";
  // Checked before the fork, so a missing binary fails at once with its path and not after the
  // wait for a window.
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Set in the child alone, so the test process keeps its own environment. The XDG folders lie
    // in the temporary folder, which is where the database is looked for at the end.
    setenv("DISPLAY", ekran->c_str(), 1);
    setenv("XDG_DATA_HOME", (k.yol() / "veri").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (k.yol() / "ayar").c_str(), 1);
    setenv("XDG_CACHE_HOME", (k.yol() / "onbellek").c_str(), 1);
    setenv("VELMORA_SUNUCU", "http://127.0.0.1:9", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    setenv("GTK_A11Y", "none", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GDK_BACKEND", "x11", 1);
    execl(program.c_str(), "velmora", static_cast<char*>(nullptr));
    // Reached when execl fails. _exit skips the exit handlers and stream buffers copied from the
    // test process.
    _exit(127);
  }

  std::optional<test::XPencere> ana;
  const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ana && std::chrono::steady_clock::now() < son) {
    int durum = 0;
    if (waitpid(pid, &durum, WNOHANG) == pid) break;  // ended without a window
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const auto& p : test::x_pencereleri(*ekran)) {
      if (p.baslik == "Velmora") ana = p;
    }
  }
  // Stopped and reaped before the assertions, so a missing window cannot leave the program
  // running.
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);

  ASSERT_TRUE(ana) << "ana pencere açılmadı";
  EXPECT_EQ(ana->genislik, 1280);
  EXPECT_EQ(ana->yukseklik, 820);
  EXPECT_TRUE(std::filesystem::exists(k.yol() / "veri" / "com.quorin.velmora" / "velmora.db"));
}

}  // namespace
}  // namespace velmora
