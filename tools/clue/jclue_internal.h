// What the clue store and the clue window share.
#pragma once

namespace rux {

// Shows the texts in the current clue window, if there is one, with the highlight state.
void jclue_window_show(const char *title, long highlight, const char *text);

}  // namespace rux
