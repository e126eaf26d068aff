// The WebKit side of the scheme: a request of a web view becomes a
// SemaIstegi for the scheme path (sema_yolu.h), and the path's finished
// answer becomes WebKit's response. Main thread.
#include <libsoup/soup.h>

#include "kabuk/gtk_ic_linux.h"
#include "kabuk/sema_yolu.h"
#include "temel/metin.h"

namespace velmora::kabuk {
namespace {

using Istegi = std::shared_ptr<GNesne<WebKitURISchemeRequest>>;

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
    // Tested before appending, so the string never passes the limit: exactly 64 MiB is accepted,
    // one byte more gives nothing and ends in the 413 below.
    if (govde.size() + static_cast<std::size_t>(n) > EN_BUYUK_GOVDE) return std::nullopt;
    govde.append(tampon, static_cast<std::size_t>(n));
  }
  return govde;
}

void yanit_ver(WebKitURISchemeRequest* istek, SemaYaniti y) {
  // Taken before the move below empties y.govde.
  const auto uzunluk = static_cast<gint64>(y.govde.size());
  auto* govde = new std::string(std::move(y.govde));
  // The bytes borrow the heap string instead of copying the body, and the free function deletes it
  // with the last reference.
  GBytes* bayt = g_bytes_new_with_free_func(
      govde->data(), govde->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, govde);
  auto akis = GNesne<GInputStream>::sahiplen(g_memory_input_stream_new_from_bytes(bayt));
  // The stream holds its own reference, so the body lives as long as the stream does.
  g_bytes_unref(bayt);
  auto cevap = GNesne<WebKitURISchemeResponse>::sahiplen(
      webkit_uri_scheme_response_new(akis.get(), uzunluk));
  webkit_uri_scheme_response_set_status(cevap.get(), y.durum, nullptr);
  SoupMessageHeaders* basliklar = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  const std::string* tur = nullptr;
  for (const auto& [ad, deger] : y.basliklar) {
    // The first content-type wins; tur points into y, which outlives the call that reads it.
    if (ad == "content-type" && tur == nullptr) tur = &deger;
    soup_message_headers_append(basliklar, ad.c_str(), deger.c_str());
  }
  if (tur != nullptr) webkit_uri_scheme_response_set_content_type(cevap.get(), tur->c_str());
  // The response takes ownership of the headers; freeing them here would free them twice.
  webkit_uri_scheme_response_set_http_headers(cevap.get(), basliklar);
  webkit_uri_scheme_request_finish_with_response(istek, cevap.get());
}

void hata_ver(WebKitURISchemeRequest* istek, const char* mesaj) {
  GError* h = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, mesaj);
  webkit_uri_scheme_request_finish_error(istek, h);
  g_error_free(h);
}

}  // namespace

void sema_istegi_geldi(WebKitURISchemeRequest* istek, gpointer veri) {
  // The callback data holds a weak reference, so a request arriving after the shell has gone fails
  // instead of touching freed state; the lock keeps the state alive until this returns.
  auto ic_ptr = static_cast<std::weak_ptr<GtkKabuk::Ic>*>(veri)->lock();
  if (!ic_ptr) return hata_ver(istek, "kabuk kapandı");
  GtkKabuk::Ic& ic = *ic_ptr;
  try {
    SemaIstegi s;
    const char* yontem = webkit_uri_scheme_request_get_http_method(istek);
    s.yontem = yontem && *yontem ? yontem : "GET";
    s.uri = webkit_uri_scheme_request_get_uri(istek);
    if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(istek)) {
      soup_message_headers_foreach(
          h,
          [](const char* ad, const char* deger, gpointer p) {
            // Lower case because the path looks headers up by exact comparison.
            static_cast<std::vector<Baslik>*>(p)->emplace_back(ascii_kucuk(ad), deger);
          },
          &s.basliklar);
    }
    auto govde = govde_oku(istek);
    if (!govde) {
      return yanit_ver(istek,
                       metin_yaniti(413, "text/plain; charset=utf-8", "istek gövdesi çok büyük"));
    }
    s.govde = std::move(*govde);

    // Stays empty without a web view or its window record; the path then skips the window's
    // redirect bookkeeping.
    std::weak_ptr<GezinmeDurumu> pencere;
    if (WebKitWebView* v = webkit_uri_scheme_request_get_web_view(istek)) {
      if (auto* k = static_cast<PencereKaydi*>(g_object_get_data(G_OBJECT(v), "velmora-pencere"))) {
        pencere = k->gezinme;
      }
    }
    // Released with the request's state, on the main thread.
    auto tutulan = std::make_shared<GNesne<WebKitURISchemeRequest>>(
        GNesne<WebKitURISchemeRequest>::paylas(istek));
    // The answer may come before this call returns or long after it, so the lambda holds the
    // request; the shared_ptr makes it copyable, which std::function demands.
    ic.sema_yolu->istek(webkit_uri_scheme_request_get_scheme(istek), std::move(s),
                        std::move(pencere), [tutulan](Sonuc<SemaYaniti> y) {
                          if (y) return yanit_ver(tutulan->get(), std::move(y).deger());
                          hata_ver(tutulan->get(), y.hata().mesaj.c_str());
                        });
  } catch (...) {
    // No exception may leave through WebKit's C frames, so the request fails instead.
    hata_ver(istek, "istek işlenemedi");
  }
}

}  // namespace velmora::kabuk
