// The regular sampler: the grid's coordinates in each output type and plane count, when it
// calculates (after a setting or a new output shape, never otherwise), results that do not depend
// on how many workers share the rows, and its settings from another thread.
#include <atomic>
#include <cstring>
#include <thread>

#include "functor_test_util.h"
#include "ops/ops_test_util.h"

namespace {

using namespace functortest;
using namespace opstest;
using pxmtest::get;
using pxmtest::make_matrix;

// A failed creation is reported but does not stop the test: EXPECT_NE lets this return an empty
// handle, which ASSERT could not do in a function that returns a value.
Obj make_sampler() {
    Obj o(pxm_object_new(gensym("pxm_functor_sampler_regular")));
    EXPECT_NE(o, nullptr);
    return o;
}

// The sampler takes its coordinates from its settings and the output's shape, so the input is
// null. The result is the error code of the calculation, 0 for success.
long run(void *sampler, pxm_matrix *out) { return calc(sampler, nullptr, out); }

// Cell i of an extent n gets offset + scale * i / (n - 1), so after this call an extent of 3 holds
// 0, 0.5 and 1, both ends included.
void unit_grid(void *s) {
    ASSERT_EQ(set(s, "scale", std::vector<t_atom>{num(1), num(1)}), 0);
    ASSERT_EQ(set(s, "offset", std::vector<t_atom>{num(0), num(0)}), 0);
}

TEST_F(FunctorTest, ANewSamplerWritesZeros) {
    Obj s = make_sampler();
    Matrix out = make_matrix("float32", 2, {3, 2});
    // The 7s prove that the zeros are written by the calculation and not left over from the
    // allocation. Zeros in the first and last cells alike mean a new sampler has offset 0 and
    // scale 0, so the other tests set a scale before they look for a gradient.
    fill(out.get(), [](const std::vector<int32_t> &, int32_t) { return 7.0; });
    ASSERT_EQ(run(s.get(), out.get()), 0);
    each_cell(out->info, [&](const std::vector<int32_t> &at) {
        for (int32_t p = 0; p < 2; ++p) EXPECT_EQ(get<float>(out.get(), {at[0], at[1]}, p), 0.0f);
    });
}

TEST_F(FunctorTest, SamplerCoordinatesInEachOutputType) {
    Obj s = make_sampler();
    unit_grid(s.get());
    Matrix f = make_matrix("float32", 2, {3, 2});
    ASSERT_EQ(run(s.get(), f.get()), 0);
    for (int32_t j = 0; j < 2; ++j)
        for (int32_t i = 0; i < 3; ++i) {
            // The step on axis 0 is 1 / (3 - 1) = 0.5 and on axis 1 it is 1 / (2 - 1) = 1. Both
            // are exact in float32, which is why equality holds without a tolerance.
            EXPECT_EQ(get<float>(f.get(), {i, j}, 0), 0.5f * static_cast<float>(i)) << i << "," << j;
            EXPECT_EQ(get<float>(f.get(), {i, j}, 1), static_cast<float>(j)) << i << "," << j;
        }
    Matrix d = make_matrix("float64", 2, {3, 2});
    ASSERT_EQ(run(s.get(), d.get()), 0);
    EXPECT_EQ(get<double>(d.get(), {2, 1}, 0), 1.0);
    EXPECT_EQ(get<double>(d.get(), {1, 1}, 1), 1.0);
    // Long outputs hold 16.16, char outputs its low 8 bits.
    Matrix l = make_matrix("long", 2, {3, 2});
    ASSERT_EQ(run(s.get(), l.get()), 0);
    EXPECT_EQ(get<int32_t>(l.get(), {0, 0}, 0), 0);
    EXPECT_EQ(get<int32_t>(l.get(), {1, 0}, 0), 32768);
    EXPECT_EQ(get<int32_t>(l.get(), {2, 0}, 0), 65536);
    EXPECT_EQ(get<int32_t>(l.get(), {2, 1}, 1), 65536);
    ASSERT_EQ(set(s.get(), "offset", std::vector<t_atom>{num(0.001)}), 0);
    Matrix c = make_matrix("char", 2, {3, 2});
    ASSERT_EQ(run(s.get(), c.get()), 0);
    EXPECT_EQ(get<uint8_t>(c.get(), {0, 0}, 0), 65);  // 0.001 in 16.16 is 65
    // 0.501 in 16.16 is 32833, that is 65 + 32768. As 32768 is a multiple of 256, the low 8 bits
    // are again 65: half a unit further along the axis leaves a char cell unchanged.
    EXPECT_EQ(get<uint8_t>(c.get(), {1, 0}, 0), static_cast<uint8_t>((65 + 32768) & 0xFF));
}

TEST_F(FunctorTest, SamplerPlanesFollowTheDimensions) {
    Obj s = make_sampler();
    ASSERT_EQ(set(s.get(), "scale", std::vector<t_atom>{num(2), num(4), num(6)}), 0);
    ASSERT_EQ(set(s.get(), "offset", std::vector<t_atom>{num(-1), num(10), num(0.5)}), 0);
    // One plane: dimension 0 alone.
    Matrix one = make_matrix("float32", 1, {5, 3});
    ASSERT_EQ(run(s.get(), one.get()), 0);
    // Axis 0 has 5 cells, so this is -1 + 2 * 4 / 4; cell 2 below is the middle, -1 + 2 * 2 / 4 =
    // 0.
    EXPECT_EQ(get<float>(one.get(), {4, 2}), 1.0f);
    EXPECT_EQ(get<float>(one.get(), {2, 0}), 0.0f);
    // Four planes of two dimensions: planes 2 and 3 are not written.
    Matrix four = make_matrix("float32", 4, {5, 3});
    fill(four.get(), [](const std::vector<int32_t> &, int32_t) { return -9.0; });
    ASSERT_EQ(run(s.get(), four.get()), 0);
    // Plane 0 follows the column, -1 + 2 * 1 / 4 = -0.5, and plane 1 the row, 10 + 4 * 2 / 2 = 14.
    EXPECT_EQ(get<float>(four.get(), {1, 2}, 0), -0.5f);
    EXPECT_EQ(get<float>(four.get(), {1, 2}, 1), 14.0f);
    EXPECT_EQ(get<float>(four.get(), {1, 2}, 2), -9.0f);
    EXPECT_EQ(get<float>(four.get(), {1, 2}, 3), -9.0f);
    // Three dimensions, three planes; an extent of 1 holds the offset.
    Matrix cube = matrix_of("float64", 3, {4, 1, 3});
    ASSERT_EQ(run(s.get(), cube.get()), 0);
    EXPECT_DOUBLE_EQ(get<double>(cube.get(), {3, 0, 2}, 0), 1.0);  // -1 + 3 steps of 2/3
    // With an extent of 1 there is no step, since extent - 1 would divide by zero; the scale of 4
    // has no effect and the offset stands alone.
    EXPECT_EQ(get<double>(cube.get(), {3, 0, 2}, 1), 10.0);
    EXPECT_EQ(get<double>(cube.get(), {3, 0, 2}, 2), 6.5);
    EXPECT_EQ(get<double>(cube.get(), {0, 0, 1}, 2), 3.5);
}

TEST_F(FunctorTest, SamplerCalculatesAfterAChangeOnly) {
    Obj s = make_sampler();
    unit_grid(s.get());
    Matrix out = make_matrix("float32", 2, {3, 2});
    ASSERT_EQ(run(s.get(), out.get()), 0);
    // Clearing the output makes a skipped calculation visible: a new one would put 1 back in cell
    // (2, 1). The skipped run still returns 0.
    pxmtest::msg(out.get(), "clear");
    ASSERT_EQ(run(s.get(), out.get()), 0);
    EXPECT_EQ(get<float>(out.get(), {2, 1}, 0), 0.0f);  // nothing written
    ASSERT_EQ(set(s.get(), "scale", std::vector<t_atom>{num(1)}), 0);  // the same value
    ASSERT_EQ(run(s.get(), out.get()), 0);
    EXPECT_EQ(get<float>(out.get(), {2, 1}, 0), 0.0f);
    // Another output shape, plane count or type is filled without a change of setting.
    struct Shape {
        const char *type;
        int32_t planes;
        std::initializer_list<int32_t> dims;
    };
    // Each entry differs from the shape calculated before it in one respect: the width, then the
    // plane count, the type and the height. This way each kind of change has to trigger the
    // calculation by itself.
    for (const Shape &sh : {Shape{"float32", 2, {4, 2}}, Shape{"float32", 3, {4, 2}}, Shape{"float64", 3, {4, 2}},
                            Shape{"float64", 3, {4, 3}}}) {
        Matrix m = make_matrix(sh.type, sh.planes, sh.dims);
        ASSERT_EQ(run(s.get(), m.get()), 0);
        // Column 3 is the last of 4, so plane 0 holds offset + scale = 1 in each of these shapes.
        const double last = sh.type == std::string("float32") ? get<float>(m.get(), {3, 1}, 0) : get<double>(m.get(), {3, 1}, 0);
        EXPECT_EQ(last, 1.0) << sh.type << " " << sh.planes;
    }
}

TEST_F(FunctorTest, SamplerRefusesAnOutputWithoutDataAndTriesAgain) {
    Obj s = make_sampler();
    unit_grid(s.get());
    pxm_matrix_info info = pxmtest::info_of("float32", 2, {3, 2}, PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_FLAGS_USE);
    Matrix none(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info)));
    ASSERT_EQ(none->data, nullptr);
    // A refused output must not use up the pending calculation. The next matrix has the same type,
    // planes and dimensions, so if the failed run had been recorded as done, that matrix would be
    // skipped and its last cell would not hold 1.
    EXPECT_EQ(run(s.get(), none.get()), PXM_ERR_INVALID_OUTPUT);
    Matrix out = make_matrix("float32", 2, {3, 2});
    ASSERT_EQ(run(s.get(), out.get()), 0);
    EXPECT_EQ(get<float>(out.get(), {2, 1}, 1), 1.0f);
    // A null output is no error, unlike a matrix that has no data.
    EXPECT_EQ(run(s.get(), nullptr), 0);
    EXPECT_EQ(pxmtest::result_of(pxm_object_method(s.get(), gensym("matrix_calc"), nullptr, out.get())), 0);
}

// However the rows are split between workers, every cell gets the same value.
TEST_F(FunctorTest, SamplerWorkersWriteTheSameBytes) {
    for (const char *type : {"float32", "float64", "long", "char"}) {
        std::vector<std::vector<uint8_t>> results;
        for (int workers : {1, 8}) {
            ParallelSettings ps(workers > 1, workers, 1);
            // Each worker count gets its own sampler. A shared one would find neither setting nor
            // shape changed on the second pass and would leave that output unwritten.
            Obj s = make_sampler();
            ASSERT_EQ(set(s.get(), "scale", std::vector<t_atom>{num(3.7), num(-5.1), num(2)}), 0);
            ASSERT_EQ(set(s.get(), "offset", std::vector<t_atom>{num(0.1), num(7.3), num(-1)}), 0);
            // 61 rows do not divide evenly among 8 workers, so uneven shares are covered too.
            Matrix out = matrix_of(type, 3, {97, 61, 3});
            ASSERT_EQ(run(s.get(), out.get()), 0);
            results.push_back(cells_of(out.get()));
        }
        EXPECT_EQ(results[0], results[1]) << type;
    }
}

// 16.16 coordinates beyond the int32 range are held at its ends.
TEST_F(FunctorTest, SamplerFixedCoordinatesSaturate) {
    Obj s = make_sampler();
    ASSERT_EQ(set(s.get(), "offset", std::vector<t_atom>{num(30000), num(-1e30)}), 0);
    ASSERT_EQ(set(s.get(), "scale", std::vector<t_atom>{num(10000), num(0)}), 0);
    Matrix l = make_matrix("long", 2, {3, 2});
    ASSERT_EQ(run(s.get(), l.get()), 0);
    EXPECT_EQ(get<int32_t>(l.get(), {0, 0}, 0), 30000 * 65536);
    // 40000 * 65536 is 2621440000, above INT32_MAX, while 30000 * 65536 = 1966080000 still fits.
    // The limit has to be applied before the conversion, because converting an out-of-range
    // floating value to int32_t is undefined.
    EXPECT_EQ(get<int32_t>(l.get(), {2, 0}, 0), INT32_MAX);
    EXPECT_EQ(get<int32_t>(l.get(), {1, 1}, 1), INT32_MIN);
}

// Settings from another thread while calculations run: each calculation reads one whole setting,
// so every cell of an output has the same offset in both dimensions.
TEST_F(FunctorTest, SamplerSettingsWhileAnotherThreadCalculates) {
    Obj s = make_sampler();
    // With a scale of 0 each cell holds just its offset, so two unequal cells in one output would
    // reveal a setting that changed halfway through a calculation.
    ASSERT_EQ(set(s.get(), "scale", std::vector<t_atom>{num(0), num(0)}), 0);
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        ParallelSettings ps(1, 4, 1);
        Matrix out = make_matrix("float32", 2, {256, 64});
        while (!stop.load()) {
            run(s.get(), out.get());
            // Which of the settings a run sees depends on timing, so the first cell serves as the
            // reference instead of a fixed number.
            const float v = get<float>(out.get(), {0, 0}, 0);
            each_cell(out->info, [&](const std::vector<int32_t> &at) {
                for (int32_t p = 0; p < 2; ++p) ASSERT_EQ(get<float>(out.get(), {at[0], at[1]}, p), v);
            });
        }
    });
    for (int i = 1; i < 400; ++i) ASSERT_EQ(set(s.get(), "offset", std::vector<t_atom>{num(i), num(i)}), 0);
    // The worker loops until it sees this flag, so it must be set before the join, which would
    // otherwise wait forever.
    stop = true;
    worker.join();
}

}  // namespace
