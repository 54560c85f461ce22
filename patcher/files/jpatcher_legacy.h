// The older patcher text as the patcher takes it: its box messages, "pop", the settings lines,
// its default font and its evaluation into a patcher that exists.
#pragma once

#include "rux_binbuf.h"
#include "patcher/document/jpatcher.h"

namespace rux {

// "window" "setfont" name [size]: the legacy default font of the boxes that follow. "Sans Serif"
// is the patcher's default font; a name the font map maps becomes the mapped name (number
// -200); any other name keeps its number in the font table, or -100 when it has none.
void jpatcher_legacysetfont(t_jpatcher *x, long ac, t_atom *av);
// Evaluates older patcher text into the patcher: its "#P" lines make boxes and cords there;
// with `reuse` a "#N vpatcher" line takes this patcher instead of making one. Placeholders "#1"
// ... stay literal; the default folder is the patcher's while the text runs.
void jpatcher_legacypaste(t_jpatcher *x, t_binbuf *text, bool reuse);
// Adds "lcolor", "getlinecount", "background" and "noclick".
void jpatcher_addlegacysettings(t_class *c);

}  // namespace rux
