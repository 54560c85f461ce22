// Clues: short help texts for the element under the mouse, keyed by a clue class (an object
// class such as "jpatcher", or a group such as "commands") and an element id. The texts come
// from "ruxclues.json" in the "interfaces" folder, read when a clue is first looked up.
//
// jclue_show is the one way a clue reaches the user; it keeps the highlight state and, for the
// tests and the window to come, the last texts. The clue window ("jclue" in "nobox") builds a
// small floating patcher with a bold title line and a text; nothing in the system makes one
// current yet, so a clue is shown only in a window made current with jclue_setcurrent.
#pragma once

#include <string>

#include "rux_jrgba.h"
#include "rux_symbol.h"

extern "C" {
// Registers "jclue", reads the clue file and defines the five clue-window preferences. Once,
// from ui_initclasses.
void jclue_initclass(void);
// The title and text of the element of the clue class, stored into the outputs (valid for the
// life of the process); either level missing leaves the outputs untouched, so callers set them
// first and test them afterwards.
void jclue_lookup(const char *classname, const char *element, const char **title, const char **text);
// Shows the clue of the element (highlight 0); nothing happens when there is none.
void jclue_showelement(const char *element, const char *classname);
// Shows a title and a text: highlight 0 an ordinary clue, above 0 a highlighted one; a negative
// highlight keeps the highlight state (empty texts with -1 clear the window).
void jclue_show(const char *title, long highlight, const char *text);
}

namespace rux {

// The clue of an element: false when there is none.
bool jclue_lookup(const char *cls, const char *name, std::string *title, std::string *text);
// The text of the clue of an element, or null.
const char *jclue_lookup(t_symbol *classname, t_symbol *name);

// Reads a clue file into the table (classes and elements of the same names are replaced):
// 0, or -1 when the file is not in the folder, or the reader's error.
long jclue_readfile(short path, const char *name);
// Reads the folder's "ruxclues.json" when a clue is first looked up or another file is read,
// not now.
void jclue_deferfile(short path);
// Whether such a file waits to be read.
bool jclue_filedeferred();
// Empties the table (tests); a file waiting to be read is forgotten.
void jclue_cleartable();

// What jclue_show was last given, and how often it ran.
struct ClueShown {
    std::string title;
    std::string text;
    long highlight = 0;  // as given
    long shows = 0;
};
// What jclue_showelement was last asked for, and how often it ran.
struct ClueElement {
    std::string element;
    std::string classname;
    long shows = 0;
};
const ClueShown &jclue_lastshown();
const ClueElement &jclue_lastelement();
// The stored highlight state.
long jclue_highlightstate();

// The clue window that shows the clues (a "jclue" object, or null), and the view of it that is
// watched for its size; the window forgets both when it goes.
void jclue_setcurrent(t_object *clue, t_object *view);
t_object *jclue_current();

// A clue window's patcher, title box and text box (null for anything else).
void jclue_parts(t_object *clue, t_object **patcher, t_object **title, t_object **text);

// The clue window's stored rectangle (preference "cluewindow_rect").
void jclue_getrect(double rect[4]);
// The clue window's background and text colours (preferences "cluewindow_bgcolor" and
// "cluewindow_textcolor").
void jclue_getcolours(t_jrgba *background, t_jrgba *text);

}  // namespace rux
