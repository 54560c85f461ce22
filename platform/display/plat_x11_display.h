// A display connection of our own, opened on first use: the toolkit keeps its connection to
// itself. Null without a display name or when the display cannot be reached.
#pragma once

struct _XDisplay;

namespace plat {

_XDisplay *x11_display();

}  // namespace plat
