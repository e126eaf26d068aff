/*
 * Both public calls end in degistir, which makes a uniquely named file beside the target, fills
 * it, sets its mode, flushes and closes it, and only then renames it over the target. The calls
 * differ in the mode they pass on: the old file's, or 0600. Once the temporary file exists,
 * GeciciSilici covers every early return, so each step can simply return its error.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "temel/dosya_degistir.h"
#include "temel/tanitici_linux.h"

namespace velmora {
namespace {

// Removes the temporary file unless the rename took it.
class GeciciSilici {
 public:
  explicit GeciciSilici(std::string yol) : yol_(std::move(yol)) {}
  ~GeciciSilici() {
    if (!birak_) ::unlink(yol_.c_str());
  }
  GeciciSilici(const GeciciSilici&) = delete;
  GeciciSilici& operator=(const GeciciSilici&) = delete;
  void birak() { birak_ = true; }

 private:
  std::string yol_;
  bool birak_ = false;
};

// Reads errno, so it must be called right after the failing call. The Hata is complete before the
// caller's destructors run, so their unlink cannot change the reason.
Hata sistem_hatasi(const std::string& ne) {
  return hata(Hata::Tur::GirisCikis, ne + ": " + std::strerror(errno));
}

// write may take fewer bytes than asked: if 4 of 10 are taken, the next pass offers the remaining
// 6. A signal before any byte was written (EINTR) just repeats the call.
bool hepsini_yaz(int fd, std::string_view veri) {
  while (!veri.empty()) {
    const ssize_t n = ::write(fd, veri.data(), veri.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    veri.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Sonuc<void> degistir(const std::filesystem::path& hedef, std::string_view icerik, mode_t kip) {
  // Appended step by step: GCC 12 at -O3 warns falsely (-Wrestrict) on
  // "." + name + "...".
  std::string ad = ".";
  ad += hedef.filename().string();
  ad += ".yeni-XXXXXX";
  // mkostemp overwrites the six X's in this string, so from then on sablon is the real file name.
  // The target's folder is used because rename cannot cross filesystems.
  std::string sablon = (hedef.parent_path() / ad).string();
  // mkostemp creates the file 0600, so the content is never readable by others.
  Tanitici fd(::mkostemp(sablon.data(), O_CLOEXEC));
  if (!fd.gecerli()) return sistem_hatasi("cannot create a file beside " + hedef.string());
  GeciciSilici silici(sablon);

  if (!hepsini_yaz(fd.ham(), icerik)) return sistem_hatasi("cannot write " + sablon);
  // Set on the descriptor, so the umask takes no bits away, and only once the content is complete.
  if (::fchmod(fd.ham(), kip) != 0) return sistem_hatasi("cannot set the mode of " + sablon);
  if (::fsync(fd.ham()) != 0) return sistem_hatasi("cannot flush " + sablon);
  if (!fd.kapat()) return sistem_hatasi("cannot close " + sablon);
  if (::rename(sablon.c_str(), hedef.c_str()) != 0) {
    return sistem_hatasi("cannot replace " + hedef.string());
  }
  silici.birak();

  // The rename itself reaches the disk with the folder's entry.
  Tanitici klasor(::open(hedef.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (klasor.gecerli()) ::fsync(klasor.ham());
  return {};
}

}  // namespace

Sonuc<void> dosyayi_atomik_degistir(const std::filesystem::path& hedef, std::string_view icerik) {
  struct stat bilgi;
  if (::stat(hedef.c_str(), &bilgi) != 0) return sistem_hatasi("cannot read " + hedef.string());
  if (!S_ISREG(bilgi.st_mode)) {
    return hata(Hata::Tur::GirisCikis, hedef.string() + " is not a regular file");
  }
  // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes 0644.
  return degistir(hedef, icerik, bilgi.st_mode & 07777);
}

Sonuc<void> ozel_dosyayi_atomik_yaz(const std::filesystem::path& hedef, std::string_view icerik) {
  return degistir(hedef, icerik, S_IRUSR | S_IWUSR);
}

}  // namespace velmora
