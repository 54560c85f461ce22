// Kernel-side view of the symbol table: the shortcut symbols for the most frequent
// selectors, read instead of calling gensym.
#pragma once

#include "rux_symbol.h"

namespace rux {

struct ShortcutSymbols {
    t_symbol *s_int, *s_bang, *s_float, *s_list, *s_set, *s_in1, *s_in2, *s_ft1, *s_ft2, *s_assist,
        *s_anything, *s_dblclick, *s_click, *s_enable, *s_update, *s_nothing, *s_symbol, *s_monitor;
    t_symbol *s_a, *s_b, *s_c, *s_d, *s_e, *s_f;
};

// Filled by symbol_init.
extern ShortcutSymbols g_syms;

// Number of slots of the static table.
constexpr long kStaticSymbolSlots = 1973;

// The hash of a name: only its first eight characters count.
uint32_t symbol_hash(const char *name);

}  // namespace rux
