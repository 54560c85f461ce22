// What the document windows do natively beyond the toolkit: floating windows stand above the
// document windows only while the program is the active application. No window carries a menu
// bar of its own (the application's bar serves them all), so a container's "reallyhasmenu" reads
// 0 whatever its "hasmenu" says, and keeping a bar on one row has nothing to do.
#pragma once

namespace rux {

// The program became active (one of its windows took the focus) or stopped being active. On a
// change from the last state seen (inactive at start), every floating window becomes topmost
// (active) or stops being topmost (inactive); floating windows keep their mutual order.
void jwind_applicationactivated(bool active);
// The last activation state seen.
bool jwind_applicationactive();
// Whether any window of the program is the active one.
bool jwind_anywindowactive();

}  // namespace rux
