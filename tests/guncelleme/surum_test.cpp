/*
 * Checks version parsing and the order built on it. One table holds texts that surum_coz must
 * refuse or accept; the other holds pairs that karsilastir parses and then hands to
 * surum_karsilastir. A new rule for either is covered by one more row.
 */
#include "guncelleme/surum.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

int karsilastir(const char* a, const char* b) {
  auto x = surum_coz(a);
  auto y = surum_coz(b);
  EXPECT_TRUE(x && y) << a << " " << b;
  // The 99 keeps an unparsed text from being dereferenced; it also fails the callers that expect a
  // negative or zero result.
  return x && y ? surum_karsilastir(*x, *y) : 99;
}

TEST(SurumTest, GecersizBicimlerReddedilir) {
  // The last row is 2^64, one past what an unsigned 64-bit number holds; 2^64 - 1 is in the
  // accepted table below.
  for (const char* s : {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.02.3", "1.2.03", "1.2.3-",
                        "1.2.3+", "1.2.3-01", "1.2.3-a..b", "1.2.3-a_b", "1.2.3+a..b", " 1.2.3",
                        "1.2.3 ", "1.2.-3", "18446744073709551616.0.0"}) {
    EXPECT_FALSE(surum_coz(s)) << s;
  }
  for (const char* s : {"0.0.0", "1.2.3-0", "1.2.3-a-b.1", "1.2.3+001", "1.2.3-rc.1+build.5",
                        "18446744073709551615.0.0"}) {
    EXPECT_TRUE(surum_coz(s)) << s;
  }
}

TEST(SurumTest, Siralama) {
  // Each pair: the first ranks strictly below the second.
  const std::pair<const char*, const char*> kucukler[] = {
      {"0.5.0", "0.5.1"},
      {"0.5.9", "0.6.0"},
      {"0.9.0", "0.10.0"},
      {"1.0.0-alpha", "1.0.0"},
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
      {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-beta.11", "1.0.0-rc.1"},
      {"1.0.0-rc.1", "1.0.0"},
      {"1.0.0", "1.0.0+1"},
      {"1.0.0+1", "1.0.0+2"},
      {"1.0.0+2", "1.0.0+10"},
      {"1.0.0+9", "1.0.0+a"},
      {"1.0.0+1", "1.0.0+01"},
      {"1.0.0+a", "1.0.0+a.b"},
      {"1.0.0-rc.1+zzz", "1.0.0"},
  };
  for (const auto& [a, b] : kucukler) {
    EXPECT_LT(karsilastir(a, b), 0) << a << " < " << b;
    // The swapped call catches an order that answers "less" both ways round.
    EXPECT_GT(karsilastir(b, a), 0) << b << " > " << a;
  }
  EXPECT_EQ(karsilastir("0.5.0", "0.5.0"), 0);
  EXPECT_EQ(karsilastir("1.0.0-rc.1+b", "1.0.0-rc.1+b"), 0);
}

}  // namespace
}  // namespace velmora
