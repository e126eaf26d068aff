#pragma once
// The top-level windows of an X display, as the X server sees them. Include
// this header last: Xlib defines macros (None, Status, Bool) that clash with
// other headers.
#include <optional>
#include <string>
#include <vector>

// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace velmora::test {

struct XPencere {
  std::string baslik;
  int x = 0, y = 0, genislik = 0, yukseklik = 0;
};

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
      XPencere p{{}, o.x, o.y, o.width, o.height};
      char* ad = nullptr;
      if (XFetchName(d, cocuklar[i], &ad) && ad != nullptr) {
        p.baslik = ad;
        XFree(ad);
      }
      r.push_back(std::move(p));
    }
    if (cocuklar) XFree(cocuklar);
  }
  XCloseDisplay(d);
  return r;
}

}  // namespace velmora::test
