// The transfers "bias" and "gain", shaped by "beta" through k = 1 / beta - 2 (beta 0.5: the
// identity; beta 0: an infinite k, with the values IEEE arithmetic gives).
#include <cstddef>

#include "pxm_library.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/functor/pxm_functor_separable.h"

namespace {

using namespace pxm;

template <int Id> struct Beta {
    t_object ob;
    double beta;
    double k;
};
using Bias = Beta<0>;
using Gain = Beta<1>;

template <typename Obj> void beta_init(Obj *x) { x->beta = 0.5; }

template <typename Obj> void *set_beta(Obj *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const double v = atom_number(ac, av);
    if (v != x->beta) {
        x->beta = v;
        x->k = 1.0 / v - 2.0;
    }
    return nullptr;
}

double bias64(const Bias *o, double x) { return x / (o->k * (1.0 - x) + 1.0); }
float bias32(const Bias *o, float x) { return x / (static_cast<float>(o->k) * (1.0f - x) + 1.0f); }

// The float64 form divides values rounded to float32, as the float32 form does.
double gain64(const Gain *o, double x) {
    const double g = static_cast<float>((1.0 - 2.0 * x) * o->k);
    const double xf = static_cast<float>(x);
    return x < 0.5 ? xf / (g + 1.0) : (g - xf) / (g - 1.0);
}
float gain32(const Gain *o, float x) {
    const float g = (1.0f - 2.0f * x) * static_cast<float>(o->k);
    return x < 0.5f ? x / (g + 1.0f) : (g - x) / (g - 1.0f);
}

template <typename Obj, typename Sep> t_pxm_result beta_class(const char *name) {
    t_class *c = transfer_class_new<Obj, beta_init<Obj>>(name);
    if (!c) return PXM_ERR_NONE;
    functor_addattr(c, "beta", _pxm_sym_float64, offsetof(Obj, beta), method_of(set_beta<Obj>));
    Sep::add_evaluators(c);
    functor_class_finish(c, "transfer", name);
    return PXM_ERR_NONE;
}

}  // namespace

extern "C" {

t_pxm_result pxm_functor_transfer_bias_init(void) { return beta_class<Bias, Separable<Bias, bias64, bias32>>("bias"); }

t_pxm_result pxm_functor_transfer_gain_init(void) { return beta_class<Gain, Separable<Gain, gain64, gain32>>("gain"); }

}  // extern "C"
