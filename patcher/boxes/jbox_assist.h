// The assistance text of a box's inlets and outlets.
#pragma once

#include <cstddef>

#include "rux_jbox.h"

namespace rux {

// The size of the buffers that assistance texts and help names are written into.
constexpr size_t kAssistSize = 512;

// The box's description name (its "description" attribute): the class name of what it shows,
// or, for a name the name table lists for a file, the object's help name or the first word of
// the box's text; a subpatcher gives "patcher - " (or "bpatcher - ") and its file name (else its
// name); a placeholder object its help name.
t_symbol *jbox_description(t_jbox *b);

// Fills the buffer (kAssistSize bytes) with the text for inlet (kind 1) or outlet (kind 2)
// number index; for an inlet, *inletinfo is non-zero for a cold inlet.
void jbox_getassiststring(char *buffer, t_jbox *b, long kind, long index, long *inletinfo);

}  // namespace rux
