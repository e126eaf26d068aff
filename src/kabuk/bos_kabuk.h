#pragma once
// A shell without windows or a display: runs the start-up hook, records what
// the program asks of it, and lets tests send scheme requests.
#include <deque>
#include <future>

#include "kabuk/kabuk.h"

namespace velmora::kabuk {

class BosKabuk final : public Kabuk {
 public:
  Sonuc<void> hazirla(const Urun& urun) override;
  void sema_kaydet(std::string sema, SemaIsleyici isleyici) override;
  void baslangic_kaydet(std::function<Sonuc<void>()> kanca) override;
  // Runs the hook; then, when it succeeded, serves posted work until bitir().
  int calistir() override;
  Sonuc<Pencere> pencere_olustur(PencereTanimi tanim) override;
  void betik_hepsinde(std::string betik) override;
  void disarida_ac(std::string adres) override;
  std::optional<std::filesystem::path> veri_klasoru() override;

  // Runs only the start-up hook, on the calling thread.
  Sonuc<void> baslangici_calistir();
  void bitir();

  // Sends a request to the handler of `sema` as the shell would, on a
  // private "main" thread, and hands back the answer.
  std::future<SemaYaniti> istek(const std::string& sema, SemaIstegi istek);

  // Makes the next pencere_olustur fail with this message.
  void pencere_hatasi_ver(std::string mesaj);

  std::vector<PencereTanimi> pencereler();
  std::vector<std::string> betikler();
  std::vector<std::string> disarida_acilanlar();
  bool hazirlandi() const { return hazirlandi_; }

 private:
  Kilit mu_;
  std::unordered_map<std::string, SemaIsleyici> isleyiciler_ GUARDED_BY(mu_);
  std::function<Sonuc<void>()> kanca_ GUARDED_BY(mu_);
  std::vector<PencereTanimi> pencereler_ GUARDED_BY(mu_);
  std::vector<std::string> betikler_ GUARDED_BY(mu_);
  std::vector<std::string> disarida_ GUARDED_BY(mu_);
  std::optional<std::string> pencere_hatasi_ GUARDED_BY(mu_);
  bool bitti_ GUARDED_BY(mu_) = false;
  KosulDegiskeni cv_;
  bool hazirlandi_ = false;
};

}  // namespace velmora::kabuk
