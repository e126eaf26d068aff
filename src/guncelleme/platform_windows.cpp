// clang-format off
#include <windows.h>  // before shellapi.h, which needs its types
#include <shellapi.h>
// clang-format on

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "guncelleme/platform.h"
#include "guncelleme/yukleyici.h"
#include "temel/utf16_windows.h"
#include "temel/yol.h"

namespace velmora {
namespace {

// GetModuleFileNameW cuts a path that does not fit and then returns the buffer size, so only a
// smaller result is a whole path. The buffer starts at 260 characters and doubles after each cut;
// the eighth and last try has 260 * 128 = 33280.
std::optional<std::wstring> calisan_dosya() {
  std::vector<wchar_t> tampon(MAX_PATH);
  for (int deneme = 0; deneme < 8; ++deneme) {
    const DWORD n = GetModuleFileNameW(nullptr, tampon.data(), static_cast<DWORD>(tampon.size()));
    if (n == 0) return std::nullopt;
    if (n < tampon.size()) return std::wstring(tampon.data(), n);
    tampon.resize(tampon.size() * 2);
  }
  return std::nullopt;
}

// Reads the thread's last error, so it must be called right after the failing call, before another
// Windows call can overwrite it.
std::string sistem_mesaji(const char* ne) {
  return std::string(ne) + " (hata " + std::to_string(GetLastError()) + ")";
}

// A private folder under %TEMP% holding the installer; the installer must
// outlive this process, so nothing removes it.
Sonuc<std::filesystem::path> yukleyiciyi_yaz(std::string_view yukleyici, const wchar_t* ad) {
  std::error_code ec;
  const auto gecici = std::filesystem::temp_directory_path(ec);
  if (ec) return hata(Hata::Tur::GirisCikis, "no temporary folder: " + ec.message());
  const auto klasor = gecici / (L"velmora-guncelleme-" + std::to_wstring(GetCurrentProcessId()) +
                                L"-" + std::to_wstring(GetTickCount64()));
  std::filesystem::create_directories(klasor, ec);
  if (ec) return hata(Hata::Tur::GirisCikis, "cannot create a folder for the installer");
  const auto dosya = klasor / ad;
  std::ofstream f(dosya, std::ios::binary | std::ios::trunc);
  f.write(yukleyici.data(), static_cast<std::streamsize>(yukleyici.size()));
  // The flush brings a late write error, such as a full disk, out in the test below. The stream
  // closes on return, before the caller starts the file.
  f.flush();
  if (!f) return hata(Hata::Tur::GirisCikis, "cannot save the installer");
  return dosya;
}

Sonuc<void> ac(const std::wstring& program, const std::wstring& argumanlar) {
  // The result is a number in the guise of a handle: above 32 means started, anything else is an
  // error.
  const auto sonuc = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", program.c_str(),
                    argumanlar.empty() ? nullptr : argumanlar.c_str(), nullptr, SW_SHOW));
  if (sonuc <= 32) return hata(Hata::Tur::Sistem, sistem_mesaji("cannot start the installer"));
  return {};
}

}  // namespace

PlatformKimligi platform_kimligi() {
  PlatformKimligi p;
  p.hedef = "windows";
  p.mimari = "x86_64";
  // The installer's mark beside the program; a copy without one (run from
  // where it was built or unpacked) is of an unknown kind.
  if (auto exe = calisan_dosya()) {
    std::ifstream f(std::filesystem::path(*exe).parent_path() / KURULUM_ISARETI, std::ios::binary);
    // One byte more than the limit is asked for, so that a mark that is too long shows as such and
    // leaves the kind unset instead of being read cut off. A missing file gives an empty text.
    std::string icerik(AZAMI_KURULUM_ISARETI + 1, '\0');
    f.read(icerik.data(), static_cast<std::streamsize>(icerik.size()));
    icerik.resize(static_cast<std::size_t>(f.gcount()));
    if (icerik.size() <= AZAMI_KURULUM_ISARETI) p.paket_turu = kurulum_turu_coz(icerik);
  }
  return p;
}

bool magaza_kurulumu() {
  const auto exe = calisan_dosya();
  // A copy whose own path cannot be found counts as not from a store.
  return exe && magaza_yolu_mu(utf8(*exe));
}

Sonuc<void> yukleyiciyi_baslat(std::string_view yukleyici, const PlatformKimligi&,
                               const KurulumAraclari& araclar) {
  // The file itself says how it is started, whatever the feed's key was.
  const auto tur = yukleyici_turu(yukleyici);
  if (!tur) {
    return hata(Hata::Tur::Sistem, "the update is neither an MSI package nor an installer program");
  }
  // The file name depends on the kind found above, so the kind must be settled before anything is
  // written. The converted name is a temporary that lives until this call returns.
  auto dosya = yukleyiciyi_yaz(yukleyici, utf16(yukleyici_dosya_adi(*tur)).c_str());
  if (!dosya) return dosya.hata();
  const auto komut = yukleyici_komutu(*tur, utf8_yol(dosya.deger()), araclar.kurulum_kipi);
  return ac(utf16(komut.program), utf16(komut_satiri(komut.argumanlar)));
}

Sonuc<void> varsayilan_isleyiciyle_ac(const std::string& adres) {
  return ac(utf16(adres), L"");
}

Sonuc<void> yeni_kopya_baslat() {
  const auto exe = calisan_dosya();
  if (!exe) return hata(Hata::Tur::Sistem, "cannot find the running program");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The quotes keep a path with spaces together as the first argument. CreateProcessW may write
  // into the command line, so it needs this buffer of our own and not a constant.
  std::wstring komut = L"\"" + *exe + L"\"";
  if (!CreateProcessW(exe->c_str(), komut.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                      nullptr, nullptr, &si, &pi)) {
    return hata(Hata::Tur::Sistem, sistem_mesaji("cannot start the program"));
  }
  // Closing the handles only gives up our references; the new process runs on.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

}  // namespace velmora
