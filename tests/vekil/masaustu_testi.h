#pragma once
// What the desktop endpoint tests share: the two refusals and the headers
// of every JSON answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temel/http_tipleri.h"

namespace velmora::test {

inline const std::string SERI_400 = R"({"error":"Port ya da hız geçersiz."})";
inline const std::string FIS_400 = R"({"error":"Yazıcı ya da fiş verisi geçersiz."})";

inline void json_basliklari(const Yanit& y) {
  EXPECT_EQ(y.basliklar, (std::vector<Baslik>{{"content-type", "application/json"},
                                              {"cache-control", "no-store"}}));
}

}  // namespace velmora::test
