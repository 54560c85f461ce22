// Dictionaries from attribute text: "@key values ..." groups parsed into entries.
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "rux_attr.h"
#include "dictionary.h"
#include "rux_sysmem.h"
#include "rux_typedcall.h"

namespace rux {

namespace {

constexpr size_t kFormatSize = 4096;

}  // namespace

}  // namespace rux

extern "C" {

t_dictionary *dictionary_fromstring(const char *text) {
    t_dictionary *d = dictionary_new();
    if (!d) return nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    // Attribute arguments are counted in 16 bits.
    if (ac > 0 && av) attr_args_dictionary(d, static_cast<short>(ac > SHRT_MAX ? SHRT_MAX : ac), av);
    if (av) sysmem_freeptr(av);
    return d;
}

RUX_API t_dictionary *dictionary_sprintf(const char *fmt, ...) {
    char text[rux::kFormatSize];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt ? fmt : "", ap);  // a longer text keeps its first 4,095 characters
    va_end(ap);
    return dictionary_fromstring(text);
}

}  // extern "C"
