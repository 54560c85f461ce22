// Text in a sketch: drawn at the pen in GL's colour with the sketch's font, aligned, moving the
// pen by its width when left-aligned, and measured as it is drawn.
#include <cmath>

#include "sketch_picture.h"

namespace {

using namespace sketchtest;

// The pen's x in pixels of the default view of a 100 x 100 sketch (x from -1 to 1).
double pen_pixels(const Obj &s) { return (sk(s)->pen[0] + 1) * 50; }

// The columns (from, to) of the pixels that are not white, or (-1, -1).
std::pair<int, int> inked_columns(const t_sketch_native &n) {
    // Columns are scanned left to right, and the break ends only the current column. So from keeps
    // the first column with ink, while to moves on to the last one.
    int from = -1, to = -1;
    for (int x = 0; x < n.width; ++x)
        for (int y = 0; y < n.height; ++y)
            if (!(pixel_of(n, x, y) == Pixel{255, 255, 255, 255})) {
                if (from < 0) from = x;
                to = x;
                break;
            }
    return {from, to};
}

TEST(SketchText, LeftTextMovesThePenByItsWidthRightAndCentreKeepIt) {
    for (long fsaa : {0L, 1L}) {
        Obj s = make_sketch({L(100), L(100)});
        set_attr(s, "fsaa", {fsaa});
        send(s, "fontsize", {F(20)});
        const double width = ask(s, "gettextinfo", {S("Hello")}).values.at(0);
        // Rules out a zero or tiny width, with which the pen check below would pass even if the
        // text never moved it.
        ASSERT_GT(width, 20);
        send(s, "text", {S("Hello")});
        // The pen starts at x = 0, which is column 50. The tolerance of just over a pixel leaves
        // room for a measure cut to whole pixels, as under fsaa.
        EXPECT_NEAR(pen_pixels(s), 50 + width, 1.01) << "fsaa " << fsaa;
        for (const char *align : {"right", "center"}) {
            send(s, "moveto", {F(0.1), F(0.2), F(0)});
            send(s, "textalign", {S(align)});
            send(s, "text", {S("Hello")});
            // Compared exactly, not nearly: right-aligned and centred text must leave the pen's
            // stored floats as moveto set them.
            EXPECT_EQ(sk(s)->pen[0], 0.1f) << align;
            EXPECT_EQ(sk(s)->pen[1], 0.2f) << align;
        }
    }
}

TEST(SketchText, AlignmentPlacesTheTextAroundThePen) {
    const struct {
        const char *align;
        // Both bounds are columns of the 100 pixel wide picture, so left-aligned ink may run from
        // the pen to the right edge at 99.
        int from, to;  // where the ink may lie relative to the pen at column 50
    } cases[] = {{"left", 50, 99}, {"right", 0, 50}, {"center", 30, 70}};
    for (const auto &c : cases) {
        Obj s = make_sketch({L(100), L(40)});
        object_method(s.get(), gensym("nofsaa"), 1L);
        send(s, "fontsize", {F(16)});
        send(s, "textalign", {S(c.align), S("center")});
        send(s, "glcolor", {F(1), F(0), F(0)});
        send(s, "text", {S("Wide")});
        const auto ink = inked_columns(native(s));
        // inked_columns() gives -1 for a blank picture, which would otherwise slip through the
        // upper bound and confuse the checks that follow.
        ASSERT_GE(ink.first, 0) << c.align << ": nothing drawn";
        EXPECT_GE(ink.first, c.from) << c.align;
        EXPECT_LE(ink.second, c.to) << c.align;
        // Requires a real spread of ink, so that a stray dot near the pen does not count as the
        // word.
        EXPECT_GT(ink.second - ink.first, 20) << c.align;
    }
}

TEST(SketchText, TextTakesGlsColourAndIsKeptUnderLaterDrawing) {
    Obj s = make_sketch({L(60), L(30)});
    object_method(s.get(), gensym("nofsaa"), 1L);
    send(s, "fontsize", {F(24)});
    // At 60 x 30 the view spans x from -2 to 2, or 15 pixels a unit, so the text starts at column
    // (-1.8 + 2) * 15 = 3.
    send(s, "moveto", {F(-1.8), F(-0.5), F(0)});
    send(s, "glcolor", {F(0), F(0), F(1)});
    send(s, "text", {S("II")});
    send(s, "glcolor", {F(0), F(1), F(0)});
    // The green rectangle covers columns from about 52 to the right edge and the top 7 or so rows,
    // well away from the text. It changes GL's colour and draws again without painting over the
    // glyphs.
    send(s, "glrect", {F(1.5), F(0.5), F(2), F(1)});
    const t_sketch_native n = native(s);
    int blue = 0;
    for (int y = 0; y < n.height; ++y)
        for (int x = 0; x < n.width; ++x) blue += pixel_of(n, x, y) == Pixel{255, 0, 0, 255};
    // Only pure blue is counted, in the order b, g, r, a; blended pixels at the edges of the
    // strokes are left out.
    EXPECT_GT(blue, 10) << "solid strokes of the glyphs in blue";
    EXPECT_EQ(pixel_of(n, 58, 2), (Pixel{0, 255, 0, 255}));
}

// Text whose pen lies far outside the picture (here some 10^8 pixels away) draws nothing and
// moves the pen as ever; text that reaches into the picture from outside still shows its part.
TEST(SketchText, TextFarOutsideThePictureDrawsNothing) {
    Obj s = make_sketch({L(60), L(30)});
    object_method(s.get(), gensym("nofsaa"), 1L);
    send(s, "fontsize", {F(24)});
    send(s, "glcolor", {F(0), F(0), F(1)});
    // Three scalings by 512 multiply to 2^27, so a pen at 0.5 lands some 67 million units from the
    // centre of a view only 4 units wide.
    for (int i = 0; i < 3; ++i) send(s, "glscale", {F(512), F(512), F(1)});
    send(s, "moveto", {F(0.5), F(0.5), F(0)});
    const float before = sk(s)->pen[0];
    send(s, "text", {S("far away")});
    EXPECT_GT(sk(s)->pen[0], before) << "left-aligned text still moves the pen";
    EXPECT_EQ(inked_columns(native(s)).first, -1) << "nothing drawn";
    // Drops the huge scaling, so that the next moveto is in units of the default view again.
    send(s, "glloadidentity");
    // The left edge is at x = -2, so the pen stands 0.3 units, or 4.5 pixels, outside it. The text
    // is wide enough to cross the edge and put ink in column 0.
    send(s, "moveto", {F(-2.3), F(-0.5), F(0)});
    send(s, "text", {S("WWWW")});
    EXPECT_EQ(inked_columns(native(s)).first, 0) << "the part inside the picture shows";
}

TEST(SketchText, GettextinfoMeasuresDecodedTextAsTextDrawsIt) {
    // Each of these characters takes two or three bytes: measured as bytes they came out wider
    // than they draw.
    for (const char *text : {"\xc3\xa9t\xc3\xa9", "\xe2\x82\xac\xe2\x82\xac", "plain"}) {
        Obj s = make_sketch({L(200), L(50)});
        object_method(s.get(), gensym("nofsaa"), 1L);
        send(s, "fontsize", {F(30)});
        // Starts one unit, or 25 pixels, from the left edge.
        send(s, "moveto", {F(-3)});
        const Answer info = ask(s, "gettextinfo", {S(text)});
        ASSERT_EQ(info.values.size(), 2u);
        // Only the pen's movement is compared with the measure, so the starting position drops
        // out.
        const float before = sk(s)->pen[0];
        send(s, "text", {S(text)});
        // The default view spans 8 units over 200 pixels.
        EXPECT_NEAR((sk(s)->pen[0] - before) * 25, info.values[0], 0.01) << text;
        // 30 * 1.15 is 34.5, so heights from 32.5 to 36.5 pass.
        EXPECT_NEAR(info.values[1], 30 * 1.15, 2) << "a line's height";
    }
    Obj s = make_sketch();
    send(s, "fontsize", {F(30)});
    // The accented letter is two bytes but one character; measured byte by byte it would come out
    // wider than the plain e.
    const double e = ask(s, "gettextinfo", {S("e")}).values.at(0), eacute = ask(s, "gettextinfo", {S("\xc3\xa9")}).values.at(0);
    EXPECT_EQ(e, eacute);
}

TEST(SketchText, UnderFsaaTheFontIsDoubledAndTheMeasureHalved) {
    Obj s = make_sketch({L(100), L(100)});
    send(s, "fontsize", {F(15)});
    // Taken before nofsaa is sent, while the sketch still has its initial fsaa setting.
    const Answer doubled = ask(s, "gettextinfo", {S("Measure")});
    object_method(s.get(), gensym("nofsaa"), 1L);
    // Twice the size of 15 used above, so both measures start from the same font size and differ
    // only in the halving.
    send(s, "fontsize", {F(30)});
    const Answer plain = ask(s, "gettextinfo", {S("Measure")});
    // The halved measure is cut to whole pixels: a plain width of 81 gives (81 + 0.5) * 0.5 =
    // 40.75, so 40 is expected.
    EXPECT_EQ(doubled.values.at(0), std::trunc((plain.values.at(0) + 0.5) * 0.5));
    EXPECT_EQ(doubled.values.at(1), std::trunc((plain.values.at(1) + 0.5) * 0.5));
}

TEST(SketchText, WithoutAContextTextDrawsNothingButIsStillMeasured) {
    Obj s = make_sketch();
    // A size of -1 leaves the sketch without a context; the assertion below makes sure of that
    // before the text is sent.
    set_attr(s, "size", {-1});
    ASSERT_EQ(sk(s)->context, nullptr);
    send(s, "text", {S("abc")});
    // Left-aligned text would normally move the pen, so 0 shows that the message had no effect on
    // it.
    EXPECT_EQ(sk(s)->pen[0], 0);
    EXPECT_GT(ask(s, "gettextinfo", {S("abc")}).values.at(0), 0);
    // A number in place of a text must still give a first value, as at(0) throws on an empty
    // answer.
    EXPECT_EQ(ask(s, "gettextinfo", {L(5)}).values.at(0), 0) << "no text";
}

TEST(SketchPictures, ShapesAndTextMatchTheirReference) {
    Obj s = make_sketch({L(120), L(80)});
    // Colour, pen and line width carry over from message to message, so the order here is part of
    // the picture: moving a glcolor or moveto changes the shapes after it.
    send(s, "glcolor", {F(0.9), F(0.3), F(0.1)});
    send(s, "moveto", {F(-0.8), F(0.3), F(0)});
    send(s, "circle", {F(0.5)});
    send(s, "glcolor", {F(0.1), F(0.4), F(0.8), F(0.6)});
    send(s, "moveto", {F(0.6), F(0), F(0)});
    send(s, "roundedplane", {F(0.15), F(0.6), F(0.5)});
    send(s, "glcolor", {F(0), F(0), F(0)});
    send(s, "gllinewidth", {F(2)});
    // At 120 x 80 the view spans 3 by 2 units, 40 pixels each, so the frame's corners at 1.4 and
    // 0.9 lie 4 pixels inside every edge.
    send(s, "framequad", {F(-1.4), F(-0.9), F(0), F(1.4), F(-0.9), F(0), F(1.4), F(0.9), F(0), F(-1.4), F(0.9), F(0)});
    send(s, "moveto", {F(-1.2), F(-0.7), F(0)});
    send(s, "fontsize", {F(14)});
    send(s, "text", {S("Sketch 1")});
    EXPECT_TRUE(matches_reference(native(s), "shapes_text"));
}

TEST(SketchPictures, LitSolidsMatchTheirReference) {
    Obj s = make_sketch({L(96), L(64)});
    send(s, "default3d");
    send(s, "glcolor", {F(0.8), F(0.8), F(0.2)});
    // Sent once, before both solids, and not repeated for the torus; only colour and pen are set
    // anew between them.
    send(s, "shapeorient", {F(25), F(35), F(0)});
    send(s, "moveto", {F(-0.55), F(0), F(0)});
    send(s, "cube", {F(0.3)});
    send(s, "glcolor", {F(0.2), F(0.6), F(0.9)});
    send(s, "moveto", {F(0.55), F(0), F(0)});
    send(s, "torus", {F(0.35), F(0.12)});
    EXPECT_TRUE(matches_reference(native(s), "lit_solids"));
}

}  // namespace
