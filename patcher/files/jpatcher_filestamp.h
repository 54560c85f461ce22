// What each patcher's file was when the patcher last read or wrote it. A window's save tells by
// it a file written since (by another window of the same file, or by another program) from the
// copy the window shows; a saved file finds through it the other patchers loaded from it.
#pragma once

#include <string>
#include <vector>

#include "patcher/document/jpatcher.h"

namespace rux {

// The patcher has just read or written its file (its file name in its folder): what the file
// is now is kept. A patcher without a file of its own (no folder) keeps nothing.
void jpatcher_filestamp_take(t_jpatcher *x);
// The patcher is freed, or no longer has a file of its own.
void jpatcher_filestamp_forget(t_jpatcher *x);
// Whether the file of that full name is the one the patcher last read or wrote, and something
// has written it since. False when the patcher keeps no file, keeps another, or the file is gone.
bool jpatcher_filestamp_changed(t_jpatcher *x, const std::string &full);
// The full name of the file the patcher keeps ("" when none).
std::string jpatcher_filestamp_file(t_jpatcher *x);
// The live patchers other than x that keep the same file as x.
std::vector<t_jpatcher *> jpatcher_filestamp_samefile(t_jpatcher *x);

}  // namespace rux
