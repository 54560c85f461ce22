// The library's about box: a modal window with the library's picture, centred on the screen.
// It hides the pointer, holds it at its centre, and closes on any key or mouse button. Without
// a display it does nothing.
#pragma once

namespace pxm::plat {

void about_show();

}  // namespace pxm::plat
