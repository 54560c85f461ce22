// Boxes find the files beside their patcher first: while a patcher's boxes are made, the
// default path list holds the patcher's folder, and the old first folder comes back after.
#pragma once

#include "rux_path.h"
#include "patcher/document/jpatcher.h"
#include "system/paths/path.h"

namespace rux {

struct DefaultPath {
    short saved = 0;
    bool changed = false;
    explicit DefaultPath(t_jpatcher *x) {
        const short path = static_cast<short>(x->path);
        if (path >= 0) return;
        saved = path_getdefault();
        t_pathlistnode *first = *pathlist_default();
        if (first && first->pathid == path && !first->next) return;
        pathlist_cleardefault();
        pathlist_append(pathlist_default(), pathlist_newnode(path, path, 0, 0));
        changed = true;
    }
    ~DefaultPath() {
        if (!changed || saved >= 0) return;
        pathlist_cleardefault();
        pathlist_append(pathlist_default(), pathlist_newnode(saved, saved, 0, 0));
    }
    DefaultPath(const DefaultPath &) = delete;
    DefaultPath &operator=(const DefaultPath &) = delete;
};

}  // namespace rux
