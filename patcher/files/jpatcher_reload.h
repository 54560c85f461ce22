// A patcher file that was saved is loaded anew by the open abstraction instances and bpatchers
// that show it, so none keeps showing and running, or writes back, the copy it read before.
#pragma once

#include "patcher/document/jpatcher.h"

namespace rux {

// The saved patcher has just written its file: every other patcher held by a box that read the
// same file is loaded anew, unless its own changes are unsaved (it is dirty), which loading
// would lose; a window that showed it shows the new one. An object box keeps every attribute
// saved with it, and text being typed into it becomes the box first. A top-level copy of the
// file stays as it is: its window's save asks before it writes over the newer file. Answers
// how many windows were shown again (each comes to the front).
long jpatcher_loadfileanew(t_jpatcher *saved);

}  // namespace rux
