// The display settings of a data view: the setters that tell the views, the flags that take
// effect at the next paint, and the service that sizes a client's box to its container.
#include "graphics/dataview/jdataview.h"

#include "rux_atom.h"
#include "rux_attr.h"

using namespace rux;

namespace {

// The message carries no value, so a view has to read it from the data view. Setters therefore
// store the field before calling this.
void tell(t_object *dv, t_symbol *s) { jdataview_notify(dataview_of(dv), s, nullptr); }

// Row colours and the selection colour share one message, which does not say which of them
// changed. A null colour leaves the old one and tells nobody.
void set_colour(t_object *dv, t_jrgba *dest, const t_jrgba *c) {
    if (!dv || !c) return;
    *dest = *c;
    tell(dv, DV_SYM("rowcolorchanged"));
}

}  // namespace

extern "C" {

RUX_API void jdataview_setheight(t_object *dv, long height) {
    if (!dv) return;
    dataview_of(dv)->rowheight = static_cast<double>(height);
    tell(dv, DV_SYM("rowheightchanged"));
}

// Only stores the height; unlike jdataview_setheight it sends the views nothing.
RUX_API void jdataview_setcolumnheaderheight(t_object *dv, double height) {
    if (dv) dataview_of(dv)->headerheight = height;
}

RUX_API void jdataview_setrowcolor1(t_object *dv, t_jrgba *c) {
    // The null test comes before the call because the field's address is formed from dv here; the
    // test inside set_colour would come too late.
    if (dv) set_colour(dv, &dataview_of(dv)->rowcolor1, c);
}

RUX_API void jdataview_setrowcolor2(t_object *dv, t_jrgba *c) {
    if (dv) set_colour(dv, &dataview_of(dv)->rowcolor2, c);
}

RUX_API void jdataview_setselectcolor(t_object *dv, t_jrgba *c) {
    if (dv) set_colour(dv, &dataview_of(dv)->selectcolor, c);
}

RUX_API void jdataview_setbordercolor(t_object *dv, t_jrgba *c) {
    if (!dv || !c) return;
    dataview_of(dv)->bordercolor = *c;
    // The initial colour is all zeros, so the flag is what tells a colour set to that same value
    // from one never set.
    dataview_of(dv)->bordercolorset = 1;
    tell(dv, DV_SYM("borderchanged"));
}

RUX_API void jdataview_setborderthickness(t_object *dv, long thickness) {
    if (!dv) return;
    dataview_of(dv)->borderthickness = static_cast<int32_t>(thickness);
    tell(dv, DV_SYM("borderchanged"));
}

RUX_API void jdataview_setkeyfocusable(t_object *dv, long focusable) {
    if (!dv) return;
    dataview_of(dv)->keyfocusable = focusable != 0;
    tell(dv, DV_SYM("keyfocuschanged"));
}

RUX_API void jdataview_setfontname(t_object *dv, t_symbol *name) {
    if (!dv || !name) return;
    dataview_of(dv)->fontname = name;
    tell(dv, DV_SYM("fontnamechanged"));
}

RUX_API void jdataview_setfontsize(t_object *dv, double size) {
    if (!dv) return;
    dataview_of(dv)->fontsize = size;
    tell(dv, DV_SYM("fontsizechanged"));
}

RUX_API t_symbol *jdataview_getfontname(t_object *dv) { return dv ? dataview_of(dv)->fontname : nullptr; }

RUX_API double jdataview_getfontsize(t_object *dv) { return dv ? dataview_of(dv)->fontsize : 0; }

// Defines a setter that stores 0 or 1 and sends no notification. The comparison matters because
// the fields are single chars: 256 stored directly would be cut to 0, while the comparison gives
// 1.
#define RUX_DATAVIEW_FLAG(fn, field) \
    RUX_API void fn(t_object *dv, long way) { \
        if (dv) dataview_of(dv)->field = way != 0; \
    }

RUX_DATAVIEW_FLAG(jdataview_setautosizeright, autosizeright)
RUX_DATAVIEW_FLAG(jdataview_setautosizebottom, autosizebottom)
RUX_DATAVIEW_FLAG(jdataview_setautosizerightcolumn, autosizerightcolumn)
RUX_DATAVIEW_FLAG(jdataview_setusegradient, usegradient)
RUX_DATAVIEW_FLAG(jdataview_setdrawgrid, drawgrid)
RUX_DATAVIEW_FLAG(jdataview_setdragenabled, dragenabled)
RUX_DATAVIEW_FLAG(jdataview_setcustomselectcolor, customselectcolor)
RUX_DATAVIEW_FLAG(jdataview_setusesystemfont, usesystemfont)
RUX_DATAVIEW_FLAG(jdataview_setusecharheightfont, usecharheightfont)

#undef RUX_DATAVIEW_FLAG

RUX_API void jdataview_setcolumnheadercluemsg(t_object *dv, t_symbol *msg) {
    if (dv) dataview_of(dv)->columnheadercluemsg = msg;
}

// Stretches the box from its fixed top left corner to the container's right or bottom edge. With a
// box at 10, 20 sized 200 by 100 in a container 500 by 400, autosizeright alone gives 490 by 100.
// The data view argument is not used, and the answer is 1 in every case.
RUX_API long jdataview_containersizechange(t_object *dv, t_object *box, double containerwidth,
                                           double containerheight, double *width, double *height,
                                           long autosizeright, long autosizebottom) {
    // Without a box the corner counts as 0, 0, so a stretched side equals the container's.
    double r[4] = {0, 0, 0, 0};
    if (box) object_attr_getdouble_array(box, gensym("patching_rect"), 4, r);
    double w = r[2];
    double h = r[3];
    if (autosizeright) {
        w = containerwidth - r[0];
        // Written only for a side that is stretched; otherwise the caller's variable keeps its
        // value.
        if (width) *width = w;
    }
    if (autosizebottom) {
        h = containerheight - r[1];
        if (height) *height = h;
    }
    // Both sides are written together, so a side that is not stretched gets back the size just
    // read.
    if (box) {
        const double size[2] = {w, h};
        object_attr_setdouble_array(box, gensym("patching_size"), 2, size);
    }
    return 1;
}

}  // extern "C"
