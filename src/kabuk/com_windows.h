#pragma once
// The WebView2 SDK header for a mingw build, with what MSVC would bring:
// the interface identifiers that __uuidof needs (the SDK's WebView2Guid.lib
// is MSVC-only), one small COM pointer, and the IUnknown that every object
// handed to the engine (completion and event handlers) shares.
#include <windows.h>
#include <objidl.h>
#include <unknwn.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "WebView2.h"

__CRT_UUID_DECL(ICoreWebView2Environment, 0xb96d755e, 0x0319, 0x4e92, 0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc)
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 0x4e8a3389, 0xc9d8, 0x4bd2, 0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d)
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 0x6c4819f3, 0xc9b7, 0x4260, 0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c)
__CRT_UUID_DECL(ICoreWebView2Controller, 0x4d00c0d1, 0x9434, 0x4eb6, 0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f)
__CRT_UUID_DECL(ICoreWebView2, 0x76eceacb, 0x0462, 0x4d94, 0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e)
__CRT_UUID_DECL(ICoreWebView2_18, 0x7a626017, 0x28be, 0x49b2, 0xb8, 0x65, 0x3b, 0xa2, 0xb3, 0x52, 0x2d, 0x90)
__CRT_UUID_DECL(ICoreWebView2_22, 0xdb75dfc7, 0xa857, 0x4632, 0xa3, 0x98, 0x69, 0x69, 0xdd, 0xe2, 0x6c, 0x0a)
__CRT_UUID_DECL(ICoreWebView2Settings, 0xe562e4f0, 0xd7fa, 0x43ac, 0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00)
__CRT_UUID_DECL(ICoreWebView2Settings2, 0xee9a0f68, 0xf46c, 0x4e32, 0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a)
__CRT_UUID_DECL(ICoreWebView2WebResourceRequestedEventHandler, 0xab00b74c, 0x15f1, 0x4646, 0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71)
__CRT_UUID_DECL(ICoreWebView2WebResourceRequestedEventArgs, 0x453e667f, 0x12c7, 0x49d4, 0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a)
__CRT_UUID_DECL(ICoreWebView2WebResourceRequest, 0x97055cd4, 0x512c, 0x4264, 0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5)
__CRT_UUID_DECL(ICoreWebView2WebResourceResponse, 0xaafcc94f, 0xfa27, 0x48fd, 0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9)
__CRT_UUID_DECL(ICoreWebView2HttpRequestHeaders, 0xe86cac0e, 0x5523, 0x465c, 0xb5, 0x36, 0x8f, 0xb9, 0xfc, 0x8c, 0x8c, 0x60)
__CRT_UUID_DECL(ICoreWebView2HttpResponseHeaders, 0x03c5ff5a, 0x9b45, 0x4a88, 0x88, 0x1c, 0x89, 0xa9, 0xf3, 0x28, 0x61, 0x9c)
__CRT_UUID_DECL(ICoreWebView2HttpHeadersCollectionIterator, 0x0702fc30, 0xf43b, 0x47bb, 0xab, 0x52, 0xa4, 0x2c, 0xb5, 0x52, 0xad, 0x9f)
__CRT_UUID_DECL(ICoreWebView2Deferral, 0xc10e7f7b, 0xb585, 0x46f0, 0xa6, 0x23, 0x8b, 0xef, 0xbf, 0x3e, 0x4e, 0xe0)
__CRT_UUID_DECL(ICoreWebView2NavigationStartingEventHandler, 0x9adbe429, 0xf36d, 0x432b, 0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3)
__CRT_UUID_DECL(ICoreWebView2NavigationCompletedEventHandler, 0xd33a35bf, 0x1c49, 0x4f98, 0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c)
__CRT_UUID_DECL(ICoreWebView2NavigationStartingEventArgs, 0x5b495469, 0xe119, 0x438a, 0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49)
__CRT_UUID_DECL(ICoreWebView2NewWindowRequestedEventHandler, 0xd4c185fe, 0xc81c, 0x4989, 0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51)
__CRT_UUID_DECL(ICoreWebView2NewWindowRequestedEventArgs, 0x34acb11c, 0xfc37, 0x4418, 0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9)
__CRT_UUID_DECL(ICoreWebView2WindowFeatures, 0x5eaf559f, 0xb46e, 0x4397, 0x88, 0x60, 0xe4, 0x22, 0xf2, 0x87, 0xff, 0x1e)
__CRT_UUID_DECL(ICoreWebView2LaunchingExternalUriSchemeEventHandler, 0x74f712e0, 0x8165, 0x43a9, 0xa1, 0x3f, 0x0c, 0xce, 0x59, 0x7e, 0x75, 0xdf)
__CRT_UUID_DECL(ICoreWebView2LaunchingExternalUriSchemeEventArgs, 0x07d1a6c3, 0x7175, 0x4ba1, 0x93, 0x06, 0xe5, 0x93, 0xca, 0x07, 0xe4, 0x6c)
__CRT_UUID_DECL(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, 0xb99369f3, 0x9b11, 0x47b5, 0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17)
__CRT_UUID_DECL(ICoreWebView2ExecuteScriptCompletedHandler, 0x49511172, 0xcc67, 0x4bca, 0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc)
__CRT_UUID_DECL(ICoreWebView2WindowCloseRequestedEventHandler, 0x5c19e9e0, 0x092f, 0x486b, 0xaf, 0xfa, 0xca, 0x82, 0x31, 0x91, 0x30, 0x39)

namespace velmora::kabuk {

// One reference of a COM object; released with the object that holds it.
template <class T>
class Com {
 public:
  Com() = default;
  // Takes over a reference the caller owns (an out-parameter's).
  static Com sahiplen(T* p) {
    Com c;
    c.p_ = p;
    return c;
  }
  // Adds a reference of its own.
  static Com paylas(T* p) {
    if (p != nullptr) p->AddRef();
    return sahiplen(p);
  }
  ~Com() { birak(); }
  Com(const Com& o) : p_(o.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  Com& operator=(const Com& o) {
    if (this != &o) {
      Com k(o);
      std::swap(p_, k.p_);
    }
    return *this;
  }
  Com(Com&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Com& operator=(Com&& o) noexcept {
    if (this != &o) {
      birak();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For an out-parameter: releases what it held first.
  T** yaz() {
    birak();
    return &p_;
  }
  // Another interface of the same object; empty when it has none.
  template <class U>
  Com<U> sor() const {
    Com<U> u;
    if (p_ != nullptr) p_->QueryInterface(__uuidof(U), reinterpret_cast<void**>(u.yaz()));
    return u;
  }

 private:
  void birak() {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }
  T* p_ = nullptr;
};

// A string the engine allocated with CoTaskMemAlloc.
class GorevMetni {
 public:
  GorevMetni() = default;
  ~GorevMetni() { CoTaskMemFree(p_); }
  GorevMetni(const GorevMetni&) = delete;
  GorevMetni& operator=(const GorevMetni&) = delete;
  LPWSTR* yaz() {
    CoTaskMemFree(std::exchange(p_, nullptr));
    return &p_;
  }
  std::wstring metin() const { return p_ != nullptr ? std::wstring(p_) : std::wstring(); }

 private:
  LPWSTR p_ = nullptr;
};

// COM interfaces have no virtual destructor: an object is destroyed by its
// own Release, through its most derived class, never through an interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// IUnknown for objects of our own: `Taban` implements the interfaces `A...`
// (they are `Taban` or its bases), which QueryInterface gives out.
template <class Taban, class... A>
class ComNesnesiTabanli : public Taban {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++sayac_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --sayac_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** p) override {
    if (p == nullptr) return E_POINTER;
    *p = nullptr;
    if (iid == __uuidof(IUnknown)) {
      *p = static_cast<IUnknown*>(static_cast<ilk*>(this));
    } else {
      ((iid == __uuidof(A) && (*p = static_cast<A*>(this)) != nullptr) || ...);
    }
    if (*p == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

 protected:
  ComNesnesiTabanli() = default;
  virtual ~ComNesnesiTabanli() = default;

 private:
  template <class B, class...>
  struct Ilk {
    using T = B;
  };
  using ilk = typename Ilk<A...>::T;
  std::atomic<ULONG> sayac_{1};
};

template <class... A>
struct ComArayuzleri : A... {};

// IUnknown for objects of our own that implement the interfaces `A...`.
template <class... A>
using ComNesnesi = ComNesnesiTabanli<ComArayuzleri<A...>, A...>;

// A completion or event handler that calls a function; exceptions never
// reach the engine.
template <class Arayuz, class Imza = decltype(&Arayuz::Invoke)>
class Isleyici;
template <class Arayuz, class... P>
class Isleyici<Arayuz, HRESULT (Arayuz::*)(P...)> final
    : public ComNesnesi<Arayuz> {
 public:
  using Islev = std::function<HRESULT(P...)>;
  static Com<Arayuz> olustur(Islev f) { return Com<Arayuz>::sahiplen(new Isleyici(std::move(f))); }
  HRESULT STDMETHODCALLTYPE Invoke(P... p) override {
    try {
      return f_ ? f_(p...) : S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }

 private:
  explicit Isleyici(Islev f) : f_(std::move(f)) {}
  Islev f_;
};

#pragma GCC diagnostic pop

template <class Arayuz, class F>
Com<Arayuz> isleyici(F f) {
  return Isleyici<Arayuz>::olustur(std::move(f));
}

}  // namespace velmora::kabuk
