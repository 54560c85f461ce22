// The program's key codes and modifier bits, translated from and to the toolkit's.
#include "graphics/input/jkeyboard.h"

#include "graphics/input/jview_services.h"
#include "platform/display/plat_keystate.h"
#include "rux_jkeyboard.h"

namespace {

// Pairs one program code with one toolkit code. The table is searched in both directions and the
// first match wins, so a code should appear once in each column. Program codes are negative, which
// keeps them apart from character codes.
struct NamedKey {
    long program;
    int toolkit;
};

// The named keys; letters and other printable characters need no entry.
const NamedKey kNamedKeys[] = {
    {-2, juce::KeyPress::spaceKey},
    {-3, juce::KeyPress::escapeKey},
    {-4, juce::KeyPress::returnKey},
    {-5, juce::KeyPress::tabKey},
    {-6, juce::KeyPress::deleteKey},
    {-7, juce::KeyPress::backspaceKey},
    {-8, juce::KeyPress::insertKey},
    {-9, juce::KeyPress::upKey},
    {-10, juce::KeyPress::downKey},
    {-11, juce::KeyPress::leftKey},
    {-12, juce::KeyPress::rightKey},
    {-13, juce::KeyPress::pageUpKey},
    {-14, juce::KeyPress::pageDownKey},
    {-15, juce::KeyPress::homeKey},
    {-16, juce::KeyPress::endKey},
    {-17, juce::KeyPress::F1Key},
    {-18, juce::KeyPress::F2Key},
    {-19, juce::KeyPress::F3Key},
    {-20, juce::KeyPress::F4Key},
    {-21, juce::KeyPress::F5Key},
    {-22, juce::KeyPress::F6Key},
    {-23, juce::KeyPress::F7Key},
    {-24, juce::KeyPress::F8Key},
    {-25, juce::KeyPress::F9Key},
    {-26, juce::KeyPress::F10Key},
    {-27, juce::KeyPress::F11Key},
    {-28, juce::KeyPress::F12Key},
    {-29, juce::KeyPress::F13Key},
    {-30, juce::KeyPress::F14Key},
    {-31, juce::KeyPress::F15Key},
    {-32, juce::KeyPress::F16Key},
    {-33, juce::KeyPress::numberPad0},
    {-34, juce::KeyPress::numberPad1},
    {-35, juce::KeyPress::numberPad2},
    {-36, juce::KeyPress::numberPad3},
    {-37, juce::KeyPress::numberPad4},
    {-38, juce::KeyPress::numberPad5},
    {-39, juce::KeyPress::numberPad6},
    {-40, juce::KeyPress::numberPad7},
    {-41, juce::KeyPress::numberPad8},
    {-42, juce::KeyPress::numberPad9},
    {-43, juce::KeyPress::numberPadAdd},
    {-44, juce::KeyPress::numberPadSubtract},
    {-45, juce::KeyPress::numberPadMultiply},
    {-46, juce::KeyPress::numberPadDivide},
    {-47, juce::KeyPress::numberPadSeparator},
    {-48, juce::KeyPress::numberPadDecimalPoint},
    {-49, juce::KeyPress::numberPadEquals},
    {-51, juce::KeyPress::playKey},
    {-52, juce::KeyPress::stopKey},
    {-53, juce::KeyPress::fastForwardKey},
    {-54, juce::KeyPress::rewindKey},
};

// Compares with each constant in turn, so it relies on no numeric order among the toolkit's codes.
// F13 to F16 are in the table above but do not count here.
bool is_f1_to_f12(int k) {
    for (int f : {juce::KeyPress::F1Key, juce::KeyPress::F2Key, juce::KeyPress::F3Key, juce::KeyPress::F4Key,
                  juce::KeyPress::F5Key, juce::KeyPress::F6Key, juce::KeyPress::F7Key, juce::KeyPress::F8Key,
                  juce::KeyPress::F9Key, juce::KeyPress::F10Key, juce::KeyPress::F11Key, juce::KeyPress::F12Key})
        if (k == f) return true;
    return false;
}

// No key produces it; it is taken as another code for delete.
constexpr long kDeleteAlias = -50;

}  // namespace

// Translates bit by bit, so combinations add up and flags without a counterpart are dropped. Two
// toolkit flags set two program bits each: control also counts as command, and the right button
// also counts as a popup click.
long jkeyboard_convertmodifiers(int flags) {
    long bits = 0;
    if (flags & juce::ModifierKeys::shiftModifier) bits |= JKEYBOARD_MOD_SHIFT;
    if (flags & juce::ModifierKeys::ctrlModifier) bits |= JKEYBOARD_MOD_CONTROL | JKEYBOARD_MOD_COMMAND;
    if (flags & juce::ModifierKeys::altModifier) bits |= JKEYBOARD_MOD_ALT;
    if (flags & juce::ModifierKeys::leftButtonModifier) bits |= JKEYBOARD_MOD_LEFTBUTTON;
    if (flags & juce::ModifierKeys::rightButtonModifier) bits |= JKEYBOARD_MOD_RIGHTBUTTON | JKEYBOARD_MOD_POPUPCLICK;
    if (flags & juce::ModifierKeys::middleButtonModifier) bits |= JKEYBOARD_MOD_MIDDLEBUTTON;
    // The toolkit does not report this bit itself; jkeyboard_getcurrentmodifiers adds it before
    // calling.
    if (flags & kToolkitCapsLock) bits |= JKEYBOARD_MOD_CAPSLOCK;
    return bits;
}

long jkeyboard_keycode_from_toolkit(int keycode) {
    for (const NamedKey &k : kNamedKeys)
        if (k.toolkit == keycode) return k.program;
    // Capital letter codes become lower case, so 65 ("A") gives 97 ("a"). Everything else passes
    // through unchanged.
    if (keycode >= 'A' && keycode <= 'Z') return keycode - 'A' + 'a';
    return keycode;
}

int jkeyboard_keycode_to_toolkit(long keycode) {
    // Tested before the table, which has no entry for this code; otherwise -50 would be returned
    // as it is.
    if (keycode == kDeleteAlias) return juce::KeyPress::deleteKey;
    for (const NamedKey &k : kNamedKeys)
        if (k.program == keycode) return k.toolkit;
    // Codes without an entry pass through, so a letter stays in the case it came in, even where
    // jkeyboard_keycode_from_toolkit had lowered it.
    return static_cast<int>(keycode);
}

long jkeyboard_textchar_from_keypress(const juce::KeyPress &key) {
    const int k = key.getKeyCode();
    // The toolkit's character is the starting value; for the navigation, delete and function keys
    // below, a fixed control code replaces it.
    long c = key.getTextCharacter();
    if (k == juce::KeyPress::pageUpKey) c = 11;
    else if (k == juce::KeyPress::pageDownKey) c = 12;
    else if (k == juce::KeyPress::endKey) c = 4;
    else if (k == juce::KeyPress::homeKey) c = 1;
    else if (k == juce::KeyPress::leftKey) c = 28;
    else if (k == juce::KeyPress::upKey) c = 30;
    else if (k == juce::KeyPress::rightKey) c = 29;
    else if (k == juce::KeyPress::downKey) c = 31;
    else if (k == juce::KeyPress::deleteKey) c = 127;
    else if (is_f1_to_f12(k)) c = 16;
    if (key.getModifiers().isCtrlDown()) {
        // Control with a letter types 1 to 26, with "[" 27.
        long control = k - 64;
        if (k >= 'a' && k <= 'z') control -= 32;
        // Outside 0 to 31 control has no character of its own, and the one found above is
        // returned: "1" gives 49 - 64 = -15 and falls through.
        if (control >= 0 && control < 32) return control;
    }
    return c;
}

extern "C" {

RUX_API long jkeyboard_getcurrentmodifiers(void) {
    // Without a display there is no keyboard or mouse to ask, so no modifier is reported and the
    // toolkit is not called.
    if (!rux::graphics::have_display()) return 0;
    // Reads the state at this moment rather than the one stored with the last event.
    int flags = juce::ModifierKeys::getCurrentModifiersRealtime().getRawFlags();
    if (plat::capslock_on()) flags |= kToolkitCapsLock;
    return jkeyboard_convertmodifiers(flags);
}

}  // extern "C"
