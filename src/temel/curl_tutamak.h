#pragma once
// RAII owners of libcurl's handles. Each owns its handle alone.
#include <curl/curl.h>

#include <memory>

namespace velmora {

// libcurl's process-wide set-up, run once before the first handle of any
// user (the proxy's client, the updater); every call gives the first result.
inline CURLcode curl_hazirla() {
  static const CURLcode sonuc = curl_global_init(CURL_GLOBAL_DEFAULT);
  return sonuc;
}

struct KolaySilici {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct CokluSilici {
  void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct ListeSilici {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlSilici {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

using KolayTutamak = std::unique_ptr<CURL, KolaySilici>;
using CokluTutamak = std::unique_ptr<CURLM, CokluSilici>;
// An address held by libcurl's URL API, in parts.
using UrlTutamak = std::unique_ptr<CURLU, UrlSilici>;

// A header list; ekle() keeps the list when curl_slist_append fails.
class BaslikListesi {
 public:
  bool ekle(const char* satir) {
    curl_slist* yeni = curl_slist_append(liste_.get(), satir);
    if (!yeni) return false;
    liste_.release();
    liste_.reset(yeni);
    return true;
  }
  curl_slist* ham() const { return liste_.get(); }

 private:
  std::unique_ptr<curl_slist, ListeSilici> liste_;
};

}  // namespace velmora
