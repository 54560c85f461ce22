// The patcher view in its least form: it joins its patcher's views and opens no window.
#pragma once

namespace rux {
// Registers "patcherview" in "nobox" (once).
void patcherview_initclass();
}  // namespace rux
