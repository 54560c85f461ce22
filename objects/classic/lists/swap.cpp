// "swap" and "fswap": a number into the left inlet leaves the right outlet, then the number
// stored by the right inlet leaves the left one. fswap keeps its left number as a float.
#include "rux_atom.h"
#include "rux_inlet.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/lists/lists.h"
#include "system/info/post.h"

namespace rux {

namespace {

// Carries no mark of which member is in use; leftfloat and rightfloat say that, and each access
// has to follow them.
union Value {
    t_atom_long l;
    t_atom_float f;
};

struct t_swap {
    t_object ob;
    Value left;
    Value right;
    t_outlet *rightout;
    char leftfloat;
    char rightfloat;
};

t_classhandle g_swap = nullptr;

// The left number leaves through the right outlet first, then the stored right number through the
// left one. With 5 in the left inlet and 9 stored, the right outlet sends 5 and then the left
// sends 9.
void *swap_bang(t_swap *x) {
    if (x->leftfloat)
        outlet_float(x->rightout, x->left.f);
    else
        outlet_int(x->rightout, x->left.l);
    if (x->rightfloat)
        outlet_float(x->ob.outlets, x->right.f);
    else
        outlet_int(x->ob.outlets, x->right.l);
    return nullptr;
}

void *swap_float(t_swap *x, double f) {
    // The left number keeps the type chosen at creation, so 2.7 into a plain swap is stored and
    // sent as 2, while fswap keeps 2.7.
    if (x->leftfloat)
        x->left.f = static_cast<t_atom_float>(f);
    else
        x->left.l = float_to_long(f);
    return swap_bang(x);
}

void *swap_int(t_swap *x, long n) {
    if (x->leftfloat)
        x->left.f = static_cast<t_atom_float>(static_cast<t_atom_long>(n));
    else
        x->left.l = static_cast<t_atom_long>(n);
    return swap_bang(x);
}

// Writes the long member without a conversion. This fits the object because swap_new gives it an
// integer right inlet only when rightfloat is 0; swap_ft1 is the float counterpart.
void *swap_in1(t_swap *x, long n) {
    x->right.l = static_cast<t_atom_long>(n);
    return nullptr;
}

void *swap_ft1(t_swap *x, double f) {
    x->right.f = static_cast<t_atom_float>(f);
    return nullptr;
}

const char *const kAssistIn[] = {" Sets Value for Right Outlet, Causes Output", " Sets Value for Left Outlet", nullptr};
const char *const kAssistOut[] = {" Value From Right Inlet", " Value From Left Inlet", nullptr};

void *swap_assist(t_swap *, void *, long kind, long index, char *dst) {
    classic_assist(dst, "%s", classic_pick(kind == 1 ? kAssistIn : kAssistOut, index));
    return nullptr;
}

void define() {
    classic_defineclass("swap", nullptr, sizeof(t_swap));
    classic_addmess(swap_bang, "bang");
    classic_addmess(swap_int, "int", "\x01");
    classic_addmess(swap_float, "float", "\x02");
    classic_addmess(swap_in1, "in1", "\x01");
    classic_addmess(swap_ft1, "ft1", "\x02");
    classic_addmess(swap_assist, "assist", "\x09");
    classic_addmess(stdinletinfo, "inletinfo", "\x09");
}

}  // namespace

void *swap_new(t_symbol *s, long ac, t_atom *av) {
    ac = atoms_count(ac, av);
    // Only a warning: the object is still made, and the atoms after the first are ignored.
    if (ac > 1) post_warning("swap: too many arguments");
    auto *x = static_cast<t_swap *>(classic_newobject(&g_swap, define));
    if (!x) return nullptr;
    // The name decides the left type and the argument below the right type, so "fswap 3" has a
    // float on the left and an integer on the right.
    x->leftfloat = s == gensym("fswap");
    if (ac > 0 && av[0].a_type == A_LONG) {
        x->right.l = av[0].a_w.w_long;
    } else if (ac > 0 && av[0].a_type == A_FLOAT) {
        x->right.f = av[0].a_w.w_float;
        x->rightfloat = 1;
    }
    const char *type = x->rightfloat ? "float" : "int";
    // The right outlet is made first and its pointer kept. The left one comes last, so that
    // ob.outlets refers to it when swap_bang sends.
    x->rightout = outlet_new(x, type);
    if (x->rightfloat)
        floatin(x, 1);
    else
        intin(x, 1);
    outlet_new(x, type);
    return x;
}

}  // namespace rux
