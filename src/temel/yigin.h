#pragma once
#include <cstddef>
#include <functional>

namespace velmora {

// Runs `is` on a new thread whose stack is `bayt` long and waits for it.
// `is` must not throw.
void buyuk_yiginda_calistir(std::size_t bayt, const std::function<void()>& is);

}  // namespace velmora
