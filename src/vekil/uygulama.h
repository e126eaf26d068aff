#pragma once
// The application state: created once by start-up, shared by reference
// counting between the scheme handler's slot and every request task.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "depo/veritabani.h"
#include "temel/kilit.h"

namespace velmora {

// Names only: the parsers that take the state then build without the async
// runtime.
class Calisma;
class Dongu;
class GuncelleyiciBileseni;
class HttpIstemci;
class KuyrukGonderici;
class SayfaKanali;
class SeriOkuyucu;

struct Uygulama : std::enable_shared_from_this<Uygulama> {
  // In the program the state lives until the process ends. Where it does
  // end (tests), the client, which posts answers into the runtime's loop,
  // goes before the runtime.
  ~Uygulama() { istemci.reset(); }

  // Read-only after construction.
  std::string sunucu;  // scheme, host, optional port; never a trailing "/"
  std::shared_ptr<HttpIstemci> istemci;
  std::string surum;
  std::shared_ptr<SeriOkuyucu> okuyucu;
  std::shared_ptr<Calisma> calisma;
  // Where scheme requests run and the client waits: the shell's main loop.
  // None: the runtime's loop.
  std::shared_ptr<Dongu> istek_dongusu;
  // The updater component handed over at entry; none when none was.
  std::shared_ptr<GuncelleyiciBileseni> guncelleyici;
  // Outbox and connection news for every open page; none without a shell.
  std::shared_ptr<SayfaKanali> sayfalar;
  // The outbox's replay task; after `calisma`, whose timers it uses.
  std::shared_ptr<KuyrukGonderici> kuyruk;

  // The one connection; Veritabani holds its own lock (`veritabani`).
  std::unique_ptr<Veritabani> veritabani;

  // Taken before the database lock when both are needed, never after it.
  Kilit oturum_mu ACQUIRED_BEFORE(veritabani->kilit());
  std::optional<std::string> oturum GUARDED_BY(oturum_mu);

  std::atomic<std::uint64_t> oturum_nesli{0};  // +1 on every session change
  std::atomic<bool> cevrimici{true};           // did the last forwarding get an answer
};

}  // namespace velmora
