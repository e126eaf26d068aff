#pragma once
// Owning references to GObjects and GLib values, released once.
#include <glib-object.h>

#include <utility>

namespace velmora::kabuk {

// One strong reference to a GObject.
template <class T>
class GNesne {
 public:
  GNesne() = default;
  // Takes over a reference the caller owns (a "transfer full" return).
  static GNesne sahiplen(T* p) {
    GNesne n;
    n.p_ = p;
    return n;
  }
  // Adds a reference of its own.
  static GNesne paylas(T* p) {
    if (p) g_object_ref(p);
    return sahiplen(p);
  }
  ~GNesne() { birak(); }
  GNesne(GNesne&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GNesne& operator=(GNesne&& o) noexcept {
    if (this != &o) {
      birak();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  GNesne(const GNesne&) = delete;
  GNesne& operator=(const GNesne&) = delete;

  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void birak() {
    if (p_) g_object_unref(std::exchange(p_, nullptr));
  }

 private:
  T* p_ = nullptr;
};

// A GError that the callee filled in.
class GHata {
 public:
  GHata() = default;
  ~GHata() {
    if (h_) g_error_free(h_);
  }
  GHata(const GHata&) = delete;
  GHata& operator=(const GHata&) = delete;
  GError** adres() { return &h_; }
  explicit operator bool() const { return h_ != nullptr; }
  const char* mesaj() const { return h_ ? h_->message : ""; }

 private:
  GError* h_ = nullptr;
};

// A g_malloc'ed string.
class GMetin {
 public:
  explicit GMetin(char* s = nullptr) : s_(s) {}
  ~GMetin() { g_free(s_); }
  GMetin(const GMetin&) = delete;
  GMetin& operator=(const GMetin&) = delete;
  const char* get() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }

 private:
  char* s_;
};

}  // namespace velmora::kabuk
