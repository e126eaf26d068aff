/*
 * Checks the command line on two levels. The table test and the help-text test call the parser and
 * the usage text directly in this process, while the fixture runs the built program and compares
 * exit code, stdout and stderr exactly. The fixture also points the child's home and data folders
 * into an empty temporary folder, so a run that writes anything there is noticed.
 */
#include "uygulama/komut_satiri.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "temel/urun.h"
#include "ortak/gecici_klasor.h"
#include "ortak/komut.h"

namespace velmora {
namespace {

using Is = KomutSatiri::Is;

TEST(KomutSatiri, Tablo) {
  const struct {
    std::vector<const char*> argumanlar;
    Is is;
    bool tam_ekran;
    // The first argument that was not understood. The row with one empty argument also expects ""
    // here, so only the outcome in the first expected column tells that error from success.
    const char* hatali;
  } durumlar[] = {
      {{}, Is::Calistir, false, ""},
      {{"--tam-ekran"}, Is::Calistir, true, ""},
      {{"--tam-ekran", "--tam-ekran"}, Is::Calistir, true, ""},
      {{"--version"}, Is::Surum, false, ""},
      {{"--help"}, Is::Yardim, false, ""},
      {{"--version", "--help"}, Is::Yardim, false, ""},
      {{"--tam-ekran", "--version"}, Is::Surum, true, ""},
      // Whatever is not understood wins, even beside --help.
      {{"--help", "--bilinmeyen"}, Is::Hatali, false, "--bilinmeyen"},
      {{"--tam-ekran", "-x", "--y"}, Is::Hatali, true, "-x"},
      {{"-h"}, Is::Hatali, false, "-h"},
      {{"-v"}, Is::Hatali, false, "-v"},
      {{"--tam-ekran=1"}, Is::Hatali, false, "--tam-ekran=1"},
      {{"--TAM-EKRAN"}, Is::Hatali, false, "--TAM-EKRAN"},
      {{"--"}, Is::Hatali, false, "--"},
      {{""}, Is::Hatali, false, ""},
      {{"velmora://localhost/market"}, Is::Hatali, false, "velmora://localhost/market"},
  };
  for (const auto& d : durumlar) {
    const auto k = komut_satirini_coz(d.argumanlar);
    // The label is the first argument only, so the four rows that begin with --tam-ekran print the
    // same label when they fail.
    const std::string ad = d.argumanlar.empty() ? "(yok)" : d.argumanlar[0];
    EXPECT_EQ(k.is, d.is) << ad;
    EXPECT_EQ(k.tam_ekran, d.tam_ekran) << ad;
    EXPECT_EQ(k.hatali, d.hatali) << ad;
  }
}

TEST(KomutSatiri, YardimSecenekleriVeOrtamDegiskenleriniSayar) {
  const std::string m = kullanim_metni();
  for (const char* s : {"--tam-ekran", "--version", "--help", "VELMORA_SUNUCU",
                        "VELMORA_SERI_PTY_IZNI", "XDG_DATA_HOME"}) {
    EXPECT_NE(m.find(s), std::string::npos) << s;
  }
}

// The program answers these before anything starts (no DISPLAY needed);
// a wrong option is tried under Xvfb in tests/uctan_uca/program_test.cpp.
class ProgramKomutSatiri : public ::testing::Test {
 protected:
  // The folders veri and ayar are only named, not created; if the program made either of them,
  // klasor_bos() would turn false.
  test::KomutSonucu calistir(const std::string& arguman) {
    return test::komut_calistir({std::string(VELMORA_YAPI_KOKU) + "/velmora", arguman},
                                {{"XDG_DATA_HOME", (k_.yol() / "veri").string()},
                                 {"XDG_CONFIG_HOME", (k_.yol() / "ayar").string()},
                                 {"HOME", k_.yol().string()}},
                                std::chrono::seconds(30));
  }
  // A default-constructed directory_iterator is the end iterator, so equality means the folder has
  // no entry at all.
  bool klasor_bos() const {
    return std::filesystem::directory_iterator(k_.yol()) == std::filesystem::directory_iterator();
  }
  test::GeciciKlasor k_;
};

TEST_F(ProgramKomutSatiri, Surum) {
  const auto r = calistir("--version");
  EXPECT_EQ(r.kod, 0);
  EXPECT_EQ(r.cikti, std::string("velmora ") + SURUM + "\n");
  EXPECT_EQ(r.hata_cikti, "");
  EXPECT_TRUE(klasor_bos());
}

TEST_F(ProgramKomutSatiri, Yardim) {
  const auto r = calistir("--help");
  EXPECT_EQ(r.kod, 0);
  EXPECT_EQ(r.cikti, kullanim_metni());
  EXPECT_EQ(r.hata_cikti, "");
  EXPECT_TRUE(klasor_bos());
}

}  // namespace
}  // namespace velmora
