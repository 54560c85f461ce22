// Installing filters on an attribute object's get or set path.
#include "pxm_attr.h"
#include "pxm_attr_class.h"
#include "matrix/core/pxm_result.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Takes over the filter: when the attribute refuses it, it is freed here, so callers must not free
// or use it after a failure. A null filter, as from a failed pxm_object_new in add_proc, ends as a
// generic error.
t_pxm_result install(void *attr, t_object *filter, bool get_side) {
    if (!filter) return PXM_ERR_GENERIC;
    const AttrSyms &sy = attr_syms();
    const t_pxm_result r = word_result(pxm_object_method(attr, get_side ? sy.filterget : sy.filterset, filter));
    if (r != PXM_ERR_NONE) pxm_object_free(filter);
    return r;
}

t_pxm_result add_proc(void *attr, t_method proc, bool get_side) {
    if (!attr) return PXM_ERR_GENERIC;
    return install(attr, static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_filter_proc"), proc)), get_side);
}

// A clip filter set up from the attribute's type; its bounds travel as 32-bit floats.
t_pxm_result add_clip(void *attr, bool usescale, double scale, double min, double max, long usemin, long usemax,
                      bool get_side) {
    if (!attr) return PXM_ERR_GENERIC;
    auto *filter = static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_filter_clip")));
    if (!filter) return PXM_ERR_GENERIC;
    // clip_filter chooses its conversion by this type, so it is copied from the attribute; left at
    // the default "float64", a "long" attribute would get float atoms. The type is read once, when
    // the filter is made.
    pxm_attr_setsym(filter, gensym("type"), static_cast<t_symbol *>(pxm_object_method(attr, attr_syms().gettype)));
    // The cast rounds to the nearest float: 0.1 arrives as about 0.10000000149.
    pxm_attr_setfloat(filter, gensym("scale"), static_cast<float>(scale));
    pxm_attr_setfloat(filter, gensym("min"), static_cast<float>(min));
    pxm_attr_setfloat(filter, gensym("max"), static_cast<float>(max));
    // Both switches start at 1 in clip_new, so they are written even when 0; otherwise a bound the
    // caller turned off would still clamp.
    pxm_attr_setlong(filter, gensym("usemin"), static_cast<t_atom_long>(usemin));
    pxm_attr_setlong(filter, gensym("usemax"), static_cast<t_atom_long>(usemax));
    // usescale starts at 0, so it is written just when scaling is wanted.
    if (usescale) pxm_attr_setlong(filter, gensym("usescale"), 1);
    return install(attr, filter, get_side);
}

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

PXM_API t_pxm_result pxm_attr_addfilterset_proc(void *attr, t_method proc) { return add_proc(attr, proc, false); }

PXM_API t_pxm_result pxm_attr_addfilterget_proc(void *attr, t_method proc) { return add_proc(attr, proc, true); }

// With usescale false the 1.0 is stored in the filter but not applied.
PXM_API t_pxm_result pxm_attr_addfilterset_clip(void *attr, double min, double max, long usemin, long usemax) {
    return add_clip(attr, false, 1.0, min, max, usemin, usemax, false);
}

PXM_API t_pxm_result pxm_attr_addfilterget_clip(void *attr, double min, double max, long usemin, long usemax) {
    return add_clip(attr, false, 1.0, min, max, usemin, usemax, true);
}

PXM_API t_pxm_result pxm_attr_addfilterset_clip_scale(void *attr, double scale, double min, double max, long usemin,
                                                      long usemax) {
    return add_clip(attr, true, scale, min, max, usemin, usemax, false);
}

PXM_API t_pxm_result pxm_attr_addfilterget_clip_scale(void *attr, double scale, double min, double max, long usemin,
                                                      long usemax) {
    return add_clip(attr, true, scale, min, max, usemin, usemax, true);
}

// Installs on the set side alone: values are clamped on their way in, and reads return what was
// stored.
PXM_API t_pxm_result pxm_attr_addfilter_clip(void *attr, double min, double max, long usemin, long usemax) {
    return pxm_attr_addfilterset_clip(attr, min, max, usemin, usemax);
}

// The set side multiplies and clamps, and the get side multiplies by the inverse with both bounds
// off. On a float64 attribute with scale 4 and bounds 0..10, setting 2 stores 8 and reads back 2;
// setting 3 gives 12, is stored as 10 and reads back 2.5. The bounds therefore apply to the stored
// value, not to the one the user gives. If the second install fails, the set filter stays in
// place.
PXM_API t_pxm_result pxm_attr_addfilter_clip_scale(void *attr, double scale, double min, double max, long usemin,
                                                   long usemax) {
    const t_pxm_result r = pxm_attr_addfilterset_clip_scale(attr, scale, min, max, usemin, usemax);
    if (r != PXM_ERR_NONE) return r;
    return pxm_attr_addfilterget_clip_scale(attr, 1.0 / scale, 0.0, 0.0, 0, 0);
}

}  // extern "C"
