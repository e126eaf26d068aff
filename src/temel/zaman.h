#pragma once
#include <cstdint>
#include <string>

namespace velmora {

// Wall-clock milliseconds since 1970-01-01 00:00 UTC; 0 when the clock reads earlier.
std::int64_t simdi_ms();

// "YYYY-MM-DDTHH:MM:SS.mmmZ" for a millisecond time; negative times count as 0.
std::string utc_metni(std::int64_t ms);

}  // namespace velmora
