#pragma once
#include <string>

#include "kabuk/kabuk.h"
#include "lib/hata.h"

namespace velmora {

// The user-agent text of every web view of the program.
std::string tarayici_kimligi(const std::string& surum);

// Creates the main window "ana" on velmora://localhost/dashboard. Main thread.
Sonuc<void> ana_pencereyi_ac(kabuk::Kabuk& kabuk, const std::string& surum);

}  // namespace velmora
