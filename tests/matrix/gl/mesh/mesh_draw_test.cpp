// Meshes drawn into the test destination, compared byte for byte with a plain EGL program that
// draws the same arrays: every draw mode, index lists, every cache mode (and their GL objects
// after a rebuild and when the destination closes), matrix output, and a GLSL program fed from a
// mesh's generated tangents.
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gl/shader_fixture.h"
#include "mesh_fixture.h"
#include "mesh_plain.h"
#include "pxm_attr.h"
#include "pxm_gl_proctable.h"
#include "pxm_library.h"

namespace {

using gltest::MeshTest;
using gltest::PlainArrays;

// The grid has 32 x 32 = 1024 vertices, so valid indices run from 0 to 1023. The expected run
// counts and the out-of-range index below depend on this.
constexpr int32_t kSide = 32;

// Plane p of cell (row i, column j) of the test surface: a slightly warped grid over most of the
// frame, texture coordinates, normals and colours that vary over it.
double surface(int32_t p, int32_t i, int32_t j, double shift = 0) {
    // Dividing by 31 makes u and v run from exactly 0 to exactly 1 across the grid.
    const double u = j / double(kSide - 1), v = i / double(kSide - 1);
    switch (p) {
    // Without a shift x stays within 0.93 of the centre, and the shift of 0.05 used below takes it
    // to 0.98 at most, so the moved surface is still inside the frame. Only x is shifted.
    case 0: return -0.9 + 1.8 * u + 0.03 * std::sin(i * 0.9) + shift;
    case 1: return -0.9 + 1.8 * v + 0.04 * std::sin(j * 0.7);
    case 2: return 0.3 * std::sin(i * 0.3 + j * 0.2);
    case 3: return u;
    case 4: return v;
    case 5: case 6: return 0;
    case 7: return 1;
    case 8: return u;
    case 9: return v;
    case 10: return (u + v) / 2;
    default: return 1;
    }
}

// Pairs a mesh's draw mode with the GL primitive the plain program uses for it. The grid flag says
// that the vertices are walked as strips over two neighbouring rows instead of row by row.
struct DrawMode {
    const char *name;
    GLenum primitive;
    bool grid;
};

const DrawMode kModes[] = {
    {"points", GL_POINTS, false},
    {"lines", GL_LINES, false},
    {"line_loop", GL_LINE_LOOP, false},
    {"line_strip", GL_LINE_STRIP, false},
    {"triangles", GL_TRIANGLES, false},
    {"tri_strip", GL_TRIANGLE_STRIP, false},
    {"tri_grid", GL_TRIANGLE_STRIP, true},
    {"tri_fan", GL_TRIANGLE_FAN, false},
    {"quads", GL_QUADS, false},
    {"quad_strip", GL_QUAD_STRIP, false},
    {"quad_grid", GL_QUAD_STRIP, true},
    {"polygon", GL_POLYGON, false},
    {"lines_adjacency", GL_LINES_ADJACENCY, false},
    {"line_strip_adjacency", GL_LINE_STRIP_ADJACENCY, false},
    {"triangles_adjacency", GL_TRIANGLES_ADJACENCY, false},
    {"triangle_strip_adjacency", GL_TRIANGLE_STRIP_ADJACENCY, false},
};

class MeshDraw : public MeshTest {
protected:
    t_symbol *surface_matrix(double shift = 0) {
        // The twelve planes are the combined form, which the mesh splits into positions, texture
        // coordinates, normals and colours.
        return matrix("float32", 12, {kSide, kSide}, [shift](int32_t p, int32_t i, int32_t j) { return surface(p, i, j, shift); });
    }

    // The surface's arrays in the order the mode draws them: the grid modes strip by strip (each
    // column of two rows in turn), the others row by row.
    static PlainArrays arrays_of(GLenum primitive, bool grid, double shift = 0) {
        PlainArrays a;
        a.primitive = primitive;
        auto add = [&](int32_t i, int32_t j) {
            for (int32_t p = 0; p < 12; ++p) {
                // The mesh reads its values from a float32 matrix, so the same rounding is applied
                // here; without it the frames could differ in single bytes.
                const float v = static_cast<float>(surface(p, i, j, shift));
                (p < 3 ? a.positions : p < 5 ? a.texcoords : p < 8 ? a.normals : a.colours).push_back(v);
            }
        };
        if (grid) {
            // Each strip joins row r with row r + 1, so there are 31 strips of 2 x 32 = 64
            // vertices, and all rows but the first and last are added twice.
            for (int32_t r = 0; r + 1 < kSide; ++r)
                for (int32_t j = 0; j < kSide; ++j) {
                    add(r, j);
                    add(r + 1, j);
                }
            a.runs = kSide - 1;
            a.run_length = 2 * kSide;
        } else {
            for (int32_t i = 0; i < kSide; ++i)
                for (int32_t j = 0; j < kSide; ++j) add(i, j);
            // Every row is a primitive run of its own, and nothing joins one row to the next. With
            // GL_TRIANGLES, a row of 32 vertices gives 10 triangles, and the last 2 vertices are
            // left out by GL.
            a.runs = kSide;
            a.run_length = kSide;
        }
        return a;
    }

    static std::vector<GLuint> some_triangles() {
        std::vector<GLuint> indices;
        // The 300 indices make 100 triangles. The sequence starts 0, 37, 74, 112, so corners lie
        // in different rows, and the remainder by 1024 keeps every index on the grid: k = 28 gives
        // 1036 + 9 = 1045, which becomes 21.
        for (GLuint k = 0; k < 300; ++k) indices.push_back((k * 37 + k / 3) % (kSide * kSide));
        return indices;
    }

    t_symbol *index_matrix(const std::vector<GLuint> &indices) {
        // A list has one dimension, so only the column j changes and the row is ignored.
        return matrix("long", 1, {static_cast<int32_t>(indices.size())},
                      [&indices](int32_t, int32_t, int32_t j) { return indices[j]; });
    }

    static bool blank(const std::vector<unsigned char> &pixels) {
        // Blank means that every byte is 0, alpha included, so it holds only while the destination
        // is cleared to zero.
        return std::all_of(pixels.begin(), pixels.end(), [](unsigned char b) { return b == 0; });
    }
};

TEST_F(MeshDraw, EveryDrawModeDrawsWhatThePlainProgramDraws) {
    for (const DrawMode &m : kModes) {
        // The same mesh goes through all modes; the mode is set before the matrix arrives, so the
        // rebuild that follows already uses it.
        pxm_attr_setsym(x_, gensym("draw_mode"), gensym(m.name));
        ASSERT_EQ(send(x_, "vertex_matrix", surface_matrix()), PXM_ERR_NONE);
        const std::vector<unsigned char> got = frame();
        const std::vector<unsigned char> want = gltest::plain_frame(arrays_of(m.primitive, m.grid));
        ASSERT_EQ(want.size(), got.size());
        // Comparing inside EXPECT_TRUE keeps a failure to one line with the mode's name; an
        // equality check would print the frames' bytes.
        EXPECT_TRUE(got == want) << m.name;
        // The adjacency modes have the highest GL values, from GL_LINES_ADJACENCY up. For those
        // four an empty picture is accepted as long as the plain program's is the same.
        if (m.primitive < GL_LINES_ADJACENCY) {
            EXPECT_FALSE(blank(got)) << m.name;
        }
    }
}

TEST_F(MeshDraw, AnIndexListDrawsItsElements) {
    pxm_attr_setsym(x_, gensym("draw_mode"), gensym("triangles"));
    const std::vector<GLuint> indices = some_triangles();
    ASSERT_EQ(send(x_, "vertex_matrix", surface_matrix()), PXM_ERR_NONE);
    ASSERT_EQ(send(x_, "index_matrix", index_matrix(indices)), PXM_ERR_NONE);
    const std::vector<unsigned char> got = frame();
    PlainArrays a = arrays_of(GL_TRIANGLES, false);
    // The plain program gets the very list the mesh got, over vertices in row order, so index n
    // means row n / 32, column n % 32 in both.
    a.indices = indices;
    EXPECT_TRUE(got == gltest::plain_frame(a));
    EXPECT_FALSE(blank(got));
}

TEST_F(MeshDraw, IndicesPastTheVerticesDrawNothing) {
    pxm_attr_setsym(x_, gensym("draw_mode"), gensym("triangles"));
    std::vector<GLuint> indices = some_triangles();
    // One bad value among 300 is enough: the whole draw is given up, not just the triangle that
    // uses it.
    indices[7] = 5000;
    ASSERT_EQ(send(x_, "vertex_matrix", surface_matrix()), PXM_ERR_NONE);
    ASSERT_EQ(send(x_, "index_matrix", index_matrix(indices)), PXM_ERR_NONE);
    std::vector<unsigned char> got;
    // Only the frame is watched for posts, because the values are checked against the vertices
    // when the mesh is drawn. The list must hold exactly this one line.
    const auto lines = pxmtest::posts_of([&] { got = frame(); });
    EXPECT_EQ(lines, std::vector<std::string>{"pxm.gl.mesh: index values reach past the vertices: nothing is drawn"});
    EXPECT_TRUE(blank(got));
}

TEST_F(MeshDraw, EveryCacheModeDrawsTheSamePicture) {
    const struct {
        const char *mode;
        int32_t kind;
    } cases[] = {{"auto", PXM_GL_MESH_KIND_VERTEXBUFFER},      {"vbo", PXM_GL_MESH_KIND_VERTEXBUFFER},
                 {"vertexbuffer", PXM_GL_MESH_KIND_VERTEXBUFFER}, {"dl", PXM_GL_MESH_KIND_DISPLAYLIST},
                 {"displaylist", PXM_GL_MESH_KIND_DISPLAYLIST},   {"var", PXM_GL_MESH_KIND_CLIENTARRAY},
                 {"none", PXM_GL_MESH_KIND_CLIENTARRAY},          {"vertexarray", PXM_GL_MESH_KIND_CLIENTARRAY},
                 {"other", PXM_GL_MESH_KIND_VERTEXBUFFER}};
    // No draw mode is set on the new meshes, so the first expected picture is that of their
    // default, the triangle grid.
    const std::vector<unsigned char> grid_want = gltest::plain_frame(arrays_of(GL_TRIANGLE_STRIP, true));
    PlainArrays indexed = arrays_of(GL_TRIANGLES, false);
    indexed.indices = some_triangles();
    const std::vector<unsigned char> indexed_want = gltest::plain_frame(indexed);
    t_symbol *vertices = surface_matrix();
    t_symbol *indices = index_matrix(indexed.indices);
    for (const auto &k : cases) {
        // Every case has a mesh of its own, starting without any cached objects. The fixture's
        // mesh gets no matrix in this test and adds nothing to the frame.
        t_pxm_gl_mesh *m = new_mesh();
        dest_->context->make_current();
        pxm_attr_setsym(m, gensym("cache_mode"), gensym(k.mode));
        ASSERT_EQ(send(m, "vertex_matrix", vertices), PXM_ERR_NONE);
        EXPECT_TRUE(frame() == grid_want) << k.mode;
        EXPECT_EQ(m->cache_kind, k.kind) << k.mode;
        // A buffer id may exist only for the vertex buffer kind and a list id only for the display
        // list kind; the other kinds must leave both unset, or a mesh would keep GL objects it
        // does not draw from.
        EXPECT_EQ(m->caches[PXM_GL_MESH_VERTEX]->gl_id > 0, k.kind == PXM_GL_MESH_KIND_VERTEXBUFFER) << k.mode;
        EXPECT_EQ(m->displaylist > 0, k.kind == PXM_GL_MESH_KIND_DISPLAYLIST) << k.mode;
        // Mode and indices change after the first frame, so the cached form of the grid has to be
        // dropped; drawing it again would give the first picture.
        pxm_attr_setsym(m, gensym("draw_mode"), gensym("triangles"));
        ASSERT_EQ(send(m, "index_matrix", indices), PXM_ERR_NONE);
        EXPECT_TRUE(frame() == indexed_want) << k.mode;
        // The mesh draws no more in the next cases.
        pxm_attr_setlong(m, gensym("enable"), 0);
    }
}

TEST_F(MeshDraw, ARebuildIsDrawnInEveryCacheMode) {
    // Positions only (the combined form is split anew at each rebuild; a plain vertex matrix is
    // refilled in place).
    auto positions = [](GLenum primitive, bool grid, double shift) {
        PlainArrays p = arrays_of(primitive, grid, shift);
        p.texcoords.clear();
        p.normals.clear();
        p.colours.clear();
        return gltest::plain_frame(p);
    };
    const std::vector<unsigned char> first = positions(GL_TRIANGLE_STRIP, true, 0);
    const std::vector<unsigned char> moved = positions(GL_TRIANGLE_STRIP, true, 0.05);
    const std::vector<unsigned char> lines = positions(GL_LINES, false, 0.05);
    // The three expected pictures must differ from each other, or a mesh that kept drawing stale
    // data would pass.
    ASSERT_FALSE(first == moved);
    ASSERT_FALSE(moved == lines);
    auto vertices = [this](double shift) {
        return matrix("float32", 3, {kSide, kSide}, [shift](int32_t p, int32_t i, int32_t j) { return surface(p, i, j, shift); });
    };
    t_symbol *a = vertices(0), *b = vertices(0.05);
    // One mode stands for each way of keeping the data: display list, buffer object and client
    // arrays.
    for (const char *mode : {"dl", "vbo", "var"}) {
        t_pxm_gl_mesh *m = new_mesh();
        dest_->context->make_current();
        pxm_attr_setsym(m, gensym("cache_mode"), gensym(mode));
        ASSERT_EQ(send(m, "vertex_matrix", a), PXM_ERR_NONE);
        EXPECT_TRUE(frame() == first) << mode;
        // The second matrix has the same size and type as the first, so only the new contents tell
        // the mesh that its cache is out of date.
        ASSERT_EQ(send(m, "vertex_matrix", b), PXM_ERR_NONE);
        EXPECT_TRUE(frame() == moved) << mode;
        // A new draw mode walks the same matrix again.
        pxm_attr_setsym(m, gensym("draw_mode"), gensym("lines"));
        EXPECT_TRUE(frame() == lines) << mode;
        pxm_attr_setlong(m, gensym("enable"), 0);
    }
}

TEST_F(MeshDraw, TheDestinationClosingDeletesTheMeshsGlObjects) {
    t_pxm_glproctable *t = _pxm_gl_get_proctable();
    ASSERT_EQ(send(x_, "vertex_matrix", surface_matrix()), PXM_ERR_NONE);
    for (const char *mode : {"dl", "vbo"}) {
        pxm_attr_setsym(x_, gensym("cache_mode"), gensym(mode));
        ASSERT_EQ(send(x_, "vertex_matrix", surface_matrix()), PXM_ERR_NONE);
        frame();
        // An unset list is -1, which becomes 0 here; GL does not use 0 as a list name, so 0 can
        // stand for no list.
        const GLuint list = static_cast<GLuint>(std::max(x_->displaylist, 0));
        std::vector<GLuint> buffers;
        // These are the four roles that the twelve planes fill, hence four buffers in the vbo case
        // and none in the dl case.
        for (int32_t r : {PXM_GL_MESH_VERTEX, PXM_GL_MESH_TEXCOORD, PXM_GL_MESH_NORMAL, PXM_GL_MESH_COLOR})
            if (x_->caches[r]->gl_id > 0) buffers.push_back(static_cast<GLuint>(x_->caches[r]->gl_id));
        EXPECT_EQ(list != 0, std::string(mode) == "dl");
        EXPECT_EQ(buffers.size(), std::string(mode) == "vbo" ? 4u : 0u);
        // The names were noted above because the mesh forgets its ids while closing; afterwards GL
        // could not be asked about them. The context must still be able to delete them at this
        // point.
        EXPECT_EQ(pxm_object_method(x_, gensym("dest_closing")), nullptr);
        EXPECT_FALSE(list && glIsList(list));
        for (GLuint b : buffers) EXPECT_FALSE(t->glIsBufferARB(b)) << b;
        EXPECT_EQ(x_->displaylist, -1);
        // All roles are checked, also those that never had a buffer.
        for (int32_t r = 0; r < PXM_GL_MESH_ROLES; ++r) EXPECT_LE(x_->caches[r]->gl_id, 0);
    }
}

TEST_F(MeshDraw, MatrixOutputRebuildsAndDrawsNothing) {
    pxm_attr_setlong(x_, gensym("matrixoutput"), 1);
    ASSERT_EQ(send(x_, "vertex_matrix", surface_matrix()), PXM_ERR_NONE);
    EXPECT_TRUE(blank(frame()));
    // An empty frame could also mean that the mesh was skipped. The cleared rebuild flag and the
    // valid vertex cache show that its data was prepared and only the drawing was left out.
    EXPECT_EQ(x_->rebuild, 0);
    EXPECT_TRUE(x_->caches[PXM_GL_MESH_VERTEX]->valid);
}

TEST_F(MeshDraw, BindAndUnbindSwitchTheClientArrays) {
    ASSERT_EQ(send(x_, "vertex_matrix", surface_matrix()), PXM_ERR_NONE);
    // The caches are filled by asking for the rebuild directly; no frame has been drawn, so bind
    // would otherwise have no data to point at.
    ASSERT_EQ(pxm_object_method(x_, gensym("rebuild")), nullptr);
    dest_->context->make_current();
    const GLenum arrays[] = {GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY};
    send(x_, "bind");
    for (GLenum a : arrays) EXPECT_TRUE(glIsEnabled(a)) << a;
    // The twelve planes hold no edge flags, and bind must leave the array of a role without data
    // switched off, since GL would read through a pointer that was not set.
    EXPECT_FALSE(glIsEnabled(GL_EDGE_FLAG_ARRAY));
    send(x_, "unbind");
    for (GLenum a : arrays) EXPECT_FALSE(glIsEnabled(a)) << a;
}

// ---------------------------------------------------------------------------------------------
// A GLSL program reading a mesh's tangents as a vertex attribute.

const char *const kTangentVertex = R"(attribute vec3 tangent;
varying vec3 t;
void main() {
    t = tangent;
    gl_Position = ftransform();
}
)";

// Maps each component from -1..1 to 0..1, so negative tangents stay visible: -1 gives 0, 0 gives
// 0.5 and 1 gives 1.
const char *const kTangentFragment = R"(varying vec3 t;
void main() { gl_FragColor = vec4(t * 0.5 + 0.5, 1.0); }
)";

// Adds a shader object whose vertex program takes the tangent as an attribute, and turns on
// tangent generation for the fixture's mesh. The plain program is given the same two sources, so a
// difference in the frames comes from the data.
class MeshShader : public MeshDraw {
protected:
    void SetUp() override {
        MeshDraw::SetUp();
        const std::string file = gltest::write_shader_file(
            "gl5_tangents.xml", std::string("<shader>\n<param name=\"tangent\" type=\"vec3\" state=\"TANGENT\"/>\n"
                                            "<language name=\"glsl\" version=\"1.0\">\n"
                                            "<bind param=\"tangent\" program=\"vp\"/>\n"
                                            "<program name=\"vp\" type=\"vertex\"><![CDATA[") +
                                    kTangentVertex + "]]></program>\n<program name=\"fp\" type=\"fragment\"><![CDATA[" +
                                    kTangentFragment + "]]></program>\n</language>\n</shader>\n");
        shader_ = static_cast<t_pxm_gl_shader *>(pxm_object_new(gensym("pxm_gl_shader"), _pxm_sym_nothing));
        ASSERT_NE(shader_, nullptr);
        // The shader gets its destination before the file is read, as its programs belong to that
        // destination's context.
        pxm_object_method(shader_, gensym("render_ptr"), dest_);
        // The mesh refers to its shader by this name, so it must match the one set in the test.
        pxm_attr_setsym(shader_, gensym("name"), gensym("gl5_tangent_shader"));
        t_atom a;
        atom_setsym(&a, gensym(file.c_str()));
        ASSERT_EQ(pxm::gl::pxm_gl_shader_read(shader_, gensym("read"), 1, &a), PXM_ERR_NONE);
        pxm_attr_setlong(x_, gensym("auto_tangents"), 1);
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT ended SetUp early, and the shader can then still be
        // null.
        if (shader_) {
            // Freeing the shader deletes GL programs, which needs the context current, so it
            // happens before the base class takes the destination down.
            dest_->context->make_current();
            pxm_object_free(shader_);
        }
        MeshDraw::TearDown();
    }
    // The attribute's location in the linked program.
    GLuint location() const { return static_cast<GLuint>(shader_->programs[PXM_GL_SHADER_VERTEX]->params[0]->index); }
    GLint array_enabled() const {
        // Starts at a value GL does not report, so a query that wrote nothing is not taken for a
        // disabled array.
        GLint enabled = -1;
        _pxm_gl_get_proctable()->glGetVertexAttribivARB(location(), GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &enabled);
        return enabled;
    }
    t_pxm_gl_shader *shader_ = nullptr;
};

TEST_F(MeshShader, GeneratedTangentsReachTheProgramAsAnAttributeArray) {
    pxm_attr_setsym(x_, gensym("shader"), gensym("gl5_tangent_shader"));
    // Surfaces whose texture coordinates run askew by different amounts, so that the tangents
    // differ; the second arrives between two frames, while the shader still holds the first's.
    std::vector<unsigned char> before;
    // The second texture coordinate becomes v + bend x u x u. At u = 0.5 a bend of 1 adds 0.25 and
    // one of -0.5 takes away 0.125, so the two surfaces have different tangents but the same
    // positions.
    for (double bend : {1.0, -0.5}) {
        ASSERT_EQ(send(x_, "vertex_matrix", matrix("float32", 12, {kSide, kSide}, [bend](int32_t p, int32_t i, int32_t j) {
                                               return p == 4 ? surface(4, i, j) + bend * surface(3, i, j) * surface(3, i, j)
                                                             : surface(p, i, j);
                                           })),
                  PXM_ERR_NONE);
        const std::vector<unsigned char> got = frame();
        const t_pxm_gl_cache *tangents = x_->caches[PXM_GL_MESH_TANGENT];
        ASSERT_TRUE(tangents->valid);
        ASSERT_EQ(tangents->components, 3);
        PlainArrays a = arrays_of(GL_TRIANGLE_STRIP, true);
        // The program reads only positions and tangents, so the other arrays are left out of the
        // plain drawing.
        a.texcoords.clear();
        a.normals.clear();
        a.colours.clear();
        a.vertex_shader = kTangentVertex;
        a.fragment_shader = kTangentFragment;
        a.attribute = "tangent";
        // The expected picture uses the mesh's own tangents, so the test covers how they reach the
        // program and not how they are computed.
        const auto *values = static_cast<const float *>(tangents->data);
        a.attribute_values.assign(values, values + 3 * tangents->count);
        EXPECT_TRUE(got == gltest::plain_frame(a)) << bend;
        EXPECT_FALSE(blank(got));
        // In the first round there is no earlier picture and the check holds by itself. In the
        // second it shows that the new tangents were used and not the ones bound for the first
        // frame.
        EXPECT_FALSE(got == before);
        before = got;
        dest_->context->make_current();
        // The attribute array must be off again after the frame, or a later draw would read from
        // the mesh's memory.
        EXPECT_EQ(array_enabled(), 0);
    }
}

TEST_F(MeshShader, AMeshWithoutDataIsRebuiltBeforeItsArraysAreBound) {
    ASSERT_EQ(send(x_, "vertex_matrix", surface_matrix()), PXM_ERR_NONE);
    // No frame has been drawn since the matrix arrived, so the rebuild is still pending and the
    // tangent cache has no block.
    ASSERT_EQ(x_->rebuild, 1);
    ASSERT_EQ(x_->caches[PXM_GL_MESH_TANGENT]->data, nullptr);
    dest_->context->make_current();
    t_atom mesh;
    atom_setobj(&mesh, x_);
    // Naming the mesh in the bind message lets the shader fetch the mesh's arrays, and the rebuild
    // has to come first: pointing the attribute at the cache earlier would give GL a null address.
    ASSERT_EQ(send(shader_, "bind", {mesh}), PXM_ERR_NONE);
    EXPECT_EQ(x_->rebuild, 0);
    EXPECT_NE(x_->caches[PXM_GL_MESH_TANGENT]->data, nullptr);
    EXPECT_EQ(array_enabled(), 1);
    GLvoid *pointer = nullptr;
    _pxm_gl_get_proctable()->glGetVertexAttribPointervARB(location(), GL_VERTEX_ATTRIB_ARRAY_POINTER_ARB, &pointer);
    // The attribute points straight into the cache's block, so the block must stay where it is
    // until the shader is unbound.
    EXPECT_EQ(pointer, x_->caches[PXM_GL_MESH_TANGENT]->data);
    ASSERT_EQ(send(shader_, "unbind", {mesh}), PXM_ERR_NONE);
    EXPECT_EQ(array_enabled(), 0);
    // Another drawing object gets no arrays.
    gltest::TestOb *ob = gltest::new_ob();
    t_atom other;
    atom_setobj(&other, ob);
    ASSERT_EQ(send(shader_, "bind", {other}), PXM_ERR_NONE);
    // The array was switched off by the unbind above, and binding for an object that is not a mesh
    // must leave it that way.
    EXPECT_EQ(array_enabled(), 0);
    send(shader_, "unbind", {other});
    gltest::free_ob(ob);
}

}  // namespace
