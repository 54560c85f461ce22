// The MIDI setup window.
#pragma once

#include "rux_object.h"

extern "C" {
// Registers the setup window's class; called before the first midisetup_new.
void midisetup_initclass(void);
// Makes the setup window object, which keeps the MIDI system object.
t_object *midisetup_new(void);
}
