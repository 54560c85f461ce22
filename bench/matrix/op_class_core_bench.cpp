// The operator class "+" on 1920 x 1080 four-plane char matrices: on one thread beside the
// saturating-add kernel run over the same contiguous bytes (goal: the class at least 0.8 of the
// kernel's rate), and on 1, 2, 4 and 8 parallel workers. Times are wall-clock.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "pxm_attr.h"
#include "pxm_bench_start.h"
#include "pxm_linklist.h"
#include "pxm_op_vector.h"

namespace {

using pxmbench::matrix;

constexpr int32_t kWidth = 1920, kHeight = 1080, kPlanes = 4;

void setting(const char *name, long value) {
    t_atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = static_cast<t_atom_long>(value);
    typedmess(static_cast<t_object *>(gensym("pxm")->thing), gensym(name), 1, &a);
}

struct Frames {
    pxm_matrix *a = matrix("char", kPlanes, kWidth, kHeight);
    pxm_matrix *b = matrix("char", kPlanes, kWidth, kHeight);
    pxm_matrix *out = matrix("char", kPlanes, kWidth, kHeight);
    t_pxm_linklist *inputs = pxm_linklist_new();
    void *op = pxm_object_new(gensym("pxm_op"));
    Frames() {
        for (int32_t i = 0; i < a->info.size; ++i) {
            a->data[i] = static_cast<char>(i * 7);
            b->data[i] = static_cast<char>(i * 13 + 5);
        }
        pxm_linklist_append(inputs, a);
        pxm_linklist_append(inputs, b);
        pxm_attr_setsym(op, gensym("op"), gensym("+"));
    }
};

Frames &frames() {
    static Frames f;
    return f;
}

void run_op(benchmark::State &state) {
    Frames &f = frames();
    t_symbol *calc = gensym("matrix_calc");
    for (auto _ : state) {
        pxm_object_method(f.op, calc, f.inputs, f.out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * kPlanes);
}

void BM_op_plus_char_one_thread(benchmark::State &state) {
    setting("parallel", 0);
    run_op(state);
    setting("parallel", 1);
}
BENCHMARK(BM_op_plus_char_one_thread)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_kernel_adds_char_contiguous(benchmark::State &state) {
    Frames &f = frames();
    // The rows are 7680 bytes, a multiple of 16, so the frame is one run.
    const t_pxm_vector_arg a = {f.a->data, 1}, b = {f.b->data, 1}, o = {f.out->data, 1};
    for (auto _ : state) {
        pxm_op_vector_adds_char(f.a->info.size, nullptr, &a, &b, &o);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * kPlanes);
}
BENCHMARK(BM_kernel_adds_char_contiguous)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_op_plus_char_parallel(benchmark::State &state) {
    setting("parallel", 1);
    setting("parallelthreads", static_cast<long>(state.range(0)));
    run_op(state);
}
BENCHMARK(BM_op_plus_char_parallel)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
