// Keys and clicks as a user's arrive: through the X server's test extension (read at run time, so
// that test programs need no link to it), not by calling a component's handlers. The events
// are queued at the server when these return; the toolkit sees them as it dispatches its events.
#pragma once

#include <dlfcn.h>

#include <initializer_list>
#include <string>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef KeyPress  // the X event code, not the toolkit's class

namespace ruxtest {

struct FakeInput {
    using FakeKey = int (*)(Display *, unsigned int, int, unsigned long);
    using FakeButton = int (*)(Display *, unsigned int, int, unsigned long);
    using FakeMotion = int (*)(Display *, int, int, int, unsigned long);
    FakeKey key = nullptr;
    FakeButton button = nullptr;
    FakeMotion motion = nullptr;

    static const FakeInput &get() {
        static const FakeInput input = [] {
            FakeInput f;
            if (void *xtst = dlopen("libXtst.so.6", RTLD_NOW)) {
                f.key = reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent"));
                f.button = reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent"));
                f.motion = reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent"));
            }
            return f;
        }();
        return input;
    }
    bool usable() const { return key && button && motion; }
};

// Gives the keyboard focus to the native window (0: leaves it where it is), then presses and
// releases the key with the modifiers held. False when the server or its extension is missing.
inline bool fake_key(unsigned long window, KeySym sym, std::initializer_list<KeySym> modifiers = {}) {
    const FakeInput &f = FakeInput::get();
    if (!f.usable()) return false;
    Display *display = XOpenDisplay(nullptr);
    if (!display) return false;
    if (window) XSetInputFocus(display, static_cast<Window>(window), RevertToParent, CurrentTime);
    for (KeySym m : modifiers) f.key(display, XKeysymToKeycode(display, m), True, 0);
    const unsigned int code = XKeysymToKeycode(display, sym);
    f.key(display, code, True, 0);
    f.key(display, code, False, 0);
    for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m)
        f.key(display, XKeysymToKeycode(display, *m), False, 0);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

// Types plain text (letters, digits, '.', '_', '-' and spaces) into the native window.
inline bool fake_type(unsigned long window, const std::string &text) {
    for (char c : text) {
        KeySym sym = NoSymbol;
        bool shift = false;
        if (c >= 'a' && c <= 'z') sym = XK_a + (c - 'a');
        else if (c >= 'A' && c <= 'Z') sym = XK_a + (c - 'A'), shift = true;
        else if (c >= '0' && c <= '9') sym = XK_0 + (c - '0');
        else if (c == '.') sym = XK_period;
        else if (c == '-') sym = XK_minus;
        else if (c == '/') sym = XK_slash;
        else if (c == '_') sym = XK_minus, shift = true;
        else if (c == ' ') sym = XK_space;
        if (sym == NoSymbol) return false;
        const bool sent = shift ? fake_key(window, sym, {XK_Shift_L}) : fake_key(window, sym);
        if (!sent) return false;
        window = 0;  // the focus stays where the first key put it
    }
    return true;
}

// Moves the pointer to the screen point and presses and releases the first button there, `clicks`
// times in a row (2: a double click).
inline bool fake_click(int x, int y, int clicks = 1) {
    const FakeInput &f = FakeInput::get();
    if (!f.usable()) return false;
    Display *display = XOpenDisplay(nullptr);
    if (!display) return false;
    f.motion(display, -1, x, y, 0);
    for (int i = 0; i < clicks; ++i) {
        f.button(display, 1, True, 0);
        f.button(display, 1, False, 0);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

}  // namespace ruxtest
