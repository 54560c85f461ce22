// Atom-buffer functions used inside the runtime.
#pragma once

#include "rux_atombuf.h"
#include "rux_binbuf.h"

namespace rux {

// A buffer of `n` atoms (negative counts as 0), atoms not set.
t_atombuf *atombuf_alloc(long n);
// Replaces the buffer with every atom of a text that is only read (a box's text, which may hold
// millions of words, all kept). `stop`, when given, is asked now and then during a long text:
// true leaves the buffer as it was and answers an error.
t_rux_err atombuf_readtext(t_atombuf **x, const char *text, long size, bool (*stop)() = nullptr);
// Whether the tokenizer makes of the text exactly the `ac` atoms, each `same` as its own.
bool atombuf_textgives(const char *text, long size, const t_atom *av, long ac,
                       bool (*same)(const t_atom &, const t_atom &));
// A buffer of the binbuf's atoms in order.
t_atombuf *atombuf_frombinbuf(t_binbuf *b);
// atombuf_replacepoundargs with a chosen marker and keep flag.
long atombuf_replacepoundargs_flags(t_atombuf *x, long argc, const t_atom *argv, char marker, long keep);
// When the first atom is `s`, the long atoms after it (up to the first other atom) as a handle
// of 32-bit values: 0 with the handle and their number, -1 when the handle cannot be made, 1 when
// the first atom is not `s`.
t_rux_err atoms_getlonglist(const t_atom *av, t_symbol *s, long ac, t_handle *h, long *n);

}  // namespace rux
