// The server's own pointer, moved and pressed through the server's test extension as a hand does
// it, and the screen's pixels as the server shows them: what a user sees, whatever the program
// last heard. Every call is synced with the server before it returns.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "common/fake_input.h"

namespace ruxtest {

class ServerPointer {
public:
    ServerPointer() : button(FakeInput::get().button), motion(FakeInput::get().motion) { display = XOpenDisplay(nullptr); }
    // A button still held (a test that stopped half-way) is let go: later tests get the pointer free.
    ~ServerPointer() {
        if (held) press(false);
        if (display) XCloseDisplay(display);
    }
    ServerPointer(const ServerPointer &) = delete;
    ServerPointer &operator=(const ServerPointer &) = delete;

    bool ready() const { return display && button && motion; }
    Display *connection() const { return display; }

    void move(int x, int y) {
        motion(display, -1, x, y, 0);
        XSync(display, False);
    }
    // The first button pressed or let go where the pointer is.
    void press(bool down) {
        button(display, 1, down ? True : False, 0);
        XSync(display, False);
        held = down;
    }
    // A point of a window on the screen, as the server places the window now.
    void onScreen(unsigned long window, int x, int y, int *sx, int *sy) const {
        ::Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, sx, sy, &child);
    }
    // The screen's pixel (0xRRGGBB), or -1 when it cannot be read.
    long pixel(int x, int y) const {
        XImage *image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return -1;
        const long value = static_cast<long>(image->f.get_pixel(image, 0, 0) & 0xffffff);
        image->f.destroy_image(image);
        return value;
    }

private:
    FakeInput::FakeButton button = nullptr;
    FakeInput::FakeMotion motion = nullptr;
    Display *display = nullptr;
    bool held = false;
};

}  // namespace ruxtest
