#include "vekil/istemci.h"

#include <cstdlib>
#include <string_view>

#include "temel/baslik_araclari.h"
#include "temel/curl_tutamak.h"
#include "temel/metin.h"
#include "vekil/istemci_dongusu.h"

namespace velmora {

namespace {

bool belirtec_karakteri(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// What an HTTP header name may be: a token. Its value: baslik_degeri_gecerli.
bool gecerli_ad(std::string_view ad) {
  if (ad.empty()) return false;
  for (unsigned char c : ad) {
    if (!belirtec_karakteri(c)) return false;
  }
  return true;
}

// One part of an address as libcurl reads it; nothing when it has none.
std::optional<std::string> parca(CURLU* u, CURLUPart hangi, unsigned bayrak = 0) {
  char* ham = nullptr;
  if (curl_url_get(u, hangi, &ham, bayrak) != CURLUE_OK || ham == nullptr) return std::nullopt;
  std::unique_ptr<char, decltype(&curl_free)> sahip(ham, &curl_free);
  return std::string(ham);
}

// Where an address sends a request, and as whom.
struct Kaynak {
  std::optional<std::string> sema, kullanici, parola, konak, port;  // port: default if none
  bool operator==(const Kaynak&) const = default;
};

Kaynak kaynak(CURLU* u) {
  return {parca(u, CURLUPART_SCHEME), parca(u, CURLUPART_USER), parca(u, CURLUPART_PASSWORD),
          parca(u, CURLUPART_HOST), parca(u, CURLUPART_PORT, CURLU_DEFAULT_PORT)};
}

}  // namespace

// Builds the transfers; the loop (istemci_dongusu.h) runs them.
struct HttpIstemci::Cekirdek {
  explicit Cekirdek(HttpAyarlari a) : ayarlar(std::move(a)) {}

  // Set before the client is handed out, read-only after.
  const HttpAyarlari ayarlar;
  // The configured server as libcurl reads it; nothing when it does not parse.
  std::optional<Kaynak> sunucu;
  std::string kodlamalar;  // the "accept-encoding" asked for
  // HTTP_PROXY for plain http addresses, which curl itself only takes in
  // lower case; NO_PROXY still applies to it.
  std::optional<std::string> http_vekili;
  std::shared_ptr<IstemciDongusu> dongu;

  Sonuc<UrlTutamak> adres_kur(std::string_view yol) const;
  void sabitleri_kur(CURL* h) const;
  Sonuc<std::unique_ptr<Aktarim>> hazirla(HttpIstegi istek);
};

Sonuc<std::shared_ptr<HttpIstemci>> HttpIstemci::olustur(asio::io_context& baglam,
                                                         HttpAyarlari ayarlar) {
  return olustur(AsioDongusu::olustur(baglam), std::move(ayarlar));
}

Sonuc<std::shared_ptr<HttpIstemci>> HttpIstemci::olustur(std::shared_ptr<Dongu> dongu,
                                                         HttpAyarlari ayarlar) {
  const CURLcode genel = curl_hazirla();
  if (genel != CURLE_OK) return hata(Hata::Tur::Ag, curl_easy_strerror(genel));

  const curl_version_info_data* surum = curl_version_info(CURLVERSION_NOW);
  if (!(surum->features & CURL_VERSION_SSL))
    return hata(Hata::Tur::Ag, "libcurl TLS desteklemiyor");
  if (!(surum->features & CURL_VERSION_LIBZ))
    return hata(Hata::Tur::Ag, "libcurl gzip desteklemiyor");

  auto c = std::make_shared<Cekirdek>(std::move(ayarlar));
  // A server that does not parse is not fatal: every request then fails
  // as it would against an unreachable server.
  if (UrlTutamak u(curl_url());
      u && curl_url_set(u.get(), CURLUPART_URL, c->ayarlar.sunucu.c_str(), 0) == CURLUE_OK) {
    c->sunucu = kaynak(u.get());
  }
  // A libcurl without brotli would hand over br bodies undecoded, so br is
  // only asked for when it can be decoded.
  c->kodlamalar = (surum->features & CURL_VERSION_BROTLI) ? "gzip,deflate,br" : "gzip,deflate";

  const char* kucuk = std::getenv("http_proxy");
  const char* buyuk = std::getenv("HTTP_PROXY");
  if ((!kucuk || !*kucuk) && buyuk && *buyuk) c->http_vekili = buyuk;

  const bool https = c->sunucu && c->sunucu->sema == "https";
  DENE_ATA(dongu_, IstemciDongusu::olustur(std::move(dongu), https));
  c->dongu = std::move(dongu_);
  return std::shared_ptr<HttpIstemci>(new HttpIstemci(std::move(c)));
}

HttpIstemci::~HttpIstemci() {
  c_->dongu->kapat();
}

std::uint64_t HttpIstemci::acilan_baglanti() const {
  return c_->dongu->acilan_baglanti();
}

std::uint64_t HttpIstemci::acilan_tutamak() const {
  return c_->dongu->acilan_tutamak();
}

// The address of `yol` on the configured server, read by libcurl's URL
// parser; the transfer gets that parsed handle, so the parts checked here
// are the ones used. Text that would end the server's authority and start
// another (user-info, a port, another host) is refused before anything is
// sent. The server's text and `yol` are read together as one address, as
// curl always read them, and not set part by part: curl's part setters
// lower-case every percent escape, so the server would no longer receive
// the path the page asked for.
Sonuc<UrlTutamak> HttpIstemci::Cekirdek::adres_kur(std::string_view yol) const {
  if (!sunucu) return hata(Hata::Tur::Ag, "sunucu adresi okunamadı: " + ayarlar.sunucu);
  UrlTutamak u(curl_url());
  if (!u) return hata(Hata::Tur::Sistem, "bellek yetmedi");
  const std::string metin = ayarlar.sunucu + std::string(yol);
  if (curl_url_set(u.get(), CURLUPART_URL, metin.c_str(), 0) != CURLUE_OK) {
    return hata(Hata::Tur::Gecersiz, "geçersiz adres");
  }
  if (kaynak(u.get()) != *sunucu) {
    return hata(Hata::Tur::Gecersiz, "adres sunucunun dışına çıkıyor");
  }
  return u;
}

Sonuc<std::unique_ptr<Aktarim>> HttpIstemci::Cekirdek::hazirla(HttpIstegi istek) {
  // What goes out before the body: the request line, our own headers and
  // the given ones, each with its ": " and line end.
  std::size_t boy = istek.yontem.size() + ayarlar.sunucu.size() + istek.yol.size() +
                    ayarlar.kullanici_ajani.size() + 256;
  for (const auto& [ad, deger] : istek.basliklar) boy += ad.size() + deger.size() + 4;
  if (boy > ayarlar.istek_siniri) {
    return hata(Hata::Tur::Gecersiz, "istek çok büyük: adres ve başlıklar " +
                                         std::to_string(ayarlar.istek_siniri / 1024) +
                                         " KiB sınırını aşıyor");
  }
  DENE_ATA(adres, adres_kur(istek.yol));
  auto a = std::make_unique<Aktarim>(ayarlar.govde_siniri, istek.yontem == "HEAD");
  a->adres = std::move(adres);
  bool content_type_var = false;
  for (const auto& [ad, deger] : istek.basliklar) {
    if (!gecerli_ad(ad) || !baslik_degeri_gecerli(deger)) {
      return hata(Hata::Tur::Gecersiz, "geçersiz istek başlığı");
    }
    if (ascii_kucuk(ad) == "content-type") content_type_var = true;
    // "name;" is curl's way of sending a header with an empty value.
    const std::string satir = deger.empty() ? ad + ";" : ad + ": " + deger;
    if (!a->basliklar.ekle(satir.c_str())) return hata(Hata::Tur::Sistem, "bellek yetmedi");
  }
  a->istek_govdesi = std::move(istek.govde);
  a->yeniden_denenebilir =
      istek.yontem == "GET" || istek.yontem == "HEAD" || istek.yontem == "OPTIONS";

  DENE_ATA(yeni, dongu->tutamak_ver(*a));
  CURL* h = a->kolay.get();
  if (yeni) sabitleri_kur(h);

  // Each of these is set or cleared: a pooled handle still has the last
  // request's. The method comes last, as each of these options moves it.
  const bool govdeli = istek.yontem != "GET" && istek.yontem != "HEAD";
  if (istek.yontem == "HEAD") {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{-1});
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (govdeli || !a->istek_govdesi.empty()) {
    curl_easy_setopt(h, CURLOPT_NOBODY, 0L);  // a HEAD before: no longer one
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, a->istek_govdesi.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(a->istek_govdesi.size()));
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, istek.yontem.c_str());
    // curl would add a form content type and an Expect of its own.
    if (!content_type_var) a->basliklar.ekle("Content-Type:");
    a->basliklar.ekle("Expect:");
  } else {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{-1});
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, a->basliklar.ham());
  // curl keeps the text of the last address it read off a URL handle (what
  // it reports as the transfer's address), whatever handle is set after,
  // until that text is set anew: cleared, it reads this request's.
  curl_easy_setopt(h, CURLOPT_URL, nullptr);
  curl_easy_setopt(h, CURLOPT_CURLU, a->adres.get());
  curl_easy_setopt(h, CURLOPT_PRIVATE, a.get());
  curl_easy_setopt(h, CURLOPT_HEADERDATA, a.get());
  curl_easy_setopt(h, CURLOPT_WRITEDATA, a.get());
  curl_easy_setopt(h, CURLOPT_PREREQDATA, a.get());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, a->hata_tamponu);
  return a;
}

// The options every request of this client has, set once on each new handle;
// the loop keeps them on the handles it pools.
void HttpIstemci::Cekirdek::sabitleri_kur(CURL* h) const {
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(ayarlar.baglanti_suresi.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(ayarlar.toplam_sure.count()));
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, kodlamalar.c_str());
  curl_easy_setopt(h, CURLOPT_USERAGENT, ayarlar.kullanici_ajani.c_str());
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  // Waiting for a connection that may carry HTTP/2 only makes sense where
  // HTTP/2 is asked for, over TLS, whose handshake settles it. Over plain
  // HTTP a connection's kind is only known from its first answer, and curl
  // parks waiting transfers (outside every timeout) until a transfer ends
  // on it: one that failed before any answer (a request curl refused to
  // send) left such a connection idle, and every request after it stalled
  // until curl dropped the connection two minutes later.
  curl_easy_setopt(h, CURLOPT_PIPEWAIT, sunucu->sema == "https" ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (http_vekili && sunucu->sema == "http")
    curl_easy_setopt(h, CURLOPT_PROXY, http_vekili->c_str());
  if (ayarlar.ca_dosyasi) curl_easy_setopt(h, CURLOPT_CAINFO, ayarlar.ca_dosyasi->c_str());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Aktarim::baslik_al);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Aktarim::govde_al);
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &Aktarim::gonderilecek);
}

void HttpIstemci::baslat(HttpIstegi istek, std::function<void(HttpSonucu)> bitince) {
  auto hazir = c_->hazirla(std::move(istek));
  if (!hazir) {
    bitince(hazir.hata());
    return;
  }
  c_->dongu->baslat(std::move(hazir).deger(), std::move(bitince));
}

}  // namespace velmora
