// The solids of a sketch (circle, ellipse, sphere, cylinder, torus, cube, plane, rounded plane),
// placed at the pen and turned by the shape orientation, in the shape primitive.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "objects/sketch/sketch_shapes.h"

namespace rux::sketch {

namespace {

// Draws the solids of a sketch in immediate-mode GL and registers their messages. A handler reads
// sizes and angles from its atoms with fallbacks and takes its subdivision from shapeslice; when
// that is too small it stops after shape_begin. Otherwise it passes a lambda to placed, which sets
// up the frame of the pen, runs the lambda and restores the matrix. Surfaces are cut into bands,
// one glBegin per band in the mode shapeprim, with vertices sent in pairs across the band so that
// strip modes join them. The rounded plane reuses patch for its centre and surrounds it with fans
// and edge strips.
constexpr double kPi = 3.14159265358979323846;
constexpr double kRadians = kPi / 180.0;

// Draws the geometry in the frame of the pen and the orientation.
template <typename F> void placed(t_sketch *x, F draw) {
    // Has to precede the matrix calls, which GL rejects between glBegin and glEnd.
    shape_begin(x);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(x->pen[0], x->pen[1], x->pen[2]);
    // GL applies the last call first: a vertex is turned about z, then y, then x, and moved to the
    // pen at the end. Reordering these calls can change the pose as soon as two angles are
    // non-zero.
    glRotatef(x->shapeorient[0], 1, 0, 0);
    glRotatef(x->shapeorient[1], 0, 1, 0);
    glRotatef(x->shapeorient[2], 0, 0, 1);
    draw();
    // Restores the matrix only; the matrix mode stays GL_MODELVIEW afterwards.
    glPopMatrix();
}

// The normal and texture coordinate are current state that glVertex picks up, so they must be set
// before the vertex.
void nv(double nx, double ny, double nz, double s, double t, double vx, double vy, double vz) {
    glNormal3d(nx, ny, nz);
    glTexCoord2d(s, t);
    glVertex3d(vx, vy, vz);
}

// Circle and ellipse: a fan from the centre, or a strip through the points only.
void arc(t_sketch *x, double rx, double ry, double start, double end, bool filled) {
    const long count = x->shapeslice[0];
    // Too few slices would make the division by count below meaningless; the preamble still runs,
    // so an open primitive is closed even when nothing is drawn.
    if (count < 1) return shape_begin(x);
    placed(x, [&] {
        // Degrees become radians here. A full circle with count 4 gets a step of pi/2 and points
        // at 0, 90, 180, 270 and 360 degrees.
        const double a0 = start * 2 * kPi / 360, step = (end * 2 * kPi / 360 - a0) / count;
        glBegin(filled ? GL_TRIANGLE_FAN : GL_LINE_STRIP);
        if (filled) {
            if (x->autonormals) glNormal3d(0, 0, 1);
            glVertex3d(0, 0, 0);
        }
        // Runs to count inclusive: count segments need count + 1 points, and on a full turn the
        // last one lands on the first. The outline is therefore closed without a line loop, and a
        // partial arc stays open.
        for (long i = 0; i <= count; ++i) {
            const double a = a0 + i * step;
            if (x->autonormals) glNormal3d(0, 0, 1);
            glVertex3d(rx * std::cos(a), ry * std::sin(a), 0);
        }
        glEnd();
    });
}

void s_circle(t_sketch *x, t_symbol *, long ac, t_atom *av, bool filled) {
    const double r = float_arg(ac, av, 0, 1);
    arc(x, r, r, float_arg(ac, av, 1, 0), float_arg(ac, av, 2, 360), filled);
}
// The second radius falls back to the first, so a single argument gives a circle. The angles
// follow at positions 2 and 3, one later than in s_circle.
void s_ellipse(t_sketch *x, t_symbol *, long ac, t_atom *av, bool filled) {
    const double rx = float_arg(ac, av, 0, 1);
    arc(x, rx, float_arg(ac, av, 1, rx), float_arg(ac, av, 2, 0), float_arg(ac, av, 3, 360), filled);
}

// Phi is measured from the +z pole and split into rows, theta runs around z and is split into
// count. Partial ranges leave the sphere open, since nothing closes the cut.
void s_sphere(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    const long count = x->shapeslice[0], rows = x->shapeslice[1];
    const double rho = float_arg(ac, av, 0, 1), l0 = float_arg(ac, av, 1, 0), l1 = float_arg(ac, av, 2, 360),
                 p0 = float_arg(ac, av, 3, 0), p1 = float_arg(ac, av, 4, 180);
    if (rows < 1 || count < 1) return shape_begin(x);
    placed(x, [&] {
        for (long i = 0; i < rows; ++i) {
            // The two borders of band i. With rows 2 and the default range, band 0 covers 0 to 90
            // degrees and band 1 covers 90 to 180. Neighbouring bands compute their common border
            // from the same expression, so their vertices coincide without a crack.
            const double phi[2] = {(p0 + i * (p1 - p0) / rows) * kRadians, (p0 + (i + 1) * (p1 - p0) / rows) * kRadians};
            glBegin(static_cast<GLenum>(x->shapeprim));
            for (long j = 0; j <= count; ++j) {
                const double theta = (l0 + j * (l1 - l0) / count) * kRadians;
                // One vertex on each border per column, the pair order a triangle or quad strip
                // expects. The direction (nx, ny, nz) has unit length and serves both as the
                // normal and, scaled by rho, as the position.
                for (int k = 0; k < 2; ++k) {
                    const double nx = std::sin(phi[k]) * std::cos(theta), ny = std::sin(phi[k]) * std::sin(theta),
                                 nz = std::cos(phi[k]);
                    nv(nx, ny, nz, double(j) / count, double(i + k) / rows, rho * nx, rho * ny, rho * nz);
                }
            }
            glEnd();
        }
    });
}

// Draws the side only, without end caps. The radius r1 belongs to the +z end and r2 to the -z end;
// the third argument is half the height, with its sign dropped.
void s_cylinder(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    const long count = x->shapeslice[0], rows = x->shapeslice[1];
    const double r1 = float_arg(ac, av, 0, 1), r2 = float_arg(ac, av, 1, r1), half = std::fabs(float_arg(ac, av, 2, 1)),
                 a0 = float_arg(ac, av, 3, 0), a1 = float_arg(ac, av, 4, 360);
    if (rows < 1 || count < 1) return shape_begin(x);
    const double k = r2 < r1 ? 1 - r2 / r1 : (r2 > r1 ? r1 / r2 - 1 : 0);
    placed(x, [&] {
        for (long i = 0; i < rows; ++i) {
            double z[2], radius[2];
            for (int b = 0; b < 2; ++b) {
                // Height and radius both move linearly with the band border. With rows 2, half 1,
                // r1 1 and r2 0.5, band 0 goes from z 1, radius 1 to z 0, radius 0.75.
                const double f = double(i + b) / rows;
                z[b] = half - (i + b) * 2 * half / rows;
                radius[b] = r1 * (1 - f) + r2 * f;
            }
            glBegin(static_cast<GLenum>(x->shapeprim));
            for (long j = 0; j <= count; ++j) {
                const double theta = (a0 + j * (a1 - a0) / count) * kRadians, c = std::cos(theta), s = std::sin(theta);
                for (int b = 0; b < 2; ++b)
                    nv(c, s, k, double(j) / count, double(i + b) / rows, radius[b] * c, radius[b] * s, z[b]);
            }
            glEnd();
        }
    });
}

// Two angles are at work: psi goes round the tube and is split into count, phi goes round the z
// axis and is split into rows. Arguments 2 and 3 limit psi, 4 and 5 limit phi.
void s_torus(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    const long count = x->shapeslice[0], rows = x->shapeslice[1];
    const double big = float_arg(ac, av, 0, 1), small = float_arg(ac, av, 1, 0.25), t0 = float_arg(ac, av, 2, 0),
                 t1 = float_arg(ac, av, 3, 360), g0 = float_arg(ac, av, 4, 0), g1 = float_arg(ac, av, 5, 360);
    if (rows < 1 || count < 1) return shape_begin(x);
    placed(x, [&] {
        for (long v = 0; v < rows; ++v) {
            const double phi[2] = {(g0 + v * (g1 - g0) / rows) * kRadians, (g0 + (v + 1) * (g1 - g0) / rows) * kRadians};
            glBegin(static_cast<GLenum>(x->shapeprim));
            for (long i = 0; i <= count; ++i) {
                const double psi = (t0 + i * (t1 - t0) / count) * kRadians;
                for (int b = 0; b < 2; ++b) {
                    // Distance of the vertex from the z axis. With big 1 and small 0.25 it is 1.25
                    // on the outside (psi 0) and 0.75 on the inside (psi 180).
                    const double ring = big + small * std::cos(psi);
                    nv(std::cos(phi[b]) * std::cos(psi), std::sin(phi[b]) * std::cos(psi), std::sin(psi), double(i) / count,
                       double(v + b) / rows, ring * std::cos(phi[b]), ring * std::sin(phi[b]), small * std::sin(psi));
                }
            }
            glEnd();
        }
    });
}

void s_cube(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    // These are half sizes: the faces lie at plus and minus X, Y and Z.
    const double X = float_arg(ac, av, 0, 1), Y = float_arg(ac, av, 1, X), Z = float_arg(ac, av, 2, X);
    // Each face is an n by n grid taken from the first slice value alone. A value of 20 gives n
    // 10; a value of 1 gives 0, and no face is drawn.
    const long n = x->shapeslice[0] / 2;
    if (n < 1) return shape_begin(x);
    const double f = 1.0 / n;
    struct Face {
        double nx, ny, nz;
        // The vertex at column parameter c and band parameter u.
        void (*at)(double X, double Y, double Z, double c, double u, double out[3]);
    };
    // The sizes are parameters of the functions because only lambdas without captures convert to
    // plain function pointers. Opposite faces run their columns in opposite directions; with
    // positive sizes, a strip then winds counter-clockwise seen from outside on all six. Changing
    // a sign in one entry flips that face.
    static const Face faces[6] = {
        {0, 0, 1, [](double X, double Y, double Z, double c, double u, double o[3]) { o[0] = X * (1 - 2 * c); o[1] = Y * (2 * u - 1); o[2] = Z; }},
        {0, 0, -1, [](double X, double Y, double Z, double c, double u, double o[3]) { o[0] = X * (2 * c - 1); o[1] = Y * (2 * u - 1); o[2] = -Z; }},
        {0, -1, 0, [](double X, double Y, double Z, double c, double u, double o[3]) { o[0] = X * (1 - 2 * c); o[1] = -Y; o[2] = Z * (2 * u - 1); }},
        {0, 1, 0, [](double X, double Y, double Z, double c, double u, double o[3]) { o[0] = X * (2 * c - 1); o[1] = Y; o[2] = Z * (2 * u - 1); }},
        {-1, 0, 0, [](double X, double Y, double Z, double c, double u, double o[3]) { o[0] = -X; o[1] = Y * (2 * c - 1); o[2] = Z * (2 * u - 1); }},
        {1, 0, 0, [](double X, double Y, double Z, double c, double u, double o[3]) { o[0] = X; o[1] = Y * (1 - 2 * c); o[2] = Z * (2 * u - 1); }},
    };
    placed(x, [&] {
        for (const Face &face : faces) {
            for (long b = 0; b < n; ++b) {
                const double u[2] = {b * f, (b + 1) * f};
                glBegin(static_cast<GLenum>(x->shapeprim));
                for (long j = 0; j <= n; ++j) {
                    const double c = j * f;
                    for (double uu : u) {
                        double p[3];
                        face.at(X, Y, Z, c, uu, p);
                        nv(face.nx, face.ny, face.nz, c, uu, p[0], p[1], p[2]);
                    }
                }
                glEnd();
            }
        }
    });
}

// A bilinear patch (corners top left, top right, bottom left, bottom right) in bands of the shape
// primitive; the texture coordinates come from the patch parameters unless `texcoord` gives them.
template <typename T>
void patch(t_sketch *x, const double tl[2], const double tr[2], const double bl[2], const double br[2], long count,
           long rows, T texcoord) {
    for (long i = 0; i < rows; ++i) {
        glBegin(static_cast<GLenum>(x->shapeprim));
        for (long j = 0; j <= count; ++j) {
            const double s = double(j) / count;
            for (long b = 0; b < 2; ++b) {
                const double t = double(i + b) / rows;
                // The four weights add up to 1, so every vertex stays within the corners; at s = t
                // = 0.5 it is their mean.
                const double px = (1 - s) * (1 - t) * tl[0] + s * (1 - t) * tr[0] + (1 - s) * t * bl[0] + s * t * br[0];
                const double py = (1 - s) * (1 - t) * tl[1] + s * (1 - t) * tr[1] + (1 - s) * t * bl[1] + s * t * br[1];
                // Preset to the patch parameters, so a texcoord that writes nothing keeps them.
                double st[2] = {s, t};
                texcoord(px, py, st);
                nv(0, 0, 1, st[0], st[1], px, py, 0);
            }
        }
        glEnd();
    }
}

void s_plane(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    const long count = x->shapeslice[0], rows = x->shapeslice[1];
    // Top and bottom are half widths, left and right are half heights. Arguments 1 and 0.5 give
    // top 1, left 0.5, bottom 1, right 0.5: a rectangle 2 wide and 1 high.
    const double top = float_arg(ac, av, 0, 1), left = float_arg(ac, av, 1, top), bottom = float_arg(ac, av, 2, top),
                 right = float_arg(ac, av, 3, left);
    if (rows < 1 || count < 1) return shape_begin(x);
    const double tl[2] = {-top, left}, tr[2] = {top, right}, bl[2] = {-bottom, -left}, br[2] = {bottom, -right};
    placed(x, [&] { patch(x, tl, tr, bl, br, count, rows, [](double, double, double *) {}); });
}

// The texture coordinate along one axis of a rounded plane: the corner zones count their depth,
// the straight middle counts as one unit whatever its length.
double rounded_coord(double from_edge, double r, double half) {
    // With half 1 and r 0.25 the straight part is 1.5 long. A point 1 from the edge has a = 0.25,
    // b = 0.75 / 1.5 = 0.5 and c = 0, hence 0.75 / 1.5 = 0.5, the middle of the texture.
    const double straight = 2 * (half - r);
    const double a = std::clamp(from_edge, 0.0, r);
    double b = 0;
    // Without a straight part the division is impossible, so b steps from 0 to 1 at depth r.
    if (straight > 0) b = std::clamp((from_edge - r) / straight, 0.0, 1.0);
    else b = from_edge >= r ? 1 : 0;
    const double c = std::clamp(from_edge - r - std::max(straight, 0.0), 0.0, r);
    return (a + b + c) / (2 * r + 1);
}

void s_roundedplane(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    const long count = x->shapeslice[0], rows = x->shapeslice[1];
    const double W = float_arg(ac, av, 1, 1), H = float_arg(ac, av, 2, W);
    // Limiting the radius first also keeps it from being negative, which the clamps in
    // rounded_coord rely on.
    const double r = roundedplane_radius(float_arg(ac, av, 0, 0.1), W, H);
    if (rows < 1 || count < 1) return shape_begin(x);
    auto tex = [&](double px, double py, double st[2]) {
        // Measured from the left and top edges, so (0, 0) is the top left as in s_plane. Corners,
        // edges and centre all go through this mapping, which makes the texture continue across
        // their seams.
        st[0] = rounded_coord(px + W, r, W);
        st[1] = rounded_coord(H - py, r, H);
    };
    auto emit = [&](double px, double py) {
        double st[2];
        tex(px, py, st);
        nv(0, 0, 1, st[0], st[1], px, py, 0);
    };
    // The corner centres sit r inside the outline and double as the corners of the middle patch.
    const double cl = -W + r, cr = W - r, ct = H - r, cb = -H + r;
    // A quarter disc about the centre, from one angle to another.
    auto corner = [&](double cx, double cy, double from, double to) {
        glBegin(GL_TRIANGLE_FAN);
        emit(cx, cy);
        // Each quarter takes 2 * rows steps: with rows 2, four steps of 22.5 degrees. It is a fan
        // whatever shapeprim says.
        const long steps = 2 * rows;
        for (long i = 0; i <= steps; ++i) {
            const double a = (from + (to - from) * i / steps) * kRadians;
            emit(cx + r * std::cos(a), cy + r * std::sin(a));
        }
        glEnd();
    };
    // An edge strip of n + 1 pairs from (x0, y0) to (x1, y1) on the centres' line, each pair the
    // outer point (moved out by (ox, oy)) then the inner one.
    auto edge = [&](double x0, double y0, double x1, double y1, double ox, double oy, long n) {
        glBegin(static_cast<GLenum>(x->shapeprim));
        for (long i = 0; i <= n; ++i) {
            const double px = x0 + (x1 - x0) * i / n, py = y0 + (y1 - y0) * i / n;
            emit(px + ox, py + oy);
            emit(px, py);
        }
        glEnd();
    };
    placed(x, [&] {
        // Goes clockwise from the top left. Each corner ends at the angle where the next edge
        // strip starts: the first stops at 90 degrees, at (cl, ct + r), the first outer point of
        // the top edge.
        corner(cl, ct, 180, 90);
        edge(cl, ct, cr, ct, 0, r, count);
        corner(cr, ct, 90, 0);
        edge(cr, ct, cr, cb, r, 0, rows);
        corner(cr, cb, 0, -90);
        edge(cr, cb, cl, cb, 0, -r, count);
        corner(cl, cb, -90, -180);
        edge(cl, cb, cl, ct, -r, 0, rows);
        const double tl[2] = {cl, ct}, tr[2] = {cr, ct}, bl[2] = {cl, cb}, br[2] = {cr, cb};
        patch(x, tl, tr, bl, br, count, rows, tex);
    });
}

}  // namespace

double roundedplane_radius(double r, double half_width, double half_height) {
    // Written as a negation so that NaN becomes 0 along with negative values.
    if (!(r >= 0)) r = 0;
    // The smaller half size wins: r 0.5 with halves 0.3 and 0.2 becomes 0.3, then 0.2. A negative
    // half size sets no limit.
    if (half_width >= 0 && half_width < r) r = half_width;
    if (half_height >= 0 && half_height < r) r = half_height;
    return r;
}

void sketch_solids_setup(t_class *c) {
    using Fn = void (*)(t_sketch *, t_symbol *, long, t_atom *);
    // The filled and framed variants share a handler; their lambdas capture nothing, so they
    // convert to Fn and stay callable after this table is gone.
    const struct {
        const char *name;
        Fn fn;
    } messages[] = {
        {"circle", [](t_sketch *x, t_symbol *s, long ac, t_atom *av) { s_circle(x, s, ac, av, true); }},
        {"framecircle", [](t_sketch *x, t_symbol *s, long ac, t_atom *av) { s_circle(x, s, ac, av, false); }},
        {"ellipse", [](t_sketch *x, t_symbol *s, long ac, t_atom *av) { s_ellipse(x, s, ac, av, true); }},
        {"frameellipse", [](t_sketch *x, t_symbol *s, long ac, t_atom *av) { s_ellipse(x, s, ac, av, false); }},
        {"sphere", s_sphere},
        {"cylinder", s_cylinder},
        {"torus", s_torus},
        {"cube", s_cube},
        {"plane", s_plane},
        {"roundedplane", s_roundedplane},
    };
    for (const auto &e : messages) class_addmethod(c, m(e.fn), e.name, A_GIMME, 0);
}

}  // namespace rux::sketch
