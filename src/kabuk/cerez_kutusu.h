#pragma once
// The cookie store of the pages on velmora://localhost. The web view keeps
// none for a custom scheme, so the shell does: it stores the "set-cookie"
// values of answers and of document.cookie, and builds the "cookie" header
// and the document.cookie text from them. One host only, so Domain is not
// widened. Main thread only; no lock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::kabuk {

struct Cerez {
  std::string ad, deger, yol;
  std::optional<std::int64_t> bitis;  // ms since 1970; none: ends with the session
  bool yalniz_http = false;           // HttpOnly
  bool guvenli = false;               // Secure
  std::string ayni_site;              // SameSite as given ("Lax", "Strict", "None" or empty)
  std::int64_t olusma = 0;            // ms; keeps the order of equal paths

  bool operator==(const Cerez&) const = default;
};

class CerezKutusu {
 public:
  static constexpr std::size_t EN_COK_CEREZ = 180;
  static constexpr std::size_t EN_BUYUK_CEREZ = 4096;  // name plus value, bytes

  // Stores one "set-cookie" value received for a request on `istek_yolu`.
  // `http_den` is false for document.cookie, which can neither set nor
  // overwrite an HttpOnly cookie. Returns true when the store changed.
  bool ayarla(std::string_view set_cookie, std::string_view istek_yolu, std::int64_t simdi,
              bool http_den);

  // "a=1; b=2" for a request on `yol` (path only), longest path first.
  // Without `http_icin` HttpOnly cookies are left out (document.cookie).
  std::string baslik(std::string_view yol, std::int64_t simdi, bool http_icin) const;

  // The cookies with an expiry that have not ended, for keeping across a
  // restart (cerez_dosyasi.h writes and reads them).
  std::vector<Cerez> kalicilar(std::int64_t simdi) const;
  // Adds cookies read back; each replaces one of the same name and path.
  void yukle(std::vector<Cerez> cerezler, std::int64_t simdi);

  std::size_t boyut() const { return cerezler_.size(); }

 private:
  void sil_eskiler(std::int64_t simdi);
  std::vector<Cerez> cerezler_;
  std::int64_t son_olusma_ = 0;
};

// A cookie date ("Wed, 21 Oct 2026 07:28:00 GMT" and the older forms) as ms
// since 1970; nothing when it cannot be read.
std::optional<std::int64_t> cerez_tarihi_coz(std::string_view metin);

}  // namespace velmora::kabuk
