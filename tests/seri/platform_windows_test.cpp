// The serial rules of this platform: COM names, and the system's list.
#include <gtest/gtest.h>

#include "seri/portlar.h"
#include "seri/seri_ayar.h"

namespace velmora {
namespace {

TEST(SeriAyar, PlatformKuraliCom) {
  EXPECT_EQ(platform_port_kurali(), PortKurali::Com);
  EXPECT_TRUE(dogrula({"", 9600}));
  EXPECT_TRUE(dogrula({"COM3", 9600}));
  EXPECT_TRUE(dogrula({"COM256", 9600}));
  EXPECT_FALSE(dogrula({"COM3", 4800}));
  EXPECT_FALSE(dogrula({"COM257", 9600}));
  EXPECT_FALSE(dogrula({"/dev/ttyUSB0", 9600}));
}

TEST(Portlar, SistemListesiYalnizComAdlari) {
  // Whatever the system has (under wine: its own COM mappings): COM names only.
  for (const auto& p : portlari_listele()) {
    EXPECT_TRUE(dogrula({p.ad, 9600})) << p.ad;
  }
}

}  // namespace
}  // namespace velmora
