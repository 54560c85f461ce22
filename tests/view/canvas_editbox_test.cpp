// The services of a canvas around the box whose text is edited: text put into a box, the end
// of an edit answering the box that stands afterwards, and the box view with the focus.
#include "box_view_fixture.h"

#include "kernel/messages/msgstack.h"

namespace {

using namespace boxviewtest;

void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }

class CanvasEditBox : public BoxViewFixture {
protected:
    void TearDown() override {
        answers().remakeOnEnter = false;
        rux::msgstack_hold.store(0);
        BoxViewFixture::TearDown();
    }
};

TEST_F(CanvasEditBox, InsertedTextIsEditedAndTheEndAnswersTheBoxThatStands) {
    for (bool remake : {false, true}) {
        answers().remakeOnEnter = remake;
        heard().clear();
        BoxComponent *v = make("boxviewprobe");
        ASSERT_NE(v, nullptr);
        lock(true);
        EXPECT_EQ(pc->endEditBox(), nullptr) << "nothing is edited";
        pc->insertBoxText(&box->header, "hello");
        ASSERT_TRUE(v->isEditing());
        EXPECT_EQ(pc->getEditBox(), v);
        EXPECT_EQ(v->getTextfieldComponent()->getEditor()->getText(), "hello");
        settle();
        SelectableComponent *after = pc->endEditBox();
        settle();
        EXPECT_EQ(pc->getEditBox(), nullptr);
        EXPECT_EQ(count("enter"), 1) << remake;
        ASSERT_NE(after, nullptr) << remake;
        if (remake) {
            const Heard *made = last("remade");
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(after, pc->findBoxView(made->view)) << "the box that replaced the edited one";
        } else {
            EXPECT_EQ(after, v);
        }
    }
}

TEST_F(CanvasEditBox, NoTextGoesInWhileTheDebuggerHoldsExecution) {
    BoxComponent *v = make("boxviewprobe");
    ASSERT_NE(v, nullptr);
    lock(true);
    rux::msgstack_hold.store(1);
    pc->insertBoxText(&box->header, "held");
    EXPECT_FALSE(v->isEditing());
    rux::msgstack_hold.store(0);
    // Without text the editing only begins.
    pc->insertBoxText(&box->header, nullptr);
    EXPECT_TRUE(v->isEditing());
    // A box without a text field takes no text.
    BoxComponent *plain = make("boxviewplain");
    ASSERT_NE(plain, nullptr);
    pc->insertBoxText(&box->header, "x");
    EXPECT_FALSE(plain->isEditing());
}

TEST_F(CanvasEditBox, ANewEditBoxDrawsTheOldOneAgainAndIsAnnounced) {
    BoxComponent *a = make("boxviewprobe");
    t_jbox *boxA = box;
    BoxComponent *b = make("boxviewprobe", "@patching_rect 300 50 60 20");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    pc->setEditBox(a);
    // A painted view keeps its layers.
    juce::Image img(juce::Image::ARGB, a->getWidth(), a->getHeight(), true);
    {
        juce::Graphics g(img);
        a->paintEntireComponent(g, false);
    }
    BoxLayerTable *layers = BoxLayerTable::find(view, &boxA->header);
    t_boxlayer *frame = layers ? layers->getLayer(gensym("#framelayer"), true) : nullptr;
    ASSERT_NE(frame, nullptr);
    frame->invalid = 0;
    t_object *client = patchertest::new_recorder();
    object_attach_byptr(client, view);
    patchertest::heard().clear();
    pc->setEditBox(b);
    EXPECT_EQ(frame->invalid, 1);
    EXPECT_TRUE(patchertest::heard_line("notify attr_modified editbox")) << "the view's clients hear it";
    object_detach_byptr(client, view);
    freeobject(client);
    EXPECT_EQ(pc->getEditBox(), b);
    // No view here has the focus without a window.
    EXPECT_EQ(pc->focusedBoxView(), nullptr);
    pc->setEditBox(nullptr);
}

}  // namespace
