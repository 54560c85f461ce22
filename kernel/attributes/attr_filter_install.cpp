// Installing clip and procedure filters on an attribute's get or set path.
#include "rux_attr.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "attr.h"
#include "kernel/objects/object_internal.h"

namespace rux {

namespace {

// Builds a filter object, configures it and offers it to an attribute with the message for its get
// or set path. The exported functions differ only in the path, the limits and whether they scale;
// they pack these into one description and share a single installer per filter kind. An attribute
// takes the filter by answering null, and a refused filter is freed here.
struct ClipSpec {
    double scale;
    // When false, scale is not passed on and the filter keeps its defaults, a scale of 1 that is
    // switched off.
    bool usescale;
    double min, max;
    long usemin, usemax;
};

// Makes a clip filter typed like the attribute and installs it with "filterget" or "filterset".
t_rux_err install_clip(void *attr, const ClipSpec &limits, bool get_path) {
    if (!attr) return RUX_ERR_GENERIC;
    static t_symbol *const nobox = gensym("nobox");
    static t_symbol *const clip = gensym("attr_filter_clip");
    auto *f = static_cast<t_object *>(object_new(nobox, clip));
    if (!f) return RUX_ERR_GENERIC;
    // The filter takes the attribute's own type, because that decides whether clipped results are
    // written back as integers or floats, or left alone.
    object_attr_setsym(f, gensym("type"), static_cast<t_symbol *>(object_method(attr, attr_syms().gettype)));
    if (limits.usescale) {
        object_attr_setfloat(f, gensym("scale"), static_cast<float>(limits.scale));
        object_attr_setlong(f, gensym("usescale"), 1);
    }
    // The limits are set even when their use flags are 0; the filter then ignores them.
    object_attr_setfloat(f, gensym("min"), static_cast<float>(limits.min));
    object_attr_setfloat(f, gensym("max"), static_cast<float>(limits.max));
    object_attr_setlong(f, gensym("usemin"), static_cast<t_atom_long>(limits.usemin));
    object_attr_setlong(f, gensym("usemax"), static_cast<t_atom_long>(limits.usemax));
    void *r = object_method(attr, gensym(get_path ? "filterget" : "filterset"), f);
    // A non-null answer means the attribute did not take the filter, so it still belongs to this
    // function. After success it must not be freed here.
    if (r) {
        freeobject(f);
        return RUX_ERR_GENERIC;
    }
    return RUX_ERR_NONE;
}

t_rux_err install_proc(void *attr, t_method proc, bool get_path) {
    if (!attr) return RUX_ERR_GENERIC;
    static t_symbol *const nobox = gensym("nobox");
    static t_symbol *const procclass = gensym("attr_filter_proc");
    // The function travels as a constructor argument, so the filter is ready before the attribute
    // sees it.
    auto *f = static_cast<t_object *>(object_new(nobox, procclass, proc));
    if (!f) return RUX_ERR_GENERIC;
    if (object_method(attr, gensym(get_path ? "filterget" : "filterset"), f)) {
        freeobject(f);
        return RUX_ERR_GENERIC;
    }
    return RUX_ERR_NONE;
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_rux_err attr_addfilterset_clip(void *attr, double min, double max, long usemin, long usemax) {
    // The values are positional and follow ClipSpec's field order, with scale and its flag ahead
    // of the limits.
    return install_clip(attr, {1.0, false, min, max, usemin, usemax}, false);
}

// The limits are in scaled units: with scale 0.01 and max 1, an incoming 250 becomes 2.5 and is
// cut to 1.
RUX_API t_rux_err attr_addfilterset_clip_scale(void *attr, double scale, double min, double max, long usemin,
                                               long usemax) {
    return install_clip(attr, {scale, true, min, max, usemin, usemax}, false);
}

RUX_API t_rux_err attr_addfilterget_clip(void *attr, double min, double max, long usemin, long usemax) {
    return install_clip(attr, {1.0, false, min, max, usemin, usemax}, true);
}

RUX_API t_rux_err attr_addfilterget_clip_scale(void *attr, double scale, double min, double max, long usemin,
                                               long usemax) {
    return install_clip(attr, {scale, true, min, max, usemin, usemax}, true);
}

// Affects the set path only, so values being read are not clipped.
RUX_API t_rux_err attr_addfilter_clip(void *attr, double min, double max, long usemin, long usemax) {
    return attr_addfilterset_clip(attr, min, max, usemin, usemax);
}

// Scales and clips on setting, then undoes only the scale on reading. With scale 0.5 and limits
// 0..10, setting 8 yields 4, and reading multiplies 4 by 2 to give 8 again. Setting 30 yields 15,
// is cut to 10 and reads back as 20.
RUX_API t_rux_err attr_addfilter_clip_scale(void *attr, double scale, double min, double max, long usemin,
                                            long usemax) {
    t_rux_err r = attr_addfilterset_clip_scale(attr, scale, min, max, usemin, usemax);
    // If the set filter was refused, no get filter is installed, so reading is not rescaled on its
    // own.
    if (r != RUX_ERR_NONE) return r;
    // Reading gives back the unscaled value.
    return attr_addfilterget_clip_scale(attr, 1.0 / scale, 0.0, 0.0, 0, 0);
}

RUX_API t_rux_err attr_addfilterset_proc(void *attr, t_method proc) { return install_proc(attr, proc, false); }

RUX_API t_rux_err attr_addfilterget_proc(void *attr, t_method proc) { return install_proc(attr, proc, true); }

}  // extern "C"
