// A matrix's cell messages: "setall" on a 1920 x 1080 image of four char or float32 planes
// beside the outside image library's setTo (goal: within 1.2 times), the "op" message adding 10
// to the char image beside its add of a scalar (goal: 1.3 times; on one thread, and as the library
// splits it by default), and one cell set and read
// through the named matrix wrapper as a patcher sends them (goals: 1 and 2 microseconds).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#ifdef PXM_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

#include "pxm_bench_start.h"

#include "rux_atomarray.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080, kPlanes = 4;

t_atom lng(long v) {
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

t_atom flt(double v) {
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}

t_atom sym(const char *s) {
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// A message of the whole-list kind, as a box forwards it.
void message(pxm_matrix *m, t_symbol *s, std::vector<t_atom> &atoms) {
    pxm_object_method(m, s, s, static_cast<long>(atoms.size()), atoms.data());
}

void BM_setall(benchmark::State &state, const char *type) {
    pxm_matrix *m = pxmbench::matrix(type, kPlanes, kWidth, kHeight);
    t_symbol *setall = gensym("setall");
    std::vector<t_atom> values = {flt(0.25), flt(0.5), flt(0.75), flt(1.0)};
    for (auto _ : state) {
        message(m, setall, values);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * m->info.size);
    pxm_object_free(m);
}
BENCHMARK_CAPTURE(BM_setall, char, "char");
BENCHMARK_CAPTURE(BM_setall, float32, "float32");

// The library's parallel calculation on (its default) or off: the outside library runs on one
// thread.
void setting(const char *name, long value) {
    t_atom a = lng(value);
    typedmess(static_cast<t_object *>(gensym("pxm")->thing), gensym(name), 1, &a);
}

void BM_op_add10_char(benchmark::State &state) {
    setting("parallel", state.range(0));
    pxm_matrix *m = pxmbench::matrix("char", kPlanes, kWidth, kHeight);
    t_symbol *op = gensym("op");
    std::vector<t_atom> args = {sym("+"), lng(10)};
    for (auto _ : state) {
        message(m, op, args);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * m->info.size);
    pxm_object_free(m);
    setting("parallel", 1);
}
BENCHMARK(BM_op_add10_char)->ArgName("parallel")->Arg(0)->Arg(1)->UseRealTime();

#ifdef PXM_BENCH_OPENCV
cv::Mat view(pxm_matrix *m, int cvtype) {
    return cv::Mat(m->info.dim[1], m->info.dim[0], cvtype, m->data, static_cast<size_t>(m->info.dimstride[1]));
}

void BM_opencv_setTo(benchmark::State &state, const char *type) {
    pxm_matrix *m = pxmbench::matrix(type, kPlanes, kWidth, kHeight);
    const bool chr = gensym(type) == gensym("char");
    cv::Mat mat = view(m, chr ? CV_8UC4 : CV_32FC4);
    const cv::Scalar value = chr ? cv::Scalar(63, 127, 191, 255) : cv::Scalar(0.25, 0.5, 0.75, 1.0);
    for (auto _ : state) {
        mat.setTo(value);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * m->info.size);
    pxm_object_free(m);
}
BENCHMARK_CAPTURE(BM_opencv_setTo, char, "char");
BENCHMARK_CAPTURE(BM_opencv_setTo, float32, "float32");

void BM_opencv_add10_char(benchmark::State &state) {
    pxm_matrix *m = pxmbench::matrix("char", kPlanes, kWidth, kHeight);
    cv::Mat mat = view(m, CV_8UC4);
    for (auto _ : state) {
        cv::add(mat, cv::Scalar::all(10), mat);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * m->info.size);
    pxm_object_free(m);
}
BENCHMARK(BM_opencv_add10_char);
#endif

// One cell through the named matrix wrapper: "setcell" x y "val" four values, and the typed
// "getcell" answering an atom array that the caller frees.
struct Wrapped {
    void *wrapper;
    Wrapped() {
        std::vector<t_atom> args = {sym("pxm_bench_cells"), lng(kPlanes), sym("char"), lng(320), lng(240)};
        wrapper = object_new_typed(gensym("pixmo"), gensym("pxm_matrix_wrapper"), static_cast<long>(args.size()),
                                   args.data());
    }
    ~Wrapped() { object_free(wrapper); }
};

void BM_wrapper_setcell(benchmark::State &state) {
    Wrapped w;
    t_symbol *setcell = gensym("setcell");
    std::vector<t_atom> args = {lng(17), lng(33), sym("val"), lng(1), lng(2), lng(3), lng(4)};
    t_atom rv;
    for (auto _ : state) object_method_typed(w.wrapper, setcell, static_cast<long>(args.size()), args.data(), &rv);
}
BENCHMARK(BM_wrapper_setcell);

void BM_wrapper_getcell(benchmark::State &state) {
    Wrapped w;
    t_symbol *getcell = gensym("getcell");
    std::vector<t_atom> args = {lng(17), lng(33)};
    for (auto _ : state) {
        t_atom rv;
        object_method_typed(w.wrapper, getcell, static_cast<long>(args.size()), args.data(), &rv);
        if (rv.a_type == A_OBJ) object_free(rv.a_w.w_obj);
    }
}
BENCHMARK(BM_wrapper_getcell);

}  // namespace

int main(int argc, char **argv) {
#ifdef PXM_BENCH_OPENCV
    cv::setNumThreads(1);
#endif
    return pxmbench::run(argc, argv);
}
