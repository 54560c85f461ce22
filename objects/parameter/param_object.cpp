// "param_object": the settings of one owner's parameter, their attributes and the value model
// that keeps the owner's value inside the parameter's range.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jpatcher.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_sysmem.h"
#include "objects/parameter/param_internal.h"

namespace rux {

namespace {

// Keeps one parameter's settings and holds its value inside two ranges. param_set_lval keeps lval
// between lmin and lmax and writes it to the owner's valueof attribute, whose setter limits the
// owner's own value to mmin..mmax. Setting the type or the enum list refits lmin and lmax and then
// runs the stored value through param_set_lval again. Registration in the patcher's table happens
// later, through the object's qelem, and freeing the object undoes it. param_object_initclass has
// to run before an object can be made.
t_class *g_class = nullptr;

// Answers one atom, in the caller's buffer or a new one.
t_rux_err answer(long *ac, t_atom **av, const t_atom &a) {
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    **av = a;
    *ac = 1;
    return RUX_ERR_NONE;
}

double first_float(long ac, const t_atom *av) { return ac > 0 && av ? static_cast<double>(atom_getfloat(av)) : 0.0; }
long first_long(long ac, const t_atom *av) { return ac > 0 && av ? static_cast<long>(atom_getlong(av)) : 0; }

t_rux_err order_set(t_param_object *x, t_object *, long ac, t_atom *av) {
    param_order_set(x, first_long(ac, av));
    return RUX_ERR_NONE;
}

t_rux_err type_set(t_param_object *x, t_object *, long ac, t_atom *av) {
    long v = first_long(ac, av);
    // Types outside 0 to 2 go to the nearest end, so -3 gives 0 and 7 gives 2.
    x->type = v < 1 ? 0 : v > 1 ? 2 : 1;
    const ParamSyms &s = psyms();
    if (x->type == 2) {
        object_attr_setfloat(x, s.parameter_lmin, 0);
        // Type 2 uses the value as an index into the enum list, so three entries give a range of 0
        // to 2.
        object_attr_setfloat(x, s.parameter_lmax, static_cast<float>(x->enumcount - 1));
    } else {
        object_attr_setfloat(x, s.parameter_lmin, static_cast<float>(x->mmin));
        object_attr_setfloat(x, s.parameter_lmax, static_cast<float>(x->mmax));
    }
    // The stored value may lie outside the new range, so it goes through param_set_lval again.
    param_set_lval(x, x->lval);
    return RUX_ERR_NONE;
}

t_rux_err enum_get(t_param_object *x, t_object *, long *ac, t_atom **av) {
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    if (x->enumcount <= 0) {
        *ac = 0;
        return RUX_ERR_NONE;
    }
    char alloc = 0;
    if (atom_alloc_array(x->enumcount, ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    // The copy is bounded both by the room reported in *ac and by the length of the list.
    long n = *ac < x->enumcount ? *ac : x->enumcount;
    std::memcpy(*av, x->enumeration, static_cast<size_t>(n) * sizeof(t_atom));
    *ac = n;
    return RUX_ERR_NONE;
}

constexpr long kMaxEnum = 256;

t_rux_err enum_set(t_param_object *x, t_object *, long ac, t_atom *av) {
    if (ac <= 0 || !av) return RUX_ERR_NONE;
    if (ac > kMaxEnum) ac = kMaxEnum;
    auto *copy = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(ac * sizeof(t_atom))));
    if (!copy) return RUX_ERR_OUT_OF_MEMORY;
    std::memcpy(copy, av, static_cast<size_t>(ac) * sizeof(t_atom));
    // The copy is complete before the old list goes, so a failed allocation changes nothing and av
    // may even point into the old list.
    sysmem_freeptr(x->enumeration);
    x->enumeration = copy;
    x->enumcount = ac;
    // Writing the unchanged type back runs type_set, which refits lmax: for type 2, going from
    // three to five entries moves it from 2 to 4.
    object_attr_setlong(x, psyms().parameter_type, x->type);
    return RUX_ERR_NONE;
}

t_rux_err mval_get(t_param_object *x, t_object *, long *ac, t_atom **av) {
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    // The owner's valueof attribute is the source here, not the mval field; without an owner, or
    // when that read fails, the answer is a long 0.
    if (x->owner && object_attr_getvalueof(x->owner, psyms().valueof, ac, av) == RUX_ERR_NONE) return RUX_ERR_NONE;
    t_atom a;
    atom_setlong(&a, 0);
    return answer(ac, av, a);
}

t_rux_err mval_set(t_param_object *x, t_object *, long ac, t_atom *av) {
    if (x->owner) object_attr_setvalueof(x->owner, psyms().valueof, ac, av);
    return RUX_ERR_NONE;
}

t_rux_err lval_get(t_param_object *x, t_object *, long *ac, t_atom **av) {
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    t_atom a;
    atom_setfloat(&a, x->lval);
    return answer(ac, av, a);
}

t_rux_err lval_set(t_param_object *x, t_object *, long ac, t_atom *av) {
    param_set_lval(x, first_float(ac, av));
    return RUX_ERR_NONE;
}

void *param_object_notify(t_param_object *x, t_symbol *, t_symbol *msg, void *sender, void *) {
    // Only the freeing of the current owner matters; other messages and senders are ignored.
    if (msg != psyms().free || !x->owner || sender != x->owner) return nullptr;
    object_detach_byptr(x, x->owner);
    // Cleared before param_owner_gone, which may free x, so that param_object_free does not reach
    // into an owner that is being freed.
    x->owner = nullptr;
    object_attr_setchar(x, psyms().parameter_bogus, 1);
    // x may be gone after this call and must not be touched again.
    param_owner_gone(x);
    return nullptr;
}

void *param_object_new(t_object *owner) {
    auto *x = static_cast<t_param_object *>(object_alloc(g_class));
    if (!x) return nullptr;
    const ParamSyms &s = psyms();
    x->owner = owner;
    // A negative order means none was given; param_register then uses the table's size, so a
    // parameter joining three others gets 3.
    x->order = -1;
    x->linknames = 1;
    t_symbol *classname = owner ? object_classname(owner) : s.empty;
    auto *patcher = static_cast<t_object *>(s.P->thing);
    // The name is unique among the patcher's boxes only; a clash in the parameter table is settled
    // later by param_register.
    x->longname = patcher ? jpatcher_uniqueboxname(patcher, classname) : classname;
    if (!x->longname) x->longname = classname;
    x->shortname = s.empty;
    x->mmax = 127;
    atom_setlong(&x->mval, 0);
    x->lmax = 127;
    x->scaleval = 1;
    x->units = s.empty;
    x->info = s.empty;
    x->tablename = s.empty;
    x->key = nullptr;
    object_register(s.nobox, symbol_unique(), x);
    // This only prepares the registration. It is queued by longname_set, once the owner is in
    // parameter mode and has a name.
    x->qelem = qelem_new(x, reinterpret_cast<t_qelem_fun>(param_register));
    return x;
}

void param_object_free(t_param_object *x) {
    // Goes first, so that a queued registration cannot run on a freed object.
    if (x->qelem) qelem_free(x->qelem);
    x->qelem = nullptr;
    // A former owner that still lives must not keep the freed object.
    if (x->owner && rux_object_isalive(x->owner)) {
        t_object *held = nullptr;
        // The owner may already hold a different parameter, so the entry is removed only if it is
        // this object. hashtab_chuckkey takes it out without freeing it, as x is already being
        // freed.
        if (object_obex_lookup(x->owner, psyms().parameter, &held) == RUX_ERR_NONE && held == &x->ob)
            if (t_hashtab *obex = object_obex_get(x->owner)) hashtab_chuckkey(obex, psyms().parameter);
        object_detach_byptr(x, x->owner);
    }
    x->owner = nullptr;
    param_unregister(x);
    sysmem_freeptr(x->enumeration);
    x->enumeration = nullptr;
    x->enumcount = 0;
}

void add_plain(t_class *c, const char *name, const char *type, size_t offset) {
    class_addattr(c, attr_offset_new(name, gensym(type), 0, nullptr, nullptr, static_cast<long>(offset)));
}

// A null accessor leaves that direction to the default access at the given offset.
void add_custom(t_class *c, const char *name, const char *type, t_method get, t_method set, size_t offset) {
    class_addattr(c, attr_offset_new(name, gensym(type), 0, get, set, static_cast<long>(offset)));
}

}  // namespace

t_class *param_object_class() { return g_class; }

bool is_param_object(void *x) { return g_class && x && object_class(x) == g_class; }

// Returns null for a null owner, an owner without a parameter, or an entry of another class, so
// callers need just one check.
t_param_object *param_of(t_object *owner) {
    if (!owner) return nullptr;
    t_object *p = nullptr;
    if (object_obex_lookup(owner, psyms().parameter, &p) != RUX_ERR_NONE || !is_param_object(p)) return nullptr;
    return reinterpret_cast<t_param_object *>(p);
}

// Does nothing unless the owner is in parameter mode, that is, carries a valueof attribute. The
// busy flag stops the loop in which valueof_set calls back here.
void param_set_lval(t_param_object *x, double v) {
    if (!x || x->busy || !x->owner) return;
    const ParamSyms &s = psyms();
    if (!param_valueof_attr(x->owner)) return;
    t_atom a;
    // An empty range sends 0 and leaves lval alone. busy is not set yet, so it is valueof_setting
    // in valueof_set that ends the recursion here.
    if (x->lmax - x->lmin == 0) {
        atom_setfloat(&a, 0);
        object_attr_setvalueof(x->owner, s.valueof, 1, &a);
        return;
    }
    x->busy = 1;
    // The negated comparison also catches NaN, which becomes lmin.
    if (!(v > x->lmin)) v = x->lmin;
    else if (!(v < x->lmax)) v = x->lmax;
    if (x->type != 2 && x->steps != 0) {
        // Quantised from the bottom of the range; the small allowance keeps a value that lies
        // exactly on a grid point (0.3 with a spacing of 0.1) from falling one point lower
        // through rounding.
        double step = (x->lmax - x->lmin) / static_cast<double>(x->steps);
        // With a range of 0 to 127 and 4 steps the spacing is 31.75, so 50 becomes 31.75 and 127
        // stays 127.
        v = x->lmin + std::floor((v - x->lmin) / step + 1e-9) * step;
    }
    x->lval = v;
    atom_setfloat(&a, v);
    object_attr_setvalueof(x->owner, s.valueof, 1, &a);
    // busy is still set, so a listener that answers by setting lval again is ignored.
    object_notify(x, s.attr_modified, object_attr_get(x, s.parameter_lval));
    x->busy = 0;
}

void param_object_initclass() {
    if (g_class) return;
    t_class *c = class_new("param_object", param_fn(param_object_new), param_fn(param_object_free),
                           sizeof(t_param_object), nullptr, A_CANT, 0);
    class_obexoffset_set(c, static_cast<long>(offsetof(t_param_object, obex)));
    using P = t_param_object;
    // forward_get and forward_set in the valueof attribute reach these attributes by name, so a
    // name changed here must change there too.
    add_custom(c, "parameter_order", "long", nullptr, param_fn(order_set), offsetof(P, order));
    add_plain(c, "parameter_linknames", "char", offsetof(P, linknames));
    add_plain(c, "parameter_longname", "symbol", offsetof(P, longname));
    add_plain(c, "parameter_shortname", "symbol", offsetof(P, shortname));
    add_custom(c, "parameter_type", "long", nullptr, param_fn(type_set), offsetof(P, type));
    add_plain(c, "parameter_mmin", "float64", offsetof(P, mmin));
    add_plain(c, "parameter_mmax", "float64", offsetof(P, mmax));
    add_custom(c, "parameter_mval", "atom", param_fn(mval_get), param_fn(mval_set), offsetof(P, mval));
    // The field is a pointer to the atoms, so default access at this offset would treat the
    // pointer itself as an atom; both accessors are needed.
    add_custom(c, "parameter_enum", "atom", param_fn(enum_get), param_fn(enum_set), offsetof(P, enumeration));
    add_plain(c, "parameter_lmin", "float64", offsetof(P, lmin));
    add_plain(c, "parameter_lmax", "float64", offsetof(P, lmax));
    add_custom(c, "parameter_lval", "float64", param_fn(lval_get), param_fn(lval_set), offsetof(P, lval));
    add_plain(c, "parameter_initial_enable", "char", offsetof(P, initial_enable));
    add_plain(c, "parameter_initial", "float64", offsetof(P, initial));
    add_plain(c, "parameter_scalemode", "long", offsetof(P, scalemode));
    add_plain(c, "parameter_scaleval", "float64", offsetof(P, scaleval));
    add_plain(c, "parameter_steps", "long", offsetof(P, steps));
    add_plain(c, "parameter_speedlim", "long", offsetof(P, speedlim));
    add_plain(c, "parameter_units", "symbol", offsetof(P, units));
    add_plain(c, "parameter_info", "symbol", offsetof(P, info));
    add_plain(c, "parameter_bogus", "char", offsetof(P, bogus));
    class_addmethod(c, param_fn(param_object_notify), "notify", A_CANT, 0);
    class_register(psyms().nobox, c);
    g_class = c;
}

}  // namespace rux
