// Meshes on Mesa's software renderer, each beside the plain work it stands for, in the same run:
// - "ob3d_draw" of a 256 x 256 grid of 12 planes per frame, as client arrays and from vertex
//   buffers, against a plain EGL program drawing the same strips the same way (goal: within 1.2
//   times each);
// - "rebuild" of a 512 x 512 matrix of 12 planes against a plain loop copying the same planes in
//   strip order (goal: within 2 times);
// - where GLM is installed, "auto_normals" of a 512 x 512 grid against a GLM loop computing the
//   same facet and vertex normals in strip order (goal: within 1.5 times).
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gl_bench_dest.h"
#include "gl_bench_egl.h"
#include "matrix/gl/mesh/pxm_gl_mesh.h"
#include "pxm_attr.h"
#include "pxm_bench_start.h"
#include "pxm_gl_context.h"

#if PXM_BENCH_GLM
#include <glm/glm.hpp>
#endif

namespace {

// Times a mesh object against plain GL calls and CPU loops, all fed from one generated matrix of
// 12 float planes. Planes 0 to 2 hold the position, 3 and 4 the texture coordinate, 5 to 7 the
// normal and 8 to 11 the colour, and both sides rely on that layout. Mesh is told of the matrix by
// its registered name, while StripArrays unpacks the same cells into four tight arrays for
// plain_draw or for vertex buffers. Set-up work, such as the mesh's first draw and the plain
// buffer uploads, comes before the timed loops.
constexpr int32_t kPlanes = 12;

// Gives plane p of the cell at row i, column j. The side must be at least 2, because u and v
// divide by side - 1. With a side of 256, column 0 gives x = -0.9 and column 255 gives u = 1 and x
// = 0.9.
float surface(int32_t p, int32_t i, int32_t j, int32_t side) {
    const float u = j / float(side - 1), v = i / float(side - 1);
    switch (p) {
    case 0: return -0.9f + 1.8f * u;
    case 1: return -0.9f + 1.8f * v;
    // The ripple follows the raw indices, not u and v, so a larger grid holds more waves: i * 0.05
    // reaches 12.75 radians at row 255 and 25.55 at row 511.
    case 2: return 0.3f * std::sin(i * 0.05f + j * 0.03f);
    case 3: return u;
    case 4: return v;
    case 7: return 1;
    case 8: return u;
    case 9: return v;
    case 11: return 1;
    // Planes 5, 6 and 10 end here, which makes the supplied normal (0.5, 0.5, 1), not of unit
    // length, and the blue component 0.5.
    default: return 0.5f;
    }
}

// A registered float32 matrix of the surface's 12 planes.
struct Surface {
    pxm_matrix *m;
    t_symbol *name = pxm_symbol_unique();
    explicit Surface(int32_t side) : m(pxmbench::matrix("float32", kPlanes, side, side)) {
        for (int32_t i = 0; i < side; ++i)
            for (int32_t j = 0; j < side; ++j) {
                // The strides are in bytes: dimstride[1] steps one row and dimstride[0] one cell.
                // Going through them keeps the address right even if rows are padded.
                auto *cell = reinterpret_cast<float *>(m->data + i * m->info.dimstride[1] + j * m->info.dimstride[0]);
                for (int32_t p = 0; p < kPlanes; ++p) cell[p] = surface(p, i, j, side);
            }
        // Registered only once it is filled; the benchmarks then pass the name, not the pointer,
        // to the mesh.
        pxm_object_register(m, name);
    }
    // The name is withdrawn before the matrix goes, so it never refers to freed memory. Users of
    // the surface are freed earlier, being declared later or freed by hand.
    ~Surface() {
        pxm_object_unregister(m);
        pxm_object_free(m);
    }
};

// A mesh fed the surface, drawn once (filled, and uploaded where it keeps buffers).
struct Mesh {
    t_pxm_gl_mesh *x;
    Mesh(const Surface &s, const char *cache_mode, const char *dest) {
        x = static_cast<t_pxm_gl_mesh *>(pxm_object_new(gensym("pxm_gl_mesh"), gensym(dest)));
        // The cache mode is chosen before the first draw, so that this draw already does the
        // set-up work of the mode being measured.
        pxm_attr_setsym(x, gensym("cache_mode"), gensym(cache_mode));
        t_atom a;
        atom_setsym(&a, s.name);
        // The first symbol selects the method; the second symbol, the count and the atom are the
        // arguments passed to it.
        pxm_object_method(x, gensym("vertex_matrix"), gensym("vertex_matrix"), 1L, &a);
        pxm_object_method(x, gensym("ob3d_draw"));
        // Waits for the first frame to complete, so none of its work runs on into the first timed
        // iteration.
        glFinish();
    }
    ~Mesh() { pxm_object_free(x); }
};

// The surface's planes in strip order, as the plain programs hold them.
struct StripArrays {
    std::vector<float> positions, texcoords, normals, colours;
    int32_t strips, length;
    explicit StripArrays(const pxm_matrix *m) {
        const int32_t w = m->info.dim[0], h = m->info.dim[1];
        // Neighbouring rows form one strip, with two vertices per column. A 256 x 256 grid gives
        // 255 strips of 512 vertices, 130,560 in all, so inner rows are stored twice.
        strips = h - 1;
        length = 2 * w;
        const size_t n = size_t(strips) * size_t(length);
        // The arrays must have their full size before copy runs, since it writes through raw
        // pointers without checking bounds.
        positions.resize(3 * n);
        texcoords.resize(2 * n);
        normals.resize(3 * n);
        colours.resize(4 * n);
        copy(m);
    }
    // The plain loop the mesh's rebuild stands beside.
    void copy(const pxm_matrix *m) {
        // The width comes from m but the strip count from the constructor, so m must have the
        // dimensions the arrays were sized for.
        const int32_t w = m->info.dim[0];
        const int64_t step0 = m->info.dimstride[0], step1 = m->info.dimstride[1];
        float *p = positions.data(), *t = texcoords.data(), *nn = normals.data(), *c = colours.data();
        for (int32_t r = 0; r < strips; ++r) {
            for (int32_t j = 0; j < w; ++j) {
                // Alternates between the upper and lower row: strip 0 runs (0,0), (1,0), (0,1),
                // (1,1) as row and column, the order a triangle strip needs.
                for (int32_t k = 0; k < 2; ++k) {
                    const auto *cell = reinterpret_cast<const float *>(m->data + (r + k) * step1 + j * step0);
                    // Sizes are in bytes and offsets in floats: 12, 8, 12 and 16 bytes take 3, 2,
                    // 3 and 4 floats from offsets 0, 3, 5 and 8, together the whole cell.
                    std::memcpy(p, cell, 12);
                    std::memcpy(t, cell + 3, 8);
                    std::memcpy(nn, cell + 5, 12);
                    std::memcpy(c, cell + 8, 16);
                    p += 3;
                    t += 2;
                    nn += 3;
                    c += 4;
                }
            }
        }
    }
};

// Takes the pointers in the order positions, texture coordinates, normals, colours. They are
// client addresses, so no buffer may be bound to GL_ARRAY_BUFFER here, or GL would read them as
// offsets into it.
void plain_draw(const StripArrays &a, const void *const pointers[4]) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, pointers[0]);
    glTexCoordPointer(2, GL_FLOAT, 0, pointers[1]);
    glNormalPointer(GL_FLOAT, 0, pointers[2]);
    glColorPointer(4, GL_FLOAT, 0, pointers[3]);
    // One call per strip keeps the end of one row from being joined to the start of the next.
    // Strip 2 of the 256 grid starts at vertex 1024.
    for (int32_t r = 0; r < a.strips; ++r) glDrawArrays(GL_TRIANGLE_STRIP, r * a.length, a.length);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

void mesh_draw(benchmark::State &state, const char *cache_mode) {
    pxmbench::Destination dest("gl5_mesh_bench", 256, 256);
    if (!dest.ok()) {
        state.SkipWithError("no offscreen context");
        return;
    }
    // The glClear and glFinish calls below go straight to GL and act on whichever context is
    // current, so the destination's must be set first.
    pxm_gl_set_context(dest.d->context);
    Surface s(256);
    Mesh mesh(s, cache_mode, "gl5_mesh_bench");
    // Looked up once, which keeps the symbol search out of the timed loop.
    const t_symbol *draw = gensym("ob3d_draw");
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        pxm_object_method(mesh.x, const_cast<t_symbol *>(draw));
        // GL may queue or defer drawing; without this wait the loop could time little more than
        // issuing the commands.
        glFinish();
    }
}

void BM_mesh_ob3d_draw_client_arrays(benchmark::State &state) { mesh_draw(state, "var"); }
BENCHMARK(BM_mesh_ob3d_draw_client_arrays)->Unit(benchmark::kMillisecond);

void BM_mesh_ob3d_draw_vertex_buffers(benchmark::State &state) { mesh_draw(state, "vbo"); }
BENCHMARK(BM_mesh_ob3d_draw_vertex_buffers)->Unit(benchmark::kMillisecond);

// The plain program's arrays in a 256 x 256 EGL context of its own.
struct PlainScene {
    // Members are initialised in the order declared, so the surface must stand above the arrays
    // that read its matrix.
    Surface s{256};
    const StripArrays a{s.m};
    pxmbench::EglContext context{256, 256};
};

void BM_plain_draw_client_arrays(benchmark::State &state) {
    PlainScene p;
    if (!p.context.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    const StripArrays &a = p.a;
    const void *const pointers[4] = {a.positions.data(), a.texcoords.data(), a.normals.data(), a.colours.data()};
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        plain_draw(a, pointers);
        glFinish();
    }
}
BENCHMARK(BM_plain_draw_client_arrays)->Unit(benchmark::kMillisecond);

void BM_plain_draw_vertex_buffers(benchmark::State &state) {
    PlainScene p;
    if (!p.context.ok()) {
        state.SkipWithError("no EGL context");
        return;
    }
    const StripArrays &a = p.a;
    auto gen = reinterpret_cast<PFNGLGENBUFFERSPROC>(eglGetProcAddress("glGenBuffers"));
    auto bind = reinterpret_cast<PFNGLBINDBUFFERPROC>(eglGetProcAddress("glBindBuffer"));
    auto data = reinterpret_cast<PFNGLBUFFERDATAPROC>(eglGetProcAddress("glBufferData"));
    auto remove = reinterpret_cast<PFNGLDELETEBUFFERSPROC>(eglGetProcAddress("glDeleteBuffers"));
    GLuint buffers[4];
    gen(4, buffers);
    // Same order as the attribute set-up in the loop: buffer 0 positions, 1 texture coordinates, 2
    // normals, 3 colours.
    const std::vector<float> *arrays[4] = {&a.positions, &a.texcoords, &a.normals, &a.colours};
    for (int i = 0; i < 4; ++i) {
        bind(GL_ARRAY_BUFFER, buffers[i]);
        // Uploaded once, so the timed frames only bind and draw. The positions take 3 * 130,560
        // floats, or 1,566,720 bytes.
        data(GL_ARRAY_BUFFER, GLsizeiptr(arrays[i]->size() * sizeof(float)), arrays[i]->data(), GL_STATIC_DRAW);
    }
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        // Each gl*Pointer call records the buffer bound at that moment, and its null pointer means
        // offset 0 in it. The bind must therefore come directly before its own pointer call.
        bind(GL_ARRAY_BUFFER, buffers[0]);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        bind(GL_ARRAY_BUFFER, buffers[1]);
        glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        bind(GL_ARRAY_BUFFER, buffers[2]);
        glNormalPointer(GL_FLOAT, 0, nullptr);
        bind(GL_ARRAY_BUFFER, buffers[3]);
        glColorPointer(4, GL_FLOAT, 0, nullptr);
        // Unbinding does not undo the pointers set above, which keep their buffers for the draws
        // below.
        bind(GL_ARRAY_BUFFER, 0);
        for (int32_t r = 0; r < a.strips; ++r) glDrawArrays(GL_TRIANGLE_STRIP, r * a.length, a.length);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glFinish();
    }
    remove(4, buffers);
}
BENCHMARK(BM_plain_draw_vertex_buffers)->Unit(benchmark::kMillisecond);

void BM_mesh_rebuild_512(benchmark::State &state) {
    Surface s(512);
    // The mesh gets an empty destination name and no GL context is set up here; the loop times
    // only the rebuild call.
    t_pxm_gl_mesh *x = static_cast<t_pxm_gl_mesh *>(pxm_object_new(gensym("pxm_gl_mesh"), _pxm_sym_nothing));
    t_atom a;
    atom_setsym(&a, s.name);
    pxm_object_method(x, gensym("vertex_matrix"), gensym("vertex_matrix"), 1L, &a);
    t_symbol *rebuild = gensym("rebuild");
    for (auto _ : state) benchmark::DoNotOptimize(pxm_object_method(x, rebuild));
    pxm_object_free(x);
}
BENCHMARK(BM_mesh_rebuild_512)->Unit(benchmark::kMillisecond);

void BM_plain_strip_copy_512(benchmark::State &state) {
    Surface s(512);
    // The constructor allocates and fills the arrays once, so the loop measures copying into
    // memory already in use.
    StripArrays a(s.m);
    for (auto _ : state) {
        a.copy(s.m);
        // Makes the compiler treat the stored floats as read, so it cannot drop the copies.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_plain_strip_copy_512)->Unit(benchmark::kMillisecond);

#if PXM_BENCH_GLM

void BM_mesh_auto_normals_512(benchmark::State &state) {
    Surface s(512);
    t_pxm_gl_mesh *x = static_cast<t_pxm_gl_mesh *>(pxm_object_new(gensym("pxm_gl_mesh"), _pxm_sym_nothing));
    t_atom a;
    atom_setsym(&a, s.name);
    pxm_object_method(x, gensym("vertex_matrix"), gensym("vertex_matrix"), 1L, &a);
    // The mesh is built once up front, leaving only the normals pass inside the loop.
    pxm_object_method(x, gensym("rebuild"));
    for (auto _ : state) benchmark::DoNotOptimize(pxm::gl::pxm_gl_mesh_auto_normals(x));
    pxm_object_free(x);
}
BENCHMARK(BM_mesh_auto_normals_512)->Unit(benchmark::kMillisecond);

// The same cell normals, vertex normals (the closing column and row included) and strip order.
void BM_glm_grid_normals_512(benchmark::State &state) {
    Surface s(512);
    const int32_t w = 512, h = 512;
    // Facets share the points' indexing and size, though the last row and column stay unused: 511
    // x 511 cells are filled.
    std::vector<glm::vec3> points(size_t(w) * h), facets(points.size()), normals(points.size()),
        strips(size_t(h - 1) * 2 * w);
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) {
            const auto *cell = reinterpret_cast<const float *>(s.m->data + i * s.m->info.dimstride[1] + j * s.m->info.dimstride[0]);
            points[size_t(i) * w + j] = glm::vec3(cell[0], cell[1], cell[2]);
        }
    for (auto _ : state) {
        for (int32_t i = 0; i + 1 < h; ++i)
            for (int32_t j = 0; j + 1 < w; ++j) {
                const glm::vec3 p00 = points[size_t(i) * w + j], p10 = points[size_t(i) * w + j + 1],
                                p01 = points[size_t(i + 1) * w + j], p11 = points[size_t(i + 1) * w + j + 1];
                // The four edges run round the cell and the crosses at its corners are added. For
                // a flat unit cell in x and y each cross is (0, 0, -1), so the sum of -4 in z
                // normalises to (0, 0, -1).
                const glm::vec3 a = p00 - p10, b = p01 - p00, c = p11 - p01, d = p10 - p11;
                facets[size_t(i) * w + j] =
                    glm::normalize(glm::cross(a, b) + glm::cross(b, c) + glm::cross(c, d) + glm::cross(d, a));
            }
        for (int32_t i = 0; i < h; ++i)
            for (int32_t j = 0; j < w; ++j) {
                glm::vec3 sum(0);
                // The last column also adds the finished normal of column 0 in its row, and the
                // last row that of row 0. Both were computed earlier in this same pass, so the
                // loops must run upwards.
                if (j == w - 1) sum += normals[size_t(i) * w];
                if (i == h - 1) sum += normals[size_t(j)];
                // The tests keep to cells that exist: an inner vertex adds four facets, while
                // vertex (0,0) adds only facet (0,0).
                if (i > 0 && j > 0) sum += facets[size_t(i - 1) * w + j - 1];
                if (i < h - 1 && j > 0) sum += facets[size_t(i) * w + j - 1];
                if (i > 0 && j < w - 1) sum += facets[size_t(i - 1) * w + j];
                if (i < h - 1 && j < w - 1) sum += facets[size_t(i) * w + j];
                normals[size_t(i) * w + j] = glm::normalize(sum);
            }
        size_t n = 0;
        for (int32_t r = 0; r + 1 < h; ++r)
            for (int32_t j = 0; j < w; ++j) {
                // Same vertex order as StripArrays::copy; n ends at 511 * 1024 = 523,264, the
                // exact size of strips.
                strips[n++] = normals[size_t(r) * w + j];
                strips[n++] = normals[size_t(r + 1) * w + j];
            }
        benchmark::DoNotOptimize(strips.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_glm_grid_normals_512)->Unit(benchmark::kMillisecond);

#endif

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
