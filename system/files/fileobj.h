// The class "obfile": a file as an object, opened by name, read and written through typed
// methods.
#pragma once

namespace rux {

// Registers "obfile" in the "nobox" namespace (start-up of the object system).
void obfile_initclass();

}  // namespace rux
