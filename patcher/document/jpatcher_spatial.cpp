// The patcher's box grid: each layer's rectangles in square cells, each box listed in every cell
// its rectangle touches (edges included). Rectangles too large, inverted or off any sane range
// are kept aside and looked at on every question. The z-order is kept as a rank per box, made
// by one walk of the list when a restacking could not say where a box went.
#include "jpatcher_spatial.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kernel/containers/cell_lists.h"
#include "jpatcher_cordindex.h"
#include "jpatcher_extent.h"
#include "patcher/cords/jpatchline_internal.h"

namespace rux {

namespace {

constexpr double kCell = 128;
// A rectangle over more cells than this is kept aside.
constexpr long kMostCells = 256;
// Cell coordinates stay far from overflowing.
constexpr double kFarthest = 1e9;
// Rings of cells looked at around the point before the nearest search looks at every cell.
constexpr int kRings = 3;

struct Cells : CellSpan {
    bool aside = false;
};

struct Entry {
    Cells cells[2];
    double rank = 0;
    t_extent_box counted;  // what the box counts for in the extent
};

int32_t cell_of(double v) { return static_cast<int32_t>(std::floor(v / kCell)); }

Cells cells_of(const t_rect &r) {
    Cells c;
    const double right = r.x + r.width, bottom = r.y + r.height;
    const bool sane = std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(right) && std::isfinite(bottom) &&
                      r.width >= 0 && r.height >= 0 && std::fabs(r.x) < kFarthest && std::fabs(r.y) < kFarthest &&
                      std::fabs(right) < kFarthest && std::fabs(bottom) < kFarthest;
    if (!sane) {
        c.aside = true;
        return c;
    }
    c.x0 = cell_of(r.x);
    c.y0 = cell_of(r.y);
    c.x1 = cell_of(right);
    c.y1 = cell_of(bottom);
    if (static_cast<long>(c.x1 - c.x0 + 1) * static_cast<long>(c.y1 - c.y0 + 1) > kMostCells) c.aside = true;
    return c;
}

double distance2(const t_rect &r, t_pt pt) { return jpatcher_distance2(r, pt); }

bool holds(const t_rect &r, t_pt pt) {
    return pt.x >= r.x && pt.x <= r.x + r.width && pt.y >= r.y && pt.y <= r.y + r.height;
}

const t_rect &rect_in(const t_jbox *b, int layer) { return layer ? b->presentation_rect : b->patching_rect; }

struct Layer {
    CellLists<t_jbox *> grid;
    std::vector<t_jbox *> aside;
    int32_t minx = std::numeric_limits<int32_t>::max(), miny = std::numeric_limits<int32_t>::max();
    int32_t maxx = std::numeric_limits<int32_t>::min(), maxy = std::numeric_limits<int32_t>::min();

    void add(t_jbox *b, const Cells &c) {
        if (c.aside) {
            aside.push_back(b);
            return;
        }
        grid.add(b, c);
        minx = std::min(minx, c.x0);
        miny = std::min(miny, c.y0);
        maxx = std::max(maxx, c.x1);
        maxy = std::max(maxy, c.y1);
    }
    void remove(t_jbox *b, const Cells &c) {
        if (c.aside) {
            take_out(aside, b);
            return;
        }
        grid.remove(b, c);
    }
};

struct Index {
    std::unordered_map<t_jbox *, Entry> boxes;
    Layer layers[2];
    double lo = 0, hi = 0;  // the least and greatest rank given
    bool stale = false;     // the ranks no longer follow the list
    // The rectangle of the boxes and cords per display, and the cords whose bounds are to be
    // counted when it is next asked (new, or their path was dropped).
    t_extent extent;
    std::unordered_set<t_jpatchline *> pending;
};

// The boxes and cords looked at one by one to measure a display again.
long g_extent_visits = 0;

Index *index_of(t_jpatcher *x) { return x ? static_cast<Index *>(x->spatial) : nullptr; }

void place(Index &ix, t_jbox *b, Entry &e) {
    for (int l = 0; l < 2; ++l) {
        e.cells[l] = cells_of(rect_in(b, l));
        ix.layers[l].add(b, e.cells[l]);
    }
    e.counted = extent_box_of(b);
    ix.extent.boxin(e.counted);
}

// The rank of a box put at the back or the front; anywhere else the ranks are made again.
void give_rank(Index &ix, Entry &e, t_spatial_place where) {
    if (where == t_spatial_place::head)
        e.rank = --ix.lo;
    else if (where == t_spatial_place::tail)
        e.rank = ++ix.hi;
    else
        ix.stale = true;
}

// A cord counts when its two ends are boxes of the index (boxes of the list).
bool cord_counts(const Index &ix, const t_jpatchline *c) {
    return c->box1 && c->box2 && ix.boxes.count(c->box1) && ix.boxes.count(c->box2);
}

// The cord no longer counts as it did (it goes, its ends or bounds change).
void cord_out(Index &ix, t_jpatchline *c) {
    if (c->extentstate == kCordCounted) ix.extent.cordout(c->boundingbox, c->extenthidden != 0);
    else if (c->extentstate == kCordPending) ix.pending.erase(c);
    c->extentstate = kCordAside;
}

// The cord is to be counted at the next question if it counts.
void cord_in(Index &ix, t_jpatchline *c) {
    if (c->extentstate != kCordAside || !cord_counts(ix, c)) return;
    c->extentstate = kCordPending;
    ix.pending.insert(c);
}

void rerank(t_jpatcher *x, Index &ix) {
    double r = 0;
    for (t_jbox *b : jpatcher_items<t_jbox>(x->boxes)) {
        auto it = ix.boxes.find(b);
        if (it != ix.boxes.end()) it->second.rank = r;
        ++r;
    }
    ix.lo = 0;
    ix.hi = r;
    ix.stale = false;
}

Index *build(t_jpatcher *x) {
    auto *ix = new Index;
    const std::vector<t_jbox *> all = jpatcher_items<t_jbox>(x->boxes);
    ix->boxes.reserve(all.size());
    double r = 0;
    for (t_jbox *b : all) {
        if (!b) continue;
        Entry &e = ix->boxes[b];
        e.rank = r++;
        place(*ix, b, e);
    }
    ix->hi = r;
    x->spatial = ix;
    for (t_jpatchline *c : jpatcher_items<t_jpatchline>(x->lines)) {
        if (!c) continue;
        c->extentstate = kCordAside;
        cord_in(*ix, c);
    }
    return ix;
}

Index *ready(t_jpatcher *x) {
    if (!x || !x->boxes || x->freeing) return nullptr;
    Index *ix = index_of(x);
    if (!ix) ix = build(x);
    if (ix->stale) rerank(x, *ix);
    return ix;
}

// The best box so far of the questions below.
struct Best {
    t_jbox *box = nullptr;
    double rank = 0;
    // The walk starts from this distance: a box farther away is never the nearest.
    double distance = 1e10;
};

class Search {
public:
    Search(t_jpatcher *x, Index &ix, int layer, t_pt pt)
        : ix_(ix), layer_(ix.layers[layer]), l_(layer), pt_(pt), bglocked_(x->bglocked != 0) {}

    t_jbox *front() {
        Best best;
        auto look = [&](t_jbox *b) {
            if (!shown(b) || !holds(rect_in(b, l_), pt_)) return;
            const double r = rank(b);
            if (!best.box || r > best.rank) {
                best.box = b;
                best.rank = r;
            }
        };
        for (t_jbox *b : layer_.aside) look(b);
        if (finite()) {
            if (const std::vector<t_jbox *> *boxes = layer_.grid.at(cell_of(pt_.x), cell_of(pt_.y)))
                for (t_jbox *b : *boxes) look(b);
        }
        return best.box;
    }

    t_jbox *nearest() {
        for (t_jbox *b : layer_.aside) consider(b);
        if (layer_.grid.empty()) return best_.box;
        if (finite()) {
            const int32_t cx = cell_of(pt_.x), cy = cell_of(pt_.y);
            for (int k = 0; k <= kRings; ++k) {
                ring(cx, cy, k);
                // Every box not yet seen lies wholly outside the cells looked at so far.
                const bool covers = cx - k <= layer_.minx && cx + k >= layer_.maxx && cy - k <= layer_.miny &&
                                    cy + k >= layer_.maxy;
                if (covers) return best_.box;
                const double m = std::min({pt_.x - (cx - k) * kCell, (cx + k + 1) * kCell - pt_.x,
                                           pt_.y - (cy - k) * kCell, (cy + k + 1) * kCell - pt_.y});
                if (best_.distance < m * m) return best_.box;
            }
        }
        // Far from every box: every cell that may hold a nearer one.
        for (const auto &cell : layer_.grid.all()) {
            const int32_t x = CellLists<t_jbox *>::column(cell.first), y = CellLists<t_jbox *>::row(cell.first);
            const t_rect r = {x * kCell, y * kCell, kCell, kCell};
            if (distance2(r, pt_) > best_.distance) continue;
            for (t_jbox *b : cell.second) consider(b);
        }
        return best_.box;
    }

private:
    bool shown(const t_jbox *b) const { return !b->hidden && !(bglocked_ && b->background); }
    bool finite() const {
        return std::isfinite(pt_.x) && std::isfinite(pt_.y) && std::fabs(pt_.x) < kFarthest &&
               std::fabs(pt_.y) < kFarthest;
    }
    double rank(t_jbox *b) const {
        auto it = ix_.boxes.find(b);
        return it == ix_.boxes.end() ? 0 : it->second.rank;
    }
    void consider(t_jbox *b) {
        if (!shown(b)) return;
        const double d = distance2(rect_in(b, l_), pt_);
        if (d < best_.distance) {
            best_ = {b, rank(b), d};
        } else if (d == best_.distance && best_.box && b != best_.box) {
            const double r = rank(b);
            if (r < best_.rank) best_ = {b, r, d};
        }
    }
    void cell(int32_t x, int32_t y) {
        if (const std::vector<t_jbox *> *boxes = layer_.grid.at(x, y))
            for (t_jbox *b : *boxes) consider(b);
    }
    void ring(int32_t cx, int32_t cy, int k) {
        if (k == 0) return cell(cx, cy);
        for (int32_t x = cx - k; x <= cx + k; ++x) {
            cell(x, cy - k);
            cell(x, cy + k);
        }
        for (int32_t y = cy - k + 1; y <= cy + k - 1; ++y) {
            cell(cx - k, y);
            cell(cx + k, y);
        }
    }

    Index &ix_;
    Layer &layer_;
    int l_;
    t_pt pt_;
    bool bglocked_;
    Best best_;
};

}  // namespace

double jpatcher_distance2(const t_rect &r, t_pt pt) {
    double dx = 0, dy = 0;
    if (pt.x < r.x)
        dx = r.x - pt.x;
    else if (pt.x > r.x + r.width)
        dx = pt.x - (r.x + r.width);
    if (pt.y < r.y)
        dy = r.y - pt.y;
    else if (pt.y > r.y + r.height)
        dy = pt.y - (r.y + r.height);
    return dx * dx + dy * dy;
}

void jpatcher_spatial_boxadded(t_jpatcher *x, t_jbox *b, t_spatial_place where) {
    Index *ix = index_of(x);
    if (!ix || !b || x->freeing) return;
    auto found = ix->boxes.find(b);
    if (found != ix->boxes.end()) {
        // Restacked: its place in the list changes, not what it counts for.
        Entry &e = found->second;
        for (int l = 0; l < 2; ++l) ix->layers[l].remove(b, e.cells[l]);
        const t_extent_box was = e.counted;
        ix->boxes.erase(found);
        Entry &again = ix->boxes[b];
        again.counted = was;
        for (int l = 0; l < 2; ++l) {
            again.cells[l] = cells_of(rect_in(b, l));
            ix->layers[l].add(b, again.cells[l]);
        }
        give_rank(*ix, again, where);
        jpatcher_spatial_boxmoved(b);
        return;
    }
    Entry &e = ix->boxes[b];
    give_rank(*ix, e, where);
    place(*ix, b, e);
    // Cords already made to the box count from now on.
    for (t_jpatchline *c : jpatcher_cordsof(x, b)) cord_in(*ix, c);
}

void jpatcher_spatial_boxremoved(t_jpatcher *x, t_jbox *b) {
    Index *ix = index_of(x);
    if (!ix || !b) return;
    auto it = ix->boxes.find(b);
    if (it == ix->boxes.end()) return;
    for (int l = 0; l < 2; ++l) ix->layers[l].remove(b, it->second.cells[l]);
    ix->extent.boxout(it->second.counted);
    ix->boxes.erase(it);
    // Cords still made to the box no longer count.
    if (!x->freeing)
        for (t_jpatchline *c : jpatcher_cordsof(x, b)) cord_out(*ix, c);
}

void jpatcher_spatial_reordered(t_jpatcher *x) {
    if (Index *ix = index_of(x)) ix->stale = true;
}

void jpatcher_spatial_boxmoved(t_jbox *b) {
    if (!b) return;
    auto *x = reinterpret_cast<t_jpatcher *>(b->patcher);
    Index *ix = index_of(x);
    if (!ix) return;
    auto it = ix->boxes.find(b);
    if (it == ix->boxes.end()) return;
    const t_extent_box now = extent_box_of(b);
    if (now != it->second.counted) {
        ix->extent.boxout(it->second.counted);
        it->second.counted = now;
        ix->extent.boxin(now);
    }
    for (int l = 0; l < 2; ++l) {
        const Cells now = cells_of(rect_in(b, l));
        const Cells &was = it->second.cells[l];
        if (now.aside == was.aside && now.x0 == was.x0 && now.y0 == was.y0 && now.x1 == was.x1 && now.y1 == was.y1)
            continue;
        ix->layers[l].remove(b, was);
        ix->layers[l].add(b, now);
        it->second.cells[l] = now;
    }
}

void jpatcher_spatial_cordadded(t_jpatcher *x, t_jpatchline *c) {
    Index *ix = index_of(x);
    if (!ix || !c || x->freeing) return;
    c->extentstate = kCordAside;
    cord_in(*ix, c);
}

void jpatcher_spatial_cordremoved(t_jpatcher *x, t_jpatchline *c) {
    Index *ix = index_of(x);
    if (!ix || !c) return;
    cord_out(*ix, c);
}

void jpatcher_spatial_cordchanged(t_jpatchline *c) {
    if (!c || c->extentstate != kCordCounted) return;
    Index *ix = index_of(c->patcher);
    if (!ix) return;
    cord_out(*ix, c);
    cord_in(*ix, c);
}

void jpatcher_spatial_cordhidden(t_jpatchline *c) {
    if (!c || c->extentstate != kCordCounted || c->extenthidden == (c->hidden != 0)) return;
    Index *ix = index_of(c->patcher);
    if (!ix) return;
    ix->extent.cordout(c->boundingbox, c->extenthidden != 0);
    c->extenthidden = c->hidden != 0;
    ix->extent.cordin(c->boundingbox, c->extenthidden != 0);
}

void jpatcher_spatial_itemnotified(t_jpatcher *x, t_object *item) {
    Index *ix = index_of(x);
    if (!ix || !item || x->freeing) return;
    // Only an item known to be the patcher's is read as a box or a cord.
    auto *b = reinterpret_cast<t_jbox *>(item);
    if (ix->boxes.count(b)) {
        jpatcher_spatial_boxmoved(b);
    } else if (jpatcher_cordindex_has(x, item)) {
        jpatcher_spatial_cordhidden(reinterpret_cast<t_jpatchline *>(item));
    }
}

bool jpatcher_spatial_extent(t_jpatcher *x, bool presentation, bool locked, t_rect *out) {
    Index *ix = ready(x);
    if (!ix || !out) return false;
    t_extent &ext = ix->extent;
    // Cords made or changed since the last question count with their bounds of now.
    if (!ix->pending.empty()) {
        for (t_jpatchline *c : ix->pending) {
            const t_rect bounds = jpatchline_getbounds(c);
            c->extentstate = kCordCounted;
            c->extenthidden = c->hidden != 0;
            ext.cordin(bounds, c->extenthidden != 0);
        }
        ix->pending.clear();
    }
    const int d = t_extent::display(presentation, locked);
    if (!ext.valid(d)) {
        ext.restart(d);
        const int layer = presentation ? 1 : 0;
        for (const auto &item : ix->boxes) {
            ++g_extent_visits;
            if (t_extent::shows(item.second.counted, d)) ext.widen(d, item.second.counted.rect[layer]);
        }
        if (!presentation) {
            for (t_jpatchline *c : ItemsPass<t_jpatchline>(x->lines)) {
                ++g_extent_visits;
                if (c && c->extentstate == kCordCounted && !(locked && c->extenthidden)) ext.widen(d, c->boundingbox);
            }
        }
        ext.finish(d);
    }
    *out = ext.answer(d);
    return true;
}

long jpatcher_spatial_extentvisits() { return g_extent_visits; }

void jpatcher_spatial_free(t_jpatcher *x) {
    if (!x) return;
    delete index_of(x);
    x->spatial = nullptr;
}

t_jbox *jpatcher_spatial_hit(t_jpatcher *x, bool presentation, t_pt pt) {
    Index *ix = ready(x);
    if (!ix) return nullptr;
    const int layer = presentation ? 1 : 0;
    if (t_jbox *b = Search(x, *ix, layer, pt).front()) return b;
    return Search(x, *ix, layer, pt).nearest();
}

bool jpatcher_spatial_rank(t_jpatcher *x, t_jbox *b, double *rank) {
    Index *ix = ready(x);
    if (!ix || !b || !rank) return false;
    auto it = ix->boxes.find(b);
    if (it == ix->boxes.end()) return false;
    *rank = it->second.rank;
    return true;
}

}  // namespace rux
