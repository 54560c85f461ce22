// The "key" and "keyup" objects and the listener outlets through which the application's key
// handling reaches all of them at once.
#pragma once

#include "rux_outlet.h"
#include "rux_types.h"

namespace rux {

// The four listener outlets of one kind, leftmost first (character, platform code, modifiers,
// platform-independent code); all null until the first object of the kind is made, then kept
// for the run.
constexpr int kKeyFans = 4;
t_outlet *const *key_fans(bool keyup);

void *key_new();
void *keyup_new();

}  // namespace rux

extern "C" {
// Make the classes at start-up; a constructor makes its class itself when start-up did not.
void key_initclass(void);
void keyup_initclass(void);
}
