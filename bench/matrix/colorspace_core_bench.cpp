// The colour-conversion classes on a 1920 x 1080 frame, one thread: UYVY to ARGB beside the
// outside image library's UYVY to BGRA conversion where its image-processing module is installed
// (goal: within 1.5 times its time), and each of the other nine classes in megapixels a second
// beside memcpy of the same input bytes (goal: at least 0.25 of the memcpy rate).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pxm_attr.h"
#include "pxm_bench_start.h"

#ifdef PXM_BENCH_OPENCV_IMGPROC
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using pxmbench::matrix;

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

void setting(const char *name, long value) {
    t_atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = static_cast<t_atom_long>(value);
    typedmess(static_cast<t_object *>(gensym("pxm")->thing), gensym(name), 1, &a);
}

// The input frame of a class: UYVY cells are half the pixel width.
pxm_matrix *input_for(int32_t planes, bool uyvy) {
    pxm_matrix *m = matrix("char", planes, uyvy ? kWidth / 2 : kWidth, kHeight);
    for (int32_t i = 0; i < m->info.size; ++i) m->data[i] = static_cast<char>(i * 31 + (i >> 9));
    return m;
}

void convert(benchmark::State &state, const char *cls, int32_t planes, bool uyvy, long noalpha) {
    setting("parallel", 0);
    pxm_matrix *in = input_for(planes, uyvy);
    pxm_matrix *out = matrix("char", 4, 1, 1);
    void *x = pxm_object_new(gensym(cls));
    if (noalpha) pxm_attr_setlong(x, gensym("noalpha"), noalpha);
    t_symbol *calc = gensym("matrix_calc");
    for (auto _ : state) {
        pxm_object_method(x, calc, in, out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetBytesProcessed(state.iterations() * in->info.size);
    pxm_object_free(x);
    object_free(out);
    object_free(in);
    setting("parallel", 1);
}

#define CLASS_BENCH(cls, planes, uyvy, noalpha)                                                   \
    void BM_##cls##_##planes##_##noalpha(benchmark::State &state) { convert(state, #cls, planes, uyvy, noalpha); } \
    BENCHMARK(BM_##cls##_##planes##_##noalpha)->Unit(benchmark::kMillisecond)

CLASS_BENCH(pxm_uyvy2argb, 4, true, 0);
CLASS_BENCH(pxm_uyvy2argb, 4, true, 1);
CLASS_BENCH(pxm_argb2uyvy, 4, false, 0);
CLASS_BENCH(pxm_uyvy2ayuv, 4, true, 0);
CLASS_BENCH(pxm_ayuv2uyvy, 4, false, 0);
CLASS_BENCH(pxm_argb2ayuv, 4, false, 0);
CLASS_BENCH(pxm_ayuv2argb, 4, false, 0);
CLASS_BENCH(pxm_uyvy2luma, 4, true, 0);
CLASS_BENCH(pxm_luma2uyvy, 1, false, 0);
CLASS_BENCH(pxm_ayuv2luma, 4, false, 0);
CLASS_BENCH(pxm_luma2ayuv, 1, false, 0);

// memcpy of a class's input bytes: 4 bytes a pixel for AYUV and ARGB, 2 for UYVY, 1 for luma.
void BM_memcpy_input(benchmark::State &state) {
    const size_t bytes = static_cast<size_t>(kPixels * state.range(0));
    std::vector<char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_memcpy_input)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

#ifdef PXM_BENCH_OPENCV_IMGPROC
void BM_library_uyvy_to_bgra(benchmark::State &state) {
    cv::setNumThreads(1);
    cv::Mat in(kHeight, kWidth, CV_8UC2), out;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth * 2; ++x) in.ptr<uint8_t>(y)[x] = static_cast<uint8_t>(x * 31 + y);
    for (auto _ : state) {
        cv::cvtColor(in, out, cv::COLOR_YUV2BGRA_UYVY);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_library_uyvy_to_bgra)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
