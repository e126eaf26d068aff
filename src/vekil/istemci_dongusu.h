#pragma once
// The HTTP client's loop (istemci.h): the multi handle, curl's sockets and
// timeout on the waits of a Dongu, and the transfers from their start to
// their answer.
// istemci.cpp builds each transfer and hands it over here. Only the client's
// own files include this.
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
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "temel/curl_tutamak.h"
#include "temel/dongu.h"
#include "temel/hata.h"
#include "temel/kilit.h"
#include "vekil/istemci.h"
#include "vekil/yanit_toplayici.h"

namespace velmora {

using BitisIslevi = std::function<void(HttpSonucu)>;

struct Aktarim {
  Aktarim(std::size_t govde_siniri, bool govdesiz) : toplayici(govde_siniri, govdesiz) {}

  // The handle reads it while the transfer runs; the next request on the
  // handle sets its own before it starts.
  UrlTutamak adres;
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
  // Times the request went out on a connection: more than once when curl
  // sent it again on another after a reused one died before any answer.
  int gonderim = 0;

  static int gonderilecek(void* ud, char*, char*, int, int) {
    ++static_cast<Aktarim*>(ud)->gonderim;
    return CURL_PREREQFUNC_OK;
  }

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

class IstemciDongusu : public std::enable_shared_from_this<IstemciDongusu> {
 public:
  // The loop runs its transfers on `d`. With `https` (the server's scheme)
  // connections may carry HTTP/2.
  static Sonuc<std::shared_ptr<IstemciDongusu>> olustur(std::shared_ptr<Dongu> d, bool https);

  IstemciDongusu(std::shared_ptr<Dongu> d, bool https)
      : dongu(std::move(d)), sifreli(https), zamanlayici(dongu->zamanlayici()) {}
  IstemciDongusu(const IstemciDongusu&) = delete;
  IstemciDongusu& operator=(const IstemciDongusu&) = delete;

  // Gives the transfer an easy handle tied to the loop (its "an answer came"
  // mark, the socket callbacks): a pooled one when there is one, which keeps
  // the options its earlier requests all had; true when it is a new one, on
  // which the client sets them. An error when curl cannot make a handle.
  Sonuc<bool> tutamak_ver(Aktarim& a) EXCLUDES(mu);
  // Starts a transfer built on a handle of tutamak_ver; `bitince` as in
  // HttpIstemci::baslat.
  void baslat(std::unique_ptr<Aktarim> a, BitisIslevi bitince) EXCLUDES(mu);
  std::uint64_t acilan_baglanti() const { return acilan.load(); }
  std::uint64_t acilan_tutamak() const { return yeni_tutamak.load(); }
  // Answers every pending transfer "istemci kapandı"; see ~HttpIstemci.
  void kapat() EXCLUDES(mu);

 private:
  using Saat = std::chrono::steady_clock;
  struct Soket;
  struct Teslim;

  // Every wait, the timer and each start run here: one at a time, and a
  // thread that is not the loop's leaves its work queued instead of
  // sleeping on the lock. Set before the loop is handed out, read-only after.
  const std::shared_ptr<Dongu> dongu;
  const bool sifreli;  // https: connections may carry HTTP/2

  std::atomic<std::uint64_t> acilan{0};
  std::atomic<std::uint64_t> yeni_tutamak{0};
  // Answers taken out under the lock and not yet handed over.
  std::atomic<int> teslimde{0};

  // Every call into the multi handle, and so every curl callback, runs
  // under this lock. On the loop it is never contended; it is there for
  // the callers outside it (a start, the stop), which may come from any
  // thread and while the loop no longer runs.
  Kilit mu;
  CokluTutamak coklu GUARDED_BY(mu);
  bool durdu GUARDED_BY(mu) = false;
  std::vector<std::unique_ptr<Aktarim>> baslayacak GUARDED_BY(mu);  // handed to the loop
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
  const std::unique_ptr<DonguZamanlayicisi> zamanlayici PT_GUARDED_BY(mu);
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
  bool tutulmali() const REQUIRES(mu);

  void havuza_don(KolayTutamak k, bool temiz) REQUIRES(mu);
  void cokluya_ekle(std::unique_ptr<Aktarim> a, std::vector<Teslim>& biten) REQUIRES(mu);
  void bekle(const std::shared_ptr<Soket>& s) REQUIRES(mu);
  void okumayi_bekle(const std::shared_ptr<Soket>& s) REQUIRES(mu);
  void yeniden_kaydet(const std::shared_ptr<Soket>& s) REQUIRES(mu);
  void turlar(std::vector<Teslim>& biten) REQUIRES(mu);
  void bitenleri_topla(std::vector<Teslim>& biten) REQUIRES(mu);
  void zamanlayiciyi_kur() REQUIRES(mu);
  void ertele() REQUIRES(mu);
  void olay(const std::shared_ptr<Soket>& s, unsigned nesil, bool okuma, bool hatali) EXCLUDES(mu);
  void zaman_doldu() EXCLUDES(mu);
  void baslayanlar() EXCLUDES(mu);
  void teslim_et(std::vector<Teslim>& biten);

  static int soket_cb(CURL*, curl_socket_t fd, int ne, void* ud, void*);
  static int secenek_cb(void* ud, curl_socket_t fd, curlsocktype tur);
  static int kapatma_cb(void* ud, curl_socket_t fd);
  static int zaman_cb(CURLM*, long ms, void* ud);
};

}  // namespace velmora
