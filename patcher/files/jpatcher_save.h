// Writing a patcher into its file dictionary: the document save, the bpatcher and the clipboard.
#pragma once

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
#include "patcher/document/jpatcher.h"

namespace rux {

// Collects entry dictionaries {key: {...}} of boxes or cords into a buffer of object atoms.
struct t_jpatcher_entrybuilder {
    t_jpatcher *patcher;
    t_symbol *key;  // "box" or "patchline"
    long count;
    t_atom *atoms;
    long capacity;
};

// Adds the "patcher" entry (attributes, then "boxes" and "lines" unless "savingdefault" is set)
// to the dictionary; -1 for a null dictionary, else 0.
long jpatcher_appendtodictionary(t_jpatcher *x, t_dictionary *d);
// One entry for a box or cord; a full buffer drops the entry with a message.
void jpatcher_appendobjtoatomarray(t_object *o, t_jpatcher_entrybuilder *builder);
// Writes "boxes" for the boxes the atoms name (ids, boxes or references), in list order; no cords.
long jpatcher_writeselection(t_jpatcher *x, t_dictionary *d, long ac, t_atom *av);
// The cords touching the box as entries {"patchline": {...}}, in cord-list order, in a new array
// that owns them; null for a null patcher or box.
t_atomarray *jpatcher_cordentries_ofbox(t_jpatcher *x, t_jbox *b);
// The same for the cords the atoms name (cords or cord references); anything else is skipped.
t_atomarray *jpatcher_cordentries(t_jpatcher *x, long ac, t_atom *av);
// "appendtodictionary".
void jpatcher_addsavemethods(t_class *c);

}  // namespace rux
