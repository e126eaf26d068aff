#pragma once
// The shell on GTK 4 and WebKitGTK 6.0.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kabuk/kabuk.h"

namespace velmora::kabuk {

class GtkKabuk final : public Kabuk {
 public:
  GtkKabuk();
  ~GtkKabuk() override;
  GtkKabuk(const GtkKabuk&) = delete;
  GtkKabuk& operator=(const GtkKabuk&) = delete;

  Sonuc<void> hazirla(const Urun& urun) override;
  void sema_kaydet(std::string sema, SemaIsleyici isleyici) override;
  void baslangic_kaydet(std::function<Sonuc<void>()> kanca) override;
  int calistir() override;
  Sonuc<Pencere> pencere_olustur(PencereTanimi tanim) override;
  void betik_hepsinde(std::string betik) override;
  void belge_betigi(std::string betik) override;
  void disarida_ac(std::string adres) override;
  std::optional<std::filesystem::path> veri_klasoru() override;
  std::shared_ptr<Dongu> dongu() override;

  // Any thread: runs `is` on the main thread later, while the shell lives.
  void ana_izlekte(std::function<void()> is);
  // Any thread: closes every window, so calistir() returns.
  void bitir();
  // Main thread: the labels of the open windows, oldest first.
  std::vector<std::string> pencere_etiketleri() const;

  struct Ic;

 private:
  std::shared_ptr<Ic> ic_;
};

}  // namespace velmora::kabuk
