// The modal text editor without a display: where it goes beside a component and how its content
// is laid out.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "common/toolkit_environment.h"
#include "graphics/input/jview_services.h"
#include "view/windows/modal_editor_window.h"

namespace {

// A work area of 1000 by 700 at (100, 50).
const juce::Rectangle<int> kArea{100, 50, 1000, 700};

TEST(ModalEditorPlace, BesideTheComponentOrPulledInsideTheWorkArea) {
    struct Case {
        juce::Point<int> component, window;
    } cases[] = {
        {{200, 100}, {225, 125}},    // room enough: 25 right and down of the component
        {{900, 100}, {682, 125}},    // 925 + 418 passes the right edge at 1100: aligned with it
        {{200, 600}, {225, 490}},    // 625 + 260 passes the bottom at 750: aligned with it
        {{1090, 740}, {682, 490}},   // both
        {{657, 465}, {682, 490}},    // ends exactly on both edges: stays
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ModalEditorWindow::placeFor(c.component, kArea), c.window) << c.component.toString();
        const juce::Rectangle<int> bounds(ModalEditorWindow::placeFor(c.component, kArea).x,
                                          ModalEditorWindow::placeFor(c.component, kArea).y, ModalEditorWindow::kWidth,
                                          ModalEditorWindow::kHeight);
        EXPECT_TRUE(kArea.contains(bounds)) << bounds.toString();
    }
}

TEST(ModalEditorLayout, EditorButtonsAndTitleFollowTheSize) {
    ModalEditorWindow w(nullptr, "menubar script", "one\ntwo", false);
    EXPECT_EQ(w.getWidth(), ModalEditorWindow::kWidth);
    EXPECT_EQ(w.getHeight(), ModalEditorWindow::kHeight);
    EXPECT_FALSE(w.getWantsKeyboardFocus());
    EXPECT_TRUE(w.isResizable());
    ModalEditorComponent &c = w.getEditorComponent();
    c.setSize(500, 300);
    EXPECT_EQ(c.getEditor().getBounds(), juce::Rectangle<int>(21, 44, 457, 209));
    EXPECT_EQ(c.getOkButton().getBounds(), juce::Rectangle<int>(426, 264, 51, 18));
    EXPECT_EQ(c.getCancelButton().getBounds(), juce::Rectangle<int>(367, 264, 51, 18));
    EXPECT_EQ(c.getOkButton().getName(), juce::String("OK"));
    EXPECT_EQ(c.getCancelButton().getButtonText(), juce::String("Cancel"));
    EXPECT_EQ(w.getText(), juce::String("one\ntwo"));
    EXPECT_TRUE(c.getEditor().isMultiLine());
    EXPECT_TRUE(c.getEditor().getReturnKeyStartsNewLine());
    EXPECT_FALSE(ModalEditorWindow(nullptr, "t", "", true).getEditorComponent().getEditor().getReturnKeyStartsNewLine());
}

// The editor's outline lies one pixel outside it, in black.
TEST(ModalEditorLayout, OutlineAroundTheEditor) {
    ModalEditorWindow w(nullptr, "t", "", false);
    ModalEditorComponent &c = w.getEditorComponent();
    c.setSize(418, 260);
    juce::Image img(juce::Image::ARGB, 418, 260, true);
    {
        juce::Graphics g(img);
        c.paint(g);
    }
    const juce::Rectangle<int> e = c.getEditor().getBounds();
    EXPECT_EQ(img.getPixelAt(e.getX() - 1, e.getCentreY()), juce::Colours::black);
    EXPECT_EQ(img.getPixelAt(e.getCentreX(), e.getBottom()), juce::Colours::black);
    EXPECT_EQ(img.getPixelAt(e.getX() - 2, e.getCentreY()).getAlpha(), 0);
}

// Without a display nothing opens and the text stays.
TEST(ModalEditorRun, NothingWithoutADisplay) {
    if (rux::graphics::have_display()) GTEST_SKIP() << "a display is present";
    juce::String text = "kept";
    EXPECT_FALSE(ModalEditorWindow::run(nullptr, "t", text));
    EXPECT_EQ(text, juce::String("kept"));
}

}  // namespace
