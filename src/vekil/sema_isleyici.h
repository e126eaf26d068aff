#pragma once
// The handler of the scheme `velmora`: one task per request on the async
// runtime; the task answers exactly once, whatever fails.
#include <asio/awaitable.hpp>
#include <memory>

#include "kabuk/kabuk.h"
#include "vekil/uygulama.h"

namespace velmora {

// The handler to register with the shell. It looks `Uygulama` up in the
// shell's state registry for each request and returns at once.
kabuk::SemaIsleyici sema_isleyicisi(kabuk::Kabuk& kabuk);

// Starts the task for one request: the address check (400 for anything but
// velmora://localhost), the router, then the responder, called exactly once.
void istegi_baslat(std::shared_ptr<Uygulama> uyg, Istek istek, kabuk::Yanitlayici yanitlayici);

}  // namespace velmora
