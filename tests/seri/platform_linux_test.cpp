// The serial rules of this platform: device paths, and the system's list.
#include <gtest/gtest.h>

#include "seri/portlar.h"
#include "seri/seri_ayar.h"

namespace velmora {
namespace {

TEST(SeriAyar, PlatformKuraliAygitYolu) {
  EXPECT_EQ(platform_port_kurali(), PortKurali::AygitYolu);
  EXPECT_TRUE(dogrula({"", 9600}));
  EXPECT_FALSE(dogrula({"", 4800}));
  EXPECT_FALSE(dogrula({"COM3", 9600}));
  EXPECT_FALSE(dogrula({"/dev/ttyUSB-velmora-olmayan", 9600}));
}

TEST(Portlar, SistemListesiPtyIcermez) {
  // Whatever this machine has: every entry is a device node, none a pty.
  for (const auto& p : portlari_listele()) {
    EXPECT_TRUE(p.ad.starts_with("/dev/")) << p.ad;
    EXPECT_FALSE(p.ad.starts_with("/dev/pts/")) << p.ad;
  }
}

}  // namespace
}  // namespace velmora
