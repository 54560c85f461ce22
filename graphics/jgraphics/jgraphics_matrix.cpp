// Matrix records and the user transform of a context. Every transform is the toolkit's, which
// holds single-precision floats, so combining, inverting and applying round to single precision.
#include <cmath>

#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

// Applies f to the record's transform and stores the result back.
template <typename F>
void update(t_jmatrix *x, F f) {
    // The record is read completely before it is written, so x can be both input and output. Its
    // values pass through floats, so even a neutral change rounds them to single precision.
    jgraphics_transform_to_matrix(f(jgraphics_matrix_to_transform(x)), x);
}

// Only a determinant of exactly zero counts; a nearly singular matrix is still inverted.
bool singular(const juce::AffineTransform &t) { return t.getDeterminant() == 0.0f; }

}  // namespace

// The toolkit takes the values row by row, while jgraphics_matrix_init takes them column by
// column, so the order here must not be copied from there. A point maps to xx * x + xy * y + x0
// and yx * x + yy * y + y0.
juce::AffineTransform jgraphics_matrix_to_transform(const t_jmatrix *m) {
    return juce::AffineTransform(static_cast<float>(m->xx), static_cast<float>(m->xy), static_cast<float>(m->x0),
                                 static_cast<float>(m->yx), static_cast<float>(m->yy), static_cast<float>(m->y0));
}

void jgraphics_transform_to_matrix(const juce::AffineTransform &t, t_jmatrix *m) {
    m->xx = t.mat00;
    m->xy = t.mat01;
    m->x0 = t.mat02;
    m->yx = t.mat10;
    m->yy = t.mat11;
    m->y0 = t.mat12;
}

namespace rux::graphics {

// Reduces a transform to one number for widths and dashes by measuring a step of length 1 along
// the diagonal. An even scale of 3 gives 3 and a pure rotation gives 1, while scaling x by 1 and y
// by 7 gives 5, the root of (1 + 49) / 2.
float scale_factor(const juce::AffineTransform &t) {
    if (t.isIdentity()) return 1.0f;
    float ox = 0, oy = 0, px = 0.70710677f, py = 0.70710677f;
    // Taking the mapped origin away below removes the translation, which must not affect a width.
    t.transformPoint(ox, oy);
    t.transformPoint(px, py);
    // The differences are taken in double so that they do not overflow on the way, but the result
    // can still become infinite as a float; the strokes test their thickness for that.
    return static_cast<float>(std::hypot(double{px} - ox, double{py} - oy));
}

}  // namespace rux::graphics

extern "C" {

// The arguments come column by column, yx before xy. The values are stored in full double
// precision and x is returned.
RUX_API t_jmatrix *jgraphics_matrix_init(t_jmatrix *x, double xx, double yx, double xy, double yy, double x0,
                                         double y0) {
    x->xx = xx;
    x->yx = yx;
    x->xy = xy;
    x->yy = yy;
    x->x0 = x0;
    x->y0 = y0;
    return x;
}

RUX_API void jgraphics_matrix_init_identity(t_jmatrix *x) { jgraphics_matrix_init(x, 1, 0, 0, 1, 0, 0); }

RUX_API void jgraphics_matrix_init_translate(t_jmatrix *x, double tx, double ty) {
    jgraphics_matrix_init(x, 1, 0, 0, 1, tx, ty);
}

RUX_API void jgraphics_matrix_init_scale(t_jmatrix *x, double sx, double sy) {
    jgraphics_matrix_init(x, sx, 0, 0, sy, 0, 0);
}

// The point (1, 0) maps to (cos, sin), so a quarter turn takes the positive x axis to the positive
// y axis.
RUX_API void jgraphics_matrix_init_rotate(t_jmatrix *x, double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    jgraphics_matrix_init(x, c, s, -s, c, 0, 0);
}

// The move is applied after what the matrix already does: on a scale of 2, translating by 10 takes
// x = 1 to 12. jgraphics_translate puts its move first and would give 22.
RUX_API void jgraphics_matrix_translate(t_jmatrix *x, double tx, double ty) {
    update(x, [&](const juce::AffineTransform &t) { return t.translated(static_cast<float>(tx), static_cast<float>(ty)); });
}

// The scale also comes last, so it multiplies the translation already in the matrix: an offset of
// 10 scaled by 2 becomes 20.
RUX_API void jgraphics_matrix_scale(t_jmatrix *x, double sx, double sy) {
    update(x, [&](const juce::AffineTransform &t) { return t.scaled(static_cast<float>(sx), static_cast<float>(sy)); });
}

// The turn is about the origin and comes last, so an existing translation is turned with the rest.
RUX_API void jgraphics_matrix_rotate(t_jmatrix *x, double radians) {
    update(x, [&](const juce::AffineTransform &t) { return t.rotated(static_cast<float>(radians)); });
}

// A singular matrix is left as it was, and the caller gets no sign of it.
RUX_API void jgraphics_matrix_invert(t_jmatrix *x) {
    const juce::AffineTransform t = jgraphics_matrix_to_transform(x);
    if (!singular(t)) jgraphics_transform_to_matrix(t.inverted(), x);
}

// The product applies a first and then b. Both are read before the result is written, so result
// may be the same record as either.
RUX_API void jgraphics_matrix_multiply(t_jmatrix *result, const t_jmatrix *a, const t_jmatrix *b) {
    jgraphics_transform_to_matrix(jgraphics_matrix_to_transform(a).followedBy(jgraphics_matrix_to_transform(b)),
                                  result);
}

RUX_API void jgraphics_matrix_transform_point(const t_jmatrix *matrix, double *x, double *y) {
    // Both coordinates are read before either is written, since each result depends on both.
    float px = static_cast<float>(*x), py = static_cast<float>(*y);
    jgraphics_matrix_to_transform(matrix).transformPoint(px, py);
    *x = px;
    *y = py;
}

RUX_API void jgraphics_translate(t_jgraphics *g, double tx, double ty) {
    t_jgraphics_state *st = g->state.get();
    const float x = static_cast<float>(tx), y = static_cast<float>(ty);
    // The new step goes in front of the existing transform, so the distances are in current user
    // units: under a scale of 2, a move of 10 shifts the canvas position by 20.
    st->user = juce::AffineTransform::translation(x, y).followedBy(st->user);
    // The inverse undoes the steps in reverse order, so the opposite move goes at its end. This
    // keeps the pair matched without inverting the whole transform.
    st->user_inverse = st->user_inverse.followedBy(juce::AffineTransform::translation(-x, -y));
}

RUX_API void jgraphics_scale(t_jgraphics *g, double sx, double sy) {
    t_jgraphics_state *st = g->state.get();
    st->user = juce::AffineTransform::scale(static_cast<float>(sx), static_cast<float>(sy)).followedBy(st->user);
    // Scaling by 4 adds a factor of 0.25 at the end of the inverse.
    st->user_inverse = st->user_inverse.followedBy(
        juce::AffineTransform::scale(static_cast<float>(1.0 / sx), static_cast<float>(1.0 / sy)));
}

RUX_API void jgraphics_rotate(t_jgraphics *g, double angle) {
    t_jgraphics_state *st = g->state.get();
    st->user = juce::AffineTransform::rotation(static_cast<float>(angle)).followedBy(st->user);
    st->user_inverse = st->user_inverse.followedBy(juce::AffineTransform::rotation(static_cast<float>(-angle)));
}

// The matrix is applied before the existing user transform, as in the calls above, but as it can
// be of any form the inverse is worked out anew from the combined transform.
RUX_API void jgraphics_transform(t_jgraphics *g, const t_jmatrix *matrix) {
    t_jgraphics_state *st = g->state.get();
    st->user = jgraphics_matrix_to_transform(matrix).followedBy(st->user);
    st->user_inverse = st->user.inverted();
}

// Replaces the user transform outright. The device transform stays, and points already in the path
// do not move, since they are held in canvas space.
RUX_API void jgraphics_set_matrix(t_jgraphics *g, const t_jmatrix *matrix) {
    t_jgraphics_state *st = g->state.get();
    st->user = jgraphics_matrix_to_transform(matrix);
    st->user_inverse = st->user.inverted();
}

RUX_API void jgraphics_get_matrix(t_jgraphics *g, t_jmatrix *matrix) {
    jgraphics_transform_to_matrix(g->state->user, matrix);
}

// Both directions are reset together; hit tests and extents go wrong if one is changed without the
// other.
RUX_API void jgraphics_identity_matrix(t_jgraphics *g) {
    g->state->user = juce::AffineTransform();
    g->state->user_inverse = juce::AffineTransform();
}

// Applies the user transform alone, so the result is in canvas units, before the state's device
// transform.
RUX_API void jgraphics_user_to_device(t_jgraphics *g, double *x, double *y) {
    float px = static_cast<float>(*x), py = static_cast<float>(*y);
    g->state->user.transformPoint(px, py);
    *x = px;
    *y = py;
}

// Takes canvas units back to user units through the stored inverse, so it relies on each change of
// the user transform having updated that too.
RUX_API void jgraphics_device_to_user(t_jgraphics *g, double *x, double *y) {
    float px = static_cast<float>(*x), py = static_cast<float>(*y);
    g->state->user_inverse.transformPoint(px, py);
    *x = px;
    *y = py;
}

}  // extern "C"
