#pragma once
// The shell on Win32 and WebView2. Pages live at http://velmora.localhost;
// every request there is intercepted and goes along the scheme path
// (sema_yolu.h) to the program's handler of "velmora".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kabuk/com_windows.h"
#include "kabuk/kabuk.h"

namespace velmora::kabuk {

// The two calls of WebView2Loader.dll: the seam that tests replace with a
// fake engine.
struct WebView2Motoru {
  std::function<HRESULT(PCWSTR kullanici_klasoru,
                        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* bitince)>
      ortam_olustur;
  std::function<HRESULT(LPWSTR* surum)> surum_al;
};

// WebView2Loader.dll from the program's own folder (LoadLibraryW and
// GetProcAddress; the SDK's static loader is for another compiler).
Sonuc<WebView2Motoru> webview2_yukle();

class WebView2Kabuk final : public Kabuk {
 public:
  struct Secenekler {
    std::function<Sonuc<WebView2Motoru>()> motor = webview2_yukle;
    // Tells the user why no window can open (a message box).
    std::function<void(const std::wstring& metin)> mesaj;
    // Hands an address to the desktop (ShellExecuteW on a thread of its own).
    std::function<void(const std::string& adres)> dis_acici;
  };

  WebView2Kabuk();
  explicit WebView2Kabuk(Secenekler secenekler);
  ~WebView2Kabuk() override;
  WebView2Kabuk(const WebView2Kabuk&) = delete;
  WebView2Kabuk& operator=(const WebView2Kabuk&) = delete;

  Sonuc<void> hazirla(const Urun& urun) override;
  void sema_kaydet(std::string sema, SemaIsleyici isleyici) override;
  void baslangic_kaydet(std::function<Sonuc<void>()> kanca) override;
  int calistir() override;
  Sonuc<Pencere> pencere_olustur(PencereTanimi tanim) override;
  void betik_hepsinde(std::string betik) override;
  void belge_betigi(std::string betik) override;
  void disarida_ac(std::string adres) override;
  std::optional<std::filesystem::path> veri_klasoru() override;
  // Main thread, from the start-up hook on: the message loop's Dongu.
  std::shared_ptr<Dongu> dongu() override;

  // Any thread: runs `is` on the main thread later, while the loop runs.
  void ana_izlekte(std::function<void()> is);
  // Main thread: the labels of the open windows, oldest first, and a
  // window's handle.
  std::vector<std::string> pencere_etiketleri() const;
  HWND pencere_tutamagi(const std::string& etiket) const;

  struct Ic;

 private:
  std::shared_ptr<Ic> ic_;
};

// The text the user sees when WebView2 cannot run.
std::wstring webview2_yok_metni();

}  // namespace velmora::kabuk
