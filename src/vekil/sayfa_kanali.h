#pragma once
// What the program tells every open page: scans of the serial reader
// (`velmora-barkod`), outbox changes (`velmora-kuyruk`) and changes of the
// online flag (`navigator.onLine`, the `online` and `offline` events,
// `velmora-baglanti`), with the online flag's writer beside them.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "kabuk/kabuk.h"
#include "temel/kilit.h"

namespace velmora {

struct Uygulama;

// Dispatches `velmora-barkod` on `window` with the scan as its detail. The
// scan goes in as a JSON string literal, so no quotation mark, backslash or
// line separator in it can end the literal early.
std::string barkod_betigi(std::string_view tarama);

// Runs at the start of every document: `navigator.onLine` reads the
// program's flag, starting at `cevrimici`; the web view's own online and
// offline events (the machine's network, not the server) are held back.
std::string baglanti_belge_betigi(bool cevrimici);

// Moves an open page's flag to `cevrimici`; on a change the page gets
// `online` or `offline` and `velmora-baglanti` with {cevrimici}.
std::string baglanti_betigi(bool cevrimici);

// Dispatches `velmora-kuyruk` with {bekleyen, durum, id}.
std::string kuyruk_betigi(std::string_view kimlik, std::string_view durum, std::int64_t bekleyen);

// Sets the online flag. On a change the pages hear of it; with
// `kuyrugu_uyandir`, an answer after a failure also wakes the outbox's replay.
void cevrimici_yaz(Uygulama& uyg, bool cevrimici, bool kuyrugu_uyandir = true);

class SayfaKanali {
 public:
  // Installs the document-start script for `cevrimici`. The shell must
  // outlive this object (it lives as long as the process).
  SayfaKanali(kabuk::Kabuk& kabuk, bool cevrimici);

  void kuyruk_olayi(std::string_view kimlik, std::string_view durum, std::int64_t bekleyen);

  // Tells the pages what `bayrak` holds now, if that is not what they were
  // told last. Changes from several threads reach the pages one at a time,
  // and the last one told is the flag's latest value.
  void baglanti_degisti(const std::atomic<bool>& bayrak) EXCLUDES(mu_);

 private:
  kabuk::Kabuk& kabuk_;
  Kilit mu_;
  bool son_ GUARDED_BY(mu_);
};

}  // namespace velmora
