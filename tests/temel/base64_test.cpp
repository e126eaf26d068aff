/*
 * Checks Base64 in both directions against known pairs, then that decoding accepts only the one
 * canonical spelling of a value.
 */
#include "temel/base64.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Base64, Rfc4648Ornekleri) {
  // The last row yields both '+' and '/', which pins the standard alphabet rather than the URL
  // one.
  const std::pair<std::string, std::string> ornekler[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff", "+/8="},
  };
  for (const auto& [bayt, metin] : ornekler) {
    EXPECT_EQ(base64_kodla(bayt), metin);
    EXPECT_EQ(base64_coz(metin), bayt) << metin;
  }
}

// "Zh==" and "Zm9=" have correct padding but set spare bits that decoding would drop: "Zg==" is
// the only accepted spelling of "f".
TEST(Base64, KanonikOlmayaniReddeder) {
  // The last four rows were found by fuzzing: libsodium 1.0.18 reads every
  // byte from 0x80 up as '/'.
  const std::string durumlar[] = {
      "Zg",          "Zg=",
      "Zg===",       "Zm8",
      "Zm8==",       "Zh==",
      "Zm9=",        "Zm9v=",
      "Zm9v====",    "Zm9vZg==Zg==",
      "Zm9v\n",      "Zm\n9v",
      "Zm9v\r\n",    " Zm9v",
      "Zm9v ",       "-_8=",
      "Zm9vx",       "====",
      "=",           "Zm9v\t",
      "Zm9*",        std::string("Zm9v\0", 5),
      "YUJ\xD6",     "\xD6\xD6\xD6\xD6",
      "Zm9v\x80w==", "\xFF\xFF\xFF\xFF",
  };
  for (const auto& d : durumlar) EXPECT_EQ(base64_coz(d), std::nullopt) << d;
}

}  // namespace
}  // namespace velmora
