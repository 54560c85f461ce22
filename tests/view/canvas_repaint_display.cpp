// Changes of the patcher show on the screen in the same pass of the loop that made them, with no
// mouse move to wake the window: a cord taken away goes, a box retyped shows its new text with
// its cord, a cord made shows. What the screen shows is read back from the display.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

#include "common/toolkit_environment.h"
#include "patcher/editing/jpatchercontroller.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/boxes/textfield_component.h"
#include "view/canvas_slots_fixture.h"
#include "view/toolkit/repaint_pump.h"

// The display's own calls, to read back what it shows (after the program's headers: its macros
// would clash with their names).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

class CanvasRepaintInWindow : public canvastest::CanvasSlotsFixture {
protected:
    void SetUp() override {
        CanvasSlotsFixture::SetUp();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        window.setBounds(60, 60, 400, 300);
        window.addAndMakeVisible(pc);
        pc->setBounds(0, 0, 400, 300);
        window.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        window.setVisible(true);
        window.toFront(true);
        // As the program's windows do when code makes them.
        rux::toolkit::repaintpump_wake();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(400);
        ASSERT_NE(window.getPeer(), nullptr);
    }
    void TearDown() override {
        window.removeChildComponent(pc);
        window.removeFromDesktop();
        if (display) XCloseDisplay(display);
        CanvasSlotsFixture::TearDown();
    }
    // Whether the screen shows something dark within 2 pixels of a canvas point.
    bool inkAt(double x, double y) {
        const juce::Point<int> p = window.getLocalPoint(pc->getContent(), at(x, y).toInt());
        const auto id = reinterpret_cast<Window>(window.getPeer()->getNativeHandle());
        XImage *image = XGetImage(display, id, p.x - 2, p.y - 2, 5, 5, AllPlanes, ZPixmap);
        if (!image) return false;
        bool ink = false;
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i) {
                const unsigned long px = XGetPixel(image, i, j);
                if (((px >> 16) & 0xff) + ((px >> 8) & 0xff) + (px & 0xff) < 3 * 128) ink = true;
            }
        XDestroyImage(image);
        return ink;
    }
    // As the program's loop runs between two user events: long enough for a view's fade (a fifth
    // of a second), far less than the windows' own slow frame timer.
    static void oneMoment() { juce::MessageManager::getInstance()->runDispatchLoopUntil(400); }

    juce::Component window;
    Display *display = nullptr;
};

TEST_F(CanvasRepaintInWindow, AChangeOfThePatcherShowsWithoutAMouseMove) {
    const juce::Point<double> middle = cordMiddle();
    ASSERT_TRUE(inkAt(middle.x, middle.y)) << "the cord shows at first";
    struct Case {
        const char *change;
        std::function<void()> make;
        bool cordShows;
    };
    const Case cases[] = {
        {"the cord is taken away",
         [this] {
             t_atom a;
             atom_setobj(&a, cord());
             rux::jpatchercontroller_removelines(reinterpret_cast<rux::t_jpatchercontroller *>(controller()),
                                                 nullptr, 1, &a);
         },
         false},
        {"undone, the cord comes back", [this] { undo(); }, true},
        {"the box it enters is retyped and made again",
         [this] {
             auto *v = dynamic_cast<BoxComponent *>(viewOf("b"));
             ASSERT_NE(v, nullptr);
             ASSERT_TRUE(v->beginEditing(nullptr));
             v->replaceText("lprobe again");
             pc->endEditBox();
         },
         true},
    };
    for (const Case &c : cases) {
        c.make();
        oneMoment();
        const juce::Point<double> m = cordCount() ? cordMiddle() : middle;
        EXPECT_EQ(inkAt(m.x, m.y), c.cordShows) << c.change;
    }
}

}  // namespace
