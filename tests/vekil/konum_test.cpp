#include "vekil/konum.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

TEST(KonumYazimi, Tablo) {
  const std::string s = "https://app.ornek.test";
  struct Durum {
    std::string deger;
    std::optional<std::string> beklenen;  // nothing: leaves the server
  };
  const std::vector<Durum> durumlar = {
      {"/kasa", "/kasa"},
      {"/", "/"},
      {"/a?b=1", "/a?b=1"},
      {s + "/kasa", "/kasa"},
      {s + "?x=1", "/?x=1"},
      {s, "/"},
      {s + "/", "/"},
      {"\x80/baska", "/"},  // not visible ASCII counts as "/"
      {s + ":8443/", std::nullopt},
      {s + ".evil/", std::nullopt},
      {"//baska.test/x", std::nullopt},
      {"giris", std::nullopt},
      {"", std::nullopt},
      {"https://APP.ornek.test/kasa", std::nullopt},
      {"http://app.ornek.test/kasa", std::nullopt},
      {"velmora://localhost/kasa", std::nullopt},
      // The server's own address followed by "//" must stay a path on it:
      // alone, "//baska.test/x" would name another host.
      {s + "//baska.test/x", "velmora://localhost//baska.test/x"},
      {s + "//", "velmora://localhost//"},
      {s + "///x?a=1", "velmora://localhost///x?a=1"},
  };
  for (const auto& d : durumlar) {
    const auto sonuc = konum_yeniden_yaz(s, d.deger);
    EXPECT_EQ(sonuc, d.beklenen) << d.deger;
    if (sonuc) {
      EXPECT_NE(sonuc->rfind("//", 0), 0u) << d.deger;
    }
  }
}

}  // namespace
}  // namespace velmora
