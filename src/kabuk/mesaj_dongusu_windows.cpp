#include "kabuk/mesaj_dongusu_windows.h"

#include <algorithm>
#include <utility>

namespace velmora::kabuk {

namespace {

constexpr wchar_t SINIF[] = L"VelmoraDongu";
// The window's own messages (its class is ours alone).
constexpr UINT KUYRUK_MESAJI = WM_APP + 1;
constexpr UINT SOKET_MESAJI = WM_APP + 2;  // WSAAsyncSelect's: wParam the socket
constexpr UINT ZAMAN_MESAJI = WM_APP + 3;  // a timer whose time had passed: wParam its id
// The queue's timer, for when its message could not be posted; timers of
// the loop's timer objects count on from it.
constexpr UINT_PTR KUYRUK_ZAMANLAYICISI = 1;

constexpr long OKUMA_ILGISI = FD_READ | FD_CLOSE;
constexpr long YAZMA_ILGISI = FD_WRITE | FD_CONNECT;

void guvenle(const std::function<void()>& is) {
  try {
    is();
  } catch (...) {
    // Nothing may unwind into the message loop.
  }
}

// SetTimer's delay for `zaman`, in whole milliseconds rounded up (WM_TIMER
// that comes early anyway is set again for the rest); 0: passed.
UINT gecikme(std::chrono::steady_clock::time_point zaman) {
  const auto kalan = zaman - std::chrono::steady_clock::now();
  if (kalan <= kalan.zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(kalan).count();
  return static_cast<UINT>(std::min<long long>(ms, USER_TIMER_MAXIMUM));
}

}  // namespace

// The message-only window. It is destroyed on its own thread; from another
// one it is asked to close, which its thread then does.
struct MesajDongusu::Pencere {
  Pencere(HWND h, DWORD i) : hwnd(h), izlek(i) {}
  ~Pencere() {
    if (GetCurrentThreadId() == izlek) {
      DestroyWindow(hwnd);
    } else {
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
    }
  }
  Pencere(const Pencere&) = delete;
  Pencere& operator=(const Pencere&) = delete;
  const HWND hwnd;
  const DWORD izlek;
};

// A watch of one of curl's sockets: its waits are the loop's SoketKaydi.
// It may go on any thread (a client stopped there).
class MesajSoketi final : public DonguSoketi {
 public:
  MesajSoketi(std::shared_ptr<MesajDongusu> d, SOCKET fd) : d_(std::move(d)), fd_(fd) {}
  ~MesajSoketi() override {
    MesajDongusu::SoketKaydi eski;  // destroyed after the lock
    HWND h = nullptr;
    {
      KilitTut k(d_->mu_);
      auto it = d_->soketler_.find(fd_);
      // A newer watch of the same socket number is not this one's to end.
      if (it == d_->soketler_.end() || it->second.sahip != this) return;
      eski = std::move(it->second);
      d_->soketler_.erase(it);
      h = d_->hwnd_;
    }
    if (h != nullptr) WSAAsyncSelect(fd_, h, 0, 0);
  }
  MesajSoketi(const MesajSoketi&) = delete;
  MesajSoketi& operator=(const MesajSoketi&) = delete;

  // Asking winsock again records what is already true of the socket (data
  // to read, room to write) as a message, so a wait looks at it afresh.
  void bekle(bool yazma, std::function<void(bool)> is) override {
    long ilgi = 0;
    HWND h = nullptr;
    {
      KilitTut k(d_->mu_);
      auto it = d_->soketler_.find(fd_);
      if (d_->durdu_ || it == d_->soketler_.end() || it->second.sahip != this) return;
      (yazma ? it->second.yazma : it->second.okuma).swap(is);
      ilgi = d_->ilgi(fd_);
      h = d_->hwnd_;
    }
    if (WSAAsyncSelect(fd_, h, SOKET_MESAJI, ilgi) != 0) {
      // Not watched: the wait ends with an error, through the loop.
      PostMessageW(h, SOKET_MESAJI, fd_, WSAMAKESELECTREPLY(ilgi, WSAGetLastError()));
    }
  }

  bool yenile() override {
    std::function<void(bool)> okuma, yazma;
    HWND h = nullptr;
    {
      KilitTut k(d_->mu_);
      auto it = d_->soketler_.find(fd_);
      if (it == d_->soketler_.end() || it->second.sahip != this) return false;
      okuma = std::exchange(it->second.okuma, nullptr);
      yazma = std::exchange(it->second.yazma, nullptr);
      h = d_->hwnd_;
    }
    return h != nullptr && WSAAsyncSelect(fd_, h, 0, 0) == 0;
  }

 private:
  const std::shared_ptr<MesajDongusu> d_;
  const SOCKET fd_;
};

// One timer id of the loop's window; its setting is the loop's ZamanKaydi.
class MesajZamanlayicisi final : public DonguZamanlayicisi {
 public:
  MesajZamanlayicisi(std::shared_ptr<MesajDongusu> d, UINT_PTR kimlik)
      : d_(std::move(d)), kimlik_(kimlik) {}
  ~MesajZamanlayicisi() override { iptal(); }
  MesajZamanlayicisi(const MesajZamanlayicisi&) = delete;
  MesajZamanlayicisi& operator=(const MesajZamanlayicisi&) = delete;

  void kur(std::chrono::steady_clock::time_point zaman, std::function<void()> is) override {
    MesajDongusu::ZamanKaydi eski;  // destroyed after the lock
    HWND h = nullptr;
    {
      KilitTut k(d_->mu_);
      if (d_->durdu_) return;
      auto& kayit = d_->zamanlar_[kimlik_];
      eski = std::exchange(kayit, MesajDongusu::ZamanKaydi{zaman, std::move(is)});
      h = d_->hwnd_;
    }
    if (const UINT ms = gecikme(zaman); ms > 0) {
      SetTimer(h, kimlik_, ms, nullptr);
    } else if (!PostMessageW(h, ZAMAN_MESAJI, kimlik_, 0)) {
      SetTimer(h, kimlik_, USER_TIMER_MINIMUM, nullptr);  // WM_TIMER needs no room in the queue
    }
  }

  // From another thread the window's timer stays set; when it fires it
  // finds nothing to run and is killed on the loop's thread.
  void iptal() override {
    MesajDongusu::ZamanKaydi eski;
    HWND h = nullptr;
    {
      KilitTut k(d_->mu_);
      auto it = d_->zamanlar_.find(kimlik_);
      if (it == d_->zamanlar_.end()) return;
      eski = std::move(it->second);
      d_->zamanlar_.erase(it);
      h = d_->hwnd_;
    }
    if (h != nullptr && d_->icinde()) KillTimer(h, kimlik_);
  }

 private:
  const std::shared_ptr<MesajDongusu> d_;
  const UINT_PTR kimlik_;
};

MesajDongusu::MesajDongusu() : izlek_(GetCurrentThreadId()) {}

MesajDongusu::~MesajDongusu() {
  durdur();
}

std::shared_ptr<MesajDongusu> MesajDongusu::olustur() {
  static const bool kayitli = [] {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = yordam;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = SINIF;
    return RegisterClassExW(&c) != 0;
  }();
  if (!kayitli) return nullptr;
  std::shared_ptr<MesajDongusu> d(new MesajDongusu());
  HWND h = CreateWindowExW(0, SINIF, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  if (h == nullptr) return nullptr;
  // The window procedure reaches the loop through this, and only while the
  // loop lives; the window deletes it as it goes (WM_NCDESTROY).
  SetWindowLongPtrW(h, GWLP_USERDATA,
                    reinterpret_cast<LONG_PTR>(new std::weak_ptr<MesajDongusu>(d)));
  KilitTut k(d->mu_);
  d->pencere_ = std::make_unique<Pencere>(h, d->izlek_);
  d->hwnd_ = h;
  return d;
}

LRESULT CALLBACK MesajDongusu::yordam(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  auto* kutu =
      reinterpret_cast<std::weak_ptr<MesajDongusu>*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (m == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    delete kutu;
  } else if (kutu != nullptr &&
             (m == KUYRUK_MESAJI || m == SOKET_MESAJI || m == ZAMAN_MESAJI || m == WM_TIMER)) {
    // Held while its work runs: the loop may lose its last other owner
    // meanwhile, and then goes (and takes this window) after it.
    if (auto d = kutu->lock()) d->mesaj(m, w, l);
    return 0;
  }
  return DefWindowProcW(hwnd, m, w, l);
}

void MesajDongusu::mesaj(UINT m, WPARAM w, LPARAM l) {
  try {
    if (m == KUYRUK_MESAJI || (m == WM_TIMER && w == KUYRUK_ZAMANLAYICISI)) {
      kuyrugu_isle(m == WM_TIMER);
    } else if (m == SOKET_MESAJI) {
      soket_olayi(static_cast<SOCKET>(w), l);
    } else {
      zaman_doldu(w);
    }
    // Work whose message the queue refused from another thread goes with
    // any message the window gets.
    KilitTut k(mu_);
    if (!kuyruk_.empty() && !durdu_) uyandir();
  } catch (...) {
    // Nothing may unwind into the message loop.
  }
}

bool MesajDongusu::uyandir() {
  if (ileti_yolda_ || hwnd_ == nullptr) return true;
  ileti_yolda_ = PostMessageW(hwnd_, KUYRUK_MESAJI, 0, 0) != FALSE;
  // A full message queue: on the loop's thread a timer stands in (WM_TIMER
  // needs no room in it); other threads' work waits for the next message.
  if (!ileti_yolda_ && icinde()) {
    ileti_yolda_ = SetTimer(hwnd_, KUYRUK_ZAMANLAYICISI, USER_TIMER_MINIMUM, nullptr) != 0;
  }
  return ileti_yolda_;
}

void MesajDongusu::gonder(DonguIsi is) {
  KilitTut k(mu_);
  if (durdu_) return;  // `is` goes when this returns, after the lock
  kuyruk_.push_back(std::move(is));
  uyandir();
}

// What waits now, at most; work handed over meanwhile waits for the next
// message, after the shell's own. One item at a time off the shared queue,
// so that work running in a nested message loop (a modal dialog) keeps the
// order.
void MesajDongusu::kuyrugu_isle(bool zamanlayicidan) {
  std::size_t kalan = 0;
  {
    KilitTut k(mu_);
    if (zamanlayicidan && hwnd_ != nullptr) KillTimer(hwnd_, KUYRUK_ZAMANLAYICISI);
    ileti_yolda_ = false;
    kalan = kuyruk_.size();
  }
  for (; kalan > 0; --kalan) {
    DonguIsi is;
    {
      KilitTut k(mu_);
      if (kuyruk_.empty()) break;
      is = std::move(kuyruk_.front());
      kuyruk_.pop_front();
    }
    guvenle([&] { is(); });
  }
}

long MesajDongusu::ilgi(SOCKET fd) {
  const auto it = soketler_.find(fd);
  if (it == soketler_.end()) return 0;
  return (it->second.okuma ? OKUMA_ILGISI : 0) | (it->second.yazma ? YAZMA_ILGISI : 0);
}

void MesajDongusu::soket_olayi(SOCKET fd, LPARAM l) {
  const long olay = WSAGETSELECTEVENT(l);
  const bool hata = WSAGETSELECTERROR(l) != 0;
  // An error ends both waits; a close ends a read, which then finds the end.
  const bool okunur = hata || (olay & OKUMA_ILGISI) != 0;
  const bool yazilir = hata || (olay & YAZMA_ILGISI) != 0;
  std::function<void(bool)> okuma;
  const void* sahip = nullptr;
  long kalan = 0;
  HWND h = nullptr;
  {
    KilitTut k(mu_);
    auto it = soketler_.find(fd);
    // A socket no longer watched, or a kind no wait asked for (a message
    // from before the last registration): nothing.
    if (it == soketler_.end()) return;
    const bool yazma_var = yazilir && it->second.yazma;
    if (okunur) okuma = std::exchange(it->second.okuma, nullptr);
    if (!okuma && !yazma_var) return;
    sahip = it->second.sahip;
    kalan = ilgi(fd) & ~(yazma_var ? YAZMA_ILGISI : 0);
    h = hwnd_;
  }
  // Interest in what no longer waits would only bring messages for nothing.
  WSAAsyncSelect(fd, h, kalan != 0 ? SOKET_MESAJI : 0, kalan);
  if (okuma) guvenle([&] { okuma(hata); });
  if (!yazilir) return;
  // The read's work may have ended the write wait or let go of the socket.
  std::function<void(bool)> yazma;
  {
    KilitTut k(mu_);
    auto it = soketler_.find(fd);
    if (it == soketler_.end() || it->second.sahip != sahip) return;
    yazma = std::exchange(it->second.yazma, nullptr);
  }
  if (yazma) guvenle([&] { yazma(hata); });
}

void MesajDongusu::zaman_doldu(UINT_PTR kimlik) {
  std::function<void()> is;
  UINT erken = 0;
  HWND h = nullptr;
  {
    KilitTut k(mu_);
    h = hwnd_;
    auto it = zamanlar_.find(kimlik);
    if (it != zamanlar_.end()) {
      erken = gecikme(it->second.zaman);
      if (erken == 0) {
        is = std::move(it->second.is);
        zamanlar_.erase(it);
      }
    }
  }
  if (h == nullptr) return;
  // One-shot; a timer set anew for later (a passed time's message came
  // first) or come early waits for the rest.
  if (erken > 0) {
    SetTimer(h, kimlik, erken, nullptr);
  } else {
    KillTimer(h, kimlik);
  }
  if (is) guvenle(is);
}

std::unique_ptr<DonguSoketi> MesajDongusu::soket(curl_socket_t fd) {
  auto d = std::static_pointer_cast<MesajDongusu>(shared_from_this());
  auto s = std::make_unique<MesajSoketi>(d, fd);
  SoketKaydi eski;  // a watch of a socket number curl has closed meanwhile
  {
    KilitTut k(mu_);
    if (durdu_) return nullptr;
    eski = std::exchange(soketler_[fd], SoketKaydi{s.get(), nullptr, nullptr});
  }
  return s;
}

std::unique_ptr<DonguZamanlayicisi> MesajDongusu::zamanlayici() {
  auto d = std::static_pointer_cast<MesajDongusu>(shared_from_this());
  UINT_PTR kimlik = 0;
  {
    KilitTut k(mu_);
    kimlik = KUYRUK_ZAMANLAYICISI + ++son_zaman_kimligi_;
  }
  return std::make_unique<MesajZamanlayicisi>(std::move(d), kimlik);
}

void MesajDongusu::durdur() {
  std::deque<DonguIsi> kuyruk;
  std::unordered_map<SOCKET, SoketKaydi> soketler;
  std::unordered_map<UINT_PTR, ZamanKaydi> zamanlar;
  std::unique_ptr<Pencere> pencere;
  {
    KilitTut k(mu_);
    if (durdu_) return;
    durdu_ = true;
    kuyruk.swap(kuyruk_);
    soketler.swap(soketler_);
    zamanlar.swap(zamanlar_);
    pencere = std::move(pencere_);
    hwnd_ = nullptr;
  }
  if (pencere) {
    for (const auto& [fd, kayit] : soketler) WSAAsyncSelect(fd, pencere->hwnd, 0, 0);
  }
  // The window and its timers go first: what is destroyed below, and may
  // hand over work as it goes, finds the loop stopped.
  pencere.reset();
}

}  // namespace velmora::kabuk
