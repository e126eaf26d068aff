// Added at document start to every frame. On the program's own origin
// (passed in: velmora://localhost where the web view serves the program's
// scheme itself, http://velmora.localhost where it intercepts that host) it
// does what the web view does not do for intercepted requests:
// - document.cookie reads and writes the shell's cookie store (a
//   synchronous request to <origin>/__kabuk/cerez);
// - bodies holding a Blob, a File or FormData, which the web view cannot
//   hand to the shell, are encoded into plain bytes first (fetch, XHR,
//   Request objects, and the same inside dedicated workers);
// - an answer the shell reached by following redirects gets its final
//   address (response.url, response.redirected, xhr.responseURL);
//   redirect: "manual" and "error" are honoured;
// - a multipart form submission is encoded the same way and handed to the
//   shell (/__kabuk/gonder), which attaches it to the navigation that follows
//   (in the form's own frame, or in its target window or frame);
// - sendBeacon with such data goes out as an equivalent fetch.
// One function expression; the program calls it with the origin
// (sayfa_yamasi.cpp embeds it at build time).
((KOK_ADRESI) => {
  'use strict';

  // Installs the body encoder and the redirect results into a global: the
  // page's window, or a worker, where the script runs from a blob address
  // and `taban` is the address of the worker's own script. `KOK` is the
  // program's origin. Self-contained, because a worker gets it as text.
  function kur(taban, KOK) {
    'use strict';
    const g = self;
    if (g.__velmoraKodlayici) return null;
    Object.defineProperty(g, '__velmoraKodlayici', {value: true});
    // Set by the shell on an answer it reached through redirects; any such
    // header from the server is dropped by the shell.
    const SON_ADRES = 'x-velmora-son-adres';
    // Tells the shell to hand a redirect back instead of following it.
    const YONLENDIRME = 'x-velmora-yonlendirme';
    const YONLENDIREN = new Set([301, 302, 303, 307, 308]);
    const asilFetch = g.fetch;
    const AsilRequest = g.Request;
    const XP = XMLHttpRequest.prototype;
    const asilAc = XP.open, asilGonder = XP.send, asilBaslik = XP.setRequestHeader;
    const asilYanitBasligi = XP.getResponseHeader, asilYanitBasliklari = XP.getAllResponseHeaders;
    const asilYanitAdresi = Object.getOwnPropertyDescriptor(XP, 'responseURL').get;
    const asilKlon = Response.prototype.clone;
    const asilIstekKlonu = AsilRequest.prototype.clone;
    const adres = (u) => new URL(u, taban || location.href).href;
    const bizim = (u) => {
      try { const a = new URL(u, taban || location.href); return a.protocol + '//' + a.host === KOK; }
      catch (e) { return false; }
    };
    const kodlanacak = (v) => v instanceof Blob || v instanceof FormData ||
        (typeof ReadableStream !== 'undefined' && v instanceof ReadableStream);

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
    const kodla = (v) => {
      if (v instanceof FormData) {
        const [p, tur] = cokParcali(v, blobOku);
        return Promise.all(p).then((q) => [birlestir(q), tur]);
      }
      if (v instanceof Blob) return blobOku(v).then((b) => [b, v.type || null]);
      const r = new AsilRequest(KOK + '/', {method: 'POST', body: v, duplex: 'half'});
      return r.arrayBuffer().then((b) => [new Uint8Array(b), r.headers.get('content-type')]);
    };
    const esKodla = (v) => {
      if (v instanceof FormData) {
        const [p, tur] = cokParcali(v, esBlob);
        return [birlestir(p), tur];
      }
      return [esBlob(v), v.type || null];
    };

    // Request objects remember a body the web view could not read back.
    const govdeler = new WeakMap();
    const govdesi = (girdi, ayar) => {
      if (ayar && ayar.body !== undefined) return ayar.body;
      return girdi instanceof AsilRequest ? govdeler.get(girdi) : undefined;
    };
    function Request(girdi) {
      if (!new.target) throw new TypeError("Request constructor cannot be called as a function.");
      const ayar = arguments[1];
      const argumanlar = [...arguments];
      if (taban && (typeof girdi === 'string' || girdi instanceof URL)) argumanlar[0] = adres(girdi);
      const r = Reflect.construct(AsilRequest, argumanlar, new.target || AsilRequest);
      const v = govdesi(girdi, ayar);
      if (v != null && kodlanacak(v)) govdeler.set(r, v);
      return r;
    }
    Request.prototype = AsilRequest.prototype;
    Object.defineProperty(AsilRequest.prototype, 'constructor', {value: Request, writable: true, configurable: true});
    AsilRequest.prototype.clone = function () {
      const k = asilIstekKlonu.call(this);
      if (govdeler.has(this)) govdeler.set(k, govdeler.get(this));
      return k;
    };
    g.Request = Request;

    // An answer reached through redirects shows its final address, as in a browser.
    const yonlendirilmis = (y, son) => {
      const basliklar = new Headers(y.headers);
      basliklar.delete(SON_ADRES);
      return Object.defineProperties(y, {
        url: {value: son, configurable: true},
        redirected: {value: true, configurable: true},
        headers: {value: basliklar, configurable: true},
        clone: {value() { return yonlendirilmis(asilKlon.call(this), son); }, configurable: true},
      });
    };
    // What a browser gives for redirect: "manual".
    const opak = (u) => Object.defineProperties(Response.error(), {
      type: {value: 'opaqueredirect', configurable: true},
      url: {value: u.split('#')[0], configurable: true},
    });
    const sonuc = (yonlendirme) => (y) => {
      if (y.type === 'opaqueredirect') return y;
      if (yonlendirme !== 'follow' && YONLENDIREN.has(y.status) && y.headers.has('location')) {
        if (yonlendirme === 'error') throw new TypeError('redirect not allowed');
        return opak(y.url);
      }
      const son = y.headers.get(SON_ADRES);
      return son === null ? y : yonlendirilmis(y, son);
    };

    g.fetch = function (girdi, ayar) {
      let u, yontem, yonlendirme;
      try {
        const istek = girdi instanceof AsilRequest ? girdi : null;
        u = istek ? istek.url : adres(girdi);
        yontem = String((ayar && ayar.method) || (istek ? istek.method : 'GET')).toUpperCase();
        yonlendirme = (ayar && ayar.redirect) || (istek ? istek.redirect : 'follow');
      } catch (e) { return asilFetch.apply(this, arguments); }
      if (!bizim(u)) return asilFetch.apply(this, arguments);
      if (typeof girdi === 'string' || girdi instanceof URL) girdi = u;
      const v = yontem === 'GET' || yontem === 'HEAD' ? undefined : govdesi(girdi, ayar);
      const kodlanir = v != null && kodlanacak(v);
      // The common case (no body, or a string, bytes, URLSearchParams) goes
      // straight to the web view: no copy of the body here.
      if (!kodlanir && yonlendirme === 'follow') {
        return asilFetch.call(g, girdi, ayar).then(sonuc(yonlendirme));
      }
      let r;
      try { r = new AsilRequest(girdi, ayar); } catch (e) { return asilFetch.apply(this, arguments); }
      const basliklar = new Headers(r.headers);
      if (yonlendirme !== 'follow') basliklar.set(YONLENDIRME, 'elle');
      if (!kodlanir) return asilFetch.call(g, new AsilRequest(r, {headers: basliklar})).then(sonuc(yonlendirme));
      return kodla(v).then(([bayt, tur]) => {
        if (v instanceof FormData) basliklar.set('content-type', tur);
        return asilFetch.call(g, r.url, {
          method: r.method, headers: basliklar, body: bayt, mode: r.mode, credentials: r.credentials,
          cache: r.cache, redirect: r.redirect, referrer: r.referrer, referrerPolicy: r.referrerPolicy,
          integrity: r.integrity, signal: r.signal,
        });
      }).then(sonuc(yonlendirme));
    };

    const xhr = new WeakMap();
    XP.open = function (yontem, a, eszamansiz) {
      const bz = bizim(a);
      xhr.set(this, {bizim: bz, eszamanli: arguments.length > 2 && !eszamansiz, tur: false});
      if (taban && bz) { const argumanlar = [...arguments]; argumanlar[1] = adres(a); return asilAc.apply(this, argumanlar); }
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
    const sonAdres = (x) => {
      const b = xhr.get(x);
      return b && b.bizim ? asilYanitBasligi.call(x, SON_ADRES) : null;
    };
    Object.defineProperty(XP, 'responseURL', {
      configurable: true, enumerable: true,
      get() { const s = sonAdres(this); return s !== null ? s : asilYanitAdresi.call(this); },
    });
    XP.getResponseHeader = function (ad) {
      if (String(ad).toLowerCase() === SON_ADRES) return null;
      return asilYanitBasligi.apply(this, arguments);
    };
    XP.getAllResponseHeaders = function () {
      const s = asilYanitBasliklari.call(this);
      if (sonAdres(this) === null) return s;
      return s.split('\r\n').filter((l) => l.toLowerCase().indexOf(SON_ADRES + ':') !== 0).join('\r\n');
    };

    if (taban && typeof g.importScripts === 'function') {
      // The worker's own base is its blob address; its scripts are relative
      // to the address it was started with.
      const asilIthal = g.importScripts;
      g.importScripts = function (...a) { return asilIthal.apply(this, a.map((x) => adres(x))); };
    }

    // A dedicated worker on our scheme starts from a blob that installs this
    // same code first, then loads the worker's own script (a module worker
    // through an import, which runs after it). A classic worker loads it
    // before its first message can be handled; a module worker's import is
    // awaited, and messages that come meanwhile are held (first listener,
    // nothing else sees them) and dispatched again in order once the script
    // has run, with their ports, as a browser hands them to a module worker
    // whose script has run.
    if (typeof g.Worker === 'function') {
      const AsilWorker = g.Worker;
      const kaynak = '(' + kur.toString() + ')';
      const Worker = function Worker(betik) {
        let a;
        try { a = adres(betik); } catch (e) { a = null; }
        if (!new.target || a === null || !bizim(a)) {
          return Reflect.construct(AsilWorker, arguments, new.target || AsilWorker);
        }
        const secenek = arguments[1];
        const modul = secenek != null && secenek.type === 'module';
        const j = JSON.stringify(a);
        const tut = 'const tutulan = [];\n' +
          'const tut = (e) => { e.stopImmediatePropagation(); tutulan.push(e); };\n' +
          'self.addEventListener(\'message\', tut);\n' +
          'try { await import(' + j + '); } finally {\n' +
          '  self.removeEventListener(\'message\', tut);\n' +
          '  for (const e of tutulan) self.dispatchEvent(new MessageEvent(\'message\', {data: e.data, ' +
          'origin: e.origin, lastEventId: e.lastEventId, source: e.source, ports: [...e.ports]}));\n' +
          '}\n';
        const metin = kaynak + '(' + j + ', ' + JSON.stringify(KOK) + ');\n' + (modul ? tut : 'importScripts(' + j + ');\n');
        const blob = URL.createObjectURL(new Blob([metin], {type: 'text/javascript'}));
        const argumanlar = [...arguments];
        argumanlar[0] = blob;
        return Reflect.construct(AsilWorker, argumanlar, new.target);
      };
      Worker.prototype = AsilWorker.prototype;
      Object.defineProperty(AsilWorker.prototype, 'constructor', {value: Worker, writable: true, configurable: true});
      g.Worker = Worker;
    }
    return {KOK, asilFetch, asilAc, asilGonder, bizim, kodla, kodlanacak};
  }

  const kok = new URL(KOK_ADRESI);
  if (location.protocol !== kok.protocol || window.__velmoraKabuk) return;
  Object.defineProperty(window, '__velmoraKabuk', {value: true});
  const {KOK, asilFetch, asilAc, asilGonder, bizim, kodla, kodlanacak} = kur(null, KOK_ADRESI);
  const asilSubmit = HTMLFormElement.prototype.submit;

  if (location.host === kok.host) {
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
})
