#pragma once
// What the updater needs from the operating system; one implementation file
// per OS.
#include <functional>
#include <string>
#include <string_view>

#include "guncelleme/besleme.h"
#include "lib/hata.h"

namespace velmora {

// The target, the architecture and the kind of installer this copy was
// installed with, as the feed is told them.
PlatformKimligi platform_kimligi();

// True when a store installs and updates the program (Linux: Flatpak or
// Snap; Windows: a packaged app under \WindowsApps\). Such copies never
// update themselves.
bool magaza_kurulumu();

struct KurulumAraclari {
  std::string kurulum_kipi;                      // Windows installer mode ("passive")
  std::function<void(std::string)> disarida_ac;  // the desktop's default handler
};

// Puts a verified installer in place and starts it. On success the caller
// must end the process at once; nothing of the old version may keep running.
Sonuc<void> yukleyiciyi_baslat(std::string_view yukleyici, const PlatformKimligi& platform,
                               const KurulumAraclari& araclar);

// Starts a new copy of the program, detached; the caller then ends this one.
Sonuc<void> yeni_kopya_baslat();

}  // namespace velmora
