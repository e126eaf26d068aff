// Host side of the Windows tests that need Linux programs (node, bash,
// minisign): a Windows process under wine cannot start one and read its
// output, so it asks this service over loopback. One JSON object per line,
// one answer per request:
//   {"calistir": [argv], "ortam": {..}, "sure": s}
//       -> {"kod": n, "cikti": "..", "hata": ".."}    kod -1: killed after s seconds
//   {"baslat": [argv], "ortam": {..}, "hazir": "text"}
//       -> {"id": n, "cikti": ".."}                    stdout up to the line starting with text
//   {"durdur": id} -> {"kod": n}
// Programs started with "baslat" belong to their connection and are killed
// when it closes, so a test that dies leaves nothing running. It runs what
// it is asked to, so only its own user may ask: every request carries
// "anahtar", the random key in the port file (mode 0600); a request
// without it ends the connection.
//   node tests/ev/yardimci.js PORT_FILE   writes "port=N" and "anahtar=HEX"
'use strict';
const net = require('net');
const fs = require('fs');
const { spawn } = require('child_process');
const crypto = require('crypto');

const SINIR = 16 * 1024 * 1024;  // a request or an output larger than this is refused
const ANAHTAR = crypto.randomBytes(32).toString('hex');

function ortamla(ek) {
  return Object.assign({}, process.env, ek || {});
}

function calistir(istek, cevapla) {
  const [dosya, ...arg] = istek.calistir;
  const c = spawn(dosya, arg, { env: ortamla(istek.ortam), stdio: ['ignore', 'pipe', 'pipe'] });
  const cikti = [], hata = [];
  c.stdout.on('data', (d) => cikti.push(d));
  c.stderr.on('data', (d) => hata.push(d));
  let oldu = false;
  const zaman = setTimeout(() => { oldu = true; c.kill('SIGKILL'); }, (istek.sure || 600) * 1000);
  c.on('error', () => {});
  c.on('close', (kod) => {
    clearTimeout(zaman);
    cevapla({
      kod: oldu || kod === null ? -1 : kod < 0 ? 127 : kod,  // 127: not found, as a shell says
      cikti: Buffer.concat(cikti).toString('utf8'),
      hata: Buffer.concat(hata).toString('utf8'),
    });
  });
}

function hizmet(soket) {
  const cocuklar = new Map();
  let sonraki = 1, tampon = '';
  const cevapla = (nesne) => soket.write(JSON.stringify(nesne) + '\n');

  const isle = (istek) => {
    if (Array.isArray(istek.calistir) && istek.calistir.length > 0) return calistir(istek, cevapla);
    if (Array.isArray(istek.baslat) && istek.baslat.length > 0) {
      const [dosya, ...arg] = istek.baslat;
      // stdin stays open: a program that ends when its parent goes (EOF) keeps running.
      const c = spawn(dosya, arg, { env: ortamla(istek.ortam), stdio: ['pipe', 'pipe', 'ignore'] });
      const id = sonraki++;
      cocuklar.set(id, c);
      let okunan = '', bitti = false;
      const sonuc = (nesne) => { if (!bitti) { bitti = true; cevapla(nesne); } };
      c.on('error', (e) => sonuc({ hata: String(e) }));
      c.on('exit', () => sonuc({ hata: 'program hazır olmadan çıktı', cikti: okunan }));
      c.stdout.on('data', (d) => {
        if (bitti) return;
        okunan += d.toString('utf8');
        const satirlar = okunan.split('\n');
        const i = satirlar.slice(0, -1).findIndex((s) => s.startsWith(istek.hazir || ''));
        if (i >= 0) sonuc({ id, cikti: satirlar.slice(0, i + 1).join('\n') + '\n' });
      });
      return;
    }
    if (typeof istek.durdur === 'number') {
      const c = cocuklar.get(istek.durdur);
      if (!c) return cevapla({ hata: 'böyle bir program yok' });
      cocuklar.delete(istek.durdur);
      if (c.exitCode !== null || c.signalCode !== null) return cevapla({ kod: c.exitCode ?? -1 });
      c.once('exit', (kod) => cevapla({ kod: kod ?? -1 }));
      c.kill('SIGTERM');
      return;
    }
    cevapla({ hata: 'bilinmeyen istek' });
  };

  soket.on('data', (d) => {
    tampon += d.toString('utf8');
    if (tampon.length > SINIR) return soket.destroy();
    let n;
    while ((n = tampon.indexOf('\n')) >= 0) {
      const satir = tampon.slice(0, n);
      tampon = tampon.slice(n + 1);
      let istek;
      try { istek = JSON.parse(satir); } catch (e) { return soket.destroy(); }
      const anahtar = Buffer.from(String(istek && istek.anahtar));
      if (anahtar.length !== ANAHTAR.length || !crypto.timingSafeEqual(anahtar, Buffer.from(ANAHTAR))) {
        return soket.destroy();
      }
      isle(istek);
    }
  });
  const temizle = () => { for (const c of cocuklar.values()) c.kill('SIGKILL'); cocuklar.clear(); };
  soket.on('close', temizle);
  soket.on('error', temizle);
}

const sunucu = net.createServer(hizmet);
sunucu.listen(0, '127.0.0.1', () => {
  fs.writeFileSync(process.argv[2] + '.yaziliyor',
    'port=' + sunucu.address().port + '\nanahtar=' + ANAHTAR + '\n', { mode: 0o600 });
  fs.renameSync(process.argv[2] + '.yaziliyor', process.argv[2]);
});
