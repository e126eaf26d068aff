// Peak memory of the updater's download: an installer of 200 MiB and an
// endless answer stopped at the 256 MiB cap, through http_al's temporary
// file, beside a bare libcurl easy transfer that appends to a string (what a
// download held in a growing buffer costs). Each run is a child process of
// its own, so its peak (ru_maxrss) is its own; runs are interleaved.
// Usage: bench_indirme_bellegi [runs]
#include <curl/curl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <asio/write.hpp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "guncelleme/http_al.h"
#include "ortak/yerel_http.h"
#include "temel/curl_tutamak.h"

namespace {

constexpr std::size_t MiB = 1024 * 1024;
constexpr std::size_t TAVAN = 256 * MiB;
constexpr std::size_t KURULUM = 200 * MiB;

long tepe_kib() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_maxrss;
}

// Runs `is` in a child; its peak growth in KiB, or -1 when it did not do
// what it should (then the figure means nothing).
long cocukta(const std::function<bool()>& is) {
  int boru[2];
  if (pipe(boru) != 0) return -1;
  const pid_t p = fork();
  if (p == 0) {
    close(boru[0]);
    const long once = tepe_kib();
    const bool iyi = is();
    const long fark = iyi ? tepe_kib() - once : -1;
    (void)!write(boru[1], &fark, sizeof fark);
    _exit(0);
  }
  close(boru[1]);
  long fark = -1;
  if (read(boru[0], &fark, sizeof fark) != sizeof fark) fark = -1;
  close(boru[0]);
  int durum = 0;
  waitpid(p, &durum, 0);
  return fark;
}

std::size_t ekle(char* p, std::size_t b, std::size_t n, void* ud) {
  auto* s = static_cast<std::string*>(ud);
  if (s->size() + b * n > TAVAN) return 0;
  s->append(p, b * n);
  return b * n;
}

// Bare: curl easy, body appended to a string, the same cap.
bool ciplak(const std::string& adres, std::size_t beklenen) {
  velmora::KolayTutamak h(curl_easy_init());
  std::string govde;
  curl_easy_setopt(h.get(), CURLOPT_URL, adres.c_str());
  curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, &ekle);
  curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &govde);
  const CURLcode k = curl_easy_perform(h.get());
  return beklenen ? (k == CURLE_OK && govde.size() == beklenen) : k == CURLE_WRITE_ERROR;
}

bool bizim(const std::string& adres, std::size_t beklenen) {
  velmora::HttpAlIstegi i{adres, "application/octet-stream", TAVAN, {}, {}};
  i.gecici_dosyaya = true;
  auto s = velmora::http_al(i);
  return beklenen ? (s && s.deger().govde.size() == beklenen) : !s;
}

}  // namespace

int main(int argc, char** argv) {
  const int kez = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  velmora::test::YerelHttp sunucu([](const velmora::test::GelenIstek& g) {
    velmora::test::GidenCevap c;
    const bool sonsuz = g.hedef == "/sonsuz";
    c.ham = [sonsuz](asio::ip::tcp::socket& b) {
      const std::string bas =
          sonsuz ? "HTTP/1.1 200 X\r\nConnection: close\r\n\r\n"
                 : "HTTP/1.1 200 X\r\nContent-Length: " + std::to_string(KURULUM) + "\r\n\r\n";
      asio::error_code ec;
      asio::write(b, asio::buffer(bas), ec);
      const std::string parca(MiB, 'k');
      for (std::size_t yazilan = 0; !ec && (sonsuz || yazilan < KURULUM); yazilan += parca.size())
        asio::write(b, asio::buffer(parca), ec);
    };
    return c;
  });
  struct Durum {
    std::string ad;
    std::string yol;
    std::size_t beklenen;  // 0: refused at the cap
  };
  const std::vector<Durum> durumlar = {{"kurulum 200 MiB", "/kurulum", KURULUM},
                                       {"bitmeyen, 256 MiB'ta durur", "/sonsuz", 0}};
  std::map<std::string, std::vector<long>> olcum;
  for (int n = 0; n < kez; ++n) {
    for (const auto& d : durumlar) {
      const std::string adres = sunucu.adres() + d.yol;
      olcum[d.ad + " | bizim"].push_back(cocukta([&] { return bizim(adres, d.beklenen); }));
      olcum[d.ad + " | çıplak"].push_back(cocukta([&] { return ciplak(adres, d.beklenen); }));
    }
  }
  std::printf("%-40s %12s %12s\n", "durum | taraf", "en az MiB", "ortanca MiB");
  for (auto& [ad, v] : olcum) {
    std::sort(v.begin(), v.end());
    if (v.front() < 0) {
      std::printf("%-40s %12s\n", ad.c_str(), "başarısız");
      continue;
    }
    std::printf("%-40s %12.1f %12.1f\n", ad.c_str(), v.front() / 1024.0, v[v.size() / 2] / 1024.0);
  }
  return 0;
}
