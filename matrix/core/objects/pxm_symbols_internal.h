// The library's pre-interned symbols, as the library itself sees them.
#pragma once

#include <cstddef>

namespace pxm {

// The number of exported symbol variables that pxm_symbols_init fills.
size_t symbols_count();

}  // namespace pxm
