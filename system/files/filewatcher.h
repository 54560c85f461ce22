// File watchers and the folder watch that they share, one per watched folder.
#pragma once

#include "rux_filewatcher.h"
#include "rux_qelem.h"
#include "rux_sched.h"

#include "rux_object.h"

struct t_filewatcher {
    t_object ob;
    t_object *owner;     // hears "filechanged"
    short path;
    char name[256];      // empty when a whole folder is watched
    uint32_t date;       // the last known modification date
    t_clock *clock;      // its task sets the qelem
    t_qelem *qelem;      // its task is the change handler
    char started;
};

namespace rux {

// Registers the watcher with the watch of its folder (made when it is the first); ends the
// folder's watch when the last watcher leaves. Main thread.
void folderwatch_begin(short path, t_filewatcher *watcher);
void folderwatch_end(short path, t_filewatcher *watcher);
// The number of folders watched (tests).
long folderwatch_count();

}  // namespace rux
