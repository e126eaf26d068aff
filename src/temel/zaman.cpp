/*
 * Reads the wall clock in milliseconds and formats such times as UTC text, using calendar
 * arithmetic alone, with no time zone or locale lookup.
 */
#include "temel/zaman.h"

#include <chrono>
#include <cstdio>

namespace velmora {

std::int64_t simdi_ms() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

std::string utc_metni(std::int64_t ms) {
  using namespace std::chrono;
  if (ms < 0) ms = 0;
  // 90'061'001 ms is day 1 with 3'661'001 ms left over, which prints as 1970-01-02T01:01:01.001Z.
  // Clamping first keeps the remainder from being negative.
  const sys_days gun{days{ms / 86'400'000}};
  const year_month_day tarih{gun};
  const std::int64_t gun_ici = ms % 86'400'000;
  char tampon[32];
  std::snprintf(tampon, sizeof tampon, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(tarih.year()), static_cast<unsigned>(tarih.month()),
                static_cast<unsigned>(tarih.day()), static_cast<int>(gun_ici / 3'600'000),
                static_cast<int>(gun_ici / 60'000 % 60), static_cast<int>(gun_ici / 1000 % 60),
                static_cast<int>(gun_ici % 1000));
  return tampon;
}

}  // namespace velmora
