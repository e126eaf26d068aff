#pragma once
// End-to-end fixture for the real GTK/WebKitGTK shell under a private Xvfb.
//
//   test::KabukOrtami o;                       // Xvfb, temp XDG folders, env
//   if (!o.hazir()) GTEST_SKIP() << o.neden();
//   o.sayfa("/dashboard", "<script>bildir('x', location.href)</script>");
//   o.baslat([](kabuk::GtkKabuk& k) { return ana_pencereyi_ac(k, "0.5.0"); });
//   EXPECT_EQ(o.sonuc("x"), "velmora://localhost/dashboard");
//
// Pages are served on velmora:// by a test handler that answers from a
// worker thread. Every page may call bildir(name, value) (added to each HTML
// page): it POSTs to /__test/sonuc and sonuc(name) returns the value. Waits
// are bounded; a missing report is std::nullopt. The shell runs on one GTK
// thread per process, so a test may stop it and start a new one (restart).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kabuk/gtk_kabuk_linux.h"
#include "ortak/gecici_klasor.h"
#include "ortak/xvfb.h"

namespace velmora::test {

using namespace std::chrono_literals;

// The one thread that runs GTK and WebKit in this process; WebKit takes the
// first thread that uses it as its main thread for good.
class GtkIzlegi {
 public:
  static GtkIzlegi& tek() {
    static auto* i = new GtkIzlegi;  // never destroyed: the thread outlives main()
    return *i;
  }
  std::future<void> calistir(std::function<void()> is) {
    auto soz = std::make_shared<std::promise<void>>();
    auto f = soz->get_future();
    {
      std::lock_guard<std::mutex> k(mu_);
      isler_.push_back([is = std::move(is), soz] {
        is();
        soz->set_value();
      });
    }
    cv_.notify_one();
    return f;
  }

 private:
  GtkIzlegi() {
    std::thread([this] {
      for (;;) {
        std::function<void()> is;
        {
          std::unique_lock<std::mutex> k(mu_);
          cv_.wait(k, [this] { return !isler_.empty(); });
          is = std::move(isler_.front());
          isler_.pop_front();
        }
        is();
      }
    }).detach();
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> isler_;
};

class KabukOrtami {
 public:
  // A custom answer for a request; nothing falls through to the pages.
  using Isleyici = std::function<std::optional<kabuk::SemaYaniti>(const kabuk::SemaIstegi&)>;

  KabukOrtami() {
    auto e = xvfb_.baslat(neden_);
    if (!e) return;
    const auto& k = klasor_.yol();
    for (const char* alt : {"veri", "ayar", "onbellek", "calisma"}) {
      std::filesystem::create_directories(k / alt);
    }
    std::filesystem::permissions(k / "calisma", std::filesystem::perms::owner_all);
    setenv("DISPLAY", e->c_str(), 1);
    setenv("XDG_DATA_HOME", (k / "veri").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (k / "ayar").c_str(), 1);
    setenv("XDG_CACHE_HOME", (k / "onbellek").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (k / "calisma").c_str(), 1);
    // Software rendering and no accessibility bus: Xvfb has neither GPU nor
    // a session bus.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    setenv("GTK_A11Y", "none", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("GDK_BACKEND", "x11", 1);
    hazir_ = true;
  }

  ~KabukOrtami() {
    durdur();
    {
      std::lock_guard<std::mutex> k(mu_);
      bitti_ = true;
    }
    cv_.notify_all();
    if (isci_.joinable()) isci_.join();
  }

  bool hazir() const { return hazir_; }
  const std::string& neden() const { return neden_; }
  const std::filesystem::path& klasor() const { return klasor_.yol(); }
  // The program's data folder under the temp XDG data home.
  std::filesystem::path veri_klasoru() const {
    return klasor_.yol() / "veri" / "com.quorin.velmora";
  }

  // Serves `html` for GET/POST of `yol` (path and query, without fragment).
  void sayfa(const std::string& yol, const std::string& html) {
    std::lock_guard<std::mutex> k(mu_);
    sayfalar_[yol] = html;
  }
  void isleyici(Isleyici i) {
    std::lock_guard<std::mutex> k(mu_);
    isleyici_ = std::move(i);
  }

  // Starts a shell on the GTK thread; `kanca` is its start-up routine.
  void baslat(std::function<Sonuc<void>(kabuk::GtkKabuk&)> kanca) {
    auto hazir = std::make_shared<std::promise<void>>();
    auto hazir_f = hazir->get_future();
    kabuk_ = std::make_unique<kabuk::GtkKabuk>();
    kabuk::GtkKabuk* kb = kabuk_.get();
    kb->sema_kaydet("velmora", [this](kabuk::SemaIstegi i, kabuk::Yanitlayici y) {
      istek_geldi(std::move(i), std::move(y));
    });
    kb->baslangic_kaydet([kb, kanca, hazir]() -> Sonuc<void> {
      auto s = kanca(*kb);
      hazir->set_value();
      return s;
    });
    bitis_ = GtkIzlegi::tek().calistir([this, kb] { cikis_kodu_ = kb->calistir(); });
    hazir_f.wait_for(30s);
  }

  // Closes every window and waits for the loop to end.
  void durdur() {
    if (!kabuk_) return;
    kabuk_->bitir();
    if (bitis_.valid()) bitis_.wait_for(30s);
    // The shell is destroyed on the GTK thread, where its objects live.
    auto* k = kabuk_.release();
    GtkIzlegi::tek().calistir([k] { delete k; }).wait_for(30s);
  }

  kabuk::GtkKabuk& kabuk() { return *kabuk_; }
  int cikis_kodu() const { return cikis_kodu_; }

  // Runs `f` on the GTK thread and hands back its value.
  template <class F>
  auto ana_izlekte(F f) -> decltype(f()) {
    using R = decltype(f());
    auto soz = std::make_shared<std::promise<R>>();
    auto gelecek = soz->get_future();
    kabuk_->ana_izlekte([f = std::move(f), soz]() mutable {
      if constexpr (std::is_void_v<R>) {
        f();
        soz->set_value();
      } else {
        soz->set_value(f());
      }
    });
    if (gelecek.wait_for(20s) != std::future_status::ready) throw std::runtime_error("zaman aşımı");
    return gelecek.get();
  }

  std::vector<std::string> pencereler() {
    return ana_izlekte([this] { return kabuk_->pencere_etiketleri(); });
  }

  // The value a page reported under `ad`, waiting at most `sure`.
  std::optional<std::string> sonuc(const std::string& ad, std::chrono::milliseconds sure = 20s) {
    std::unique_lock<std::mutex> k(mu_);
    if (!cv_.wait_for(k, sure, [&] { return sonuclar_.count(ad) > 0; })) return std::nullopt;
    return sonuclar_[ad];
  }
  void sonucu_unut(const std::string& ad) {
    std::lock_guard<std::mutex> k(mu_);
    sonuclar_.erase(ad);
  }

  // Requests for `yol` are held unanswered until the test takes their
  // responders, with their paths, through bekletilenler().
  void beklet(const std::string& yol) {
    std::lock_guard<std::mutex> k(mu_);
    bekletilecek_.push_back(yol);
  }
  std::map<std::string, kabuk::Yanitlayici> bekletilenler() {
    std::lock_guard<std::mutex> k(mu_);
    return std::exchange(bekletilen_, {});
  }

  // Every request the handler received, in order of arrival.
  std::vector<kabuk::SemaIstegi> istekler() {
    std::lock_guard<std::mutex> k(mu_);
    return istekler_;
  }

  // Waits until `kosul` holds, polling; false after `sure`.
  static bool bekle(const std::function<bool()>& kosul, std::chrono::milliseconds sure = 20s) {
    const auto son = std::chrono::steady_clock::now() + sure;
    while (std::chrono::steady_clock::now() < son) {
      if (kosul()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return kosul();
  }

  static std::string baslik(const kabuk::SemaIstegi& i, const std::string& ad) {
    for (const auto& [a, d] : i.basliklar) {
      if (a == ad) return d;
    }
    return {};
  }

  // What every served HTML page gets first.
  static constexpr const char* ORTAK_BETIK =
      "<script>function bildir(ad, deger) { return fetch('/__test/sonuc?ad=' + "
      "encodeURIComponent(ad), {method: 'POST', body: typeof deger === 'string' ? deger : "
      "JSON.stringify(deger)}); }</script>";

 private:
  void istek_geldi(kabuk::SemaIstegi i, kabuk::Yanitlayici y) {
    {
      std::lock_guard<std::mutex> k(mu_);
      if (!isci_.joinable()) isci_ = std::thread([this] { isci_dongusu(); });
      kuyruk_.emplace_back(std::move(i), std::move(y));
    }
    cv_.notify_all();
  }

  // Answers on a thread of its own, as the program's handler does.
  void isci_dongusu() {
    for (;;) {
      std::pair<kabuk::SemaIstegi, kabuk::Yanitlayici> is;
      Isleyici ozel;
      {
        std::unique_lock<std::mutex> k(mu_);
        cv_.wait(k, [this] { return bitti_ || !kuyruk_.empty(); });
        if (kuyruk_.empty()) return;
        is = std::move(kuyruk_.front());
        kuyruk_.pop_front();
        istekler_.push_back(is.first);
        ozel = isleyici_;
        const std::string yol = is.first.uri.substr(std::string("velmora://localhost").size());
        if (std::find(bekletilecek_.begin(), bekletilecek_.end(), yol) != bekletilecek_.end()) {
          bekletilen_.emplace(yol, std::move(is.second));
          cv_.notify_all();
          continue;
        }
      }
      is.second(yanit(is.first, ozel));
    }
  }

  kabuk::SemaYaniti yanit(const kabuk::SemaIstegi& i, const Isleyici& ozel) {
    std::string yol = i.uri.substr(std::string("velmora://localhost").size());
    if (yol.empty()) yol = "/";
    if (yol.rfind("/__test/sonuc?ad=", 0) == 0) {
      std::string ad = yol.substr(17);
      {
        std::lock_guard<std::mutex> k(mu_);
        sonuclar_[cozumle(ad)] = i.govde;
      }
      cv_.notify_all();
      return {204, {{"cache-control", "no-store"}}, {}};
    }
    if (ozel) {
      if (auto y = ozel(i)) return *y;
    }
    std::lock_guard<std::mutex> k(mu_);
    auto it = sayfalar_.find(yol);
    if (it == sayfalar_.end()) return {404, {{"content-type", "text/plain"}}, "yok"};
    return html(it->second);
  }

 public:
  static kabuk::SemaYaniti html(const std::string& govde) {
    return {200,
            {{"content-type", "text/html; charset=utf-8"}, {"cache-control", "no-store"}},
            std::string("<!DOCTYPE html><meta charset=\"utf-8\">") + ORTAK_BETIK + govde};
  }

 private:
  static std::string cozumle(const std::string& s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '%' && i + 2 < s.size()) {
        r += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        r += s[i];
      }
    }
    return r;
  }

  Xvfb xvfb_;
  GeciciKlasor klasor_;
  std::string neden_;
  bool hazir_ = false;
  std::unique_ptr<kabuk::GtkKabuk> kabuk_;
  std::future<void> bitis_;
  int cikis_kodu_ = -1;

  std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, std::string> sayfalar_;
  Isleyici isleyici_;
  std::map<std::string, std::string> sonuclar_;
  std::vector<kabuk::SemaIstegi> istekler_;
  std::deque<std::pair<kabuk::SemaIstegi, kabuk::Yanitlayici>> kuyruk_;
  std::vector<std::string> bekletilecek_;
  std::map<std::string, kabuk::Yanitlayici> bekletilen_;
  std::thread isci_;
  bool bitti_ = false;
};

}  // namespace velmora::test
