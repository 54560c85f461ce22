// Geometry chunks made as grids and copied as whole chains, with every part of a failed copy
// freed.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/pxm_test_util.h"
#include "matrix/gl/mesh/pxm_gl_geometry_alloc.h"
#include "pxm_attr.h"
#include "pxm_gl_ob3d.h"
#include "pxm_library.h"
#include "pxm_matrix.h"
#include "rux_symbol.h"

namespace {

class GlChunk : public pxmtest::Library {
protected:
    // Clears a failure that a test left armed, for example when it ended at a failed ASSERT before
    // its own reset.
    void TearDown() override { pxm::gl::geometry_alloc_fail(0, 0); }
};

std::vector<long> dims_of(void *m) {
    t_atom_long d[4] = {0, 0, 0, 0};
    // The call returns how many dimensions it wrote, at most the 4 asked for, so the vector gets
    // just those and not the unused zeros.
    const long n = pxm_attr_getlong_array(m, gensym("dim"), 4, d);
    return std::vector<long>(d, d + n);
}

// The cells of a matrix, padding left out.
std::vector<char> cells_of(void *m) {
    auto *x = static_cast<pxm_matrix *>(m);
    // The bytes are compared raw, so any bit pattern counts, including ones that are not equal to
    // themselves as floats.
    return std::vector<char>(x->data, x->data + x->info.size);
}

// A chain of three: a grid without indices, a triangle list with indices, a bare record.
t_pxm_glchunk *chain() {
    t_pxm_glchunk *c = pxm_glchunk_grid_new(gensym("tri_grid"), 12, 4, 3);
    // The records carry different flags, 2 here and 9 on the second, so a copy that used one
    // record's flags for the whole chain would be noticed.
    c->flags = 2;
    auto *v = static_cast<pxm_matrix *>(c->vertex_matrix);
    // The products wrap when cut to a char; only a pattern that varies from byte to byte is
    // needed, not meaningful coordinates.
    for (int32_t i = 0; i < v->info.size; ++i) v->data[i] = static_cast<char>(i * 7);
    c->next = pxm_glchunk_new(gensym("triangles"), 3, 6, 6);
    c->next->flags = 1 | 8;
    auto *ix = static_cast<pxm_matrix *>(c->next->index_matrix);
    // The indices run down from 5 to 0, so neither an empty matrix nor one numbered upwards could
    // pass for a copy.
    for (int32_t i = 0; i < 6; ++i) reinterpret_cast<int32_t *>(ix->data)[i] = 5 - i;
    // A name is set so that the copy has something to drop; the copy must come out with the empty
    // name.
    c->next->vertex_matrix_name = gensym("gl5_named_vertices");
    // An index count of 0 leaves the record without an index matrix, the same case as the grid at
    // the head.
    c->next->next = pxm_glchunk_new(gensym("points"), 2, 1, 0);
    return c;
}

TEST_F(GlChunk, AGridChunkHasATwoDimensionalVertexMatrixAndNoIndices) {
    t_pxm_glchunk *c = pxm_glchunk_grid_new(gensym("quad_grid"), 12, 20, 10);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->primitive, gensym("quad_grid"));
    EXPECT_EQ(dims_of(c->vertex_matrix), (std::vector<long>{20, 10}));
    EXPECT_EQ(pxm_attr_getlong(c->vertex_matrix, gensym("planecount")), 12);
    EXPECT_EQ(pxm_attr_getsym(c->vertex_matrix, gensym("type")), _pxm_sym_float32);
    EXPECT_EQ(c->index_matrix, nullptr);
    EXPECT_EQ(c->vertex_matrix_name, _pxm_sym_nothing);
    EXPECT_EQ(c->flags, 0);
    EXPECT_EQ(c->next, nullptr);
    pxm_glchunk_delete(c);
    // With its first allocation failing, the call must give null and not a chunk with parts
    // missing.
    pxm::gl::geometry_alloc_fail(0, 1);
    EXPECT_EQ(pxm_glchunk_grid_new(gensym("quad_grid"), 3, 2, 2), nullptr);
}

TEST_F(GlChunk, ACopiedChainHasEqualMatricesFlagsAndPrimitivesAndNoNames) {
    t_pxm_glchunk *source = chain();
    t_pxm_glchunk *copy = nullptr;
    ASSERT_EQ(pxm_glchunk_copy(&copy, source), PXM_ERR_NONE);
    int n = 0;
    // The loop goes on while either chain has a record, so a copy that is too short or too long
    // reaches the ASSERT below, which also keeps the step to the next record from reading through
    // null.
    for (t_pxm_glchunk *a = source, *b = copy; a || b; a = a->next, b = b->next, ++n) {
        ASSERT_TRUE(a && b) << "chunk " << n;
        EXPECT_EQ(b->primitive, a->primitive);
        EXPECT_EQ(b->flags, a->flags);
        EXPECT_EQ(b->vertex_matrix_name, _pxm_sym_nothing);
        EXPECT_EQ(b->index_matrix_name, _pxm_sym_nothing);
        // The matrices must be separate objects, since both chains are deleted below and each
        // deletes its own.
        EXPECT_NE(b->vertex_matrix, a->vertex_matrix);
        EXPECT_EQ(dims_of(b->vertex_matrix), dims_of(a->vertex_matrix));
        EXPECT_EQ(cells_of(b->vertex_matrix), cells_of(a->vertex_matrix));
        ASSERT_EQ(b->index_matrix != nullptr, a->index_matrix != nullptr);
        if (a->index_matrix) {
            EXPECT_EQ(cells_of(b->index_matrix), cells_of(a->index_matrix));
        }
    }
    EXPECT_EQ(n, 3);
    pxm_glchunk_delete(copy);
    pxm_glchunk_delete(source);
    // Nothing to copy gives nothing.
    copy = source;
    // The result pointer is non-null before the call, so the null checked next must have been
    // stored by it.
    EXPECT_EQ(pxm_glchunk_copy(&copy, nullptr), PXM_ERR_NONE);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(pxm_glchunk_copy(nullptr, nullptr), PXM_ERR_INVALID_PTR);
}

TEST_F(GlChunk, ACopyThatCannotBeMadeWholeIsRefusedAndFreed) {
    t_pxm_glchunk *source = chain();
    // The first record, then the second and third of the chain.
    for (int skip : {0, 1, 2}) {
        // Starting from a non-null pointer shows that a refused copy clears the result and does
        // not just leave it alone.
        t_pxm_glchunk *copy = source;
        // The skip count picks the record that fails: with 2, the first two records are already
        // copied when the third cannot be made, and both have to be given up.
        pxm::gl::geometry_alloc_fail(skip, 1);
        EXPECT_EQ(pxm_glchunk_copy(&copy, source), PXM_ERR_OUT_OF_MEM) << skip;
        EXPECT_EQ(copy, nullptr);
    }
    pxm::gl::geometry_alloc_fail(0, 0);
    // The source went through three refused copies and must still be whole, so it is deleted once
    // here, after the failures are switched off.
    pxm_glchunk_delete(source);
}

}  // namespace
