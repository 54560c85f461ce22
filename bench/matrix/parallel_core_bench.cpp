// Parallel matrix processing: a compute-bound float32 operator over 1920 x 1080 x 4 cells on 1, 2,
// 4 and 8 workers (goal: 8 workers 4 times as fast as 1 with processors free), and the cost of
// splitting an empty procedure over 100 x 100 cells (goal: 20 us a calculation), beside the same
// calculation on the calling thread. Times are wall-clock.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "pxm_bench_start.h"
#include "pxm_parallel.h"

namespace {

using pxmbench::matrix;

void setting(const char *name, long value) {
    t_atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = static_cast<t_atom_long>(value);
    typedmess(static_cast<t_object *>(gensym("pxm")->thing), gensym(name), 1, &a);
}

// 24 steps of a polynomial per value: arithmetic, not memory, bounds it.
long polynomial(void *, long, int32_t *dim, long planecount, pxm_matrix_info *in, char *ip, pxm_matrix_info *out,
                char *op, t_pxm_parallel_ndim_worker *) {
    const int32_t n = dim[0] * static_cast<int32_t>(planecount);
    for (int32_t y = 0; y < dim[1]; ++y) {
        const float *a = reinterpret_cast<const float *>(ip + static_cast<intptr_t>(y) * in->dimstride[1]);
        float *o = reinterpret_cast<float *>(op + static_cast<intptr_t>(y) * out->dimstride[1]);
        for (int32_t i = 0; i < n; ++i) {
            float x = a[i], r = 0.5f;
            for (int k = 0; k < 24; ++k) r = r * x + 0.25f * r - 0.125f;
            o[i] = r;
        }
    }
    return 0;
}

void BM_parallel_polynomial_float32(benchmark::State &state) {
    static pxm_matrix *in = matrix("float32", 4, 1920, 1080);
    static pxm_matrix *out = matrix("float32", 4, 1920, 1080);
    setting("parallel", 1);
    setting("parallelthreads", static_cast<long>(state.range(0)));
    for (auto _ : state) {
        pxm_parallel_ndim_simplecalc2(reinterpret_cast<t_method>(polynomial), nullptr, 2, out->info.dim, 4, &in->info,
                                      in->data, &out->info, out->data, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080 * 4);
}
BENCHMARK(BM_parallel_polynomial_float32)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

long nothing(void *, long, int32_t *, long, pxm_matrix_info *, char *, t_pxm_parallel_ndim_worker *) { return 0; }

void split(benchmark::State &state, bool on) {
    static pxm_matrix *m = matrix("char", 1, 100, 100);
    setting("parallel", on ? 1 : 0);
    setting("parallelthreads", static_cast<long>(state.range(0)));
    for (auto _ : state)
        pxm_parallel_ndim_simplecalc1(reinterpret_cast<t_method>(nothing), nullptr, 2, m->info.dim, 1, &m->info,
                                      m->data, 0);
    setting("parallel", 1);
}

void BM_parallel_split_empty_100x100(benchmark::State &state) { split(state, true); }
BENCHMARK(BM_parallel_split_empty_100x100)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_single_empty_100x100(benchmark::State &state) { split(state, false); }
BENCHMARK(BM_single_empty_100x100)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
