// The parts of compressed patcher text that the clipboard and tests reach from C++.
#pragma once

#include <cstddef>
#include <string>

namespace rux {

// Where the first block's begin marker starts in the text, or -1.
long patchertext_findblock(const char *text, long length);
// The most bytes a block may inflate to (256 MiB); what follows is dropped. Tests lower it and
// restore it; answers the limit it replaces.
size_t patchertext_setinflatelimit(size_t bytes);
// The JSON text of the first block of the text, or false when there is none.
bool patchertext_unwrap(const char *text, long length, std::string *json);

}  // namespace rux
