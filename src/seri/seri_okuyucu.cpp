/*
 * Keeps one serial reader going across failures: dongu opens the port, oku feeds its bytes to
 * SatirCozucu, and teslim_et records a finished scan and passes it to the sink. baslat ends a run
 * by raising nesil_, not by joining the thread. durum_yaz and teslim_et compare their number under
 * mu_, so a superseded thread cannot overwrite its successor's state.
 */
#include "seri/seri_okuyucu.h"

#include <array>
#include <chrono>
#include <thread>

#include "seri/satir.h"
#include "seri/seri_port.h"
#include "temel/zaman.h"

namespace velmora {
namespace {

using Saat = std::chrono::steady_clock;
constexpr auto SESSIZLIK = std::chrono::milliseconds(80);
constexpr auto BEKLEME = std::chrono::seconds(3);
constexpr auto BEKLEME_DILIMI = std::chrono::milliseconds(100);
constexpr std::size_t OKUMA_TAMPONU = 512;

}  // namespace

std::shared_ptr<SeriOkuyucu> SeriOkuyucu::olustur(Gonderici gonder) {
  return std::shared_ptr<SeriOkuyucu>(new SeriOkuyucu(std::move(gonder)));
}

void SeriOkuyucu::baslat(const SeriAyar& ayar) {
  std::uint64_t nesil;
  {
    KilitTut k(mu_);
    // The last scan and its time are left in place across a restart.
    durum_.bagli = false;
    durum_.hata.reset();
    nesil = nesil_.fetch_add(1) + 1;
  }
  if (ayar.port.empty()) return;
  try {
    // The thread holds a share of this object, so dropping the outside handles does not end it;
    // the next baslat does, even with an empty port.
    std::thread(dongu, shared_from_this(), ayar.port, ayar.hiz, nesil).detach();
  } catch (const std::exception& e) {
    durum_yaz(nesil, false, ayar.port + " açılamadı: " + e.what());
  }
}

SeriDurum SeriOkuyucu::durum() const {
  KilitTut k(mu_);
  return durum_;
}

void SeriOkuyucu::durum_yaz(std::uint64_t nesil, bool bagli, std::optional<std::string> hata) {
  KilitTut k(mu_);
  if (!guncel(nesil)) return;
  durum_.bagli = bagli;
  durum_.hata = std::move(hata);
}

void SeriOkuyucu::teslim_et(std::uint64_t nesil, std::string tarama) {
  {
    KilitTut k(mu_);
    if (!guncel(nesil)) return;
    durum_.son = tarama;
    durum_.sonZaman = static_cast<std::uint64_t>(simdi_ms());
  }
  // Runs after mu_ is released, so the sink may itself call durum() or baslat().
  gonder_(std::move(tarama));
}

void SeriOkuyucu::dongu(std::shared_ptr<SeriOkuyucu> o, std::string port, std::uint32_t hiz,
                        std::uint64_t nesil) {
  while (o->guncel(nesil)) {
    auto baglanti = SeriBaglanti::ac(port, hiz);
    if (!baglanti) {
      const Hata& h = baglanti.hata();
      o->durum_yaz(nesil, false,
                   h.tur == Hata::Tur::Bulunamadi ? port + " bulunamadı: okuyucu takılı mı?"
                                                  : port + " açılamadı: " + h.mesaj);
    } else {
      o->durum_yaz(nesil, true, std::nullopt);
      auto okuma = o->oku(*baglanti.deger(), nesil);
      if (!okuma) o->durum_yaz(nesil, false, okuma.hata().mesaj);
      baglanti.deger().reset();  // the port is closed before the wait
    }
    // Also follows a lost connection. Sleeping in slices lets a superseded thread leave after
    // about 100 ms instead of 3 s.
    const auto son = Saat::now() + BEKLEME;
    while (o->guncel(nesil) && Saat::now() < son) std::this_thread::sleep_for(BEKLEME_DILIMI);
  }
}

Sonuc<void> SeriOkuyucu::oku(SeriBaglanti& baglanti, std::uint64_t nesil) {
  SatirCozucu satir;
  std::array<char, OKUMA_TAMPONU> tampon;
  auto son_bayt = Saat::now();
  while (guncel(nesil)) {
    const SeriOkuma r = baglanti.oku(tampon);
    switch (r.tur) {
      case SeriOkuma::Tur::ZamanAsimi:
        // Silence ends a scan that ekle has not returned. Reads time out after 40 ms, so the first
        // time-out after a byte is too early and a later one, from about 80 ms, closes it.
        if (Saat::now() - son_bayt >= SESSIZLIK) {
          if (auto t = satir.bitir()) teslim_et(nesil, std::move(*t));
        }
        break;
      case SeriOkuma::Tur::Hata:
        return hata(Hata::Tur::GirisCikis, "Okuyucu bağlantısı koptu: " + r.mesaj);
      case SeriOkuma::Tur::Veri:
        if (r.adet == 0) break;
        son_bayt = Saat::now();
        for (auto& t : satir.ekle(std::string_view(tampon.data(), r.adet))) {
          teslim_et(nesil, std::move(t));
        }
        break;
    }
  }
  return {};
}

}  // namespace velmora
