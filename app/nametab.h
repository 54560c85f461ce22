// The name table: which file provides an object name (an external that defines several classes,
// or an object whose file has another name), filled by the control object's "objectfile" and by
// the operator classes. Records stay for the life of the process.
#pragma once

#include <vector>

#include "rux_types.h"

namespace rux {

struct t_nametab_record {
    t_symbol *object;
    t_symbol *file;
    t_symbol *ref;  // the file name when none was given
};

// Adds a record; a second record for an object name replaces the first in the by-object table,
// while the list of the file keeps both.
void nametab_add(t_symbol *object, t_symbol *file, t_symbol *ref);
// The record's reference name into buffer (MAX_FILENAME_CHARS bytes), else an empty text; 1 when
// a record exists.
long nametab_lookupfile(t_symbol *object, char *buffer);
// The records of a file: the name loses a suffix of external code or patcher text first; *base
// gets that base name. Empty when none.
std::vector<t_nametab_record *> nametab_objectsforfile(const char *file, t_symbol **base);
// The object name of the first record of the file into *out, else the file's base name; 1 when
// found.
long nametab_firstobjectforfile(const char *file, t_symbol **out);
// Gives the class being defined the record's object name as another name, unless a box class
// of that name exists already (run for every record of an external's file as it finishes).
void nametab_aliasfile(t_nametab_record *record);

}  // namespace rux
