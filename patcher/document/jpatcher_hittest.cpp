// What lies under the mouse in a patcher view: the box under or nearest a point, its nearest
// inlet or outlet, and the bounds of a set of boxes with the cords among them.
#include "jpatcher_boxlist.h"

#include <algorithm>
#include <vector>

#include "rux_attr.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/boxes/jbox_internal.h"
#include "jpatcher_boxes.h"
#include "jpatcher_spatial.h"
#include "patcher/cords/jpatchline_internal.h"

namespace rux {

namespace {

// Larger than any squared distance in a patcher.
constexpr double kFar = 1e10;

t_jbox *box_at(const t_atom *a) {
    return a && a->a_type == A_OBJ ? static_cast<t_jbox *>(static_cast<void *>(a->a_w.w_obj)) : nullptr;
}

double distance2(const t_rect &r, t_pt pt) { return jpatcher_distance2(r, pt); }

// An owned block of atoms.
struct Block {
    t_atom *atoms = nullptr;
    long count = 0;
    ~Block() { sysmem_freeptr(atoms); }
};

}  // namespace

t_symbol *jpatcher_viewlayer(t_object *view) {
    static t_symbol *const presentation = gensym("presentation");
    if (view && object_attr_getlong(view, presentation)) return gensym("presentation_rect");
    return gensym("patching_rect");
}

long jpatcher_nearestbox(t_jpatcher *x, const t_atom *list, long count, t_pt pt, t_object *view, t_jbox **out) {
    if (out) *out = nullptr;
    if (!x || !out || count < 0 || (count > 0 && !list)) return -1;
    if (count == 0) return 0;
    t_symbol *layer = jpatcher_viewlayer(view);
    // The boxes under the point, kept between calls: this runs at every mouse move.
    thread_local std::vector<t_atom> under;
    under.clear();
    for (long i = 0; i < count; ++i) {
        t_jbox *b = box_at(list + i);
        if (b && jpatcher_rect_holds(jbox_layerrect(b, layer), pt)) under.push_back(list[i]);
    }
    if (!under.empty()) {
        *out = box_at(under.data());
        double front = 0;
        bool ranked = false;
        for (const t_atom &a : under) {
            double r = 0;
            if (jpatcher_spatial_rank(x, box_at(&a), &r) && (!ranked || r > front)) {
                *out = box_at(&a);
                front = r;
                ranked = true;
            }
        }
        return 0;
    }
    double best = kFar;
    for (long i = 0; i < count; ++i) {
        t_jbox *b = box_at(list + i);
        if (!b) continue;
        const double d = distance2(jbox_layerrect(b, layer), pt);
        if (d < best) {
            best = d;
            *out = b;
        }
    }
    return 0;
}

long jbox_nearestio(const t_atom *box, t_object *view, long inlets, long *index, double x, double y) {
    if (index) *index = -1;
    t_jbox *b = box_at(box);
    if (!b || !index) return -1;
    const long n = inlets ? jbox_inletcount(b) : jbox_outletcount(b);
    const t_rect frame = jbox_layerrect(b, jpatcher_viewlayer(view));
    double best = kFar;
    for (long i = 0; i < n; ++i) {
        t_rect r = {0, 0, 0, 0};
        if (jbox_getiorect(b, view, i, inlets ? 0 : 1, &r, nullptr) != RUX_ERR_NONE) continue;
        const double cx = frame.x + r.x + r.width / 2 - x;
        const double cy = frame.y + r.y + r.height / 2 - y;
        const double d = cx * cx + cy * cy;
        if (d < best) {
            best = d;
            *index = i;
        }
    }
    return 0;
}

// The grid of the patcher's boxes answers what one pass over the list from back to front would:
// the frontmost shown box holding the point, else the first of the nearest. This runs at every
// mouse move.
long jpatcher_hittest(t_jpatcher *x, t_object *view, double px, double py, long *part, t_jbox **box, long *extra) {
    if (part) *part = JBOX_HITTEST_NOTHING;
    if (box) *box = nullptr;
    if (extra) *extra = -1;
    if (!x) return -1;
    static t_symbol *const presentation = gensym("presentation_rect");
    t_jbox *found = jpatcher_spatial_hit(x, jpatcher_viewlayer(view) == presentation, {px, py});
    if (box) *box = found;
    if (!found) return 0;
    long kind = JBOX_HITTEST_NOTHING, index = -1;
    jbox_hittest_io(found, view, &kind, &index, px, py);
    if (part) *part = kind;
    if (extra) *extra = index;
    return 0;
}

long jpatcher_getboxesrect(t_object *view, t_jpatcher *x, long count, const t_atom *list, t_rect *out) {
    if (!out) return -1;
    *out = {0, 0, 0, 0};
    if (!x) return -1;
    if (count <= 0) {
        // Every box: the patcher keeps that rectangle up to date for each display.
        const bool viewLocked = view && object_attr_getlong(view, gensym("locked")) != 0;
        const bool viewPresentation = view && object_attr_getlong(view, gensym("presentation")) != 0;
        if (jpatcher_spatial_extent(x, viewPresentation, viewLocked, out)) return 0;
    }
    return jpatcher_getboxesrect_walk(view, x, count, list, out);
}

long jpatcher_getboxesrect_walk(t_object *view, t_jpatcher *x, long count, const t_atom *list, t_rect *out) {
    if (!out) return -1;
    *out = {0, 0, 0, 0};
    if (!x) return -1;
    const bool everyBox = count <= 0;
    if (!everyBox && !list) return 0;
    t_symbol *layer = jpatcher_viewlayer(view);
    // The view's display, read once for every box (jbox_isinvisibleinview's rules).
    const bool viewLocked = view && object_attr_getlong(view, gensym("locked")) != 0;
    const bool viewPresentation = view && object_attr_getlong(view, gensym("presentation")) != 0;
    auto invisible = [&](const t_jbox *b) { return (b->hidden && viewLocked) || (!b->presentation && viewPresentation); };
    double left = kFar, top = kFar, right = -kFar, bottom = -kFar;
    auto extend = [&](const t_rect &r) {
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    };
    bool counted = false;
    auto extendBox = [&](t_jbox *b) {
        if (!b || (view && invisible(b))) return;
        extend(jbox_layerrect(b, layer));
        counted = true;
    };
    if (everyBox) {
        for (t_jbox *b : ItemsPass<t_jbox>(x->boxes)) extendBox(b);
    } else {
        for (long i = 0; i < count; ++i) extendBox(box_at(list + i));
    }
    if (!counted) return 0;
    if (layer == gensym("patching_rect")) {
        const bool locked = viewLocked;
        auto extendCord = [&](t_jpatchline *c) {
            if (c && !(locked && c->hidden)) extend(jpatchline_getbounds(c));
        };
        if (everyBox) {
            // The cords between all the boxes: every cord whose two ends are boxes of the list
            // (the bounds do not depend on the order they are taken in).
            double rank = 0;
            auto inList = [&](t_jbox *b) { return b && jpatcher_spatial_rank(x, b, &rank); };
            for (t_jpatchline *c : ItemsPass<t_jpatchline>(x->lines))
                if (c && inList(c->box1) && inList(c->box2)) extendCord(c);
        } else {
            Block cords;
            jpatcher_getlinesbetween(&cords.count, &cords.atoms, x, count, const_cast<t_atom *>(list));
            for (long i = 0; i < cords.count; ++i) extendCord(reinterpret_cast<t_jpatchline *>(cords.atoms[i].a_w.w_obj));
        }
    }
    *out = {left, top, right - left, bottom - top};
    return 0;
}

}  // namespace rux
