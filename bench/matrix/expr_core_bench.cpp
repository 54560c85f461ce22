// Matrix expressions, on one thread: setting a 40-token expression (goal 100 us), and in[0]*2+1
// over a 1920 x 1080 four-plane char matrix, beside the same calculation made of the copies and
// operator calls that the node matrices would run (goal: at most 1.3 times those) and beside the
// outside image library's scaled conversion with the same factor and offset (goal: within 3 times
// its time, measured in the same run).
#include <chrono>
#include <cstdint>
#include <cstring>

#include "pxm_attr.h"
#include "pxm_bench_start.h"
#include "pxm_linklist.h"
#include "rux_atom.h"
#include "rux_mess.h"
#include "rux_object.h"

#ifdef PXM_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

constexpr int32_t kW = 1920, kH = 1080, kPlanes = 4;

// 40 tokens.
const char *const kExpression = "sin(in[0]*2+1)*cos(norm[0]*PI)-abs(snorm[1]-0.5)/(dim[0]+1)+max(!in[1], 0.25)*3-norm[1]";

void setting(const char *name, long value) {
    t_atom a;
    atom_setlong(&a, value);
    typedmess(static_cast<t_object *>(gensym("pxm")->thing), gensym(name), 1, &a);
}

struct OneThread {
    OneThread() { setting("parallel", 0); }
    ~OneThread() { setting("parallel", 1); }
};

void BM_ExprSet40Tokens(benchmark::State &state) {
    void *e = pxm_object_new(gensym("pxm_expr"));
    t_atom a;
    atom_setsym(&a, gensym(kExpression));
    t_symbol *expr = gensym("expr");
    for (auto _ : state) object_attr_setvalueof(e, expr, 1, &a);
    pxm_object_free(e);
}
BENCHMARK(BM_ExprSet40Tokens)->Unit(benchmark::kMicrosecond);

void fill_input(pxm_matrix *m) {
    for (int32_t j = 0; j < kH; ++j) {
        auto *row = reinterpret_cast<uint8_t *>(m->data + j * m->info.dimstride[1]);
        for (int32_t i = 0; i < kW * kPlanes; ++i) row[i] = static_cast<uint8_t>((i * 7 + j * 3) & 0x3f);
    }
}

struct Frame {
    pxm_matrix *in = pxmbench::matrix("char", kPlanes, kW, kH);
    pxm_matrix *out = pxmbench::matrix("char", kPlanes, kW, kH);
    Frame() { fill_input(in); }
    ~Frame() {
        object_free(out);
        object_free(in);
    }
};

// in[0]*2+1 through the expression object.
struct Expression {
    void *e = pxm_object_new(gensym("pxm_expr"));
    t_symbol *calc = gensym("matrix_calc");
    Expression() {
        t_atom a;
        atom_setsym(&a, gensym("in[0]*2+1"));
        object_attr_setvalueof(e, gensym("expr"), 1, &a);
    }
    ~Expression() { pxm_object_free(e); }
    void run(Frame &f) { pxm_object_method(e, calc, f.in, f.out); }
};

// The same by hand as the node matrices do it: per plane, the input plane into a float32 matrix,
// two operator calls with matrices of the numbers, and the result back into the output plane.
struct Direct {
    pxm_matrix *node_in = pxmbench::matrix("float32", 1, kW, kH);
    pxm_matrix *two = pxmbench::matrix("float32", 1, kW, kH);
    pxm_matrix *one = pxmbench::matrix("float32", 1, kW, kH);
    pxm_matrix *product = pxmbench::matrix("float32", 1, kW, kH);
    pxm_matrix *sum = pxmbench::matrix("float32", 1, kW, kH);
    void *mult = pxm_object_new(gensym("pxm_op"));
    void *add = pxm_object_new(gensym("pxm_op"));
    t_pxm_linklist *mult_in = pxm_linklist_new();
    t_pxm_linklist *add_in = pxm_linklist_new();
    t_symbol *calc = gensym("matrix_calc"), *frommatrix = gensym("frommatrix");
    Direct() {
        t_symbol *setall = gensym("setall");
        t_atom v;
        atom_setfloat(&v, 2.0);
        pxm_object_method(two, setall, setall, 1L, &v);
        atom_setfloat(&v, 1.0);
        pxm_object_method(one, setall, setall, 1L, &v);
        t_symbol *w = gensym("*");
        pxm_attr_setsym_array(mult, gensym("op"), 1, &w);
        w = gensym("+");
        pxm_attr_setsym_array(add, gensym("op"), 1, &w);
        pxm_linklist_append(mult_in, node_in);
        pxm_linklist_append(mult_in, two);
        pxm_linklist_append(add_in, product);
        pxm_linklist_append(add_in, one);
    }
    ~Direct() {
        pxm_linklist_chuck(mult_in);
        pxm_linklist_chuck(add_in);
        pxm_object_free(mult);
        pxm_object_free(add);
        for (pxm_matrix *m : {node_in, two, one, product, sum}) object_free(m);
    }
    static t_pxm_matrix_conv_info plane_map(int32_t dst, int32_t src) {
        t_pxm_matrix_conv_info rec;
        std::memset(&rec, 0, sizeof rec);
        for (int32_t &p : rec.planemap) p = -1;
        rec.planemap[dst] = src;
        return rec;
    }
    void run(Frame &f) {
        for (int32_t p = 0; p < kPlanes; ++p) {
            t_pxm_matrix_conv_info in_rec = plane_map(0, p), out_rec = plane_map(p, 0);
            pxm_object_method(node_in, frommatrix, f.in, &in_rec);
            pxm_object_method(mult, calc, mult_in, product);
            pxm_object_method(add, calc, add_in, sum);
            pxm_object_method(f.out, frommatrix, sum, &out_rec);
        }
    }
};

template <class Way> void frames(benchmark::State &state) {
    OneThread one;
    Frame f;
    Way way;
    for (auto _ : state) way.run(f);
    state.SetItemsProcessed(state.iterations() * kW * kH * kPlanes);
}

void BM_ExprInTimes2Plus1_1920x1080Char4(benchmark::State &state) { frames<Expression>(state); }
BENCHMARK(BM_ExprInTimes2Plus1_1920x1080Char4)->Unit(benchmark::kMillisecond);

void BM_CopiesAndOperatorCalls_1920x1080Char4(benchmark::State &state) { frames<Direct>(state); }
BENCHMARK(BM_CopiesAndOperatorCalls_1920x1080Char4)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

// Turn by turn in one run, so a busy machine slows all alike: the time of each and the ratios.
void BM_ExprBesideDirectAndOutsideLibrary(benchmark::State &state) {
    OneThread one;
    Frame f;
    Expression e;
    Direct d;
    double t_expr = 0, t_direct = 0, t_outside = 0;
#ifdef PXM_BENCH_OPENCV
    cv::setNumThreads(1);
    cv::Mat src(kH, kW, CV_8UC4), dst;
    for (int32_t j = 0; j < kH; ++j) std::memcpy(src.ptr(j), f.in->data + j * f.in->info.dimstride[1], kW * kPlanes);
#endif
    for (auto _ : state) {
        const auto t0 = Clock::now();
        e.run(f);
        const auto t1 = Clock::now();
        d.run(f);
        const auto t2 = Clock::now();
#ifdef PXM_BENCH_OPENCV
        src.convertTo(dst, CV_8U, 2, 1);
#endif
        const auto t3 = Clock::now();
        t_expr += std::chrono::duration<double>(t1 - t0).count();
        t_direct += std::chrono::duration<double>(t2 - t1).count();
        t_outside += std::chrono::duration<double>(t3 - t2).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["expr_ms"] = 1e3 * t_expr / n;
    state.counters["direct_ms"] = 1e3 * t_direct / n;
    state.counters["expr_over_direct"] = t_expr / t_direct;
#ifdef PXM_BENCH_OPENCV
    state.counters["outside_ms"] = 1e3 * t_outside / n;
    state.counters["expr_over_outside"] = t_expr / t_outside;
#endif
}
BENCHMARK(BM_ExprBesideDirectAndOutsideLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
