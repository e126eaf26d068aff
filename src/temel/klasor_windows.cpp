// The local application data folder (%LOCALAPPDATA%) from the shell's known
// folders, not from the environment, which a parent process may have changed.
#include <windows.h>
// After <windows.h>, whose types they use.
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>

#include "temel/klasor.h"

namespace velmora {
namespace {

// The shell allocates the path with the COM allocator, even on failure.
struct GorevBellegiBirak {
  void operator()(wchar_t* p) const { CoTaskMemFree(p); }
};

}  // namespace

std::optional<std::filesystem::path> yerel_veri_klasoru() {
  wchar_t* ham = nullptr;
  const HRESULT sonuc = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &ham);
  std::unique_ptr<wchar_t, GorevBellegiBirak> yol(ham);
  if (FAILED(sonuc) || ham == nullptr || *ham == L'\0') return std::nullopt;
  return std::filesystem::path(ham);
}

}  // namespace velmora
