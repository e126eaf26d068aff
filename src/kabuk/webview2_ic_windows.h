#pragma once
// State of the WebView2 shell shared by its implementation files. Main
// thread only unless a member says otherwise.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kabuk/mesaj_dongusu_windows.h"
#include "kabuk/sema_yolu.h"
#include "kabuk/webview2_kabuk_windows.h"
#include "temel/kilit.h"

namespace velmora::kabuk {

// A page's new-window request, while its rule runs: PencereOzellikleri::acan
// points at it.
struct YeniPencereIstegi {
  Com<ICoreWebView2NewWindowRequestedEventArgs> olay;
  Com<ICoreWebView2Deferral> erteleme;
};

// One window; lives from CreateWindowExW to WM_NCDESTROY.
struct W2Pencere {
  std::string etiket;
  HWND hwnd = nullptr;
  std::string adres;  // the first address (the page's form); empty for a page's window
  std::string kullanici_ajani;
  Com<ICoreWebView2Controller> denetleyici;
  Com<ICoreWebView2> gorunum;
  GezinmeKarari gezinme_karari;
  YeniPencereKarari yeni_pencere_karari;
  std::shared_ptr<GezinmeDurumu> gezinme = std::make_shared<GezinmeDurumu>();
  std::optional<int> en_az_genislik, en_az_yukseklik;  // logical pixels
  std::optional<YeniPencereIstegi> yeni;  // a page's window: the request it answers
  std::wstring belge_betigi_kimligi;
  bool denetleyici_istendi = false;
};

struct WebView2Kabuk::Ic {
  std::weak_ptr<Ic> ben;
  Secenekler secenekler;
  std::string kimlik = "com.quorin.velmora";
  std::function<Sonuc<void>()> kanca;
  std::shared_ptr<SemaYolu> sema_yolu;
  // The main thread's loop, while calistir() runs: the program's work and
  // what other threads post to the main thread (ana_izlege_gonder). Made
  // before the start-up hook asks for it, stopped when the message loop
  // ends; read from any thread.
  Kilit dongu_mu;
  std::shared_ptr<MesajDongusu> dongu GUARDED_BY(dongu_mu);
  std::shared_ptr<MesajDongusu> dongu_al() EXCLUDES(dongu_mu) {
    KilitTut k(dongu_mu);
    return dongu;
  }
  int cikis_kodu = 0;
  bool dongude = false;

  std::optional<WebView2Motoru> motor;
  Com<ICoreWebView2Environment> ortam;
  bool ortam_istendi = false;
  bool bozuldu = false;  // the engine failed: the user was told, the loop ends
  std::vector<std::unique_ptr<W2Pencere>> pencereler;  // oldest first

  Kilit belge_mu;
  std::string belge_betigi GUARDED_BY(belge_mu);
  std::string belge_betigi_al() EXCLUDES(belge_mu) {
    KilitTut k(belge_mu);
    return belge_betigi;
  }

  W2Pencere* pencere(HWND h);
  W2Pencere* pencere(ICoreWebView2* g);
  // The engine cannot serve: one log line, the message, and the loop ends
  // with a non-zero code.
  void motor_bozuk(const std::string& gunluk_satiri);
  void denetleyicileri_iste();
  void denetleyici_geldi(HWND hwnd, HRESULT hr, ICoreWebView2Controller* d);
  void gorunumu_kur(W2Pencere& p);
  void boyutla(W2Pencere& p);
};

// Any thread: runs `is` on the main thread, unless the loop has gone.
void ana_izlege_gonder(const std::weak_ptr<WebView2Kabuk::Ic>& ic, std::function<void()> is);

// Registers the scheme's request filter and handler on a web view.
void sema_baglat(WebView2Kabuk::Ic& ic, W2Pencere& p);

}  // namespace velmora::kabuk
