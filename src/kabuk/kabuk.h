#pragma once
// What the program needs from a web-view shell. One implementation per
// platform (GTK/WebKitGTK on Linux) plus a headless one for tests.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "temel/dongu.h"
#include "temel/hata.h"
#include "temel/http_tipleri.h"
#include "temel/urun.h"

namespace velmora::kabuk {

// A request of a page on the program's scheme (header names lower case) and
// its answer.
using SemaIstegi = Istek;
using SemaYaniti = Yanit;

// One-shot; callable from any thread. The shell finishes the request on its
// main thread.
using Yanitlayici = std::function<void(SemaYaniti)>;

// Called on the main thread; must return at once. It may answer before it
// returns (what needs no waiting) or later, from any thread.
using SemaIsleyici = std::function<void(SemaIstegi, Yanitlayici)>;

// Window features of a page's new-window request. A shell that learns the
// requested geometry only after the window exists (WebKitGTK: in
// ready-to-show) leaves size and position empty here and applies them itself
// when it shows the window; the features still replace the defaults.
struct PencereOzellikleri {
  std::optional<int> genislik, yukseklik;
  std::optional<int> x, y;
  void* acan = nullptr;  // the shell's opener data (WebKitGTK: the opener's WebKitWebView)
};

struct Pencere {
  std::string etiket;
  void* ham = nullptr;  // the shell's own handle (WebKitGTK: the window's WebKitWebView)
};

// Answers true to allow a navigation.
using GezinmeKarari = std::function<bool(const std::string& adres)>;
// Answers the new window that takes the page's request, or nothing to refuse.
using YeniPencereKarari =
    std::function<std::optional<Pencere>(const std::string& adres, const PencereOzellikleri&)>;

struct PencereTanimi {
  std::string etiket;
  std::string adres;
  std::string baslik;
  int genislik = 0, yukseklik = 0;  // inner size, logical pixels
  std::optional<int> en_az_genislik, en_az_yukseklik;
  std::optional<int> x, y;
  // Covers the whole screen (the size stays for when it leaves full screen).
  bool tam_ekran = false;
  std::string kullanici_ajani;
  GezinmeKarari gezinme_karari;
  YeniPencereKarari yeni_pencere_karari;
  // A page's new window: the opener's data from PencereOzellikleri. The new
  // web view then takes the page's request instead of loading `adres`.
  void* acan = nullptr;
};

class Kabuk {
 public:
  virtual ~Kabuk() = default;

  // Before calistir(): builds the application from the product record.
  virtual Sonuc<void> hazirla(const Urun& urun) = 0;
  // Before calistir(): every web view of the program sends the requests of
  // `sema` to `isleyici`.
  virtual void sema_kaydet(std::string sema, SemaIsleyici isleyici) = 0;
  // Runs once, on the main thread, when the loop is ready and before any
  // window exists. An error ends the loop and calistir() returns non-zero.
  virtual void baslangic_kaydet(std::function<Sonuc<void>()> kanca) = 0;
  // Runs the event loop until the last window closes; returns the exit code.
  virtual int calistir() = 0;

  // Main thread only.
  virtual Sonuc<Pencere> pencere_olustur(PencereTanimi tanim) = 0;
  // Any thread: evaluates `betik` in every open window.
  virtual void betik_hepsinde(std::string betik) = 0;
  // Any thread: `betik` runs at the start of every document loaded from now
  // on, in open windows and new ones, before the page's own scripts. It
  // replaces the script given before.
  virtual void belge_betigi(std::string betik) = 0;
  // Any thread: hands an address to the desktop's default handler as one
  // argument (never through a shell); returns at once.
  virtual void disarida_ac(std::string adres) = 0;
  virtual std::optional<std::filesystem::path> veri_klasoru() = 0;
  // The main loop as a loop for the program's work: what is handed to it
  // runs on the main thread, between the shell's own events. The program
  // runs its scheme requests and their HTTP client there, so a request is
  // answered without a hand-off to another thread and back. None: they run
  // on the program's own loop thread.
  virtual std::shared_ptr<Dongu> dongu() { return nullptr; }
};

// The platform's shell (GTK 4 + WebKitGTK on Linux).
std::unique_ptr<Kabuk> platform_kabugu();

}  // namespace velmora::kabuk
