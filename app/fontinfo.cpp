// The font table by number: what older patchers' font numbers name. The table is read and
// written on the main thread.
#include "app/fontinfo.h"

#include <unordered_map>

#include "rux_symbol.h"

namespace {

std::unordered_map<short, t_symbol *> &by_number() {
    static std::unordered_map<short, t_symbol *> table;
    return table;
}

}  // namespace

extern "C" {

t_rux_err fonttable_add(short number, t_symbol *name) {
    by_number()[number] = name;
    return RUX_ERR_NONE;
}

t_symbol *fonttable_lookup(short number) {
    auto it = by_number().find(number);
    return it == by_number().end() ? nullptr : it->second;
}

RUX_API t_symbol *fontinfo_getname(short number) {
    t_symbol *name = fonttable_lookup(number);
    return name && name->name && *name->name ? name : gensym("Arial");
}

}  // extern "C"
