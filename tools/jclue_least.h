// The clue window and the clue texts, in the least form until the clue window exists: texts
// defined by name (there is no clue file yet), and what was last shown.
#pragma once

#include <string>

#include "rux_symbol.h"

namespace rux {

// The clue text of an element of a class ("commands" for menu commands): false when there is
// none.
bool jclue_lookup(const char *cls, const char *name, std::string *title, std::string *text);
// The clue text of the class under the name, or null when there is none (the text stays valid
// until it is defined again).
const char *jclue_lookup(t_symbol *classname, t_symbol *name);
// Defines a clue text (what the clue file will give).
void jclue_define(const char *cls, const char *name, const char *title, const char *text);
// Shows the texts in the clue window; empty texts clear it. A negative highlight keeps the last.
void jclue_show(const char *title, long highlight, const char *text);
// What the clue window shows now.
std::string jclue_showntitle();
std::string jclue_showntext();

}  // namespace rux
