// What follows every creation of boxes through the controller (recording their removal,
// selecting them, bringing them to the front, fixing widths, placing them, starting to edit a
// new text box), and replacing boxes.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "rux_attr.h"
#include "rux_jpatchercontroller.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/interface/classattr.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/document/jpatcher_boxlist.h"
#include "jpatchercontroller_internal.h"

namespace rux {

namespace {

// Finishes off boxes that the patcher has just created and places them in the view.
// jpatchercontroller_replace shows the order the code needs: open a transaction, start collecting,
// create, run jpatchercontroller_aftercreate, then stop collecting. The flags passed along choose
// the steps, and pastestep, placepoint, prototypename and editnewbox on the controller carry
// settings between calls. The overlap test is strict, so rectangles that merely touch do not
// overlap, which lets jpatchercontroller_avoidoverlap stop flush against a neighbour.
bool overlaps(const t_rect &a, const t_rect &b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Moves the new boxes where the flags ask: into the visible area (0x40), to the patcher's paste
// offset (0x4), scrolls the view to them (0x2), or puts each at the place point (0x100).
void place(long flags, t_jpatchercontroller *x, t_object *view, long n, t_atom *made) {
    t_symbol *attr = jpatcher_viewlayer(view);
    t_rect r{};
    jpatcher_getboxesrect(view, x->patcher, n, made, &r);
    // Shifts the boxes and r together, so that later steps, such as the scroll, work from where
    // the boxes are now and not from where they were created.
    auto move = [&](double dx, double dy) {
        if (dx == 0 && dy == 0) return;
        jpatchercontroller_moveboxes_by(x, attr, dx, dy, n, made);
        r.x += dx;
        r.y += dy;
    };
    if (flags & 0x40) {
        t_rect v{};
        object_method(view, PATCHER_SYM("getvisiblecanvasrect"), &v);
        // The step goes back to 15, 15 once it comes within 50 of the right or bottom edge: with a
        // visible area of 400 by 300 at 0, 0, a step with x above 350 or y above 250 is reset.
        if (v.x + v.width - 50 < x->pastestep.x || v.y + v.height - 50 < x->pastestep.y) x->pastestep = {15, 15};
        // Boxes that already show in part stay put. Otherwise their common rectangle lands one
        // step inside the visible corner: r at 1000, 1000 with v at 0, 0 and a step of 15 moves by
        // -985 both ways, to 15, 15.
        if (!overlaps(r, v)) move(v.x - r.x + x->pastestep.x, v.y - r.y + x->pastestep.y);
    }
    // Runs after the 0x40 move and from the updated r, so the paste offset decides the final
    // position when both flags are set.
    if (flags & 0x4) move(x->patcher->pasteoffset.x - r.x, x->patcher->pasteoffset.y - r.y);
    if ((flags & 0x2) && controller_hasmethod(view, PATCHER_SYM("scrollviewtoshow")))
        object_method(view, PATCHER_SYM("scrollviewtoshow"), &r, reinterpret_cast<void *>(1));
    if (flags & 0x100) {
        for (long i = 0; i < n; ++i) {
            t_jbox *b = reinterpret_cast<t_jbox *>(atom_getobj(made + i));
            if (!b) continue;
            // Only the position is replaced, the size being kept. With several boxes, each one's
            // top left corner goes to the same point.
            t_rect br = jbox_layerrect(b, attr);
            br.x = x->placepoint.x;
            br.y = x->placepoint.y;
            jpatchercontroller_setboxrect_atoms(&br, &b->header, x, 1, attr);
        }
    }
}

}  // namespace

// Slides the new boxes to the right as one block until their common rectangle is clear of the
// patcher's other boxes; their vertical position and their spacing stay the same. It measures from
// the current position, so it has to run after the boxes are placed.
long jpatchercontroller_avoidoverlap(t_jpatchercontroller *x, t_object *view, long n, t_atom *made) {
    if (!x || !x->patcher || n < 1 || !made) return -1;
    t_symbol *attr = jpatcher_viewlayer(view);
    t_rect r{};
    jpatcher_getboxesrect(view, x->patcher, n, made, &r);
    // A margin of 3 on each side keeps a gap to the neighbours. A box at x 100 with width 50 is
    // tested as 97 to 153; if a neighbour spans 120 to 180, r.x becomes 180, dx is 83 and the box
    // ends at 183.
    r = {r.x - 3, r.y - 3, r.width + 6, r.height + 6};
    std::vector<t_jbox *> mine;
    for (long i = 0; i < n; ++i) mine.push_back(reinterpret_cast<t_jbox *>(atom_getobj(made + i)));
    const double start = r.x;
    double dx = 0;
    for (;;) {
        bool any = false;
        double right = r.x;
        for (t_jbox *b : jpatcher_items<t_jbox>(x->patcher->boxes)) {
            // The new boxes are in the patcher's list as well, and without this check they would
            // collide with themselves.
            if (std::find(mine.begin(), mine.end(), b) != mine.end()) continue;
            const t_rect br = jbox_layerrect(b, attr);
            if (!overlaps(br, r)) continue;
            any = true;
            // An overlapping box has its right edge beyond r.x, so each round moves r strictly to
            // the right and the loop cannot stall.
            right = std::max(right, br.x + br.width);
        }
        if (!any) break;
        r.x = right;
        dx = r.x - start;
        if (dx > 500) return 0;  // no free place near: the boxes stay where they were put
    }
    if (dx != 0) jpatchercontroller_moveboxes_by(x, attr, dx, 0, n, made);
    return 0;
}

// Returns 0 only when boxes were created and a group was given to record into; without a group the
// other steps still run but the result is -1.
long jpatchercontroller_aftercreate(long flags, t_jpatchercontroller *x, t_jundo_commandgroup *group, t_object *view) {
    if (!x || !x->patcher) return -1;
    const bool replaying = controller_replaying(x);
    // An undo or redo scrolls to what it brought back, but skips the presentation attribute and
    // the bring to front below.
    if (replaying) flags |= 0x2;
    long result = -1;
    long n = 0;
    t_atom *made = nullptr;
    if (jpatcher_getcreatedboxes(x->patcher, &n, &made) == 0 && n > 0) {
        t_object *edit = nullptr;
        // Editing starts only for a single new box of one of these three classes. Such a box is
        // left out of the selection below, and its editing begins as the last step, once it has
        // its final place and width.
        if (x->editnewbox && n == 1) {
            t_object *b = static_cast<t_object *>(atom_getobj(made));
            t_symbol *c = b ? object_classname(b) : nullptr;
            if (c == PATCHER_SYM("newobj") || c == PATCHER_SYM("message") || c == PATCHER_SYM("comment")) edit = b;
        }
        if (view) {
            if (!replaying && object_attr_getlong(view, PATCHER_SYM("presentation"))) {
                t_atom one;
                atom_setlong(&one, 1);
                jpatchercontroller_setattr_atoms(x, 1, &one, PATCHER_SYM("presentation"), n, made);
            }
            if ((flags & 0x10) && !object_attr_getlong(view, PATCHER_SYM("locked")) && !edit)
                object_attr_setvalueof(view, PATCHER_SYM("selectedboxes"), n, made);
        }
        if ((flags & 0x1) && !replaying) {
            t_atom rv;
            object_method_typed(x->patcher, PATCHER_SYM("bringtofront"), n, made, &rv);
        }
        if (group) {
            std::vector<t_atom> refs;
            for (long i = 0; i < n; ++i) {
                t_atom ref;
                if (controller_refatom(static_cast<t_object *>(atom_getobj(made + i)), &ref)) refs.push_back(ref);
            }
            // The undo of a creation is a removal, so "removeobjects" is recorded with references
            // to the boxes. Boxes that cannot be named are left out.
            if (!refs.empty())
                jpatchercontroller_record(x, group, nullptr, PATCHER_SYM("removeobjects"), static_cast<long>(refs.size()),
                                          refs.data());
            result = 0;
        }
        if (flags & 0x8)
            for (long i = 0; i < n; ++i) controller_fixwidth(static_cast<t_object *>(atom_getobj(made + i)), view, nullptr);
        // The pending prototype name is used up by this creation: it goes to all the new boxes and
        // is then cleared, so the next creation does not inherit it.
        if ((flags & 0x80) && x->prototypename) {
            for (long i = 0; i < n; ++i)
                reinterpret_cast<t_jbox *>(atom_getobj(made + i))->prototypename = x->prototypename;
            x->prototypename = nullptr;
        }
        if (view && (flags & (0x2 | 0x4 | 0x40 | 0x100))) place(flags, x, view, n, made);
        if (flags & 0x20) jpatchercontroller_avoidoverlap(x, view, n, made);
        if (edit && view) object_method(view, PATCHER_SYM("begineditbox"), edit);
    }
    sysmem_freeptr(made);
    // Cleared even when nothing was created, so a request to edit does not carry over to a later
    // creation.
    x->editnewbox = 0;
    return result;
}

long jpatchercontroller_replace(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || !x->patcher || ac < 1 || !av) return -1;
    long flags = 0;
    // A leading integer is taken as the flags for jpatchercontroller_aftercreate and is not passed
    // on to the patcher; without it the flags are 0.
    if (av[0].a_type == A_LONG) {
        flags = atom_getlong(av);
        ++av;
        --ac;
    }
    ControllerTransaction t(x, PATCHER_SYM("replace"));
    jpatcher_startcollecting(x->patcher);
    t_atom rv;
    object_method_typed(x->patcher, PATCHER_SYM("replace"), ac, av, &rv);
    // Has to run before collecting stops, since it asks the patcher for the boxes created. The
    // transaction stays open until the function returns, so the removal is recorded inside it.
    jpatchercontroller_aftercreate(flags, x, t.group(), x->view);
    jpatcher_stopcollecting(x->patcher);
    return rv.a_type == A_LONG ? atom_getlong(&rv) : 0;
}

}  // namespace rux
