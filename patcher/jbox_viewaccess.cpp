// Accessors of boxes and text fields that take the view into account or read several values.
#include <cstdint>

#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_preferences.h"
#include "rux_textfield.h"
#include "patcher/classattr.h"
#include "patcher/jbox_completion.h"

using namespace rux;

namespace {

// Reads an attribute of exactly n doubles; false (outputs untouched) for any other count.
bool read_doubles(t_object *x, t_symbol *name, long n, double *out) {
    // Values land in this local buffer first, so a failed or short read cannot leave the caller
    // with half a rectangle. The n > 4 test stands before the read because the buffer holds four
    // doubles.
    double buf[4] = {0, 0, 0, 0};
    if (!x || n > 4 || object_attr_getdouble_array(x, name, n, buf) != n) return false;
    for (long i = 0; i < n; ++i) out[i] = buf[i];
    return true;
}

}  // namespace

t_rux_err jbox_get_rect_for_view(t_object *box, t_object *view, t_rect *out) {
    if (!box || !out) return RUX_ERR_GENERIC;
    // Without a view the patching rectangle is used, the same as for a view that is not in
    // presentation.
    const bool presentation = view && object_attr_getchar(view, PATCHER_SYM("presentation"));
    double v[4];
    if (!read_doubles(box, presentation ? PATCHER_SYM("presentation_rect") : PATCHER_SYM("patching_rect"), 4, v))
        return RUX_ERR_GENERIC;
    *out = {v[0], v[1], v[2], v[3]};
    return RUX_ERR_NONE;
}

t_rux_err textfield_get_textmargins(t_object *tf, double *pleft, double *ptop, double *pright, double *pbottom) {
    double m[4];
    // All four margins are read before any is handed out, and each output pointer may be null when
    // the caller does not want that side.
    if (!read_doubles(tf, PATCHER_SYM("textmargins"), 4, m)) return RUX_ERR_GENERIC;
    if (pleft) *pleft = m[0];
    if (ptop) *ptop = m[1];
    if (pright) *pright = m[2];
    if (pbottom) *pbottom = m[3];
    return RUX_ERR_NONE;
}

namespace rux {

t_object *jbox_getautocompletion(t_object *box) {
    if (!box || !preferences_getchar("autocompletion")) return nullptr;
    auto fn = reinterpret_cast<void *(*)(t_object *, t_object **)>(zgetfn(box, PATCHER_SYM("autocompletion")));
    if (!fn) return nullptr;
    // Starts as null so that a method that sets nothing gives the caller no source. The method's
    // own return value is ignored.
    t_object *source = nullptr;
    fn(box, &source);
    return source;
}

}  // namespace rux
