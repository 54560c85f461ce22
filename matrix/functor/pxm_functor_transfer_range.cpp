// The transfers over a range of the input: "linear", "pulse", "smoothstep" (between "low" and
// "high") and "smoothpulse" (a smooth rise from "startlow" to "starthigh" and a smooth fall from
// "endlow" to "endhigh"). Each pair of limits is kept ordered; a lower limit belongs to the part
// above it, an upper one does not, so no interval of zero width is ever divided by.
#include <cstddef>

#include "pxm_library.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/functor/pxm_functor_separable.h"

namespace {

using namespace pxm;

// Id is not used in the body. It only makes the three types distinct, so templates that take the
// object type, such as transfer_class_new, are instantiated separately for each transfer.
template <int Id> struct Range {
    t_object ob;
    double low;
    double high;
};
using Linear = Range<0>;
using Pulse = Range<1>;
using Smoothstep = Range<2>;

// Limits are ordered within each pair, but not between the pairs: starthigh may lie above endlow.
// The order of the tests in smoothpulse then decides which part an input falls in.
struct Smoothpulse {
    t_object ob;
    double startlow, starthigh, endlow, endhigh;
};

// Only high is written; the range 0 to 1 relies on low being zero already.
template <typename Obj> void range_init(Obj *x) { x->high = 1.0; }

// startlow is not written and must already be zero for the default rise from 0 to 0.1.
void smoothpulse_init(Smoothpulse *x) {
    x->starthigh = 0.1;
    x->endlow = 0.9;
    x->endhigh = 1.0;
}

// The input is not clamped, so values outside 0 to 1 extrapolate: low 2, high 4 and x 1.5 give 5.
template <typename T> T linear(T low, T high, T x) { return low + (high - low) * x; }
double linear64(const Linear *o, double x) { return linear(o->low, o->high, x); }
float linear32(const Linear *o, float x) {
    return linear(static_cast<float>(o->low), static_cast<float>(o->high), x);
}

// The interval is half open: with low 0.2 and high 0.6, 0.2 gives 1 and 0.6 gives 0. Equal limits
// give 0 for every input.
template <typename T> T pulse(T low, T high, T x) { return (low <= x && x < high) ? T(1) : T(0); }
double pulse64(const Pulse *o, double x) { return pulse(o->low, o->high, x); }
float pulse32(const Pulse *o, float x) { return pulse(static_cast<float>(o->low), static_cast<float>(o->high), x); }

// smooth receives the position within the range: low 0.2, high 0.6 and x 0.3 give 0.25. With equal
// limits one of the first two tests catches every number, so the division is not reached.
template <typename T> T smoothstep(T low, T high, T x) {
    if (x < low) return T(0);
    if (x >= high) return T(1);
    return smooth((x - low) / (high - low));
}
double smoothstep64(const Smoothstep *o, double x) { return smoothstep(o->low, o->high, x); }
float smoothstep32(const Smoothstep *o, float x) {
    // Two close float64 limits can become equal once rounded to float32; the tests in smoothstep
    // run on the rounded values, so that case is covered too.
    return smoothstep(static_cast<float>(o->low), static_cast<float>(o->high), x);
}

// The outer limits are tested first, then the rise, the plateau and the fall. With the default
// limits, x = 0.05 is halfway up the rise and x = 0.95 halfway down the fall, so both pass about
// 0.5 to smooth.
template <typename T> T smoothpulse(T startlow, T starthigh, T endlow, T endhigh, T x) {
    if (x < startlow || x >= endhigh) return T(0);
    if (x < starthigh) return smooth((x - startlow) / (starthigh - startlow));
    if (x < endlow) return T(1);
    // Here endlow <= x < endhigh holds, so the width is above zero.
    return T(1) - smooth((x - endlow) / (endhigh - endlow));
}
double smoothpulse64(const Smoothpulse *o, double x) {
    return smoothpulse(o->startlow, o->starthigh, o->endlow, o->endhigh, x);
}
float smoothpulse32(const Smoothpulse *o, float x) {
    return smoothpulse(static_cast<float>(o->startlow), static_cast<float>(o->starthigh),
                       static_cast<float>(o->endlow), static_cast<float>(o->endhigh), x);
}

template <typename Obj, typename Sep> t_pxm_result range_class(const char *name) {
    t_class *c = transfer_class_new<Obj, range_init<Obj>>(name);
    if (!c) return PXM_ERR_NONE;
    // The setter is given the field to write and then both ends of its pair, which it needs to
    // keep them ordered.
    functor_addattr(c, "low", _pxm_sym_float64, offsetof(Obj, low),
                    method_of(set_ordered<Obj, &Obj::low, &Obj::low, &Obj::high>));
    functor_addattr(c, "high", _pxm_sym_float64, offsetof(Obj, high),
                    method_of(set_ordered<Obj, &Obj::high, &Obj::low, &Obj::high>));
    Sep::add_evaluators(c);
    functor_class_finish(c, "transfer", name);
    return PXM_ERR_NONE;
}

// F is the limit being set and must be either Lo or Hi, the lower and upper ends of its own pair.
template <double Smoothpulse::*F, double Smoothpulse::*Lo, double Smoothpulse::*Hi>
void add_limit(t_class *c, const char *name, size_t offset) {
    functor_addattr(c, name, _pxm_sym_float64, offset, method_of(set_ordered<Smoothpulse, F, Lo, Hi>));
}

}  // namespace

extern "C" {

t_pxm_result pxm_functor_transfer_linear_init(void) {
    return range_class<Linear, Separable<Linear, linear64, linear32>>("linear");
}

t_pxm_result pxm_functor_transfer_pulse_init(void) {
    return range_class<Pulse, Separable<Pulse, pulse64, pulse32>>("pulse");
}

t_pxm_result pxm_functor_transfer_smoothstep_init(void) {
    return range_class<Smoothstep, Separable<Smoothstep, smoothstep64, smoothstep32>>("smoothstep");
}

t_pxm_result pxm_functor_transfer_smoothpulse_init(void) {
    using S = Smoothpulse;
    t_class *c = transfer_class_new<S, smoothpulse_init>("smoothpulse");
    if (!c) return PXM_ERR_NONE;
    // The start limits name each other as partners, and so do the end limits; setting one pair
    // leaves the other alone.
    add_limit<&S::startlow, &S::startlow, &S::starthigh>(c, "startlow", offsetof(S, startlow));
    add_limit<&S::starthigh, &S::startlow, &S::starthigh>(c, "starthigh", offsetof(S, starthigh));
    add_limit<&S::endlow, &S::endlow, &S::endhigh>(c, "endlow", offsetof(S, endlow));
    add_limit<&S::endhigh, &S::endlow, &S::endhigh>(c, "endhigh", offsetof(S, endhigh));
    Separable<S, smoothpulse64, smoothpulse32>::add_evaluators(c);
    functor_class_finish(c, "transfer", "smoothpulse");
    return PXM_ERR_NONE;
}

}  // extern "C"
