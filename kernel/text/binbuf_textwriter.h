// The text forms of atoms as binbuf text writes them: escaped and quoted symbols, shortened and
// corrected floats, separators with CR LF after a semicolon.
#pragma once

#include <string>

#include "rux_types.h"
#include "binbuf.h"

namespace rux {

// The name with the escapes of binbuf text ("\" before a name that starts like a dollar
// argument; otherwise before each double quote, comma, semicolon and backslash).
std::string binbuf_escapedname(const char *name);
// True when the escaped name differs from the name.
bool binbuf_needsescape(const char *name);
// The float text and the text of atom lists are those of kernel/text/binbuf.h: binbuf_floattext,
// binbuf_atomstext.

}  // namespace rux
