#include "guncelleme/http_al.h"

#include <curl/curl.h>

#include <memory>

#include "temel/curl_tutamak.h"
#include "temel/urun.h"

namespace velmora {
namespace {

// If a stalled transfer moves less than a byte a second for this long, it ends.
constexpr long DURGUN_SN = 60;
constexpr long BAGLANTI_SN = 30;

struct Alici {
  std::string govde;
  std::size_t azami;
  bool tasti = false;
};

// A C callback: nothing may be thrown through it.
extern "C" size_t yaz(char* veri, size_t boyut, size_t adet, void* kullanici) {
  auto* a = static_cast<Alici*>(kullanici);
  const size_t n = boyut * adet;
  if (n > a->azami - a->govde.size()) {
    a->tasti = true;
    return 0;
  }
  try {
    a->govde.append(veri, n);
  } catch (...) {
    return 0;
  }
  return n;
}

std::string kullanici_ajani() {
  return std::string("velmora-guncelleyici/") + SURUM;
}

}  // namespace

Sonuc<HttpAlCevabi> http_al(const HttpAlIstegi& istek) {
  curl_hazirla();  // a failure shows as the first handle's failure

  KolayTutamak h(curl_easy_init());
  if (!h) return hata(Hata::Tur::Sistem, "could not create an HTTP request");
  BaslikListesi basliklar;
  if (!basliklar.ekle(("accept: " + istek.kabul).c_str()))
    return hata(Hata::Tur::Sistem, "could not create an HTTP request");

  Alici alici{{}, istek.azami_boyut};
  char hata_metni[CURL_ERROR_SIZE] = {};
  const std::string ajan = kullanici_ajani();
  CURL* c = h.get();
  curl_easy_setopt(c, CURLOPT_URL, istek.adres.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, basliklar.ham());
  curl_easy_setopt(c, CURLOPT_USERAGENT, ajan.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (istek.ca_dosyasi) curl_easy_setopt(c, CURLOPT_CAINFO, istek.ca_dosyasi->string().c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, BAGLANTI_SN);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, DURGUN_SN);
  if (istek.toplam_sure.count() > 0) {
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(istek.toplam_sure.count()));
  }
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(istek.azami_boyut));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, yaz);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &alici);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, hata_metni);

  const CURLcode kod = curl_easy_perform(c);
  if (alici.tasti || kod == CURLE_FILESIZE_EXCEEDED) {
    return hata(Hata::Tur::Ag,
                "the answer is larger than " + std::to_string(istek.azami_boyut) + " bytes");
  }
  if (kod != CURLE_OK) {
    std::string m = hata_metni[0] ? hata_metni : curl_easy_strerror(kod);
    return hata(Hata::Tur::Ag, "the request to " + istek.adres + " failed: " + m);
  }
  HttpAlCevabi cevap;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &cevap.durum);
  cevap.govde = std::move(alici.govde);
  return cevap;
}

}  // namespace velmora
