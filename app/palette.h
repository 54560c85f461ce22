// The sixteen box colours and the fixed 48-colour general palette of the older colour calls, as
// 16-bit colours.
#pragma once

#include "rux_qd.h"

namespace rux {

// Entry `index` of the general palette; opaque black outside 0..47.
RGBColor palette_getcolor(long index);
// Box colour entry 0..15; entry 0 for any other index.
RGBColor boxcolor_get(long index);
// Sets box colour entry 1..15 (entry 0 stays); false for any other index.
bool boxcolor_set(long index, RGBColor c);
// The first box colour entry equal in all three components, else -1.
long boxcolor_rgb2index(const RGBColor &c);
// Writes the sixteen entries as "boxcolor" messages into "ruxboxcolors.txt" of the preferences
// folder, which start-up reads back; nothing when that folder cannot be found.
void boxcolors_write();

}  // namespace rux
