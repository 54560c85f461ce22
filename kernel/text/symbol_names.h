// Texts of the pre-made symbols.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rux {

// The hash of a name by which the static records are found: only its first eight characters
// count (characters taken as signed, as the symbol table always has).
constexpr uint32_t static_name_hash(const char *name) {
    uint32_t h = 1;
    for (int i = 0; i < 8 && name[i]; ++i) {
        const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(name[i])));
        h = (h + c) * c;
    }
    return h;
}

// Slots of the open-addressed table of the static records.
constexpr size_t kStaticSlotCount = 1973;
// That table, laid out when compiling exactly as filing the records in list order with linear
// probing would lay it: slot i holds the index of a record plus one, or 0 when it is free.
const uint16_t *static_symbol_slots();

// The static records, interned first and in this order: the text of record i, which lives as
// long as the program.
const char *static_symbol_name(size_t i);
extern const size_t kStaticSymbolCount;
// The entries of the common symbols table, in table order (entry 1 first).
const char *common_symbol_name(size_t i);
extern const size_t kCommonSymbolCount;

}  // namespace rux
