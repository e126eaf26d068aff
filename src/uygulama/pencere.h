#pragma once
// The program's windows and the two rules that keep them inside the
// application: internal addresses stay, outside web/mail/telephone addresses
// go to the desktop's handler, everything else is refused.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "kabuk/kabuk.h"
#include "temel/adres.h"
#include "temel/hata.h"

namespace velmora {

// Labels of secondary windows: the prefix followed by a value of the counter.
inline constexpr const char* IKINCIL_PENCERE_ONEKI = "pencere-";

// Process-wide; starts at 1; every accepted new-window request spends one
// value, also when the window then fails.
extern std::atomic<std::uint32_t> pencere_sayaci;

// The user-agent text of every web view of the program.
std::string tarayici_kimligi(const std::string& surum);

// Scheme "velmora", or host velmora.localhost whatever the scheme.
bool ic_adres_mi(const AdresParcalari& adres);

// http, https, mailto and tel.
bool dis_sema_mi(const std::string& sema);

// Main thread. True allows the navigation; an outside address is handed to
// the desktop and refused.
bool gezinme_karari(kabuk::Kabuk& kabuk, const std::string& adres);

// Main thread. An internal address gets a new secondary window that takes
// the page's request; anything else gets nothing.
std::optional<kabuk::Pencere> yeni_pencere_karari(kabuk::Kabuk& kabuk, const std::string& surum,
                                                  const std::string& adres,
                                                  const kabuk::PencereOzellikleri& ozellikler);

// Creates the main window "ana" on velmora://localhost/dashboard, full screen
// when asked (till terminals). Main thread.
Sonuc<void> ana_pencereyi_ac(kabuk::Kabuk& kabuk, const std::string& surum,
                             bool tam_ekran = false);

}  // namespace velmora
