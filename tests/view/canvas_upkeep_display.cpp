// Box views of a canvas shown in a window on the test display: a view that goes fades out
// through a stand-in that the toolkit removes at the end, and the canvas names the box view that
// has the keyboard focus.
#include "box_view_fixture.h"

#include "common/toolkit_environment.h"
#include "view/canvas/editing/canvas_preferences.h"

namespace {

using namespace boxviewtest;

class CanvasOnScreen : public BoxViewOnScreen {
protected:
    int childrenOf(int layer) const { return pc->getLayer(layer)->getNumChildComponents(); }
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

TEST_F(CanvasOnScreen, AViewOutsideTheVisibleAreaGoesWithoutAFade) {
    ASSERT_NE(make("boxviewplain"), nullptr);
    BoxComponent *far = make("boxviewplain", "@patching_rect 6000 5000 60 20");
    t_jbox *boxFar = box;
    ASSERT_NE(far, nullptr);
    ASSERT_TRUE(far->isShowing());
    ASSERT_FALSE(pc->withinVisibleArea(far));
    ASSERT_GE(canvas_boxfadetime(), 50);
    const int before = childrenOf(kLayerBoxes);
    object_method(view, gensym("boxnotify"), gensym("free"), &boxFar->header);
    EXPECT_EQ(pc->findBoxView(&boxFar->header), nullptr);
    EXPECT_EQ(childrenOf(kLayerBoxes), before - 1) << "no stand-in fades where nobody sees it";
    EXPECT_FALSE(pc->getZoomState()->animator.isAnimating());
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
