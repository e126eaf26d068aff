#pragma once
// A private CUPS scheduler whose whole configuration, spool and logs live in
// a temp folder, reached through CUPS_SERVER on a free loopback port; and a
// loopback listener that plays the printer behind a raw socket:// queue.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ortak/alt_surec.h"
#include "ortak/gecici_klasor.h"

extern char** environ;

#include "ortak/geri_dongu.h"

namespace velmora::test {

// Binds `fd` to 127.0.0.1 on a free port and returns that port (0 on failure).
inline int geri_donguye_bagla(int fd) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 0;
  socklen_t n = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return 0;
  return ntohs(a.sin_port);
}

}  // namespace velmora::test

namespace velmora::test {

// Runs a program (no shell) and answers its exit code.
inline int calistir(std::vector<std::string> argv) {
  std::vector<char*> p;
  for (auto& a : argv) p.push_back(a.data());
  p.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, p[0], nullptr, nullptr, p.data(), environ) != 0) return -1;
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

class OzelCupsd {
 public:
  OzelCupsd() = default;
  ~OzelCupsd() { durdur(); }
  OzelCupsd(const OzelCupsd&) = delete;
  OzelCupsd& operator=(const OzelCupsd&) = delete;

  // Writes the configuration, starts cupsd and points this process's CUPS
  // clients (library and command-line tools) at it.
  bool baslat() {
    const auto& k = klasor_.yol();
    // As root, cupsd runs filters and backends as "lp": they must reach the spool.
    std::filesystem::permissions(
        k, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
               std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
               std::filesystem::perms::others_exec);
    for (const char* alt : {"conf", "spool", "cache", "state", "tmp", "log", "istemci", "ev"}) {
      std::filesystem::create_directories(k / alt);
    }
    port_ = bos_port();
    dosya_yaz(k / "conf" / "cupsd.conf",
              "Listen 127.0.0.1:" + std::to_string(port_) +
                  "\n"
                  "Browsing No\nBrowseLocalProtocols none\nDefaultAuthType None\n"
                  "WebInterface No\nLogLevel warn\nJobRetryLimit 0\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    dosya_yaz(k / "conf" / "cups-files.conf",
              "ServerRoot " + (k / "conf").string() + "\nRequestRoot " + (k / "spool").string() +
                  "\nCacheDir " + (k / "cache").string() + "\nStateDir " + (k / "state").string() +
                  "\nTempDir " + (k / "tmp").string() + "\nAccessLog " +
                  (k / "log" / "access_log").string() + "\nErrorLog " +
                  (k / "log" / "error_log").string() + "\nPageLog " +
                  (k / "log" / "page_log").string() + "\nFileDevice No\n");

    // Clients: this server only, no system or user option files, no default
    // printer from the environment.
    setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port_)).c_str(), 1);
    setenv("CUPS_SERVERROOT", (k / "istemci").c_str(), 1);
    setenv("HOME", (k / "ev").c_str(), 1);
    unsetenv("LPDEST");
    unsetenv("PRINTER");
    cupsSetServer(nullptr);  // the library keeps the server it read first

    const std::string c = (k / "conf" / "cupsd.conf").string();
    const std::string s = (k / "conf" / "cups-files.conf").string();
    pid_ = alt_surec_baslat({"cupsd", "-f", "-c", c, "-s", s});
    if (pid_ < 0) return false;
    const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!baglanabilir(port_)) {
      if (std::chrono::steady_clock::now() > son) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  void durdur() { alt_sureci_bitir(pid_); }

  // A raw queue (no driver) sending its jobs to socket://127.0.0.1:hedef.
  bool ham_kuyruk(const std::string& ad, int hedef) {
    return calistir({"lpadmin", "-p", ad, "-v", "socket://127.0.0.1:" + std::to_string(hedef),
                     "-E"}) == 0;
  }

  std::string hata_gunlugu() const { return dosya_oku(klasor_.yol() / "log" / "error_log"); }

 private:
  GeciciKlasor klasor_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// The printer: accepts connections on a free loopback port and keeps what
// each one sent.
class YaziciDinleyici {
 public:
  YaziciDinleyici() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    port_ = geri_donguye_bagla(fd_);
    listen(fd_, 4);
    is_ = std::thread([this] { dinle(); });
  }
  ~YaziciDinleyici() {
    bitti_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    is_.join();
  }
  YaziciDinleyici(const YaziciDinleyici&) = delete;
  YaziciDinleyici& operator=(const YaziciDinleyici&) = delete;

  int port() const { return port_; }

  // The bytes of the n-th finished connection, waiting up to `sure`.
  std::optional<std::string> isi_bekle(std::size_t n, std::chrono::milliseconds sure) {
    std::unique_lock<std::mutex> k(mu_);
    if (!cv_.wait_for(k, sure, [&] { return isler_.size() > n; })) return std::nullopt;
    return isler_[n];
  }

 private:
  void dinle() {
    while (!bitti_) {
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string veri;
      char tampon[4096];
      ssize_t r;
      while ((r = read(c, tampon, sizeof tampon)) > 0)
        veri.append(tampon, static_cast<std::size_t>(r));
      close(c);
      std::lock_guard<std::mutex> k(mu_);
      isler_.push_back(std::move(veri));
      cv_.notify_all();
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> bitti_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> isler_;
  std::thread is_;
};

}  // namespace velmora::test
