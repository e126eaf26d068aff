#pragma once
// Failures carry a kind and a message; work that can fail returns Sonuc<T>.
#include <string>
#include <utility>
#include <variant>

namespace velmora {

struct Hata {
  enum class Tur { Gecersiz, GirisCikis, Veritabani, Ag, Kabuk, Sistem, Catisma, Bulunamadi };
  Tur tur;
  std::string mesaj;
};

template <class T>
class [[nodiscard]] Sonuc {
 public:
  Sonuc(T deger) : v_(std::move(deger)) {}  // NOLINT: implicit by design
  Sonuc(Hata hata) : v_(std::move(hata)) {}  // NOLINT
  bool tamam() const { return v_.index() == 0; }
  explicit operator bool() const { return tamam(); }
  T& deger() & { return std::get<0>(v_); }
  T&& deger() && { return std::get<0>(std::move(v_)); }
  const T& deger() const& { return std::get<0>(v_); }
  const Hata& hata() const { return std::get<1>(v_); }

 private:
  std::variant<T, Hata> v_;
};

template <>
class [[nodiscard]] Sonuc<void> {
 public:
  Sonuc() = default;
  Sonuc(Hata hata) : hata_(std::move(hata)), var_(true) {}  // NOLINT
  bool tamam() const { return !var_; }
  explicit operator bool() const { return tamam(); }
  const Hata& hata() const { return hata_; }

 private:
  Hata hata_{Hata::Tur::Sistem, {}};
  bool var_ = false;
};

inline Hata hata(Hata::Tur tur, std::string mesaj) { return Hata{tur, std::move(mesaj)}; }

// Passing a failure up. In a function that returns a Sonuc:
//   DENE(ifade);             returns ifade's failure, goes on when it succeeded;
//   DENE_ATA(ad, ifade);     the same, then declares `ad` holding its value.
#define DENE(ifade)                                                                \
  do {                                                                             \
    if (auto velmora_dene_ = (ifade); !velmora_dene_) return velmora_dene_.hata(); \
  } while (0)
#define DENE_ATA(ad, ifade)                      \
  auto ad##_sonucu_ = (ifade);                   \
  if (!ad##_sonucu_) return ad##_sonucu_.hata(); \
  auto ad = std::move(ad##_sonucu_).deger()

}  // namespace velmora
