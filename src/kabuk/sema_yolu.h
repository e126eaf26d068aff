#pragma once
// The road of a page's request on the program's scheme, between a web view
// and the program's handler, the same for every shell. It does for the pages
// what no web view does for an intercepted scheme: a cookie store
// (document.cookie through /__kabuk/cerez, "set-cookie" of answers, the
// "cookie" header of requests), redirects followed like a browser's, request
// bodies held for the navigation that follows (/__kabuk/gonder, 307/308 of a
// document), the final address of a followed answer (x-velmora-son-adres)
// and redirects left to the page (x-velmora-yonlendirme). A shell keeps only
// its engine glue: it turns the engine's request into a SemaIstegi and the
// finished answer back into the engine's. Main thread only, unless a member
// says otherwise.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kabuk/cerez_kutusu.h"
#include "kabuk/kabuk.h"

namespace velmora::kabuk {

// Bodies larger than this are refused (413) by the glue, and held ones are
// dropped beyond it.
inline constexpr std::size_t EN_BUYUK_GOVDE = 64u << 20;
// The final address of an answer reached through redirects, for the page
// script (the web view keeps showing the first one); only the path sets it.
inline constexpr const char* SON_ADRES = "x-velmora-son-adres";
// Sent by the page script for redirect: "manual" and "error": the redirect
// goes back to the page unfollowed. Never reaches the handler.
inline constexpr const char* YONLENDIRME = "x-velmora-yonlendirme";

// What the path keeps for one window; the shell owns it as long as the
// window lives.
struct GezinmeDurumu {
  std::string bekleyen_gezinme;    // the last allowed navigation, without fragment
  std::string yonlendirme_hedefi;  // where the last navigation redirect points
  int yonlendirme_sayisi = 0;
};

// A request body kept for the next navigation to `adres`, in whichever
// window it happens (a form may target another window or a frame): a form
// upload the page script encoded, or a 307/308 that keeps its body.
struct BekletilenGovde {
  std::string adres;
  std::string yontem;
  std::string icerik_turu;
  std::string govde;
  std::int64_t son = 0;  // ms; unused after this it is dropped
};

// Takes the finished answer (or why there is none) on the main thread, once.
// The answer's headers are final: no "set-cookie" (the store took them), no
// "content-length" (the body's own length is the truth), the final address
// added where redirects were followed.
using Bitirici = std::function<void(Sonuc<SemaYaniti>)>;
// Any thread: runs the work on the main thread later; drops it (unrun) when
// the shell has gone.
using AnaIzlek = std::function<void(std::function<void()>)>;

class SemaYolu : public std::enable_shared_from_this<SemaYolu> {
 public:
  static constexpr std::size_t EN_COK_BEKLETILEN = 8;
  static constexpr std::int64_t BEKLETME_MS = 30'000;

  struct Ayar {
    AnaIzlek ana_izlek;
    std::string kabul_dili = "en-US,en;q=0.9";  // added where a request has none
    std::function<std::int64_t()> saat;         // ms since 1970; the system clock by default
    // The web view shows the scheme's pages at SAYFA_KOKU (sayfa_adresi.h):
    // an address the path writes into a page is given in that form, and one
    // a page hands in is read in either.
    bool sayfa_koku = false;
  };
  static std::shared_ptr<SemaYolu> olustur(Ayar ayar);

  // Before the first request.
  void isleyici_ekle(std::string sema, SemaIsleyici isleyici);
  // Loads the cookies kept in `dosya` and keeps every later change there.
  void cerez_dosyasi(std::filesystem::path dosya);

  // One request of a web view on one of the registered schemes. `pencere` is
  // the requesting window's state (empty for a worker or a gone window).
  // `bitir` runs exactly once, on the main thread, possibly before this
  // returns.
  void istek(std::string sema, SemaIstegi istek, std::weak_ptr<GezinmeDurumu> pencere,
             Bitirici bitir);

  // The navigation a window's rule has just allowed (its documents's
  // request then counts as a page's), and the end of a load (an address
  // that never reached the scheme stops counting).
  static void gezinme_basladi(GezinmeDurumu& pencere, const std::string& adres);
  static void yukleme_bitti(GezinmeDurumu& pencere) { pencere.bekleyen_gezinme.clear(); }

  const CerezKutusu& cerezler() const { return cerezler_; }
  std::size_t bekletilen_sayisi() const { return bekletilenler_.size(); }

  struct Bekleyen;  // one request on its way

 private:
  explicit SemaYolu(Ayar ayar) : ayar_(std::move(ayar)) {}
  std::int64_t simdi() const;
  const SemaIsleyici* isleyici(const std::string& sema) const;
  void beklet(BekletilenGovde g);
  std::optional<BekletilenGovde> bekletileni_al(const std::string& adres);
  void cerezleri_kaydet();
  void cerezleri_al(const SemaIstegi& istek, const SemaYaniti& y);
  std::optional<SemaYaniti> kabuk_istegi(const std::string& yol, const std::string& sorgu,
                                         const SemaIstegi& s);
  void gonder(std::unique_ptr<Bekleyen> b);
  void yanit_geldi(std::unique_ptr<Bekleyen> b, SemaYaniti y);
  static void yanit_ver(Bekleyen& b, SemaYaniti y);
  friend struct TekYanit;

  Ayar ayar_;
  std::vector<std::pair<std::string, SemaIsleyici>> semalar_;
  std::optional<std::filesystem::path> cerez_dosyasi_;
  CerezKutusu cerezler_;
  std::vector<BekletilenGovde> bekletilenler_;  // oldest first
};

// A plain answer the path and the shells build themselves.
SemaYaniti metin_yaniti(std::uint16_t durum, std::string tur, std::string govde);

}  // namespace velmora::kabuk
