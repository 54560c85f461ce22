// How typing reshapes a box and how a completion extends what was typed.
#include <gtest/gtest.h>

#include <vector>

#include "view/canvas/boxes/box_edit_fit.h"

namespace {

// A text that needs `needed` units at any width up to it and wraps below (height grows by a
// line of 15 per wrap); one character plus margins is 20 wide and 15 high.
struct Text {
    double needed;
    std::vector<double> asked;
    BoxTextMeasure measure() {
        return [this](double w, double) {
            asked.push_back(w);
            BoxTextLayout l;
            const double width = w < 20 ? 20 : w;
            const int lines = needed <= width ? 1 : static_cast<int>((needed + width - 1) / width);
            l.width = needed < width ? needed : width;
            l.height = 15.0 * lines;
            l.minWidth = 20;
            l.minHeight = 15;
            return l;
        };
    }
};

TEST(BoxEditFit, FixedWidthStopsAtSixHundredAndShortOfTheVisibleEdge) {
    struct Case {
        double x, width, visibleRight, needed, expectWidth;
    } cases[] = {
        {10, 50, 2000, 900, 603},   // capped at 600 units, plus the 3 of the grown box
        {10, 50, 300, 900, 288},    // wraps at the edge less 5: 300 - 10 - 5 = 285
        {10, 50, 2000, 40, 50},     // short text keeps the box's width
        {10, 100, 2000, 90, 100},
    };
    for (const Case &c : cases) {
        Text text{c.needed, {}};
        const t_rect r = fitEditedBox({c.x, 20, c.width, 15}, true, c.visibleRight, text.measure());
        EXPECT_DOUBLE_EQ(r.width, c.expectWidth) << c.visibleRight << " " << c.needed;
        EXPECT_LE(r.x + r.width - 3, c.x + std::min(600.0, c.visibleRight - c.x - 5) + 1e-9);
    }
}

TEST(BoxEditFit, WithoutFixTheTextWrapsAtTheBoxWidthAndGrowsDown) {
    Text text{150, {}};
    const t_rect r = fitEditedBox({0, 0, 60, 15}, false, 0, text.measure());
    EXPECT_DOUBLE_EQ(r.width, 60);
    EXPECT_DOUBLE_EQ(r.height, 45);
    ASSERT_FALSE(text.asked.empty());
    EXPECT_DOUBLE_EQ(text.asked.front(), 60);
}

// A box right of the visible edge is offered at least the minimum width, never a negative one.
TEST(BoxEditFit, ABoxRightOfTheVisibleEdgeIsOfferedTheMinimumWidth) {
    Text text{100, {}};
    const t_rect r = fitEditedBox({500, 0, 60, 15}, true, 300, text.measure());
    for (double w : text.asked) EXPECT_GE(w, 20) << "offered a width below one character";
    EXPECT_GE(r.width, 20);
    EXPECT_GT(r.height, 15);
}

TEST(BoxEditFit, ABoxNarrowerThanOneCharacterTakesTheMinimum) {
    Text text{10, {}};
    const t_rect r = fitEditedBox({0, 0, 8, 4}, false, 0, text.measure());
    EXPECT_DOUBLE_EQ(r.width, 20);
    EXPECT_DOUBLE_EQ(r.height, 15);
}

TEST(BoxEditFit, CompletionOnlyWithNamesThatBeginWithTheText) {
    struct Case {
        const char *typed, *name;
        bool completes;
        const char *rest;
    } cases[] = {
        {"me", "metro", true, "tro"},
        {"metro", "metro", true, ""},
        {"metronome", "metro", false, ""},  // shorter than what was typed
        {"xy", "metro", false, ""},         // does not start with it
        {"", "line", true, "line"},
    };
    for (const Case &c : cases) {
        juce::String rest = "untouched";
        EXPECT_EQ(completionRest(c.typed, c.name, &rest), c.completes) << c.typed << " " << c.name;
        if (c.completes) EXPECT_EQ(rest, juce::String(c.rest));
    }
    // Characters, not bytes: a two-byte letter counts once.
    juce::String rest;
    ASSERT_TRUE(completionRest(juce::String::fromUTF8("\xc3\xa9t"), juce::String::fromUTF8("\xc3\xa9tude"), &rest));
    EXPECT_EQ(rest, juce::String("ude"));
}

}  // namespace
