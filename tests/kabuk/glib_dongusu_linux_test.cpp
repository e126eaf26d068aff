#include "kabuk/glib_dongusu_linux.h"

#include <gtest/gtest.h>

#include "ortak/dongu_sozlesmesi.h"

namespace velmora::kabuk {
namespace {

TEST(GlibDongusuTest, SozlesmeyiTutar) {
  // A context of its own, owned by this thread as the shell's main thread
  // owns the default one while it runs.
  GMainContext* baglam = g_main_context_new();
  ASSERT_TRUE(g_main_context_acquire(baglam));
  auto dongu = GlibDongusu::olustur(baglam);
  test::DonguDuzenegi d;
  d.dongu = dongu;
  d.dondur = [&](const std::function<bool()>& bitti, std::chrono::milliseconds sure) {
    const gint64 son = g_get_monotonic_time() + sure.count() * 1000;
    // A timeout source bounds each blocking round.
    while (!bitti()) {
      if (g_get_monotonic_time() >= son) return false;
      GSource* sinir = g_timeout_source_new(1);
      g_source_set_callback(
          sinir, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
      g_source_attach(sinir, baglam);
      g_main_context_iteration(baglam, TRUE);
      g_source_destroy(sinir);
      g_source_unref(sinir);
    }
    return true;
  };
  d.durdur = [&] { dongu->durdur(); };
  test::dongu_sozlesmesini_dene(d);
  d.dongu.reset();
  dongu.reset();
  g_main_context_release(baglam);
  g_main_context_unref(baglam);
}

}  // namespace
}  // namespace velmora::kabuk
