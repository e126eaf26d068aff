#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "temel/ozel_dosya.h"
#include "temel/tanitici_linux.h"

namespace velmora {
namespace {

constexpr mode_t DOSYA_KIPI = S_IRUSR | S_IWUSR;
constexpr mode_t KLASOR_KIPI = S_IRWXU;

Hata sistem_hatasi(const std::filesystem::path& yol) {
  return hata(Hata::Tur::GirisCikis, yol.string() + ": " + std::strerror(errno));
}

}  // namespace

Sonuc<void> klasoru_ozel_yap(const std::filesystem::path& klasor) {
  Tanitici fd(::open(klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.gecerli() || ::fchmod(fd.ham(), KLASOR_KIPI) != 0) return sistem_hatasi(klasor);
  return {};
}

Sonuc<void> dosyayi_ozel_yap(const std::filesystem::path& dosya, bool olustur) {
  // O_NONBLOCK: a FIFO planted under the name must not hang the start.
  int bayraklar = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (olustur) bayraklar |= O_CREAT;
  Tanitici fd(::open(dosya.c_str(), bayraklar, DOSYA_KIPI));
  if (!fd.gecerli()) {
    if (errno == ENOENT && !olustur) return {};
    return sistem_hatasi(dosya);
  }
  struct stat bilgi;
  if (::fstat(fd.ham(), &bilgi) != 0) return sistem_hatasi(dosya);
  if (!S_ISREG(bilgi.st_mode)) {
    return hata(Hata::Tur::GirisCikis, dosya.string() + ": düz dosya değil");
  }
  if ((bilgi.st_mode & 07777) != DOSYA_KIPI && ::fchmod(fd.ham(), DOSYA_KIPI) != 0) {
    return sistem_hatasi(dosya);
  }
  return {};
}

std::FILE* ozel_dosya_ac(const std::filesystem::path& dosya, bool bastan) {
  const int bayraklar = O_WRONLY | O_CREAT | O_CLOEXEC | (bastan ? O_TRUNC : O_APPEND);
  const int fd = ::open(dosya.c_str(), bayraklar, DOSYA_KIPI);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, bastan ? "wb" : "ab");
  if (f == nullptr) ::close(fd);
  return f;
}

}  // namespace velmora
