// File watchers: each tells its owner "filechanged" when its file gets a newer date, or when
// anything in its folder changes.
#include "filewatcher.h"

#include <cstring>

#include "rux_class.h"
#include "rux_oldclass.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace {

t_class *g_class = nullptr;

void watcher_clocktask(t_filewatcher *x) { qelem_set(x->qelem); }

// The file's (or folder's) date now; a missing file reads as 0.
uint32_t current_date(const t_filewatcher *x) {
    uint32_t date = 0;
    if (x->name[0]) path_getfilemoddate(x->name, x->path, &date);
    else path_getmoddate(x->path, &date);
    return date;
}

// Runs on the main thread after a change in the watched folder.
void watcher_changed(t_filewatcher *x) {
    if (x->path > 0) return;
    uint32_t now = current_date(x);
    // A file watch calls only for a newer date; a folder watch always.
    if (x->name[0] && x->date >= now) return;
    x->date = now;
    if (x->owner) object_method(x->owner, gensym("filechanged"), x->name, reinterpret_cast<void *>(intptr_t(x->path)));
}

void watcher_free(t_filewatcher *x) {
    filewatcher_stop(&x->ob);
    if (x->clock) freeobject(x->clock);
    if (x->qelem) qelem_free(x->qelem);
    x->clock = nullptr;
    x->qelem = nullptr;
}

t_class *watcher_class() {
    if (!g_class)
        g_class = class_new("filewatcher", nullptr, reinterpret_cast<t_method>(watcher_free), sizeof(t_filewatcher),
                            nullptr, 0);
    return g_class;
}

}  // namespace

extern "C" {

RUX_API t_object *filewatcher_new(t_object *owner, short path, const char *name) {
    t_class *c = watcher_class();
    if (!c) return nullptr;
    auto *x = static_cast<t_filewatcher *>(object_alloc(c));
    if (!x) return nullptr;
    x->owner = owner;
    x->path = path;
    x->name[0] = 0;
    if (name && *name) {
        // A folder named in the path is watched as a folder.
        short sub = 0;
        t_fileinfo info{};
        if (path <= 0 && path_fileinfo(name, path, &info) == 0 && (info.flags & PATH_FILEINFO_FOLDER) &&
            path_getpath(path, name, &sub) == 0) {
            x->path = sub;
        } else {
            std::strncpy(x->name, name, sizeof(x->name) - 1);
            x->name[sizeof(x->name) - 1] = 0;
        }
    }
    x->clock = clock_new(x, reinterpret_cast<t_clock_fun>(watcher_clocktask));
    x->qelem = qelem_new(x, reinterpret_cast<t_qelem_fun>(watcher_changed));
    return &x->ob;
}

RUX_API long filewatcher_start(t_object *watcher) {
    auto *x = reinterpret_cast<t_filewatcher *>(watcher);
    if (!x) return 0;
    if (x->path > 0) return x->path;
    if (x->started) return 1;
    uint32_t date = 0;
    short err = x->name[0] ? path_getfilemoddate(x->name, x->path, &date) : path_getmoddate(x->path, &date);
    if (err) {
        char full[MAX_PATH_CHARS];
        if (path_topotentialname(x->path, x->name, full, 0) != 0) std::strcpy(full, x->name);
        error("filewatcher_start: file [%s] doesn't appear to exist", full);
    }
    x->date = date;
    rux::folderwatch_begin(x->path, x);
    x->started = 1;
    return 1;
}

RUX_API void filewatcher_stop(t_object *watcher) {
    auto *x = reinterpret_cast<t_filewatcher *>(watcher);
    if (!x) return;
    if (x->started) rux::folderwatch_end(x->path, x);
    x->started = 0;
    if (x->clock) clock_unset(x->clock);
    if (x->qelem) qelem_unset(x->qelem);
}

}  // extern "C"
