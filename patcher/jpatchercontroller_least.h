// The patcher's editing controller (least form).
#pragma once

namespace rux {
// Registers "jpatchercontroller" in "nobox" (once).
void jpatchercontroller_initclass();
}  // namespace rux
