#include "vekil/konum.h"

#include "temel/baslik_araclari.h"
#include "temel/metin.h"

namespace velmora {

std::optional<std::string> konum_yeniden_yaz(std::string_view sunucu, std::string_view deger) {
  const std::string_view v = gorunur_ascii(deger) ? deger : std::string_view("/");
  if (v == "/" || (baslar(v, "/") && !baslar(v, "//"))) return std::string(v);
  if (!baslar(v, sunucu)) return std::nullopt;
  const std::string_view r = v.substr(sunucu.size());
  if (r.empty()) return std::string("/");
  // "//host/…" alone would be protocol-relative and name another host; the
  // absolute form keeps it a path on our own server.
  if (baslar(r, "//")) return std::string("velmora://localhost").append(r);
  if (r.front() == '/') return std::string(r);
  if (r.front() == '?') return std::string("/").append(r);
  return std::nullopt;
}

}  // namespace velmora
