// The objects that choose where a message goes, and the conditional object "if".
#pragma once

#include <string>

#include "rux_types.h"

namespace rux {

void *route_new(t_symbol *s, long ac, t_atom *av);
void *messfilt_new(t_symbol *s, long ac, t_atom *av);
void *select_new(t_symbol *s, long ac, t_atom *av);
void *gate_new(long count, long open);
void *switch_new(long count, long open);
void *grab_new(long count, t_symbol *name);
void *if_new(t_symbol *s, long ac, t_atom *av);

// Sends the arguments of a matched message as route and messfilt do: the message of a symbol
// first atom, one number as int or float, several as a list, none as bang.
void route_outputargs(t_outlet *o, long ac, t_atom *av);
// The text of an argument in assistance: "%ld", "%f" or the symbol.
std::string route_atomtext(const t_atom &a);
// Whether an atom is the symbol `sym`.
inline bool is_symbol(const t_atom &a, const t_symbol *sym) { return a.a_type == A_SYM && a.a_w.w_sym == sym; }

}  // namespace rux
