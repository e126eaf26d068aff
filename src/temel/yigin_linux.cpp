#include <pthread.h>

#include <cstdlib>

#include "temel/yigin.h"

namespace velmora {
namespace {

void* basla(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

void buyuk_yiginda_calistir(std::size_t bayt, const std::function<void()>& is) {
  pthread_attr_t ozellik;
  pthread_attr_init(&ozellik);
  pthread_attr_setstacksize(&ozellik, bayt);
  pthread_t t;
  const int r = pthread_create(&t, &ozellik, basla, const_cast<std::function<void()>*>(&is));
  pthread_attr_destroy(&ozellik);
  if (r != 0) {
    // No thread to be had this early means the process cannot run at all.
    std::abort();
  }
  pthread_join(t, nullptr);
}

}  // namespace velmora
