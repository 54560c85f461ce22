// Exported accessors of patch cords.
#include "rux_jpatchline.h"
#include "accessor_family.h"
#include "uiconvert_internal.h"

extern "C" {

// Gives C callers typed access to the attributes of a patch cord, one exported function for each
// macro line. The two end points are attributes of two numbers, which no macro here takes apart,
// so both getters share one helper that differs only in the attribute it is given.
RUX_ACCESS_CHAR_GET(jpatchline_get_hidden, "hidden")
RUX_ACCESS_CHAR_GET(jpatchline_get_pending, "pending")
RUX_ACCESS_CHAR_GET(jpatchline_get_straightstart, "straightstart")
RUX_ACCESS_CHAR_GET(jpatchline_get_straightend, "straightend")
RUX_ACCESS_CHAR_SET(jpatchline_set_hidden, "hidden")
RUX_ACCESS_CHAR_SET(jpatchline_set_straightstart, "straightstart")
RUX_ACCESS_CHAR_SET(jpatchline_set_straightend, "straightend")
RUX_ACCESS_LONG_GET(jpatchline_get_nummidpoints, "nummidpoints")
RUX_ACCESS_LONG_GET(jpatchline_get_outletnum, "outletnum")
RUX_ACCESS_LONG_GET(jpatchline_get_inletnum, "inletnum")
RUX_ACCESS_FLOAT_GET(jpatchline_get_straightthresh, "straightthresh")
RUX_ACCESS_FLOAT_SET(jpatchline_set_straightthresh, "straightthresh")
RUX_ACCESS_OBJ_GET(jpatchline_get_box1, "box1")
RUX_ACCESS_OBJ_GET(jpatchline_get_box2, "box2")
RUX_ACCESS_OBJ_GET(jpatchline_get_nextline, "nextline")
RUX_ACCESS_COLOR_GET(jpatchline_get_color, "color")
RUX_ACCESS_COLOR_SET(jpatchline_set_color, "color")

}  // extern "C"

namespace {

// Reads the pair into a local array before giving anything out: on failure the caller's values
// stay as they were. A null x or y is skipped, so one coordinate can be asked for alone.
t_rux_err read_point(t_object *l, t_symbol *which, double *x, double *y) {
    double v[2];
    if (!rux::attr_read_doubles(l, which, 2, v)) return RUX_ERR_GENERIC;
    if (x) *x = v[0];
    if (y) *y = v[1];
    return RUX_ERR_NONE;
}

}  // namespace

t_rux_err jpatchline_get_startpoint(t_object *l, double *x, double *y) {
    return read_point(l, PATCHER_SYM("startpoint"), x, y);
}

t_rux_err jpatchline_get_endpoint(t_object *l, double *x, double *y) {
    return read_point(l, PATCHER_SYM("endpoint"), x, y);
}
