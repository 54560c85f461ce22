// "messfilt": routes by selector. Every outlet whose selector matches puts the message out, from
// the right; a message that matches none leaves the rightmost outlet.
#include "rux_atom.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/routing/routing.h"

namespace rux {

namespace {

constexpr int kMostSelectors = 10;

struct Pair {
    t_outlet *outlet;
    t_symbol *selector;
};

struct t_messfilt {
    t_object ob;
    int16_t count;
    t_outlet *unmatched;
    Pair pairs[kMostSelectors];
};

t_classhandle g_messfilt = nullptr;

// Calls `out` with the outlet of every pair of the selector, from the right; false when none.
template <typename Out>
bool each_match(t_messfilt *x, t_symbol *selector, Out out) {
    bool matched = false;
    for (int k = x->count - 1; k >= 0; --k) {
        if (x->pairs[k].selector != selector) continue;
        matched = true;
        out(x->pairs[k].outlet);
    }
    return matched;
}

void *messfilt_bang(t_messfilt *x) {
    if (!each_match(x, gensym("bang"), [](t_outlet *o) { outlet_bang(o); })) outlet_bang(x->unmatched);
    return nullptr;
}

void *messfilt_int(t_messfilt *x, long v) {
    const auto n = static_cast<t_atom_long>(v);
    if (!each_match(x, gensym("int"), [n](t_outlet *o) { outlet_int(o, n); })) outlet_int(x->unmatched, n);
    return nullptr;
}

void *messfilt_float(t_messfilt *x, double f) {
    if (!each_match(x, gensym("float"), [f](t_outlet *o) { outlet_float(o, f); })) outlet_float(x->unmatched, f);
    return nullptr;
}

void *messfilt_list(t_messfilt *x, t_symbol *s, long ac, t_atom *av) {
    const auto n = static_cast<short>(atoms_count(ac, av));
    if (!each_match(x, gensym("list"), [=](t_outlet *o) { outlet_list(o, s, n, av); }))
        outlet_list(x->unmatched, s, n, av);
    return nullptr;
}

void *messfilt_anything(t_messfilt *x, t_symbol *s, long ac, t_atom *av) {
    const long n = atoms_count(ac, av);
    if (!each_match(x, s, [=](t_outlet *o) { route_outputargs(o, n, av); }))
        outlet_anything(x->unmatched, s, static_cast<short>(n), av);
    return nullptr;
}

void *messfilt_assist(t_messfilt *x, void *, long kind, long index, char *dst) {
    if (kind == 1)
        classic_assist(dst, "%s", "Message to be Routed");
    else if (index >= 0 && index < x->count)
        classic_assist(dst, "Message Arguments if Message is %s", x->pairs[index].selector->name);
    else
        classic_assist(dst, "%s", "Input Message if Message Doesn\u2019t Match");
    return nullptr;
}

void define() {
    classic_defineclass("messfilt", nullptr, sizeof(t_messfilt));
    classic_addmess(messfilt_bang, "bang");
    classic_addmess(messfilt_int, "int", "\x01");
    classic_addmess(messfilt_float, "float", "\x02");
    classic_addmess(messfilt_list, "list", "\x08");
    classic_addmess(messfilt_anything, "anything", "\x08");
    classic_addmess(messfilt_assist, "assist", "\x09");
}

}  // namespace

void *messfilt_new(t_symbol *, long ac, t_atom *av) {
    ac = atoms_count(ac, av);
    if (ac > kMostSelectors) ac = kMostSelectors;
    auto *x = static_cast<t_messfilt *>(classic_newobject(&g_messfilt, define));
    if (!x) return nullptr;
    x->count = static_cast<int16_t>(ac);
    x->unmatched = outlet_new(x, nullptr);
    for (long k = ac - 1; k >= 0; --k) {
        x->pairs[k].selector = atom_getsym(&av[k]);
        x->pairs[k].outlet = outlet_new(x, nullptr);
    }
    return x;
}

}  // namespace rux
