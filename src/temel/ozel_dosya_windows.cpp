// The data folder lies in the user's own profile (%LOCALAPPDATA%), whose
// access list already admits that user alone (and the system), and files
// made in it inherit that list. So nothing is changed here: the calls check
// what they are given and create what is missing.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "temel/ozel_dosya.h"
#include "temel/tanitici_windows.h"
#include "temel/utf16_windows.h"
#include "temel/yol.h"

namespace velmora {
namespace {

Hata sistem_hatasi(const std::filesystem::path& yol, DWORD kod) {
  return hata(Hata::Tur::GirisCikis, utf8_yol(yol) + ": " + sistem_metni(kod));
}

}  // namespace

Sonuc<void> klasoru_ozel_yap(const std::filesystem::path& klasor) {
  const DWORD ozellik = GetFileAttributesW(klasor.c_str());
  if (ozellik == INVALID_FILE_ATTRIBUTES) return sistem_hatasi(klasor, GetLastError());
  if (!(ozellik & FILE_ATTRIBUTE_DIRECTORY)) {
    return sistem_hatasi(klasor, ERROR_DIRECTORY);
  }
  return {};
}

Sonuc<void> dosyayi_ozel_yap(const std::filesystem::path& dosya, bool olustur) {
  // FILE_FLAG_OPEN_REPARSE_POINT: a link planted under the name is looked
  // at, not followed.
  Tanitici h(CreateFileW(dosya.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         olustur ? OPEN_ALWAYS : OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.gecerli()) {
    const DWORD kod = GetLastError();
    if (!olustur && (kod == ERROR_FILE_NOT_FOUND || kod == ERROR_PATH_NOT_FOUND)) return {};
    return sistem_hatasi(dosya, kod);
  }
  BY_HANDLE_FILE_INFORMATION bilgi;
  if (!GetFileInformationByHandle(h.ham(), &bilgi)) return sistem_hatasi(dosya, GetLastError());
  if (bilgi.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
    return hata(Hata::Tur::GirisCikis, utf8_yol(dosya) + ": düz dosya değil");
  }
  return {};
}

std::FILE* ozel_dosya_ac(const std::filesystem::path& dosya, std::uintmax_t bosaltma_siniri) {
  // The wide name (the C runtime's narrow names are the ANSI code page); a
  // link or junction planted under the name is opened itself, and refused.
  Tanitici h(CreateFileW(dosya.c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr));
  if (!h.gecerli() || GetFileType(h.ham()) != FILE_TYPE_DISK) return nullptr;
  BY_HANDLE_FILE_INFORMATION bilgi;
  if (!GetFileInformationByHandle(h.ham(), &bilgi) ||
      (bilgi.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    return nullptr;
  }
  const std::uintmax_t boyut =
      (static_cast<std::uintmax_t>(bilgi.nFileSizeHigh) << 32) | bilgi.nFileSizeLow;
  if (boyut > bosaltma_siniri && !SetEndOfFile(h.ham())) return nullptr;  // at offset 0 now
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h.ham()), _O_APPEND | _O_BINARY);
  if (fd < 0) return nullptr;
  (void)h.birak();
  std::FILE* f = _fdopen(fd, "ab");
  if (f == nullptr) _close(fd);
  return f;
}

std::FILE* ozel_gecici_dosya() {
  wchar_t klasor[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, klasor);
  if (n == 0 || n > MAX_PATH) return nullptr;
  wchar_t ad[MAX_PATH + 1];
  if (GetTempFileNameW(klasor, L"vlm", 0, ad) == 0) return nullptr;
  // Not shared, and deleted with its last handle: no one else opens it.
  Tanitici h(CreateFileW(ad, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!h.gecerli()) {
    DeleteFileW(ad);
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h.ham()), _O_RDWR | _O_BINARY);
  if (fd < 0) return nullptr;
  (void)h.birak();
  std::FILE* f = _fdopen(fd, "w+b");
  if (f == nullptr) _close(fd);
  return f;
}

}  // namespace velmora
