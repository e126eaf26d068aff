#pragma once
// State of the GTK shell shared by its implementation files. Everything
// here belongs to the main thread unless a member says otherwise.
#include <webkit/webkit.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kabuk/cerez_kutusu.h"
#include "kabuk/gnesne_linux.h"
#include "kabuk/gtk_kabuk_linux.h"
#include "temel/kilit.h"

namespace velmora::kabuk {

// A request body kept for the next navigation to `adres`, in whichever
// window it happens (a form may target another window or a frame): a form
// upload the page script encoded, or a 307/308 that keeps its body.
struct BekletilenGovde {
  std::string adres;
  std::string yontem;
  std::string icerik_turu;
  std::string govde;
  std::int64_t son = 0;  // ms; unused after this it is dropped
};

// One window; lives as long as its web view.
struct PencereKaydi {
  std::weak_ptr<GtkKabuk::Ic> ic;  // a web view may outlive the shell
  std::string etiket;
  GtkWindow* pencere = nullptr;      // owned by the application
  WebKitWebView* gorunum = nullptr;  // owned by `pencere`
  GezinmeKarari gezinme_karari;
  YeniPencereKarari yeni_pencere_karari;
  std::optional<int> x, y;
  bool acilir = false;  // opened by a page: shown at ready-to-show

  std::string bekleyen_gezinme;    // the last allowed navigation, without fragment
  std::string yonlendirme_hedefi;  // where the last navigation redirect points
  int yonlendirme_sayisi = 0;
};

struct GtkKabuk::Ic {
  std::weak_ptr<Ic> ben;
  std::string kimlik = "com.quorin.velmora";
  std::function<Sonuc<void>()> kanca;
  std::vector<std::pair<std::string, SemaIsleyici>> semalar;  // fixed before calistir()
  int cikis_kodu = 0;

  GtkApplication* uygulama = nullptr;  // alive during calistir()
  GNesne<WebKitWebContext> baglam;
  GNesne<WebKitNetworkSession> oturum;
  std::optional<std::filesystem::path> profil;  // the shell's folder in the data folder
  CerezKutusu cerezler;
  std::string kabul_dili;
  std::vector<PencereKaydi*> pencereler;
  std::vector<BekletilenGovde> bekletilenler;  // oldest first
  // The program's document-start script (may be empty); set from any thread,
  // read by new windows at once.
  Kilit belge_mu;
  std::string belge_betigi GUARDED_BY(belge_mu);
  std::string belge_betigi_al() EXCLUDES(belge_mu) {
    KilitTut k(belge_mu);
    return belge_betigi;
  }

  // Keeps `g` for its navigation, dropping expired ones and the oldest
  // beyond the limits.
  void beklet(BekletilenGovde g);
  // The body prepared for a navigation to `adres`, taken out.
  std::optional<BekletilenGovde> bekletileni_al(const std::string& adres);

  const SemaIsleyici* isleyici(const std::string& sema) const;
  void profili_hazirla();
  void cerezleri_kaydet();
};

// Any thread: runs `is` on the main thread later, if the shell still lives.
void ana_izlege_gonder(std::weak_ptr<GtkKabuk::Ic> ic, std::function<void(GtkKabuk::Ic&)> is);

// The scheme callback; `veri` is a heap std::weak_ptr<GtkKabuk::Ic>.
void sema_istegi_geldi(WebKitURISchemeRequest* istek, gpointer veri);

// The script added to every page of the program's scheme.
const char* sayfa_yamasi();

// Puts the shell's page script and the program's document-start script into
// `icerik`, replacing whatever it held.
void betikleri_yukle(WebKitUserContentManager* icerik, const std::string& belge_betigi);

std::int64_t simdi_ms();

}  // namespace velmora::kabuk
