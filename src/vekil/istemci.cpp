#include "vekil/istemci.h"

#include <asio/bind_executor.hpp>
#include <asio/dispatch.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "temel/baslik_araclari.h"
#include "temel/curl_tutamak.h"
#include "temel/kilit.h"
#include "temel/metin.h"
#include "temel/soket.h"
#include "vekil/yanit_toplayici.h"

namespace velmora {

namespace {

// Easy handles kept for the next requests: as many as the connections kept.
constexpr std::size_t HAVUZ_SINIRI = 64;
// Rounds of curl work one wake-up does before other tasks get the thread.
constexpr int TUR_SINIRI = 16;
// The streams curl lets share an HTTP/2 connection before the server's
// settings have come: a transfer past it opens a connection of its own, so
// until an answer shows the settings are in, no more than this run at once.
constexpr std::size_t AYARSIZ_AKIS_SINIRI = 100;

using Saat = std::chrono::steady_clock;
using BitisIslevi = std::function<void(HttpSonucu)>;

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

// Failures of the transport under a request, rather than an answer to it:
// the server reset or closed the connection (often because of another
// request on the same HTTP/2 connection: every stream on it then ends with
// one of these, plain or "stream closed before its headers"), or dropped
// the stream. A connect that failed, a timeout or a refused request are not
// among them.
bool aktarim_dustu(CURLcode kod) {
  return kod == CURLE_RECV_ERROR || kod == CURLE_SEND_ERROR || kod == CURLE_GOT_NOTHING ||
         kod == CURLE_HTTP2 || kod == CURLE_HTTP2_STREAM || kod == CURLE_PARTIAL_FILE;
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

struct Aktarim {
  Aktarim(std::size_t govde_siniri, bool govdesiz) : toplayici(govde_siniri, govdesiz) {}

  UrlTutamak adres;  // the transfer reads it until the easy handle is reset
  KolayTutamak kolay;
  BaslikListesi basliklar;
  std::string istek_govdesi;
  BitisIslevi bitince;
  YanitToplayici toplayici;
  char hata_tamponu[CURL_ERROR_SIZE] = {};
  // A read (GET, HEAD, OPTIONS) not yet sent a second time.
  bool yeniden_denenebilir = false;
  // The client's "an answer came" mark; curl calls back under its lock.
  bool* yanit_geldi = nullptr;

  static std::size_t baslik_al(char* p, std::size_t boy, std::size_t n, void* ud) {
    const std::size_t uzunluk = boy * n;
    auto* a = static_cast<Aktarim*>(ud);
    if (a->yanit_geldi) *a->yanit_geldi = true;
    return a->toplayici.baslik_satiri(std::string_view(p, uzunluk)) ? uzunluk : 0;
  }

  static std::size_t govde_al(char* p, std::size_t boy, std::size_t n, void* ud) {
    const std::size_t uzunluk = boy * n;
    auto* a = static_cast<Aktarim*>(ud);
    // Refusing the piece ends the transfer.
    return a->toplayici.govde_parcasi(std::string_view(p, uzunluk)) ? uzunluk : 0;
  }

  HttpSonucu sonuc(CURLcode kod) {
    if (toplayici.basliklar_tamam) {
      HttpYaniti y;
      y.durum = toplayici.durum;
      y.basliklar = std::move(toplayici.basliklar);
      if (kod == CURLE_OK) {
        y.govde = std::move(toplayici.govde);
      } else {
        y.govde_eksik = true;
      }
      return y;
    }
    std::string metin = curl_easy_strerror(kod);
    if (hata_tamponu[0]) metin += std::string(": ") + hata_tamponu;
    return hata(Hata::Tur::Ag, std::move(metin));
  }
};

// One of curl's sockets as the loop watches it. The descriptor is curl's:
// the loop lets go of it (releases it) before it is closed, and never closes
// it through asio. Where the loop cannot let go of a socket, it waits on a
// duplicate of its own and closes that instead (bekleme_tutamagi).
//
// A wait started on asio's Linux loop has the kernel look at the socket
// afresh, so readiness that came before the wait is not lost to the
// edge-triggered loop. Before a read wait starts, the sockets about to wait
// are looked at together: under load an answer is often there already, and
// is then read at once instead of after a trip through the loop. A wait for
// writing leaves the socket registered for writing, and each later wait
// would then wake the loop once for nothing: writes are tried before they
// are waited for, and a socket that waited to write is registered anew once
// curl stops asking to.
struct Soket {
  Soket(asio::io_context& b, curl_socket_t s) : asio_soketi(b), fd(s) {}
  ~Soket() { birak(); }
  // Registers it with the loop; false when it cannot be watched.
  bool kaydet() {
    bekleme = bekleme_tutamagi(fd);
    if (bekleme == CURL_SOCKET_BAD) return false;
    asio::error_code ec;
    // The protocol only labels the handle; waits do not look at it.
    asio_soketi.assign(asio::ip::tcp::v4(), bekleme, ec);
    if (ec && bekleme != fd) soketi_kapat(bekleme);
    return !ec;
  }
  void birak() {
    if (!asio_soketi.is_open()) return;
    asio::error_code ec;
    if (bekleme == fd) {
      asio_soketi.release(ec);
    } else {
      asio_soketi.close(ec);
    }
  }
  asio::ip::tcp::socket asio_soketi;
  const curl_socket_t fd;
  curl_socket_t bekleme = CURL_SOCKET_BAD;  // what asio holds: fd, or a duplicate
  int istenen = 0;  // CURL_POLL_IN / OUT / INOUT; 0 while its connection is idle
  bool okuma_bekliyor = false;
  bool yoklanacak = false;  // in the list to look at before a read wait
  bool yazma_bekliyor = false;
  bool yazma_denenecek = false;  // curl just asked to write: try before waiting
  bool yazma_kayitli = false;    // registered for writing since a write wait
  bool kaldirildi = false;       // curl let it go; a wait still running finds this
  unsigned nesil = 0;            // +1 on each registration; older waits are stale
};

struct Teslim {
  BitisIslevi bitince;
  HttpSonucu sonuc;
};

// The answers this thread has taken out of a client and not yet handed over,
// so that a client destroyed from inside one of them does not wait for them.
thread_local const void* teslim_eden = nullptr;
thread_local int teslim_kalan = 0;

}  // namespace

struct HttpIstemci::Cekirdek : std::enable_shared_from_this<HttpIstemci::Cekirdek> {
  Cekirdek(asio::io_context& b, HttpAyarlari a)
      : baglam(b), serit(asio::make_strand(b)), ayarlar(std::move(a)), zamanlayici(serit) {}

  // Set before the client is handed out, read-only after.
  asio::io_context& baglam;
  // Every wait, the timer and each start run here: one at a time, and a
  // thread that finds the strand busy leaves its work queued instead of
  // sleeping on the lock.
  asio::strand<asio::io_context::executor_type> serit;
  const HttpAyarlari ayarlar;
  // The configured server as libcurl reads it; nothing when it does not parse.
  std::optional<Kaynak> sunucu;
  std::string kodlamalar;  // the "accept-encoding" asked for
  // HTTP_PROXY for plain http addresses, which curl itself only takes in
  // lower case; NO_PROXY still applies to it.
  std::optional<std::string> http_vekili;
  bool sifreli = false;  // https: connections may carry HTTP/2

  std::atomic<std::uint64_t> acilan{0};
  // Answers taken out under the lock and not yet handed over.
  std::atomic<int> teslimde{0};

  // Every call into the multi handle, and so every curl callback, runs
  // under this lock. On the strand it is never contended; it is there for
  // the callers outside it (a start, the stop), which may come from any
  // thread and while the loop no longer runs.
  Kilit mu;
  CokluTutamak coklu GUARDED_BY(mu);
  bool durdu GUARDED_BY(mu) = false;
  std::vector<std::unique_ptr<Aktarim>> baslayacak GUARDED_BY(mu);  // handed to the strand
  std::unordered_map<CURL*, std::unique_ptr<Aktarim>> aktif GUARDED_BY(mu);
  std::vector<KolayTutamak> havuz GUARDED_BY(mu);
  std::unordered_map<curl_socket_t, std::shared_ptr<Soket>> soketler GUARDED_BY(mu);
  // Connection sockets (not the resolver's): they stay watched while their
  // connection waits idle in curl's pool, and only go when curl closes them.
  std::unordered_set<curl_socket_t> baglantilar GUARDED_BY(mu);
  // Sockets to try a write on now, before any wait.
  std::vector<std::shared_ptr<Soket>> hemen GUARDED_BY(mu);
  // Sockets to look at before their read wait starts.
  std::vector<std::shared_ptr<Soket>> yoklanacak GUARDED_BY(mu);
  asio::steady_timer zamanlayici GUARDED_BY(mu);
  std::optional<Saat::time_point> hedef GUARDED_BY(mu);   // when curl wants its timeout run
  std::optional<Saat::time_point> kurulu GUARDED_BY(mu);  // when the timer fires
  bool ertelendi GUARDED_BY(mu) = false;                  // a posted round is on its way
  bool yeniden_baslatilacak GUARDED_BY(mu) = false;       // a posted start of retries too
  // Whether an answer came since the last connection closed: by then the
  // server's settings are in (they come before any answer). Until then over
  // https at most AYARSIZ_AKIS_SINIRI transfers run; the rest wait here, in
  // the order they came, instead of each opening a connection.
  bool yanit_geldi GUARDED_BY(mu) = false;
  std::deque<std::unique_ptr<Aktarim>> tutulan GUARDED_BY(mu);
  bool tutulmali() const REQUIRES(mu) {
    return sifreli && !yanit_geldi && aktif.size() >= AYARSIZ_AKIS_SINIRI;
  }

  Sonuc<UrlTutamak> adres_kur(std::string_view yol) const;
  Sonuc<std::unique_ptr<Aktarim>> hazirla(HttpIstegi istek) EXCLUDES(mu);
  void havuza_don(KolayTutamak k) REQUIRES(mu);
  void cokluya_ekle(std::unique_ptr<Aktarim> a, std::vector<Teslim>& biten) REQUIRES(mu);
  void bekle(const std::shared_ptr<Soket>& s) REQUIRES(mu);
  void okumayi_bekle(const std::shared_ptr<Soket>& s) REQUIRES(mu);
  void yeniden_kaydet(const std::shared_ptr<Soket>& s) REQUIRES(mu);
  void turlar(std::vector<Teslim>& biten) REQUIRES(mu);
  void bitenleri_topla(std::vector<Teslim>& biten) REQUIRES(mu);
  void zamanlayiciyi_kur() REQUIRES(mu);
  void ertele() REQUIRES(mu);
  void olay(const std::shared_ptr<Soket>& s, unsigned nesil, bool okuma, const asio::error_code& ec)
      EXCLUDES(mu);
  void zaman_doldu(const asio::error_code& ec) EXCLUDES(mu);
  void baslayanlar() EXCLUDES(mu);
  void teslim_et(std::vector<Teslim>& biten);
  void kapat() EXCLUDES(mu);

  static int soket_cb(CURL*, curl_socket_t fd, int ne, void* ud, void*);
  static int secenek_cb(void* ud, curl_socket_t fd, curlsocktype tur);
  static int kapatma_cb(void* ud, curl_socket_t fd);
  static int zaman_cb(CURLM*, long ms, void* ud);
};

Sonuc<std::shared_ptr<HttpIstemci>> HttpIstemci::olustur(asio::io_context& baglam,
                                                         HttpAyarlari ayarlar) {
  const CURLcode genel = curl_hazirla();
  if (genel != CURLE_OK) return hata(Hata::Tur::Ag, curl_easy_strerror(genel));

  const curl_version_info_data* surum = curl_version_info(CURLVERSION_NOW);
  if (!(surum->features & CURL_VERSION_SSL))
    return hata(Hata::Tur::Ag, "libcurl TLS desteklemiyor");
  if (!(surum->features & CURL_VERSION_LIBZ))
    return hata(Hata::Tur::Ag, "libcurl gzip desteklemiyor");

  auto c = std::make_shared<Cekirdek>(baglam, std::move(ayarlar));
  // A server that does not parse is not fatal: every request then fails
  // as it would against an unreachable server.
  if (UrlTutamak u(curl_url());
      u && curl_url_set(u.get(), CURLUPART_URL, c->ayarlar.sunucu.c_str(), 0) == CURLUE_OK) {
    c->sunucu = kaynak(u.get());
    c->sifreli = c->sunucu->sema == "https";
  }
  // A libcurl without brotli would hand over br bodies undecoded, so br is
  // only asked for when it can be decoded.
  c->kodlamalar = (surum->features & CURL_VERSION_BROTLI) ? "gzip,deflate,br" : "gzip,deflate";

  const char* kucuk = std::getenv("http_proxy");
  const char* buyuk = std::getenv("HTTP_PROXY");
  if ((!kucuk || !*kucuk) && buyuk && *buyuk) c->http_vekili = buyuk;

  {
    KilitTut k(c->mu);
    c->coklu.reset(curl_multi_init());
    if (!c->coklu) return hata(Hata::Tur::Ag, "curl_multi_init başarısız");
    CURLM* m = c->coklu.get();
    curl_multi_setopt(m, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    curl_multi_setopt(m, CURLMOPT_MAXCONNECTS, 64L);
    // curl's own cap of streams on one HTTP/2 connection is 100: past it,
    // each further request opened a connection (and a TLS handshake) of its
    // own. The server's SETTINGS still set the real limit.
    curl_multi_setopt(m, CURLMOPT_MAX_CONCURRENT_STREAMS, 1000L);
    curl_multi_setopt(m, CURLMOPT_SOCKETFUNCTION, &Cekirdek::soket_cb);
    curl_multi_setopt(m, CURLMOPT_SOCKETDATA, c.get());
    curl_multi_setopt(m, CURLMOPT_TIMERFUNCTION, &Cekirdek::zaman_cb);
    curl_multi_setopt(m, CURLMOPT_TIMERDATA, c.get());
  }
  return std::shared_ptr<HttpIstemci>(new HttpIstemci(std::move(c)));
}

HttpIstemci::~HttpIstemci() {
  c_->kapat();
}

std::uint64_t HttpIstemci::acilan_baglanti() const {
  return c_->acilan.load();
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

  {
    KilitTut k(mu);
    a->yanit_geldi = &yanit_geldi;
    if (!havuz.empty()) {
      a->kolay = std::move(havuz.back());
      havuz.pop_back();
    }
  }
  if (!a->kolay) a->kolay.reset(curl_easy_init());
  if (!a->kolay) return hata(Hata::Tur::Sistem, "curl_easy_init başarısız");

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
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, a->basliklar.ham());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Aktarim::baslik_al);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, a.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Aktarim::govde_al);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, a.get());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, a->hata_tamponu);
  curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &Cekirdek::secenek_cb);
  curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, this);
  curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &Cekirdek::kapatma_cb);
  curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, this);
  return a;
}

// A handle back from a transfer: every option it had is dropped, so the next
// request starts as on a fresh one; its connections stay with the multi.
void HttpIstemci::Cekirdek::havuza_don(KolayTutamak k) {
  if (!k) return;
  curl_easy_reset(k.get());
  if (havuz.size() < HAVUZ_SINIRI) havuz.push_back(std::move(k));
}

void HttpIstemci::baslat(HttpIstegi istek, std::function<void(HttpSonucu)> bitince) {
  Cekirdek& c = *c_;
  auto hazir = c.hazirla(std::move(istek));
  if (!hazir) {
    bitince(hazir.hata());
    return;
  }
  std::unique_ptr<Aktarim> a = std::move(hazir).deger();
  {
    KilitTut k(c.mu);
    if (!c.durdu) {
      a->bitince = std::move(bitince);
      c.baslayacak.push_back(std::move(a));
    }
  }
  if (!a) {
    // On the loop with the strand free this runs here and now.
    asio::dispatch(c.serit, [ben = c_] { ben->baslayanlar(); });
    return;
  }
  {
    KilitTut k(c.mu);
    c.havuza_don(std::move(a->kolay));
  }
  bitince(hata(Hata::Tur::Ag, "istemci kapandı"));
}

void HttpIstemci::Cekirdek::cokluya_ekle(std::unique_ptr<Aktarim> a, std::vector<Teslim>& biten) {
  CURL* h = a->kolay.get();
  if (curl_multi_add_handle(coklu.get(), h) != CURLM_OK) {
    biten.push_back({std::move(a->bitince), hata(Hata::Tur::Ag, "aktarım başlatılamadı")});
    havuza_don(std::move(a->kolay));
    return;
  }
  aktif.emplace(h, std::move(a));
}

void HttpIstemci::Cekirdek::baslayanlar() {
  std::vector<Teslim> biten;
  {
    KilitTut k(mu);
    yeniden_baslatilacak = false;
    if (durdu) return;
    // Held ones go first, in the order they came; a new one waits behind them.
    while (!tutulan.empty() && !tutulmali()) {
      std::unique_ptr<Aktarim> a = std::move(tutulan.front());
      tutulan.pop_front();
      cokluya_ekle(std::move(a), biten);
    }
    for (auto& a : baslayacak) {
      if (tutulan.empty() && !tutulmali()) {
        cokluya_ekle(std::move(a), biten);
      } else {
        tutulan.push_back(std::move(a));
      }
    }
    baslayacak.clear();
    // Adding asked for an immediate timeout: the requests go out now.
    turlar(biten);
    teslimde += static_cast<int>(biten.size());
  }
  teslim_et(biten);
}

// Starts the waits curl asks for that do not run yet.
void HttpIstemci::Cekirdek::bekle(const std::shared_ptr<Soket>& s) {
  if (s->kaldirildi) return;
  auto ben = shared_from_this();
  const unsigned nesil = s->nesil;
  if ((s->istenen & CURL_POLL_IN) && !s->okuma_bekliyor && !s->yoklanacak) {
    s->yoklanacak = true;
    yoklanacak.push_back(s);
  }
  if ((s->istenen & CURL_POLL_OUT) && !s->yazma_bekliyor) {
    if (s->yazma_denenecek) {
      s->yazma_denenecek = false;
      hemen.push_back(s);
      return;
    }
    s->yazma_bekliyor = true;
    s->yazma_kayitli = true;
    s->asio_soketi.async_wait(
        asio::socket_base::wait_write,
        asio::bind_executor(serit, [ben, s, nesil](const asio::error_code& ec) {
          ben->olay(s, nesil, false, ec);
        }));
  }
}

void HttpIstemci::Cekirdek::okumayi_bekle(const std::shared_ptr<Soket>& s) {
  s->okuma_bekliyor = true;
  const unsigned nesil = s->nesil;
  s->asio_soketi.async_wait(
      asio::socket_base::wait_read,
      asio::bind_executor(serit, [ben = shared_from_this(), s, nesil](const asio::error_code& ec) {
        ben->olay(s, nesil, true, ec);
      }));
}

// Registers the socket again for reading alone; the waits it had end as
// stale and are started again as curl asks.
void HttpIstemci::Cekirdek::yeniden_kaydet(const std::shared_ptr<Soket>& s) {
  ++s->nesil;
  s->okuma_bekliyor = false;
  s->yazma_bekliyor = false;
  s->yazma_kayitli = false;
  if (!yazma_kaydi_kalir()) {
    // Nothing to undo: the waits it had only end, and stale.
    asio::error_code ec;
    s->asio_soketi.cancel(ec);
    return;
  }
  s->birak();
  // Not registered, it can no longer be watched: as when curl lets it go.
  if (!s->kaydet()) s->kaldirildi = true;
}

// curl's work after any call into the multi handle: answers that ended,
// writes to try, sockets to read or else wait on, a timeout that is due;
// then the timer for the next one.
void HttpIstemci::Cekirdek::turlar(std::vector<Teslim>& biten) {
  CURLM* m = coklu.get();
  int calisan = 0;
  for (int tur = 0;; ++tur) {
    bitenleri_topla(biten);
    const bool zamani_geldi = hedef && *hedef <= Saat::now();
    if (!zamani_geldi && hemen.empty() && yoklanacak.empty()) break;
    if (tur == TUR_SINIRI) {
      ertele();
      break;
    }
    if (zamani_geldi) {
      hedef.reset();
      curl_multi_socket_action(m, CURL_SOCKET_TIMEOUT, 0, &calisan);
    }
    std::vector<std::shared_ptr<Soket>> simdi;
    simdi.swap(hemen);
    for (const auto& s : simdi) {
      if (s->kaldirildi) continue;
      curl_multi_socket_action(m, s->fd, CURL_CSELECT_OUT, &calisan);
      bekle(s);  // still wanting to write: now it waits
    }
    simdi.clear();
    simdi.swap(yoklanacak);
    std::vector<SoketSorusu> sorular;
    sorular.reserve(simdi.size());
    for (const auto& s : simdi) {
      s->yoklanacak = false;
      sorular.push_back({s->fd});
    }
    if (!sorular.empty()) soketleri_yokla(sorular);
    for (std::size_t i = 0; i < simdi.size(); ++i) {
      const auto& s = simdi[i];
      // Let go of, asked for no more reads, or already waiting meanwhile.
      if (s->kaldirildi || !(s->istenen & CURL_POLL_IN) || s->okuma_bekliyor) continue;
      if (!sorular[i].okunur) {
        okumayi_bekle(s);
        continue;
      }
      curl_multi_socket_action(m, s->fd, CURL_CSELECT_IN, &calisan);
      bekle(s);  // still wanting to read: looked at again next round
    }
  }
  if (!tutulan.empty() && !yeniden_baslatilacak && !tutulmali()) {
    try {
      asio::post(serit, [ben = shared_from_this()] { ben->baslayanlar(); });
      yeniden_baslatilacak = true;
    } catch (...) {
      // Out of memory: they start with the next round.
    }
  }
  zamanlayiciyi_kur();
}

void HttpIstemci::Cekirdek::bitenleri_topla(std::vector<Teslim>& biten) {
  CURLM* m = coklu.get();
  int kalan = 0;
  while (CURLMsg* ileti = curl_multi_info_read(m, &kalan)) {
    if (ileti->msg != CURLMSG_DONE) continue;
    CURL* h = ileti->easy_handle;
    const CURLcode kod = ileti->data.result;
    auto it = aktif.find(h);
    curl_multi_remove_handle(m, h);
    if (it == aktif.end()) continue;
    std::unique_ptr<Aktarim> a = std::move(it->second);
    aktif.erase(it);

    long yeni_baglanti = 0;
    curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &yeni_baglanti);
    if (yeni_baglanti > 0) acilan.fetch_add(static_cast<std::uint64_t>(yeni_baglanti));
    // A read whose transfer died before any byte of its answer goes once
    // more, as browsers do; a dead connection is gone by now, so it goes on
    // another (with the others that died with it, all on one new one). A
    // stream the server reset for this request alone fails again the same
    // way. A write is never sent again here: the server may have taken it.
    // It starts again from the strand's queue, after the work at hand: by
    // then curl has read what else came on the connection (its end, as a
    // rule), so the request does not go out on a connection about to close.
    if (a->yeniden_denenebilir && aktarim_dustu(kod) && a->toplayici.baslik_boyu == 0 &&
        a->toplayici.govde.empty()) {
      a->yeniden_denenebilir = false;
      a->hata_tamponu[0] = '\0';
      try {
        baslayacak.push_back(std::move(a));
        if (!yeniden_baslatilacak) {
          yeniden_baslatilacak = true;
          asio::post(serit, [ben = shared_from_this()] { ben->baslayanlar(); });
        }
        continue;
      } catch (...) {
        // Out of memory: it fails as it came (`a` is still ours).
      }
    }
    biten.push_back({std::move(a->bitince), a->sonuc(kod)});
    havuza_don(std::move(a->kolay));
  }
}

// The timer is only moved earlier: a timeout curl puts later (or drops) lets
// the set one fire early, which does no harm and sets the timer again.
void HttpIstemci::Cekirdek::zamanlayiciyi_kur() {
  if (!hedef || (kurulu && *kurulu <= *hedef)) return;
  kurulu = hedef;
  zamanlayici.expires_at(*hedef);
  zamanlayici.async_wait(
      [ben = shared_from_this()](const asio::error_code& ec) { ben->zaman_doldu(ec); });
}

// The rest of the work in a round of its own, after other tasks.
void HttpIstemci::Cekirdek::ertele() {
  if (ertelendi) return;
  ertelendi = true;
  asio::post(serit, [ben = shared_from_this()] {
    std::vector<Teslim> biten;
    {
      KilitTut k(ben->mu);
      ben->ertelendi = false;
      if (ben->durdu) return;
      ben->turlar(biten);
      ben->teslimde += static_cast<int>(biten.size());
    }
    ben->teslim_et(biten);
  });
}

void HttpIstemci::Cekirdek::olay(const std::shared_ptr<Soket>& s, unsigned nesil, bool okuma,
                                 const asio::error_code& ec) {
  std::vector<Teslim> biten;
  {
    KilitTut k(mu);
    if (s->nesil != nesil) return;
    (okuma ? s->okuma_bekliyor : s->yazma_bekliyor) = false;
    if (durdu || s->kaldirildi || ec == asio::error::operation_aborted) return;
    // A wait left from before the connection went idle wakes for nothing.
    if (!(s->istenen & (okuma ? CURL_POLL_IN : CURL_POLL_OUT))) return;
    int bitler = okuma ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
    if (ec) bitler |= CURL_CSELECT_ERR;
    int calisan = 0;
    curl_multi_socket_action(coklu.get(), s->fd, bitler, &calisan);
    bekle(s);
    turlar(biten);
    teslimde += static_cast<int>(biten.size());
  }
  teslim_et(biten);
}

void HttpIstemci::Cekirdek::zaman_doldu(const asio::error_code& ec) {
  if (ec == asio::error::operation_aborted) return;  // set anew, or the client stopped
  std::vector<Teslim> biten;
  {
    KilitTut k(mu);
    kurulu.reset();
    if (durdu) return;
    turlar(biten);
    teslimde += static_cast<int>(biten.size());
  }
  teslim_et(biten);
}

void HttpIstemci::Cekirdek::teslim_et(std::vector<Teslim>& biten) {
  if (biten.empty()) return;
  const void* onceki = teslim_eden;
  const int onceki_kalan = teslim_kalan;
  if (teslim_eden != this) teslim_kalan = 0;
  teslim_eden = this;
  teslim_kalan += static_cast<int>(biten.size());
  for (auto& t : biten) {
    try {
      t.bitince(std::move(t.sonuc));
    } catch (...) {
      // Nothing may cross into the loop; the waiting task is lost either way.
    }
    --teslim_kalan;
    teslimde.fetch_sub(1);
  }
  teslim_eden = onceki;
  teslim_kalan = onceki_kalan;
  biten.clear();
}

void HttpIstemci::Cekirdek::kapat() {
  std::vector<Teslim> biten;
  {
    KilitTut k(mu);
    if (durdu) return;
    durdu = true;
    CURLM* m = coklu.get();
    for (auto& [h, a] : aktif) {
      curl_multi_remove_handle(m, h);
      biten.push_back({std::move(a->bitince), hata(Hata::Tur::Ag, "istemci kapandı")});
      a->kolay.reset();  // before the address and headers it reads go
    }
    aktif.clear();
    for (auto& a : baslayacak) {
      biten.push_back({std::move(a->bitince), hata(Hata::Tur::Ag, "istemci kapandı")});
      a->kolay.reset();
    }
    baslayacak.clear();
    for (auto& a : tutulan) {
      biten.push_back({std::move(a->bitince), hata(Hata::Tur::Ag, "istemci kapandı")});
      a->kolay.reset();
    }
    tutulan.clear();
    havuz.clear();
    zamanlayici.cancel();
    coklu.reset();  // closes the connections, letting their sockets go first
    for (auto& [fd, s] : soketler) {
      s->kaldirildi = true;
      s->birak();
    }
    soketler.clear();
    baglantilar.clear();
    hemen.clear();
    yoklanacak.clear();
    teslimde += static_cast<int>(biten.size());
  }
  teslim_et(biten);
  // Answers another thread took out before the stop are handed over before
  // the client is gone; this thread's own (it may be destroying the client
  // from one of them) are not waited for.
  const int kendi = teslim_eden == this ? teslim_kalan : 0;
  while (teslimde.load() > kendi) std::this_thread::yield();
}

int HttpIstemci::Cekirdek::soket_cb(CURL*, curl_socket_t fd, int ne, void* ud, void*) {
  auto* c = static_cast<Cekirdek*>(ud);
  c->mu.tutuluyor();
  try {
    auto it = c->soketler.find(fd);
    if (ne == CURL_POLL_REMOVE) {
      if (it == c->soketler.end()) return 0;
      if (c->baglantilar.count(fd)) {
        it->second->istenen = 0;  // idle in curl's pool: still watched
        if (it->second->yazma_kayitli) c->yeniden_kaydet(it->second);
        return 0;
      }
      // Not a connection's: curl closes it right after this returns.
      it->second->kaldirildi = true;
      it->second->birak();
      c->soketler.erase(it);
      return 0;
    }
    std::shared_ptr<Soket> s;
    if (it == c->soketler.end()) {
      s = std::make_shared<Soket>(c->baglam, fd);
      if (!s->kaydet()) return -1;
      c->soketler.emplace(fd, s);
    } else {
      s = it->second;
    }
    if ((ne & CURL_POLL_OUT) && !(s->istenen & CURL_POLL_OUT)) s->yazma_denenecek = true;
    s->istenen = ne;
    if (s->yazma_kayitli && !(ne & CURL_POLL_OUT)) c->yeniden_kaydet(s);
    c->bekle(s);
    return 0;
  } catch (...) {
    return -1;  // out of memory: the transfer runs into its timeout
  }
}

int HttpIstemci::Cekirdek::secenek_cb(void* ud, curl_socket_t fd, curlsocktype tur) {
  auto* c = static_cast<Cekirdek*>(ud);
  c->mu.tutuluyor();
  if (tur != CURLSOCKTYPE_IPCXN) return CURL_SOCKOPT_OK;
  try {
    c->baglantilar.insert(fd);
  } catch (...) {
    // Unmarked, it is only let go of and watched anew on each use.
  }
  return CURL_SOCKOPT_OK;
}

// curl closes a connection's socket through here: the loop lets go of it
// first, so no wait is left on a descriptor number that may come back.
int HttpIstemci::Cekirdek::kapatma_cb(void* ud, curl_socket_t fd) {
  auto* c = static_cast<Cekirdek*>(ud);
  c->mu.tutuluyor();
  c->baglantilar.erase(fd);
  // The next connection's settings are not known until it answers.
  if (c->baglantilar.empty()) c->yanit_geldi = false;
  if (auto it = c->soketler.find(fd); it != c->soketler.end()) {
    it->second->kaldirildi = true;
    it->second->birak();
    c->soketler.erase(it);
  }
  soketi_kapat(fd);
  return 0;
}

int HttpIstemci::Cekirdek::zaman_cb(CURLM*, long ms, void* ud) {
  auto* c = static_cast<Cekirdek*>(ud);
  c->mu.tutuluyor();
  if (ms < 0) {
    c->hedef.reset();
  } else {
    c->hedef = Saat::now() + std::chrono::milliseconds(ms);
  }
  return 0;
}

}  // namespace velmora
