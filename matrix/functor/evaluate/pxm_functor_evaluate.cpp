// The class "pxm_functor_evaluate": construction, the functor it holds, its attributes and
// messages. Every setter and message takes the object's lock, which "matrix_calc" holds while it
// runs.
#include <cstddef>
#include <mutex>
#include <new>

#include "pxm_library.h"
#include "pxm_mop.h"
#include "matrix/core/math/pxm_rand_internal.h"
#include "matrix/functor/evaluate/pxm_functor_evaluate.h"
#include "matrix/functor/pxm_functor_class.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

using Evaluate = t_pxm_functor_evaluate;
using Hold = std::lock_guard<std::mutex>;

// Each new object starts from this seed, so two fresh objects get the same shifts until one of
// them has its seed or align changed.
constexpr int32_t kDefaultSeed = -1138;
// Brings a 32-bit draw into the unit range. With the half that fill_shifts adds, a draw of 0 still
// gives slightly more than 0 and 4294967295 gives slightly less than 1, so a shift lies strictly
// between 0 and a positive align.
constexpr double kTwoToMinus32 = 1.0 / 4294967296.0;

// Null until pxm_functor_evaluate_init has finished; evaluate_new makes no object while it is
// null.
t_class *g_class = nullptr;

// Symbols are compared by pointer in the methods, so init fills these before it registers the
// class and nothing writes them afterwards.
struct Syms {
    t_symbol *setattr, *classname, *functor, *basis, *method, *float32, *float64;
};
Syms g_syms{};

// The shifts of every coordinate and plane, drawn from the seed: (r + 0.5) 2^-32 align each, in
// the order [0][0], [0][1] ... [1][0] ...
void fill_shifts(Evaluate *x) {
    // The sequence starts again from the seed on each call, and all 32 by 32 values are drawn
    // whatever the matrix needs. A plane's shifts therefore don't depend on how many planes or
    // coordinates are in use, and changing align from 10 to 20 just doubles each one.
    RandSequence g(x->seed);
    for (int32_t d = 0; d < kEvaluateMax; ++d)
        for (int32_t p = 0; p < kEvaluateMax; ++p)
            x->shift[d][p] = (static_cast<double>(g.next()) + 0.5) * kTwoToMinus32 * x->align;
}

// A new functor for `category` and `name`: 0, or the lookup's code with no functor held (and the
// error posted when both are set).
t_pxm_result make_functor(Evaluate *x) {
    // A null name is the state of a new object: set_basis stores _pxm_sym_nothing, not null, when
    // an atom is missing. Leaving here touches neither the functor nor the error output.
    if (!x->name) return PXM_ERR_INVALID_PTR;
    const t_pxm_result r = pxm_functor_wrapper_init(&x->functor, x->category, x->name);
    if (r == PXM_ERR_NONE) return r;
    if (x->category && x->name)
        pxm_object_error(x, "pxm.functor.evaluate: unable to create object for evaluation '%s.%s'", x->category->name,
                         x->name->name);
    // Both pointers are cleared after a failed lookup, because the calculation, "setattr" and
    // evaluate_free test them to learn whether a functor is held; a stale object would be freed a
    // second time.
    if (x->functor.object) pxm_object_free(x->functor.object);
    x->functor.object = nullptr;
    x->functor.iface = nullptr;
    return r;
}

void *evaluate_new() {
    auto *x = g_class ? static_cast<Evaluate *>(object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    // The object's memory comes from object_alloc, which runs no C++ constructor for the struct,
    // so the mutex is built in place here and evaluate_free calls its destructor by hand.
    new (&x->lock) std::mutex();
    x->precision = g_syms.float32;
    for (int32_t i = 0; i < kEvaluateMax; ++i) {
        x->scale[i] = 1.0;
        x->step[i] = 1.0;
        x->weight[i] = 1.0;
    }
    x->align = 10.0;
    x->seed = kDefaultSeed;
    // Set so that the first generator run fills the output even if the sizes happen to match the
    // stored ones.
    x->dirty = 1;
    fill_shifts(x);
    make_functor(x);  // no name yet: nothing is made
    return x;
}

// Gives up what the object owns: the functor, the rotation and, last, the mutex. It doesn't take
// the lock, since a mutex must not be destroyed while held; no other call on this object may still
// be running.
void evaluate_free(Evaluate *x) {
    if (!x) return;
    if (x->functor.object) pxm_object_free(x->functor.object);
    x->functor.object = nullptr;
    x->functor.iface = nullptr;
    pxm_fractal_rotation_free(x->rotation_matrix);
    x->rotation_matrix = nullptr;
    x->lock.~mutex();
}

void *m_matrix_calc(Evaluate *x, void *inputs, void *outputs) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    // Held until the whole calculation is over, workers included, which is why the workers can
    // read the object without locking. The mutex is not recursive, so nothing called from inside
    // the calculation may send this object a message that locks it.
    Hold hold(x->lock);
    return result_of(functor_evaluate_calc(x, inputs, outputs));
}

// A missing atom, an atom that is not a symbol and a null symbol all give _pxm_sym_nothing, so the
// setters can store the result without a further test.
t_symbol *symbol_at(long ac, const t_atom *av, long i) {
    return i < ac && av && av[i].a_type == A_SYM && av[i].a_w.w_sym ? av[i].a_w.w_sym : _pxm_sym_nothing;
}

void *set_basis(Evaluate *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    Hold hold(x->lock);
    bool changed = false;
    // One atom replaces the name and keeps the category; two or more are read as category, then
    // name. With no atoms the name becomes _pxm_sym_nothing.
    if (ac < 2) {
        t_symbol *name = symbol_at(ac, av, 0);
        changed = name != x->name;
        x->name = name;
    } else {
        t_symbol *category = symbol_at(ac, av, 0), *name = symbol_at(ac, av, 1);
        changed = category != x->category || name != x->name;
        x->category = category;
        x->name = name;
    }
    // Naming the functor already chosen keeps it, along with whatever attributes "setattr" has
    // given it.
    if (!changed) return nullptr;
    const t_pxm_result r = make_functor(x);
    // Only a new functor calls for recalculation; after a failure none is held, and the
    // calculation returns before it writes anything.
    if (r == PXM_ERR_NONE) x->dirty = 1;
    return result_of(r);
}

void *set_precision(Evaluate *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    Hold hold(x->lock);
    // The name is not checked here. precision_of sorts it out during the calculation, where an
    // unknown one evaluates nothing.
    t_symbol *s = symbol_at(ac, av, 0);
    if (s != x->precision) {
        x->precision = s;
        x->dirty = 1;
    }
    return nullptr;
}

void *set_align(Evaluate *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    Hold hold(x->lock);
    const double v = atom_number(ac, av);
    if (v == x->align) return nullptr;
    x->align = v;
    // The shifts are stored already multiplied by align, so they have to be drawn again before the
    // next calculation reads them.
    fill_shifts(x);
    x->dirty = 1;
    return nullptr;
}

void *set_seed(Evaluate *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    Hold hold(x->lock);
    const int32_t v = atom_integer(ac, av);
    if (v == x->seed) return nullptr;
    x->seed = v;
    // Both align and seed feed the shifts; refilling under the lock keeps a calculation from
    // seeing a half-replaced table.
    fill_shifts(x);
    x->dirty = 1;
    return nullptr;
}

void *set_autocenter(Evaluate *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    Hold hold(x->lock);
    const int32_t v = atom_integer(ac, av);
    if (v != x->autocenter) {
        x->autocenter = v;
        x->dirty = 1;
    }
    return nullptr;
}

// Elements from the atoms, at most 32; true when one changed.
bool set_elements(double *a, long ac, const t_atom *av) {
    bool changed = false;
    // Elements beyond the given atoms keep their values: sending 2 to an array holding 1 1 1
    // leaves 2 1 1. Atoms after the 32nd are ignored.
    for (long i = 0; av && i < ac && i < kEvaluateMax; ++i) {
        const double v = atom_number(1, av + i);
        if (v == a[i]) continue;
        a[i] = v;
        changed = true;
    }
    return changed;
}

void *set_origin(Evaluate *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    Hold hold(x->lock);
    // With autocenter on, the calculation works out the centre from the sizes and never reads the
    // origin, so a new origin is refused instead of being stored without effect.
    if (x->autocenter) {
        pxm_object_error(x, "pxm.functor.evaluate: disable autocenter in order to set origin.");
        return result_of(PXM_ERR_GENERIC);
    }
    if (set_elements(x->origin, ac, av)) x->dirty = 1;
    return nullptr;
}

// "offset", "scale" and "weight": elements that differ are stored and make the next calculation.
template <double (t_pxm_functor_evaluate::*Field)[kEvaluateMax]>
void *set_array(Evaluate *x, void *, long ac, t_atom *av) {
    // The field is a template argument because the setter's signature has no room for it; each
    // array gets a function of its own to register.
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    Hold hold(x->lock);
    if (set_elements(x->*Field, ac, av)) x->dirty = 1;
    return nullptr;
}

// The rotation is on while any angle is not 0; a change rebuilds it for the last coordinate count.
void *set_rotation(Evaluate *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    Hold hold(x->lock);
    if (!set_elements(x->rotation, ac, av)) return nullptr;
    // Worked out from all 32 angles, since a message may replace only the first few. With angles
    // 0.5 0.2, sending a single 0 leaves 0.2 in place and the rotation stays on.
    x->rotating = 0;
    for (double a : x->rotation)
        if (a != 0.0) x->rotating = 1;
    // The result can be dropped here: generator_mode builds the rotation again before it
    // evaluates, and returns the error if that fails.
    if (x->rotating) functor_evaluate_rotation_build(x);
    x->dirty = 1;
    return nullptr;
}

// "setattr" basis name values...: the atoms after the first reach the functor's own "setattr".
void *m_setattr(Evaluate *x, t_symbol *s, long ac, t_atom *av) {
    if (!x) return nullptr;
    Hold hold(x->lock);
    if (ac <= 0 || !av || !x->functor.object) return nullptr;
    // The first atom is the "basis" word and is skipped, so three atoms "basis name value" pass on
    // two. The lock keeps the functor from changing while the workers evaluate it.
    if (s == g_syms.setattr) object_method_typed(x->functor.object, s, ac - 1, av + 1, nullptr);
    // Whether the functor's attribute really changed isn't known here, so the output is always
    // calculated again.
    x->dirty = 1;
    return nullptr;
}

// The functor is lent, not given: this object still owns it and frees it in evaluate_free, so the
// caller must not.
void *m_subfunctor(Evaluate *x, t_symbol *s) {
    if (!x || (s != g_syms.functor && s != g_syms.basis)) return nullptr;
    return x->functor.object;
}

void add_attr(t_class *c, const char *name, t_symbol *type, size_t offset, t_method set) {
    auto *attr = static_cast<t_object *>(pxm_object_new(_pxm_sym_pxm_attr_offset, name, type, 0x8040000L, nullptr,
                                                        set, static_cast<long>(offset)));
    if (attr) pxm_class_addattr(c, attr);
}

void add_array(t_class *c, const char *name, size_t offset, t_method set) {
    functor_addattr_array(c, name, _pxm_sym_float64, kEvaluateMax, 0, offset, set, 0x8040000L);
}

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

t_pxm_result pxm_functor_evaluate_init(void) {
    // A repeated call does nothing once the class exists. After a failed allocation g_class is
    // still null, so a later call tries again.
    if (g_class) return PXM_ERR_NONE;
    g_syms = {gensym("setattr"), gensym("classname"), gensym("functor"), gensym("basis"),
              gensym("method"),  gensym("float32"),   gensym("float64")};
    t_class *c = pxm_class_new("pxm_functor_evaluate", method_of(evaluate_new), method_of(evaluate_free),
                               static_cast<long>(sizeof(Evaluate)), 0L);
    if (!c) {
        post("couldn't allocate memory for class pxm_functor_evaluate");
        return PXM_ERR_NONE;
    }
    if (void *mop = pxm_object_new(_pxm_sym_pxm_mop, 1L, 1L)) pxm_class_addadornment(c, static_cast<t_object *>(mop));
    pxm_class_addmethod(c, method_of(m_matrix_calc), "matrix_calc", A_CANT, 0);
    const t_method basis = method_of(set_basis);
    // "basis" and "classname" are two names for one field with one setter; setting either changes
    // what both read.
    add_attr(c, "basis", _pxm_sym_symbol, offsetof(Evaluate, name), basis);
    add_attr(c, "classname", _pxm_sym_symbol, offsetof(Evaluate, name), basis);
    add_attr(c, "precision", _pxm_sym_symbol, offsetof(Evaluate, precision), method_of(set_precision));
    add_attr(c, "align", _pxm_sym_float64, offsetof(Evaluate, align), method_of(set_align));
    add_attr(c, "seed", _pxm_sym_long, offsetof(Evaluate, seed), method_of(set_seed));
    add_attr(c, "autocenter", _pxm_sym_long, offsetof(Evaluate, autocenter), method_of(set_autocenter));
    add_array(c, "origin", offsetof(Evaluate, origin), method_of(set_origin));
    add_array(c, "offset", offsetof(Evaluate, offset), method_of(set_array<&Evaluate::offset>));
    add_array(c, "scale", offsetof(Evaluate, scale), method_of(set_array<&Evaluate::scale>));
    add_array(c, "rotation", offsetof(Evaluate, rotation), method_of(set_rotation));
    add_array(c, "weight", offsetof(Evaluate, weight), method_of(set_array<&Evaluate::weight>));
    pxm_class_addmethod(c, method_of(m_setattr), "setattr", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, method_of(m_subfunctor), "subfunctor", A_CANT, 0);
    pxm_class_register(c);
    // Stored last, so that evaluate_new can't hand out objects of a class whose attributes and
    // methods are still being added.
    g_class = c;
    return PXM_ERR_NONE;
}

}  // extern "C"
