/*
 * Reads a Minisign public key and decides whether a signature file vouches for some data. Both
 * entry points unwrap an outer Base64 layer, split the text into lines and decode the binary
 * lines, whose fields sit at fixed offsets. The key from acik_anahtar_coz goes into imza_dogrula,
 * which gives back the trusted comment only after two Ed25519 checks, the first over the data, the
 * second over the signature and comment.
 */
#include "guncelleme/imza.h"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

// A signature file is four short lines; the trusted comment is the only
// free text in it.
constexpr std::size_t AZAMI_IMZA_DOSYASI = 16 * 1024;
constexpr std::string_view GUVENSIZ = "untrusted comment: ";
constexpr std::string_view GUVENILIR = "trusted comment: ";

// sodium_init gives 1 when the library was already set up, so only a negative result is a failure.
// The static keeps the first answer, a failure included.
bool sodyum_hazir() {
  static const bool hazir = sodium_init() >= 0;
  return hazir;
}

std::optional<std::vector<std::uint8_t>> base64_coz(std::string_view metin, std::size_t azami) {
  std::vector<std::uint8_t> cikti(metin.size() / 4 * 3 + 3);
  // The limit is tested on an estimate from the input length: 56 characters give 56 / 4 * 3 + 3 =
  // 45, within the 67 that a limit of 64 allows.
  if (cikti.size() > azami + 3) return std::nullopt;
  std::size_t uzunluk = 0;
  const char* son = nullptr;
  // Given an end pointer, libsodium stops at the first foreign character and still reports
  // success, so the pointer must also have reached the end of the text.
  if (sodium_base642bin(cikti.data(), cikti.size(), metin.data(), metin.size(), nullptr, &uzunluk,
                        &son, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      son != metin.data() + metin.size()) {
    return std::nullopt;
  }
  cikti.resize(uzunluk);
  return cikti;
}

// Splits on line feeds. The last line may lack its line feed, and a carriage
// return before one is tolerated, as files that passed through Windows tools
// carry them.
std::optional<std::vector<std::string_view>> satirlar(std::string_view metin) {
  if (metin.empty()) return std::nullopt;
  std::vector<std::string_view> r;
  // A final line feed adds no empty line, but a blank line after it does, and the callers' exact
  // line counts then refuse the file. The views point into the caller's buffer, which must outlive
  // them.
  while (!metin.empty()) {
    const auto lf = metin.find('\n');
    std::string_view satir = metin.substr(0, lf);
    if (!satir.empty() && satir.back() == '\r') satir.remove_suffix(1);
    r.push_back(satir);
    if (lf == std::string_view::npos) break;
    metin.remove_prefix(lf + 1);
  }
  return r;
}

bool basliyor(std::string_view s, std::string_view on) {
  return s.substr(0, on.size()) == on;
}

}  // namespace

Sonuc<AcikAnahtar> acik_anahtar_coz(std::string_view base64) {
  auto bozuk = [] { return hata(Hata::Tur::Gecersiz, "the update public key is not readable"); };
  if (!sodyum_hazir()) return hata(Hata::Tur::Sistem, "libsodium could not be initialised");
  auto dosya = base64_coz(base64, 4096);
  if (!dosya) return bozuk();
  auto s = satirlar(std::string_view(reinterpret_cast<const char*>(dosya->data()), dosya->size()));
  if (!s || s->size() != 2 || !basliyor((*s)[0], GUVENSIZ)) return bozuk();
  auto satir = base64_coz((*s)[1], 64);
  // 42 bytes are 2 algorithm letters, 8 of key id and 32 of key; the copies from offsets 2 and 10
  // rely on it.
  if (!satir || satir->size() != 42 || (*satir)[0] != 'E' || (*satir)[1] != 'd') return bozuk();
  AcikAnahtar a;
  std::memcpy(a.kimlik.data(), satir->data() + 2, 8);
  std::memcpy(a.anahtar.data(), satir->data() + 10, 32);
  return a;
}

Sonuc<std::string> imza_dogrula(const AcikAnahtar& anahtar, std::string_view imza_base64,
                                std::string_view veri) {
  auto red = [](const char* neden) {
    return hata(Hata::Tur::Gecersiz, std::string("the signature does not verify: ") + neden);
  };
  if (!sodyum_hazir()) return hata(Hata::Tur::Sistem, "libsodium could not be initialised");
  auto dosya = base64_coz(imza_base64, AZAMI_IMZA_DOSYASI);
  if (!dosya) return red("the signature is not valid Base64");
  auto s = satirlar(std::string_view(reinterpret_cast<const char*>(dosya->data()), dosya->size()));
  if (!s || s->size() != 4 || !basliyor((*s)[0], GUVENSIZ) || !basliyor((*s)[2], GUVENILIR)) {
    return red("the signature file is malformed");
  }
  auto imza = base64_coz((*s)[1], 128);
  auto genel = base64_coz((*s)[3], 128);
  // The signature line holds 2 + 8 + 64 = 74 bytes, the global signature the bare 64. These sizes
  // keep the fixed offsets below in bounds.
  if (!imza || imza->size() != 74 || !genel || genel->size() != crypto_sign_BYTES) {
    return red("the signature file is malformed");
  }

  const bool on_ozet = (*imza)[0] == 'E' && (*imza)[1] == 'D';
  if (!on_ozet && !((*imza)[0] == 'E' && (*imza)[1] == 'd')) {
    return red("unsupported signature algorithm");
  }
  if (std::memcmp(imza->data() + 2, anahtar.kimlik.data(), 8) != 0) {
    return red("the key id does not match the public key");
  }
  const std::uint8_t* ed = imza->data() + 10;

  const auto* ham = reinterpret_cast<const unsigned char*>(veri.data());
  int sonuc;
  if (on_ozet) {
    unsigned char ozet[crypto_generichash_BYTES_MAX];
    crypto_generichash(ozet, sizeof ozet, ham, veri.size(), nullptr, 0);
    sonuc = crypto_sign_verify_detached(ed, ozet, sizeof ozet, anahtar.anahtar.data());
  } else {
    sonuc = crypto_sign_verify_detached(ed, ham, veri.size(), anahtar.anahtar.data());
  }
  if (sonuc != 0) return red("the file does not match its signature");

  // The trusted comment is bound to the signature by the global signature.
  const std::string_view yorum = (*s)[2].substr(GUVENILIR.size());
  // The signed message is the 64 signature bytes followed directly by the comment without its
  // prefix, so a comment moved over from another signature fails.
  std::vector<unsigned char> kapsam(ed, ed + crypto_sign_BYTES);
  kapsam.insert(kapsam.end(), yorum.begin(), yorum.end());
  if (crypto_sign_verify_detached(genel->data(), kapsam.data(), kapsam.size(),
                                  anahtar.anahtar.data()) != 0) {
    return red("the trusted comment does not match its signature");
  }
  // A copy, since yorum points into dosya, which ends with this call.
  return std::string(yorum);
}

}  // namespace velmora
