// Exported accessors of patcher views and text fields.
#include "rux_patcherview.h"
#include "rux_textfield.h"
#include "accessor_family.h"
#include "uiconvert_internal.h"

extern "C" {

// Gives C callers typed access to the attributes of patcher views and text fields. The macro lines
// define exported functions that pass one value each through the attribute interface; views and
// text fields share nothing but that mechanism. The text margins are a single attribute of four
// numbers, taken apart and put together by hand below the macros. The presentation setter stands
// apart in the rux namespace, where the patcher's own setter can call it.
RUX_ACCESS_CHAR_GET(patcherview_get_visible, "visible")
RUX_ACCESS_CHAR_GET(patcherview_get_locked, "locked")
RUX_ACCESS_CHAR_GET(patcherview_get_presentation, "presentation")
RUX_ACCESS_CHAR_SET(patcherview_set_visible, "visible")
RUX_ACCESS_CHAR_SET(patcherview_set_locked, "locked")
RUX_ACCESS_FLOAT_GET(patcherview_get_zoomfactor, "zoomfactor")
RUX_ACCESS_FLOAT_SET(patcherview_set_zoomfactor, "zoomfactor")
RUX_ACCESS_OBJ_GET(patcherview_get_patcher, "patcher")
RUX_ACCESS_OBJ_GET(patcherview_get_nextview, "nextview")
RUX_ACCESS_RECT_GET(patcherview_get_rect, "rect")
RUX_ACCESS_RECT_SET(patcherview_set_rect, "rect")

RUX_ACCESS_CHAR_GET(textfield_get_editonclick, "editonclick")
RUX_ACCESS_CHAR_GET(textfield_get_selectallonedit, "selectallonedit")
RUX_ACCESS_CHAR_GET(textfield_get_noactivate, "noactivate")
RUX_ACCESS_CHAR_GET(textfield_get_readonly, "readonly")
RUX_ACCESS_CHAR_GET(textfield_get_wordwrap, "wordwrap")
RUX_ACCESS_CHAR_GET(textfield_get_useellipsis, "useellipsis")
RUX_ACCESS_CHAR_GET(textfield_get_autoscroll, "autoscroll")
RUX_ACCESS_CHAR_GET(textfield_get_wantsreturn, "wantsreturn")
RUX_ACCESS_CHAR_GET(textfield_get_wantstab, "wantstab")
RUX_ACCESS_CHAR_GET(textfield_get_underline, "underline")
RUX_ACCESS_CHAR_GET(textfield_get_autofixwidth, "autofixwidth")
RUX_ACCESS_CHAR_SET(textfield_set_editonclick, "editonclick")
RUX_ACCESS_CHAR_SET(textfield_set_selectallonedit, "selectallonedit")
RUX_ACCESS_CHAR_SET(textfield_set_noactivate, "noactivate")
RUX_ACCESS_CHAR_SET(textfield_set_readonly, "readonly")
RUX_ACCESS_CHAR_SET(textfield_set_wordwrap, "wordwrap")
RUX_ACCESS_CHAR_SET(textfield_set_useellipsis, "useellipsis")
RUX_ACCESS_CHAR_SET(textfield_set_autoscroll, "autoscroll")
RUX_ACCESS_CHAR_SET(textfield_set_wantsreturn, "wantsreturn")
RUX_ACCESS_CHAR_SET(textfield_set_wantstab, "wantstab")
RUX_ACCESS_CHAR_SET(textfield_set_underline, "underline")
RUX_ACCESS_CHAR_SET(textfield_set_autofixwidth, "autofixwidth")
RUX_ACCESS_SYM_GET(textfield_get_emptytext, "emptytext")
RUX_ACCESS_SYM_SET(textfield_set_emptytext, "emptytext")
RUX_ACCESS_OBJ_GET(textfield_get_owner, "owner")
RUX_ACCESS_COLOR_GET(textfield_get_textcolor, "textcolor")
RUX_ACCESS_COLOR_SET(textfield_set_textcolor, "textcolor")
RUX_ACCESS_COLOR_GET(textfield_get_bgcolor, "bgcolor")
RUX_ACCESS_COLOR_SET(textfield_set_bgcolor, "bgcolor")

}  // extern "C"

// All four margins are read before any is given out, so a failure changes none of the caller's
// values. Null pointers are skipped, and the caller may ask for just some of the margins.
t_rux_err textfield_get_textmargins(t_object *tf, double *pleft, double *ptop, double *pright, double *pbottom) {
    double m[4];
    if (!rux::attr_read_doubles(tf, PATCHER_SYM("textmargins"), 4, m)) return RUX_ERR_GENERIC;
    // The attribute holds left, top, right, bottom in this order; the setter must write them in
    // the same one.
    if (pleft) *pleft = m[0];
    if (ptop) *ptop = m[1];
    if (pright) *pright = m[2];
    if (pbottom) *pbottom = m[3];
    return RUX_ERR_NONE;
}

// Replaces all four margins at once. To change one, read the others with the getter and pass them
// back.
t_rux_err textfield_set_textmargins(t_object *tf, double left, double top, double right, double bottom) {
    if (!tf) return RUX_ERR_GENERIC;
    const double v[4] = {left, top, right, bottom};
    return rux::attr_write_floats(tf, PATCHER_SYM("textmargins"), 4, v);
}

namespace rux {

// Sets the attribute on this one view; a patcher shown in several views needs a call for each.
t_rux_err patcherview_set_presentation(t_object *view, long flag) {
    if (!view) return RUX_ERR_GENERIC;
    t_atom a;
    // Only the low 8 bits count: 1 stays 1, but 256 becomes 0 and so leaves the presentation.
    atom_setlong(&a, static_cast<int8_t>(flag));
    return object_attr_setvalueof(view, PATCHER_SYM("presentation"), 1, &a);
}

}  // namespace rux
