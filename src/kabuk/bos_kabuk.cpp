/*
 * Keeps in memory what the program registers and asks for, and runs the scheme path on one private
 * thread instead of a window's. A request takes one of two ways: istek calls the handler on the
 * calling thread, while sayfa_istegi posts to the private thread and is answered through yol_. The
 * recorded state is guarded by mu_, and the thread's queue has its own lock. calistir runs the
 * hook and then sleeps until bitir; the destructor finishes the queued work before it joins the
 * thread.
 */
#include "kabuk/bos_kabuk.h"

#include <mutex>
#include <thread>

#include "temel/klasor.h"

namespace velmora::kabuk {

// The private main thread: runs posted work in order until the shell goes.
struct BosKabuk::Izlek {
  Kilit mu;
  KosulDegiskeni cv;
  std::deque<std::function<void()>> isler GUARDED_BY(mu);
  bool bitti GUARDED_BY(mu) = false;
  std::thread izlek;

  void gonder(std::function<void()> is) {
    KilitTut k(mu);
    if (bitti) return;
    isler.push_back(std::move(is));
    cv.hepsini_uyandir();
  }
  void dongu() {
    for (;;) {
      std::function<void()> is;
      {
        KilitTut k(mu);
        while (!bitti && isler.empty()) cv.bekle(mu);
        // An empty queue after the wait means bitti is set. Work queued before the stop is
        // therefore still run before the thread ends.
        if (isler.empty()) return;
        is = std::move(isler.front());
        isler.pop_front();
      }
      // The work runs without mu held, so it may post more work itself. An exception leaving the
      // thread function would end the whole program, so it stops here.
      try {
        is();
      } catch (...) {
      }
    }
  }
  void durdur() {
    {
      KilitTut k(mu);
      bitti = true;
      cv.hepsini_uyandir();
    }
    // The join has to come after the lock is released, since dongu needs mu to see bitti.
    if (izlek.joinable()) izlek.join();
  }
};

BosKabuk::BosKabuk() : izlek_(std::make_shared<Izlek>()) {
  // The thread uses a bare pointer, which holds because the destructor joins it before izlek_ is
  // released.
  izlek_->izlek = std::thread([i = izlek_.get()] { i->dongu(); });
  SemaYolu::Ayar ayar;
  // Held weakly, so a copy of this callback neither keeps the thread's state alive nor reaches it
  // after its end; work posted then is dropped.
  ayar.ana_izlek = [w = std::weak_ptr<Izlek>(izlek_)](std::function<void()> is) {
    if (auto i = w.lock()) i->gonder(std::move(is));
  };
  yol_ = SemaYolu::olustur(std::move(ayar));
}

BosKabuk::~BosKabuk() {
  izlek_->durdur();
}

Sonuc<void> BosKabuk::hazirla(const Urun&) {
  hazirlandi_ = true;
  return {};
}

void BosKabuk::sema_kaydet(std::string sema, SemaIsleyici isleyici) {
  // The handler is stored twice: in yol_ for sayfa_istegi and in the map for istek. The first step
  // waits for the private thread, so it comes before mu_ is taken; work queued there may need that
  // lock.
  ana_izlekte([this, sema, isleyici] { yol_->isleyici_ekle(sema, isleyici); });
  KilitTut k(mu_);
  isleyiciler_[std::move(sema)] = std::move(isleyici);
}

// Must not be called from the private thread itself: it would wait for work that it alone can run.
void BosKabuk::ana_izlekte(std::function<void()> is) {
  auto bitti = std::make_shared<std::promise<void>>();
  auto f = bitti->get_future();
  izlek_->gonder([is = std::move(is), bitti] {
    try {
      is();
    } catch (...) {
    }
    // Set after the catch, so the waiting caller wakes even when the work throws.
    bitti->set_value();
  });
  f.wait();
}

std::future<Sonuc<SemaYaniti>> BosKabuk::sayfa_istegi(const std::string& sema, SemaIstegi istek,
                                                      std::shared_ptr<GezinmeDurumu> pencere) {
  // std::function needs a copyable callable and a promise can only be moved, hence the shared
  // pointer.
  auto soz = std::make_shared<std::promise<Sonuc<SemaYaniti>>>();
  auto gelecek = soz->get_future();
  izlek_->gonder([this, sema, istek = std::move(istek), pencere, soz]() mutable {
    yol_->istek(sema, std::move(istek), pencere,
                [soz](Sonuc<SemaYaniti> y) { soz->set_value(std::move(y)); });
  });
  return gelecek;
}

void BosKabuk::baslangic_kaydet(std::function<Sonuc<void>()> kanca) {
  KilitTut k(mu_);
  kanca_ = std::move(kanca);
}

Sonuc<void> BosKabuk::baslangici_calistir() {
  std::function<Sonuc<void>()> kanca;
  {
    KilitTut k(mu_);
    // The hook is copied out and run without mu_, because it may call methods such as
    // pencere_olustur that take it.
    kanca = kanca_;
  }
  if (!kanca) return {};
  return kanca();
}

int BosKabuk::calistir() {
  // A failed hook gives exit code 1 without waiting. If the hook calls bitir, bitti_ is already
  // set and the wait below ends at once.
  if (!baslangici_calistir()) return 1;
  KilitTut k(mu_);
  while (!bitti_) cv_.bekle(mu_);
  return 0;
}

void BosKabuk::bitir() {
  KilitTut k(mu_);
  bitti_ = true;
  cv_.hepsini_uyandir();
}

Sonuc<Pencere> BosKabuk::pencere_olustur(PencereTanimi tanim) {
  KilitTut k(mu_);
  if (pencere_hatasi_) {
    std::string m = std::move(*pencere_hatasi_);
    pencere_hatasi_.reset();
    return hata(Hata::Tur::Kabuk, std::move(m));
  }
  // The label is read before tanim is moved into the list.
  Pencere p{tanim.etiket, nullptr};
  pencereler_.push_back(std::move(tanim));
  return p;
}

void BosKabuk::betik_hepsinde(std::string betik) {
  KilitTut k(mu_);
  betikler_.push_back(std::move(betik));
}

void BosKabuk::belge_betigi(std::string betik) {
  KilitTut k(mu_);
  belge_betigi_ = std::move(betik);
}

void BosKabuk::disarida_ac(std::string adres) {
  KilitTut k(mu_);
  disarida_.push_back(std::move(adres));
}

// The qualified name matters: a plain veri_klasoru() would call this method again without end.
std::optional<std::filesystem::path> BosKabuk::veri_klasoru() { return velmora::veri_klasoru(); }

std::future<SemaYaniti> BosKabuk::istek(const std::string& sema, SemaIstegi istek) {
  auto soz = std::make_shared<std::promise<SemaYaniti>>();
  auto gelecek = soz->get_future();
  SemaIsleyici isleyici;
  {
    KilitTut k(mu_);
    auto it = isleyiciler_.find(sema);
    if (it != isleyiciler_.end()) isleyici = it->second;
  }
  if (!isleyici) {
    soz->set_value(SemaYaniti{404, {}, {}});
    return gelecek;
  }
  auto cevaplandi = std::make_shared<std::once_flag>();
  isleyici(std::move(istek), [soz, cevaplandi](SemaYaniti y) {
    // Setting a promise twice throws, so the first answer counts and later ones are ignored.
    std::call_once(*cevaplandi, [&] { soz->set_value(std::move(y)); });
  });
  return gelecek;
}

void BosKabuk::pencere_hatasi_ver(std::string mesaj) {
  KilitTut k(mu_);
  pencere_hatasi_ = std::move(mesaj);
}

std::vector<PencereTanimi> BosKabuk::pencereler() {
  KilitTut k(mu_);
  return pencereler_;
}

std::vector<std::string> BosKabuk::betikler() {
  KilitTut k(mu_);
  return betikler_;
}

std::string BosKabuk::son_belge_betigi() {
  KilitTut k(mu_);
  return belge_betigi_;
}

std::vector<std::string> BosKabuk::disarida_acilanlar() {
  KilitTut k(mu_);
  return disarida_;
}

}  // namespace velmora::kabuk
