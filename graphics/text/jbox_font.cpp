// The font a box's attributes name: "fontname", "fontsize" and "fontface" (0 regular, 1 bold,
// 2 italic, 3 bold italic).
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_jfont.h"
#include "rux_symbol.h"

namespace {

// The cast keeps the value within 0 to 255 whether or not char is signed; a null box reads as 0,
// regular.
long fontface(t_object *box) { return box ? static_cast<unsigned char>(object_attr_getchar(box, gensym("fontface"))) : 0; }

}  // namespace

extern "C" {

// Either output may be null, which the two getters below rely on to ask for one half only.
RUX_API void jbox_fontface_to_weight_slant(t_object *box, long *weight, long *slant) {
    const long face = fontface(box);
    // Face 3 sets both flags, while a value above 3, such as 5, sets neither and so reads as
    // regular.
    if (weight) *weight = face == 1 || face == 3;
    if (slant) *slant = face == 2 || face == 3;
}

RUX_API long jbox_get_font_weight(t_object *box) {
    long weight = 0;
    jbox_fontface_to_weight_slant(box, &weight, nullptr);
    return weight;
}

RUX_API long jbox_get_font_slant(t_object *box) {
    long slant = 0;
    jbox_fontface_to_weight_slant(box, nullptr, &slant);
    return slant;
}

// The caller owns the returned font, which starts with one reference, and releases it with
// jfont_destroy.
RUX_API t_jfont *jbox_createfont(t_object *box) {
    if (!box) return nullptr;
    long weight = 0, slant = 0;
    jbox_fontface_to_weight_slant(box, &weight, &slant);
    t_symbol *name = object_attr_getsym(box, gensym("fontname"));
    double size = 0;
    object_attr_getdouble_array(box, gensym("fontsize"), 1, &size);
    return jfont_create(name ? name->name : "", static_cast<t_jgraphics_font_slant>(slant),
                        static_cast<t_jgraphics_font_weight>(weight), size);
}

}  // extern "C"
