#include "ortak/muhur_ortami_linux.h"

#include "ortak/muhur_ortami.h"

namespace velmora::test {

struct MuhurOrtami::Ic {
  std::filesystem::path kok;
  LinuxMuhurOrtami ortam;
};

MuhurOrtami::MuhurOrtami(const std::filesystem::path& kok)
    : ic_(new Ic{kok, LinuxMuhurOrtami(kok)}) {}
MuhurOrtami::~MuhurOrtami() = default;

bool MuhurOrtami::baska_makineye_gec() {
  dosya_yaz(ic_->ortam.kimlik_dosyasi(), "baska-bir-makine");
  return true;
}

bool MuhurOrtami::muhurlemeyi_boz() {
  // The key file is lost and cannot be made again: its folder's place is taken by a file.
  const auto dosya = ic_->kok / "yapilandirma-dosyasi";
  dosya_yaz(dosya, "klasör değil");
  ic_->ortam.yapilandirmayi_degistir(dosya);
  return true;
}

void MuhurOrtami::muhurlemeyi_onar() {
  ic_->ortam.yapilandirmayi_degistir(ic_->ortam.yapilandirma());
}

}  // namespace velmora::test
