// Walking a patcher's boxes, lists of boxes with in-place filters, and the hit tests of the
// patcher views: the box under a point or nearest to it, the nearest inlet or outlet, and the
// bounds of a set of boxes.
//
// A box list is a block of object atoms (one box each) from sysmem_newptr that the caller frees
// with sysmem_freeptr. The functions answer 0, or -1 when an argument is missing or memory runs
// out; filters keep the atoms that pass in their order and write the new count back.
#pragma once

#include "rux_atom.h"
#include "rux_jbox.h"
#include "jpatcher.h"

namespace rux {

// ---- walking
// Called for every box (or its object); a nonzero answer (taken as 16 bits) stops the walk.
using t_jpatcher_iterfn = long (*)(void *arg, t_object *target);
enum {
    JPATCHER_ITERATE_SUBPATCHERS = 1,  // go into the subpatchers of each box's object
    JPATCHER_ITERATE_OBJECTSONLY = 2,  // without 4: skip boxes that have no object
    JPATCHER_ITERATE_BOXES = 4         // pass the box itself, not its object
};
// Walks the boxes in list order; *result (when given) is the box of this patcher at which the
// walk stopped (the box holding the subpatcher when it stopped inside one), else null. Answers
// the stopping function's answer, 0 when none stopped.
long jpatcher_iterate(t_jpatcher *x, t_jpatcher_iterfn fn, void *arg, long flags, t_object **result);

// ---- box lists
// Sizes a box list block for count atoms (kept when the count is unchanged); -1 and count 0 when
// memory runs out.
long jpatcher_boxlist_size(t_atom **list, long *count, long newcount);
// All boxes in list order (back to front).
long jpatcher_getboxes(t_jpatcher *x, t_atom **list, long *count);
// Boxes a cord from the box's outlet can go into; boxes from which a cord can go into its inlet.
long jpatcher_filter_canconnectfrom(t_atom *list, long *count, t_jbox *box, long outlet);
long jpatcher_filter_canconnectto(t_atom *list, long *count, t_jbox *box, long inlet);
// Boxes whose rectangle in the layer ("patching_rect" or "presentation_rect") overlaps the
// rectangle; boxes whose rectangle holds the point, edges included.
long jpatcher_filter_inrect(t_atom *list, long *count, t_rect rect, t_symbol *layer);
long jpatcher_filter_ptinrect(t_atom *list, long *count, t_pt pt, t_symbol *layer);

// A test of a box's attribute: op 0 equal, -1 less than, 1 greater or equal (one value).
struct t_jpatcher_attrquery {
    t_symbol *attr;
    long op;
    long invert;
    long count;
    t_atom *values;
};
// -1 (keep) when the test's result differs from the invert flag, else 0.
long jpatcher_queryattr(t_jbox *box, const t_jpatcher_attrquery *query);
long jpatcher_filter_queryattr(t_atom *list, long *count, const t_atom *value, t_symbol *attr, t_jpatcher *x);
// Keeps the boxes of the first list that are not in the second.
long jpatcher_filter_exclude(t_atom *list, const t_atom *exclude, t_jpatcher *x, long excludecount, long *count);
// Rewrites the list front to back (the patcher's last box first).
long jpatcher_sortzorder(long count, t_jpatcher *x, t_atom *list);

// ---- hit tests
// The box's rectangle in a layer ("patching_rect", "presentation_rect" or another rectangle
// attribute).
t_rect jbox_layerrect(t_jbox *b, t_symbol *layer);
// Whether the rectangle holds the point, edges included.
inline bool jpatcher_rect_holds(const t_rect &r, t_pt pt) {
    return pt.x >= r.x && pt.x <= r.x + r.width && pt.y >= r.y && pt.y <= r.y + r.height;
}
// The layer a view shows: "presentation_rect" in presentation, else (and without a view)
// "patching_rect".
t_symbol *jpatcher_viewlayer(t_object *view);
// The frontmost listed box under the point, else the nearest (first in list order on a tie).
long jpatcher_nearestbox(t_jpatcher *x, const t_atom *list, long count, t_pt pt, t_object *view, t_jbox **out);
// The index of the inlet (inlets nonzero) or outlet whose centre is nearest the point; -1 for
// none.
long jbox_nearestio(const t_atom *box, t_object *view, long inlets, long *index, double x, double y);
// The shown box under or nearest the point and what part of it lies under the point
// (JBOX_HITTEST_*, with the inlet or outlet number in *extra).
long jpatcher_hittest(t_jpatcher *x, t_object *view, double px, double py, long *part, t_jbox **box, long *extra);
// The bounds of the listed boxes (all when count is 0) and of the cords among them.
long jpatcher_getboxesrect(t_object *view, t_jpatcher *x, long count, const t_atom *list, t_rect *out);
// The same answer measured by a walk of the boxes (and of the cords among them), without the
// rectangle the patcher keeps for all its boxes.
long jpatcher_getboxesrect_walk(t_object *view, t_jpatcher *x, long count, const t_atom *list, t_rect *out);

// The patcher's methods over its boxes ("iterate", "scale", "scalefonts", "setrock") and its small
// queries and settings: flags, "getvnewobjparent", "getboxnames", "selectbox", "offset",
// "border", the inspector settings.
void jpatcher_addboxlistmethods(t_class *c);

}  // namespace rux
