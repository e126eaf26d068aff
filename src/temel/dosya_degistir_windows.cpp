// The new content goes to a temporary file beside the target, is flushed,
// and replaces the target in one move. The new file inherits the folder's
// access list (see ozel_dosya_windows.cpp), the same for both calls.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "temel/dosya_degistir.h"
#include "temel/tanitici_windows.h"
#include "temel/utf16_windows.h"
#include "temel/yol.h"

namespace velmora {
namespace {

Hata sistem_hatasi(const std::string& ne) {
  return hata(Hata::Tur::GirisCikis, ne + ": " + sistem_metni(GetLastError()));
}

// Removes the temporary file unless the move took it.
class GeciciSilici {
 public:
  explicit GeciciSilici(std::wstring yol) : yol_(std::move(yol)) {}
  ~GeciciSilici() {
    if (!birak_) DeleteFileW(yol_.c_str());
  }
  GeciciSilici(const GeciciSilici&) = delete;
  GeciciSilici& operator=(const GeciciSilici&) = delete;
  void birak() { birak_ = true; }

 private:
  std::wstring yol_;
  bool birak_ = false;
};

// Takes no mode, unlike a POSIX version would need. Nothing touches the target before the final
// move, so a failure in an earlier step leaves the old content in place.
Sonuc<void> degistir(const std::filesystem::path& hedef, std::string_view icerik) {
  static std::atomic<unsigned> sayac{0};
  // The process id separates running processes and the counter separates calls within one, threads
  // included: for a target a.txt, process 4711 uses .a.txt.yeni-4711-0, then .a.txt.yeni-4711-1.
  const std::filesystem::path gecici =
      hedef.parent_path() / (L"." + hedef.filename().wstring() + L".yeni-" +
                             std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(sayac.fetch_add(1)));
  // CREATE_NEW: never another file under that name.
  Tanitici h(CreateFileW(gecici.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.gecerli()) return sistem_hatasi("cannot create a file beside " + utf8_yol(hedef));
  // Created only after CREATE_NEW succeeded. When it fails, the name may belong to another file,
  // which must not be deleted.
  GeciciSilici silici(gecici.wstring());

  while (!icerik.empty()) {
    // WriteFile counts in 32 bits, so a piece is at most 1 GiB: 2.5 GiB goes out in at least three
    // passes. Empty content skips the loop and gives an empty file.
    const DWORD parca = static_cast<DWORD>(std::min<std::size_t>(icerik.size(), 1u << 30));
    DWORD yazilan = 0;
    // A successful write of zero bytes counts as failure, or the loop would never end.
    if (!WriteFile(h.ham(), icerik.data(), parca, &yazilan, nullptr) || yazilan == 0) {
      return sistem_hatasi("cannot write " + utf8_yol(gecici));
    }
    icerik.remove_prefix(yazilan);
  }
  if (!FlushFileBuffers(h.ham())) return sistem_hatasi("cannot flush " + utf8_yol(gecici));
  // The handle shares nothing, so it must be closed before the move can open the file for
  // renaming.
  if (!h.kapat()) return sistem_hatasi("cannot close " + utf8_yol(gecici));
  if (!MoveFileExW(gecici.c_str(), hedef.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return sistem_hatasi("cannot replace " + utf8_yol(hedef));
  }
  silici.birak();
  return {};
}

}  // namespace

Sonuc<void> dosyayi_atomik_degistir(const std::filesystem::path& hedef, std::string_view icerik) {
  // The attributes are those of the name itself, so a link shows up as a reparse point and is
  // refused below instead of being replaced by the move.
  const DWORD ozellik = GetFileAttributesW(hedef.c_str());
  if (ozellik == INVALID_FILE_ATTRIBUTES) return sistem_hatasi("cannot read " + utf8_yol(hedef));
  if (ozellik & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
    return hata(Hata::Tur::GirisCikis, utf8_yol(hedef) + " is not a regular file");
  }
  return degistir(hedef, icerik);
}

// Does not look at the target first: the move works whether or not it exists.
Sonuc<void> ozel_dosyayi_atomik_yaz(const std::filesystem::path& hedef, std::string_view icerik) {
  return degistir(hedef, icerik);
}

}  // namespace velmora
