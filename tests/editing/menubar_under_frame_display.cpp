// A window's menus under a window manager that frames it, clicked with the server's own pointer:
// a menu opens on a click on its title after the window has rested a while (the pointer resting
// on the title, as a hand's does before it presses), and stays open as
// the pointer moves to the next title after the menu has been open a while. (Resting long
// enough to lose its paint buffer once made the window move itself, and the window manager's
// answer closed the menu.)
#include <gtest/gtest.h>

#include "common/display_wait.h"

#include <string>

#include "common/framed_display.h"
#include "common/server_pointer.h"
#include "common/patcher_probe.h"
#include "common/toolkit_environment.h"
#include "editing/editing_fixture.h"

namespace {

using namespace editingtest;

// Longer than a window keeps an unused paint buffer.
constexpr int kRestMs = 5000;

// The server's pointer, moved and clicked as a hand does it: each step is taken in by the window
// before the next.
class Hand {
public:
    bool ready() const { return pointer.ready(); }
    void move(juce::Point<int> to) {
        pointer.move(to.x, to.y);
        ruxtest::display_catch_up();
    }
    void click(juce::Point<int> at) {
        move(at);
        press();
    }
    // A click where the pointer is, with no motion before it.
    void press() {
        pointer.press(true);
        ruxtest::display_catch_up();
        pointer.press(false);
        ruxtest::display_catch_up();
    }
    juce::Point<int> onScreen(unsigned long window, juce::Point<int> local) const {
        juce::Point<int> at;
        pointer.onScreen(window, local.x, local.y, &at.x, &at.y);
        return at;
    }

private:
    ruxtest::ServerPointer pointer;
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
        ASSERT_TRUE(ruxtest::display_until([&] {
            auto frame = doc->window->getPeer()->getFrameSizeIfPresent();
            return frame && frame->getTop() > 0;
        }));
        bar = dynamic_cast<juce::MenuBarComponent *>(doc->window->getMenuBarComponent());
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override {
        juce::PopupMenu::dismissAllActiveMenus();
        ruxtest::display_until([] { return !menu_open(); });
        doc.reset();
    }
    // The middle of a title of the window's bar, on the screen.
    juce::Point<int> title(const juce::String &name) {
        const juce::Point<int> local = doc->barTitle(name);
        if (local.x < 0) ADD_FAILURE() << "no title " << name;
        return pointer.onScreen(doc->window->nativeId(), local);
    }

    Folder folder;
    std::unique_ptr<Document> doc;
    Hand pointer;
    juce::MenuBarComponent *bar = nullptr;
};

TEST_F(MenuBarUnderFrameRun, DISABLED_AClickAfterARestOpensTheMenu) {
    pointer.move(title("Edit"));
    settle(kRestMs);
    pointer.press();
    EXPECT_TRUE(ruxtest::display_until(menu_open));
    // The window manager's news of the window, if any came, does not close it.
    settle(500);
    EXPECT_TRUE(menu_open());
}

TEST_F(MenuBarUnderFrameRun, DISABLED_MovingToTheNextTitleAfterARestOpensItsMenu) {
    pointer.click(title("Edit"));
    ASSERT_TRUE(ruxtest::display_until(menu_open));
    juce::Component *first = juce::Component::getCurrentlyModalComponent();
    settle(kRestMs);
    pointer.move(title("Extras"));
    EXPECT_TRUE(ruxtest::display_until([first] { return menu_open() && juce::Component::getCurrentlyModalComponent() != first; }));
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
