#pragma once
// A test with a real database file and log of its own in a temp folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "depo/veritabani.h"
#include "ortak/gecici_klasor.h"
#include "ortak/gunluk_okuyucu.h"
#include "temel/gunluk.h"

namespace velmora::test {

class VeritabaniTesti : public ::testing::Test {
 protected:
  void SetUp() override {
    gunluk_sifirla_test();
    gunluk_yolunu_sabitle(klasor_.yol() / "velmora.log");
    auto v = Veritabani::ac(klasor_.yol() / "velmora.db");
    ASSERT_TRUE(v) << v.hata().mesaj;
    vt_ = std::move(v).deger();
  }
  void TearDown() override { gunluk_sifirla_test(); }

  std::string gunluk_metni() const { return dosya_oku(klasor_.yol() / "velmora.log"); }
  std::vector<std::string> gunluk() const {
    return gunluk_satirlari(klasor_.yol() / "velmora.log");
  }

  GeciciKlasor klasor_;
  std::unique_ptr<Veritabani> vt_;
};

}  // namespace velmora::test
