#include "vekil/istemci_dongusu.h"

#include <thread>

#include "temel/soket.h"

namespace velmora {

namespace {

// Easy handles kept for the next requests: as many as the connections kept.
constexpr std::size_t HAVUZ_SINIRI = 64;
// Rounds of curl work one wake-up does before other tasks get the thread.
constexpr int TUR_SINIRI = 16;
// The streams curl lets share an HTTP/2 connection before the server's
// settings have come: a transfer past it opens a connection of its own, so
// until an answer shows the settings are in, no more than this run at once.
constexpr std::size_t AYARSIZ_AKIS_SINIRI = 100;

// Failures of the transport under a request, rather than an answer to it:
// the server reset or closed the connection (often because of another
// request on the same HTTP/2 connection: every stream on it then ends with
// one of these, plain or "stream closed before its headers"), or dropped
// the stream. A connect that failed, a timeout or a refused request are not
// among them.
bool aktarim_dustu(CURLcode kod) {
  return kod == CURLE_RECV_ERROR || kod == CURLE_SEND_ERROR || kod == CURLE_GOT_NOTHING ||
         kod == CURLE_HTTP2 || kod == CURLE_HTTP2_STREAM || kod == CURLE_PARTIAL_FILE;
}

// The answers this thread has taken out of a client and not yet handed over,
// so that a client destroyed from inside one of them does not wait for them.
thread_local const void* teslim_eden = nullptr;
thread_local int teslim_kalan = 0;

}  // namespace

// One of curl's sockets as the loop watches it (DonguSoketi). Before a read
// wait starts, the sockets about to wait are looked at together: under load
// an answer is often there already, and is then read at once instead of
// after a trip through the loop. A wait for writing may leave the socket
// registered for writing, and each later wait would then wake the loop once
// for nothing: writes are tried before they are waited for, and a socket
// that waited to write is registered anew once curl stops asking to.
struct IstemciDongusu::Soket {
  Soket(curl_socket_t s, std::unique_ptr<DonguSoketi> i) : izleme(std::move(i)), fd(s) {}
  // Lets go of it before curl closes it; none once let go of.
  std::unique_ptr<DonguSoketi> izleme;
  const curl_socket_t fd;
  int istenen = 0;  // CURL_POLL_IN / OUT / INOUT; 0 while its connection is idle
  bool okuma_bekliyor = false;
  bool yoklanacak = false;  // in the list to look at before a read wait
  bool yazma_bekliyor = false;
  bool yazma_denenecek = false;  // curl just asked to write: try before waiting
  bool yazma_kayitli = false;    // registered for writing since a write wait
  bool kaldirildi = false;       // curl let it go; a wait still running finds this
  unsigned nesil = 0;            // +1 on each registration; older waits are stale

  void birak() {
    kaldirildi = true;
    izleme.reset();
  }
};

struct IstemciDongusu::Teslim {
  BitisIslevi bitince;
  HttpSonucu sonuc;
};

Sonuc<std::shared_ptr<IstemciDongusu>> IstemciDongusu::olustur(std::shared_ptr<Dongu> d,
                                                               bool https) {
  auto c = std::make_shared<IstemciDongusu>(std::move(d), https);
  {
    KilitTut k(c->mu);
    c->coklu.reset(curl_multi_init());
    if (!c->coklu) return hata(Hata::Tur::Ag, "curl_multi_init başarısız");
    CURLM* m = c->coklu.get();
    curl_multi_setopt(m, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    curl_multi_setopt(m, CURLMOPT_MAXCONNECTS, 64L);
    // curl's own cap of streams on one HTTP/2 connection is 100: past it,
    // each further request opened a connection (and a TLS handshake) of its
    // own. The server's SETTINGS still set the real limit.
    curl_multi_setopt(m, CURLMOPT_MAX_CONCURRENT_STREAMS, 1000L);
    curl_multi_setopt(m, CURLMOPT_SOCKETFUNCTION, &IstemciDongusu::soket_cb);
    curl_multi_setopt(m, CURLMOPT_SOCKETDATA, c.get());
    curl_multi_setopt(m, CURLMOPT_TIMERFUNCTION, &IstemciDongusu::zaman_cb);
    curl_multi_setopt(m, CURLMOPT_TIMERDATA, c.get());
  }
  return c;
}

bool IstemciDongusu::tutulmali() const {
  return sifreli && !yanit_geldi && aktif.size() >= AYARSIZ_AKIS_SINIRI;
}

Sonuc<bool> IstemciDongusu::tutamak_ver(Aktarim& a) {
  {
    KilitTut k(mu);
    a.yanit_geldi = &yanit_geldi;
    if (!havuz.empty()) {
      a.kolay = std::move(havuz.back());
      havuz.pop_back();
      return false;
    }
  }
  a.kolay.reset(curl_easy_init());
  if (!a.kolay) return hata(Hata::Tur::Sistem, "curl_easy_init başarısız");
  yeni_tutamak.fetch_add(1);
  CURL* h = a.kolay.get();
  curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &IstemciDongusu::secenek_cb);
  curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, this);
  curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &IstemciDongusu::kapatma_cb);
  curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, this);
  return true;
}

// A handle back from a transfer keeps its options: those every request has
// stay, and the next request sets or clears each of its own. Its pointers
// into the finished transfer are not read again before then; curl touches
// a handle outside the multi only when told to. Only a handle whose
// transfer went cleanly is kept: curl counts, per handle and across its
// transfers, the times a request went again after a reused connection died,
// and past its limit fails the next request instead of sending it again;
// only a reset (or a new handle) clears that count. A handle of a transfer
// that failed, or went out more than once, is let go instead; a new one
// takes its place, and its connections stay with the multi either way.
void IstemciDongusu::havuza_don(KolayTutamak k, bool temiz) {
  if (!k || !temiz || durdu) return;
  if (havuz.size() < HAVUZ_SINIRI) havuz.push_back(std::move(k));
}

void IstemciDongusu::baslat(std::unique_ptr<Aktarim> a, BitisIslevi bitince) {
  {
    KilitTut k(mu);
    if (!durdu) {
      a->bitince = std::move(bitince);
      baslayacak.push_back(std::move(a));
    }
  }
  if (!a) {
    // On the loop this runs here and now.
    dongu->calistir([ben = shared_from_this()] { ben->baslayanlar(); });
    return;
  }
  a->kolay.reset();  // the client stopped: nothing takes it again
  bitince(hata(Hata::Tur::Ag, "istemci kapandı"));
}

void IstemciDongusu::cokluya_ekle(std::unique_ptr<Aktarim> a, std::vector<Teslim>& biten) {
  CURL* h = a->kolay.get();
  if (curl_multi_add_handle(coklu.get(), h) != CURLM_OK) {
    biten.push_back({std::move(a->bitince), hata(Hata::Tur::Ag, "aktarım başlatılamadı")});
    havuza_don(std::move(a->kolay), false);
    return;
  }
  aktif.emplace(h, std::move(a));
}

void IstemciDongusu::baslayanlar() {
  std::vector<Teslim> biten;
  {
    KilitTut k(mu);
    yeniden_baslatilacak = false;
    if (durdu) return;
    // Held ones go first, in the order they came; a new one waits behind them.
    while (!tutulan.empty() && !tutulmali()) {
      std::unique_ptr<Aktarim> a = std::move(tutulan.front());
      tutulan.pop_front();
      cokluya_ekle(std::move(a), biten);
    }
    for (auto& a : baslayacak) {
      if (tutulan.empty() && !tutulmali()) {
        cokluya_ekle(std::move(a), biten);
      } else {
        tutulan.push_back(std::move(a));
      }
    }
    baslayacak.clear();
    // Adding asked for an immediate timeout: the requests go out now.
    turlar(biten);
    teslimde += static_cast<int>(biten.size());
  }
  teslim_et(biten);
}

// Starts the waits curl asks for that do not run yet.
void IstemciDongusu::bekle(const std::shared_ptr<Soket>& s) {
  if (s->kaldirildi) return;
  auto ben = shared_from_this();
  const unsigned nesil = s->nesil;
  if ((s->istenen & CURL_POLL_IN) && !s->okuma_bekliyor && !s->yoklanacak) {
    s->yoklanacak = true;
    yoklanacak.push_back(s);
  }
  if ((s->istenen & CURL_POLL_OUT) && !s->yazma_bekliyor) {
    if (s->yazma_denenecek) {
      s->yazma_denenecek = false;
      hemen.push_back(s);
      return;
    }
    s->yazma_bekliyor = true;
    s->yazma_kayitli = true;
    s->izleme->bekle(true, [ben, s, nesil](bool hatali) { ben->olay(s, nesil, false, hatali); });
  }
}

void IstemciDongusu::okumayi_bekle(const std::shared_ptr<Soket>& s) {
  s->okuma_bekliyor = true;
  const unsigned nesil = s->nesil;
  s->izleme->bekle(false, [ben = shared_from_this(), s, nesil](bool hatali) {
    ben->olay(s, nesil, true, hatali);
  });
}

// Registers the socket again for reading alone; the waits it had end as
// stale and are started again as curl asks.
void IstemciDongusu::yeniden_kaydet(const std::shared_ptr<Soket>& s) {
  ++s->nesil;
  s->okuma_bekliyor = false;
  s->yazma_bekliyor = false;
  s->yazma_kayitli = false;
  // Not registered, it can no longer be watched: as when curl lets it go.
  if (!s->izleme->yenile()) s->birak();
}

// curl's work after any call into the multi handle: answers that ended,
// writes to try, sockets to read or else wait on, a timeout that is due;
// then the timer for the next one.
void IstemciDongusu::turlar(std::vector<Teslim>& biten) {
  CURLM* m = coklu.get();
  int calisan = 0;
  for (int tur = 0;; ++tur) {
    bitenleri_topla(biten);
    const bool zamani_geldi = hedef && *hedef <= Saat::now();
    if (!zamani_geldi && hemen.empty() && yoklanacak.empty()) break;
    if (tur == TUR_SINIRI) {
      ertele();
      break;
    }
    if (zamani_geldi) {
      hedef.reset();
      curl_multi_socket_action(m, CURL_SOCKET_TIMEOUT, 0, &calisan);
    }
    std::vector<std::shared_ptr<Soket>> simdi;
    simdi.swap(hemen);
    for (const auto& s : simdi) {
      if (s->kaldirildi) continue;
      curl_multi_socket_action(m, s->fd, CURL_CSELECT_OUT, &calisan);
      bekle(s);  // still wanting to write: now it waits
    }
    simdi.clear();
    simdi.swap(yoklanacak);
    std::vector<SoketSorusu> sorular;
    sorular.reserve(simdi.size());
    for (const auto& s : simdi) {
      s->yoklanacak = false;
      sorular.push_back({s->fd});
    }
    if (!sorular.empty()) soketleri_yokla(sorular);
    for (std::size_t i = 0; i < simdi.size(); ++i) {
      const auto& s = simdi[i];
      // Let go of, asked for no more reads, or already waiting meanwhile.
      if (s->kaldirildi || !(s->istenen & CURL_POLL_IN) || s->okuma_bekliyor) continue;
      if (!sorular[i].okunur) {
        okumayi_bekle(s);
        continue;
      }
      curl_multi_socket_action(m, s->fd, CURL_CSELECT_IN, &calisan);
      bekle(s);  // still wanting to read: looked at again next round
    }
  }
  if (!tutulan.empty() && !yeniden_baslatilacak && !tutulmali()) {
    try {
      dongu->gonder([ben = shared_from_this()] { ben->baslayanlar(); });
      yeniden_baslatilacak = true;
    } catch (...) {
      // Out of memory: they start with the next round.
    }
  }
  zamanlayiciyi_kur();
}

void IstemciDongusu::bitenleri_topla(std::vector<Teslim>& biten) {
  CURLM* m = coklu.get();
  int kalan = 0;
  while (CURLMsg* ileti = curl_multi_info_read(m, &kalan)) {
    if (ileti->msg != CURLMSG_DONE) continue;
    CURL* h = ileti->easy_handle;
    const CURLcode kod = ileti->data.result;
    auto it = aktif.find(h);
    curl_multi_remove_handle(m, h);
    if (it == aktif.end()) continue;
    std::unique_ptr<Aktarim> a = std::move(it->second);
    aktif.erase(it);

    long yeni_baglanti = 0;
    curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &yeni_baglanti);
    if (yeni_baglanti > 0) acilan.fetch_add(static_cast<std::uint64_t>(yeni_baglanti));
    // A read whose transfer died before any byte of its answer goes once
    // more, as browsers do; a dead connection is gone by now, so it goes on
    // another (with the others that died with it, all on one new one). A
    // stream the server reset for this request alone fails again the same
    // way. A write is never sent again here: the server may have taken it.
    // It starts again from the loop's queue, after the work at hand: by
    // then curl has read what else came on the connection (its end, as a
    // rule), so the request does not go out on a connection about to close.
    if (a->yeniden_denenebilir && aktarim_dustu(kod) && a->toplayici.baslik_boyu == 0 &&
        a->toplayici.govde.empty()) {
      a->yeniden_denenebilir = false;
      a->hata_tamponu[0] = '\0';
      try {
        baslayacak.push_back(std::move(a));
        if (!yeniden_baslatilacak) {
          yeniden_baslatilacak = true;
          dongu->gonder([ben = shared_from_this()] { ben->baslayanlar(); });
        }
        continue;
      } catch (...) {
        // Out of memory: it fails as it came (`a` is still ours).
      }
    }
    biten.push_back({std::move(a->bitince), a->sonuc(kod)});
    havuza_don(std::move(a->kolay), kod == CURLE_OK && a->gonderim <= 1);
  }
}

// The timer is only moved earlier: a timeout curl puts later (or drops) lets
// the set one fire early, which does no harm and sets the timer again.
void IstemciDongusu::zamanlayiciyi_kur() {
  if (!hedef || (kurulu && *kurulu <= *hedef)) return;
  kurulu = hedef;
  zamanlayici->kur(*hedef, [ben = shared_from_this()] { ben->zaman_doldu(); });
}

// The rest of the work in a round of its own, after other tasks.
void IstemciDongusu::ertele() {
  if (ertelendi) return;
  ertelendi = true;
  dongu->gonder([ben = shared_from_this()] {
    std::vector<Teslim> biten;
    {
      KilitTut k(ben->mu);
      ben->ertelendi = false;
      if (ben->durdu) return;
      ben->turlar(biten);
      ben->teslimde += static_cast<int>(biten.size());
    }
    ben->teslim_et(biten);
  });
}

void IstemciDongusu::olay(const std::shared_ptr<Soket>& s, unsigned nesil, bool okuma,
                          bool hatali) {
  std::vector<Teslim> biten;
  {
    KilitTut k(mu);
    if (s->nesil != nesil) return;
    (okuma ? s->okuma_bekliyor : s->yazma_bekliyor) = false;
    if (durdu || s->kaldirildi) return;
    // A wait left from before the connection went idle wakes for nothing.
    if (!(s->istenen & (okuma ? CURL_POLL_IN : CURL_POLL_OUT))) return;
    int bitler = okuma ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
    if (hatali) bitler |= CURL_CSELECT_ERR;
    int calisan = 0;
    curl_multi_socket_action(coklu.get(), s->fd, bitler, &calisan);
    bekle(s);
    turlar(biten);
    teslimde += static_cast<int>(biten.size());
  }
  teslim_et(biten);
}

// A timer set anew, or one of a stopped client, does not come here.
void IstemciDongusu::zaman_doldu() {
  std::vector<Teslim> biten;
  {
    KilitTut k(mu);
    kurulu.reset();
    if (durdu) return;
    turlar(biten);
    teslimde += static_cast<int>(biten.size());
  }
  teslim_et(biten);
}

void IstemciDongusu::teslim_et(std::vector<Teslim>& biten) {
  if (biten.empty()) return;
  const void* onceki = teslim_eden;
  const int onceki_kalan = teslim_kalan;
  if (teslim_eden != this) teslim_kalan = 0;
  teslim_eden = this;
  teslim_kalan += static_cast<int>(biten.size());
  for (auto& t : biten) {
    try {
      t.bitince(std::move(t.sonuc));
    } catch (...) {
      // Nothing may cross into the loop; the waiting task is lost either way.
    }
    --teslim_kalan;
    teslimde.fetch_sub(1);
  }
  teslim_eden = onceki;
  teslim_kalan = onceki_kalan;
  biten.clear();
}

void IstemciDongusu::kapat() {
  std::vector<Teslim> biten;
  {
    KilitTut k(mu);
    if (durdu) return;
    durdu = true;
    CURLM* m = coklu.get();
    for (auto& [h, a] : aktif) {
      curl_multi_remove_handle(m, h);
      biten.push_back({std::move(a->bitince), hata(Hata::Tur::Ag, "istemci kapandı")});
      a->kolay.reset();  // before the address and headers it reads go
    }
    aktif.clear();
    for (auto& a : baslayacak) {
      biten.push_back({std::move(a->bitince), hata(Hata::Tur::Ag, "istemci kapandı")});
      a->kolay.reset();
    }
    baslayacak.clear();
    for (auto& a : tutulan) {
      biten.push_back({std::move(a->bitince), hata(Hata::Tur::Ag, "istemci kapandı")});
      a->kolay.reset();
    }
    tutulan.clear();
    havuz.clear();
    zamanlayici->iptal();
    coklu.reset();  // closes the connections, letting their sockets go first
    for (auto& [fd, s] : soketler) s->birak();
    soketler.clear();
    baglantilar.clear();
    hemen.clear();
    yoklanacak.clear();
    teslimde += static_cast<int>(biten.size());
  }
  teslim_et(biten);
  // Answers another thread took out before the stop are handed over before
  // the client is gone; this thread's own (it may be destroying the client
  // from one of them) are not waited for.
  const int kendi = teslim_eden == this ? teslim_kalan : 0;
  while (teslimde.load() > kendi) std::this_thread::yield();
}

int IstemciDongusu::soket_cb(CURL*, curl_socket_t fd, int ne, void* ud, void*) {
  auto* c = static_cast<IstemciDongusu*>(ud);
  c->mu.tutuluyor();
  try {
    auto it = c->soketler.find(fd);
    if (ne == CURL_POLL_REMOVE) {
      if (it == c->soketler.end()) return 0;
      if (c->baglantilar.count(fd)) {
        it->second->istenen = 0;  // idle in curl's pool: still watched
        if (it->second->yazma_kayitli) c->yeniden_kaydet(it->second);
        return 0;
      }
      // Not a connection's: curl closes it right after this returns.
      it->second->birak();
      c->soketler.erase(it);
      return 0;
    }
    std::shared_ptr<Soket> s;
    if (it == c->soketler.end()) {
      auto izleme = c->dongu->soket(fd);
      if (!izleme) return -1;
      s = std::make_shared<Soket>(fd, std::move(izleme));
      c->soketler.emplace(fd, s);
    } else {
      s = it->second;
    }
    if ((ne & CURL_POLL_OUT) && !(s->istenen & CURL_POLL_OUT)) s->yazma_denenecek = true;
    s->istenen = ne;
    if (s->yazma_kayitli && !(ne & CURL_POLL_OUT)) c->yeniden_kaydet(s);
    c->bekle(s);
    return 0;
  } catch (...) {
    return -1;  // out of memory: the transfer runs into its timeout
  }
}

int IstemciDongusu::secenek_cb(void* ud, curl_socket_t fd, curlsocktype tur) {
  auto* c = static_cast<IstemciDongusu*>(ud);
  c->mu.tutuluyor();
  if (tur != CURLSOCKTYPE_IPCXN) return CURL_SOCKOPT_OK;
  try {
    c->baglantilar.insert(fd);
  } catch (...) {
    // Unmarked, it is only let go of and watched anew on each use.
  }
  return CURL_SOCKOPT_OK;
}

// curl closes a connection's socket through here: the loop lets go of it
// first, so no wait is left on a descriptor number that may come back.
int IstemciDongusu::kapatma_cb(void* ud, curl_socket_t fd) {
  auto* c = static_cast<IstemciDongusu*>(ud);
  c->mu.tutuluyor();
  c->baglantilar.erase(fd);
  // The next connection's settings are not known until it answers.
  if (c->baglantilar.empty()) c->yanit_geldi = false;
  if (auto it = c->soketler.find(fd); it != c->soketler.end()) {
    it->second->birak();
    c->soketler.erase(it);
  }
  soketi_kapat(fd);
  return 0;
}

int IstemciDongusu::zaman_cb(CURLM*, long ms, void* ud) {
  auto* c = static_cast<IstemciDongusu*>(ud);
  c->mu.tutuluyor();
  if (ms < 0) {
    c->hedef.reset();
  } else {
    c->hedef = Saat::now() + std::chrono::milliseconds(ms);
  }
  return 0;
}

}  // namespace velmora
