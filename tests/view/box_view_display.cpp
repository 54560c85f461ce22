// Box views in a window on the test display: keyboard focus tells the box object, starts the
// editing of a text box, and Escape hands the focus back to the canvas.
#include "box_view_fixture.h"

#include "common/toolkit_environment.h"

namespace {

using namespace boxviewtest;

void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(60); }

class BoxViewFocus : public ::testing::Test {
protected:
    void SetUp() override {
        rux::patcherview_initclass();
        register_classes();
        heard().clear();
        answers() = {};
        p = patchertest::new_patcher();
        ASSERT_NE(p, nullptr);
        t_atom a;
        atom_setobj(&a, p);
        view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a));
        ASSERT_NE(view, nullptr);
        pc = patchercomponent_of_view(view);
        ASSERT_NE(pc, nullptr);
        window.setBounds(50, 50, 600, 400);
        window.addAndMakeVisible(pc);
        pc->setBounds(0, 0, 600, 400);
        window.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        window.setVisible(true);
        window.toFront(true);
        settle();
    }
    void TearDown() override {
        window.removeChildComponent(pc);
        window.removeFromDesktop();
        freeobject(view);
        freeobject(p);
        settle();
    }
    BoxComponent *make(const char *cls, const char *attrs = "@patching_rect 100 50 60 20") {
        t_dictionary *d = dictionary_sprintf("%s", attrs);
        t_atom av[2];
        atom_setobj(av, p);
        atom_setobj(av + 1, d);
        box = static_cast<t_jbox *>(object_new_typed(gensym("box"), gensym(cls), 2, av));
        freeobject(d);
        return box ? pc->boxViewFor<BoxComponent>(&box->header) : nullptr;
    }

    juce::Component window;
    rux::t_jpatcher *p = nullptr;
    t_object *view = nullptr;
    PatcherComponent *pc = nullptr;
    t_jbox *box = nullptr;
};

TEST_F(BoxViewFocus, FocusInALockedViewIsToldToTheObject) {
    BoxComponent *v = make("boxviewplain");
    ASSERT_NE(v, nullptr);
    box->canhilite = 1;  // a class made with the highlight flag
    object_attr_setchar(view, gensym("locked"), 1);
    v->lockChanged(true);
    ASSERT_TRUE(v->getWantsKeyboardFocus());
    v->grabKeyboardFocus();
    settle();
    EXPECT_EQ(count("focusgained"), 1);
    pc->grabKeyboardFocus();
    settle();
    EXPECT_EQ(count("focuslost"), 1);
}

TEST_F(BoxViewFocus, EscapeGivesTheFocusBackToTheCanvas) {
    BoxComponent *v = make("boxviewplain");
    ASSERT_NE(v, nullptr);
    box->canhilite = 1;  // a class made with the highlight flag
    object_attr_setchar(view, gensym("locked"), 1);
    v->lockChanged(true);
    v->grabKeyboardFocus();
    settle();
    ASSERT_TRUE(v->hasKeyboardFocus(true));
    EXPECT_TRUE(v->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    settle();
    EXPECT_TRUE(pc->hasKeyboardFocus(false));
}

TEST_F(BoxViewFocus, AFocusedTextBoxBeginsEditingUnlessItWillNotActivate) {
    BoxComponent *v = make("boxviewprobe");
    ASSERT_NE(v, nullptr);
    object_attr_setchar(view, gensym("locked"), 1);
    v->lockChanged(true);
    v->setWantsKeyboardFocus(true);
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
