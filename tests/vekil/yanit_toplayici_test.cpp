#include "vekil/yanit_toplayici.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// How much of the body a "content-length" reserves ahead: only for an answer
// that has a body, never past the body limit or the reservation cap.
TEST(YanitToplayici, IcerikUzunluguKadarYerAyirir) {
  constexpr std::size_t MiB = 1024 * 1024;
  struct Durum {
    const char* ad;
    std::size_t sinir;
    bool govdesiz;
    const char* durum_satiri;
    const char* uzunluk;
    std::size_t en_az;   // capacity at least
    std::size_t en_cok;  // and at most
  };
  const std::vector<Durum> durumlar = {
      {"olagan", 64 * MiB, false, "HTTP/1.1 200 OK", "102400", 102400, 2 * 102400},
      {"sinirda kesilir", 1000, false, "HTTP/1.1 200 OK", "5000", 1000, 2000},
      {"yalan uzunluk", 64 * MiB, false, "HTTP/1.1 200 OK", "99999999999999999", ON_AYIRMA_SINIRI,
       2 * ON_AYIRMA_SINIRI},
      {"sayi disi", 64 * MiB, false, "HTTP/1.1 200 OK", "10x", 0, 64},
      {"eksi", 64 * MiB, false, "HTTP/1.1 200 OK", "-5", 0, 64},
      {"HEAD", 64 * MiB, true, "HTTP/1.1 200 OK", "102400", 0, 64},
      {"204", 64 * MiB, false, "HTTP/1.1 204 No Content", "102400", 0, 64},
      {"304", 64 * MiB, false, "HTTP/1.1 304 Not Modified", "102400", 0, 64},
      {"ara yanit", 64 * MiB, false, "HTTP/1.1 100 Continue", "102400", 0, 64},
  };
  for (const auto& d : durumlar) {
    YanitToplayici t(d.sinir, d.govdesiz);
    ASSERT_TRUE(t.baslik_satiri(std::string(d.durum_satiri) + "\r\n")) << d.ad;
    ASSERT_TRUE(t.baslik_satiri(std::string("Content-Length: ") + d.uzunluk + "\r\n")) << d.ad;
    EXPECT_GE(t.govde.capacity(), d.en_az) << d.ad;
    EXPECT_LE(t.govde.capacity(), d.en_cok) << d.ad;
  }
}

// Pieces past the limit are refused, also when the room was reserved
// from a smaller "content-length".
TEST(YanitToplayici, GovdeSiniriAsilamaz) {
  YanitToplayici t(10, false);
  ASSERT_TRUE(t.baslik_satiri("HTTP/1.1 200 OK\r\n"));
  ASSERT_TRUE(t.baslik_satiri("content-length: 4\r\n"));
  ASSERT_TRUE(t.baslik_satiri("\r\n"));
  EXPECT_TRUE(t.basliklar_tamam);
  EXPECT_TRUE(t.govde_parcasi("12345"));
  EXPECT_TRUE(t.govde_parcasi("67890"));
  EXPECT_FALSE(t.govde_parcasi("x"));
  EXPECT_EQ(t.govde, "1234567890");
}

// An interim answer's headers are dropped; trailers after the header block
// are not passed on; header lines over the limit end the answer.
TEST(YanitToplayici, AraYanitVeSonBasliklar) {
  YanitToplayici t(100, false);
  for (const char* s : {"HTTP/1.1 100 Continue\r\n", "X-Ara: 1\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
                        "X-Bir: 1\r\n", " devam\r\n", "\r\n", "x-son: 2\r\n"}) {
    ASSERT_TRUE(t.baslik_satiri(s)) << s;
  }
  EXPECT_EQ(t.durum, 200);
  EXPECT_EQ(t.basliklar, (std::vector<Baslik>{{"x-bir", "1 devam"}}));

  YanitToplayici uzun(100, false);
  const std::string satir = "x-a: " + std::string(BASLIK_SINIRI, 'a') + "\r\n";
  EXPECT_FALSE(uzun.baslik_satiri(satir));
}

}  // namespace
}  // namespace velmora
