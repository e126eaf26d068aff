#pragma once
// The UI thread's message loop as a Dongu: posted work, curl's sockets
// (WSAAsyncSelect) and the client's timer (SetTimer) are messages of a
// message-only window of its own, so the program's work runs between the
// shell's own messages on the thread that made it.
#include <windows.h>
#include <winsock2.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>

#include "temel/dongu.h"
#include "temel/kilit.h"

namespace velmora::kabuk {

class MesajDongusu final : public Dongu {
 public:
  // On the thread whose message loop runs it; none when its window cannot
  // be made.
  static std::shared_ptr<MesajDongusu> olustur();
  ~MesajDongusu() override;
  MesajDongusu(const MesajDongusu&) = delete;
  MesajDongusu& operator=(const MesajDongusu&) = delete;

  void gonder(DonguIsi is) override EXCLUDES(mu_);
  bool icinde() const override { return GetCurrentThreadId() == izlek_; }
  std::unique_ptr<DonguSoketi> soket(curl_socket_t fd) override EXCLUDES(mu_);
  std::unique_ptr<DonguZamanlayicisi> zamanlayici() override;

  // When its message loop ends for good (the shell calls it on the loop's
  // thread): queued work and what waits on sockets and timers is destroyed
  // unrun, and so is work handed over later; the window goes.
  void durdur() EXCLUDES(mu_);

 private:
  friend class MesajSoketi;
  friend class MesajZamanlayicisi;
  struct Pencere;

  // What a socket waits for, and a timer's setting: kept here, under the
  // loop's lock, because the window procedure finds them by socket and
  // timer id, and a watch or timer may go on another thread.
  struct SoketKaydi {
    const void* sahip = nullptr;  // the watch that set it up
    std::function<void(bool)> okuma, yazma;
  };
  struct ZamanKaydi {
    std::chrono::steady_clock::time_point zaman;
    std::function<void()> is;
  };

  MesajDongusu();
  static LRESULT CALLBACK yordam(HWND hwnd, UINT m, WPARAM w, LPARAM l);
  void mesaj(UINT m, WPARAM w, LPARAM l) EXCLUDES(mu_);
  void kuyrugu_isle(bool zamanlayicidan) EXCLUDES(mu_);
  void soket_olayi(SOCKET fd, LPARAM l) EXCLUDES(mu_);
  void zaman_doldu(UINT_PTR kimlik) EXCLUDES(mu_);
  // Posts the queue's message unless one is on its way; false when the
  // message queue refused it (the work stays queued and is posted again).
  bool uyandir() REQUIRES(mu_);
  // Read and write interest of what waits on `fd`.
  long ilgi(SOCKET fd) REQUIRES(mu_);

  const DWORD izlek_;
  Kilit mu_;
  std::unique_ptr<Pencere> pencere_ GUARDED_BY(mu_);  // from olustur to durdur
  HWND hwnd_ GUARDED_BY(mu_) = nullptr;  // the window while it lives; other threads post to it
  std::deque<DonguIsi> kuyruk_ GUARDED_BY(mu_);
  bool ileti_yolda_ GUARDED_BY(mu_) = false;  // the queue's message is posted, not yet handled
  bool durdu_ GUARDED_BY(mu_) = false;
  std::unordered_map<SOCKET, SoketKaydi> soketler_ GUARDED_BY(mu_);
  std::unordered_map<UINT_PTR, ZamanKaydi> zamanlar_ GUARDED_BY(mu_);
  UINT_PTR son_zaman_kimligi_ GUARDED_BY(mu_) = 0;
};

}  // namespace velmora::kabuk
