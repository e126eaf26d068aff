/*
 * Runs the shell on GTK and WebKitGTK: GApplication signals start it, and each web view carries a
 * heap record that its signal callbacks look up. Schemes and the start hook are recorded first;
 * calistir() then registers the schemes at startup and runs the hook at activation, and from then
 * on windows can be made. Calls from other threads are wrapped as tasks on the main loop, which
 * reach the shared state through a weak pointer and are dropped once the shell is gone. The window
 * list holds plain pointers, kept valid because a record removes itself from the list when its
 * view lets go of it.
 */
#include "kabuk/gtk_kabuk_linux.h"

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <system_error>

#include "kabuk/dil.h"
#include "kabuk/gtk_ic_linux.h"
#include "kabuk/sayfa_yamasi.h"
#include "temel/klasor.h"

namespace velmora::kabuk {

// Even a caller already on the main thread gets its work run later, not inside this call. The task
// sits in the default main context until the loop turns, and exceptions from `is` are swallowed.
void ana_izlege_gonder(std::weak_ptr<GtkKabuk::Ic> ic, std::function<void(GtkKabuk::Ic&)> is) {
  struct Gorev {
    std::weak_ptr<GtkKabuk::Ic> ic;
    std::function<void(GtkKabuk::Ic&)> is;
    // GLib hands the task to the GTK thread under its own locks, which the
    // thread sanitizer cannot see; this release/acquire pair shows it the
    // hand-off it would otherwise report as a race.
    std::atomic<bool> verildi{false};
  };
  auto* g = new Gorev{std::move(ic), std::move(is)};
  g->verildi.store(true, std::memory_order_release);
  // GLib owns the task from here: the last argument deletes it after its single run, and also if
  // the source is removed unrun.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        auto* gorev = static_cast<Gorev*>(p);
        (void)gorev->verildi.load(std::memory_order_acquire);
        // The locked pointer holds the shell's state for the whole call, so `is` may use the
        // reference until it returns.
        if (auto ic_ = gorev->ic.lock()) {
          try {
            gorev->is(*ic_);
          } catch (...) {
            // Nothing may unwind into the main loop.
          }
        }
        return G_SOURCE_REMOVE;
      },
      g, [](gpointer p) { delete static_cast<Gorev*>(p); });
}

namespace {

// Null for a view that has no record attached. The view owns the record, so the pointer must not
// be kept beyond the view's life.
PencereKaydi* kaydi(WebKitWebView* v) {
  return static_cast<PencereKaydi*>(g_object_get_data(G_OBJECT(v), "velmora-pencere"));
}

// Without a window manager's help GTK 4 cannot place a window; on X11 the
// window is moved directly. Elsewhere the desktop places it.
void konumla(GtkWindow* w, int x, int y) {
  // There is no surface before the window is realized, so a call before gtk_window_present would
  // do nothing.
  GdkSurface* s = gtk_native_get_surface(GTK_NATIVE(w));
  if (s == nullptr || !GDK_IS_X11_SURFACE(s)) return;
  Display* d = GDK_SURFACE_XDISPLAY(s);
  XMoveWindow(d, gdk_x11_surface_get_xid(s), x, y);
  // Xlib buffers requests; without the flush the move could wait until something else is sent.
  XFlush(d);
}

// A single given coordinate is enough to place the window, with the other taken as 0: x = 40 and
// no y moves it to 40, 0. With neither, the desktop's placement stays. A given 0 counts as given.
void goster(PencereKaydi* k) {
  gtk_window_present(k->pencere);
  if (k->x || k->y) konumla(k->pencere, k->x.value_or(0), k->y.value_or(0));
}

// TRUE tells WebKit that the decision was made here, FALSE leaves it to WebKit's default handling.
// Only navigation actions are judged; new-window actions and responses pass through.
gboolean politika(WebKitWebView* v, WebKitPolicyDecision* karar, WebKitPolicyDecisionType tur,
                  gpointer) {
  if (tur != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  PencereKaydi* k = kaydi(v);
  if (k == nullptr) return FALSE;
  auto* eylem = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(karar));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(eylem));
  bool izin = false;
  // No callback means every navigation is allowed, while a callback that throws refuses. The
  // exception has to end here, since the caller is C code.
  try {
    izin = k->gezinme_karari ? k->gezinme_karari(uri ? uri : "") : true;
  } catch (...) {
    izin = false;
  }
  if (!izin) {
    webkit_policy_decision_ignore(karar);
    return TRUE;
  }
  // The address is noted before the navigation is let go, so it is in place when the load's first
  // request comes; yukleme_degisti ends the note.
  SemaYolu::gezinme_basladi(*k->gezinme, uri ? uri : "");
  webkit_policy_decision_use(karar);
  return TRUE;
}

// Returning null refuses the window. The opener travels in `o.acan`, so that the callback can hand
// it on to pencere_olustur, because WebKit accepts only a view related to the opener. Size and
// position stay empty here and are applied in gosterime_hazir.
GtkWidget* yeni_gorunum(WebKitWebView* v, WebKitNavigationAction* eylem, gpointer) {
  PencereKaydi* k = kaydi(v);
  if (k == nullptr || !k->yeni_pencere_karari) return nullptr;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(eylem));
  PencereOzellikleri o;
  o.acan = v;
  try {
    auto p = k->yeni_pencere_karari(uri ? uri : "", o);
    if (!p || p->ham == nullptr) return nullptr;
    return GTK_WIDGET(p->ham);
  } catch (...) {
    return nullptr;
  }
}

// The geometry a page asked for is known only now.
void gosterime_hazir(WebKitWebView* v, gpointer) {
  PencereKaydi* k = kaydi(v);
  if (k == nullptr) return;
  GdkRectangle g{0, 0, 0, 0};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(v), &g);
  int genislik = 0, yukseklik = 0;
  // Each missing dimension falls back to the window's own default: with 800 x 600 set and a page
  // asking only for width 500, the result is 500 x 600.
  gtk_window_get_default_size(k->pencere, &genislik, &yukseklik);
  if (g.width > 0) genislik = g.width;
  if (g.height > 0) yukseklik = g.height;
  gtk_window_set_default_size(k->pencere, genislik, yukseklik);
  // WebKit reports an absent position as 0, 0; a page asking for exactly
  // that gets the desktop's placement.
  if (g.x != 0 || g.y != 0) {
    // One non-zero coordinate stores both, so a request for 0, 120 really goes to the left edge.
    k->x = g.x;
    k->y = g.y;
  }
  goster(k);
}

// A navigation that ended without asking the scheme (a fragment, a refusal
// further on) must not leave its address marked as a pending document.
void yukleme_degisti(WebKitWebView* v, WebKitLoadEvent olay, gpointer) {
  // This event also follows a failed load, so the mark is cleared in that case too.
  if (olay != WEBKIT_LOAD_FINISHED) return;
  if (PencereKaydi* k = kaydi(v)) SemaYolu::yukleme_bitti(*k->gezinme);
}

void kapat_istendi(WebKitWebView* v, gpointer) {
  // Destroying the window can release the view and with it `k`, so nothing may use the record
  // after this.
  if (PencereKaydi* k = kaydi(v)) gtk_window_destroy(k->pencere);
}

// Runs as the destroy notify of the view's data, which makes it the one place that frees a record.
// Erasing it from the list first keeps loops over the windows from meeting a dead pointer.
void kaydi_sil(gpointer p) {
  auto* k = static_cast<PencereKaydi*>(p);
  if (auto ic = k->ic.lock()) {
    auto& l = ic->pencereler;
    l.erase(std::remove(l.begin(), l.end(), k), l.end());
  }
  delete k;
}

void baslat_sinyali(GApplication*, gpointer veri) {
  auto* ic = static_cast<GtkKabuk::Ic*>(veri);
  ic->baglam = GNesne<WebKitWebContext>::sahiplen(webkit_web_context_new());
  // Secure like https, so pages get a secure context. Never local: that
  // breaks same-origin fetch.
  auto* guvenlik = webkit_web_context_get_security_manager(ic->baglam.get());
  for (const auto& sema : ic->semalar) {
    webkit_security_manager_register_uri_scheme_as_secure(guvenlik, sema.c_str());
    // Every scheme gets a weak pointer of its own, because each registration deletes its own user
    // data.
    webkit_web_context_register_uri_scheme(
        ic->baglam.get(), sema.c_str(), sema_istegi_geldi, new std::weak_ptr<GtkKabuk::Ic>(ic->ben),
        [](gpointer p) { delete static_cast<std::weak_ptr<GtkKabuk::Ic>*>(p); });
  }
  gtk_window_set_default_icon_name(ic->kimlik.c_str());
}

void etkinlestir_sinyali(GApplication* uygulama, gpointer veri) {
  auto* ic = static_cast<GtkKabuk::Ic*>(veri);
  if (!ic->kanca) return;
  // Activation can be signalled more than once; taking the hook out before the call keeps it to a
  // single run. A moved-from std::function has an unspecified value, hence the explicit null.
  auto kanca = std::move(ic->kanca);
  ic->kanca = nullptr;
  // Starts as an error, so a hook that throws counts as failed.
  Sonuc<void> s = hata(Hata::Tur::Kabuk, "başlangıç yordamı çalışmadı");
  try {
    s = kanca();
  } catch (...) {
  }
  if (!s) {
    ic->cikis_kodu = 1;
    // Iterates over a copy, since destroying a window can erase its record from the list during
    // the loop.
    for (auto* k : std::vector<PencereKaydi*>(ic->pencereler)) gtk_window_destroy(k->pencere);
    g_application_quit(uygulama);
  }
}

}  // namespace

// The first window triggers this, and later calls return at once because the session is set.
// Without a data folder, or when a directory cannot be made, the session is ephemeral, `profil`
// stays empty and no cookie file is named.
void GtkKabuk::Ic::profili_hazirla() {
  if (oturum) return;
  auto klasor = velmora::veri_klasoru();
  std::error_code ec;
  if (klasor) {
    profil = *klasor / "kabuk";
    std::filesystem::create_directories(*profil / "veri", ec);
    // Skipped after a failure, because a successful second call would clear `ec` and hide the
    // first error.
    if (!ec) std::filesystem::create_directories(*profil / "onbellek", ec);
    if (ec) profil.reset();
  }
  if (profil) {
    oturum = GNesne<WebKitNetworkSession>::sahiplen(
        webkit_network_session_new((*profil / "veri").c_str(), (*profil / "onbellek").c_str()));
    sema_yolu->cerez_dosyasi(*profil / "cerezler.json");
  } else {
    oturum = GNesne<WebKitNetworkSession>::sahiplen(webkit_network_session_new_ephemeral());
  }
}

GtkKabuk::GtkKabuk() : ic_(std::make_shared<Ic>()) {
  ic_->ben = ic_;
  std::vector<std::string> adlar;
  for (const char* const* a = g_get_language_names(); a && *a; ++a) adlar.emplace_back(*a);
  SemaYolu::Ayar ayar;
  ayar.kabul_dili = kabul_dili(adlar);
  // The state owns the scheme path, so a strong pointer captured here would form a cycle and
  // neither would be freed.
  ayar.ana_izlek = [w = std::weak_ptr<Ic>(ic_)](std::function<void()> is) {
    ana_izlege_gonder(w, [is = std::move(is)](Ic&) { is(); });
  };
  ic_->sema_yolu = SemaYolu::olustur(std::move(ayar));
}

GtkKabuk::~GtkKabuk() = default;

Sonuc<void> GtkKabuk::hazirla(const Urun& urun) {
  // GApplication refuses an invalid id, so it is checked before calistir() needs it; on error the
  // earlier id stays.
  if (!g_application_id_is_valid(urun.kimlik.c_str())) {
    return hata(Hata::Tur::Gecersiz, "geçersiz uygulama kimliği: " + urun.kimlik);
  }
  ic_->kimlik = urun.kimlik;
  return {};
}

void GtkKabuk::sema_kaydet(std::string sema, SemaIsleyici isleyici) {
  // The name is copied here because the next line moves it away. The list is read only in the
  // startup signal, so a scheme added after that is not registered with WebKit.
  ic_->semalar.push_back(sema);
  ic_->sema_yolu->isleyici_ekle(std::move(sema), std::move(isleyici));
}

void GtkKabuk::baslangic_kaydet(std::function<Sonuc<void>()> kanca) {
  ic_->kanca = std::move(kanca);
}

int GtkKabuk::calistir() {
  if (g_get_prgname() == nullptr) g_set_prgname(ic_->kimlik.c_str());
  // Every start is a process of its own, as on the other platform.
  GtkApplication* uygulama = gtk_application_new(ic_->kimlik.c_str(), G_APPLICATION_NON_UNIQUE);
  ic_->uygulama = uygulama;
  g_signal_connect(uygulama, "startup", G_CALLBACK(baslat_sinyali), ic_.get());
  g_signal_connect(uygulama, "activate", G_CALLBACK(etkinlestir_sinyali), ic_.get());
  const int durum = g_application_run(G_APPLICATION(uygulama), 0, nullptr);
  // Work still queued is destroyed unrun, and work posted later is dropped.
  ic_->dongu->durdur();
  // From here pencere_olustur reports an error and a late bitir() task skips the quit.
  ic_->uygulama = nullptr;
  g_object_unref(uygulama);
  // A failed hook ends the loop through g_application_quit, which by itself gives status 0; the
  // stored 1 therefore goes first.
  return ic_->cikis_kodu != 0 ? ic_->cikis_kodu : durum;
}

Sonuc<Pencere> GtkKabuk::pencere_olustur(PencereTanimi tanim) {
  Ic& ic = *ic_;
  if (ic.uygulama == nullptr || !ic.baglam) return hata(Hata::Tur::Kabuk, "kabuk çalışmıyor");
  // The type check reads the object behind the pointer, so a non-null `acan` must still be alive.
  if (tanim.acan != nullptr && !WEBKIT_IS_WEB_VIEW(tanim.acan)) {
    return hata(Hata::Tur::Gecersiz, "açan pencere bir web görünümü değil");
  }
  ic.profili_hazirla();

  auto ayarlar = GNesne<WebKitSettings>::sahiplen(webkit_settings_new());
  // Null selects WebKit's own user agent; an empty string in the definition means that.
  webkit_settings_set_user_agent(
      ayarlar.get(), tanim.kullanici_ajani.empty() ? nullptr : tanim.kullanici_ajani.c_str());
  // Lets scripts open windows without a user gesture, so the choice falls to yeni_pencere_karari.
  webkit_settings_set_javascript_can_open_windows_automatically(ayarlar.get(), TRUE);
  auto icerik = GNesne<WebKitUserContentManager>::sahiplen(webkit_user_content_manager_new());
  betikleri_yukle(icerik.get(), ic.belge_betigi_al());

  GtkWidget* gorunum = nullptr;
  if (tanim.acan != nullptr) {
    // A page's window: it must be related to its opener to take the page's
    // request, and gets the opener's kind of settings (user agent above).
    gorunum =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", tanim.acan, "settings",
                                ayarlar.get(), "user-content-manager", icerik.get(), nullptr));
  } else {
    // The context, session, related view and content manager can be set only at construction, so
    // they are all passed here and not by later setters.
    gorunum = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ic.baglam.get(),
                                      "network-session", ic.oturum.get(), "settings", ayarlar.get(),
                                      "user-content-manager", icerik.get(), nullptr));
  }
  if (gorunum == nullptr) return hata(Hata::Tur::Kabuk, "web görünümü oluşturulamadı");

  // Belonging to the application is what keeps calistir() running: it returns after the last such
  // window is gone.
  auto* pencere = GTK_WINDOW(gtk_application_window_new(ic.uygulama));
  gtk_window_set_title(pencere, tanim.baslik.c_str());
  gtk_window_set_default_size(pencere, tanim.genislik, tanim.yukseklik);
  if (tanim.tam_ekran) gtk_window_fullscreen(pencere);
  // -1 means no minimum in that direction.
  gtk_widget_set_size_request(gorunum, tanim.en_az_genislik.value_or(-1),
                              tanim.en_az_yukseklik.value_or(-1));
  gtk_window_set_child(pencere, gorunum);

  auto* k = new PencereKaydi;
  k->ic = ic.ben;
  k->etiket = tanim.etiket;
  k->pencere = pencere;
  k->gorunum = WEBKIT_WEB_VIEW(gorunum);
  k->gezinme_karari = std::move(tanim.gezinme_karari);
  k->yeni_pencere_karari = std::move(tanim.yeni_pencere_karari);
  k->x = tanim.x;
  k->y = tanim.y;
  k->acilir = tanim.acan != nullptr;
  ic.pencereler.push_back(k);
  // From here the view owns the record. It is attached before the signals are connected and the
  // load begins, so the callbacks find it.
  g_object_set_data_full(G_OBJECT(gorunum), "velmora-pencere", k, kaydi_sil);

  g_signal_connect(gorunum, "decide-policy", G_CALLBACK(politika), nullptr);
  g_signal_connect(gorunum, "create", G_CALLBACK(yeni_gorunum), nullptr);
  g_signal_connect(gorunum, "ready-to-show", G_CALLBACK(gosterime_hazir), nullptr);
  g_signal_connect(gorunum, "close", G_CALLBACK(kapat_istendi), nullptr);
  g_signal_connect(gorunum, "load-changed", G_CALLBACK(yukleme_degisti), nullptr);

  // A page's window is neither shown nor loaded here: gosterime_hazir shows it, and WebKit loads
  // the page's request into it.
  if (!k->acilir) {
    // Shown before the load starts: starting the load first launches the
    // web processes, and realizing the view then waits for them, so the
    // window would appear a few hundred milliseconds later.
    goster(k);
    webkit_web_view_load_uri(k->gorunum, tanim.adres.c_str());
  }
  return Pencere{tanim.etiket, gorunum};
}

// The windows are those open when the task runs, not when the call is made. No callback is passed,
// so results and script errors are dropped.
void GtkKabuk::betik_hepsinde(std::string betik) {
  ana_izlege_gonder(ic_, [betik = std::move(betik)](Ic& ic) {
    for (auto* k : ic.pencereler) {
      webkit_web_view_evaluate_javascript(k->gorunum, betik.c_str(),
                                          static_cast<gssize>(betik.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    }
  });
}

void betikleri_yukle(WebKitUserContentManager* icerik, const std::string& belge_betigi) {
  // This removes the page patch as well, so every call must add both scripts again.
  webkit_user_content_manager_remove_all_scripts(icerik);
  static const std::string yama = sayfa_yamasi("velmora://localhost");
  // Scripts run in the order they are added, so the patch is in place before the program's script.
  for (const char* metin : {yama.c_str(), belge_betigi.c_str()}) {
    if (*metin == '\0') continue;
    auto* betik =
        webkit_user_script_new(metin, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(icerik, betik);
    // The manager holds its own reference, so ours is released.
    webkit_user_script_unref(betik);
  }
}

void GtkKabuk::belge_betigi(std::string betik) {
  {
    KilitTut k(ic_->belge_mu);
    ic_->belge_betigi = std::move(betik);
  }
  // Windows created from now on read it at once; open ones get it on the
  // main thread, each with the value that is newest by then.
  ana_izlege_gonder(ic_, [](Ic& ic) {
    // Two quick calls with A and then B queue two tasks, and if both run after the second store,
    // both install B. Working on a copy keeps the lock from being held during WebKit calls.
    const std::string guncel = ic.belge_betigi_al();
    for (auto* k : ic.pencereler) {
      betikleri_yukle(webkit_web_view_get_user_content_manager(k->gorunum), guncel);
    }
  });
}

void GtkKabuk::disarida_ac(std::string adres) {
  ana_izlege_gonder(ic_, [adres = std::move(adres)](Ic&) {
    // The address is one argument of the handler's command line; no shell
    // ever sees it. A failure is ignored, as the navigation is refused anyway.
    g_app_info_launch_default_for_uri_async(
        adres.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* r, gpointer) {
          GHata h;
          // Finishing collects the launch error into `h`, which frees it.
          g_app_info_launch_default_for_uri_finish(r, h.adres());
        },
        nullptr);
  });
}

std::optional<std::filesystem::path> GtkKabuk::veri_klasoru() {
  // The qualified name matters: plain veri_klasoru() would find this member and recurse without
  // end.
  return velmora::veri_klasoru();
}

std::shared_ptr<Dongu> GtkKabuk::dongu() {
  return ic_->dongu;
}

void GtkKabuk::ana_izlekte(std::function<void()> is) {
  ana_izlege_gonder(ic_, [is = std::move(is)](Ic&) { is(); });
}

void GtkKabuk::bitir() {
  ana_izlege_gonder(ic_, [](Ic& ic) {
    // A copy again, as closing windows shortens the list.
    for (auto* k : std::vector<PencereKaydi*>(ic.pencereler)) gtk_window_destroy(k->pencere);
    if (ic.uygulama) g_application_quit(G_APPLICATION(ic.uygulama));
  });
}

std::vector<std::string> GtkKabuk::pencere_etiketleri() const {
  std::vector<std::string> r;
  // Records are appended on creation and std::remove keeps the order of the rest: closing B of A,
  // B, C leaves A, C. The list has no lock.
  for (auto* k : ic_->pencereler) r.push_back(k->etiket);
  return r;
}

}  // namespace velmora::kabuk
