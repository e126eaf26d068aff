/*
 * Performs one blocking HTTP GET with libcurl and returns the status code and the whole body,
 * collected in memory or in a temporary file. An Alici carries the state between http_al and its
 * two callbacks: yaz stores the data and keeps the size limit, ilerleme watches for stalled or
 * slow transfers. When a callback stops the transfer it notes why, and http_al looks at these
 * notes before curl's own error. An HTTP error status is not a failure here; the caller judges it.
 */
#include "guncelleme/http_al.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>

#include "temel/curl_tutamak.h"
#include "temel/ozel_dosya.h"
#include "temel/urun.h"

namespace velmora {
namespace {

constexpr long BAGLANTI_SN = 30;

using Saat = std::chrono::steady_clock;

struct DosyaKapatici {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Holds the request by reference, so the request must outlive the transfer. `alinan` counts the
// bytes accepted so far and never exceeds `azami_boyut`.
struct Alici {
  explicit Alici(const HttpAlIstegi& i) : istek(i) {}
  const HttpAlIstegi& istek;
  std::string govde;
  std::unique_ptr<std::FILE, DosyaKapatici> dosya;  // with gecici_dosyaya
  std::size_t alinan = 0;
  // curl reports a refused write the same way whatever the cause, so these flags keep the reasons
  // apart.
  bool tasti = false;
  bool yazilamadi = false;
  // What ended the transfer from the progress callback, for the message.
  std::string durdurma;
  Saat::time_point baslangic = Saat::now();
  Saat::time_point son_ilerleme = baslangic;
  curl_off_t son_alinan = 0;
};

// C callbacks: nothing may be thrown through them.
extern "C" size_t yaz(char* veri, size_t boyut, size_t adet, void* kullanici) {
  auto* a = static_cast<Alici*>(kullanici);
  const size_t n = boyut * adet;
  // Written as a subtraction because `alinan` never exceeds the limit, while a sum could wrap
  // around. With a limit of 1048576 and 1048000 bytes taken, 576 more are accepted and 577 are
  // refused.
  if (n > a->istek.azami_boyut - a->alinan) {
    a->tasti = true;
    // Returning fewer bytes than were offered makes curl abort the transfer.
    return 0;
  }
  if (a->dosya) {
    if (std::fwrite(veri, 1, n, a->dosya.get()) != n) {
      a->yazilamadi = true;
      return 0;
    }
  } else {
    try {
      a->govde.append(veri, n);
    } catch (...) {
      // No flag is set for this case, so it shows as curl's own write error.
      return 0;
    }
  }
  a->alinan += n;
  return n;
}

std::string saniye(std::chrono::milliseconds ms) {
  // Rounds up, so a short limit is not shown as 0 s: 1500 ms gives "2 s", 30000 ms gives "30 s".
  return std::to_string((ms.count() + 999) / 1000) + " s";
}

// curl calls this about once a second even while nothing arrives.
extern "C" int ilerleme(void* kullanici, curl_off_t toplam, curl_off_t simdi, curl_off_t,
                        curl_off_t) {
  auto* a = static_cast<Alici*>(kullanici);
  const auto an = Saat::now();
  // Any new byte restarts the stall clock; the slowness limit below runs on from the start of the
  // transfer regardless.
  if (simdi > a->son_alinan) {
    a->son_alinan = simdi;
    a->son_ilerleme = an;
  } else if (an - a->son_ilerleme >= a->istek.durgunluk) {
    a->durdurma = "no data for " + saniye(a->istek.durgunluk);
    return 1;
  }
  // Zero turns this limit off and would otherwise be a divisor below.
  if (a->istek.asgari_hiz > 0) {
    // curl gives 0 as long as the size is unknown; the largest permitted size then sets the time.
    const auto boy = toplam > 0 ? static_cast<std::size_t>(toplam) : a->istek.azami_boyut;
    // Whole seconds and the remainder are worked out apart to keep the milliseconds. 98304 bytes
    // at 65536 a second give 1000 + 500 ms, added to the base time.
    const auto sinir = a->istek.taban_sure +
                       std::chrono::milliseconds(boy / a->istek.asgari_hiz * 1000 +
                                                 boy % a->istek.asgari_hiz * 1000 /
                                                     a->istek.asgari_hiz);
    if (an - a->baslangic >= sinir) {
      a->durdurma = "not complete within " + saniye(sinir);
      return 1;
    }
  }
  return 0;
}

std::string kullanici_ajani() {
  return std::string("velmora-guncelleyici/") + SURUM;
}

}  // namespace

Sonuc<HttpAlCevabi> http_al(const HttpAlIstegi& istek) {
  curl_hazirla();  // a failure shows as the first handle's failure

  KolayTutamak h(curl_easy_init());
  if (!h) return hata(Hata::Tur::Sistem, "could not create an HTTP request");
  BaslikListesi basliklar;
  if (!basliklar.ekle(("accept: " + istek.kabul).c_str()))
    return hata(Hata::Tur::Sistem, "could not create an HTTP request");

  Alici alici(istek);
  if (istek.gecici_dosyaya) {
    alici.dosya.reset(ozel_gecici_dosya());
    if (!alici.dosya) return hata(Hata::Tur::GirisCikis, "cannot create a temporary file");
  }
  char hata_metni[CURL_ERROR_SIZE] = {};
  const std::string ajan = kullanici_ajani();
  CURL* c = h.get();
  curl_easy_setopt(c, CURLOPT_URL, istek.adres.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, basliklar.ham());
  curl_easy_setopt(c, CURLOPT_USERAGENT, ajan.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // The temporary string is gone after this line; that is enough because libcurl copies string
  // options.
  if (istek.ca_dosyasi) curl_easy_setopt(c, CURLOPT_CAINFO, istek.ca_dosyasi->string().c_str());
  // Keeps curl from using signals for its timeouts, which do not suit a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, BAGLANTI_SN);
  // Zero leaves curl without a total time limit; the progress callback then bounds the transfer.
  if (istek.toplam_sure.count() > 0) {
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(istek.toplam_sure.count()));
  }
  // An announced size over the limit fails before the body is read.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(istek.azami_boyut));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, yaz);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &alici);
  // Progress reporting is off by default. Without this line ilerleme would not be called and
  // neither of its limits would work.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, ilerleme);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &alici);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, hata_metni);

  const CURLcode kod = curl_easy_perform(c);
  // Both ways of exceeding the size end in one message: an announced size is refused by curl, an
  // unannounced one by yaz while data arrives.
  if (alici.tasti || kod == CURLE_FILESIZE_EXCEEDED) {
    return hata(Hata::Tur::Ag,
                "the answer is larger than " + std::to_string(istek.azami_boyut) + " bytes");
  }
  if (kod == CURLE_ABORTED_BY_CALLBACK && !alici.durdurma.empty()) {
    return hata(Hata::Tur::Ag, "the request to " + istek.adres + " failed: " + alici.durdurma);
  }
  if (alici.yazilamadi) return hata(Hata::Tur::GirisCikis, "cannot write the temporary file");
  if (kod != CURLE_OK) {
    // curl does not fill the buffer for every error; the general text for the code stands in when
    // it is empty.
    std::string m = hata_metni[0] ? hata_metni : curl_easy_strerror(kod);
    return hata(Hata::Tur::Ag, "the request to " + istek.adres + " failed: " + m);
  }
  HttpAlCevabi cevap;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &cevap.durum);
  if (alici.dosya) {
    // Read back at its exact size: one allocation, the body held once.
    std::FILE* f = alici.dosya.get();
    try {
      // Sized before reading, so a lack of memory becomes an error result instead of an exception.
      cevap.govde.resize(alici.alinan);
    } catch (...) {
      return hata(Hata::Tur::Sistem, "out of memory for " + std::to_string(alici.alinan) + " bytes");
    }
    // A stream that was written to must be flushed or repositioned before it is read. A short read
    // counts as failure, so a truncated body is not returned.
    if (std::fflush(f) != 0 || std::fseek(f, 0, SEEK_SET) != 0 ||
        std::fread(cevap.govde.data(), 1, cevap.govde.size(), f) != cevap.govde.size()) {
      return hata(Hata::Tur::GirisCikis, "cannot read the temporary file back");
    }
  } else {
    cevap.govde = std::move(alici.govde);
  }
  return cevap;
}

}  // namespace velmora
