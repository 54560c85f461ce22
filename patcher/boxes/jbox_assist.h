// The assistance text of a box's inlets and outlets.
#pragma once

#include <cstddef>
#include <string>

#include "rux_jbox.h"

namespace rux {

// The size of the buffers that assistance texts and help names are written into.
constexpr size_t kAssistSize = 512;

// The box's description name (its "description" attribute): the class name of what it shows,
// or, for a name the name table lists for a file, the object's help name or the first word of
// the box's text; a subpatcher gives "patcher - " (or "bpatcher - ") and its file name (else its
// name); a placeholder object its help name.
t_symbol *jbox_description(t_jbox *b);

// The base name of the help patcher of what the box shows: the object's own "helpname" answer,
// else the name under which its class's help is found.
std::string jbox_helpbase(t_jbox *b);

// Opens the help patcher of what the box shows (in front, the one already open from that file
// when there is one), or its reference page in a documentation window: the files the
// documentation search lists. A file that is missing is said on the console, naming the box's
// class.
void jbox_openhelp(t_jbox *b);
void jbox_openreference(t_jbox *b);

// Fills the buffer (kAssistSize bytes) with the text for inlet (kind 1) or outlet (kind 2)
// number index; for an inlet, *inletinfo is non-zero for a cold inlet.
void jbox_getassiststring(char *buffer, t_jbox *b, long kind, long index, long *inletinfo);

}  // namespace rux
