// Dragging across the titles of a window's menu bar with the button held, as a hand does it: each
// menu that closes for the next one leaves no picture behind; where it stood, the window shows
// itself again while the button is still held.
#include <gtest/gtest.h>

#include "common/display_wait.h"

#include <string>

#include "common/patcher_probe.h"
#include "common/server_pointer.h"
#include "common/toolkit_environment.h"
#include "editing/editing_fixture.h"

namespace {

using namespace editingtest;

juce::Component *open_menu() {
    juce::Component *menu = juce::Component::getCurrentlyModalComponent();
    return menu && menu->isShowing() ? menu : nullptr;
}

// Runs the loop as the program runs it, the display's events coming only through the loop's own
// watch of the connection, until the condition holds.
bool loop_until(const std::function<bool()> &done) {
    const auto until = std::chrono::steady_clock::now() + ruxtest::kDisplayDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

TEST(MenuBarDrag, AMenuLeftWithTheButtonHeldLeavesNoPictureBehind) {
    load_interface();
    boxcomponent_install(nullptr);
    Folder folder;
    Document d(folder.write("doc.ruxpat", ruxtest::patcher_json("", "", "\"rect\":[100,100,640,600],\"locked\":0")));
    ASSERT_TRUE(d.ready());
    ruxtest::ServerPointer pointer;
    ASSERT_TRUE(pointer.ready());
    ASSERT_TRUE(ruxtest::display_until([&] { return d.window->isShowing(); }));
    const unsigned long id = d.window->nativeId();
    juce::Point<int> titles[2];
    for (int i = 0; i < 2; ++i) {
        const juce::Point<int> local = d.barTitle(i == 0 ? "Window" : "File");
        ASSERT_GE(local.x, 0);
        pointer.onScreen(id, local.x, local.y, &titles[i].x, &titles[i].y);
    }
    // The empty canvas, far below the menus, as the screen shows it.
    const juce::Rectangle<int> canvas = d.canvas->getScreenBounds();
    const juce::Point<int> corner = d.window->getLocalPoint(d.canvas, juce::Point<int>(canvas.getWidth() - 30, canvas.getHeight() - 30));
    int cx = 0, cy = 0;
    pointer.onScreen(id, corner.x, corner.y, &cx, &cy);
    const long background = pointer.pixel(cx, cy);
    // Whatever stops the test, no menu stays open for the next.
    struct Dismiss {
        ~Dismiss() { juce::PopupMenu::dismissAllActiveMenus(); }
    } dismiss;

    pointer.move(titles[0].x, titles[0].y);
    pointer.press(true);
    juce::Component *shown = nullptr;
    ASSERT_TRUE(loop_until([&] { return (shown = open_menu()) != nullptr; })) << "the first menu opened";
    for (int round = 1; round <= 6; ++round) {
        const juce::Rectangle<int> left = shown->getScreenBounds();
        const juce::Point<int> next = titles[round % 2];
        pointer.move(next.x, next.y);
        ASSERT_TRUE(loop_until([&] {
            juce::Component *menu = open_menu();
            if (!menu || menu == shown) return false;
            shown = menu;
            return true;
        })) << "round " << round << ": the next menu opened";
        // A point of the closed menu that the open one does not cover, over the window.
        const juce::Rectangle<int> open = shown->getScreenBounds();
        const juce::Point<int> at{open.getX() > left.getX() ? left.getX() + 10 : left.getRight() - 10, left.getCentreY()};
        ASSERT_FALSE(open.contains(at)) << "round " << round;
        int wx = 0, wy = 0;
        pointer.onScreen(id, 0, 0, &wx, &wy);
        ASSERT_TRUE(juce::Rectangle<int>(wx, wy, d.window->getWidth(), d.window->getHeight()).contains(at)) << "round " << round;
        ASSERT_TRUE(loop_until([&] { return pointer.pixel(at.x, at.y) == background; }))
            << "round " << round << ": the closed menu's picture stayed, pixel " << std::hex << pointer.pixel(at.x, at.y);
    }
    pointer.press(false);
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE(ruxtest::display_until([] { return open_menu() == nullptr; }));
}

}  // namespace
