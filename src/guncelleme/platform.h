#pragma once
// What the updater needs from the operating system; one implementation file
// per OS.
#include <functional>
#include <string>
#include <string_view>

#include "guncelleme/besleme.h"
#include "temel/hata.h"

namespace velmora {

// The target, the architecture and the kind of installer this copy was
// installed with, as the feed is told them.
PlatformKimligi platform_kimligi();

// True when a store installs and updates the program (Linux: Flatpak or
// Snap; Windows: a packaged app under \WindowsApps\). Such copies never
// update themselves.
bool magaza_kurulumu();

// Hands a file or address to the desktop's default handler for it and
// returns once the handler has been started (Linux: xdg-open; Windows:
// ShellExecuteW "open"), so the caller may end the process right after.
Sonuc<void> varsayilan_isleyiciyle_ac(const std::string& adres);

struct KurulumAraclari {
  std::string kurulum_kipi;                             // Windows installer mode ("passive")
  std::function<Sonuc<void>(std::string)> disarida_ac;  // varsayilan_isleyiciyle_ac, or a test's
};

// Puts a verified installer in place and starts it. On success the caller
// must end the process at once; nothing of the old version may keep running.
Sonuc<void> yukleyiciyi_baslat(std::string_view yukleyici, const PlatformKimligi& platform,
                               const KurulumAraclari& araclar);

// Starts a new copy of the program, detached; the caller then ends this one.
Sonuc<void> yeni_kopya_baslat();

}  // namespace velmora
