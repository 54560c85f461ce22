// The evaluations of a whole binbuf that loaders and objects use: with the lockout flag set,
// as a file (tables are not evaluated), and with padded arguments in a buffer of its size.
#include <vector>

#include "rux_binbuf.h"
#include "rux_classic.h"
#include "rux_symbol.h"
#include "binbuf.h"

namespace rux {

namespace {

// A stack buffer serves evaluations of up to this many atoms.
constexpr long kStackAtoms = 256;

bool first_symbol_is(t_binbuf *x, std::initializer_list<const char *> names) {
    long t = 0, v = 0;
    t_atom a;
    if (binbuf_getatom(x, &t, &v, &a) != 0 || a.a_type != A_SYM) return false;
    for (const char *n : names)
        if (a.a_w.w_sym == gensym(n)) return true;
    return false;
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void *binbuf_make(t_binbuf *x, long argc, t_atom *argv, t_object *receiver) {
    if (!binbuf_valid(x)) return nullptr;
    char before = lockout_set(1);
    void *result = binbuf_evalbuffer(x, x->b_typesize, argc, argv, receiver);
    lockout_set(before);
    return result;
}

void *binbuf_evalfile(t_binbuf *x, long argc, t_atom *argv, bool (*stop)(), bool dropping) {
    if (!binbuf_valid(x) || first_symbol_is(x, {"table"})) return nullptr;
    return binbuf_evaluntil(x, argc, argv, nullptr, stop, dropping);
}

void *binbuf_evalargs(t_binbuf *x, long argc, t_atom *argv, t_object *receiver) {
    if (!binbuf_valid(x)) return nullptr;
    t_atom padded[10];
    short count = 0;
    argpad(argc, argv, &count, padded);
    long capacity = static_cast<long>(x->b_count) + 20;
    if (capacity <= kStackAtoms) {
        t_atom buffer[kStackAtoms];
        return binbuf_evaluate(capacity, x->b_typesize, x, count, padded, receiver, buffer);
    }
    std::vector<t_atom> buffer(static_cast<size_t>(capacity));
    return binbuf_evaluate(capacity, x->b_typesize, x, count, padded, receiver, buffer.data());
}

long binbuf_ispatchertext(t_binbuf *x) {
    return binbuf_valid(x) && first_symbol_is(x, {"rux", "#N", "new", "table"}) ? 1 : 0;
}

}  // extern "C"
