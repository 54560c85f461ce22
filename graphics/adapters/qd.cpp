// The pen-and-rectangle drawing state: its class, how it is made, reset and copied, and its
// colours.
#include "graphics/adapters/qd.h"

#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_uiconvert.h"

namespace rux {

namespace {

// Keeps a pen position, pen size and two colours beside a graphics context that it borrows.
// Foreground setters, whatever form the colour comes in, end in one helper that both stores the
// colour and makes it the context's source, while background setters only store theirs. Colours
// are held as doubles and converted to and from 16-bit components at the edges.
t_class *g_qd = nullptr;

void *qd_construct() { return qd_new(nullptr); }

uint16_t to16(double d) {
    // Colours outside 0..1 (or not numbers) have no 16-bit form: they are held to its ends.
    const double v = d * 65535.0 + 0.5;
    // Adding a half before truncating rounds to nearest: 0.5 gives 32768. The range tests come
    // before the cast because converting an out-of-range double is undefined; a NaN fails both
    // tests and gives 0.
    return static_cast<uint16_t>(v >= 65535.0 ? 65535 : (v > 0 ? static_cast<int32_t>(v) : 0));
}

void set_fore(t_qd *x, const t_jrgba &c) {
    x->forecolor = c;
    jgraphics_set_source_rgba(x->context, c.red, c.green, c.blue, c.alpha);
}

}  // namespace

void qd_initclass() {
    if (g_qd) return;
    // No free method: the object holds nothing of its own.
    t_class *c = class_new("qd", reinterpret_cast<t_method>(qd_construct), nullptr, sizeof(t_qd), nullptr, 0);
    // On failure the global stays null, so the next call tries again.
    if (!c) return;
    class_register(gensym("nobox"), c);
    g_qd = c;
}

}  // namespace rux

using rux::t_qd;

static t_qd *qd_of(void *x) { return static_cast<t_qd *>(x); }

void *qd_new(t_jgraphics *g) {
    rux::qd_initclass();
    auto *x = static_cast<t_qd *>(object_alloc(rux::g_qd));
    if (x) qd_initialize(x, g);
    return x;
}

// Sets the foreground field directly, so the context's own source colour is left as it was until a
// foreground setter runs.
void qd_initialize(void *qd, t_jgraphics *g) {
    t_qd *x = qd_of(qd);
    if (!x) return;
    x->penx = x->peny = 0;
    x->context = g;
    x->forecolor = {0, 0, 0, 1};
    x->backcolor = {0, 0, 0, 1};
    x->penwidth = x->penheight = 1;
    x->openshape = 0;
    x->reserved1[0] = x->reserved1[1] = 0;
    x->reservedword = 0;
    x->reserved2[0] = x->reserved2[1] = x->reserved2[2] = 0;
    for (double &r : x->reserved3) r = 0;
}

// The context is not copied: the destination goes on drawing where it did, and its context's
// source colour doesn't change with the copied foreground.
void qd_copystate(void *dst, const void *src) {
    t_qd *d = qd_of(dst);
    const t_qd *s = static_cast<const t_qd *>(src);
    if (!d || !s) return;
    d->penx = s->penx;
    d->peny = s->peny;
    d->forecolor = s->forecolor;
    d->backcolor = s->backcolor;
    d->penwidth = s->penwidth;
    d->penheight = s->penheight;
    d->openshape = s->openshape;
    for (int i = 0; i < 2; ++i) d->reserved1[i] = s->reserved1[i];
    for (int i = 0; i < 3; ++i) d->reserved2[i] = s->reserved2[i];
    for (int i = 0; i < 4; ++i) d->reserved3[i] = s->reserved3[i];
}

void qd_PenNormal(void *qd) { qd_PenSize(qd, 1, 1); }

void qd_PenSize(void *qd, double width, double height) {
    qd_of(qd)->penwidth = width;
    qd_of(qd)->penheight = height;
}

// Either pointer may be null when only one coordinate is wanted.
void qd_GetPenLoc(void *qd, double *x, double *y) {
    if (x) *x = qd_of(qd)->penx;
    if (y) *y = qd_of(qd)->peny;
}

void qd_SetForeJColor(void *qd, const t_jrgba *c) { rux::set_fore(qd_of(qd), *c); }
void qd_SetBackJColor(void *qd, const t_jrgba *c) { qd_of(qd)->backcolor = *c; }
void qd_GetForeJColor(void *qd, t_jrgba *c) { *c = qd_of(qd)->forecolor; }
void qd_GetBackJColor(void *qd, t_jrgba *c) { *c = qd_of(qd)->backcolor; }

// Alpha has no place in the 16-bit form and is dropped.
void qd_JRGBAToRGBColor(const t_jrgba *in, RGBColor *out) {
    out->red = rux::to16(in->red);
    out->green = rux::to16(in->green);
    out->blue = rux::to16(in->blue);
}

// Always opaque. Dividing by 65535 maps the full component to exactly 1.0, and converting back
// gives the same 16-bit value.
void qd_RGBColorToJRGBA(const RGBColor *in, t_jrgba *out) {
    *out = {in->red / 65535.0, in->green / 65535.0, in->blue / 65535.0, 1.0};
}

void qd_RGBForeColor(void *qd, const RGBColor *c) {
    t_jrgba j;
    qd_RGBColorToJRGBA(c, &j);
    rux::set_fore(qd_of(qd), j);
}

// Converts straight into the stored field, as no context call is needed for the background.
void qd_RGBBackColor(void *qd, const RGBColor *c) { qd_RGBColorToJRGBA(c, &qd_of(qd)->backcolor); }
void qd_GetForeColor(void *qd, RGBColor *c) { qd_JRGBAToRGBColor(&qd_of(qd)->forecolor, c); }
void qd_GetBackColor(void *qd, RGBColor *c) { qd_JRGBAToRGBColor(&qd_of(qd)->backcolor, c); }

// The index is narrowed to a short before the lookup, so it should fit in one.
void qd_BoxcolorIndexForeColor(void *qd, long index) {
    t_jrgba c;
    set_jrgba_from_boxcolor_index(static_cast<short>(index), &c);
    rux::set_fore(qd_of(qd), c);
}

// Looks the index up in the palette, not among the box colours used above, so the same number may
// name a different colour.
void qd_IndexForeColor(void *qd, long index) {
    t_jrgba c;
    set_jrgba_from_palette_index(static_cast<short>(index), &c);
    rux::set_fore(qd_of(qd), c);
}

void qd_IndexBackColor(void *qd, long index) {
    set_jrgba_from_palette_index(static_cast<short>(index), &qd_of(qd)->backcolor);
}

void qd_Black(void *qd) { rux::set_fore(qd_of(qd), {0, 0, 0, 1}); }
void qd_White(void *qd) { rux::set_fore(qd_of(qd), {1, 1, 1, 1}); }
