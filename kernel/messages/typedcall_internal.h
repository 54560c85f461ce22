// Internals shared by the typed-call and conversion functions.
#pragma once

#include <cstdarg>

#include "rux_sysmem.h"
#include "rux_typedcall.h"

namespace rux {

// atom_setformat with its arguments in a va_list (left untouched: it is copied).
t_rux_err atom_setformat_va(long *ac, t_atom **av, const char *fmt, va_list ap);

// An atom list built for the callee convention (count 0 and null: allocated), freed when done.
struct Built {
    long ac = 0;
    t_atom *av = nullptr;
    Built() = default;
    Built(const Built &) = delete;
    Built &operator=(const Built &) = delete;
    ~Built() { sysmem_freeptr(av); }
};

// The symbol of the text, or "<NULL>" for a null text.
t_symbol *symbol_or_null_text(const char *text);

}  // namespace rux
