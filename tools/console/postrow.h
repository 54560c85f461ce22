// The console's rows ("postrow" in "nobox"): one object per posted line, which is also its own
// row id in the list's data view. A row owns its text; its poster is not owned and is tested with
// the live-object registry before every use.
#pragma once

#include <cstdint>

#include "rux_object.h"
#include "rux_symbol.h"

namespace rux {

struct t_postrow {
    t_object ob;
    t_object *viewer;
    t_object *object;    // the poster, or null
    t_symbol *postname;  // "jpatcher" is kept as "patcher"
    char *text;          // owned
    int32_t kind;        // 0 plain, 1 error, 2 warning, 3 bug report
    int32_t order;       // the size of the row list when the row was added
};

void postrow_initclass();
// A row with a copy of the text.
t_postrow *postrow_new(t_object *viewer, t_object *object, t_symbol *postname, const char *text, long kind);
// The row's text becomes the old text, one space and the new text, cut to a row's 2,049 bytes.
void postrow_appendtext(t_postrow *x, const char *text);
// Whether the row's poster is still a live object.
bool postrow_objectalive(const t_postrow *x);
// The row when the pointer is a live row, else null.
t_postrow *postrow_cast(void *x);

}  // namespace rux
