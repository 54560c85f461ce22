// Exported accessors of patchers.
#include "rux_jpatcher.h"
#include "accessor_family.h"
#include "uiconvert_internal.h"

extern "C" {

// Gives C callers typed access to the attributes of a patcher. The macro lines define exported
// functions that each pass one value through the attribute interface under the quoted name. The
// functions after them cover what the macros don't: a class check, the grid size as two separate
// numbers, and answers that are fixed or come from another call.
RUX_ACCESS_CHAR_GET(jpatcher_get_noedit, "noedit")
RUX_ACCESS_CHAR_GET(jpatcher_get_dirty, "dirty")
RUX_ACCESS_CHAR_SET(jpatcher_set_locked, "locked")
RUX_ACCESS_CHAR_SET(jpatcher_set_dirty, "dirty")
RUX_ACCESS_LONG_GET(jpatcher_get_count, "count")
RUX_ACCESS_SYM_GET(jpatcher_get_title, "title")
RUX_ACCESS_SYM_GET(jpatcher_get_name, "name")
RUX_ACCESS_SYM_GET(jpatcher_get_filepath, "filepath")
RUX_ACCESS_SYM_GET(jpatcher_get_filename, "filename")
RUX_ACCESS_SYM_GET(jpatcher_get_parentclass, "parentclass")
RUX_ACCESS_SYM_GET(jpatcher_get_ruxclass, "ruxclass")
RUX_ACCESS_SYM_SET(jpatcher_set_title, "title")
RUX_ACCESS_OBJ_GET(jpatcher_get_box, "box")
RUX_ACCESS_OBJ_GET(jpatcher_get_firstobject, "firstobject")
RUX_ACCESS_OBJ_GET(jpatcher_get_lastobject, "lastobject")
RUX_ACCESS_OBJ_GET(jpatcher_get_firstline, "firstline")
RUX_ACCESS_OBJ_GET(jpatcher_get_firstview, "firstview")
RUX_ACCESS_OBJ_GET(jpatcher_get_controller, "controller")
RUX_ACCESS_OBJ_GET(jpatcher_get_toppatcher, "toppatcher")
RUX_ACCESS_COLOR_GET(jpatcher_get_bgcolor, "bgcolor")
RUX_ACCESS_COLOR_SET(jpatcher_set_bgcolor, "bgcolor")
RUX_ACCESS_RECT_GET(jpatcher_get_rect, "rect")
RUX_ACCESS_RECT_SET(jpatcher_set_rect, "rect")

}  // extern "C"

long jpatcher_is_patcher(t_object *x) {
    // A null object compares the empty symbol, which is never the patcher's class name.
    return object_classname_compare(x, PATCHER_SYM("jpatcher")) ? 1 : 0;
}

// Both numbers are read into a local pair first, so a failed read leaves the caller's values
// alone. Either pointer may be null when only one number is wanted.
t_rux_err jpatcher_get_gridsize(t_object *x, double *gridsizex, double *gridsizey) {
    double v[2];
    if (!rux::attr_read_doubles(x, PATCHER_SYM("gridsize"), 2, v)) return RUX_ERR_GENERIC;
    if (gridsizex) *gridsizex = v[0];
    if (gridsizey) *gridsizey = v[1];
    return RUX_ERR_NONE;
}

// The two numbers go out as one value, horizontal first, the order in which the getter takes them
// apart.
t_rux_err jpatcher_set_gridsize(t_object *x, double gridsizex, double gridsizey) {
    if (!x) return RUX_ERR_GENERIC;
    const double v[2] = {gridsizex, gridsizey};
    return rux::attr_write_floats(x, PATCHER_SYM("gridsize"), 2, v);
}

t_object *jpatcher_get_parentpatcher(t_object *x) { return jpatcher_getparentpatcher(x); }

// Read through the char getter, though the answer is widened to a long.
long jpatcher_get_fileversion(t_object *x) { return object_attr_getchar(x, PATCHER_SYM("fileversion")); }

// A constant, independent of the version that a given patcher carries.
long jpatcher_get_currentfileversion(void) { return 1; }

long usecolor(void) { return 1; }
