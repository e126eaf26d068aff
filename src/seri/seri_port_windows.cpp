// Serial ports through the Win32 communications API: an exclusive handle on
// \\.\COMn, raw 8N1 through the DCB, and time-outs that make ReadFile return
// as soon as one byte is there, or empty after the read time-out.
#include <windows.h>

#include "temel/utf16_windows.h"
#include "seri/seri_port.h"

namespace velmora {
namespace {

// What Windows says for a port that is missing, or held by another program
// (a serial port is opened for exclusive use, so a holder means access denied).
bool bulunamadi_mi(DWORD kod) {
  return kod == ERROR_FILE_NOT_FOUND || kod == ERROR_PATH_NOT_FOUND || kod == ERROR_ACCESS_DENIED;
}

Hata acilis_hatasi(DWORD kod) {
  return hata(bulunamadi_mi(kod) ? Hata::Tur::Bulunamadi : Hata::Tur::Sistem, sistem_metni(kod));
}

Hata ayar_hatasi() {
  return hata(Hata::Tur::Sistem, sistem_metni(GetLastError()));
}

// COM1 to COM9 also open by their bare names, COM10 and up only through the
// device namespace; that form works for all of them.
std::wstring aygit_yolu(const std::string& ad) {
  const std::wstring genis = utf16(ad);
  if (genis.starts_with(L"\\\\.\\")) return genis;
  return L"\\\\.\\" + genis;
}

class WindowsSeriBaglanti final : public SeriBaglanti {
 public:
  explicit WindowsSeriBaglanti(HANDLE h) : h_(h) {}
  ~WindowsSeriBaglanti() override { CloseHandle(h_); }
  WindowsSeriBaglanti(const WindowsSeriBaglanti&) = delete;
  WindowsSeriBaglanti& operator=(const WindowsSeriBaglanti&) = delete;

  Sonuc<void> ayarla(std::uint32_t hiz) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h_, &dcb)) return ayar_hatasi();
    dcb.BaudRate = hiz;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    // A line error must not stop every later read until it is cleared.
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(h_, &dcb)) return ayar_hatasi();

    // Interval and multiplier at MAXDWORD with a constant: return at once
    // with what is there, else wait for the first byte at most the constant.
    COMMTIMEOUTS sureler{};
    sureler.ReadIntervalTimeout = MAXDWORD;
    sureler.ReadTotalTimeoutMultiplier = MAXDWORD;
    sureler.ReadTotalTimeoutConstant = OKUMA_SURESI_MS;
    if (!SetCommTimeouts(h_, &sureler)) return ayar_hatasi();

    PurgeComm(h_, PURGE_RXCLEAR | PURGE_RXABORT);
    return {};
  }

  SeriOkuma oku(std::span<char> tampon) override {
    DWORD okunan = 0;
    const DWORD istenen = tampon.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(tampon.size());
    if (!ReadFile(h_, tampon.data(), istenen, &okunan, nullptr)) {
      const DWORD kod = GetLastError();
      if (kod == ERROR_TIMEOUT || kod == ERROR_SEM_TIMEOUT) return SeriOkuma::zaman_asimi();
      return SeriOkuma::hata(sistem_metni(kod));
    }
    if (okunan == 0) return SeriOkuma::zaman_asimi();
    return SeriOkuma::veri(okunan);
  }

 private:
  const HANDLE h_;
};

}  // namespace

Sonuc<std::unique_ptr<SeriBaglanti>> SeriBaglanti::ac(const std::string& ad, std::uint32_t hiz) {
  if (ad.empty() || ad.find('\0') != std::string::npos) {
    return hata(Hata::Tur::Bulunamadi, sistem_metni(ERROR_FILE_NOT_FOUND));
  }
  const HANDLE h = CreateFileW(aygit_yolu(ad).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return acilis_hatasi(GetLastError());
  auto b = std::make_unique<WindowsSeriBaglanti>(h);
  if (auto s = b->ayarla(hiz); !s) return s.hata();
  return std::unique_ptr<SeriBaglanti>(std::move(b));
}

}  // namespace velmora
