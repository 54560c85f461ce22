// The convolution noise functors "value.convolution" and "sparse.convolution": their attributes,
// their tables and their kernel functor ("lanczossinc" at first, found in any category). The
// sums are in pxm_noise_convolution_eval.cpp.
//
// Evaluations may run on many threads at once. The tables an evaluation lacks (the permutation
// and value tables after a failed allocation, the sampled kernel, which the sparse noise samples
// at its first evaluation) are built under the object's lock from data of their own and published
// whole, array by array, only where absent. The setters replace tables and the kernel; like every
// attribute they must not run while the object is being evaluated. Asking for the kernel functor
// ("subfunctor", which "setattr" does before it forwards a setting to it) discards the sampled
// kernel, so the next evaluation samples the kernel as it is then.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include "pxm_library.h"
#include "pxm_memory.h"
#include "matrix/core/math/pxm_rand_internal.h"
#include "matrix/functor/pxm_fixed.h"
#include "matrix/functor/pxm_functor_class.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/functor/noise/pxm_noise_attr.h"
#include "matrix/functor/noise/pxm_noise_convolution.h"
#include "matrix/functor/noise/pxm_noise_lattice.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

using Value = t_pxm_functor_noise_value_convolution;
using Sparse = t_pxm_functor_noise_sparse_convolution;

// 1024 gives the index mask 1023 in init_common, and with the density of 3 below a new sparse
// noise starts with 3072 impulses.
constexpr int32_t kDefaultSize = 1024;
constexpr int32_t kDefaultSeed = -1138;
constexpr int32_t kDefaultDensity = 3;
// Kernel samples per unit of squared distance: 100 gives a table of 4 * 100 + 1 = 401 entries.
constexpr int32_t kDefaultRate = 100;

// Each stays null until its init function below has registered the class; the constructors answer
// null while it is.
t_class *g_value = nullptr;
t_class *g_sparse = nullptr;
t_symbol *g_filter = nullptr;
t_symbol *g_width = nullptr;

// ---- the kernel

template <typename Obj> bool usable(const Obj *x) { return x->filter_functor.object && x->filter_functor.iface; }

// Samples the kernel functor at the square roots of i / samplerate into the absent arrays of the
// kernel table; the caller holds the lock.
template <typename Obj> void sample_kernel(Obj *x) {
    // Without a functor the table stays absent. The views test usable() first, so such an object
    // evaluates to 0.
    if (!usable(x)) return;
    std::vector<double> v(static_cast<size_t>(x->kernel_count));
    const t_pxm_functor_evalfloat64 eval = x->filter_functor.iface->evalfloat64;
    for (int32_t i = 0; i < x->kernel_count; ++i) {
        // Samples are evenly spaced in the squared distance, not in the distance: at rate 100,
        // entry 25 is the kernel at 0.5, entry 100 at 1 and the last, entry 400, at 2.
        const double rho = std::sqrt(static_cast<double>(i) / x->samplerate);
        v[static_cast<size_t>(i)] = eval(x->filter_functor.object, 1, &rho);
    }
    // Evaluators read the arrays without the lock, so one that is already published must stay as
    // it is; only the missing ones are filled from v.
    noise_values_fill_absent(&x->kernel_table, v);
}

template <typename Obj> void resample_kernel(Obj *x) {
    // Discarding and sampling share one hold of the lock, so no builder gets in between. The mutex
    // is not recursive: code that already holds it, such as build_lattice, calls sample_kernel
    // directly.
    std::lock_guard<std::mutex> hold(x->lock);
    noise_values_discard(&x->kernel_table);
    sample_kernel(x);
}

// Hands the kernel functor the width, once one was given.
template <typename Obj> t_pxm_result send_width(Obj *x, long ac, t_atom *av) {
    // Before set_width has run, the functor keeps the width it was made with. That case and a
    // missing functor both count as success.
    if (!x->width_set || !x->filter_functor.object) return PXM_ERR_NONE;
    return static_cast<t_pxm_result>(object_attr_setvalueof(x->filter_functor.object, g_width, ac, av));
}

// The lattice noise creates its kernel through its wrapper and answers the failure.
t_pxm_result make_kernel(Value *x, t_symbol *name, const char *failure) {
    const t_pxm_result r = pxm_functor_wrapper_init(&x->filter_functor, g_filter, name);
    if (r == PXM_ERR_NONE) return r;
    // A failed creation may leave half a pair. Clearing both pointers makes usable() false, so
    // evaluations answer 0 instead of calling through it.
    if (x->filter_functor.object) pxm_object_free(x->filter_functor.object);
    x->filter_functor.object = nullptr;
    x->filter_functor.iface = nullptr;
    pxm_object_error(x, failure, name->name);
    return r;
}

// The sparse noise replaces its kernel; a failure is posted and leaves it without one.
t_pxm_result make_kernel(Sparse *x, t_symbol *name, const char *failure) {
    t_pxm_functor_wrapper &w = x->filter_functor;
    // The old functor goes before the new one is made, and both pointers are nulled at once, so no
    // path out of here leaves a freed object in the wrapper.
    if (w.object) pxm_object_free(w.object);
    w.object = nullptr;
    w.iface = nullptr;
    if (pxm_functor_new_object_with_interface(&w.object, &w.iface, g_filter, name) == PXM_ERR_NONE) return PXM_ERR_NONE;
    if (w.object) pxm_object_free(w.object);
    w.object = nullptr;
    w.iface = nullptr;
    pxm_object_error(x, failure, name->name);
    // Success is answered even without a kernel, so set_filter carries on: send_width skips the
    // missing functor and resample_kernel leaves the table empty.
    return PXM_ERR_NONE;
}

const char *const kValueFailure = "pxm.noise.value.convolution: unable to create filter evaluator '%s'";
// Used by lattice_new only; a later "filter" setting that fails is reported with the text above.
const char *const kValueNewFailure = "pxm.functor.noise.value.convolution: unable to create convolution filter object '%s'.";
const char *const kSparseFailure = "pxm.noise.sparse.convolution: unable to create filter evaluator '%s'";

// Overloads on the object's type let the shared setter templates pick their text without a branch.
const char *filter_failure(const Value *) { return kValueFailure; }
const char *filter_failure(const Sparse *) { return kSparseFailure; }

// The name in the texts of settings refused for their size.
const char *noise_name(const Value *) { return "pxm.noise.value.convolution"; }
const char *noise_name(const Sparse *) { return "pxm.noise.sparse.convolution"; }

// A new kernel functor by name; the stored width (once given) goes to it, and the table is
// sampled from it whether or not it takes the width.
template <typename Obj> void *set_filter(Obj *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    t_symbol *name = atom_symbol(ac, av);
    // Symbols are compared by pointer. Naming the current filter again keeps the functor held,
    // along with whatever settings it has been given.
    if (name == x->filter) return nullptr;
    x->filter = name;
    const t_pxm_result made = make_kernel(x, name, filter_failure(x));
    // Only the lattice overload can end the call here; it has already cleared the functor, so the
    // old table goes unread.
    if (made != PXM_ERR_NONE) return result_of(made);
    t_atom width;
    atom_setfloat(&width, x->width);
    const t_pxm_result r = send_width(x, 1, &width);
    // The functor is new, so the old samples are void even if it refused the width. That refusal
    // is held in r and answered after the sampling.
    resample_kernel(x);
    return result_of(r);
}

template <typename Obj> void *set_width(Obj *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const double v = atom_number(ac, av);
    // Marked before the comparison, so even a width equal to the stored one counts as given and
    // goes to the next functor that set_filter makes.
    x->width_set = 1;
    if (v == x->width) return nullptr;
    x->width = v;
    t_atom zero;
    atom_setfloat(&zero, 0.0);
    // The caller's first atom is passed on as it came, or 0.0 when there is none. If the functor
    // refuses it, the call ends with the table as sampled before.
    if (const t_pxm_result r = send_width(x, 1, ac > 0 && av ? av : &zero)) return result_of(r);
    resample_kernel(x);
    return nullptr;
}

template <typename Obj> void *set_samplerate(Obj *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const int32_t v = atom_integer(ac, av);
    // Rates of 0 or less are dropped because sample_kernel divides by the rate.
    if (v == x->samplerate || v <= 0) return nullptr;
    if (v > kConvolutionMaxSamplerate) {
        pxm_object_error(x, "%s: samplerate %d is above the limit of %d; ignored", noise_name(x), v,
                         kConvolutionMaxSamplerate);
        return nullptr;
    }
    x->samplerate = v;
    // Four units of squared distance plus the end point, so the table reaches distance 2 at any
    // rate: at 50 there are 201 entries, the last at sqrt(200 / 50) = 2. Both fields must be set
    // before the resampling, which reads them.
    x->kernel_count = 4 * v + 1;
    resample_kernel(x);
    return nullptr;
}

template <typename Obj> void *subfunctor(Obj *x, t_symbol *s) {
    if (!x || s != g_filter) return nullptr;
    // The lock keeps the discard from overlapping a table build. The functor returned still
    // belongs to x, which frees it when it is replaced or when x is freed.
    std::lock_guard<std::mutex> hold(x->lock);
    noise_values_discard(&x->kernel_table);
    return x->filter_functor.object;
}

template <typename Obj> void init_common(Obj *x) {
    // The object comes from object_alloc, which runs no C++ constructor, so the mutex is
    // constructed in place. This has to precede the first rebuild, which locks it.
    new (&x->lock) std::mutex();
    x->seed = kDefaultSeed;
    x->tablesize = kDefaultSize;
    x->mask = kDefaultSize - 1;
    x->filter = gensym("lanczossinc");
    x->kernel = 1;
    x->fastsqrt = 1;
    x->samplerate = kDefaultRate;
    // Must agree with the formula in set_samplerate, since the sampling loop and the evaluators
    // take the table's length from this field.
    x->kernel_count = 4 * kDefaultRate + 1;
}

template <typename Obj> void free_common(Obj *x) {
    table_discard(&x->perm);
    noise_values_discard(&x->kernel_table);
    if (x->filter_functor.object) pxm_object_free(x->filter_functor.object);
    x->filter_functor.object = nullptr;
    x->filter_functor.iface = nullptr;
    // Matches the placement new in init_common. It comes last, and each type's own free function
    // releases its other tables before calling here.
    x->lock.~mutex();
}

template <typename T, typename Obj> ConvolutionKernel<T> kernel_of(const Obj *x, const T *table) {
    ConvolutionKernel<T> k{};
    // With "kernel" 0 the sums get a null table even when sampled arrays exist; the functor and
    // its evaluator are filled in either way.
    k.table = x->kernel ? table : nullptr;
    k.rate = static_cast<T>(x->samplerate);
    k.count = static_cast<T>(x->kernel_count);
    k.functor = x->filter_functor.object;
    k.fastsqrt = x->fastsqrt != 0;
    // Reads through iface, so the caller must have checked usable() first, as both views do.
    if constexpr (std::is_same<T, double>::value) k.eval = x->filter_functor.iface->evalfloat64;
    else k.eval = x->filter_functor.iface->evalfloat32;
    return k;
}

// ---- the lattice convolution

void rebuild_lattice(Value *x) {
    // Replaces both tables whatever is there, for a new seed or size. build_lattice below, by
    // contrast, only supplies what is missing.
    std::lock_guard<std::mutex> hold(x->lock);
    pxm_noise_permutation_build(&x->perm, x->tablesize, x->seed);
    pxm_noise_values_build(&x->values, x->tablesize, x->seed);
}

__attribute__((noinline)) void build_lattice(Value *x) {
    std::lock_guard<std::mutex> hold(x->lock);
    // Tested again under the lock: another thread may have built the table between the view's
    // unlocked test and this point.
    if (!table_acquire(&x->perm)) pxm_noise_permutation_build(&x->perm, x->tablesize, x->seed);
    noise_values_fill_absent(&x->values, noise_value_draws(x->tablesize, x->seed));
    // With "kernel" 0 no table is needed, and the view does not ask for one.
    if (x->kernel) sample_kernel(x);
}

template <typename T> bool lattice_view(Value *x, LatticeConvolution<T> *c) {
    if (!usable(x)) return false;
    c->perm = table_acquire(&x->perm);
    c->values = noise_values_array(x->values, T());
    const T *table = noise_values_array(x->kernel_table, T());
    // The usual path takes no lock: it goes on when all the tables needed are there. Otherwise
    // they are built once and read again, since the pointers taken above may be null.
    if (!c->perm || !c->values || (x->kernel && !table)) {
        build_lattice(x);
        c->perm = table_acquire(&x->perm);
        c->values = noise_values_array(x->values, T());
        table = noise_values_array(x->kernel_table, T());
        // Still absent after a build means that an allocation failed. The evaluation gives 0 and
        // the next one tries again.
        if (!c->perm || !c->values || (x->kernel && !table)) return false;
    }
    c->mask = static_cast<uint32_t>(x->mask);
    c->kernel = kernel_of(x, table);
    return true;
}

template <typename T> T lattice_eval(void *o, int32_t n, const T *v) {
    auto *x = static_cast<Value *>(o);
    LatticeConvolution<T> c;
    if (!lattice_view(x, &c)) return T(0);
    v = noise_coordinates(n, v, kConvolutionCoords);
    return noise_map_signed(x->sign, x->abs, lattice_convolution(c, n, v));
}

double lattice64(void *o, int32_t n, const double *v) { return lattice_eval(o, n, v); }
float lattice32(void *o, int32_t n, const float *v) { return lattice_eval(o, n, v); }
int32_t lattice_fixed(void *o, int32_t n, const int32_t *v) {
    // Fixed-point evaluation goes through lattice32, so it has float32 precision and reads the
    // float arrays.
    return pxm_functor_eval_fixed_with_float32(o, n, v, lattice32);
}

void *lattice_new() {
    auto *x = g_value ? static_cast<Value *>(object_alloc(g_value)) : nullptr;
    if (!x) return nullptr;
    init_common(x);
    // Needs the seed, size and lock from init_common. The kernel follows separately, as neither of
    // these tables depends on it.
    rebuild_lattice(x);
    // A failure here does not fail the construction: the object evaluates to 0 until "filter"
    // names a functor that can be made.
    make_kernel(x, x->filter, kValueNewFailure);
    resample_kernel(x);
    return x;
}

void lattice_free(Value *x) {
    if (!x) return;
    noise_values_discard(&x->values);
    free_common(x);
}

// ---- the sparse convolution

// Draws impulse_count impulses: an amplitude, then 32 position components, each k / count.
t_pxm_result draw_impulses(Sparse *x) {
    // The caller holds the lock, or is the only user. The old impulses go first, so a failure
    // below leaves none and sparse_view then refuses to evaluate.
    table_discard(&x->impulses);
    const int32_t count = x->impulse_count;
    if (count <= 0) return PXM_ERR_INVALID_PTR;
    auto *imp = static_cast<t_pxm_noise_impulse *>(pxm_newptr(static_cast<long>(sizeof(t_pxm_noise_impulse)) * count));
    if (!imp) return PXM_ERR_INVALID_PTR;
    RandSequence rand(x->seed);
    // Gives multiples of 1 / count: with 3072 impulses a draw of 5000 leaves 1928, or about 0.628.
    // As count is the divisor, another density or table size changes the values even under the
    // same seed.
    auto draw = [&rand, count] { return static_cast<double>(rand.next() % count) / count; };
    for (int32_t j = 0; j < count; ++j) {
        t_pxm_noise_impulse &i = imp[j];
        // The order of the draws, amplitude first and then the positions, is part of the pattern a
        // seed gives; changing it changes the noise for existing seeds.
        i.float64_amplitude = draw();
        for (double &p : i.float64_position) p = draw();
        // The float32 and 16.16 forms are converted from the same draw, so all three precisions
        // describe the same impulse.
        i.float32_amplitude = static_cast<float>(i.float64_amplitude);
        i.fixed_amplitude = fixed_from(i.float64_amplitude);
        for (int k = 0; k < 32; ++k) {
            i.float32_position[k] = static_cast<float>(i.float64_position[k]);
            i.fixed_position[k] = fixed_from(i.float64_position[k]);
        }
    }
    // Published only once every impulse is filled, because evaluators read the pointer without the
    // lock.
    table_publish(&x->impulses, imp);
    return PXM_ERR_NONE;
}

void rebuild_sparse(Sparse *x) {
    std::lock_guard<std::mutex> hold(x->lock);
    // tablesize and impulse_count must already agree when this runs, since each of the two builds
    // reads its own field.
    pxm_noise_permutation_build(&x->perm, x->tablesize, x->seed);
    draw_impulses(x);
}

// A table of `size` cells of `density` impulses, when it stays within the limit; else posted.
bool impulses_fit(Sparse *x, int32_t size, int32_t density) {
    // Multiplied in 64 bits so that a large request cannot wrap and pass: 65536 cells of 65536
    // impulses are 2^32, which would be 0 in 32 bits.
    const int64_t count = int64_t{size} * int64_t{density};
    if (count <= kConvolutionMaxImpulses) return true;
    pxm_object_error(x,
                     "pxm.noise.sparse.convolution: %lld impulses (tablesize %d, density %d) are above the "
                     "limit of %lld; ignored",
                     static_cast<long long>(count), size, density, static_cast<long long>(kConvolutionMaxImpulses));
    return false;
}

void *set_density(Sparse *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const int32_t v = atom_integer(ac, av);
    // The limit is checked before anything is stored, so a refused density leaves the object and
    // its impulses as they were.
    if (v == x->density || v <= 0 || !impulses_fit(x, x->tablesize, v)) return nullptr;
    x->density = v;
    x->impulse_count = x->tablesize * v;
    std::lock_guard<std::mutex> hold(x->lock);
    // The permutation depends on table size and seed alone, so a new density redraws only the
    // impulses.
    draw_impulses(x);
    return nullptr;
}

void *set_sparse_tablesize(Sparse *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    const int32_t v = atom_integer(ac, av);
    if (v == x->tablesize || v <= 0) return nullptr;
    // noise_tablesize decides the size really used, so the limit, the mask and the impulse count
    // all work from its answer and not from v.
    const int32_t size = noise_tablesize(v);
    if (!impulses_fit(x, size, x->density)) return nullptr;
    x->tablesize = size;
    x->mask = size - 1;
    x->impulse_count = size * x->density;
    rebuild_sparse(x);
    return nullptr;
}

__attribute__((noinline)) void build_sparse(Sparse *x) {
    // Impulses are not drawn here; only the constructor and the setters do that.
    std::lock_guard<std::mutex> hold(x->lock);
    if (!table_acquire(&x->perm)) pxm_noise_permutation_build(&x->perm, x->tablesize, x->seed);
    if (x->kernel) sample_kernel(x);
}

template <typename T> bool sparse_view(Sparse *x, SparseConvolution<T> *c) {
    if (!usable(x)) return false;
    c->impulses = table_acquire(&x->impulses);
    // Missing impulses are not rebuilt during evaluation: the result stays 0 until a change of
    // seed, density or table size draws them again.
    if (!c->impulses) return false;
    c->perm = table_acquire(&x->perm);
    const T *table = noise_values_array(x->kernel_table, T());
    // The first evaluation of a new sparse noise comes through here, as sparse_new leaves the
    // kernel unsampled.
    if (!c->perm || (x->kernel && !table)) {
        build_sparse(x);
        c->perm = table_acquire(&x->perm);
        table = noise_values_array(x->kernel_table, T());
        if (!c->perm || (x->kernel && !table)) return false;
    }
    c->mask = static_cast<uint32_t>(x->mask);
    c->density = x->density;
    c->kernel = kernel_of(x, table);
    return true;
}

template <typename T> T sparse_eval(void *o, int32_t n, const T *v) {
    auto *x = static_cast<Sparse *>(o);
    SparseConvolution<T> c;
    if (!sparse_view(x, &c)) return T(0);
    v = noise_coordinates(n, v, kConvolutionCoords);
    // Dividing by the density offsets the larger number of impulses per cell: a sum of 1.5 at
    // density 3 gives 0.5. The divisor is at least 1, as set_density refuses anything lower.
    return noise_map_signed(x->sign, x->abs, sparse_convolution(c, n, v) / static_cast<T>(x->density));
}

double sparse64(void *o, int32_t n, const double *v) { return sparse_eval(o, n, v); }
float sparse32(void *o, int32_t n, const float *v) { return sparse_eval(o, n, v); }
int32_t sparse_fixed(void *o, int32_t n, const int32_t *v) {
    return pxm_functor_eval_fixed_with_float32(o, n, v, sparse32);
}

void *sparse_new() {
    auto *x = g_sparse ? static_cast<Sparse *>(object_alloc(g_sparse)) : nullptr;
    if (!x) return nullptr;
    init_common(x);
    x->density = kDefaultDensity;
    // Must equal tablesize times density before rebuild_sparse draws that many impulses.
    x->impulse_count = kDefaultSize * kDefaultDensity;
    rebuild_sparse(x);
    make_kernel(x, x->filter, kSparseFailure);
    return x;
}

void sparse_free(Sparse *x) {
    if (!x) return;
    table_discard(&x->impulses);
    free_common(x);
}

// The attributes both have, after their own first ones.
template <typename Obj> void add_kernel_attrs(t_class *c) {
    functor_addattr(c, "filter", _pxm_sym_symbol, offsetof(Obj, filter), method_of(set_filter<Obj>));
    functor_addattr(c, "samplerate", _pxm_sym_long, offsetof(Obj, samplerate), method_of(set_samplerate<Obj>));
    // Turning the flag on needs no sampling at once, because the views build a missing table when
    // they next need it.
    functor_addattr(c, "kernel", _pxm_sym_long, offsetof(Obj, kernel), method_of(set_noise_flag<Obj, &Obj::kernel>));
    functor_addattr(c, "fastsqrt", _pxm_sym_long, offsetof(Obj, fastsqrt),
                    method_of(set_noise_flag<Obj, &Obj::fastsqrt>));
    functor_addattr(c, "width", _pxm_sym_float64, offsetof(Obj, width), method_of(set_width<Obj>));
}

template <typename Obj> void add_flags(t_class *c) {
    functor_addattr(c, "abs", _pxm_sym_long, offsetof(Obj, abs), method_of(set_noise_flag<Obj, &Obj::abs>));
    functor_addattr(c, "sign", _pxm_sym_long, offsetof(Obj, sign), method_of(set_noise_flag<Obj, &Obj::sign>));
}

void intern() {
    // gensym gives one pointer per name, so both init functions may call this, and subfunctor can
    // compare symbols by pointer.
    g_filter = gensym("filter");
    g_width = gensym("width");
}

}  // namespace

// The view borrows the object's tables and functor: it holds good only until a setter replaces
// them or the object is freed.
bool lattice_convolution_view(t_pxm_functor_noise_value_convolution *x, LatticeConvolution<double> *c) {
    return lattice_view(x, c);
}
bool lattice_convolution_view(t_pxm_functor_noise_value_convolution *x, LatticeConvolution<float> *c) {
    return lattice_view(x, c);
}
bool sparse_convolution_view(t_pxm_functor_noise_sparse_convolution *x, SparseConvolution<double> *c) {
    return sparse_view(x, c);
}
bool sparse_convolution_view(t_pxm_functor_noise_sparse_convolution *x, SparseConvolution<float> *c) {
    return sparse_view(x, c);
}

}  // namespace pxm

using namespace pxm;

extern "C" {

t_pxm_result pxm_functor_noise_sparse_convolution_init(void) {
    // Has to run before any object exists, since creating the kernel and passing on its width use
    // these symbols.
    intern();
    t_class *c = functor_class_new("noise", "sparse.convolution", method_of(sparse_new), method_of(sparse_free),
                                   sizeof(Sparse));
    if (!c) return PXM_ERR_NONE;
    add_flags<Sparse>(c);
    functor_addattr(c, "seed", _pxm_sym_long, offsetof(Sparse, seed), method_of(set_noise_seed<Sparse, rebuild_sparse>));
    functor_addattr(c, "density", _pxm_sym_long, offsetof(Sparse, density), method_of(set_density));
    // The sparse noise has its own size setter because the size also fixes the impulse count,
    // which has a limit; the lattice noise uses the general one.
    functor_addattr(c, "tablesize", _pxm_sym_long, offsetof(Sparse, tablesize), method_of(set_sparse_tablesize));
    add_kernel_attrs<Sparse>(c);
    pxm_class_addmethod(c, method_of(subfunctor<Sparse>), "subfunctor", A_CANT, 0);
    functor_addevaluators(c, sparse_fixed, sparse32, sparse64);
    g_sparse = c;
    functor_class_finish(c, "noise", "sparse.convolution");
    return PXM_ERR_NONE;
}

t_pxm_result pxm_functor_noise_value_convolution_init(void) {
    intern();
    t_class *c = functor_class_new("noise", "value.convolution", method_of(lattice_new), method_of(lattice_free),
                                   sizeof(Value));
    // A class that could not be made is not reported as an error; g_value stays null and
    // lattice_new answers null.
    if (!c) return PXM_ERR_NONE;
    add_flags<Value>(c);
    functor_addattr(c, "seed", _pxm_sym_long, offsetof(Value, seed), method_of(set_noise_seed<Value, rebuild_lattice>));
    functor_addattr(c, "tablesize", _pxm_sym_long, offsetof(Value, tablesize),
                    method_of(set_noise_tablesize<Value, noise_tablesize, rebuild_lattice>));
    add_kernel_attrs<Value>(c);
    pxm_class_addmethod(c, method_of(subfunctor<Value>), "subfunctor", A_CANT, 0);
    functor_addevaluators(c, lattice_fixed, lattice32, lattice64);
    g_value = c;
    functor_class_finish(c, "noise", "value.convolution");
    return PXM_ERR_NONE;
}

}  // extern "C"
