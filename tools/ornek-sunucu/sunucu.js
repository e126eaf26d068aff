#!/usr/bin/env node
// A small stand-in for the Velmora web application, for the tests and for
// README's run command. Node's built-in modules only.
//
//   node sunucu.js [--port N] [--test] [--tls-anahtar K --tls-sertifika S]
//                  [--veri DOSYA]      (sessions and orders survive a restart)
//                  [--yayin KLASOR]
//                  [--ebeveyn-stdin]   (exit when stdin closes)
//
// Listens on 127.0.0.1 (port 0: any free port) and prints "port=N" (and
// "tls=N" for the HTTPS listener, HTTP/2 with HTTP/1.1 fallback), then
// "hazir". --test adds the fault routes under /test/. --yayin serves a
// folder written by scripts/yayinla.sh under /api/indir/: the update feed
// /api/indir/guncelleme answers its guncelleme.json (204 without one).
'use strict';

const http = require('http');
const http2 = require('http2');
const zlib = require('zlib');
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

const args = process.argv.slice(2);
function arg(ad, varsayilan) {
  const i = args.indexOf(ad);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : varsayilan;
}
const PORT = Number(arg('--port', '0'));
const TEST = args.includes('--test');
const TLS_ANAHTAR = arg('--tls-anahtar', null);
const TLS_SERTIFIKA = arg('--tls-sertifika', null);
const VERI = arg('--veri', null);
const YAYIN = arg('--yayin', null);

// ---------------------------------------------------------------- state
const oturumlar = new Map();  // token -> user name
const sayac = new Map();      // path -> requests seen
let baglantilar = 0;          // connections accepted (both listeners)
const siparisler = [];
// idempotency-key of an order, per user -> the first answer {durum, govde}.
const anahtarlar = new Map();

// With --veri, what a real server keeps in its database is kept in a file,
// so a stopped and restarted server still knows its sessions and orders.
function veriYukle() {
  if (!VERI || !fs.existsSync(VERI)) return;
  const v = JSON.parse(fs.readFileSync(VERI, 'utf8'));
  for (const [t, k] of v.oturumlar || []) oturumlar.set(t, k);
  for (const s of v.siparisler || []) siparisler.push(s);
  for (const [a, c] of v.anahtarlar || []) anahtarlar.set(a, c);
}
function veriKaydet() {
  if (!VERI) return;
  const gecici = VERI + '.yeni';
  fs.writeFileSync(gecici, JSON.stringify({
    oturumlar: [...oturumlar], siparisler, anahtarlar: [...anahtarlar],
  }));
  fs.renameSync(gecici, VERI);
}
veriYukle();

// Test mode: requests under /test/kaydet are recorded; the next `kez`
// answers of /test/kaydet can be set, and the next `kez` orders can be cut
// off after they are saved (the answer never leaves). A repeat of a cut
// order's key is cut too, until the next /test/siparis-kes: a client may
// resend at once on a fresh connection, and that must not get through.
const kayitlar = [];
let kaydetAyari = null;   // {durum, govde, kez}
let siparisKes = 0;
const kesilenler = new Set();
// Keys of /test/baglantiyi-kopar already done: a client may send the same
// request again on a new connection, which must then live.
const koparanlar = new Set();

const URUNLER = [
  { id: 1, ad: 'Çay', fiyat: 15 },
  { id: 2, ad: 'Türk kahvesi', fiyat: 40 },
  { id: 3, ad: 'Simit', fiyat: 20 },
  { id: 4, ad: 'Su', fiyat: 10 },
  { id: 5, ad: 'Tost', fiyat: 60 },
];

// ---------------------------------------------------------------- helpers
function cerezler(req) {
  const c = {};
  for (const parca of String(req.headers.cookie || '').split(';')) {
    const i = parca.indexOf('=');
    if (i > 0) c[parca.slice(0, i).trim()] = parca.slice(i + 1).trim();
  }
  return c;
}

function kullanici(req) {
  const t = cerezler(req).is_takibi_session;
  return t && oturumlar.has(t) ? oturumlar.get(t) : null;
}

function h2mi(req) {
  return req.httpVersionMajor === 2;
}

function taban(req) {
  const host = req.headers.host || req.headers[':authority'] || '127.0.0.1';
  return (req.socket.encrypted ? 'https://' : 'http://') + host;
}

function gonder(res, durum, basliklar, govde) {
  res.writeHead(durum, basliklar);
  res.end(govde);
}

function json(res, durum, nesne, ek = {}) {
  gonder(res, durum, { 'content-type': 'application/json; charset=utf-8', ...ek }, JSON.stringify(nesne));
}

function govdeyiOku(req) {
  return new Promise((coz) => {
    const parcalar = [];
    let boy = 0;
    req.on('data', (p) => {
      boy += p.length;
      if (boy <= 1 << 20) parcalar.push(p);
    });
    req.on('end', () => coz(Buffer.concat(parcalar)));
    req.on('error', () => coz(Buffer.alloc(0)));
  });
}

// Cuts the connection in the middle of a body: RST on HTTP/1.1, a stream
// reset on HTTP/2 (the session itself stays).
function kes(req, res) {
  if (h2mi(req)) {
    req.stream.close(http2.constants.NGHTTP2_INTERNAL_ERROR);
  } else {
    // A TLS socket cannot send the RST itself (node throws): its TCP
    // socket does, and the TLS one is then destroyed.
    const s = req.socket;
    try {
      (s.encrypted && s._parent ? s._parent : s).resetAndDestroy();
    } catch (e) {
      // no RST to be had here: a plain close still cuts the answer off
    }
    s.destroy();
  }
}

// ---------------------------------------------------------------- pages
function sayfa(baslik, kul, icerik) {
  return `<!doctype html>
<html lang="tr">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>${baslik} · Velmora</title>
<link rel="stylesheet" href="/_next/static/css/uygulama.css">
<script src="/_next/static/chunks/uygulama.js" defer></script>
</head>
<body>
<header>
  <strong>Velmora</strong>
  <nav><a href="/dashboard">Panel</a> <a href="/market">Market kasası</a> <a href="/kiosk">Kafe kasası</a></nav>
  <span class="baglanti" id="baglanti"></span>
  <span class="kim">${kul ? 'Kullanıcı: ' + kul + ' · <a href="/logout">Çıkış</a>' : ''}</span>
</header>
<main>
<h1>${baslik}</h1>
${icerik}
<p class="durum" id="durum"></p>
</main>
</body>
</html>
`;
}

const GIRIS = `<form method="post" action="/login">
  <label>Kullanıcı <input name="kullanici" value="kasiyer" autocomplete="username"></label>
  <label>Şifre <input name="sifre" type="password" value="1234" autocomplete="current-password"></label>
  <button>Giriş</button>
</form>
<p>Örnek uygulama: her kullanıcı adı ve şifre kabul edilir.</p>`;

const KASA = `<ul id="urunler" class="urunler"><li>Ürünler yükleniyor…</li></ul>
<p>Sepet: <span id="sepet">0</span> TL <button id="ode">Ödeme al</button></p>
<section id="kuyruk" class="kuyruk" hidden>
  <h2>Gönderilmeyi bekleyen satışlar</h2>
  <p id="kuyruk-ozet"></p>
  <ul id="reddedilen"></ul>
</section>`;

const PANEL = `<p>Bugünkü satışlar aşağıda. Kasa ekranları internetsiz de açılır.</p>
<ul id="siparisler"><li>Yükleniyor…</li></ul>`;

const CSS = `body{font:15px/1.5 system-ui,sans-serif;margin:0;background:#f6f7f9;color:#111827}
header{display:flex;gap:16px;align-items:center;padding:12px 20px;background:#fff;border-bottom:1px solid #e5e7eb}
nav a{margin-right:12px}main{padding:20px;max-width:48rem}
.urunler{display:grid;grid-template-columns:repeat(auto-fill,minmax(9rem,1fr));gap:10px;list-style:none;padding:0}
.urunler button{width:100%;padding:14px;border-radius:12px;border:1px solid #e5e7eb;background:#fff;cursor:pointer}
.durum{color:#6b7280}.kim{margin-left:auto;color:#6b7280}
.baglanti{margin-left:auto;color:#b91c1c;font-weight:700}.baglanti:empty{display:none}
.kuyruk{margin-top:20px;padding:12px 16px;border:1px solid #e5e7eb;border-radius:12px;background:#fff}
.kuyruk h2{font-size:16px;margin:0 0 6px}
`;

const JS = `(function () {
  function yaz(id, html) { var e = document.getElementById(id); if (e) e.innerHTML = html; }
  function kac(s) {
    return String(s).replace(/[&<>"]/g, function (c) { return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c]; });
  }
  var sepet = 0;
  // In the desktop program navigator.onLine follows whether the server answers.
  function baglanti() { yaz('baglanti', navigator.onLine ? '' : 'Çevrimdışı'); }
  window.addEventListener('online', baglanti);
  window.addEventListener('offline', baglanti);
  baglanti();
  // The desktop program's outbox: sales taken while the server was away.
  // Elsewhere /__masaustu/kuyruk is no JSON of ours and nothing is shown.
  function kuyrukGoster() {
    if (!document.getElementById('kuyruk')) return;
    fetch('/__masaustu/kuyruk').then(function (r) { return r.ok ? r.json() : null; }).then(function (k) {
      if (!k || typeof k.bekleyen !== 'number') return;
      document.getElementById('kuyruk').hidden = !(k.bekleyen || k.reddedilen.length);
      yaz('kuyruk-ozet', k.bekleyen
        ? k.bekleyen + ' satış internet gelince gönderilecek.' + (k.sonHata ? ' Son deneme: ' + kac(k.sonHata) : '')
        : 'Bekleyen satış yok.');
      yaz('reddedilen', k.reddedilen.map(function (x) {
        return '<li>Sunucu kabul etmedi (' + x.durum + '): ' + kac(x.govde) + ' <button data-id="' + kac(x.id) + '">Tamam</button></li>';
      }).join(''));
      document.querySelectorAll('#reddedilen button').forEach(function (b) {
        b.onclick = function () {
          fetch('/__masaustu/kuyruk/reddedilen/' + b.dataset.id, { method: 'DELETE' }).then(kuyrukGoster);
        };
      });
    }).catch(function () {});
  }
  window.addEventListener('velmora-kuyruk', kuyrukGoster);
  kuyrukGoster();
  fetch('/api/urunler').then(function (r) {
    var zaman = r.headers.get('x-velmora-onbellek');
    if (zaman) yaz('durum', 'İnternet yok: ' + zaman + ' tarihli kayıt gösteriliyor.');
    return r.json();
  }).then(function (urunler) {
    if (!Array.isArray(urunler)) return;
    yaz('urunler', urunler.map(function (u) {
      return '<li><button data-fiyat="' + u.fiyat + '">' + u.ad + '<br>' + u.fiyat + ' TL</button></li>';
    }).join(''));
    document.querySelectorAll('#urunler button').forEach(function (b) {
      b.onclick = function () { sepet += Number(b.dataset.fiyat); yaz('sepet', String(sepet)); };
    });
  }).catch(function () { yaz('urunler', '<li>Ürünler alınamadı.</li>'); });
  var ode = document.getElementById('ode');
  if (ode) ode.onclick = function () {
    // x-velmora-kuyruk: the desktop program keeps the sale when the server
    // cannot be reached (202) and sends it later, exactly once.
    fetch('/api/siparis', { method: 'POST', headers: { 'content-type': 'application/json', 'x-velmora-kuyruk': '1' },
      body: JSON.stringify({ tutar: sepet }) }).then(function (r) {
      yaz('durum', r.status === 202 ? 'İnternet yok: satış kuyruğa alındı, internet gelince gönderilecek.'
        : r.ok ? 'Sipariş kaydedildi.' : 'Sipariş kaydedilemedi (' + r.status + ').');
      if (r.ok) { sepet = 0; yaz('sepet', '0'); }
    });
  };
  function siparisler() {
    fetch('/api/siparisler').then(function (r) { return r.json(); }).then(function (s) {
      if (!Array.isArray(s)) { yaz('siparisler', '<li>' + (s.error || 'Veri yok') + '</li>'); return; }
      yaz('siparisler', s.length ? s.map(function (x) { return '<li>#' + x.id + ': ' + x.tutar + ' TL (' + kac(x.kullanici) + ')</li>'; }).join('') : '<li>Henüz sipariş yok.</li>');
    }).catch(function () {});
  }
  if (document.getElementById('siparisler')) {
    siparisler();
    // A sale from the outbox arrived: the list is out of date.
    window.addEventListener('velmora-kuyruk', function (e) { if (e.detail && e.detail.durum === 'gonderildi') siparisler(); });
  }
})();
`;

// ---------------------------------------------------------------- routes
// A release folder: only plain file names in it, never a path.
async function yayin(req, res, yol) {
  let ad = yol.slice('/api/indir/'.length);
  if (ad === 'guncelleme') ad = 'guncelleme.json';
  if (!/^[A-Za-z0-9_][A-Za-z0-9._+-]*$/.test(ad)) return gonder(res, 404, { 'content-type': 'text/plain' }, 'bulunamadı');
  let veri;
  try {
    veri = await fs.promises.readFile(path.join(YAYIN, ad));
  } catch (_) {
    if (ad === 'guncelleme.json') return gonder(res, 204, {}, '');
    return gonder(res, 404, { 'content-type': 'text/plain' }, 'bulunamadı');
  }
  const tur = ad.endsWith('.json') ? 'application/json; charset=utf-8'
    : ad.endsWith('.deb') ? 'application/vnd.debian.binary-package' : 'application/octet-stream';
  return gonder(res, 200, { 'content-type': tur, 'content-length': String(veri.length) }, veri);
}

async function uygulama(req, res, url) {
  const yol = url.pathname;
  const kul = kullanici(req);

  if (YAYIN && yol.startsWith('/api/indir/') && req.method === 'GET') return yayin(req, res, yol);

  if (yol === '/') return gonder(res, 302, { location: taban(req) + (kul ? '/dashboard' : '/login') }, '');

  if (yol === '/login' && req.method === 'GET') {
    if (kul) return gonder(res, 302, { location: '/dashboard' }, '');
    return gonder(res, 200, { 'content-type': 'text/html; charset=utf-8' }, sayfa('Giriş', null, GIRIS));
  }
  if (yol === '/login' && req.method === 'POST') {
    const form = new URLSearchParams((await govdeyiOku(req)).toString());
    const ad = form.get('kullanici') || 'kasiyer';
    const token = crypto.randomBytes(18).toString('base64url');
    oturumlar.set(token, ad);
    veriKaydet();
    return gonder(res, 302, {
      location: taban(req) + '/dashboard',
      'set-cookie': [`is_takibi_session=${token}; Path=/; HttpOnly; SameSite=Lax`, 'tema=acik; Path=/; Domain=127.0.0.1; Secure'],
    }, '');
  }
  if (yol === '/logout') {
    const t = cerezler(req).is_takibi_session;
    if (t) oturumlar.delete(t);
    veriKaydet();
    return gonder(res, 302, { location: '/login', 'set-cookie': 'is_takibi_session=; Path=/; Max-Age=0' }, '');
  }

  const SAYFALAR = { '/dashboard': ['Panel', PANEL], '/market': ['Market kasası', KASA], '/kiosk': ['Kafe kasası', KASA] };
  if (SAYFALAR[yol]) {
    if (!kul) return gonder(res, 302, { location: '/login' }, '');
    const [b, i] = SAYFALAR[yol];
    return gonder(res, 200, { 'content-type': 'text/html; charset=utf-8' }, sayfa(b, kul, i));
  }

  if (yol.startsWith('/_next/static/')) {
    const tur = yol.endsWith('.css') ? 'text/css; charset=utf-8' : 'application/javascript; charset=utf-8';
    const govde = yol.endsWith('.css') ? CSS : yol.endsWith('.js') ? JS : `/* ${yol} */\n`;
    return gonder(res, 200, { 'content-type': tur, 'cache-control': 'public, max-age=31536000, immutable' }, govde);
  }

  if (yol === '/api/ping') return json(res, 200, { ok: true });
  if (yol === '/api/auth/ben') return json(res, kul ? 200 : 401, kul ? { kullanici: kul } : { error: 'oturum yok' });
  if (yol.startsWith('/api/')) {
    if (!kul) return json(res, 401, { error: 'oturum yok' });
    if (yol === '/api/urunler') return json(res, 200, URUNLER);
    if (yol === '/api/siparisler') return json(res, 200, siparisler);
    if (yol === '/api/siparis' && req.method === 'POST') {
      // A repeated idempotency-key of the same user gets the first answer
      // again and adds no order: a client that never saw the answer (its
      // connection broke, it crashed) may safely send the same order again.
      const anahtar = req.headers['idempotency-key'];
      const kayitAnahtari = anahtar ? kul + '\n' + anahtar : null;
      const govde = await govdeyiOku(req);
      if (TEST && kayitAnahtari && kesilenler.has(kayitAnahtari)) return kes(req, res);
      if (kayitAnahtari && anahtarlar.has(kayitAnahtari)) {
        const ilk = anahtarlar.get(kayitAnahtari);
        return gonder(res, ilk.durum, { 'content-type': 'application/json; charset=utf-8', 'idempotent-replayed': 'true' }, ilk.govde);
      }
      let tutar = 0;
      try { tutar = Number(JSON.parse(govde.toString()).tutar) || 0; } catch (_) { /* empty order */ }
      const s = { id: siparisler.length + 1, tutar, kullanici: kul };
      siparisler.push(s);
      if (kayitAnahtari) anahtarlar.set(kayitAnahtari, { durum: 201, govde: JSON.stringify(s) });
      veriKaydet();
      if (TEST && siparisKes > 0) {
        siparisKes--;
        if (kayitAnahtari) kesilenler.add(kayitAnahtari);
        return kes(req, res);
      }
      return json(res, 201, s);
    }
    return json(res, 404, { error: 'bulunamadı' });
  }
  return gonder(res, 404, { 'content-type': 'text/plain; charset=utf-8' }, 'bulunamadı');
}

// Fault and inspection routes of the test mode.
async function test(req, res, url) {
  const q = url.searchParams;
  if (url.pathname.startsWith('/test/kaydet/') || url.pathname === '/test/kaydet') {
    // Records the request as the server saw it; answers 201, or `durum`
    // from the query, or the answer set by /test/kaydet-ayari. `cerez`
    // adds a set-cookie to the answer.
    const govde = await govdeyiOku(req);
    const basliklar = [];
    for (let i = 0; i < req.rawHeaders.length; i += 2) {
      const ad = req.rawHeaders[i].toLowerCase();
      if (!ad.startsWith(':')) basliklar.push([ad, req.rawHeaders[i + 1]]);
    }
    kayitlar.push({ yontem: req.method, yol: req.url, basliklar, govde: govde.toString('latin1') });
    let durum = Number(q.get('durum') || 201);
    let cevap = q.get('govde') || '{"ok":true}';
    if (!q.has('durum') && kaydetAyari && kaydetAyari.kez > 0) {
      kaydetAyari.kez--;
      durum = kaydetAyari.durum;
      cevap = kaydetAyari.govde;
    }
    const ek = q.has('cerez') ? { 'set-cookie': q.get('cerez') } : {};
    return gonder(res, durum, { 'content-type': 'text/plain; charset=utf-8', ...ek }, cevap);
  }
  switch (url.pathname) {
    case '/test/yanki': {  // echoes the request as the server saw it
      const govde = await govdeyiOku(req);
      const basliklar = [];
      for (let i = 0; i < req.rawHeaders.length; i += 2) {
        const ad = req.rawHeaders[i].toLowerCase();
        if (!ad.startsWith(':')) basliklar.push([ad, req.rawHeaders[i + 1]]);
      }
      // The origin also as a header, for HEAD requests that get no body.
      return json(res, 200, { yontem: req.method, yol: req.url, basliklar, govde: govde.toString('latin1'), surum: req.httpVersion },
        { 'x-yanki-origin': req.headers.origin || '-' });
    }
    case '/test/yanit': {  // an answer made to order
      const durum = Number(q.get('durum') || 200);
      const basliklar = [];
      if (q.has('tur')) basliklar.push(['content-type', q.get('tur')]);
      for (const h of q.getAll('h')) {
        const i = h.indexOf(':');
        const ad = h.slice(0, i).toLowerCase();
        if (h2mi(req) && ['connection', 'keep-alive', 'transfer-encoding'].includes(ad)) continue;
        basliklar.push([ad, h.slice(i + 1).replaceAll('{taban}', taban(req))]);
      }
      const govde = q.has('boy') ? Buffer.alloc(Number(q.get('boy')), 'a') : Buffer.from(q.get('govde') || '');
      const ms = Number(q.get('ms') || 0);
      if (ms) await new Promise((r) => setTimeout(r, ms));
      // writeHead with a flat list keeps repeats and order.
      const duz = {};
      for (const [ad, d] of basliklar) (duz[ad] = duz[ad] || []).push(d);
      for (const ad of Object.keys(duz)) res.setHeader(ad, duz[ad].length === 1 && ad !== 'set-cookie' ? duz[ad][0] : duz[ad]);
      res.statusCode = durum;
      return res.end(govde);
    }
    case '/test/yavas': {
      await new Promise((r) => setTimeout(r, Number(q.get('ms') || 1000)));
      return gonder(res, 200, { 'content-type': q.get('tur') || 'text/html; charset=utf-8' }, 'yavaş yanıt');
    }
    case '/test/kes': {  // headers, half the body, then the connection breaks
      const boy = Number(q.get('boy') || 1000);
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'content-length': String(boy) });
      res.write(Buffer.alloc(Math.floor(boy / 2), 'x'));
      return setTimeout(() => kes(req, res), 20);
    }
    case '/test/kopar':  // the connection breaks before any answer
      await new Promise((r) => setTimeout(r, 10));
      return kes(req, res);
    case '/test/baglantiyi-kopar': {  // after `ms`, the whole connection goes, with every stream on it
      const anahtar = q.get('anahtar');
      if (anahtar !== null) {
        if (koparanlar.has(anahtar)) return gonder(res, 200, { 'content-type': 'text/plain' }, 'zaten koptu');
        koparanlar.add(anahtar);
      }
      await new Promise((r) => setTimeout(r, Number(q.get('ms') || 30)));
      // The TCP connection under the session is reset (the session's own
      // socket is a guarded proxy; its TLS socket's parent is the TCP one).
      const s = h2mi(req) ? req.stream.session.socket : req.socket;
      try {
        (s.encrypted && s._parent ? s._parent : s).resetAndDestroy();
      } catch (e) {
        if (h2mi(req)) req.stream.session.destroy(); else s.destroy();
      }
      return;
    }
    case '/test/sikistir': {  // gzip, deflate or br, whatever was asked for
      const kod = q.get('kod') || 'gzip';
      const duz = Buffer.from((q.get('govde') || 'sıkıştırılmış gövde ').repeat(Number(q.get('tekrar') || 50)));
      const sik = kod === 'br' ? zlib.brotliCompressSync(duz) : kod === 'deflate' ? zlib.deflateSync(duz) : zlib.gzipSync(duz);
      return gonder(res, 200, { 'content-type': 'text/plain; charset=utf-8', 'content-encoding': kod, 'content-length': String(sik.length) }, sik);
    }
    case '/test/kaydet-ayari':  // the next `kez` answers of /test/kaydet
      kaydetAyari = { durum: Number(q.get('durum') || 201), govde: q.get('govde') || '', kez: Number(q.get('kez') || 1) };
      return json(res, 200, { ok: true });
    case '/test/siparis-kes':  // the next `kez` orders are saved, then cut off
      siparisKes = Number(q.get('kez') || 1);
      kesilenler.clear();
      return json(res, 200, { ok: true });
    case '/test/kayitlar': {  // recorded requests whose path starts with `on`
      const on = q.get('on') || '/test/kaydet';
      return json(res, 200, kayitlar.filter((k) => k.yol.startsWith(on)));
    }
    case '/test/siparisler':
      return json(res, 200, siparisler);
    case '/test/sayac':
      return json(res, 200, { sayi: sayac.get(q.get('yol')) || 0, baglantilar });
    case '/test/oturumlar':
      return json(res, 200, { sayi: oturumlar.size });
  }
  return gonder(res, 404, { 'content-type': 'text/plain' }, 'test yolu yok');
}

async function isle(req, res) {
  let url;
  try {
    url = new URL(req.url, 'http://yerel');
  } catch (_) {
    return gonder(res, 400, {}, '');
  }
  sayac.set(url.pathname, (sayac.get(url.pathname) || 0) + 1);
  try {
    if (TEST && url.pathname.startsWith('/test/')) return await test(req, res, url);
    return await uygulama(req, res, url);
  } catch (e) {
    if (!res.headersSent) gonder(res, 500, { 'content-type': 'text/plain; charset=utf-8' }, 'sunucu hatası');
    else res.destroy();
  }
}

function dinle(sunucu) {
  return new Promise((coz) => sunucu.listen(PORT && !sunucu.tls ? PORT : 0, '127.0.0.1', () => coz(sunucu.address().port)));
}

(async () => {
  const duz = http.createServer({ keepAliveTimeout: 60000 }, isle);
  duz.on('connection', () => { baglantilar++; });
  duz.maxHeadersCount = 0;
  console.log('port=' + (await dinle(duz)));
  if (TLS_ANAHTAR && TLS_SERTIFIKA) {
    const guvenli = http2.createSecureServer({
      key: fs.readFileSync(TLS_ANAHTAR), cert: fs.readFileSync(TLS_SERTIFIKA), allowHTTP1: true,
      // Hundreds of streams at once under a slow test run: node would
      // otherwise refuse new streams once the session holds 10 MB.
      settings: { maxConcurrentStreams: 1000 }, maxSessionMemory: 256,
    }, isle);
    guvenli.tls = true;
    guvenli.on('secureConnection', () => { baglantilar++; });
    console.log('tls=' + (await dinle(guvenli)));
  }
  console.log('hazir');
})();

// Under a test the parent holds our stdin: when it goes away, so do we.
if (args.includes('--ebeveyn-stdin')) {
  process.stdin.on('end', () => process.exit(0));
  process.stdin.on('error', () => process.exit(0));
  process.stdin.resume();
}

process.on('SIGTERM', () => process.exit(0));
process.on('SIGINT', () => process.exit(0));
