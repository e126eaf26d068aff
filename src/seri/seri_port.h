#pragma once
// The serial port as the reader needs it. One implementation per platform.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "temel/hata.h"

namespace velmora {

// One read: bytes, a time-out (nothing within the read time-out), or a
// failure such as a hang-up.
struct SeriOkuma {
  enum class Tur { Veri, ZamanAsimi, Hata };
  Tur tur;
  std::size_t adet = 0;
  std::string mesaj;  // Hata: the system's description

  static SeriOkuma veri(std::size_t n) { return {Tur::Veri, n, {}}; }
  static SeriOkuma zaman_asimi() { return {Tur::ZamanAsimi, 0, {}}; }
  static SeriOkuma hata(std::string m) { return {Tur::Hata, 0, std::move(m)}; }
};

// An open port: exclusive, raw 8N1, no flow control, DTR and RTS inactive,
// stale input flushed. Closed (and released) on destruction.
class SeriBaglanti {
 public:
  // Hata::Tur::Bulunamadi when the port is missing, held by another or access
  // is denied; any other kind with the system's message otherwise, also when
  // the name does not lead to a serial port the platform's rule accepts.
  static Sonuc<std::unique_ptr<SeriBaglanti>> ac(const std::string& ad, std::uint32_t hiz);
  virtual ~SeriBaglanti() = default;

  // Waits at most OKUMA_SURESI_MS; returns as soon as one byte is there.
  virtual SeriOkuma oku(std::span<char> tampon) = 0;
};

inline constexpr int OKUMA_SURESI_MS = 40;

// A port as the system lists it.
struct HamPort {
  enum class Tur { Usb, Pci, Bluetooth, Diger };
  std::string ad;
  Tur tur = Tur::Diger;
  std::optional<std::string> uretici;  // USB manufacturer
  std::optional<std::string> urun;     // USB product text
};

// Nothing when the system cannot be asked.
std::optional<std::vector<HamPort>> sistem_portlari();

}  // namespace velmora
