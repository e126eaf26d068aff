// The WebView2 side of the scheme: a request to http://velmora.localhost
// becomes a SemaIstegi in the scheme's form for the scheme path, and the
// path's finished answer becomes the engine's response, set and completed
// on the main thread.
#include <shlwapi.h>

#include "kabuk/sayfa_adresi.h"
#include "kabuk/webview2_ic_windows.h"
#include "temel/metin.h"
#include "temel/utf16_windows.h"

namespace velmora::kabuk {
namespace {

const char* neden_metni(std::uint16_t durum) {
  switch (durum) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 508: return "Loop Detected";
    default: return "";
  }
}

// The whole body; nothing when it is larger than the limit. A null stream
// is an empty body.
std::optional<std::string> govde_oku(IStream* akis) {
  std::string govde;
  if (akis == nullptr) return govde;
  char tampon[64 * 1024];
  for (;;) {
    ULONG n = 0;
    const HRESULT hr = akis->Read(tampon, sizeof tampon, &n);
    if (FAILED(hr) || n == 0) break;
    if (govde.size() + n > EN_BUYUK_GOVDE) return std::nullopt;
    govde.append(tampon, n);
    if (hr == S_FALSE) break;
  }
  return govde;
}

std::vector<Baslik> basliklari_oku(ICoreWebView2WebResourceRequest* istek) {
  std::vector<Baslik> r;
  Com<ICoreWebView2HttpRequestHeaders> basliklar;
  if (FAILED(istek->get_Headers(basliklar.yaz())) || !basliklar) return r;
  Com<ICoreWebView2HttpHeadersCollectionIterator> it;
  if (FAILED(basliklar->GetIterator(it.yaz())) || !it) return r;
  BOOL var = FALSE;
  while (SUCCEEDED(it->get_HasCurrentHeader(&var)) && var) {
    GorevMetni ad, deger;
    if (SUCCEEDED(it->GetCurrentHeader(ad.yaz(), deger.yaz()))) {
      r.emplace_back(ascii_kucuk(utf8(ad.metin())), utf8(deger.metin()));
    }
    BOOL sonraki = FALSE;
    if (FAILED(it->MoveNext(&sonraki)) || !sonraki) break;
  }
  return r;
}

// Headers as the engine takes them: "ad: değer" lines. Addresses the page
// follows are given in the page's form; a line break inside a value would
// start a header of its own, so such a header is left out.
std::wstring baslik_metni(const std::vector<Baslik>& basliklar) {
  std::string metin;
  for (const auto& [ad, deger] : basliklar) {
    if (deger.find_first_of("\r\n") != std::string::npos) continue;
    const bool adres = ad == "location" || ad == "content-location" || ad == SON_ADRES;
    metin += ad + ": " + (adres ? sayfa_bicimi(deger) : deger) + "\r\n";
  }
  return utf16(metin);
}

void yanit_ver(WebView2Kabuk::Ic& ic, ICoreWebView2WebResourceRequestedEventArgs* olay,
               const SemaYaniti& y) {
  if (!ic.ortam) return;
  Com<IStream> akis = Com<IStream>::sahiplen(
      SHCreateMemStream(reinterpret_cast<const BYTE*>(y.govde.data()),
                        static_cast<UINT>(y.govde.size())));
  Com<ICoreWebView2WebResourceResponse> cevap;
  const std::wstring neden = utf16(neden_metni(y.durum));
  const std::wstring basliklar = baslik_metni(y.basliklar);
  if (SUCCEEDED(ic.ortam->CreateWebResourceResponse(akis.get(), y.durum, neden.c_str(),
                                                    basliklar.c_str(), cevap.yaz()))) {
    olay->put_Response(cevap.get());
  }
}

}  // namespace

void sema_baglat(WebView2Kabuk::Ic& ic, W2Pencere& p) {
  const std::wstring suzgec = utf16(std::string(SAYFA_KOKU) + "/*");
  p.gorunum->AddWebResourceRequestedFilter(suzgec.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  // Workers' requests too, where the engine has the filter for them.
  if (auto g22 = p.gorunum.sor<ICoreWebView2_22>()) {
    g22->AddWebResourceRequestedFilterWithRequestSourceKinds(
        suzgec.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
  }
  EventRegistrationToken jeton{};
  std::weak_ptr<WebView2Kabuk::Ic> zayif = ic.ben;
  std::weak_ptr<GezinmeDurumu> gezinme = p.gezinme;
  p.gorunum->add_WebResourceRequested(
      isleyici<ICoreWebView2WebResourceRequestedEventHandler>(
          [zayif, gezinme](ICoreWebView2*,
                           ICoreWebView2WebResourceRequestedEventArgs* olay) -> HRESULT {
            auto ic_ = zayif.lock();
            if (!ic_ || olay == nullptr) return S_OK;
            Com<ICoreWebView2WebResourceRequest> istek;
            if (FAILED(olay->get_Request(istek.yaz())) || !istek) return S_OK;
            GorevMetni uri, yontem;
            istek->get_Uri(uri.yaz());
            istek->get_Method(yontem.yaz());
            auto sema_uri = sema_bicimi(utf8(uri.metin()));
            if (!sema_uri) return S_OK;  // not ours: the filter let it through

            SemaIstegi s;
            s.yontem = utf8(yontem.metin());
            if (s.yontem.empty()) s.yontem = "GET";
            s.uri = std::move(*sema_uri);
            s.basliklar = basliklari_oku(istek.get());
            Com<IStream> akis;
            istek->get_Content(akis.yaz());
            auto govde = govde_oku(akis.get());
            if (!govde) {
              yanit_ver(*ic_, olay,
                        metin_yaniti(413, "text/plain; charset=utf-8", "istek gövdesi çok büyük"));
              return S_OK;
            }
            s.govde = std::move(*govde);

            Com<ICoreWebView2Deferral> erteleme;
            if (FAILED(olay->GetDeferral(erteleme.yaz())) || !erteleme) return S_OK;
            auto tutulan = Com<ICoreWebView2WebResourceRequestedEventArgs>::paylas(olay);
            ic_->sema_yolu->istek(
                "velmora", std::move(s), gezinme,
                [zayif, tutulan, erteleme](Sonuc<SemaYaniti> y) {
                  // The scheme path calls this on the main thread only.
                  if (auto ic2 = zayif.lock()) {
                    if (y) {
                      yanit_ver(*ic2, tutulan.get(), y.deger());
                    } else {
                      // Never left to the network: *.localhost is this machine.
                      yanit_ver(*ic2, tutulan.get(),
                                metin_yaniti(502, "text/plain; charset=utf-8", y.hata().mesaj));
                    }
                  }
                  erteleme->Complete();
                });
            return S_OK;
          })
          .get(),
      &jeton);
}

}  // namespace velmora::kabuk
