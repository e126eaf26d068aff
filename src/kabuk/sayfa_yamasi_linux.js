// Added at document start to every frame. On the program's scheme it does
// what the web view does not do for a custom scheme:
// - document.cookie reads and writes the shell's cookie store (a
//   synchronous request to velmora://localhost/__kabuk/cerez);
// - bodies holding a Blob, a File or FormData, which the web view cannot
//   hand to the shell, are encoded into plain bytes first (fetch, XHR);
// - a multipart form submission is encoded the same way and handed to the
//   shell (/__kabuk/gonder), which attaches it to the navigation that follows
//   (in the form's own frame, or in its target window or frame);
// - sendBeacon with such data goes out as an equivalent fetch.
// Embedded into the program at build time (sayfa_yamasi_linux.cpp).
(() => {
  'use strict';
  if (location.protocol !== 'velmora:' || window.__velmoraKabuk) return;
  Object.defineProperty(window, '__velmoraKabuk', {value: true});
  const KOK = 'velmora://localhost';
  const asilFetch = window.fetch;
  const XP = XMLHttpRequest.prototype;
  const asilAc = XP.open, asilGonder = XP.send, asilBaslik = XP.setRequestHeader;
  const asilSubmit = HTMLFormElement.prototype.submit;
  const bizim = (u) => {
    try { const a = new URL(u, location.href); return a.protocol === 'velmora:' && a.host === 'localhost'; }
    catch (e) { return false; }
  };
  const kodlanacak = (g) => g instanceof Blob || g instanceof FormData ||
      (typeof ReadableStream !== 'undefined' && g instanceof ReadableStream);

  if (location.host === 'localhost') {
    const cerez = (yontem, govde) => {
      const x = new XMLHttpRequest();
      asilAc.call(x, yontem, KOK + '/__kabuk/cerez?yol=' + encodeURIComponent(location.pathname || '/'), false);
      asilGonder.call(x, govde);
      return x.status === 200 ? x.responseText : '';
    };
    Object.defineProperty(Document.prototype, 'cookie', {
      configurable: true, enumerable: true,
      get() { if (this !== document) return ''; try { return cerez('GET', null); } catch (e) { return ''; } },
      set(v) { if (this !== document) return; try { cerez('POST', String(v)); } catch (e) {} },
    });
  }

  // A Blob read synchronously, for a synchronous XHR.
  const esBlob = (blob) => {
    const u = URL.createObjectURL(blob);
    try {
      const x = new XMLHttpRequest();
      asilAc.call(x, 'GET', u, false);
      x.overrideMimeType('text/plain; charset=x-user-defined');
      asilGonder.call(x);
      const s = x.responseText, a = new Uint8Array(s.length);
      for (let i = 0; i < s.length; i++) a[i] = s.charCodeAt(i) & 0xff;
      return a;
    } finally { URL.revokeObjectURL(u); }
  };
  const blobOku = (b) => b.arrayBuffer().then((x) => new Uint8Array(x));
  const te = new TextEncoder();
  // FormData as multipart parts; `oku` reads a File, at once or as a promise.
  // The web view itself cannot read a FormData that holds a file.
  const cokParcali = (fd, oku) => {
    const sinir = '----VelmoraSinir' + Math.random().toString(16).slice(2) + Math.random().toString(16).slice(2);
    const ad = (s) => String(s).replace(/\n/g, '%0A').replace(/\r/g, '%0D').replace(/"/g, '%22');
    const p = [];
    for (const [n, v] of fd) {
      let bas = '--' + sinir + '\r\nContent-Disposition: form-data; name="' + ad(n) + '"';
      if (v instanceof File) {
        bas += '; filename="' + ad(v.name) + '"\r\nContent-Type: ' + (v.type || 'application/octet-stream') + '\r\n\r\n';
        p.push(te.encode(bas), oku(v), te.encode('\r\n'));
      } else {
        p.push(te.encode(bas + '\r\n\r\n' + String(v).replace(/\r\n|\r|\n/g, '\r\n') + '\r\n'));
      }
    }
    p.push(te.encode('--' + sinir + '--\r\n'));
    return [p, 'multipart/form-data; boundary=' + sinir];
  };
  const birlestir = (p) => {
    const toplam = new Uint8Array(p.reduce((t, x) => t + x.length, 0));
    let i = 0;
    for (const x of p) { toplam.set(x, i); i += x.length; }
    return toplam;
  };
  // Bytes and content type of a body, as the browser itself would encode it.
  const kodla = (g) => {
    if (g instanceof FormData) {
      const [p, tur] = cokParcali(g, blobOku);
      return Promise.all(p).then((q) => [birlestir(q), tur]);
    }
    if (g instanceof Blob) return blobOku(g).then((b) => [b, g.type || null]);
    const r = new Request(KOK + '/', {method: 'POST', body: g, duplex: 'half'});
    return r.arrayBuffer().then((b) => [new Uint8Array(b), r.headers.get('content-type')]);
  };
  const esKodla = (g) => {
    if (g instanceof FormData) {
      const [p, tur] = cokParcali(g, esBlob);
      return [birlestir(p), tur];
    }
    return [esBlob(g), g.type || null];
  };

  window.fetch = function (girdi, ayar) {
    let r;
    try { r = new Request(girdi, ayar); } catch (e) { return asilFetch.apply(this, arguments); }
    if (!bizim(r.url) || r.method === 'GET' || r.method === 'HEAD' || r.body === null) {
      return asilFetch.apply(this, arguments);
    }
    const govde = ayar && ayar.body != null ? ayar.body : null;
    const is = govde !== null ? kodla(govde) : r.arrayBuffer().then((b) => [new Uint8Array(b), null]);
    return is.then(([bayt, tur]) => {
      const basliklar = new Headers(r.headers);
      if (govde instanceof FormData) basliklar.set('content-type', tur);
      return asilFetch.call(window, r.url, {
        method: r.method, headers: basliklar, body: bayt, mode: r.mode, credentials: r.credentials,
        cache: r.cache, redirect: r.redirect, referrer: r.referrer, referrerPolicy: r.referrerPolicy,
        integrity: r.integrity, signal: r.signal,
      });
    });
  };

  const xhr = new WeakMap();
  XP.open = function (yontem, adres, eszamansiz) {
    xhr.set(this, {bizim: bizim(adres), eszamanli: arguments.length > 2 && !eszamansiz, tur: false});
    return asilAc.apply(this, arguments);
  };
  XP.setRequestHeader = function (ad) {
    const b = xhr.get(this);
    if (b && String(ad).toLowerCase() === 'content-type') b.tur = true;
    return asilBaslik.apply(this, arguments);
  };
  XP.send = function (govde) {
    const b = xhr.get(this);
    if (!b || !b.bizim || govde == null || !kodlanacak(govde)) return asilGonder.apply(this, arguments);
    if (b.eszamanli) {
      const [bayt, tur] = esKodla(govde);
      if (!b.tur && tur) asilBaslik.call(this, 'Content-Type', tur);
      return asilGonder.call(this, bayt);
    }
    kodla(govde).then(([bayt, tur]) => {
      try {
        if (!b.tur && tur) asilBaslik.call(this, 'Content-Type', tur);
        asilGonder.call(this, bayt);
      } catch (e) {}
    }, () => {});
  };

  // A multipart POST form: encoded here, sent to the shell, then navigated
  // to in its target; the shell gives that navigation the body.
  const formGonder = (form, gonderen) => {
    const oz = (ad, yedek) => (gonderen && gonderen.hasAttribute('form' + ad.toLowerCase()))
        ? gonderen['form' + ad] : yedek;
    const yontem = oz('Method', form.method), tur = oz('Enctype', form.enctype);
    const hedef = oz('Target', form.target), adres = oz('Action', form.action);
    if (yontem !== 'post' || tur !== 'multipart/form-data' || !bizim(adres)) return false;
    let fd;
    try { fd = gonderen ? new FormData(form, gonderen) : new FormData(form); } catch (e) { fd = new FormData(form); }
    const hedefAdres = new URL(adres, location.href).href;
    kodla(fd).then(([bayt, ct]) => asilFetch.call(window,
        KOK + '/__kabuk/gonder?adres=' + encodeURIComponent(hedefAdres),
        {method: 'POST', headers: {'x-velmora-tur': ct || ''}, body: bayt}))
      .then((r) => {
        if (!r.ok) return;
        if (!hedef || hedef === '_self') location.assign(hedefAdres);
        else window.open(hedefAdres, hedef);
      }, () => {});
    return true;
  };
  if (navigator.sendBeacon) {
    const asilIsaret = navigator.sendBeacon.bind(navigator);
    navigator.sendBeacon = function (adres, veri) {
      if (!bizim(adres) || veri == null || !kodlanacak(veri)) return asilIsaret(adres, veri);
      kodla(veri).then(([bayt, tur]) => asilFetch.call(window, new URL(adres, location.href).href, {
        method: 'POST', body: bayt, keepalive: bayt.length <= 65536, headers: tur ? {'content-type': tur} : {},
      })).catch(() => {});
      return true;
    };
  }
  window.addEventListener('submit', (e) => {
    if (!e.defaultPrevented && e.target instanceof HTMLFormElement && formGonder(e.target, e.submitter)) {
      e.preventDefault();
    }
  });
  HTMLFormElement.prototype.submit = function () {
    if (!formGonder(this, null)) return asilSubmit.call(this);
  };
})();
