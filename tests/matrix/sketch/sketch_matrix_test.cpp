// Sketch images and named matrices of the library, and sketches beside the library's own GL
// contexts: the runtime's sketches and the library each keep a context current, and neither
// draws into the other's.
#include <GL/gl.h>

#include "core/pxm_matrix_util.h"
#include "platform/gl/plat_gl.h"
#include "pxm_gl_context.h"
#include "pxm_object.h"
#include "rux.h"

namespace {

using pxmtest::make_matrix;
using pxmtest::Matrix;

// Moves pixels between sketch images and named matrices in both directions, checks that refused
// matrices change nothing on either side, and draws in a sketch and a library context by turns. A
// test registers its matrix under a name of its own, sends that name to an image made by make, and
// compares bytes read through pixel or straight from the matrix cells. Objects from make belong to
// the fixture, which frees them after the test, so a test must not free them.
class SketchMatrix : public pxmtest::Library {
protected:
    // Runs even when an ASSERT has left the test body early, which is why the objects are freed
    // here and not at the end of the tests.
    void TearDown() override {
        for (t_object *o : made_) object_free(o);
    }
    // Returns null when the object cannot be created; such a result is not recorded, so TearDown
    // meets only real objects.
    t_object *make(const char *cls, std::vector<t_atom> args = {}) {
        auto *o = static_cast<t_object *>(
            object_new_typed(gensym("nobox"), gensym(cls), static_cast<long>(args.size()), args.data()));
        if (o) made_.push_back(o);
        return o;
    }
    // The selector goes in twice, first to find the method and then as the message name that the
    // method receives before its arguments. The pointer-wide result is narrowed to long, which
    // keeps an error of -1 intact.
    static long call(t_object *o, const char *selector, std::vector<t_atom> args) {
        return static_cast<long>(reinterpret_cast<intptr_t>(
            object_method(o, gensym(selector), gensym(selector), static_cast<long>(args.size()), args.data())));
    }
    static t_atom sym(const char *s) {
        t_atom a;
        atom_setsym(&a, gensym(s));
        return a;
    }
    // The struct is copied, so its width, height and bits describe the image at this moment; fetch
    // it again after anything that may resize the image.
    static t_sketch_native native(t_object *o) { return *static_cast<t_sketch_native *>(object_method(o, gensym("getnative"))); }
    // Bytes blue, green, red, alpha of pixel (x, y) from the top.
    static std::vector<int> pixel(t_object *o, int x, int y) {
        const t_sketch_native n = native(o);
        // Rows are stored from the bottom up, so in an image 3 high the row y = 2 is the first in
        // memory.
        const auto *p = static_cast<const unsigned char *>(n.bits) + (n.height - 1 - y) * n.bytesperrow + 4 * x;
        return {p[0], p[1], p[2], p[3]};
    }
    std::vector<t_object *> made_;
};

TEST_F(SketchMatrix, FromAFourPlaneCharMatrix) {
    Matrix m = make_matrix("char", 4, {5, 3});
    pxm_object_register(m.get(), gensym("sketchtest_from"));
    // The values differ between planes and between neighbouring cells, and stay within a byte.
    // Cell (4, 2) holds 104, 114, 124 and 134 in planes 0 to 3, so swapped planes or a flipped row
    // would show.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            for (int32_t p = 0; p < 4; ++p) *pxmtest::cell_at(m.get(), {x, y}, p) = static_cast<char>(10 * p + x + 50 * y);
    t_object *image = make("sketch_image");
    ASSERT_EQ(call(image, "fromnamedmatrix", {sym("sketchtest_from")}), 0);
    const t_sketch_native n = native(image);
    EXPECT_EQ(n.width, 5);
    EXPECT_EQ(n.height, 3);
    // Planes alpha, red, green, blue become the bytes blue, green, red, alpha.
    EXPECT_EQ(pixel(image, 4, 2), (std::vector<int>{134, 124, 114, 104}));
    EXPECT_EQ(pxmtest::result_of(pxm_object_method(m.get(), gensym("lock"), 0L)), 0) << "the lock is given back";
}

TEST_F(SketchMatrix, OnlyFourPlaneCharMatricesAreRead) {
    t_object *image = make("sketch_image", {});
    // Read before the refusals, to compare with afterwards. The refused matrices are 4 wide and
    // the image is 32, so a resize would show as well.
    const std::vector<int> before = pixel(image, 0, 0);
    Matrix three = make_matrix("char", 3, {4, 4});
    pxm_object_register(three.get(), gensym("sketchtest_three"));
    EXPECT_EQ(call(image, "fromnamedmatrix", {sym("sketchtest_three")}), -1);
    Matrix floats = make_matrix("float32", 4, {4, 4});
    pxm_object_register(floats.get(), gensym("sketchtest_float"));
    EXPECT_EQ(call(image, "fromnamedmatrix", {sym("sketchtest_float")}), -1);
    EXPECT_EQ(call(image, "fromnamedmatrix", {sym("sketchtest_nobody")}), -1);
    EXPECT_EQ(native(image).width, 32) << "the picture is unchanged";
    EXPECT_EQ(pixel(image, 0, 0), before);
}

TEST_F(SketchMatrix, IntoAMatrixResizedAndRetypedToChar) {
    t_object *image = make("sketch_image");
    t_atom size[2];
    atom_setlong(size, 6);
    atom_setlong(size + 1, 2);
    object_attr_setvalueof(image, gensym("size"), 2, size);
    t_atom colour[6];
    // k = 0 and 1 give the position 5 and 1; k = 2 to 5 give 1/5 to 4/5 as red, green, blue and
    // alpha.
    for (int k = 0; k < 6; ++k) atom_setfloat(colour + k, k < 2 ? 5 - 4 * k : (k - 1) / 5.0);
    object_method_typed(image, gensym("setpixel"), 6, colour, nullptr);  // (5, 1): 0.2 0.4 0.6 0.8
    // Type, dimension count and sizes all differ from the image; only the plane count of 4 fits,
    // and it is the one thing that is not adapted.
    Matrix m = make_matrix("float32", 4, {3, 3, 3});
    pxm_object_register(m.get(), gensym("sketchtest_to"));
    ASSERT_EQ(call(image, "tonamedmatrix", {sym("sketchtest_to")}), 0);
    EXPECT_EQ(m->info.type, gensym("char"));
    EXPECT_EQ(m->info.dimcount, 2);
    EXPECT_EQ(m->info.dim[0], 6);
    EXPECT_EQ(m->info.dim[1], 2);
    std::vector<int> cell;
    // Read as unsigned, since a plain char may be signed and would turn 204 into -52. Alpha comes
    // first: 0.8 * 255 = 204, then 51, 102 and 153.
    for (int32_t p = 0; p < 4; ++p) cell.push_back(static_cast<unsigned char>(*pxmtest::cell_at(m.get(), {5, 1}, p)));
    EXPECT_EQ(cell, (std::vector<int>{204, 51, 102, 153}));
    EXPECT_EQ(static_cast<unsigned char>(*pxmtest::cell_at(m.get(), {0, 0}, 0)), 255);
}

TEST_F(SketchMatrix, AMatrixOfAnotherPlaneCountKeepsItsCells) {
    t_object *image = make("sketch_image", {});
    Matrix m = make_matrix("float32", 3, {2, 2});
    pxm_object_register(m.get(), gensym("sketchtest_keep"));
    // 2.5 would not survive a conversion to char, so finding it again shows that the cells were
    // not touched.
    pxmtest::put<float>(m.get(), {1, 1}, 2, 2.5f);
    EXPECT_EQ(call(image, "tonamedmatrix", {sym("sketchtest_keep")}), -1);
    EXPECT_EQ(m->info.type, gensym("float32"));
    EXPECT_EQ(m->info.dim[0], 2);
    EXPECT_EQ(pxmtest::get<float>(m.get(), {1, 1}, 2), 2.5f);
}

TEST_F(SketchMatrix, TheLibrarysContextStaysCurrentAcrossAQuery) {
    auto target = make_matrix("char", 4, {16, 16});
    t_pxm_gl_context_request r{0, 1, 7, nullptr, nullptr};
    // Made before the library's context, so that the context created next is the current one when
    // the query starts.
    t_object *sketch = make("sketch", {});
    t_pxm_gl_context *c = pxm_gl_create_context(target.get(), &r);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(pxm_gl_get_context(), c);
    const HGLRC rc = plat::wglGetCurrentContext();
    ASSERT_NE(rc, nullptr);
    t_atom p[3];
    for (t_atom &a : p) atom_setfloat(&a, 0.5);
    t_atom rv;
    object_method_typed(sketch, gensym("worldtoscreen"), 3, p, &rv);
    // The query answers with an object, which is the caller's to free.
    object_free(atom_getobj(&rv));
    EXPECT_EQ(plat::wglGetCurrentContext(), rc);
    EXPECT_EQ(pxm_gl_get_context(), c);

    // Drawing in the library's context, then in the sketch: each lands in its own picture.
    glClearColor(0, 0, 1, 1);
    // Plain GL calls go to whatever context is current, so this clear relies on the two checks
    // just above.
    glClear(GL_COLOR_BUFFER_BIT);
    t_atom red[4];
    for (int k = 0; k < 4; ++k) atom_setfloat(red + k, k == 0 || k == 3 ? 1 : 0);
    object_method_typed(sketch, gensym("glclearcolor"), 4, red, nullptr);
    object_method_typed(sketch, gensym("glclear"), 0, nullptr, nullptr);
    EXPECT_EQ(pixel(sketch, 5, 5), (std::vector<int>{0, 0, 255, 255}));
    // The sketch has drawn in the meantime, so the library's context is set again before its
    // picture is swapped into the matrix.
    pxm_gl_set_context(c);
    ASSERT_EQ(pxm_gl_swap_buffers(c), 1);
    // Plane 3 is blue and plane 1 is red; had the sketch's red clear landed here, the two values
    // would be the other way round.
    EXPECT_EQ(static_cast<unsigned char>(*pxmtest::cell_at(target.get(), {3, 3}, 3)), 255) << "blue";
    EXPECT_EQ(static_cast<unsigned char>(*pxmtest::cell_at(target.get(), {3, 3}, 1)), 0);
    // The context goes before its target matrix, which is released on return.
    pxm_gl_destroy_context(c);
}

}  // namespace
