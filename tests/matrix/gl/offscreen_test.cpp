// Offscreen contexts on matrices: what is drawn reaches the matrix at each swap with the top
// row first and the planes alpha, red, green, blue; what cannot be drawn into is refused with
// its message.
#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

#include "core/pxm_matrix_util.h"
#include "gl_test_util.h"
#include "pxm_gl_context.h"

namespace {

using gltest::Attempts;
using gltest::posts_of;
using gltest::unbound;
using pxmtest::make_matrix;
using Pixel = std::array<int, 4>;

// Creates contexts whose target is a matrix, clears areas of them in known colours, swaps, and
// reads the matrix cells back. Creation decides whether the target is a matrix at all, while the
// cell type and plane count are judged later, at the swap that copies the drawing. The target can
// be replaced between swaps, and the copy then covers what both sizes share. The last test follows
// the procedure table that each context owns, whose slots bind on first use.
class GlOffscreen : public pxmtest::Library {};

// Gathers the four planes of one cell, with y counted from the top row. The cast to unsigned char
// keeps a full plane reading as 255.
Pixel pixel(pxm_matrix *m, int32_t x, int32_t y) {
    Pixel p;
    for (int32_t k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(*pxmtest::cell_at(m, {x, y}, k));
    return p;
}

t_pxm_gl_context *offscreen(void *target, uint32_t flags = 0) {
    t_pxm_gl_context_request r{flags, 1, 7, nullptr, nullptr};
    return pxm_gl_create_context(target, &r);
}

// Clears the upper half of the drawing red and the lower half blue (GL counts rows from the
// bottom).
void paint_red_over_blue(int32_t width, int32_t height) {
    // glClear ignores the viewport but obeys the scissor box, so two boxes give two colours
    // without any geometry.
    glEnable(GL_SCISSOR_TEST);
    // An odd height gives its extra row to the red half. With 48 rows, GL rows 24 to 47 turn red
    // and 0 to 23 blue.
    glScissor(0, height / 2, width, height - height / 2);
    glClearColor(1.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, width, height / 2);
    glClearColor(0.f, 0.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Left enabled, the box would also limit later clears in this context.
    glDisable(GL_SCISSOR_TEST);
}

const Pixel kRed{255, 255, 0, 0};
const Pixel kBlue{255, 0, 0, 255};
// Its alpha is 0, which tells a cell that was never written from any part of the opaque drawing.
const Pixel kUntouched{0, 0, 0, 0};

TEST_F(GlOffscreen, DrawingReachesTheMatrixTopRowFirst) {
    auto m = make_matrix("char", 4, {64, 48});
    Attempts attempts;
    t_pxm_gl_context *c = nullptr;
    // Offscreen drawing is single-buffered software drawing whatever the request says.
    const auto lines = posts_of([&] {
        c = offscreen(m.get(), PXM_GL_FLAG_DOUBLEBUFFER | PXM_GL_FLAG_ACCELERATED | PXM_GL_FLAG_MULTISAMPLE);
    });
    ASSERT_NE(c, nullptr);
    // The streamed text is evaluated just when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(lines.empty()) << lines.front();
    EXPECT_TRUE(attempts.lists.empty()) << "an offscreen format is not chosen by attribute list";
    EXPECT_EQ(pxm_gl_get_context(), c);
    EXPECT_EQ(c->target, m.get());
    EXPECT_EQ(c->target_type, 1);
    EXPECT_NE(c->native, nullptr);
    GLint draw = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &draw);
    // Drawing to the front buffer confirms a single-buffered context despite the double-buffer
    // flag in the request.
    EXPECT_EQ(draw, GL_FRONT);

    paint_red_over_blue(64, 48);
    EXPECT_TRUE(posts_of([&] { EXPECT_EQ(pxm_gl_swap_buffers(c), 1); }).empty());
    // Matrix rows 23 and 24 lie on either side of the colour boundary, and columns 0 and 63 are
    // the outer edges, so a shift by one row or a flipped image would show.
    for (int32_t x : {0, 63}) {
        EXPECT_EQ(pixel(m.get(), x, 0), kRed) << x;
        EXPECT_EQ(pixel(m.get(), x, 23), kRed) << x;
        EXPECT_EQ(pixel(m.get(), x, 24), kBlue) << x;
        EXPECT_EQ(pixel(m.get(), x, 47), kBlue) << x;
    }
    EXPECT_EQ(pxm_gl_destroy_context(c), 1);
    EXPECT_EQ(pxm_gl_get_context(), nullptr);
}

TEST_F(GlOffscreen, OnlyObjectsThatAreMatricesAreDrawnInto) {
    // A live object of another class, so the refusal has to look at what the target is and not
    // just at null.
    void *list = pxm_object_new(gensym("pxm_linklist"));
    ASSERT_NE(list, nullptr);
    for (void *target : {static_cast<void *>(nullptr), list}) {
        // Starts as a non-null value, so the null checked below has to come from the call.
        t_pxm_gl_context *c = reinterpret_cast<t_pxm_gl_context *>(1);
        const auto lines = posts_of([&] { c = offscreen(target); });
        EXPECT_EQ(c, nullptr);
        EXPECT_EQ(lines, std::vector<std::string>{"pxm.gl.context: invalid matrix for offscreen context"});
    }
    pxm_object_free(list);
}

TEST_F(GlOffscreen, MatricesOfOtherCellsAreLeftAlone) {
    const struct {
        const char *type;
        int32_t planes;
        const char *line;
    } cases[] = {
        {"char", 3, "copyDIBtoMatrix: invalid matrix planecount"},
        {"char", 1, "copyDIBtoMatrix: invalid matrix planecount"},
        {"long", 4, "copyDIBtoMatrix: invalid matrix type"},
        {"float32", 3, "copyDIBtoMatrix: invalid matrix type"},
    };
    for (const auto &k : cases) {
        auto m = make_matrix(k.type, k.planes, {8, 4});
        // Creation succeeds for these matrices; the mismatch is reported at the swap.
        t_pxm_gl_context *c = offscreen(m.get());
        ASSERT_NE(c, nullptr) << k.type << " " << k.planes;
        // White fills every plane, so a copy that went ahead would show in the bytes.
        glClearColor(1.f, 1.f, 1.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        const auto before = pxmtest::bytes_of(m.get());
        // The swap still returns 1 although the copy is refused. The float32 case is wrong in both
        // respects and reports its type, so the type is checked before the planes.
        const auto lines = posts_of([&] { EXPECT_EQ(pxm_gl_swap_buffers(c), 1); });
        EXPECT_EQ(lines, std::vector<std::string>{k.line}) << k.type << " " << k.planes;
        EXPECT_EQ(pxmtest::bytes_of(m.get()), before);
        pxm_gl_destroy_context(c);
    }
}

TEST_F(GlOffscreen, AnotherTargetTakesWhatFitsBothSizes) {
    auto m = make_matrix("char", 4, {64, 48});
    t_pxm_gl_context *c = offscreen(m.get());
    ASSERT_NE(c, nullptr);
    paint_red_over_blue(64, 48);

    // A larger matrix takes the whole drawing in its top left corner and keeps the rest.
    auto large = make_matrix("char", 4, {100, 60});
    pxm_gl_set_target(c, large.get(), 1);
    EXPECT_EQ(pxm_gl_swap_buffers(c), 1);
    EXPECT_EQ(pixel(large.get(), 0, 0), kRed);
    EXPECT_EQ(pixel(large.get(), 63, 47), kBlue);
    // Column 64 and row 48 are the first ones outside the 64 x 48 drawing.
    EXPECT_EQ(pixel(large.get(), 64, 0), kUntouched);
    EXPECT_EQ(pixel(large.get(), 0, 48), kUntouched);
    EXPECT_EQ(pixel(large.get(), 99, 59), kUntouched);

    // A smaller one takes as many rows as it has, counted from the bitmap's bottom row.
    auto small = make_matrix("char", 4, {16, 8});
    pxm_gl_set_target(c, small.get(), 1);
    EXPECT_EQ(pxm_gl_swap_buffers(c), 1);
    // The eight rows taken are the lowest of the drawing, all in the blue half, so even the top
    // row of the small matrix is blue.
    EXPECT_EQ(pixel(small.get(), 0, 0), kBlue);
    EXPECT_EQ(pixel(small.get(), 15, 7), kBlue);

    // A target that is no matrix gets nothing, and nothing is said.
    void *list = pxm_object_new(gensym("pxm_linklist"));
    pxm_gl_set_target(c, list, 1);
    EXPECT_TRUE(posts_of([&] { EXPECT_EQ(pxm_gl_swap_buffers(c), 1); }).empty());
    pxm_gl_set_target(c, nullptr, 1);
    EXPECT_TRUE(posts_of([&] { EXPECT_EQ(pxm_gl_swap_buffers(c), 1); }).empty());
    pxm_object_free(list);
    pxm_gl_destroy_context(c);
}

TEST_F(GlOffscreen, EachNewContextBindsItsOwnTable) {
    auto m = make_matrix("char", 4, {8, 8});
    t_pxm_gl_context *a = offscreen(m.get());
    ASSERT_NE(a, nullptr);
    // Calling through the table replaces the stub in slot 0 with the real entry, which is what the
    // next checks look at.
    const auto lines = posts_of([] { _pxm_gl_get_proctable()->glBlendColor(0.f, 0.5f, 0.f, 1.f); });
    EXPECT_TRUE(lines.empty()) << lines.front();
    EXPECT_FALSE(unbound(a->proctable, 0));
    // The EXT variant has a slot of its own, which stays a stub until it is called itself.
    EXPECT_TRUE(unbound(a->proctable, 350)) << "glBlendColorEXT";
    // The call went through the current context's table, so the global one keeps its stub.
    EXPECT_TRUE(unbound(&pxm_gl_global_proctable, 0));
    t_pxm_gl_context *b = offscreen(m.get());
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->proctable, a->proctable);
    EXPECT_TRUE(unbound(b->proctable, 0)) << "a later context starts with the stub";
    pxm_gl_destroy_context(b);
    pxm_gl_destroy_context(a);
}

}  // namespace
