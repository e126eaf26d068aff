#pragma once
// The outbox's replay: one task on the runtime sends the waiting entries,
// oldest first and one at a time, each with its own session cookie and
// idempotency key. It runs at start-up, when woken (an answer after a
// failure, a request of the page) and on a timer while entries wait.
#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "temel/hata.h"
#include "temel/kilit.h"
#include "vekil/uygulama.h"

namespace velmora {

struct KuyrukAyari {
  std::chrono::milliseconds ilk_bekleme{15000};
  std::chrono::milliseconds en_uzun_bekleme{300000};
};

// The timer's wait after `basarisiz` passes in a row that stopped without
// getting through: the first wait, doubling from the second failure on, at
// most the longest wait.
std::chrono::milliseconds bekleme_suresi(const KuyrukAyari& ayar, unsigned basarisiz);

class KuyrukGonderici : public std::enable_shared_from_this<KuyrukGonderici> {
 public:
  KuyrukGonderici(asio::io_context& baglam, KuyrukAyari ayar);
  KuyrukGonderici(const KuyrukGonderici&) = delete;
  KuyrukGonderici& operator=(const KuyrukGonderici&) = delete;

  // Any thread: a pass now, or right after the one that runs.
  void uyan();
  // Any thread: an entry was added; the timer runs while entries wait.
  void eklendi();

  struct Durum {
    std::optional<std::int64_t> son_deneme;  // ms of the last attempt to send an entry
    std::optional<std::string> son_hata;     // why the last attempt did not get through
  };
  Durum durum() const EXCLUDES(mu_);

  // Starts the task; it holds the application only while a pass runs.
  static void baslat(std::shared_ptr<KuyrukGonderici> ben, std::weak_ptr<Uygulama> uyg);

 private:
  enum class GecisSonucu { Bitti, Durdu };

  static asio::awaitable<void> dongu(std::shared_ptr<KuyrukGonderici> ben,
                                     std::weak_ptr<Uygulama> uyg);
  asio::awaitable<GecisSonucu> gecis(Uygulama& uyg);
  void kaydet(std::optional<std::string> hata) EXCLUDES(mu_);

  const KuyrukAyari ayar_;
  asio::strand<asio::io_context::executor_type> serit_;
  // Touched on the strand only.
  asio::steady_timer zamanlayici_;
  bool uyandir_ = true;  // the start-up pass
  bool degisti_ = false;
  unsigned basarisiz_ = 0;

  mutable Kilit mu_;
  std::optional<std::int64_t> son_deneme_ GUARDED_BY(mu_);
  std::optional<std::string> son_hata_ GUARDED_BY(mu_);
};

// Starts the replay task of `uyg` (its first pass included), giving `uyg`
// the replay state first when start-up has not. Start-up creates the state
// before the application is registered, since request tasks read the field.
void kuyrugu_baslat(const std::shared_ptr<Uygulama>& uyg, KuyrukAyari ayar = {});

}  // namespace velmora
