// The WebView2 shell under wine, where no WebView2 runtime can run: the
// engine behind the loader seam fails in each way a real machine can, and
// velmora.exe itself carries what Windows reads from the file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "kabuk/webview2_kabuk_windows.h"
#include "ortak/gecici_klasor.h"
#include "ortak/gunluk_okuyucu.h"
#include "temel/gunluk.h"

namespace velmora::kabuk {
namespace {

struct Bozukluk {
  const char* ad;
  // The engine as the seam gives it; the shell is handed in for engines
  // that answer later, on the main thread.
  std::function<Sonuc<WebView2Motoru>(WebView2Kabuk&)> motor;
  const char* gunluk_onu;  // the log line's start
};

TEST(WebView2Kabuk, MotorYoksaMesajGunlukVeHataliCikis) {
  const Bozukluk durumlar[] = {
      {"yükleyici yok",
       [](WebView2Kabuk&) -> Sonuc<WebView2Motoru> {
         return hata(Hata::Tur::Sistem, "WebView2Loader.dll yüklenemedi: yok");
       },
       "WebView2 yüklenemedi: WebView2Loader.dll yüklenemedi: yok"},
      {"çalışma ortamı yok",
       [](WebView2Kabuk&) -> Sonuc<WebView2Motoru> {
         WebView2Motoru m;
         m.surum_al = [](LPWSTR*) { return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); };
         m.ortam_olustur = [](PCWSTR, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*) {
           ADD_FAILURE() << "çalışma ortamı yokken ortam istendi";
           return E_FAIL;
         };
         return m;
       },
       "WebView2 çalışma ortamı bulunamadı: 0x80070002"},
      {"ortam hemen reddedildi",
       [](WebView2Kabuk&) -> Sonuc<WebView2Motoru> {
         WebView2Motoru m;
         m.surum_al = [](LPWSTR* s) {
           *s = static_cast<LPWSTR>(CoTaskMemAlloc(16));
           wcscpy(*s, L"130.0.0.0");
           return S_OK;
         };
         m.ortam_olustur = [](PCWSTR, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*) {
           return E_ACCESSDENIED;
         };
         return m;
       },
       "WebView2 ortamı oluşturulamadı: 0x80070005"},
      {"ortam sonra başarısız",
       [](WebView2Kabuk& k) -> Sonuc<WebView2Motoru> {
         WebView2Motoru m;
         m.surum_al = [](LPWSTR* s) {
           *s = static_cast<LPWSTR>(CoTaskMemAlloc(16));
           wcscpy(*s, L"130.0.0.0");
           return S_OK;
         };
         // As the engine does: the completion comes later, on the main thread.
         m.ortam_olustur = [&k](PCWSTR,
                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* h) {
           auto tutulan =
               Com<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::paylas(h);
           k.ana_izlekte([tutulan] { tutulan->Invoke(E_FAIL, nullptr); });
           return S_OK;
         };
         return m;
       },
       "WebView2 ortamı oluşturulamadı: 0x80004005"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    test::GeciciKlasor klasor;
    gunluk_sifirla_test();
    gunluk_yolunu_sabitle(klasor.yol() / "velmora.log");
    std::vector<std::wstring> mesajlar;
    WebView2Kabuk* kp = nullptr;
    WebView2Kabuk::Secenekler s;
    s.motor = [&] { return d.motor(*kp); };
    s.mesaj = [&](const std::wstring& m) { mesajlar.push_back(m); };
    s.dis_acici = [](const std::string&) {};
    WebView2Kabuk k(std::move(s));
    kp = &k;
    std::optional<Sonuc<Pencere>> pencere;
    k.baslangic_kaydet([&]() -> Sonuc<void> {
      PencereTanimi t;
      t.etiket = "ana";
      t.adres = "velmora://localhost/dashboard";
      t.baslik = "Velmora";
      t.genislik = 1280;
      t.yukseklik = 820;
      auto p = k.pencere_olustur(std::move(t));
      const bool tamam = static_cast<bool>(p);
      pencere.emplace(std::move(p));
      if (!tamam) return hata(Hata::Tur::Kabuk, "ana pencere açılamadı");
      return {};
    });
    EXPECT_NE(k.calistir(), 0);
    ASSERT_TRUE(pencere.has_value());
    // Wine without a display creates no top-level window ("Invalid window
    // handle"): the row whose engine fails only after the window exists
    // cannot run here.
    if (!*pencere && pencere->hata().mesaj.rfind("pencere oluşturulamadı", 0) == 0) {
      std::printf("atlandı (%s): %s\n", d.ad, pencere->hata().mesaj.c_str());
      continue;
    }
    EXPECT_EQ(mesajlar, std::vector<std::wstring>{webview2_yok_metni()});
    const auto satirlar = test::gunluk_satirlari(klasor.yol() / "velmora.log");
    ASSERT_EQ(satirlar.size(), 1u);
    EXPECT_EQ(satirlar[0], d.gunluk_onu);
    EXPECT_TRUE(k.pencere_etiketleri().empty());
  }
  gunluk_sifirla_test();
  // The user's message names the runtime and where to get it.
  EXPECT_NE(webview2_yok_metni().find(L"WebView2 Runtime"), std::wstring::npos);
  EXPECT_NE(webview2_yok_metni().find(L"https://go.microsoft.com/"), std::wstring::npos);
}

std::string exe_yolu() {
  return std::string(VELMORA_YAPI_KOKU) + "/velmora.exe";
}

TEST(ProgramDosyasi, PencereliProgramSurumSimgeVeBildirim) {
  // A windowed program: the optional header's subsystem.
  std::ifstream f(exe_yolu(), std::ios::binary);
  ASSERT_TRUE(f) << exe_yolu();
  std::string bas(4096, '\0');
  f.read(bas.data(), static_cast<std::streamsize>(bas.size()));
  ASSERT_EQ(bas.substr(0, 2), "MZ");
  std::uint32_t pe = 0;
  std::memcpy(&pe, bas.data() + 0x3C, 4);
  ASSERT_LT(pe + 24 + 70, bas.size());
  ASSERT_EQ(bas.substr(pe, 4), std::string("PE\0\0", 4));
  std::uint16_t alt_sistem = 0;
  std::memcpy(&alt_sistem, bas.data() + pe + 4 + 20 + 68, 2);
  EXPECT_EQ(alt_sistem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

  const std::string dar = exe_yolu();  // ASCII: the build tree's path
  const std::wstring yol(dar.begin(), dar.end());
  DWORD bos = 0;
  const DWORD boyut = GetFileVersionInfoSizeW(yol.c_str(), &bos);
  ASSERT_GT(boyut, 0u);
  std::vector<char> surum(boyut);
  ASSERT_TRUE(GetFileVersionInfoW(yol.c_str(), 0, boyut, surum.data()));
  VS_FIXEDFILEINFO* sabit = nullptr;
  UINT n = 0;
  ASSERT_TRUE(VerQueryValueW(surum.data(), L"\\", reinterpret_cast<void**>(&sabit), &n));
  EXPECT_EQ(sabit->dwFileVersionMS, (0u << 16) | 5u);
  EXPECT_EQ(sabit->dwFileVersionLS, 0u);
  EXPECT_EQ(sabit->dwProductVersionMS, (0u << 16) | 5u);
  const std::pair<const wchar_t*, const wchar_t*> metinler[] = {
      {L"ProductVersion", L"0.5.0"}, {L"FileVersion", L"0.5.0"},
      {L"ProductName", L"Velmora"},  {L"CompanyName", L"Quorin"},
      {L"OriginalFilename", L"velmora.exe"},
  };
  for (const auto& [ad, beklenen] : metinler) {
    wchar_t* deger = nullptr;
    const std::wstring anahtar = std::wstring(L"\\StringFileInfo\\041F04B0\\") + ad;
    ASSERT_TRUE(VerQueryValueW(surum.data(), anahtar.c_str(), reinterpret_cast<void**>(&deger), &n))
        << std::string(anahtar.begin(), anahtar.end());
    EXPECT_EQ(std::wstring(deger), beklenen);
  }

  HMODULE m = LoadLibraryExW(yol.c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(m, nullptr);
  // The icon group: 16 to 256 pixels (256 is written as 0).
  HRSRC simge = FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_NE(simge, nullptr);
  const auto* grup = static_cast<const BYTE*>(LockResource(LoadResource(m, simge)));
  ASSERT_NE(grup, nullptr);
  std::uint16_t adet = 0;
  std::memcpy(&adet, grup + 4, 2);
  std::vector<int> boyutlar;
  for (int i = 0; i < adet; ++i) boyutlar.push_back(grup[6 + 14 * i] == 0 ? 256 : grup[6 + 14 * i]);
  EXPECT_EQ(boyutlar, (std::vector<int>{16, 24, 32, 48, 64, 256}));
  // The manifest: DPI per monitor, common controls 6, UTF-8 as the code page.
  HRSRC bildirim = FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(bildirim, nullptr);
  const std::string metin(static_cast<const char*>(LockResource(LoadResource(m, bildirim))),
                          SizeofResource(m, bildirim));
  for (const char* parca : {"PerMonitorV2", "Microsoft.Windows.Common-Controls", "6.0.0.0",
                            "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/"
                            "WindowsSettings\">UTF-8</activeCodePage>"}) {
    EXPECT_NE(metin.find(parca), std::string::npos) << parca;
  }
  FreeLibrary(m);

  // The loader the program loads ships beside it.
  EXPECT_NE(GetFileAttributesW((yol.substr(0, yol.rfind(L'/')) + L"/WebView2Loader.dll").c_str()),
            INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace velmora::kabuk
