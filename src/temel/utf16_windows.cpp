/*
 * Converts text with the Windows conversion calls, each run twice: once to measure, once to fill a
 * string of that size. Error messages come from the system as UTF-16 and leave as UTF-8 through
 * the same path.
 */
#include "temel/utf16_windows.h"

#include <windows.h>

#include <memory>

namespace velmora {

std::wstring utf16(std::string_view s) {
  // The API rejects a zero length, so empty text is answered here.
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring r(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), r.data(), n);
  return r;
}

std::string utf8(std::wstring_view s) {
  if (s.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return {};
  std::string r(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), r.data(), n, nullptr,
                      nullptr);
  return r;
}

std::string sistem_metni(unsigned long kod) {
  struct YerelBirak {
    void operator()(wchar_t* p) const { LocalFree(p); }
  };
  wchar_t* ham = nullptr;
  // With ALLOCATE_BUFFER the system writes the address of its own buffer into `ham`, hence the
  // cast of &ham. IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are passed.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, kod, 0, reinterpret_cast<wchar_t*>(&ham), 0, nullptr);
  // The buffer must be released with LocalFree, not delete.
  std::unique_ptr<wchar_t, YerelBirak> metin(ham);
  std::wstring_view v(ham, ham ? n : 0);
  while (!v.empty() && (v.back() == L'\r' || v.back() == L'\n' || v.back() == L' ')) {
    v.remove_suffix(1);
  }
  if (v.empty()) return "hata " + std::to_string(kod);
  return utf8(v);
}

}  // namespace velmora
