#pragma once
// Which device nodes the reader may open on Linux. A setting names a path;
// what counts is the device behind it, links resolved: a character device
// that the kernel lists as a tty with hardware behind it. Consoles, ptys,
// /dev/tty and every other device stay closed, so a page cannot make the
// reader listen to a person's terminal or open a device whose mere opening
// does something (a watchdog).
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "temel/hata.h"

namespace velmora {

struct SeriAygitKurali {
  std::filesystem::path sysfs = "/sys";  // tests point this at a fake tree
  bool pty_izni = false;                 // pseudo-terminals too (tests with socat pairs)
};

// The rule of the running program: the real /sys; pseudo-terminals only when
// the environment holds VELMORA_SERI_PTY_IZNI=1.
SeriAygitKurali calisan_seri_kurali();

struct SeriAygiti {
  std::string yol;  // the resolved path, to be opened with O_NOFOLLOW
  dev_t numara;     // the device number the rule accepted
};

// Hata::Tur::Bulunamadi when the path (or a link on the way) leads nowhere;
// Hata::Tur::Gecersiz when it leads to something other than a serial port.
Sonuc<SeriAygiti> seri_aygiti_bul(const std::string& port, const SeriAygitKurali& kural);

}  // namespace velmora
