// Numbers outside the interface's enumerations, as callers in C may pass them where an
// enumeration is declared: stored and read back as the plain numbers they are, drawing as the
// default where a drawing setting does not know them, never read as the enumeration.
#include <cstdint>

#include "graphics/graphics_test_util.h"
#include "rux_jfont.h"
#include "rux_jtextlayout.h"

namespace {

using gtest_graphics::Canvas;

// The function called as a C caller calls it, with ints for its enumerations (the calling
// convention is the same; C++ cannot hold such a number in the enumeration).
template <typename R, typename... P, typename... A>
R c_call(R (*f)(P...), A... args) {
    return reinterpret_cast<R (*)(A...)>(f)(args...);
}

template <typename E, typename... P>
int32_t c_read(E (*f)(P...), P... args) {
    return reinterpret_cast<int32_t (*)(P...)>(f)(args...);
}

TEST(EnumNumbers, LineSettingsAndExtendsStoreAnyNumber) {
    for (int32_t n : {-1, 3, 7, 1 << 30}) {
        Canvas c(4, 4);
        c_call(jgraphics_set_line_cap, c.g, n);
        c_call(jgraphics_set_line_join, c.g, n);
        c_call(jgraphics_set_fill_rule, c.g, n);
        EXPECT_EQ(c_read(jgraphics_get_line_cap, c.g), n);
        EXPECT_EQ(c_read(jgraphics_get_line_join, c.g), n);
        EXPECT_EQ(c_read(jgraphics_get_fill_rule, c.g), n);
        t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 1, 1);
        c_call(jgraphics_pattern_set_extend, p, n);
        EXPECT_EQ(c_read(jgraphics_pattern_get_extend, p), n);
        jgraphics_pattern_destroy(p);
    }
}

// An unknown cap or join strokes as the butt cap and the mitred join.
TEST(EnumNumbers, UnknownLineSettingsStrokeAsTheDefaults) {
    Canvas unknown(30, 30), defaults(30, 30);
    c_call(jgraphics_set_line_cap, unknown.g, 9);
    c_call(jgraphics_set_line_join, unknown.g, -4);
    for (Canvas *c : {&unknown, &defaults}) {
        jgraphics_set_line_width(c->g, 6);
        jgraphics_move_to(c->g, 5, 5);
        jgraphics_line_to(c->g, 25, 8);
        jgraphics_line_to(c->g, 10, 25);
        jgraphics_stroke(c->g);
    }
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(unknown.argb(x, y), defaults.argb(x, y)) << x << " " << y;
}

TEST(EnumNumbers, UnknownFormatsMakeNoSurface) {
    unsigned char pixels[64] = {};
    for (int32_t n : {-1, 3, 255}) {
        EXPECT_EQ(c_call(jgraphics_image_surface_create, n, 4, 4), nullptr) << n;
        EXPECT_EQ(c_call(jgraphics_image_surface_create_for_data, static_cast<unsigned char *>(pixels), n, 4, 4, 16,
                         t_jsurface_freefun{nullptr}, static_cast<void *>(nullptr)),
                  nullptr)
            << n;
    }
}

// Slants and weights other than 0 are italic and bold; justification and layout flags are bits.
TEST(EnumNumbers, FontStylesAndLayoutBitsTakeAnyNumber) {
    t_jfont *plain = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    t_jfont *odd = c_call(jfont_create, static_cast<const char *>("Arial"), 5, -2, 12.0);
    const juce::Font &f = rux::graphics::font_of(odd);
    EXPECT_TRUE(f.isItalic());
    EXPECT_TRUE(f.isBold());
    Canvas c(40, 20);
    c_call(jgraphics_select_font_face, c.g, static_cast<const char *>("Arial"), 300, 300);
    EXPECT_TRUE(c.g->state->font.font.isBold());
    t_jtextlayout *layout = jtextlayout_create();
    c_call(jtextlayout_set, layout, static_cast<const char *>("laid out"), plain, 0.0, 0.0, 40.0, 20.0,
           int32_t{0x7fff0001}, int32_t{-1});
    EXPECT_GT(jtextlayout_getnumchars(layout), 0);
    jtextlayout_draw(layout, c.g);
    jtextlayout_destroy(layout);
    jfont_destroy(odd);
    jfont_destroy(plain);
}

}  // namespace
