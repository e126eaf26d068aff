// Serial port listing: the present devices of the setup classes "Ports" and
// "Modem" through SetupAPI, then the names under HARDWARE\DEVICEMAP\SERIALCOMM
// that no device named (ports of drivers without a setup entry). Only names
// the settings accept (COM1 to COM256) are offered, which leaves out the
// printer ports of the same class.
#include <windows.h>
// After <windows.h>; <initguid.h> makes <devguid.h> define the class GUIDs.
#include <initguid.h>
// After <initguid.h>.
#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include "temel/utf16_windows.h"
#include "seri/seri_ayar.h"
#include "seri/seri_port.h"

namespace velmora {
namespace {

// Registry and device texts are bounded; longer ones are not port names.
constexpr DWORD AZAMI_METIN = 512;

struct AygitListesiBirak {
  void operator()(void* l) const { SetupDiDestroyDeviceInfoList(static_cast<HDEVINFO>(l)); }
};
using AygitListesi = std::unique_ptr<void, AygitListesiBirak>;

struct AnahtarKapat {
  void operator()(HKEY k) const { RegCloseKey(k); }
};
using Anahtar = std::unique_ptr<std::remove_pointer_t<HKEY>, AnahtarKapat>;

bool com_adi_mi(const std::string& ad) {
  return dogrula(SeriAyar{ad, HIZLAR[0]}, PortKurali::Com);
}

// A string value of a key, without its terminating NULs.
std::optional<std::string> dize_degeri(HKEY anahtar, const wchar_t* ad) {
  wchar_t tampon[AZAMI_METIN + 1]{};
  DWORD tur = 0;
  DWORD boyut = AZAMI_METIN * sizeof(wchar_t);
  if (RegQueryValueExW(anahtar, ad, nullptr, &tur, reinterpret_cast<BYTE*>(tampon), &boyut) !=
          ERROR_SUCCESS ||
      tur != REG_SZ) {
    return std::nullopt;
  }
  std::wstring_view v(tampon, boyut / sizeof(wchar_t));
  while (!v.empty() && v.back() == L'\0') v.remove_suffix(1);
  if (v.empty()) return std::nullopt;
  return utf8(v);
}

std::optional<std::string> aygit_ozelligi(HDEVINFO liste, SP_DEVINFO_DATA& aygit, DWORD ozellik) {
  wchar_t tampon[AZAMI_METIN + 1]{};
  DWORD tur = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(liste, &aygit, ozellik, &tur,
                                         reinterpret_cast<BYTE*>(tampon),
                                         AZAMI_METIN * sizeof(wchar_t), nullptr) ||
      tur != REG_SZ) {
    return std::nullopt;
  }
  std::wstring_view v(tampon);
  if (v.empty()) return std::nullopt;
  return utf8(v);
}

// The bus from the device's instance id: "USB\VID_...", "FTDIBUS\...",
// "PCI\...", "BTHENUM\...".
HamPort::Tur tur_bul(HDEVINFO liste, SP_DEVINFO_DATA& aygit) {
  wchar_t kimlik[AZAMI_METIN + 1]{};
  if (!SetupDiGetDeviceInstanceIdW(liste, &aygit, kimlik, AZAMI_METIN, nullptr)) {
    return HamPort::Tur::Diger;
  }
  const std::wstring_view v(kimlik);
  if (v.starts_with(L"USB\\") || v.starts_with(L"FTDIBUS\\")) return HamPort::Tur::Usb;
  if (v.starts_with(L"PCI\\")) return HamPort::Tur::Pci;
  if (v.starts_with(L"BTHENUM\\")) return HamPort::Tur::Bluetooth;
  return HamPort::Tur::Diger;
}

bool sinif_portlari(const GUID& sinif, std::vector<HamPort>& portlar) {
  const HDEVINFO l = SetupDiGetClassDevsW(&sinif, nullptr, nullptr, DIGCF_PRESENT);
  if (l == INVALID_HANDLE_VALUE) return false;
  AygitListesi liste(l);
  for (DWORD i = 0;; ++i) {
    SP_DEVINFO_DATA aygit{};
    aygit.cbSize = sizeof aygit;
    if (!SetupDiEnumDeviceInfo(l, i, &aygit)) break;
    const HKEY ham = SetupDiOpenDevRegKey(l, &aygit, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (ham == reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE)) continue;
    Anahtar anahtar(ham);
    auto ad = dize_degeri(anahtar.get(), L"PortName");
    if (!ad || !com_adi_mi(*ad)) continue;
    HamPort p;
    p.ad = std::move(*ad);
    p.tur = tur_bul(l, aygit);
    if (p.tur == HamPort::Tur::Usb) {
      p.uretici = aygit_ozelligi(l, aygit, SPDRP_MFG);
      p.urun = aygit_ozelligi(l, aygit, SPDRP_FRIENDLYNAME);
    }
    portlar.push_back(std::move(p));
  }
  return true;
}

// The names the serial drivers registered, in the key's order.
bool kayit_portlari(std::vector<HamPort>& portlar) {
  HKEY ham = nullptr;
  const LONG r =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &ham);
  // No serial driver loaded: the key is missing and there are no such ports.
  if (r == ERROR_FILE_NOT_FOUND) return true;
  if (r != ERROR_SUCCESS) return false;
  Anahtar anahtar(ham);
  for (DWORD i = 0;; ++i) {
    wchar_t deger_adi[AZAMI_METIN + 1]{};
    DWORD ad_uzunlugu = AZAMI_METIN;
    wchar_t veri[AZAMI_METIN + 1]{};
    DWORD tur = 0;
    DWORD boyut = AZAMI_METIN * sizeof(wchar_t);
    const LONG s = RegEnumValueW(ham, i, deger_adi, &ad_uzunlugu, nullptr, &tur,
                                 reinterpret_cast<BYTE*>(veri), &boyut);
    if (s == ERROR_NO_MORE_ITEMS) break;
    if (s != ERROR_SUCCESS || tur != REG_SZ) continue;
    std::wstring_view v(veri, boyut / sizeof(wchar_t));
    while (!v.empty() && v.back() == L'\0') v.remove_suffix(1);
    std::string ad = utf8(v);
    if (!com_adi_mi(ad)) continue;
    const bool var =
        std::any_of(portlar.begin(), portlar.end(), [&](const HamPort& p) { return p.ad == ad; });
    if (!var) portlar.push_back(HamPort{std::move(ad), HamPort::Tur::Diger, {}, {}});
  }
  return true;
}

}  // namespace

std::optional<std::vector<HamPort>> sistem_portlari() {
  std::vector<HamPort> portlar;
  const bool seri = sinif_portlari(GUID_DEVCLASS_PORTS, portlar);
  const bool modem = sinif_portlari(GUID_DEVCLASS_MODEM, portlar);
  const bool kayit = kayit_portlari(portlar);
  // One source that answers is enough; none answering is a failure.
  if (!seri && !modem && !kayit) return std::nullopt;
  return portlar;
}

}  // namespace velmora
