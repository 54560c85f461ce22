// Texts of the pre-made symbols.
#pragma once

#include <cstddef>

namespace rux {

// The static records, interned first and in this order: the text of record i, which lives as
// long as the program.
const char *static_symbol_name(size_t i);
extern const size_t kStaticSymbolCount;
// The entries of the common symbols table, in table order (entry 1 first).
const char *common_symbol_name(size_t i);
extern const size_t kCommonSymbolCount;

}  // namespace rux
