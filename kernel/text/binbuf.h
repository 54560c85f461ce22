// The binbuf record and the internals shared by the binbuf functions, the evaluator and the
// tokenizer.
#pragma once

#include <cstdint>
#include <string>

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

// Makes room for `atoms` more atoms at once, for their types and for values of the largest
// size: a text of millions of atoms is not copied and moved again and again as it is read. A
// binbuf that cannot have the room is left as it was.
void binbuf_reserve(t_binbuf *x, long atoms);

// Drops the first `types` atoms, whose values take the first `values` bytes of the values
// area: the rest moves into a block of its own size and the binbuf's block is given back. 0, or
// an error with the binbuf as it was when the new block cannot be made.
t_rux_err binbuf_dropfront(t_binbuf *x, long types, long values);

// Set whenever a binbuf cannot grow; the text and binary readers test it.
extern bool binbuf_error;

// No fewer atoms than readatom reads from the first `size` bytes of the text (up to a zero):
// one for each separator and each start of a word, and one more for every token's worth of
// characters, where a long word is cut.
long readatom_atmost(const char *text, long size);

// The tokenizer's mode: false the first (quoted parts are symbols), true the second, that of
// legacy patcher text and the clipboard. Answers the mode in force before.
bool readatom_setlegacymode(bool legacy);
bool readatom_legacymode();

// The text writer's correction of floats such as 2.4999 to 2.5 (the preference
// "floatdisplaycorrection", on by default). Answers the setting in force before.
bool binbuf_setfloatdisplaycorrection(bool on);
bool binbuf_floatdisplaycorrection();

// The text form of one float as the writer makes it ("2.", "0.25").
std::string binbuf_floattext(double value);
// A name with the writer's escapes: "\" before a leading "$" and a digit, otherwise before
// every double quote, comma, semicolon and backslash.
std::string binbuf_escapename(const char *name);
// The text of a symbol as the writer puts it: escaped, and quoted when it would otherwise read
// back as something else.
std::string binbuf_symboltext(const char *name);
// Appends one atom's text as the writer makes it.
void binbuf_atomtext(std::string &out, const t_atom &a);
// Appends atoms as the writer puts them: one space between atoms, none before a semicolon or a
// comma and none after a semicolon, which ends with CR LF.
void binbuf_atomstext(std::string &out, long ac, const t_atom *av);

// binbuf_text, ended as binbuf_readuntil's reading is.
short binbuf_textuntil(t_binbuf *x, char **text, long size, bool (*stop)(), bool *stopped);
// binbuf_read, but a text's reading is ended when `stop` (asked now and then, when given)
// answers true: the binbuf is then left empty, nothing is posted, *stopped is set and the answer
// is not 0.
short binbuf_readuntil(t_binbuf *x, const char *filename, short path, short binary, bool (*stop)(), bool *stopped);

// Formats of the last binbuf_read: 0 text, 1 the older binary format (refused), 2 binary.
enum { BINBUF_READ_TEXT = 0, BINBUF_READ_OLDBINARY = 1, BINBUF_READ_BINARY = 2 };
int binbuf_lastreadformat();
void binbuf_setlastreadformat(int format);

// The binary form ('ruxb'): the binbuf's atoms into a file, and the file into the binbuf.
short binbuf_writebinary(t_binbuf *x, const char *filename, short path);
short binbuf_readbinaryfile(t_binbuf *x, const char *filename, short path);
// The binary form from `length` bytes of a handle into the binbuf (emptied first): 0, -1 for a
// version word that is not accepted, 1 when the binbuf could not grow.
short binbuf_readbinaryhandle(t_binbuf *x, t_handle h, long length);
// Evaluates the binbuf as binbuf_evalbuffer does, but a message longer than its 4,096 atoms is
// delivered whole (the buffer grows); `stop`, when given, is asked after each delivered message
// and ends the evaluation there when it answers true. With `dropping` the binbuf is evaluated
// once, as a file's text is: once the atoms already evaluated are many (a line of millions of
// words), they are dropped from it before the message is delivered, so that the message does
// not stand beside its packed atoms; the binbuf is left holding what was not evaluated.
void *binbuf_evaluntil(t_binbuf *x, long argc, t_atom *argv, t_object *receiver, bool (*stop)(),
                       bool dropping = false);

}  // namespace rux

extern "C" {
// The next atom's long value (0) or 1 when the next atom is no long (or the end).
short binbuf_getlong(t_binbuf *x, long *typeindex, long *valueoffset, t_atom_long *value);
// Evaluates a file's binbuf with the caller's arguments as they are (argv[0] the instance
// atom) and no receiver; a table is not evaluated (null). `stop`, when given, is asked between
// messages and ends the evaluation when it answers true; `dropping` as for binbuf_evaluntil.
void *binbuf_evalfile(t_binbuf *x, long argc, t_atom *argv, bool (*stop)() = nullptr, bool dropping = false);
// Evaluates with the arguments padded to ten (argv[0] becomes $1).
void *binbuf_evalargs(t_binbuf *x, long argc, t_atom *argv, t_object *receiver);
// True when the first atom is one of the symbols "rux", "#N", "new" or "table".
long binbuf_ispatchertext(t_binbuf *x);
// Reads a binary file and evaluates it as messages with the arguments; null for a table or a
// failure.
void *binbuf_readbinary(short path, const char *filename, long argc, t_atom *argv);
// Reads the first four bytes: *binary is 1 unless they mark the older binary format. 0, or 1
// when the file cannot be opened or read.
short binbuf_readfileheader(short path, const char *filename, short *binary);
// The IEEE double whose high and low words are the byte-swapped words given.
double double_frombigendian(uint32_t hi, uint32_t lo);
}
