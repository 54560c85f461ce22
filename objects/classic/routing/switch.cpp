// "switch": messages into the open one of its right inlets leave its outlet; the others go
// nowhere. The open inlet is pointed straight at the outlet.
#include <cstdint>
#include <cstdlib>

#include "rux_inlet.h"
#include "rux_outlet.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/routing/routing.h"

namespace rux {

namespace {

constexpr long kMostInputs = 100;

struct t_switch {
    t_object ob;
    t_inlet **pass;  // index 0 the leftmost data inlet
    int32_t open;    // 0 none
    int32_t count;
    t_outlet *outlet;
};

t_classhandle g_switch = nullptr;

void *switch_int(t_switch *x, long n) {
    // |n| in 64 bits: the most negative long has no 32-bit magnitude.
    int64_t k = std::llabs(static_cast<int64_t>(static_cast<t_atom_long>(n)));
    if (k > x->count) k = x->count;
    if (k == x->open) return nullptr;
    if (x->open) inlet_to(x->pass[x->open - 1], nullptr);
    if (k) inlet_to(x->pass[k - 1], x->outlet);
    x->open = static_cast<int32_t>(k);
    return nullptr;
}

void *switch_float(t_switch *x, double f) { return switch_int(x, float_to_long(f)); }

void *switch_bang(t_switch *x) {
    outlet_int(x->outlet, x->open);
    return nullptr;
}

void *switch_assist(t_switch *x, void *, long kind, long index, char *dst) {
    if (kind != 1)
        classic_assist(dst, "%s", "Output if Open Input Receives Anything");
    else if (index == 0)
        classic_assist(dst, "%s", "0 Turns switch Off, Non-zero Selects Input");
    else
        classic_assist(dst, "Switch Input %d (Currently %s)", static_cast<int>(index),
                       index == x->open ? "Open" : "Closed");
    return nullptr;
}

void *switch_free(t_switch *x) {
    sysmem_freeptr(x->pass);
    x->pass = nullptr;
    return nullptr;
}

void define() {
    classic_defineclass("switch", reinterpret_cast<t_method>(switch_free), sizeof(t_switch));
    classic_addmess(switch_int, "int", "\x01");
    classic_addmess(switch_float, "float", "\x02");
    classic_addmess(switch_bang, "bang");
    classic_addmess(switch_assist, "assist", "\x09");
    classic_addmess(classic_coldleftinfo, "inletinfo", "\x09");
}

}  // namespace

void *switch_new(long count, long open) {
    if (count <= 2) count = 2;
    if (count > kMostInputs - 1) count = kMostInputs;
    if (open < 0) open = 0;
    if (open > count) open = count;
    auto *x = static_cast<t_switch *>(classic_newobject(&g_switch, define));
    if (!x) return nullptr;
    x->pass = reinterpret_cast<t_inlet **>(sysmem_newptrclear(static_cast<long>(sizeof(t_inlet *) * count)));
    if (!x->pass) {
        freeobject(&x->ob);
        return nullptr;
    }
    x->count = static_cast<int32_t>(count);
    for (long k = count - 1; k >= 0; --k) x->pass[k] = inlet4(x, nullptr, nullptr, nullptr);
    x->outlet = outlet_new(x, nullptr);
    switch_int(x, open);
    return x;
}

}  // namespace rux
