// The object box: a box whose typed text names the object inside it: a classic object made by
// the object maker, a subpatcher for "p" and "patcher", a user-interface box named by the text
// (which then replaces the object box), or a placeholder when nothing could be made.
#pragma once

#include <string>

#include "rux_dictionary.h"
#include "rux_jbox.h"

extern "C" {
// Set by the object box while it makes its object; object_alloc reads and clears it.
extern char newobj_constructing;
}

namespace rux {

struct t_jnewobj {
    t_jbox box;
    t_jrgba bgcolor;
};

// Registers the class "newobj" in "box" (once).
void jnewobj_initclass();
// The class's constructor: argv holds the box dictionary.
void *jnewobj_new(t_symbol *s, long argc, t_atom *argv);
// The box's text was edited: the box is remade from the new text.
void jnewobj_enter(t_jnewobj *x);
// The box made again as it would be saved and read back: its object is made anew (an
// abstraction reads its file), and the box keeps every attribute saved with it.
void jnewobj_loadanew(t_jnewobj *x);
// A legacy box line (x, y, width, font word, text ...) as box dictionary entries.
void jnewobj_fromlegacy(long argc, t_atom *argv, t_dictionary *d, t_symbol *selector, long linecount);
// Class-name completion of the editor: names beginning with the prefix.
void jnewobj_autocompletion_query(t_jnewobj *x, const char *prefix, long *count, t_symbol ***names);
// The query text the completion sends its database object for a prefix.
std::string jnewobj_completionquery(const char *prefix);

}  // namespace rux
