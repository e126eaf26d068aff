#pragma once
// The Windows installers an update may bring, told by their first bytes, and
// how each is started. Portable, so the command lines are tested everywhere;
// platform_windows.cpp starts them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

enum class YukleyiciTuru { Msi, Nsis };

// An MSI package (a compound file) or an installer program ("MZ"); nothing
// for anything else.
std::optional<YukleyiciTuru> yukleyici_turu(std::string_view icerik);

struct YukleyiciKomutu {
  std::string program;  // "msiexec.exe", or the installer itself
  std::vector<std::string> argumanlar;
};

// The command that installs `dosya` (saved under the name yukleyici_dosya_adi
// gives); `kip` is the configured install mode, of which "passive" runs it
// unattended with only its progress shown.
YukleyiciKomutu yukleyici_komutu(YukleyiciTuru tur, const std::string& dosya,
                                 std::string_view kip);
std::string yukleyici_dosya_adi(YukleyiciTuru tur);

// One Windows command line of the arguments, each quoted as the C runtime's
// parser reads it back.
std::string komut_satiri(const std::vector<std::string>& argumanlar);

// Each installer leaves this file beside velmora.exe, holding its kind
// ("nsis" or "msi"), which the feed is told as {{bundle_type}}.
inline constexpr const char* KURULUM_ISARETI = "kurulum-turu.txt";
inline constexpr std::size_t AZAMI_KURULUM_ISARETI = 64;  // bytes read of it

// The kind the mark's content names; nothing for anything else (a mark
// someone edited counts as an unknown kind, never as another word).
std::optional<std::string> kurulum_turu_coz(std::string_view icerik);

// True for a program that runs from a packaged app's folder (...\WindowsApps\...),
// which only its store installs and updates. ASCII letters match in any case.
bool magaza_yolu_mu(std::string_view yol);

}  // namespace velmora
