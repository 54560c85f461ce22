// File watchers: tell an owner object "filechanged" when a file or folder changes.
#pragma once

#include "rux_types.h"

extern "C" {
// A watcher of `name` in `path` (of the folder itself when `name` is empty or a folder) for
// `owner`; not started. Null when watching is not available.
t_object *filewatcher_new(t_object *owner, short path, const char *name);
// Starts watching; 1 when started.
long filewatcher_start(t_object *watcher);
void filewatcher_stop(t_object *watcher);
}
