#include "kabuk/glib_dongusu_linux.h"

#include <glib-unix.h>

#include <chrono>
#include <functional>
#include <new>
#include <utility>

namespace velmora::kabuk {

namespace {

// Rounds of queued work one dispatch runs before the shell's events go on.
constexpr int TUR_SINIRI = 16;

// When `zaman` comes on GLib's clock (µs), rounded up so that the work
// never runs before it.
gint64 glib_zamani(std::chrono::steady_clock::time_point zaman) {
  const auto kalan = zaman - std::chrono::steady_clock::now();
  if (kalan <= kalan.zero()) return 0;
  return g_get_monotonic_time() + std::chrono::ceil<std::chrono::microseconds>(kalan).count();
}

// A GSource of ours carries C++ members after GLib's part: built in place
// after g_source_new, destroyed by GLib's finalize.
template <class Ek>
struct Kaynak {
  GSource g;
  Ek ek;

  static GSource* yeni(GSourceFuncs* islevler, GMainContext* baglam, const char* ad) {
    GSource* s = g_source_new(islevler, sizeof(Kaynak));
    new (&reinterpret_cast<Kaynak*>(s)->ek) Ek();
    g_source_set_static_name(s, ad);
    g_source_attach(s, baglam);
    return s;
  }
  static Ek& al(GSource* s) { return reinterpret_cast<Kaynak*>(s)->ek; }
  static void son(GSource* s) { al(s).~Ek(); }
};

// A socket's source: a read wait and a write wait, each one-shot.
struct SoketEki {
  Kilit mu;  // the watch may go from another thread (a client stopped there)
  gpointer etiket GUARDED_BY(mu) = nullptr;
  std::function<void(bool)> okuma GUARDED_BY(mu);
  std::function<void(bool)> yazma GUARDED_BY(mu);

  GIOCondition kosul() const REQUIRES(mu) {
    unsigned k = 0;
    if (okuma) k |= G_IO_IN;
    if (yazma) k |= G_IO_OUT;
    return static_cast<GIOCondition>(k);
  }
};
using SoketKaynagi = Kaynak<SoketEki>;

gboolean soket_calis(GSource* s, GSourceFunc, gpointer) {
  auto& e = SoketKaynagi::al(s);
  std::function<void(bool)> okuma, yazma;
  bool hata = false;
  {
    KilitTut k(e.mu);
    if (!e.etiket) return G_SOURCE_CONTINUE;
    const unsigned olan = g_source_query_unix_fd(s, e.etiket);
    hata = olan & (G_IO_ERR | G_IO_NVAL);
    // A hang-up or an error ends both waits: the next read or write says
    // what it is.
    const unsigned son = G_IO_HUP | G_IO_ERR | G_IO_NVAL;
    if (olan & (G_IO_IN | son)) okuma = std::exchange(e.okuma, nullptr);
    if (olan & (G_IO_OUT | son)) yazma = std::exchange(e.yazma, nullptr);
    g_source_modify_unix_fd(s, e.etiket, e.kosul());
  }
  try {
    if (okuma) okuma(hata);
    // The read's work may have let go of the socket; then no more of it.
    if (yazma && !g_source_is_destroyed(s)) yazma(hata);
  } catch (...) {
    // Nothing may unwind into the main loop.
  }
  return G_SOURCE_CONTINUE;
}

GSourceFuncs SOKET_ISLEVLERI = {nullptr, nullptr, soket_calis, SoketKaynagi::son, nullptr, nullptr};

class GlibSoketi final : public DonguSoketi {
 public:
  GlibSoketi(GMainContext* baglam, int fd)
      : s_(SoketKaynagi::yeni(&SOKET_ISLEVLERI, baglam, "velmora soket")) {
    auto& e = SoketKaynagi::al(s_);
    KilitTut k(e.mu);
    e.etiket = g_source_add_unix_fd(s_, fd, static_cast<GIOCondition>(0));
  }
  ~GlibSoketi() override {
    std::function<void(bool)> okuma, yazma;  // destroyed after the lock
    {
      auto& e = SoketKaynagi::al(s_);
      KilitTut k(e.mu);
      okuma = std::exchange(e.okuma, nullptr);
      yazma = std::exchange(e.yazma, nullptr);
      e.etiket = nullptr;
    }
    g_source_destroy(s_);
    g_source_unref(s_);
  }
  GlibSoketi(const GlibSoketi&) = delete;
  GlibSoketi& operator=(const GlibSoketi&) = delete;

  // GLib asks the kernel on every round of the loop, so a wait always looks
  // at the socket afresh.
  void bekle(bool yazma, std::function<void(bool)> is) override {
    auto& e = SoketKaynagi::al(s_);
    KilitTut k(e.mu);
    (yazma ? e.yazma : e.okuma) = std::move(is);
    g_source_modify_unix_fd(s_, e.etiket, e.kosul());
  }

  // GLib leaves no interest behind a wait: only the waits end.
  bool yenile() override {
    std::function<void(bool)> okuma, yazma;  // destroyed after the lock
    auto& e = SoketKaynagi::al(s_);
    KilitTut k(e.mu);
    okuma = std::exchange(e.okuma, nullptr);
    yazma = std::exchange(e.yazma, nullptr);
    g_source_modify_unix_fd(s_, e.etiket, e.kosul());
    return true;
  }

 private:
  GSource* const s_;  // one reference of its own
};

struct ZamanEki {
  Kilit mu;  // iptal may come from any thread
  std::function<void()> is GUARDED_BY(mu);
};
using ZamanKaynagi = Kaynak<ZamanEki>;

gboolean zaman_calis(GSource* s, GSourceFunc, gpointer) {
  g_source_set_ready_time(s, -1);
  std::function<void()> is;
  {
    auto& e = ZamanKaynagi::al(s);
    KilitTut k(e.mu);
    is = std::exchange(e.is, nullptr);
  }
  try {
    if (is) is();
  } catch (...) {
  }
  return G_SOURCE_CONTINUE;
}

GSourceFuncs ZAMAN_ISLEVLERI = {nullptr, nullptr, zaman_calis, ZamanKaynagi::son, nullptr, nullptr};

class GlibZamanlayicisi final : public DonguZamanlayicisi {
 public:
  explicit GlibZamanlayicisi(GMainContext* baglam)
      : s_(ZamanKaynagi::yeni(&ZAMAN_ISLEVLERI, baglam, "velmora zamanlayıcı")) {}
  ~GlibZamanlayicisi() override {
    iptal();
    g_source_destroy(s_);
    g_source_unref(s_);
  }
  GlibZamanlayicisi(const GlibZamanlayicisi&) = delete;
  GlibZamanlayicisi& operator=(const GlibZamanlayicisi&) = delete;

  void kur(std::chrono::steady_clock::time_point zaman, std::function<void()> is) override {
    std::function<void()> eski;
    {
      auto& e = ZamanKaynagi::al(s_);
      KilitTut k(e.mu);
      eski = std::exchange(e.is, std::move(is));
    }
    g_source_set_ready_time(s_, glib_zamani(zaman));
  }

  void iptal() override {
    std::function<void()> eski;
    {
      auto& e = ZamanKaynagi::al(s_);
      KilitTut k(e.mu);
      eski = std::exchange(e.is, nullptr);
    }
    g_source_set_ready_time(s_, -1);
  }

 private:
  GSource* const s_;
};

struct IsEki {
  Kilit mu;  // the loop may go on any thread while the main thread runs its work
  std::weak_ptr<GlibDongusu> dongu GUARDED_BY(mu);
};
using IsKaynagi = Kaynak<IsEki>;

}  // namespace

GSourceFuncs GlibDongusu::islevler_ = {nullptr,        nullptr, &GlibDongusu::calis,
                                       IsKaynagi::son, nullptr, nullptr};

std::shared_ptr<GlibDongusu> GlibDongusu::olustur(GMainContext* baglam) {
  auto d = std::make_shared<GlibDongusu>(baglam);
  auto& e = IsKaynagi::al(d->kaynak_);
  KilitTut k(e.mu);
  e.dongu = d;
  return d;
}

GlibDongusu::GlibDongusu(GMainContext* baglam)
    : baglam_(g_main_context_ref(baglam ? baglam : g_main_context_default())),
      kaynak_(IsKaynagi::yeni(&islevler_, baglam_, "velmora işler")) {}

GlibDongusu::~GlibDongusu() {
  durdur();
  g_source_unref(kaynak_);
  g_main_context_unref(baglam_);
}

gboolean GlibDongusu::calis(GSource* kaynak, GSourceFunc, gpointer) {
  std::shared_ptr<GlibDongusu> d;
  {
    auto& e = IsKaynagi::al(kaynak);
    KilitTut k(e.mu);
    d = e.dongu.lock();
  }
  if (!d) return G_SOURCE_CONTINUE;
  // Work handed over by this work (a task going on after what it awaited)
  // runs in the same round, up to a bound; past it the rest waits for the
  // next round, after the shell's own events.
  for (int tur = 0; tur < TUR_SINIRI; ++tur) {
    std::deque<DonguIsi> simdi;
    {
      KilitTut k(d->mu_);
      // Nothing left: no round for nothing comes after this one. Under the
      // lock, so work handed over meanwhile still wakes the loop.
      if (d->kuyruk_.empty()) {
        g_source_set_ready_time(kaynak, -1);
        break;
      }
      simdi.swap(d->kuyruk_);
    }
    for (auto& is : simdi) {
      try {
        is();
      } catch (...) {
        // Nothing may unwind into the main loop.
      }
    }
  }
  return G_SOURCE_CONTINUE;
}

void GlibDongusu::gonder(DonguIsi is) {
  KilitTut k(mu_);
  if (durdu_) return;  // `is` goes after the lock, at the end of the call
  // The first one wakes the loop, from any thread. GLib never calls into
  // the loop's work holding its own lock, so taking it under ours is safe.
  if (kuyruk_.empty()) g_source_set_ready_time(kaynak_, 0);
  kuyruk_.push_back(std::move(is));
}

bool GlibDongusu::icinde() const {
  return g_main_context_is_owner(baglam_);
}

std::unique_ptr<DonguSoketi> GlibDongusu::soket(curl_socket_t fd) {
  return std::make_unique<GlibSoketi>(baglam_, fd);
}

std::unique_ptr<DonguZamanlayicisi> GlibDongusu::zamanlayici() {
  return std::make_unique<GlibZamanlayicisi>(baglam_);
}

void GlibDongusu::durdur() {
  std::deque<DonguIsi> kalan;
  {
    KilitTut k(mu_);
    if (durdu_) return;
    durdu_ = true;
    kalan.swap(kuyruk_);
  }
  g_source_destroy(kaynak_);
}

}  // namespace velmora::kabuk
