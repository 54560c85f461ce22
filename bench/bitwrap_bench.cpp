// Scaling a 1024 x 1024 image to 512 x 512 with the Mitchell filter: bitwrap_interp beside the
// outside image library's separable convolution with the same filter. The goal is within 1.5
// times the outside library.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <pixman.h>

#include "rux_bitwrap.h"

namespace {

constexpr int kFrom = 1024, kTo = 512;

std::vector<uint32_t> source_pixels() {
    std::vector<uint32_t> pixels(static_cast<size_t>(kFrom) * kFrom);
    // Alpha is full and the colours wrap at 256, so neighbouring pixels differ in both directions.
    // At x = 40, y = 2: red 280 & 255 = 24, green 6, blue 40 ^ 2 = 42, giving 0xff18062a.
    for (int y = 0; y < kFrom; ++y)
        for (int x = 0; x < kFrom; ++x)
            pixels[static_cast<size_t>(y) * kFrom + x] =
                0xff000000u | static_cast<uint32_t>((x * 7) & 0xff) << 16 | static_cast<uint32_t>((y * 3) & 0xff) << 8 |
                static_cast<uint32_t>((x ^ y) & 0xff);
    return pixels;
}

void BM_BitwrapMitchell(benchmark::State &state) {
    std::vector<uint32_t> from = source_pixels(), to(static_cast<size_t>(kTo) * kTo);
    // The descriptors point into the two vectors, which must keep their size while the loop runs.
    // One source row is 1024 * 4 = 4,096 bytes.
    const t_bitwrap_image s{reinterpret_cast<unsigned char *>(from.data()), kFrom, kFrom, kFrom * 4, 4, 8, {0, 0}};
    const t_bitwrap_image d{reinterpret_cast<unsigned char *>(to.data()), kTo, kTo, kTo * 4, 4, 8, {0, 0}};
    for (auto _ : state) {
        if (bitwrap_interp(&s, &d, bitwrap_mitchell_filter, nullptr) != 0) state.SkipWithError("refused");
        benchmark::DoNotOptimize(to.data());
    }
    // Items are destination pixels, 512 * 512 = 262,144 a round, in both benchmarks, so their
    // rates compare directly.
    state.SetItemsProcessed(state.iterations() * kTo * kTo);
}
BENCHMARK(BM_BitwrapMitchell)->Unit(benchmark::kMillisecond);

void BM_OutsideSeparableConvolution(benchmark::State &state) {
    std::vector<uint32_t> from = source_pixels(), to(static_cast<size_t>(kTo) * kTo);
    pixman_image_t *s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kFrom, kFrom, from.data(), kFrom * 4);
    pixman_image_t *d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTo, kTo, to.data(), kTo * 4);
    pixman_transform_t scale;
    // A pixman transform maps destination to source, so halving the image takes a scale of 2:
    // destination column 100 reads around source column 200.
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0));
    pixman_image_set_transform(s, &scale);
    int nparams = 0;
    // The cubic kernel is the Mitchell one, stretched by the scale of 2 to cover the source pixels
    // that fall together. Four subsample bits give 16 phases per axis.
    pixman_fixed_t *params = pixman_filter_create_separable_convolution(
        &nparams, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0), PIXMAN_KERNEL_IMPULSE,
        PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC, 4, 4);
    pixman_image_set_filter(s, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, nparams);
    // Near the edges the kernel reaches past the image; reflection supplies mirrored pixels there,
    // where no repeat would blend in transparent black.
    pixman_image_set_repeat(s, PIXMAN_REPEAT_REFLECT);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kTo, kTo);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetItemsProcessed(state.iterations() * kTo * kTo);
    // The image took its own copy of the parameters, so the caller's block is freed here on its
    // own.
    free(params);
    pixman_image_unref(s);
    pixman_image_unref(d);
}
BENCHMARK(BM_OutsideSeparableConvolution)->Unit(benchmark::kMillisecond);

}  // namespace
