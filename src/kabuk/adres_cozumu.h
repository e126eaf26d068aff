#pragma once
// The parts of a page's address that the scheme path reads, relative
// addresses resolved against a base, and one query value. Plain text work
// (RFC 3986): percent escapes are kept as they stand, except in query values.
#include <optional>
#include <string>
#include <string_view>

namespace velmora::kabuk {

struct AdresBilgisi {
  std::string sema, konak;  // lower case; the host without user or port
  std::string yol;          // "/" when the address has none
  std::string sorgu;        // without "?"
};

// Nothing when the text has no scheme.
std::optional<AdresBilgisi> adres_bilgisi(std::string_view uri);

// `goreli` (a location header, say) resolved against the absolute address
// `taban`; nothing when `taban` has no scheme. The fragment of `goreli` is kept.
std::optional<std::string> goreli_coz(std::string_view taban, std::string_view goreli);

// The value of the last `ad`=... pair of a query, percent-decoded ("+" stays
// "+"); nothing when absent or when the query holds a broken escape.
std::optional<std::string> sorgu_degeri(std::string_view sorgu, std::string_view ad);

}  // namespace velmora::kabuk
