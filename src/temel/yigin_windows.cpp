// The C runtime's thread start, so the runtime's per-thread state is set up
// for the work that runs on it.
#include <windows.h>
// After <windows.h>.
#include <process.h>

#include <cstdlib>
#include <limits>

#include "temel/yigin.h"

namespace velmora {
namespace {

unsigned __stdcall basla(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return 0;
}

}  // namespace

void buyuk_yiginda_calistir(std::size_t bayt, const std::function<void()>& is) {
  if (bayt > std::numeric_limits<unsigned>::max()) bayt = std::numeric_limits<unsigned>::max();
  // A reservation, not a commit: the pages are taken only as the stack grows.
  const auto h = reinterpret_cast<HANDLE>(_beginthreadex(
      nullptr, static_cast<unsigned>(bayt), basla, const_cast<std::function<void()>*>(&is),
      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (h == nullptr) {
    // No thread to be had this early means the process cannot run at all.
    std::abort();
  }
  WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
}

}  // namespace velmora
