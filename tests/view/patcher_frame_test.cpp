// The frame of a patcher window without its bars: it gives the canvas the whole frame whatever
// the view asks of the toolbar, the find bar and the message bar.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>

#include "common/toolkit_environment.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "view/windows/patcher_frame_component.h"

namespace {

// A view that only keeps "toolbarvisible".
struct FrameView {
    t_object ob;
    char toolbarvisible;
};

t_class *frame_view_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("frametest_view", nullptr, nullptr, sizeof(FrameView), nullptr, 0);
    class_addattr(c, attr_offset_new("toolbarvisible", gensym("char"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(FrameView, toolbarvisible))));
    class_register(gensym("nobox"), c);
    return c;
}

TEST(PatcherFrame, WithoutBarsTheCanvasFillsTheFrameAndTheViewShowsNoToolbar) {
    auto *view = static_cast<FrameView *>(object_alloc(frame_view_class()));
    ASSERT_NE(view, nullptr);
    view->toolbarvisible = 1;
    juce::Component canvas;
    {
        PatcherFrameComponent frame(&view->ob, &canvas);
        EXPECT_EQ(view->toolbarvisible, 0);
        EXPECT_EQ(canvas.getParentComponent(), &frame);
        frame.setSize(300, 200);
        frame.setToolbarVisible(true);
        frame.showFindBar(true, true);
        frame.showPatcherError();
        frame.resized();
        EXPECT_EQ(canvas.getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
        EXPECT_EQ(frame.getToolbarHeight(), 0);
        EXPECT_FALSE(frame.isFindBarVisible());
        EXPECT_FALSE(frame.getWantsKeyboardFocus());
    }
    // The canvas stays its view's.
    EXPECT_EQ(canvas.getParentComponent(), nullptr);
    object_free(&view->ob);
}

}  // namespace
