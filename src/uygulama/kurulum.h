#pragma once
#include <memory>
#include <string>

#include "kabuk/kabuk.h"
#include "temel/hata.h"
#include "vekil/sema_isleyici.h"
#include "vekil/uygulama.h"

namespace velmora {

// What start-up is handed besides the shell.
struct KurulumSecenekleri {
  // Opens the main window full screen.
  bool tam_ekran = false;
  // The updater component; without one the update endpoints report that no
  // updater is registered.
  std::shared_ptr<GuncelleyiciBileseni> guncelleyici;
  // The scheme handler's slot; start-up puts the state there before the
  // main window opens.
  std::shared_ptr<UygulamaYuvasi> yuva;
};

// The start-up routine: data folder, log path, database, server choice,
// serial reader, session, HTTP client, application state, main window, the
// periodic update check and the outbox's replay, in that order. Main thread,
// once. Writes no log line and touches no network. An error means start-up
// failed; the caller ends the process.
Sonuc<std::shared_ptr<Uygulama>> kurulum(kabuk::Kabuk& kabuk, const std::string& surum,
                                         KurulumSecenekleri secenekler = {});

// The process entry without the process: registers the scheme handler,
// builds the product record and its updater component, hands both to
// start-up, and runs the event loop. Returns the exit code; fatal start-up
// failures print their message on stderr. `yuva` receives the application
// state once start-up has built it (tests read it there).
int giris(kabuk::Kabuk& kabuk, bool tam_ekran = false,
          std::shared_ptr<UygulamaYuvasi> yuva = std::make_shared<UygulamaYuvasi>());

}  // namespace velmora
