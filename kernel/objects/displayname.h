// The display-name table: user-visible names of interface elements, looked up by a table name
// and an element id in the tables of "ruxelements.json" (in the "interfaces" folder).
#pragma once

#include "rux_types.h"

namespace rux {

// Makes the (empty) table of tables; start-up does this before it reads the file.
void ruxelements_maketables();
// Reads "ruxelements.json" of the folder into the tables: -1 when the file is missing, else the
// result of reading it.
long ruxelements_read(short path);
// Makes the table of tables and leaves the folder's "ruxelements.json" for the first look-up
// (or the next file read, which is read after it).
void ruxelements_defer(short path);
// Whether such a file waits to be read.
bool ruxelements_deferred();
// The label of the element: 0 with *text the label, else -1 with *text the id's own name.
long ruxelements_lookup(t_symbol *table, const char **text, t_symbol *id);
// Forgets every table, the table of tables and a file waiting to be read (tests).
void ruxelements_clear();

}  // namespace rux
