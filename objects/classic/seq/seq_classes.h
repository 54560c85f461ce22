// The constructors of the sequencer "seq" and the score follower "follow" (object maker code 8).
#pragma once

#include "rux_types.h"

namespace rux {

void *seq_new(t_symbol *s, long ac, t_atom *av);
void *follow_new(t_symbol *s, long ac, t_atom *av);

}  // namespace rux
