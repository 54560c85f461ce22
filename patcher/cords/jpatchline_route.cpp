// Routing a cord around the boxes of its patcher: an A* search over 3-pixel cells in four
// directions, with steps through boxes (and near them) made expensive, cut off after 1.5 s.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "rux_sysmem.h"
#include "kernel/containers/astar.h"
#include "jpatchline_internal.h"

namespace rux {

namespace {

// Finds a path for a cord by searching a grid of 3-pixel cells and turns the result into
// midpoints. jpatchline_route collects the box rectangles once and hangs them on the cord, where
// jpatchline_movementcost reads them to price each step. The cells found are reduced to their
// corners, fitted to the exact outlet and inlet x, and handed to jpatchline_setmidpoints. When no
// path comes back, the standard layout is used instead.
struct Obstacles {
    std::vector<t_rect> hard;
    std::vector<t_rect> soft;
};

bool encloses(const t_rect &outer, const t_rect &inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
           outer.y + outer.height >= inner.y + inner.height;
}

bool intersects(const std::vector<t_rect> &region, double x, double y, double w, double h) {
    // Strict comparisons: rectangles that merely share an edge do not intersect.
    for (const t_rect &r : region)
        if (x < r.x + r.width && r.x < x + w && y < r.y + r.height && r.y < y + h) return true;
    return false;
}

Obstacles *make_obstacles(t_jpatchline *x) {
    auto *o = new Obstacles;
    const t_rect src = x->box1 ? x->box1->patching_rect : t_rect{0, 0, 0, 0};
    const t_rect dst = x->box2 ? x->box2->patching_rect : t_rect{0, 0, 0, 0};
    for (long i = 0; x->patcher && x->patcher->boxes && i < linklist_getsize(x->patcher->boxes); ++i) {
        auto *b = static_cast<t_jbox *>(linklist_getindex(x->patcher->boxes, i));
        const t_rect &r = b->patching_rect;
        const bool self = b == x->box1 || b == x->box2;
        // A box that surrounds either end, such as a panel behind it, would make every step there
        // expensive, so it is left out. The cord's own boxes stay in.
        if (!self && (encloses(r, src) || encloses(r, dst))) continue;
        o->hard.push_back(r);
        o->soft.push_back({r.x - 10, r.y - 10, r.width + 20, r.height + 20});
    }
    return o;
}

}  // namespace

long jpatchline_movementcost(t_jpatchline *x, void *from, long nx, long ny, long direction) {
    auto *node = static_cast<t_astarnode *>(from);
    const long cx = node ? node->x : nx, cy = node ? node->y : ny;
    const long a = std::labs(nx - cx), b = std::labs(ny - cy);
    long cost = a == b ? 7 * a : 5 * (a + b);
    // A turn costs twice as much as going on, which favours few bends: one cell straight ahead
    // costs 10, a turn 20. Going straight costs 500 inside a box and 20 within 10 pixels of one.
    cost *= (node && direction == node->direction) ? 2 : 4;
    auto *o = static_cast<Obstacles *>(x->obstacles);
    if (nx * 3 < 0 || ny * 3 < 0) cost *= 10;
    else if (o && intersects(o->hard, nx * 3.0, ny * 3.0, 3, 3)) cost *= 50;
    else if (o && intersects(o->soft, nx * 3.0, ny * 3.0, 3, 3)) cost *= 2;
    return cost;
}

long jpatchline_route(t_jpatchline *x) {
    t_pt s{0, 0}, e{0, 0};
    jpatchline_startpoint(x, &s);
    jpatchline_endpoint(x, &e);
    // Has to be in place before the search starts, because the step cost reads it from the cord.
    x->obstacles = make_obstacles(x);
    t_astar *search = astar_new(&x->ob, 1500);
    long result = -1;
    if (search) {
        search->orthogonal = 1;
        const long sx = static_cast<long>(std::trunc(s.x)), sy = static_cast<long>(std::trunc(s.y));
        const long ex = static_cast<long>(std::trunc(e.x)), ey = static_cast<long>(std::trunc(e.y));
        // The search runs from one cell below the outlet to one above the inlet, leaving room for
        // upright end legs. A start at (124, 71) gives cell (41, 24).
        result = astar_search(search, sx / 3, sy / 3 + 1, ex / 3, ey / 3 - 1);
        int32_t *path = nullptr;
        long n = 0;
        if (result == 0) astar_getpath(search, &path, &n);
        if (result == 0 && n > 0) {
            std::vector<t_pt> cells;
            for (long i = 0; i < n; ++i) cells.push_back({path[2 * i] * 3.0, path[2 * i + 1] * 3.0});
            // A single cell is doubled so that the outlet and the inlet each have a point to
            // adjust below.
            if (cells.size() == 1) cells.push_back(cells.front());
            std::vector<t_pt> kept{cells.front()};
            for (size_t i = 1; i + 1 < cells.size(); ++i) {
                const double dx1 = cells[i].x - cells[i - 1].x, dy1 = cells[i].y - cells[i - 1].y;
                const double dx2 = cells[i + 1].x - cells[i].x, dy2 = cells[i + 1].y - cells[i].y;
                // Only corners stay: of (0, 0), (3, 0), (6, 0), (6, 3) the second is dropped, as
                // the step in equals the step out.
                if (dx1 != dx2 || dy1 != dy2) kept.push_back(cells[i]);
            }
            kept.push_back(cells.back());
            if (kept.size() == 2) {
                // A single straight run becomes one level segment; with the x values set below,
                // the cord goes down, across and down.
                kept.back().y = kept.front().y;
            } else {
                // An upright first or last leg is already drawn by the cord's own line to the box,
                // so its outer point is redundant.
                if (kept[kept.size() - 1].x == kept[kept.size() - 2].x) kept.pop_back();
                if (kept.size() >= 2 && kept[0].x == kept[1].x) kept.erase(kept.begin());
            }
            // Cells fall on multiples of 3, so the ends take the exact x to make the legs truly
            // upright.
            kept.front().x = s.x;
            kept.back().x = e.x;
            std::vector<double> xy;
            for (const t_pt &p : kept) {
                xy.push_back(p.x);
                xy.push_back(p.y);
            }
            jpatchline_setmidpoints(x, static_cast<long>(xy.size()), xy.data());
        } else {
            jpatchline_lineup(x);
            // A search that succeeds with an empty path is still reported as a failure, since the
            // standard layout was used.
            if (result == 0) result = -1;
        }
        sysmem_freeptr(path);
        object_free(search);
    } else {
        jpatchline_lineup(x);
    }
    delete static_cast<Obstacles *>(x->obstacles);
    x->obstacles = nullptr;
    return result;
}

}  // namespace rux
