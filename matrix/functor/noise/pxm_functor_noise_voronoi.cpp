// The voronoi noise functor "voronoi" ("noise.voronoi"): its attributes, its tables and its
// distance functor ("euclidean.squared" at first). The search itself is in
// pxm_noise_voronoi_search.cpp.
//
// Its tables are built by the constructor and the setters alone: an evaluation without them
// answers 0, and evaluations only read the object, so any number may run at once.
#include <cstddef>
#include <cstdint>

#include "pxm_library.h"
#include "pxm_memory.h"
#include "matrix/functor/pxm_functor_class.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/functor/noise/pxm_noise_attr.h"
#include "matrix/functor/noise/pxm_noise_lattice.h"
#include "matrix/functor/noise/pxm_noise_voronoi.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

using Noise = t_pxm_functor_noise_voronoi;

constexpr int32_t kDefaultSize = 1024;
constexpr int32_t kDefaultSeed = -1138;

// Stays null until the class has been registered; noise_new then has nothing to allocate from and
// returns null.
t_class *g_class = nullptr;

// Interned symbols: gensym gives one pointer per spelling, so the setters compare names as
// pointers and never as text.
struct Names {
    t_symbol *add, *plus, *mult, *times;
    t_symbol *random, *triangle, *square, *hexagon, *octagon;
    t_symbol *distance, *id;
};

const Names &names() {
    // Built once, at the first call. The initialisers follow the members' order of declaration, so
    // a new member needs its symbol at the same place in this list.
    static const Names n{gensym("add"),     gensym("+"),        gensym("mult"),   gensym("*"),
                         gensym("random"),  gensym("triangle"), gensym("square"), gensym("hexagon"),
                         gensym("octagon"), gensym("distance"), gensym("id")};
    return n;
}

// Both tables come from the stored size and seed, so callers store tablesize, mask and seed before
// calling. Unlike make_ranks it leaves the weights and exponents alone.
void rebuild(Noise *x) {
    pxm_noise_permutation_build(&x->perm, x->tablesize, x->seed);
    pxm_noise_values_build(&x->values, x->tablesize, x->seed);
}

// Leaves null arrays and a count of 0, so it may run again on the same object, or after only one
// of the two arrays was allocated.
void free_ranks(Noise *x) {
    if (x->exp) pxm_disposeptr(x->exp);
    if (x->weight) pxm_disposeptr(x->weight);
    x->exp = x->weight = nullptr;
    x->ranks = 0;
}

// Weights and exponents for min(features, 32) ranks, all 1.0.
t_pxm_result make_ranks(Noise *x) {
    // The old arrays go first, so weights and exponents set earlier are lost, and a failed
    // allocation leaves no ranks instead of the old ones.
    free_ranks(x);
    // With 3 features there are 3 ranks, 24 bytes an array; with 40 features there are 32 ranks,
    // 256 bytes an array.
    const int32_t ranks = x->features < kVoronoiRanks ? x->features : kVoronoiRanks;
    const long bytes = static_cast<long>(sizeof(double)) * ranks;
    x->exp = static_cast<double *>(pxm_newptr(bytes));
    x->weight = static_cast<double *>(pxm_newptr(bytes));
    if (!x->exp || !x->weight) {
        free_ranks(x);
        return PXM_ERR_INVALID_PTR;
    }
    for (int32_t r = 0; r < ranks; ++r) x->exp[r] = x->weight[r] = 1.0;
    // The count is stored only once both arrays exist and are filled, so a count above 0 means
    // that both can be read up to it.
    x->ranks = ranks;
    return PXM_ERR_NONE;
}

// Replaces the distance object the noise owns. The old one is freed before the new one is
// requested, so a name that gives no object leaves the wrapper empty, not holding the former
// functor.
void make_distance(Noise *x, t_symbol *name) {
    t_pxm_functor_wrapper &w = x->distance_functor;
    if (w.object) pxm_object_free(w.object);
    w.object = nullptr;
    w.iface = nullptr;
    // Cleared before the attempt, so a failure cannot leave the flag of the previous functor
    // behind.
    x->squared_measure = 0;
    if (pxm_functor_new_object_with_interface(&w.object, &w.iface, nullptr, name) == PXM_ERR_NONE) {
        // Tests the class of the object made, not the name asked for, so whichever name leads to
        // this class sets the flag.
        x->squared_measure = object_classname(w.object) == gensym("pxm_functor_distance_euclidean_squared");
        return;
    }
    // A failed call may still have stored something in the wrapper, so it is emptied again before
    // the message is posted.
    if (w.object) pxm_object_free(w.object);
    w.object = nullptr;
    w.iface = nullptr;
    pxm_object_error(x, "pxm.functor.noise.voronoi: unable to create distance object '%s'.", name->name);
}

// The order matters: rebuild reads the size and seed, make_ranks reads features, and make_distance
// takes the stored name. If one of these three gets no memory or no object, the noise is still
// returned, without that part.
void *noise_new() {
    auto *x = g_class ? static_cast<Noise *>(object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    const Names &s = names();
    x->distance = gensym("euclidean.squared");
    x->combiner = s.add;
    x->metric = s.distance;
    x->shape = s.random;
    x->tablesize = kDefaultSize;
    // The size is a power of two, so masking takes the place of a remainder: 1030 & 1023 is 6. The
    // mask has to change whenever the size does.
    x->mask = kDefaultSize - 1;
    x->seed = kDefaultSeed;
    x->density = 5.0;
    x->features = 1;
    rebuild(x);
    make_ranks(x);
    make_distance(x, x->distance);
    return x;
}

// Releases everything the object owns. The parts are tested for null where they are freed here,
// since construction can end without some of them.
void noise_free(Noise *x) {
    if (!x) return;
    if (x->perm) pxm_disposeptr(x->perm);
    x->perm = nullptr;
    pxm_functor_combined_dynarray_destroy(&x->values);
    free_ranks(x);
    if (x->distance_functor.object) pxm_object_free(x->distance_functor.object);
    x->distance_functor.object = nullptr;
    x->distance_functor.iface = nullptr;
}

// Element i takes atom i when it differs, for i below the atoms given and the ranks.
template <double *Noise::*Array> void *set_ranked(Noise *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    double *a = x->*Array;
    // With 3 ranks, 5 atoms set all 3 elements and the last 2 atoms are ignored; 2 atoms leave the
    // third element as it was. A missing array gives 0, so nothing is written.
    const long n = !a || !av || ac <= 0 ? 0 : (ac < x->ranks ? ac : x->ranks);
    for (long i = 0; i < n; ++i) {
        const double v = atom_number(1, av + i);
        if (v != a[i]) a[i] = v;
    }
    return nullptr;
}

// The ranks' values as float atoms, in the caller's room (at most its count) or in new memory.
template <double *Noise::*Array> void *get_ranked(Noise *x, void *, long *ac, t_atom **av) {
    if (!x || !ac || !av) return result_of(PXM_ERR_INVALID_PTR);
    return result_of(float64_atoms_out(x->*Array, x->*Array ? x->ranks : 0, ac, av));
}

// Giving the stored count again returns early and so keeps the weights and exponents. Any other
// valid count resets them to 1.0, even from 40 to 50, where the number of ranks stays 32.
void *set_features(Noise *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const int32_t v = atom_integer(ac, av);
    if (v == x->features) return nullptr;
    if (v <= 0) {
        pxm_object_error(x, "pxm.functor.noise.voronoi: invalid feature count specified");
        return result_of(PXM_ERR_GENERIC);
    }
    // Stored first because make_ranks sizes the arrays from this field.
    x->features = v;
    return result_of(make_ranks(x));
}

void *set_density(Noise *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const double v = atom_number(ac, av);
    if (v != x->density) x->density = v;
    return nullptr;
}

// A name among the accepted ones, stored with its kind; anything else is posted and refused.
template <typename Kind> struct Choice {
    t_symbol *name;
    Kind kind;
};

// Shared by the shape, metric and combiner setters. The name and its kind are written together, so
// they stay in step, and a refused name changes neither. `named` is used as a format and must hold
// exactly one %s for the refused name; `unnamed` is printed as plain text.
template <typename Kind, size_t N>
void *choose(Noise *x, t_symbol *Noise::*field, Kind Noise::*kind, const Choice<Kind> (&choices)[N], long ac,
             t_atom *av, const char *named, const char *unnamed) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    t_symbol *s = atom_symbol(ac, av);
    if (s == x->*field) return nullptr;
    for (const Choice<Kind> &c : choices) {
        if (c.name == s) {
            x->*field = s;
            x->*kind = c.kind;
            return nullptr;
        }
    }
    // An empty name would print as empty quotes, so it gets the message without a name.
    if (s->name[0]) pxm_object_error(x, named, s->name);
    else pxm_object_error(x, "%s", unnamed);
    return result_of(PXM_ERR_GENERIC);
}

void *set_shape(Noise *x, void *, long ac, t_atom *av) {
    const Names &s = names();
    const Choice<VoronoiShape> choices[] = {{s.random, VoronoiShape::random},
                                            {s.square, VoronoiShape::square},
                                            {s.hexagon, VoronoiShape::hexagon},
                                            {s.octagon, VoronoiShape::octagon},
                                            {s.triangle, VoronoiShape::triangle}};
    return choose(x, &Noise::shape, &Noise::shape_kind, choices, ac, av,
                  "pxm.functor.noise.voronoi: invalid shape specified '%s'",
                  "pxm.functor.noise.voronoi: invalid shape specified");
}

void *set_metric(Noise *x, void *, long ac, t_atom *av) {
    const Names &s = names();
    const Choice<VoronoiMetric> choices[] = {{s.distance, VoronoiMetric::distance}, {s.id, VoronoiMetric::id}};
    return choose(x, &Noise::metric, &Noise::metric_kind, choices, ac, av,
                  "pxm.functor.noise.voronoi: invalid metric specified '%s'",
                  "pxm.functor.noise.voronoi: invalid metric operation specified");
}

// Each operation has two spellings. Going from "add" to "+" changes the name that is stored, while
// the kind stays VoronoiCombiner::add.
void *set_combiner(Noise *x, void *, long ac, t_atom *av) {
    const Names &s = names();
    const Choice<VoronoiCombiner> choices[] = {{s.add, VoronoiCombiner::add},
                                               {s.plus, VoronoiCombiner::add},
                                               {s.mult, VoronoiCombiner::mult},
                                               {s.times, VoronoiCombiner::mult}};
    return choose(x, &Noise::combiner, &Noise::combiner_kind, choices, ac, av,
                  "pxm.functor.noise.voronoi: invalid combination operation specified '%s'",
                  "pxm.functor.noise.voronoi: invalid combination operation specified");
}

// The same name returns early, which avoids freeing and remaking the object. A name that gives no
// object is reported by the message from make_distance, not by the result.
void *set_distance(Noise *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    t_symbol *s = atom_symbol(ac, av);
    if (s == x->distance) return nullptr;
    x->distance = s;
    make_distance(x, s);
    return nullptr;
}

// Lends the distance object; the noise still owns it, and the pointer ends with the next change of
// "distance" or with the noise. Other names, and a noise without a distance object, give null.
void *subfunctor(Noise *x, t_symbol *s) {
    return x && s == names().distance ? x->distance_functor.object : nullptr;
}

// The search runs in float64 alone: eval32 hands its work to this function, and evalfixed hands
// its own to eval32, so all three forms share one result up to conversion.
double eval64(void *o, int32_t n, const double *v) { return voronoi_noise(static_cast<Noise *>(o), n, v); }
float eval32(void *o, int32_t n, const float *v) { return pxm_functor_eval_float32_with_float64(o, n, v, eval64); }
int32_t evalfixed(void *o, int32_t n, const int32_t *v) { return pxm_functor_eval_fixed_with_float32(o, n, v, eval32); }

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

// A class that cannot be made still answers PXM_ERR_NONE; g_class then stays null and noise_new
// makes no objects.
t_pxm_result pxm_functor_noise_voronoi_init(void) {
    t_class *c = functor_class_new("noise", "voronoi", method_of(noise_new), method_of(noise_free), sizeof(Noise));
    if (!c) return PXM_ERR_NONE;
    functor_addattr(c, "abs", _pxm_sym_long, offsetof(Noise, abs), method_of(set_noise_flag<Noise, &Noise::abs>));
    functor_addattr(c, "sign", _pxm_sym_long, offsetof(Noise, sign), method_of(set_noise_flag<Noise, &Noise::sign>));
    functor_addattr(c, "seed", _pxm_sym_long, offsetof(Noise, seed), method_of(set_noise_seed<Noise, rebuild>));
    // This field and "exp" hold pointers to arrays whose length varies, so they have a getter of
    // their own that copies the elements out as atoms.
    functor_addattr(c, "weight", _pxm_sym_float64, offsetof(Noise, weight), method_of(set_ranked<&Noise::weight>),
                    method_of(get_ranked<&Noise::weight>));
    functor_addattr(c, "exp", _pxm_sym_float64, offsetof(Noise, exp), method_of(set_ranked<&Noise::exp>),
                    method_of(get_ranked<&Noise::exp>));
    functor_addattr(c, "tablesize", _pxm_sym_long, offsetof(Noise, tablesize),
                    method_of(set_noise_tablesize<Noise, noise_tablesize, rebuild>));
    functor_addattr(c, "distance", _pxm_sym_symbol, offsetof(Noise, distance), method_of(set_distance));
    functor_addattr(c, "combiner", _pxm_sym_symbol, offsetof(Noise, combiner), method_of(set_combiner));
    functor_addattr(c, "metric", _pxm_sym_symbol, offsetof(Noise, metric), method_of(set_metric));
    functor_addattr(c, "shape", _pxm_sym_symbol, offsetof(Noise, shape), method_of(set_shape));
    functor_addattr(c, "features", _pxm_sym_long, offsetof(Noise, features), method_of(set_features));
    functor_addattr(c, "density", _pxm_sym_float64, offsetof(Noise, density), method_of(set_density));
    functor_addattr(c, "postsqrt", _pxm_sym_long, offsetof(Noise, postsqrt),
                    method_of(set_noise_flag<Noise, &Noise::postsqrt>));
    functor_addevaluators(c, evalfixed, eval32, eval64);
    pxm_class_addmethod(c, method_of(subfunctor), "subfunctor", A_CANT, 0);
    g_class = c;
    functor_class_finish(c, "noise", "voronoi");
    // Interns the symbols at registration, so that later calls only read them.
    names();
    return PXM_ERR_NONE;
}

}  // extern "C"
