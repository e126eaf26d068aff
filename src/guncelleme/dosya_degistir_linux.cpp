#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "guncelleme/dosya_degistir.h"

namespace velmora {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the result; a failed close can mean lost data.
  bool kapat() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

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

Hata sistem_hatasi(const std::string& ne) {
  return hata(Hata::Tur::GirisCikis, ne + ": " + std::strerror(errno));
}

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

}  // namespace

Sonuc<void> dosyayi_atomik_degistir(const std::filesystem::path& hedef, std::string_view icerik) {
  struct stat bilgi;
  if (::stat(hedef.c_str(), &bilgi) != 0) return sistem_hatasi("cannot read " + hedef.string());
  if (!S_ISREG(bilgi.st_mode)) {
    return hata(Hata::Tur::GirisCikis, hedef.string() + " is not a regular file");
  }

  // Appended rather than `"." + name`: GCC 12 at -O3 warns falsely
  // (-Wrestrict) about the insert at the front that the operator becomes.
  std::string gecici_ad = ".";
  gecici_ad += hedef.filename().string();
  gecici_ad += ".yeni-XXXXXX";
  std::string sablon = (hedef.parent_path() / gecici_ad).string();
  Fd fd(::mkostemp(sablon.data(), O_CLOEXEC));
  if (fd.get() < 0) return sistem_hatasi("cannot create a file beside " + hedef.string());
  GeciciSilici silici(sablon);

  if (!hepsini_yaz(fd.get(), icerik)) return sistem_hatasi("cannot write " + sablon);
  if (::fchmod(fd.get(), bilgi.st_mode & 07777) != 0)
    return sistem_hatasi("cannot set the mode of " + sablon);
  if (::fsync(fd.get()) != 0) return sistem_hatasi("cannot flush " + sablon);
  if (!fd.kapat()) return sistem_hatasi("cannot close " + sablon);
  if (::rename(sablon.c_str(), hedef.c_str()) != 0) {
    return sistem_hatasi("cannot replace " + hedef.string());
  }
  silici.birak();

  // The rename itself reaches the disk with the folder's entry.
  Fd klasor(::open(hedef.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (klasor.get() >= 0) ::fsync(klasor.get());
  return {};
}

}  // namespace velmora
