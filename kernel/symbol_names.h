// Texts of the pre-made symbols.
#pragma once

#include <cstddef>

namespace rux {

// The static records, interned first and in this order.
extern const char *const kStaticSymbolNames[];
extern const size_t kStaticSymbolCount;
// The entries of the common symbols table, in table order (entry 1 first).
extern const char *const kCommonSymbolNames[];
extern const size_t kCommonSymbolCount;

}  // namespace rux
