#pragma once
#include <memory>
#include <string>

#include "kabuk/kabuk.h"
#include "temel/hata.h"
#include "vekil/uygulama.h"

namespace velmora {

// The start-up routine: data folder, log path, database, server choice,
// serial reader, session, HTTP client, application state, main window, the
// periodic update check and the outbox's replay, in that order. Main thread,
// once. Writes no log line and touches no network. An error means start-up
// failed. `tam_ekran` opens the main window full screen.
Sonuc<std::shared_ptr<Uygulama>> kurulum(kabuk::Kabuk& kabuk, const std::string& surum,
                                         bool tam_ekran = false);

// The process entry without the process: configures the shell, builds the
// product record and the application, and runs the event loop. Returns the
// exit code; fatal start-up failures print their message on stderr.
int giris(kabuk::Kabuk& kabuk, bool tam_ekran = false);

}  // namespace velmora
