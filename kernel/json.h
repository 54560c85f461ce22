// Internals of the JSON reader and writer shared by their files and tests.
#pragma once

#include "rux_json.h"

namespace rux {

// Registers "jsonreader" and "jsonwriter" in the "nobox" namespace (once).
void jsonreader_initclass();
void jsonwriter_initclass();

// The state and stack mode in which the last parse of the reader stopped (for tests).
long jsonreader_laststate(t_jsonreader *x);
// True when the last text ended before its top-level value was complete.
bool jsonreader_lasttruncated(t_jsonreader *x);

}  // namespace rux

extern "C" {
// The position just after the brace that closes the object the text starts with, or null.
const char *json_findobjectend(const char *text);
}
