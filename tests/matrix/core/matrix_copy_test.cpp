// Copying between matrices: cell-type conversion, plane maps, source and destination ranges,
// nearest and bilinear scaling in both precisions, the higher dimensions, the whole-block copy
// and a matrix copied into itself.
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pxm_matrix_util.h"

#include "matrix/core/storage/pxm_cell_convert.h"
#include "matrix/core/storage/pxm_matrix_internal.h"
#include "rux_sysmem.h"

namespace {

using namespace pxmtest;
using pxm::CellType;
using pxm::cell_type;

class MatrixCopy : public pxmtest::Library {};

// The source is a void pointer so that a test can pass null. Without a record the copy covers both
// matrices whole and scales by nearest sampling where their sizes differ.
t_pxm_result frommatrix(pxm_matrix *dst, void *src, t_pxm_matrix_conv_info *rec = nullptr) {
    return static_cast<t_pxm_result>(result_of(msg(dst, "frommatrix", src, rec)));
}

// Starts from zeros, then maps each plane to itself; with the map left at zero, all destination
// planes would read source plane 0. The ranges stay 0 to 0, so a test that sets a range flag must
// fill in each dimension that is longer than one cell.
t_pxm_matrix_conv_info record(int32_t flags) {
    t_pxm_matrix_conv_info rec;
    std::memset(&rec, 0, sizeof rec);
    rec.flags = flags;
    for (int32_t p = 0; p < PXM_MATRIX_MAX_PLANECOUNT; ++p) rec.planemap[p] = p;
    return rec;
}

// Collects one plane along dimension 0. T has to match the cell type, since the cell's memory is
// read as a T.
template <class T> std::vector<T> row(pxm_matrix *m, int32_t y = 0, int32_t plane = 0) {
    std::vector<T> out;
    for (int32_t x = 0; x < m->info.dim[0]; ++x) out.push_back(get<T>(m, {x, y}, plane));
    return out;
}

// Writes as many cells as there are values, so the list must not be longer than the row.
template <class T> void fill_row(pxm_matrix *m, std::vector<T> values, int32_t y = 0, int32_t plane = 0) {
    for (int32_t x = 0; x < static_cast<int32_t>(values.size()); ++x) put<T>(m, {x, y}, plane, values[x]);
}

TEST_F(MatrixCopy, CellTypesConvertByTheTable) {
    Matrix f32 = make_matrix("float32", 1, {3});
    // Float to char clamps to 0..1, multiplies by 255 and drops the fraction: 0.25 gives 63.75 and
    // so 63, while -0.5 and 2.0 end at 0 and 255.
    fill_row<float>(f32.get(), {-0.5f, 0.25f, 2.0f});
    Matrix chr = make_matrix("char", 1, {3});
    EXPECT_EQ(frommatrix(chr.get(), f32.get()), PXM_ERR_NONE);
    EXPECT_EQ(row<uint8_t>(chr.get()), (std::vector<uint8_t>{0, 63, 255}));

    fill_row<uint8_t>(chr.get(), {255, 128, 0});
    EXPECT_EQ(frommatrix(f32.get(), chr.get()), PXM_ERR_NONE);
    EXPECT_EQ(row<float>(f32.get()), (std::vector<float>{1.0f, static_cast<float>(128 / 255.0), 0.0f}));

    Matrix lng = make_matrix("long", 1, {3});
    // Long to char keeps the low eight bits instead of clamping: 300 - 256 = 44, and -1 becomes
    // 255.
    fill_row<int32_t>(lng.get(), {300, -1, 255});
    frommatrix(chr.get(), lng.get());
    EXPECT_EQ(row<uint8_t>(chr.get()), (std::vector<uint8_t>{44, 255, 255}));

    Matrix f64 = make_matrix("float64", 1, {3});
    // Float64 to long cuts towards zero, so -2.7 becomes -2. A value beyond the range of 32 bits,
    // such as 1e12, gives INT32_MIN.
    fill_row<double>(f64.get(), {-2.7, 2.7, 1e12});
    frommatrix(lng.get(), f64.get());
    EXPECT_EQ(row<int32_t>(lng.get()), (std::vector<int32_t>{-2, 2, INT32_MIN}));

    // NaN has no place between the clamps and becomes 0.
    fill_row<double>(f64.get(), {NAN, 0.5, 1.5});
    frommatrix(chr.get(), f64.get());
    EXPECT_EQ(row<uint8_t>(chr.get()), (std::vector<uint8_t>{0, 127, 255}));

    // Long to float64 keeps the number as it is, without the division by 255 that char values get.
    fill_row<int32_t>(lng.get(), {7, -3, 0});
    frommatrix(f64.get(), lng.get());
    EXPECT_EQ(row<double>(f64.get()), (std::vector<double>{7.0, -3.0, 0.0}));
}

// Every char value goes to float32 as i/255 and comes back as itself, whichever way the rows are
// copied (straight rows, or cell by cell under a plane map).
TEST_F(MatrixCopy, EveryCharValueSurvivesTheTripThroughFloat) {
    Matrix chr = make_matrix("char", 1, {256});
    for (int32_t i = 0; i < 256; ++i) put<uint8_t>(chr.get(), {i}, 0, static_cast<uint8_t>(i));
    // The first pass copies without a record, the second with the changed plane map, and both must
    // give the same values.
    for (bool mapped : {false, true}) {
        Matrix f32 = make_matrix("float32", 1, {256});
        Matrix f64 = make_matrix("float64", 1, {256});
        Matrix back = make_matrix("char", 1, {256});
        t_pxm_matrix_conv_info rec = record(0);
        rec.planemap[0] = 32;  // source plane 0 again, but no longer the identity
        t_pxm_matrix_conv_info *r = mapped ? &rec : nullptr;
        frommatrix(f32.get(), chr.get(), r);
        frommatrix(f64.get(), chr.get(), r);
        for (int32_t i = 0; i < 256; ++i) {
            ASSERT_EQ(get<float>(f32.get(), {i}), static_cast<float>(i / 255.0)) << i;
            ASSERT_EQ(get<double>(f64.get(), {i}), i / 255.0) << i;
        }
        frommatrix(back.get(), f32.get(), r);
        // Converting back drops the fraction, so a product that fell just below i would return i -
        // 1. Comparing all 256 values catches a single such slip.
        EXPECT_EQ(bytes_of(back.get()), bytes_of(chr.get())) << mapped;
        frommatrix(back.get(), f64.get(), r);
        EXPECT_EQ(bytes_of(back.get()), bytes_of(chr.get())) << mapped;
    }
}

// A destination of reference data whose cells lie apart (a gap of one element after each), so
// that no row of it is one run of values: copies into it take the cell-by-cell path.
struct Gappy {
    // The matrix refers to this buffer without owning it. The buffer is declared first so that it
    // is destroyed last, after the matrix that points into it.
    std::vector<char> cells;
    Matrix m;
    Gappy(const char *type, int32_t planes, std::initializer_list<int32_t> dims) {
        pxm_matrix_info info = info_of(type, planes, dims, PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_FLAGS_USE);
        m.reset(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info)));
        const int32_t elem = pxm_matrix_info_typesize(&info);
        // The stride has room for one element more than the planes fill. For four char planes a
        // cell takes 5 bytes, a row of 37 cells 185, and three rows 555. The sums use dimensions 0
        // and 1, so the caller must give both.
        info.dimstride[0] = (planes + 1) * elem;
        info.dimstride[1] = info.dim[0] * info.dimstride[0];
        info.size = info.dim[1] * info.dimstride[1];
        // Sized once, before the matrix gets the address; growing the vector later could move the
        // data and leave the matrix with an old pointer.
        cells.assign(static_cast<size_t>(info.size), 0);
        msg(m.get(), "setinfo_ex", &info);
        msg(m.get(), "data", cells.data());
    }
};

// Straight rows, whole cells and the vector loops give exactly what the cell-by-cell rules give.
TEST_F(MatrixCopy, ShortcutsGiveWhatTheGeneralRulesGive) {
    // The first seven rows convert between types at equal sizes, with lengths such as 37 and 21
    // that leave a remainder after groups of 4, 8 or 16. The last three keep the type and change
    // the size, so they go through nearest sampling.
    const struct {
        const char *dst, *src;
        int32_t planes;
        std::initializer_list<int32_t> sdims, ddims;
    } cases[] = {
        {"char", "float32", 4, {37, 3}, {37, 3}},   {"char", "float32", 1, {50, 1}, {50, 1}},
        {"float32", "char", 4, {37, 3}, {37, 3}},   {"float64", "char", 2, {19, 2}, {19, 2}},
        {"char", "float64", 3, {21, 2}, {21, 2}},   {"long", "float32", 1, {40, 1}, {40, 1}},
        {"char", "long", 4, {33, 2}, {33, 2}},      {"char", "char", 4, {30, 9}, {20, 6}},
        {"float32", "float32", 4, {30, 9}, {45, 4}}, {"long", "long", 3, {11, 5}, {4, 7}},
    };
    // A fixed start value makes the source data the same on each run, so a difference can be
    // reproduced.
    uint32_t seed = 12345;
    const float specials[] = {NAN, -0.0f, 1.0f, 0.99999994f, 1e30f, -1e30f, INFINITY, -INFINITY, 1e-40f, 0.5f};
    for (const auto &c : cases) {
        Matrix src = make_matrix(c.src, c.planes, c.sdims);
        const CellType t = cell_type(src->info.type);
        const int32_t elem = pxm_matrix_info_typesize(&src->info);
        // Steps through the whole block one element at a time, row padding included; the bound
        // stops before an element that would not fit.
        for (int32_t off = 0; off + elem <= src->info.size; off += elem) {
            // Unsigned arithmetic wraps by definition. The float cases shift the low bits away,
            // because in this kind of generator they repeat after a short cycle.
            seed = seed * 1103515245u + 12345u;
            char *p = src->data + off;
            if (t == CellType::Float32) {
                // About a quarter of the values come from the ten special ones. The others are 24
                // bits divided by 2^23, less 0.5, so they run from -0.5 to just under 1.5 and
                // reach both clamps of the char conversion.
                const float v = (seed >> 8) % 4 == 0 ? specials[(seed >> 12) % 10]
                                                     : static_cast<float>(seed >> 8) / (1 << 23) - 0.5f;
                std::memcpy(p, &v, sizeof v);
            } else if (t == CellType::Float64) {
                // 28 bits divided by 2^27, less 0.25, cover -0.25 to just under 1.75, again past
                // both ends of 0..1.
                const double v = static_cast<double>(seed >> 4) / (1 << 27) - 0.25;
                std::memcpy(p, &v, sizeof v);
            } else {
                // Char and long cells take raw bytes of the number, so longs cover negative and
                // large values too.
                for (int32_t b = 0; b < elem; ++b) p[b] = static_cast<char>(seed >> (8 * b));
            }
        }
        Matrix plain = make_matrix(c.dst, c.planes, c.ddims);
        Gappy general(c.dst, c.planes, c.ddims);
        frommatrix(plain.get(), src.get());
        frommatrix(general.m.get(), src.get());
        // Counts the planes alone: the gap after a cell and the row padding differ between the two
        // layouts and hold no values.
        const size_t cellbytes = static_cast<size_t>(c.planes * pxm_matrix_info_typesize(&plain->info));
        int32_t differing = 0;
        for (int32_t y = 0; y < plain->info.dim[1]; ++y)
            for (int32_t x = 0; x < plain->info.dim[0]; ++x)
                differing += std::memcmp(cell_at(plain.get(), {x, y}), cell_at(general.m.get(), {x, y}), cellbytes) != 0;
        EXPECT_EQ(differing, 0) << c.dst << " from " << c.src;
    }
}

// The row conversions between char and float32 (several lanes at a time) give every cell what the
// single-cell conversion gives: NaN, infinities, negative zero, the clamps, values just below a
// step, and rows of every length around the lane groups.
TEST_F(MatrixCopy, RowConversionsGiveWhatTheCellConversionGives) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<float> specials = {nan,  -nan,  inf,   -inf,    -0.0f, 0.0f,       1.0f, 1.0001f, -1e-30f,
                                         0.5f, 1e-30f, 254.9f / 255.0f, std::nextafter(1.0f, 0.0f), 3.0f, -2.0f};
    // Starting at 0 includes the empty row, which must write nothing.
    for (int32_t n = 0; n <= 40; ++n) {
        std::vector<float> in(static_cast<size_t>(n));
        std::vector<uint8_t> bytes(static_cast<size_t>(n));
        for (int32_t e = 0; e < n; ++e) {
            // There are 15 special values, and 7 shares no factor with 15, so a row of 15 or more
            // holds all of them. Adding n shifts them from one length to the next, which puts a
            // given value in different lanes.
            in[e] = specials[static_cast<size_t>(e * 7 + n) % specials.size()];
            bytes[e] = static_cast<uint8_t>(e * 37 + n * 11);
        }
        // One element more than the row, holding a mark that must survive. The float row's mark,
        // -7, can't come from a char, whose converted values lie in 0..1.
        std::vector<uint8_t> to_char(static_cast<size_t>(n) + 1, 0xA5);
        std::vector<float> to_float(static_cast<size_t>(n) + 1, -7.0f);
        pxm::convert_row(to_char.data(), in.data(), n);
        pxm::convert_row(to_float.data(), bytes.data(), n);
        for (int32_t e = 0; e < n; ++e) {
            // The single-cell conversion is the yardstick, so a change to its rules has to be made
            // in the row loops as well.
            EXPECT_EQ(to_char[e], pxm::ConvertTo<uint8_t>::from(in[e])) << "length " << n << " at " << e << " of " << in[e];
            EXPECT_EQ(to_float[e], pxm::ConvertTo<float>::from(bytes[e])) << "length " << n << " at " << e;
        }
        EXPECT_EQ(to_char[n], 0xA5) << "written past a row of " << n;
        EXPECT_EQ(to_float[n], -7.0f) << "written past a row of " << n;
    }
    // Every char value, and a float for every step of 1/255 and its neighbours.
    std::vector<uint8_t> all(256);
    std::vector<float> back(256), steps;
    for (int32_t i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    pxm::convert_row(back.data(), all.data(), 256);
    for (int32_t i = 0; i < 256; ++i) {
        // Divided in single precision here, while the trip through float above expects the double
        // quotient narrowed to float. Both tests pass only as long as the two roundings agree for
        // all 256 values.
        EXPECT_EQ(back[i], static_cast<float>(i) / 255.0f) << i;
        const float f = static_cast<float>(i) / 255.0f;
        // The neighbours just below and above a step show whether the fraction is dropped at the
        // same point in both conversions. The first lies slightly below 0 and the last slightly
        // above 1, so the clamps are reached too.
        steps.insert(steps.end(), {std::nextafter(f, -1.0f), f, std::nextafter(f, 2.0f)});
    }
    std::vector<uint8_t> out(steps.size());
    pxm::convert_row(out.data(), steps.data(), static_cast<int32_t>(steps.size()));
    for (size_t e = 0; e < steps.size(); ++e) EXPECT_EQ(out[e], pxm::ConvertTo<uint8_t>::from(steps[e])) << steps[e];
}

TEST_F(MatrixCopy, PlaneMapsChooseAndSkipPlanes) {
    Matrix one = make_matrix("char", 1, {2, 2});
    put<uint8_t>(one.get(), {1, 1}, 0, 200);
    Matrix four = make_matrix("char", 4, {2, 2});
    frommatrix(four.get(), one.get());
    // The source has a single plane, and destination planes 1 to 3 read it as well instead of
    // staying 0.
    for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(get<uint8_t>(four.get(), {1, 1}, p), 200) << p;

    put<uint8_t>(four.get(), {1, 1}, 0, 9);
    put<uint8_t>(one.get(), {1, 1}, 0, 50);
    t_pxm_matrix_conv_info rec = record(0);
    // A map entry of -1 skips that destination plane, so it keeps the 9 written above while the
    // others take 50.
    rec.planemap[0] = -1;
    rec.planemap[1] = rec.planemap[2] = rec.planemap[3] = 0;
    frommatrix(four.get(), one.get(), &rec);
    EXPECT_EQ(get<uint8_t>(four.get(), {1, 1}, 0), 9);
    for (int32_t p = 1; p < 4; ++p) EXPECT_EQ(get<uint8_t>(four.get(), {1, 1}, p), 50) << p;
}

TEST_F(MatrixCopy, TheReversedPlaneMapSwapsTheBytesOfEachCell) {
    Matrix src = make_matrix("char", 4, {5, 3});
    Matrix dst = make_matrix("char", 4, {5, 3});
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            for (int32_t p = 0; p < 4; ++p) put<uint8_t>(src.get(), {x, y}, p, static_cast<uint8_t>(16 * y + 4 * x + p));
    t_pxm_matrix_conv_info rec = record(0);
    rec.planemap[0] = 3;
    rec.planemap[1] = 2;
    rec.planemap[2] = 1;
    rec.planemap[3] = 0;
    frommatrix(dst.get(), src.get(), &rec);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            for (int32_t p = 0; p < 4; ++p)
                ASSERT_EQ(get<uint8_t>(dst.get(), {x, y}, p), get<uint8_t>(src.get(), {x, y}, 3 - p));
    // The row padding is no cell: untouched.
    EXPECT_EQ(dst->data[20], 0);
}

TEST_F(MatrixCopy, NearestSamplingScalesAndReverses) {
    Matrix src = make_matrix("char", 1, {10});
    fill_row<uint8_t>(src.get(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    Matrix dst = make_matrix("char", 1, {10});
    t_pxm_matrix_conv_info rec = record(PXM_MATRIX_CONVERT_SRCDIM);
    // A start greater than the end walks the source backwards.
    rec.srcdimstart[0] = 9;
    rec.srcdimend[0] = 0;
    frommatrix(dst.get(), src.get(), &rec);
    EXPECT_EQ(row<uint8_t>(dst.get()), (std::vector<uint8_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));

    Matrix wide = make_matrix("char", 1, {20});
    // Nearest sampling steps by the ratio of the sizes and cuts the position: 10 / 20 = 0.5, so
    // each source cell appears twice.
    frommatrix(wide.get(), src.get());
    EXPECT_EQ(row<uint8_t>(wide.get()),
              (std::vector<uint8_t>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9}));
    Matrix narrow = make_matrix("char", 1, {4});
    // The step is 10 / 4 = 2.5, so the positions 0, 2.5, 5 and 7.5 pick cells 0, 2, 5 and 7.
    frommatrix(narrow.get(), src.get());
    EXPECT_EQ(row<uint8_t>(narrow.get()), (std::vector<uint8_t>{0, 2, 5, 7}));

    // Both ends equal: that one cell everywhere.
    rec.srcdimstart[0] = rec.srcdimend[0] = 6;
    frommatrix(narrow.get(), src.get(), &rec);
    EXPECT_EQ(row<uint8_t>(narrow.get()), (std::vector<uint8_t>{6, 6, 6, 6}));
    // Ranges outside the matrix are clamped, in the caller's record too.
    rec.srcdimstart[0] = -5;
    // The last index is 9, so 40 comes back as 9. A caller that reuses a record must expect its
    // ranges to have been changed by the copy.
    rec.srcdimend[0] = 40;
    frommatrix(narrow.get(), src.get(), &rec);
    EXPECT_EQ(rec.srcdimstart[0], 0);
    EXPECT_EQ(rec.srcdimend[0], 9);
    EXPECT_EQ(row<uint8_t>(narrow.get()), (std::vector<uint8_t>{0, 2, 5, 7}));
}

TEST_F(MatrixCopy, BilinearSamplingHitsBothEnds) {
    Matrix src = make_matrix("char", 1, {2});
    fill_row<uint8_t>(src.get(), {0, 255});
    Matrix dst = make_matrix("char", 1, {3});
    t_pxm_matrix_conv_info rec = record(PXM_MATRIX_CONVERT_INTERP);
    // Interpolation spreads the cells from the first source cell to the last: the step is (2 - 1)
    // / (3 - 1) = 0.5. The middle cell is 127.5, cut to 127, and the last one hits 255 exactly.
    frommatrix(dst.get(), src.get(), &rec);
    EXPECT_EQ(row<uint8_t>(dst.get()), (std::vector<uint8_t>{0, 127, 255}));

    rec = record(PXM_MATRIX_CONVERT_INTERP | PXM_MATRIX_CONVERT_SRCDIM);
    // Swapped ends mirror the result, and both end cells are still met exactly.
    rec.srcdimstart[0] = 1;
    rec.srcdimend[0] = 0;
    frommatrix(dst.get(), src.get(), &rec);
    EXPECT_EQ(row<uint8_t>(dst.get()), (std::vector<uint8_t>{255, 127, 0}));

    // Char into float32: the fixed-point sum scaled to 0..1.
    Matrix f = make_matrix("float32", 1, {3});
    rec = record(PXM_MATRIX_CONVERT_INTERP);
    // The middle sum of 127.5 keeps its fraction here and gives 0.5, where the char destination
    // above lost it.
    frommatrix(f.get(), src.get(), &rec);
    EXPECT_EQ(row<float>(f.get()), (std::vector<float>{0.0f, static_cast<float>(127.5 / 255.0), 1.0f}));

    // Two dimensions: the centre of a 2 × 2 checkerboard scaled to 3 × 3.
    Matrix board = make_matrix("char", 1, {2, 2});
    put<uint8_t>(board.get(), {1, 0}, 0, 255);
    put<uint8_t>(board.get(), {0, 1}, 0, 255);
    Matrix big = make_matrix("char", 1, {3, 3});
    frommatrix(big.get(), board.get(), &rec);
    // The centre is the mean of all four cells, 510 / 4 = 127.5, cut to 127. Corners take source
    // corners unchanged, and (1, 0) lies halfway between 0 and 255.
    EXPECT_EQ(get<uint8_t>(big.get(), {1, 1}), 127);
    EXPECT_EQ(get<uint8_t>(big.get(), {2, 0}), 255);
    EXPECT_EQ(get<uint8_t>(big.get(), {2, 2}), 0);
    EXPECT_EQ(get<uint8_t>(big.get(), {1, 0}), 127);
}

TEST_F(MatrixCopy, LongAndFloatSourcesInterpolateInDoublePrecision) {
    Matrix src = make_matrix("long", 1, {2});
    // The odd 301 puts the middle at 150.5, which is cut to 150.
    fill_row<int32_t>(src.get(), {0, 301});
    t_pxm_matrix_conv_info rec = record(PXM_MATRIX_CONVERT_INTERP);
    Matrix lng = make_matrix("long", 1, {3});
    frommatrix(lng.get(), src.get(), &rec);
    EXPECT_EQ(row<int32_t>(lng.get()), (std::vector<int32_t>{0, 150, 301}));
    Matrix chr = make_matrix("char", 1, {3});
    frommatrix(chr.get(), src.get(), &rec);
    // The interpolated long is narrowed by the same rule as in a plain copy: 301 keeps its low
    // eight bits, 45.
    EXPECT_EQ(row<uint8_t>(chr.get()), (std::vector<uint8_t>{0, 150, 301 & 0xFF}));

    Matrix f = make_matrix("float64", 1, {2});
    fill_row<double>(f.get(), {0.0, 1.0});
    Matrix five = make_matrix("float32", 1, {5});
    frommatrix(five.get(), f.get(), &rec);
    EXPECT_EQ(row<float>(five.get()), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    // Interpolated floats are scaled when they become char: 0.5 gives 127.5 and so 127.
    frommatrix(chr.get(), f.get(), &rec);
    EXPECT_EQ(row<uint8_t>(chr.get()), (std::vector<uint8_t>{0, 127, 255}));
}

// Beyond 2048 cells on an axis positions are kept in double precision; the indexes still land on
// the same cells.
TEST_F(MatrixCopy, LargeExtentsSampleInDoublePrecision) {
    Matrix src = make_matrix("char", 1, {4096});
    // Sixteen neighbouring cells share a value, so the row climbs from 0 to 255 and a cell's value
    // tells roughly where it was read.
    for (int32_t i = 0; i < 4096; ++i) put<uint8_t>(src.get(), {i}, 0, static_cast<uint8_t>(i / 16));
    Matrix dst = make_matrix("char", 1, {4});
    // The step is 4096 / 4 = 1024 cells, and 1024 / 16 = 64 per destination cell.
    frommatrix(dst.get(), src.get());
    EXPECT_EQ(row<uint8_t>(dst.get()), (std::vector<uint8_t>{0, 64, 128, 192}));
    t_pxm_matrix_conv_info rec = record(PXM_MATRIX_CONVERT_INTERP);
    Matrix three = make_matrix("char", 1, {3});
    // The middle position is 4095 / 2 = 2047.5, between cells holding 127 and 128; the mean of
    // 127.5 is cut to 127.
    frommatrix(three.get(), src.get(), &rec);
    EXPECT_EQ(row<uint8_t>(three.get()), (std::vector<uint8_t>{0, 127, 255}));
    Matrix up = make_matrix("long", 1, {3000});
    frommatrix(up.get(), src.get());
    EXPECT_EQ(get<int32_t>(up.get(), {2999}), 255);
    // The position is 1501 * 4096 / 3000 = 2049.4, so cell 2049 is read, which holds 128. The last
    // cell reads 4094, which holds 255.
    EXPECT_EQ(get<int32_t>(up.get(), {1501}), 2049 / 16);
}

TEST_F(MatrixCopy, DestinationRangesWriteOnlyInsideThem) {
    Matrix src = make_matrix("char", 1, {2, 2});
    // With 100 in all cells, the result shows which destination cells are written, whatever the
    // scaling picks.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x) put<uint8_t>(src.get(), {x, y}, 0, 100);
    Matrix dst = make_matrix("char", 1, {6, 6});
    t_pxm_matrix_conv_info rec = record(PXM_MATRIX_CONVERT_DSTDIM);
    // The two ranges span 4 by 2 cells, so the 2 x 2 source is stretched along dimension 0 alone.
    rec.dstdimstart[0] = 4;
    rec.dstdimend[0] = 1;  // either order
    rec.dstdimstart[1] = 2;
    rec.dstdimend[1] = 3;
    frommatrix(dst.get(), src.get(), &rec);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            // Both ends of a range belong to it, and the cells outside keep the 0 of the new
            // matrix.
            const bool inside = x >= 1 && x <= 4 && y >= 2 && y <= 3;
            EXPECT_EQ(get<uint8_t>(dst.get(), {x, y}), inside ? 100 : 0) << x << " " << y;
        }
}

TEST_F(MatrixCopy, HigherDimensionsTakeTheNearestSlice) {
    Matrix src = make_matrix("long", 1, {1, 1, 2});
    put<int32_t>(src.get(), {0, 0, 1}, 0, 5);
    Matrix dst = make_matrix("long", 1, {1, 1, 4});
    // The third dimension scales like the first two: 2 slices over 4 give a step of 0.5, so the
    // slices read are 0, 0, 1, 1.
    frommatrix(dst.get(), src.get());
    std::vector<int32_t> slices;
    for (int32_t z = 0; z < 4; ++z) slices.push_back(get<int32_t>(dst.get(), {0, 0, z}));
    EXPECT_EQ(slices, (std::vector<int32_t>{0, 0, 5, 5}));

    // A two-dimensional source repeats along the destination's third dimension; a reversed
    // range walks the slices backwards.
    Matrix flat = make_matrix("long", 1, {2, 1});
    fill_row<int32_t>(flat.get(), {3, 4});
    Matrix cube = make_matrix("long", 1, {2, 1, 3});
    frommatrix(cube.get(), flat.get());
    for (int32_t z = 0; z < 3; ++z) EXPECT_EQ(get<int32_t>(cube.get(), {1, 0, z}), 4);
    t_pxm_matrix_conv_info rec = record(PXM_MATRIX_CONVERT_SRCDIM);
    rec.srcdimend[0] = 0;
    rec.srcdimend[2] = 0;
    // Dimensions 0 and 1 hold one cell each, so their ranges of 0 to 0 cover them whole. The third
    // runs from slice 1 down to 0 and gives 5, 5, 0, 0.
    rec.srcdimstart[2] = 1;
    frommatrix(dst.get(), src.get(), &rec);
    slices.clear();
    for (int32_t z = 0; z < 4; ++z) slices.push_back(get<int32_t>(dst.get(), {0, 0, z}));
    EXPECT_EQ(slices, (std::vector<int32_t>{5, 5, 0, 0}));
}

TEST_F(MatrixCopy, TruncCopiesCellForCellFromTheOrigin) {
    Matrix small = make_matrix("char", 1, {4, 4});
    // The values run from 1 to 16, so a copied cell can be mistaken neither for an empty one nor
    // for the 200 around it.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) put<uint8_t>(small.get(), {x, y}, 0, static_cast<uint8_t>(1 + x + 4 * y));
    Matrix big = make_matrix("char", 1, {8, 8});
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) put<uint8_t>(big.get(), {x, y}, 0, 200);
    // Unlike "frommatrix", which would stretch the 4 x 4 source over all 8 x 8 cells, this message
    // leaves the rest of the destination alone.
    EXPECT_EQ(result_of(msg(big.get(), "frommatrix_trunc", small.get())), PXM_ERR_NONE);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(get<uint8_t>(big.get(), {x, y}), x < 4 && y < 4 ? 1 + x + 4 * y : 200) << x << " " << y;
    EXPECT_EQ(result_of(msg(big.get(), "frommatrix_trunc", static_cast<void *>(nullptr))), PXM_ERR_INVALID_PTR);
}

TEST_F(MatrixCopy, EqualLayoutsCopyByteForByte) {
    Matrix src = make_matrix("float32", 3, {5, 4});
    // The bytes form arbitrary floats, so the matrices are compared as bytes and not as numbers.
    // Filling the padding as well shows that the block is copied whole, not just its cells.
    for (int32_t i = 0; i < src->info.size; ++i) src->data[i] = static_cast<char>(i * 7);  // padding too
    Matrix dst = make_matrix("float32", 3, {5, 4});
    EXPECT_EQ(frommatrix(dst.get(), src.get()), PXM_ERR_NONE);
    EXPECT_EQ(bytes_of(dst.get()), bytes_of(src.get()));
    // Into itself: nothing changes.
    EXPECT_EQ(frommatrix(src.get(), src.get()), PXM_ERR_NONE);
    // The first copy now serves as the record of what the source held before it was copied into
    // itself.
    EXPECT_EQ(bytes_of(dst.get()), bytes_of(src.get()));
}

TEST_F(MatrixCopy, MissingMatricesOrDataAreRefusedWithTheLocksRestored) {
    pxm_matrix_info hinfo = info_of("char", 1, {4}, PXM_MATRIX_DATA_HANDLE | PXM_MATRIX_DATA_FLAGS_USE);
    Matrix handle(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &hinfo)));
    pxm_matrix_info rinfo = info_of("char", 1, {4}, PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_FLAGS_USE);
    Matrix nodata(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &rinfo)));
    // The handle matrix is the destination here and the source further down, so its lock state is
    // checked in both roles.
    EXPECT_EQ(frommatrix(handle.get(), nodata.get()), PXM_ERR_GENERIC);
    EXPECT_EQ(handle->data, nullptr);
    // sysmem_lockhandle answers the state before the call, so 0 means the handle was already
    // unlocked.
    EXPECT_EQ(sysmem_lockhandle(handle->handle, 0), 0);
    EXPECT_EQ(frommatrix(nodata.get(), handle.get()), PXM_ERR_GENERIC);
    EXPECT_EQ(handle->data, nullptr);
    EXPECT_EQ(frommatrix(handle.get(), nullptr), PXM_ERR_INVALID_PTR);
    // Handle data is locked for the copy and unlocked after it.
    Matrix plain = make_matrix("char", 1, {4});
    fill_row<uint8_t>(plain.get(), {1, 2, 3, 4});
    EXPECT_EQ(frommatrix(handle.get(), plain.get()), PXM_ERR_NONE);
    EXPECT_EQ(handle->data, nullptr);
    // The bytes are read through the handle itself, because the matrix's data pointer is null
    // again after the copy.
    EXPECT_EQ(std::vector<char>(*handle->handle, *handle->handle + 4), (std::vector<char>{1, 2, 3, 4}));
    // Cells of types outside the four are left alone.
    Matrix syms = make_matrix("symbol", 1, {4});
    // The copy reports success although nothing was written, so the result alone doesn't tell that
    // cells were converted.
    EXPECT_EQ(frommatrix(syms.get(), plain.get()), PXM_ERR_NONE);
    EXPECT_EQ(bytes_of(syms.get()), std::vector<unsigned char>(32, 0));
}

// Resampling a matrix into itself reads the source from a copy: in place, a reversal would read
// the cells it had already overwritten.
TEST_F(MatrixCopy, AMatrixResampledIntoItselfReadsTheOriginalCells) {
    Matrix m = make_matrix("char", 1, {10});
    fill_row<uint8_t>(m.get(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    t_pxm_matrix_conv_info rec = record(PXM_MATRIX_CONVERT_SRCDIM);
    rec.srcdimstart[0] = 9;
    rec.srcdimend[0] = 0;
    // Done in place, cell 0 would become 9 first, and cell 9, which needs the old 0, would then
    // read that 9.
    frommatrix(m.get(), m.get(), &rec);
    EXPECT_EQ(row<uint8_t>(m.get()), (std::vector<uint8_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));

    rec.srcdimstart[0] = 0;
    // The range holds five cells for a row of ten, a step of 0.5. The row now reads 9 down to 0,
    // so its first five values, 9 to 5, appear twice each.
    rec.srcdimend[0] = 4;
    frommatrix(m.get(), m.get(), &rec);  // the first half stretched over the row
    EXPECT_EQ(row<uint8_t>(m.get()), (std::vector<uint8_t>{9, 9, 8, 8, 7, 7, 6, 6, 5, 5}));
}

}  // namespace
