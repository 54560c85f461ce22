// Patchers, views and boxes for the drawing and drag tests.
#pragma once

#include "patcher/patcher_test_util.h"
#include "rux_newobject.h"

#include <vector>

namespace drawingtest {

// A new view of the patcher (the last of its views), or null.
inline t_object *add_view(rux::t_jpatcher *p) {
    object_method(p, gensym("makeview"));
    const long n = linklist_getsize(p->views);
    return n > 0 ? static_cast<t_object *>(linklist_getindex(p->views, n - 1)) : nullptr;
}

// An object box "+ 1" at a place in the patcher, or null.
inline t_object *add_box(rux::t_jpatcher *p, int x, int y, int width, int height) {
    return newobject_sprintf(&p->ob, "@ruxclass newobj @patching_rect %d %d %d %d @text \"+ 1\"", x, y, width,
                             height);
}

// Frees the patcher, which takes its views with it.
inline void free_patcher(rux::t_jpatcher *p) { freeobject(p); }

}  // namespace drawingtest
