// Sealing to the OS user on Linux. There is no per-user data protection
// service that works without a prompt (a keyring of an auto-login shop
// terminal stays locked), so the secret is a random key file that only this
// user can read, kept in the private configuration folder, apart from the
// data folder that holds what it seals. The sealing key mixes that secret
// with the machine id and the user id, so a copied database, or a copied key
// file under another user or on another machine, opens nothing.
#include "depo/muhur_linux.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sodium.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "depo/muhur.h"
#include "temel/kilit.h"
#include "temel/tanitici_linux.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t SIR_BOYU = 32;
constexpr std::size_t NONCE = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t ETIKET = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Cache bodies stay under 8 MiB and cookies are small; this only bounds memory.
constexpr std::size_t GIRDI_SINIRI = 64u << 20;
constexpr std::size_t KIMLIK_SINIRI = 4096;
constexpr std::string_view ETIKET_METNI = "velmora muhur 1";

// Serialises key creation inside the process and guards the test seam.
Kilit g_mu;
std::optional<std::vector<fs::path>> g_kimlik_yollari GUARDED_BY(g_mu);

// Secret bytes that are wiped when they go out of scope.
struct Gizli {
  std::array<unsigned char, SIR_BOYU> b{};
  Gizli() = default;
  Gizli(const Gizli& o) : b(o.b) {}
  Gizli& operator=(const Gizli&) = delete;
  ~Gizli() { sodium_memzero(b.data(), b.size()); }
};

std::optional<fs::path> anahtar_klasoru() {
  // A relative XDG_CONFIG_HOME is invalid by the base-directory rules and is ignored.
  fs::path kok;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    kok = xdg;
  } else {
    const char* ev = std::getenv("HOME");
    if (ev == nullptr || ev[0] != '/') {
      const passwd* pw = getpwuid(geteuid());
      if (pw == nullptr || pw->pw_dir == nullptr || pw->pw_dir[0] != '/') return std::nullopt;
      ev = pw->pw_dir;
    }
    kok = fs::path(ev) / ".config";
  }
  return kok / "com.quorin.velmora";
}

bool hepsini_oku(int fd, unsigned char* p, std::size_t n, std::size_t& okunan) {
  okunan = 0;
  while (okunan < n) {
    const ssize_t r = ::read(fd, p + okunan, n - okunan);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    okunan += static_cast<std::size_t>(r);
  }
  return true;
}

bool hepsini_yaz(int fd, const unsigned char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t r = ::write(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

std::string makine_kimligi() {
  std::vector<fs::path> yollar;
  {
    KilitTut k(g_mu);
    yollar = g_kimlik_yollari.value_or(
        std::vector<fs::path>{"/etc/machine-id", "/var/lib/dbus/machine-id"});
  }
  for (const auto& yol : yollar) {
    Tanitici fd(::open(yol.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.gecerli()) continue;
    std::string s(KIMLIK_SINIRI, '\0');
    std::size_t n = 0;
    if (!hepsini_oku(fd.ham(), reinterpret_cast<unsigned char*>(s.data()), s.size(), n)) continue;
    s.resize(n);
    while (!s.empty() &&
           (s.back() == '\n' || s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
      s.pop_back();
    }
    // An empty file (a system that has not set its id yet) counts as missing.
    if (!s.empty()) return s;
  }
  return {};
}

// The reason of a failed system call on `yol`, for the log.
Hata sistem_hatasi(const char* ne, const fs::path& yol, int hata_no = errno) {
  return hata(Hata::Tur::GirisCikis, std::string(ne) + ": " + yol.string() + ": " +
                                         std::strerror(hata_no));
}

// Takes the key file only when it is a regular file of this user that nobody
// else may read or write, holding exactly the secret. False: there is none.
Sonuc<bool> sir_oku(const fs::path& yol, Gizli& sir) {
  Tanitici fd(::open(yol.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.gecerli()) {
    if (errno == ENOENT) return false;
    return sistem_hatasi("anahtar dosyası açılamadı", yol);
  }
  struct stat st {};
  if (::fstat(fd.ham(), &st) != 0) return sistem_hatasi("anahtar dosyası okunamadı", yol);
  const char* neden = nullptr;
  if (!S_ISREG(st.st_mode)) {
    neden = "düz dosya değil";
  } else if (st.st_uid != geteuid()) {
    neden = "başka kullanıcının";
  } else if ((st.st_mode & 077) != 0) {
    neden = "başkalarına açık";
  } else if (st.st_size != static_cast<off_t>(SIR_BOYU)) {
    neden = "boyu yanlış";
  }
  if (neden) {
    return hata(Hata::Tur::GirisCikis,
                "anahtar dosyası kullanılamaz (" + std::string(neden) + "): " + yol.string());
  }
  std::size_t n = 0;
  if (!hepsini_oku(fd.ham(), sir.b.data(), sir.b.size(), n)) {
    return sistem_hatasi("anahtar dosyası okunamadı", yol);
  }
  if (n != SIR_BOYU) {
    return hata(Hata::Tur::GirisCikis, "anahtar dosyası kısa okundu: " + yol.string());
  }
  return true;
}

Sonuc<void> klasor_yap(const fs::path& klasor) {
  fs::path yol;
  for (const auto& parca : klasor) {
    yol /= parca;
    if (::mkdir(yol.c_str(), 0700) != 0 && errno != EEXIST) {
      return sistem_hatasi("anahtar klasörü oluşturulamadı", yol);
    }
  }
  struct stat st {};
  if (::stat(klasor.c_str(), &st) != 0) return sistem_hatasi("anahtar klasörü yok", klasor);
  if (!S_ISDIR(st.st_mode)) return sistem_hatasi("anahtar klasörü yok", klasor, ENOTDIR);
  return {};
}

// Writes a new secret under a temporary name and moves it into place without
// ever replacing a key that appeared meanwhile: a replaced key would make
// everything sealed with it unreadable.
Sonuc<void> sir_olustur(const fs::path& klasor, const fs::path& yol, Gizli& sir) {
  DENE(klasor_yap(klasor));
  std::string gecici = (klasor / "muhur.anahtar.XXXXXX").string();
  Tanitici fd(::mkostemp(gecici.data(), O_CLOEXEC));  // O_EXCL, mode 0600
  if (!fd.gecerli()) return sistem_hatasi("anahtar dosyası oluşturulamadı", klasor);
  randombytes_buf(sir.b.data(), sir.b.size());
  bool tamam = ::fchmod(fd.ham(), 0600) == 0 && hepsini_yaz(fd.ham(), sir.b.data(), sir.b.size()) &&
               ::fsync(fd.ham()) == 0;
  tamam = fd.kapat() && tamam;
  if (!tamam) {
    const int hata_no = errno;
    ::unlink(gecici.c_str());
    return sistem_hatasi("anahtar dosyası yazılamadı", gecici, hata_no);
  }
  int r = ::renameat2(AT_FDCWD, gecici.c_str(), AT_FDCWD, yol.c_str(), RENAME_NOREPLACE);
  if (r != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
    // File systems without the no-replace rename: a hard link is just as exclusive.
    r = ::link(gecici.c_str(), yol.c_str());
  }
  const int hata_no = errno;
  ::unlink(gecici.c_str());
  if (r != 0 && hata_no == EEXIST) {
    // Another process made it first: that key is the one.
    DENE_ATA(var, sir_oku(yol, sir));
    if (!var) return hata(Hata::Tur::GirisCikis, "anahtar dosyası kayboldu: " + yol.string());
    return {};
  }
  if (r != 0) return sistem_hatasi("anahtar dosyası yerine konamadı", yol, hata_no);
  if (Tanitici k(::open(klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); k.gecerli()) {
    (void)::fsync(k.ham());
  }
  return {};
}

// The user's secret; a missing one is created only when `olustur` is set.
Sonuc<Gizli> sir_al(bool olustur) {
  const auto klasor = anahtar_klasoru();
  if (!klasor) return hata(Hata::Tur::GirisCikis, "anahtar klasörü bulunamadı (ev klasörü yok)");
  const fs::path yol = *klasor / "muhur.anahtar";
  Gizli sir;
  DENE_ATA(var, sir_oku(yol, sir));
  if (!var && olustur) {
    KilitTut k(g_mu);
    auto yeniden = sir_oku(yol, sir);  // another thread may have just made it
    if (!yeniden) return yeniden.hata();
    var = yeniden.deger();
    if (!var) {
      DENE(sir_olustur(*klasor, yol, sir));
      var = true;
    }
  }
  if (!var) return hata(Hata::Tur::Bulunamadi, "anahtar yok: " + yol.string());
  return sir;
}

void le_ekle(crypto_generichash_state& st, std::uint64_t v) {
  std::array<unsigned char, 8> b{};
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  crypto_generichash_update(&st, b.data(), b.size());
}

// BLAKE2b keyed with the secret over the machine id and the user id; lengths
// are written out so no two inputs run together.
Sonuc<Gizli> muhur_anahtari(bool olustur) {
  if (sodium_init() < 0) return hata(Hata::Tur::Sistem, "libsodium başlatılamadı");
  DENE_ATA(sir, sir_al(olustur));
  const std::string kimlik = makine_kimligi();
  crypto_generichash_state st;
  Gizli anahtar;
  crypto_generichash_init(&st, sir.b.data(), sir.b.size(), anahtar.b.size());
  crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(ETIKET_METNI.data()),
                            ETIKET_METNI.size());
  le_ekle(st, kimlik.size());
  crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(kimlik.data()),
                            kimlik.size());
  le_ekle(st, static_cast<std::uint64_t>(geteuid()));
  crypto_generichash_final(&st, anahtar.b.data(), anahtar.b.size());
  sodium_memzero(&st, sizeof st);
  return anahtar;
}

}  // namespace

void makine_kimligi_yollari_test(std::optional<std::vector<fs::path>> yollar) {
  KilitTut k(g_mu);
  g_kimlik_yollari = std::move(yollar);
}

Sonuc<std::string> sifrele(std::string_view duz) {
  if (duz.size() > GIRDI_SINIRI) {
    return hata(Hata::Tur::Gecersiz, "değer mühürlenemeyecek kadar büyük");
  }
  DENE_ATA(anahtar, muhur_anahtari(true));
  std::string blob(NONCE + duz.size() + ETIKET, '\0');
  auto* p = reinterpret_cast<unsigned char*>(blob.data());
  randombytes_buf(p, NONCE);
  unsigned long long uzunluk = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(p + NONCE, &uzunluk,
                                             reinterpret_cast<const unsigned char*>(duz.data()),
                                             duz.size(), nullptr, 0, nullptr, p, anahtar.b.data());
  blob.resize(NONCE + static_cast<std::size_t>(uzunluk));
  return blob;
}

std::optional<std::string> sifre_coz(std::string_view muhurlu) {
  if (muhurlu.size() < NONCE + ETIKET || muhurlu.size() > GIRDI_SINIRI + NONCE + ETIKET) {
    return std::nullopt;
  }
  // Opening never creates a key: without one nothing sealed can be read anyway.
  const auto anahtar = muhur_anahtari(false);
  if (!anahtar) return std::nullopt;  // the reason is of no use to a read
  const auto* p = reinterpret_cast<const unsigned char*>(muhurlu.data());
  std::string duz(muhurlu.size() - NONCE - ETIKET, '\0');
  unsigned long long uzunluk = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(duz.data()), &uzunluk, nullptr, p + NONCE,
          muhurlu.size() - NONCE, nullptr, 0, p, anahtar.deger().b.data()) != 0) {
    return std::nullopt;
  }
  duz.resize(static_cast<std::size_t>(uzunluk));
  return duz;
}

}  // namespace velmora
