#pragma once
// What the proxy's benchmarks share: the fast upstream as a process of its
// own, the bare curl handle's options, and the ways of sending many requests
// at once through the handler and through a bare curl multi.
#include <curl/curl.h>

#include <asio/post.hpp>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ortak/glib_izlegi_linux.h"
#include "ortak/komut.h"
#include "ortak/vekil_ortami.h"
#include "temel/curl_tutamak.h"

namespace velmora::bench {

constexpr const char* STATIK = "/_next/static/chunks/uygulama.js";
constexpr const char* ILETILEN = "/api/ping";     // forwarded, never stored
constexpr const char* BUYUK = "/api/ping/buyuk";  // 100 KiB, forwarded, never stored
constexpr int AYNI_ANDA = 64;

// The fast upstream, so its CPU time and page faults are not counted as the
// proxy's. It prints its port and runs until its stdin closes.
class HizliSunucu {
 public:
  HizliSunucu()
      : surec_({VELMORA_HIZLI_SUNUCU}, ""),
        adres_("http://127.0.0.1:" + std::to_string(std::atoi(surec_.cikti().c_str()))) {}
  const std::string& adres() const { return adres_; }

 private:
  test::ArkaSurec surec_;
  std::string adres_;
};

inline HizliSunucu& hizli() {
  static HizliSunucu s;
  return s;
}

inline std::size_t govdeye_yaz(char* p, std::size_t b, std::size_t n, void* ud) {
  static_cast<std::string*>(ud)->append(p, b * n);
  return b * n;
}

// The bare side's options: what the proxy's client also sets for such a GET.
inline void ciplak_ayarla(CURL* h, const std::string& adres, std::string* govde) {
  curl_easy_setopt(h, CURLOPT_URL, adres.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &govdeye_yaz);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, govde);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip,deflate,br");
  curl_easy_setopt(h, CURLOPT_USERAGENT, "VelmoraMasaustu/0.5.0");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PIPEWAIT, 1L);
}

// `n` requests at once through the handler, started on this thread or, with
// `d`, on the shell's loop `d` as a page's requests arrive there; waits for
// every answer.
inline void isleyiciden_hepsi(test::VekilOrtami& o, const std::string& yol, int n,
                              Dongu* d = nullptr) {
  std::mutex mu;
  std::condition_variable cv;
  int biten = 0;
  auto baslat = [&] {
    for (int i = 0; i < n; ++i) {
      istegi_baslat(o.paylasilan(), Istek{"GET", "velmora://localhost" + yol, {}, {}},
                    [&](Yanit) {
                      std::lock_guard<std::mutex> k(mu);
                      ++biten;
                      cv.notify_all();
                    });
    }
  };
  if (d) {
    d->gonder(baslat);
  } else {
    baslat();
  }
  std::unique_lock<std::mutex> k(mu);
  cv.wait(k, [&] { return biten == n; });
}

// `n` forwards one after another, each started on a loop once the one
// before is answered there: requests that arrive on the thread that runs
// their tasks and curl's waits, so no thread hands one over. The loop is the
// shell's `d` (as the GTK shell runs the requests of a page now) or, without
// it, the runtime's loop thread.
inline void art_arda(test::VekilOrtami& o, const std::string& yol, long n, Dongu* d = nullptr) {
  std::mutex mu;
  std::condition_variable cv;
  bool bitti = false;
  bool hatali = false;
  long kalan = n;
  auto& baglam = o.uyg().calisma->baglam();
  std::function<void()> sonraki;
  // The next request is the loop's next event.
  auto gonder = [&] {
    if (d) {
      d->gonder([&] { sonraki(); });
    } else {
      asio::post(baglam, sonraki);
    }
  };
  sonraki = [&] {
    istegi_baslat(o.paylasilan(), Istek{"GET", "velmora://localhost" + yol, {}, {}}, [&](Yanit y) {
      if (y.durum == 200 && --kalan > 0) return gonder();
      std::lock_guard<std::mutex> k(mu);
      hatali = y.durum != 200;
      bitti = true;
      cv.notify_all();
    });
  };
  gonder();
  std::unique_lock<std::mutex> k(mu);
  cv.wait(k, [&] { return bitti; });
  if (hatali) throw std::runtime_error("iletilemedi: " + yol);
}

// AYNI_ANDA bare GETs at once on one multi handle, one round per call.
class CiplakCoklu {
 public:
  explicit CiplakCoklu(const std::string& adres) : m_(curl_multi_init()), govdeler_(AYNI_ANDA) {
    for (int i = 0; i < AYNI_ANDA; ++i) {
      kolaylar_.emplace_back(curl_easy_init());
      ciplak_ayarla(kolaylar_.back().get(), adres, &govdeler_[static_cast<std::size_t>(i)]);
    }
  }
  void tur() {
    for (auto& h : kolaylar_) curl_multi_add_handle(m_.get(), h.get());
    int calisan = 1;
    while (calisan) {
      curl_multi_perform(m_.get(), &calisan);
      if (calisan) curl_multi_poll(m_.get(), nullptr, 0, 1000, nullptr);
    }
    int kalan = 0;
    while (CURLMsg* ileti = curl_multi_info_read(m_.get(), &kalan)) {
      if (ileti->msg == CURLMSG_DONE) curl_multi_remove_handle(m_.get(), ileti->easy_handle);
    }
    for (auto& g : govdeler_) g.clear();
  }

 private:
  CokluTutamak m_;
  std::vector<KolayTutamak> kolaylar_;
  std::vector<std::string> govdeler_;
};

}  // namespace velmora::bench
