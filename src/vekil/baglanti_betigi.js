// Added at the start of every document of the program's scheme: the page's
// view of the connection is the program's online flag (did the last request
// to the server get an answer), not the machine's network.
// - navigator.onLine reads the flag;
// - window.__velmoraBaglanti(v) moves it: on a change the page gets the
//   standard `online` or `offline` event, then `velmora-baglanti` with
//   {cevrimici};
// - the web view's own online and offline events are held back: the capture
//   listener on window runs before the page's own listeners, so stopping the
//   event there hides it from the page; ours pass while `bizden` is set.
// The file is one function expression; the program calls it with the flag's
// value when the document starts (sayfa_kanali.cpp).
((cevrimiciIlk) => {
  'use strict';
  if (location.protocol !== 'velmora:' || window.__velmoraBaglanti) return;
  let cevrimici = cevrimiciIlk === true;
  let bizden = false;
  Object.defineProperty(Navigator.prototype, 'onLine', {
    configurable: true, enumerable: true, get() { return cevrimici; },
  });
  for (const ad of ['online', 'offline']) {
    window.addEventListener(ad, (e) => { if (!bizden) e.stopImmediatePropagation(); }, true);
  }
  Object.defineProperty(window, '__velmoraBaglanti', {value: (v) => {
    v = v === true;
    if (v === cevrimici) return;
    cevrimici = v;
    bizden = true;
    try { window.dispatchEvent(new Event(v ? 'online' : 'offline')); } finally { bizden = false; }
    window.dispatchEvent(new CustomEvent('velmora-baglanti', {detail: {cevrimici: v}}));
  }});
})
