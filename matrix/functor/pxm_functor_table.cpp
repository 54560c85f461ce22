// The functor table: class set-up, categories, lookups by name, creation by name and the start-up
// of the subsystem. The table and the class extras are written during the start-up and only read
// afterwards.
#include <cstdio>
#include <cstring>

#include "pxm_functor.h"
#include "pxm_linklist.h"
#include "matrix/functor/evaluate/pxm_functor_evaluate.h"
#include "matrix/functor/fractal/pxm_fractal.h"
#include "matrix/functor/pxm_functor_class.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_mess.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace pxm {

namespace {

// Keeps one hash table from name symbols to functor classes and hangs two extras on a class: the
// list of its categories and a record of twelve evaluator pointers. pxm_functor_init makes the
// table first and then runs the class inits in a fixed order, since the table has to exist before
// pxm_functor_setup_class files anything in it. Set-up fills the gaps in a class's methods and
// only then copies them into the record. Creation finds a class by name, makes an object of it and
// hands back the record too, so a caller can evaluate through plain pointers without looking
// methods up.
t_hashtab *g_table = nullptr;

// Leaves room for 255 characters: a joined key of 255 fits, one of 256 is refused by
// pxm_functor_setup_class.
constexpr size_t kKeyChars = 256;  // a joined key with its end

// A miss is read from value, which starts as null, and not from the lookup's return code. Before
// the start-up there is no table and every name is a miss.
t_class *filed(t_symbol *key) {
    t_object *value = nullptr;
    if (!g_table || !key) return nullptr;
    hashtab_lookup(g_table, key, &value);
    return reinterpret_cast<t_class *>(value);
}

// Does not test the table as filed does, so it may only run once pxm_functor_init has made it.
void file(t_symbol *key, t_class *c) {
    hashtab_storeflags(g_table, key, reinterpret_cast<t_object *>(c), ITEM_FLAG_DATA);
}

// Comparing addresses is enough for categories, because gensym gives one symbol for one text.
long same_pointer(void *element, void *data) { return element == data; }

// A class that was never given a category has no list and is in none.
bool in_category(t_class *c, t_symbol *category) {
    t_pxm_linklist *list = pxm_functor_getcategorylist(c);
    void *found = nullptr;
    return list && pxm_linklist_findfirst(list, &found, same_pointer, category) > 0;
}

// A method the class brought itself is kept, so a functor overrides a default simply by adding its
// own before set-up.
void add_method_if_absent(t_class *c, t_symbol *name, t_method m) {
    if (method_absent(class_method(c, name))) pxm_class_addmethod(c, m, name->name, A_CANT, 0);
}

// The fallback does two jobs: its type gives the pointer type of the field, and its address fills
// the field when the method is absent. The record therefore holds no null evaluator and callers
// need not test for one.
template <typename Fn> Fn slot(t_class *c, t_symbol *name, Fn zero) {
    const t_method m = class_method(c, name);
    return method_absent(m) ? zero : reinterpret_cast<Fn>(m);
}

// The interface record, filled from the class's methods as they are now.
t_pxm_functor_interface *make_interface(t_class *c) {
    auto *r = reinterpret_cast<t_pxm_functor_interface *>(sysmem_newptrclear(sizeof(t_pxm_functor_interface)));
    if (!r) return nullptr;
    t_symbol *const *n = functor_syms().names;
    // The indices follow the order of the names in functor_syms, four to a number form: n[6] is 4
    // + 2, the 2d form of float32. A change to one order needs the same change here.
    r->evalfixed = slot(c, n[0], eval_zero_fixed);
    r->evalfixed_1d = slot(c, n[1], eval_zero_fixed);
    r->evalfixed_2d = slot(c, n[2], eval_zero_fixed);
    r->evalfixed_3d = slot(c, n[3], eval_zero_fixed);
    r->evalfloat32 = slot(c, n[4], eval_zero_float32);
    r->evalfloat32_1d = slot(c, n[5], eval_zero_float32);
    r->evalfloat32_2d = slot(c, n[6], eval_zero_float32);
    r->evalfloat32_3d = slot(c, n[7], eval_zero_float32);
    r->evalfloat64 = slot(c, n[8], eval_zero_float64);
    r->evalfloat64_1d = slot(c, n[9], eval_zero_float64);
    r->evalfloat64_2d = slot(c, n[10], eval_zero_float64);
    r->evalfloat64_3d = slot(c, n[11], eval_zero_float64);
    return r;
}

// Gives the class its default evaluators, its special forms, its messages and its interface.
void complete(t_class *c) {
    // The order matters. The fixed and float32 defaults go in first so that the loop finds them as
    // general methods, and the record is made last so that it sees everything added before it.
    const FunctorSyms &fs = functor_syms();
    // Only these two forms get a default. A class without evalfloat64 ends up with
    // eval_zero_float64 in its record.
    add_method_if_absent(c, fs.evalfixed, method_of(pxm_functor_class_evalfixed));
    add_method_if_absent(c, fs.evalfloat32, method_of(pxm_functor_class_evalfloat32));
    for (int form = 0; form < 3; ++form) {
        const t_method general = class_method(c, fs.names[form * 4]);
        // A class with no special form for one, two or three coordinates answers with its general
        // evaluator under those names.
        for (int k = 1; k <= 3; ++k) add_method_if_absent(c, fs.names[form * 4 + k], general);
    }
    pxm_class_addmethod(c, method_of(pxm_functor_class_eval), "eval", A_GIMMEBACK, 0);
    pxm_class_addmethod(c, method_of(pxm_functor_class_eval), "evaluate", A_GIMMEBACK, 0);
    pxm_class_addmethod(c, method_of(pxm_functor_setattr_method), "setattr", A_GIMME, 0);
    // The record is a snapshot: a method added to the class later does not reach it.
    class_extra_storeflags(c, fs.interface_key, reinterpret_cast<t_object *>(make_interface(c)), ITEM_FLAG_MEMORY);
}

// The class filed under the name, or under the text after any of its dots, the first from the
// left that finds one.
t_class *find_by_name(t_symbol *name) {
    // For "a.transfer.linear" the keys tried are the whole name, then "transfer.linear", then
    // "linear". An unknown prefix is thus dropped, and the result may be the class that holds the
    // short name, whatever its category.
    if (t_class *c = filed(name)) return c;
    for (const char *dot = std::strchr(name->name, '.'); dot; dot = std::strchr(dot + 1, '.')) {
        if (t_class *c = filed(gensym(dot + 1))) return c;
    }
    return nullptr;
}

}  // namespace

const FunctorSyms &functor_syms() {
    // Built once, on the first call; later calls return the same symbols, which can be compared by
    // address.
    static const FunctorSyms syms = [] {
        FunctorSyms s{};
        s.evalfixed = gensym("evalfixed");
        s.evalfloat32 = gensym("evalfloat32");
        s.evalfloat64 = gensym("evalfloat64");
        s.subfunctor = gensym("subfunctor");
        // complete reaches these as form * 4 + k, with k = 0 the general method and k = 1 to 3 the
        // forms for that many coordinates.
        const char *const names[12] = {"evalfixed",      "evalfixed_1d",   "evalfixed_2d",   "evalfixed_3d",
                                       "evalfloat32",    "evalfloat32_1d", "evalfloat32_2d", "evalfloat32_3d",
                                       "evalfloat64",    "evalfloat64_1d", "evalfloat64_2d", "evalfloat64_3d"};
        for (int i = 0; i < 12; ++i) s.names[i] = gensym(names[i]);
        s.interface_key = gensym("functor_interface");
        s.category_key = gensym("functor_category");
        s.eval = gensym("eval");
        s.evaluate = gensym("evaluate");
        s.setattr = gensym("setattr");
        return s;
    }();
    return syms;
}

t_hashtab *functor_table() { return g_table; }

// A lookup can answer with null or with the placeholder nullfn, and both count as no method.
bool method_absent(t_method m) { return !m || m == reinterpret_cast<t_method>(nullfn); }

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API t_pxm_result pxm_functor_addcategory(t_class *c, t_symbol *category) {
    if (!c) return PXM_ERR_INVALID_PTR;
    t_symbol *key = functor_syms().category_key;
    auto *list = static_cast<t_pxm_linklist *>(class_extra_lookup(c, key));
    if (!list) {
        list = pxm_linklist_new();
        class_extra_store(c, key, reinterpret_cast<t_object *>(list));
        if (!list) return PXM_ERR_GENERIC;
    }
    pxm_linklist_append(list, category);
    return PXM_ERR_NONE;
}

// Returns the class's own list, not a copy: pxm_functor_addcategory appends to this same list, so
// callers must not free it.
PXM_API t_pxm_linklist *pxm_functor_getcategorylist(t_class *c) {
    return c ? static_cast<t_pxm_linklist *>(class_extra_lookup(c, functor_syms().category_key)) : nullptr;
}

PXM_API t_pxm_result pxm_functor_setup_class(t_class *c, const char *category, const char *name) {
    if (!c || !category || !name) return PXM_ERR_INVALID_PTR;
    char joined[kKeyChars];
    // snprintf returns the length the whole text needs, so a cut-off key shows as a length of 256
    // or more.
    const int length = std::snprintf(joined, sizeof joined, "%s.%s", category, name);
    if (length < 0 || static_cast<size_t>(length) >= sizeof joined) {
        error("pxm.functor: the functor name '%.64s...' is longer than %d characters", joined,
              static_cast<int>(kKeyChars - 1));
        return PXM_ERR_GENERIC;
    }
    // Done before the early returns below, so a class that is not filed still gains its category.
    // A second category adds no joined key for it.
    pxm_functor_addcategory(c, gensym(category));
    // A class set up before only gains the category.
    if (class_extra_lookup(c, functor_syms().interface_key)) return PXM_ERR_NONE;
    t_symbol *short_key = gensym(name);
    t_symbol *joined_key = gensym(joined);
    const bool short_free = !filed(short_key), joined_free = !filed(joined_key);
    // A class whose keys are both another's stays unfiled and incomplete, as it cannot be reached.
    if (!short_free && !joined_free) return PXM_ERR_NONE;
    complete(c);
    // The first class keeps a short name; a later one of the same name is reached by its joined key.
    if (short_free) file(short_key, c);
    // If a curve and then a transfer class are both named "linear", the second is filed only as
    // "transfer.linear".
    if (joined_free) file(joined_key, c);
    return PXM_ERR_NONE;
}

// Takes the exact key and drops no prefix. A short name held by a class outside the category gives
// null, even when a later class of that name is in it; that one needs its joined key.
PXM_API t_class *pxm_functor_lookup(t_symbol *category, t_symbol *name) {
    t_class *c = filed(name);
    if (!c || !category) return c;
    return in_category(c, category) ? c : nullptr;
}

PXM_API t_pxm_linklist *pxm_functor_classlist_in_category(t_symbol *category) {
    if (!g_table) return nullptr;
    long count = 0;
    t_symbol **keys = nullptr;
    hashtab_getkeys(g_table, &count, &keys);
    t_pxm_linklist *list = nullptr;
    for (long i = 0; i < count; ++i) {
        t_class *c = filed(keys[i]);
        if (!c || (category && !in_category(c, category))) continue;
        // The list is made at the first match, so no match gives null and not an empty list. A
        // null category matches every filed class.
        if (!list && !(list = pxm_linklist_new())) break;
        pxm_linklist_append(list, c);
    }
    if (keys) sysmem_freeptr(keys);
    return list;
}

// The category argument is ignored: to choose between classes sharing a short name, the caller
// puts the category into the name.
PXM_API t_pxm_result pxm_functor_new_object_with_interface(void **object_out, t_pxm_functor_interface **interface_out,
                                                           t_symbol *, t_symbol *name) {
    if (!object_out || !interface_out || !name) return PXM_ERR_INVALID_PTR;
    t_class *c = find_by_name(name);
    // An unknown name returns before either output is written, so both keep their old values.
    if (!c) return PXM_ERR_INVALID_PTR;
    *object_out = nullptr;
    *object_out = pxm_object_new(class_nameget(c));
    if (!*object_out) return PXM_ERR_INVALID_PTR;
    *interface_out = nullptr;
    *interface_out = static_cast<t_pxm_functor_interface *>(class_extra_lookup(c, functor_syms().interface_key));
    return *interface_out ? PXM_ERR_NONE : PXM_ERR_INVALID_PTR;
}

PXM_API t_pxm_result pxm_functor_wrapper_init(t_pxm_functor_wrapper *w, t_symbol *category, t_symbol *name) {
    if (!w || !name) return PXM_ERR_INVALID_PTR;
    // The wrapper must be zeroed before its first use, because a non-null object is taken as an
    // earlier one and freed. Clearing the pointer keeps a failed lookup from leaving the freed
    // object behind.
    if (w->object) {
        pxm_object_free(w->object);
        w->object = nullptr;
    }
    return pxm_functor_new_object_with_interface(&w->object, &w->iface, category, name);
}

t_pxm_result pxm_functor_init(void) {
    // The table doubles as the mark that the start-up has run, so a second call does nothing.
    if (g_table) return PXM_ERR_NONE;
    functor_syms();
    g_table = hashtab_new(0);
    // The order decides which class keeps a shared short name: "linear" is the curve's.
    pxm_functor_curve_linear_init();
    pxm_functor_curve_cubicspline_init();
    pxm_functor_filter_bessel_init();
    pxm_functor_filter_box_init();
    pxm_functor_filter_catmullrom_init();
    pxm_functor_filter_disk_init();
    pxm_functor_filter_gaussian_init();
    pxm_functor_filter_lanczossinc_init();
    pxm_functor_filter_mitchell_init();
    pxm_functor_filter_sinc_init();
    pxm_functor_filter_triangle_init();
    pxm_functor_noise_cell_init();
    pxm_functor_noise_checker_init();
    pxm_functor_noise_distorted_init();
    pxm_functor_noise_gradient_init();
    pxm_functor_noise_simplex_init();
    pxm_functor_noise_sparse_convolution_init();
    pxm_functor_noise_value_convolution_init();
    pxm_functor_noise_value_cubicspline_init();
    pxm_functor_noise_voronoi_init();
    pxm_functor_fractal_mono_init();
    pxm_functor_fractal_multi_init();
    pxm_functor_fractal_hetero_init();
    pxm_functor_fractal_multi_hybrid_init();
    pxm_functor_fractal_multi_ridged_init();
    pxm_functor_fractal_turbulence_init();
    pxm_functor_distance_chebychev_init();
    pxm_functor_distance_euclidean_init();
    pxm_functor_distance_euclidean_squared_init();
    pxm_functor_distance_manhattan_init();
    pxm_functor_distance_manhattan_radial_init();
    pxm_functor_distance_minkovsky_init();
    pxm_functor_distance_superquadratic_init();
    pxm_functor_transfer_bias_init();
    pxm_functor_transfer_cubic_init();
    pxm_functor_transfer_gain_init();
    pxm_functor_transfer_linear_init();
    pxm_functor_transfer_pulse_init();
    pxm_functor_transfer_quintic_init();
    pxm_functor_transfer_saw_init();
    pxm_functor_transfer_sine_init();
    pxm_functor_transfer_smoothstep_init();
    pxm_functor_transfer_smoothpulse_init();
    pxm_functor_transfer_step_init();
    pxm_functor_transfer_solarize_init();
    pxm_functor_evaluate_init();
    // The sampler registers a matrix operator class and files nothing in the functor table, so its
    // place among the functors does not affect any name.
    pxm_functor_sampler_regular_init();
    return PXM_ERR_NONE;
}

}  // extern "C"
