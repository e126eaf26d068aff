// The real shell under Xvfb: navigation rules, new windows, scripts from
// other threads, redirects, cookies and uploads, as the pages see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "ortak/kabuk_ortami.h"
#include "ortak/x_pencereleri.h"  // last: Xlib macros
#include "uygulama/pencere.h"

namespace velmora {
namespace {

// The user agent of version 0.5.0, as the web application sees it.
const std::string TARAYICI_KIMLIGI =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/130.0.0.0 Safari/537.36 Edg/130.0.0.0 VelmoraMasaustu/0.5.0";

using test::KabukOrtami;

// Fixes the version at 0.5.0 so that the user agent ends as TARAYICI_KIMLIGI expects; change one
// and the other has to follow. Being a plain function, it can be handed to baslat() directly.
Sonuc<void> ana_pencere(kabuk::GtkKabuk& k) {
  return ana_pencereyi_ac(k, "0.5.0");
}

// Googletest builds a new fixture object for each test, so every test gets its own KabukOrtami.
// Pages and handlers are registered on it first and baslat() comes after, because the main window
// requests /dashboard as soon as it opens.
class PencereUctanUca : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip inside SetUp also keeps the test body from running, so the bodies may assume a usable
    // display.
    if (!o.hazir()) GTEST_SKIP() << "Xvfb yok: " << o.neden();
    pencere_sayaci = 1;  // one process may run several of these tests
  }

  // The desktop's default handler for http(s), mailto and tel: a program
  // registered through the XDG mime configuration that writes each address
  // it gets as one line.
  std::filesystem::path kaydediciyi_kur() {
    // The recorder script appends one line per call, so addresses from separate launches add up in
    // one file. Its printf passes the address as an argument and not as the format, which keeps
    // percent sequences such as %C5%9F unchanged.
    const auto kayit = o.klasor() / "kayit.txt";
    const auto betik = o.klasor() / "kaydet.sh";
    test::dosya_yaz(betik, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + kayit.string() + "'\n");
    // The desktop entry runs the script directly, so the file needs its execute bit.
    std::filesystem::permissions(betik, std::filesystem::perms::owner_all);
    const auto uygulamalar = o.klasor() / "veri" / "applications";
    std::filesystem::create_directories(uygulamalar);
    const std::string turler =
        "x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/"
        "tel;";
    // The %u in Exec is where the launcher puts the one address it opens; it becomes $1 in the
    // script. MimeType declares the four schemes that the entry can handle.
    test::dosya_yaz(uygulamalar / "velmora-kaydedici.desktop",
                    "[Desktop Entry]\nType=Application\nName=Kaydedici\nNoDisplay=true\nExec=" +
                        betik.string() + " %u\nMimeType=" + turler + "\n");
    // Declaring a scheme does not make the entry its default. These lines do that, and they must
    // name the desktop file exactly as it was written above.
    std::string liste = "[Default Applications]\n";
    for (const char* t : {"http", "https", "mailto", "tel"}) {
      liste += std::string("x-scheme-handler/") + t + "=velmora-kaydedici.desktop\n";
    }
    test::dosya_yaz(o.klasor() / "ayar" / "mimeapps.list", liste);
    return kayit;
  }

  // A file that does not exist yet gives an empty list and no error, because getline fails at once
  // on an unopened stream. Callers can therefore poll before the first address is recorded, or
  // check that nothing was.
  static std::vector<std::string> satirlar(const std::filesystem::path& p) {
    std::vector<std::string> r;
    std::ifstream f(p);
    for (std::string s; std::getline(f, s);) r.push_back(s);
    return r;
  }

  KabukOrtami o;
};

TEST_F(PencereUctanUca, AnaPencereKimligiVeMarketBaglantisi) {
  // The page reports its own state first and clicks the link 100 ms later, since following the
  // link replaces this document and its script.
  o.sayfa("/dashboard",
          "<a id=m href='/market'>market</a><script>"
          "bildir('ana', JSON.stringify({ua: navigator.userAgent, w: innerWidth, h: innerHeight, "
          "t: document.title}));"
          "setTimeout(() => document.getElementById('m').click(), 100);</script>");
  o.sayfa("/market", "<script>bildir('market', location.href)</script>");
  // The language has to be in the environment before the shell starts. It is what the
  // accept-language check below expects as tr-TR, with plain tr as the second choice. The values
  // stay set for later tests in the same process.
  setenv("LANGUAGE", "tr_TR", 1);
  setenv("LANG", "tr_TR.UTF-8", 1);
  o.baslat(ana_pencere);

  auto ana = o.sonuc("ana");
  ASSERT_TRUE(ana);
  auto j = nlohmann::json::parse(*ana);
  EXPECT_EQ(j["ua"], TARAYICI_KIMLIGI);
  // The size is that of the page's viewport, so nothing the window draws around the web view may
  // take space from the 1280 by 820.
  EXPECT_EQ(j["w"], 1280);
  EXPECT_EQ(j["h"], 820);
  EXPECT_EQ(o.sonuc("market"), "velmora://localhost/market");
  // The market link was followed in place: the address changed, yet there is still just the one
  // window.
  EXPECT_EQ(o.pencereler(), std::vector<std::string>{"ana"});

  // Header names reach the handler in lower case, with the user's language.
  const auto istekler = o.istekler();
  // Must be an ASSERT, as the next lines read the first element.
  ASSERT_FALSE(istekler.empty());
  EXPECT_EQ(istekler[0].uri, "velmora://localhost/dashboard");
  EXPECT_EQ(KabukOrtami::baslik(istekler[0], "accept-language"), "tr-TR,tr;q=0.9");
  for (const auto& i : istekler) {
    for (const auto& [ad, deger] : i.basliklar) {
      EXPECT_EQ(ad, nlohmann::json(ad).get<std::string>());
      EXPECT_TRUE(std::none_of(ad.begin(), ad.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
          << ad;
    }
  }
}

TEST_F(PencereUctanUca, DisAdreslerVarsayilanIsleyiciyeGiderPencereKalir) {
  const auto kayit = kaydediciyi_kur();
  // Three link clicks and one window.open are spread over 350 ms, so that one navigation attempt
  // does not replace another that is still being decided. The window.open result is compared with
  // null because the page must get no window object for an outside address.
  o.sayfa("/dashboard",
          "<a id=w href='https://ornek.example/yol?a=1'>w</a>"
          "<a id=m href='mailto:kasa@ornek.example?subject=Fi%C5%9F%20sorunu&body=merhaba'>m</a>"
          "<a id=t href='tel:+905551112233'>t</a><script>"
          "const tikla = (id, ms) => setTimeout(() => document.getElementById(id).click(), ms);"
          "tikla('w', 50); tikla('m', 150); tikla('t', 250);"
          "setTimeout(() => bildir('pencere', String(window.open('https://ornek.example/acilir') "
          "=== null)), 350);"
          "</script>");
  o.baslat(ana_pencere);

  // Four lines are expected: the web, mail and phone links and the address given to window.open.
  // The recorder runs as a separate process, so its output has to be polled for.
  ASSERT_TRUE(KabukOrtami::bekle([&] { return satirlar(kayit).size() >= 4; }));
  auto s = satirlar(kayit);
  // Separate recorder processes may finish in a different order than the clicks came, so the lines
  // are sorted and the expected list is written in sorted order.
  std::sort(s.begin(), s.end());
  EXPECT_EQ(s, (std::vector<std::string>{
                   "https://ornek.example/acilir", "https://ornek.example/yol?a=1",
                   "mailto:kasa@ornek.example?subject=Fi%C5%9F%20sorunu&body=merhaba",
                   "tel:+905551112233"}));
  EXPECT_EQ(o.sonuc("pencere"), "true");

  // Run after the four addresses have left the program, this shows that the window still holds the
  // dashboard and still executes scripts.
  o.kabuk().betik_hepsinde("bildir('yer', location.href)");
  EXPECT_EQ(o.sonuc("yer"), "velmora://localhost/dashboard");
  EXPECT_EQ(o.pencereler(), std::vector<std::string>{"ana"});
}

TEST_F(PencereUctanUca, AboutVeDataReddedilir) {
  // The recorder is installed although no address should reach it: the last check needs a place
  // where a refused address would show up if it were passed to the desktop.
  const auto kayit = kaydediciyi_kur();
  // The link click at 50 ms and the assignment at 150 ms both try to replace the document. The
  // report at 600 ms comes from a timer of that same document, so it arrives only if neither
  // attempt succeeded.
  o.sayfa("/dashboard",
          "<a id=d href='data:text/html,<p>veri'>d</a><script>"
          "const acilan = [window.open('about:blank', '', 'width=300,height=300'), "
          "window.open('data:text/html,x')];"
          "bildir('acilan', String(acilan.every((w) => w === null)));"
          "setTimeout(() => document.getElementById('d').click(), 50);"
          "setTimeout(() => location.assign('about:blank'), 150);"
          "setTimeout(() => bildir('yer', location.href), 600);</script>");
  o.baslat(ana_pencere);

  EXPECT_EQ(o.sonuc("acilan"), "true");
  EXPECT_EQ(o.sonuc("yer"), "velmora://localhost/dashboard");
  EXPECT_EQ(o.pencereler(), std::vector<std::string>{"ana"});
  // Refused means dropped, not handed to the desktop's default program.
  EXPECT_TRUE(satirlar(kayit).empty());
}

TEST_F(PencereUctanUca, WindowOpenIkincilPencereler) {
  // The first window asks for its own size and the second gives no features, so it must come up at
  // the default 480 by 760. Both calls have to return a window object to the opener.
  o.sayfa("/dashboard",
          "<script>"
          "const a = window.open('/acilir?n=1', '', 'width=800,height=600');"
          "const b = window.open('/acilir?n=2');"
          "bildir('acildi', String(a !== null && b !== null));</script>");
  const std::string acilir =
      "<script>const n = new URLSearchParams(location.search).get('n');"
      // A page may run before its window is mapped and sized (a slow machine,
      // sanitizers): report the size once the window has one, or after 5 s.
      "const t0 = Date.now();"
      "(function olc() {"
      "  if ((innerWidth === 0 || innerHeight === 0) && Date.now() - t0 < 5000)"
      "    return setTimeout(olc, 20);"
      "  bildir('p' + n, JSON.stringify({w: innerWidth, h: innerHeight, ua: navigator.userAgent, "
      "href: location.href, acan: window.opener !== null}));"
      "})();"
      "if (n === '2') window.open('/acilir?n=3', '', 'width=500,height=400,left=120,top=70');"
      "</script>";
  // Pages are registered with their query string, so the three addresses need three entries
  // although the content is the same. The content tells them apart by reading n, and number 2
  // opens number 3, which covers a window opened from a secondary window.
  for (const char* n : {"1", "2", "3"}) o.sayfa(std::string("/acilir?n=") + n, acilir);
  o.baslat(ana_pencere);

  EXPECT_EQ(o.sonuc("acildi"), "true");
  // Keys are the report names the pages build as 'p' + n; the values are the expected width and
  // height.
  const std::map<std::string, std::pair<int, int>> boyutlar = {
      {"p1", {800, 600}}, {"p2", {480, 760}}, {"p3", {500, 400}}};
  for (const auto& [ad, boyut] : boyutlar) {
    auto r = o.sonuc(ad);
    ASSERT_TRUE(r) << ad;
    auto j = nlohmann::json::parse(*r);
    EXPECT_EQ(j["w"], boyut.first) << ad;
    EXPECT_EQ(j["h"], boyut.second) << ad;
    EXPECT_EQ(j["ua"], TARAYICI_KIMLIGI) << ad;
    EXPECT_EQ(j["acan"], true) << ad;
    // Dropping the first letter of the report name gives the query value back: p3 becomes n=3.
    EXPECT_EQ(j["href"], "velmora://localhost/acilir?n=" + ad.substr(1)) << ad;
  }
  // The numbers follow the order of opening. The main page opens 1 and 2 in one script, and 3
  // comes later from the page in window 2. This relies on SetUp having reset the counter to 1.
  EXPECT_EQ(o.pencereler(),
            (std::vector<std::string>{"ana", "pencere-1", "pencere-2", "pencere-3"}));
  // The position in the features places the window on the screen.
  EXPECT_TRUE(KabukOrtami::bekle([&] {
    // The third window is recognised by its 500 by 400 size, which no other window here has. A
    // wrong position returns false and so is tried again, because the window may be mapped before
    // it is moved.
    for (const auto& p : test::x_pencereleri(std::getenv("DISPLAY"))) {
      if (p.genislik == 500 && p.yukseklik == 400) return p.x == 120 && p.y == 70;
    }
    return false;
  }));
}

TEST_F(PencereUctanUca, BaskaIzlektenBetikIkiPencereye) {
  // The data-ad attribute names each body, so one script sent to both windows gives two separate
  // reports instead of two with the same name.
  o.sayfa("/dashboard",
          "<body data-ad=ana><script>window.open('/ikinci');bildir('hazir-ana', '1');</script>");
  o.sayfa("/ikinci", "<body data-ad=ikinci><script>bildir('hazir-ikinci', '1');</script>");
  o.baslat(ana_pencere);
  // Both pages must have run before the script is sent, otherwise it could execute in a window
  // whose document, with its data-ad, is not there yet.
  ASSERT_TRUE(o.sonuc("hazir-ana"));
  ASSERT_TRUE(o.sonuc("hazir-ikinci"));

  // The call is made away from the thread of the test. Joining at once keeps the captured
  // references valid and makes sure the script has been handed over before the reports are
  // awaited.
  std::thread([&] {
    o.kabuk().betik_hepsinde("bildir('betik-' + document.body.dataset.ad, location.pathname)");
  }).join();
  EXPECT_EQ(o.sonuc("betik-ana"), "/dashboard");
  EXPECT_EQ(o.sonuc("betik-ikinci"), "/ikinci");
}

TEST_F(PencereUctanUca, YonlendirmelerTarayiciGibiIzlenir) {
  // The steps are chained so that the request order is fixed: the PUT, then the endless redirect,
  // then the form. The form goes last because submitting it leaves the page and would cut off the
  // fetches.
  o.sayfa("/dashboard",
          "<form id=f method=post action='/gonder'><input name=ad value='deger 1'></form><script>"
          "fetch('/yedi', {method: 'PUT', body: 'govde-307'}).then((r) => r.text())"
          ".then((t) => bildir('yedi', t))"
          ".then(() => fetch('/dongu')).then(() => bildir('dongu', 'geldi'), () => bildir('dongu', "
          "'hata'))"
          ".then(() => document.getElementById('f').submit());"
          "</script>");
  o.sayfa("/tamam?x=1", "<script>bildir('tamam', location.href)</script>");
  // Returning nullopt leaves a request to the pages registered with sayfa(), which is how
  // /dashboard and /tamam?x=1 are still served here.
  o.isleyici([](const kabuk::SemaIstegi& i) -> std::optional<kabuk::SemaYaniti> {
    // A 303 turns the POST into a GET without a body, and the relative location has to be resolved
    // against the request's address.
    if (i.uri == "velmora://localhost/gonder") {
      return kabuk::SemaYaniti{303, {{"location", "/tamam?x=1"}}, {}};
    }
    // A 307 keeps method and body. The target echoes both, so the page reads 'PUT govde-307' only
    // if neither was lost on the way.
    if (i.uri == "velmora://localhost/yedi") {
      return kabuk::SemaYaniti{307, {{"location", "velmora://localhost/yedi-hedef"}}, {}};
    }
    // The address redirects to itself, so following it ends only when the hop limit is reached,
    // and fetch must then reject.
    if (i.uri == "velmora://localhost/dongu") {
      return kabuk::SemaYaniti{302, {{"location", "/dongu"}}, {}};
    }
    if (i.uri == "velmora://localhost/yedi-hedef") {
      return kabuk::SemaYaniti{200, {{"content-type", "text/plain"}}, i.yontem + " " + i.govde};
    }
    return std::nullopt;
  });
  o.baslat(ana_pencere);

  EXPECT_EQ(o.sonuc("yedi"), "PUT govde-307");
  EXPECT_EQ(o.sonuc("dongu"), "hata");
  EXPECT_EQ(o.sonuc("tamam"), "velmora://localhost/tamam?x=1");
  // The looping requests are counted apart, which keeps the list short enough to compare in order.
  // Requests under /__test/ are skipped, as they are not among the page's own navigations and
  // fetches.
  std::vector<std::string> yol;
  int dongu = 0;
  for (const auto& i : o.istekler()) {
    if (i.uri == "velmora://localhost/dongu") {
      ++dongu;
      continue;
    }
    if (i.uri.find("/__test/") == std::string::npos) yol.push_back(i.yontem + " " + i.uri);
    // Form encoding writes the space in 'deger 1' as a plus sign.
    if (i.uri == "velmora://localhost/gonder") {
      EXPECT_EQ(i.govde, "ad=deger+1");
    }
  }
  EXPECT_EQ(yol, (std::vector<std::string>{
                     "GET velmora://localhost/dashboard", "PUT velmora://localhost/yedi",
                     "PUT velmora://localhost/yedi-hedef", "POST velmora://localhost/gonder",
                     "GET velmora://localhost/tamam?x=1"}));
  EXPECT_EQ(dongu, 21);  // the first request and 20 hops
}

TEST_F(PencereUctanUca, YonlendirilenFormGezinmesi307GovdesiniKorur) {
  o.sayfa("/dashboard",
          "<form id=f method=post action='/eski'><input name=tutar value=42></form>"
          "<script>document.getElementById('f').submit();</script>");
  o.isleyici([](const kabuk::SemaIstegi& i) -> std::optional<kabuk::SemaYaniti> {
    if (i.uri == "velmora://localhost/eski") {
      return kabuk::SemaYaniti{307, {{"location", "/yeni"}}, {}};
    }
    if (i.uri == "velmora://localhost/yeni") {
      // Dumping the text as JSON yields a quoted and escaped JavaScript string, so method and body
      // can be put into the script whatever characters they hold. The report then reads address,
      // method and body in one line.
      return KabukOrtami::html("<script>bildir('yeni', location.href + ' ' + " +
                               nlohmann::json(i.yontem + " " + i.govde).dump() + ")</script>");
    }
    return std::nullopt;
  });
  o.baslat(ana_pencere);
  EXPECT_EQ(o.sonuc("yeni"), "velmora://localhost/yeni POST tutar=42");
}

TEST_F(PencereUctanUca, CerezlerSaklanirGonderilirVeYenidenBaslatmadanSonraKalir) {
  // Five cookies cover the cases: oturum with Max-Age, gizli with Expires and HttpOnly, gecici
  // with no lifetime, baska for another path, and yazi written by the page's script. The fetch
  // afterwards shows what is sent back.
  o.isleyici([](const kabuk::SemaIstegi& i) -> std::optional<kabuk::SemaYaniti> {
    if (i.uri != "velmora://localhost/giris") return std::nullopt;
    auto y = KabukOrtami::html(
        "<script>document.cookie = 'yazi=2; path=/';"
        "fetch('/api/oku').then(() => bildir('belge', document.cookie));</script>");
    y.basliklar.emplace_back("set-cookie", "oturum=abc; Path=/; Max-Age=3600; SameSite=Lax");
    y.basliklar.emplace_back("set-cookie",
                             "gizli=xyz; Path=/; HttpOnly; Expires=Fri, 01 Jan 2100 00:00:00 GMT");
    y.basliklar.emplace_back("set-cookie", "gecici=1; Path=/");
    y.basliklar.emplace_back("set-cookie", "baska=1; Path=/baska; Max-Age=3600");
    return y;
  });
  o.sayfa("/dashboard", "<script>location.assign('/giris')</script>");
  o.sayfa("/api/oku", "{}");
  o.baslat(ana_pencere);

  // Two are missing for scripts: gizli because it is HttpOnly, and baska because its path does not
  // cover /giris.
  EXPECT_EQ(o.sonuc("belge"), "oturum=abc; gecici=1; yazi=2");
  // With several requests to one address the last one counts. The placeholder text makes a request
  // that was not made look different from one sent without cookies.
  auto cerez_basligi = [&](const std::string& uri) {
    std::string c = "(istek yok)";
    for (const auto& i : o.istekler()) {
      if (i.uri == uri) c = KabukOrtami::baslik(i, "cookie");
    }
    return c;
  };
  // The request header does carry the HttpOnly cookie, unlike document.cookie above; baska is
  // still left out by its path.
  EXPECT_EQ(cerez_basligi("velmora://localhost/api/oku"),
            "oturum=abc; gizli=xyz; gecici=1; yazi=2");
  EXPECT_TRUE(std::filesystem::exists(o.veri_klasoru() / "kabuk" / "cerezler.json"));

  // The shell is stopped and started again on the same environment, so the second run has the same
  // data folder. The second page fetches a new address, /api/oku2, so that its cookie header
  // cannot be confused with one from the first run.
  o.durdur();
  o.sayfa("/dashboard",
          "<script>fetch('/api/oku2').then(() => bildir('sonra', document.cookie));</script>");
  o.sayfa("/api/oku2", "{}");
  o.baslat(ana_pencere);
  // Cookies without a lifetime end with the session, so gecici and yazi are gone. Of the two that
  // persist, gizli stays hidden from the script and appears just in the header checked next.
  EXPECT_EQ(o.sonuc("sonra"), "oturum=abc");
  EXPECT_EQ(cerez_basligi("velmora://localhost/api/oku2"), "oturum=abc; gizli=xyz");
}

// The bytes every upload carries: all 256 values, in a pattern.
std::string desen(std::size_t n) {
  // Since 7 is odd, any 256 bytes in a row hold each value once: the series starts 3, 10, 17 and
  // wraps from 255 at index 36 to 6 at index 37. The page script builds its bytes with the same
  // formula, so the two must change together.
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) & 255);
  return s;
}

TEST_F(PencereUctanUca, DosyaYuklemeFormFetchVeXhrIleBozulmadanUlasir) {
  constexpr std::size_t N = 300000;
  // The same file goes out four ways: as a bare blob by XMLHttpRequest, in a form by synchronous
  // XMLHttpRequest, in a form by fetch, and by a submitted HTML form. The last waits for the fetch
  // to be answered, since it navigates away.
  o.sayfa("/dashboard",
          "<form id=f method=post action='/yukle' enctype='multipart/form-data'>"
          "<input type=file name=dosya><input name=ad value=deneme></form><script>"
          "const b = new Uint8Array(" +
              std::to_string(N) +
              ");"
              "for (let i = 0; i < b.length; i++) b[i] = (i * 7 + 3) & 255;"
              "const dosya = new File([b], 'fis.bin', {type: 'application/octet-stream'});"
              "const fd = new FormData(); fd.append('dosya', dosya); fd.append('ad', 'fetch');"
              "const x = new XMLHttpRequest(); x.open('POST', '/yukle-xhr');"
              "x.onload = () => bildir('xhr', String(x.status));"
              "x.send(new Blob([b]));"
              "const s = new XMLHttpRequest(); s.open('POST', '/yukle-es', false);"
              "const sfd = new FormData(); sfd.append('dosya', dosya); s.send(sfd);"
              "bildir('es', String(s.status));"
              "fetch('/yukle-fetch', {method: 'POST', body: fd}).then((r) => bildir('fetch', "
              "String(r.status))).then(() => {"
              "  const dt = new DataTransfer(); dt.items.add(dosya);"
              "  document.querySelector('input[type=file]').files = dt.files;"
              "  document.getElementById('f').requestSubmit();"
              "});</script>");
  o.sayfa("/yukle", "<script>bildir('form', location.href)</script>");
  o.sayfa("/yukle-xhr", "ok");
  o.sayfa("/yukle-fetch", "ok");
  o.sayfa("/yukle-es", "ok");
  o.baslat(ana_pencere);

  EXPECT_EQ(o.sonuc("xhr"), "200");
  EXPECT_EQ(o.sonuc("fetch"), "200");
  EXPECT_EQ(o.sonuc("es"), "200");
  EXPECT_EQ(o.sonuc("form"), "velmora://localhost/yukle");
  const std::string beklenen = desen(N);
  int bulunan = 0;
  for (const auto& i : o.istekler()) {
    const std::string tur = KabukOrtami::baslik(i, "content-type");
    // The bare blob has no multipart framing, so the body must equal the pattern exactly.
    // Comparing inside EXPECT_TRUE keeps a failure from printing 300000 binary bytes.
    if (i.uri == "velmora://localhost/yukle-xhr") {
      ++bulunan;
      EXPECT_EQ(i.govde.size(), N);
      EXPECT_TRUE(i.govde == beklenen);
    } else if (i.uri == "velmora://localhost/yukle-fetch" || i.uri == "velmora://localhost/yukle" ||
               i.uri == "velmora://localhost/yukle-es") {
      ++bulunan;
      EXPECT_EQ(i.yontem, "POST") << i.uri;
      // Finding the prefix at position 0 is a starts-with test; the boundary after it differs
      // between requests.
      EXPECT_EQ(tur.rfind("multipart/form-data; boundary=", 0), 0u) << i.uri << ": " << tur;
      EXPECT_NE(i.govde.find("filename=\"fis.bin\""), std::string::npos) << i.uri;
      // The pattern has to appear in one unbroken piece within the multipart body, so a byte
      // changed or lost in the middle fails the search.
      EXPECT_NE(i.govde.find(beklenen), std::string::npos) << i.uri;
    }
  }
  // Guards the loop above, which would check nothing if the requests were missing, and also
  // notices an upload that was delivered twice.
  EXPECT_EQ(bulunan, 4);
}

TEST_F(PencereUctanUca, YanitsizVeGorunumuKapanmisIstekCokertmez) {
  // Both addresses are held without an answer, so the test decides when and how each request ends.
  o.beklet("/asla");
  o.beklet("/gec");
  o.sayfa("/dashboard",
          "<script>const w = window.open('/ikinci');"
          "window.kapat = () => { w.close(); bildir('kapandi', '1'); };"
          "fetch('/asla').then(() => bildir('asla', 'geldi'), () => bildir('asla', 'hata'));"
          "</script>");
  o.sayfa("/ikinci", "<script>fetch('/gec'); bildir('ikinci', '1');</script>");
  o.baslat(ana_pencere);
  ASSERT_TRUE(o.sonuc("ikinci"));
  // The report from the second page does not prove that its fetch has arrived, so the request list
  // is polled before the window is closed.
  ASSERT_TRUE(KabukOrtami::bekle([&] { return o.istekler().size() >= 5; }));
  // The script runs in both windows, but kapat exists just in the main page, hence the condition.
  o.kabuk().betik_hepsinde("if (window.kapat) kapat()");
  ASSERT_TRUE(o.sonuc("kapandi"));
  // The close has to have taken effect first, otherwise the answer to /gec would still find its
  // web view.
  ASSERT_TRUE(KabukOrtami::bekle([&] { return o.pencereler().size() == 1; }));

  // One is answered from another thread after its web view is gone; the
  // other is dropped unanswered and fails in the page instead of hanging.
  auto bekleyenler = o.bekletilenler();
  ASSERT_EQ(bekleyenler.size(), 2u);
  // Checked before the lookup below, because operator[] on a missing key would insert an empty
  // entry instead of failing.
  ASSERT_TRUE(bekleyenler.count("/gec"));
  std::thread([y = std::move(bekleyenler["/gec"])] {
    y(kabuk::SemaYaniti{200, {}, "gec"});
  }).join();
  // The entry for /gec has been moved from, so clearing the map releases the answer of /asla
  // unused. The lambda is mutable because clear() changes its captured map.
  std::thread([b = std::move(bekleyenler)]() mutable { b.clear(); }).join();
  EXPECT_EQ(o.sonuc("asla"), "hata");
  // A new request after both endings shows that the shell still serves pages; the address is not
  // registered, so 404 is the right answer.
  o.kabuk().betik_hepsinde("fetch('/sonra').then((r) => bildir('sonra', String(r.status)))");
  EXPECT_EQ(o.sonuc("sonra"), "404");
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Not part of the suite: writes a screenshot of the main window for the
// README. Run with --gtest_also_run_disabled_tests and VELMORA_EKRAN set to
// the output file.
TEST_F(PencereUctanUca, DISABLED_EkranGoruntusu) {
  // Checked up front because the path is later joined into the command, where a null pointer could
  // not be used.
  const char* cikti = std::getenv("VELMORA_EKRAN");
  ASSERT_NE(cikti, nullptr);
  o.sayfa("/dashboard",
          "<title>Velmora</title><style>body{font-family:sans-serif;margin:0;background:#f4f1ea}"
          "header{background:#1f3a5f;color:#fff;padding:18px 28px;font-size:22px}"
          "main{padding:28px}dt{font-weight:bold;margin-top:12px}dd{margin:4px 0 0 0;"
          "font-family:monospace}</style><header>Velmora — kabuk test sayfası</header><main>"
          "<p>Bu sayfayı bir test işleyicisi <code>velmora://</code> şeması üzerinden sunuyor."
          "</p><dl><dt>Adres</dt><dd id=a></dd><dt>İç boyut</dt><dd id=b></dd>"
          "<dt>Kullanıcı ajanı</dt><dd id=c></dd><dt>Çerez</dt><dd id=d></dd></dl></main>"
          "<script>document.cookie = 'ornek=1; path=/';"
          "a.textContent = location.href; b.textContent = innerWidth + ' × ' + innerHeight;"
          "c.textContent = navigator.userAgent; d.textContent = document.cookie;"
          "setTimeout(() => bildir('hazir', '1'), 300);</script>");
  // The page sends its report after a delay of 300 ms, which gives the window time to paint before
  // the picture is taken.
  o.baslat(ana_pencere);
  ASSERT_TRUE(o.sonuc("hazir"));
  // ImageMagick's import captures the whole root window and crops 1280 by 820 from its top left
  // corner, so the result depends on the main window being placed there. The quotes allow spaces
  // in the output path.
  const std::string komut = "import -display " + std::string(std::getenv("DISPLAY")) +
                            " -window root -crop 1280x820+0+0 '" + cikti + "'";
  ASSERT_EQ(std::system(komut.c_str()), 0);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST_F(PencereUctanUca, BaskaHedefliVeCerceveliFormYuklemesi) {
  // Covers uploads that do not replace the main page: a form aimed at a new window, a form inside
  // a frame, and a beacon. The small file includes a zero byte and 255, which would be damaged if
  // the body were treated as text.
  o.sayfa("/dashboard",
          "<form id=f method=post action='/yukle-yeni' target=_blank "
          "enctype='multipart/form-data'><input type=file name=dosya></form>"
          "<iframe id=c src='/cerceve'></iframe><script>"
          "const dosya = new File([new Uint8Array([0, 1, 2, 255])], 'a.bin');"
          "const dt = new DataTransfer(); dt.items.add(dosya);"
          "document.querySelector('input[type=file]').files = dt.files;"
          "document.getElementById('f').submit();"
          "navigator.sendBeacon('/isaret', new Blob(['isaret-verisi']));</script>");
  o.sayfa("/cerceve",
          "<form id=f method=post action='/yukle-cerceve' enctype='multipart/form-data'>"
          "<input type=file name=dosya></form><script>"
          "const dt = new DataTransfer(); dt.items.add(new File(['cerceve'], 'c.txt'));"
          "document.querySelector('input[type=file]').files = dt.files;"
          "document.getElementById('f').submit();</script>");
  o.sayfa("/yukle-yeni", "<script>bildir('yeni', location.href)</script>");
  // A window that differs from top proves that the answer was loaded inside the frame and did not
  // take over the main page.
  o.sayfa("/yukle-cerceve", "<script>bildir('cerceve', String(window !== top))</script>");
  o.sayfa("/isaret", "ok");
  o.baslat(ana_pencere);

  EXPECT_EQ(o.sonuc("yeni"), "velmora://localhost/yukle-yeni");
  EXPECT_EQ(o.sonuc("cerceve"), "true");
  // A beacon gives the page no answer to report, so its arrival is seen by polling the request
  // list.
  ASSERT_TRUE(KabukOrtami::bekle([&] {
    for (const auto& i : o.istekler()) {
      if (i.uri == "velmora://localhost/isaret") return true;
    }
    return false;
  }));
  // The _blank target made the one extra window; the frame and the beacon made none.
  EXPECT_EQ(o.pencereler(), (std::vector<std::string>{"ana", "pencere-1"}));
  for (const auto& i : o.istekler()) {
    if (i.uri == "velmora://localhost/yukle-yeni") {
      EXPECT_EQ(i.yontem, "POST");
      // The explicit length of 4 matters: the bytes start with a zero, so without it the string
      // would be empty and the search would succeed on any body.
      EXPECT_NE(i.govde.find(std::string("\0\1\2\xff", 4)), std::string::npos);
    } else if (i.uri == "velmora://localhost/yukle-cerceve") {
      EXPECT_EQ(i.yontem, "POST");
      EXPECT_NE(i.govde.find("filename=\"c.txt\""), std::string::npos);
      EXPECT_NE(i.govde.find("cerceve"), std::string::npos);
    } else if (i.uri == "velmora://localhost/isaret") {
      EXPECT_EQ(i.govde, "isaret-verisi");
    }
  }
}

}  // namespace
}  // namespace velmora
