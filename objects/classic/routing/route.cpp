// "route": a message whose first element matches an argument leaves that argument's outlet
// without the element; anything else leaves the rightmost outlet whole.
#include <cstdio>
#include <string>

#include "rux_atom.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "kernel/text/symbol.h"
#include "objects/classic/classic.h"
#include "objects/classic/routing/routing.h"

namespace rux {

namespace {

struct Entry {
    t_atom atom;
    t_outlet *outlet;
};

struct t_route {
    t_object ob;
    t_outlet *unmatched;
    int16_t count;
    Entry *entries;
};

t_classhandle g_route = nullptr;

bool matches(const t_atom &in, const t_atom &entry) {
    switch (entry.a_type) {
    case A_SYM:
        if (in.a_type == A_SYM) return in.a_w.w_sym == entry.a_w.w_sym;
        return (in.a_type == A_LONG || in.a_type == A_FLOAT) && entry.a_w.w_sym == gensym("list");
    case A_LONG:
        if (in.a_type == A_LONG) return in.a_w.w_long == entry.a_w.w_long;
        return in.a_type == A_FLOAT && static_cast<double>(in.a_w.w_float) == static_cast<double>(entry.a_w.w_long);
    case A_FLOAT:
        if (in.a_type == A_FLOAT) return in.a_w.w_float == entry.a_w.w_float;
        return in.a_type == A_LONG && static_cast<double>(in.a_w.w_long) == static_cast<double>(entry.a_w.w_float);
    default: return false;
    }
}

void *route_int(t_route *x, long v) {
    const auto n = static_cast<t_atom_long>(v);
    bool matched = false;
    for (int16_t k = 0; k < x->count; ++k) {
        const Entry &e = x->entries[k];
        if (is_symbol(e.atom, g_syms.s_int)) {
            outlet_int(e.outlet, n);
            matched = true;
        } else if (e.atom.a_type == A_LONG && e.atom.a_w.w_long == n) {
            outlet_bang(e.outlet);
            matched = true;
        }
    }
    if (!matched) outlet_int(x->unmatched, n);
    return nullptr;
}

void *route_float(t_route *x, double d) {
    const auto f = static_cast<t_atom_float>(d);
    bool matched = false;
    for (int16_t k = 0; k < x->count; ++k) {
        const Entry &e = x->entries[k];
        if (is_symbol(e.atom, g_syms.s_float)) {
            outlet_float(e.outlet, f);
            matched = true;
        } else if (e.atom.a_type == A_FLOAT && e.atom.a_w.w_float == f) {
            outlet_bang(e.outlet);
            matched = true;
        }
    }
    if (!matched) outlet_float(x->unmatched, f);
    return nullptr;
}

void *route_list(t_route *x, t_symbol *s, long ac, t_atom *av) {
    ac = atoms_count(ac, av);
    bool matched = false;
    for (int16_t k = 0; ac > 0 && k < x->count; ++k) {
        const Entry &e = x->entries[k];
        if (!matches(av[0], e.atom)) continue;
        matched = true;
        if (is_symbol(e.atom, g_syms.s_list) && av[0].a_type != A_SYM)
            outlet_list(e.outlet, gensym("list"), static_cast<short>(ac), av);
        else
            route_outputargs(e.outlet, ac - 1, av + 1);
    }
    if (!matched) outlet_list(x->unmatched, s, static_cast<short>(ac), av);
    return nullptr;
}

void *route_anything(t_route *x, t_symbol *s, long ac, t_atom *av) {
    ac = atoms_count(ac, av);
    bool matched = false;
    for (int16_t k = 0; k < x->count; ++k) {
        const Entry &e = x->entries[k];
        if (e.atom.a_type != A_SYM || e.atom.a_w.w_sym != s) continue;
        matched = true;
        route_outputargs(e.outlet, ac, av);
    }
    if (!matched) outlet_anything(x->unmatched, s, static_cast<short>(ac), av);
    return nullptr;
}

void *route_bang(t_route *x) { return route_anything(x, gensym("bang"), 0, nullptr); }

void *route_assist(t_route *x, void *, long kind, long index, char *dst) {
    if (kind == 1)
        classic_assist(dst, "%s", "Number or list to be Routed");
    else if (index >= 0 && index < x->count)
        classic_assist(dst, "Outputs if Input Matches %s", route_atomtext(x->entries[index].atom).c_str());
    else
        classic_assist(dst, "%s", "Input if Input Doesn't Match");
    return nullptr;
}

void *route_free(t_route *x) {
    sysmem_freeptr(x->entries);
    x->entries = nullptr;
    return nullptr;
}

void define() {
    classic_defineclass("route", reinterpret_cast<t_method>(route_free), sizeof(t_route));
    classic_addmess(route_int, "int", "\x01");
    classic_addmess(route_float, "float", "\x02");
    classic_addmess(route_list, "list", "\x08");
    classic_addmess(route_anything, "anything", "\x08");
    classic_addmess(route_bang, "bang");
    classic_addmess(route_assist, "assist", "\x09");
}

}  // namespace

void route_outputargs(t_outlet *o, long ac, t_atom *av) {
    if (ac <= 0 || !av) {
        outlet_bang(o);
        return;
    }
    if (ac == 1) {
        switch (av[0].a_type) {
        case A_LONG: outlet_int(o, av[0].a_w.w_long); return;
        case A_FLOAT: outlet_float(o, av[0].a_w.w_float); return;
        default: break;
        }
    }
    if (av[0].a_type == A_SYM)
        outlet_anything(o, av[0].a_w.w_sym, static_cast<short>(ac - 1), av + 1);
    else
        outlet_list(o, gensym("list"), static_cast<short>(ac), av);
}

std::string route_atomtext(const t_atom &a) {
    char text[64];
    switch (a.a_type) {
    case A_LONG: std::snprintf(text, sizeof(text), "%ld", static_cast<long>(a.a_w.w_long)); return text;
    case A_FLOAT: std::snprintf(text, sizeof(text), "%f", static_cast<double>(a.a_w.w_float)); return text;
    case A_SYM: return a.a_w.w_sym ? a.a_w.w_sym->name : "";
    default: return "";
    }
}

void *route_new(t_symbol *, long ac, t_atom *av) {
    ac = atoms_count(ac, av);
    if (ac > INT16_MAX) ac = INT16_MAX;
    auto *x = static_cast<t_route *>(classic_newobject(&g_route, define));
    if (!x) return nullptr;
    const long count = ac > 0 ? ac : 1;
    x->entries = reinterpret_cast<Entry *>(sysmem_newptrclear(static_cast<long>(sizeof(Entry) * count)));
    if (!x->entries) {
        freeobject(&x->ob);
        return nullptr;
    }
    x->count = static_cast<int16_t>(count);
    x->unmatched = outlet_new(x, nullptr);
    for (long k = count - 1; k >= 0; --k) {
        Entry &e = x->entries[k];
        if (ac > 0)
            e.atom = av[k];
        else
            atom_setlong(&e.atom, 0);
        e.outlet = outlet_new(x, nullptr);
    }
    return x;
}

}  // namespace rux
