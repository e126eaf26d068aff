// Under wine: host programs run through the host service
// (tests/ev/yardimci.js), whose port the fixture writes beside the other
// host fixtures' state; one JSON line each way.
#include <windows.h>

#include <asio.hpp>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "ortak/komut.h"

namespace velmora::test {
namespace {

using asio::ip::tcp;

// One connection to the host service, opened in the constructor and closed with the object.
// Requests go strictly one at a time: sor sends a line, then blocks until the answering line
// arrives. The socket is built on baglam_, so baglam_ must stay declared before it.
class Yardimci {
 public:
  Yardimci() : soket_(baglam_) {
    std::ifstream f(std::string(VELMORA_EV_DURUMU) + "/yardimci.txt");
    int port = 0;
    for (std::string satir; std::getline(f, satir);) {
      // rfind from position 0 is a prefix test: "port=4711" gives 4711, and lines with neither
      // prefix are skipped.
      if (satir.rfind("port=", 0) == 0) port = std::stoi(satir.substr(5));
      if (satir.rfind("anahtar=", 0) == 0) anahtar_ = satir.substr(8);
    }
    // A missing port line leaves 0 and is refused here. The upper bound keeps the cast below from
    // wrapping, as 65536 would become 0.
    if (port <= 0 || port > 65535 || anahtar_.empty()) {
      throw std::runtime_error("yardımcı çalışmıyor (yardimci.txt)");
    }
    soket_.connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)));
  }

  nlohmann::json sor(nlohmann::json istek) {
    istek["anahtar"] = anahtar_;
    // dump without indentation escapes newlines inside strings, so the only raw newline is the one
    // ending the message.
    asio::write(soket_, asio::buffer(istek.dump() + "\n"));
    const auto n = asio::read_until(soket_, tampon_, '\n');
    // read_until may have buffered bytes past the newline; n counts up to and including it, and
    // only those are consumed.
    std::string satir(asio::buffers_begin(tampon_.data()),
                      asio::buffers_begin(tampon_.data()) + static_cast<std::ptrdiff_t>(n));
    tampon_.consume(n);
    return nlohmann::json::parse(satir);
  }

 private:
  asio::io_context baglam_;
  tcp::socket soket_;
  asio::streambuf tampon_;
  std::string anahtar_;
};

}  // namespace

KomutSonucu komut_calistir(std::vector<std::string> argv,
                           const std::map<std::string, std::string>& ortam,
                           std::chrono::seconds sure) {
  Yardimci y;
  const auto c = y.sor({{"calistir", argv}, {"ortam", ortam}, {"sure", sure.count()}});
  if (c.contains("hata") && !c["hata"].is_string()) throw std::runtime_error("yardımcı: yanıt");
  KomutSonucu r;
  r.kod = c.value("kod", -1);
  r.cikti = c.value("cikti", "");
  r.hata_cikti = c.value("hata", "");
  return r;
}

std::string ev_yolu(const std::filesystem::path& p) {
  // wine's own call from a drive path to the Unix one; the string is the
  // process heap's.
  using Cevir = char*(CDECL*)(LPCWSTR);
  // Looked up at run time because only wine's kernel32 exports it. The static keeps the result,
  // null included, for later calls.
  static const auto cevir = reinterpret_cast<Cevir>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!cevir) throw std::runtime_error("wine altında değil: yol çevrilemez");
  const std::wstring tam = std::filesystem::absolute(p).wstring();
  char* unix = cevir(tam.c_str());
  if (!unix) throw std::runtime_error("yol çevrilemedi");
  std::string r(unix);
  HeapFree(GetProcessHeap(), 0, unix);
  return r;
}

struct ArkaSurec::Ic {
  Yardimci yardimci;
  // 0 means there is no program to stop.
  int id = 0;
};

ArkaSurec::ArkaSurec(std::vector<std::string> argv, const std::string& hazir) : ic_(new Ic) {
  const auto c = ic_->yardimci.sor({{"baslat", argv}, {"hazir", hazir}});
  if (!c.contains("id")) {
    // Throwing here still destroys ic_, which closes the connection.
    throw std::runtime_error(argv[0] + ": " + c.value("hata", std::string("başlatılamadı")));
  }
  ic_->id = c["id"].get<int>();
  cikti_ = c.value("cikti", "");
}

ArkaSurec::~ArkaSurec() {
  try {
    durdur();
  } catch (const std::exception&) {
    // The connection closing ends the program too.
  }
}

void ArkaSurec::durdur() {
  if (ic_->id == 0) return;
  const int id = ic_->id;
  // Cleared before the request, so if sor throws, the destructor's call to durdur returns at once
  // instead of asking again.
  ic_->id = 0;
  ic_->yardimci.sor({{"durdur", id}});
}

}  // namespace velmora::test
