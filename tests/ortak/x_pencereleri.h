#pragma once
// The top-level windows of an X display, as the X server sees them. Include
// this header last: Xlib defines macros (None, Status, Bool) that clash with
// other headers.
#include <optional>
#include <string>
#include <vector>

// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace velmora::test {

struct XPencere {
  std::string baslik;
  int x = 0, y = 0, genislik = 0, yukseklik = 0;
  std::vector<std::string> durumlar;  // _NET_WM_STATE atoms the window asks for
};

// The atom names in the window's _NET_WM_STATE property.
inline std::vector<std::string> x_pencere_durumlari(Display* d, Window w) {
  std::vector<std::string> r;
  const Atom ozellik = XInternAtom(d, "_NET_WM_STATE", True);
  if (ozellik == 0) return r;
  Atom tur = 0;
  int bicim = 0;
  unsigned long n = 0, kalan = 0;
  unsigned char* veri = nullptr;
  if (XGetWindowProperty(d, w, ozellik, 0, 64, False, XA_ATOM, &tur, &bicim, &n, &kalan, &veri) !=
          Success ||
      veri == nullptr) {
    return r;
  }
  const Atom* atomlar = reinterpret_cast<const Atom*>(veri);
  for (unsigned long i = 0; i < n && bicim == 32; ++i) {
    if (char* ad = XGetAtomName(d, atomlar[i])) {
      r.emplace_back(ad);
      XFree(ad);
    }
  }
  XFree(veri);
  return r;
}

// Mapped top-level windows of `ekran` (":N"); empty if it cannot be opened.
inline std::vector<XPencere> x_pencereleri(const std::string& ekran) {
  std::vector<XPencere> r;
  Display* d = XOpenDisplay(ekran.c_str());
  if (d == nullptr) return r;
  Window kok = DefaultRootWindow(d), ust = 0, *cocuklar = nullptr;
  unsigned n = 0;
  if (XQueryTree(d, kok, &kok, &ust, &cocuklar, &n)) {
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes o;
      if (!XGetWindowAttributes(d, cocuklar[i], &o) || o.map_state != IsViewable) continue;
      XPencere p{{}, o.x, o.y, o.width, o.height, {}};
      char* ad = nullptr;
      if (XFetchName(d, cocuklar[i], &ad) && ad != nullptr) {
        p.baslik = ad;
        XFree(ad);
      }
      p.durumlar = x_pencere_durumlari(d, cocuklar[i]);
      r.push_back(std::move(p));
    }
    if (cocuklar) XFree(cocuklar);
  }
  XCloseDisplay(d);
  return r;
}

}  // namespace velmora::test
