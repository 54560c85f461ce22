// The mesh's matrix input (roles, adapted copies, the combined form), its walk into the caches by
// draw mode, its attributes and messages, and the normals, tangents and colours it generates.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh_fixture.h"
#include "pxm_attr.h"
#include "pxm_library.h"

namespace {

using gltest::MeshTest;

// Gives the tests shorthand for looking up a role's cache on x_, building a grid of positions, and
// running the walk that fills the caches.
class Mesh : public MeshTest {
protected:
    t_pxm_gl_cache *cache(int32_t role) { return x_->caches[role]; }
    // A 3-plane float32 grid, x along columns and y along rows, z from `z`.
    t_symbol *grid(int32_t w, int32_t h, const char *type = "float32",
                   std::function<double(int32_t, int32_t)> z = [](int32_t, int32_t) { return 0.0; }) {
        // Positions repeat the cell's indices, so a cache element tells which cell it came from:
        // row 2, column 1 gives (1, 2, z).
        return matrix(type, 3, {w, h}, [z](int32_t p, int32_t i, int32_t j) { return p == 0 ? j : (p == 1 ? i : z(i, j)); });
    }
    // A matrix message only marks the mesh for rebuilding. This runs the walk at once and returns
    // its error code, so the caches can be checked without drawing a frame.
    long rebuild() { return static_cast<long>(reinterpret_cast<intptr_t>(pxm_object_method(x_, gensym("rebuild")))); }
};

// Expected in each component of a generated vector that has no direction, such as the normal of
// three collinear points.
constexpr double kEps = 2.220446e-16;

void expect_near(const std::vector<double> &got, const std::vector<double> &want, double tolerance = 1e-6) {
    // A failed size check returns from this helper alone, before the loop could index past the
    // shorter vector; the calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

TEST_F(Mesh, DrawModesLayTheCellsOutInRuns) {
    // The grid modes join neighbouring rows: 10 x 10 cells give 10 - 1 = 9 strips of 2 * 10 = 20
    // vertices. The other modes take each row as a run, so a fan over 4 x 3 cells has 3 runs of 4.
    // A single column is the exception: 1 x 100 cells make one run of 100, not 100 runs of one
    // vertex. An unknown mode name falls back to lines.
    const struct {
        const char *mode;
        int32_t w, h, strips, length, primitive;
    } cases[] = {
        {"tri_grid", 10, 10, 9, 20, GL_TRIANGLE_STRIP}, {"quad_grid", 10, 10, 9, 20, GL_QUAD_STRIP},
        {"triangles", 10, 10, 10, 10, GL_TRIANGLES},    {"lines", 1, 100, 1, 100, GL_LINES},
        {"points", 100, 1, 1, 100, GL_POINTS},          {"tri_fan", 4, 3, 3, 4, GL_TRIANGLE_FAN},
        {"triangles_adjacency", 6, 2, 2, 6, 12},        {"no_such_mode", 3, 2, 2, 3, GL_LINES},
    };
    for (const auto &k : cases) {
        pxm_attr_setsym(x_, gensym("draw_mode"), gensym(k.mode));
        ASSERT_EQ(send(x_, "vertex_matrix", grid(k.w, k.h)), PXM_ERR_NONE);
        ASSERT_EQ(rebuild(), PXM_ERR_NONE) << k.mode;
        const t_pxm_gl_cache *v = cache(PXM_GL_MESH_VERTEX);
        EXPECT_EQ(v->strip_count, k.strips) << k.mode;
        EXPECT_EQ(v->strip_length, k.length) << k.mode;
        EXPECT_EQ(v->count, k.strips * k.length) << k.mode;
        EXPECT_EQ(v->primitive, k.primitive) << k.mode;
        // The mesh holds the primitive as well as the cache does, and the two have to agree after
        // a rebuild.
        EXPECT_EQ(x_->primitive, k.primitive) << k.mode;
    }
}

TEST_F(Mesh, AGridStripTakesEachColumnOfTwoRowsInTurn) {
    ASSERT_EQ(send(x_, "vertex_matrix", grid(3, 3)), PXM_ERR_NONE);
    ASSERT_EQ(rebuild(), PXM_ERR_NONE);
    const t_pxm_gl_cache *v = cache(PXM_GL_MESH_VERTEX);
    std::vector<std::vector<double>> got;
    for (int64_t e = 0; e < v->count; ++e) got.push_back(gltest::MeshTest::element(v, e));
    // Each strip alternates between its upper and lower row, column by column, so three columns
    // give six vertices. The second strip starts again at column 0 with row 1 on top. The middle
    // row is therefore stored twice, and 9 cells become 12 elements.
    const std::vector<std::vector<double>> want = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0},
                                                   {0, 1, 0}, {0, 2, 0}, {1, 1, 0}, {1, 2, 0}, {2, 1, 0}, {2, 2, 0}};
    EXPECT_EQ(got, want);
}

TEST_F(Mesh, ACombinedMatrixFillsTheRolesFromItsPlanes) {
    // Each value encodes its origin: plane 5 of the cell in row 0, column 1 holds 5 * 100 + 0 * 10
    // + 1 = 501. A role filled from the wrong plane or cell would show in the digits.
    ASSERT_EQ(send(x_, "vertex_matrix", matrix("float32", 12, {4, 3}, [](int32_t p, int32_t i, int32_t j) {
                                           return p * 100 + i * 10 + j;
                                       })),
              PXM_ERR_NONE);
    ASSERT_EQ(rebuild(), PXM_ERR_NONE);
    // The planes are shared out in order: 0 to 2 position, 3 and 4 texture coordinate, 5 to 7
    // normal, 8 to 11 colour.
    const struct {
        int32_t role, components, first;
    } roles[] = {{PXM_GL_MESH_VERTEX, 3, 0}, {PXM_GL_MESH_TEXCOORD, 2, 3}, {PXM_GL_MESH_NORMAL, 3, 5}, {PXM_GL_MESH_COLOR, 4, 8}};
    for (const auto &r : roles) {
        const t_pxm_gl_cache *c = cache(r.role);
        EXPECT_TRUE(c->valid) << r.role;
        EXPECT_EQ(c->components, r.components) << r.role;
        EXPECT_EQ(c->datatype, GL_FLOAT) << r.role;
        // The roles share one layout, so element e belongs to the same vertex in each cache. Here
        // 3 rows of 4 columns give 2 strips of 2 * 4 vertices.
        EXPECT_EQ(c->count, 2 * 2 * 4) << r.role;
        // The third element of the first strip is cell (row 0, column 1).
        std::vector<double> want;
        for (int32_t k = 0; k < r.components; ++k) want.push_back((r.first + k) * 100 + 1);
        EXPECT_EQ(gltest::MeshTest::element(c, 2), want) << r.role;
    }
    // Colour ends at plane 11, the last of the twelve, so nothing is left to make edge flags from.
    EXPECT_FALSE(cache(PXM_GL_MESH_EDGEFLAG)->valid);
    // A thirteenth plane carries edge flags: one byte each, set where the plane is above 0.
    ASSERT_EQ(send(x_, "vertex_matrix", matrix("float32", 13, {2, 2}, [](int32_t p, int32_t, int32_t j) {
                                           return p == 12 ? (j ? 0.5 : -1) : 0;
                                       })),
              PXM_ERR_NONE);
    ASSERT_EQ(rebuild(), PXM_ERR_NONE);
    const t_pxm_gl_cache *flags = cache(PXM_GL_MESH_EDGEFLAG);
    ASSERT_TRUE(flags->valid);
    // Elements 0 and 2 are columns 0 and 1 of the first row, where plane 12 holds -1 and 0.5.
    // Element 1 lies between them because the strip visits the second row at each column.
    EXPECT_EQ(gltest::MeshTest::element(flags, 0), std::vector<double>{0});
    EXPECT_EQ(gltest::MeshTest::element(flags, 2), std::vector<double>{1});
}

TEST_F(Mesh, EachRoleStoresAnAdaptedCopy) {
    // Plane counts are brought into the role's range: one position plane becomes 2, six texture
    // coordinate planes become 4 and one colour plane becomes 3, while the vertex attribute keeps
    // its 7. Types change with the role too: char positions become long and char tangents float32,
    // but char colours and char indices stay char.
    const struct {
        const char *message;
        const char *type;
        int32_t planes;
        int32_t role;
        const char *stored_type;
        int32_t stored_planes;
        int32_t datatype;
    } cases[] = {
        {"vertex_matrix", "char", 3, PXM_GL_MESH_VERTEX, "long", 3, GL_INT},
        {"vertex_matrix", "float64", 1, PXM_GL_MESH_VERTEX, "float64", 2, GL_DOUBLE},
        {"texcoord_matrix", "float32", 6, PXM_GL_MESH_TEXCOORD, "float32", 4, GL_FLOAT},
        {"normal_matrix", "long", 1, PXM_GL_MESH_NORMAL, "long", 3, GL_INT},
        {"color_matrix", "char", 4, PXM_GL_MESH_COLOR, "char", 4, GL_UNSIGNED_BYTE},
        {"color_matrix", "float32", 1, PXM_GL_MESH_COLOR, "float32", 3, GL_FLOAT},
        {"edgeflag_matrix", "float32", 3, PXM_GL_MESH_EDGEFLAG, "long", 1, kPxmGlMeshEdgeFlagType},
        {"tangent_matrix", "char", 3, PXM_GL_MESH_TANGENT, "float32", 4, GL_FLOAT},
        {"bitangent_matrix", "float64", 3, PXM_GL_MESH_BITANGENT, "float64", 4, GL_DOUBLE},
        {"index_matrix", "float32", 2, PXM_GL_MESH_INDEX, "long", 1, GL_UNSIGNED_INT},
        {"index_matrix", "char", 1, PXM_GL_MESH_INDEX, "char", 1, GL_UNSIGNED_BYTE},
        {"vertex_attr_matrix", "long", 7, PXM_GL_MESH_VERTEX_ATTR, "long", 7, GL_INT},
    };
    for (const auto &k : cases) {
        t_symbol *name = matrix(k.type, k.planes, {3, 2, 2}, [](int32_t, int32_t, int32_t j) { return j; });
        ASSERT_EQ(send(x_, k.message, name), PXM_ERR_NONE) << k.message;
        EXPECT_EQ(x_->input_type, k.role);
        void *stored = x_->matrices[k.role];
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(pxm_attr_getsym(stored, gensym("type")), gensym(k.stored_type)) << k.message << " " << k.type;
        EXPECT_EQ(pxm_attr_getlong(stored, gensym("planecount")), k.stored_planes) << k.message << " " << k.type;
        // The input has three dimensions, of which the stored copy keeps two.
        EXPECT_EQ(static_cast<pxm_matrix *>(stored)->info.dimcount, 2) << k.message;
        EXPECT_EQ(cache(k.role)->datatype, k.datatype) << k.message << " " << k.type;
        EXPECT_TRUE(cache(k.role)->valid);
        // The flag is still up, so the walk is yet to come although the cache already counts as
        // valid. Being valid after a message does not mean that the cache has been filled from the
        // new matrix.
        EXPECT_EQ(x_->rebuild, 1);
    }
}

TEST_F(Mesh, APlainMatrixMessageFeedsTheLastRole) {
    t_symbol *uv = matrix("float32", 2, {2, 2}, [](int32_t, int32_t, int32_t) { return 0.5; });
    t_atom a[2];
    atom_setsym(a, gensym("pxm_matrix"));
    atom_setsym(a + 1, uv);
    // A role message may carry the "pxm_matrix" word before the name.
    ASSERT_EQ(send(x_, "texcoord_matrix", {a[0], a[1]}), PXM_ERR_NONE);
    EXPECT_EQ(x_->input_type, PXM_GL_MESH_TEXCOORD);
    // Here the word is the message itself and the argument only a name, so the role has to come
    // from input_type as the previous message left it.
    ASSERT_EQ(send(x_, "pxm_matrix", {a[1]}), PXM_ERR_NONE);
    EXPECT_EQ(x_->input_type, PXM_GL_MESH_TEXCOORD);
    EXPECT_NE(x_->matrices[PXM_GL_MESH_TEXCOORD], nullptr);
    EXPECT_EQ(x_->matrices[PXM_GL_MESH_VERTEX], nullptr);
}

// The three failures are reported differently. An unknown matrix name posts a line and returns a
// generic error. The specular role posts a line but returns no error, and stores nothing. A role
// number without a cache, written straight into input_type, posts a line and returns an invalid
// pointer error.
TEST_F(Mesh, InputErrors) {
    std::vector<std::string> lines = pxmtest::posts_of([&] {
        EXPECT_EQ(send(x_, "vertex_matrix", gensym("gl5_no_such_matrix")), PXM_ERR_GENERIC);
    });
    EXPECT_EQ(lines, std::vector<std::string>{"pxm.gl.mesh: couldn't get matrix object!"});
    t_symbol *name = grid(2, 2);
    lines = pxmtest::posts_of([&] { EXPECT_EQ(send(x_, "specular_matrix", name), PXM_ERR_NONE); });
    EXPECT_EQ(lines, std::vector<std::string>{"pxm.gl.mesh: invalid input type"});
    EXPECT_EQ(x_->matrices[PXM_GL_MESH_SPECULAR], nullptr);
    EXPECT_FALSE(cache(PXM_GL_MESH_SPECULAR)->valid);
    EXPECT_EQ(cache(PXM_GL_MESH_SPECULAR)->datatype, -1);
    x_->input_type = 12;
    lines = pxmtest::posts_of([&] { EXPECT_EQ(send(x_, "pxm_matrix", name), PXM_ERR_INVALID_PTR); });
    EXPECT_EQ(lines, std::vector<std::string>{"pxm.gl.mesh: no cache associated with given input type!"});
}

TEST_F(Mesh, GetCacheAnswersTheRolesByTheirNames) {
    // Lower-case and upper-case spellings lead to the same role. Colour and index have caches of
    // their own, yet these names answer null for them, just as an unknown name does.
    const struct {
        const char *name;
        int32_t role;  // -1: none
    } cases[] = {{"vertex", 0},  {"position", 0},  {"POSITION", 0},           {"texcoord", 1},    {"TEXCOORD", 1},
                 {"normal", 2},  {"NORMAL", 2},    {"edgeflag", 5},           {"tangent", 6},     {"TANGENT", 6},
                 {"bitangent", 7}, {"BITANGENT", 7}, {"vertex_attr_matrix", 9}, {"VERTEX_ATTR", 9}, {"color", -1},
                 {"specular", -1}, {"index", -1},    {"foo", -1}};
    for (const auto &k : cases) {
        t_atom a;
        atom_setsym(&a, gensym(k.name));
        void *got = pxm_object_method(x_, gensym("get_cache"), gensym("get_cache"), 1L, &a);
        EXPECT_EQ(got, k.role < 0 ? nullptr : static_cast<void *>(cache(k.role))) << k.name;
    }
}

TEST_F(Mesh, AttributesRebuildAndRefuseUnknownColourModes) {
    EXPECT_EQ(pxm_attr_getsym(x_, gensym("cache_mode")), gensym("auto"));
    EXPECT_EQ(pxm_attr_getsym(x_, gensym("draw_mode")), gensym("tri_grid"));
    EXPECT_EQ(pxm_attr_getsym(x_, gensym("color_mode")), _pxm_sym_nothing);
    ASSERT_EQ(send(x_, "vertex_matrix", grid(3, 3)), PXM_ERR_NONE);
    EXPECT_EQ(x_->rebuild, 1);
    // A draw mode rebuilds at once.
    pxm_attr_setsym(x_, gensym("draw_mode"), gensym("lines"));
    EXPECT_EQ(x_->rebuild, 0);
    // Lines take each of the three rows as a run, where the default grid mode would give two
    // strips, so the count shows that the walk ran with the new mode.
    EXPECT_EQ(cache(PXM_GL_MESH_VERTEX)->strip_count, 3);
    // This attribute rebuilds at once as well: the normal cache becomes valid and invalid again
    // without a call to rebuild().
    pxm_attr_setlong(x_, gensym("auto_normals"), 1);
    EXPECT_TRUE(cache(PXM_GL_MESH_NORMAL)->valid);
    pxm_attr_setlong(x_, gensym("auto_normals"), 0);
    EXPECT_FALSE(cache(PXM_GL_MESH_NORMAL)->valid);
    // A mode other than the initial empty one is set first, so that the checks below can tell a
    // refused value that leaves the mode alone from one that resets it.
    pxm_attr_setsym(x_, gensym("color_mode"), gensym("texcoord"));
    const struct {
        t_symbol *value;
        const char *line;
    } refused[] = {{gensym("foo"), "pxm.gl.mesh: invalid color mode: 'foo'"},
                   {_pxm_sym_nothing, "pxm.gl.mesh: invalid color mode: '<null>'"}};
    for (const auto &r : refused) {
        const auto lines = pxmtest::posts_of([&] { pxm_attr_setsym(x_, gensym("color_mode"), r.value); });
        EXPECT_EQ(lines, std::vector<std::string>{r.line});
        EXPECT_EQ(x_->color_mode, gensym("texcoord"));
    }
    // A float truncates; other atoms give 0.
    t_atom f;
    atom_setfloat(&f, 1.9f);
    object_attr_setvalueof(x_, gensym("auto_tangents"), 1, &f);
    EXPECT_EQ(x_->auto_tangents, 1);
    t_atom s;
    atom_setsym(&s, gensym("on"));
    // The float above left the attribute at 1, so a result of 0 shows that the symbol was
    // converted and stored, not ignored.
    object_attr_setvalueof(x_, gensym("auto_tangents"), 1, &s);
    EXPECT_EQ(x_->auto_tangents, 0);
}

TEST_F(Mesh, ACacheModeResetsTheCachesAndRefillsTheCombinedForm) {
    // Five planes carry position and texture coordinates together, so after the reset both caches
    // have to be refilled from this one matrix.
    ASSERT_EQ(send(x_, "vertex_matrix", matrix("float32", 5, {3, 3}, [](int32_t p, int32_t, int32_t j) { return p + j; })),
              PXM_ERR_NONE);
    ASSERT_EQ(send(x_, "normal_matrix", grid(3, 3)), PXM_ERR_NONE);
    ASSERT_EQ(rebuild(), PXM_ERR_NONE);
    ASSERT_TRUE(cache(PXM_GL_MESH_NORMAL)->valid);
    pxm_attr_setsym(x_, gensym("cache_mode"), gensym("dl"));
    EXPECT_TRUE(cache(PXM_GL_MESH_VERTEX)->valid);
    EXPECT_TRUE(cache(PXM_GL_MESH_TEXCOORD)->valid);
    // A role with its own matrix waits for its next input.
    EXPECT_FALSE(cache(PXM_GL_MESH_NORMAL)->valid);
    // Changing the mode has already run the refill, so no rebuild is left pending.
    EXPECT_EQ(x_->rebuild, 0);
}

TEST_F(Mesh, AGridOfOneCellIsRefusedAndDrawsNothing) {
    ASSERT_EQ(send(x_, "vertex_matrix", grid(1, 1)), PXM_ERR_NONE);
    // The default grid mode joins two rows, and one cell offers no second row, so the walk fails.
    // The flag stays at 1 and the vertex cache loses the valid mark that the message gave it.
    EXPECT_EQ(rebuild(), PXM_ERR_GENERIC);
    EXPECT_EQ(x_->rebuild, 1);
    EXPECT_FALSE(cache(PXM_GL_MESH_VERTEX)->valid);
    const std::vector<unsigned char> pixels = frame();
    // The frame was cleared to 0 in all four channels, so a single vertex drawn with any colour or
    // alpha would break the equality.
    EXPECT_EQ(pixels, std::vector<unsigned char>(pixels.size(), 0));
}

TEST_F(Mesh, CacheSizesPastThirtyTwoBitsAreRefused) {
    // The walk of a 65536 x 65536 grid would need 2^33 values; nothing of the matrix is read.
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    info.type = _pxm_sym_float32;
    info.planecount = 3;
    info.dim[0] = info.dim[1] = 65536;
    // The strides follow from 3 planes of 4 bytes: 12 bytes per cell and 12 * 65536 = 786432 per
    // row.
    info.dimstride[0] = 12;
    info.dimstride[1] = 12 * 65536;
    // Only one cell stands behind a description of 48 GiB, so the size has to be refused before
    // the walk reads its second cell. The default grid mode would need 65535 strips of 131072
    // vertices, which is 8589803520 elements of three components.
    const char cell[12] = {};
    t_pxm_gl_cache *v = cache(PXM_GL_MESH_VERTEX);
    const auto lines = pxmtest::posts_of([&] {
        // The fill is called directly, because sending a message would first need a real matrix of
        // that size.
        EXPECT_EQ(pxm::gl::pxm_gl_mesh_fill_cache(3, &info, x_, v, cell, 0), PXM_ERR_INVALID_PTR);
    });
    EXPECT_EQ(lines, std::vector<std::string>{"pxm.gl.mesh: unable to initialize cache -- out of memory!"});
    // A refused fill must leave the cache empty and not half set: no buffer, a size of 0 and no
    // valid mark.
    EXPECT_EQ(v->data, nullptr);
    EXPECT_EQ(v->size, 0);
    EXPECT_FALSE(v->valid);
}

// ---------------------------------------------------------------------------------------------
// Generators.

TEST_F(Mesh, AFlatGridHasNormalsAgainstItsZAxisInStripOrder) {
    pxm_attr_setlong(x_, gensym("auto_normals"), 1);
    // The same with a two-plane matrix: its missing z reads 0.
    for (int32_t planes : {3, 2}) {
        t_symbol *name =
            matrix("float32", planes, {3, 3}, [](int32_t p, int32_t i, int32_t j) { return p == 0 ? j : (p == 1 ? i : 0); });
        ASSERT_EQ(send(x_, "vertex_matrix", name), PXM_ERR_NONE);
        ASSERT_EQ(rebuild(), PXM_ERR_NONE);
        const t_pxm_gl_cache *n = cache(PXM_GL_MESH_NORMAL);
        ASSERT_TRUE(n->valid);
        ASSERT_EQ(n->count, 12) << planes;
        // The first triangle of the strip visits (0, 0), (0, 1), (1, 0). Its edges (0, 1, 0) and
        // (1, 0, 0) have the cross product (0, 0, -1), so a grid with x along columns and y along
        // rows faces down its z axis.
        for (int64_t e = 0; e < n->count; ++e) expect_near(gltest::MeshTest::element(n, e), {0, 0, -1});
    }
}

TEST_F(Mesh, CombinedGridsGetNormalsToo) {
    pxm_attr_setlong(x_, gensym("auto_normals"), 1);
    // A surface bent along x: normals lean against the slope, alike down each column.
    ASSERT_EQ(send(x_, "vertex_matrix", matrix("float32", 12, {4, 3}, [](int32_t p, int32_t i, int32_t j) {
                                           return p == 0 ? j : (p == 1 ? i : (p == 2 ? 0.5 * j * j : 0));
                                       })),
              PXM_ERR_NONE);
    ASSERT_EQ(rebuild(), PXM_ERR_NONE);
    const t_pxm_gl_cache *n = cache(PXM_GL_MESH_NORMAL);
    // The 4 x 3 cells give 2 strips of 8 vertices, and the normals follow the vertex cache element
    // for element.
    ASSERT_EQ(n->count, 16);
    for (int64_t e = 0; e < n->count; ++e) {
        const std::vector<double> v = gltest::MeshTest::element(n, e);
        // Generated normals have unit length. The height 0.5 * j * j depends on the column alone,
        // so there is no slope along y and that component stays 0.
        EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1, 1e-5);
        EXPECT_NEAR(v[1], 0, 1e-6);
    }
    // Vertex (row 0, column 1) and (row 1, column 1) lie on one column.
    expect_near(gltest::MeshTest::element(n, 2), gltest::MeshTest::element(n, 3));
}

TEST_F(Mesh, TriangleNormalsFollowTheWinding) {
    pxm_attr_setsym(x_, gensym("draw_mode"), gensym("triangles"));
    pxm_attr_setlong(x_, gensym("auto_normals"), 1);
    // The normal is the cross product of the edges from the first vertex: (1, 0, 0) x (0, 1, 0) =
    // (0, 0, 1). Swapping the last two vertices reverses its sign.
    const struct {
        std::vector<std::vector<float>> vertices;
        std::vector<double> normal;
    } cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1}},
        {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 0, -1}},
        {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {kEps, kEps, kEps}},  // collinear: no direction
    };
    for (const auto &k : cases) {
        ASSERT_EQ(send(x_, "vertex_matrix", row_matrix(k.vertices)), PXM_ERR_NONE);
        ASSERT_EQ(rebuild(), PXM_ERR_NONE);
        const t_pxm_gl_cache *n = cache(PXM_GL_MESH_NORMAL);
        ASSERT_EQ(n->count, 3);
        // All three vertices belong to the same single triangle, so they share its normal.
        for (int64_t e = 0; e < 3; ++e) expect_near(gltest::MeshTest::element(n, e), k.normal, 1e-12);
    }
}

TEST_F(Mesh, IntegerVerticesGetNoNormals) {
    pxm_attr_setsym(x_, gensym("draw_mode"), gensym("triangles"));
    pxm_attr_setlong(x_, gensym("auto_normals"), 1);
    ASSERT_EQ(send(x_, "vertex_matrix", grid(3, 1, "long")), PXM_ERR_NONE);
    // Normals are made from real-number positions only. Long positions still fill the vertex
    // cache, and the rebuild reports no error although the normal cache stays invalid.
    ASSERT_EQ(rebuild(), PXM_ERR_NONE);
    EXPECT_TRUE(cache(PXM_GL_MESH_VERTEX)->valid);
    EXPECT_FALSE(cache(PXM_GL_MESH_NORMAL)->valid);
}

TEST_F(Mesh, IndexedTrianglesStayInsideTheListAndTheVertices) {
    pxm_attr_setsym(x_, gensym("draw_mode"), gensym("triangles"));
    pxm_attr_setlong(x_, gensym("auto_normals"), 1);
    ASSERT_EQ(send(x_, "vertex_matrix", row_matrix({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {6, 5, 5}})), PXM_ERR_NONE);
    // One whole triangle, one that names a vertex past the five, and two entries that make none.
    const std::vector<double> indices = {0, 1, 2, 3, 4, 99, 3, 4};
    // The eight entries split into (0, 1, 2), (3, 4, 99) and a rest of two. The second triangle is
    // dropped whole because vertex 99 does not exist, so it adds nothing to vertices 3 and 4
    // either.
    ASSERT_EQ(send(x_, "index_matrix",
                   matrix("long", 1, {static_cast<int32_t>(indices.size())},
                          [&](int32_t, int32_t, int32_t j) { return indices[j]; })),
              PXM_ERR_NONE);
    ASSERT_EQ(rebuild(), PXM_ERR_NONE);
    // Normals are stored per vertex, not per index entry, so elements 0 to 4 match the five cells
    // of the vertex matrix.
    const t_pxm_gl_cache *n = cache(PXM_GL_MESH_NORMAL);
    for (int64_t e = 0; e < 3; ++e) expect_near(gltest::MeshTest::element(n, e), {0, 0, 1});
    // Vertices of no triangle keep no direction.
    for (int64_t e = 3; e < 5; ++e) expect_near(gltest::MeshTest::element(n, e), {kEps, kEps, kEps}, 1e-12);
}

TEST_F(Mesh, TangentsFollowTheTextureCoordinates) {
    pxm_attr_setsym(x_, gensym("draw_mode"), gensym("triangles"));
    pxm_attr_setlong(x_, gensym("auto_tangents"), 1);
    pxm_attr_setlong(x_, gensym("auto_bitangents"), 1);
    // s runs along y and t along -x.
    ASSERT_EQ(send(x_, "vertex_matrix", row_matrix({{0, 0, 0, 0, 0}, {1, 0, 0, 0, -1}, {0, 1, 0, 1, 0}})), PXM_ERR_NONE);
    ASSERT_EQ(rebuild(), PXM_ERR_NONE);
    ASSERT_TRUE(cache(PXM_GL_MESH_TANGENT)->valid);
    ASSERT_TRUE(cache(PXM_GL_MESH_BITANGENT)->valid);
    // From the first vertex to the third, s grows by 1 while y grows by 1, so the tangent is (0,
    // 1, 0). From the first to the second, t falls by 1 while x grows by 1, so the bitangent, the
    // direction of growing t, is (-1, 0, 0). Generated vectors have three components, unlike the
    // four planes kept for a tangent matrix.
    for (int64_t e = 0; e < 3; ++e) {
        expect_near(gltest::MeshTest::element(cache(PXM_GL_MESH_TANGENT), e), {0, 1, 0});
        expect_near(gltest::MeshTest::element(cache(PXM_GL_MESH_BITANGENT), e), {-1, 0, 0});
    }
    // Equal coordinates give no direction.
    ASSERT_EQ(send(x_, "vertex_matrix", row_matrix({{0, 0, 0, 0.5f, 0.5f}, {1, 0, 0, 0.5f, 0.5f}, {0, 1, 0, 0.5f, 0.5f}})),
              PXM_ERR_NONE);
    // With equal coordinates at each vertex the differences in s and t are all 0, so there is
    // nothing to solve for a direction. The caches stay valid and hold the placeholder value.
    ASSERT_EQ(rebuild(), PXM_ERR_NONE);
    for (int32_t role : {PXM_GL_MESH_TANGENT, PXM_GL_MESH_BITANGENT})
        for (int64_t e = 0; e < 3; ++e) expect_near(gltest::MeshTest::element(cache(role), e), {kEps, kEps, kEps}, 1e-12);
}

TEST_F(Mesh, TangentsNeedTextureCoordinates) {
    pxm_attr_setlong(x_, gensym("auto_tangents"), 1);
    ASSERT_EQ(send(x_, "vertex_matrix", grid(3, 3)), PXM_ERR_NONE);
    // A generator that fails does not fail the rebuild: the three-plane grid has no texture
    // coordinates, so a line is posted, the tangent cache stays invalid and the result is still no
    // error.
    const auto lines = pxmtest::posts_of([&] { EXPECT_EQ(rebuild(), PXM_ERR_NONE); });
    EXPECT_EQ(lines, std::vector<std::string>{"pxm.gl.mesh: failed to auto generate tangents!"});
    EXPECT_FALSE(cache(PXM_GL_MESH_TANGENT)->valid);
}

TEST_F(Mesh, ColoursMapTheirSourceIntoTheColourRange) {
    pxm_attr_setsym(x_, gensym("draw_mode"), gensym("triangles"));
    pxm_attr_setlong(x_, gensym("auto_normals"), 1);
    pxm_attr_setlong(x_, gensym("auto_colors"), 1);
    // Clockwise seen from +z: the normals are (0, 0, -1).
    ASSERT_EQ(send(x_, "vertex_matrix", row_matrix({{0, 0, 0, 0.2f, -0.6f}, {0, 1, 0, 1, 0}, {1, 0, 0, 0, 1}})), PXM_ERR_NONE);
    // Each source value v becomes 0.5 * v + 0.5, which takes -1..1 to 0..1. The first vertex has
    // texture coordinates 0.2 and -0.6, giving 0.6 and 0.2; the missing third component counts as
    // 0 and gives 0.5. The normal (0, 0, -1) gives (0.5, 0.5, 0).
    const struct {
        const char *mode;
        std::vector<double> first;
    } cases[] = {{"normal", {0.5, 0.5, 0}}, {"texcoord", {0.6, 0.2, 0.5}}, {"vertex", {0.5, 0.5, 0.5}}};
    for (const auto &k : cases) {
        // Setting the mode rebuilds at once, which is why no call to rebuild() stands between the
        // message and these checks.
        pxm_attr_setsym(x_, gensym("color_mode"), gensym(k.mode));
        const t_pxm_gl_cache *c = cache(PXM_GL_MESH_COLOR);
        ASSERT_TRUE(c->valid) << k.mode;
        EXPECT_EQ(c->count, 3);
        EXPECT_EQ(c->components, 3);
        expect_near(gltest::MeshTest::element(c, 0), k.first);
    }
    // The mode "none" is accepted as a value and drops the colour cache even though auto_colors is
    // still on.
    pxm_attr_setsym(x_, gensym("color_mode"), gensym("none"));
    EXPECT_FALSE(cache(PXM_GL_MESH_COLOR)->valid);
}

TEST_F(Mesh, ColoursNeedASourceOfRealNumbers) {
    pxm_attr_setsym(x_, gensym("draw_mode"), gensym("points"));
    pxm_attr_setlong(x_, gensym("auto_colors"), 1);
    ASSERT_EQ(send(x_, "vertex_matrix", grid(2, 1)), PXM_ERR_NONE);
    const struct {
        t_symbol *mode;
        std::string line;
    } cases[] = {{_pxm_sym_nothing, "pxm.gl.mesh: source data does not exist: <null>"},
                 {gensym("edgeflag"), "pxm.gl.mesh: source data does not exist: edgeflag"},
                 {gensym("tangent"), "pxm.gl.mesh: source data does not exist: tangent"}};
    for (const auto &k : cases) {
        // The field is written directly because the attribute refuses the empty symbol and would
        // rebuild at once, before the lines are being collected.
        x_->color_mode = k.mode;
        const auto lines = pxmtest::posts_of([&] { EXPECT_EQ(rebuild(), PXM_ERR_NONE); });
        // Two lines come from one failure: the generator names the missing source, then the
        // rebuild reports that no colours were made.
        EXPECT_EQ(lines, (std::vector<std::string>{k.line, "pxm.gl.mesh: failed to auto generate colors!"}));
        EXPECT_FALSE(cache(PXM_GL_MESH_COLOR)->valid);
    }
    // Integer positions give no colours.
    x_->color_mode = gensym("position");
    ASSERT_EQ(send(x_, "vertex_matrix", grid(2, 1, "long")), PXM_ERR_NONE);
    const auto lines = pxmtest::posts_of([&] { EXPECT_EQ(rebuild(), PXM_ERR_NONE); });
    EXPECT_EQ(lines, (std::vector<std::string>{"pxm.gl.mesh: invalid datatype for color data!",
                                               "pxm.gl.mesh: failed to auto generate colors!"}));
    // The rebuild above returned no error, so the generator is called by itself to see the code it
    // gives for long positions.
    EXPECT_EQ(pxm::gl::pxm_gl_mesh_auto_colors(x_), PXM_ERR_MISMATCH_TYPE);
}

}  // namespace
