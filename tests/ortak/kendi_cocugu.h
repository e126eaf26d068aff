#pragma once
// This test program started again as a child that runs one (disabled) test,
// its standard output read line by line, and killed without warning: what a
// crash or a pulled plug does to the process. One implementation file per OS.
#include <memory>
#include <optional>
#include <string>

namespace velmora::test {

class KendiCocugu {
 public:
  // Runs the tests matching `filtre`, disabled ones included; nullptr when
  // the child cannot be started.
  static std::unique_ptr<KendiCocugu> baslat(const std::string& filtre);
  ~KendiCocugu();
  KendiCocugu(const KendiCocugu&) = delete;
  KendiCocugu& operator=(const KendiCocugu&) = delete;

  // The next line it wrote, without its end; nullopt once it is gone and
  // everything it wrote has been read.
  std::optional<std::string> satir();
  // Kills it at once and waits for it; true when the kill is what ended it.
  bool oldur();

 private:
  struct Ic;
  explicit KendiCocugu(std::unique_ptr<Ic> ic);
  std::unique_ptr<Ic> ic_;
};

}  // namespace velmora::test
