#pragma once
// The application state of a session harness: only the session itself, put
// back to a known value for every input.
#include <optional>
#include <string>

#include "temel/kilit.h"
#include "vekil/uygulama.h"

namespace velmora::fuzz {

inline void oturumu_kur(Uygulama& uyg, std::optional<std::string> oturum) {
  KilitTut k(uyg.oturum_mu);
  uyg.oturum = std::move(oturum);
}

}  // namespace velmora::fuzz
