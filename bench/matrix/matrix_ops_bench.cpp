// Vector kernels over a 1920 x 1080 matrix of 4 planes, row by row as the operator class calls
// them: contiguous (the 4 planes of a row as one run of 7680 cells), plane by plane with a
// stride of 4, and contiguous over one cache-resident row. Rates are in cells per second,
// beside memcpy of the same output bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pxm_op_vector.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kPlanes = 4;
// The first factor is widened so the whole product is computed in 64 bits: 8,294,400 cells.
constexpr int64_t kCells = int64_t{kWidth} * kHeight * kPlanes;

// Two inputs and an output for one cell type, each a single block without row padding. With
// double, one vector takes 66,355,200 bytes and the three together about 199 MB.
template <class T>
struct Frame {
    std::vector<T> a, b, out;
    Frame() : a(kCells), b(kCells), out(kCells) {
        std::mt19937 rng(7);
        for (int64_t i = 0; i < kCells; ++i) {
            // Values run from 1 to 250: they fit every cell type used here, uint8_t included, and
            // are never 0.
            a[i] = static_cast<T>(rng() % 250 + 1);
            b[i] = static_cast<T>(rng() % 250 + 1);
        }
    }
};

// Each cell type has one frame, built when its first benchmark runs and kept until the program
// ends. The benchmarks of that type share it.
template <class T>
Frame<T> &frame() {
    static Frame<T> f;
    return f;
}

template <class T>
void contiguous(benchmark::State &state, t_pxm_op_vector_kernel *k) {
    Frame<T> &f = frame<T>();
    const int row = kWidth * kPlanes;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            // Offsets count cells, not bytes: row 2 starts at 2 * 7680 = 15,360 for every T.
            t_pxm_vector_arg a{f.a.data() + int64_t{y} * row, 1}, b{f.b.data() + int64_t{y} * row, 1},
                o{f.out.data() + int64_t{y} * row, 1};
            k(row, nullptr, &a, &b, &o);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}

template <class T>
void planes(benchmark::State &state, t_pxm_op_vector_kernel *k) {
    Frame<T> &f = frame<T>();
    const int row = kWidth * kPlanes;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            for (int p = 0; p < kPlanes; ++p) {
                // The first cell of plane p in row y. For y = 1 and p = 2 that is 7682; with a
                // stride of 4 the last of the 1920 cells is 7682 + 1919 * 4 = 15,358, still inside
                // row 1.
                const int64_t at = int64_t{y} * row + p;
                t_pxm_vector_arg a{f.a.data() + at, kPlanes}, b{f.b.data() + at, kPlanes},
                    o{f.out.data() + at, kPlanes};
                // Four calls of 1920 cells cover the same 7680 cells as one contiguous call, so
                // the difference in rate is the cost of the stride and the extra calls.
                k(kWidth, nullptr, &a, &b, &o);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}

// The same number of cells through one row that stays in cache: the kernel's own speed, apart
// from memory bandwidth.
template <class T>
void cached(benchmark::State &state, t_pxm_op_vector_kernel *k) {
    Frame<T> &f = frame<T>();
    const int row = kWidth * kPlanes;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            // Each of the 1080 passes takes row 0 again. The three rows together need 23,040 bytes
            // for uint8_t and 184,320 for double, so the cache level that holds them depends on
            // the type.
            t_pxm_vector_arg a{f.a.data(), 1}, b{f.b.data(), 1}, o{f.out.data(), 1};
            k(row, nullptr, &a, &b, &o);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}

// The baseline for cached: one row of 7680 * sizeof(T) bytes, for example 30,720 for float, copied
// as many times as the image has rows.
template <class T>
void copy_cached(benchmark::State &state) {
    Frame<T> &f = frame<T>();
    const int row = kWidth * kPlanes;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) std::memcpy(f.out.data(), f.a.data(), row * sizeof(T));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}

// The baseline for contiguous and planes. It copies the frame in a single call and not row by row;
// for float that is 33,177,600 bytes.
template <class T>
void copy_bytes(benchmark::State &state) {
    Frame<T> &f = frame<T>();
    for (auto _ : state) {
        std::memcpy(f.out.data(), f.a.data(), kCells * sizeof(T));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}

// T must be the cell type the kernel works on. All kernels share one function type, so the
// compiler accepts a wrong pairing, and a kernel with wider cells than T would run past the end of
// the vectors.
template <class T>
void add_pair(const char *name, t_pxm_op_vector_kernel *k) {
    benchmark::RegisterBenchmark((std::string(name) + "/contiguous").c_str(), contiguous<T>, k)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(name) + "/planes").c_str(), planes<T>, k)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(name) + "/cached_row").c_str(), cached<T>, k)
        ->Unit(benchmark::kMillisecond);
}

// The whole-frame copy gets the bare name and the single-row copy the suffix "/cached_row", which
// matches the suffix of the kernels it is read beside.
template <class T>
void add_copy(const char *name) {
    benchmark::RegisterBenchmark(name, copy_bytes<T>)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(name) + "/cached_row").c_str(), copy_cached<T>)
        ->Unit(benchmark::kMillisecond);
}

// Runs while the program initializes. Only functions and names are stored here; a frame is
// allocated when a benchmark of its type first runs, so filtering out a type also saves its
// memory.
const bool kRegistered = [] {
    add_copy<uint8_t>("memcpy_char");
    add_pair<uint8_t>("add_char", pxm_op_vector_add_char);
    add_pair<uint8_t>("mult_char", pxm_op_vector_mult_char);
    add_pair<uint8_t>("avg_char", pxm_op_vector_avg_char);
    add_pair<uint8_t>("gt_char", pxm_op_vector_gt_char);
    add_pair<uint8_t>("bitand_char", pxm_op_vector_bitand_char);

    // The long kernels are given 32-bit cells, so a row is 30,720 bytes, the same as for float32.
    add_copy<int32_t>("memcpy_long");
    add_pair<int32_t>("add_long", pxm_op_vector_add_long);
    add_pair<int32_t>("mult_long", pxm_op_vector_mult_long);
    add_pair<int32_t>("avg_long", pxm_op_vector_avg_long);
    add_pair<int32_t>("gt_long", pxm_op_vector_gt_long);
    add_pair<int32_t>("bitand_long", pxm_op_vector_bitand_long);

    add_copy<float>("memcpy_float32");
    add_pair<float>("add_float32", pxm_op_vector_add_float32);
    add_pair<float>("mult_float32", pxm_op_vector_mult_float32);
    add_pair<float>("gt_float32", pxm_op_vector_gt_float32);
    add_pair<float>("sqrt_float32", pxm_op_vector_sqrt_float32);
    add_pair<float>("sin_float32", pxm_op_vector_sin_float32);
    add_pair<float>("pow_float32", pxm_op_vector_pow_float32);

    // Cells of 8 bytes: a contiguous row is 61,440 bytes, eight times the char row, which matters
    // when rates in cells are compared across types.
    add_copy<double>("memcpy_float64");
    add_pair<double>("add_float64", pxm_op_vector_add_float64);
    add_pair<double>("mult_float64", pxm_op_vector_mult_float64);
    add_pair<double>("gt_float64", pxm_op_vector_gt_float64);
    add_pair<double>("sqrt_float64", pxm_op_vector_sqrt_float64);
    add_pair<double>("sin_float64", pxm_op_vector_sin_float64);
    add_pair<double>("pow_float64", pxm_op_vector_pow_float64);
    // Returned only so that the constant has an initializer to run.
    return true;
}();

}  // namespace
