// Where a window manager puts our windows. The toolkit tells the window manager that a window's
// position and size were asked for (size hints) each time it moves the window, but each time it
// hears the window was moved or resized it writes the hints again with only the size limits:
// a window shown after such news had been read (a window made some moments before it is shown,
// or hidden and shown again) reached the window manager without a position of its own, and a
// window whose news came just after it was shown lost its position before the window manager
// read it; either was placed where the window manager chose, often the middle of the screen.
// Here every top-level window the toolkit shows carries, at that moment and as long as it
// lives, the position and size it was shown at or last moved to.
#pragma once

namespace rux::toolkit {

// Once the toolkit has its display; again after the toolkit was shut down and started.
void placementhints_start();

}  // namespace rux::toolkit
