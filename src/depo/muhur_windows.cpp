// Sealing to the Windows user with the system's data protection. No
// description, entropy or prompt; UI forbidden, and not the machine-wide
// flag, so only the same Windows user can open a blob.
// <dpapi.h> needs the types of <windows.h> first.
#include <windows.h>
// The include order above matters.
#include <dpapi.h>

#include <limits>
#include <memory>

#include "depo/muhur.h"
#include "temel/utf16_windows.h"

namespace velmora {
namespace {

// The system allocates the output with LocalAlloc; it must go back with LocalFree.
struct YerelBirak {
  void operator()(BYTE* p) const { LocalFree(p); }
};
using YerelBellek = std::unique_ptr<BYTE, YerelBirak>;

}  // namespace

Sonuc<std::string> sifrele(std::string_view duz) {
  if (duz.size() > std::numeric_limits<DWORD>::max()) {
    return hata(Hata::Tur::Gecersiz, "değer mühürlenemeyecek kadar büyük");
  }
  DATA_BLOB giris{static_cast<DWORD>(duz.size()),
                  reinterpret_cast<BYTE*>(const_cast<char*>(duz.data()))};
  DATA_BLOB cikis{};
  if (!CryptProtectData(&giris, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &cikis)) {
    return hata(Hata::Tur::Sistem, "CryptProtectData: " + sistem_metni(GetLastError()));
  }
  YerelBellek bellek(cikis.pbData);
  return std::string(reinterpret_cast<const char*>(cikis.pbData), cikis.cbData);
}

std::optional<std::string> sifre_coz(std::string_view muhurlu) {
  if (muhurlu.empty() || muhurlu.size() > std::numeric_limits<DWORD>::max()) return std::nullopt;
  DATA_BLOB giris{static_cast<DWORD>(muhurlu.size()),
                  reinterpret_cast<BYTE*>(const_cast<char*>(muhurlu.data()))};
  DATA_BLOB cikis{};
  if (!CryptUnprotectData(&giris, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &cikis)) {
    return std::nullopt;
  }
  YerelBellek bellek(cikis.pbData);
  return std::string(reinterpret_cast<const char*>(cikis.pbData), cikis.cbData);
}

}  // namespace velmora
