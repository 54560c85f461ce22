// The graphics tester box: its size, drawing selection, patterns and gradients, transforms,
// loading pictures and images, its drawn cursor, and its thirty drawings against a reference.
#include <string>
#include <vector>

#include "rux_dictionary.h"
#include "rux_loader.h"
#include "rux_newobject.h"
#include "common/patcher_probe.h"
#include "common/test_atoms.h"
#include "common/tick_until.h"
#include "graphics/graphics_test_util.h"
#include "graphics/tester/jgraphics_tester.h"
#include "kernel/kernel_test_util.h"

namespace {

using gtest_graphics::Canvas;
using gtest_graphics::TempFolder;
using rux::t_jgraphics_tester;
using ruxtest::F;
using ruxtest::L;

// Drives the tester box by messages, as a patch would, and judges it by its fields and by the
// pixels it paints. The fixture loads a patcher for the boxes and a dictionary object that takes
// the part of the view. Painting ties a canvas's context to that object, sends paint, and unties
// it again. Reading a file finishes later on the main thread's queue, so those checks run the
// queue until the result shows. The last case compares a sheet of the whole set of drawings with a
// stored picture.
t_symbol *S(const char *s) { return gensym(s); }

class Tester : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string json = ruxtest::patcher_json("");
        patcher = static_cast<t_object *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        ASSERT_NE(patcher, nullptr);
        // The paint path needs an object to carry the drawing context, not a working view, so a
        // dictionary is enough.
        view = reinterpret_cast<t_object *>(dictionary_new());
    }
    void TearDown() override {
        object_free(view);
        // TearDown runs even when SetUp stopped at its assertion, in which case there is no
        // patcher to free.
        if (patcher) freeobject(patcher);
    }
    t_jgraphics_tester *make() {
        return reinterpret_cast<t_jgraphics_tester *>(
            newobject_sprintf(patcher, "@ruxclass jgraphics_tester @patching_position 0 0"));
    }
    void send(t_jgraphics_tester *x, const char *msg, const std::vector<t_atom> &args = {}) {
        // The call takes a non-const atom pointer, hence the cast. An empty list sends the message
        // with a count of 0.
        object_method_typed(x, S(msg), static_cast<long>(args.size()), const_cast<t_atom *>(args.data()), nullptr);
    }
    // Paints the box into a canvas of its size.
    void paint(t_jgraphics_tester *x, Canvas &c) {
        patcherview_set_jgraphics(view, c.g);
        object_method(x, S("paint"), view);
        // The context belongs to the caller's canvas. Leaving it attached would keep a dangling
        // pointer in the view once that canvas is gone.
        patcherview_set_jgraphics(view, nullptr);
    }
    static bool blank(const Canvas &c, int w = 128, int h = 128) {
        // Samples each third pixel both ways, 43 by 43 points from 0 to 126. A line one or two
        // pixels thick can fall between them, so true means no sizeable mark and not strictly an
        // empty canvas.
        for (int y = 0; y < h; y += 3)
            for (int x = 0; x < w; x += 3)
                if (c.alpha(x, y)) return false;
        return true;
    }

    t_object *patcher = nullptr;
    t_object *view = nullptr;
};

TEST_F(Tester, ANewBoxIsOneHundredTwentyEightSquare) {
    t_jgraphics_tester *x = make();
    ASSERT_NE(x, nullptr);
    t_rect r{};
    jbox_get_patching_rect(&x->box.header, &r);
    EXPECT_EQ(r.width, 128);
    EXPECT_EQ(r.height, 128);
    EXPECT_EQ(x->cursor, -1);
    EXPECT_EQ(x->drawing, nullptr);
    send(x, "size", {F(60), F(40)});
    jbox_get_patching_rect(&x->box.header, &r);
    EXPECT_EQ(r.width, 60);
    EXPECT_EQ(r.height, 40);
}

TEST_F(Tester, IntSelectsADrawingWithinTheThirty) {
    t_jgraphics_tester *x = make();
    send(x, "int", {L(0)});
    EXPECT_EQ(x->drawing, rux::tester_drawing(0));
    // The nearest values outside 0 to 29, one on each side. The earlier choice stays in force.
    for (long n : {30L, -1L}) {
        send(x, "int", {L(n)});
        EXPECT_EQ(x->drawing, rux::tester_drawing(0)) << n << " changes nothing";
    }
    // These numbers are within range and accepted, but their drawings leave the canvas empty.
    for (long n : {8L, 9L}) {
        send(x, "int", {L(n)});
        Canvas c(128, 128);
        paint(x, c);
        EXPECT_TRUE(blank(c)) << n << " paints nothing";
    }
    send(x, "paintmeth", {ruxtest::S("rectangle")});
    EXPECT_EQ(x->drawing, rux::tester_drawing(0));
    // A name that is not known clears the selection, unlike a number out of range, which keeps it.
    send(x, "paintmeth", {ruxtest::S("circle")});
    EXPECT_EQ(x->drawing, nullptr);
}

TEST_F(Tester, AGradientNeedsTwoStops) {
    t_jgraphics_tester *x = make();
    send(x, "setpattern", {ruxtest::S("linear"), F(0), F(0), F(128), F(0)});
    // Position, then red, green and blue. Alpha may be left out, as here, or given as a fifth
    // number, as in the second stop.
    send(x, "addcolorstop", {F(0), F(1), F(0), F(0)});
    Canvas one(128, 128);
    paint(x, one);
    EXPECT_TRUE(blank(one)) << "one stop paints no pattern";
    send(x, "addcolorstop", {F(1), F(0), F(0), F(1), F(1)});
    Canvas two(128, 128);
    paint(x, two);
    // The shift binds tighter than the mask, so this takes the red byte. At column 1 of 128 about
    // 1.2 percent of the way to blue is covered, leaving red near 252, above the limit of 240.
    EXPECT_GT(two.argb(1, 64) >> 16 & 0xff, 0xf0u) << "red at the start";
    EXPECT_GT(two.argb(126, 64) & 0xff, 0xf0u) << "blue at the end";
    // Radial, with the missing numbers taken as 0, 0, 1, 0, 0, 1.
    send(x, "setpattern", {ruxtest::S("radial"), F(64), F(64), F(0), F(64), F(64)});
    EXPECT_EQ(x->r1, 0);
    EXPECT_EQ(x->r2, 1);
    EXPECT_EQ(jgraphics_pattern_get_type(x->pattern), JGRAPHICS_PATTERN_TYPE_RADIAL);
    send(x, "clearcolorstops");
    EXPECT_EQ(x->pattern, nullptr) << "a gradient without stops is gone";
}

TEST_F(Tester, ClearingStopsKeepsASolidPattern) {
    t_jgraphics_tester *x = make();
    send(x, "setpattern", {F(1), F(0), F(0)});
    send(x, "clearcolorstops");
    // Asks for an image pattern when none has been read. The solid red set before has to survive
    // both this and the clearing of stops.
    send(x, "setpattern", {ruxtest::S("image")});
    Canvas c(128, 128);
    paint(x, c);
    EXPECT_EQ(c.argb(64, 64), 0xffff0000u);
}

TEST_F(Tester, RotatingAboutTheCentreWithAutoscaleTurnsTheDrawingInTheBox) {
    t_jgraphics_tester *x = make();
    send(x, "int", {L(0)});  // a square about the top-left corner
    send(x, "autoscale", {L(1)});
    Canvas before(128, 128);
    paint(x, before);
    // The square's visible sides: its right side down from the top, its bottom from the left.
    EXPECT_GT(before.alpha(2, 63), 0);
    EXPECT_EQ(before.alpha(125, 63), 0);
    // With autoscale on, positions are fractions of the box, so 0.5, 0.5 is pixel (64, 64). The
    // square's right side, which ran down from the top middle, now runs in from the right middle,
    // and column 125 is covered instead of column 2.
    send(x, "rotate", {F(90), F(0.5), F(0.5)});
    Canvas after(128, 128);
    paint(x, after);
    EXPECT_EQ(after.alpha(2, 63), 0);
    EXPECT_GT(after.alpha(125, 63), 0) << "turned a quarter clockwise about the centre";
    // Drops the rotation first, since transforms add up. The shift of 0.25 is 32 pixels, which
    // takes the side near column 64 to about column 96, where the check looks.
    send(x, "identity");
    send(x, "translate", {F(0.25), F(0.25)});
    Canvas moved(128, 128);
    paint(x, moved);
    EXPECT_GT(moved.alpha(95, 40), 0);
}

TEST_F(Tester, ReadLoadsPicturesByTheirSuffixAndEachTesterPaintsItsOwn) {
    TempFolder folder;
    // The capitals in the suffix show that the kind of picture is chosen without regard to case.
    juce::File(folder.file("Logo.SVG"))
        .replaceWithText(R"(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128">)"
                         R"(<rect x="0" y="0" width="64" height="128" fill="#00ff00"/></svg>)");
    gtest_graphics::write_png(gtest_graphics::solid_rgb(4, 4, juce::Colour(0xff0000ff)), folder.file("blue.png"));
    t_jgraphics_tester *a = make();
    t_jgraphics_tester *b = make();
    send(a, "read", {ruxtest::S(folder.file("Logo.SVG").c_str())});
    send(b, "read", {ruxtest::S(folder.file("blue.png").c_str())});
    EXPECT_EQ(a->picture, nullptr) << "read waits for the main thread's queue";
    // Each box keeps its own result, and the loads are queued separately, so the wait covers both.
    ASSERT_TRUE(ruxtest::tick_until([&] { return a->picture && b->image; }));
    EXPECT_EQ(a->drawing, rux::tester_draw_picture);
    EXPECT_EQ(b->drawing, rux::tester_draw_image);
    Canvas ca(128, 128), cb(128, 128);
    paint(a, ca);
    paint(b, cb);
    // The green rectangle fills the left half, columns 0 to 63, so column 10 is green and column
    // 100 stays clear.
    EXPECT_EQ(ca.argb(10, 64), 0xff00ff00u);
    EXPECT_EQ(ca.alpha(100, 64), 0);
    EXPECT_EQ(cb.argb(100, 64), 0xff0000ffu) << "the image is stretched over the box";
    // A tester freed does not touch the others' pictures.
    object_method(patcher, S("deleteobj"), a);
    Canvas again(128, 128);
    paint(b, again);
    EXPECT_EQ(again.argb(10, 64), 0xff0000ffu);

    ruxtest::ConsoleCapture console;
    send(b, "read", {ruxtest::S(folder.file("missing.png").c_str())});
    // A failed load changes no field that could be waited for, so the console message marks the
    // point where it is over.
    ASSERT_TRUE(ruxtest::tick_until([&] { return !console.lines().empty(); }));
    EXPECT_EQ(b->drawing, rux::tester_draw_image) << "a failed read leaves the box as it was";
}

TEST_F(Tester, TheDrawnCursorIsATranslucentDiskOnThirtyTwoPixels) {
    t_jsurface *cursor = rux::tester_cursor_surface();
    EXPECT_EQ(jgraphics_image_surface_get_width(cursor), 32);
    EXPECT_EQ(jgraphics_image_surface_get_height(cursor), 32);
    t_jrgba centre{}, corner{}, rim{};
    jgraphics_image_surface_get_pixel(cursor, 16, 16, &centre);
    jgraphics_image_surface_get_pixel(cursor, 1, 1, &corner);
    // Straight above the centre, on the disk's outline, which is darker and less transparent than
    // the filling. (1, 1) lies outside the circle.
    jgraphics_image_surface_get_pixel(cursor, 16, 1, &rim);
    EXPECT_NEAR(centre.alpha, 0.5, 0.01);
    EXPECT_NEAR(centre.red, 0.8, 0.02);
    EXPECT_EQ(corner.alpha, 0);
    EXPECT_GT(rim.alpha, 0.5);
    EXPECT_LT(rim.red, 0.3);
    // The caller owns the cursor surface and has to destroy it.
    jgraphics_surface_destroy(cursor);
    // Without a view showing the box there is no component to give a cursor to.
    t_jgraphics_tester *x = make();
    for (long index : {-2L, 3L, -5L}) {
        send(x, "setmouse", {L(index)});
        // An untyped call passes its arguments as they are, so the literals must have the method's
        // types: 0.0 for the doubles and 0L for the long.
        object_method(x, S("mouseenter"), view, 0.0, 0.0, 0L);
    }
}

TEST_F(Tester, TheThirtyDrawingsMatchTheirReference) {
    t_jgraphics_tester *x = make();
    // Six columns by five rows hold exactly thirty cells, so more drawings would need a larger
    // sheet. It starts transparent, and drawings that paint nothing leave their cells that way.
    juce::Image sheet(juce::Image::ARGB, 6 * 128, 5 * 128, true);
    for (int n = 0; n < rux::kTesterDrawings; ++n) {
        send(x, "int", {L(n)});
        // A new canvas for each drawing keeps the marks of one out of the next, although the same
        // box paints them in turn.
        Canvas c(128, 128);
        paint(x, c);
        juce::Graphics g(sheet);
        // Cells fill row by row: drawing 8 is column 2 of row 1 and goes to (256, 128).
        g.drawImageAt(c.image(), (n % 6) * 128, (n / 6) * 128);
    }
    EXPECT_TRUE(gtest_graphics::matches_reference(sheet, "tester_drawings.png", 8));
}

}  // namespace
