// Box views in a window on the test display: keyboard focus tells the box object, starts the
// editing of a text box, and Escape hands the focus back to the canvas.
#include "box_view_fixture.h"

#include "common/toolkit_environment.h"

namespace {

using namespace boxviewtest;

class BoxViewFocus : public BoxViewOnScreen {
protected:
    // Locked, with the view taking the keyboard focus.
    BoxComponent *focusable(const char *cls) {
        BoxComponent *v = make(cls);
        if (!v) return nullptr;
        box->canhilite = 1;  // a class made with the highlight flag
        lock(true);
        v->lockChanged(true);
        return v;
    }
};

TEST_F(BoxViewFocus, FocusInALockedViewIsToldToTheObject) {
    BoxComponent *v = focusable("boxviewplain");
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->getWantsKeyboardFocus());
    v->grabKeyboardFocus();
    settle();
    EXPECT_EQ(count("focusgained"), 1);
    pc->grabKeyboardFocus();
    settle();
    EXPECT_EQ(count("focuslost"), 1);
}

TEST_F(BoxViewFocus, EscapeGivesTheFocusBackToTheCanvas) {
    BoxComponent *v = focusable("boxviewplain");
    ASSERT_NE(v, nullptr);
    v->grabKeyboardFocus();
    settle();
    ASSERT_TRUE(v->hasKeyboardFocus(true));
    EXPECT_TRUE(v->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    settle();
    EXPECT_TRUE(pc->hasKeyboardFocus(false));
}

TEST_F(BoxViewFocus, AFocusedTextBoxBeginsEditingUnlessItWillNotActivate) {
    BoxComponent *v = focusable("boxviewprobe");
    ASSERT_NE(v, nullptr);
    v->grabKeyboardFocus();
    settle();
    EXPECT_TRUE(v->isEditing());
    v->endEditing();
    pc->grabKeyboardFocus();
    settle();
    object_attr_setchar(box->textfield, gensym("noactivate"), 1);
    v->setWantsKeyboardFocus(true);
    v->grabKeyboardFocus();
    settle();
    EXPECT_FALSE(v->isEditing());
}

}  // namespace
