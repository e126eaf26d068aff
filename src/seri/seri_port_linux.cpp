// Serial ports through POSIX termios: open non-blocking, lock, configure
// raw 8N1 and read with poll().
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "seri/seri_aygiti_linux.h"
#include "seri/seri_port.h"

namespace velmora {

namespace {

std::string sistem_mesaji(int kod) {
  return std::strerror(kod);
}

std::optional<speed_t> hiz_sabiti(std::uint32_t hiz) {
  switch (hiz) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      return std::nullopt;
  }
}

bool bulunamadi_mi(int kod) {
  return kod == ENOENT || kod == ENODEV || kod == ENXIO || kod == EACCES || kod == EPERM ||
         kod == EBUSY || kod == EWOULDBLOCK;
}

Hata acilis_hatasi(int kod) {
  return hata(bulunamadi_mi(kod) ? Hata::Tur::Bulunamadi : Hata::Tur::Sistem, sistem_mesaji(kod));
}

class LinuxSeriBaglanti final : public SeriBaglanti {
 public:
  explicit LinuxSeriBaglanti(int fd) : fd_(fd) {}
  ~LinuxSeriBaglanti() override {
    // Only the lock holder clears the exclusive flag, so a refused second
    // opener never unlocks the port of the first.
    if (ozel_) ioctl(fd_, TIOCNXCL);
    close(fd_);
  }
  LinuxSeriBaglanti(const LinuxSeriBaglanti&) = delete;
  LinuxSeriBaglanti& operator=(const LinuxSeriBaglanti&) = delete;

  Sonuc<void> ayarla(std::uint32_t hiz) {
    if (!isatty(fd_)) return acilis_hatasi_sistem(errno);
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return acilis_hatasi(errno);
    if (ioctl(fd_, TIOCEXCL) != 0) return acilis_hatasi_sistem(errno);
    ozel_ = true;

    const auto sabit = hiz_sabiti(hiz);
    if (!sabit) return acilis_hatasi_sistem(EINVAL);
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return acilis_hatasi_sistem(errno);
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, *sabit) != 0 || cfsetospeed(&t, *sabit) != 0) {
      return acilis_hatasi_sistem(errno);
    }
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return acilis_hatasi_sistem(errno);

    // Not every device has modem lines (a pty has none): best effort.
    int hatlar = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd_, TIOCMBIC, &hatlar);
    tcflush(fd_, TCIFLUSH);
    return {};
  }

  bool ayni_aygit(dev_t numara) const {
    struct stat bilgi;
    return fstat(fd_, &bilgi) == 0 && S_ISCHR(bilgi.st_mode) && bilgi.st_rdev == numara;
  }

  SeriOkuma oku(std::span<char> tampon) override {
    pollfd p{fd_, POLLIN, 0};
    const int r = poll(&p, 1, OKUMA_SURESI_MS);
    if (r == 0) return SeriOkuma::zaman_asimi();
    if (r < 0) {
      if (errno == EINTR) return SeriOkuma::zaman_asimi();
      return SeriOkuma::hata(sistem_mesaji(errno));
    }
    if (p.revents & POLLNVAL) return SeriOkuma::hata(sistem_mesaji(EBADF));
    const ssize_t n = read(fd_, tampon.data(), tampon.size());
    if (n > 0) return SeriOkuma::veri(static_cast<std::size_t>(n));
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return SeriOkuma::hata(sistem_mesaji(errno));
    }
    // Readable but nothing to read: the other end hung up.
    if (n == 0 || (p.revents & (POLLHUP | POLLERR))) {
      return SeriOkuma::hata("aygıt bağlantıyı kapattı");
    }
    return SeriOkuma::zaman_asimi();
  }

 private:
  static Hata acilis_hatasi_sistem(int kod) { return hata(Hata::Tur::Sistem, sistem_mesaji(kod)); }

  const int fd_;
  bool ozel_ = false;
};

}  // namespace

Sonuc<std::unique_ptr<SeriBaglanti>> SeriBaglanti::ac(const std::string& ad, std::uint32_t hiz) {
  // Looked up again at every attempt: a by-id link may point elsewhere after
  // the reader was plugged in again. Nothing is opened before the rule holds,
  // since opening some devices is an action in itself.
  auto aygit = seri_aygiti_bul(ad, calisan_seri_kurali());
  if (!aygit) {
    if (aygit.hata().tur == Hata::Tur::Bulunamadi) return aygit.hata();
    return hata(Hata::Tur::Sistem, aygit.hata().mesaj);
  }
  const int fd =
      open(aygit.deger().yol.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return acilis_hatasi(errno);
  auto b = std::make_unique<LinuxSeriBaglanti>(fd);
  // The node opened must be the device the rule looked at.
  if (!b->ayni_aygit(aygit.deger().numara)) return hata(Hata::Tur::Sistem, "seri port değil");
  DENE(b->ayarla(hiz));
  return std::unique_ptr<SeriBaglanti>(std::move(b));
}

}  // namespace velmora
