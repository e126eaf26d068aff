#pragma once
// The program's lock and its scoped hold, annotated for clang's thread-safety
// analysis (the clang preset builds with -Wthread-safety -Werror). The
// annotations say, in the code, which lock guards which member and in which
// order locks are taken; other compilers ignore them.
//
// Lock order of the program: the session lock (`Uygulama::oturum_mu`) before
// the database lock (`Veritabani`), never after it. The serial reader's state
// lock, the update status lock and the pending-update lock are never held
// together with another lock. The HTTP client's lock (`IstemciDongusu::mu`)
// comes before the lock of a loop's socket, timer or queue (Dongu), never
// after it: a loop runs and destroys its work with its own lock let go. No
// lock is held while the network is awaited.
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define VELMORA_TSA(x) __attribute__((x))
#else
#define VELMORA_TSA(x)
#endif

#define CAPABILITY(x) VELMORA_TSA(capability(x))
#define SCOPED_CAPABILITY VELMORA_TSA(scoped_lockable)
#define GUARDED_BY(x) VELMORA_TSA(guarded_by(x))
#define PT_GUARDED_BY(x) VELMORA_TSA(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) VELMORA_TSA(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) VELMORA_TSA(acquired_after(__VA_ARGS__))
#define REQUIRES(...) VELMORA_TSA(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) VELMORA_TSA(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VELMORA_TSA(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) VELMORA_TSA(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) VELMORA_TSA(locks_excluded(__VA_ARGS__))
#define RETURN_CAPABILITY(x) VELMORA_TSA(lock_returned(x))
#define ASSERT_CAPABILITY(x) VELMORA_TSA(assert_capability(x))

namespace velmora {

class CAPABILITY("mutex") Kilit {
 public:
  Kilit() = default;
  Kilit(const Kilit&) = delete;
  Kilit& operator=(const Kilit&) = delete;

  void kilitle() ACQUIRE() { mu_.lock(); }
  void birak() RELEASE() { mu_.unlock(); }
  // Takes the lock only if it is free now; true when it did.
  bool dene() TRY_ACQUIRE(true) { return mu_.try_lock(); }
  // Tells the analysis the lock is held where it cannot see it: in a C
  // library's callback that only runs inside calls made under this lock.
  void tutuluyor() const ASSERT_CAPABILITY(this) {}

 private:
  friend class KosulDegiskeni;
  std::mutex mu_;
};

// Holds a Kilit from construction to the end of the scope.
class SCOPED_CAPABILITY KilitTut {
 public:
  explicit KilitTut(Kilit& k) ACQUIRE(k) : k_(k) { k_.kilitle(); }
  // Takes over a hold already made (by Kilit::dene).
  struct Alinmis {};
  KilitTut(Kilit& k, Alinmis) REQUIRES(k) : k_(k) {}
  ~KilitTut() RELEASE() { k_.birak(); }
  KilitTut(const KilitTut&) = delete;
  KilitTut& operator=(const KilitTut&) = delete;

 private:
  Kilit& k_;
};

// Waiting for a condition under a Kilit.
class KosulDegiskeni {
 public:
  // Gives `k` up while it waits and holds it again on return. It may also
  // return without a wake-up: wait in a loop on the condition.
  void bekle(Kilit& k) REQUIRES(k) {
    std::unique_lock<std::mutex> l(k.mu_, std::adopt_lock);
    cv_.wait(l);
    l.release();
  }
  void hepsini_uyandir() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

}  // namespace velmora
