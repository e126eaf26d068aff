/*
 * Pins the exact body bytes and header order of the JSON replies, so that a change in key order,
 * spacing or escaping fails.
 */
#include "vekil/json_yanit.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(JsonYanit, SirasiSikiVeTurkceKacissiz) {
  const auto y = json_yanit(
      200, {{"yeni", nullptr}, {"hata", "ağ yok"}, {"fisYazicisi", true}, {"ad", "Fiş"}});
  // Keys given as yeni, hata, fisYazicisi, ad come out sorted; null stays.
  EXPECT_EQ(y.govde, R"({"ad":"Fiş","fisYazicisi":true,"hata":"ağ yok","yeni":null})");
  ASSERT_EQ(y.basliklar.size(), 2u);
  EXPECT_EQ(y.basliklar[0], (Baslik{"content-type", "application/json"}));
  EXPECT_EQ(y.basliklar[1], (Baslik{"cache-control", "no-store"}));
  EXPECT_EQ(hata_yaniti(400, "Port ya da hız geçersiz.").govde,
            R"({"error":"Port ya da hız geçersiz."})");
  EXPECT_EQ(hata_yaniti(400, "x").durum, 400);
  EXPECT_EQ(tamam_yaniti().govde, R"({"ok":true})");
}

}  // namespace
}  // namespace velmora
