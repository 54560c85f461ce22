// "select" (alias "sel"): bangs the outlet of the argument that the input equals, or passes the
// input on out of the rightmost outlet. With at most one number it keeps one value, which its
// right inlet changes.
#include <cctype>

#include "rux_atom.h"
#include "rux_inlet.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/routing/routing.h"

namespace rux {

namespace {

struct t_selectmany {
    t_object ob;
    t_outlet *unmatched;
    t_outlet **outlets;
    t_atom *atoms;
    int32_t count;
};

struct t_selectone {
    t_object ob;
    t_outlet *unmatched;
    t_atom value;
};

t_classhandle g_selectmany = nullptr;
t_classhandle g_selectone = nullptr;

const char *const kDoesntMatch = "Input if Input Doesn\u2019t Match";

// The single-value form. Its match outlet heads the outlet list.
void *one_int(t_selectone *x, long v) {
    const auto n = static_cast<t_atom_long>(v);
    if (x->value.a_type == A_LONG && x->value.a_w.w_long == n)
        outlet_bang(x->ob.outlets);
    else
        outlet_int(x->unmatched, n);
    return nullptr;
}

void *one_float(t_selectone *x, double d) {
    const auto f = static_cast<t_atom_float>(d);
    const t_atom &v = x->value;
    if ((v.a_type == A_FLOAT && v.a_w.w_float == f) || (v.a_type == A_LONG && v.a_w.w_long == float_to_long(f)))
        outlet_bang(x->ob.outlets);
    else
        outlet_float(x->unmatched, f);
    return nullptr;
}

void *one_anything(t_selectone *x, t_symbol *s, long ac, t_atom *av) {
    if (x->value.a_type == A_SYM && x->value.a_w.w_sym == s)
        outlet_bang(x->ob.outlets);
    else
        outlet_anything(x->unmatched, s, static_cast<short>(atoms_count(ac, av)), av);
    return nullptr;
}

void *one_in1(t_selectone *x, long n) {
    atom_setlong(&x->value, static_cast<t_atom_long>(n));
    return nullptr;
}

void *one_assist(t_selectone *x, void *, long kind, long index, char *dst) {
    if (kind == 1)
        classic_assist(dst, "%s", index == 0 ? "Number to be Tested" : "Set Number to Match");
    else if (index == 0)
        classic_assist(dst, "bang if Input Matches %s", route_atomtext(x->value).c_str());
    else
        classic_assist(dst, "%s", "Input if Input Doesn't Match");
    return nullptr;
}

void define_one() {
    classic_defineclass("select", nullptr, sizeof(t_selectone));
    classic_addmess(one_int, "int", "\x01");
    classic_addmess(one_float, "float", "\x02");
    classic_addmess(one_anything, "anything", "\x08");
    classic_addmess(one_in1, "in1", "\x01");
    classic_addmess(one_assist, "assist", "\x09");
    classic_addmess(stdinletinfo, "inletinfo", "\x09");
}

// The several-values form: the first argument that matches bangs its outlet.
template <typename Match>
bool bang_first(t_selectmany *x, Match match) {
    for (int32_t k = 0; k < x->count; ++k)
        if (match(x->atoms[k])) {
            outlet_bang(x->outlets[k]);
            return true;
        }
    return false;
}

void *many_int(t_selectmany *x, long v) {
    const auto n = static_cast<t_atom_long>(v);
    if (!bang_first(x, [n](const t_atom &a) { return a.a_type == A_LONG && a.a_w.w_long == n; }))
        outlet_int(x->unmatched, n);
    return nullptr;
}

void *many_float(t_selectmany *x, double d) {
    const auto f = static_cast<t_atom_float>(d);
    const t_atom_long i = float_to_long(f);
    if (!bang_first(x, [f, i](const t_atom &a) {
            return (a.a_type == A_FLOAT && a.a_w.w_float == f) || (a.a_type == A_LONG && a.a_w.w_long == i);
        }))
        outlet_float(x->unmatched, f);
    return nullptr;
}

bool symbol_is(const t_atom &a, t_symbol *s) { return a.a_type == A_SYM && a.a_w.w_sym == s; }

void *many_symbol(t_selectmany *x, t_symbol *s) {
    if (!bang_first(x, [s](const t_atom &a) { return symbol_is(a, s); })) {
        t_atom arg;
        atom_setsym(&arg, s);
        outlet_anything(x->unmatched, gensym("symbol"), 1, &arg);
    }
    return nullptr;
}

void *many_bang(t_selectmany *x) { return many_symbol(x, gensym("bang")); }

void *many_anything(t_selectmany *x, t_symbol *s, long ac, t_atom *av) {
    if (!bang_first(x, [s](const t_atom &a) { return symbol_is(a, s); }))
        outlet_anything(x->unmatched, s, static_cast<short>(atoms_count(ac, av)), av);
    return nullptr;
}

void *many_assist(t_selectmany *x, void *, long kind, long index, char *dst) {
    if (kind == 1)
        classic_assist(dst, "%s", index == 0 ? "Number to be Tested" : "");
    else if (index >= 0 && index < x->count)
        classic_assist(dst, "bang if Input Matches %s", route_atomtext(x->atoms[index]).c_str());
    else
        classic_assist(dst, "%s", kDoesntMatch);
    return nullptr;
}

void *many_free(t_selectmany *x) {
    sysmem_freeptr(x->outlets);
    sysmem_freeptr(x->atoms);
    x->outlets = nullptr;
    x->atoms = nullptr;
    return nullptr;
}

void define_many() {
    classic_defineclass("select", reinterpret_cast<t_method>(many_free), sizeof(t_selectmany));
    classic_addmess(many_int, "int", "\x01");
    classic_addmess(many_float, "float", "\x02");
    classic_addmess(many_symbol, "symbol", "\x07");
    classic_addmess(many_bang, "bang");
    classic_addmess(many_anything, "anything", "\x08");
    classic_addmess(many_assist, "assist", "\x09");
    classic_addmess(stdinletinfo, "inletinfo", "\x09");
}

// An unreplaced argument of an abstraction ("#1").
bool is_pound_arg(const t_atom &a) {
    return a.a_type == A_SYM && a.a_w.w_sym && a.a_w.w_sym->name[0] == '#' &&
           std::isdigit(static_cast<unsigned char>(a.a_w.w_sym->name[1]));
}

void *selectone_new(const t_atom *arg) {
    auto *x = static_cast<t_selectone *>(classic_newobject(&g_selectone, define_one));
    if (!x) return nullptr;
    atom_setlong(&x->value, arg && arg->a_type == A_LONG ? arg->a_w.w_long : 0);
    x->unmatched = outlet_new(x, nullptr);
    outlet_new(x, "bang");
    intin(x, 1);
    return x;
}

}  // namespace

void *select_new(t_symbol *, long ac, t_atom *av) {
    ac = atoms_count(ac, av);
    if (ac == 0 || (ac == 1 && (av[0].a_type == A_LONG || is_pound_arg(av[0]))))
        return selectone_new(ac ? &av[0] : nullptr);
    auto *x = static_cast<t_selectmany *>(classic_newobject(&g_selectmany, define_many));
    if (!x) return nullptr;
    x->outlets = reinterpret_cast<t_outlet **>(sysmem_newptrclear(static_cast<long>(sizeof(t_outlet *) * ac)));
    x->atoms = reinterpret_cast<t_atom *>(sysmem_newptrclear(static_cast<long>(sizeof(t_atom) * ac)));
    if (!x->outlets || !x->atoms) {
        freeobject(&x->ob);
        return nullptr;
    }
    x->count = static_cast<int32_t>(ac);
    x->unmatched = outlet_new(x, nullptr);
    for (long k = ac - 1; k >= 0; --k) {
        x->atoms[k] = av[k];
        x->outlets[k] = outlet_new(x, "bang");
    }
    return x;
}

}  // namespace rux
