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
size_t patchertext_inflatelimit();
// What the first block of a text unwraps to: no block; the whole JSON text; a body that carries
// no data (no byte count, a count of 0, no characters); a stream cut short or damaged (what came
// before stays in the text); more than the inflate limit (the text holds the limit's worth).
enum class t_unwrap { none, whole, nodata, cut, toolarge };
// The JSON text of the first block of the text in *json (when not null) and how whole it is.
t_unwrap patchertext_unwrap(const char *text, long length, std::string *json);
// Blocks inflated since start (tests read how often a block was inflated).
long patchertext_inflatecount();

}  // namespace rux
