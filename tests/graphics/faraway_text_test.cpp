// Text placed billions of units away, directly or by a layout's justification in a huge box:
// nothing of it is visible, and drawing it must neither crash nor touch the picture; text that
// is visible in the same calls still draws.
#include <string>

#include "graphics/graphics_test_util.h"
#include "rux_jfont.h"
#include "rux_jtextlayout.h"

namespace {

using gtest_graphics::Canvas;

long painted_pixels(const Canvas &c, int w, int h) {
    long n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) n += c.alpha(x, y) > 0;
    return n;
}

TEST(FarawayText, ShowTextFarOutsideTheClipDrawsNothing) {
    const double far = 3e9;
    const struct {
        double x, y;
    } points[] = {{far, 30}, {-far, 30}, {10, far}, {10, -far}, {far, far}, {-far, -far}, {1e30, 30}};
    for (const auto &p : points) {
        Canvas c(80, 40);
        jgraphics_select_font_face(c.g, "Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL);
        jgraphics_set_font_size(c.g, 12);
        jgraphics_move_to(c.g, p.x, p.y);
        jgraphics_show_text(c.g, "Hello far away");
        EXPECT_EQ(painted_pixels(c, 80, 40), 0) << p.x << " " << p.y;
    }
}

// A line that runs off the picture draws what is on it exactly as the toolkit draws the whole
// line: only glyphs that cannot be seen are left out.
TEST(FarawayText, ALineRunningOffThePictureDrawsItsVisibleGlyphsUnchanged) {
    const char *text = "Hello, a line much longer than the picture is wide";
    for (double scale : {1.0, 1.5}) {
        Canvas ours(40, 30), whole(40, 30);
        for (Canvas *c : {&ours, &whole}) {
            jgraphics_select_font_face(c->g, "Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL);
            jgraphics_set_font_size(c->g, 12);
            jgraphics_scale(c->g, scale, scale);
        }
        jgraphics_move_to(ours.g, 3, 16);
        jgraphics_show_text(ours.g, text);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(whole.g->state->font.font, text, 3, 16);
        juce::Graphics &gfx = jgraphics_target(whole.g);
        gfx.setColour(juce::Colours::black);
        glyphs.draw(gfx, whole.g->state->user.followedBy(whole.g->state->device));
        long differing = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) differing += ours.argb(x, y) != whole.argb(x, y);
        EXPECT_EQ(differing, 0) << scale;
        EXPECT_GT(painted_pixels(ours, 40, 30), 0) << scale;
    }
}

TEST(FarawayText, AHugeLayoutBoxUnderEveryJustificationDrawsOnlyWhatIsVisible) {
    // Whether the text, laid out in a box 1e9 units square at the origin, is seen on a small
    // picture: only when it stays at the box's top-left corner.
    enum Seen { kYes, kNo, kEither };
    const struct {
        int justification;
        Seen seen;
    } cases[] = {
        {JGRAPHICS_TEXT_JUSTIFICATION_LEFT, kYes},
        {JGRAPHICS_TEXT_JUSTIFICATION_RIGHT, kNo},
        {JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED, kNo},
        {JGRAPHICS_TEXT_JUSTIFICATION_TOP, kYes},
        {JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM, kNo},
        {JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED, kNo},
        {JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED, kEither},
        {JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, kNo},
        {JGRAPHICS_TEXT_JUSTIFICATION_RIGHT | JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM, kNo},
        {JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_TOP, kYes},
    };
    t_jfont *font = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    for (const auto &k : cases)
        for (int flags : {0, 1, 3}) {
            Canvas c(80, 40);
            t_jtextlayout *layout = jtextlayout_create();
            jtextlayout_set(layout, "far and wide", font, 0, 0, 1e9, 1e9,
                            static_cast<t_jgraphics_text_justification>(k.justification),
                            static_cast<t_jgraphics_textlayout_flags>(flags));
            jtextlayout_draw(layout, c.g);
            jtextlayout_destroy(layout);
            const long n = painted_pixels(c, 80, 40);
            if (k.seen == kYes) {
                EXPECT_GT(n, 0) << k.justification << " flags " << flags;
            } else if (k.seen == kNo) {
                EXPECT_EQ(n, 0) << k.justification << " flags " << flags;
            }
        }
    jfont_destroy(font);
}

}  // namespace
