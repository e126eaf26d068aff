/*
 * Checks how sunucu_sec settles on a server address: an accepted setting is kept without its
 * trailing slashes, while a missing, empty or refused one gives way to the built-in default.
 */
#include "uygulama/sunucu.h"

#include <gtest/gtest.h>

#include "yapi_ayarlari.h"

namespace velmora {
namespace {

TEST(SunucuSecimi, Tablo) {
  const std::string varsayilan = yapi::VARSAYILAN_SUNUCU;
  struct Durum {
    std::optional<std::string> girdi;
    std::string beklenen;
  };
  const Durum durumlar[] = {
      {std::nullopt, varsayilan},
      {"", varsayilan},
      {"http://127.0.0.1:8080///", "http://127.0.0.1:8080"},
      {"https://magaza.ornek", "https://magaza.ornek"},
      {"HTTPS://magaza.ornek", varsayilan},
      {"ftp://magaza.ornek", varsayilan},
      {"httpx", "httpx"},
      {"http", "http"},
      {std::string("http://\xff\xfe.ornek"), varsayilan},
      {" http://a", varsayilan},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.girdi.value_or("<yok>"));
    // The view points into the row's own string, which outlives the call.
    auto sonuc = sunucu_sec(d.girdi ? std::optional<std::string_view>(*d.girdi) : std::nullopt);
    EXPECT_EQ(sonuc, d.beklenen);
  }
  EXPECT_EQ(varsayilan.back() == '/', false);
}

}  // namespace
}  // namespace velmora
