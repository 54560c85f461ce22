// Painting the data view into an image: row backgrounds, insets, gradients and the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "dataview/dataview_fixture.h"

namespace {

using namespace dvtest;

// Channels within a rounding step of the blend.
::testing::AssertionResult near(juce::Colour actual, juce::Colour expected) {
    // The getters return 8-bit values that are widened to int before the subtraction, so a
    // difference can be negative and needs abs. The largest of the four differences decides.
    const int d = std::max({std::abs(actual.getRed() - expected.getRed()), std::abs(actual.getGreen() - expected.getGreen()),
                            std::abs(actual.getBlue() - expected.getBlue()), std::abs(actual.getAlpha() - expected.getAlpha())});
    if (d <= 2) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString(true) << " is not " << expected.toDisplayString(true);
}

// A view of three rows of one 100-pixel column, painted whole into an image; the table's own
// background is a colour no row uses.
struct Painted {
    // A lambda without captures converts to this plain function pointer. The setup runs after the
    // row colours are set and before the view is shown, so it can change the data view before
    // anything is laid out.
    explicit Painted(void (*setup)(t_object *dv) = nullptr) {
        t_object *c = t.column("one", {"", "", ""});
        // The limit is raised before the width is set, so that 100 lies within it.
        jcolumn_setmaxwidth(c, 200);
        jcolumn_setwidth(c, 100);
        t.rows(3);
        // Components run red, green, blue, alpha: even rows are opaque red, odd rows opaque blue.
        t_jrgba c1{1, 0, 0, 1}, c2{0, 0, 1, 1};
        jdataview_setrowcolor1(t.dv, &c1);
        jdataview_setrowcolor2(t.dv, &c2);
        if (setup) setup(t.dv);
        view = t.show(200, 160);
        t.table()->setColour(juce::ListBox::backgroundColourId, background);
        // An outline would cover pixels at the table's edge, which the tests read by exact
        // position.
        t.table()->setOutlineThickness(0);
    }
    // The picture; (0, 0) is the table's corner.
    juce::Image paint() {
        // The image starts out transparent. It covers the whole view, and the clip below moves the
        // origin to the table's corner.
        juce::Image image(juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
        juce::Graphics g(image);
        view->paintEntireComponent(g, false);
        return image.getClippedImage(t.table()->getBounds());
    }
    // Rows are 18 pixels high, so row 1 starts 18 below the header. The row need not exist:
    // rowTop(3) is the first stripe below the three rows.
    int rowTop(int row) const { return t.table()->getHeaderHeight() + row * 18; }

    Table t;
    DataViewComponent *view;
    const juce::Colour background{0xff00ff00};
};

TEST(DataViewPaint, ASelectedRowWithTheDefaultSelectColourShowsNothing) {
    Painted p;
    p.t.table()->selectRow(1);
    const juce::Image image = p.paint();
    EXPECT_EQ(image.getPixelAt(50, p.rowTop(0) + 9), juce::Colour(0xffff0000));
    // The selected row gets neither its blue stripe nor another fill, so the table's own
    // background shows. The 9 added is the middle of the 18 pixels.
    EXPECT_EQ(image.getPixelAt(50, p.rowTop(1) + 9), p.background) << "the transparent select colour";
    EXPECT_EQ(image.getPixelAt(50, p.rowTop(2) + 9), juce::Colour(0xffff0000));
    t_jrgba select{1, 1, 0, 1};
    jdataview_setselectcolor(p.t.dv, &select);
    EXPECT_EQ(p.paint().getPixelAt(50, p.rowTop(1) + 9), juce::Colour(0xffffff00));
}

TEST(DataViewPaint, GradientRowsAreAllAlike) {
    Painted p([](t_object *dv) { jdataview_setusegradient(dv, 1); });
    const juce::Image image = p.paint();
    // Plain stripes would make row 0 red and row 1 blue; with the gradient they match at each of
    // the 18 heights.
    for (int y = 0; y < 18; ++y) EXPECT_EQ(image.getPixelAt(50, p.rowTop(0) + y), image.getPixelAt(50, p.rowTop(1) + y)) << y;
    EXPECT_NE(image.getPixelAt(50, p.rowTop(0)), image.getPixelAt(50, p.rowTop(0) + 17)) << "a gradient down the row";
    EXPECT_GT(image.getPixelAt(50, p.rowTop(0)).getRed(), image.getPixelAt(50, p.rowTop(0)).getBlue());
}

TEST(DataViewPaint, ATopInsetLeavesBlankPixelsAndAWhiteLine) {
    Painted p([](t_object *dv) { rux::dataview_of(dv)->toprowinset = 2; });
    const juce::Image image = p.paint();
    const int top = p.rowTop(1);
    EXPECT_EQ(image.getPixelAt(50, top), p.background);
    EXPECT_EQ(image.getPixelAt(50, top + 1), p.background);
    EXPECT_EQ(image.getPixelAt(50, top + 2), juce::Colour(0xffffffff));
    // After two blank pixels and the white one, the stripe's blue fills offsets 3 to 17, the row's
    // last pixel.
    EXPECT_EQ(image.getPixelAt(50, top + 3), juce::Colour(0xff0000ff));
    EXPECT_EQ(image.getPixelAt(50, top + 17), juce::Colour(0xff0000ff));
}

TEST(DataViewPaint, GridLinesAreFaintBlackAtTheRightEdgeAndBelowTheRows) {
    Painted p;
    const juce::Image image = p.paint();
    // Black at 0.2 over red: 0.8 of the red.
    const juce::Colour line = juce::Colour(0xffff0000).overlaidWith(juce::Colours::black.withAlpha(0.2f));
    // The column is 100 wide, so its last pixel is 99. Red drops from 255 to about 204 there, and
    // pixel 98 stays pure red.
    EXPECT_TRUE(near(image.getPixelAt(99, p.rowTop(0) + 5), line));
    EXPECT_EQ(image.getPixelAt(98, p.rowTop(0) + 5), juce::Colour(0xffff0000));
    // Below the last row the stripes continue (row 3 is odd: colour 2) with the line.
    const int below = p.rowTop(3) + 5;
    EXPECT_EQ(image.getPixelAt(50, below), juce::Colour(0xff0000ff));
    EXPECT_TRUE(near(image.getPixelAt(99, below), juce::Colour(0xff0000ff).overlaidWith(juce::Colours::black.withAlpha(0.2f))));
    EXPECT_EQ(image.getPixelAt(50, p.rowTop(4) + 5), juce::Colour(0xffff0000));
    // Without the grid flag no line.
    jdataview_setdrawgrid(p.t.dv, 0);
    EXPECT_EQ(p.paint().getPixelAt(99, p.rowTop(0) + 5), juce::Colour(0xffff0000));
}

}  // namespace
