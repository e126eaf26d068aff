// The desktop endpoints: which requests reach them, and every answer.
#include "vekil/masaustu.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "depo/ayar.h"
#include "ortak/geri_dongu.h"
#include "ortak/kilit_tutan.h"
#include "ortak/masaustu_ortami.h"
#include "ortak/ortam_degiskeni.h"
#include "temel/base64.h"
#include "vekil/masaustu_testi.h"

namespace velmora {
namespace {

using test::FIS_400;
using test::json_basliklari;
using test::SERI_400;

// No printers: nothing listens where CUPS_SERVER points. Where the test
// run has a scheduler of its own (the Windows suite's), that one stays:
// the spooler there copies whatever queues it sees into wine's registry.
void yazicisiz() {
  // An address already in the environment wins, so a repeated call keeps the first port.
  if (!std::getenv("CUPS_SERVER")) {
    test::ortam_yaz("CUPS_SERVER", "127.0.0.1:" + std::to_string(test::bos_port()));
  }
}

// Which endpoint answered, told by the shape of its answer.
std::string kim(const std::optional<Yanit>& y) {
  // The order of the checks matters: no answer at all, then an empty body, which is parsed nowhere
  // because the JSON parser would throw on it, then keys found in just one endpoint's answer.
  if (!y) return "yok";
  if (y->govde.empty()) return "sw";
  const auto j = nlohmann::json::parse(y->govde);
  if (j.contains("surum")) return "durum";
  if (j.contains("hizlar")) return "seri";
  if (j.contains("yazicilar")) return "yazicilar";
  // Both refusals hold a lone "error" key, so only the whole text tells printing from the serial
  // port.
  if (y->govde == FIS_400) return "yazdir";
  if (y->govde == SERI_400) return "seri-post";
  // An unknown answer keeps its body, so a failed comparison prints what really came back.
  return "?" + y->govde;
}

// The status path matches as a prefix with any method listed here, so "/durumlar" and "/durum/alt"
// reach it. The other desktop paths must match exactly, so a query or a trailing slash makes them
// miss, and the method counts too: GET on the print path is not taken.
TEST(MasaustuEslesme, Tablo) {
  yazicisiz();
  test::MasaustuOrtami o;
  struct Durum {
    std::string yontem, yol, uc;
  };
  // The POST rows for printing and the serial port send no body, so they are recognised by their
  // 400 refusal. "yok" means the router returned nothing.
  const std::vector<Durum> durumlar = {
      {"GET", "/__masaustu/durum", "durum"},
      {"POST", "/__masaustu/durum", "durum"},
      {"GET", "/__masaustu/durum?x=1", "durum"},
      {"GET", "/__masaustu/durumlar", "durum"},
      {"DELETE", "/__masaustu/durum/alt", "durum"},
      {"GET", "/__masaustu/duru", "yok"},
      {"GET", "/__masaustu/Durum", "yok"},
      {"POST", "/__masaustu/yazdir", "yazdir"},
      {"GET", "/__masaustu/yazdir", "yok"},
      {"PUT", "/__masaustu/yazdir", "yok"},
      {"POST", "/__masaustu/yazdir?x=1", "yok"},
      {"POST", "/__masaustu/yazdir/", "yok"},
      {"GET", "/__masaustu/yazicilar", "yazicilar"},
      {"POST", "/__masaustu/yazicilar", "yazicilar"},
      {"GET", "/__masaustu/yazicilar?x=1", "yok"},
      {"GET", "/__masaustu/yazicilar/", "yok"},
      {"GET", "/__masaustu/seri", "seri"},
      {"PUT", "/__masaustu/seri", "seri"},
      {"POST", "/__masaustu/seri", "seri-post"},
      {"GET", "/__masaustu/seri?x=1", "yok"},
      {"POST", "/__masaustu/seri?x=1", "yok"},
      {"GET", "/__masaustu/serial", "yok"},
      {"GET", "/__masaustu/yok", "yok"},
      {"GET", "/__masaustu/", "yok"},
      {"GET", "/sw.js", "sw"},
      {"GET", "/market", "yok"},
  };
  for (const auto& d : durumlar) {
    EXPECT_EQ(kim(o.rota(d.yontem, d.yol)), d.uc) << d.yontem << " " << d.yol;
  }
}

TEST(MasaustuDurum, SurumVeCevrimici) {
  test::MasaustuOrtami o;
  auto y = o.rota("GET", "/__masaustu/durum?x=1");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->durum, 200);
  json_basliklari(*y);
  // The whole text is compared, so key order counts: the JSON library sorts object keys by name.
  EXPECT_EQ(y->govde, R"({"cevrimici":true,"surum":"0.5.0"})");
  // The flag is changed between two requests on the same state, which shows that the answer
  // follows its current value.
  o.uyg().cevrimici = false;
  EXPECT_EQ(o.rota("POST", "/__masaustu/durum")->govde, R"({"cevrimici":false,"surum":"0.5.0"})");
}

TEST(MasaustuSeri, HicbirSeySaklanmamisken) {
  test::MasaustuOrtami o;
  auto y = o.rota("GET", "/__masaustu/seri");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->durum, 200);
  json_basliklari(*y);
  // The comparison stops at the opening bracket of the port list, since the ports depend on the
  // machine. Below, each entry is checked for its field types only, and an empty list passes.
  EXPECT_TRUE(y->govde.starts_with(
      R"({"ayar":{"hiz":9600,"port":""},"durum":{"bagli":false,"hata":null,"son":null,)"
      R"("sonZaman":null},"hizlar":[9600,19200,38400,57600,115200],"portlar":[)"))
      << y->govde;
  const auto j = nlohmann::json::parse(y->govde);
  for (const auto& p : j["portlar"]) {
    EXPECT_TRUE(p["ad"].is_string());
    EXPECT_TRUE(p["tanim"].is_string());
  }
}

TEST(MasaustuSeri, SaklananAyarDogrulanmadanGosterilir) {
  test::MasaustuOrtami o;
  // 4800 is not among the offered speeds, yet it must come back as stored. Text that is not JSON
  // falls back to 9600 and an empty port.
  ayar_yaz(*o.uyg().veritabani, "seri", R"({"port":"COM3","hiz":4800})");
  auto j = nlohmann::json::parse(o.rota("GET", "/__masaustu/seri")->govde);
  EXPECT_EQ(j["ayar"], nlohmann::json::parse(R"({"hiz":4800,"port":"COM3"})"));
  ayar_yaz(*o.uyg().veritabani, "seri", "bozuk");
  j = nlohmann::json::parse(o.rota("GET", "/__masaustu/seri")->govde);
  EXPECT_EQ(j["ayar"], nlohmann::json::parse(R"({"hiz":9600,"port":""})"));
}

// The stored settings are read and written on the blocking pool: while the
// database lock is held (a sale's commit) the loop answers other requests,
// and the settings request goes on once the lock is free.
TEST(MasaustuSeri, VeritabaniKilitliykenDonguBeklemez) {
  test::MasaustuOrtami o;
  ayar_yaz(*o.uyg().veritabani, "seri", R"({"port":"COM3","hiz":4800})");
  // Waits for the answer, so it may be called only after the lock is released. A missing answer
  // becomes a null value, which fails the comparison instead of reading an empty optional.
  const auto ayar = [](std::future<std::optional<Yanit>>& f) {
    auto y = f.get();
    EXPECT_TRUE(y && y->durum == 200);
    return y ? nlohmann::json::parse(y->govde)["ayar"] : nlohmann::json();
  };
  {
    test::KilitTutan kilit(*o.uyg().veritabani);
    // The one loop thread takes the tasks in the order handed in: a read
    // made there would hold the loop before the status request runs.
    auto okunan = o.rota_baslat("GET", "/__masaustu/seri");
    EXPECT_EQ(o.rota("GET", "/__masaustu/durum")->durum, 200);
    // The lock must still be held at this point; otherwise the status answer could have come after
    // its release and would prove nothing about the loop.
    EXPECT_TRUE(kilit.tutuluyor()) << "seri ayarı okuması döngüyü bekletti";
    kilit.bitir();
    EXPECT_EQ(ayar(okunan), nlohmann::json::parse(R"({"hiz":4800,"port":"COM3"})"));
  }
  {
    // The same check for saving: the write has to wait for the lock while the status request gets
    // through.
    test::KilitTutan kilit(*o.uyg().veritabani);
    auto kaydedilen = o.rota_baslat("POST", "/__masaustu/seri", R"({"hiz":19200,"port":""})");
    EXPECT_EQ(o.rota("GET", "/__masaustu/durum")->durum, 200);
    EXPECT_TRUE(kilit.tutuluyor()) << "seri ayarı yazması döngüyü bekletti";
    kilit.bitir();
    EXPECT_EQ(ayar(kaydedilen), nlohmann::json::parse(R"({"hiz":19200,"port":""})"));
  }
  // Read straight from the database, to show that the delayed write landed and not just that the
  // answer repeated the request.
  EXPECT_EQ(ayar_oku(*o.uyg().veritabani, "seri"), R"({"hiz":19200,"port":""})");
}

TEST(MasaustuYazdir, Gecersiz400) {
  yazicisiz();
  test::MasaustuOrtami o;
  // Valid base64 that decodes to one byte over the limit, so size is the only ground for refusal.
  const std::string fazla = base64_kodla(std::string(FIS_SINIRI + 1, 'x'));
  // The bodies go from non-objects, missing fields and wrong types to blank printer names, where
  // U+00A0 and U+3000 count as white space, and then to base64 faults. The lone "x" has no comma
  // before it: it joins the previous literal and becomes trailing text after a complete object.
  const std::vector<std::string> govdeler = {
      "",
      "bozuk",
      "null",
      "[]",
      R"("Kasa")",
      R"({"yazici":"Kasa"})",
      R"({"veri":"AAAA"})",
      R"({"yazici":"Kasa","veri":""})",
      R"({"yazici":"Kasa","veri":null})",
      R"({"yazici":"Kasa","veri":123})",
      R"({"yazici":"Kasa","veri":["AAAA"]})",
      R"({"yazici":"   ","veri":"AAAA"})",
      R"({"yazici":" \t\u00a0\u3000","veri":"AAAA"})",
      R"({"yazici":7,"veri":"AAAA"})",
      R"({"yazici":"Kasa","veri":"-_-_"})",
      R"({"yazici":"Kasa","veri":"AAE"})",
      R"({"yazici":"Kasa","veri":"AA"})",
      R"({"yazici":"Kasa","veri":"AA=="})"
      "x",
      R"({"yazici":"Kasa","veri":"AB=="})",
      R"({"yazici":"Kasa","veri":"AAB="})",
      R"({"yazici":"Kasa","veri":"AA==AA=="})",
      R"({"yazici":"Kasa","veri":"AAAA\nAAAA"})",
      R"({"yazici":"Kasa","veri":" AAAA"})",
      R"({"yazici":"Kasa","veri":"AAAA="})",
      R"({"yazici":"Kasa","veri":"===="})",
      R"({"yazici":"Kasa","veri":"QUJD\u0000"})",
      R"({"yazici":"Kasa","veri":")" + fazla + R"("})",
  };
  for (const auto& g : govdeler) {
    auto y = o.rota("POST", "/__masaustu/yazdir", g);
    ASSERT_TRUE(y);
    // The message is cut to 80 bytes because the last body is very large.
    EXPECT_EQ(y->durum, 400) << g.substr(0, 80);
    EXPECT_EQ(y->govde, FIS_400) << g.substr(0, 80);
    json_basliklari(*y);
  }
  // Refused bodies must leave no line in the log.
  EXPECT_TRUE(o.gunluk().empty());
}

TEST(MasaustuYazdir, KatiBase64) {
  EXPECT_EQ(base64_coz_kati("QUJD", 10), "ABC");
  EXPECT_EQ(base64_coz_kati("QUI=", 10), "AB");
  EXPECT_EQ(base64_coz_kati("QQ==", 10), "A");
  // Empty text decodes to an empty string, not to a failure, although the print endpoint refuses
  // an empty "veri".
  EXPECT_EQ(base64_coz_kati("", 10), "");
  EXPECT_EQ(base64_coz_kati("QUJD", 2), std::nullopt);
  // The limit counts decoded bytes: these eight characters give four bytes, so 4 is enough and 3
  // is not.
  EXPECT_EQ(base64_coz_kati("QUJDRA==", 4), "ABCD");
  EXPECT_EQ(base64_coz_kati("QUJDRA==", 3), std::nullopt);
  // "R" is 17, binary 010001, and its last four bits belong to no byte. They must be zero, as with
  // "Q" (010000) in "QQ==".
  EXPECT_EQ(base64_coz_kati("QR==", 10), std::nullopt);
  EXPECT_EQ(base64_coz_kati("QUJ", 10), std::nullopt);
  // The values 62, 63, 62, 63 join into the bits of FB FF BF. The URL alphabet's "-" and "_" for
  // the same values are refused.
  EXPECT_EQ(base64_coz_kati("+/+/", 10), "\xFB\xFF\xBF");
  EXPECT_EQ(base64_coz_kati("-_-_", 10), std::nullopt);
}

}  // namespace
}  // namespace velmora
