// The find bar: its layout from the button widths, the messages its field, buttons and labels
// send to the owner (and nothing without one), and the optional select-all button.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/toolkit_environment.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "graphics/findbar/find_component.h"

namespace {

// An owner that writes down what it hears.
struct Owner {
    // Must stay the first member, because the memory from object_alloc is used both as an Owner
    // and as a t_object.
    t_object ob;
};
std::vector<std::string> g_heard;

template <int I> void *heard(Owner *);
// The index ties a handler to its message: heard<2> records "finddoneclicked". A new name needs
// its own class_addmethod line in owner_class.
constexpr const char *kPlain[] = {"findtextchanged", "findreturnkeypressed", "finddoneclicked",
                                  "findselectallclicked", "findnextclicked", "findprevclicked"};
// The handler receives only the owner and not the message name, so the name's index is compiled
// in, giving one function per message.
template <int I> void *heard(Owner *) {
    g_heard.push_back(kPlain[I]);
    return nullptr;
}
// The coordinates are cut to whole numbers, so 14.0 and 66.0 are recorded as "findresults1clicked
// 14 66".
void *heard_label1(Owner *, double x, double y) {
    g_heard.push_back("findresults1clicked " + std::to_string(static_cast<int>(x)) + " " +
                      std::to_string(static_cast<int>(y)));
    return nullptr;
}
void *heard_label2(Owner *, double x, double y) {
    g_heard.push_back("findresults2clicked " + std::to_string(static_cast<int>(x)) + " " +
                      std::to_string(static_cast<int>(y)));
    return nullptr;
}

// Built once and kept for the later tests of the process; the first fixture to run pays for the
// registration.
t_class *owner_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("findbartest_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
    // Handler and name must use the same index, or the list would record one message under
    // another's name.
    class_addmethod(c, reinterpret_cast<t_method>(heard<0>), kPlain[0], A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(heard<1>), kPlain[1], A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(heard<2>), kPlain[2], A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(heard<3>), kPlain[3], A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(heard<4>), kPlain[4], A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(heard<5>), kPlain[5], A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(heard_label1), "findresults1clicked", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(heard_label2), "findresults2clicked", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

class FindBar : public ::testing::Test {
protected:
    void SetUp() override {
        g_heard.clear();
        owner = static_cast<Owner *>(object_alloc(owner_class()));
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override {
        // The bars are locals of the test bodies, so they are gone by now and none outlives the
        // owner it points to.
        object_free(&owner->ob);
        g_heard.clear();
    }
    // The field's messages come through the toolkit's queue.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }
    // The key goes straight to the field, so no window or focus is needed. Running the queue after
    // each key keeps the recorded order equal to the order of the keys.
    static void key(juce::TextEditor &field, int code) {
        field.keyPressed(juce::KeyPress(code));
        settle();
    }
    Owner *owner = nullptr;
};

// The buttons take 240 in all. At 300 wide, 60 is left and a third of it is far below 100, so the
// lower limit holds; at 2000 a third is far above 250, so the upper one does. Only 600 shows the
// division itself: a third of 360 is 120, and the expected 109 means that more than the buttons is
// taken off first.
TEST(FindBarLayout, TheFieldTakesAThirdOfTheRestWithinItsLimits) {
    const std::array<int, 4> buttons{70, 70, 50, 50};
    struct Case {
        int width, field;
    } cases[] = {{600, 109}, {2000, 250}, {300, 100}};
    for (const Case &c : cases) {
        // The last two arguments are the text widths of the labels, 30 and 0 here.
        const FindBarLayout l = findbar_layout(c.width, 26, buttons, 30, 0);
        EXPECT_EQ(l.field.getWidth(), c.field) << c.width;
        // From the right: done, the field, next, previous, select all, 4 pixels apart.
        EXPECT_EQ(l.done, juce::Rectangle<int>(c.width - 54, 3, 50, 20)) << c.width;
        EXPECT_EQ(l.field.getRight(), l.done.getX() - 4) << c.width;
        EXPECT_EQ(l.field.getY(), 2);
        EXPECT_EQ(l.field.getHeight(), 22);
        EXPECT_EQ(l.next.getRight(), l.field.getX() - 4) << c.width;
        EXPECT_EQ(l.prev.getRight(), l.next.getX() - 4) << c.width;
        EXPECT_EQ(l.selectAll.getRight(), l.prev.getX() - 4) << c.width;
    }
    // Labels: text width + h - 4 + 6, the second right after the first.
    const FindBarLayout l = findbar_layout(600, 26, buttons, 30, 12);
    // With h = 26 the first label is 30 + 26 - 4 + 6 = 58 wide and the second 12 + 28 = 40,
    // starting at 4 + 58 = 62.
    EXPECT_EQ(l.label1, juce::Rectangle<int>(4, 2, 58, 22));
    EXPECT_EQ(l.label2, juce::Rectangle<int>(62, 2, 40, 22));
}

TEST_F(FindBar, EveryActionReachesTheOwner) {
    FindComponent bar(true);
    bar.setOwner(&owner->ob);
    bar.setSize(600, FindComponent::kHeight);
    // Inserting at the caret counts as an edit and is reported, unlike setText further down. The
    // queue runs before the next key so that this message comes first.
    bar.getSearchField().insertTextAtCaret("osc");
    settle();
    key(bar.getSearchField(), juce::KeyPress::returnKey);
    key(bar.getSearchField(), juce::KeyPress::escapeKey);
    // triggerClick only posts the click, so nothing is heard until the queue runs, and the clicks
    // then arrive in the order of this list.
    for (juce::TextButton *b : {&bar.getDoneButton(), &bar.getSelectAllButton(), &bar.getNextButton(),
                                &bar.getPrevButton()})
        b->triggerClick();
    settle();
    // "finddoneclicked" stands twice because Escape and the done button both send it.
    const std::vector<std::string> want{"findtextchanged",      "findreturnkeypressed", "finddoneclicked",
                                        "finddoneclicked",      "findselectallclicked", "findnextclicked",
                                        "findprevclicked"};
    EXPECT_EQ(g_heard, want);
    EXPECT_EQ(bar.getText(), "osc");
    // Losing the focus sends nothing; setting the text from outside neither.
    g_heard.clear();
    bar.setText("metro");
    settle();
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(bar.getText(), "metro");
}

// The window is never put on the desktop; a screen position is then the sum of the offsets up
// through the parents, which is enough for this check.
TEST_F(FindBar, ALabelPressSendsItsLowerLeftScreenCorner) {
    juce::Component window;
    window.setBounds(0, 0, 700, 100);
    FindComponent bar(true);
    window.addAndMakeVisible(bar);
    bar.setBounds(10, 40, 600, FindComponent::kHeight);
    bar.setOwner(&owner->ob);
    bar.setResultText(1, "3 matches");
    bar.setResultText(2, "(2 subpatchers have matches)");
    FindComponentLabel &second = bar.getResultLabel(2);
    const juce::Point<int> at = second.getScreenPosition();
    // Greater than the right edge minus one means at or beyond that edge, so labels that just
    // touch pass and overlapping ones fail.
    ASSERT_GT(second.getX(), bar.getResultLabel(1).getRight() - 1) << "laid out after the text changed";
    // The event is made by hand as a single click at (5, 5) in the second label. The message must
    // carry the label's corner and not this point.
    const juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {}, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &second, &second, juce::Time::getCurrentTime(), {5.0f, 5.0f},
                                 juce::Time::getCurrentTime(), 1, false);
    // mouseDown runs the handler at once, so no queue is needed and the second label's message is
    // entry 0.
    second.mouseDown(press);
    bar.getResultLabel(1).mouseDown(press.getEventRelativeTo(&bar.getResultLabel(1)));
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0], "findresults2clicked " + std::to_string(at.x) + " " +
                              std::to_string(at.y + second.getHeight()));
    // rfind with position 0 tests for a prefix; the coordinates of the first label are left
    // unchecked.
    EXPECT_EQ(g_heard[1].rfind("findresults1clicked ", 0), 0u);
}

// The fixture still makes an owner, but the bar is never given it, so the list must stay empty
// after an edit, keys, clicks and a label press.
TEST_F(FindBar, WithoutAnOwnerNothingIsSent) {
    FindComponent bar(true);
    bar.setSize(600, FindComponent::kHeight);
    bar.getSearchField().insertTextAtCaret("x");
    key(bar.getSearchField(), juce::KeyPress::escapeKey);
    key(bar.getSearchField(), juce::KeyPress::returnKey);
    bar.getNextButton().triggerClick();
    bar.getDoneButton().triggerClick();
    settle();
    const juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), {1.0f, 1.0f}, {}, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &bar.getResultLabel(2), &bar.getResultLabel(2),
                                 juce::Time::getCurrentTime(), {1.0f, 1.0f}, juce::Time::getCurrentTime(), 1, false);
    bar.getResultLabel(2).mouseDown(press);
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(FindBar, HidingAndShowingSelectAllLeavesOneButtonLeftOfPrevious) {
    FindComponent bar(false);
    bar.setSize(600, FindComponent::kHeight);
    // The button exists as a member even when it is not shown; what changes is whether it is a
    // child of the bar.
    EXPECT_EQ(bar.getSelectAllButton().getParentComponent(), nullptr);
    bar.setShown(true);
    bar.setShown(false);
    bar.setShown(true);
    // Shown twice in a row on purpose: a repeated call must change nothing.
    bar.setShown(true);
    // Called directly, because setting the same size again would not run the layout.
    bar.resized();
    int selectAlls = 0;
    // Each comparison adds 0 or 1, so a button added twice would give 2.
    for (juce::Component *c : bar.getChildren()) selectAlls += c == &bar.getSelectAllButton();
    EXPECT_EQ(selectAlls, 1);
    EXPECT_TRUE(bar.getSelectAllButton().isVisible());
    EXPECT_EQ(bar.getSelectAllButton().getRight(), bar.getPrevButton().getX() - 4);
    bar.setShown(false);
    EXPECT_EQ(bar.getSelectAllButton().getParentComponent(), nullptr);
    EXPECT_FALSE(bar.isSelectAllShown());
    // The children in their order: labels, field, then the buttons.
    EXPECT_EQ(bar.getChildComponent(0), &bar.getResultLabel(1));
    // Checked while select-all is hidden, so the field is at 2 and the previous button follows it
    // at 3.
    EXPECT_EQ(bar.getChildComponent(2), &bar.getSearchField());
    EXPECT_EQ(bar.getChildComponent(3), &bar.getPrevButton());
}

TEST_F(FindBar, StepButtonsFollowTheEnablementAndTheBarPaints) {
    FindComponent bar(true);
    bar.setSize(600, FindComponent::kHeight);
    // The switch covers select-all as well as next and previous, but leaves the done button alone,
    // so the bar can still be closed.
    bar.setStepButtonsEnabled(false);
    EXPECT_FALSE(bar.getSelectAllButton().isEnabled());
    EXPECT_FALSE(bar.getNextButton().isEnabled());
    EXPECT_FALSE(bar.getPrevButton().isEnabled());
    EXPECT_TRUE(bar.getDoneButton().isEnabled());
    bar.setStepButtonsEnabled(true);
    EXPECT_TRUE(bar.getNextButton().isEnabled());
    const juce::Image image = bar.createComponentSnapshot(bar.getLocalBounds(), false);
    // Column 1 is left of the first label, which the layout starts at 4, so the bar's own
    // background shows. The top row may be one level off; the bottom row must match exactly.
    EXPECT_NEAR(image.getPixelAt(1, 0).getRed(), 231, 1);
    EXPECT_EQ(image.getPixelAt(1, FindComponent::kHeight - 1), juce::Colour(85, 85, 85));
    // The field is white inside its rounded frame.
    const juce::Rectangle<int> field = bar.getSearchField().getBounds();
    // The field is empty, so no glyph covers its middle column, and 4 pixels down is past the
    // frame's stroke.
    EXPECT_EQ(image.getPixelAt(field.getCentreX(), field.getY() + 4), juce::Colours::white);
}

// The dark pixels of a picture within the columns and rows.
int ink(const juce::Image &image, int x0, int x1, int y0, int y1) {
    int n = 0;
    // The upper bounds are exclusive and the ranges are clipped to the picture, so getPixelAt is
    // not asked for a pixel outside it.
    for (int y = std::max(0, y0); y < std::min(image.getHeight(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.getWidth(), x1); ++x)
            if (image.getPixelAt(x, y).getBrightness() < 0.35f) ++n;
    return n;
}

// The field shows its text whole, ascenders and descenders, in the middle of its rounded frame:
// as much of it is drawn as the same text drawn with room to spare.
TEST_F(FindBar, TheFieldShowsItsTextWholeInTheMiddleOfItsFrame) {
    FindComponent bar(true);
    bar.setSize(600, FindComponent::kHeight);
    FindComponentTextEditor &field = bar.getSearchField();
    // Black text falls under the brightness limit of ink, so its strokes are counted.
    field.setColour(juce::TextEditor::textColourId, juce::Colours::black);
    const juce::String text = "Tlgjpqy";
    bar.setText(text);
    settle();
    // The glyphs' bounds in the field's own coordinates; they give the columns to count as well as
    // the distances to the frame.
    const juce::Rectangle<int> textBounds = field.getTextBounds({0, text.length()}).getBounds();
    ASSERT_FALSE(textBounds.isEmpty());
    const juce::Image shown = field.createComponentSnapshot(field.getLocalBounds(), false);
    // Four times the field's height, with the baseline in the middle, leaves room so that no
    // ascender or descender is cut.
    juce::Image room(juce::Image::ARGB, field.getWidth(), 4 * field.getHeight(), true);
    {
        juce::Graphics g(room);
        // A cleared ARGB picture is transparent black with brightness 0; without the white fill
        // every pixel would count as ink.
        g.fillAll(juce::Colours::white);
        g.setColour(juce::Colours::black);
        g.setFont(field.getFont());
        // Drawn at the same x as in the field, so the same columns can be counted in both
        // pictures.
        g.drawSingleLineText(text, textBounds.getX(), field.getHeight() * 2);
    }
    const int whole = ink(room, textBounds.getX(), textBounds.getRight(), 0, room.getHeight());
    // Without ink in the reference, the comparison below would pass with 0 against 0.
    ASSERT_GT(whole, 0);
    // Between the frame's top and bottom strokes.
    EXPECT_NEAR(ink(shown, textBounds.getX(), textBounds.getRight(), 3, field.getHeight() - 3), whole, whole / 20);
    // Inside the frame (2 pixels from each edge), as far from its top as from its bottom.
    const int above = textBounds.getY() - 2, below = field.getHeight() - 2 - textBounds.getBottom();
    EXPECT_GE(above, 1);
    EXPECT_GE(below, 1);
    // One pixel of difference is allowed, since an odd remainder cannot be split evenly in whole
    // pixels.
    EXPECT_LE(std::abs(above - below), 1) << textBounds.toString();
}

}  // namespace
