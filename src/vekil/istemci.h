#pragma once
// The one HTTP client of the program: libcurl's multi interface driven by a
// single thread of its own (curl_multi_poll, woken by curl_multi_wakeup).
// Requests never hold a thread while they wait: a task awaits `gonder` and
// is resumed on its own executor when the answer is complete.
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "temel/curl_tutamak.h"
#include "temel/hata.h"
#include "temel/http_tipleri.h"
#include "temel/kilit.h"

namespace velmora {

struct HttpAyarlari {
  // The server every request goes to: scheme, host and optional port; a
  // request's path and query follow it.
  std::string sunucu;
  std::string kullanici_ajani;
  std::chrono::milliseconds baglanti_suresi{6000};  // connect timeout
  std::chrono::milliseconds toplam_sure{40000};     // send to last body byte
  // The largest body held in memory; a longer body counts as a failed read.
  std::size_t govde_siniri = 64u * 1024 * 1024;
  // Tests only: a CA file that replaces the system's roots.
  std::optional<std::string> ca_dosyasi;
};

struct HttpIstegi {
  std::string yontem;
  std::string yol;  // path with query, put after the configured server's address
  std::vector<Baslik> basliklar;
  std::string govde;
};

struct HttpYaniti {
  std::uint16_t durum = 0;
  std::vector<Baslik> basliklar;  // names lower-cased, order and repeats kept
  std::string govde;
  // Status and headers came but the body did not arrive whole (reset, timeout,
  // over the size limit); `govde` is then empty.
  bool govde_eksik = false;
};

// An error means no answer came at all. Of kind Gecersiz: the request was
// refused before anything was sent (a header or the address would not do).
using HttpSonucu = Sonuc<HttpYaniti>;

class HttpIstemci {
 public:
  static Sonuc<std::shared_ptr<HttpIstemci>> olustur(HttpAyarlari ayarlar);
  ~HttpIstemci();
  HttpIstemci(const HttpIstemci&) = delete;
  HttpIstemci& operator=(const HttpIstemci&) = delete;

  // Starts the request; `bitince` runs once, on the client's thread or, when
  // the request is refused before it starts, on the caller's; it must neither
  // throw nor block.
  void baslat(HttpIstegi istek, std::function<void(HttpSonucu)> bitince);

  // Asio form: the completion runs on the caller's associated executor.
  template <class Belirtec>
  auto gonder(HttpIstegi istek, Belirtec&& belirtec) {
    return asio::async_initiate<Belirtec, void(HttpSonucu)>(
        [this](auto isleyici, HttpIstegi i) {
          auto yurutucu = asio::get_associated_executor(isleyici);
          auto kutu = std::make_shared<decltype(isleyici)>(std::move(isleyici));
          baslat(std::move(i), [yurutucu, kutu](HttpSonucu s) {
            asio::post(yurutucu, [kutu, s = std::move(s)]() mutable { (*kutu)(std::move(s)); });
          });
        },
        belirtec, std::move(istek));
  }

  // New connections opened so far (each reuse of a pooled one counts nothing).
  std::uint64_t acilan_baglanti() const { return acilan_baglanti_.load(); }

 private:
  struct Aktarim;
  struct AktarimSilici {
    void operator()(Aktarim* a) const;
  };
  using AktarimPtr = std::unique_ptr<Aktarim, AktarimSilici>;
  // Where an address sends a request, and as whom.
  struct Kaynak {
    std::optional<std::string> sema, kullanici, parola, konak, port;  // port: default if none
    bool operator==(const Kaynak&) const = default;
  };
  static Kaynak kaynak(CURLU* u);

  explicit HttpIstemci(HttpAyarlari a) : ayarlar_(std::move(a)) {}
  void dongu();
  Sonuc<AktarimPtr> hazirla(HttpIstegi istek, std::function<void(HttpSonucu)> bitince);
  Sonuc<UrlTutamak> adres_kur(std::string_view yol) const;

  const HttpAyarlari ayarlar_;
  // The configured server as libcurl reads it; nothing when it does not
  // parse. Set before the client's thread starts, read-only after.
  std::optional<Kaynak> sunucu_;
  std::string kodlamalar_;  // the "accept-encoding" asked for
  // HTTP_PROXY for plain http addresses, which curl itself only takes in
  // lower case; NO_PROXY still applies to it.
  std::optional<std::string> http_vekili_;
  CokluTutamak coklu_;  // used by the client's thread only (wakeup excepted)

  Kilit mu_;
  std::deque<AktarimPtr> bekleyen_ GUARDED_BY(mu_);
  bool durdu_ GUARDED_BY(mu_) = false;

  std::atomic<std::uint64_t> acilan_baglanti_{0};
  std::thread is_parcacigi_;
};

}  // namespace velmora
