// Typing into an object box that is joined by a cord, without a display: Escape cancels what was
// typed, and an emptied box goes with its cord as one step that undoing brings back whole,
// without an error.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

#include "kernel/kernel_test_util.h"
#include "rux_newobject.h"
#include "patcher/editing/jpatchercontroller.h"
#include "patcher/editing/jundo.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/boxes/textfield_component.h"
#include "view/canvas_slots_fixture.h"

namespace {

using canvastest::settle;

class BoxTextCancel : public canvastest::CanvasSlotsFixture {
protected:
    // The box view of b, which the cord from a enters.
    BoxComponent *joined() const { return dynamic_cast<BoxComponent *>(viewOf("b")); }
    std::string textOf(const char *id) const {
        t_jbox *b = box(id);
        const char *t = b ? static_cast<const char *>(object_method(b->textfield, gensym("getptr"))) : nullptr;
        return t ? t : "";
    }
    bool canUndo() const {
        return rux::jundo_can(reinterpret_cast<rux::t_jpatchercontroller *>(controller())->undo, false);
    }
    // Whether a cord was refused on the way (it met a box without the inlet or outlet it needs).
    static bool cordError(const ruxtest::ConsoleCapture &console) {
        for (const std::string &line : console.lines())
            if (line.find("jpatchline") != std::string::npos || line.find("out of range") != std::string::npos)
                return true;
        return false;
    }
    TextfieldTextEditor *editor(BoxComponent *v) const { return v->getTextfieldComponent()->getEditor(); }
    void press(BoxComponent *v, const juce::KeyPress &k) {
        editor(v)->keyPressed(k);
        settle();
    }
    void type(BoxComponent *v, const std::string &text) {
        for (char c : text) press(v, juce::KeyPress(c, {}, static_cast<juce::juce_wchar>(c)));
    }
    // Begins editing b and replaces its whole text with `text` (empty: deletes it).
    BoxComponent *retype(const std::string &text) {
        BoxComponent *v = joined();
        EXPECT_NE(v, nullptr);
        if (!v || !v->beginEditing(nullptr)) return nullptr;
        editor(v)->selectAll();
        if (text.empty())
            press(v, juce::KeyPress(juce::KeyPress::backspaceKey));
        else
            type(v, text);
        return v;
    }
};

TEST_F(BoxTextCancel, EscapeCancelsWhatWasTypedAndTheBoxStaysAsItWas) {
    t_jbox *before = box("b");
    const t_rect rect = before->patching_rect;
    BoxComponent *v = retype("lprobe a much longer text than before");
    ASSERT_NE(v, nullptr);
    ASSERT_GT(box("b")->patching_rect.width, rect.width) << "the box grew while it was typed into";
    press(v, juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(joined()->isEditing());
    EXPECT_EQ(box("b"), before) << "the box was not made again";
    EXPECT_EQ(textOf("b"), "lprobe b");
    EXPECT_EQ(box("b")->patching_rect.width, rect.width);
    EXPECT_EQ(cordCount(), 1);
    EXPECT_FALSE(canUndo()) << "nothing was entered";
    EXPECT_TRUE(selected(joined())) << "the box stays selected, as after Return";
    // A later edit is entered as one step of its own, from the text the box has.
    BoxComponent *again = retype("lprobe d");
    ASSERT_NE(again, nullptr);
    press(again, juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(canUndo());
    undo();
    EXPECT_EQ(textOf("b"), "lprobe b");
}

TEST_F(BoxTextCancel, AnEmptiedObjectBoxGoesWithItsCordAsOneStepHoweverTheEditingEnds) {
    struct Case {
        const char *how;
        std::function<void(BoxComponent *)> end;
    };
    const Case cases[] = {
        {"Return", [this](BoxComponent *v) { press(v, juce::KeyPress(juce::KeyPress::returnKey)); }},
        {"Tab", [this](BoxComponent *v) { press(v, juce::KeyPress(juce::KeyPress::tabKey)); }},
        {"the canvas ending it", [this](BoxComponent *) { pc->endEditBox(); }},
    };
    for (const Case &c : cases) {
        ruxtest::ConsoleCapture console;
        BoxComponent *v = retype("");
        ASSERT_NE(v, nullptr) << c.how;
        ASSERT_EQ(editor(v)->getText(), "") << c.how;
        c.end(v);
        settle();
        EXPECT_EQ(box("b"), nullptr) << c.how;
        EXPECT_EQ(boxCount(), 2) << c.how;
        EXPECT_EQ(cordCount(), 0) << c.how;
        EXPECT_FALSE(cordError(console)) << c.how;
        ASSERT_TRUE(canUndo()) << c.how;
        undo();
        settle();
        ASSERT_NE(box("b"), nullptr) << c.how;
        EXPECT_EQ(textOf("b"), "lprobe b") << c.how;
        EXPECT_EQ(cordCount(), 1) << c.how;
        EXPECT_FALSE(canUndo()) << c.how << ": one step";
        EXPECT_FALSE(cordError(console)) << c.how;
    }
}

TEST_F(BoxTextCancel, ANewObjectBoxLeftEmptyStillGoes) {
    t_object *made = newobject_sprintf(&patcher->ob, "@ruxclass newobj @patching_rect 300 200 60 20");
    ASSERT_NE(made, nullptr);
    auto *v = dynamic_cast<BoxComponent *>(pc->findBoxView(made));
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->beginEditing(nullptr));
    type(v, " ");
    press(v, juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(boxCount(), 3) << "an object box with nothing in it stands for nothing";
}

}  // namespace
