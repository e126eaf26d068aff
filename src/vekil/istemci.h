#pragma once
// The proxy's HTTP client: libcurl's multi interface driven by the
// runtime's own event loop. curl's sockets are watched with asio waits
// and its timeout with an asio timer, so a transfer starts, moves and ends
// on the threads that run the request tasks; no thread of its own. Requests
// never hold a thread while they wait: a task awaits `gonder` and goes on on
// its own executor when the answer is complete.
// The updater has its own (guncelleme/http_al.h): it sits below this folder.
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/defer.hpp>
#include <asio/io_context.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "temel/dongu.h"
#include "temel/hata.h"
#include "temel/http_tipleri.h"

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
  // The largest request line and headers refused before curl sees them
  // (kind Gecersiz): curl's own limit is 1 MiB with what it adds, and its
  // refusal happens later, after a connection may have been taken.
  std::size_t istek_siniri = 1000u * 1024;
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
  // The client runs its transfers on `baglam`, which must outlive it; the
  // client may be destroyed whether or not `baglam` still runs.
  static Sonuc<std::shared_ptr<HttpIstemci>> olustur(asio::io_context& baglam,
                                                     HttpAyarlari ayarlar);
  // The same on a loop of its own: a shell's, so that its requests wait on
  // their sockets on the thread they came on.
  static Sonuc<std::shared_ptr<HttpIstemci>> olustur(std::shared_ptr<Dongu> dongu,
                                                     HttpAyarlari ayarlar);
  // Pending requests are answered "istemci kapandı" before it returns; no
  // answer comes after, but for those read before it that the destroying
  // thread itself is handing over (when it is destroyed from inside one).
  ~HttpIstemci();
  HttpIstemci(const HttpIstemci&) = delete;
  HttpIstemci& operator=(const HttpIstemci&) = delete;

  // Starts the request; `bitince` runs once, on a thread of the loop or,
  // when the request is refused or the client has stopped, on the caller's;
  // it must neither throw nor block.
  void baslat(HttpIstegi istek, std::function<void(HttpSonucu)> bitince);

  // Asio form: the completion runs on the caller's associated executor. It
  // is deferred, not posted: read on a thread of that executor's loop, the
  // answer goes on on that same thread once the client's work there is done,
  // without waking another.
  template <class Belirtec>
  auto gonder(HttpIstegi istek, Belirtec&& belirtec) {
    return asio::async_initiate<Belirtec, void(HttpSonucu)>(
        [this](auto isleyici, HttpIstegi i) {
          auto yurutucu = asio::get_associated_executor(isleyici);
          auto kutu = std::make_shared<decltype(isleyici)>(std::move(isleyici));
          baslat(std::move(i), [yurutucu, kutu](HttpSonucu s) {
            asio::defer(yurutucu, [kutu, s = std::move(s)]() mutable { (*kutu)(std::move(s)); });
          });
        },
        belirtec, std::move(istek));
  }

  // New connections opened so far (each reuse of a pooled one counts nothing).
  std::uint64_t acilan_baglanti() const;
  // Easy handles made so far: a request on a pooled one counts nothing.
  std::uint64_t acilan_tutamak() const;

 private:
  struct Cekirdek;

  explicit HttpIstemci(std::shared_ptr<Cekirdek> c) : c_(std::move(c)) {}

  // The request building and its loop (istemci_dongusu.h); the loop is
  // shared with the waits in flight, which may end after the client: they
  // then find it stopped and do nothing.
  std::shared_ptr<Cekirdek> c_;
};

}  // namespace velmora
