// The coordinate queries of a sketch and its pixel messages.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "objects/sketch/sketch.h"

namespace rux::sketch {

namespace {

// Converts between world and window coordinates of a sketch and reads, writes and copies its
// pixels. Callers count rows from the top and in the sketch's own size, while GL counts from the
// bottom and the target is doubled under antialiasing, so the functions flip and scale between the
// two. Projection and depth queries ask the GL context inside with_context. Pixel messages use the
// bitmap: they call sketch_sync_bitmap before touching it, and after a successful write
// sketch_bitmap_written.
struct Transform {
    GLint viewport[4] = {0, 0, 0, 0};
    GLdouble modelview[16], projection[16];
};

// Reads whichever context is current, so it has to be called inside with_context.
Transform read_transform() {
    Transform t;
    glGetIntegerv(GL_VIEWPORT, t.viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, t.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, t.projection);
    return t;
}

}  // namespace

// Returns 0 with window x, y and depth in out, or -1 with zeros when there is no context or
// gluProject fails.
long sketch_project(t_sketch *x, const double world[3], double out[3]) {
    long result = -1;
    with_context(x, [&] {
        const Transform t = read_transform();
        GLdouble wx = 0, wy = 0, wz = 0;
        if (x->context &&
            gluProject(world[0], world[1], world[2], t.modelview, t.projection, t.viewport, &wx, &wy, &wz) == GL_TRUE) {
            const double vh = t.viewport[3];
            if (sketch_fsaa(x)) {
                // Scales back from the doubled target. In a viewport 64 high, wx 101 gives
                // trunc(50.75) = 50 and wy 20 gives 0.5 * trunc(44.5) = 22. The halving of y comes
                // after the truncation, so y can end in a half while x is whole.
                out[0] = std::trunc((wx + 0.5) * 0.5);
                out[1] = 0.5 * std::trunc(vh - wy + 0.5);
            } else {
                out[0] = wx;
                out[1] = vh - wy;
            }
            out[2] = wz;
            result = 0;
        }
    });
    if (result != 0) out[0] = out[1] = out[2] = 0;
    return result;
}

long sketch_unproject(t_sketch *x, const double window[3], double out[3]) {
    long result = -1;
    with_context(x, [&] {
        const Transform t = read_transform();
        const double vh = t.viewport[3];
        const bool doubled = sketch_fsaa(x);
        const double wx = doubled ? 2 * window[0] : window[0];
        // Undoes the scaling and the flip of sketch_project: with a doubled viewport 64 high, y 22
        // becomes 64 - 44 = 20. The rounding done there is not recovered.
        const double wy = vh - (doubled ? 2 * window[1] : window[1]);
        GLdouble ox = 0, oy = 0, oz = 0;
        if (x->context && gluUnProject(wx, wy, window[2], t.modelview, t.projection, t.viewport, &ox, &oy, &oz) == GL_TRUE) {
            out[0] = ox;
            out[1] = oy;
            out[2] = oz;
            result = 0;
        }
    });
    if (result != 0) out[0] = out[1] = out[2] = 0;
    return result;
}

namespace {

void *as_result(long r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

void *sketch_worldtoscreen(t_sketch *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    const double world[3] = {float_arg(ac, av, 0), float_arg(ac, av, 1), float_arg(ac, av, 2)};
    double out[3];
    const long r = sketch_project(x, world, out);
    answer_floats(rv, out, 3);
    return as_result(r);
}

void *sketch_screentoworld(t_sketch *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    const double origin[3] = {0, 0, 0};
    double o[3];
    // Missing coordinates fall back to where the world origin lands on screen. With just x and y
    // given, the point is taken at the origin's depth.
    sketch_project(x, origin, o);
    const double window[3] = {float_arg(ac, av, 0, o[0]), float_arg(ac, av, 1, o[1]), float_arg(ac, av, 2, o[2])};
    double out[3];
    const long r = sketch_unproject(x, window, out);
    answer_floats(rv, out, 3);
    return as_result(r);
}

void *sketch_depthatpixel(t_sketch *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    double px = float_arg(ac, av, 0), py = float_arg(ac, av, 1);
    GLfloat depth = 0;
    with_context(x, [&] {
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        if (sketch_fsaa(x)) {
            px *= 2;
            py *= 2;
        }
        py = viewport[3] - py;
        // Checked after the doubling and before the casts, since a NaN or a value too large for
        // GLint has no defined conversion. A rejected position or a missing context leaves the
        // depth at 0, and the message still returns 0.
        if (!x->context || !std::isfinite(px) || !std::isfinite(py) || std::fabs(px) > 1e9 || std::fabs(py) > 1e9) return;
        glReadPixels(static_cast<GLint>(px), static_cast<GLint>(py), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    });
    atom_setfloat(rv, depth);
    return as_result(0);
}

void *sketch_getpixel(t_sketch *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    const long px = long_arg(ac, av, 0), py = long_arg(ac, av, 1);
    sketch_sync_bitmap(x);
    float c[4] = {0, 0, 0, 1};
    double out[4];
    if (sketch_fsaa(x)) {
        double sum[4] = {0, 0, 0, 0};
        bool inside = true;
        // Averages the four target pixels behind one sketch pixel: (3, 5) reads columns 6 and 7 of
        // rows 10 and 11.
        for (const long dy : {0L, 1L})
            for (const long dx : {0L, 1L}) {
                float p[4] = {0, 0, 0, 0};
                if (sketch_dib_read_pixel(x->offscreen, 2 * px + dx, 2 * py + dy, p) != 0) inside = false;
                for (int k = 0; k < 4; ++k) sum[k] += p[k];
            }
        // One failed read discards the whole average and answers opaque black.
        for (int k = 0; k < 4; ++k) out[k] = inside ? sum[k] / 4 : c[k];
    } else {
        sketch_dib_read_pixel(x->offscreen, px, py, c);
        for (int k = 0; k < 4; ++k) out[k] = c[k];
    }
    answer_floats(rv, out, 4);
    return as_result(0);
}

void sketch_setpixel(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    const long px = long_arg(ac, av, 0), py = long_arg(ac, av, 1);
    const float c[4] = {static_cast<float>(float_arg(ac, av, 2)), static_cast<float>(float_arg(ac, av, 3)),
                        static_cast<float>(float_arg(ac, av, 4)), static_cast<float>(float_arg(ac, av, 5, 1))};
    const long n = sketch_fsaa(x) ? 2 : 1;
    // Tested against the sketch's own size, before the scaling by n.
    if (px < 0 || py < 0 || px >= x->width || py >= x->height) return;
    sketch_sync_bitmap(x);
    bool wrote = false;
    // Fills the whole n by n block, so that getpixel's average gives the written colour back.
    for (long dy = 0; dy < n; ++dy)
        for (long dx = 0; dx < n; ++dx) wrote |= sketch_dib_write_pixel(x->offscreen, n * px + dx, n * py + dy, c) == 0;
    if (wrote) sketch_bitmap_written(x);
}

void sketch_copypixels(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    t_sketch *from_sketch = nullptr;
    t_sketch_image *from_image = nullptr;
    HBITMAP src = source_bitmap(obj_arg(ac, av, 0), &from_sketch, &from_image);
    if (!src && !from_sketch && !from_image) return;
    long v[6];
    for (long i = 0; i < 6; ++i) v[i] = long_arg(ac, av, i + 1);
    GLint blending = 0;
    GLfloat colour[4] = {0, 0, 0, 1};
    // Blending follows the sketch's current GL state, and the alpha of the current colour becomes
    // the blend factor.
    with_context(x, [&] {
        glGetIntegerv(GL_BLEND, &blending);
        glGetFloatv(GL_CURRENT_COLOR, colour);
    });
    const bool here = sketch_fsaa(x);
    long flags = 0;
    if (from_sketch) {
        const bool there = sketch_fsaa(from_sketch);
        // When only one side is doubled, a flag tells the blit which. When both are, the positions
        // and sizes are doubled instead and pixels match one to one: a width of 10 copies 20
        // target pixels. When neither is, nothing changes.
        if (there != here) flags |= there ? kBlitSourceDouble : kBlitDestDouble;
        else if (there)
            for (long &value : v) value *= 2;
        if (blending) flags |= kBlitBlend | kBlitConstantAlpha;
    } else {
        // An image is not doubled, so only this sketch's own state matters.
        if (here) flags |= kBlitDestDouble;
        if (blending) flags |= kBlitBlend;
    }
    // Pending GL drawing has to reach the bitmap first, so the copy lands on top of it.
    sketch_sync_bitmap(x);
    if (sketch_dib_blit(src, x->offscreen, flags, v[0], v[1], v[4], v[5], v[2], v[3], v[4], v[5], colour[3]) == 0)
        sketch_bitmap_written(x);
}

}  // namespace

// The A_GIMMEBACK handlers have an extra atom, rv, for their answer, so the type given here must
// match each function's signature.
void sketch_query_setup(t_class *c) {
    class_addmethod(c, m(sketch_worldtoscreen), "worldtoscreen", A_GIMMEBACK, 0);
    class_addmethod(c, m(sketch_screentoworld), "screentoworld", A_GIMMEBACK, 0);
    class_addmethod(c, m(sketch_depthatpixel), "depthatpixel", A_GIMMEBACK, 0);
    class_addmethod(c, m(sketch_getpixel), "getpixel", A_GIMMEBACK, 0);
    class_addmethod(c, m(sketch_setpixel), "setpixel", A_GIMME, 0);
    class_addmethod(c, m(sketch_copypixels), "copypixels", A_GIMME, 0);
}

}  // namespace rux::sketch
