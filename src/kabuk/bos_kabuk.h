#pragma once
// A shell without windows or a display: runs the start-up hook, records what
// the program asks of it, and lets tests send scheme requests, straight to
// the handler or along the scheme path a page's request takes.
#include <deque>
#include <future>
#include <unordered_map>

#include "kabuk/kabuk.h"
#include "kabuk/sema_yolu.h"
#include "temel/kilit.h"

namespace velmora::kabuk {

class BosKabuk final : public Kabuk {
 public:
  BosKabuk();
  ~BosKabuk() override;
  BosKabuk(const BosKabuk&) = delete;
  BosKabuk& operator=(const BosKabuk&) = delete;

  Sonuc<void> hazirla(const Urun& urun) override;
  void sema_kaydet(std::string sema, SemaIsleyici isleyici) override;
  void baslangic_kaydet(std::function<Sonuc<void>()> kanca) override;
  // Runs the hook; then, when it succeeded, serves posted work until bitir().
  int calistir() override;
  Sonuc<Pencere> pencere_olustur(PencereTanimi tanim) override;
  void betik_hepsinde(std::string betik) override;
  void belge_betigi(std::string betik) override;
  void disarida_ac(std::string adres) override;
  std::optional<std::filesystem::path> veri_klasoru() override;

  // Runs only the start-up hook, on the calling thread.
  Sonuc<void> baslangici_calistir();
  void bitir();

  // Sends a request straight to the handler of `sema` and hands back the
  // handler's answer as it gave it.
  std::future<SemaYaniti> istek(const std::string& sema, SemaIstegi istek);
  // Sends a page's request along the scheme path (cookies, redirects, held
  // bodies), which runs on the shell's private main thread, from window
  // `pencere` (none: a worker's request); hands back what the web view
  // would get.
  std::future<Sonuc<SemaYaniti>> sayfa_istegi(const std::string& sema, SemaIstegi istek,
                                              std::shared_ptr<GezinmeDurumu> pencere = nullptr);
  // Runs `is` on the private main thread and waits for it.
  void ana_izlekte(std::function<void()> is);

  // Makes the next pencere_olustur fail with this message.
  void pencere_hatasi_ver(std::string mesaj);

  std::vector<PencereTanimi> pencereler();
  std::vector<std::string> betikler();
  std::string son_belge_betigi();
  std::vector<std::string> disarida_acilanlar();
  bool hazirlandi() const { return hazirlandi_; }

 private:
  struct Izlek;
  std::shared_ptr<Izlek> izlek_;
  std::shared_ptr<SemaYolu> yol_;  // used on izlek_ only

  Kilit mu_;
  std::unordered_map<std::string, SemaIsleyici> isleyiciler_ GUARDED_BY(mu_);
  std::function<Sonuc<void>()> kanca_ GUARDED_BY(mu_);
  std::vector<PencereTanimi> pencereler_ GUARDED_BY(mu_);
  std::vector<std::string> betikler_ GUARDED_BY(mu_);
  std::string belge_betigi_ GUARDED_BY(mu_);
  std::vector<std::string> disarida_ GUARDED_BY(mu_);
  std::optional<std::string> pencere_hatasi_ GUARDED_BY(mu_);
  bool bitti_ GUARDED_BY(mu_) = false;
  KosulDegiskeni cv_;
  bool hazirlandi_ = false;
};

}  // namespace velmora::kabuk
