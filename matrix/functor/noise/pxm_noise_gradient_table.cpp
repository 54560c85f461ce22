// The gradient tables. For up to three coordinates a record takes two draws: a height z and an
// angle, giving a unit vector of which the first one, two or three components are used; for more
// coordinates each component is drawn and the vector scaled to unit length.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "pxm_memory.h"
#include "matrix/core/math/pxm_rand_internal.h"
#include "matrix/functor/pxm_fixed.h"
#include "matrix/functor/noise/pxm_noise_gradient.h"

namespace pxm {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// One block: the record, then the float64, the 16.16 and the float32 components, and room for
// one float after the last, so that a record of three floats may be read as four.
size_t block_bytes(int32_t dims, int32_t size) {
    const size_t values = static_cast<size_t>(dims) * static_cast<size_t>(size);
    return sizeof(GradientTable) + values * (sizeof(double) + sizeof(int32_t) + sizeof(float)) + sizeof(float);
}

void draw_spherical(RandSequence &rand, int32_t size, double *out) {
    const double n = size;
    for (int32_t j = 0; j < size; ++j, out += 3) {
        const double z = 1.0 - 2.0 * (rand.next() % size) / n;
        const double rho = std::sqrt(std::fmax(0.0, 1.0 - z * z));
        const double theta = kTwoPi * (rand.next() % size) / n;
        out[0] = rho * std::cos(theta);
        out[1] = rho * std::sin(theta);
        out[2] = z;
    }
}

void draw_normalised(RandSequence &rand, int32_t dims, int32_t size, double *out) {
    const double n = size;
    for (int32_t j = 0; j < size; ++j, out += dims) {
        double length = 0.0;
        for (int32_t k = 0; k < dims; ++k) {
            out[k] = 1.0 - 2.0 * (rand.next() % size) / n;
            length += out[k] * out[k];
        }
        length = std::sqrt(length);
        if (length > 0.0)
            for (int32_t k = 0; k < dims; ++k) out[k] /= length;
    }
}

}  // namespace

GradientTable *gradient_table_new(int32_t dims, int32_t size, int32_t seed) {
    if (dims <= 0 || size <= 0) return nullptr;
    const size_t bytes = block_bytes(dims, size);
    if (bytes > static_cast<size_t>(INT64_MAX)) return nullptr;
    auto *t = static_cast<GradientTable *>(pxm_newptr(static_cast<long>(bytes)));
    if (!t) return nullptr;
    const size_t values = static_cast<size_t>(dims) * static_cast<size_t>(size);
    t->dims = dims;
    t->size = size;
    t->float64 = reinterpret_cast<double *>(t + 1);
    t->fixed = reinterpret_cast<int32_t *>(t->float64 + values);
    t->float32 = reinterpret_cast<float *>(t->fixed + values);
    RandSequence rand(seed);
    if (dims == kGradientTableDims3) draw_spherical(rand, size, t->float64);
    else draw_normalised(rand, dims, size, t->float64);
    for (size_t i = 0; i < values; ++i) {
        t->float32[i] = static_cast<float>(t->float64[i]);
        t->fixed[i] = fixed_from(t->float64[i]);
    }
    t->float32[values] = 0.0f;
    return t;
}

void gradient_table_free(GradientTable *t) {
    if (t) pxm_disposeptr(t);
}

}  // namespace pxm
