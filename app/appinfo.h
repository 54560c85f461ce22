// What the application shell knows of the running program: its file, its name and the name of
// a standalone application's own collective.
#pragma once

#include "rux_main.h"

extern "C" {
// Writes the name of a standalone application's own collective: the executable's file name
// without its application suffix, followed by the collective suffix.
void collective_getappname(char *buffer);
}
