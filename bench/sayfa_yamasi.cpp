// What the page script adds to a 1 MiB upload in the real shell under Xvfb.
// The page times, in turns, the same POST through the page script and through
// the web view's own fetch (that of an empty same-origin frame, where the
// script stays inactive), and prints min and median of each.
//
//   ./build/release/bench/bench_sayfa_yamasi [runs]
//
// A File cannot go through the bare fetch (the web view's crashing body
// path), so its bare figure posts the same bytes as an array: the difference
// is what reading and handing over the file costs the page script.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "ortak/kabuk_ortami.h"
#include "uygulama/pencere.h"

using namespace velmora;

int main(int argc, char** argv) {
  const int tur = argc > 1 ? std::atoi(argv[1]) : 40;
  test::KabukOrtami o;
  if (!o.hazir()) {
    std::cerr << "Xvfb yok: " << o.neden() << "\n";
    return 77;
  }
  o.isleyici([](const kabuk::SemaIstegi& i) -> std::optional<kabuk::SemaYaniti> {
    if (i.uri.rfind("velmora://localhost/olc", 0) != 0) return std::nullopt;
    return kabuk::SemaYaniti{200, {{"content-type", "text/plain"}}, std::to_string(i.govde.size())};
  });
  o.sayfa("/dashboard", "<body><script>const TUR = " + std::to_string(tur) + ";" + R"JS(
const MiB = 1 << 20;
const json = JSON.stringify({veri: 'x'.repeat(MiB - 11)});
const bayt = new Uint8Array(MiB);
for (let i = 0; i < MiB; i++) bayt[i] = (i * 7 + 3) & 255;
const dosya = new File([bayt], 'olc.bin', {type: 'application/octet-stream'});
const fd = new FormData(); fd.append('dosya', dosya);
const cerceve = document.createElement('iframe');
document.body.appendChild(cerceve);
const yerli = cerceve.contentWindow.fetch.bind(cerceve.contentWindow);
const U = 'velmora://localhost/olc';
const durumlar = {
  'JSON 1 MiB': [(f) => f(U, {method: 'POST', body: json, headers: {'content-type': 'application/json'}}),
                 (f) => f(U, {method: 'POST', body: json, headers: {'content-type': 'application/json'}})],
  'File 1 MiB': [(f) => f(U, {method: 'POST', body: dosya}), (f) => f(U, {method: 'POST', body: bayt})],
  'FormData 1 MiB file': [(f) => f(U, {method: 'POST', body: fd}), (f) => f(U, {method: 'POST', body: bayt})],
};
const sure = async (is) => {
  const t = performance.now();
  const r = await is();
  if (Number(await r.text()) < MiB) throw new Error('kısa gövde');
  return performance.now() - t;
};
const ozet = (a) => { a.sort((x, y) => x - y); return {min: a[0], medyan: a[a.length >> 1]}; };
(async () => {
  const sonuc = {yerli: Function.prototype.toString.call(cerceve.contentWindow.fetch).includes('[native code]')};
  for (const [ad, [bizim, cplak]] of Object.entries(durumlar)) {
    const b = [], c = [];
    for (let i = 0; i < 3; i++) { await sure(() => bizim(fetch)); await sure(() => cplak(yerli)); }
    for (let i = 0; i < TUR; i++) {
      if (i % 2) { b.push(await sure(() => bizim(fetch))); c.push(await sure(() => cplak(yerli))); }
      else { c.push(await sure(() => cplak(yerli))); b.push(await sure(() => bizim(fetch))); }
    }
    sonuc[ad] = {betik: ozet(b), ciplak: ozet(c)};
  }
  bildir('olcum', JSON.stringify(sonuc));
})().catch((e) => bildir('olcum', JSON.stringify({hata: String(e)})));
</script>)JS");
  o.baslat([](kabuk::GtkKabuk& k) { return ana_pencereyi_ac(k, "0.5.0"); });
  auto r = o.sonuc("olcum", std::chrono::minutes(10));
  if (!r) {
    std::cerr << "ölçüm gelmedi\n";
    return 1;
  }
  auto j = nlohmann::json::parse(*r);
  if (j.contains("hata") || !j["yerli"].get<bool>()) {
    std::cerr << *r << "\n";
    return 1;
  }
  std::printf("%-22s %22s %22s\n", "POST (ms)", "page script min / med", "bare min / med");
  for (const auto& [ad, d] : j.items()) {
    if (ad == "yerli") continue;
    std::printf("%-22s %10.2f / %9.2f %10.2f / %9.2f\n", ad.c_str(),
                d["betik"]["min"].get<double>(), d["betik"]["medyan"].get<double>(),
                d["ciplak"]["min"].get<double>(), d["ciplak"]["medyan"].get<double>());
  }
  std::printf("%d interleaved runs each\n", tur);
  return 0;
}
