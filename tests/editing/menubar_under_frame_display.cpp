// A window's menus under a window manager that frames it, clicked with the server's own pointer:
// a menu opens on a click on its title after the window has rested a while (the pointer resting
// on the title, as a hand's does before it presses), and stays open as
// the pointer moves to the next title after the menu has been open a while. (Resting long
// enough to lose its paint buffer once made the window move itself, and the window manager's
// answer closed the menu.)
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#undef KeyPress  // the X event code, not the toolkit's class

#include <string>

#include "common/framed_display.h"
#include "common/patcher_probe.h"
#include "common/toolkit_environment.h"
#include "editing/editing_fixture.h"

namespace {

using namespace editingtest;

// Longer than a window keeps an unused paint buffer.
constexpr int kRestMs = 5000;

// The server's pointer, moved and clicked as a hand does it.
class ServerPointer {
public:
    ServerPointer() {
        static void *xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (xtst) {
            button = reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent"));
            motion = reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent"));
        }
        display = XOpenDisplay(nullptr);
    }
    ~ServerPointer() {
        if (display) XCloseDisplay(display);
    }
    bool ready() const { return display && button && motion; }
    void move(juce::Point<int> to) {
        motion(display, -1, to.x, to.y, 0);
        XSync(display, False);
        settle(100);
    }
    void click(juce::Point<int> at) {
        move(at);
        press();
    }
    // A click where the pointer is, with no motion before it.
    void press() {
        button(display, 1, True, 0);
        XSync(display, False);
        settle(30);
        button(display, 1, False, 0);
        XSync(display, False);
        settle(300);
    }
    // Where the server shows a window's point: not what the program last heard of its place.
    juce::Point<int> onScreen(unsigned long window, juce::Point<int> local) {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), local.x, local.y, &x, &y, &child);
        return {x, y};
    }

private:
    using FakeButton = int (*)(Display *, unsigned int, int, unsigned long);
    using FakeMotion = int (*)(Display *, int, int, int, unsigned long);
    FakeButton button = nullptr;
    FakeMotion motion = nullptr;
    Display *display = nullptr;
};

bool menu_open() { return juce::Component::getCurrentlyModalComponent() != nullptr; }

class MenuBarUnderFrameRun : public ::testing::Test {
protected:
    void SetUp() override {
        load_interface();
        boxcomponent_install(nullptr);
        doc = std::make_unique<Document>(folder.write(
            "doc.ruxpat", ruxtest::patcher_json(ruxtest::newobj_json("a", "+ 1", 30, 30), "",
                                                "\"rect\":[100,100,640,360],\"locked\":0")));
        ASSERT_TRUE(doc->ready());
        ASSERT_TRUE(pointer.ready());
        // Framed and heard of.
        for (int i = 0; i < 250; ++i) {
            settle(20);
            auto frame = doc->window->getPeer()->getFrameSizeIfPresent();
            if (frame && frame->getTop() > 0) break;
        }
        bar = dynamic_cast<juce::MenuBarComponent *>(doc->window->getMenuBarComponent());
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override {
        juce::PopupMenu::dismissAllActiveMenus();
        settle(200);
        doc.reset();
    }
    // The middle of a title of the window's bar, on the screen.
    juce::Point<int> title(const juce::String &name) {
        const juce::StringArray titles = bar->getModel()->getMenuBarNames();
        int x = 0;
        for (int i = 0; i < titles.size(); ++i) {
            const int w = bar->getLookAndFeel().getMenuBarItemWidth(*bar, i, titles[i]);
            if (titles[i] == name) {
                const auto local = doc->window->getLocalPoint(bar, juce::Point<int>(x + w / 2, bar->getHeight() / 2));
                return pointer.onScreen(doc->window->nativeId(), local);
            }
            x += w;
        }
        ADD_FAILURE() << "no title " << name;
        return {};
    }

    Folder folder;
    std::unique_ptr<Document> doc;
    ServerPointer pointer;
    juce::MenuBarComponent *bar = nullptr;
};

TEST_F(MenuBarUnderFrameRun, DISABLED_AClickAfterARestOpensTheMenu) {
    pointer.move(title("Edit"));
    settle(kRestMs);
    pointer.press();
    settle(500);
    EXPECT_TRUE(menu_open());
}

TEST_F(MenuBarUnderFrameRun, DISABLED_MovingToTheNextTitleAfterARestOpensItsMenu) {
    pointer.click(title("Edit"));
    ASSERT_TRUE(menu_open());
    settle(kRestMs);
    pointer.move(title("Extras"));
    settle(500);
    EXPECT_TRUE(menu_open());
}

TEST(MenuBarUnderFrame, MenusStayOpenAfterTheWindowRested) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    const ruxtest::FramedRun run = ruxtest::run_on_framed_display("MenuBarUnderFrameRun");
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 2 tests"), std::string::npos) << run.output;
}

}  // namespace
