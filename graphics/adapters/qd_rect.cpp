// The rectangles and pixels of the pen-and-rectangle calls: no context is involved.
#include "rux_qd.h"

// Truncated toward zero; values past the 16-bit range are held to its ends.
static int16_t trunc16(double v) {
    // The negated test also catches NaN, which becomes 0. Both range tests come before the cast
    // because casting an out-of-range double is undefined; -0.9 gives 0 and 40000 gives 32767.
    if (!(v > -32768.0)) return v != v ? 0 : -32768;
    return v >= 32767.0 ? 32767 : static_cast<int16_t>(v);
}

void qd_SetRect(Rect *r, short left, short top, short right, short bottom) {
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
}

// Negative amounts grow the rectangle. Sums are cut to 16 bits, not held at the ends as in
// trunc16: 32760 moved by 10 becomes -32766.
void qd_InsetRect(Rect *r, short dh, short dv) {
    r->left = static_cast<int16_t>(r->left + dh);
    r->top = static_cast<int16_t>(r->top + dv);
    r->right = static_cast<int16_t>(r->right - dh);
    r->bottom = static_cast<int16_t>(r->bottom - dv);
}

void qd_OffsetRect(Rect *r, short dh, short dv) {
    r->left = static_cast<int16_t>(r->left + dh);
    r->top = static_cast<int16_t>(r->top + dv);
    r->right = static_cast<int16_t>(r->right + dh);
    r->bottom = static_cast<int16_t>(r->bottom + dv);
}

void qd_InsetTRect(t_rect *r, double dx, double dy) {
    r->x += dx;
    r->y += dy;
    // The size shrinks twice because the origin has already moved: x 10 and width 20 inset by 3
    // give 13 and 14, so the right edge goes from 30 to 27.
    r->width -= 2 * dx;
    r->height -= 2 * dy;
}

void qd_OffsetTRect(t_rect *r, double dx, double dy) {
    r->x += dx;
    r->y += dy;
}

long qd_EqualTRect(const t_rect *a, const t_rect *b) {
    return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}

// All four edges count as inside, so a point on a border shared by two rectangles is in both.
long qd_TPtInTRect(double x, double y, const t_rect *r) {
    return r->x <= x && x <= r->x + r->width && r->y <= y && y <= r->y + r->height;
}

void qd_TRectToRect(const t_rect *in, Rect *out) {
    out->left = trunc16(in->x);
    out->top = trunc16(in->y);
    // The edge is truncated from the full sum: x 0.6 and width 0.6 give left 0 and right 1, though
    // the width alone would truncate to 0.
    out->right = trunc16(in->x + in->width);
    out->bottom = trunc16(in->y + in->height);
}

void qd_RectToTRect(const Rect *in, t_rect *out) {
    *out = {double(in->left), double(in->top), double(in->right - in->left), double(in->bottom - in->top)};
}

void qd_TRectToRectZero(const t_rect *in, Rect *out) {
    out->left = out->top = 0;
    out->right = trunc16(in->width);
    out->bottom = trunc16(in->height);
}

void qd_SetCPixel(t_jsurface *s, long x, long y, const RGBColor *c) {
    t_jrgba j;
    qd_RGBColorToJRGBA(c, &j);
    // Coordinates are cut to 16 bits, so 65536 addresses column 0.
    jgraphics_image_surface_set_pixel(s, static_cast<int16_t>(x), static_cast<int16_t>(y), j);
}

void qd_GetCPixel(t_jsurface *s, long x, long y, RGBColor *c) {
    // Zeroed first so that the conversion below has defined input even if the read stores nothing.
    t_jrgba j{0, 0, 0, 0};
    jgraphics_image_surface_get_pixel(s, static_cast<int16_t>(x), static_cast<int16_t>(y), &j);
    qd_JRGBAToRGBColor(&j, c);
}
