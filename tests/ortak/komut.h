#pragma once
// Runs a host program without a shell and keeps what it printed and its
// exit code; or starts one that runs beside the test. Under wine the
// Windows test cannot start a Linux program itself: the host service
// (tests/ev/yardimci.sh, a fixture) does it on its behalf. One
// implementation file per OS.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmora::test {

struct KomutSonucu {
  int kod = -1;  // exit code; -1 when it did not exit normally
  std::string cikti, hata_cikti;
};

// `ortam`: variables set for the child only; stdin is empty. A child still
// running after `sure` is killed (kod -1).
KomutSonucu komut_calistir(std::vector<std::string> argv,
                           const std::map<std::string, std::string>& ortam = {},
                           std::chrono::seconds sure = std::chrono::seconds(600));

// `p` as a host program names it (the same path on Linux; under wine the
// Unix path behind a drive letter).
std::string ev_yolu(const std::filesystem::path& p);

// A host program running beside the test, ended (SIGTERM) with the object
// or with the test process: it is not left behind when a test dies.
class ArkaSurec {
 public:
  // Starts `argv` and waits until it prints a line starting with `hazir`;
  // throws std::runtime_error when it cannot start or ends before that.
  ArkaSurec(std::vector<std::string> argv, const std::string& hazir);
  ~ArkaSurec();
  ArkaSurec(const ArkaSurec&) = delete;
  ArkaSurec& operator=(const ArkaSurec&) = delete;

  // What it printed up to and including the ready line.
  const std::string& cikti() const { return cikti_; }
  // Ends it and waits for it; idempotent.
  void durdur();

 private:
  struct Ic;
  std::unique_ptr<Ic> ic_;
  std::string cikti_;
};

}  // namespace velmora::test
