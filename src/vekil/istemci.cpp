#include "vekil/istemci.h"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "temel/metin.h"

namespace velmora {

namespace {

// Headers of one answer, all lines together; curl's own per-line limit is
// far below this.
constexpr std::size_t BASLIK_SINIRI = 1024 * 1024;

bool belirtec_karakteri(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// What an HTTP header may carry: a token for a name; for a value no control
// byte but tab (bytes from 0x80 are let through).
bool gecerli_ad(std::string_view ad) {
  if (ad.empty()) return false;
  for (unsigned char c : ad) {
    if (!belirtec_karakteri(c)) return false;
  }
  return true;
}

bool gecerli_deger(std::string_view d) {
  for (unsigned char c : d) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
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

}  // namespace

HttpIstemci::Kaynak HttpIstemci::kaynak(CURLU* u) {
  return {parca(u, CURLUPART_SCHEME), parca(u, CURLUPART_USER), parca(u, CURLUPART_PASSWORD),
          parca(u, CURLUPART_HOST), parca(u, CURLUPART_PORT, CURLU_DEFAULT_PORT)};
}

struct HttpIstemci::Aktarim {
  UrlTutamak adres;  // the transfer reads it until the easy handle goes
  KolayTutamak kolay;
  BaslikListesi basliklar;
  std::string istek_govdesi;
  std::function<void(HttpSonucu)> bitince;
  std::size_t govde_siniri = 0;

  HttpYaniti yanit;
  std::size_t baslik_boyu = 0;
  bool basliklar_tamam = false;
  char hata_tamponu[CURL_ERROR_SIZE] = {};

  static std::size_t baslik_al(char* p, std::size_t boy, std::size_t n, void* ud) {
    auto* a = static_cast<Aktarim*>(ud);
    const std::size_t uzunluk = boy * n;
    a->baslik_boyu += uzunluk;
    if (a->baslik_boyu > BASLIK_SINIRI) return 0;
    if (a->basliklar_tamam) return uzunluk;  // trailers are not passed on
    std::string_view satir(p, uzunluk);
    while (!satir.empty() && (satir.back() == '\n' || satir.back() == '\r')) satir.remove_suffix(1);
    if (baslar(satir, "HTTP/")) {
      // A new status line: an interim (1xx) answer's headers are dropped.
      a->yanit.basliklar.clear();
      a->yanit.durum = 0;
      const auto bosluk = satir.find(' ');
      if (bosluk != std::string_view::npos) {
        auto kod = satir.substr(bosluk + 1, 3);
        unsigned deger = 0;
        auto [son, ec] = std::from_chars(kod.data(), kod.data() + kod.size(), deger);
        if (ec == std::errc() && son == kod.data() + kod.size() && deger <= 999) {
          a->yanit.durum = static_cast<std::uint16_t>(deger);
        }
      }
      return uzunluk;
    }
    if (satir.empty()) {
      if (a->yanit.durum >= 200) a->basliklar_tamam = true;
      return uzunluk;
    }
    if ((satir.front() == ' ' || satir.front() == '\t') && !a->yanit.basliklar.empty()) {
      auto& son = a->yanit.basliklar.back().second;  // an obsolete folded line
      son += ' ';
      son += bosluk_sekme_kirp(satir);
      return uzunluk;
    }
    const auto iki_nokta = satir.find(':');
    if (iki_nokta == std::string_view::npos) return uzunluk;
    a->yanit.basliklar.emplace_back(ascii_kucuk(bosluk_sekme_kirp(satir.substr(0, iki_nokta))),
                                    std::string(bosluk_sekme_kirp(satir.substr(iki_nokta + 1))));
    return uzunluk;
  }

  static std::size_t govde_al(char* p, std::size_t boy, std::size_t n, void* ud) {
    auto* a = static_cast<Aktarim*>(ud);
    const std::size_t uzunluk = boy * n;
    if (a->yanit.govde.size() + uzunluk > a->govde_siniri) return 0;  // ends the transfer
    a->yanit.govde.append(p, uzunluk);
    return uzunluk;
  }
};

void HttpIstemci::AktarimSilici::operator()(Aktarim* a) const {
  delete a;
}

Sonuc<std::shared_ptr<HttpIstemci>> HttpIstemci::olustur(HttpAyarlari ayarlar) {
  const CURLcode genel = curl_hazirla();
  if (genel != CURLE_OK) return hata(Hata::Tur::Ag, curl_easy_strerror(genel));

  const curl_version_info_data* surum = curl_version_info(CURLVERSION_NOW);
  if (!(surum->features & CURL_VERSION_SSL))
    return hata(Hata::Tur::Ag, "libcurl TLS desteklemiyor");
  if (!(surum->features & CURL_VERSION_LIBZ))
    return hata(Hata::Tur::Ag, "libcurl gzip desteklemiyor");

  std::shared_ptr<HttpIstemci> ist(new HttpIstemci(std::move(ayarlar)));
  // A server that does not parse is not fatal: every request then fails
  // as it would against an unreachable server.
  if (UrlTutamak u(curl_url());
      u && curl_url_set(u.get(), CURLUPART_URL, ist->ayarlar_.sunucu.c_str(), 0) == CURLUE_OK) {
    ist->sunucu_ = kaynak(u.get());
  }
  // A libcurl without brotli would hand over br bodies undecoded, so br is
  // only asked for when it can be decoded.
  ist->kodlamalar_ = (surum->features & CURL_VERSION_BROTLI) ? "gzip,deflate,br" : "gzip,deflate";

  const char* kucuk = std::getenv("http_proxy");
  const char* buyuk = std::getenv("HTTP_PROXY");
  if ((!kucuk || !*kucuk) && buyuk && *buyuk) ist->http_vekili_ = buyuk;

  ist->coklu_.reset(curl_multi_init());
  if (!ist->coklu_) return hata(Hata::Tur::Ag, "curl_multi_init başarısız");
  curl_multi_setopt(ist->coklu_.get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  curl_multi_setopt(ist->coklu_.get(), CURLMOPT_MAXCONNECTS, 64L);
  try {
    ist->is_parcacigi_ = std::thread([p = ist.get()] { p->dongu(); });
  } catch (const std::system_error& e) {
    return hata(Hata::Tur::Sistem, e.what());
  }
  return ist;
}

HttpIstemci::~HttpIstemci() {
  {
    KilitTut k(mu_);
    durdu_ = true;
  }
  if (coklu_) curl_multi_wakeup(coklu_.get());
  if (is_parcacigi_.joinable()) is_parcacigi_.join();
}

// The address of `yol` on the configured server, read by libcurl's URL
// parser; the transfer gets that parsed handle, so the parts checked here
// are the ones used. Text that would end the server's authority and start
// another (user-info, a port, another host) is refused before anything is
// sent. The server's text and `yol` are read together as one address, as
// curl always read them, and not set part by part: curl's part setters
// lower-case every percent escape, so the server would no longer receive
// the path the page asked for.
Sonuc<UrlTutamak> HttpIstemci::adres_kur(std::string_view yol) const {
  if (!sunucu_) return hata(Hata::Tur::Ag, "sunucu adresi okunamadı: " + ayarlar_.sunucu);
  UrlTutamak u(curl_url());
  if (!u) return hata(Hata::Tur::Sistem, "bellek yetmedi");
  const std::string metin = ayarlar_.sunucu + std::string(yol);
  if (curl_url_set(u.get(), CURLUPART_URL, metin.c_str(), 0) != CURLUE_OK) {
    return hata(Hata::Tur::Gecersiz, "geçersiz adres");
  }
  if (kaynak(u.get()) != *sunucu_) {
    return hata(Hata::Tur::Gecersiz, "adres sunucunun dışına çıkıyor");
  }
  return u;
}

Sonuc<HttpIstemci::AktarimPtr> HttpIstemci::hazirla(HttpIstegi istek,
                                                    std::function<void(HttpSonucu)> bitince) {
  DENE_ATA(adres, adres_kur(istek.yol));
  AktarimPtr a(new Aktarim());
  a->adres = std::move(adres);
  a->kolay.reset(curl_easy_init());
  if (!a->kolay) return hata(Hata::Tur::Sistem, "curl_easy_init başarısız");
  a->istek_govdesi = std::move(istek.govde);
  a->bitince = std::move(bitince);
  a->govde_siniri = ayarlar_.govde_siniri;

  bool content_type_var = false;
  for (const auto& [ad, deger] : istek.basliklar) {
    if (!gecerli_ad(ad) || !gecerli_deger(deger)) {
      return hata(Hata::Tur::Gecersiz, "geçersiz istek başlığı");
    }
    if (ascii_kucuk(ad) == "content-type") content_type_var = true;
    // "name;" is curl's way of sending a header with an empty value.
    const std::string satir = deger.empty() ? ad + ";" : ad + ": " + deger;
    if (!a->basliklar.ekle(satir.c_str())) return hata(Hata::Tur::Sistem, "bellek yetmedi");
  }

  CURL* h = a->kolay.get();
  const bool govdeli = istek.yontem != "GET" && istek.yontem != "HEAD";
  if (istek.yontem == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (govdeli || !a->istek_govdesi.empty()) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, a->istek_govdesi.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(a->istek_govdesi.size()));
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, istek.yontem.c_str());
    // curl would add a form content type and an Expect of its own.
    if (!content_type_var) a->basliklar.ekle("Content-Type:");
    a->basliklar.ekle("Expect:");
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  if (istek.yontem != "GET" && istek.yontem != "HEAD" && istek.yontem != "POST") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, istek.yontem.c_str());
  }

  curl_easy_setopt(h, CURLOPT_CURLU, a->adres.get());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_PRIVATE, a.get());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(ayarlar_.baglanti_suresi.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(ayarlar_.toplam_sure.count()));
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, kodlamalar_.c_str());
  curl_easy_setopt(h, CURLOPT_USERAGENT, ayarlar_.kullanici_ajani.c_str());
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(h, CURLOPT_PIPEWAIT, 1L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (http_vekili_ && sunucu_->sema == "http")
    curl_easy_setopt(h, CURLOPT_PROXY, http_vekili_->c_str());
  if (ayarlar_.ca_dosyasi) curl_easy_setopt(h, CURLOPT_CAINFO, ayarlar_.ca_dosyasi->c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, a->basliklar.ham());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Aktarim::baslik_al);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, a.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Aktarim::govde_al);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, a.get());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, a->hata_tamponu);
  return a;
}

void HttpIstemci::baslat(HttpIstegi istek, std::function<void(HttpSonucu)> bitince) {
  auto hazir = hazirla(std::move(istek), bitince);
  if (!hazir) {
    bitince(hazir.hata());
    return;
  }
  AktarimPtr a = std::move(hazir).deger();
  {
    KilitTut k(mu_);
    if (durdu_) {
      a.reset();
      bitince(hata(Hata::Tur::Ag, "istemci kapandı"));
      return;
    }
    bekleyen_.push_back(std::move(a));
  }
  curl_multi_wakeup(coklu_.get());
}

namespace {

void bildir(const std::function<void(HttpSonucu)>& bitince, HttpSonucu s) {
  try {
    bitince(std::move(s));
  } catch (...) {
    // Nothing may cross into curl's loop; the waiting task is lost either way.
  }
}

}  // namespace

void HttpIstemci::dongu() {
  CURLM* m = coklu_.get();
  std::unordered_map<CURL*, AktarimPtr> aktif;
  for (;;) {
    std::deque<AktarimPtr> yeni;
    {
      KilitTut k(mu_);
      if (durdu_) {
        yeni.swap(bekleyen_);
        for (auto& a : yeni) aktif.emplace(a->kolay.get(), std::move(a));
        break;
      }
      yeni.swap(bekleyen_);
    }
    for (auto& a : yeni) {
      CURL* h = a->kolay.get();
      if (curl_multi_add_handle(m, h) != CURLM_OK) {
        bildir(a->bitince, hata(Hata::Tur::Ag, "aktarım başlatılamadı"));
        continue;
      }
      aktif.emplace(h, std::move(a));
    }

    int calisan = 0;
    curl_multi_perform(m, &calisan);
    int kalan = 0;
    while (CURLMsg* ileti = curl_multi_info_read(m, &kalan)) {
      if (ileti->msg != CURLMSG_DONE) continue;
      CURL* h = ileti->easy_handle;
      const CURLcode sonuc = ileti->data.result;
      auto it = aktif.find(h);
      curl_multi_remove_handle(m, h);
      if (it == aktif.end()) continue;
      AktarimPtr a = std::move(it->second);
      aktif.erase(it);

      long yeni_baglanti = 0;
      curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &yeni_baglanti);
      if (yeni_baglanti > 0) acilan_baglanti_.fetch_add(static_cast<std::uint64_t>(yeni_baglanti));

      if (a->basliklar_tamam) {
        HttpYaniti y = std::move(a->yanit);
        if (sonuc != CURLE_OK) {
          y.govde.clear();
          y.govde_eksik = true;
        }
        bildir(a->bitince, std::move(y));
      } else {
        std::string metin = curl_easy_strerror(sonuc);
        if (a->hata_tamponu[0]) metin += std::string(": ") + a->hata_tamponu;
        bildir(a->bitince, hata(Hata::Tur::Ag, std::move(metin)));
      }
    }
    curl_multi_poll(m, nullptr, 0, 1000, nullptr);
  }
  for (auto& [h, a] : aktif) {
    curl_multi_remove_handle(m, h);
    bildir(a->bitince, hata(Hata::Tur::Ag, "istemci kapandı"));
  }
}

}  // namespace velmora
