#pragma once
// How the program reports failure:
// - Work that can fail (files, the database, the network, the shell, the
//   system, sealing) returns Sonuc<T>; its Hata says why, in words fit for
//   the log, and the caller decides what the failure ends.
// - A read or a parse that can find nothing returns std::optional: a missing
//   row or setting, outside input that does not parse, a sealed value that
//   no longer opens. Nothing is the whole answer; the reason is not kept.
// - The program's own code throws nothing. Exceptions come only from the
//   libraries it calls (the standard library, asio), for memory, thread
//   creation and the like. They stop at the edge of every thread, async task
//   and C or COM callback, which turns them into its own answer (a 500 for a
//   page's request, a failed Sonuc or stand-in from the blocking pool, a
//   status or log line, or nothing in the shell's loop); none crosses it.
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
