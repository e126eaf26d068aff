// The scheme handler's plumbing: a request of a web view becomes a
// SemaIstegi for the program's handler, and its answer goes back on the main
// thread. On the way the shell does for the pages what the web view does not
// do for a custom scheme: cookies, redirects, accept-language.
#include <libsoup/soup.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "kabuk/gtk_ic_linux.h"
#include "kabuk/yonlendirme.h"
#include "temel/metin.h"

namespace velmora::kabuk {
namespace {

constexpr std::size_t EN_BUYUK_GOVDE = 64u << 20;
constexpr const char* KABUK_YOLU = "/__kabuk/";
constexpr std::size_t EN_COK_BEKLETILEN = 8;
constexpr std::int64_t BEKLETME_MS = 30'000;  // a prepared body waits this long for its navigation
// The final address of an answer reached through redirects, for the page
// script (the web view keeps showing the first one); only the shell sets it.
constexpr const char* SON_ADRES = "x-velmora-son-adres";
// Sent by the page script for redirect: "manual" and "error": the redirect
// goes back to the page unfollowed. Never reaches the handler.
constexpr const char* YONLENDIRME = "x-velmora-yonlendirme";

// A weak reference to the requesting web view; cleared when it goes away.
class ZayifGorunum {
 public:
  explicit ZayifGorunum(WebKitWebView* v) { g_weak_ref_init(&r_, v); }
  ~ZayifGorunum() { g_weak_ref_clear(&r_); }
  ZayifGorunum(const ZayifGorunum&) = delete;
  ZayifGorunum& operator=(const ZayifGorunum&) = delete;
  GNesne<WebKitWebView> al() {
    return GNesne<WebKitWebView>::sahiplen(static_cast<WebKitWebView*>(g_weak_ref_get(&r_)));
  }

 private:
  GWeakRef r_;
};

// One request of a web view, from its arrival to its answer. Main thread.
struct Bekleyen {
  explicit Bekleyen(WebKitURISchemeRequest* i)
      : istek(GNesne<WebKitURISchemeRequest>::paylas(i)),
        gorunum(webkit_uri_scheme_request_get_web_view(i)) {}
  GNesne<WebKitURISchemeRequest> istek;
  ZayifGorunum gorunum;
  std::string sema;
  SemaIstegi kopya;  // what went to the handler, for following a redirect
  bool belge = false;
  bool elle = false;  // the page follows no redirect itself
  int atlama = 0;
};

struct AdresBilgisi {
  std::string sema, konak, yol, sorgu;
};

std::optional<AdresBilgisi> adres_bilgisi(const std::string& uri) {
  GUri* u = g_uri_parse(uri.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (u == nullptr) return std::nullopt;
  AdresBilgisi a;
  a.sema = g_uri_get_scheme(u) ? g_uri_get_scheme(u) : "";
  a.konak = g_uri_get_host(u) ? g_uri_get_host(u) : "";
  a.yol = g_uri_get_path(u) ? g_uri_get_path(u) : "";
  a.sorgu = g_uri_get_query(u) ? g_uri_get_query(u) : "";
  g_uri_unref(u);
  a.sema = ascii_kucuk(a.sema);
  a.konak = ascii_kucuk(a.konak);
  if (a.yol.empty()) a.yol = "/";
  return a;
}

// The cookie store belongs to the pages of velmora://localhost.
bool cerezli(const AdresBilgisi& a) {
  return a.sema == "velmora" && a.konak == "localhost";
}

std::optional<std::string> sorgu_degeri(const std::string& sorgu, const char* ad) {
  GHashTable* t = g_uri_parse_params(sorgu.c_str(), -1, "&", G_URI_PARAMS_NONE, nullptr);
  if (t == nullptr) return std::nullopt;
  std::optional<std::string> r;
  if (auto* d = static_cast<const char*>(g_hash_table_lookup(t, ad))) r = d;
  g_hash_table_unref(t);
  return r;
}

const std::string* baslik_bul(const std::vector<Baslik>& b, const char* ad) {
  for (const auto& [a, d] : b) {
    if (a == ad) return &d;
  }
  return nullptr;
}

void baslik_sil(std::vector<Baslik>& b, const char* ad) {
  std::erase_if(b, [ad](const Baslik& x) { return x.first == ad; });
}

// The whole body; nothing when it is larger than the limit.
std::optional<std::string> govde_oku(WebKitURISchemeRequest* i) {
  std::string govde;
  GInputStream* akis = webkit_uri_scheme_request_get_http_body(i);
  if (akis == nullptr) return govde;
  auto sahip = GNesne<GInputStream>::sahiplen(akis);
  char tampon[64 * 1024];
  for (;;) {
    GHata h;
    const gssize n = g_input_stream_read(akis, tampon, sizeof tampon, nullptr, h.adres());
    if (n <= 0) break;
    if (govde.size() + static_cast<std::size_t>(n) > EN_BUYUK_GOVDE) return std::nullopt;
    govde.append(tampon, static_cast<std::size_t>(n));
  }
  return govde;
}

void yanit_ver(Bekleyen& b, SemaYaniti y) {
  const auto uzunluk = static_cast<gint64>(y.govde.size());
  auto* govde = new std::string(std::move(y.govde));
  GBytes* bayt = g_bytes_new_with_free_func(
      govde->data(), govde->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, govde);
  auto akis = GNesne<GInputStream>::sahiplen(g_memory_input_stream_new_from_bytes(bayt));
  g_bytes_unref(bayt);
  auto cevap = GNesne<WebKitURISchemeResponse>::sahiplen(
      webkit_uri_scheme_response_new(akis.get(), uzunluk));
  webkit_uri_scheme_response_set_status(cevap.get(), y.durum, nullptr);
  SoupMessageHeaders* basliklar = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  const std::string* tur = nullptr;
  for (const auto& [ad, deger] : y.basliklar) {
    // The store above keeps the cookies; the body's own length is the truth.
    if (ad == "set-cookie" || ad == "content-length" || ad == SON_ADRES) continue;
    if (ad == "content-type" && tur == nullptr) tur = &deger;
    soup_message_headers_append(basliklar, ad.c_str(), deger.c_str());
  }
  if (b.atlama > 0) {
    const std::string& son = b.kopya.uri;
    soup_message_headers_append(basliklar, SON_ADRES, son.substr(0, son.find('#')).c_str());
  }
  if (tur != nullptr) webkit_uri_scheme_response_set_content_type(cevap.get(), tur->c_str());
  webkit_uri_scheme_response_set_http_headers(cevap.get(), basliklar);
  webkit_uri_scheme_request_finish_with_response(b.istek.get(), cevap.get());
}

void hata_ver(Bekleyen& b, const char* mesaj) {
  GError* h = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, mesaj);
  webkit_uri_scheme_request_finish_error(b.istek.get(), h);
  g_error_free(h);
}

SemaYaniti metin_yaniti(std::uint16_t durum, std::string tur, std::string govde) {
  return SemaYaniti{
      durum, {{"content-type", std::move(tur)}, {"cache-control", "no-store"}}, std::move(govde)};
}

void gonder(GtkKabuk::Ic& ic, std::unique_ptr<Bekleyen> b);

// Stores the cookies of an answer on velmora://localhost and keeps them on disk.
void cerezleri_al(GtkKabuk::Ic& ic, const SemaIstegi& istek, const SemaYaniti& y) {
  const auto a = adres_bilgisi(istek.uri);
  if (!a || !cerezli(*a)) return;
  bool degisti = false;
  for (const auto& [ad, deger] : y.basliklar) {
    if (ad == "set-cookie") degisti |= ic.cerezler.ayarla(deger, a->yol, simdi_ms(), true);
  }
  if (degisti) ic.cerezleri_kaydet();
}

// A navigation that is redirected must end on the new address, so the
// document becomes a page that replaces itself with the target.
SemaYaniti yerine_gecen_sayfa(const std::string& hedef) {
  std::string j = nlohmann::json(hedef).dump();
  std::string guvenli;
  for (char c : j) guvenli += c == '<' ? std::string("\\u003c") : std::string(1, c);
  return metin_yaniti(
      200, "text/html; charset=utf-8",
      "<!DOCTYPE html><meta charset=\"utf-8\"><script>location.replace(" + guvenli + ")</script>");
}

void yanit_geldi(GtkKabuk::Ic& ic, std::unique_ptr<Bekleyen> b, SemaYaniti y) {
  cerezleri_al(ic, b->kopya, y);

  const std::string* konum = baslik_bul(y.basliklar, "location");
  const auto adim = yonlendirme_adimi(y.durum, b->kopya.yontem);
  if (konum == nullptr || !adim || b->elle) return yanit_ver(*b, std::move(y));
  GMetin hedef_c(
      g_uri_resolve_relative(b->kopya.uri.c_str(), konum->c_str(), G_URI_FLAGS_ENCODED, nullptr));
  if (!hedef_c) return yanit_ver(*b, std::move(y));
  std::string hedef = hedef_c.get();
  const auto h = adres_bilgisi(hedef);
  // Only redirects on the program's own scheme are followed; others are
  // handed over as they are.
  if (!h || h->sema != b->sema) return yanit_ver(*b, std::move(y));

  if (b->belge) {
    auto v = b->gorunum.al();
    PencereKaydi* k =
        v ? static_cast<PencereKaydi*>(g_object_get_data(G_OBJECT(v.get()), "velmora-pencere"))
          : nullptr;
    if (k == nullptr) return yanit_ver(*b, std::move(y));
    if (++k->yonlendirme_sayisi > EN_COK_YONLENDIRME) {
      k->yonlendirme_sayisi = 0;
      return yanit_ver(*b, metin_yaniti(508, "text/plain; charset=utf-8", "çok fazla yönlendirme"));
    }
    k->yonlendirme_hedefi = hedef;
    if (adim->govde_kalir && b->kopya.yontem != "GET" && b->kopya.yontem != "HEAD") {
      const std::string* tur = baslik_bul(b->kopya.basliklar, "content-type");
      ic.beklet(BekletilenGovde{hedef, adim->yontem, tur ? *tur : std::string(), b->kopya.govde,
                                simdi_ms() + BEKLETME_MS});
    }
    return yanit_ver(*b, yerine_gecen_sayfa(hedef));
  }

  if (++b->atlama > EN_COK_YONLENDIRME) return hata_ver(*b, "çok fazla yönlendirme");
  SemaIstegi& s = b->kopya;
  s.uri = hedef;
  if (s.yontem != adim->yontem || !adim->govde_kalir) {
    s.yontem = adim->yontem;
    s.govde.clear();
    for (const char* ad : {"content-type", "content-length", "content-encoding", "content-language",
                           "content-location"}) {
      baslik_sil(s.basliklar, ad);
    }
  }
  gonder(ic, std::move(b));
}

// The responder handed to the program's handler. Copies share one state;
// whichever copy answers first wins, and when the last copy goes away
// unanswered, the request ends with an error instead of hanging.
struct TekYanit {
  std::weak_ptr<GtkKabuk::Ic> ic;
  std::unique_ptr<Bekleyen> b;  // touched only on the main thread
  std::atomic<bool> verildi{false};

  void teslim(std::optional<SemaYaniti> y) {
    // Owned by the posted work, so it is released on the main thread even
    // when the shell has gone and the work never runs.
    auto sahip = std::make_shared<std::unique_ptr<Bekleyen>>(std::move(b));
    ana_izlege_gonder(ic, [sahip, y = std::move(y)](GtkKabuk::Ic& ic_) mutable {
      std::unique_ptr<Bekleyen> bekleyen = std::move(*sahip);
      if (y) return yanit_geldi(ic_, std::move(bekleyen), std::move(*y));
      hata_ver(*bekleyen, "istek yanıtsız kaldı");
    });
  }
  ~TekYanit() {
    if (!verildi.exchange(true)) teslim(std::nullopt);
  }
};

void gonder(GtkKabuk::Ic& ic, std::unique_ptr<Bekleyen> b) {
  SemaIstegi& s = b->kopya;
  baslik_sil(s.basliklar, "cookie");
  if (const auto a = adres_bilgisi(s.uri); a && cerezli(*a)) {
    std::string c = ic.cerezler.baslik(a->yol, simdi_ms(), true);
    if (!c.empty()) s.basliklar.emplace_back("cookie", std::move(c));
  }
  const SemaIsleyici* isleyici = ic.isleyici(b->sema);
  if (isleyici == nullptr) return hata_ver(*b, "bu şemanın işleyicisi yok");
  SemaIstegi giden = s;
  auto tek = std::make_shared<TekYanit>();
  tek->ic = ic.ben;
  tek->b = std::move(b);
  Yanitlayici yanitla = [tek](SemaYaniti y) {
    if (tek->verildi.exchange(true)) return;
    tek->teslim(std::move(y));
  };
  try {
    (*isleyici)(std::move(giden), std::move(yanitla));
  } catch (...) {
    // The responder's last copy ends the request if the handler did not.
  }
}

// Requests the page script makes to the shell itself.
std::optional<SemaYaniti> kabuk_istegi(GtkKabuk::Ic& ic, const AdresBilgisi& a,
                                       const SemaIstegi& s) {
  if (a.yol == "/__kabuk/cerez") {
    const std::string yol = sorgu_degeri(a.sorgu, "yol").value_or("/");
    if (s.yontem == "POST" && ic.cerezler.ayarla(s.govde, yol, simdi_ms(), false)) {
      ic.cerezleri_kaydet();
    }
    return metin_yaniti(200, "text/plain; charset=utf-8",
                        ic.cerezler.baslik(yol, simdi_ms(), false));
  }
  if (a.yol == "/__kabuk/gonder" && s.yontem == "POST") {
    auto adres = sorgu_degeri(a.sorgu, "adres");
    if (!adres) return metin_yaniti(400, "text/plain; charset=utf-8", "adres yok");
    const std::string* tur = baslik_bul(s.basliklar, "x-velmora-tur");
    ic.beklet(BekletilenGovde{adres->substr(0, adres->find('#')), "POST",
                              tur ? *tur : std::string(), s.govde, simdi_ms() + BEKLETME_MS});
    return SemaYaniti{204, {{"cache-control", "no-store"}}, {}};
  }
  return metin_yaniti(404, "text/plain; charset=utf-8", "yok");
}

}  // namespace

void GtkKabuk::Ic::beklet(BekletilenGovde g) {
  const std::int64_t simdi = simdi_ms();
  std::erase_if(bekletilenler,
                [&](const BekletilenGovde& x) { return x.son < simdi || x.adres == g.adres; });
  bekletilenler.push_back(std::move(g));
  std::size_t toplam = 0;
  for (const auto& x : bekletilenler) toplam += x.govde.size();
  while (bekletilenler.size() > EN_COK_BEKLETILEN || toplam > EN_BUYUK_GOVDE) {
    toplam -= bekletilenler.front().govde.size();
    bekletilenler.erase(bekletilenler.begin());
  }
}

std::optional<BekletilenGovde> GtkKabuk::Ic::bekletileni_al(const std::string& adres) {
  const std::int64_t simdi = simdi_ms();
  std::erase_if(bekletilenler, [&](const BekletilenGovde& x) { return x.son < simdi; });
  for (auto it = bekletilenler.begin(); it != bekletilenler.end(); ++it) {
    if (it->adres == adres) {
      BekletilenGovde g = std::move(*it);
      bekletilenler.erase(it);
      return g;
    }
  }
  return std::nullopt;
}

void sema_istegi_geldi(WebKitURISchemeRequest* istek, gpointer veri) {
  auto ic_ptr = static_cast<std::weak_ptr<GtkKabuk::Ic>*>(veri)->lock();
  auto b = std::make_unique<Bekleyen>(istek);
  if (!ic_ptr) return hata_ver(*b, "kabuk kapandı");
  GtkKabuk::Ic& ic = *ic_ptr;
  try {
    b->sema = webkit_uri_scheme_request_get_scheme(istek);
    SemaIstegi& s = b->kopya;
    const char* yontem = webkit_uri_scheme_request_get_http_method(istek);
    s.yontem = yontem && *yontem ? yontem : "GET";
    s.uri = webkit_uri_scheme_request_get_uri(istek);
    if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(istek)) {
      soup_message_headers_foreach(
          h,
          [](const char* ad, const char* deger, gpointer p) {
            static_cast<std::vector<Baslik>*>(p)->emplace_back(ascii_kucuk(ad), deger);
          },
          &s.basliklar);
    }
    if (const std::string* y = baslik_bul(s.basliklar, YONLENDIRME)) {
      b->elle = *y == "elle";
      baslik_sil(s.basliklar, YONLENDIRME);
    }
    auto govde = govde_oku(istek);
    if (!govde) {
      return yanit_ver(*b,
                       metin_yaniti(413, "text/plain; charset=utf-8", "istek gövdesi çok büyük"));
    }
    s.govde = std::move(*govde);
    if (!baslik_bul(s.basliklar, "accept-language")) {
      s.basliklar.emplace_back("accept-language", ic.kabul_dili);
    }

    WebKitWebView* v = webkit_uri_scheme_request_get_web_view(istek);
    PencereKaydi* k =
        v ? static_cast<PencereKaydi*>(g_object_get_data(G_OBJECT(v), "velmora-pencere")) : nullptr;
    const auto a = adres_bilgisi(s.uri);
    if (a && cerezli(*a) && a->yol.rfind(KABUK_YOLU, 0) == 0) {
      return yanit_ver(*b, *kabuk_istegi(ic, *a, s));
    }

    const std::string adres = s.uri.substr(0, s.uri.find('#'));
    if (auto hazir = s.yontem == "GET" ? ic.bekletileni_al(adres) : std::nullopt) {
      // The navigation the page script prepared: it carries the body the web
      // view could not hand over itself.
      BekletilenGovde g = std::move(*hazir);
      s.yontem = g.yontem;
      s.govde = std::move(g.govde);
      baslik_sil(s.basliklar, "content-type");
      if (!g.icerik_turu.empty()) s.basliklar.emplace_back("content-type", g.icerik_turu);
      b->belge = true;
    }
    if (k != nullptr) {
      if (!k->bekleyen_gezinme.empty() && k->bekleyen_gezinme == adres) {
        k->bekleyen_gezinme.clear();
        b->belge = true;
      }
      if (b->belge && adres != k->yonlendirme_hedefi) k->yonlendirme_sayisi = 0;
    }
    gonder(ic, std::move(b));
  } catch (...) {
    if (b) hata_ver(*b, "istek işlenemedi");
  }
}

}  // namespace velmora::kabuk
