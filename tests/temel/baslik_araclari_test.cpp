/*
 * Checks two byte filters side by side on the same values: one for header values, one for visible
 * ASCII.
 */
#include "temel/baslik_araclari.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

TEST(BaslikAraclari, BaslikDegeri) {
  struct Durum {
    std::string deger;
    bool gecerli;
    bool ascii;  // gorunur_ascii beside it: the two part at bytes from 0x80
  };
  // Tab is the only control character accepted. The explicit length in the "a\0b" row keeps the
  // NUL, which would otherwise end the string after "a".
  const Durum durumlar[] = {
      {"", true, true},
      {"text/html; charset=utf-8", true, true},
      {" ", true, true},
      {"a\tb", true, true},
      {"~", true, true},
      {"r\xC3\xBCzgar.pdf", true, false},
      {"\x80", true, false},
      {"\xFF", true, false},
      {"a\rb", false, false},
      {"a\nb", false, false},
      {"a\r\nx-baska: 1", false, false},
      {std::string("a\0b", 3), false, false},
      {"\x01", false, false},
      {"\x1F", false, false},
      {"a\x7F", false, false},
  };
  for (const auto& d : durumlar) {
    EXPECT_EQ(baslik_degeri_gecerli(d.deger), d.gecerli) << d.deger;
    EXPECT_EQ(gorunur_ascii(d.deger), d.ascii) << d.deger;
  }
}

}  // namespace
}  // namespace velmora
