// Atom utilities that stay inside the runtime.
#pragma once

#include <cstddef>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_string.h"

namespace rux {

// Size of the per-thread text buffers of atom_string and atom_valuetext, and of a token.
constexpr size_t kAtomTextSize = 32768;

// Symbols of both atoms are the same, or both are numbers of equal value (a long and a float
// compare by value). Objects and dollar atoms are never equal.
bool atom_equal(const t_atom *a, const t_atom *b);

// The text of a packed value (a type code and its value bytes) for the evaluator's messages;
// floats give "?". Per-thread buffer, overwritten by the next call.
const char *atom_valuetext(short type, const void *value);

// One atom for assistance texts ("None", "%ld", "%f", the name); other types leave `buf` alone.
void atom_sprint(char *buf, size_t size, const t_atom *a);

// Appends the list form of one atom (number or name and a space; separators give nothing) to
// the text of `size` bytes; false when it had to be cut.
bool atom_appendtext(char *text, size_t size, const t_atom *a);

// atoms_totext into a buffer of `size` bytes: false when the text was cut (it is still
// terminated).
bool atoms_totext_bounded(char *text, size_t size, long ac, const t_atom *av);

// atoms_fromtext into a list of `capacity` atoms: false when the text held more atoms (the
// first `capacity` are kept).
bool atoms_fromtext_bounded(const char *text, long *ac, t_atom *av, long capacity);

// atom_gettext, ended with an error (and no text made) when `stop`, asked now and then over a
// long list when given, answers true.
t_rux_err atom_gettext_until(long ac, const t_atom *av, long *textsize, char **text, long flags, bool (*stop)());

// Marks an atom array as the owner of the objects its atoms hold: they are freed with it.
void atomarray_setowns(t_atomarray *x, bool owns);

// Gives a string the text block (from sysmem_newptr, or null) to own in place of its own.
void string_adopt(t_string *x, char *text);

// The class name of an object atom's pointer when it is a live object, else the empty name;
// never reads memory that is not a live object.
const char *atom_objectname(const void *o);

// The empty symbol, cached.
t_symbol *sym_empty();

}  // namespace rux
