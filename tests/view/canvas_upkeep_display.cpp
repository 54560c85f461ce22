// Box views of a canvas shown in a window on the test display: a view that goes fades out
// through a stand-in that the toolkit removes at the end, and the canvas names the box view that
// has the keyboard focus.
#include "box_view_fixture.h"

#include "common/toolkit_environment.h"
#include "view/canvas/canvas_preferences.h"

namespace {

using namespace boxviewtest;

void settle(int ms = 60) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

class CanvasOnScreen : public BoxViewFixture {
protected:
    void SetUp() override {
        BoxViewFixture::SetUp();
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
        BoxViewFixture::TearDown();
    }
    int childrenOf(int layer) const { return pc->getLayer(layer)->getNumChildComponents(); }
    juce::Component window;
};

TEST_F(CanvasOnScreen, AViewThatGoesFadesOutThroughAStandIn) {
    BoxComponent *a = make("boxviewplain");
    t_jbox *boxA = box;
    ASSERT_NE(make("boxviewplain", "@patching_rect 300 50 60 20"), nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->isShowing());
    ASSERT_GE(canvas_boxfadetime(), 50);
    const int before = childrenOf(kLayerBoxes);
    juce::Component::SafePointer<BoxComponent> alive(a);
    object_method(view, gensym("boxnotify"), gensym("free"), &boxA->header);
    EXPECT_EQ(alive.getComponent(), nullptr);
    EXPECT_EQ(pc->findBoxView(&boxA->header), nullptr);
    // The view is gone at once; what fades is an image of it, gone when the fade ends.
    EXPECT_EQ(childrenOf(kLayerBoxes), before);
    // The fade takes the box fade time; a loaded machine may take longer to get there.
    for (int waited = 0; waited < 5000 && childrenOf(kLayerBoxes) == before; waited += 50) settle(50);
    EXPECT_EQ(childrenOf(kLayerBoxes), before - 1);
}

TEST_F(CanvasOnScreen, TheFocusedBoxViewIsTheOneWithTheKeyboardFocus) {
    BoxComponent *v = make("boxviewplain");
    ASSERT_NE(v, nullptr);
    box->canhilite = 1;
    lock(true);
    v->lockChanged(true);
    EXPECT_EQ(pc->focusedBoxView(), nullptr);
    v->grabKeyboardFocus();
    settle();
    ASSERT_TRUE(v->hasKeyboardFocus(true));
    EXPECT_EQ(pc->focusedBoxView(), v);
    pc->grabKeyboardFocus();
    settle();
    EXPECT_EQ(pc->focusedBoxView(), nullptr);
}

}  // namespace
