// Typing into boxes without a display: when editing may begin, the key that starts it, what is
// committed and when, the width of a box that grows from typing, the completion list, and a view
// that goes while a box is edited.
#include "box_view_fixture.h"

#include <algorithm>

#include "common/toolkit_environment.h"
#include "graphics/text/jfont.h"

namespace {

using namespace boxviewtest;

void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }

class BoxEditing : public BoxViewFixture {
protected:
    void SetUp() override {
        BoxViewFixture::SetUp();
        fixBefore = preferences_getchar("autofixwidth");
    }
    void TearDown() override {
        preferences_setchar("autofixwidth", fixBefore);
        BoxViewFixture::TearDown();
    }
    BoxComponent *make(const char *attrs = "@patching_rect 100 50 60 20") {
        return BoxViewFixture::make("boxviewprobe", attrs);
    }
    TextfieldTextEditor *editor(BoxComponent *v) { return v->getTextfieldComponent()->getEditor(); }
    // Types text as the keyboard would, one key at a time, and lets the editor tell its listeners.
    void type(BoxComponent *v, const char *text) {
        for (const char *c = text; *c; ++c) editor(v)->keyPressed(juce::KeyPress(*c, {}, static_cast<juce::juce_wchar>(*c)));
        settle();
    }
    char fixBefore = 0;
};

TEST_F(BoxEditing, WithoutEditWhenUnlockedAnUnlockedViewNeverEdits) {
    answers().editWhenUnlocked = false;
    BoxComponent *v = make();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->getTextfieldComponent(), nullptr);
    lock(false);
    EXPECT_FALSE(v->beginEditing(nullptr));
    EXPECT_FALSE(v->isEditing());
    // A click does not start it either.
    v->getTextfieldComponent()->mouseDown(event(v->getTextfieldComponent(), {5, 5}));
    EXPECT_FALSE(v->isEditing());
    lock(true);
    EXPECT_TRUE(v->beginEditing(nullptr));
    EXPECT_TRUE(v->isEditing());
    EXPECT_EQ(pc->getEditBox(), v);
    EXPECT_FALSE(v->isSelectable());
}

TEST_F(BoxEditing, TheKeyThatStartsEditingIsTheFirstCharacterUnlessItIsReturn) {
    BoxComponent *v = make();
    ASSERT_NE(v, nullptr);
    lock(false);
    const juce::KeyPress x('x', {}, 'x');
    ASSERT_TRUE(v->beginEditing(&x));
    EXPECT_EQ(editor(v)->getText(), "x");
    v->endEditing();
    settle();
    BoxComponent *w = make("@patching_rect 10 200 60 20");
    const juce::KeyPress ret(juce::KeyPress::returnKey);
    ASSERT_TRUE(w->beginEditing(&ret));
    EXPECT_EQ(editor(w)->getText(), "");
}

TEST_F(BoxEditing, OnlyChangedTextIsCommitted) {
    BoxComponent *v = make();
    ASSERT_NE(v, nullptr);
    lock(false);
    ASSERT_TRUE(v->beginEditing(nullptr));
    v->endEditing();
    settle();
    EXPECT_EQ(count("enter"), 0);
    t_object *controller = object_attr_getobj(p, gensym("controller"));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(object_method(controller, gensym("canundo")), nullptr);
    ASSERT_TRUE(v->beginEditing(nullptr));
    type(v, "abc");
    EXPECT_EQ(last("settext abc") != nullptr, true);
    v->endEditing();
    settle();
    EXPECT_EQ(count("enter"), 1);
    // One undo step, which brings back the text as it was before the first key.
    EXPECT_NE(object_method(controller, gensym("canundo")), nullptr);
    object_method(controller, gensym("undo"));
    const char *text = static_cast<const char *>(object_method(box->textfield, gensym("getptr")));
    EXPECT_STREQ(text ? text : "?", "");
    EXPECT_FALSE(v->isEditing());
    EXPECT_EQ(pc->getEditBox(), nullptr);
}

TEST_F(BoxEditing, ReturnEndsTheEditingAndShiftReturnBreaksTheLine) {
    BoxComponent *v = make();
    ASSERT_NE(v, nullptr);
    lock(true);
    object_attr_setchar(box->textfield, gensym("wantsreturn"), 0);
    ASSERT_TRUE(v->beginEditing(nullptr));
    type(v, "ab");
    EXPECT_TRUE(editor(v)->keyPressed(juce::KeyPress(juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ(editor(v)->getText(), "ab\n");
    EXPECT_TRUE(editor(v)->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    settle();
    EXPECT_FALSE(v->isEditing());
    EXPECT_EQ(count("enter"), 1);
}

TEST_F(BoxEditing, AutoFixedWidthStaysWithinSixHundredAndTheVisibleEdge) {
    preferences_setchar("autofixwidth", 1);
    BoxComponent *v = make("@patching_rect 20 50 40 20");
    ASSERT_NE(v, nullptr);
    object_attr_setchar(box->textfield, gensym("autofixwidth"), 1);
    lock(false);
    const t_rect visible = pc->getVisibleCanvasRect();
    ASSERT_GT(visible.width, 100);
    ASSERT_TRUE(v->beginEditing(nullptr));
    std::string longText(120, 'w');
    v->replaceText(longText.c_str());
    settle();
    EXPECT_GT(box->patching_rect.width, 40);
    EXPECT_LE(box->patching_rect.width, 600 + 3);
    EXPECT_LE(box->patching_rect.x + box->patching_rect.width - 3, visible.x + visible.width - 5 + 1e-6);
    EXPECT_GT(box->patching_rect.height, 20);  // wrapped onto more lines
}

// A view that goes while a box is edited commits the text first; a commit that remakes the box
// reaches no view that is gone.
TEST_F(BoxEditing, AViewDestroyedWhileEditingCommitsItsText) {
    for (bool remake : {false, true}) {
        answers().remakeOnEnter = remake;
        heard().clear();
        BoxComponent *v = make();
        ASSERT_NE(v, nullptr);
        lock(false);
        ASSERT_TRUE(v->beginEditing(nullptr));
        type(v, "typed");
        freeobject(view);
        view = nullptr;
        settle();
        EXPECT_EQ(count("enter"), 1) << remake;
        EXPECT_EQ(count("remade"), remake ? 1 : 0);
        openView();
        ASSERT_NE(view, nullptr);
    }
}

// Locking the view ends the editing; a commit that remakes the box takes the edited view with it,
// and the lock change goes on with the views that stand.
TEST_F(BoxEditing, LockingWhileEditingCommitsEvenWhenTheBoxIsRemade) {
    for (bool remake : {false, true}) {
        answers().remakeOnEnter = remake;
        heard().clear();
        lock(false);
        BoxComponent *v = make();
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(v->beginEditing(nullptr));
        type(v, "x");
        lock(true);
        settle();
        EXPECT_EQ(count("enter"), 1) << remake;
        EXPECT_EQ(pc->getEditBox(), nullptr) << remake;
        const Heard *made = last("remade");
        ASSERT_EQ(made != nullptr, remake);
        BoxComponent *now = pc->boxViewFor<BoxComponent>(remake ? made->view : &box->header);
        ASSERT_NE(now, nullptr) << remake;
        EXPECT_FALSE(now->isEditing());
    }
}

// Return in an unlocked view ends the editing; when the commit remakes the box, the box that
// stands for it is selected.
TEST_F(BoxEditing, ReturnSelectsTheBoxThatReplacedTheEditedOne) {
    answers().remakeOnEnter = true;
    BoxComponent *v = make();
    ASSERT_NE(v, nullptr);
    lock(false);
    object_attr_setchar(box->textfield, gensym("wantsreturn"), 0);
    ASSERT_TRUE(v->beginEditing(nullptr));
    type(v, "x");
    editor(v)->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    settle();
    const Heard *made = last("remade");
    ASSERT_NE(made, nullptr);
    BoxComponent *now = pc->boxViewFor<BoxComponent>(made->view);
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(pc->getSelectedBoxes().isSelected(now));
    EXPECT_EQ(pc->getSelectedBoxes().getNumSelected(), 1);
}

}  // namespace

namespace {

// The rectangle of the dark pixels of a picture: where its text stands.
juce::Rectangle<int> ink(const juce::Image &image) {
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getBrightness() < 0.5f && image.getPixelAt(x, y).getAlpha() > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(left, top, right - left + 1, bottom - top + 1);
}

}  // namespace

// The editor writes in the box's font at the box's size times the zoom, where the box paints its
// text: beginning to edit moves and resizes nothing.
TEST_F(BoxEditing, TheEditorsTextStandsWhereTheBoxPaintedIt) {
    lock(true);
    for (double zoom : {1.0, 2.0}) {
        pc->setZoom(zoom);
        BoxComponent *v = make("@patching_rect 100 50 120 24 @fontname Arial @fontsize 14");
        ASSERT_NE(v, nullptr);
        object_method(box->textfield, gensym("settext"), const_cast<char *>("Hxg Hxg"));
        TextfieldComponent *field = v->getTextfieldComponent();
        field->setBounds(field->getBounds().withWidth(field->getWidth() + 1));  // placed again
        const juce::Rectangle<int> painted = ink(field->createComponentSnapshot(field->getLocalBounds()));
        ASSERT_FALSE(painted.isEmpty());
        ASSERT_TRUE(v->beginEditing(nullptr));
        TextfieldTextEditor *e = editor(v);
        const juce::Font expected = rux::graphics::make_font("Arial", false, false, 14 * zoom);
        EXPECT_FLOAT_EQ(e->getFont().getHeight(), expected.getHeight()) << "zoom " << zoom;
        EXPECT_EQ(e->getLeftIndent(), 0);
        EXPECT_EQ(e->getTopIndent(), 0);
        e->setHighlightedRegion({});
        e->setCaretVisible(false);
        const juce::Rectangle<int> edited = ink(field->createComponentSnapshot(field->getLocalBounds()));
        EXPECT_NEAR(edited.getX(), painted.getX(), 1) << "zoom " << zoom;
        EXPECT_NEAR(edited.getY(), painted.getY(), 1) << "zoom " << zoom;
        EXPECT_NEAR(edited.getWidth(), painted.getWidth(), 2) << "zoom " << zoom;
        EXPECT_NEAR(edited.getHeight(), painted.getHeight(), 2) << "zoom " << zoom;
        v->endEditing();
        settle();
    }
    pc->setZoom(1.0);
}

// An object box whose text is empty when its editing ends is removed; one with text stays (its
// width fixed to its text as it is entered).
TEST_F(BoxEditing, AnObjectBoxLeftEmptyGoes) {
    preferences_setchar("autofixwidth", 1);
    lock(false);
    auto object_box = [&](const char *text) -> BoxComponent * {
        t_dictionary *d = dictionary_sprintf("@ruxclass newobj @patching_rect 100 50 60 20 @text \"%s\"", text);
        t_atom entry, rv;
        atom_setobj(&entry, d);
        atom_setobj(&rv, nullptr);
        rux::jpatcher_newobject(p, gensym("newobject"), 1, &entry, &rv);
        freeobject(d);
        box = static_cast<t_jbox *>(static_cast<void *>(atom_getobj(&rv)));
        return box ? pc->boxViewFor<BoxComponent>(&box->header) : nullptr;
    };
    const long before = linklist_getsize(p->boxes);
    // Made and left without a key.
    BoxComponent *v = object_box("");
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->beginEditing(nullptr));
    v->endEditing();
    settle();
    EXPECT_EQ(linklist_getsize(p->boxes), before);
    // Emptied by the keys.
    v = object_box("int 5");
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->beginEditing(nullptr));
    editor(v)->selectAll();
    editor(v)->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    settle();
    v->endEditing();
    settle();
    EXPECT_EQ(linklist_getsize(p->boxes), before);
    // Text stays.
    v = object_box("");
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->beginEditing(nullptr));
    type(v, "int 5");
    v->endEditing();
    settle();
    EXPECT_EQ(linklist_getsize(p->boxes), before + 1);
}
