// "gate": messages into the right inlet leave through the open outlet, or nowhere while the gate
// is closed. The right inlet is pointed straight at the open outlet, so nothing looks at them.
#include "rux_inlet.h"
#include "rux_outlet.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/routing/routing.h"

namespace rux {

namespace {

// Switches one input among up to this many outlets. The work is done when the gate is set, not
// when a message passes: gate_int and gate_new aim the pass inlet at an entry of the outlets
// table, or at nothing. The number in open must change together with that aim, because gate_bang
// and the assist text report it without looking at the inlet.
constexpr long kMostOutlets = 100;

struct t_gate {
    t_object ob;
    t_outlet **outlets;  // index 0 the leftmost
    t_inlet *pass;
    int32_t count;
    // Counts from 1, so outlet number n sits at index n - 1 of the table.
    int32_t open;  // 0 closed
};

t_classhandle g_gate = nullptr;

void *gate_int(t_gate *x, long n) {
    if (n == 0) {
        inlet_to(x->pass, nullptr);
        x->open = 0;
        return nullptr;
    }
    // Out-of-range numbers go to the nearest end: with four outlets, 9 opens outlet 4 and -3 opens
    // outlet 1. This keeps the index below within the table.
    if (n > x->count) n = x->count;
    if (n < 0) n = 1;
    inlet_to(x->pass, x->outlets[n - 1]);
    x->open = static_cast<int32_t>(n);
    return nullptr;
}

void *gate_float(t_gate *x, double f) { return gate_int(x, float_to_long(f)); }

void *gate_bang(t_gate *x) {
    // A closed gate reports 0.
    outlet_int(x->ob.outlets, x->open);
    return nullptr;
}

void *gate_assist(t_gate *x, void *, long kind, long index, char *dst) {
    if (kind == 1)
        classic_assist(dst, "%s", index == 0 ? " 0 Closes gate, Non-zero Opens Gate Outlet" : " Incoming Gated Messages");
    else
        classic_assist(dst, "Gate Output %d (Currently %s)", static_cast<int>(index + 1),
                       index + 1 == x->open ? "Open" : "Closed");
    return nullptr;
}

void *gate_free(t_gate *x) {
    sysmem_freeptr(x->outlets);
    x->outlets = nullptr;
    return nullptr;
}

void define() {
    classic_defineclass("gate", reinterpret_cast<t_method>(gate_free), sizeof(t_gate));
    classic_addmess(gate_int, "int", "\x01");
    classic_addmess(gate_float, "float", "\x02");
    classic_addmess(gate_bang, "bang");
    classic_addmess(gate_assist, "assist", "\x09");
    classic_addmess(classic_coldleftinfo, "inletinfo", "\x09");
}

}  // namespace

void *gate_new(long count, long open) {
    if (count < 1) count = 1;
    if (count > kMostOutlets) count = kMostOutlets;
    // Unlike in gate_int, a negative number here leaves the gate closed. For four outlets, -1
    // starts closed and 9 starts with outlet 4 open.
    if (open < 0) open = 0;
    if (open > count) open = count;
    auto *x = static_cast<t_gate *>(classic_newobject(&g_gate, define));
    if (!x) return nullptr;
    x->outlets = reinterpret_cast<t_outlet **>(sysmem_newptrclear(static_cast<long>(sizeof(t_outlet *) * count)));
    if (!x->outlets) {
        freeobject(&x->ob);
        return nullptr;
    }
    x->count = static_cast<int32_t>(count);
    // Made from the right, as each new outlet goes to the left of the others, so index 0 becomes
    // the leftmost.
    for (long k = count - 1; k >= 0; --k) x->outlets[k] = outlet_new(x, nullptr);
    x->pass = inlet4(x, nullptr, nullptr, nullptr);
    x->open = static_cast<int32_t>(open);
    // The inlet is made without a receiver, so it must be aimed here, once the table is filled, to
    // match open.
    inlet_to(x->pass, open ? x->outlets[open - 1] : nullptr);
    return x;
}

}  // namespace rux
