#include "temel/gunluk.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "temel/ozel_dosya.h"
#include "temel/zaman.h"

namespace velmora {
namespace {

constexpr std::uintmax_t SINIR = 1'048'576;

// Set once and never freed, so a writer on another thread can never see a
// dangling path. Kept as a path: it is opened by its native (on Windows
// wide) name, so any user folder works.
std::atomic<const std::filesystem::path*> g_yol{nullptr};

}  // namespace

void gunluk_yolunu_sabitle(const std::filesystem::path& yol) {
  const std::filesystem::path* bos = nullptr;
  auto* yeni = new std::filesystem::path(yol);
  if (!g_yol.compare_exchange_strong(bos, yeni)) delete yeni;
}

void gunluk_sifirla_test() {
  g_yol.store(nullptr);
}

void gunluk_yaz(std::string_view mesaj) {
  const std::filesystem::path* yol = g_yol.load();
  if (yol == nullptr) return;
  // Its size is looked at on the opened file itself, never through a link.
  std::FILE* f = ozel_dosya_ac(*yol, SINIR);
  if (f == nullptr) return;
  // One write per line, so concurrent writers in append mode never interleave inside a line.
  std::string satir = std::to_string(simdi_ms());
  satir += ' ';
  satir += mesaj;
  satir += '\n';
  std::fwrite(satir.data(), 1, satir.size(), f);
  std::fclose(f);
}

}  // namespace velmora
