// Char kernels beside the outside image library's nearest operation, on one thread, over a
// 1920 x 1080 image of 4 planes. Our kernels go row by row as the operator class calls them
// (the 4 planes of a row as one run of 7680 cells); the library takes the image whole. Where the
// two compute the same thing, the outputs are compared before timing and a mismatch stops the
// program. Where the library has no such operation, the nearest one of the same kind stands in
// for the cost (named after the kernel with "~").
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "pxm_op_vector.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kPlanes = 4;
// 1920 * 4 = 7680 char cells, the count handed to a kernel in one call.
constexpr int kRow = kWidth * kPlanes;

// Two inputs and two outputs of one size and type. Kernels write to out and the library to ref, so
// add can hold both results side by side and compare them.
struct Images {
    cv::Mat a, b, out, ref;
    Images() : a(kHeight, kWidth, CV_8UC4), b(kHeight, kWidth, CV_8UC4), out(kHeight, kWidth, CV_8UC4), ref(kHeight, kWidth, CV_8UC4) {
        std::mt19937 rng(7);
        // Goes through ptr(y) for each row, so the fill doesn't depend on the step between rows.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kRow; ++x) {
                a.ptr<uint8_t>(y)[x] = static_cast<uint8_t>(rng());
                // Zeros and small values too, so that division, shifts and logic meet them.
                const uint32_t r = rng();
                // About a quarter of the cells get 0 to 8, the others bits 8 to 15 of r. For
                // example r = 12 is divisible by 4 and gives 12 % 9 = 3, while r = 0x1235 is not
                // and gives 0x12 = 18.
                b.ptr<uint8_t>(y)[x] = static_cast<uint8_t>(r % 4 == 0 ? r % 9 : r >> 8);
            }
    }
};

// Built on first use. That use comes while kRegistered is being initialized, when the first
// checked pair is added, so a function-local static spares any reliance on the order of
// namespace-scope objects.
Images &images() {
    static Images im;
    return im;
}

// Calls the kernel once for each of the 1080 rows, on the shared inputs. Both the check in add and
// the timed loop in ours go through here, so what is compared is what is timed.
void run_kernel(t_pxm_op_vector_kernel *k, cv::Mat &out) {
    Images &im = images();
    for (int y = 0; y < kHeight; ++y) {
        // Each argument is a pointer to the row's first cell and a stride of 1: the planes lie
        // interleaved, and an operation that treats all cells alike can take them as one run.
        t_pxm_vector_arg a{im.a.ptr<uint8_t>(y), 1}, b{im.b.ptr<uint8_t>(y), 1}, o{out.ptr<uint8_t>(y), 1};
        k(kRow, nullptr, &a, &b, &o);
    }
}

using LibraryOp = std::function<void(const cv::Mat &, const cv::Mat &, cv::Mat &)>;

void ours(benchmark::State &state, t_pxm_op_vector_kernel *k) {
    for (auto _ : state) {
        run_kernel(k, images().out);
        benchmark::ClobberMemory();
    }
    // The braces make the product 64-bit before it is multiplied: 1080 * 7680 = 8,294,400 cells an
    // iteration, as in library.
    state.SetItemsProcessed(state.iterations() * int64_t{kHeight} * kRow);
}

void library(benchmark::State &state, LibraryOp op) {
    Images &im = images();
    for (auto _ : state) {
        // ref already has the inputs' size and type, so an operation that yields that type reuses
        // its memory and the loop doesn't time an allocation.
        op(im.a, im.b, im.ref);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kHeight} * kRow);
}

// Registers the pair; with `same`, first checks that both give the same bytes.
void add(const char *name, t_pxm_op_vector_kernel *k, const LibraryOp &op, bool same) {
    // The check runs once, outside any timed loop. Passing false means only the costs are set side
    // by side, and the outputs may differ.
    if (same) {
        Images &im = images();
        run_kernel(k, im.out);
        op(im.a, im.b, im.ref);
        // The infinity norm is the largest absolute difference over all cells and channels, so it
        // is 0 only if every byte agrees. A single 17 against 18 gives 1 and ends the program.
        if (cv::norm(im.out, im.ref, cv::NORM_INF) != 0) {
            std::fprintf(stderr, "%s: the kernel and the library disagree\n", name);
            std::exit(1);
        }
    }
    const std::string n = name;
    benchmark::RegisterBenchmark((n + "/ours").c_str(), ours, k)->Unit(benchmark::kMillisecond);
    // The name tells the two cases apart in the report: "adds_char/library" was checked,
    // "add_char/library~" is only a cost beside the kernel's.
    benchmark::RegisterBenchmark((n + (same ? "/library" : "/library~")).c_str(), library, op)
        ->Unit(benchmark::kMillisecond);
}

// Lets the table below leave out the namespace. Its cv::Mat parameters match the arguments
// exactly, so it is chosen over cv::compare, which argument-dependent lookup finds too.
void compare(const cv::Mat &a, const cv::Mat &b, cv::Mat &o, int how) { cv::compare(a, b, o, how); }

// The lambda runs while the program initializes, so the pairs are registered before benchmarks are
// run. The thread count comes first because add already calls the library for its checks.
const bool kRegistered = [] {
    cv::setNumThreads(1);
    using M = const cv::Mat &;
    add("pass_char", pxm_op_vector_pass_char, [](M a, M, cv::Mat &o) { a.copyTo(o); }, true);
    // cv::add saturates: 200 + 100 gives 255. adds_char on the next line must match that byte for
    // byte; add_char is only timed beside it.
    add("add_char", pxm_op_vector_add_char, [](M a, M b, cv::Mat &o) { cv::add(a, b, o); }, false);
    add("adds_char", pxm_op_vector_adds_char, [](M a, M b, cv::Mat &o) { cv::add(a, b, o); }, true);
    add("sub_char", pxm_op_vector_sub_char, [](M a, M b, cv::Mat &o) { cv::subtract(a, b, o); }, false);
    add("subs_char", pxm_op_vector_subs_char, [](M a, M b, cv::Mat &o) { cv::subtract(a, b, o); }, true);
    // The operands are swapped to give b - a, clamped at 0: with a = 20 and b = 10 the kernel must
    // also give 0.
    add("flipsub_char", pxm_op_vector_flipsub_char, [](M a, M b, cv::Mat &o) { cv::subtract(b, a, o); }, true);
    // The factor brings the product back into char range: 128 * 128 / 256 = 64.
    add("mult_char", pxm_op_vector_mult_char, [](M a, M b, cv::Mat &o) { cv::multiply(a, b, o, 1.0 / 256); }, false);
    // cv::divide rounds to the nearest integer, so 5 / 3 gives 2. The pair is therefore timed
    // without a check, as are the other division and modulo pairs.
    add("div_char", pxm_op_vector_div_char, [](M a, M b, cv::Mat &o) { cv::divide(a, b, o); }, false);
    add("flipdiv_char", pxm_op_vector_flipdiv_char, [](M a, M b, cv::Mat &o) { cv::divide(b, a, o); }, false);
    add("mod_char", pxm_op_vector_mod_char, [](M a, M b, cv::Mat &o) { cv::divide(a, b, o); }, false);
    add("flipmod_char", pxm_op_vector_flipmod_char, [](M a, M b, cv::Mat &o) { cv::divide(b, a, o); }, false);
    add("avg_char", pxm_op_vector_avg_char, [](M a, M b, cv::Mat &o) { cv::addWeighted(a, 0.5, b, 0.5, 0, o); }, false);
    add("min_char", pxm_op_vector_min_char, [](M a, M b, cv::Mat &o) { cv::min(a, b, o); }, true);
    add("max_char", pxm_op_vector_max_char, [](M a, M b, cv::Mat &o) { cv::max(a, b, o); }, true);
    add("absdiff_char", pxm_op_vector_absdiff_char, [](M a, M b, cv::Mat &o) { cv::absdiff(a, b, o); }, true);
    add("bitand_char", pxm_op_vector_bitand_char, [](M a, M b, cv::Mat &o) { cv::bitwise_and(a, b, o); }, true);
    add("bitor_char", pxm_op_vector_bitor_char, [](M a, M b, cv::Mat &o) { cv::bitwise_or(a, b, o); }, true);
    add("bitxor_char", pxm_op_vector_bitxor_char, [](M a, M b, cv::Mat &o) { cv::bitwise_xor(a, b, o); }, true);
    add("bitnot_char", pxm_op_vector_bitnot_char, [](M a, M, cv::Mat &o) { cv::bitwise_not(a, o); }, true);
    add("lshift_char", pxm_op_vector_lshift_char, [](M a, M b, cv::Mat &o) { cv::bitwise_and(a, b, o); }, false);
    add("rshift_char", pxm_op_vector_rshift_char, [](M a, M b, cv::Mat &o) { cv::bitwise_and(a, b, o); }, false);
    // cv::compare writes 255 where the relation holds and 0 elsewhere, so each checked comparison
    // kernel must use those two values as well.
    add("eq_char", pxm_op_vector_eq_char, [](M a, M b, cv::Mat &o) { compare(a, b, o, cv::CMP_EQ); }, true);
    add("neq_char", pxm_op_vector_neq_char, [](M a, M b, cv::Mat &o) { compare(a, b, o, cv::CMP_NE); }, true);
    add("gt_char", pxm_op_vector_gt_char, [](M a, M b, cv::Mat &o) { compare(a, b, o, cv::CMP_GT); }, true);
    add("gte_char", pxm_op_vector_gte_char, [](M a, M b, cv::Mat &o) { compare(a, b, o, cv::CMP_GE); }, true);
    add("lt_char", pxm_op_vector_lt_char, [](M a, M b, cv::Mat &o) { compare(a, b, o, cv::CMP_LT); }, true);
    add("lte_char", pxm_op_vector_lte_char, [](M a, M b, cv::Mat &o) { compare(a, b, o, cv::CMP_LE); }, true);
    // Compares with the scalar 0 and so calls the library directly, since the wrapper above takes
    // two images. A cell of 0 gives 255, any other 0.
    add("not_char", pxm_op_vector_not_char, [](M a, M, cv::Mat &o) { cv::compare(a, 0, o, cv::CMP_EQ); }, true);
    // A bitwise operation stands in here: it gives 0 for 1 and 2, though both are nonzero, so the
    // outputs aren't compared.
    add("and_char", pxm_op_vector_and_char, [](M a, M b, cv::Mat &o) { cv::bitwise_and(a, b, o); }, false);
    add("or_char", pxm_op_vector_or_char, [](M a, M b, cv::Mat &o) { cv::bitwise_or(a, b, o); }, false);
    add("eqp_char", pxm_op_vector_eqp_char, [](M a, M b, cv::Mat &o) { compare(a, b, o, cv::CMP_EQ); }, false);
    add("neqp_char", pxm_op_vector_neqp_char, [](M a, M b, cv::Mat &o) { compare(a, b, o, cv::CMP_NE); }, false);
    add("gtp_char", pxm_op_vector_gtp_char, [](M a, M b, cv::Mat &o) { compare(a, b, o, cv::CMP_GT); }, false);
    add("gtep_char", pxm_op_vector_gtep_char, [](M a, M b, cv::Mat &o) { compare(a, b, o, cv::CMP_GE); }, false);
    add("ltp_char", pxm_op_vector_ltp_char, [](M a, M b, cv::Mat &o) { compare(a, b, o, cv::CMP_LT); }, false);
    add("ltep_char", pxm_op_vector_ltep_char, [](M a, M b, cv::Mat &o) { compare(a, b, o, cv::CMP_LE); }, false);
    // The value only gives the constant something to hold; the registrations are the point.
    return true;
}();

}  // namespace
