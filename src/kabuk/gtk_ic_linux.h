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

#include "kabuk/glib_dongusu_linux.h"
#include "kabuk/gnesne_linux.h"
#include "kabuk/gtk_kabuk_linux.h"
#include "kabuk/sema_yolu.h"
#include "temel/kilit.h"

namespace velmora::kabuk {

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

  // What the scheme path keeps for this window; requests hold it weakly.
  std::shared_ptr<GezinmeDurumu> gezinme = std::make_shared<GezinmeDurumu>();
};

struct GtkKabuk::Ic {
  std::weak_ptr<Ic> ben;
  std::string kimlik = "com.quorin.velmora";
  std::function<Sonuc<void>()> kanca;
  std::vector<std::string> semalar;  // fixed before calistir()
  std::shared_ptr<SemaYolu> sema_yolu;
  // The main loop for the program's work; stopped when calistir() ends.
  std::shared_ptr<GlibDongusu> dongu = GlibDongusu::olustur();
  int cikis_kodu = 0;

  GtkApplication* uygulama = nullptr;  // alive during calistir()
  GNesne<WebKitWebContext> baglam;
  GNesne<WebKitNetworkSession> oturum;
  std::optional<std::filesystem::path> profil;  // the shell's folder in the data folder
  std::vector<PencereKaydi*> pencereler;
  // The program's document-start script (may be empty); set from any thread,
  // read by new windows at once.
  Kilit belge_mu;
  std::string belge_betigi GUARDED_BY(belge_mu);
  std::string belge_betigi_al() EXCLUDES(belge_mu) {
    KilitTut k(belge_mu);
    return belge_betigi;
  }

  void profili_hazirla();
};

// Any thread: runs `is` on the main thread later, if the shell still lives.
void ana_izlege_gonder(std::weak_ptr<GtkKabuk::Ic> ic, std::function<void(GtkKabuk::Ic&)> is);

// The scheme callback; `veri` is a heap std::weak_ptr<GtkKabuk::Ic>.
void sema_istegi_geldi(WebKitURISchemeRequest* istek, gpointer veri);

// Puts the shell's page script and the program's document-start script into
// `icerik`, replacing whatever it held.
void betikleri_yukle(WebKitUserContentManager* icerik, const std::string& belge_betigi);

}  // namespace velmora::kabuk
