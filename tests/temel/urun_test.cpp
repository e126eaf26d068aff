/*
 * Checks the product's fixed data (identity, updater settings, embedded page) and the conversion
 * of milliseconds to UTC text.
 */
#include "temel/urun.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "temel/zaman.h"

namespace velmora {
namespace {

TEST(Urun, KimlikVeGuncelleyiciAyari) {
  const Urun u = urun_buyuk_yiginda_olustur();
  EXPECT_EQ(u.kimlik, "com.quorin.velmora");
  EXPECT_EQ(u.ad, "Velmora");
  EXPECT_EQ(u.paket, "velmora-masaustu");
  EXPECT_EQ(u.surum, "0.5.0");
  EXPECT_EQ(u.aciklama, "Velmora masaüstü — internetsiz de çalışan kasa ve panel");
  ASSERT_EQ(u.guncelleyici.uc_noktalar.size(), 1u);
  // Only part of the address is compared, and {{current_version}} must still be there unfilled.
  EXPECT_NE(u.guncelleyici.uc_noktalar[0].find("/api/indir/guncelleme?surum={{current_version}}"),
            std::string::npos);
  EXPECT_EQ(u.guncelleyici.kurulum_kipi, "passive");

  // The public key: 152 Base64 characters of a two-line minisign key file.
  ASSERT_EQ(u.guncelleyici.acik_anahtar.size(), 152u);
  unsigned char cozulen[200];
  size_t n = 0;
  // With no characters to ignore and no end pointer, libsodium fails unless the whole text is
  // valid. 152 characters make 38 groups, or 114 bytes less one for padding: 113, well within the
  // buffer.
  ASSERT_EQ(sodium_base642bin(cozulen, sizeof cozulen, u.guncelleyici.acik_anahtar.data(),
                              u.guncelleyici.acik_anahtar.size(), nullptr, &n, nullptr,
                              sodium_base64_VARIANT_ORIGINAL),
            0);
  EXPECT_EQ(n, 113u);
  const std::string metin(reinterpret_cast<char*>(cozulen), n);
  EXPECT_EQ(metin.rfind("untrusted comment: minisign public key ", 0), 0u);
  EXPECT_EQ(metin.back(), '\n');
}

TEST(Urun, GomuluSayfaSikistirilmis) {
  const Urun u = urun_olustur();
  ASSERT_EQ(u.gomulu.size(), 1u);
  EXPECT_EQ(u.gomulu[0].yol, "/index.html");
  ASSERT_GE(u.gomulu[0].gzip_icerik.size(), 2u);
  // 0x1f 0x8b are the two bytes that open every gzip stream.
  EXPECT_EQ(static_cast<unsigned char>(u.gomulu[0].gzip_icerik[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(u.gomulu[0].gzip_icerik[1]), 0x8b);
}

// The rows cover kept milliseconds, the epoch itself with its zeros padded, and the leap day of a
// century year divisible by 400.
TEST(Zaman, UtcMetni) {
  EXPECT_EQ(utc_metni(1'700'000'000'123), "2023-11-14T22:13:20.123Z");
  EXPECT_EQ(utc_metni(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(utc_metni(951'782'400'000), "2000-02-29T00:00:00.000Z");
  EXPECT_GT(simdi_ms(), 1'700'000'000'000);
}

}  // namespace
}  // namespace velmora
