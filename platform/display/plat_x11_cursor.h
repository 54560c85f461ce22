// Hiding the mouse pointer, which the toolkit cannot do outside its own components: through the
// X fixes extension on our own display connection. The server hides the pointer on the whole
// screen while a client asks it to, and shows it again when that client goes, so a program that
// ends with the pointer hidden leaves nothing behind.
#pragma once

namespace plat {

// Hides (false) or shows (true) the pointer; false when there is no display or the server lacks
// the extension. Each call changes the server's state: callers keep count themselves.
bool x11_showcursor(bool show);

}  // namespace plat
