#pragma once
// Owns one Windows handle and closes it. For *_windows.cpp files only.
#include <windows.h>

namespace velmora {

class Tanitici {
 public:
  Tanitici() = default;
  explicit Tanitici(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~Tanitici() {
    if (h_ != nullptr) CloseHandle(h_);
  }
  Tanitici(Tanitici&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Tanitici& operator=(Tanitici&& o) noexcept {
    if (this != &o) {
      if (h_ != nullptr) CloseHandle(h_);
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }
  Tanitici(const Tanitici&) = delete;
  Tanitici& operator=(const Tanitici&) = delete;

  HANDLE ham() const { return h_; }
  bool gecerli() const { return h_ != nullptr; }
  // Hands the handle over (to a C runtime descriptor, say); no longer closed here.
  HANDLE birak() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  bool kapat() {
    HANDLE h = h_;
    h_ = nullptr;
    return h == nullptr || CloseHandle(h) != 0;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace velmora
