// File names of a drop as symbol atoms, for the messages that hand dropped files on.
#pragma once

#include <juce_core/juce_core.h>

#include "rux_atom.h"

// A new array of one symbol atom per file name (freed by the caller with sysmem_freeptr), or
// null for no files; the count goes to *count.
t_atom *canvas_file_atoms(const juce::StringArray &files, long *count);
