// The binbuf record and the internals shared by the binbuf functions, the evaluator and the
// tokenizer.
#pragma once

#include <cstdint>

#include "rux_binbuf.h"
#include "rux_object.h"
#include "rux_sysmem.h"

// Packed layout of the data: a type area of `b_typesize` bytes (one type byte per atom, a 0
// after the last, zero padding), then the values in order without gaps: 4 bytes for a long, a
// dollar argument or any other 32-bit value, 8 for a float (kept as a double), a pointer's
// size for a symbol, an object or a dollar symbol, nothing for a semicolon or a comma.
struct t_binbuf {
    t_tinyobject b_ob;
    t_handle b_data;
    int32_t b_typesize;  // bytes of the type area
    int32_t b_count;     // atoms
    int32_t b_used;      // bytes of data in use, at least 4
};

namespace rux {

// Value bytes of an atom of the given type in the packed data.
inline int32_t binbuf_valuesize(int type) {
    switch (type) {
    case A_SEMI:
    case A_COMMA: return 0;
    case A_FLOAT: return 8;
    case A_SYM:
    case A_OBJ:
    case A_DOLLSYM: return static_cast<int32_t>(sizeof(void *));
    default: return 4;
    }
}

// Reads the atom whose type byte is `type` from the value bytes at `value`.
t_atom binbuf_unpack(unsigned char type, const char *value);

// True for a pointer whose header is that of a binbuf.
bool binbuf_valid(const t_binbuf *x);
// The same for a binbuf that may have been freed: the registry of live objects is asked first.
bool binbuf_alive(const t_binbuf *x);

// Empties the binbuf (type size 4, nothing used, first byte 0).
void binbuf_clear(t_binbuf *x);

// Appends atoms. `grow` leaves a quarter more room in the type area; `handle` grows the data
// to the exact size (otherwise its room doubles). 0, or -1 after "couldn't grow binbuf to %ld".
t_rux_err binbuf_addatoms(t_binbuf *x, long n, const t_atom *av, bool grow, bool handle);

// Set whenever a binbuf cannot grow; the text and binary readers test it.
extern bool binbuf_error;

// The tokenizer's mode: false the first (quoted parts are symbols), true the second, that of
// legacy patcher text and the clipboard. Answers the mode in force before.
bool readatom_setlegacymode(bool legacy);
bool readatom_legacymode();

}  // namespace rux
