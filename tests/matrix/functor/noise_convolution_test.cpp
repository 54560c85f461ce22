// The convolution noise functors: both sums against a plain walk over the lattice points or the
// cells' impulses, the sampled kernel and its end, the kernel functor and its width, the impulse
// table's size, the output mapping, settings out of range, seeds, and many threads on one object.
#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "functor_test_util.h"

#include "pxm_math.h"
#include "pxm_memory.h"
#include "matrix/functor/noise/pxm_noise_convolution.h"
#include "matrix/functor/noise/pxm_noise_lattice.h"

namespace {

using namespace functortest;
using Value = t_pxm_functor_noise_value_convolution;
using Sparse = t_pxm_functor_noise_sparse_convolution;

// Checks two convolution noises against sums recomputed here from the objects' own tables. make()
// gives a functor, noise_of() casts its pointer to the object struct so that tests can read tables
// and counts, and offsets() drives lattice_reference() and sparse_reference(), which weigh their
// terms through weight(). These helpers read the tables without building them, so a table that is
// still missing needs an evaluation first. Settings go in through set() or setattr(), and posted
// messages are caught by posts_of(). noise_of() checks nothing: its template argument has to match
// the name given to make().
template <typename Obj> Obj *noise_of(const Functor &f) { return static_cast<Obj *>(f.get()); }

// The kernel weight of a squared distance, as the object is set.
template <typename Obj> double weight(const Functor &f, double q) {
    // With "kernel" on, the weight is a table entry indexed by the squared distance, which spares
    // the root. The index is rounded to nearest: at samplerate 50, q = 0.25 gives floor(12.5 +
    // 0.5) = 13. Past the last entry the weight is 0.
    const Obj *x = noise_of<Obj>(f);
    if (x->kernel) {
        const double i = std::floor(q * x->samplerate + 0.5);
        return i < x->kernel_count ? x->kernel_table.float64_values[static_cast<int64_t>(i)] : 0.0;
    }
    // Without the table the filter functor takes the distance itself, so the root is needed here.
    // It has to be the same root the object uses, fast or exact, or the sums would differ by more
    // than the tests allow.
    double rho = x->fastsqrt ? pxm_math_fast_sqrt(static_cast<float>(q)) : std::sqrt(q);
    return x->filter_functor.iface->evalfloat64(x->filter_functor.object, 1, &rho);
}

// Walks every offset of n axes, each running lo .. hi, axis 0 fastest.
template <typename F> void offsets(int32_t n, int32_t lo, int32_t hi, F visit) {
    // Works as an odometer with one wheel per axis. For n = 2 and -1 .. 2 it makes 16 visits:
    // (-1,-1), (0,-1), (1,-1), (2,-1), (-1,0) and so on.
    std::vector<int32_t> o(static_cast<size_t>(n), lo);
    for (;;) {
        visit(o);
        // Advances axis 0; an axis that passes hi goes back to lo and carries into the next. When
        // the carry leaves the last axis, k equals n and all offsets have been visited.
        int32_t k = 0;
        while (k < n && ++o[static_cast<size_t>(k)] > hi) o[static_cast<size_t>(k++)] = lo;
        if (k == n) return;
    }
}

// Expects the permutation and value tables to exist already. The terms are the stored values at
// the surrounding lattice points, each times the kernel weight of its squared distance; the sum is
// not normalised.
double lattice_reference(const Functor &f, const std::vector<double> &x) {
    const Value *v = noise_of<Value>(f);
    const int32_t n = static_cast<int32_t>(x.size());
    double sum = 0;
    // Four points per axis cover a kernel of radius 2: with a fraction in [0, 1), the nearest
    // points left out, at -2 and 3, are at least 2 away.
    offsets(n, -1, 2, [&](const std::vector<int32_t> &o) {
        std::vector<int32_t> cell;
        double q = 0;
        for (int32_t k = 0; k < n; ++k) {
            const double b = std::floor(x[k]);
            cell.push_back(static_cast<int32_t>(b) + o[k]);
            // The distance is taken from the fraction x - floor(x), not from absolute coordinates,
            // so it loses no precision to the size of the cell number.
            q += (o[k] - (x[k] - b)) * (o[k] - (x[k] - b));
        }
        sum += v->values.float64_values[pxm::lattice_index(n, cell.data(), v->perm, v->mask)] * weight<Value>(f, q);
    });
    return sum;
}

// Sums over the impulses scattered inside the cells instead of over lattice points, and divides by
// the number of impulses per cell at the end.
double sparse_reference(const Functor &f, const std::vector<double> &x) {
    const Sparse *s = noise_of<Sparse>(f);
    const int32_t n = static_cast<int32_t>(x.size());
    double sum = 0;
    // One more cell per axis than the lattice walk, because an impulse lies anywhere in its cell:
    // one in cell -2 at position 0.9 is only 1.1 away from a point at fraction 0.
    offsets(n, -2, 2, [&](const std::vector<int32_t> &o) {
        std::vector<int32_t> cell;
        for (int32_t k = 0; k < n; ++k) cell.push_back(static_cast<int32_t>(std::floor(x[k])) + o[k]);
        // The first impulse of a cell is found by the lattice index alone, without multiplying by
        // the density; only the later ones are multiples of it.
        int64_t i = pxm::lattice_index(n, cell.data(), s->perm, s->mask);
        for (int32_t j = 0; j < s->density; ++j) {
            const t_pxm_noise_impulse &imp = s->impulses[i];
            double q = 0;
            for (int32_t k = 0; k < n; ++k) {
                const double d = (x[k] - std::floor(x[k])) - (o[k] + imp.float64_position[k]);
                q += d * d;
            }
            sum += weight<Sparse>(f, q) * imp.float64_amplitude;
            // Chains to the cell's next impulse. With density 3 and mask 1023, index 5 leads to 6
            // * 3 = 18 and then to 19 * 3 = 57. The largest result is mask * density, which is
            // below density * tablesize, so the index stays in the table.
            i = ((i + 1) & s->mask) * s->density;
        }
    });
    return sum / s->density;
}

std::vector<std::vector<double>> points(int32_t n, int count) {
    std::vector<std::vector<double>> out;
    for (int i = 0; i < count; ++i) {
        std::vector<double> p;
        // Repeatable coordinates on both sides of 0, so that negative cells are covered too. The
        // very first coordinate is exactly 0, a lattice point.
        for (int32_t k = 0; k < n; ++k) p.push_back(std::sin(i * 0.9 + k * 2.1) * 4.7 - 0.03 * i);
        out.push_back(p);
    }
    return out;
}

TEST_F(FunctorTest, ConvolutionsMatchTheirSums) {
    Functor value = make("value.convolution"), sparse = make("noise.sparse.convolution");
    // weight() reads kernel_table directly, so the table has to be there before the first
    // comparison.
    sparse.f64({0.5});  // the sparse noise samples its kernel at its first evaluation
    for (int kernel : {1, 0}) {
        for (int fast : {1, 0}) {
            // weight() looks at "fastsqrt" only when the kernel table is off, so three of the four
            // combinations are enough.
            if (kernel == 1 && fast == 0) continue;
            for (void *x : {value.get(), sparse.get()}) {
                set(x, "kernel", kernel);
                set(x, "fastsqrt", fast);
            }
            for (int32_t n = 1; n <= 4; ++n) {
                // Four axes cost 4^4 = 256 lattice points and 5^4 = 625 cells per evaluation of
                // the references, hence the shorter list.
                for (const auto &p : points(n, n == 4 ? 6 : 25)) {
                    EXPECT_NEAR(value.f64(p), lattice_reference(value, p), 1e-12) << n << " " << kernel << fast;
                    EXPECT_NEAR(sparse.f64(p), sparse_reference(sparse, p), 1e-12) << n << " " << kernel << fast;
                }
            }
        }
    }
}

TEST_F(FunctorTest, ConvolutionWalksAgreeWithTheUnrolledSums) {
    Functor value = make("value.convolution"), sparse = make("sparse.convolution");
    for (int kernel : {1, 0}) {
        set(value.get(), "kernel", kernel);
        set(sparse.get(), "kernel", kernel);
        pxm::LatticeConvolution<double> l64;
        pxm::LatticeConvolution<float> l32;
        pxm::SparseConvolution<double> s64;
        pxm::SparseConvolution<float> s32;
        // The views are filled after "kernel" is set and again for its other value, so both ways
        // of weighing go through the unrolled sums and the walks.
        ASSERT_TRUE(pxm::lattice_convolution_view(noise_of<Value>(value), &l64));
        ASSERT_TRUE(pxm::lattice_convolution_view(noise_of<Value>(value), &l32));
        ASSERT_TRUE(pxm::sparse_convolution_view(noise_of<Sparse>(sparse), &s64));
        ASSERT_TRUE(pxm::sparse_convolution_view(noise_of<Sparse>(sparse), &s32));
        for (int32_t n = 1; n <= 3; ++n) {
            for (const auto &p : points(n, 30)) {
                const std::vector<float> q(p.begin(), p.end());
                // Exact equality, not a tolerance: the two routines have to add the same terms in
                // the same order. Regrouping the additions in one of them can change the last bits
                // and fail here.
                EXPECT_EQ(pxm::lattice_convolution(l64, n, p.data()), pxm::lattice_convolution_walk(l64, n, p.data()));
                EXPECT_EQ(pxm::lattice_convolution(l32, n, q.data()), pxm::lattice_convolution_walk(l32, n, q.data()));
                EXPECT_EQ(pxm::sparse_convolution(s64, n, p.data()), pxm::sparse_convolution_walk(s64, n, p.data()));
                EXPECT_EQ(pxm::sparse_convolution(s32, n, q.data()), pxm::sparse_convolution_walk(s32, n, q.data()));
            }
        }
    }
}

TEST_F(FunctorTest, ConvolutionKernelTableAndItsEnd) {
    Functor f = make("value.convolution");
    Value *x = noise_of<Value>(f);
    EXPECT_EQ(x->kernel_count, 401);
    EXPECT_EQ(set(f.get(), "samplerate", 50), 0);
    // The count follows the setting at once, while the table itself is sampled by the evaluation
    // below. 201 is 4 * 50 + 1: entries for squared distances 0, 0.02 and so on up to 4.
    EXPECT_EQ(x->kernel_count, 201);
    f.f64({0.3});
    EXPECT_EQ(x->kernel_table.count, 201);
    EXPECT_DOUBLE_EQ(x->kernel_table.float64_values[0], 1.0);
    Functor lanczos = make("lanczossinc");
    // Entry 50 stands for squared distance 50 / 50 = 1. Its root is 1 as well, so the filter can
    // be asked for 1.0 directly.
    EXPECT_DOUBLE_EQ(x->kernel_table.float64_values[50], lanczos.f64({1.0}));
    EXPECT_EQ(x->kernel_table.float32_values[50], static_cast<float>(lanczos.f64({1.0})));
    // Settings beyond what an int32 count (or the table limit) holds are ignored.
    for (long rate : {0L, -5L, 1L << 30, 2147483647L}) {
        long r = -1;
        const auto lines = pxmtest::posts_of([&] { r = set(f.get(), "samplerate", std::vector<t_atom>{lng(rate)}); });
        EXPECT_EQ(r, 0);
        // Rates of 0 or less are passed over in silence; those above the limit are named.
        ASSERT_EQ(lines.size(), rate > 0 ? 1u : 0u) << rate;
        if (rate > 0) {
            EXPECT_NE(lines[0].find("pxm.noise.value.convolution: samplerate " + std::to_string(rate) +
                                    " is above the limit of 262144; ignored"),
                      std::string::npos)
                << lines[0];
        }
        EXPECT_EQ(getl(f.get(), "samplerate"), 50) << rate;
        EXPECT_EQ(x->kernel_count, 201);
    }

    // A box as wide as the lattice walk weighs every point 1, but the table ends at about 4.
    EXPECT_EQ(set(f.get(), "filter", std::vector<t_atom>{sym("box")}), 0);
    EXPECT_EQ(set(f.get(), "width", 20), 0);
    // All three coordinates lie in [0, 1), so the cell is 0 on each axis and an offset is the
    // lattice point itself. The farthest point is at sqrt(3.61 + 3.61 + 2.25), about 3.08, well
    // inside a box of width 20.
    const std::vector<double> p{0.1, 0.9, 0.5};
    int counted = 0, all = 0;
    double table_sum = 0, all_sum = 0;
    offsets(3, -1, 2, [&](const std::vector<int32_t> &o) {
        std::vector<int32_t> cell;
        double q = 0;
        for (int k = 0; k < 3; ++k) {
            cell.push_back(o[k]);
            q += (o[k] - p[k]) * (o[k] - p[k]);
        }
        const double v = x->values.float64_values[pxm::lattice_index(3, cell.data(), x->perm, x->mask)];
        all_sum += v;
        ++all;
        // The table's end in terms of q: floor(q * 50 + 0.5) stays below 201 while q is under
        // 200.5 / 50 = 4.01. 34 of the 64 points pass.
        if (q <= (x->kernel_count - 0.5) / x->samplerate) {
            table_sum += v;
            ++counted;
        }
    });
    EXPECT_EQ(all, 64);
    EXPECT_LT(counted, 60);
    EXPECT_NEAR(f.f64(p), table_sum, 1e-12);
    set(f.get(), "kernel", 0);
    // With the table off the box is asked for each point's weight and nothing is cut, so the full
    // sum of 64 values comes back.
    EXPECT_NEAR(f.f64(p), all_sum, 1e-12);
}

TEST_F(FunctorTest, ConvolutionKernelFunctorAndWidth) {
    for (const char *name : {"value.convolution", "sparse.convolution"}) {
        Functor f = make(name);
        void *x = f.get();
        // Fetches the kernel anew on each call, because setting "filter" replaces the functor and
        // an old pointer must not be used after that.
        auto kernel = [x] { return object_method(x, gensym("subfunctor"), gensym("filter")); };
        ASSERT_NE(kernel(), nullptr);
        // A name that is not one of the object's subfunctors gives null.
        EXPECT_EQ(object_method(x, gensym("subfunctor"), gensym("distance")), nullptr);
        // A new kernel keeps its own width while none was set.
        EXPECT_EQ(set(x, "filter", std::vector<t_atom>{sym("gaussian")}), 0) << name;
        EXPECT_DOUBLE_EQ(getf(kernel(), "width"), 2.5) << name;
        EXPECT_NE(f.f64({0.3, 0.6}), 0.0) << name;
        // "setattr" reaches the kernel, and the next evaluation samples it as changed.
        const double before = f.f64({0.3, 0.6});
        EXPECT_EQ(setattr(x, {sym("filter"), sym("width"), num(3)}), PXM_ERR_NONE) << name;
        EXPECT_DOUBLE_EQ(getf(kernel(), "width"), 3) << name;
        const double after = f.f64({0.3, 0.6});
        EXPECT_NE(after, before) << name;
        // A second object gets the same kernel and width through its own attributes. Equal values
        // show that both routes end in the same sampled kernel.
        Functor g = make(name);
        set(g.get(), "filter", std::vector<t_atom>{sym("gaussian")});
        set(g.get(), "width", 3);
        EXPECT_DOUBLE_EQ(g.f64({0.3, 0.6}), after) << name;
        // Once set, the width goes to every new kernel.
        EXPECT_EQ(set(g.get(), "filter", std::vector<t_atom>{sym("box")}), 0) << name;
        EXPECT_DOUBLE_EQ(getf(object_method(g.get(), gensym("subfunctor"), gensym("filter")), "width"), 3) << name;
    }
}

TEST_F(FunctorTest, ConvolutionWithoutAKernel) {
    struct Case {
        const char *name;
        // What setting the unknown filter returns. The two classes differ: one passes the error
        // on, the other returns 0, though both post a message.
        long result;
        const char *text;
    };
    const Case cases[] = {
        {"value.convolution", PXM_ERR_INVALID_PTR, "pxm.noise.value.convolution: unable to create filter evaluator 'nosuch'"},
        {"sparse.convolution", 0, "pxm.noise.sparse.convolution: unable to create filter evaluator 'nosuch'"},
    };
    for (const Case &c : cases) {
        Functor f = make(c.name);
        long r = -1;
        const auto lines = pxmtest::posts_of([&] { r = set(f.get(), "filter", std::vector<t_atom>{sym("nosuch")}); });
        EXPECT_EQ(r, c.result) << c.name;
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_NE(lines[0].find(c.text), std::string::npos) << lines[0];
        set(f.get(), "sign", 1);
        // "sign" is on, and it maps a sum r to 2r - 1, so an empty sum would come out as -1. The
        // expected 0 shows that a missing kernel skips the mapping too.
        for (int kernel : {1, 0}) {
            set(f.get(), "kernel", kernel);
            EXPECT_EQ(f.f64({0.3, 0.2}), 0.0) << c.name;
            EXPECT_EQ(f.f32({0.3f}), 0.0f) << c.name;
            EXPECT_EQ(f.fixed({1 << 15}), 0) << c.name;
        }
        EXPECT_EQ(object_method(f.get(), gensym("subfunctor"), gensym("filter")), nullptr);
        // The failed attempt does not spoil the object: a filter that can be made brings the noise
        // back.
        EXPECT_EQ(set(f.get(), "filter", std::vector<t_atom>{sym("disk")}), 0) << c.name;
        EXPECT_NE(f.f64({0.3, 0.2}), 0.0) << c.name;
    }
}

TEST_F(FunctorTest, SparseImpulseTableSize) {
    Functor f = make("sparse.convolution");
    Sparse *x = noise_of<Sparse>(f);
    // 3 impulses per cell times a tablesize of 1024.
    EXPECT_EQ(x->impulse_count, 3072);
    struct Step {
        const char *attr;
        t_atom atom;
        int32_t density, tablesize;
        const char *post;  // the refusal posted, if any
    };
    // The rows build on each other, each starting from what the one before left. Fractions are
    // cut, and zero, negative and symbol densities change nothing. A product above 262144 is
    // refused with both settings kept. A tablesize of 2147483647 is first brought down to 2^20, as
    // the posted number shows. Tablesize drops to 16 before density 1000, since 1000 * 2048 would
    // be refused.
    const Step steps[] = {
        {"density", num(2.7), 2, 1024, nullptr},
        {"density", lng(0), 2, 1024, nullptr},
        {"density", lng(-1), 2, 1024, nullptr},
        {"density", sym("x"), 2, 1024, nullptr},
        {"density", lng(3), 3, 1024, nullptr},
        {"tablesize", lng(2048), 3, 2048, nullptr},
        {"density", lng(4096), 3, 2048, "8388608 impulses (tablesize 2048, density 4096)"},
        {"tablesize", lng(1 << 20), 3, 2048, "3145728 impulses (tablesize 1048576, density 3)"},
        {"density", lng(2147483647), 3, 2048, "4398046509056 impulses (tablesize 2048, density 2147483647)"},
        {"tablesize", lng(2147483647), 3, 2048, "3145728 impulses (tablesize 1048576, density 3)"},
        {"tablesize", lng(16), 3, 16, nullptr},
        {"density", lng(1000), 1000, 16, nullptr},
    };
    for (const Step &s : steps) {
        long r = -1;
        const auto lines = pxmtest::posts_of([&] { r = set(f.get(), s.attr, std::vector<t_atom>{s.atom}); });
        EXPECT_EQ(r, 0) << s.attr;
        ASSERT_EQ(lines.size(), s.post ? 1u : 0u) << s.attr;
        if (s.post) {
            EXPECT_NE(lines[0].find(std::string("pxm.noise.sparse.convolution: ") + s.post +
                                    " are above the limit of 262144; ignored"),
                      std::string::npos)
                << lines[0];
        }
        EXPECT_EQ(x->density, s.density) << s.attr;
        EXPECT_EQ(x->tablesize, s.tablesize) << s.attr;
        // The product is formed in 64 bits, as one of the refused requests above amounts to
        // 4398046509056, far beyond an int32.
        EXPECT_EQ(x->impulse_count, int64_t{s.density} * s.tablesize) << s.attr;
        ASSERT_NE(x->impulses, nullptr);
        // Every impulse index a cell reaches is in the table.
        EXPECT_TRUE(std::isfinite(f.f64({0.4, 7.7})));
    }
    // The draws: amplitude, then 32 positions, each (draw mod count) / count.
    for (int j = 0; j < 3; ++j) {
        const t_pxm_noise_impulse &imp = x->impulses[j];
        EXPECT_GE(imp.float64_amplitude, 0.0);
        EXPECT_LT(imp.float64_amplitude, 1.0);
        EXPECT_EQ(imp.float32_position[31], static_cast<float>(imp.float64_position[31]));
        EXPECT_EQ(imp.fixed_position[5], static_cast<int32_t>(imp.float64_position[5] * 65536));
        // The last row left 1000 * 16 = 16000 impulses, so a position is a whole number of
        // 16000ths. Multiplying back gives that number but for rounding.
        const double k = imp.float64_position[7] * x->impulse_count;
        EXPECT_NEAR(k, std::round(k), 1e-6);
    }
}

TEST_F(FunctorTest, ConvolutionOutputMappingAndForms) {
    for (const char *name : {"value.convolution", "sparse.convolution"}) {
        Functor plain = make(name), mapped = make(name);
        set(mapped.get(), "sign", 1);
        if (std::string(name) == "sparse.convolution") {  // the sum is divided by the density first
            set(plain.get(), "density", 2);
            set(mapped.get(), "density", 2);
        }
        for (const auto &p : points(2, 30)) {
            const double r = plain.f64(p);
            // The mapping takes [0, 1] to [-1, 1]: a plain 0.75 becomes 0.5.
            EXPECT_DOUBLE_EQ(mapped.f64(p), 2 * r - 1) << name;
            std::vector<int32_t> fx;
            std::vector<float> fl;
            for (double v : p) {
                fx.push_back(static_cast<int32_t>(v * 65536));
                // The float point is made from the cut 16.16 number, not from v, so that both
                // forms see the same place: 0.3 becomes 19660, which is 0.29998779. These numbers
                // are small enough for a float to hold exactly.
                fl.push_back(static_cast<float>(fx.back()) / 65536.0f);
            }
            // The fixed form has to be the float result scaled by 65536 and cut, bit for bit.
            EXPECT_EQ(plain.fixed(fx), static_cast<int32_t>(plain.f32(fl) * 65536.0f)) << name;
            EXPECT_NEAR(plain.f32(fl), plain.f64(std::vector<double>(fl.begin(), fl.end())), 1e-4) << name;
        }
        set(mapped.get(), "abs", 1);
        for (const auto &p : points(2, 30)) EXPECT_GE(mapped.f64(p), 0.0) << name;
    }
}

TEST_F(FunctorTest, ConvolutionSeedsAndObjects) {
    for (const char *name : {"value.convolution", "sparse.convolution"}) {
        Functor a = make(name), b = make(name), c = make(name);
        set(a.get(), "seed", 9);
        set(b.get(), "seed", 9);
        int differs = 0;
        for (const auto &p : points(3, 30)) {
            EXPECT_EQ(a.f64(p), b.f64(p)) << name;
            differs += a.f64(p) != c.f64(p);
        }
        // Another seed may still agree at a few of the 30 points, so only a clear majority is
        // asked for.
        EXPECT_GT(differs, 20) << name;
        set(a.get(), "tablesize", 64);
        set(a.get(), "tablesize", 1024);
        // The table size went to 64 and back before this, which draws the tables again; the same
        // seed has to give the same values as the object that was never resized.
        for (const auto &p : points(3, 10)) EXPECT_EQ(a.f64(p), b.f64(p)) << name;
    }
}

TEST_F(FunctorTest, ConvolutionInputsOutOfRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const char *name : {"value.convolution", "sparse.convolution"}) {
        Functor f = make(name);
        for (int kernel : {1, 0}) {
            set(f.get(), "kernel", kernel);
            // Far points weigh nothing in the table, whatever index they would make.
            for (double far : {1e10, -3e9, 1e300, nan}) {
                EXPECT_FALSE(std::isnan(f.f64({far}))) << name << " " << far;
                // Only the return of these calls matters here, so their values are dropped.
                f.f64({0.5, far, 0.25});
                f.f32({static_cast<float>(far), 1.0f});
            }
            f.fixed({INT32_MIN, INT32_MAX});
            // None stands for the one coordinate 0; the first 32 count; 40 finish.
            EXPECT_EQ(f.iface->evalfloat64(f.get(), 0, nullptr), f.f64({0.0})) << name;
            // The two vectors differ in the last coordinate only, which lies past the 32 that
            // count. A walk of 4 points on 32 axes would take 4^32 steps, about 1.8e19, so the
            // call has to end without one.
            std::vector<double> forty(40, 0.3), more(40, 0.3);
            more[39] = 5;
            EXPECT_EQ(f.f64(forty), f.f64(more)) << name;
        }
    }
}

// Eight threads on one object whose tables are all missing get one thread's values: the tables
// are built once, under the object's lock.
TEST_F(FunctorTest, ConvolutionOnEightThreads) {
    for (const char *name : {"value.convolution", "sparse.convolution"}) {
        std::vector<std::vector<double>> pts;
        for (int32_t n = 1; n <= 3; ++n)
            for (const auto &p : points(n, 15)) pts.push_back(p);
        std::vector<double> e64;
        std::vector<float> e32;
        {
            // One thread on its own object sets the expected values, before any sharing.
            Functor alone = make(name);
            for (const auto &p : pts) {
                e64.push_back(alone.f64(p));
                e32.push_back(alone.f32(std::vector<float>(p.begin(), p.end())));
            }
        }
        for (int round = 0; round < 2; ++round) {
            Functor shared = make(name);
            object_method(shared.get(), gensym("subfunctor"), gensym("filter"));  // drops the sampled kernel
            if (std::string(name) == "value.convolution") {
                // Takes away the tables this class already holds, so that the threads have to
                // build them. No thread runs yet, so no lock is needed, and the pointer is nulled
                // because a stale one would pass for a table.
                Value *x = noise_of<Value>(shared);
                pxm_disposeptr(x->perm);
                x->perm = nullptr;
                pxm_functor_combined_dynarray_destroy(&x->values);
            }
            std::atomic<int> ready{0}, mismatches{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < 8; ++t)
                threads.emplace_back([&, t] {
                    // All threads wait until the eighth has arrived, so that their first
                    // evaluations meet while the tables are still missing.
                    ++ready;
                    while (ready.load() < 8) std::this_thread::yield();
                    for (size_t i = 0; i < pts.size(); ++i) {
                        // Threads start 5 points apart, which mixes coordinate counts among them.
                        // Odd threads use the float form and even ones the double form, so both
                        // kinds of table are wanted at once.
                        const size_t k = (i + static_cast<size_t>(t) * 5) % pts.size();
                        if (t & 1) {
                            if (shared.f32(std::vector<float>(pts[k].begin(), pts[k].end())) != e32[k]) ++mismatches;
                        } else if (shared.f64(pts[k]) != e64[k]) {
                            ++mismatches;
                        }
                    }
                });
            // Joining comes before the counter is read and before the shared object goes out of
            // scope.
            for (std::thread &t : threads) t.join();
            EXPECT_EQ(mismatches.load(), 0) << name << " " << round;
        }
    }
}

}  // namespace
