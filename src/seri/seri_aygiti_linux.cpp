#include "seri/seri_aygiti_linux.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>

namespace velmora {
namespace {

bool rakamlar(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// /dev/pts/<number>: a pseudo-terminal's other side.
bool pty_mi(const std::filesystem::path& yol) {
  return yol.parent_path() == "/dev/pts" && rakamlar(yol.filename().string());
}

// sysfs lists every tty under class/tty/<name>; only those with hardware
// behind them have a "device" link, and "dev" names the device number the
// node must carry, so a node that merely bears a tty's name does not pass.
bool donanim_tty_mi(const std::filesystem::path& sysfs, const std::string& ad, dev_t numara) {
  const auto kayit = sysfs / "class" / "tty" / ad;
  std::error_code ec;
  if (!std::filesystem::exists(kayit / "device", ec)) return false;
  std::ifstream f(kayit / "dev");
  std::string dev;
  if (!f || !std::getline(f, dev) || dev.size() > 32) return false;
  return dev == std::to_string(major(numara)) + ":" + std::to_string(minor(numara));
}

}  // namespace

bool aktif_konsol_mu(const std::filesystem::path& sysfs, std::string_view ad) {
  std::ifstream f(sysfs / "class" / "tty" / "console" / "active");
  std::string satir;
  // One short line of names ("tty0 ttyS0"); anything else lists none.
  if (!f || !std::getline(f, satir) || satir.size() > 4096) return false;
  std::size_t i = 0;
  while (i < satir.size()) {
    while (i < satir.size() && satir[i] == ' ') ++i;
    const std::size_t j = std::min(satir.find(' ', i), satir.size());
    if (j > i && std::string_view(satir).substr(i, j - i) == ad) return true;
    i = j;
  }
  return false;
}

SeriAygitKurali calisan_seri_kurali() {
  const char* izin = std::getenv("VELMORA_SERI_PTY_IZNI");
  return SeriAygitKurali{"/sys", izin != nullptr && std::string_view(izin) == "1"};
}

Sonuc<SeriAygiti> seri_aygiti_bul(const std::string& port, const SeriAygitKurali& kural) {
  auto red = [] { return hata(Hata::Tur::Gecersiz, "seri port değil"); };
  if (port.empty() || port.find('\0') != std::string::npos) return red();
  std::error_code ec;
  const auto yol = std::filesystem::canonical(port, ec);
  if (ec) return hata(Hata::Tur::Bulunamadi, ec.message());
  struct stat bilgi;
  if (::stat(yol.c_str(), &bilgi) != 0) return hata(Hata::Tur::Bulunamadi, std::strerror(errno));
  if (!S_ISCHR(bilgi.st_mode)) return red();
  const std::string ad = yol.filename().string();
  const bool kabul = pty_mi(yol) ? kural.pty_izni
                                 : donanim_tty_mi(kural.sysfs, ad, bilgi.st_rdev) &&
                                       !aktif_konsol_mu(kural.sysfs, ad);
  if (!kabul) return red();
  return SeriAygiti{yol.string(), bilgi.st_rdev};
}

}  // namespace velmora
