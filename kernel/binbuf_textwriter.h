// The text forms of atoms as binbuf text writes them: escaped and quoted symbols, shortened and
// corrected floats, separators with CR LF after a semicolon.
#pragma once

#include <string>

#include "rux_types.h"

namespace rux {

// The name with the escapes of binbuf text ("\" before a name that starts like a dollar
// argument; otherwise before each double quote, comma, semicolon and backslash).
std::string binbuf_escapedname(const char *name);
// True when the escaped name differs from the name.
bool binbuf_needsescape(const char *name);
// The float as binbuf text ("%f", trailing zeros removed, display correction applied).
std::string binbuf_floattext(double value);
// Appends the atoms as binbuf text: one space between atoms, none before a semicolon or a comma
// and none after a semicolon, which ends with CR LF.
void binbuf_atomstext(std::string &out, long ac, const t_atom *av);

}  // namespace rux
