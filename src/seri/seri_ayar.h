#pragma once
// The reader settings: which port, which speed; their JSON forms and the
// validation rule.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct SeriAyar {
  std::string port;  // empty: no reader
  std::uint32_t hiz = 9600;
  bool operator==(const SeriAyar&) const = default;
};

inline constexpr std::array<std::uint32_t, 5> HIZLAR = {9600, 19200, 38400, 57600, 115200};

// How port names look on a platform: "COM1".."COM256" on Windows, device
// paths under /dev/ on Linux.
enum class PortKurali { Com, AygitYolu };

// The rule of the platform the program was built for.
PortKurali platform_port_kurali();

// Longest device path the Linux rule accepts.
inline constexpr std::size_t EN_UZUN_AYGIT_YOLU = 1024;

// The form of the name and the speed only.
bool dogrula(const SeriAyar& ayar, PortKurali kural);

// The rule a setting must pass on this platform: the form, and on Linux also
// the device behind the path (seri_aygiti_linux.h), looked up now.
bool dogrula(const SeriAyar& ayar);

// Reads the JSON object {"port": string, "hiz": 0..2^32-1}. Nothing when a
// member is missing, repeated or of the wrong type, or when anything but
// white space follows the object. Other members are ignored.
std::optional<SeriAyar> seri_ayar_oku(std::string_view metin);

// The stored form: compact, "hiz" before "port".
std::string seri_ayar_metni(const SeriAyar& ayar);

}  // namespace velmora
