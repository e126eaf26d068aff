// The installers' wait for a running copy of the program: velmora-bekle.exe
// for the installer program, velmora-bekle.dll (built with VELMORA_BEKLE_DLL)
// as the MSI package's custom action.
// The updater starts an installer and exits at once, so the old velmora.exe
// may still be running for a moment when the installer wants to replace it.
// Windows refuses to open a running program's file for writing; this waits
// until that open succeeds (or the file is absent), within a bound, so an
// installer never copies half of its files around a running program.
//
//   velmora-bekle.exe <file> [seconds]    (default 30, at most 600)
//
// Exit code 0: the file is free or absent. 1: still in use after the bound.
// 2: bad arguments. 3: the file cannot be opened for another reason (the
// installer stops too: it could not replace it either).
//
// The DLL's entry CalisaniBekle reads the package's properties INSTALLDIR
// and BEKLEME (seconds) and fails the installation the same way. Its entry
// KurulumuDenetle refuses an older version over a newer one and a machine
// without the WebView2 runtime, in Turkish: the package's own messages
// cannot hold every Turkish letter (wixl 0.101 crashes on them).
#include <windows.h>
#ifdef VELMORA_BEKLE_DLL
#include <msi.h>
#include <msiquery.h>
#endif

#include <cstdio>
#include <cwctype>
#include <string>

namespace {

constexpr unsigned long VARSAYILAN_SANIYE = 30;
constexpr unsigned long AZAMI_SANIYE = 600;

bool saniye_oku(const wchar_t* s, unsigned long& saniye) {
  if (*s == L'\0') return false;
  unsigned long n = 0;
  for (; *s != L'\0'; ++s) {
    if (!std::iswdigit(*s)) return false;
    n = n * 10 + static_cast<unsigned long>(*s - L'0');
    if (n > AZAMI_SANIYE) return false;
  }
  saniye = n;
  return true;
}

enum class Durum { Bos, Kullanimda, Acilamadi };

Durum bekle(const wchar_t* dosya, unsigned long saniye, DWORD& hata) {
  const ULONGLONG son = GetTickCount64() + saniye * 1000ULL;
  for (;;) {
    // No sharing at all: a running program's image refuses this open.
    HANDLE h = CreateFileW(dosya, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return Durum::Bos;
    }
    hata = GetLastError();
    if (hata == ERROR_FILE_NOT_FOUND || hata == ERROR_PATH_NOT_FOUND) return Durum::Bos;
    if (hata != ERROR_SHARING_VIOLATION && hata != ERROR_LOCK_VIOLATION &&
        hata != ERROR_ACCESS_DENIED) {
      return Durum::Acilamadi;
    }
    if (GetTickCount64() >= son) return Durum::Kullanimda;
    Sleep(200);
  }
}

}  // namespace

#ifdef VELMORA_BEKLE_DLL

namespace {

std::wstring ozellik(MSIHANDLE kurulum, const wchar_t* ad) {
  wchar_t bos[1] = L"";
  DWORD n = 0;
  if (MsiGetPropertyW(kurulum, ad, bos, &n) != ERROR_MORE_DATA) return {};
  std::wstring r(n + 1, L'\0');
  ++n;
  if (MsiGetPropertyW(kurulum, ad, r.data(), &n) != ERROR_SUCCESS) return {};
  r.resize(n);
  return r;
}

void hata_bildir(MSIHANDLE kurulum, const wchar_t* metin) {
  const MSIHANDLE kayit = MsiCreateRecord(1);
  MsiRecordSetStringW(kayit, 0, metin);
  MsiProcessMessage(kurulum, INSTALLMESSAGE(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR), kayit);
  MsiCloseHandle(kayit);
}

bool webview2_var(const std::wstring& pv) {
  return !pv.empty() && pv != L"0.0.0.0";
}

// "a.b.c" as numbers, for comparing product versions.
unsigned long long surum_sayisi(const std::wstring& s) {
  unsigned long long parcalar[3] = {0, 0, 0};
  std::size_t i = 0;
  for (const wchar_t c : s) {
    if (c == L'.') {
      if (++i == 3) break;
    } else if (c >= L'0' && c <= L'9') {
      parcalar[i] = parcalar[i] * 10 + static_cast<unsigned long long>(c - L'0');
    } else {
      break;
    }
  }
  return (parcalar[0] << 40) | (parcalar[1] << 20) | parcalar[2];
}

// A newer version of this product is installed: the upgrade table's
// detection, or the version the package recorded for this user (the only
// sign left where the upgrade code's registration was lost, as under wine
// after a major upgrade).
bool daha_yenisi_kurulu(MSIHANDLE kurulum) {
  if (!ozellik(kurulum, L"WIX_DOWNGRADE_DETECTED").empty()) return true;
  const std::wstring kurulu = ozellik(kurulum, L"KURULU_SURUM");
  return !kurulu.empty() &&
         surum_sayisi(kurulu) > surum_sayisi(ozellik(kurulum, L"ProductVersion"));
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall KurulumuDenetle(MSIHANDLE kurulum) {
  if (daha_yenisi_kurulu(kurulum)) {
    hata_bildir(kurulum,
                L"Velmora'nın daha yeni bir sürümü zaten kurulu; bu eski sürüm kurulmadı.");
    return ERROR_INSTALL_FAILURE;
  }
  if (!webview2_var(ozellik(kurulum, L"WEBVIEW2_MAKINE")) &&
      !webview2_var(ozellik(kurulum, L"WEBVIEW2_KULLANICI"))) {
    hata_bildir(kurulum,
                L"Velmora, Microsoft Edge WebView2 çalışma ortamıyla çalışır; bu bilgisayarda "
                L"bulunamadı. WebView2 çalışma ortamını "
                L"https://developer.microsoft.com/microsoft-edge/webview2/ adresinden (Evergreen) "
                L"kurun, sonra bu kurulumu yeniden başlatın.");
    return ERROR_INSTALL_FAILURE;
  }
  return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall CalisaniBekle(MSIHANDLE kurulum) {
  const std::wstring klasor = ozellik(kurulum, L"INSTALLDIR");
  if (klasor.empty()) return ERROR_SUCCESS;  // nothing installed where a program could run
  unsigned long saniye = VARSAYILAN_SANIYE;
  const std::wstring bekleme = ozellik(kurulum, L"BEKLEME");
  if (!bekleme.empty() && !saniye_oku(bekleme.c_str(), saniye)) {
    hata_bildir(kurulum, L"BEKLEME 0 ile 600 arasında bir saniye sayısı olmalı.");
    return ERROR_INSTALL_FAILURE;
  }
  std::wstring dosya = klasor;
  if (dosya.back() != L'\\') dosya += L'\\';
  dosya += L"velmora.exe";
  DWORD hata = 0;
  switch (bekle(dosya.c_str(), saniye, hata)) {
    case Durum::Bos:
      return ERROR_SUCCESS;
    case Durum::Kullanimda:
      hata_bildir(kurulum, L"Velmora hâlâ çalışıyor; kapatıp kurulumu yeniden başlatın.");
      return ERROR_INSTALL_FAILURE;
    case Durum::Acilamadi:
      break;
  }
  hata_bildir(kurulum, L"Velmora'nın kurulu dosyası değiştirilemiyor.");
  return ERROR_INSTALL_FAILURE;
}

#else

namespace {

// Messages go out as UTF-8 bytes: the C runtime's wide output would stop at
// the first character outside the console's code page.
std::string utf8(const wchar_t* s) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string r(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, -1, r.data(), n, nullptr, nullptr);
  r.pop_back();
  return r;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  unsigned long saniye = VARSAYILAN_SANIYE;
  if (argc < 2 || argc > 3 || argv[1][0] == L'\0' || (argc == 3 && !saniye_oku(argv[2], saniye))) {
    std::fprintf(stderr, "kullanım: velmora-bekle.exe <dosya> [saniye, 0-%lu]\n", AZAMI_SANIYE);
    return 2;
  }
  DWORD hata = 0;
  switch (bekle(argv[1], saniye, hata)) {
    case Durum::Bos:
      return 0;
    case Durum::Kullanimda:
      std::fprintf(stderr, "velmora-bekle: %s %lu saniyedir kullanımda\n", utf8(argv[1]).c_str(),
                   saniye);
      return 1;
    case Durum::Acilamadi:
      break;
  }
  std::fprintf(stderr, "velmora-bekle: %s açılamadı (hata %lu)\n", utf8(argv[1]).c_str(), hata);
  return 3;
}

#endif
