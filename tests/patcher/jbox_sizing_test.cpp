// Box sizes that follow the text: the height a text needs, fitting to lines and to the text's
// width, the font change that keeps the layout, and the older files' font sizes.
#include "patcher_test_util.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "rux_atombuf.h"
#include "rux_fontinfo.h"
#include "rux_inlet.h"
#include "rux_jfont.h"
#include "rux_loader.h"
#include "rux_mess.h"
#include "common/patcher_probe.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/boxes/jbox_sizing.h"
#include "patcher/document/jpatcher_boxes.h"
#include "system/preferences/preferences.h"

namespace {

using rux::t_jpatcher;
using ruxtest::newobj_json;
using ruxtest::patcher_json;

// The rectangle is set through the attribute, in the order x, y, width, height, so the box's own
// size rules run. Writing the field directly would skip the adjusting that these tests look at.
void set_rect(t_jbox *b, const char *attr, double x, double y, double w, double h) {
    const double r[4] = {x, y, w, h};
    object_attr_setdouble_array(b, gensym(attr), 4, r);
}

// A layout that fails marks the test as failed but does not stop it; the caller then goes on with
// what the call left in the zeroed record.
rux::t_textlayoutinfo layout(t_jbox *b, double width) {
    rux::t_textlayoutinfo info{};
    EXPECT_TRUE(rux::jbox_layouttext(b, width, 100, &info));
    return info;
}

// "oksizebox": a text box whose "oksize" answers what the test says.
long &oksize_answer() {
    // The test and the class's "oksize" method share this one value, so a test that sets it to 0
    // has to put back 1 for those that follow.
    static long answer = 1;
    return answer;
}

// Declared ahead because the two need each other: the class is built with the constructor's
// address, and the constructor allocates from the class.
void *oksizebox_new(t_symbol *, long argc, t_atom *argv);
void oksizebox_free(t_jbox *b) { jbox_free(b); }

t_class *oksizebox_class() {
    // The class is built and registered on the first call only; later calls, among them the ones
    // from the constructor, get the same pointer.
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("oksizebox", reinterpret_cast<t_method>(oksizebox_new), reinterpret_cast<t_method>(oksizebox_free),
                  sizeof(t_jbox), nullptr, A_GIMME, 0);
    jbox_initclass(c, JBOX_TEXTFIELD);
    // The plus turns the lambda into a plain function pointer, which the cast to t_method needs.
    // The answer travels as a pointer-sized value in the void * result, and the rectangle passed
    // in is left untouched.
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_jbox *, t_rect *, long) -> void * {
                        return reinterpret_cast<void *>(oksize_answer());
                    }),
                    "oksize", A_CANT, 0);
    class_register(gensym("box"), c);
    return c;
}

void *oksizebox_new(t_symbol *, long argc, t_atom *argv) {
    auto *b = static_cast<t_jbox *>(object_alloc(oksizebox_class()));
    if (!b) return nullptr;
    jbox_new(b, JBOX_TEXTFIELD, argc, argv);
    // There is no separate object inside this box, so it names itself as its object. This is done
    // before jbox_ready, which comes last, when the box is complete.
    b->object = &b->header;
    jbox_ready(b);
    return b;
}

// "manyin": an object with eight inlets and no outlet.
struct t_manyin {
    t_object ob;
};

t_class *manyin_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("manyin", reinterpret_cast<t_method>(+[](t_symbol *, long, t_atom *) -> void * {
                      auto *x = static_cast<t_manyin *>(object_alloc(manyin_class()));
                      // The loop makes seven inlets (i = 1 to 7); with the one the object has from
                      // the start that gives eight. A failed allocation leaves x null, so the loop
                      // does not run and null is returned.
                      for (int i = 1; x && i < 8; ++i) inlet_new(x, nullptr);
                      return x;
                  }),
                  nullptr, sizeof(t_manyin), nullptr, A_GIMME, 0);
    class_register(gensym("box"), c);
    return c;
}

// A view whose visible canvas is the rectangle the test gives.
struct t_visview {
    t_object ob;
};

// Handed out by reference: the test writes the rectangle here and the view's method copies it into
// the caller's, so a change takes effect at the next question without making a new view.
t_rect &visible_rect() {
    static t_rect r = {0, 0, 0, 0};
    return r;
}

t_class *visview_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("sizingview", nullptr, nullptr, sizeof(t_visview), nullptr, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_visview *, t_rect *out) -> void * {
                        *out = visible_rect();
                        return nullptr;
                    }),
                    "getvisiblecanvasrect", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

// The fixture holds the patcher of the running test and frees what is left of it in TearDown,
// which also runs after an ASSERT has ended the test early. Box pointers belong to that patcher
// and are dead once it is freed.
class Sizing : public ::testing::Test {
protected:
    void SetUp() override { ruxtest::probe_class(); }
    void TearDown() override {
        if (p) freeobject(p);
    }
    // One object box "t" showing the text, 300 wide.
    t_jbox *text_box(const std::string &text) {
        // The text goes into the JSON as it stands, without escaping, so it must not contain
        // quotes or backslashes.
        const std::string json = patcher_json("{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"t\",\"text\":\"" + text +
                                              "\",\"patching_rect\":[10,10,300,20]}}");
        p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        // Null when the patcher did not load or has no box "t"; the tests check for it before
        // using the box.
        return p ? rux::jpatcher_boxwithid(p, gensym("t")) : nullptr;
    }
    t_jpatcher *p = nullptr;
};

TEST_F(Sizing, ATextBoxIsAsHighAsItsTextAndAtLeastOneCharacterWide) {
    t_jbox *b = text_box("lprobe one");
    ASSERT_NE(b, nullptr);
    const rux::t_textlayoutinfo one = layout(b, 300);
    ASSERT_EQ(one.lines, 1);
    // The width of 300 is enough for one line, and the height of 100 is far too much on purpose:
    // the box must answer with the height of its text instead of the one asked for.
    set_rect(b, "patching_rect", 10, 10, 300, 100);
    EXPECT_EQ(b->patching_rect.height, std::max(one.height, one.minheight));
    EXPECT_LT(b->patching_rect.height, 40);
    // A width of 1 is less than a character needs, so the box has to widen itself to the text's
    // smallest width and to the class's 10, whichever is larger.
    set_rect(b, "patching_rect", 10, 10, 1, 20);
    EXPECT_GE(b->patching_rect.width, one.minwidth);
    EXPECT_GE(b->patching_rect.width, 10) << "the class's smallest width";
    // A zero presentation rectangle of a box outside the presentation stays zero.
    set_rect(b, "presentation_rect", 0, 0, 0, 0);
    EXPECT_EQ(b->presentation_rect.width, 0);
    EXPECT_EQ(b->presentation_rect.height, 0);
}

TEST_F(Sizing, RelineNarrowsOneUnitAtATimeUntilTheTextBreaks) {
    t_jbox *b = text_box("lprobe a few words to break");
    ASSERT_NE(b, nullptr);
    // Starting from one line matters: only then does the request for two lines have to narrow the
    // box.
    ASSERT_EQ(layout(b, b->patching_rect.width).lines, 1);
    // The second argument is the number of lines wanted. Both are cast from long to pointer size,
    // the form in which object_method passes arguments on.
    object_method(b, gensym("reline"), reinterpret_cast<void *>(0L), reinterpret_cast<void *>(2L));
    const double width = b->patching_rect.width;
    EXPECT_LT(width, 300);
    EXPECT_EQ(layout(b, width).lines, 2);
    // Together with the check before it this pins the exact stopping point. If the text first
    // breaks at 149, then 149 gives two lines and 150 still gives one.
    EXPECT_EQ(layout(b, width + 1).lines, 1) << "the widest width that gives two lines";
    EXPECT_EQ(b->patching_rect.height, layout(b, width).height);
    // Back to one line: it widens until the text fits on one.
    object_method(b, gensym("reline"), reinterpret_cast<void *>(0L), reinterpret_cast<void *>(1L));
    EXPECT_EQ(layout(b, b->patching_rect.width).lines, 1);
    // Widening also goes by single units and stops at the first width that fits, so it ends one
    // unit above the two-line width: 150 in the example of 149.
    EXPECT_EQ(b->patching_rect.width, width + 1);
}

TEST_F(Sizing, FixWidthFitsTheTextWithinSixHundred) {
    struct {
        std::string text;
        bool capped;
    } cases[] = {
        {"lprobe short", false},
        {"lprobe " + std::string(400, 'w') + " " + std::string(400, 'w'), true},
    };
    // The first text fits well within 600 and decides the width itself. The second has two words
    // of 400 letters, so the limit decides.
    for (const auto &c : cases) {
        t_jbox *b = text_box(c.text);
        ASSERT_NE(b, nullptr);
        typedmess(&b->header, gensym("bfixwidth"), 0, nullptr);
        if (c.capped) {
            // The limit is 600 for the text plus the same 2 units that are added to a short text,
            // hence 602. The next check shows that the box did grow from its first width of 300.
            EXPECT_LE(b->patching_rect.width, 602) << c.text.size();
            EXPECT_GT(b->patching_rect.width, 300);
        } else {
            // The box is 2 units wider than the text laid out: a text measuring 70 gives a box of
            // 72.
            EXPECT_EQ(b->patching_rect.width, layout(b, 600).width + 2);
        }
        // The next text_box call overwrites p, so this patcher is freed first. Setting p to null
        // keeps TearDown from freeing it a second time.
        freeobject(p);
        p = nullptr;
    }
}

TEST_F(Sizing, AFontChangeKeepsTheLinesOfTheTextWhenThePreferenceSaysSo) {
    // A reference to the live preference, which the box code reads during the font change. The old
    // value is saved because the setting outlasts this test.
    char &fix = rux::preference_options().fixwidthonfontchange;
    const char saved = fix;
    for (char on : {1, 0}) {
        t_jbox *b = text_box("lprobe a few words to break");
        ASSERT_NE(b, nullptr);
        // Two lines are set up first, at a width with no unit to spare, so that a larger font
        // cannot keep them without a wider box.
        object_method(b, gensym("reline"), reinterpret_cast<void *>(0L), reinterpret_cast<void *>(2L));
        ASSERT_EQ(layout(b, b->patching_rect.width).lines, 2);
        const double narrow = b->patching_rect.width;
        fix = on;
        // Twice the font size needs about twice the room. With the preference on the width grows
        // and the two lines stay; with it off the width stays and the text breaks into more lines.
        object_attr_setfloat(b, gensym("fontsize"), b->fontsize * 2);
        if (on) {
            EXPECT_EQ(layout(b, b->patching_rect.width).lines, 2);
            EXPECT_GT(b->patching_rect.width, narrow);
        } else {
            EXPECT_EQ(b->patching_rect.width, narrow);
            EXPECT_GT(layout(b, b->patching_rect.width).lines, 2);
        }
        // Either way the box is as high as its text.
        EXPECT_EQ(b->patching_rect.height, layout(b, b->patching_rect.width).height);
        freeobject(p);
        p = nullptr;
    }
    fix = saved;
}

TEST_F(Sizing, BfontTakesTheNumberedFontAndASize) {
    t_jbox *b = text_box("lprobe x");
    ASSERT_NE(b, nullptr);
    t_atom av[2];
    // The size comes first and the font's number second.
    atom_setlong(av, 18);
    atom_setlong(av + 1, 0);
    typedmess(&b->header, gensym("bfont"), 2, av);
    // Both sides are symbols, so comparing the pointers compares the names.
    EXPECT_EQ(b->fontname, fontinfo_getname(0));
    EXPECT_EQ(b->fontsize, 18);
    // A size of 0 keeps the size.
    atom_setlong(av, 0);
    typedmess(&b->header, gensym("bfont"), 2, av);
    EXPECT_EQ(b->fontsize, 18);
}

TEST_F(Sizing, FontSizesOfOlderFilesAreConverted) {
    for (int version : {0, 1}) {
        t_jbox *b = text_box("lprobe x");
        ASSERT_NE(b, nullptr);
        // The version is set after loading and before the font size, because the conversion
        // happens as the attribute is set and looks at the patcher's version then.
        p->fileversion = version;
        object_attr_setfloat(b, gensym("fontsize"), 12);
        double want = 12;
        if (version == 0) {
            t_jfont *font = jfont_create(b->fontname->name, JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
            ASSERT_NE(font, nullptr);
            // With a ratio of 1.25, size 12 becomes 16 / 1.25 = 12.8. The factor keeps its twelve
            // decimals: 4/3 in full precision differs by more than EXPECT_DOUBLE_EQ tolerates.
            want = 12 * 1.333333333333 / jfont_get_heighttocharheightratio(font);
            jfont_destroy(font);
        }
        EXPECT_DOUBLE_EQ(b->fontsize, want) << "file version " << version;
        freeobject(p);
        p = nullptr;
    }
}

TEST_F(Sizing, ScalingATextBoxScalesItsFontAndKeepsItsLines) {
    t_jbox *b = text_box("lprobe a few words to break");
    ASSERT_NE(b, nullptr);
    object_method(b, gensym("reline"), reinterpret_cast<void *>(0L), reinterpret_cast<void *>(2L));
    // A copy, not a reference, since scaling changes the box's own rectangle and the old position
    // is compared afterwards.
    const t_rect from = b->patching_rect;
    const double size = b->fontsize;
    rux::jbox_scaletorect(b, false, {from.x, from.y, from.width * 2, from.height * 2});
    EXPECT_DOUBLE_EQ(b->fontsize, size * 2);
    EXPECT_EQ(layout(b, b->patching_rect.width).lines, 2);
    EXPECT_EQ(b->patching_rect.x, from.x);
}

TEST_F(Sizing, UpdatingTheTextFieldShowsTheTextAtoms) {
    t_jbox *b = text_box("lprobe before");
    ASSERT_NE(b, nullptr);
    t_atom av[2];
    atom_setsym(av, gensym("lprobe"));
    atom_setlong(av + 1, 42);
    // The old buffer is released before its pointer is overwritten. The new one is left to the box
    // and must not be freed here.
    atombuf_free(b->textatoms);
    b->textatoms = atombuf_new(2, av);
    for (long lock : {0L, 1L}) {
        // Emptied on each pass, so that the text found afterwards comes from this update and not
        // from the pass before.
        object_method(b->textfield, gensym("settext"), "");
        jbox_updatetextfield_safe(b, lock);
        EXPECT_STREQ(static_cast<const char *>(object_method(b->textfield, gensym("getptr"))), "lprobe 42") << lock;
    }
}

TEST_F(Sizing, AnObjectThatSaysNoToAdjustingKeepsAnyRectangle) {
    // The class has to be registered before the patcher is read, because the box entry names it.
    oksizebox_class();
    for (long answer : {0L, 1L}) {
        oksize_answer() = answer;
        const std::string json =
            patcher_json("{\"box\":{\"ruxclass\":\"oksizebox\",\"id\":\"o\",\"patching_rect\":[10,10,80,40]}}");
        p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        ASSERT_NE(p, nullptr);
        t_jbox *b = rux::jpatcher_boxwithid(p, gensym("o"));
        ASSERT_NE(b, nullptr);
        set_rect(b, "patching_rect", 10, 10, 3, 2);
        // A second size, 4 by 1, that is never set on the box: jbox_constrainsize changes the
        // rectangle it is given, so the direct call is checked apart from the attribute.
        t_rect proposed = {0, 0, 4, 1};
        jbox_constrainsize(gensym("patching_rect"), &proposed, b);
        // With the answer 0 both rectangles stay as proposed, 3 by 2 and 4 by 1. With 1 the width
        // and height are raised to at least 10.
        if (answer == 0) {
            EXPECT_EQ(b->patching_rect.width, 3);
            EXPECT_EQ(b->patching_rect.height, 2) << "below the class's smallest size, as proposed";
            EXPECT_EQ(proposed.width, 4);
            EXPECT_EQ(proposed.height, 1);
        } else {
            EXPECT_GE(b->patching_rect.width, 10);
            EXPECT_GE(b->patching_rect.height, 10);
            EXPECT_GE(proposed.width, 10);
            EXPECT_GE(proposed.height, 10);
        }
        freeobject(p);
        p = nullptr;
    }
    oksize_answer() = 1;
}

TEST_F(Sizing, FixWidthOfAShortTextKeepsRoomForManyInlets) {
    manyin_class();
    t_jbox *b = text_box("manyin");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(rux::jbox_inletcount(b), 8);
    typedmess(&b->header, gensym("bfixwidth"), 0, nullptr);
    // Eight inlet widths, the inset at both ends, and half an inlet width for each of the seven
    // gaps. With an inlet width of 10 and an inset of 20 this is 80 + 40 + 35 = 155.
    const double io = 8 * p->inlettargetwidth + 2 * p->inletinset + p->inlettargetwidth * 0.5 * 7;
    // Without this the test could pass or fail on the text's width and say nothing about the
    // inlets.
    ASSERT_GT(io, layout(b, 600).width + 2) << "the text alone would be narrower";
    EXPECT_DOUBLE_EQ(b->patching_rect.width, io);
}

TEST_F(Sizing, TheExportedScaleDoublesTheFontWithTheHeight) {
    t_jbox *b = text_box("lprobe scaled");
    ASSERT_NE(b, nullptr);
    const t_rect from = b->patching_rect;
    const double size = b->fontsize;
    // The position is moved by 5 as well, to show that this call takes over the new place along
    // with the size.
    t_rect to = {from.x + 5, from.y, from.width * 2, from.height * 2};
    jbox_scaletorect(b, &to);
    EXPECT_DOUBLE_EQ(b->fontsize, size * 2);
    EXPECT_EQ(b->patching_rect.x, from.x + 5);
    EXPECT_EQ(layout(b, b->patching_rect.width).lines, 1);
    // A null rectangle or a null box must be put up with; getting past these two calls is the
    // whole check.
    jbox_scaletorect(b, nullptr);
    jbox_scaletorect(nullptr, &to);
}

TEST_F(Sizing, DamagedSizesKeepThePresentValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    t_jbox *b = text_box("lprobe a few words to break");
    ASSERT_NE(b, nullptr);
    const double size = b->fontsize;
    // The font follows the ratio of new height to old, and these heights make that ratio not a
    // number, infinite or zero. In each case the font must keep its size.
    for (double h : {nan, inf, 0.0}) {
        const t_rect from = b->patching_rect;
        rux::jbox_scaletorect(b, false, {from.x, from.y, from.width, h});
        EXPECT_EQ(b->fontsize, size) << h;
        EXPECT_TRUE(std::isfinite(b->patching_rect.height)) << h;
    }
    // A damaged ratio keeps the width the lines gave.
    for (double ratio : {nan, inf, -1.0}) {
        // The ratio is passed by address, since a double does not fit the pointer-style arguments
        // of object_method. The box is still laid out for two lines, whatever the ratio.
        object_method(b, gensym("fontfixwidth"), reinterpret_cast<void *>(0L), reinterpret_cast<void *>(2L), &ratio);
        EXPECT_TRUE(std::isfinite(b->patching_rect.width)) << ratio;
        EXPECT_EQ(layout(b, b->patching_rect.width).lines, 2) << ratio;
    }
}

// Rectangles and font sizes that are not numbers, are infinite, or are not positive, whether read
// from a file or set later, leave the box with a finite rectangle of positive size and a finite
// positive font size; what was finite in them is kept.
TEST_F(Sizing, SizesThatAreNotFiniteLeaveAFinitePositiveBox) {
    auto finite_box = [](t_jbox *b, const std::string &what) {
        const t_rect &r = b->patching_rect;
        EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y)) << what;
        EXPECT_TRUE(std::isfinite(r.width) && r.width > 0) << what << ": " << r.width;
        EXPECT_TRUE(std::isfinite(r.height) && r.height > 0) << what << ": " << r.height;
        EXPECT_TRUE(std::isfinite(b->fontsize) && b->fontsize > 0) << what << ": " << b->fontsize;
    };
    // A width of -1 means that no exact value is expected, only a finite positive one. The number
    // 1e999 is too large for a double and is read as infinity, which JSON cannot write directly.
    // An infinite x in a file becomes 0, as there is no earlier value to keep.
    struct Read {
        const char *entries;  // of the box entry
        double x, width;      // what the box keeps
    } reads[] = {
        {"\"patching_rect\":[10,10,1e999,20]", 10, -1},
        {"\"patching_rect\":[1e999,10,300,20]", 0, 300},
        {"\"patching_rect\":[10,10,-1e999,1e999]", 10, -1},
        {"\"patching_rect\":[10,10,300,20],\"fontsize\":1e999", 10, 300},
        {"\"patching_rect\":[10,10,300,20],\"fontsize\":-1e999", 10, 300},
    };
    for (const Read &r : reads) {
        const std::string json = patcher_json(std::string("{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"t\",\"text\":\"lprobe a\",") +
                                              r.entries + "}}");
        if (p) freeobject(p);
        p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        t_jbox *b = p ? rux::jpatcher_boxwithid(p, gensym("t")) : nullptr;
        ASSERT_NE(b, nullptr) << r.entries;
        finite_box(b, r.entries);
        EXPECT_EQ(b->patching_rect.x, r.x) << r.entries;
        if (r.width > 0) EXPECT_EQ(b->patching_rect.width, r.width) << r.entries;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    t_jbox *b = text_box("lprobe a");
    ASSERT_NE(b, nullptr);
    // Unlike a value read from a file, one set later has an earlier value to fall back on, so x
    // and width stay as they were before the call.
    for (double v : {nan, inf, -inf}) {
        const t_rect before = b->patching_rect;
        set_rect(b, "patching_rect", v, 30, v, v);
        finite_box(b, "rectangle " + std::to_string(v));
        EXPECT_EQ(b->patching_rect.x, before.x) << v;
        // The parts are judged one by one: y was finite and is taken, although the other three in
        // the same call were refused.
        EXPECT_EQ(b->patching_rect.y, 30) << v;
        EXPECT_EQ(b->patching_rect.width, before.width) << v;
        const double size = b->fontsize;
        object_attr_setfloat(b, gensym("fontsize"), v);
        finite_box(b, "font size " + std::to_string(v));
        // The attribute's clipping takes -inf to its smallest size.
        EXPECT_EQ(b->fontsize, v < 0 ? 4 : size) << v;
    }
}

TEST_F(Sizing, FixWidthInAViewThatEndsLeftOfTheBoxTakesTheSmallestWidth) {
    t_jbox *b = text_box("lprobe some text");
    ASSERT_NE(b, nullptr);
    t_object *view = static_cast<t_object *>(object_alloc(visview_class()));
    ASSERT_NE(view, nullptr);
    for (double right : {0.0, -std::numeric_limits<double>::infinity()}) {
        // The visible area ends at `right`: 0 - 100 + 100 = 0, while the box begins at 10, so the
        // room left for it is -10. The second case puts that edge at minus infinity.
        visible_rect() = {right - 100, 0, 100, 100};
        t_atom a;
        atom_setobj(&a, view);
        // The view goes along as the message's argument, and its visible area then limits the
        // width.
        typedmess(&b->header, gensym("bfixwidth"), 1, &a);
        // The layout at width 1 serves only to learn the smallest width the text allows, which is
        // the floor when there is no room.
        EXPECT_GE(b->patching_rect.width, layout(b, 1).minwidth) << right;
        EXPECT_TRUE(std::isfinite(b->patching_rect.width)) << right;
    }
    // The view was allocated here and belongs to no patcher, so TearDown would not free it.
    freeobject(view);
}

}  // namespace
