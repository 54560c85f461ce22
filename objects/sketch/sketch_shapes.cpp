// The pen and the drawing vocabulary of a sketch: points, lines, quads and triangles with face
// normals, and the state messages of the solids.
#include <GL/gl.h>

#include <cmath>

#include "objects/sketch/sketch_gl_names.h"
#include "objects/sketch/sketch_shapes.h"

namespace rux::sketch {

// Draws points, lines, quads and triangles in immediate mode and keeps the pen that links one
// drawing message to the next. A shape message calls shape_begin, sends its vertices between
// glBegin and glEnd, and leaves the pen on its last point. The state messages only store fields in
// the sketch and make no GL call. Normals come from face_normal when autonormals is on.
Vec3 face_normal(const Vec3 &a, const Vec3 &b, const Vec3 &c) {
    // Crosses a - b with c - a, so the order of the points sets the side: a (0,0,0), b (1,0,0), c
    // (0,1,0) gives (0,0,-1), and swapping b and c gives (0,0,1).
    const Vec3 u{a.x - b.x, a.y - b.y, a.z - b.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Points on one line have no normal; the zero vector is returned rather than divided by zero.
    if (len > 0) n = {n.x / len, n.y / len, n.z / len};
    return n;
}

// Has to run before a shape's glBegin, because GL does not allow one primitive inside another.
// Activation comes first so that the closing applies to this sketch.
void shape_begin(t_sketch *x) {
    sketch_activate(x);
    sketch_close_primitive(x);
}

namespace {

Vec3 point_arg(long ac, const t_atom *av, long i) {
    return {float_arg(ac, av, i), float_arg(ac, av, i + 1), float_arg(ac, av, i + 2)};
}
Vec3 pen_of(const t_sketch *x) { return {x->pen[0], x->pen[1], x->pen[2]}; }
void set_pen(t_sketch *x, const Vec3 &p) {
    x->pen[0] = static_cast<float>(p.x);
    x->pen[1] = static_cast<float>(p.y);
    x->pen[2] = static_cast<float>(p.z);
}
void vertex(const Vec3 &p) { glVertex3d(p.x, p.y, p.z); }

void s_move(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    // The three numbers are an offset from the pen, whereas moveto takes them as the position
    // itself.
    const Vec3 d = point_arg(ac, av, 0), p = pen_of(x);
    set_pen(x, {p.x + d.x, p.y + d.y, p.z + d.z});
}
void s_moveto(t_sketch *x, t_symbol *, long ac, t_atom *av) { set_pen(x, point_arg(ac, av, 0)); }
void s_shapeorient(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    for (long k = 0; k < 3; ++k) x->shapeorient[k] = static_cast<float>(float_arg(ac, av, k));
}
void s_shapeslice(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    const long a = long_arg(ac, av, 0);
    // The first number stands in for missing ones: "20" sets all four to 20, and "20 10" gives 20,
    // 10, 20, 20.
    for (long k = 0; k < 4; ++k) x->shapeslice[k] = static_cast<int32_t>(long_arg(ac, av, k, a));
}
void s_shapeprim(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    x->shapeprim = static_cast<int32_t>(gl_names().shape_primitive.by_name(sym_arg(ac, av, 0)));
}
void s_font(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    t_symbol *name = has_arg(ac, 0) ? sym_arg(ac, av, 0) : syms().sans_serif;
    // No name and the generic sans serif name both end up as Arial.
    x->font = name == syms().sans_serif ? syms().arial : name;
}
void s_fontsize(t_sketch *x, t_symbol *, long ac, t_atom *av) { x->fontsize = static_cast<float>(float_arg(ac, av, 0, 9)); }
void s_textalign(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    if (has_arg(ac, 0)) x->halign = sym_arg(ac, av, 0);
    if (has_arg(ac, 1)) x->valign = sym_arg(ac, av, 1);
}

void s_point(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    shape_begin(x);
    const Vec3 p = point_arg(ac, av, 0);
    glBegin(GL_POINTS);
    vertex(p);
    glEnd();
    set_pen(x, p);
}

void draw_line(t_sketch *x, const Vec3 &a, const Vec3 &b) {
    glBegin(GL_LINES);
    vertex(a);
    vertex(b);
    glEnd();
    // Leaving the pen on the end point lets a run of line or lineto messages form a connected
    // path.
    set_pen(x, b);
}
void s_line(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    shape_begin(x);
    const Vec3 d = point_arg(ac, av, 0), p = pen_of(x);
    draw_line(x, p, {p.x + d.x, p.y + d.y, p.z + d.z});
}
void s_lineto(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    shape_begin(x);
    draw_line(x, pen_of(x), point_arg(ac, av, 0));
}
void s_linesegment(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    shape_begin(x);
    // Ignores where the pen was but still moves it to the second point.
    draw_line(x, point_arg(ac, av, 0), point_arg(ac, av, 3));
}

void draw_quad(t_sketch *x, long ac, t_atom *av, GLenum prim) {
    shape_begin(x);
    Vec3 p[4];
    for (long k = 0; k < 4; ++k) p[k] = point_arg(ac, av, 3 * k);
    glBegin(prim);
    for (int k = 0; k < 4; ++k) {
        if (x->autonormals) {
            // Each corner gets a normal from its two neighbours, so a quad that is not flat is lit
            // differently at each corner. Adding 3 steps back one corner without a negative
            // remainder: corner 0 uses corners 3 and 1.
            const Vec3 nrm = face_normal(p[k], p[(k + 3) % 4], p[(k + 1) % 4]);
            glNormal3d(nrm.x, nrm.y, nrm.z);
        }
        vertex(p[k]);
    }
    glEnd();
    set_pen(x, p[3]);
}
void s_quad(t_sketch *x, t_symbol *, long ac, t_atom *av) { draw_quad(x, ac, av, GL_QUADS); }
void s_framequad(t_sketch *x, t_symbol *, long ac, t_atom *av) { draw_quad(x, ac, av, GL_LINE_LOOP); }

void draw_tri(t_sketch *x, long ac, t_atom *av, GLenum prim) {
    shape_begin(x);
    Vec3 p[3];
    for (long k = 0; k < 3; ++k) p[k] = point_arg(ac, av, 3 * k);
    // Passing p[2] before p[1] makes the normal face a viewer who sees the corners run
    // counterclockwise, and one normal serves all three.
    const Vec3 nrm = face_normal(p[0], p[2], p[1]);
    glBegin(prim);
    for (const Vec3 &v : p) {
        // GL attaches the current normal to a vertex as it is sent, so this has to come first.
        // Without autonormals the normal set earlier stays in force.
        if (x->autonormals) glNormal3d(nrm.x, nrm.y, nrm.z);
        vertex(v);
    }
    glEnd();
    set_pen(x, p[2]);
}
void s_tri(t_sketch *x, t_symbol *, long ac, t_atom *av) { draw_tri(x, ac, av, GL_TRIANGLES); }
void s_frametri(t_sketch *x, t_symbol *, long ac, t_atom *av) { draw_tri(x, ac, av, GL_LINE_LOOP); }

}  // namespace

void sketch_shapes_setup(t_class *c) {
    const struct {
        const char *name;
        void (*fn)(t_sketch *, t_symbol *, long, t_atom *);
    } messages[] = {
        {"move", s_move},         {"moveto", s_moveto},       {"shapeorient", s_shapeorient},
        {"shapeslice", s_shapeslice}, {"shapeprim", s_shapeprim}, {"font", s_font},
        {"fontsize", s_fontsize}, {"textalign", s_textalign}, {"point", s_point},
        {"line", s_line},         {"lineto", s_lineto},       {"linesegment", s_linesegment},
        {"quad", s_quad},         {"framequad", s_framequad}, {"tri", s_tri},
        {"frametri", s_frametri},
    };
    // The handlers share one signature, so a new message needs only a function and a table entry.
    for (const auto &e : messages) class_addmethod(c, m(e.fn), e.name, A_GIMME, 0);
    sketch_solids_setup(c);
}

}  // namespace rux::sketch
