// The 4 x 4 product and inverse, the transformed position and the spherical interpolation,
// each beside the same operation of GLM (goal: within 1.5 times). The inputs are opaque to the
// compiler on every pass, so that the inlined GLM forms are not folded into constants.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "pxm_geometry.h"

namespace {

// Builds the fixed input of the matrix benchmarks: a turn of 0.7 about a slanted axis, a
// translation and a stretch of one element. Because of the stretch, the inverse is not simply the
// transposed rotation with the translation turned back.
t_pxm_mat4 transform() {
    t_pxm_mat4 m = {};
    const t_pxm_vec3 axis = {0.3f, 0.5f, 0.8f}, t = {1, 2, 3};
    m.vals[15] = 1;
    pxm_mat4_from_axisangle(&m, &axis, 0.7f);
    pxm_mat4_set_translation(&m, &t);
    // Comes after the rotation is written; any earlier it would only multiply the zero left by the
    // initializer.
    m.vals[0] *= 1.5f;
    return m;
}

// Keeps the flat order of the 16 values: vals[c * 4 + r] becomes row r of GLM's column c, so
// vals[4] lands in g[1][0] and vals[12] in g[3][0].
glm::mat4 to_glm(const t_pxm_mat4 &m) {
    glm::mat4 g;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) g[c][r] = m.vals[c * 4 + r];
    return g;
}

void BM_pxm_mat4_mult(benchmark::State &state) {
    t_pxm_mat4 a = transform(), b = transform(), d;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pxm_mat4_mult(&d, &a, &b));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_pxm_mat4_mult);

void BM_glm_mat4_mult(benchmark::State &state) {
    glm::mat4 a = to_glm(transform()), b = a, d;
    for (auto _ : state) {
        // Making a opaque is enough: the product depends on it, so it can be neither folded nor
        // moved out of the loop, though b stays known.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(d = a * b);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_glm_mat4_mult);

void BM_pxm_mat4_get_inverse(benchmark::State &state) {
    // The result goes to d and not back into a, so each pass inverts the same matrix.
    t_pxm_mat4 a = transform(), d;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pxm_mat4_get_inverse(&d, &a));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_pxm_mat4_get_inverse);

void BM_glm_inverse(benchmark::State &state) {
    glm::mat4 a = to_glm(transform()), d;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(d = glm::inverse(a));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_glm_inverse);

void BM_pxm_vec3_mult_mat4_pos(benchmark::State &state) {
    t_pxm_mat4 a = transform();
    t_pxm_vec3 v = {1, 2, 3}, d;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pxm_vec3_mult_mat4_pos(&d, &v, &a));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_pxm_vec3_mult_mat4_pos);

void BM_glm_row_vector_position(benchmark::State &state) {
    glm::mat4 a = to_glm(transform());
    glm::vec4 v(1, 2, 3, 1);
    glm::vec3 d;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        // With the vector on the left, each component of r is the dot product of v with one column
        // of a. r.w comes from column 3 and need not be 1, hence the division below.
        const glm::vec4 r = v * a;
        benchmark::DoNotOptimize(d = glm::vec3(r) / r.w);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_glm_row_vector_position);

void BM_pxm_quat_slerp(benchmark::State &state) {
    t_pxm_quat a, b, d;
    // Turns of 0.4 and 1.3 about perpendicular axes give a quaternion dot product of cos 0.2 * cos
    // 0.65, about 0.78: neither negative nor close to 1.
    const t_pxm_vec3 x = {1, 0, 0}, y = {0, 1, 0};
    pxm_quat_from_axisangle(&a, &x, 0.4f);
    pxm_quat_from_axisangle(&b, &y, 1.3f);
    float t = 0.25f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(t);
        benchmark::DoNotOptimize(pxm_quat_slerp(&d, t, &a, &b));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_pxm_quat_slerp);

void BM_glm_slerp(benchmark::State &state) {
    glm::quat a = glm::angleAxis(0.4f, glm::vec3(1, 0, 0)), b = glm::angleAxis(1.3f, glm::vec3(0, 1, 0)), d;
    float t = 0.25f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(t);
        benchmark::DoNotOptimize(d = glm::slerp(a, b, t));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_glm_slerp);

}  // namespace
