#include "ortak/muhur_ortami.h"

namespace velmora::test {

// The system's data protection seals to the user running the test; there is
// no key of ours to move or break.
struct MuhurOrtami::Ic {};

MuhurOrtami::MuhurOrtami(const std::filesystem::path&) : ic_(new Ic) {}
MuhurOrtami::~MuhurOrtami() = default;

bool MuhurOrtami::baska_makineye_gec() {
  return false;
}
bool MuhurOrtami::muhurlemeyi_boz() {
  return false;
}
void MuhurOrtami::muhurlemeyi_onar() {}

}  // namespace velmora::test
