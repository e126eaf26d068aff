// Which installer an update brings and the command line that starts it.
#include "guncelleme/yukleyici.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Yukleyici, TuruIlkBaytlardan) {
  // The length is given by hand: four signature bytes plus "rest" make 8. Only the leading bytes
  // decide the kind, not a file name.
  EXPECT_EQ(yukleyici_turu(std::string("\xD0\xCF\x11\xE0rest", 8)), YukleyiciTuru::Msi);
  EXPECT_EQ(yukleyici_turu("MZ\x90"), YukleyiciTuru::Nsis);
  EXPECT_EQ(yukleyici_turu("PK\x03\x04"), std::nullopt);
  EXPECT_EQ(yukleyici_turu("M"), std::nullopt);
  EXPECT_EQ(yukleyici_turu(""), std::nullopt);
}

TEST(Yukleyici, KomutTablosu) {
  const std::string dosya = R"(C:\Users\Şükrü\AppData\Local\Temp\v\velmora-guncelleme.x)";
  struct Durum {
    YukleyiciTuru tur;
    std::string kip;
    YukleyiciKomutu beklenen;
  };
  // An .msi is not a program, so msiexec.exe gets the path as an argument; an NSIS installer is
  // the program itself and its path stays out of the arguments. A mode without switches, such as
  // "quiet" for NSIS, gives an empty list.
  const Durum durumlar[] = {
      {YukleyiciTuru::Msi, "passive", {"msiexec.exe", {"/i", dosya, "/passive"}}},
      {YukleyiciTuru::Msi, "basicUi", {"msiexec.exe", {"/i", dosya}}},
      {YukleyiciTuru::Nsis, "passive", {dosya, {"/P", "/R"}}},
      {YukleyiciTuru::Nsis, "quiet", {dosya, {}}},
  };
  for (const auto& d : durumlar) {
    const auto k = yukleyici_komutu(d.tur, dosya, d.kip);
    EXPECT_EQ(k.program, d.beklenen.program) << d.kip;
    EXPECT_EQ(k.argumanlar, d.beklenen.argumanlar) << d.kip;
  }
  EXPECT_EQ(yukleyici_dosya_adi(YukleyiciTuru::Msi), "velmora-guncelleme.msi");
  EXPECT_EQ(yukleyici_dosya_adi(YukleyiciTuru::Nsis), "velmora-guncelleme.exe");
}

TEST(Yukleyici, KomutSatiriTirnaklari) {
  // An argument is quoted only when it is empty or holds a space or a quote. Backslashes double
  // only in front of a quote, the closing one included: in the last row two backslashes before a
  // quote become four, and a fifth escapes the quote itself.
  const std::pair<std::vector<std::string>, std::string> durumlar[] = {
      {{"/i", R"(C:\a\b.msi)", "/passive"}, R"(/i C:\a\b.msi /passive)"},
      {{"/i", R"(C:\Program Files\b.msi)"}, R"(/i "C:\Program Files\b.msi")"},
      {{""}, R"("")"},
      {{R"(a "b")"}, R"("a \"b\"")"},
      {{R"(C:\bir klasör\)"}, R"("C:\bir klasör\\")"},
      {{R"(a\\"b c)"}, R"("a\\\\\"b c")"},
  };
  for (const auto& [argumanlar, beklenen] : durumlar) {
    EXPECT_EQ(komut_satiri(argumanlar), beklenen);
  }
}

TEST(Yukleyici, KurulumIsareti) {
  // The marker must match exactly, with at most one line ending dropped from its end. The NUL row
  // passes its length, 4, because a plain literal would stop at "msi" and be accepted.
  const std::pair<std::string, std::optional<std::string>> durumlar[] = {
      {"nsis\r\n", "nsis"}, {"msi\r\n", "msi"}, {"msi", "msi"}, {"nsis\n", "nsis"},
      {"", std::nullopt}, {"\r\n", std::nullopt}, {"NSIS\r\n", std::nullopt},
      {" msi", std::nullopt}, {"msi \r\n", std::nullopt}, {"wix\r\n", std::nullopt},
      {"nsis\r\nmsi\r\n", std::nullopt}, {std::string("msi\0", 4), std::nullopt},
      {"\xEF\xBB\xBFmsi", std::nullopt},
  };
  for (const auto& [icerik, beklenen] : durumlar) {
    EXPECT_EQ(kurulum_turu_coz(icerik), beklenen) << icerik;
  }
}

TEST(Yukleyici, MagazaYolu) {
  // WindowsApps has to be a whole folder name, in either case; a longer name or a file that starts
  // with it does not count.
  EXPECT_TRUE(magaza_yolu_mu(R"(C:\Program Files\WindowsApps\Velmora_1.0_x64\velmora.exe)"));
  EXPECT_TRUE(magaza_yolu_mu(R"(c:\program files\windowsapps\v\velmora.exe)"));
  EXPECT_FALSE(magaza_yolu_mu(R"(C:\Program Files\Velmora\velmora.exe)"));
  EXPECT_FALSE(magaza_yolu_mu(R"(C:\WindowsAppsX\velmora.exe)"));
  EXPECT_FALSE(magaza_yolu_mu(R"(C:\Users\u\WindowsApps.exe)"));
}

}  // namespace
}  // namespace velmora
