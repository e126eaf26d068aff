/*
 * Table-driven checks of the serial settings: which port and speed pairs pass a given platform
 * rule, and how the settings are read from and written as JSON. Each row pairs an input with its
 * expected outcome. The loops use EXPECT and print the input, so one wrong row is named and the
 * later ones still run.
 */
#include <gtest/gtest.h>

#include "seri/seri_ayar.h"

namespace velmora {
namespace {

struct DogrulamaDurumu {
  PortKurali kural;
  std::string port;
  std::uint32_t hiz;
  bool gecerli;
};

// Both platforms' rules in one table: COM names on Windows, device paths on Linux.
TEST(SeriAyar, DogrulamaTablosu) {
  using enum PortKurali;
  // "/dev/" takes 5 characters, so this path has exactly the greatest length allowed; the row with
  // one more "a" must fail.
  const std::string uzun = "/dev/" + std::string(EN_UZUN_AYGIT_YOLU - 5, 'a');
  // COM numbers run from 1 to 256: one plus sign and any leading zeros are accepted, so COM007 is
  // port 7, while a second sign or a trailing space is not. An empty port passes under both rules,
  // but still needs a listed speed. The explicit length 14 keeps the NUL and the "x" after the 12
  // characters of /dev/ttyUSB0; without it the string would end there and be a valid path.
  const std::vector<DogrulamaDurumu> durumlar = {
      {Com, "", 9600, true},
      {Com, "COM1", 9600, true},
      {Com, "COM256", 115200, true},
      {Com, "COM007", 19200, true},
      {Com, "COM+5", 38400, true},
      {Com, "COM3", 57600, true},
      {Com, "COM3", 4800, false},
      {Com, "COM3", 0, false},
      {Com, "COM0", 9600, false},
      {Com, "COM257", 9600, false},
      {Com, "COM65536", 9600, false},
      {Com, "COM00000000000000000000003", 9600, true},
      {Com, "com3", 9600, false},
      {Com, "COM", 9600, false},
      {Com, "COM+", 9600, false},
      {Com, "COM++3", 9600, false},
      {Com, "COM-3", 9600, false},
      {Com, "COM3 ", 9600, false},
      {Com, "LPT1", 9600, false},
      {Com, "/dev/ttyUSB0", 9600, false},
      {AygitYolu, "", 9600, true},
      {AygitYolu, "", 4800, false},
      {AygitYolu, "/dev/ttyUSB0", 9600, true},
      {AygitYolu, "/dev/ttyACM0", 115200, true},
      {AygitYolu, "/dev/serial/by-id/usb-Datalogic_Scanner_S_N_1234-if00", 9600, true},
      {AygitYolu, "/dev/pts/3", 9600, true},
      {AygitYolu, "/dev/ttyUSB0", 4800, false},
      {AygitYolu, "/dev/", 9600, false},
      {AygitYolu, "/dev/../etc/passwd", 9600, false},
      {AygitYolu, "/dev/serial/../../etc/shadow", 9600, false},
      {AygitYolu, "/etc/passwd", 9600, false},
      {AygitYolu, "dev/ttyUSB0", 9600, false},
      {AygitYolu, "/devx/ttyUSB0", 9600, false},
      {AygitYolu, std::string("/dev/ttyUSB0\0x", 14), 9600, false},
      {AygitYolu, "/dev/tty\nUSB0", 9600, false},
      {AygitYolu, uzun, 9600, true},
      {AygitYolu, uzun + "a", 9600, false},
      {AygitYolu, "COM3", 9600, false},
  };
  for (const auto& d : durumlar) {
    EXPECT_EQ(dogrula({d.port, d.hiz}, d.kural), d.gecerli)
        << (d.kural == Com ? "COM " : "yol ") << d.port << " " << d.hiz;
  }
}

// The platform rule adds a look at the device (aygit_test.cpp has the table).
TEST(SeriAyar, JsonOkuma) {
  struct Durum {
    std::string metin;
    // Nothing means that the text must be refused.
    std::optional<SeriAyar> beklenen;
  };
  // Reading checks form, not whether a speed is supported: 4800 is read here though the table
  // above refuses it. The speed must be an integer that fits 32 unsigned bits, so 4294967295
  // passes and one more fails, as does 9600.0. Unknown keys are skipped, even with duplicates
  // inside them, but a repeated "hiz" or text after the object is refused.
  const std::vector<Durum> durumlar = {
      {R"({"port":"COM3","hiz":9600})", SeriAyar{"COM3", 9600}},
      {R"({"hiz":9600,"port":""})", SeriAyar{"", 9600}},
      {" \n{ \"hiz\" : 4800 , \"port\" : \"x\" , \"baska\": [1] }\t\r\n", SeriAyar{"x", 4800}},
      {R"({"hiz":4294967295,"port":""})", SeriAyar{"", 4294967295u}},
      {R"({"hiz":4294967296,"port":""})", std::nullopt},
      {R"({"hiz":-1,"port":""})", std::nullopt},
      {R"({"hiz":9600.0,"port":""})", std::nullopt},
      {R"({"hiz":"9600","port":""})", std::nullopt},
      {R"({"hiz":9600,"port":3})", std::nullopt},
      {R"({"hiz":9600,"port":null})", std::nullopt},
      {R"({"hiz":9600})", std::nullopt},
      {R"({"port":""})", std::nullopt},
      {R"({"hiz":9600,"port":"","hiz":19200})", std::nullopt},
      {R"({"hiz":9600,"port":"","ic":{"a":1,"a":2}})", SeriAyar{"", 9600}},
      {R"({"hiz":9600,"port":""} x)", std::nullopt},
      {R"({"hiz":9600,"port":""}{})", std::nullopt},
      {R"([9600,""])", std::nullopt},
      {"", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& d : durumlar) EXPECT_EQ(seri_ayar_oku(d.metin), d.beklenen) << d.metin;
}

TEST(SeriAyar, SaklananMetinHizOnce) {
  // The text is compared exactly, so key order and the lack of spaces count.
  EXPECT_EQ(seri_ayar_metni({"COM3", 9600}), R"({"hiz":9600,"port":"COM3"})");
  EXPECT_EQ(seri_ayar_metni({"/dev/ttyUSB0", 115200}), R"({"hiz":115200,"port":"/dev/ttyUSB0"})");
  // The quote in the port must be escaped on writing to come back unchanged. The parentheses
  // around the expected value keep the macro from splitting it at its comma.
  EXPECT_EQ(seri_ayar_oku(seri_ayar_metni({"a\"b", 19200})), (SeriAyar{"a\"b", 19200}));
}

}  // namespace
}  // namespace velmora
