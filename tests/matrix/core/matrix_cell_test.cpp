// Single cells of a matrix: "setcell" with its grammar and its six shorthands, both forms of
// "getcell", and "clear_custom".
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/test_atoms.h"
#include "pxm_matrix_util.h"

#include "matrix/core/storage/pxm_matrix_internal.h"

#include "rux_atomarray.h"
#include "rux_sysmem.h"

namespace {

using namespace pxmtest;
using ruxtest::F;
using ruxtest::L;
using ruxtest::S;

class Cells : public Library {};

// A message of the whole-list kind, as a box forwards it: the selector, the count, the atoms.
long gimme(void *m, const char *selector, std::vector<t_atom> atoms) {
    // The symbol is passed twice: once to find the method and once as the selector argument that
    // such a method receives.
    t_symbol *s = gensym(selector);
    return result_of(pxm_object_method(m, s, s, static_cast<long>(atoms.size()), atoms.data()));
}

// Planes are read with the C++ type of the cell and widened to double, so tests of different cell
// types can share one kind of expected list. Type names other than the first three are read as
// float64, so symbol and pointer matrices don't belong here.
std::vector<double> planes_at(pxm_matrix *m, std::initializer_list<int32_t> at) {
    std::vector<double> out;
    const std::string type = m->info.type->name;
    for (int32_t p = 0; p < m->info.planecount; ++p) {
        if (type == "char") out.push_back(get<uint8_t>(m, at, p));
        else if (type == "long") out.push_back(get<int32_t>(m, at, p));
        else if (type == "float32") out.push_back(get<float>(m, at, p));
        else out.push_back(get<double>(m, at, p));
    }
    return out;
}

std::string text_of(const t_atom &a) {
    switch (a.a_type) {
    case A_LONG: return std::to_string(a.a_w.w_long);
    // std::to_string prints six decimals, which is why the expected texts say 0.500000 for 0.5.
    case A_FLOAT: return std::to_string(a.a_w.w_float);
    case A_SYM: return a.a_w.w_sym->name;
    default: return "?";
    }
}

std::string texts(long n, const t_atom *av) {
    std::string out;
    for (long i = 0; i < n; ++i) out += (i ? " " : "") + text_of(av[i]);
    return out;
}

TEST_F(Cells, SetcellWritesOneCellOrOnePlane) {
    struct Case {
        const char *name, *type;
        std::vector<t_atom> atoms;
        long result;
        // A 9 left in these lists means the plane was not written, because the matrix is filled
        // with 9 beforehand.
        std::vector<double> cell11, cell00;  // planes of (1, 1) and of (0, 0) afterwards
    };
    // Values convert to the cell type: 0.5 in a char plane is 127.5, cut to 127; 300 is clamped to
    // 255; -2.7 in a long becomes -2; a symbol counts as 0. After "val", planes without a value
    // become 0 and a fifth value for four planes is dropped. With "plane", one plane is written,
    // or none if no value follows. Coordinates are cut to whole numbers, so 1.9 and 1.2 address
    // (1, 1). In a dimension of 5, index 5 is the first one outside.
    const Case cases[] = {
        {"val", "char", {L(1), L(1), S("val"), F(0.5)}, 0, {127, 0, 0, 0}, {9, 9, 9, 9}},
        {"every plane", "char", {L(1), L(1), S("val"), L(1), L(2), L(3), L(4), L(5)}, 0, {1, 2, 3, 4}, {9, 9, 9, 9}},
        {"plane", "char", {L(0), L(0), S("plane"), L(2), S("val"), L(300)}, 0, {9, 9, 9, 9}, {9, 9, 255, 9}},
        {"plane, list ending after val", "char", {L(0), L(0), S("plane"), L(1), S("val")}, 0, {9, 9, 9, 9}, {9, 9, 9, 9}},
        {"missing coordinates are 0", "long", {S("val"), F(-2.7), L(5)}, 0, {9, 9, 9, 9}, {-2, 5, 0, 0}},
        {"floats as coordinates", "float32", {F(1.9), F(1.2), S("val"), F(0.25)}, 0, {0.25, 0, 0, 0}, {9, 9, 9, 9}},
        {"symbol value", "float64", {L(1), L(1), S("val"), S("x")}, 0, {0, 0, 0, 0}, {9, 9, 9, 9}},
        {"outside dimension 0", "char", {L(5), S("val"), L(1)}, PXM_ERR_OUT_OF_BOUNDS, {9, 9, 9, 9}, {9, 9, 9, 9}},
        {"negative", "char", {L(-1), L(0), S("val"), L(1)}, PXM_ERR_OUT_OF_BOUNDS, {9, 9, 9, 9}, {9, 9, 9, 9}},
        {"a third coordinate past a 2-D matrix", "char", {L(0), L(0), L(1), S("val"), L(1)}, PXM_ERR_OUT_OF_BOUNDS,
         {9, 9, 9, 9}, {9, 9, 9, 9}},
        {"plane index too large", "char", {L(0), L(0), S("plane"), L(4), S("val"), L(1)}, PXM_ERR_OUT_OF_BOUNDS,
         {9, 9, 9, 9}, {9, 9, 9, 9}},
        {"plane without val", "char", {L(0), L(0), S("plane"), L(1), L(7)}, PXM_ERR_OUT_OF_BOUNDS, {9, 9, 9, 9},
         {9, 9, 9, 9}},
        {"neither val nor plane", "char", {L(0), L(0), L(1)}, PXM_ERR_OUT_OF_BOUNDS, {9, 9, 9, 9}, {9, 9, 9, 9}},
        {"no atoms", "char", {}, 0, {9, 9, 9, 9}, {9, 9, 9, 9}},
    };
    for (const Case &c : cases) {
        Matrix m = make_matrix(c.type, 4, {5, 3});
        // Filling with 9 first makes a written 0 differ from a plane left alone.
        gimme(m.get(), "setall", {L(9)});
        EXPECT_EQ(gimme(m.get(), "setcell", c.atoms), c.result) << c.name;
        EXPECT_EQ(planes_at(m.get(), {1, 1}), c.cell11) << c.name;
        EXPECT_EQ(planes_at(m.get(), {0, 0}), c.cell00) << c.name;
    }
    // More than 32 coordinates address nothing.
    Matrix m = make_matrix("char", 1, {2});
    // All 33 coordinates are 0, which is in range, so the refusal comes from their number.
    std::vector<t_atom> many(33, L(0));
    many.push_back(S("val"));
    many.push_back(L(1));
    EXPECT_EQ(gimme(m.get(), "setcell", many), PXM_ERR_OUT_OF_BOUNDS);
    EXPECT_EQ(get<uint8_t>(m.get(), {0}), 0);
}

TEST_F(Cells, ShorthandsRewriteIntoSetcell) {
    struct Case {
        const char *selector;
        std::vector<t_atom> atoms;
        std::initializer_list<int32_t> at;
        std::vector<double> want;
    };
    // The digit in the selector says how many leading atoms are coordinates. "setcell" forms take
    // plane values after them, "setplane" forms a plane index and one value. Planes without a
    // value become 0, so "setcell2d" with 1 2 alone clears the cell, while "setplane2d" without an
    // index leaves it as it was. Coordinates the selector doesn't cover are 0: "setcell1d" with 3
    // writes (3, 0, 0). The coordinate 2.5 is cut to 2.
    const Case cases[] = {
        {"setcell1d", {L(3), L(4), L(5)}, {3, 0, 0}, {4, 5, 0}},
        {"setcell2d", {L(1), L(2)}, {1, 2, 0}, {0, 0, 0}},
        {"setcell2d", {L(1), L(2), L(6)}, {1, 2, 0}, {6, 0, 0}},
        {"setcell3d", {F(2.5), L(1), L(1), L(7), L(8), L(9)}, {2, 1, 1}, {7, 8, 9}},
        {"setplane1d", {L(4), L(2), L(70)}, {4, 0, 0}, {9, 9, 70}},
        {"setplane2d", {L(0), L(1), L(0), L(71)}, {0, 1, 0}, {71, 9, 9}},
        {"setplane3d", {L(1), L(2), L(1), L(1), L(72)}, {1, 2, 1}, {9, 72, 9}},
        {"setplane2d", {L(0), L(1)}, {0, 1, 0}, {9, 9, 9}},  // no plane index: nothing
        {"setcell3d", {L(1), L(1)}, {1, 1, 0}, {9, 9, 9}},   // too few coordinates: nothing
    };
    for (const Case &c : cases) {
        Matrix m = make_matrix("long", 3, {5, 3, 2});
        gimme(m.get(), "setall", {L(9)});
        // Incomplete messages answer 0 too, so the cell itself has to be read to learn whether
        // anything was written.
        EXPECT_EQ(gimme(m.get(), c.selector, c.atoms), 0) << c.selector;
        EXPECT_EQ(planes_at(m.get(), c.at), c.want) << c.selector << " " << texts(static_cast<long>(c.atoms.size()), c.atoms.data());
    }
    // The shorthand answers 0 even when the cell lies outside.
    Matrix m = make_matrix("long", 3, {5, 3, 2});
    // 9 is beyond both 5 and 3, a case that "setcell" itself reports as PXM_ERR_OUT_OF_BOUNDS.
    EXPECT_EQ(gimme(m.get(), "setcell2d", {L(9), L(9), L(1)}), 0);
}

TEST_F(Cells, GetcellAnswersCoordinatesValAndPlanes) {
    Matrix m = make_matrix("float64", 2, {4, 5});
    put<double>(m.get(), {2, 3}, 0, 0.5);
    put<double>(m.get(), {2, 3}, 1, -1.25);
    t_atom in[2] = {L(2), L(3)};
    // The count and the pointer start with values no good answer would leave, so the checks show
    // that the call set both.
    long n = -1;
    t_atom *out = reinterpret_cast<t_atom *>(1);
    ASSERT_EQ(result_of(pxm_object_method(m.get(), gensym("getcell"), 2L, in, &n, &out)), 0);
    // Two coordinates, the word "val" and two planes make five atoms.
    ASSERT_EQ(n, 5);
    EXPECT_EQ(texts(n, out), "2 3 val 0.500000 -1.250000");
    EXPECT_EQ(out[3].a_type, A_FLOAT);
    // The caller owns the atoms of this form and frees them as plain memory, unlike the object the
    // typed form returns.
    sysmem_freeptr(out);

    // The typed form: an atom array of the planes, owned by the caller.
    t_atom rv;
    ASSERT_EQ(object_method_typed(m.get(), gensym("getcell"), 2, in, &rv), 0);
    ASSERT_EQ(rv.a_type, A_OBJ);
    auto *array = reinterpret_cast<t_atomarray *>(rv.a_w.w_obj);
    EXPECT_EQ(object_classname(array), gensym("atomarray"));
    long count = 0;
    t_atom *atoms = nullptr;
    // The atoms belong to the array, so they are read before the array is freed.
    atomarray_getatoms(array, &count, &atoms);
    EXPECT_EQ(texts(count, atoms), "0.500000 -1.250000");
    object_free(array);

    // Outside, no atoms, a null matrix; the typed form answers EROR for anything but a cell.
    t_atom far[2] = {L(4), L(0)};
    // Index 4 is the first outside a dimension of 4. On failure the count and pointer are reset,
    // so there is nothing to free.
    EXPECT_EQ(result_of(pxm_object_method(m.get(), gensym("getcell"), 2L, far, &n, &out)), PXM_ERR_OUT_OF_BOUNDS);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(out, nullptr);
    // No atoms is no error, yet no list comes back: a caller has to test the pointer as well as
    // the result.
    EXPECT_EQ(result_of(pxm_object_method(m.get(), gensym("getcell"), 0L, in, &n, &out)), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(pxm::matrix_getcell(nullptr, 2, in, &n, &out), PXM_ERR_INVALID_PTR);
    EXPECT_NE(object_method_typed(m.get(), gensym("getcell"), 2, far, &rv), 0);
}

TEST_F(Cells, GetcellReadsEveryCellType) {
    struct Case {
        const char *type;
        const char *want;
    };
    // The answer lists a coordinate for each dimension of the matrix, so the single 4 comes back
    // as "4 0". A pointer cell reads as 0 even though a non-null pointer is stored in it.
    const Case cases[] = {
        {"char", "4 0 val 200"},       {"long", "4 0 val -7"},        {"float32", "4 0 val 0.250000"},
        {"symbol", "4 0 val abc"},     {"pointer", "4 0 val 0"},
    };
    for (const Case &c : cases) {
        // A 5 x 1 matrix: one coordinate addresses the cell of row 0.
        Matrix m = make_matrix(c.type, 1, {5, 1});
        const std::string t = c.type;
        if (t == "pointer") {
            // Stored straight into the cell instead of through "setcell"; the matrix's own address
            // serves as a pointer that is surely not null.
            put<void *>(m.get(), {4, 0}, 0, m.get());
        } else {
            t_atom v = t == "symbol" ? S("abc") : t == "float32" ? F(0.25) : t == "long" ? L(-7) : L(200);
            gimme(m.get(), "setcell", {L(4), S("val"), v});
        }
        t_atom at = L(4);
        long n = 0;
        t_atom *out = nullptr;
        ASSERT_EQ(pxm::matrix_getcell(m.get(), 1, &at, &n, &out), 0) << c.type;
        EXPECT_EQ(texts(n, out), c.want) << c.type;
        sysmem_freeptr(out);
    }
}

TEST_F(Cells, ClearCustomRepeatsTheValuesBytesMostSignificantFirst) {
    Matrix m = make_matrix("char", 4, {3, 2});
    // The four bytes of the value go to planes 0 to 3 from the top down: 0x01020304 gives 1, 2, 3,
    // 4 in each cell.
    ASSERT_EQ(result_of(pxm_object_method(m.get(), gensym("clear_custom"), 0x01020304L)), 0);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(planes_at(m.get(), {x, y}), (std::vector<double>{1, 2, 3, 4}));
    // One cell of three planes (no dimensions, three bytes): each takes the first byte.
    pxm_matrix_info info = info_of("char", 3, {});
    Matrix one(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info)));
    ASSERT_EQ(one->info.size, 3);
    ASSERT_EQ(result_of(pxm_object_method(one.get(), gensym("clear_custom"), 0x01020304L)), 0);
    EXPECT_EQ(bytes_of(one.get()), (std::vector<unsigned char>{1, 1, 1}));
    // Reference data without a pointer has nothing to fill.
    pxm_matrix_info ref = info_of("char", 4, {2}, PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_FLAGS_USE);
    Matrix empty(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &ref)));
    EXPECT_EQ(result_of(pxm_object_method(empty.get(), gensym("clear_custom"), 1L)), PXM_ERR_GENERIC);
    // Coordinate 0 lies inside the dimension of 2, so this result also stands for a matrix that
    // has no data.
    EXPECT_EQ(gimme(empty.get(), "setcell", {L(0), S("val"), L(1)}), PXM_ERR_OUT_OF_BOUNDS);
}

// Every cell message gives a handle matrix back in the lock state it found.
TEST_F(Cells, HandleMatricesKeepTheirLockState) {
    // Handle data is reachable through the data pointer while locked; a null pointer after a
    // message therefore means it was unlocked again.
    pxm_matrix_info info = info_of("char", 4, {4, 4}, PXM_MATRIX_DATA_HANDLE | PXM_MATRIX_DATA_FLAGS_USE);
    Matrix m(static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info)));
    EXPECT_EQ(gimme(m.get(), "setcell", {L(1), L(2), S("val"), L(5)}), 0);
    EXPECT_EQ(m->data, nullptr);
    t_atom rv, at[2] = {L(1), L(2)};
    ASSERT_EQ(object_method_typed(m.get(), gensym("getcell"), 2, at, &rv), 0);
    long count = 0;
    t_atom *atoms = nullptr;
    atomarray_getatoms(reinterpret_cast<t_atomarray *>(rv.a_w.w_obj), &count, &atoms);
    // Finding the 5 shows that the write went into the handle's memory and outlived the unlocking.
    EXPECT_EQ(texts(count, atoms), "5 0 0 0");
    object_free(rv.a_w.w_obj);
    EXPECT_EQ(m->data, nullptr);
}

}  // namespace
