// The colour-conversion classes: the output each gives itself, rows converted by the class's row
// kernel across every row and slice, "noalpha", the inputs refused, one-pixel rows, outputs that
// keep a description of their own, and parallel bands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops_test_util.h"

#include "pxm_attr.h"
#include "pxm_colorspace.h"
#include "pxm_mop.h"
#include "pxm_parallel.h"
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_object.h"

namespace {

using namespace pxmtest;
using namespace opstest;
using Bytes = std::vector<uint8_t>;

// Objects made by pxm_object_new go back through pxm_object_free, so a plain delete would be the
// wrong release for them.
struct ObjFree {
    void operator()(void *x) const {
        if (x) pxm_object_free(x);
    }
};
using Obj = std::unique_ptr<void, ObjFree>;

// The caller owns the new object, and the returned handle frees it at the end of its scope.
Obj make(const char *cls) { return Obj(pxm_object_new(gensym(cls))); }

// One class: its input plane count, the kernel that converts its rows, what a step reads and
// writes, and the output's plane count.
struct Case {
    // A class fills two rows of the table when its input plane count or "noalpha" selects another
    // kernel.
    const char *cls;
    int32_t in_planes;
    t_pxm_colorspace_kernel *kernel;
    int32_t in_per_step, out_per_step;  // dimension-0 positions per kernel step, input and output
    int32_t out_planes;
    // Value given to the "noalpha" attribute before the calculation; 0 leaves the attribute as the
    // new object has it.
    long noalpha;
};

// Steps turn widths into widths. A UYVY cell holds two pixels, so converting from it reads 1
// position and writes 2, and converting to it reads 2 and writes 1. An input 10 wide becomes 20
// wide through pxm_uyvy2argb and 5 wide through pxm_argb2uyvy.
const Case kCases[] = {
    {"pxm_uyvy2argb", 4, pxm_uyvy2argb_vector_char, 1, 2, 4, 0},
    {"pxm_uyvy2argb", 4, pxm_uyvy2rgb_vector_char, 1, 2, 3, 1},
    {"pxm_argb2uyvy", 4, pxm_argb2uyvy_vector_char, 2, 1, 4, 0},
    {"pxm_argb2uyvy", 3, pxm_rgb2uyvy_vector_char, 2, 1, 4, 0},
    {"pxm_uyvy2ayuv", 4, pxm_uyvy2ayuv_vector_char, 1, 2, 4, 0},
    {"pxm_uyvy2ayuv", 4, pxm_uyvy2yuv_vector_char, 1, 2, 3, 1},
    {"pxm_ayuv2uyvy", 4, pxm_ayuv2uyvy_vector_char, 2, 1, 4, 0},
    {"pxm_ayuv2uyvy", 3, pxm_yuv2uyvy_vector_char, 2, 1, 4, 0},
    {"pxm_argb2ayuv", 4, pxm_argb2ayuv_vector_char, 1, 1, 4, 0},
    {"pxm_ayuv2argb", 4, pxm_ayuv2argb_vector_char, 1, 1, 4, 0},
    {"pxm_uyvy2luma", 4, pxm_uyvy2luma_vector_char, 1, 2, 1, 0},
    {"pxm_luma2uyvy", 1, pxm_luma2uyvy_vector_char, 2, 1, 4, 0},
    {"pxm_ayuv2luma", 4, pxm_ayuv2luma_vector_char, 1, 1, 1, 0},
    {"pxm_luma2ayuv", 1, pxm_luma2ayuv_vector_char, 1, 1, 4, 0},
};

// googletest wants unique names made of letters, digits and underscores. Adding 4 skips the "pxm_"
// prefix, and the plane counts separate rows of the same class: uyvy2argb_in4_out4 and
// uyvy2argb_in4_out3.
std::string case_name(const ::testing::TestParamInfo<Case> &i) {
    return std::string(i.param.cls + 4) + "_in" + std::to_string(i.param.in_planes) + "_out" +
           std::to_string(i.param.out_planes);
}

Obj make_converter(const Case &c) {
    Obj x = make(c.cls);
    if (c.noalpha) pxm_attr_setlong(x.get(), gensym("noalpha"), c.noalpha);
    return x;
}

// Hashes the seed, the coordinates and the plane, so a seed gives the same contents on every run
// and a failure can be repeated. The unsigned products wrap by design.
void fill_random(pxm_matrix *m, unsigned seed) {
    fill(m, [seed](const std::vector<int32_t> &at, int32_t p) {
        unsigned h = seed * 2654435761u;
        for (int32_t v : at) h = (h ^ static_cast<unsigned>(v)) * 2246822519u;
        h = (h ^ static_cast<unsigned>(p)) * 3266489917u;
        // The top 8 bits give 0 to 255, the whole range of a char cell.
        return static_cast<double>(h >> 24);
    });
}

// The bytes of one row of the input, as the kernel sees them: cells of row `at` (dimension 0 left
// at 0) up to `steps` kernel steps.
Bytes row_bytes(pxm_matrix *m, std::vector<int32_t> at, int32_t positions) {
    // The coordinates were taken by value, so resetting dimension 0 leaves the caller's vector as
    // it was.
    at[0] = 0;
    const auto *p = reinterpret_cast<const uint8_t *>(cell(m, at, 0));
    // One straight copy is enough because the planes of a char cell, and the cells along dimension
    // 0, lie next to each other. Rows may be further apart, which is why callers ask for one row
    // at a time.
    return Bytes(p, p + static_cast<size_t>(positions) * m->info.planecount);
}

class ColourClass : public Library, public ::testing::WithParamInterface<Case> {};

// The expected bytes come from calling the kernel directly on each input row, so this checks
// shaping, row addressing and the choice of kernel, not the colour arithmetic itself.
TEST_P(ColourClass, ShapesTheOutputAndConvertsEveryRowWithItsKernel) {
    const Case &c = GetParam();
    // The odd widths 5 and 7 leave a pixel over for kernels that read two at a time. The three
    // shapes also cover rows, slices and a matrix with a single dimension.
    for (const std::vector<int32_t> &dims : {std::vector<int32_t>{10, 3}, std::vector<int32_t>{5, 4, 2},
                                             std::vector<int32_t>{7}}) {
        Matrix in = matrix_of("char", c.in_planes, dims);
        // Starts with one plane and one cell, so the shape checked below can only come from the
        // class.
        Matrix out = make_matrix("char", 1, {1, 1});
        fill_random(in.get(), 7);
        Obj x = make_converter(c);
        ASSERT_EQ(calc(x.get(), in.get(), out.get()), 0) << c.cls;

        // Integer division drops an incomplete step: 7 pixels into pxm_argb2uyvy make 3 steps and
        // 3 output cells, and the last pixel is not converted.
        const int32_t steps = dims[0] / c.in_per_step;
        ASSERT_EQ(out->info.dimcount, static_cast<int32_t>(dims.size()));
        EXPECT_EQ(out->info.dim[0], steps * c.out_per_step) << c.cls << " width " << dims[0];
        for (size_t d = 1; d < dims.size(); ++d) EXPECT_EQ(out->info.dim[d], dims[d]);
        EXPECT_EQ(out->info.planecount, c.out_planes);
        each_cell(out->info, [&](const std::vector<int32_t> &at) {
            // Cells are visited one by one, but a comparison covers a whole row, so only the visit
            // at position 0 does any work.
            if (at[0] != 0) return;
            const Bytes src = row_bytes(in.get(), at, steps * c.in_per_step);
            Bytes want(static_cast<size_t>(steps * c.out_per_step * c.out_planes));
            c.kernel(steps, src.data(), want.data());
            EXPECT_EQ(row_bytes(out.get(), at, steps * c.out_per_step), want) << c.cls << " row " << at.size();
        });
    }
}

// Converts the same input twice with the same object, under two parallel settings, and compares
// all output bytes. 37 is prime, so those rows cannot be shared out evenly among a few bands, and
// the third dimension adds a second slice.
TEST_P(ColourClass, ParallelBandsGiveTheSingleThreadedBytes) {
    const Case &c = GetParam();
    Matrix in = make_matrix("char", c.in_planes, {64, 37, 2}), out = make_matrix("char", 1, {1, 1});
    fill_random(in.get(), 11);
    Obj x = make_converter(c);
    Bytes single, split;
    {
        // Each settings object lives in its own block, so the first is gone before the second is
        // made.
        ParallelSettings ps(0, 1, 10000);
        ASSERT_EQ(calc(x.get(), in.get(), out.get()), 0);
        single = cells_of(out.get());
    }
    {
        ParallelSettings ps(1, 4, 1);
        // Without this, a row that no band wrote would still hold the bytes of the first run, and
        // the comparison would pass.
        msg(out.get(), "clear");
        ASSERT_EQ(calc(x.get(), in.get(), out.get()), 0);
        split = cells_of(out.get());
    }
    EXPECT_EQ(single, split);
}

// Type and plane refusals have separate error codes. The plane half also fixes the order of work:
// the output gets its new dimensions before the plane count is refused.
TEST_P(ColourClass, RefusesOtherCellTypesAndPlaneCountsAfterShapingTheOutput) {
    const Case &c = GetParam();
    Obj x = make_converter(c);
    for (const char *type : {"long", "float32", "float64"}) {
        Matrix in = make_matrix(type, c.in_planes, {6, 2}), out = make_matrix("char", 4, {6, 2});
        EXPECT_EQ(calc(x.get(), in.get(), out.get()), PXM_ERR_MISMATCH_TYPE) << c.cls << " " << type;
    }
    // These two classes choose between two kernels by the input's plane count, so both 3 and 4 are
    // valid for them, whichever of the two the current table row names.
    const bool takes_three = std::string(c.cls) == "pxm_ayuv2uyvy" || std::string(c.cls) == "pxm_argb2uyvy";
    for (int32_t planes : {1, 2, 3, 4, 5}) {
        if (planes == c.in_planes || (takes_three && (planes == 3 || planes == 4))) continue;
        // The output starts at 1 by 1, so the width checked below proves that shaping took place.
        Matrix in = make_matrix("char", planes, {6, 2}), out = make_matrix("char", 2, {1, 1});
        fill_random(in.get(), 3);
        EXPECT_EQ(calc(x.get(), in.get(), out.get()), PXM_ERR_MISMATCH_PLANE) << c.cls << " " << planes << " planes";
        // Evaluated left to right: 6 / 2 * 1 gives 3 for a class that packs pixel pairs, and 6 / 1
        // * 2 gives 12 for one that unpacks them.
        EXPECT_EQ(out->info.dim[0], 6 / c.in_per_step * c.out_per_step) << "the output is shaped first";
        // The input was filled with nonzero data, so an output of nothing but zeros shows that no
        // kernel ran on it.
        EXPECT_EQ(bytes_of(out.get()), Bytes(static_cast<size_t>(out->info.size), 0)) << "and not written";
    }
}

// Runs the three parameterised tests over the 14 rows of the table, 42 tests in all.
INSTANTIATE_TEST_SUITE_P(ColourClass, ColourClass, ::testing::ValuesIn(kCases), case_name);

class Colour : public Library {};

// Checks literal bytes, unlike the table tests, which take the kernel as their reference. Two
// cells become four pixels, alpha first. Both luma bytes of the second cell are 81, yet its pixels
// differ (153, 54, 0 and 232, 33, 0), so repeating one pixel would fail. The matrices are passed
// inside lists here, while other tests pass them bare.
TEST_F(Colour, UyvyRowBecomesTheKnownArgbPixels) {
    Matrix in = make_matrix("char", 4, {2, 1}), out = make_matrix("char", 4, {1, 1});
    const uint8_t row[] = {128, 235, 128, 235, 16, 81, 240, 81};
    std::memcpy(in->data, row, sizeof row);
    Obj x = make("pxm_uyvy2argb");
    List ins = list_of({in.get()}), outs = list_of({out.get()});
    ASSERT_EQ(calc(x.get(), ins.get(), outs.get()), 0);
    const Bytes want = {255, 253, 253, 253, 255, 253, 253, 253, 255, 153, 54, 0, 255, 232, 33, 0};
    EXPECT_EQ(cells_of(out.get()), want);
}

// One object and one output serve both settings, so the output has to go from 4 planes to 3 and
// back to 4 as the attribute changes between calculations.
TEST_F(Colour, NoalphaChoosesThreePlanesOrFourWithOpaqueAlpha) {
    for (const char *cls : {"pxm_uyvy2argb", "pxm_uyvy2ayuv"}) {
        Obj x = make(cls);
        EXPECT_EQ(pxm_attr_getlong(x.get(), gensym("noalpha")), 0);
        Matrix in = make_matrix("char", 4, {3, 2}), out = make_matrix("char", 4, {1, 1});
        fill_random(in.get(), 5);
        ASSERT_EQ(pxm_attr_setlong(x.get(), gensym("noalpha"), 1), 0);
        EXPECT_EQ(pxm_attr_getlong(x.get(), gensym("noalpha")), 1);
        ASSERT_EQ(calc(x.get(), in.get(), out.get()), 0);
        EXPECT_EQ(out->info.planecount, 3) << cls;
        pxm_attr_setlong(x.get(), gensym("noalpha"), 0);
        ASSERT_EQ(calc(x.get(), in.get(), out.get()), 0);
        EXPECT_EQ(out->info.planecount, 4) << cls;
        // Alpha is plane 0. Both sides are compared as char, so the result does not depend on
        // whether char is signed.
        each_cell(out->info, [&](const std::vector<int32_t> &at) { EXPECT_EQ(*cell(out.get(), at, 0), char(255)); });
    }
}

// A width of 1 is the exception to the step rule: 1 / 2 would give no cells, but these classes
// make one. The kernel reads two pixels per step, so the reference comes from the pixel placed
// twice in a row.
TEST_F(Colour, AOnePixelRowMakesACellOfThatPixelTwice) {
    struct One {
        const char *cls;
        int32_t planes;
        t_pxm_colorspace_kernel *kernel;
    };
    for (const One &o : {One{"pxm_argb2uyvy", 4, pxm_argb2uyvy_vector_char}, One{"pxm_argb2uyvy", 3, pxm_rgb2uyvy_vector_char},
                         One{"pxm_ayuv2uyvy", 4, pxm_ayuv2uyvy_vector_char}, One{"pxm_luma2uyvy", 1, pxm_luma2uyvy_vector_char}}) {
        // Three rows with different contents show that the doubling is done for each row and not
        // just for the first.
        Matrix in = make_matrix("char", o.planes, {1, 3}), out = make_matrix("char", 4, {1, 1});
        fill_random(in.get(), 9);
        Obj x = make(o.cls);
        ASSERT_EQ(calc(x.get(), in.get(), out.get()), 0) << o.cls;
        ASSERT_EQ(out->info.dim[0], 1);
        for (int32_t y = 0; y < 3; ++y) {
            Bytes pair = row_bytes(in.get(), {0, y}, 1);
            pair.insert(pair.end(), pair.begin(), pair.end());
            Bytes want(4);
            o.kernel(1, pair.data(), want.data());
            EXPECT_EQ(row_bytes(out.get(), {0, y}, 1), want) << o.cls << " " << o.planes << " planes, row " << y;
        }
    }
}

TEST_F(Colour, MissingMatricesAndDataAreRefused) {
    Obj x = make("pxm_ayuv2argb");
    Matrix in = make_matrix("char", 4, {4, 4}), out = make_matrix("char", 4, {4, 4});
    List empty = list_of({});
    EXPECT_EQ(calc(x.get(), empty.get(), out.get()), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(calc(x.get(), in.get(), empty.get()), PXM_ERR_INVALID_PTR);
    // This comes last because the input has no data from here on. A matrix without data is a
    // different refusal from a missing matrix.
    msg(in.get(), "freedata");
    EXPECT_EQ(calc(x.get(), in.get(), out.get()), PXM_ERR_GENERIC);
}

TEST_F(Colour, MatrixCalcIsNotAMessage) {
    Matrix in = make_matrix("char", 4, {4, 4}), out = make_matrix("char", 1, {2, 2});
    Obj x = make("pxm_ayuv2luma");
    t_atom args[2];
    atom_setobj(&args[0], in.get());
    atom_setobj(&args[1], out.get());
    // Had the message reached the calculation, the 4 by 4 input would have made the output 4 wide;
    // a width of 2 shows that it did not.
    object_method_typed(x.get(), gensym("matrix_calc"), 2, args, nullptr);
    EXPECT_EQ(out->info.dim[0], 2) << "the output was not shaped";
}

// What each class declares to the patcher-side wrapper: char only, the plane counts, and an
// output that takes neither the input's dimensions nor, where its plane count is fixed apart
// from the input's, its plane count.
TEST_F(Colour, DeclaresOneCharInputAndOutputWithTheirPlaneCounts) {
    struct Declared {
        const char *cls;
        int32_t in_min, in_max, out_min, out_max;
        // 1 when the output's plane count is declared to follow the input's, 0 when it is not.
        char planelink;
    };
    // These are the declared ranges, not what the calculation accepts: pxm_uyvy2luma declares one
    // input plane but is run on four in kCases. Change the two independently.
    const Declared table[] = {
        {"pxm_uyvy2luma", 1, 1, 1, 1, 0}, {"pxm_uyvy2ayuv", 1, 32, 3, 4, 1}, {"pxm_uyvy2argb", 1, 32, 3, 4, 1},
        {"pxm_luma2uyvy", 1, 32, 4, 4, 0}, {"pxm_luma2ayuv", 1, 32, 4, 4, 0}, {"pxm_ayuv2uyvy", 4, 4, 4, 4, 1},
        {"pxm_ayuv2luma", 1, 1, 1, 1, 0}, {"pxm_ayuv2argb", 4, 4, 4, 4, 1}, {"pxm_argb2uyvy", 4, 4, 4, 4, 1},
        {"pxm_argb2ayuv", 4, 4, 4, 4, 1},
    };
    for (const Declared &d : table) {
        t_class *c = pxm_class_findbyname(gensym(d.cls));
        ASSERT_NE(c, nullptr) << d.cls;
        auto *mop = static_cast<pxm_mop *>(pxm_class_adornment_get(c, gensym("pxm_mop")));
        ASSERT_NE(mop, nullptr) << d.cls;
        EXPECT_EQ(mop->inputcount, 1);
        EXPECT_EQ(mop->outputcount, 1);
        // Indexes count from 1 here, so 1L asks for the first and only input.
        auto *in = static_cast<pxm_mop_io *>(pxm_object_method(mop, gensym("getinput"), 1L));
        auto *out = static_cast<pxm_mop_io *>(pxm_object_method(mop, gensym("getoutput"), 1L));
        ASSERT_TRUE(in && out) << d.cls;
        for (pxm_mop_io *io : {in, out}) {
            ASSERT_EQ(io->typescount, 1) << d.cls;
            // Comparing pointers is enough, as gensym returns the same symbol for the same name.
            EXPECT_EQ(io->types[0], gensym("char")) << d.cls;
        }
        EXPECT_EQ(in->minplanecount, d.in_min) << d.cls;
        EXPECT_EQ(in->maxplanecount, d.in_max) << d.cls;
        EXPECT_EQ(out->minplanecount, d.out_min) << d.cls;
        EXPECT_EQ(out->maxplanecount, d.out_max) << d.cls;
        EXPECT_EQ(out->dimlink, 0) << d.cls;
        EXPECT_EQ(out->planelink, d.planelink) << d.cls;
    }
}

// Handle matrices show their lock state: data only while locked.
TEST_F(Colour, EveryPathGivesBackBothLockStates) {
    const int32_t handle = PXM_MATRIX_DATA_HANDLE | PXM_MATRIX_DATA_FLAGS_USE;
    struct Path {
        const char *type;
        int32_t planes;
        long result;
    };
    Obj x = make("pxm_argb2ayuv");
    for (const Path &p : {Path{"char", 4, 0}, Path{"char", 3, PXM_ERR_MISMATCH_PLANE}, Path{"long", 4, PXM_ERR_MISMATCH_TYPE}}) {
        for (bool locked_before : {false, true}) {
            Matrix in = make_matrix(p.type, p.planes, {4, 3}, handle), out = make_matrix("char", 4, {2, 2}, handle);
            if (locked_before) {
                msg(in.get(), "lock", 1L);
                msg(out.get(), "lock", 1L);
            }
            EXPECT_EQ(calc(x.get(), in.get(), out.get()), p.result) << p.type << " " << p.planes;
            // Data must be visible afterwards exactly when it was visible before, for the input
            // here and the output below.
            EXPECT_EQ(in->data != nullptr, locked_before) << p.type << " " << p.planes;
            EXPECT_EQ(out->data != nullptr, locked_before) << p.type << " " << p.planes;
            if (locked_before) {
                // Undoes the lock taken by the test itself, before the matrices are freed.
                msg(in.get(), "lock", 0L);
                msg(out.get(), "lock", 0L);
            }
        }
    }
}

// An output that answers the matrix messages but keeps its own description, as a matrix over
// data it does not own would: the conversion stays inside it.
struct t_fixed {
    // The object header has to be the first member, because the object system treats a pointer to
    // the struct as a t_object.
    t_object ob;
    // Borrowed: the class has no free method, so the test that made the matrix still owns it.
    pxm_matrix *m;
};

// Answers as a list of one, so the object can be passed directly as the outputs argument.
void *fixed_getindex(t_fixed *x, intptr_t i) { return i == 0 ? x : nullptr; }
void *fixed_lock(t_fixed *x, intptr_t state) { return pxm_object_method(x->m, gensym("lock"), state); }
void *fixed_getinfo(t_fixed *x, void *info) { return pxm_object_method(x->m, gensym("getinfo"), info); }
void *fixed_getdata(t_fixed *x, void *data) { return pxm_object_method(x->m, gensym("getdata"), data); }
// Drops the requested description without reporting it, so a caller learns the real shape only by
// asking getinfo again.
void *fixed_setinfo(t_fixed *, void *) { return nullptr; }

t_class *fixed_class() {
    // The static is initialised on the first call only, so the class is registered once however
    // many outputs are made.
    static t_class *c = [] {
        t_class *k = class_new("test_fixed_output", nullptr, nullptr, sizeof(t_fixed), nullptr, 0L, 0);
        class_addmethod(k, reinterpret_cast<t_method>(fixed_getindex), "getindex", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(fixed_lock), "lock", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(fixed_getinfo), "getinfo", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(fixed_getdata), "getdata", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(fixed_setinfo), "setinfo", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The step count has to be the smaller of what the input offers and what the output can hold, and
// likewise for the rows.
TEST_F(Colour, AnOutputThatKeepsItsDescriptionIsConvertedOnlyWhereItOverlaps) {
    struct Fixed {
        const char *cls;
        int32_t in_planes, in_w, in_h;
        int32_t out_planes, out_w, out_h;
        long result;
        int32_t written_w, written_h;  // output cells written
    };
    // In the first case 8 cells could give 16 pixels, but 5 positions hold only 2 whole pairs, so
    // 4 are written and the fifth stays. In the second, 20 pixels give 10 cells although 16 would
    // fit. In the last, the output keeps four planes where luma needs one, so nothing is written.
    for (const Fixed &f : {Fixed{"pxm_uyvy2argb", 4, 8, 6, 4, 5, 9, 0, 4, 6},   // narrower output: whole pixel pairs
                           Fixed{"pxm_argb2uyvy", 4, 20, 3, 4, 16, 2, 0, 10, 2}, // wider output: the input's cells
                           Fixed{"pxm_ayuv2argb", 4, 3, 3, 4, 8, 8, 0, 3, 3},
                           Fixed{"pxm_ayuv2luma", 4, 6, 2, 4, 6, 2, PXM_ERR_MISMATCH_PLANE, 0, 0}}) {
        Matrix in = make_matrix("char", f.in_planes, {f.in_w, f.in_h});
        Matrix backing = make_matrix("char", f.out_planes, {f.out_w, f.out_h}, PXM_MATRIX_DATA_PACK_TIGHT);
        fill_random(in.get(), 21);
        // A marker byte in every position lets the loop below spot writes outside the expected
        // area.
        std::memset(backing->data, 0xEE, static_cast<size_t>(backing->info.size));
        auto *out = static_cast<t_fixed *>(object_alloc(fixed_class()));
        out->m = backing.get();
        Obj x = make(f.cls);
        EXPECT_EQ(calc(x.get(), in.get(), out), f.result) << f.cls;
        each_cell(backing->info, [&](const std::vector<int32_t> &at) {
            const bool written = at[0] < f.written_w && at[1] < f.written_h;
            // Looks at the first and the last plane of the cell. The result is asserted only
            // outside the written area, since a converted byte may have any value.
            const bool untouched = *reinterpret_cast<uint8_t *>(cell(backing.get(), at, 0)) == 0xEE &&
                                   *reinterpret_cast<uint8_t *>(cell(backing.get(), at, 3)) == 0xEE;
            if (!written) {
                EXPECT_TRUE(untouched) << f.cls << " at " << at[0] << "," << at[1];
            }
        });
        // Frees the wrapper only; the backing matrix is released by its own handle when the
        // iteration ends.
        object_free(out);
    }
}

}  // namespace
