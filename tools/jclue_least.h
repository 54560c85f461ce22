// The clue window and its texts in their least form: no clue window exists yet, so showing a
// clue keeps the texts and the highlight state for whoever asks; clue texts are defined by name
// (there is no clue file yet).
#pragma once

#include <string>

#include "rux_symbol.h"

extern "C" {
// Shows a title and a text (empty texts with highlight -1 clear the window). A negative
// highlight keeps the stored highlight state.
void jclue_show(const char *title, long highlight, const char *text);
// Shows the clue of an element of a class from the clue file (title, highlight 0, text); nothing
// happens when there is no such clue.
void jclue_showelement(const char *element, const char *classname);
}

namespace rux {

// The clue text of an element of a class ("commands" for menu commands): false when there is
// none.
bool jclue_lookup(const char *cls, const char *name, std::string *title, std::string *text);
// The clue text of the class under the name, or null when there is none (the text stays valid
// until it is defined again).
const char *jclue_lookup(t_symbol *classname, t_symbol *name);
// Defines a clue text (what the clue file will give).
void jclue_define(const char *cls, const char *name, const char *title, const char *text);

struct ClueShown {
    std::string title;
    std::string text;
    long highlight = 0;  // as given
    long shows = 0;      // calls of jclue_show
};

struct ClueElement {
    std::string element;
    std::string classname;
    long shows = 0;  // calls of jclue_showelement
};

const ClueShown &jclue_lastshown();
const ClueElement &jclue_lastelement();
// The stored highlight state.
long jclue_highlightstate();

}  // namespace rux
