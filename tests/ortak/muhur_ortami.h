#pragma once
// Keeps the sealing away from the user's real key for the life of the object
// (Linux: a private key folder and machine id under `kok`; Windows seals to
// the test's own user and needs nothing), and breaks it on request.
#include <filesystem>
#include <memory>

namespace velmora::test {

class MuhurOrtami {
 public:
  explicit MuhurOrtami(const std::filesystem::path& kok);
  ~MuhurOrtami();
  MuhurOrtami(const MuhurOrtami&) = delete;
  MuhurOrtami& operator=(const MuhurOrtami&) = delete;

  // Values sealed so far no longer open, as on another machine. False where
  // the platform offers no way to do that; the test then skips.
  [[nodiscard]] bool baska_makineye_gec();
  // Sealing fails from now on (the key cannot be made). False as above.
  [[nodiscard]] bool muhurlemeyi_boz();
  // Undoes muhurlemeyi_boz: the key made before opens again.
  void muhurlemeyi_onar();

 private:
  struct Ic;
  std::unique_ptr<Ic> ic_;
};

}  // namespace velmora::test
