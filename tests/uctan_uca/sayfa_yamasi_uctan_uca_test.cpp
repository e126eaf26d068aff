// The page script in the real shell under Xvfb: what fetch, XMLHttpRequest,
// Request objects and workers show and send, compared with a browser.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ortak/kabuk_ortami.h"
#include "uygulama/pencere.h"

namespace velmora {
namespace {

using test::KabukOrtami;

// Adapts the call to the signature that baslat() takes; the version is fixed, so the window is
// opened with the same one each time.
Sonuc<void> ana_pencere(kabuk::GtkKabuk& k) {
  return ana_pencereyi_ac(k, "0.5.0");
}

// Pairs a fresh shell environment per test with a filter over its request log. The tests let the
// page's script report what it saw, then compare that with what the handler received.
class SayfaYamasiUctanUca : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!o.hazir()) GTEST_SKIP() << "Xvfb yok: " << o.neden();
    pencere_sayaci = 1;
  }

  // Returns copies in the order of the log, matched on the full address including any query. An
  // empty result means that the address was not requested, which some tests require.
  std::vector<kabuk::SemaIstegi> istekler(const std::string& uri) {
    std::vector<kabuk::SemaIstegi> r;
    for (auto& i : o.istekler()) {
      if (i.uri == uri) r.push_back(i);
    }
    return r;
  }

  KabukOrtami o;
};

// The bytes every upload carries: all 256 values, in a pattern.
std::string desen(std::size_t n) {
  // Gives 3, 10, 17 and so on, wrapping within a byte. Because 7 and 256 share no factor, each run
  // of 256 bytes covers all values, zero and non-text bytes included.
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) & 255);
  return s;
}

// The JavaScript twin of desen(), pasted into pages and worker scripts. Both must use the same
// formula, or the byte comparisons fail although the upload was right.
const char* DESEN_JS =
    "const desen = (n) => { const b = new Uint8Array(n);"
    "  for (let i = 0; i < n; i++) b[i] = (i * 7 + 3) & 255; return b; };";

// A multipart body with its boundary replaced by a fixed word, so two
// encodings of the same form compare equal.
std::string sinirsiz(const kabuk::SemaIstegi& i) {
  // A request that is not multipart returns a marker with its type instead of the body, so a
  // comparison with a real form fails and shows why.
  const std::string tur = KabukOrtami::baslik(i, "content-type");
  const std::string on = "multipart/form-data; boundary=";
  if (tur.rfind(on, 0) != 0) return "(tür: " + tur + ")";
  const std::string sinir = tur.substr(on.size());
  std::string g = i.govde;
  // Each pass replaces the first boundary left. The loop ends because the replacement word does
  // not itself contain the boundary; a boundary that is part of SINIR would keep it running.
  for (std::size_t p; (p = g.find(sinir)) != std::string::npos;)
    g.replace(p, sinir.size(), "SINIR");
  return g;
}

// /y/<status>/<hops left>/<tag>: a redirect to one hop less, down to 0,
// which answers with the method and body it got.
std::optional<kabuk::SemaYaniti> yonlendiren(const kabuk::SemaIstegi& i) {
  // For /y/302/3/POST-f the rest is 302/3/POST-f, with slashes at 3 and 5. That gives status 302,
  // three hops left and the tag POST-f, and the answer points to /y/302/2/POST-f. Addresses
  // outside this scheme, /login and /duz return nullopt and fall to the registered pages.
  const std::string on = "velmora://localhost/y/";
  if (i.uri == "velmora://localhost/login") {
    return kabuk::SemaYaniti{302, {{"location", "/dashboard"}}, {}};
  }
  if (i.uri == "velmora://localhost/duz") {
    // A forged final address from the server is never believed.
    return kabuk::SemaYaniti{
        200,
        {{"content-type", "text/plain"}, {"x-velmora-son-adres", "velmora://localhost/sahte"}},
        "duz"};
  }
  if (i.uri.rfind(on, 0) != 0) return std::nullopt;
  const std::string kalan = i.uri.substr(on.size());
  const auto a = kalan.find('/'), b = kalan.find('/', a + 1);
  const std::string kod = kalan.substr(0, a);
  // The parts are taken as well formed: stoi throws on text that is not a number, so pages must
  // request the full status, hops and tag form.
  const int atlama = std::stoi(kalan.substr(a + 1, b - a - 1));
  const std::string etiket = kalan.substr(b + 1);
  // The echo shows which method and body survived the redirects. For a GET the body is empty, so
  // the text is 'GET ' with the space at its end.
  if (atlama == 0) {
    return kabuk::SemaYaniti{200, {{"content-type", "text/plain"}}, i.yontem + " " + i.govde};
  }
  return kabuk::SemaYaniti{
      static_cast<std::uint16_t>(std::stoi(kod)),
      {{"location", "/y/" + kod + "/" + std::to_string(atlama - 1) + "/" + etiket}},
      {}};
}

TEST_F(SayfaYamasiUctanUca, YonlendirmeSonucuTarayicidakiGibi) {
  struct Satir {
    int kod;
    const char* yontem;
    int atlama;
  };
  // Five status codes, two methods and two hop counts give 20 rows. One hop and three hops are
  // both tried, so that a final address taken from the first redirect alone would be noticed.
  std::vector<Satir> satirlar;
  for (int kod : {301, 302, 303, 307, 308}) {
    for (const char* yontem : {"GET", "POST"}) {
      for (int atlama : {1, 3}) satirlar.push_back({kod, yontem, atlama});
    }
  }
  // The rows are written into the page as a JavaScript array, so both sides walk the same list in
  // the same order and results can be matched by index.
  nlohmann::json tablo = nlohmann::json::array();
  for (const auto& s : satirlar)
    tablo.push_back({{"kod", s.kod}, {"yontem", s.yontem}, {"atlama", s.atlama}});

  o.isleyici(yonlendiren);
  // Each row is requested by fetch and by XMLHttpRequest, with -f and -x in the tag to keep them
  // apart. The helpers also look for x-velmora-son-adres among the headers, which the page must
  // not see. A failure anywhere is reported as sonuc too, so the test gets a message instead of a
  // timeout.
  o.sayfa("/dashboard", "<script>const satirlar = " + tablo.dump() + ";" + R"JS(
const xhr = (yontem, yol, govde) => new Promise((ok) => {
  const x = new XMLHttpRequest(); x.open(yontem, yol);
  x.onload = () => ok({url: x.responseURL, metin: x.responseText,
      baslik: x.getResponseHeader('x-velmora-son-adres') !== null ||
          x.getAllResponseHeaders().includes('son-adres')});
  x.onerror = () => ok({hata: true});
  x.send(govde);
});
const fet = async (yol, ayar) => {
  const r = await fetch(yol, ayar);
  const k = r.clone();
  return {url: r.url, yon: r.redirected, durum: r.status, klon: k.url + ' ' + k.redirected,
      baslik: r.headers.has('x-velmora-son-adres'), metin: await r.text()};
};
(async () => {
  const sonuc = {satirlar: []};
  for (const s of satirlar) {
    const yol = '/y/' + s.kod + '/' + s.atlama + '/' + s.yontem;
    const govde = s.yontem === 'POST' ? 'govde-' + s.kod : null;
    sonuc.satirlar.push({
      f: await fet(yol + '-f', govde ? {method: 'POST', body: govde} : {}),
      x: await xhr(s.yontem, yol + '-x', govde),
    });
  }
  sonuc.duz = await fet('/duz');
  sonuc.duzx = await xhr('GET', '/duz', null);
  sonuc.giris = await fet('/login');
  const m = await fetch('/y/302/1/elle', {redirect: 'manual'});
  sonuc.elle = [m.type, m.status, m.url, m.redirected].join(' ');
  const mi = await fetch(new Request('/y/301/1/elle-istek', {method: 'POST', body: 'x', redirect: 'manual'}));
  sonuc.elleIstek = mi.type;
  sonuc.hata = await fetch('/y/307/1/hata', {method: 'POST', body: 'x', redirect: 'error'})
      .then((r) => 'geldi ' + r.status, (e) => e.name);
  bildir('sonuc', JSON.stringify(sonuc));
})().catch((e) => bildir('sonuc', 'hata ' + e));
</script>)JS");
  o.baslat(ana_pencere);

  auto r = o.sonuc("sonuc");
  // The value is read right after this, so a missing report has to stop the test.
  ASSERT_TRUE(r);
  auto j = nlohmann::json::parse(*r);
  ASSERT_EQ(j["satirlar"].size(), satirlar.size());
  for (std::size_t n = 0; n < satirlar.size(); ++n) {
    const auto& s = satirlar[n];
    const std::string yontem = s.yontem;
    const std::string ad = std::to_string(s.kod) + " " + yontem + " " + std::to_string(s.atlama);
    // 303 always, and 301/302 after POST, go on as GET without the body.
    const bool kalir = s.kod == 307 || s.kod == 308 || yontem == "GET";
    // The body names the status: a POST row with 307 expects 'POST govde-307', the same row with
    // 302 expects 'GET ', and GET rows expect 'GET ' for all five codes.
    const std::string beklenen =
        kalir ? yontem + " " + (yontem == "POST" ? "govde-" + std::to_string(s.kod) : "") : "GET ";
    // Counting down ends at hop 0, so that address is the one the page must see, whatever the
    // number of hops was.
    const std::string son = "velmora://localhost/y/" + std::to_string(s.kod) + "/0/" + yontem;
    const auto& f = j["satirlar"][n]["f"];
    EXPECT_EQ(f["url"], son + "-f") << ad;
    EXPECT_EQ(f["yon"], true) << ad;
    EXPECT_EQ(f["durum"], 200) << ad;
    // A clone must carry the final address and the redirected flag as well, not just the response
    // it was made from.
    EXPECT_EQ(f["klon"], son + "-f true") << ad;
    EXPECT_EQ(f["baslik"], false) << ad;
    EXPECT_EQ(f["metin"], beklenen) << ad;
    const auto& x = j["satirlar"][n]["x"];
    EXPECT_EQ(x["url"], son + "-x") << ad;
    EXPECT_EQ(x["baslik"], false) << ad;
    EXPECT_EQ(x["metin"], beklenen) << ad;
  }
  // The server's answer named /sahte as the final address, yet the page must see the address it
  // really asked for, with no redirect and no such header.
  EXPECT_EQ(j["duz"]["url"], "velmora://localhost/duz");
  EXPECT_EQ(j["duz"]["yon"], false);
  EXPECT_EQ(j["duz"]["baslik"], false);
  EXPECT_EQ(j["duzx"]["url"], "velmora://localhost/duz");
  EXPECT_EQ(j["giris"]["url"], "velmora://localhost/dashboard");
  EXPECT_EQ(j["giris"]["yon"], true);
  // As in a browser, an unfollowed redirect hides its status behind 0 and keeps the address of the
  // request. The Request object below has to give the same type when the mode is set on it instead
  // of in the options.
  EXPECT_EQ(j["elle"], "opaqueredirect 0 velmora://localhost/y/302/1/elle false");
  EXPECT_EQ(j["elleIstek"], "opaqueredirect");
  // In error mode a redirect rejects the fetch, and the page passes on the name of the error.
  EXPECT_EQ(j["hata"], "TypeError");
  // Unfollowed redirects never reached their targets, and the page's
  // signal to the shell never reached the handler.
  EXPECT_TRUE(istekler("velmora://localhost/y/302/0/elle").empty());
  EXPECT_TRUE(istekler("velmora://localhost/y/301/0/elle-istek").empty());
  EXPECT_TRUE(istekler("velmora://localhost/y/307/0/hata").empty());
  // Goes over the whole log and not just the redirected requests, since the header must not leak
  // on ordinary ones either.
  for (const auto& i : o.istekler()) {
    EXPECT_EQ(KabukOrtami::baslik(i, "x-velmora-yonlendirme"), "") << i.uri;
  }
}

TEST_F(SayfaYamasiUctanUca, IsciDosyayiBozulmadanYukler) {
  // Large enough to show loss or truncation that a few bytes would hide; the worker scripts get
  // the same number as text.
  constexpr std::size_t N = 200000;
  const std::string n = std::to_string(N);
  o.isleyici([&](const kabuk::SemaIstegi& i) -> std::optional<kabuk::SemaYaniti> {
    // Module workers and their imports are refused unless served with a JavaScript type, so the
    // scripts cannot be returned as plain pages.
    auto js = [](std::string g) {
      return kabuk::SemaYaniti{200, {{"content-type", "text/javascript"}}, std::move(g)};
    };
    if (i.uri == "velmora://localhost/js/yardim.js") return js("self.yardim = 'var';");
    if (i.uri == "velmora://localhost/js/modul-yardim.js") return js("export const ad = 'modul';");
    // Both importScripts('yardim.js') and the fetch of 'isci-goreli' are relative. They must
    // resolve against the worker's own address, so the upload is expected at /js/isci-goreli and
    // not at the root.
    if (i.uri == "velmora://localhost/js/isci.js") {
      return js(
          std::string(DESEN_JS) + "importScripts('yardim.js');" + "const dosya = new File([desen(" +
          n +
          ")], 'isci.bin', {type: 'application/octet-stream'});"
          "const fd = new FormData(); fd.append('dosya', dosya); fd.append('ad', self.yardim);"
          "const x = new Promise((ok) => { const x = new XMLHttpRequest();"
          "  x.open('POST', '/isci-xhr'); x.onload = () => ok(x.status); x.send(dosya); });"
          "Promise.all([fetch('/isci-fetch', {method: 'POST', body: fd}).then((r) => r.status),"
          "  fetch('isci-goreli', {method: 'POST', body: dosya}).then((r) => r.status), x,"
          "  fetch(new Request('/isci-istek', {method: 'POST', body: fd})).then((r) => r.status)])"
          ".then((d) => postMessage(d.join(' ')), (e) => postMessage('hata ' + e));");
    }
    // The form value comes from the imported module, so the upload is right only if a relative
    // import works inside the module worker.
    if (i.uri == "velmora://localhost/js/modul.js") {
      return js(std::string("import {ad} from './modul-yardim.js';") + DESEN_JS +
                "const fd = new FormData(); fd.append('ad', ad);"
                "fd.append('dosya', new File([desen(" +
                n +
                ")], 'modul.bin'));"
                "fetch('/modul-fetch', {method: 'POST', body: fd})"
                ".then((r) => postMessage(String(r.status)), (e) => postMessage('hata ' + e));");
    }
    // The dash in the prefix keeps the scripts out: /js/isci-goreli matches, /js/isci.js does not.
    if (i.uri.rfind("velmora://localhost/isci-", 0) == 0 ||
        i.uri.rfind("velmora://localhost/js/isci-", 0) == 0 ||
        i.uri == "velmora://localhost/modul-fetch") {
      return kabuk::SemaYaniti{200, {{"content-type", "text/plain"}}, "ok"};
    }
    return std::nullopt;
  });
  // The third worker is created just to check its type: pages may test with instanceof, so the
  // object they get must count as a Worker.
  o.sayfa("/dashboard",
          "<script>const bekle = (w, ad) => { w.onmessage = (e) => bildir(ad, e.data);"
          "  w.onerror = (e) => bildir(ad, 'hata ' + e.message); };"
          "bekle(new Worker('/js/isci.js'), 'isci');"
          "bekle(new Worker('/js/modul.js', {type: 'module'}), 'modul');"
          "bildir('tur', String(new Worker('/js/modul-yardim.js', {type: 'module'}) instanceof "
          "Worker));</script>");
  o.baslat(ana_pencere);

  // The statuses come in the order of the list given to Promise.all, not in the order of arrival;
  // a failure in one of the four uploads would give a text starting with 'hata'.
  EXPECT_EQ(o.sonuc("isci"), "200 200 200 200");
  EXPECT_EQ(o.sonuc("modul"), "200");
  EXPECT_EQ(o.sonuc("tur"), "true");
  const std::string beklenen = desen(N);
  // These two send the file itself as the body, so the bytes must match from end to end. One
  // request per address also rules out a repeated upload.
  for (const char* yol : {"/isci-xhr", "/js/isci-goreli"}) {
    auto i = istekler(std::string("velmora://localhost") + yol);
    ASSERT_EQ(i.size(), 1u) << yol;
    EXPECT_TRUE(i[0].govde == beklenen) << yol << " " << i[0].govde.size();
  }
  // Here the file is one part of a form, so the pattern is searched for within the body. The size
  // check protects the index and the lookups after the loop.
  for (const char* yol : {"/isci-fetch", "/isci-istek", "/modul-fetch"}) {
    auto i = istekler(std::string("velmora://localhost") + yol);
    ASSERT_EQ(i.size(), 1u) << yol;
    EXPECT_NE(i[0].govde.find(beklenen), std::string::npos) << yol;
    EXPECT_EQ(KabukOrtami::baslik(i[0], "content-type").rfind("multipart/form-data; boundary=", 0),
              0u);
  }
  // Sending a form through a Request object must produce the same bytes as passing it to fetch;
  // the boundary is random and so is levelled out first.
  EXPECT_EQ(sinirsiz(istekler("velmora://localhost/isci-istek")[0]),
            sinirsiz(istekler("velmora://localhost/isci-fetch")[0]));
  // In a multipart body a blank line separates the part's headers from its value. Matching it on
  // both sides shows that the field is exactly 'var', the value set by the imported script.
  EXPECT_NE(istekler("velmora://localhost/isci-fetch")[0].govde.find("\r\n\r\nvar\r\n"),
            std::string::npos);
  EXPECT_NE(istekler("velmora://localhost/modul-fetch")[0].govde.find("\r\n\r\nmodul\r\n"),
            std::string::npos);
  // The program still answers after the uploads.
  o.kabuk().betik_hepsinde("fetch('/sonra').then((r) => bildir('sonra', String(r.status)))");
  EXPECT_EQ(o.sonuc("sonra"), "404");
}

// Messages posted right after the worker is made, before its script has
// run, reach it in order: classic and module workers, a handler set with
// onmessage or addEventListener, and a port sent in the transfer list.
TEST_F(SayfaYamasiUctanUca, IsciIlkIletileriniKaybetmez) {
  o.isleyici([&](const kabuk::SemaIstegi& i) -> std::optional<kabuk::SemaYaniti> {
    auto js = [](std::string g) {
      return kabuk::SemaYaniti{200, {{"content-type", "text/javascript"}}, std::move(g)};
    };
    // The script answers after its third message, so a lost one means no report at all. A message
    // with a port is answered through that port and is not collected. The ending of the worker's
    // name selects between onmessage and addEventListener, which lets one source cover both.
    const std::string yanki =
        "const gelen = [];"
        "const al = (e) => {"
        "  if (e.ports.length) { e.ports[0].postMessage('port:' + e.data); return; }"
        "  gelen.push(e.data); if (gelen.length === 3) postMessage(gelen.join(','));"
        "};"
        "if (self.name.endsWith('-dinle')) addEventListener('message', al); else onmessage = al;";
    if (i.uri == "velmora://localhost/js/yanki.js") return js(yanki);
    if (i.uri == "velmora://localhost/js/yanki-modul.js") {
      // An import first: the module's own code runs only after a fetch.
      return js("import {ad} from './modul-yardim.js';" + yanki);
    }
    if (i.uri == "velmora://localhost/js/modul-yardim.js") return js("export const ad = 'modul';");
    return std::nullopt;
  });
  // Messages are posted in the same turn as the constructor, before the worker's script can have
  // been fetched. The last worker gets its message with a transferred port, so the port has to
  // survive the wait as well.
  o.sayfa("/dashboard",
          "<script>const dene = (ad, url, secenek) => {"
          "  const w = new Worker(url, secenek);"
          "  w.onmessage = (e) => bildir(ad, e.data);"
          "  w.onerror = (e) => bildir(ad, 'hata ' + e.message);"
          "  w.postMessage('bir'); w.postMessage('iki'); w.postMessage('üç');"
          "};"
          "dene('klasik', '/js/yanki.js', {name: 'k'});"
          "dene('klasik-dinle', '/js/yanki.js', {name: 'k-dinle'});"
          "dene('modul', '/js/yanki-modul.js', {type: 'module', name: 'm'});"
          "dene('modul-dinle', '/js/yanki-modul.js', {type: 'module', name: 'm-dinle'});"
          "const kanal = new MessageChannel();"
          "kanal.port1.onmessage = (e) => bildir('port', e.data);"
          "new Worker('/js/yanki-modul.js', {type: 'module', name: 'p'})"
          "  .postMessage('kanal', [kanal.port2]);"
          "</script>");
  o.baslat(ana_pencere);

  // The joined text proves order as well as completeness, and the last word also checks a
  // non-ASCII character.
  for (const char* ad : {"klasik", "klasik-dinle", "modul", "modul-dinle"}) {
    EXPECT_EQ(o.sonuc(ad), "bir,iki,üç") << ad;
  }
  EXPECT_EQ(o.sonuc("port"), "port:kanal");
}

TEST_F(SayfaYamasiUctanUca, IstekNesnesiDuzFetchIleAyniBaytlar) {
  constexpr std::size_t N = 100000;
  o.isleyici([](const kabuk::SemaIstegi& i) -> std::optional<kabuk::SemaYaniti> {
    // The page itself is left to sayfa(), while other addresses just answer ok, since the test
    // looks at what was sent and not at the replies.
    if (i.uri == "velmora://localhost/dashboard") return std::nullopt;
    return kabuk::SemaYaniti{200, {{"content-type", "text/plain"}}, "ok"};
  });
  // The same form is sent plainly, through a Request, a clone, a Request built from another
  // Request, and with PUT; a bare file and a text follow. The uploads are awaited one by one. The
  // identity checks cover code that tests instanceof, constructor or the name Request.
  o.sayfa("/dashboard", std::string("<script>") + DESEN_JS + R"JS(
const dosya = new File([desen()JS" +
                            std::to_string(N) +
                            R"JS()], 'fis.bin', {type: 'application/octet-stream'});
const fd = new FormData(); fd.append('ad', 'deger'); fd.append('dosya', dosya);
(async () => {
  const d = [];
  d.push((await fetch('/duz', {method: 'POST', body: fd})).status);
  const r = new Request('/nesne', {method: 'POST', body: fd});
  d.push(r instanceof Request, r.constructor === Request, Request.name);
  d.push((await fetch(r)).status);
  d.push((await fetch(new Request('/klon', {method: 'POST', body: fd}).clone())).status);
  d.push((await fetch(new Request(new Request('/kopya', {method: 'POST', body: fd}),
      {headers: {'x-ek': '1'}}))).status);
  d.push((await fetch('/ayarli', {method: 'PUT', body: fd})).status);
  d.push((await fetch(new Request('/blob', {method: 'POST', body: dosya}))).status);
  d.push((await fetch(new Request('/metin', {method: 'POST', body: 'abc',
      headers: {'content-type': 'text/plain'}}))).status);
  bildir('istek', d.join(' '));
})().catch((e) => bildir('istek', 'hata ' + e));
</script>)JS");
  o.baslat(ana_pencere);

  // The first 200 is the plain upload, the next three words are the identity checks, and the six
  // statuses after them belong to the remaining uploads in order.
  EXPECT_EQ(o.sonuc("istek"), "200 true true Request 200 200 200 200 200 200");
  // A lambda that returns a value cannot use ASSERT, so a missing request is noted by EXPECT and
  // replaced by an empty one, which lets the remaining checks run.
  auto bir = [&](const char* yol) {
    auto i = istekler(std::string("velmora://localhost") + yol);
    EXPECT_EQ(i.size(), 1u) << yol;
    return i.empty() ? kabuk::SemaIstegi{} : i[0];
  };
  const auto duz = bir("/duz");
  // The plain upload is the reference for the others, so it is checked against the pattern first;
  // otherwise equal but damaged bodies would pass.
  EXPECT_NE(duz.govde.find(desen(N)), std::string::npos);
  for (const char* yol : {"/nesne", "/klon", "/kopya", "/ayarli"}) {
    const auto i = bir(yol);
    // For /kopya this also covers the content type: new headers are given there, and without a
    // multipart type sinirsiz() would return its marker instead of the form.
    EXPECT_EQ(sinirsiz(i), sinirsiz(duz)) << yol;
  }
  EXPECT_EQ(bir("/ayarli").yontem, "PUT");
  EXPECT_EQ(KabukOrtami::baslik(bir("/kopya"), "x-ek"), "1");
  EXPECT_TRUE(bir("/blob").govde == desen(N));
  // No header was set by the page, so the type has to come from the file object.
  EXPECT_EQ(KabukOrtami::baslik(bir("/blob"), "content-type"), "application/octet-stream");
  EXPECT_EQ(bir("/metin").govde, "abc");
}

}  // namespace
}  // namespace velmora
