// A session change: the state at once, the disk behind it on the runtime's
// ordered writes.
#include <exception>
#include <string>

#include "depo/ayar.h"
#include "depo/muhur.h"
#include "depo/onbellek.h"
#include "temel/calisma.h"
#include "temel/gunluk.h"
#include "vekil/oturum.h"

namespace velmora {
namespace {

// The sealed row "oturum" for the session `deger` ("" signed out), then the
// session partition of the store emptied. It waits for the database lock,
// so oturum_yakala queues it for the blocking pool.
void oturumu_diske_yaz(Uygulama& uyg, const std::string& deger) {
  if (deger.empty()) {
    ayar_sil(*uyg.veritabani, "oturum");
  } else if (auto muhurlu = metin_sifrele(deger)) {
    ayar_yaz(*uyg.veritabani, "oturum", muhurlu.deger());
  } else {
    gunluk_yaz("oturum şifrelenemedi; yalnız bellekte tutuluyor: " + muhurlu.hata().mesaj);
    // The older row would bring the previous user's session back at the
    // next start; without a sealed new value there is no row at all.
    ayar_sil(*uyg.veritabani, "oturum");
  }
  oturum_onbellegini_temizle(*uyg.veritabani);
}

}  // namespace

std::optional<std::string> oturum_yakala(Uygulama& uyg, std::string_view s, int yil) {
  OkunanCerez c = set_cookie_oku(s, yil);
  if (!c.oturum) return std::move(c.sayfaya);
  const std::string& yeni = *c.oturum;
  KilitTut k(uyg.oturum_mu);
  const bool bos = !uyg.oturum || uyg.oturum->empty();
  if (yeni.empty() ? bos : uyg.oturum == yeni) return std::nullopt;  // no change, nothing queued
  uyg.oturum = yeni;
  // Before the partition is cleared: a store write still queued for the
  // previous session's answer is then refused (see saklama_karari).
  uyg.oturum_nesli.fetch_add(1);
  if (!uyg.calisma) {
    // No runtime (a state built without one): nothing else waits on this
    // thread, so the row is written here, under the session lock as the
    // order of the changes needs (session lock first, the database lock
    // second).
    oturumu_diske_yaz(uyg, yeni);
    return std::nullopt;
  }
  // Queued under the session lock, so the disk sees the changes in the
  // order memory did. The state is held only while the job runs, as in
  // saklama_karari.
  uyg.calisma->sirayla([zayif = uyg.weak_from_this(), yeni] {
    const auto u = zayif.lock();
    if (!u) return;
    try {
      oturumu_diske_yaz(*u, yeni);
    } catch (const std::exception& e) {
      gunluk_yaz(std::string("oturum diske yazılamadı: ") + e.what());
    }
  });
  return std::nullopt;
}

}  // namespace velmora
