// What the patcher window and the tools ask of a patcher beyond its boxes: the help-file name,
// the window title, the line describing a subpatcher, the "find" search, the file report, the
// list of errors a window shows, and the start of a box drag.
#pragma once

#include "rux_atom.h"
#include "patcher/document/jpatcher.h"

namespace rux {

// The help-file base name into a buffer of 512 bytes.
void jpatcher_helpname(t_jpatcher *x, char *buffer);
// Finds the help patcher of the base name on the search path ("<base>.ruxhelp", else the older
// "<base>.help"); true with its file name in `found` (MAX_PATH_CHARS bytes, may be null).
bool jpatcher_locatehelp(const char *base, char *found);
// "title" when set and not empty (*flag 1), else "name" (*flag 0; the empty symbol without one).
t_symbol *jpatcher_getwindowtitle(t_jpatcher *x, long *flag);
// The line describing the box that holds the patcher into a buffer of 512 bytes; empty when no
// box holds it.
void jpatcher_describesubpatcher(t_jpatcher *x, char *buffer);
// Nonzero (after an error shown for the object) when an object of the patcher is on the
// calling thread's message stack, so the patcher must not close now.
long jpatcher_checkdebuggerlock(t_jpatcher *x);
// Starts a box drag: a fresh temporary mark, cleared on all boxes, and the drag flag.
void jpatcher_begindrag(t_jpatcher *x);

// Flags of "find": which texts are searched, and how.
enum {
    JPATCHER_FIND_CLASSNAME = 0x1,
    JPATCHER_FIND_TEXT = 0x2,
    JPATCHER_FIND_VARNAME = 0x4,
    JPATCHER_FIND_MATCHCASE = 0x10000,
    JPATCHER_FIND_WHOLE = 0x20000
};
// Searches the boxes of the patcher and its subpatchers. *results: symbol atoms of the ids of
// the matching boxes of this patcher; *subresults: (patcher id, count) atom pairs for the
// subpatchers holding matches, *subcount pairs. Both are new blocks the caller frees (null when
// empty). -1 for a missing argument.
long jpatcher_find(t_jpatcher *x, const char *text, long flags, long *count, t_atom **results, long *subcount,
                   t_atom **subresults);

// Posts the file paths of the patchers and externals the patcher uses, subpatchers included.
void jpatcher_listfiles(t_jpatcher *x);

// The error list that a patcher window shows. Push finds the patcher on screen (this one or the
// nearest shown above it) and adds the text once; without one, the text is posted as an error of
// the object. Pop takes the first entry of this patcher's list. Peek gives the first entry's
// text and object (the object only while it is a live object); both null when there is none.
void jpatcher_pusherror(t_jpatcher *x, const char *text, t_object *object);
long jpatcher_poperror(t_jpatcher *x);
// Takes the first entry off without telling the views (they hear it later); false for none.
bool jpatcher_droperror(t_jpatcher *x);
void jpatcher_peekerror(const char **text, t_jpatcher *x, t_object **object);
// Adds the text to this patcher's own list (once) and tells its views.
void jpatcher_errorlist_append(t_jpatcher *x, const char *text, t_object *object);
// The first view, walking the view list, that is visible (1) and/or held by a window container
// (2), searching the parents too (4); *owner is the patcher whose view it is. Null for none.
t_object *jpatcher_firstviewofkind(t_jpatcher *x, long flags, t_jpatcher **owner);

// "helpname", "contextmenu", "find", "listfiles", "frontcoll".
void jpatcher_addhelpmethods(t_class *c);

}  // namespace rux
