/*
 * Stores a comment's atoms in a binbuf bound to a symbol, replacing earlier ones, until
 * inoutbox_stdargs takes them for a box.
 */
#include "comlet.h"

#include "rux_binbuf.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"

namespace rux {

void *comlet_new(t_symbol *, long ac, t_atom *av) {
    t_symbol *key = gensym("g_inout_binlet");
    auto *b = static_cast<t_binbuf *>(key->thing);
    if (!b || !object_isalive_valid(b)) {
        b = binbuf_new();
        key->thing = b;
    }
    if (b) binbuf_set(b, nullptr, ac, av);
    return nullptr;
}

}  // namespace rux
