// The six fractal classes: their set-up, construction, attributes and the rebuilds a change asks
// for (the weight table, the rotations, the basis).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <new>

#include "pxm_library.h"
#include "matrix/functor/fractal/pxm_fractal.h"
#include "matrix/functor/pxm_fixed.h"
#include "matrix/functor/pxm_functor_class.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

using Fractal = t_pxm_functor_fractal;

// Registers one class per combination rule from a single template and keeps each object's derived
// state in step with its attributes. The constructor sets defaults, creates the basis and builds
// the weight table, leaving rotations to the first evaluation that needs one. Setters redo only
// what depends on them: roughness, lacunarity and detail the weights; seed, rotate and, while
// rotation is on, detail the matrices. Scale, offset, level, gain and result are read directly by
// the evaluators, so nothing is rebuilt for them.
struct RuleInfo {
    const char *name;
    int32_t sign;          // what the basis's "sign" is set to
    const char *poster;    // the prefix of the output-range notice
    bool has_gain;
};

// Ridged and Turbulence ask the basis for sign 1 because their evaluators take the absolute value
// of basis values. Gain is offered by Hybrid and Ridged, whose evaluators multiply a running
// weight by it.
constexpr RuleInfo info_of(FractalRule r) {
    switch (r) {
    case FractalRule::Mono: return {"mono", 0, "pxm.fractal.mono", false};
    case FractalRule::Multi: return {"multi", 0, "pxm.fractal.multi", false};
    case FractalRule::Hetero: return {"hetero", 0, "pxm.fractal.hetero", false};
    case FractalRule::Hybrid: return {"multi.hybrid", 0, "pxm.fractal.multi", true};
    case FractalRule::Ridged: return {"multi.ridged", 1, "pxm.fractal.multi", true};
    case FractalRule::Turbulence: return {"turbulence", 1, "pxm.fractal.multi", false};
    }
    return {"", 0, "", false};
}

// Indexed by the numeric value of FractalRule, so the size has to match the enumerators. An entry
// is null until its class is registered, and construction then yields null.
t_class *g_classes[6] = {};
t_symbol *g_sym_basis = nullptr;
t_symbol *g_sym_sign = nullptr;

// Sets the three forms together so that they cannot drift apart. For 2.112 the fixed form is
// trunc(138412.032) = 138412.
void param_set(FractalParam &p, double v) {
    p.f64 = v;
    p.f32 = static_cast<float>(v);
    p.fixed = fixed_from(v);
}

// Leaves the count alone; set_array decides how many elements the getter reports.
void array_set(FractalArray &a, int32_t i, double v) {
    a.f64[i] = v;
    a.f32[i] = static_cast<float>(v);
    a.fixed[i] = fixed_from(v);
}

bool is_multi(const Fractal *x) { return x->rule == FractalRule::Multi; }

// The weights, and the octave counts the evaluators take from the detail.
void rebuild_weights(Fractal *x) {
    pxm_fractal_weights_build(x->detail.f64, static_cast<double>(x->detail.f32), x->roughness.f64,
                              x->lacunarity.f64, &x->weights);
    // The last index an evaluator may read, which is why the table is built before the octave
    // counts are clamped.
    const int32_t top = x->weights.count > 0 ? x->weights.count - 1 : 0;
    // Each precision truncates its own copy of the detail. For 2.99999999 the float32 copy is 3.0,
    // giving 3 octaves and fraction 0, while float64 keeps 2 octaves and a fraction of 0.99999999.
    x->octaves32 = std::min(std::max(pxm_int32_trunc(static_cast<double>(x->detail.f32)), 0), top);
    x->octaves64 = std::min(std::max(pxm_int32_trunc(x->detail.f64), 0), top);
    x->fraction32 = x->detail.f32 - static_cast<float>(x->octaves32);
    x->fraction64 = x->detail.f64 - static_cast<double>(x->octaves64);
}

// The rotations as a setter leaves them: every count's discarded, the one of the last count
// built again from the seed and the detail. A failure leaves that count without a matrix, and
// its evaluations do not rotate.
void rebuild_rotations(Fractal *x) {
    // The lock keeps out other builders only. Evaluations read published matrices without it, so a
    // setter must not run beside them.
    std::lock_guard<std::mutex> hold(x->lock);
    // Freed first because the build fills only an empty slot; a matrix left there would keep the
    // old seed and octave count.
    pxm_fractal_rotation_set_free(&x->rotations);
    pxm_fractal_rotation_set_build(&x->rotations, x->rotation_dimcount, x->seed, x->detail.f64);
}

// Does nothing without a basis. With report set, a non-null answer from the basis posts the
// output-range notice; the constructor passes false and stays quiet.
void send_sign(Fractal *x, bool report) {
    if (!x->basis_functor.object) return;
    const RuleInfo info = info_of(x->rule);
    t_atom a;
    atom_setlong(&a, info.sign);
    const void *r = pxm_object_method(x->basis_functor.object, g_sym_sign, 1L, &a);
    if (r && report) pxm_object_post(x, "%s: selected evaluator may not produce an appropriate output range", info.poster);
}

void *fractal_new_of(FractalRule rule) {
    t_class *c = g_classes[static_cast<int>(rule)];
    auto *x = c ? static_cast<Fractal *>(object_alloc(c)) : nullptr;
    if (!x) return nullptr;
    // object_alloc hands out memory without running C++ constructors, so the mutex is constructed
    // in place and fractal_free destroys it explicitly.
    new (&x->lock) std::mutex();
    x->rule = rule;
    x->basis = gensym("noise.gradient");
    x->seed = -1138;
    x->rotation_dimcount = 2;
    x->rotate = 0;
    for (int32_t i = 0; i < kFractalMaxCoords; ++i) {
        array_set(x->scale, i, 1.0);
        array_set(x->offset, i, 0.0);
    }
    param_set(x->roughness, 0.65);
    param_set(x->lacunarity, 2.112);
    param_set(x->detail, 3.0);
    param_set(x->level, 0.0);
    param_set(x->gain, 1.0);
    param_set(x->result, 1.0);
    pxm_functor_new_object_with_interface(&x->basis_functor.object, &x->basis_functor.iface, nullptr, x->basis);
    send_sign(x, false);
    // Needs the roughness, lacunarity and detail set above. The defaults give 4 entries, 3 full
    // octaves and fraction 0, with octave 1 weighted 2.112^-0.35, about 0.77.
    rebuild_weights(x);
    return x;
}

template <FractalRule R> void *fractal_new() { return fractal_new_of(R); }

// Releases the table, the matrices and the basis without taking the lock, so no evaluation may
// still be running.
void fractal_free(Fractal *x) {
    if (!x) return;
    pxm_functor_combined_dynarray_destroy(&x->weights);
    pxm_fractal_rotation_set_free(&x->rotations);
    if (x->basis_functor.object) pxm_object_free(x->basis_functor.object);
    x->basis_functor.object = nullptr;
    x->basis_functor.iface = nullptr;
    x->lock.~mutex();
}

void *set_basis(Fractal *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    t_symbol *name = atom_symbol(ac, av);
    if (name == x->basis) return nullptr;
    x->basis = name;
    const t_pxm_result r = pxm_functor_wrapper_init(&x->basis_functor, nullptr, name);
    if (r != PXM_ERR_NONE) {
        // Without a basis object and interface the evaluators return 0 instead of calling through
        // the wrapper.
        if (x->basis_functor.object) pxm_object_free(x->basis_functor.object);
        x->basis_functor.object = nullptr;
        x->basis_functor.iface = nullptr;
        return result_of(r);
    }
    // The new basis object has not been told the rule's sign yet.
    send_sign(x, true);
    return nullptr;
}

void *set_seed(Fractal *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const int32_t v = atom_integer(ac, av);
    if (v == x->seed) return nullptr;
    x->seed = v;
    rebuild_rotations(x);
    return nullptr;
}

// The given value is compared with the stored 0 or 1, so 5 while on rebuilds all the same.
void *set_rotate(Fractal *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const int32_t v = atom_integer(ac, av);
    if (v == x->rotate) return nullptr;
    // Zero and negative values both mean off, so the field holds only 0 or 1.
    x->rotate = v > 0 ? 1 : 0;
    rebuild_rotations(x);
    return nullptr;
}

// Elements beyond the given ones keep their values, and the count follows only a call that changed
// something. Setting (2, 3) on a default scale changes elements 0 and 1, makes the count 2 and
// leaves the other 30 at 1.0.
void set_array(FractalArray &a, long ac, const t_atom *av) {
    const long n = av && ac > 0 ? (ac < kFractalMaxCoords ? ac : kFractalMaxCoords) : 0;
    bool changed = false;
    for (long i = 0; i < n; ++i) {
        const double v = atom_number(1, av + i);
        if (v == a.f64[i]) continue;
        array_set(a, static_cast<int32_t>(i), v);
        changed = true;
    }
    if (changed) a.count = static_cast<int32_t>(n);
}

void *set_scale(Fractal *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    set_array(x->scale, ac, av);
    return nullptr;
}

void *set_offset(Fractal *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    set_array(x->offset, ac, av);
    return nullptr;
}

// Stores a changed value; false when it is the stored one.
bool store(FractalParam &p, double v) {
    if (v == p.f64) return false;
    param_set(p, v);
    return true;
}

void *set_roughness(Fractal *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    if (store(x->roughness, atom_number(ac, av))) rebuild_weights(x);
    return nullptr;
}

void *set_lacunarity(Fractal *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const double v = atom_number(ac, av);
    // The negated comparisons refuse NaN as well. The weights raise the lacunarity to real
    // exponents, which needs a positive base. A refused value leaves the stored one in place
    // without an error.
    if (!(v > 0.0) || (is_multi(x) && !(v < 32.0))) return nullptr;
    if (store(x->lacunarity, v)) rebuild_weights(x);
    return nullptr;
}

void *set_detail(Fractal *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const double v = atom_number(ac, av);
    const double limit = is_multi(x) ? kFractalMultiMaxDetail : 32.0;
    // The bound itself is allowed for Multi but not for the others: 1024 is taken there, 32 is
    // refused elsewhere.
    const bool taken = is_multi(x) ? v <= limit : v < limit;
    if (!(v > 0.0) || !taken) return nullptr;
    if (!store(x->detail, v)) return nullptr;
    rebuild_weights(x);
    // A matrix carries trunc(detail) as the number of octaves it may turn, so a new detail makes
    // it stale. While rotate is off no evaluation reads it, and switching rotate on rebuilds it.
    if (x->rotate) rebuild_rotations(x);
    return nullptr;
}

void *set_level(Fractal *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    store(x->level, atom_number(ac, av));
    return nullptr;
}

void *set_gain(Fractal *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    store(x->gain, atom_number(ac, av));
    return nullptr;
}

void *set_result(Fractal *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    store(x->result, atom_number(ac, av));
    return nullptr;
}

// Hands out the basis object itself, which the fractal still owns and frees; the caller must not
// free it.
void *subfunctor(Fractal *x, t_symbol *s) { return x && s == g_sym_basis ? x->basis_functor.object : nullptr; }

template <FractalRule R> t_pxm_result register_class() {
    const RuleInfo info = info_of(R);
    t_class *c = functor_class_new("fractal", info.name, method_of(fractal_new<R>), method_of(fractal_free),
                                   sizeof(Fractal));
    if (!c) return PXM_ERR_NONE;
    // Both names share one field and one setter, so each reads back what the other set.
    const t_method basis = method_of(set_basis);
    functor_addattr(c, "type", _pxm_sym_symbol, offsetof(Fractal, basis), basis);
    functor_addattr(c, "basis", _pxm_sym_symbol, offsetof(Fractal, basis), basis);
    functor_addattr(c, "seed", _pxm_sym_long, offsetof(Fractal, seed), method_of(set_seed));
    functor_addattr(c, "rotate", _pxm_sym_long, offsetof(Fractal, rotate), method_of(set_rotate));
    functor_addattr_array(c, "scale", _pxm_sym_float64, kFractalMaxCoords, offsetof(Fractal, scale.count),
                          offsetof(Fractal, scale.f64), method_of(set_scale));
    functor_addattr_array(c, "offset", _pxm_sym_float64, kFractalMaxCoords, offsetof(Fractal, offset.count),
                          offsetof(Fractal, offset.f64), method_of(set_offset));
    // The getters read the float64 form, which is the value as set, without the rounding of the
    // other two.
    functor_addattr(c, "roughness", _pxm_sym_float64, offsetof(Fractal, roughness.f64), method_of(set_roughness));
    functor_addattr(c, "lacunarity", _pxm_sym_float64, offsetof(Fractal, lacunarity.f64), method_of(set_lacunarity));
    functor_addattr(c, "detail", _pxm_sym_float64, offsetof(Fractal, detail.f64), method_of(set_detail));
    functor_addattr(c, "level", _pxm_sym_float64, offsetof(Fractal, level.f64), method_of(set_level));
    if (info.has_gain) functor_addattr(c, "gain", _pxm_sym_float64, offsetof(Fractal, gain.f64), method_of(set_gain));
    functor_addattr(c, "result", _pxm_sym_float64, offsetof(Fractal, result.f64), method_of(set_result));
    // These templates are defined in the evaluator source and instantiated there rule by rule; a
    // new rule needs its line there too, or this does not link.
    functor_addevaluators(c, fractal_eval_fixed<R>, fractal_eval_float32<R>, fractal_eval_float64<R>);
    pxm_class_addmethod(c, method_of(subfunctor), "subfunctor", A_CANT, 0);
    g_classes[static_cast<int>(R)] = c;
    functor_class_finish(c, "fractal", info.name);
    g_sym_basis = gensym("basis");
    g_sym_sign = gensym("sign");
    return PXM_ERR_NONE;
}

}  // namespace

t_pxm_result pxm_fractal_weights_build(double detail, double detail32, double roughness, double lacunarity,
                                       t_pxm_functor_combined_dynarray *w) {
    // Rounding to float32 can carry the detail over a whole number, so the table must cover the
    // larger of the two octave counts.
    const int32_t whole = std::max(pxm_int32_trunc(detail), pxm_int32_trunc(detail32));
    // A detail of 0.5 has no full octave, yet Hetero, Hybrid and Ridged weight its fraction with
    // entry 1.
    const int32_t count = whole + 1 > 2 ? whole + 1 : 2;
    const t_pxm_result r = pxm_functor_combined_dynarray_init(w, count);
    if (r != PXM_ERR_NONE) {
        pxm_functor_combined_dynarray_destroy(w);
        return r;
    }
    // Entry i is lacunarity^(-h i). With roughness 0.5 and lacunarity 4, f runs 1, 4, 16 and the
    // weights are 1, 0.5, 0.25; roughness 1 makes them all 1.
    const double h = 1.0 - roughness;
    double f = 1.0;
    for (int32_t i = 0; i < count; ++i) {
        // Should f overflow to infinity at a high octave, a roughness below 1 turns it into weight
        // 0.
        const double v = std::pow(f, -h);
        w->float64_values[i] = v;
        w->float32_values[i] = static_cast<float>(v);
        w->fixed_values[i] = fixed_from(v);
        f *= lacunarity;
    }
    return PXM_ERR_NONE;
}

}  // namespace pxm

using namespace pxm;

extern "C" {

t_pxm_result pxm_functor_fractal_mono_init(void) { return register_class<FractalRule::Mono>(); }
t_pxm_result pxm_functor_fractal_multi_init(void) { return register_class<FractalRule::Multi>(); }
t_pxm_result pxm_functor_fractal_hetero_init(void) { return register_class<FractalRule::Hetero>(); }
t_pxm_result pxm_functor_fractal_multi_hybrid_init(void) { return register_class<FractalRule::Hybrid>(); }
t_pxm_result pxm_functor_fractal_multi_ridged_init(void) { return register_class<FractalRule::Ridged>(); }
t_pxm_result pxm_functor_fractal_turbulence_init(void) { return register_class<FractalRule::Turbulence>(); }

}  // extern "C"
