// Atom-buffer functions used inside the runtime.
#pragma once

#include "rux_atombuf.h"
#include "rux_binbuf.h"

namespace rux {

// A buffer of `n` atoms (negative counts as 0), atoms not set.
t_atombuf *atombuf_alloc(long n);
// atombuf_text of a text that is only read (a box's text need not be copied to be read).
t_rux_err atombuf_readtext(t_atombuf **x, const char *text, long size);
// A buffer of the binbuf's atoms in order.
t_atombuf *atombuf_frombinbuf(t_binbuf *b);
// atombuf_replacepoundargs with a chosen marker and keep flag.
long atombuf_replacepoundargs_flags(t_atombuf *x, long argc, const t_atom *argv, char marker, long keep);
// When the first atom is `s`, the long atoms after it (up to the first other atom) as a handle
// of 32-bit values: 0 with the handle and their number, -1 when the handle cannot be made, 1 when
// the first atom is not `s`.
t_rux_err atoms_getlonglist(const t_atom *av, t_symbol *s, long ac, t_handle *h, long *n);

}  // namespace rux
