// Cord views: hit tests that ask the cord only when they must, the watchpoint badge's place and
// number, the pulse, and the cord drawing itself through the view's graphics.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "common/toolkit_environment.h"
#include "patcher/cords/jpatchline.h"
#include "view/drawing_test_util.h"
#include "rux_patcherview.h"
#include "rux_sysmem.h"
#include "tools/watchpoints/wiretap.h"
#include "patcher/document/jpatcher_notify.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/cords/patchline_component.h"
#include "view/canvas/cords/cord_menu.h"

namespace {

// A watchpoint on no connection, with the number asked for (or the lowest free one).
t_object *tap_new(long id, long flags) {
    // The id and flags go straight to the maker. Passing id 0 asks for the lowest free number. The
    // result is the object header inside the watchpoint, and a failed make stays null.
    rux::t_wiretap *t = rux::wiretap_new(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, id, flags);
    return t ? &t->ob : nullptr;
}

// A cord of its own geometry that remembers what it was asked.
struct FakeCord {
    // The header must stay the first member, because the tests pass &cord->ob as the cord and the
    // class methods get the same address back as a FakeCord.
    t_object ob;
    t_rect bounds;
    // -1 means a miss; 0 and up is the segment that was hit.
    long answer;  // to "hittest"
    long asked;
    // Left, top, width and height of the last probe, in canvas units.
    double probe[4];
    double startpoint[2];
    double endpoint[2];
    long nmids;
    // Room for eight values, or four x, y pairs. The badge test copies its cases in without a
    // bounds check, so no case may list more.
    double mids[8];
    t_object *wiretap;
    char hidden;
};

t_rux_err get_midpoints(FakeCord *x, t_object *, long *ac, t_atom **av) {
    char alloc = 0;
    // At least one atom is requested even when there are no midpoints. The count is then
    // overwritten with the true one, so a straight cord reports zero atoms.
    atom_alloc_array(x->nmids > 0 ? x->nmids : 1, ac, av, &alloc);
    for (long i = 0; i < x->nmids; ++i) atom_setfloat(*av + i, x->mids[i]);
    *ac = x->nmids;
    return RUX_ERR_NONE;
}

// The class is built and registered on the first call and kept in a static, so later calls return
// the same class.
t_class *fake_cord_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("cordviewtest_cord", nullptr, nullptr, sizeof(FakeCord), nullptr, 0);
    // The unary plus turns the captureless lambda into a plain function pointer, which the cast to
    // t_method needs.
    class_addmethod(c, reinterpret_cast<t_method>(+[](FakeCord *x, t_rect *r) -> void * {
                        *r = x->bounds;
                        return nullptr;
                    }),
                    "getbounds", A_CANT, 0);
    // The answer goes back through rv, not through the return value. Counting the calls is what
    // lets a test prove that the view decided without the cord.
    class_addmethod(c, reinterpret_cast<t_method>(+[](FakeCord *x, t_symbol *, long ac, t_atom *av, t_atom *rv) -> void * {
                        ++x->asked;
                        for (long i = 0; i < 4 && i < ac; ++i) x->probe[i] = atom_getfloat(av + i);
                        atom_setlong(rv, x->answer);
                        return nullptr;
                    }),
                    "hittest", A_GIMMEBACK, 0);
    class_addattr(c, attr_offset_array_new("startpoint", gensym("float64"), 2, 0, nullptr, nullptr, 0,
                                           offsetof(FakeCord, startpoint)));
    class_addattr(c, attr_offset_array_new("endpoint", gensym("float64"), 2, 0, nullptr, nullptr, 0,
                                           offsetof(FakeCord, endpoint)));
    class_addattr(c, attribute_new("midpoints", gensym("float64"), 0, reinterpret_cast<t_method>(get_midpoints), nullptr));
    class_addattr(c, attr_offset_new("wiretap", gensym("object"), 0, nullptr, nullptr, offsetof(FakeCord, wiretap)));
    class_addattr(c, attr_offset_new("hidden", gensym("char"), 0, nullptr, nullptr, offsetof(FakeCord, hidden)));
    class_register(gensym("nobox"), c);
    return c;
}

// Sets just the bounds and a default miss. The tests rely on the remaining fields starting at
// zero: asked at 0, no midpoints, no watchpoint, and both end points at (0, 0).
FakeCord *new_fake(t_rect bounds) {
    auto *x = static_cast<FakeCord *>(object_alloc(fake_cord_class()));
    x->bounds = bounds;
    x->answer = -1;
    return x;
}

// The canvas a patcher component gives its cord views: a world, its zoom, and a badge layer.
struct World {
    // Root and reference are the same component and zoom starts at 1, so one pixel is one canvas
    // unit until a test changes the zoom.
    World() {
        world.setBounds(0, 0, 4000, 4000);
        badges.setBounds(0, 0, 4000, 4000);
        world.addAndMakeVisible(badges);
        zoom.root = &world;
        zoom.reference = &world;
        zoom.setZoom(1.0);
    }
    // Members are destroyed in reverse order: zoom goes before the components it points to, and
    // badges goes while its parent world still exists.
    juce::Component world;
    juce::Component badges;
    ZoomState zoom;
};

TEST(CordView, ACordInsideTheProbeIsHitWithoutAskingIt) {
    World w;
    FakeCord *tiny = new_fake({100, 100, 2, 2});
    PatchlineComponent view(&w.zoom, nullptr, &tiny->ob, &w.badges);
    w.world.addAndMakeVisible(view);
    view.updateZoomedBounds();
    // A click at (1, 1) is canvas point (101, 101), and the probe of side 3 spans 100 to 103 on
    // both axes. That contains the whole cord, 100 to 102, so its bounds alone settle the hit.
    EXPECT_TRUE(view.hitTestPoint(1, 1, nullptr));
    EXPECT_EQ(tiny->asked, 0);
    // Here the probe starts at 139 and misses the bounds entirely, so the cord is not asked
    // either.
    EXPECT_FALSE(view.hitTestPoint(40, 40, nullptr)) << "far away";
    EXPECT_EQ(tiny->asked, 0);
    object_free(tiny);
}

TEST(CordView, APartialProbeAsksTheCord) {
    World w;
    FakeCord *cord = new_fake({100, 100, 50, 50});
    PatchlineComponent view(&w.zoom, nullptr, &cord->ob, &w.badges);
    w.world.addAndMakeVisible(view);
    view.updateZoomedBounds();
    const struct {
        long answer;
        bool hit;
    } cases[] = {{-1, false}, {0, true}, {3, true}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.answer);
        cord->answer = k.answer;
        // Starts at a value no case uses, so the check below also proves that a miss writes its -1
        // to the caller.
        long segment = 99;
        EXPECT_EQ(view.hitTestPoint(20, 30, &segment), k.hit);
        EXPECT_EQ(segment, k.answer);
    }
    // The probe reaches the cord in canvas units, centred on the click.
    EXPECT_DOUBLE_EQ(cord->probe[0], 119);
    // The view's origin is the cord's corner, so the click at y 30 is canvas y 130, and a probe of
    // side 3 starts one unit before it, at 129.
    EXPECT_DOUBLE_EQ(cord->probe[1], 129);
    EXPECT_DOUBLE_EQ(cord->probe[2], 3);
    object_free(cord);
}

TEST(CordView, TheProbeIsAtLeastOnePixel) {
    // The expected sides fit three canvas units turned into whole pixels, rounded down but never
    // below one, then turned back. At zoom 0.5, 1.5 pixels become 1, which is 2 units; at 0.2, 0.6
    // becomes 1, which is 5 units; at 2, 6 pixels are 3 units again.
    const struct {
        double zoom;
        double canvasSide;  // the probe's side in canvas units
    } cases[] = {{0.2, 5}, {0.5, 2}, {1, 3}, {2, 3}, {4, 3}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.zoom);
        World w;
        w.zoom.setZoom(k.zoom);
        FakeCord *cord = new_fake({0, 0, 1000, 1000});
        PatchlineComponent view(&w.zoom, nullptr, &cord->ob, &w.badges);
        w.world.addAndMakeVisible(view);
        view.updateZoomedBounds();
        view.hitTestPoint(50, 50, nullptr);
        ASSERT_EQ(cord->asked, 1);
        EXPECT_NEAR(cord->probe[2], k.canvasSide, 1e-5);
        EXPECT_NEAR(cord->probe[3], k.canvasSide, 1e-5);
        object_free(cord);
    }
}

TEST(CordView, TheBadgeSitsOnTheFirstSegmentLongEnough) {
    // The cord starts at (0, 0) and runs through the midpoints to its end. Segments count as long
    // when they run right or down far enough: 20 to the right is enough, 10 is not, and 40 to the
    // left does not count. In the second case (0, 0) to (0, 30) gives the centre (0, 15). Without
    // midpoints the centre comes from the bounds: 100 + 50 / 2 and 100 + 100 / 2.
    const struct {
        const char *what;
        std::vector<double> mids;
        double endX, endY;
        double centreX, centreY;
    } cases[] = {
        {"no midpoints: the middle of the cord", {}, 0, 0, 125, 150},
        {"a long first segment", {0, 30}, 50, 30, 0, 15},
        {"up first, then right", {0, -30, 40, -30}, 40, 50, 20, -30},
        {"up first, then the last to the end", {0, -30}, 0, 60, 0, 15},
        {"nothing long: the first stays", {0, -30, -40, -30}, -40, -60, 0, -15},
        {"right, but short", {10, -5, 10, -40}, 30, -40, 20, -40},
        {"an odd count: whole pairs only", {0, -30, 40}, 60, -30, 30, -30},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        World w;
        FakeCord *cord = new_fake({100, 100, 50, 100});
        cord->nmids = static_cast<long>(k.mids.size());
        for (size_t i = 0; i < k.mids.size(); ++i) cord->mids[i] = k.mids[i];
        cord->endpoint[0] = k.endX;
        cord->endpoint[1] = k.endY;
        t_object *tap = tap_new(1, 1);
        // The watchpoint is attached before the view is built, because the test expects the badge
        // right after construction.
        cord->wiretap = tap;
        PatchlineComponent view(&w.zoom, nullptr, &cord->ob, &w.badges);
        PatchlineBadgeComponent *badge = view.getBadge();
        ASSERT_NE(badge, nullptr);
        double x, y, bw, bh;
        badge->getCanvasBounds(&x, &y, &bw, &bh);
        // The badge is 18 wide but is placed 8 before the centre, not 9: a centre at x 125 puts
        // its left edge at 117.
        EXPECT_DOUBLE_EQ(x, k.centreX - 8);
        EXPECT_DOUBLE_EQ(y, k.centreY - 8);
        EXPECT_DOUBLE_EQ(bw, 18);
        EXPECT_DOUBLE_EQ(bh, 18);
        // The badge goes first, so it no longer exists when the watchpoint it shows is freed.
        view.removeBadge();
        object_free(tap);
        object_free(cord);
    }
}

// The badge painted onto white at zoom 1.
juce::Image paint_badge(PatchlineBadgeComponent *badge) {
    // Sized to the badge's 18 by 18 canvas units, which are pixels under the identity transform.
    juce::Image image(juce::Image::ARGB, 18, 18, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);
    badge->paintZoomed(g, juce::AffineTransform());
    return image;
}

int white_pixels_inside(const juce::Image &image) {
    // Samples the 8 by 8 square in the middle of the badge, which leaves out the white background
    // at the corners. The limit of 240 skips pixels that are only partly white.
    int n = 0;
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            n += c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240;
        }
    return n;
}

TEST(CordView, AWatchpointWithoutANumberShowsADiscOnly) {
    World w;
    FakeCord *cord = new_fake({0, 0, 100, 100});
    // Once every number is taken, a watchpoint gets none (0).
    std::vector<t_object *> numbered;
    t_object *tap = nullptr;
    // Asks for the lowest free number until a watchpoint reports 0. The size check ends the loop
    // if that never happens, and the assertion after it then fails.
    while (!tap && numbered.size() <= static_cast<size_t>(rux::kWiretapMaxId)) {
        t_object *t = tap_new(0, 1);
        ASSERT_NE(t, nullptr);
        if (object_attr_getlong(t, gensym("id")) == 0)
            tap = t;
        else
            numbered.push_back(t);
    }
    ASSERT_NE(tap, nullptr);
    // Gives the numbers back for later use, while tap keeps its 0.
    for (t_object *t : numbered) object_free(t);
    cord->wiretap = tap;
    PatchlineComponent view(&w.zoom, nullptr, &cord->ob, &w.badges);
    ASSERT_NE(view.getBadge(), nullptr);
    EXPECT_EQ(view.getBadge()->getText(), "");
    const juce::Image plain = paint_badge(view.getBadge());
    EXPECT_EQ(white_pixels_inside(plain), 0);
    EXPECT_EQ(plain.getPixelAt(8, 8), juce::Colour(88, 161, 234)) << "the monitoring colour";
    // Nothing is called on the view after this change, so the badge must read the number from the
    // watchpoint when asked.
    object_attr_setlong(tap, gensym("id"), 7);
    EXPECT_EQ(view.getBadge()->getText(), "7");
    EXPECT_GT(white_pixels_inside(paint_badge(view.getBadge())), 0) << "the number in white";
    // The badge goes with its cord view.
    view.removeBadge();
    EXPECT_EQ(view.getBadge(), nullptr);
    object_free(tap);
    object_free(cord);
}

// A real cord between two boxes of a patcher with a view.
class RealCord : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body, so the tests can use cord without
    // checking it.
    void SetUp() override {
        p = patchertest::new_patcher();
        ASSERT_NE(p, nullptr);
        view = drawingtest::add_view(p);
        ASSERT_NE(drawingtest::add_box(p, 10, 10, 50, 20), nullptr);
        ASSERT_NE(drawingtest::add_box(p, 10, 100, 50, 20), nullptr);
        t_atom av[4];
        // The message carries 0 0 1 0. The single entry in the patcher's lines afterwards shows
        // that the connection was made.
        for (long i = 0; i < 4; ++i) atom_setlong(av + i, i == 2 ? 1 : 0);
        t_atom rv;
        object_method_typed(p, gensym("connect"), 4, av, &rv);
        ASSERT_EQ(linklist_getsize(p->lines), 1);
        cord = static_cast<t_object *>(linklist_getindex(p->lines, 0));
    }
    void TearDown() override { drawingtest::free_patcher(p); }
    rux::t_jpatcher *p = nullptr;
    t_object *view = nullptr;
    // Borrowed from the patcher's list of lines; the tests do not free it.
    t_object *cord = nullptr;
};

TEST_F(RealCord, ThePulseRunsThroughSixPhasesAndRestsAtZero) {
    World w;
    PatchlineComponent cv(&w.zoom, view, cord, &w.badges);
    auto *c = reinterpret_cast<rux::t_jpatchline *>(cord);
    // This view is made by hand, so the test calls updatePulse itself after changing the cord. The
    // canvas test below sees the period change without that call.
    cv.updatePulse();
    EXPECT_EQ(cv.getPulsePeriod(), 0);
    object_method(cord, gensym("pulsate"), 1L);
    cv.updatePulse();
    EXPECT_EQ(cv.getPulsePeriod(), 250);
    std::vector<int> phases;
    // Eight steps are enough to show the wrap from 5 to 0. The phase is read from the cord, where
    // advancePulse stores it.
    for (int i = 0; i < 8; ++i) {
        cv.advancePulse();
        phases.push_back(c->pulsephase);
    }
    EXPECT_EQ(phases, std::vector<int>({1, 2, 3, 4, 5, 0, 1, 2}));
    // The phase stands at 2 here, so the final 0 proves that stopping resets it and does not just
    // leave it where it was.
    object_method(cord, gensym("pulsate"), 0L);
    cv.updatePulse();
    EXPECT_EQ(cv.getPulsePeriod(), 0);
    EXPECT_EQ(c->pulsephase, 0);
}

TEST_F(RealCord, TheCordDrawsItselfThroughTheViewsGraphics) {
    World w;
    PatchlineComponent cv(&w.zoom, view, cord, &w.badges);
    w.world.addAndMakeVisible(cv);
    cv.updateZoomedBounds();
    ASSERT_GT(cv.getHeight(), 50);
    juce::Image image(juce::Image::ARGB, cv.getWidth(), cv.getHeight(), true);
    {
        // The inner block ends the graphics context before the pixels are read, so the drawing is
        // complete by then.
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        cv.paintEntireComponent(g, false);
    }
    // JUCE's brightness is the largest colour channel, so a pixel counts as dark when red, green
    // and blue are all below 204 of 255.
    int dark = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) dark += image.getPixelAt(x, y).getBrightness() < 0.8f;
    EXPECT_GT(dark, 50) << "a line about 80 pixels long";
    EXPECT_EQ(patcherview_get_jgraphics(view), nullptr) << "the view lends no graphics after painting";
}

}  // namespace

namespace {

TEST_F(RealCord, TheViewsCanvasMakesTheCordViewAndFollowsItsNotifications) {
    // Other canvas tests install makers of their own: a view made now gets cord views of ours.
    patchlinecomponent_install();
    // SetUp already added one view. A second is added here because the makers must be installed
    // before the view is made.
    PatcherComponent *canvas = patchercomponent_of_view(drawingtest::add_view(p));
    ASSERT_NE(canvas, nullptr);
    auto *cv = canvas->cordViewFor<PatchlineComponent>(cord);
    ASSERT_NE(cv, nullptr);
    EXPECT_EQ(cv->getBadge(), nullptr);
    object_method(cord, gensym("pulsate"), 1L);
    EXPECT_EQ(cv->getPulsePeriod(), 250);
    object_method(cord, gensym("pulsate"), 0L);
    EXPECT_EQ(cv->getPulsePeriod(), 0);

    auto *c = reinterpret_cast<rux::t_jpatchline *>(cord);
    // The arguments travel as pointer-sized values; the first is the number the badge shows.
    object_method(cord, gensym("addwiretap"), reinterpret_cast<void *>(4), reinterpret_cast<void *>(3));
    ASSERT_NE(c->wiretap, nullptr);
    ASSERT_NE(cv->getBadge(), nullptr);
    // The badge is a child of the canvas's badge layer, not of the cord view, so it has to be
    // taken away separately when the watchpoint goes.
    EXPECT_EQ(cv->getBadge()->getParentComponent(), canvas->getLayer(kLayerBadges));
    EXPECT_EQ(cv->getBadge()->getText(), "4");
    object_method(cord, gensym("removewiretap"));
    EXPECT_EQ(cv->getBadge(), nullptr);
    EXPECT_EQ(c->wiretap, nullptr);
}

// The cord's menu: watching or breaking on the cord, then removing its watchpoint.
TEST_F(RealCord, TheCordsMenuAddsAndRemovesItsWatchpoint) {
    // Builds the menu afresh at each call, because its items depend on whether the cord has a
    // watchpoint at that moment.
    auto texts = [&] {
        std::vector<std::string> out;
        for (const rux::CordMenuItem &item : rux::cordmenu_items(cord)) out.push_back(item.text);
        return out;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"Add Watchpoint", "Add Breakpoint", "Show Watchpoints"}));
    // Item 1 is "Add Breakpoint", which gives flags 2; "Add Watchpoint" gives 1.
    rux::cordmenu_choose(cord, rux::cordmenu_items(cord)[1].id);
    t_object *tap = object_attr_getobj(cord, gensym("wiretap"));
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(object_attr_getlong(tap, gensym("flags")), 2);
    // The menu picks the number, so the test asks only that there is one.
    EXPECT_GE(object_attr_getlong(tap, gensym("id")), 1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Remove Watchpoint", "Show Watchpoints"}));
    rux::cordmenu_choose(cord, rux::cordmenu_items(cord)[0].id);
    EXPECT_EQ(object_attr_getobj(cord, gensym("wiretap")), nullptr);
    // The same index now means "Add Watchpoint", since the line before the check removed the old
    // one. Ids must therefore come from a fresh list.
    rux::cordmenu_choose(cord, rux::cordmenu_items(cord)[0].id);
    tap = object_attr_getobj(cord, gensym("wiretap"));
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(object_attr_getlong(tap, gensym("flags")), 1);
}

}  // namespace
