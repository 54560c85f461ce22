// Copying between matrices over a 1920 x 1080 image of 4 char planes: the whole-block copy
// beside memcpy (goal: 0.9 of its speed), char to float32 and back (goal: within 2 times the
// outside image library's conversion), the reversed plane map, and nearest and bilinear scaling
// to 1280 x 720 (reported). Where the outside library is installed, its operations run on the
// same buffers (its own threads switched off: our copy runs on one thread).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#ifdef PXM_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif
#ifdef PXM_BENCH_OPENCV_IMGPROC
#include <opencv2/imgproc.hpp>
#endif

#include "pxm_bench_start.h"

namespace {

using pxmbench::matrix;

// One image is 1920 * 1080 * 4 = 8,294,400 cells: as many bytes in char, four times as many in
// float32, before any row padding.
constexpr int32_t kWidth = 1920, kHeight = 1080, kPlanes = 4;

// The matrices the benchmarks share: the random char source, a char and a float32 destination of
// its size, and a 1280 x 720 destination for scaling. The member initializers run before the
// constructor's body, so chr exists when the body fills it.
struct Buffers {
    pxm_matrix *chr = matrix("char", kPlanes, kWidth, kHeight);
    pxm_matrix *chr2 = matrix("char", kPlanes, kWidth, kHeight);
    pxm_matrix *f32 = matrix("float32", kPlanes, kWidth, kHeight);
    pxm_matrix *small = matrix("char", kPlanes, 1280, 720);
    Buffers() {
        std::mt19937 rng(11);
        // The loop runs over info.size bytes, so any row padding is filled along with the cells.
        // The seed is fixed, so each run of the program copies the same image.
        for (int32_t i = 0; i < chr->info.size; ++i) chr->data[i] = static_cast<char>(rng());
    }
};

// Built on the first call and then shared, so chr2, f32 and small hold whatever the previous
// benchmark left in them.
Buffers &buffers() {
    static Buffers b;
    return b;
}

// The symbol is looked up once and kept, so the timed loop doesn't pay for a gensym on each copy.
t_symbol *frommatrix() {
    static t_symbol *const s = gensym("frommatrix");
    return s;
}

// Runs `f` once an iteration; counts the source image's cells and the bytes written.
template <class F> void timed(benchmark::State &state, int64_t bytes, F f) {
    for (auto _ : state) {
        f();
        // Makes the compiler treat the written cells as observed, so that it can't drop a copy
        // whose result nothing reads.
        benchmark::ClobberMemory();
    }
    // Scaling to 1280 x 720 still counts all 8,294,400 source cells, so item rates compare across
    // benchmarks even where the destination is smaller.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight * kPlanes);
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The message goes to the destination, with the source as its argument. A null rec asks for the
// plain copy; the plane swap and the bilinear scaling pass a record.
void copy(benchmark::State &state, pxm_matrix *dst, pxm_matrix *src, t_pxm_matrix_conv_info *rec, int64_t bytes) {
    timed(state, bytes, [&] { pxm_object_method(dst, frommatrix(), src, rec); });
}

t_pxm_matrix_conv_info record(int32_t flags) {
    t_pxm_matrix_conv_info rec;
    // Clears the fields that aren't set below, which would otherwise hold indeterminate values.
    std::memset(&rec, 0, sizeof rec);
    rec.flags = flags;
    // Starts from the identity map, since the zeroed record would name plane 0 in every entry. A
    // caller then changes only what it needs.
    for (int32_t p = 0; p < PXM_MATRIX_MAX_PLANECOUNT; ++p) rec.planemap[p] = p;
    return rec;
}

void BM_frommatrix_whole(benchmark::State &state) {
    Buffers &b = buffers();
    copy(state, b.chr2, b.chr, nullptr, b.chr->info.size);
}
BENCHMARK(BM_frommatrix_whole);

void BM_memcpy_whole(benchmark::State &state) {
    Buffers &b = buffers();
    // Copies the same info.size bytes as BM_frommatrix_whole, so the two byte rates compare
    // directly.
    timed(state, b.chr->info.size,
          [&] { std::memcpy(b.chr2->data, b.chr->data, static_cast<size_t>(b.chr->info.size)); });
}
BENCHMARK(BM_memcpy_whole);

void BM_frommatrix_char_to_float32(benchmark::State &state) {
    Buffers &b = buffers();
    copy(state, b.f32, b.chr, nullptr, b.f32->info.size);
}
BENCHMARK(BM_frommatrix_char_to_float32);

void BM_frommatrix_float32_to_char(benchmark::State &state) {
    Buffers &b = buffers();
    // Fills f32 from the source before timing starts, so the conversion back reads real image
    // values whichever benchmarks ran earlier.
    pxm_object_method(b.f32, frommatrix(), b.chr, nullptr);
    copy(state, b.chr2, b.f32, nullptr, b.f32->info.size);
}
BENCHMARK(BM_frommatrix_float32_to_char);

void BM_frommatrix_planeswap(benchmark::State &state) {
    Buffers &b = buffers();
    t_pxm_matrix_conv_info rec = record(0);
    // Gives the map 3, 2, 1, 0. Entries from 4 up keep the identity and lie beyond the image's
    // four planes.
    for (int32_t p = 0; p < 4; ++p) rec.planemap[p] = 3 - p;
    copy(state, b.chr2, b.chr, &rec, b.chr->info.size);
}
BENCHMARK(BM_frommatrix_planeswap);

void BM_frommatrix_nearest_720p(benchmark::State &state) {
    Buffers &b = buffers();
    copy(state, b.small, b.chr, nullptr, b.small->info.size);
}
BENCHMARK(BM_frommatrix_nearest_720p);

void BM_frommatrix_bilinear_720p(benchmark::State &state) {
    Buffers &b = buffers();
    // The interpolation flag with an identity plane map: apart from passing a record at all, this
    // is what sets the run apart from the nearest one.
    t_pxm_matrix_conv_info rec = record(PXM_MATRIX_CONVERT_INTERP);
    copy(state, b.small, b.chr, &rec, b.small->info.size);
}
BENCHMARK(BM_frommatrix_bilinear_720p);

#ifdef PXM_BENCH_OPENCV
// The outside library's image over our matrices' own cells (rows padded as ours are).
cv::Mat view(pxm_matrix *m, int type) {
    // Rows come from dim[1] and columns from dim[0], with dimstride[1] as the row step. The view
    // neither copies nor owns the cells, so the matrix must outlive it, and the type must match
    // the matrix's cell type and planes.
    return cv::Mat(m->info.dim[1], m->info.dim[0], type, m->data, static_cast<size_t>(m->info.dimstride[1]));
}

void BM_opencv_copyTo(benchmark::State &state) {
    Buffers &b = buffers();
    cv::Mat src = view(b.chr, CV_8UC4), dst = view(b.chr2, CV_8UC4);
    // The destination already has the source's size and type, so copyTo writes into chr2's cells
    // instead of allocating an image of its own.
    timed(state, b.chr->info.size, [&] { src.copyTo(dst); });
}
BENCHMARK(BM_opencv_copyTo);

void BM_opencv_convertTo_float32(benchmark::State &state) {
    Buffers &b = buffers();
    cv::Mat src = view(b.chr, CV_8UC4), dst = view(b.f32, CV_32FC4);
    // The factor maps 0..255 to 0..1, so 255 becomes 1.0. CV_32F gives only the depth; the four
    // channels are kept.
    timed(state, b.f32->info.size, [&] { src.convertTo(dst, CV_32F, 1.0 / 255.0); });
}
BENCHMARK(BM_opencv_convertTo_float32);

void BM_opencv_convertTo_char(benchmark::State &state) {
    Buffers &b = buffers();
    cv::Mat src = view(b.f32, CV_32FC4), dst = view(b.chr2, CV_8UC4);
    timed(state, b.f32->info.size, [&] { src.convertTo(dst, CV_8U, 255.0); });
}
BENCHMARK(BM_opencv_convertTo_char);

void BM_opencv_mixChannels_swap(benchmark::State &state) {
    Buffers &b = buffers();
    cv::Mat src = view(b.chr, CV_8UC4), dst = view(b.chr2, CV_8UC4);
    // Pairs of source and destination channel: 0 to 3, 1 to 2, 2 to 1, 3 to 0, the same reversal
    // as the plane map in BM_frommatrix_planeswap.
    const int pairs[] = {0, 3, 1, 2, 2, 1, 3, 0};
    timed(state, b.chr->info.size, [&] { cv::mixChannels(&src, 1, &dst, 1, pairs, 4); });
}
BENCHMARK(BM_opencv_mixChannels_swap);
#endif

#ifdef PXM_BENCH_OPENCV_IMGPROC
void resize(benchmark::State &state, int interpolation) {
    Buffers &b = buffers();
    cv::Mat src = view(b.chr, CV_8UC4), dst = view(b.small, CV_8UC4);
    // With both factors 0, the scale follows from the destination size. That size and the type
    // already match, so the result lands in small's cells.
    timed(state, b.small->info.size, [&] { cv::resize(src, dst, dst.size(), 0, 0, interpolation); });
}
void BM_opencv_resize_nearest_720p(benchmark::State &state) { resize(state, cv::INTER_NEAREST); }
BENCHMARK(BM_opencv_resize_nearest_720p);
void BM_opencv_resize_bilinear_720p(benchmark::State &state) { resize(state, cv::INTER_LINEAR); }
BENCHMARK(BM_opencv_resize_bilinear_720p);
#endif

}  // namespace

int main(int argc, char **argv) {
#ifdef PXM_BENCH_OPENCV
    // Set before the run, so it holds for every library benchmark.
    cv::setNumThreads(1);
#endif
    return pxmbench::run(argc, argv);
}
