// Key and pointer state through the toolkit, when it runs with a display.
#include "sysinfo_keys.h"

#include <cstdlib>

#include <juce_gui_basics/juce_gui_basics.h>

#include "rux_sysinfo.h"
#include "system/scheduling/sched_level.h"

namespace rux {

namespace {

SysKeySource g_source = nullptr;

// The toolkit answers only once it has been started (its message manager exists) and a
// display is there; until then there are no keys and no pointer.
bool toolkit_ready() {
    // An unset and an empty DISPLAY both count as no display. The message manager is only looked
    // up, never created, so asking for a key cannot start the toolkit.
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr;
}

SysKeyState toolkit_keystate() {
    SysKeyState s;
    if (!toolkit_ready()) return s;
    juce::ModifierKeys mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    s.ctrl = mods.isCtrlDown();
    s.shift = mods.isShiftDown();
    s.alt = mods.isAltDown();
    s.rightbutton = mods.isRightButtonDown();
    s.period = juce::KeyPress::isKeyCurrentlyDown('.');
    s.any = mods.isAnyModifierKeyDown() || mods.isAnyMouseButtonDown() || s.period;
    // Printable ASCII codes, 32 to 126, are probed one at a time, and only when no modifier, mouse
    // button or period key has already settled the answer. The scan stops at the first key found
    // down.
    for (int k = ' '; !s.any && k < 127; ++k) s.any = juce::KeyPress::isKeyCurrentlyDown(k);
    return s;
}

}  // namespace

SysKeyState sysinfo_keystate() {
    // The pointer is read once into a local, so the source that was tested is the one called, even
    // when sysinfo_setkeysource replaces it in between.
    SysKeySource source = relaxed_load(&g_source);
    return source ? source() : toolkit_keystate();
}

void sysinfo_setkeysource(SysKeySource source) { relaxed_store(&g_source, source); }

void sysinfo_rectcenter(int top, int left, int bottom, int right, int *h, int *v) {
    // Halves are floored, also for negative sizes.
    auto half = [](int d) { return d >= 0 ? d / 2 : -((-d + 1) / 2); };
    *h = left + half(right - left);
    *v = top + half(bottom - top);
}

bool sysinfo_stopkeydown() {
    // Both keys come from one snapshot, so they were down together and not one after the other.
    SysKeyState s = sysinfo_keystate();
    return s.period && s.ctrl;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API long OptionKeyDown(void) { return sysinfo_keystate().alt; }
RUX_API long ShiftKeyDown(void) { return sysinfo_keystate().shift; }
// The Cmd entry answers for the Ctrl key, and the Ctrl entry below answers for the right mouse
// button. Callers rely on this mapping, not on the names.
RUX_API long CmdKeyDown(void) { return sysinfo_keystate().ctrl; }
RUX_API long CtrlKeyDown(void) { return sysinfo_keystate().rightbutton; }
RUX_API long AnyKeyDown(void) { return sysinfo_keystate().any ? 1 : 0; }

// Packs one snapshot into a bit set, so the bits belong to the same moment: Ctrl and Shift
// together give SYSKEY_CTRL | SYSKEY_SHIFT.
RUX_API short CurrentOptionKeysDown(void) {
    SysKeyState s = sysinfo_keystate();
    int bits = 0;
    if (s.ctrl) bits |= SYSKEY_CTRL;
    if (s.shift) bits |= SYSKEY_SHIFT;
    if (s.capslock) bits |= SYSKEY_CAPSLOCK;
    if (s.alt) bits |= SYSKEY_ALT;
    if (s.rightbutton) bits |= SYSKEY_RIGHTBUTTON;
    return static_cast<short>(bits);
}

RUX_API long IsKeyDown(short code) {
    SysKeyState s = sysinfo_keystate();
    switch (code) {
    case SYSKEYCODE_CTRL: return s.ctrl;
    case SYSKEYCODE_SHIFT: return s.shift;
    case SYSKEYCODE_CAPSLOCK: return s.capslock;
    case SYSKEYCODE_ALT: return s.alt;
    case SYSKEYCODE_RIGHTBUTTON: return s.rightbutton;
    default: return 0;
    }
}

namespace {

void move_pointer(int h, int v) {
    if (!toolkit_ready()) return;
    juce::Desktop::setMousePosition(juce::Point<int>(h, v));
}

}  // namespace

RUX_API void movecursor(int32_t packed) {
    // The low word is the vertical and the high word the horizontal coordinate, both signed:
    // 0x0064FFF6 moves to h 100, v -10.
    auto v = static_cast<int16_t>(static_cast<uint32_t>(packed) & 0xffff);
    auto h = static_cast<int16_t>((static_cast<uint32_t>(packed) >> 16) & 0xffff);
    move_pointer(h, v);
}

RUX_API void MoveMouseTo(t_syspoint *pt) {
    if (pt) move_pointer(pt->h, pt->v);
}

RUX_API void MoveToCenter(t_sysrect *r) {
    if (!r) return;
    int h = 0, v = 0;
    sysinfo_rectcenter(r->top, r->left, r->bottom, r->right, &h, &v);
    move_pointer(h, v);
}

}  // extern "C"
