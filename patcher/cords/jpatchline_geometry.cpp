// The patch cord's geometry: its start and end points at the outlet and the inlet, its
// midpoints with their snapping, the standard layout, the hit test, and the cached path that the
// views stroke.
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "rux_jrgba.h"
#include "rux_quittask.h"
#include "rux_sysmem.h"
#include "patcher/interface/classattr.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_notify.h"
#include "patcher/document/jpatcher_spatial.h"
#include "jpatchline_internal.h"

namespace rux {

namespace {

// A cord is drawn from its start point through its midpoints to its end point. The functions that
// edit midpoints finish in jpatchline_invalidate, which drops the cached path, and build_path
// makes the path and bounding box again when bounds or painting next need them. The exceptions are
// jpatchline_snapends, and jpatchline_straighten without notify: they move points silently, so
// their caller must invalidate afterwards. Painting goes through the method chosen for the cord's
// type from a shared table, or through a plain stroke when none was chosen.
t_pt *pts(t_jpatchline *x) { return x->midpoints->points(); }
long count(t_jpatchline *x) { return x->midpoints ? x->midpoints->count : 0; }

// Cords keep pointers to the records in this table. An unordered_map does not move its elements
// when it grows, so later registrations leave those pointers valid; erasing an entry would not.
std::unordered_map<t_symbol *, t_paintmethod> &paintmethods() {
    static std::unordered_map<t_symbol *, t_paintmethod> table;
    return table;
}

// One shared context on a small surface for building paths, made on first use and freed when
// the program quits, while the toolkit whose images and fonts it holds still runs.
t_jgraphics *g_path_context = nullptr;

void path_context_free(void *) {
    jgraphics_destroy(g_path_context);
    g_path_context = nullptr;
}

// Null when the surface or the context cannot be made. Nothing is remembered in that case, so the
// next call tries again.
t_jgraphics *path_context() {
    if (g_path_context) return g_path_context;
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1, 1);
    if (!s) return nullptr;
    g_path_context = jgraphics_create(s);
    jgraphics_surface_destroy(s);  // the context holds its own reference
    if (g_path_context) quittask_install(reinterpret_cast<t_method>(path_context_free), nullptr);
    return g_path_context;
}

// A cached path is taken as current without comparing any coordinates, so a change of geometry
// shows only after jpatchline_invalidate.
void build_path(t_jpatchline *x) {
    if (x->path) return;
    t_jgraphics *g = path_context();
    if (!g) return;
    t_pt start{0, 0}, end{0, 0};
    jpatchline_startpoint(x, &start);
    jgraphics_new_path(g);
    // Truncating and adding 0.5 puts each point at a pixel centre, which keeps level and upright
    // lines of width 1 sharp: x = 12.7 becomes 12.5.
    jgraphics_move_to(g, std::trunc(start.x) + 0.5, std::trunc(start.y) + 0.5);
    for (long i = 0; i < count(x); ++i) jgraphics_line_to(g, std::trunc(pts(x)[i].x) + 0.5, std::trunc(pts(x)[i].y) + 0.5);
    // With no box at the far end the cord simply stops at its last midpoint.
    if (x->box2 && jpatchline_endpoint(x, &end) == 0) jgraphics_line_to(g, std::trunc(end.x) + 0.5, std::trunc(end.y) + 0.5);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    // Fill extents ignore the line width, so the margin makes room for the stroke. Extents from x
    // 10.5 to 50.5 with margin 2 give a box at 8.5, 44 wide. The margin is read when the path is
    // built, so a change of paint method reaches the box at the next rebuild.
    const double margin = x->paintmethod ? x->paintmethod->margin : 2;
    x->boundingbox = {x1 - margin, y1 - margin, x2 - x1 + 2 * margin, y2 - y1 + 2 * margin};
    // The cord needs its own copy, since the shared context's path is cleared for the next cord.
    x->path = jgraphics_copy_path(g);
    jgraphics_new_path(g);
}

// Snapping of one midpoint against its neighbour: a mostly horizontal segment is levelled, a
// mostly vertical one made upright, within the threshold.
void snap(t_jpatchline *x, long k, double &px, double &py) {
    if (x->straightthresh <= 0) return;
    t_pt n{0, 0};
    // The neighbour is the previous midpoint. The first midpoint takes the outlet's point instead;
    // without a source box it takes the second midpoint, or the end point when it is the sole one.
    if (k > 0) n = pts(x)[k - 1];
    else if (x->box1) jpatchline_startpoint(x, &n);
    else if (count(x) >= 2) n = pts(x)[1];
    else jpatchline_endpoint(x, &n);
    // With threshold 5 and a neighbour at (100, 50), the point (160, 53) is levelled to y = 50,
    // and (103, 90) moves to x = 100. Equal distances count as vertical.
    if (std::fabs(n.x - px) > std::fabs(n.y - py)) {
        // The first midpoint is not levelled with the outlet, as the cord would then leave the box
        // sideways.
        if (k == 0 && x->box1) return;
        if (x->straightthresh >= std::fabs(n.y - py)) py = n.y;
    } else if (x->straightthresh >= std::fabs(n.x - px)) {
        px = n.x;
    }
}

// A segment (a to b) is hit when it crosses an edge of the rectangle (single precision, ends
// included) and is not wholly to one side of it.
bool crosses(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
    // The cross product: its sign tells on which side of the line from p to q the point r lies,
    // and zero means on the line.
    auto side = [](float px, float py, float qx, float qy, float rx, float ry) {
        return (qx - px) * (ry - py) - (qy - py) * (rx - px);
    };
    const float d1 = side(cx, cy, dx, dy, ax, ay), d2 = side(cx, cy, dx, dy, bx, by);
    const float d3 = side(ax, ay, bx, by, cx, cy), d4 = side(ax, ay, bx, by, dx, dy);
    // Each segment's ends must lie on opposite sides of the other's line. Zero satisfies both
    // signs, so touching counts, and so do separate segments on one line; segment_hits must rule
    // those out beforehand.
    return ((d1 <= 0 && d2 >= 0) || (d1 >= 0 && d2 <= 0)) && ((d3 <= 0 && d4 >= 0) || (d3 >= 0 && d4 <= 0));
}

bool segment_hits(t_pt a, t_pt b, t_rect r) {
    const float l = static_cast<float>(r.x), t = static_cast<float>(r.y);
    const float rr = static_cast<float>(r.x + r.width), bb = static_cast<float>(r.y + r.height);
    const float ax = static_cast<float>(a.x), ay = static_cast<float>(a.y);
    const float bx = static_cast<float>(b.x), by = static_cast<float>(b.y);
    // More than a shortcut: it discards segments that lie on the extension of an edge but beyond
    // the rectangle, which crosses would accept.
    if ((ax < l && bx < l) || (ax > rr && bx > rr) || (ay < t && by < t) || (ay > bb && by > bb)) return false;
    return crosses(ax, ay, bx, by, l, t, l, bb) || crosses(ax, ay, bx, by, l, t, rr, t) ||
           crosses(ax, ay, bx, by, rr, t, rr, bb) || crosses(ax, ay, bx, by, l, bb, rr, bb);
}

// A typed cord: the path stroked in the base colour, then dashed in the overlay colour.
void paint_typed(t_object *cord, void *record, long hilite, const t_jrgba &base, const t_jrgba &hi, double dash,
                 double alphascale) {
    auto *x = reinterpret_cast<t_jpatchline *>(cord);
    auto *g = static_cast<t_jgraphics *>(record);
    if (!g) return;
    build_path(x);
    if (!x->path) return;
    jgraphics_new_path(g);
    jgraphics_append_path(g, x->path);
    jgraphics_set_line_width(g, 3);
    jgraphics_set_source_jrgba(g, hilite ? &hi : &base);
    // The path is preserved because the dashed overlay strokes it a second time.
    jgraphics_stroke_preserve(g);
    double dashes[2] = {dash, dash};
    jgraphics_set_dash(g, dashes, 2, 0);
    t_jrgba overlay = x->hascolor ? x->color : jpatchline_defaultcolor(x);
    // Unless highlighted, the overlay is made more transparent so that the base colour shows
    // through the dashes too.
    if (!hilite) overlay.alpha *= alphascale;
    jgraphics_set_source_jrgba(g, &overlay);
    jgraphics_stroke_preserve(g);
    // The context belongs to the caller, so dashing is switched off again before anything else is
    // stroked in it.
    jgraphics_set_dash(g, nullptr, 0, 0);
    jgraphics_new_path(g);
}

void paint_signal(t_object *cord, void *record, long hilite) {
    auto *x = reinterpret_cast<t_jpatchline *>(cord);
    const t_jrgba base = x->patcher ? x->patcher->default_sigplcolor : t_jrgba{0.854, 1, 0.514, 1};
    paint_typed(cord, record, hilite, base, {230 / 255.0, 191 / 255.0, 14 / 255.0, 1}, 3, 0.75);
}

void paint_matrix(t_object *cord, void *record, long hilite) {
    auto *x = reinterpret_cast<t_jpatchline *>(cord);
    const t_jrgba base = x->patcher ? x->patcher->default_matrixplcolor : t_jrgba{0.5, 0.9, 0.5, 1};
    paint_typed(cord, record, hilite, base, {0.9, 0.5, 0.9, 1}, 1.5, 0.75);
}

void paint_texture(t_object *cord, void *record, long hilite) {
    paint_typed(cord, record, hilite, {142 / 255.0, 198 / 255.0, 243 / 255.0, 1}, {243 / 255.0, 181 / 255.0, 83 / 255.0, 1},
                1.5, 0.7);
}

}  // namespace

// Must run before cords choose their paint method: the table is consulted only at that moment, and
// a cord that finds no entry is painted plain.
void jpatchline_installpaintmethods() {
    jpatchline_addpaintmethod(gensym("signal"), paint_signal, 3, 3);
    jpatchline_addpaintmethod(gensym("pxm_matrix"), paint_matrix, 3, 3);
    jpatchline_addpaintmethod(gensym("pxm_gl_texture"), paint_texture, 3, 3);
}

void jpatchline_choosepaintmethod(t_jpatchline *x) {
    x->paintmethod = nullptr;
    t_symbol *type = nullptr;
    // The outlet decides when there is one; the inlet's type is read only for a cord without an
    // outlet. The cord's own default method fills in when neither gives a type.
    if (x->outlet) type = outlet_resolvetype(x->outlet, nullptr, nullptr);
    else if (x->inlet && is_inlet(x->inlet)) type = static_cast<t_inlet *>(x->inlet)->type;
    if (!type && x->defpaintmethod && x->defpaintmethod->name[0]) type = x->defpaintmethod;
    if (!type) return;
    auto it = paintmethods().find(type);
    if (it != paintmethods().end()) x->paintmethod = &it->second;
}

t_jrgba jpatchline_defaultcolor(t_jpatchline *x) {
    return x->patcher ? x->patcher->default_plcolor : t_jrgba{0, 0, 0, 1};
}

void jpatchline_reserve(t_jpatchline *x, long n) {
    if (x->midpoints && x->midpoints->capacity >= n) return;
    // At least 10 points are allocated, so a request for 4 gives room for 10 and a request for 14
    // gives exactly 14. The cleared block starts with a count of zero.
    const long capacity = n > 10 ? n : 10;
    auto *block = reinterpret_cast<t_midpoints *>(sysmem_newptrclear(sizeof(t_midpoints) + sizeof(t_pt) * capacity));
    if (!block) return;
    block->capacity = static_cast<int32_t>(capacity);
    sysmem_freeptr(x->midpoints);
    x->midpoints = block;
}

void jpatchline_insertsegment(t_jpatchline *x, long index, double px, double py) {
    if (!x->midpoints) jpatchline_reserve(x, 10);
    if (!x->midpoints) return;
    t_midpoints *m = x->midpoints;
    if (m->count == m->capacity) {
        auto *grown = reinterpret_cast<t_midpoints *>(
            sysmem_newptrclear(sizeof(t_midpoints) + sizeof(t_pt) * (m->capacity + 20)));
        if (!grown) return;
        // The copied header carries the old capacity, so the new one has to be written after the
        // copy.
        std::memcpy(grown, m, sizeof(t_midpoints) + sizeof(t_pt) * m->count);
        grown->capacity = m->capacity + 20;
        sysmem_freeptr(m);
        x->midpoints = m = grown;
    }
    // An index equal to the count also appends; the move below then covers zero points.
    if (index < 0 || index >= m->count) index = m->count;
    std::memmove(m->points() + index + 1, m->points() + index, sizeof(t_pt) * (m->count - index));
    m->points()[index] = {px, py};
    ++m->count;
    jpatchline_invalidate(x);
}

void jpatchline_removesegment(t_jpatchline *x, long index) {
    t_midpoints *m = x->midpoints;
    if (!m || m->count == 0) return;
    if (index < 0 || index >= m->count) index = m->count - 1;
    std::memmove(m->points() + index, m->points() + index + 1, sizeof(t_pt) * (m->count - index - 1));
    --m->count;
    jpatchline_invalidate(x);
}

// Returns 0 on success and -1 when there is no point to give. The result is zeroed first, so
// callers that ignore the return value work with (0, 0).
long jpatchline_startpoint(t_jpatchline *x, t_pt *pt) {
    *pt = {0, 0};
    if (!x->box1) {
        if (count(x) == 0) return -1;
        *pt = pts(x)[0];
        return 0;
    }
    // The outlet's rectangle is relative to its box. For a box at (100, 50) and an outlet at (20,
    // 18) sized 8 by 4, the start is (124, 71): the middle of the outlet, one unit above its
    // bottom edge.
    t_rect io;
    if (jbox_getiorect(x->box1, nullptr, x->outletnum, 1, &io, nullptr) != RUX_ERR_NONE) return -1;
    const t_rect &b = x->box1->patching_rect;
    *pt = {io.x + b.x + io.width * 0.5, io.y + b.y + io.height - 1};
    return 0;
}

// The counterpart for the inlet: the middle of its top edge, or the last midpoint when there is no
// destination box.
long jpatchline_endpoint(t_jpatchline *x, t_pt *pt) {
    *pt = {0, 0};
    if (!x->box2) {
        if (count(x) == 0) return -1;
        *pt = pts(x)[count(x) - 1];
        return 0;
    }
    t_rect io;
    if (jbox_getiorect(x->box2, nullptr, x->inletnum, 0, &io, nullptr) != RUX_ERR_NONE) return -1;
    const t_rect &b = x->box2->patching_rect;
    *pt = {io.x + b.x + io.width * 0.5, io.y + b.y};
    return 0;
}

// An index out of range means the last midpoint. The point is snapped before it is stored, and its
// neighbours stay where they are.
long jpatchline_setmidpoint(t_jpatchline *x, long k, double px, double py) {
    if (count(x) == 0) return -1;
    if (k < 0 || k >= count(x)) k = count(x) - 1;
    snap(x, k, px, py);
    pts(x)[k] = {px, py};
    jpatchline_invalidate(x);
    return 0;
}

void jpatchline_setmidpoints(t_jpatchline *x, long n, const double *xy) {
    // The count arrives as numbers, not points: 8 means four points, and an odd last number is
    // dropped.
    n /= 2;
    if (n < 0) n = 0;
    if (!x->midpoints || x->midpoints->capacity < n) jpatchline_reserve(x, n);
    if (!x->midpoints) return;
    const t_pt offset = x->patcher ? x->patcher->pasteoffset : t_pt{0, 0};
    x->midpoints->count = static_cast<int32_t>(n);
    for (long i = 0; i < n; ++i) pts(x)[i] = {xy[2 * i] + offset.x, xy[2 * i + 1] + offset.y};
    // Snapping waits until all points are stored, since without a source box the first point is
    // compared with the second. Going in order, each later point meets a neighbour that is already
    // snapped.
    for (long i = 0; i < n; ++i) {
        double px = pts(x)[i].x, py = pts(x)[i].y;
        snap(x, i, px, py);
        pts(x)[i] = {px, py};
    }
    jpatchline_snapends(x);
    jpatchline_invalidate(x);
}

void jpatchline_snapends(t_jpatchline *x) {
    if (count(x) < 2) return;
    t_pt *m = pts(x);
    const long last = count(x) - 1;
    t_pt s{0, 0}, e{0, 0};
    jpatchline_startpoint(x, &s);
    // When the first two midpoints are level, the first can slide along their segment to the
    // outlet's x, whatever the distance, without bending anything.
    if (m[0].y == m[1].y) m[0].x = s.x;
    // Without a source box the start point is midpoint 0 itself, so the leg to judge is the one to
    // midpoint 1.
    const double first_x = x->box1 ? m[0].x : m[1].x;
    // With the outlet at x = 100, a midpoint at 104 is pulled to 100 and the flag set; one at 106
    // is left alone. The flag lets jpatchline_straighten restore the leg later.
    x->straightstart = std::fabs(s.x - first_x) < 6 ? 1 : 0;
    if (x->straightstart) m[0].x = s.x;
    jpatchline_endpoint(x, &e);
    if (m[last].y == m[last - 1].y) m[last].x = e.x;
    const double last_x = x->box2 ? m[last].x : m[last - 1].x;
    x->straightend = std::fabs(e.x - last_x) < 6 ? 1 : 0;
    if (x->straightend) m[last].x = e.x;
    jpatchline_straighten(x, 0);
}

void jpatchline_straighten(t_jpatchline *x, long notify) {
    if (count(x) < 2) return;
    t_pt *m = pts(x);
    const long last = count(x) - 1;
    bool changed = false;
    t_pt s{0, 0}, e{0, 0};
    if (x->straightstart && jpatchline_startpoint(x, &s) == 0) {
        // With a source box the first midpoint follows the outlet; without one, midpoint 1 follows
        // midpoint 0.
        m[x->box1 ? 0 : 1].x = s.x;
        changed = true;
    }
    if (x->straightend && jpatchline_endpoint(x, &e) == 0) {
        m[x->box2 ? last : last - 1].x = e.x;
        changed = true;
    }
    if (notify && changed) jpatchline_invalidate(x);
}

void jpatchline_offsetmidpoints(t_jpatchline *x, double dx, double dy) {
    for (long i = 0; i < count(x); ++i) {
        pts(x)[i].x += dx;
        pts(x)[i].y += dy;
    }
    // Brings straight first and last legs back in line with the outlet and inlet after the shift.
    // Passing 0 leaves the single notification to the invalidate below.
    jpatchline_straighten(x, 0);
    jpatchline_invalidate(x);
}

long jpatchline_movesegment(t_jpatchline *x, long k, double dx, double dy, long free) {
    // Segment k joins midpoints k - 1 and k, numbered as in jpatchline_hittest. The outer segments
    // end at a box or a loose end and cannot be moved here.
    if (k < 1 || k >= count(x)) return -1;
    t_pt &a = pts(x)[k - 1], &b = pts(x)[k];
    if (!free) {
        // An upright segment moves only sideways and a level one only up or down: (50, 40)-(50,
        // 90) moved by (5, 7) becomes (55, 40)-(55, 90). A slanted one takes both offsets.
        if (a.x == b.x) dy = 0;
        else if (a.y == b.y) dx = 0;
    }
    a.x += dx;
    a.y += dy;
    b.x += dx;
    b.y += dy;
    jpatchline_invalidate(x);
    return 0;
}

long jpatchline_hittest(t_jpatchline *x, t_rect r) {
    t_pt s{0, 0}, e{0, 0};
    jpatchline_startpoint(x, &s);
    const long n = count(x);
    if (n >= 1 && segment_hits(s, pts(x)[0], r)) return 0;
    for (long j = 1; j < n; ++j)
        if (segment_hits(pts(x)[j - 1], pts(x)[j], r)) return j;
    if (x->box2 && jpatchline_endpoint(x, &e) == 0) {
        // With two midpoints the segments are 0, 1 and 2. With none, the straight line from start
        // to end is segment 0.
        const t_pt from = n ? pts(x)[n - 1] : s;
        if (segment_hits(from, e, r)) return n;
    }
    return -1;
}

void jpatchline_lineup(t_jpatchline *x) {
    t_pt s{0, 0}, e{0, 0};
    jpatchline_startpoint(x, &s);
    jpatchline_endpoint(x, &e);
    // Inlet below outlet: from (100, 50) to (200, 150) the cord turns at (100, 100) and (200,
    // 100).
    if (e.y > s.y) {
        const double m = (s.y + e.y) * 0.5;
        const double xy[4] = {s.x, m, e.x, m};
        jpatchline_setmidpoints(x, 4, xy);
    } else {
        // Otherwise the cord loops round: from (100, 200) to (300, 100) it passes (100, 210),
        // (200, 210), (200, 90) and (300, 90).
        const double c = (s.x + e.x) * 0.5;
        const double xy[8] = {s.x, s.y + 10, c, s.y + 10, c, e.y - 10, e.x, e.y - 10};
        jpatchline_setmidpoints(x, 8, xy);
    }
}

void jpatchline_invalidate(t_jpatchline *x) {
    // The path goes before the notifications, so bounds asked for in response are built from the
    // new points.
    if (x->path) jgraphics_path_destroy(x->path);
    x->path = nullptr;
    jpatcher_spatial_cordchanged(x);
    if (x->patcher) jpatcher_notifyviews_line(x->patcher, PATCHER_SYM("linechanged"), &x->ob);
}

t_rect jpatchline_getbounds(t_jpatchline *x) {
    build_path(x);
    return x->boundingbox;
}

void jpatchline_paint(t_jpatchline *x, t_jgraphics *g, long hilite) {
    if (!g) return;
    if (x->paintmethod) {
        x->paintmethod->fn(&x->ob, g, hilite);
        return;
    }
    build_path(x);
    if (!x->path) return;
    t_jrgba colour = x->hascolor ? x->color : jpatchline_defaultcolor(x);
    double width = hilite ? 2 : 1;
    if (x->pulsate) {
        const int phase = x->pulsephase;
        // Phases 0 to 5 give widths 1, 2, 3, 4, 2, 1. The wider the line, the darker the red:
        // width 3 takes 0.1 off each component.
        width = phase < 4 ? phase + 1 : 6 - phase;
        if (width != 1) {
            const double down = (width - 1) * 0.05;
            colour = {std::max(0.0, 0.866 - down), std::max(0.0, 0.274 - down), std::max(0.0, 0.321 - down), x->color.alpha};
        } else {
            colour = x->color;
        }
    }
    jgraphics_new_path(g);
    jgraphics_append_path(g, x->path);
    jgraphics_set_line_width(g, width);
    jgraphics_set_source_jrgba(g, &colour);
    jgraphics_stroke_preserve(g);
    jgraphics_new_path(g);
}

}  // namespace rux

// A null type or function is ignored. Registering a type again overwrites its record in place, so
// cords already using it switch to the new function.
extern "C" RUX_API void jpatchline_addpaintmethod(t_symbol *type, t_jpatchline_paintfn fn, double number1,
                                                  double number2) {
    if (!type || !fn) return;
    rux::paintmethods()[type] = rux::t_paintmethod{fn, number1, number2};
}
