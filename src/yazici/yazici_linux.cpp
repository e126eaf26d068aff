// Printers through CUPS: queues as the printer list, raw jobs to a queue.
#include <cups/cups.h>

#include <memory>
#include <span>

#include "yazici/cups_hazir.h"
#include "yazici/yazici.h"

namespace velmora {
namespace {

struct HttpKapat {
  void operator()(http_t* h) const { httpClose(h); }
};
using HttpBaglantisi = std::unique_ptr<http_t, HttpKapat>;

// One dest array as cupsGetDests2 hands it out.
class HedefDizisi {
 public:
  HedefDizisi() = default;
  ~HedefDizisi() {
    if (hedefler_) cupsFreeDests(adet_, hedefler_);
  }
  HedefDizisi(const HedefDizisi&) = delete;
  HedefDizisi& operator=(const HedefDizisi&) = delete;
  cups_dest_t** yer() { return &hedefler_; }
  void adet_koy(int n) { adet_ = n; }
  std::span<cups_dest_t> hepsi() const {
    if (!hedefler_ || adet_ <= 0) return {};
    return {hedefler_, static_cast<std::size_t>(adet_)};
  }

 private:
  cups_dest_t* hedefler_ = nullptr;
  int adet_ = 0;
};

struct HedefSil {
  void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
using Hedef = std::unique_ptr<cups_dest_t, HedefSil>;

// A connection to the configured server (CUPS_SERVER, client.conf or the
// local scheduler). An explicit connection keeps the list to the server's
// queues: the default one would also browse the network for printers.
HttpBaglantisi baglan() {
  return HttpBaglantisi(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                     1, 30000, nullptr));
}

std::string secenek(const cups_dest_t& d, const char* ad) {
  const char* v = cupsGetOption(ad, d.num_options, d.options);
  return v ? v : "";
}

}  // namespace

std::vector<Yazici> yazicilari_listele() {
  auto http = baglan();
  if (!http) return {};
  HedefDizisi dizi;
  dizi.adet_koy(cupsGetDests2(http.get(), dizi.yer()));

  std::vector<Yazici> liste;
  for (const cups_dest_t& d : dizi.hepsi()) {
    if (d.instance != nullptr) continue;  // a saved option set of a queue listed already
    Yazici y;
    y.ad = d.name;
    y.surucu = secenek(d, "printer-make-and-model");
    y.port = secenek(d, "device-uri");
    y.varsayilan = d.is_default != 0;
    y.fisYazicisi = fis_yazicisi_mi(y.ad, y.surucu, y.port);
    y.hazir = cups_hazir_mi(secenek(d, "printer-state-reasons"),
                            secenek(d, "printer-is-accepting-jobs") != "false");
    liste.push_back(std::move(y));
  }
  return liste;
}

Sonuc<void> yazdir(const std::string& yazici, std::string_view veri) {
  auto http = baglan();
  if (!http) return hata(Hata::Tur::Sistem, "Yazıcı açılamadı");
  // cupsCreateJob alone answers an unknown queue with a misleading error.
  Hedef hedef(cupsGetNamedDest(http.get(), yazici.c_str(), nullptr));
  if (!hedef) return hata(Hata::Tur::Bulunamadi, "Yazıcı açılamadı");

  const std::string belge(BELGE_ADI);
  const int is = cupsCreateJob(http.get(), yazici.c_str(), belge.c_str(), 0, nullptr);
  if (is == 0) return hata(Hata::Tur::Sistem, "Yazdırma başlatılamadı");

  if (cupsStartDocument(http.get(), yazici.c_str(), is, belge.c_str(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    // A job without a document would wait in the queue until it times out.
    cupsCancelJob2(http.get(), yazici.c_str(), is, 0);
    return hata(Hata::Tur::Sistem, "Sayfa başlatılamadı");
  }
  const bool yazildi =
      cupsWriteRequestData(http.get(), veri.data(), veri.size()) == HTTP_STATUS_CONTINUE;
  // The document is finished even after a failed write, as the job was begun.
  const bool bitti = cupsFinishDocument(http.get(), yazici.c_str()) == IPP_STATUS_OK;
  if (!yazildi || !bitti) return hata(Hata::Tur::Sistem, "Yazıcıya gönderilemedi");
  return {};
}

}  // namespace velmora
