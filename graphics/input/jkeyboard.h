// Key codes and modifier bits between the toolkit and the program: the box key handlers use
// these to turn toolkit key presses into key messages.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Bit of the toolkit modifier flags that reports caps lock (the toolkit has no flag of its own).
constexpr int kToolkitCapsLock = 128;

// Program modifier bits of toolkit modifier flags (with kToolkitCapsLock for caps lock).
long jkeyboard_convertmodifiers(int flags);
// Program key code of a toolkit key code: named keys negative, letters lower case, the rest as is.
long jkeyboard_keycode_from_toolkit(int keycode);
// Toolkit key code of a program key code; letters of either case pass unchanged.
int jkeyboard_keycode_to_toolkit(long keycode);
// The character a key press types, control characters for control with a letter.
long jkeyboard_textchar_from_keypress(const juce::KeyPress &key);
