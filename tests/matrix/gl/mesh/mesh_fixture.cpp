/*
 * Owns the library objects a mesh test needs, and converts between C++ values and what the library
 * stores. SetUp leaves the destination's context current with one mesh in it. The matrix builders
 * return registered names that send() can hand to a mesh, frame() then renders the destination,
 * and element() decodes a cache. Meshes and matrices are recorded in member lists as they are
 * made, and TearDown frees them from there.
 */
#include "mesh_fixture.h"

#include <GL/gl.h>

#include <cstring>

#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_object.h"

namespace gltest {

void MeshTest::SetUp() {
    dest_ = new_dest(gensym(dest_name()));
    ASSERT_TRUE(dest_->context->ok());
    dest_->context->make_current();
    x_ = new_mesh();
    ASSERT_NE(x_, nullptr);
}

void MeshTest::TearDown() {
    // A test may leave another context current, so the destination's is put back before its meshes
    // are freed. The destination goes last because the meshes belong to it.
    dest_->context->make_current();
    for (t_pxm_gl_mesh *m : meshes_) pxm_object_free(m);
    for (const NamedMatrix &m : matrices_) {
        // The name is withdrawn first, so it cannot resolve to a matrix that is already freed.
        pxm_object_unregister(m.m);
        pxm_object_free(m.m);
    }
    free_dest(dest_);
}

t_pxm_gl_mesh *MeshTest::new_mesh() {
    auto *m = static_cast<t_pxm_gl_mesh *>(pxm_object_new(gensym("pxm_gl_mesh"), gensym(dest_name())));
    if (m) meshes_.push_back(m);
    return m;
}

t_symbol *MeshTest::matrix(const char *type, int32_t planes, std::vector<int32_t> dims,
                           const std::function<double(int32_t, int32_t, int32_t)> &value) {
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    info.type = gensym(type);
    info.planecount = planes;
    info.dimcount = static_cast<int32_t>(dims.size());
    for (size_t d = 0; d < dims.size(); ++d) info.dim[d] = dims[d];
    auto *m = static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info));
    const int32_t rows = info.dimcount > 1 ? m->info.dim[1] : 1;
    const int32_t size = pxm_matrix_info_typesize(&m->info);
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < m->info.dim[0]; ++j) {
            // Rows come from the second dimension alone, so of a third dimension only the first
            // slice is filled. Strides count bytes: in a 3-plane float32 matrix, plane 2 starts 8
            // bytes into its cell.
            char *cell = m->data + int64_t(i) * (rows > 1 ? m->info.dimstride[1] : 0) + int64_t(j) * m->info.dimstride[0];
            for (int32_t p = 0; p < planes; ++p) {
                const double v = value(p, i, j);
                char *at = cell + p * size;
                if (info.type == _pxm_sym_char) *reinterpret_cast<uint8_t *>(at) = static_cast<uint8_t>(v);
                else if (info.type == _pxm_sym_long) *reinterpret_cast<int32_t *>(at) = static_cast<int32_t>(v);
                else if (info.type == _pxm_sym_float64) *reinterpret_cast<double *>(at) = v;
                else *reinterpret_cast<float *>(at) = static_cast<float>(v);
            }
        }
    }
    t_symbol *name = pxm_symbol_unique();
    pxm_object_register(m, name);
    matrices_.push_back({m, name});
    return name;
}

t_symbol *MeshTest::row_matrix(const std::vector<std::vector<float>> &cells) {
    // The first cell fixes the plane count, so the list must not be empty and later cells need at
    // least as many values.
    return matrix("float32", static_cast<int32_t>(cells[0].size()), {static_cast<int32_t>(cells.size())},
                  [&](int32_t p, int32_t, int32_t j) { return cells[j][p]; });
}

long MeshTest::send(void *x, const char *message, std::vector<t_atom> args) {
    t_symbol *s = gensym(message);
    // The symbol goes twice, once to select the method and once as the method's own first
    // argument. The pointer-sized result is narrowed to a long.
    return static_cast<long>(reinterpret_cast<intptr_t>(
        pxm_object_method(x, s, s, static_cast<long>(args.size()), args.empty() ? nullptr : args.data())));
}

long MeshTest::send(void *x, const char *message, t_symbol *name) {
    t_atom a;
    atom_setsym(&a, name);
    return send(x, message, std::vector<t_atom>{a});
}

std::vector<unsigned char> MeshTest::frame() {
    dest_->context->make_current();
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    render(dest_, dest_name());
    glFinish();
    return frame_pixels();
}

std::vector<double> MeshTest::element(const t_pxm_gl_cache *c, int64_t e) {
    std::vector<double> out;
    const bool flags = c->datatype == kPxmGlMeshEdgeFlagType;
    const int64_t size = flags ? 1 : c->datasize;
    for (int32_t k = 0; k < c->components; ++k) {
        // Elements are packed without gaps: element 2 of a 3-component float cache starts at byte
        // 2 * 3 * 4 = 24. Edge flags step by one byte, whatever datasize says.
        const char *p = static_cast<const char *>(c->data) + (e * c->components + k) * size;
        double v = 0;
        if (flags || c->datatype == GL_UNSIGNED_BYTE) v = *reinterpret_cast<const uint8_t *>(p);
        else if (c->datatype == GL_INT) v = *reinterpret_cast<const int32_t *>(p);
        else if (c->datatype == GL_UNSIGNED_INT) v = *reinterpret_cast<const uint32_t *>(p);
        else if (c->datatype == GL_DOUBLE) v = *reinterpret_cast<const double *>(p);
        else v = *reinterpret_cast<const float *>(p);
        out.push_back(v);
    }
    return out;
}

}  // namespace gltest
