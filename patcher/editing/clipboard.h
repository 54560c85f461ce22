// The clipboard object's class and what its files share.
#pragma once

#include <cstdint>
#include <string>

#include "rux_object.h"

namespace rux {

enum {
    CLIPBOARD_TEXT = 1,
    CLIPBOARD_LEGACY = 2,
    CLIPBOARD_PATCHER = 4,
    CLIPBOARD_PICTURE = 8,
    CLIPBOARD_ATTRIBUTES = 16,
};

// Registers "clipboard" in "nobox" (once).
void clipboard_initclass();
// A new clipboard object (free it with object_free), or null.
t_object *clipboard_make();
// The clipboard's text as UTF-8: false when it holds none.
bool clipboard_readtext(std::string *out);
// A number that changes whenever the clipboard holds another text than when it was last read
// (a copy made here or in another program).
uint64_t clipboard_serial();
// Puts UTF-8 text on the clipboard; invalid sequences become U+FFFD. False when it cannot.
bool clipboard_writetext(const char *utf8);
// "newfrom": a new patcher window (or text window) from the clipboard.
void clipboard_newfrom(t_object *x);

}  // namespace rux
