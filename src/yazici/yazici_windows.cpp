// Printers through the Windows print spooler: PRINTER_INFO_2W for the list,
// a RAW document of one page and one write for a print job.
#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <memory>

#include "temel/utf16_windows.h"
#include "yazici/yazici.h"

namespace velmora {
namespace {

// One of these bits is enough to make a printer not ready. The paused bit is not among them, so a
// paused printer stays ready.
constexpr DWORD DURUM_MASKESI = 0x40109a;  // error, jam, paper out, offline, n/a, door
constexpr DWORD CEVRIMDISI_CALIS = 0x400;  // PRINTER_ATTRIBUTE_WORK_OFFLINE

// A string of the spooler, which may be missing.
std::string metin(const wchar_t* w) {
  return w == nullptr ? std::string() : utf8(std::wstring_view(w));
}

std::string varsayilan_ad() {
  DWORD uzunluk = 0;
  // This call only asks for the length, which counts the terminating null.
  GetDefaultPrinterW(nullptr, &uzunluk);
  if (uzunluk == 0) return {};
  std::wstring ad(uzunluk, L'\0');
  if (!GetDefaultPrinterW(ad.data(), &uzunluk)) return {};
  // Reading up to the null drops the terminator, which would otherwise make the name differ from
  // every listed one.
  return metin(ad.c_str());
}

// Owns an open printer handle and closes it on every return path. A copy would close it twice.
class Yazici_ {
 public:
  explicit Yazici_(HANDLE h) : h_(h) {}
  ~Yazici_() { ClosePrinter(h_); }
  Yazici_(const Yazici_&) = delete;
  Yazici_& operator=(const Yazici_&) = delete;
  HANDLE tutamac() const { return h_; }

 private:
  HANDLE h_;
};

}  // namespace

std::vector<Yazici> yazicilari_listele() {
  constexpr DWORD BAYRAKLAR = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD gereken = 0, adet = 0;
  // Sizing call: it fails for want of a buffer but sets the bytes needed; zero leaves nothing to
  // list.
  EnumPrintersW(BAYRAKLAR, nullptr, 2, nullptr, 0, &gereken, &adet);
  if (gereken == 0) return {};
  // Zero-filled, 8-byte aligned, rounded up to a multiple of 8.
  std::vector<std::uint64_t> tampon((gereken + 7) / 8, 0);
  // The buffer receives the structures and the strings they point to, so it must outlive the loop
  // below. If the list outgrows it between the two calls, this one fails and the result is empty.
  if (!EnumPrintersW(BAYRAKLAR, nullptr, 2, reinterpret_cast<LPBYTE>(tampon.data()),
                     static_cast<DWORD>(tampon.size() * 8), &gereken, &adet)) {
    return {};
  }
  const std::string varsayilan = varsayilan_ad();
  const auto* bilgi = reinterpret_cast<const PRINTER_INFO_2W*>(tampon.data());
  std::vector<Yazici> liste;
  for (DWORD i = 0; i < adet; ++i) {
    Yazici y;
    y.ad = metin(bilgi[i].pPrinterName);
    y.surucu = metin(bilgi[i].pDriverName);
    y.port = metin(bilgi[i].pPortName);
    y.fisYazicisi = fis_yazicisi_mi(y.ad, y.surucu, y.port);
    // Without the empty check, a printer whose name is missing would count as the default when
    // there is none.
    y.varsayilan = !varsayilan.empty() && y.ad == varsayilan;
    y.hazir =
        (bilgi[i].Status & DURUM_MASKESI) == 0 && (bilgi[i].Attributes & CEVRIMDISI_CALIS) == 0;
    liste.push_back(std::move(y));
  }
  return liste;
}

Sonuc<void> yazdir(const std::string& yazici, std::string_view veri) {
  std::wstring ad = utf16(yazici);
  std::wstring belge = utf16(BELGE_ADI);
  std::wstring tur = L"RAW";
  HANDLE h = nullptr;
  if (!OpenPrinterW(ad.data(), &h, nullptr)) return hata(Hata::Tur::Bulunamadi, "Yazıcı açılamadı");
  // From here the handle closes by itself, after the document has been ended.
  Yazici_ acik(h);

  DOC_INFO_1W belge_bilgisi{belge.data(), nullptr, tur.data()};
  if (StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&belge_bilgisi)) == 0) {
    return hata(Hata::Tur::Sistem, "Yazdırma başlatılamadı");
  }
  // The document is already open here, so a failed page start has to end it before returning.
  if (!StartPagePrinter(h)) {
    EndDocPrinter(h);
    return hata(Hata::Tur::Sistem, "Sayfa başlatılamadı");
  }
  DWORD yazilan = 0;
  const BOOL yazdi =
      WritePrinter(h, const_cast<char*>(veri.data()), static_cast<DWORD>(veri.size()), &yazilan);
  EndPagePrinter(h);
  EndDocPrinter(h);
  // A short write is a failure too: 200 of 300 bytes accepted gives the error even though the call
  // succeeded.
  if (!yazdi || yazilan != veri.size()) return hata(Hata::Tur::Sistem, "Yazıcıya gönderilemedi");
  return {};
}

}  // namespace velmora
