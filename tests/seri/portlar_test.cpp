/*
 * Checks that portlari_sirala turns raw port entries into named, described ones in a fixed order.
 */
#include "seri/portlar.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Portlar, TanimVeSira) {
  using T = HamPort::Tur;
  const std::vector<HamPort> ham = {
      {"COM10", T::Usb, "FTDI", "USB Serial Port (COM10)"},
      {"ADSIZ", T::Diger, std::nullopt, std::nullopt},
      {"COM9", T::Usb, "Prolific", std::nullopt},
      {"COM2", T::Pci, std::nullopt, std::nullopt},
      {"/dev/ttyACM0", T::Usb, std::nullopt, std::nullopt},
      {"COM1", T::Bluetooth, std::nullopt, std::nullopt},
      {"COMCOM3", T::Diger, std::nullopt, std::nullopt},
      {"COM", T::Diger, std::nullopt, std::nullopt},
  };
  // COM names go by their number, 9 before 10, with COMCOM3 counting as 3; the rest follow in
  // input order. The description falls back from the full text to the maker, then the kind.
  const std::vector<SeriPort> beklenen = {
      {"COM1", "Bluetooth"},
      {"COM2", "Kart üzerinde"},
      {"COMCOM3", ""},
      {"COM9", "Prolific"},
      {"COM10", "USB Serial Port (COM10)"},
      {"ADSIZ", ""},
      {"/dev/ttyACM0", "USB"},
      {"COM", ""},
  };
  EXPECT_EQ(portlari_sirala(ham), beklenen);
}

}  // namespace
}  // namespace velmora
