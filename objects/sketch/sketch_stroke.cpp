// Strokes of a sketch: built point by point between "beginstroke" and "endstroke", each value
// dimension a B-spline, and drawn when they end: a coloured line strip ("sketch_stroke_line") or
// a ribbon of varying width and colour with an optional outline ("sketch_stroke_basic2d").
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "objects/sketch/sketch.h"
#include "objects/sketch/sketch_spline.h"
#include "objects/sketch/sketch_stroke.h"
#include "rux_oldclass.h"

namespace rux::sketch {

namespace {

// Collects a stroke between its begin and end messages and draws it when it ends. The sketch keeps
// at most one stroke object in x->stroke; s_forward relays points and parameters to it, and
// end_stroke prepares GL, sends it "endstroke" and frees it. Inside the stroke, parameters change
// a template of current values and each point stores a copy of that template in the spline. The
// end handlers evaluate the spline and draw the samples as a line or a ribbon. The two class
// pointers, set by sketch_stroke_initclasses, tell the kinds apart.
t_class *g_line = nullptr;
t_class *g_basic2d = nullptr;

// Dimensions of the two kinds.
enum LineDim { kLineX = 0, kLineY, kLineZ, kLineRed, kLineDims = 7 };
// A colour takes four consecutive dimensions, alpha last: 2 to 5 for the fill and 6 to 9 for the
// outline. The default and order tables in basic2d_new follow this numbering.
enum Basic2dDim { kBasicX = 0, kBasicY, kBasicRed, kBasicOutRed = 6, kBasicScale = 10, kBasicTexture, kBasicDims = 13 };

bool is_basic2d(const t_sketch_stroke *x) { return object_class(const_cast<t_sketch_stroke *>(x)) == g_basic2d; }
long colour_dim(const t_sketch_stroke *x) { return is_basic2d(x) ? long(kBasicRed) : long(kLineRed); }

void *stroke_new(t_class *c, long dims, const double *defaults, const int32_t *orders, int32_t flags) {
    auto *x = static_cast<t_sketch_stroke *>(object_alloc(c));
    if (!x) return nullptr;
    // Bit 0 marks a closed stroke, bit 1 an outline and bit 2 an outline colour of its own.
    x->flags = flags;
    x->segments = 20;
    SketchSplinePtr spline = sketch_spline_new(dims);
    auto *tmpl = new (std::nothrow) std::vector<double>();
    if (!spline || !tmpl) {
        // The template is a raw pointer and has to be deleted by hand on each early exit; the
        // spline frees itself until release passes it to the stroke.
        delete tmpl;
        freeobject(x);
        return nullptr;
    }
    try {
        tmpl->assign(defaults, defaults + dims);
    } catch (const std::bad_alloc &) {
        delete tmpl;
        freeobject(x);
        return nullptr;
    }
    // The vector already has dims elements, so this assignment reuses its storage and can stand
    // outside the try block.
    spline->order.assign(orders, orders + dims);
    x->spline = spline.release();
    x->tmpl = tmpl;
    return x;
}

void *line_new(t_symbol *, long, t_atom *) {
    // Opaque black at the origin: the last value is alpha. Only x, y and z start out interpolated;
    // the colour is constant until a parameter changes it after a point.
    static const double defaults[kLineDims] = {0, 0, 0, 0, 0, 0, 1};
    static const int32_t orders[kLineDims] = {3, 3, 3, -1, -1, -1, -1};
    return stroke_new(g_line, kLineDims, defaults, orders, 0);
}

void *basic2d_new(t_symbol *, long, t_atom *) {
    // Opaque black fill and outline with a width of 0.001. The stroke starts with flag 2, so the
    // outline is on until it is switched off.
    static const double defaults[kBasicDims] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0.001, 0, 0};
    static const int32_t orders[kBasicDims] = {3, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    return stroke_new(g_basic2d, kBasicDims, defaults, orders, 2);
}

void sketch_stroke_free(t_sketch_stroke *x) {
    sketch_spline_free(x->spline);
    delete x->tmpl;
    x->spline = nullptr;
    x->tmpl = nullptr;
}

void stroke_point(t_sketch_stroke *x, t_symbol *, long ac, t_atom *av) {
    const long n = is_basic2d(x) ? 2 : 3;
    std::vector<double> &t = *x->tmpl;
    for (long k = 0; k < n; ++k)
        if (has_arg(ac, k)) t[static_cast<size_t>(k)] = static_cast<float>(atom_getfloat(av + k));
    try {
        x->spline->points.push_back(sketch_spline_point_new(x->spline->dimcount, x->tmpl));
    } catch (const std::bad_alloc &) {
        return;
    }
    // Counts stored points only, so a failed allocation does not make interpolate_from_now believe
    // a point exists.
    ++x->count;
}

// Makes dimensions [first, first + n) interpolated like dimension 0 once points exist.
void interpolate_from_now(t_sketch_stroke *x, long first, long n) {
    // Before the first point a constant is enough, since the evaluator takes a constant from the
    // first point. After it, the earlier points already hold the old value, and only interpolation
    // makes the new one visible.
    if (x->count < 1) return;
    for (long k = first; k < first + n; ++k) x->spline->order[static_cast<size_t>(k)] = x->spline->order[0];
}

void stroke_param(t_sketch_stroke *x, t_symbol *, long ac, t_atom *av) {
    const Symbols &s = syms();
    t_symbol *name = sym_arg(ac, av, 0);
    const bool has_value = ac >= 2;
    std::vector<double> &t = *x->tmpl;
    const bool basic = is_basic2d(x);
    if (name == s.segments || name == s.slices) {
        if (has_value) x->segments = static_cast<int32_t>(atom_getlong(av + 1));
        if (x->segments < 1) x->segments = 1;
    } else if (name == s.order) {
        long k = has_value ? atom_getlong(av + 1) : x->spline->order[0];
        // The upper limit fits the 65-entry buffer of sketch_spline_deboor. The lower one keeps a
        // position from falling to order 0, which would collapse it to a constant.
        k = std::clamp(k, 1L, 64L);
        // Constant dimensions are left alone; if they become interpolated later, they take over
        // the order of dimension 0.
        for (int32_t &o : x->spline->order)
            if (o > 0) o = static_cast<int32_t>(k);
    } else if (name == s.color) {
        const long first = colour_dim(x);
        // Stops at the first missing component: two values change red and green and keep blue and
        // alpha.
        for (long k = 0; k < 4 && has_arg(ac, k + 1); ++k) {
            t[static_cast<size_t>(first + k)] = atom_getfloat(av + k + 1);
            // The outline colour follows the fill until "outcolor" sets flag 4.
            if (basic && !(x->flags & 4)) t[static_cast<size_t>(kBasicOutRed + k)] = atom_getfloat(av + k + 1);
        }
        if (has_value) interpolate_from_now(x, first, 4);
    } else if (name == s.alpha) {
        if (!has_value) return;
        t[static_cast<size_t>(colour_dim(x) + 3)] = atom_getfloat(av + 1);
        // All four components switch together, because the drawing code looks at the order of red
        // alone to decide whether a colour varies.
        interpolate_from_now(x, colour_dim(x), 4);
    } else if (!basic) {
        // The parameters below exist only for the ribbon; a line stroke ignores them.
        return;
    } else if (name == s.outcolor) {
        // Set even without values, so the ribbon then takes its outline from the outline
        // dimensions as they stand.
        x->flags |= 4;
        for (long k = 0; k < 4 && has_arg(ac, k + 1); ++k) t[static_cast<size_t>(kBasicOutRed + k)] = atom_getfloat(av + k + 1);
        if (has_value) interpolate_from_now(x, kBasicOutRed, 4);
    } else if (name == s.scale) {
        if (!has_value) return;
        t[kBasicScale] = atom_getfloat(av + 1);
        interpolate_from_now(x, kBasicScale, 1);
    } else if (name == s.texture) {
        if (!has_value) return;
        t[kBasicTexture] = atom_getfloat(av + 1);
        interpolate_from_now(x, kBasicTexture, 1);
    } else if (name == s.closed) {
        // The stroke's flag drops the end lines of the ribbon, the spline's flag changes its
        // controls and knots; both have to be set. No value is read, and no parameter clears them.
        x->flags |= 1;
        x->spline->flags |= 1;
    } else if (name == s.outline) {
        if (!has_value) return;
        if (atom_getfloat(av + 1) != 0) x->flags |= 2;
        else x->flags &= ~2;
    }
}

// Sample i of a dimension (its only sample when it is constant).
double sample(const t_sketch_spline_samples &r, long dim, long i) {
    const auto &v = r.samples[static_cast<size_t>(dim)];
    if (v.empty()) return 0;
    // Clamps the upper end only, so i must not be negative. A constant dimension has one sample:
    // index 40 becomes min(40, 0) = 0.
    return v[static_cast<size_t>(std::min<long>(i, static_cast<long>(v.size()) - 1))];
}

void colour_at(const t_sketch_spline_samples &r, long first, long i) {
    glColor4f(static_cast<GLfloat>(sample(r, first, i)), static_cast<GLfloat>(sample(r, first + 1, i)),
              static_cast<GLfloat>(sample(r, first + 2, i)), static_cast<GLfloat>(sample(r, first + 3, i)));
}

// Hands GL one primitive through vertex arrays: a single call instead of one per vertex. The
// arrays hold `size` coordinates, and optionally four colour values and two texture coordinates,
// per vertex. The caller's client arrays are kept, and the current colour and texture coordinate
// are left at the last vertex's, as drawing vertex by vertex leaves them.
void draw_arrays(GLenum mode, GLint size, const std::vector<GLfloat> &coords, const std::vector<GLfloat> *colours,
                 const std::vector<GLfloat> *texcoords) {
    const GLsizei count = static_cast<GLsizei>(coords.size() / static_cast<size_t>(size));
    // Also protects the count - 1 below from going negative.
    if (count == 0) return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // An array the caller left enabled would otherwise be read for count vertices from the
    // caller's own pointer.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_INDEX_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(size, GL_FLOAT, 0, coords.data());
    if (colours) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, colours->data());
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
    }
    if (texcoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, texcoords->data());
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // GL reads the vectors during this call, so they need to live only until it returns.
    glDrawArrays(mode, 0, count);
    glPopClientAttrib();
    // GL leaves the current colour undefined after drawing from a colour array, so it is set
    // explicitly, once the caller's arrays are restored.
    if (colours) glColor4fv(colours->data() + 4 * static_cast<size_t>(count - 1));
    if (texcoords) glTexCoord2fv(texcoords->data() + 2 * static_cast<size_t>(count - 1));
}

void line_end(t_sketch_stroke *x, t_symbol *, long, t_atom *) {
    auto r = sketch_spline_evaluate(*x->spline, x->segments);
    if (!r) return;
    const long count = static_cast<long>(r->samples[kLineX].size());
    // A curve needs two samples; a single point (or only empty spans) draws nothing.
    if (count < 2) return;
    const bool interpolated = x->spline->order[kLineRed] > 0;
    // Without a colour array this one colour applies to the whole strip.
    colour_at(*r, kLineRed, 0);
    try {
        std::vector<GLfloat> coords(3 * static_cast<size_t>(count)), colours;
        for (long i = 0; i < count; ++i)
            for (long d = 0; d < 3; ++d)
                coords[static_cast<size_t>(3 * i + d)] = static_cast<GLfloat>(sample(*r, kLineX + d, i));
        if (interpolated) {
            colours.resize(4 * static_cast<size_t>(count));
            for (long i = 0; i < count; ++i)
                for (long d = 0; d < 4; ++d)
                    colours[static_cast<size_t>(4 * i + d)] = static_cast<GLfloat>(sample(*r, kLineRed + d, i));
        }
        // If building the vectors runs out of memory, control never gets here and the line is not
        // drawn.
        draw_arrays(GL_LINE_STRIP, 3, coords, interpolated ? &colours : nullptr, nullptr);
    } catch (const std::bad_alloc &) {
    }
}

void basic2d_end(t_sketch_stroke *x, t_symbol *, long, t_atom *) {
    auto r = sketch_spline_evaluate(*x->spline, x->segments);
    if (!r) return;
    const long count = static_cast<long>(r->samples[kBasicX].size());
    if (count < 2) return;
    const auto &order = x->spline->order;
    const bool scale_interp = order[kBasicScale] > 0, fill_interp = order[kBasicRed] > 0;
    const bool outline = (x->flags & 2) != 0, outcolour_set = (x->flags & 4) != 0, closed = (x->flags & 1) != 0;
    // Without a colour of its own the outline reads the fill dimensions, including whether they
    // vary.
    const long out_first = outcolour_set ? kBasicOutRed : kBasicRed;
    const bool out_interp = order[static_cast<size_t>(out_first)] > 0;

    std::vector<double> px(static_cast<size_t>(count)), py(static_cast<size_t>(count)), a(static_cast<size_t>(count)),
        b(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) {
        px[static_cast<size_t>(i)] = sample(*r, kBasicX, i);
        py[static_cast<size_t>(i)] = sample(*r, kBasicY, i);
    }
    // Direction of the latest segment with a length. Samples that coincide, as can happen where
    // two spans meet, keep the previous direction instead of dividing by zero; (1, 0) serves until
    // a real segment appears.
    double ux = 1, uy = 0;
    for (long i = 0; i + 1 < count; ++i) {
        const double dx = px[static_cast<size_t>(i + 1)] - px[static_cast<size_t>(i)],
                     dy = py[static_cast<size_t>(i + 1)] - py[static_cast<size_t>(i)];
        const double len = std::sqrt(dx * dx + dy * dy);
        if (len != 0) {
            ux = dx / len;
            uy = dy / len;
        }
        // The scale is the full width, and the offset is perpendicular to the direction. Heading
        // along +x with scale 2 gives a = 0 and b = 1, so side 1 lies at y - 1 and side -1 at y +
        // 1.
        const double hw = 0.5 * sample(*r, kBasicScale, scale_interp ? i : 0);
        a[static_cast<size_t>(i)] = hw * uy;
        b[static_cast<size_t>(i)] = hw * ux;
    }
    {
        double ratio = 1;
        if (scale_interp) {
            // The last sample has no segment after it, so it borrows the offset before it,
            // adjusted for width: 0.2 followed by 0.1 gives ratio 0.5. A width of 0 before it
            // makes the ratio 0. The check for two samples above keeps count - 2 valid.
            const double before = sample(*r, kBasicScale, count - 2);
            ratio = before != 0 ? sample(*r, kBasicScale, count - 1) / before : 0;
        }
        a[static_cast<size_t>(count - 1)] = a[static_cast<size_t>(count - 2)] * ratio;
        b[static_cast<size_t>(count - 1)] = b[static_cast<size_t>(count - 2)] * ratio;
    }
    GLint texturing = 0;
    // Asked once here, since GL does not allow queries between glBegin and glEnd.
    glGetIntegerv(GL_TEXTURE_2D, &texturing);
    // An edge point of sample i with the offsets (oa, ob): left (side -1) or right (side 1).
    auto edge = [&](long i, double oa, double ob, int side) {
        if (texturing)
            glTexCoord2f(static_cast<GLfloat>(sample(*r, kBasicTexture, order[kBasicTexture] > 0 ? i : 0)),
                         side < 0 ? 0.f : 1.f);
        const size_t k = static_cast<size_t>(i);
        glVertex2d(px[k] + side * oa, py[k] - side * ob);
    };
    auto own = [&](long i, int side) { edge(i, a[static_cast<size_t>(i)], b[static_cast<size_t>(i)], side); };

    // Taken when one colour covers everything that is drawn. A varying fill, an outline with its
    // own colour, or a textured ribbon with an outline goes to the segment loop further down.
    if (!fill_interp && ((texturing && !outline) || (!texturing && !(outline && outcolour_set)))) {
        // One strip through every sample, each inner sample with the mean of its two segments'
        // offsets, and the outline around it: through vertex arrays, edge point by edge point.
        colour_at(*r, kBasicRed, 0);
        try {
            std::vector<GLfloat> strip, tex, loop;
            // Two floats for each of the two edge points per sample.
            strip.reserve(4 * static_cast<size_t>(count));
            auto put = [&](std::vector<GLfloat> &to, std::vector<GLfloat> *t, long i, bool ends, int side) {
                const size_t k = static_cast<size_t>(i);
                // Averaging reads the entry at k - 1, so sample 0 must always be passed as an end.
                const double oa = ends ? a[k] : 0.5 * (a[k] + a[k - 1]), ob = ends ? b[k] : 0.5 * (b[k] + b[k - 1]);
                to.push_back(static_cast<GLfloat>(px[k] + side * oa));
                to.push_back(static_cast<GLfloat>(py[k] - side * ob));
                if (t) {
                    t->push_back(static_cast<GLfloat>(sample(*r, kBasicTexture, order[kBasicTexture] > 0 ? i : 0)));
                    t->push_back(side < 0 ? 0.f : 1.f);
                }
            };
            for (long i = 0; i < count; ++i) {
                const bool ends = i == 0 || i == count - 1;
                for (int side : {-1, 1}) put(strip, texturing ? &tex : nullptr, i, ends, side);
            }
            draw_arrays(GL_TRIANGLE_STRIP, 2, strip, nullptr, texturing ? &tex : nullptr);
            if (outline) {
                loop.reserve(4 * static_cast<size_t>(count));
                tex.clear();
                // Forward along one side and back along the other, so the line loop closes across
                // both ends of the ribbon.
                for (long i = 0; i < count; ++i) put(loop, texturing ? &tex : nullptr, i, i == 0, 1);
                for (long i = count - 1; i >= 0; --i) put(loop, texturing ? &tex : nullptr, i, i == 0, -1);
                draw_arrays(GL_LINE_LOOP, 2, loop, nullptr, texturing ? &tex : nullptr);
            }
        } catch (const std::bad_alloc &) {
        }
        return;
    }
    auto outline_colour = [&](long i) {
        // An index of -1 sends the first colour regardless; other indices send one only when the
        // colour varies. A uniform outline thus costs one colour call per glBegin.
        if (out_interp || i < 0) colour_at(*r, out_first, i < 0 ? 0 : i);
    };
    for (long j = 0; j + 1 < count; ++j) {
        // Needed for every segment, because the outline of the previous one may have changed the
        // current colour.
        colour_at(*r, kBasicRed, fill_interp ? j : 0);
        glBegin(GL_TRIANGLE_STRIP);
        own(j, -1);
        own(j, 1);
        // Changing the colour between the two pairs makes GL blend it along the segment.
        if (fill_interp) colour_at(*r, kBasicRed, j + 1);
        own(j + 1, -1);
        own(j + 1, 1);
        glEnd();
        if (!outline) continue;
        // Replaces the fill colour before the lines start; for a uniform outline none of the later
        // calls would do it.
        outline_colour(-1);
        glBegin(GL_LINES);
        // The line across the start belongs to open strokes only; its counterpart at the end
        // follows after the loop.
        if (j == 0 && !closed) {
            outline_colour(0);
            own(0, -1);
            own(0, 1);
        }
        // GL_LINES takes vertices two by two, so each side is sent as its own pair from j to j +
        // 1, with the colour set before each vertex.
        outline_colour(j);
        own(j, -1);
        outline_colour(j + 1);
        own(j + 1, -1);
        outline_colour(j);
        own(j, 1);
        outline_colour(j + 1);
        own(j + 1, 1);
        glEnd();
    }
    if (!closed && outline) {
        outline_colour(-1);
        glBegin(GL_LINES);
        outline_colour(count - 1);
        own(count - 1, -1);
        own(count - 1, 1);
        glEnd();
        sketch_check_glerror("YOWSER2");
    }
}

t_class *make_class(const char *name, t_method mnew, t_method end) {
    t_class *c = class_new(name, mnew, m(sketch_stroke_free), sizeof(t_sketch_stroke), nullptr, A_GIMME, 0);
    if (!c) return nullptr;
    // A_CANT methods receive their arguments untyped, so the handlers must keep the symbol, count
    // and atoms signature with which s_forward and end_stroke call them.
    class_addmethod(c, m(stroke_point), "strokepoint", A_CANT, 0);
    class_addmethod(c, m(stroke_param), "strokeparam", A_CANT, 0);
    class_addmethod(c, end, "endstroke", A_CANT, 0);
    // Registered in the same namespace symbol that s_beginstroke passes to object_new.
    class_register(syms().nobox, c);
    return c;
}

// --- The sketch's stroke messages

void end_stroke(t_sketch *x) {
    if (!x->stroke) return;
    // The handler called next issues GL commands, so the context must be current and no primitive
    // open by then.
    shape_begin_stroke(x);
    // The selector appears twice, to find the method and as its symbol argument. The explicit long
    // and pointer types match what the handler reads.
    object_method(x->stroke, syms().endstroke, syms().endstroke, 0L, static_cast<t_atom *>(nullptr));
    freeobject(x->stroke);
    // Clearing the pointer makes a second "endstroke" do nothing and keeps later points away from
    // the freed object.
    x->stroke = nullptr;
}

void s_beginstroke(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    // A stroke still open is drawn first, not discarded.
    end_stroke(x);
    // Any name other than basic2d, or none, selects the line.
    t_symbol *kind = sym_arg(ac, av, 0) == syms().basic2d ? syms().sketch_stroke_basic2d : syms().sketch_stroke_line;
    x->stroke = static_cast<t_object *>(object_new(syms().nobox, kind));
}

void s_forward(t_sketch *x, t_symbol *s, long ac, t_atom *av) {
    // Serves both points and parameters, since the selector that arrived is passed on. Outside a
    // stroke the message is dropped.
    if (x->stroke) object_method(x->stroke, s, s, ac, av);
}

void s_endstroke(t_sketch *x, t_symbol *, long, t_atom *) { end_stroke(x); }

}  // namespace

// The context is made current first, so that closing the primitive acts on this sketch's context.
void shape_begin_stroke(t_sketch *x) {
    sketch_activate(x);
    sketch_close_primitive(x);
}

// Null until sketch_stroke_initclasses has run.
t_class *sketch_stroke_line_class() { return g_line; }
t_class *sketch_stroke_basic2d_class() { return g_basic2d; }

void sketch_stroke_setup(t_class *c) {
    class_addmethod(c, m(s_beginstroke), "beginstroke", A_GIMME, 0);
    class_addmethod(c, m(s_forward), "strokepoint", A_GIMME, 0);
    class_addmethod(c, m(s_forward), "strokeparam", A_GIMME, 0);
    class_addmethod(c, m(s_endstroke), "endstroke", A_GIMME, 0);
}

void sketch_stroke_initclasses() {
    // The checks make repeated calls harmless: a class is built once, and one that failed is tried
    // again on the next call.
    if (!g_line) g_line = make_class("sketch_stroke_line", m(line_new), m(line_end));
    if (!g_basic2d) g_basic2d = make_class("sketch_stroke_basic2d", m(basic2d_new), m(basic2d_end));
}

}  // namespace rux::sketch
