// The mark of a patcher that differs from what its document last wrote (the "*" of its windows).
// A patcher differs when its undo history stands at another step than the one saved, when it
// was changed in a way its history does not hold, or when a subpatcher saved inside it differs.
#pragma once

#include "rux_jbox.h"
#include "rux_object.h"

namespace rux {

struct t_jpatcher;

// Works the mark out again and tells the views and, for a subpatcher saved inside another
// patcher, that patcher, when it changed.
void jpatcher_updatedirty(t_jpatcher *x);
// The patcher and every subpatcher saved inside it are what the file holds now.
void jpatcher_marksaved(t_jpatcher *x);
// Whether the box holds a subpatcher written into the same file that differs from it.
bool jpatcher_boxholdsunsaved(t_jbox *b);
// A save of the document the patcher belongs to has succeeded (from whichever of its windows):
// every patcher the file holds is clean, at the step of its history it stands at now.
void jpatcher_documentsaved(t_object *patcher);

}  // namespace rux
