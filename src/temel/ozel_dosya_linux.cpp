/*
 * Works on open descriptors throughout: a path is opened once, and its type, size and mode are
 * then checked or changed through that descriptor, so a name swapped in between cannot redirect
 * the later steps. The two calls that return a FILE hand the descriptor over to it only after
 * fdopen succeeded; until then Tanitici owns it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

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
  // O_DIRECTORY makes the open itself fail when the path is not a folder.
  Tanitici fd(::open(klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.gecerli() || ::fchmod(fd.ham(), KLASOR_KIPI) != 0) return sistem_hatasi(klasor);
  return {};
}

Sonuc<void> dosyayi_ozel_yap(const std::filesystem::path& dosya, bool olustur) {
  // O_NONBLOCK: a FIFO planted under the name must not hang the start.
  int bayraklar = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (olustur) bayraklar |= O_CREAT;
  // The mode argument counts only when O_CREAT makes the file; an existing one is corrected by the
  // fchmod below.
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
  // The mask includes the set-id and sticky bits, so 0644 and 04600 both become 0600, while a file
  // already at 0600 is left alone.
  if ((bilgi.st_mode & 07777) != DOSYA_KIPI && ::fchmod(fd.ham(), DOSYA_KIPI) != 0) {
    return sistem_hatasi(dosya);
  }
  return {};
}

std::FILE* ozel_dosya_ac(const std::filesystem::path& dosya, std::uintmax_t bosaltma_siniri) {
  const int bayraklar =
      O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // With O_NONBLOCK, opening a FIFO that has no reader fails at once; one that has a reader opens,
  // and the S_ISREG check then refuses it.
  Tanitici fd(::open(dosya.c_str(), bayraklar, DOSYA_KIPI));
  if (!fd.gecerli()) return nullptr;
  struct stat bilgi;
  if (::fstat(fd.ham(), &bilgi) != 0 || !S_ISREG(bilgi.st_mode)) return nullptr;
  // Emptied only now that it is known to be our regular file.
  if (static_cast<std::uintmax_t>(bilgi.st_size) > bosaltma_siniri &&
      ::ftruncate(fd.ham(), 0) != 0) {
    return nullptr;
  }
  // The stream takes over this descriptor, and the caller's fclose closes it.
  std::FILE* f = ::fdopen(fd.ham(), "ab");
  if (f == nullptr) return nullptr;
  (void)fd.birak();
  return f;
}

std::FILE* ozel_gecici_dosya() {
  std::error_code ec;
  const std::filesystem::path klasor = std::filesystem::temp_directory_path(ec);
  if (ec) return nullptr;
  // Nameless from the start where the filesystem allows it.
  Tanitici fd(::open(klasor.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, DOSYA_KIPI));
  if (!fd.gecerli()) {
    std::string sablon = (klasor / "velmora-XXXXXX").string();
    // The fallback has a name only until the unlink; the open descriptor keeps the file alive
    // after that.
    fd = Tanitici(::mkostemp(sablon.data(), O_CLOEXEC));  // made 0600
    if (!fd.gecerli()) return nullptr;
    ::unlink(sablon.c_str());
  }
  std::FILE* f = ::fdopen(fd.ham(), "w+b");
  if (f == nullptr) return nullptr;
  (void)fd.birak();
  return f;
}

}  // namespace velmora
