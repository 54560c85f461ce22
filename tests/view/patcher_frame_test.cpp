// The frame of a patcher window: the bars it stacks round the canvas and how it lays them out,
// the message bar's gestures and what a click on an error does, without a display.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <string>
#include <vector>

#include "app/jmenu_test_util.h"
#include "app/startup/main_idletick.h"
#include "canvas_test_util.h"
#include "common/toolkit_environment.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/files/jpatcher_help.h"
#include "patcher/patcher_test_util.h"
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_class.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/windows/message_bar_component.h"
#include "view/windows/patcher_frame_component.h"
#include "view/windows/patcher_toolbar.h"

namespace {

// A view that keeps "toolbarvisible" and "toolbarid".
struct FrameView {
    // The object header has to stay the first member: object_alloc's result is cast to FrameView,
    // and the tests pass &view->ob wherever a plain object is wanted.
    t_object ob;
    char toolbarvisible;
    t_symbol *toolbarid;
};

// Builds the class on the first call and hands out the kept pointer afterwards, so it is
// registered once per process. It has no constructor or destructor of its own; new_frame_view
// allocates and fills an instance by hand.
t_class *frame_view_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("frametest_view", nullptr, nullptr, sizeof(FrameView), nullptr, 0);
    // The attribute is bound to the struct by offset, so a value the frame sets by name lands in
    // the field the tests read. The type given here must match the field's: a char for
    // toolbarvisible, a symbol pointer for toolbarid.
    class_addattr(c, attr_offset_new("toolbarvisible", gensym("char"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(FrameView, toolbarvisible))));
    class_addattr(c, attr_offset_new("toolbarid", gensym("symbol"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(FrameView, toolbarid))));
    class_register(gensym("nobox"), c);
    return c;
}

// The interface of these tests: one toolbar of two commands, read once per process.
void load_interface() {
    // The initialiser of a function's static runs on the first call alone, so later calls load
    // nothing. The file object is allocated and never deleted, which keeps it for the rest of the
    // process.
    static ruxtest::InterfaceFile *file = [] {
        auto *f = new ruxtest::InterfaceFile;
        EXPECT_EQ(f->load(R"({"interface": {"commands": [
            {"message": "frametest_a", "label": "A", "target": "frametest_receiver"},
            {"message": "frametest_b", "label": "B", "target": "frametest_receiver"}],
            "toolbars": [{"id": "frametest_bar", "commands": ["frametest_a", "-", "frametest_b"]}]}})"),
                  0);
        return f;
    }();
    (void)file;
}

// The frame looks at both fields while it is constructed, so they must be filled before a
// PatcherFrameComponent is made on the view. The caller owns the result and frees it through its
// header with object_free.
FrameView *new_frame_view(const char *toolbarid, char toolbarvisible) {
    auto *view = static_cast<FrameView *>(object_alloc(frame_view_class()));
    view->toolbarid = gensym(toolbarid);
    view->toolbarvisible = toolbarvisible;
    return view;
}

using R = juce::Rectangle<int>;

// The view asks for a visible toolbar, but its id names none. The frame then writes 0 back into
// the view's toolbarvisible during construction, so the attribute tells what is really on the
// window.
TEST(PatcherFrame, AToolbarIdWithoutDefinitionGivesNoToolbarAndTheViewShowsNone) {
    FrameView *view = new_frame_view("frametest_nothing_defined", 1);
    // The canvas is declared outside the inner block so that it outlives the frame. The frame must
    // only detach it on destruction: deleting it would be wrong for a component on the stack.
    juce::Component canvas;
    {
        PatcherFrameComponent frame(&view->ob, &canvas);
        EXPECT_EQ(frame.getToolbar(), nullptr);
        EXPECT_EQ(view->toolbarvisible, 0);
        EXPECT_EQ(canvas.getParentComponent(), &frame);
        frame.setSize(300, 200);
        // Asking for the toolbar when none was made must reserve no room: the canvas keeps all 200
        // pixels of height, and the reported toolbar height is 0 instead of 26.
        frame.setToolbarVisible(true);
        EXPECT_EQ(canvas.getBounds(), R(0, 0, 300, 200));
        EXPECT_EQ(frame.getToolbarHeight(), 0);
        EXPECT_FALSE(frame.getWantsKeyboardFocus());
    }
    // The canvas stays its view's.
    EXPECT_EQ(canvas.getParentComponent(), nullptr);
    object_free(&view->ob);
}

TEST(PatcherFrame, TheBarsTakeTheirHeightsFromTheTopAndTheBottomAndTheCanvasTheRest) {
    load_interface();
    FrameView *view = new_frame_view("frametest_bar", 1);
    juce::Component canvas;
    PatcherFrameComponent frame(&view->ob, &canvas);
    ASSERT_NE(frame.getToolbar(), nullptr);
    EXPECT_EQ(view->toolbarvisible, 1);
    EXPECT_EQ(frame.getToolbar()->getStyle(), juce::Toolbar::iconsOnly);
    MessageBarComponent *bar = frame.getMessageBar();
    ASSERT_NE(bar, nullptr);
    frame.setSize(300, 200);
    // In a frame 200 high the message bar takes 22 from the top when it has text and the toolbar
    // 26 from the bottom when visible. With both, the canvas starts at 22 and gets 200 - 22 - 26 =
    // 152; with the message alone it gets 200 - 22 = 178.
    struct Case {
        const char *what;
        bool toolbar;
        const char *message;
        R barBounds, canvasBounds, toolbarBounds;
    } cases[] = {
        {"toolbar only", true, "", R(0, 0, 300, 0), R(0, 0, 300, 174), R(0, 174, 300, 26)},
        {"toolbar and message", true, "wrong", R(0, 0, 300, 22), R(0, 22, 300, 152), R(0, 174, 300, 26)},
        {"message only", false, "wrong", R(0, 0, 300, 22), R(0, 22, 300, 178), R(0, 200, 300, 0)},
        {"nothing", false, "", R(0, 0, 300, 0), R(0, 0, 300, 200), R(0, 200, 300, 0)},
    };
    // The cases share one frame and run in order, so each also tests the change from the layout
    // before it. Every case sets both the toolbar and the message, which leaves nothing over from
    // the previous one.
    for (const Case &c : cases) {
        frame.setToolbarVisible(c.toolbar);
        // The object name is given even with an empty message: it is the text alone that decides
        // whether the bar has a height. The canvas is laid out again within this call, as no
        // message loop runs before the checks.
        bar->setMessage("thing", c.message);
        EXPECT_EQ(bar->getBounds(), c.barBounds) << c.what;
        EXPECT_EQ(bar->getHeight() == 0, juce::String(c.message).isEmpty()) << c.what;
        EXPECT_EQ(canvas.getBounds(), c.canvasBounds) << c.what;
        // A hidden toolbar's rectangle is not checked, so the toolbarBounds of the last two rows
        // are not compared with anything.
        if (c.toolbar) EXPECT_EQ(frame.getToolbar()->getBounds(), c.toolbarBounds) << c.what;
        // This is the height the toolbar has when shown, not the room it takes now: it stays 26 in
        // the cases where the toolbar is hidden.
        EXPECT_EQ(frame.getToolbarHeight(), 26) << c.what;
    }
    object_free(&view->ob);
}

// ---- the message bar's gestures ----

struct BarListener : MessageBarComponentListener {
    // Each callback appends a word, so comparing the whole vector catches a missing call, a second
    // call and a call of the wrong kind alike.
    void messageBarClicked(MessageBarComponent *) override { heard.push_back("clicked"); }
    void messageBarCloseClicked(MessageBarComponent *) override { heard.push_back("close"); }
    std::vector<std::string> heard;
};

// Builds a single-click event in the component's own coordinates, with c as both the event's
// component and its originator. The last argument is the dragged flag, true only when the pointer
// is away from where it went down.
juce::MouseEvent event(juce::Component *c, juce::Point<float> at, juce::Point<float> down) {
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0, 0, 0, 0, c, c, now,
                            down, now, 1, at != down);
}

TEST(MessageBar, TheCloseBoxClosesOnlyWhenReleasedInsideAndAPressElsewhereIsAClick) {
    MessageBarComponent bar;
    // The bar starts with no height and no parent frame; setting a message makes it 22 high by
    // itself.
    bar.setBounds(0, 0, 300, 0);
    bar.setMessage("counter", "bad argument to counter, and more text than the bar can show");
    ASSERT_EQ(bar.getHeight(), 22);
    EXPECT_EQ(bar.getTooltip(), "bad argument to counter, and more text than the bar can show");
    // The close box is a square as high as the bar at its right end: 300 - 22 = 278.
    EXPECT_EQ(bar.closeBoxBounds(), R(278, 0, 22, 22));
    BarListener listener;
    bar.addListener(&listener);
    // The first point is the centre of the close box, 278 + 11 = 289; the second is in the middle
    // of the text.
    const juce::Point<float> inBox(289, 11), outside(150, 11);
    struct Case {
        const char *what;
        juce::Point<float> down, up;
        std::vector<std::string> heard;
    } cases[] = {
        {"press and release on the close box", inBox, inBox, {"close"}},
        {"press on the close box, release outside", inBox, outside, {}},
        {"press on the text", outside, outside, {"clicked"}},
    };
    for (const Case &c : cases) {
        listener.heard.clear();
        bar.mouseDown(event(&bar, c.down, c.down));
        // A drag is sent only when the pointer moved, between press and release as a real mouse
        // would do it. In the second case the bar thus sees the pointer leave the close box before
        // the button comes up, and must report neither a close nor a click.
        if (c.up != c.down) bar.mouseDrag(event(&bar, c.up, c.down));
        bar.mouseUp(event(&bar, c.up, c.down));
        EXPECT_EQ(listener.heard, c.heard) << c.what;
    }
    // Painting draws the name, the text and the close box without a display.
    juce::Image image = bar.createComponentSnapshot(bar.getLocalBounds());
    EXPECT_TRUE(image.isValid());
    // The listener is declared after the bar and so is destroyed before it. Taking it off first
    // leaves the bar no pointer to a dead listener.
    bar.removeListener(&listener);
}

// ---- errors of a real patcher ----

class FrameErrors : public canvastest::CanvasFixture {
protected:
    PatcherFrameComponent *frame() const { return rux::patcherview_cast(view)->frame; }
    // The error list is given the object inside the box, not the box itself, so the tests go
    // through the box's header to reach it.
    t_object *objectOf(const char *id) const { return jbox_get_object(&box(id)->header); }
    // Picks the lines that start with "tinge" out of what the view has heard, in their order.
    // rfind with position 0 can match only at the start, so a line with the word further in is
    // left out.
    std::vector<std::string> tinges(t_object *v) const {
        std::vector<std::string> out;
        for (const std::string &line : *rux::patcherview_heard(v))
            if (line.rfind("tinge", 0) == 0) out.push_back(line);
        return out;
    }
};

TEST_F(FrameErrors, AnErrorShowsItsObjectsClassNameAndTheCloseBoxShowsTheNextOnlyLater) {
    three();
    ASSERT_NE(frame(), nullptr);
    MessageBarComponent *bar = frame()->getMessageBar();
    EXPECT_EQ(bar->getHeight(), 0);
    // Two errors are queued, one with an object and one without. The bar shows the older one, and
    // the second must not replace it.
    rux::jpatcher_errorlist_append(patcher, "first trouble", objectOf("a"));
    rux::jpatcher_errorlist_append(patcher, "second trouble", nullptr);
    EXPECT_EQ(bar->getHeight(), 22);
    EXPECT_EQ(bar->getObjectName(), juce::String(object_classname(objectOf("a"))->name));
    EXPECT_EQ(bar->getMessage(), "first trouble");
    // The frame's listener method is called directly, as the bar would call it after a press and
    // release on its close box.
    frame()->messageBarCloseClicked(bar);
    // The list lost its first entry; the bar shows the next after the deferred notification.
    const char *text = nullptr;
    t_object *object = nullptr;
    rux::jpatcher_peekerror(&text, patcher, &object);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "second trouble");
    EXPECT_EQ(bar->getMessage(), "first trouble");
    // The entry leaves the list at once, but the bar follows only when the idle tick delivers the
    // notification. Without this call it would still show the first text.
    main_idletick();
    EXPECT_EQ(bar->getMessage(), "second trouble");
    // The second error came with a null object, so the name must be emptied and not left over from
    // the first.
    EXPECT_EQ(bar->getObjectName(), "");
    frame()->messageBarCloseClicked(bar);
    main_idletick();
    EXPECT_EQ(bar->getHeight(), 0);
}

TEST_F(FrameErrors, AClickOnAnErrorTingesItsObjectInThisPatcherAndNothingOnceTheObjectIsGone) {
    three();
    rux::jpatcher_errorlist_append(patcher, "trouble", objectOf("b"));
    // Counted before the click because the view may have heard a tinge already; the test then
    // compares the growth and not a fixed number.
    const size_t before = tinges(view).size();
    frame()->messageBarClicked(frame()->getMessageBar());
    const std::vector<std::string> after = tinges(view);
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back(), "tinge " + std::string(box("b")->id->name)) << after.back();
    // The object goes; its error stays and a click reads nothing of it.
    rux::jpatcher_deleteobj(patcher, box("b"));
    // The same error is clicked again after its box was deleted. The count must stay at before +
    // 1, the one tinge from the first click.
    frame()->messageBarClicked(frame()->getMessageBar());
    EXPECT_EQ(tinges(view).size(), before + 1);
}

TEST_F(FrameErrors, AClickOnAnErrorOfASubpatchersObjectOpensItTingesTheObjectAndMovesTheError) {
    const std::string inner = ruxtest::patcher_json(ruxtest::newobj_json("i", "lprobe i", 10, 10));
    load(ruxtest::newobj_json("a", "lprobe a", 10, 10) +
         ",{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"s\",\"text\":\"p s\",\"patching_rect\":[10,40,60,20],"
         "\"patcher\":" +
         inner + "}}");
    object_method(view, gensym("vis"));
    // The object of a subpatcher box is the inner patcher itself, hence the cast.
    auto *sub = reinterpret_cast<rux::t_jpatcher *>(box("s")->object);
    ASSERT_NE(sub, nullptr);
    t_jbox *innerBox = rux::jpatcher_boxwithid(sub, gensym("i"));
    ASSERT_NE(innerBox, nullptr);
    t_object *object = jbox_get_object(&innerBox->header);
    // The error goes into the outer patcher's list although its object lives in the inner one.
    // This is what makes the click open the subpatcher.
    rux::jpatcher_errorlist_append(patcher, "inner trouble", object);
    EXPECT_EQ(frame()->getMessageBar()->getMessage(), "inner trouble");
    frame()->messageBarClicked(frame()->getMessageBar());
    // The subpatcher has a view now, which tinged the object; the error is its own.
    t_object *subview = sub->views ? static_cast<t_object *>(linklist_getindex(sub->views, 0)) : nullptr;
    ASSERT_NE(subview, nullptr);
    ASSERT_EQ(tinges(subview).size(), 1u);
    EXPECT_EQ(tinges(subview)[0], "tinge " + std::string(innerBox->id->name));
    // Peeking leaves the entry in the list and gives the text and object through the pointers. The
    // error must have moved whole, with the same object pointer.
    const char *text = nullptr;
    t_object *held = nullptr;
    rux::jpatcher_peekerror(&text, sub, &held);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "inner trouble");
    EXPECT_EQ(held, object);
    rux::jpatcher_peekerror(&text, patcher, &held);
    // text still held "inner trouble" from the call before, so the null shows that peeking at an
    // empty list writes the pointer.
    EXPECT_EQ(text, nullptr);
    // No idle tick is called in this test, unlike after a close: the bar is already folded when
    // the click returns.
    EXPECT_EQ(frame()->getMessageBar()->getHeight(), 0);
}

TEST_F(FrameErrors, TheFindBarMovesTheCanvasDownButKeepsTheSamePatcherAreaInTheWindow) {
    // A patcher taller than the window, scrolled part of the way down.
    load(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("z", "lprobe z", 10, 1000));
    PatcherFrameComponent *f = frame();
    // The box at y 1000 makes the patcher taller than this 300 pixel window, so there is room to
    // scroll. The bounds are updated after the resize and before the scroll.
    f->setSize(400, 300);
    canvas->updateCanvasBounds();
    canvas->scrollToPoint(0, 200, false);
    ASSERT_NE(f->getFindBar(), nullptr);
    EXPECT_FALSE(f->isFindBarVisible());
    const t_rect before = canvas->getVisibleCanvasRect();
    EXPECT_EQ(canvas->getY(), 0);
    f->showFindBar(true, false);
    EXPECT_TRUE(f->isFindBarVisible());
    EXPECT_FALSE(f->getFindBar()->isSelectAllShown());
    EXPECT_EQ(f->getFindBar()->getBounds(), R(0, 0, 400, 26));
    EXPECT_EQ(canvas->getBounds(), R(0, 26, 400, 274));
    const t_rect shown = canvas->getVisibleCanvasRect();
    // The canvas loses its top 26 pixels to the find bar and scrolls by as much, so what stays
    // visible does not move in the window. If the area ran from 200 to 500 before, it now runs
    // from 226 to 500.
    EXPECT_DOUBLE_EQ(shown.y, before.y + 26);
    EXPECT_DOUBLE_EQ(shown.y + shown.height, before.y + before.height);
    EXPECT_DOUBLE_EQ(shown.x, before.x);
    // Showing it again moves nothing; hiding it puts the canvas back where it was.
    f->showFindBar(true, true);
    EXPECT_TRUE(f->getFindBar()->isSelectAllShown());
    // A second showing changes only the select-all part; scrolling by another 26 here would make
    // the patcher creep with each call.
    EXPECT_DOUBLE_EQ(canvas->getVisibleCanvasRect().y, shown.y);
    f->showFindBar(false, true);
    EXPECT_EQ(canvas->getBounds(), R(0, 0, 400, 300));
    const t_rect after = canvas->getVisibleCanvasRect();
    EXPECT_DOUBLE_EQ(after.y, before.y);
    EXPECT_DOUBLE_EQ(after.height, before.height);
}

}  // namespace
