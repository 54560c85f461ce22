// Exported accessors of boxes.
#include <cstring>

#include "rux_jbox.h"
#include "rux_sysmem.h"
#include "accessor_family.h"
#include "uiconvert_internal.h"

extern "C" {

// Gives C callers typed access to the attributes of a box. Each macro line defines one exported
// function that passes its value through the attribute interface under the quoted name, so a
// setter has the same effects as a message to that attribute. The functions after the macros add a
// choice or a pair: the view variants pick the patching or the presentation rectangle by the
// view's state, and the plain rect, position and size setters write both. The inner object and the
// hint string are reached in the box structure itself, without an attribute.
RUX_ACCESS_CHAR_GET(jbox_get_hidden, "hidden")
RUX_ACCESS_CHAR_GET(jbox_get_hinttrack, "hinttrack")
RUX_ACCESS_CHAR_GET(jbox_get_canhilite, "canhilite")
RUX_ACCESS_CHAR_GET(jbox_get_background, "background")
RUX_ACCESS_CHAR_GET(jbox_get_ignoreclick, "ignoreclick")
RUX_ACCESS_CHAR_GET(jbox_get_drawfirstin, "drawfirstin")
RUX_ACCESS_CHAR_GET(jbox_get_outline, "outline")
RUX_ACCESS_CHAR_GET(jbox_get_growy, "growy")
RUX_ACCESS_CHAR_GET(jbox_get_growboth, "growboth")
RUX_ACCESS_CHAR_GET(jbox_get_nogrow, "nogrow")
RUX_ACCESS_CHAR_GET(jbox_get_drawinlast, "drawinlast")
RUX_ACCESS_CHAR_GET(jbox_get_mousedragdelta, "mousedragdelta")
RUX_ACCESS_CHAR_SET(jbox_set_hidden, "hidden")
RUX_ACCESS_CHAR_SET(jbox_set_hinttrack, "hinttrack")
RUX_ACCESS_CHAR_SET(jbox_set_background, "background")
RUX_ACCESS_CHAR_SET(jbox_set_ignoreclick, "ignoreclick")
RUX_ACCESS_CHAR_SET(jbox_set_outline, "outline")
RUX_ACCESS_CHAR_SET(jbox_set_mousedragdelta, "mousedragdelta")
RUX_ACCESS_FLOAT_GET(jbox_get_fontsize, "fontsize")
RUX_ACCESS_FLOAT_SET(jbox_set_fontsize, "fontsize")
RUX_ACCESS_SYM_GET(jbox_get_fontname, "fontname")
RUX_ACCESS_SYM_GET(jbox_get_varname, "varname")
RUX_ACCESS_SYM_GET(jbox_get_id, "id")
RUX_ACCESS_SYM_GET(jbox_get_ruxclass, "ruxclass")
RUX_ACCESS_SYM_SET(jbox_set_fontname, "fontname")
RUX_ACCESS_SYM_SET(jbox_set_varname, "varname")
RUX_ACCESS_OBJ_GET(jbox_get_patcher, "patcher")
RUX_ACCESS_OBJ_GET(jbox_get_nextobject, "nextobject")
RUX_ACCESS_OBJ_GET(jbox_get_prevobject, "prevobject")
RUX_ACCESS_OBJ_GET(jbox_get_textfield, "textfield")
RUX_ACCESS_COLOR_GET(jbox_get_color, "color")
RUX_ACCESS_COLOR_SET(jbox_set_color, "color")
RUX_ACCESS_RECT_GET(jbox_get_patching_rect, "patching_rect")
RUX_ACCESS_RECT_SET(jbox_set_patching_rect, "patching_rect")
RUX_ACCESS_RECT_GET(jbox_get_presentation_rect, "presentation_rect")
RUX_ACCESS_RECT_SET(jbox_set_presentation_rect, "presentation_rect")
RUX_ACCESS_PT_GET(jbox_get_patching_position, "patching_position")
RUX_ACCESS_PT_SET(jbox_set_patching_position, "patching_position")
RUX_ACCESS_PT_GET(jbox_get_presentation_position, "presentation_position")
RUX_ACCESS_PT_SET(jbox_set_presentation_position, "presentation_position")
RUX_ACCESS_SIZE_GET(jbox_get_patching_size, "patching_size")
RUX_ACCESS_SIZE_SET(jbox_set_patching_size, "patching_size")
RUX_ACCESS_SIZE_GET(jbox_get_presentation_size, "presentation_size")
RUX_ACCESS_SIZE_SET(jbox_set_presentation_size, "presentation_size")

}  // extern "C"

namespace {

// A null view counts as not showing the presentation, so the patching side is picked for it.
bool shows_presentation(t_object *view) { return view && object_attr_getchar(view, PATCHER_SYM("presentation")); }

}  // namespace

// The view may be null here; the answer is then the patching rectangle.
t_rux_err jbox_get_rect_for_view(t_object *box, t_object *view, t_rect *out) {
    if (!box) return RUX_ERR_GENERIC;
    return object_attr_get_rect(box, shows_presentation(view) ? PATCHER_SYM("presentation_rect") : PATCHER_SYM("patching_rect"),
                                out);
}

// Unlike the getter this needs a view: without one nothing is written and an error is returned.
t_rux_err jbox_set_rect_for_view(t_object *box, t_object *view, const t_rect *rect) {
    if (!box || !view) return RUX_ERR_GENERIC;
    return object_attr_set_rect(box, shows_presentation(view) ? PATCHER_SYM("presentation_rect") : PATCHER_SYM("patching_rect"),
                                rect);
}

// The caller names the attribute, and the symbol is passed on unchecked; no view takes part in the
// choice.
t_rux_err jbox_get_rect_for_sym(t_object *box, t_symbol *which, t_rect *rect) {
    return object_attr_get_rect(box, which, rect);
}

t_rux_err jbox_set_rect_for_sym(t_object *box, t_symbol *which, const t_rect *rect) {
    return object_attr_set_rect(box, which, rect);
}

// Writes the presentation rectangle first. If that fails, its error is returned and the patching
// rectangle stays as it was; an error from the second write comes after the first has been made.
t_rux_err jbox_set_rect(t_object *box, const t_rect *rect) {
    t_rux_err err = object_attr_set_rect(box, PATCHER_SYM("presentation_rect"), rect);
    return err != RUX_ERR_NONE ? err : object_attr_set_rect(box, PATCHER_SYM("patching_rect"), rect);
}

// Keeps the order of jbox_set_rect: the patching position is written only after the presentation
// position was accepted.
t_rux_err jbox_set_position(t_object *box, const t_pt *pos) {
    t_rux_err err = object_attr_setpt(box, PATCHER_SYM("presentation_position"), pos);
    return err != RUX_ERR_NONE ? err : object_attr_setpt(box, PATCHER_SYM("patching_position"), pos);
}

// Works as the position setter does, and answers the first error met.
t_rux_err jbox_set_size(t_object *box, const t_size *size) {
    t_rux_err err = object_attr_setsize(box, PATCHER_SYM("presentation_size"), size);
    return err != RUX_ERR_NONE ? err : object_attr_setsize(box, PATCHER_SYM("patching_size"), size);
}

// A box without a separate object is its own object, so null comes back only for a null box.
t_object *jbox_get_object(t_object *box) {
    if (!box) return nullptr;
    t_object *inner = reinterpret_cast<t_jbox *>(box)->object;
    return inner ? inner : box;
}

// The box owns its hint: the text is copied and the caller keeps its own. A null text leaves the
// box without a hint, while an empty one is stored as an empty string.
void jbox_set_hintstring(t_object *box, const char *text) {
    if (!box) return;
    auto *b = reinterpret_cast<t_jbox *>(box);
    // Copy first, then free: the text may be the box's own hint.
    char *copy = nullptr;
    if (text) {
        const size_t n = std::strlen(text);
        // One byte more for the terminating zero: "abc" takes 4 bytes, and the memcpy below copies
        // all 4.
        copy = sysmem_newptr(static_cast<t_ptr_size>(n + 1));
        // Without memory the old hint stays in place, as nothing has been freed yet.
        if (!copy) return;
        std::memcpy(copy, text, n + 1);
    }
    // From here on the text must not be read: if it was the box's own hint, it is gone now, for
    // the caller too.
    sysmem_freeptr(b->hint);
    b->hint = copy;
}
