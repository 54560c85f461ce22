// Meshes in tests: a mesh drawing into a 64 x 64 test destination, named float matrices built
// from their cells, messages to the mesh, and its role caches read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gl/ob3d_fixture.h"
#include "matrix/gl/mesh/pxm_gl_mesh.h"
#include "pxm_matrix.h"

namespace gltest {

// A registered matrix, unregistered and freed with the test.
struct NamedMatrix {
    pxm_matrix *m = nullptr;
    t_symbol *name = nullptr;
};

class MeshTest : public pxmtest::Library {
protected:
    static const char *dest_name() { return "gl5_mesh_dest"; }
    void SetUp() override;
    void TearDown() override;

    // A mesh of the destination (made with the class's constructor, as a box makes it).
    t_pxm_gl_mesh *new_mesh();
    // A registered matrix of the type, planes and dimensions, its cells from value(plane, i, j)
    // for cell (column j, row i).
    t_symbol *matrix(const char *type, int32_t planes, std::vector<int32_t> dims,
                     const std::function<double(int32_t, int32_t, int32_t)> &value);
    // A float32 matrix of the given cells, one row: cells[j] holds the planes of cell j.
    t_symbol *row_matrix(const std::vector<std::vector<float>> &cells);

    // A message with its atoms, as a message to the box reaches the mesh; the method's result.
    long send(void *x, const char *message, std::vector<t_atom> args = {});
    long send(void *x, const char *message, t_symbol *name);
    // Draws every client of the destination into a cleared frame; its RGBA bytes.
    std::vector<unsigned char> frame();

    // Element e of a role cache, as doubles.
    static std::vector<double> element(const t_pxm_gl_cache *c, int64_t e);

    TestDest *dest_ = nullptr;
    t_pxm_gl_mesh *x_ = nullptr;
    std::vector<NamedMatrix> matrices_;
    std::vector<t_pxm_gl_mesh *> meshes_;
};

}  // namespace gltest
