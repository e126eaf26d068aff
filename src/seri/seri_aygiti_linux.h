#pragma once
// Which device nodes the reader may open on Linux. A setting names a path;
// what counts is the device behind it, links resolved: a character device
// that the kernel lists as a tty with hardware behind it. Consoles, ptys,
// /dev/tty and every other device stay closed, so a page cannot make the
// reader listen to a person's terminal or open a device whose mere opening
// does something (a watchdog).
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seri/seri_port.h"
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
// Hata::Tur::Gecersiz when it leads to something other than a serial port,
// or to a tty that is an active kernel console.
Sonuc<SeriAygiti> seri_aygiti_bul(const std::string& port, const SeriAygitKurali& kural);

// Whether the tty named `ad` (kernel name: "ttyS0") is an active kernel
// console, as <sysfs>/class/tty/console/active lists them. A console is a
// real UART on many machines, but what the kernel and a login prompt write
// there would come in as scans, and the reader would take it over.
bool aktif_konsol_mu(const std::filesystem::path& sysfs, std::string_view ad);

// The ports the system lists (udev), less the active consoles of
// `kural.sysfs`; sistem_portlari() is this with the running rule.
std::optional<std::vector<HamPort>> sistem_portlari(const SeriAygitKurali& kural);

}  // namespace velmora
