#pragma once
// The proxy's cache policy: which answers are stored, and what the web view
// gets when no answer came; plus the program's own information page.
#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "depo/onbellek.h"
#include "temel/http_tipleri.h"
#include "vekil/uygulama.h"
#include "vekil/yonlendirici.h"

namespace velmora {

// Bodies above this are never stored.
inline constexpr std::size_t SAKLAMA_SINIRI = 8388608;

inline constexpr std::string_view CEVRIMDISI_METIN = "internet yok";
inline constexpr std::string_view CEVRIMDISI_JSON_MESAJI =
    "İnternet yok; bu veri bu bilgisayarda daha önce açılmadı.";

// The template of the program's page (cevrimdisi.html, embedded at build
// time): "{{BASLIK}}", "{{METIN}}" and "{{EK}}" once each.
std::string_view bilgi_sayfasi_sablonu();

// The program's page from its template, status 503. The three values are
// put in as HTML, unescaped; none can create a placeholder.
Yanit bilgi_sayfasi(std::string_view baslik, std::string_view metin, std::string_view ek);

// The store decision for one server answer. A row to write goes to the
// runtime's ordered writes (Calisma::sirayla) and is written there unless
// the session has changed by then: the answer waits for no disk.
void saklama_karari(Uygulama& uyg, const Yonlendirme& y, std::uint16_t durum,
                    const std::string& govde, const std::string& tur);

// The stored entry under `yol` as of every write handed in before (an answer
// just stored is found). Read here when no write is on its way and the
// database lock is free, else on the blocking pool after those writes: a
// request task never waits on the lock itself.
asio::awaitable<std::optional<OnbellekKaydi>> onbellekten_al(Uygulama& uyg, std::string yol);

// The answer when the server could not be reached, by class.
asio::awaitable<Yanit> cevrimdisi_yanit(Uygulama& uyg, const Yonlendirme& y);

}  // namespace velmora
