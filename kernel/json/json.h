// Internals of the JSON reader and writer shared by their files and tests.
#pragma once

#include "rux_json.h"

namespace rux {

// The deepest nesting of objects and arrays the reader accepts. Deeper texts are refused with an
// error naming the line and column where the bound was passed; everything that reads, frees or
// writes what the reader made then stays within the stack of any thread.
constexpr int kJsonMaxDepth = 1024;

// Registers "jsonreader" and "jsonwriter" in the "nobox" namespace (once).
void jsonreader_initclass();
void jsonwriter_initclass();

// The state and stack mode in which the last parse of the reader stopped (for tests).
long jsonreader_laststate(t_jsonreader *x);
// True when the last text ended before its top-level value was complete.
bool jsonreader_lasttruncated(t_jsonreader *x);
// True when the last text nested deeper than kJsonMaxDepth.
bool jsonreader_lasttoodeep(t_jsonreader *x);
// True when the last value the writer was given nested deeper than kJsonMaxDepth: its text is
// whole, but the reader would refuse it, so no file is to be made of it.
bool jsonwriter_lasttoodeep(t_jsonwriter *x);

}  // namespace rux

extern "C" {
// The position just after the brace that closes the object the text starts with, or null.
const char *json_findobjectend(const char *text);
}
