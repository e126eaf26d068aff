// Only velmora://localhost reaches the router and the update endpoints: any
// other address of the scheme is answered 400 by the scheme task, and
// nothing leaves the program for it.
#include <gtest/gtest.h>

#include "ortak/vekil_ortami.h"
#include "ortak/yerel_http.h"
#include "vekil/yonlendirici.h"

namespace velmora {
namespace {

TEST(SemaAdresiGecerli, Tablo) {
  struct Durum {
    std::string uri;
    bool gecerli;
  };
  const std::vector<Durum> durumlar = {
      {"velmora://localhost", true},
      {"velmora://localhost/", true},
      {"velmora://localhost/market?masa=3", true},
      {"velmora://localhost?x=1", true},
      {"velmora://localhost#p", true},
      {"velmora://localhost/a#p", true},
      {"velmora://localhost//baska.test/x", true},  // a path on our server
      {"velmora://localhost/@baska.test/x", true},
      {"velmora://localhost/a\\b", true},  // a backslash in the path is the path's
      {"velmora:@127.0.0.1:18433/x", false},
      {"velmora:@baska.test/x", false},
      {"velmora:baska.test/x", false},
      {"velmora:/\\baska.test/x", false},
      {"velmora:/baska.test/x", false},
      {"velmora://baska.test/x", false},
      {"velmora://evil/", false},
      {"velmora://baska.test@localhost/x", false},
      {"velmora://localhost@baska.test/x", false},
      {"velmora://u:p@localhost/", false},
      {"velmora://localhost:8080/", false},
      {"velmora://localhost:/", false},
      {"velmora://localhost.evil/", false},
      {"velmora://localhostx/", false},
      {"velmora://localhost\\@baska.test/", false},
      {"velmora://localhost%2f@baska.test/", false},
      {"velmora://LOCALHOST/", false},
      {"VELMORA://localhost/", false},
      {"velmora:///x", false},
      {"velmora://", false},
      {"velmora:", false},
      {"velmora://localhos", false},
      {"http://localhost/", false},
      {" velmora://localhost/", false},
      {"", false},
      {std::string("velmora://localhost\0/", 21), false},
  };
  for (const auto& d : durumlar) {
    EXPECT_EQ(sema_adresi_gecerli(d.uri), d.gecerli) << d.uri;
    // The path handed on always starts with "/"; a refused address has none
    // of its own.
    const std::string y = yol(d.uri);
    // front() on an empty string is undefined, so the test has to stop here if there is no path.
    ASSERT_FALSE(y.empty()) << d.uri;
    EXPECT_EQ(y.front(), '/') << d.uri;
    if (!d.gecerli) {
      // yol falls back to "/" for a refused address, which looks like a good root path. uri_yolu
      // gives the empty string instead, which tells the two apart.
      EXPECT_EQ(y, "/") << d.uri;
      EXPECT_EQ(uri_yolu(d.uri), "") << d.uri;
    }
  }
}

// The members are initialised in the order they are declared: the servers come first because
// baska_konak_ and o_ need their addresses. They are destroyed in reverse, so o_ goes while both
// servers still listen.
class SemaAdresiTest : public ::testing::Test {
 protected:
  // The body runs after all members are ready, so o_ can be used here.
  SemaAdresiTest() {
    KilitTut k(o_.uyg().oturum_mu);
    o_.uyg().oturum = "gizli";  // what a leak would carry
  }

  // Sends the requested target back behind "sunucu:", so one comparison shows both that a server
  // was reached and which path it was given.
  static test::GidenCevap yanki(const test::GelenIstek& i) {
    return test::GidenCevap{200, "sunucu:" + i.hedef, {{"content-type", "text/plain"}}};
  }

  test::YerelHttp sunucu_{yanki};
  // Another loopback listener: the host a hostile address names.
  test::YerelHttp baska_{yanki};
  const std::string baska_konak_ = baska_.adres().substr(std::string("http://").size());
  const std::string baska_port_ = baska_konak_.substr(baska_konak_.find(':') + 1);
  test::VekilOrtami o_{sunucu_.adres()};
};

TEST_F(SemaAdresiTest, BaskaAdresler400AlirVeHicbirYereGitmez) {
  const std::string& h = baska_konak_;
  // h names a listener that really answers, so a request that slipped out would be recorded there
  // and not just fail to connect. The desktop and update paths are in the list because under a
  // foreign host they must be refused as well.
  const std::vector<std::string> uriler = {
      "velmora:@" + h + "/x",
      "velmora:" + h + "/x",
      "velmora:/\\" + h + "/x",
      "velmora:/" + h + "/x",
      "velmora://" + h + "/x",
      "velmora://localhost@" + h + "/x",
      "velmora://u:p@localhost/x",
      "velmora://@localhost/x",
      "velmora://localhost:" + baska_port_ + "/x",
      "velmora://localhost:/x",
      "velmora://localhost.evil/x",
      "velmora://localhostx/x",
      "velmora://evil/",
      "velmora://localhost\\@" + h + "/x",
      "velmora://localhost\\x",
      "velmora:///x",
      "velmora://LOCALHOST/x",
      "http://" + h + "/x",
      "velmora:@" + h + "/__masaustu/durum",
      "velmora://evil/__masaustu/durum",
      "velmora://evil/__masaustu/guncelleme",
      "velmora:@" + h + "/__masaustu/guncelleme/denetle",
      "velmora:",
      "",
  };
  for (const auto& uri : uriler) {
    for (const char* yontem : {"GET", "POST"}) {
      // The refusal must be the same online and offline, and must not change the flag either way,
      // since no server was asked.
      for (const bool cevrimici : {true, false}) {
        o_.uyg().cevrimici.store(cevrimici);
        const Yanit y = o_.iste(Istek{yontem, uri, {{"accept", "text/html"}}, "govde"});
        EXPECT_EQ(y.durum, 400) << yontem << " " << uri;
        EXPECT_EQ(y.govde, "geçersiz adres") << uri;
        EXPECT_EQ(test::baslik_degeri(y, "content-type"), "text/plain; charset=utf-8") << uri;
        EXPECT_EQ(o_.uyg().cevrimici.load(), cevrimici) << yontem << " " << uri;
      }
    }
  }
  // Looked at once after the loops, so a single stray request from any combination is enough to
  // fail.
  EXPECT_TRUE(baska_.istekler().empty());
  EXPECT_TRUE(sunucu_.istekler().empty());
}

TEST_F(SemaAdresiTest, LocalhostAdresleriEskisiGibiIletilir) {
  // The fragment is cut off and the query kept: "/x?a=1#p" goes up as "/x?a=1". A missing path
  // becomes "/", also before a query, and percent escapes pass through undecoded.
  const std::vector<std::pair<std::string, std::string>> durumlar = {
      {"velmora://localhost", "/"},
      {"velmora://localhost/", "/"},
      {"velmora://localhost?a=1", "/?a=1"},
      {"velmora://localhost#p", "/"},
      {"velmora://localhost/x?a=1#p", "/x?a=1"},
      {"velmora://localhost/a%20b?q=%C3%A7", "/a%20b?q=%C3%A7"},
      // A path that looks like an address stays a path on the server.
      {"velmora://localhost//" + baska_konak_ + "/x", "//" + baska_konak_ + "/x"},
      {"velmora://localhost/@" + baska_konak_ + "/x", "/@" + baska_konak_ + "/x"},
  };
  for (const auto& [uri, hedef] : durumlar) {
    const Yanit y = o_.iste(Istek{"GET", uri, {}, {}});
    EXPECT_EQ(y.durum, 200) << uri;
    EXPECT_EQ(y.govde, "sunucu:" + hedef) << uri;
  }
  const auto istekler = sunucu_.istekler();
  // Exactly one request for each row: nothing is sent twice and nothing is answered without the
  // server.
  ASSERT_EQ(istekler.size(), durumlar.size());
  // The session set in the constructor does travel with accepted addresses, so the refusals above
  // are tested with a value that could have leaked.
  for (const auto& i : istekler) EXPECT_EQ(i.baslik("cookie"), "is_takibi_session=gizli");
  EXPECT_TRUE(baska_.istekler().empty());
}

}  // namespace
}  // namespace velmora
