// Where a box's inlets and outlets lie and how big they are, what lies under a point, whether
// two boxes can be joined, and the order in which an outlet delivers to its cords.
#include <algorithm>
#include <cmath>
#include <vector>

#include "rux_critical.h"
#include "rux_jbox.h"
#include "rux_jgraphics.h"
#include "rux_mess.h"
#include "rux_obex.h"
#include "rux_outlet.h"
#include "kernel/messages/dll.h"
#include "kernel/objects/object_internal.h"
#include "kernel/messages/outlet.h"
#include "patcher/interface/classattr.h"
#include "jbox_internal.h"
#include "patcher/document/jpatcher.h"

namespace rux {

namespace {

// Null for a box outside a patcher; the functions below then use fixed sizes instead of the
// patcher's drawing values.
t_jpatcher *patcher_of(t_jbox *b) { return reinterpret_cast<t_jpatcher *>(b->patcher); }

// The box's lists: the inlet list counts as empty while it holds the object's obex container.
t_inlet *first_inlet(t_jbox *b) {
    t_inlet *i = b->header.inlets;
    return i && is_obex_container(i) ? nullptr : i;
}

long list_inlets(t_jbox *b) {
    long n = 0;
    for (t_inlet *i = first_inlet(b); i; i = i->next) ++n;
    return n;
}

bool view_flag(t_object *view, const char *name) {
    return view && object_attr_getlong(view, gensym(name)) != 0;
}

// The x and width of io n of c on a box of width bw.
struct Span {
    double x, width;
};

// Works in box coordinates, from a left edge of 0. With the fallback values (9 wide, ratio 0.85,
// inset 5) the first centre lies at 9.5 and the others are spread evenly to the same distance from
// the right edge: 3 ports on a width of 100 have centres at 9.5, 50 and 90.5, so the middle one
// starts at 45.5.
Span io_span(t_jpatcher *p, double bw, long c, long n, double corner) {
    const double W = p ? p->inlettargetwidth : 9.0;
    const double R = p ? p->inletscaleratio : 0.85;
    const double I = p ? p->inletinset : 5.0;
    const double h0 = W * 0.5 + I;
    double width = W, x0 = h0;
    if (c >= 2) {
        const double A = bw - 2 * h0;
        // The width that crowded ports shrink to: 4 ports on a width of 40 give 21 * 0.85 / 3.15,
        // about 5.7, which is under 9 and so is used.
        const double w = A * R / (c - R);
        if (w > W) {
            width = W;
        } else if (w >= 4) {
            width = w;
        } else {
            width = 4;
            // At the minimum width of 4 the usual margins may leave too little room, so the margin
            // shrinks until the ports stand edge to edge: 6 ports on a width of 30 start from
            // centre 5 and step by 4. The corner radius sets the least margin.
            if (!(A + 4 >= 4.0 * c)) x0 = std::max(0.3 * corner, (bw - 4.0 * (c - 1)) * 0.5);
        }
    } else {
        // A single port keeps its left-hand centre and gives up width to stay 3 clear of the right
        // edge: at a box width of 16 it is 7 wide, from 6 to 13. Narrower boxes get a fixed 6
        // ending at that same distance, and the narrowest a share of their own width.
        if (0.5 * W + h0 <= bw - 3) {
            width = W;
        } else if (bw - 3 - h0 >= 3) {
            width = 2 * (bw - 3 - h0);
        } else if (bw - 9 > 1) {
            return {bw - 9, 6};
        } else {
            return {0.1 * bw, std::min(0.8 * bw, 6.0)};
        }
    }
    const double centre = (n == 0 || c == 1) ? x0 : x0 + n * (bw - 2 * x0) / (c - 1);
    double x = centre - width / 2;
    if (x < 0) x = 0;
    return {x, width};
}

// A position kept in 16 bits, held within their range (a box may be far wider than that).
short to_short(double x) {
    // The negated test also catches a NaN, which fails every comparison and must not reach the
    // cast.
    if (!(x > -32768.0)) return -32768;
    return x < 32767.0 ? static_cast<short>(x) : 32767;
}

// The position of a connection's receiver: its box's x plus the inlet's place, and the box's y.
struct Position {
    double x, y;
};

// A receiver is either an inlet or the object itself, which stands for its first inlet and has no
// cached place; the box's x alone is used for it. An inlet's place is read from xpos, so the order
// is only as fresh as the last jbox_refreshio of that box.
Position receiver_position(void *receiver) {
    if (is_inlet(receiver)) {
        auto *in = static_cast<t_inlet *>(receiver);
        if (t_jbox *box = in->owner ? jbox_ofobject(in->owner) : nullptr)
            return {box->patching_rect.x + in->xpos, box->patching_rect.y};
        return {static_cast<double>(in->xpos), 0};
    }
    if (t_jbox *box = jbox_ofobject(receiver)) return {box->patching_rect.x, box->patching_rect.y};
    return {0, 0};
}

// True when a lies to the right of b (or level with it and lower).
bool before(const Position &a, const Position &b) {
    if (std::trunc(a.x - b.x) > 0) return true;
    return a.x == b.x && std::trunc(a.y - b.y) > 0;
}

}  // namespace

// Both the object and the box found in its obex are checked for validity, so a caller needs to
// test only for null.
t_jbox *jbox_ofobject(void *object) {
    if (!object || !object_valid(object)) return nullptr;
    t_object *box = nullptr;
    if (object_obex_lookup(object, PATCHER_SYM("#B"), &box) != RUX_ERR_NONE || !box || !object_valid(box))
        return nullptr;
    return reinterpret_cast<t_jbox *>(box);
}

long jbox_inletcount(t_jbox *b) {
    if (!b->object) return 0;
    // With two inlets in the list and drawfirstin set the count is 3, and list entry 0 is port 1.
    return list_inlets(b) + (b->drawfirstin ? 1 : 0);
}

long jbox_outletcount(t_jbox *b) {
    long n = 0;
    for (t_outlet *o = b->object ? b->header.outlets : nullptr; o; o = o->next) ++n;
    return n;
}

void jbox_refreshio(t_jbox *b) {
    // The header holds copies of the object's list heads, which go stale when the object gains its
    // first port or replaces a list. A box that is its own object already has the real lists.
    if (b->object && b->object != &b->header) {
        b->header.inlets = b->object->inlets;
        b->header.outlets = b->object->outlets;
    }
    if (!b->object) return;
    // The cached positions the cords' delivery order reads: the x of each rectangle that
    // jbox_getiorect gives, with the counts and drawing parameters taken once for all of them.
    t_jboxdrawparams params{3, 0, 3, 0, 0, 0, 1, {0, 0, 0, 1}, {1, 1, 1, 0}};
    jbox_getdrawparams(b, nullptr, &params);
    t_jpatcher *p = patcher_of(b);
    const double bw = b->patching_rect.width;
    const long ins = jbox_inletcount(b), outs = jbox_outletcount(b);
    // The object itself, as port 0, has no inlet entry to keep a position in, so the list starts
    // at port 1.
    long n = b->drawfirstin ? 1 : 0;
    for (t_inlet *i = first_inlet(b); i; i = i->next, ++n)
        i->xpos = to_short(io_span(p, bw, ins, n, params.corner_radius).x);
    n = 0;
    for (t_outlet *o = b->header.outlets; o; o = o->next, ++n)
        o->xpos = to_short(io_span(p, bw, outs, n, params.corner_radius).x);
}

// The redraw comes first, while the box still has its old object and ports. The symbol's thing
// points to a slot holding the newest object, hence the second dereference.
void jbox_attachnewest(t_jbox *b) {
    jbox_redraw(b);
    b->drawfirstin = 0;
    void **newest = static_cast<void **>(PATCHER_SYM("g_rux_newest")->thing);
    b->object = newest ? static_cast<t_object *>(*newest) : nullptr;
    // The heads belonged to the previous object and must not be walked once the box has another
    // one, or none.
    b->header.inlets = nullptr;
    b->header.outlets = nullptr;
    if (!b->object) return;
    // An object with an "imbed" method takes over the joining to its box, and "iosetup" is then
    // not sent from here.
    if (t_method imbed = zgetfn(b->object, PATCHER_SYM("imbed"))) {
        imbed(b->object, b);
        return;
    }
    object_method(b, PATCHER_SYM("iosetup"), b->object);
}

// The ports are appended in one walk and their places worked out once, so that growing to n
// costs n.
void *jbox_makeinlet(t_jbox *b, long n) {
    if (!b->object || n < 0 || n >= kPlaceholderMaxPorts) return nullptr;
    const long count = jbox_inletcount(b);
    // The count includes the object itself when it is port 0: a count of 2 and n = 4 append 3
    // inlets, making ports 0 to 4.
    if (count <= n) inlet_appendmany(b->object, b->object, n + 1 - count);
    // Must come before the lookup, which walks the header's copy of the list and would miss an
    // inlet appended to an empty one.
    jbox_refreshio(b);
    return jbox_getinlet(b, n);
}

void *jbox_makeoutlet(t_jbox *b, long n) {
    if (!b->object || n < 0 || n >= kPlaceholderMaxPorts) return nullptr;
    const long count = jbox_outletcount(b);
    if (count <= n) outlet_appendmany(b->object, n + 1 - count);
    jbox_refreshio(b);
    return jbox_getoutlet(b, n);
}

long jbox_ptinrect(t_jbox *b, bool presentation, t_pt pt) {
    const t_rect &r = presentation ? b->presentation_rect : b->patching_rect;
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so a point
    // on an edge shared by two boxes lies in just one of them.
    return (r.x <= pt.x && pt.x < r.x + r.width && r.y <= pt.y && pt.y < r.y + r.height) ? -1 : 0;
}

void jbox_sortconnections(t_outlet *outlet) {
    if (!outlet || !outlet->connections) return;
    // The test above ran outside the critical region, so the list is looked at again inside it.
    // The region is held until the head is set, because the links are inconsistent in between;
    // each way out has to leave it.
    critical_enter(nullptr);
    struct Entry {
        t_dll *link;
        Position where;
    };
    // A single connection is in order already.
    if (!outlet->connections || !outlet->connections->next) {
        critical_exit(nullptr);
        return;
    }
    std::vector<Entry> sorted;
    // Each position is looked up once here rather than in every comparison.
    for (t_dll *d = outlet->connections; d; d = d->next) sorted.push_back({d, receiver_position(d->data1)});
    // Stable: connections whose receivers lie level keep the order they had.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry &a, const Entry &b) { return before(a.where, b.where); });
    // The existing links are rejoined in their new order, with none made or freed.
    for (size_t i = 0; i < sorted.size(); ++i) {
        sorted[i].link->prev = i ? sorted[i - 1].link : nullptr;
        sorted[i].link->next = i + 1 < sorted.size() ? sorted[i + 1].link : nullptr;
    }
    outlet->connections = sorted.front().link;
    critical_exit(nullptr);
}

}  // namespace rux

using namespace rux;

extern "C" {

// The values in params are input as well: without a patcher they stay as the caller set them,
// which is why callers fill in defaults first. The patcher's values go over them, and the box's
// own "getdrawparams" method comes last so that it can change any of them.
RUX_API t_rux_err jbox_getdrawparams(t_jbox *b, t_object *view, t_jboxdrawparams *params) {
    if (!b || !params) return RUX_ERR_INVALID_PTR;
    if (t_jpatcher *p = patcher_of(b)) {
        params->inlet_height = static_cast<float>(p->drawparams[0]);
        params->inlet_voffset = static_cast<float>(p->drawparams[1]);
        params->outlet_height = static_cast<float>(p->drawparams[2]);
        params->outlet_voffset = static_cast<float>(p->drawparams[3]);
        params->corner_radius = static_cast<float>(p->drawparams[4]);
        params->border_thickness = b->outline ? static_cast<float>(p->drawparams[5]) : 0.f;
        params->border_color = p->drawparams_border;
        params->fill_color = p->drawparams_fill;
    }
    if (t_method m = zgetfn(&b->header, PATCHER_SYM("getdrawparams")))
        return static_cast<t_rux_err>(reinterpret_cast<intptr_t>(m(b, view, params)));
    return RUX_ERR_NONE;
}

// The rectangle is relative to the box's top left corner and always uses the patching size, even
// for a presentation view. Outlets are measured up from the bottom edge: a height of 3 with no
// offset on a box 22 high gives y = 19.
RUX_API t_rux_err jbox_getiorect(t_jbox *b, t_object *view, long n, long is_outlet, t_rect *rect, double *corner) {
    if (!b || !rect) return RUX_ERR_GENERIC;
    const long c = is_outlet ? jbox_outletcount(b) : jbox_inletcount(b);
    if (n < 0 || n >= c) return RUX_ERR_GENERIC;
    t_jpatcher *p = patcher_of(b);
    t_jboxdrawparams params{3, 0, 3, 0, 0, 0, 1, {0, 0, 0, 1}, {1, 1, 1, 0}};
    jbox_getdrawparams(b, view, &params);
    const double bw = b->patching_rect.width, bh = b->patching_rect.height;
    const Span span = io_span(p, bw, c, n, params.corner_radius);
    rect->x = span.x;
    rect->width = span.width;
    if (is_outlet) {
        rect->height = params.outlet_height;
        rect->y = bh - params.outlet_height - params.outlet_voffset;
    } else {
        rect->y = params.inlet_voffset;
        rect->height = params.inlet_height;
    }
    if (corner) *corner = p ? p->ioextra : 3.0;
    return RUX_ERR_NONE;
}

// Tests inlets, then outlets, then the body, and the first hit wins. Ports count only in an
// unlocked patching view. For a null box the kind is set but the index is left alone.
RUX_API t_rux_err jbox_hittest_io(t_jbox *b, t_object *view, long *kind, long *index, double x, double y) {
    if (kind) *kind = JBOX_HITTEST_NOTHING;
    if (!b) return RUX_ERR_INVALID_PTR;
    const bool locked = view_flag(view, "locked") || view_flag(view, "unlockedinteraction");
    const bool presentation = view_flag(view, "presentation");
    const t_rect &r = presentation ? b->presentation_rect : b->patching_rect;
    const double dx = x - r.x, dy = y - r.y;
    t_jboxdrawparams params{3, 0, 3, 0, 0, 0, 1, {0, 0, 0, 1}, {1, 1, 1, 0}};
    jbox_getdrawparams(b, view, &params);
    auto answer = [&](long k, long i) {
        if (kind) *kind = k;
        if (index) *index = i;
        return RUX_ERR_NONE;
    };
    if (!locked && !presentation) {
        t_rect io;
        double corner = 3;
        // Spares the walk over the inlets for a point below their band.
        if (dy <= params.inlet_voffset + params.inlet_height) {
            for (long i = 0; i < jbox_inletcount(b); ++i)
                if (jbox_getiorect(b, view, i, 0, &io, &corner) == RUX_ERR_NONE &&
                    jgraphics_ptinroundedrect({dx, dy}, io, corner, corner))
                    return answer(JBOX_HITTEST_INLET, i);
        }
        // An outlet is where a cord starts: a press that misses it by a few units, or lands
        // between it and the box's edge, starts the cord rather than moving the box. Its area
        // reaches the edge and the io extra (3 units) round the outlet on every side.
        double e = 3;
        for (long i = 0; i < jbox_outletcount(b); ++i)
            if (jbox_getiorect(b, view, i, 1, &io, &e) == RUX_ERR_NONE) {
                // The call above has replaced e with the patcher's io extra. For an outlet from 19
                // to 22 on a box 22 high and an extra of 3, presses count down to 25, below the
                // box; where two such areas overlap the lower index wins.
                const double bottom = std::max(io.y + io.height, r.height) + e;
                if (dx >= io.x - e && dx <= io.x + io.width + e && dy >= io.y - e && dy <= bottom)
                    return answer(JBOX_HITTEST_OUTLET, i);
            }
    }
    if (dx >= 0 && dx <= r.width && dy >= 0 && dy <= r.height) {
        // In a locked view the class's own "hittest" decides alone, and a zero from it means
        // nothing was hit even inside the rectangle. It is called through its exact type because
        // the coordinates are passed as doubles.
        if (locked)
            if (t_method hittest = zgetfn(&b->header, PATCHER_SYM("hittest"))) {
                const auto hit = reinterpret_cast<intptr_t>(
                    reinterpret_cast<void *(*)(t_jbox *, t_object *, double, double)>(hittest)(b, view, dx, dy));
                return answer(hit ? JBOX_HITTEST_BOX : JBOX_HITTEST_NOTHING, 0);
            }
        // A point in the area cut off by a rounded corner misses the box.
        const t_rect local = {0, 0, r.width, r.height};
        if (jgraphics_ptinroundedrect({dx, dy}, local, params.corner_radius, params.corner_radius))
            return answer(JBOX_HITTEST_BOX, 0);
    }
    return answer(JBOX_HITTEST_NOTHING, 0);
}

// Hidden boxes vanish only in a locked view, and boxes outside the presentation only in a
// presentation view. A null view has neither flag, so the answer is 0.
RUX_API long jbox_isinvisibleinview(t_jbox *b, t_object *view) {
    if (!b) return 0;
    if (b->hidden && view_flag(view, "locked")) return -1;
    if (!b->presentation && view_flag(view, "presentation")) return -1;
    return 0;
}

RUX_API void *jbox_getinlet(t_jbox *b, long n) {
    if (!b || !b->object || n < 0) return nullptr;
    if (b->drawfirstin) {
        // Port 0 is then the object, not a t_inlet, so a caller must check with is_inlet before
        // using it as one. The other numbers shift down by one: port 2 is list entry 1. Past the
        // end the result is null.
        if (n == 0) return b->object;
        --n;
    }
    t_inlet *i = first_inlet(b);
    while (i && n-- > 0) i = i->next;
    return i;
}

RUX_API void *jbox_getoutlet(t_jbox *b, long n) {
    if (!b || !b->object || n < 0) return nullptr;
    t_outlet *o = b->header.outlets;
    while (o && n-- > 0) o = o->next;
    return o;
}

// m is an outlet of src and n an inlet of dst; -1 for one of them means any, but not for both. The
// answer is -1 for yes and 0 for no.
RUX_API long jbox_canconnect(t_jbox *dst, t_jbox *src, long m, long n) {
    if (!dst || !src || dst == src) return 0;
    const long ins = jbox_inletcount(dst), outs = jbox_outletcount(src);
    if (ins == 0 || outs == 0) return 0;
    if (m == -1 && n == -1) return 0;
    if ((m != -1 && (m < 0 || m >= outs)) || (n != -1 && (n < 0 || n >= ins))) return 0;
    if (m != -1 && n != -1) {
        auto *outlet = static_cast<t_outlet *>(jbox_getoutlet(src, m));
        void *inlet = jbox_getinlet(dst, n);
        // The source object may settle an exact pair itself; an answer of -1 leaves it to the
        // general test below. It is not asked when either port is open.
        if (src->object && dst->object)
            if (t_method accept = zgetfn(src->object, PATCHER_SYM("connectionaccept"))) {
                const auto answer = reinterpret_cast<intptr_t>(
                    accept(src->object, dst->object, reinterpret_cast<void *>(m), reinterpret_cast<void *>(n), outlet, inlet));
                if (answer != -1) return answer ? -1 : 0;
            }
        return outlet_canadd(outlet, inlet) ? -1 : 0;
    }
    // One port is open: a single partner that the general test accepts is enough.
    if (m != -1) {
        auto *outlet = static_cast<t_outlet *>(jbox_getoutlet(src, m));
        for (long i = 0; i < ins; ++i)
            if (outlet_canadd(outlet, jbox_getinlet(dst, i))) return -1;
        return 0;
    }
    // n is a valid inlet here, since both being -1 was turned away above.
    void *inlet = jbox_getinlet(dst, n);
    for (long o = 0; o < outs; ++o)
        if (outlet_canadd(static_cast<t_outlet *>(jbox_getoutlet(src, o)), inlet)) return -1;
    return 0;
}

}  // extern "C"
