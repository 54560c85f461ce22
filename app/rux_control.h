// The control object "rux", in the least form that the preferences need: its class with the
// preference attributes and "eventinterval", the one instance bound to "rux", and the messages
// of the preferences, text preferences, dialogs and recent files.
#pragma once

#include <cstdint>

#include "rux_types.h"

namespace rux {

// Makes the class and the one instance (once), binds it to "rux" and sets the preference
// defaults.
void rux_init();
// The sleep interval of the main loop in ms (2 at start).
int32_t rux_sleepinterval();
void rux_setsleepinterval(int32_t ms);
// The option "noloadbangdisable" of the text preference files (off at start).
bool rux_noloadbangdisable();
// Enters the messages whose work other modules do (rux_control_messages.cpp) in the class.
void rux_control_addmessages(t_class *c);

}  // namespace rux

extern "C" {
// Applies the preference disablewindowanimation to the system's window animation (none here).
void main_setwindowanimation(void);
// Sends "refresh" to the owner of every top-level window (deferred at low priority).
void toplevelwindows_refresh(void);
}
