#pragma once
// The handler of the scheme `velmora`: one task per request on the async
// runtime; the task answers exactly once, whatever fails.
#include <asio/awaitable.hpp>
#include <memory>
#include <utility>

#include "kabuk/kabuk.h"
#include "temel/kilit.h"
#include "vekil/uygulama.h"

namespace velmora {

// Where the scheme handler finds the application state: the handler is
// registered before the shell runs, the state is built later by start-up,
// which puts it here before the first window opens. Any thread.
class UygulamaYuvasi {
 public:
  void koy(std::shared_ptr<Uygulama> uyg) {
    KilitTut k(mu_);
    uyg_ = std::move(uyg);
  }
  // Nothing until start-up has put the state.
  std::shared_ptr<Uygulama> al() {
    KilitTut k(mu_);
    return uyg_;
  }

 private:
  Kilit mu_;
  std::shared_ptr<Uygulama> uyg_ GUARDED_BY(mu_);
};

// The handler to register with the shell. It reads the state from `yuva`
// for each request and returns at once.
kabuk::SemaIsleyici sema_isleyicisi(std::shared_ptr<UygulamaYuvasi> yuva);

// Starts the task for one request: the address check (400 for anything but
// velmora://localhost), the router, then the responder, called exactly once.
void istegi_baslat(std::shared_ptr<Uygulama> uyg, Istek istek, kabuk::Yanitlayici yanitlayici);

}  // namespace velmora
