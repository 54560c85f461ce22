// The pen-and-rectangle calls: colours and their 16-bit forms, the pen and its lines, shapes,
// polygons, the rectangle helpers and pixels.
#include <cmath>
#include <vector>

#include "rux_qd.h"
#include "rux_uiconvert.h"
#include "graphics/graphics_test_util.h"
#include "graphics/adapters/qd.h"

namespace {

using gtest_graphics::Canvas;

// A canvas with a drawing state over it, freed with it.
struct Pen {
    // Members are initialised in the order they are declared, so c must stay declared before qd:
    // qd_new needs c.g.
    explicit Pen(int w = 40, int h = 40) : c(w, h), qd(qd_new(c.g)) {}
    // The drawing state is freed in the destructor body, before the canvas member whose context it
    // draws on goes away.
    ~Pen() { object_free(qd); }
    // A copy would hold the same qd pointer, and it would be freed twice.
    Pen(const Pen &) = delete;
    Pen &operator=(const Pen &) = delete;
    // More than half covered counts as inked, so faint antialiased edges do not decide a check.
    bool inked(int x, int y) const { return c.alpha(x, y) > 128; }
    Canvas c;
    void *qd;
};

Rect rect(short left, short top, short right, short bottom) {
    Rect r;
    qd_SetRect(&r, left, top, right, bottom);
    return r;
}

TEST(Qd, SixteenBitColoursConvertBothWays) {
    Pen p;
    const RGBColor orange{65535, 32768, 0};
    qd_RGBForeColor(p.qd, &orange);
    t_jrgba fore;
    qd_GetForeJColor(p.qd, &fore);
    EXPECT_DOUBLE_EQ(fore.red, 1);
    // 32768 / 65535 is 0.50000763, slightly over a half.
    EXPECT_NEAR(fore.green, 0.50000763, 1e-8);
    EXPECT_DOUBLE_EQ(fore.blue, 0);
    EXPECT_DOUBLE_EQ(fore.alpha, 1);
    RGBColor back{};
    qd_GetForeColor(p.qd, &back);
    EXPECT_EQ(back.red, 65535);
    EXPECT_EQ(back.green, 32768);
    EXPECT_EQ(back.blue, 0);
    // The foreground is the context's source: a fill paints in it.
    const Rect r = rect(0, 0, 4, 4);
    qd_PaintRect(p.qd, &r);
    // The green of 0.50000763 times 255 is 127.502, which rounds to 128, or 0x80.
    EXPECT_EQ(p.c.argb(1, 1), 0xffff8000u);
    // Colours outside 0..1 are held to the ends of the 16-bit range.
    const t_jrgba wild{-0.5, 2, std::nan(""), 1};
    // The fields start at 1, a value none of the results has, so a channel left unwritten would
    // show. Red -0.5 becomes 0, green 2 becomes 65535, and blue, not a number, becomes 0.
    RGBColor held{1, 1, 1};
    qd_JRGBAToRGBColor(&wild, &held);
    EXPECT_EQ(held.red, 0);
    EXPECT_EQ(held.green, 65535);
    EXPECT_EQ(held.blue, 0);
}

TEST(Qd, BoxColourIndexesOutsideTheTableTakeTheFirst) {
    Pen p;
    t_jrgba first, got;
    set_jrgba_from_boxcolor_index(1, &first);
    for (long index : {0L, 17L, -3L}) {
        // Resetting to black keeps a pass from succeeding on the colour left by the previous
        // index.
        qd_Black(p.qd);
        qd_BoxcolorIndexForeColor(p.qd, index);
        qd_GetForeJColor(p.qd, &got);
        EXPECT_EQ(got.red, first.red) << index;
        EXPECT_EQ(got.green, first.green) << index;
        EXPECT_EQ(got.blue, first.blue) << index;
    }
}

TEST(Qd, EraseRectFillsWithTheBackgroundAndLeavesTheForeground) {
    Pen p;
    const RGBColor red{65535, 0, 0}, blue{0, 0, 65535};
    qd_RGBForeColor(p.qd, &red);
    qd_RGBBackColor(p.qd, &blue);
    const Rect erased = rect(0, 0, 10, 10), painted = rect(10, 0, 20, 10);
    qd_EraseRect(p.qd, &erased);
    // Painting after the erase is what shows that the foreground is still red; the erase itself
    // must have used blue.
    qd_PaintRect(p.qd, &painted);
    EXPECT_EQ(p.c.argb(5, 5), 0xff0000ffu);
    EXPECT_EQ(p.c.argb(15, 5), 0xffff0000u);
}

TEST(Qd, LineToStrokesAtOnceUnlessAPolygonIsOpen) {
    Pen p;
    qd_PenSize(p.qd, 2, 2);
    qd_MoveTo(p.qd, 5, 5);
    qd_LineTo(p.qd, 30, 5);
    // The 2 by 2 pen covers rows 5 and 6 for a line at y 5, so row 6 is inked.
    EXPECT_TRUE(p.inked(20, 6)) << "stroked at once";
    double x = 0, y = 0;
    qd_GetPenLoc(p.qd, &x, &y);
    // The pen location is the point given to LineTo, without the offset applied to the stroke.
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 5);

    qd_OpenPoly(p.qd);
    qd_MoveTo(p.qd, 10, 15);
    // Line is relative: from 10, 15 by 20, 0 it reaches 30, 15. The two LineTo calls then complete
    // three sides of a 20 by 20 square, and the fill closes the fourth.
    qd_Line(p.qd, 20, 0);
    qd_LineTo(p.qd, 30, 35);
    qd_LineTo(p.qd, 10, 35);
    EXPECT_FALSE(p.inked(20, 15)) << "only the path grows";
    // Closing hands the path to the caller, who must release it with qd_KillPoly. It draws nothing
    // by itself, as the check on 20, 25 shows before PaintPoly.
    t_jpath *poly = qd_ClosePoly(p.qd);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(qd_ClosePoly(p.qd), nullptr) << "nothing open any more";
    EXPECT_FALSE(p.inked(20, 25));
    qd_PaintPoly(p.qd, poly);
    EXPECT_TRUE(p.inked(20, 25));
    qd_KillPoly(poly);
    qd_KillPoly(nullptr);
}

TEST(Qd, ClosingAShapeThatIsNotOpenAnswersNull) {
    Pen p;
    EXPECT_EQ(qd_ClosePoly(p.qd), nullptr);
    qd_OpenRgn(p.qd);
    qd_OpenPoly(p.qd);  // a region is open: the polygon does not replace it
    // The failed close must leave the region open, because the lines that follow are collected
    // into it and CloseRgn returns them.
    EXPECT_EQ(qd_ClosePoly(p.qd), nullptr);
    qd_MoveTo(p.qd, 0, 0);
    qd_LineTo(p.qd, 40, 0);
    qd_LineTo(p.qd, 0, 40);
    t_jpath *rgn = qd_CloseRgn(p.qd);
    ASSERT_NE(rgn, nullptr);
    qd_PaintRgn(p.qd, rgn);
    // The triangle holds the points whose x and y add up to less than 40: 5 + 5 is inside, 35 + 35
    // is not.
    EXPECT_TRUE(p.inked(5, 5));
    EXPECT_FALSE(p.inked(35, 35));
    qd_DisposeRgn(rgn);
}

TEST(Qd, LineSegmentEndsAreSquareAlongTheAxesAndRoundOtherwise) {
    const struct {
        double x1, y1, x2, y2;
        t_jgraphics_line_cap cap;
    } cases[] = {{10, 10, 30, 10, JGRAPHICS_LINE_CAP_SQUARE},
                 {10, 10, 10, 30, JGRAPHICS_LINE_CAP_SQUARE},
                 {10, 10, 30, 30, JGRAPHICS_LINE_CAP_ROUND}};
    for (const auto &k : cases) {
        // Each case gets a fresh Pen, so the cap read back from the context cannot be one left by
        // the case before.
        Pen p;
        qd_PenSize(p.qd, 4, 4);
        qd_LineSegment(p.qd, k.x1, k.y1, k.x2, k.y2);
        EXPECT_EQ(jgraphics_get_line_cap(p.c.g), k.cap) << k.x2 << " " << k.y2;
        EXPECT_EQ(jgraphics_get_line_width(p.c.g), 4);
    }
    // The pen hangs right of its location and a square end reaches half the width past it.
    Pen p;
    qd_PenSize(p.qd, 4, 4);
    qd_LineSegment(p.qd, 10, 10, 20, 10);
    // Half the pen width of 4 moves the line to y 12, from x 12 to 22. Square ends add 2 on each
    // side, giving x 10 to 24 and y 10 to 14. So 23 and 10 are inked, while x 25 and row 9 are
    // not.
    EXPECT_TRUE(p.inked(23, 12));
    EXPECT_TRUE(p.inked(10, 12));
    EXPECT_FALSE(p.inked(25, 12));
    EXPECT_FALSE(p.inked(15, 9));
}

TEST(Qd, FrameArcFromTwelveOClockByNinetyDrawsTheUpperRightQuarter) {
    Pen p;
    qd_PenSize(p.qd, 3, 3);
    const Rect r = rect(0, 0, 40, 40);
    qd_FrameArc(p.qd, &r, 0, 90);
    // The stroke runs on the circle of radius 18.5 about (20, 20).
    auto on = [&](double degrees) {
        // These angles run anticlockwise from three o'clock, unlike FrameArc's, which run
        // clockwise from twelve. The sine is subtracted because y grows downwards. For 45 degrees
        // the point is 33, 6, in the upper right.
        const double a = degrees * 3.141592653589793 / 180;
        return p.inked(static_cast<int>(20 + 18.5 * std::cos(a)), static_cast<int>(20 - 18.5 * std::sin(a)));
    };
    EXPECT_TRUE(on(45));
    EXPECT_FALSE(on(135));
    EXPECT_FALSE(on(225));
    EXPECT_FALSE(on(315));

    // A negative arc is raised by a whole turn: 0 by -90 draws the other three quarters.
    Pen q;
    qd_PenSize(q.qd, 3, 3);
    // The arc of -90 becomes 270, so it runs clockwise from twelve to nine o'clock and leaves out
    // the upper left. The offset 13 in the checks is 18.5 times the cosine of 45 degrees, rounded
    // down.
    qd_FrameArc(q.qd, &r, 0, -90);
    EXPECT_FALSE(q.inked(20 - 13, 20 - 13));
    EXPECT_TRUE(q.inked(20 + 13, 20 - 13));
    EXPECT_TRUE(q.inked(20 - 13, 20 + 13));
}

TEST(Qd, PaintArcFillsAWedgeAndOvalsAndRoundRectsStayInside) {
    Pen p;
    const Rect r = rect(0, 0, 40, 40);
    qd_PaintArc(p.qd, &r, 90, 90);  // three o'clock to six
    EXPECT_TRUE(p.inked(28, 28));
    EXPECT_FALSE(p.inked(12, 28));
    EXPECT_FALSE(p.inked(28, 12));

    Pen o;
    qd_PenSize(o.qd, 4, 4);
    qd_FrameOval(o.qd, &r);
    EXPECT_TRUE(o.inked(20, 1)) << "the pen lies inside the rectangle";
    EXPECT_FALSE(o.inked(20, 20));
    // The centre was empty after the frame, so ink there now can only come from the fill.
    qd_PaintOval(o.qd, &r);
    EXPECT_TRUE(o.inked(20, 20));

    Pen rr;
    qd_PenSize(rr.qd, 2, 2);
    qd_FrameRoundRect(rr.qd, &r, 10, 10);
    EXPECT_TRUE(rr.inked(20, 0));
    EXPECT_FALSE(rr.inked(0, 0)) << "rounded corner";
    EXPECT_FALSE(rr.inked(20, 20));
    qd_PaintRoundRect(rr.qd, &r, 10, 10);
    EXPECT_TRUE(rr.inked(20, 20));
}

TEST(Qd, RectangleHelpers) {
    Rect r = rect(10, 20, 50, 60);
    // Inset moves all four edges inwards: 10 + 2, 20 + 3, 50 - 2, 60 - 3.
    qd_InsetRect(&r, 2, 3);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{12, 23, 48, 57}));
    // The offset gives edges 10, 30, 46, 64, hence a width of 36 and a height of 34.
    qd_OffsetRect(&r, -2, 7);
    t_rect t;
    qd_RectToTRect(&r, &t);
    EXPECT_EQ(t.x, 10);
    EXPECT_EQ(t.y, 30);
    EXPECT_EQ(t.width, 36);
    EXPECT_EQ(t.height, 34);

    // Edges as left, top, right, bottom.
    auto edges = [](const Rect &q) { return std::vector<int>{q.left, q.top, q.right, q.bottom}; };
    t_rect f{1.9, -1.9, 10.5, 4.2};
    Rect back, zero;
    // The right and bottom edges are computed before the fraction is dropped: 1.9 + 10.5 = 12.4
    // gives 12, and -1.9 + 4.2 = 2.3 gives 2. Dropping goes towards zero, so -1.9 becomes -1, not
    // -2.
    qd_TRectToRect(&f, &back);
    EXPECT_EQ(edges(back), (std::vector<int>{1, -1, 12, 2}));
    // This variant ignores the position and keeps only the size, cut to whole numbers.
    qd_TRectToRectZero(&f, &zero);
    EXPECT_EQ(edges(zero), (std::vector<int>{0, 0, 10, 4}));
    t_rect huge{1e9, -1e9, 1, 1};
    // Edges beyond the range of a short are held at its ends instead of wrapping round.
    qd_TRectToRect(&huge, &back);
    EXPECT_EQ(edges(back)[0], 32767);
    EXPECT_EQ(edges(back)[1], -32768);

    // The inset takes twice its amount off each dimension: 10.5 - 2 = 8.5 and 4.2 - 4 = 0.2. The
    // corner moves to 2.9, 0.1, and then by the offset to 3.9, 1.1.
    qd_InsetTRect(&f, 1, 2);
    qd_OffsetTRect(&f, 1, 1);
    EXPECT_NEAR(f.x, 3.9, 1e-12);
    EXPECT_NEAR(f.y, 1.1, 1e-12);
    EXPECT_NEAR(f.width, 8.5, 1e-12);
    EXPECT_NEAR(f.height, 0.2, 1e-12);
    t_rect same = f, wider = f;
    wider.width += 1;
    EXPECT_TRUE(qd_EqualTRect(&f, &same));
    EXPECT_FALSE(qd_EqualTRect(&f, &wider));

    const t_rect box{0, 0, 10, 5};
    // All four edges count as inside, the right and bottom ones too, so 10, 5 is a hit and 10.01
    // is not.
    const struct {
        double x, y;
        long inside;
    } points[] = {{0, 0, 1}, {10, 5, 1}, {10, 0, 1}, {5, 2, 1}, {10.01, 2, 0}, {5, -0.01, 0}};
    for (const auto &pt : points) EXPECT_EQ(qd_TPtInTRect(pt.x, pt.y, &box), pt.inside) << pt.x << " " << pt.y;
}

TEST(Qd, PixelsAndCopiedState) {
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    const RGBColor c{65535, 0, 32768};
    qd_SetCPixel(s, 2, 1 + 65536, &c);  // y taken as 16-bit: 1
    RGBColor got{};
    qd_GetCPixel(s, 2, 1, &got);
    EXPECT_EQ(got.red, 65535);
    EXPECT_EQ(got.green, 0);
    // The surface keeps 8 bits a channel, and one 8-bit step is 65535 / 255 = 257 in the 16-bit
    // form, so blue may come back up to that much off.
    EXPECT_NEAR(got.blue, 32768, 257);
    jgraphics_surface_destroy(s);

    Pen a, b;
    qd_PenSize(a.qd, 3, 5);
    qd_MoveTo(a.qd, 7, 8);
    const RGBColor green{0, 65535, 0};
    qd_RGBBackColor(a.qd, &green);
    // The polygon is left open on purpose, so that the copy has an open shape to carry over.
    qd_OpenPoly(a.qd);
    // The destination comes first: b takes over the state of a.
    qd_copystate(b.qd, a.qd);
    const auto *x = static_cast<rux::t_qd *>(a.qd);
    const auto *y = static_cast<rux::t_qd *>(b.qd);
    EXPECT_EQ(y->penx, 7);
    EXPECT_EQ(y->peny, 8);
    EXPECT_EQ(y->penwidth, 3);
    EXPECT_EQ(y->penheight, 5);
    EXPECT_EQ(y->backcolor.green, 1);
    EXPECT_EQ(y->openshape, 1);
    EXPECT_EQ(y->context, b.c.g) << "each keeps its own context";
    EXPECT_NE(x->context, y->context);
    qd_PenNormal(b.qd);
    EXPECT_EQ(y->penwidth, 1);
    EXPECT_EQ(y->penheight, 1);
}

}  // namespace
