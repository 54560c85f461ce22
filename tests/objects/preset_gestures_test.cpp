// The preset box's slot grid and mouse gestures: which bubble a point hits, what a click, a
// shift-click and a shift-alt-click do and in what order, where the hover number goes, and the
// colours the grid is painted in.
#include "preset_test_util.h"

#include "rux_jfont.h"
#include "rux_jgraphics.h"

namespace presettest {
namespace {

using objtest::heard;
using objtest::num;
using ruxtest::line_json;
using ruxtest::patcher_json;

constexpr long kShift = 2;
constexpr long kAlt = 8;

class PresetGestures : public PresetTest {
protected:
    rux::t_preset *make_preset(const std::string &extra = "", const std::string &boxes = "", const std::string &lines = "") {
        rux::t_jpatcher *p = load(patcher_json(preset_json("p", extra) + "," + dial_json("d1") + boxes, lines));
        patcher_ = p;
        return p ? preset(p) : nullptr;
    }
    static void down(rux::t_preset *x, double px, double py, long mods = 0) {
        object_method(x, gensym("mousedown"), nullptr, t_pt{px, py}, reinterpret_cast<void *>(mods));
    }
    static void up(rux::t_preset *x) { object_method(x, gensym("mouseup"), nullptr, t_pt{0, 0}, nullptr); }
    // The centre of slot n's bubble in a grid of `columns`.
    static t_pt centre(rux::t_preset *x, long n, long columns) {
        const double pitch = static_cast<double>(x->bubblesize + x->spacing);
        return {static_cast<double>((n - 1) % columns) * pitch + x->margin + x->bubblesize / 2.0,
                static_cast<double>((n - 1) / columns) * pitch + x->margin + x->bubblesize / 2.0};
    }
    rux::t_jpatcher *patcher_ = nullptr;
};

TEST_F(PresetGestures, TheDefaultBoxShowsTwentyFourSlotsAndPointsHitTheNearestBubble) {
    rux::t_preset *x = make_preset();
    ASSERT_NE(x, nullptr);
    const rux::t_preset_grid g = rux::preset_grid(x, 100, 40);
    EXPECT_EQ(g.columns, 8);
    EXPECT_EQ(g.rows, 3);
    struct Case {
        double px, py;
        long slot;
    };
    const Case cases[] = {{50, 20, 12}, {0, 0, 1}, {3.5, 3.5, 1}, {14.9, 2, 1}, {15.1, 2, 2}, {99, 39, 24}, {500, 500, 24},
                          {-20, 30, 17}};
    for (const Case &c : cases) EXPECT_EQ(rux::preset_hittest(x, g, c.px, c.py), c.slot) << c.px << "," << c.py;
    // Narrower than the margin and one bubble: no bubbles at all.
    const rux::t_preset_grid none = rux::preset_grid(x, 14, 40);
    EXPECT_EQ(none.columns, 0);
    EXPECT_EQ(rux::preset_hittest(x, none, 5, 5), 0);
}

TEST_F(PresetGestures, AClickOnAStoredBubbleSendsItsNumberBeforeTheRecall) {
    rux::t_preset *x = make_preset();
    set_dial(patcher_, "d1", 33);
    msg(x, "store", {num(12)});
    objtest::probe(x, 1, "recalled");
    heard().clear();
    down(x, 20, 20);  // slot 10: empty
    up(x);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(x->current, 0);
    down(x, 50, 20);
    EXPECT_EQ(heard(), (objtest::Heard{"recalled:int 12", "d1:int 33"}));
    EXPECT_EQ(x->current, 12);
    EXPECT_EQ(x->clicked, 12);
    up(x);
    EXPECT_EQ(x->clicked, 0);
}

TEST_F(PresetGestures, AShiftClickStoresAtMouseUpAfterTheStoredOutlet) {
    // The stored outlet sets the dial: the store then keeps the slot's own number.
    rux::t_preset *x = make_preset("", "", line_json("p", 3, "d1", 0));
    heard().clear();
    down(x, 50, 20, kShift);
    EXPECT_FALSE(rux::preset_slot_used(x, 12)) << "nothing is stored while the button is held";
    EXPECT_EQ(x->clicked, 12);
    EXPECT_TRUE(x->storearmed);
    up(x);
    EXPECT_EQ(heard(), (objtest::Heard{"d1:int 12"}));
    EXPECT_EQ(slot_text(x, 12), "5 d1 presettest_dial int 12");
    EXPECT_FALSE(x->storearmed);
    EXPECT_EQ(x->current, 0) << "a store does not change the current slot";
    // Shift and alt empty the slot.
    down(x, 50, 20, kShift | kAlt);
    up(x);
    EXPECT_FALSE(rux::preset_slot_used(x, 12));
}

TEST_F(PresetGestures, AShiftClickBeyondTheLastSlotSendsTheNumberAndStoresNothing) {
    // Bubbles of 2 with no gaps: 100 by 50 of them.
    rux::t_preset *x = make_preset("\"bubblesize\":2,\"spacing\":0,\"margin\":0,\"patching_rect\":[10,10,200,100]");
    ASSERT_EQ(x->bubblesize, 2);
    objtest::probe(x, 3, "stored");
    heard().clear();
    down(x, 199, 99, kShift);
    up(x);
    EXPECT_EQ(heard(), (objtest::Heard{"stored:int 5000"}));
    EXPECT_TRUE(x->slots->empty());
}

TEST_F(PresetGestures, TheMouseOverABubbleRingsItUntilItLeaves) {
    rux::t_preset *x = make_preset();
    object_method(x, gensym("mousemove"), nullptr, t_pt{50, 20}, nullptr);
    EXPECT_EQ(x->hover, 12);
    object_method(x, gensym("mouseleave"), nullptr, t_pt{0, 0}, nullptr);
    EXPECT_EQ(x->hover, 0);
}

TEST_F(PresetGestures, TheHoverNumberGoesInsideALargeBubbleAndBesideASmallOne) {
    rux::t_preset *x = make_preset();
    t_jfont *font = jbox_createfont(&x->box.header);
    ASSERT_NE(font, nullptr);
    double tw = 0, th = 0;
    jfont_text_measure(font, "12", &tw, &th);
    jfont_destroy(font);
    ASSERT_GT(tw, 1.0);
    ASSERT_LT(tw, 18.0);
    x->bubblesize = 20;
    rux::t_preset_label big = rux::preset_label_place(x, 3, 3, 100, 40, tw, 11);
    EXPECT_EQ(big.justification, 0x24);
    EXPECT_EQ(big.rect.x, 3);
    EXPECT_EQ(big.rect.width, 20);
    x->bubblesize = 9;
    rux::t_preset_label small = rux::preset_label_place(x, 39, 15, 100, 40, tw, 11);
    EXPECT_EQ(small.justification, 0x21);
    EXPECT_EQ(small.rect.x, 39 + 9 + 3) << "to the right of the bubble";
    EXPECT_EQ(small.rect.width, tw);
    // Near the right edge it goes to the left; near the bottom it moves up into the box.
    rux::t_preset_label left = rux::preset_label_place(x, 87, 33, 100, 40, tw, 11);
    EXPECT_EQ(left.rect.x, 87 - tw - 3);
    EXPECT_EQ(left.rect.y, 40 - 11);
}

TEST_F(PresetGestures, TheGridIsPaintedInTheColoursOfEachSlotsState) {
    rux::t_preset *x = make_preset();
    msg(x, "store", {num(2)});
    msg(x, "store", {num(3)});
    msg(x, "int", {num(3)});
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 100, 40);
    t_jgraphics *g = jgraphics_create(s);
    rux::preset_paint_grid(x, g, 100, 40);
    jgraphics_destroy(g);
    auto pixel = [&](long slot, double dy) {
        t_jrgba c{};
        const t_pt at = centre(x, slot, 8);
        jgraphics_image_surface_get_pixel(s, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y + dy), &c);
        return c;
    };
    const t_jrgba empty = pixel(1, 0);
    EXPECT_NEAR(empty.red, 0.83, 0.02);
    EXPECT_NEAR(empty.blue, 0.83, 0.02);
    // Stored bubbles shade from light at the top to dark at the bottom.
    EXPECT_GT(pixel(2, -3).red, pixel(2, 3).red);
    EXPECT_NEAR(pixel(2, 0).red, (0.8 + 0.41) / 2, 0.1);
    // The current slot is bluish.
    const t_jrgba active = pixel(3, 0);
    EXPECT_GT(active.blue, active.red + 0.1);
    // Nothing beyond the 24 bubbles of the grid: the last column's right margin is untouched.
    t_jrgba outside{};
    jgraphics_image_surface_get_pixel(s, 99, 20, &outside);
    EXPECT_EQ(outside.alpha, 0);
    jgraphics_surface_destroy(s);
}

}  // namespace
}  // namespace presettest
