// The controller's edits of box geometry and of the boxes themselves: moving, sizing, setting and
// aligning rectangles, fixing widths, making and removing boxes, and typing into a box.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_jpatchercontroller.h"
#include "rux_msgstack.h"
#include "rux_post.h"
#include "rux_string.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/interface/classattr.h"
#include "patcher/document/jpatcher_boxes.h"
#include "jpatchercontroller_internal.h"

namespace rux {

namespace {

bool is_float(const t_atom &a) { return a.a_type == A_FLOAT; }

void set_rect_atoms(t_atom *av, const double r[4]) {
    for (int i = 0; i < 4; ++i) atom_setfloat(av + i, r[i]);
}

// Records "setboxrect" with the old rectangle of the box.
void record_rect(t_jpatchercontroller *x, t_jundo_commandgroup *group, t_symbol *attr, t_object *box) {
    // A rectangle that cannot be read is not recorded, so callers may ask for both rectangles of a
    // box without checking first.
    double r[4];
    if (!controller_getrect(box, attr, r)) return;
    t_atom av[7];
    atom_setsym(av, attr);
    // The flag 0 asks for no new record when this one is played back.
    // jpatchercontroller_setboxrect still makes one during an undo or redo, which it detects for
    // itself.
    atom_setlong(av + 1, 0);
    if (!controller_refatom(box, av + 2)) return;
    set_rect_atoms(av + 3, r);
    jpatchercontroller_record(x, group, nullptr, PATCHER_SYM("setboxrect"), 7, av);
}

// Looks through the transactions now open on the controller. An open but still empty group does
// not count.
bool any_open_holds_commands(t_jpatchercontroller *x) {
    for (t_jundo_commandgroup *g : jpatcher_items<t_jundo_commandgroup>(x->open))
        if (jundo_commandgroup_size(g) > 0) return true;
    return false;
}

// "moveboxes" and "sizeboxes".
long shift(t_jpatchercontroller *x, long ac, t_atom *av, const char *key, const char *message) {
    // The least that makes sense is four atoms: attribute, two offsets and one box. The offsets
    // must be float atoms; an integer offset is refused, not converted.
    if (!x || !x->patcher || ac < 4 || !av || av[0].a_type != A_SYM || !is_float(av[1]) || !is_float(av[2])) return -1;
    // Old rectangles are recorded only if no open transaction holds a command yet. If two moves of
    // 5 run inside one outer transaction, the first records x 100 and the second, starting from
    // 105, records nothing, so undo goes back to 100 and not to a place halfway.
    const bool record = !any_open_holds_commands(x);
    ControllerTransaction t(x, gensym(key));
    // The list goes over whole, offsets included; jpatchercontroller_recordboxrects skips them
    // because they are neither objects nor symbols. This must come before the message that changes
    // the boxes.
    if (record) jpatchercontroller_recordboxrects(x, t.group(), ac, av);
    t_atom rv;
    object_method_typed(x->patcher, gensym(message), ac, av, &rv);
    // An answer that is not an integer counts as 0.
    return rv.a_type == A_LONG ? atom_getlong(&rv) : 0;
}

}  // namespace

// ---- geometry
long jpatchercontroller_moveboxes(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    return shift(x, ac, av, "move", "moveboxes");
}

long jpatchercontroller_sizeboxes(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    return shift(x, ac, av, "size", "sizeboxes");
}

long jpatchercontroller_moveboxes_by(t_jpatchercontroller *x, t_symbol *attr, double dx, double dy, long count,
                                     t_atom *boxes) {
    if (count < 1 || !boxes) return -1;
    // Three leading atoms, the attribute and the two offsets, come before the boxes, which is the
    // layout that shift checks.
    std::vector<t_atom> av(static_cast<size_t>(count) + 3);
    atom_setsym(&av[0], attr);
    atom_setfloat(&av[1], dx);
    atom_setfloat(&av[2], dy);
    std::copy(boxes, boxes + count, av.begin() + 3);
    return jpatchercontroller_moveboxes(x, nullptr, static_cast<long>(av.size()), av.data());
}

long jpatchercontroller_recordboxrects(t_jpatchercontroller *x, t_jundo_commandgroup *group, long ac, t_atom *av) {
    if (!x || ac < 1 || !av) return -1;
    // The first atom decides which rectangle is recorded. A symbol names the attribute itself, an
    // object is asked whether its "presentation" is on, and anything else leaves the patching
    // rectangle. Boxes are therefore read from index 1 on.
    t_symbol *attr = PATCHER_SYM("patching_rect");
    if (av[0].a_type == A_OBJ && av[0].a_w.w_obj) {
        if (object_attr_getlong(av[0].a_w.w_obj, PATCHER_SYM("presentation"))) attr = PATCHER_SYM("presentation_rect");
    } else if (av[0].a_type == A_SYM) {
        attr = av[0].a_w.w_sym;
    }
    for (long i = 1; i < ac; ++i) {
        // Lets callers leave numbers among the atoms, as the offsets of a move are.
        if (av[i].a_type != A_OBJ && av[i].a_type != A_SYM) continue;
        if (t_jbox *b = controller_box(x, av + i)) record_rect(x, group, attr, &b->header);
    }
    return 0;
}

long jpatchercontroller_saveboxrects(t_jpatchercontroller *x, t_symbol *attr, long count, t_atom *boxes) {
    if (!x || count < 0) return -1;
    // One atom more than the boxes, since the attribute goes in front. The method only records the
    // present rectangles in a transaction of its own and changes no box.
    std::vector<t_atom> av(static_cast<size_t>(count) + 1);
    atom_setsym(&av[0], attr);
    if (count > 0 && boxes) std::copy(boxes, boxes + count, av.begin() + 1);
    ControllerTransaction t(x, PATCHER_SYM("saveboxrects"));
    return jpatchercontroller_recordboxrects(x, t.group(), static_cast<long>(av.size()), av.data());
}

long jpatchercontroller_setboxrect(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || ac < 7 || !av) return -1;
    t_symbol *attr = av[0].a_type == A_SYM ? av[0].a_w.w_sym : gensym("");
    // While an undo or a redo replays a recorded rectangle, the one it replaces is recorded too,
    // so that the step can be taken back again.
    const bool record = atom_getlong(av + 1) != 0 || controller_replaying(x);
    // The box is resolved before a transaction is opened, so an unknown box returns -1 and leaves
    // no trace in the undo history.
    t_jbox *b = controller_box(x, av + 2);
    if (!b) return -1;
    t_atom r[4];
    // The four numbers are read as floats whatever their atom type, so integer coordinates work
    // too.
    for (int i = 0; i < 4; ++i) atom_setfloat(r + i, atom_getfloat(av + 3 + i));
    // An unrecorded change sets the rectangle directly and opens no transaction.
    if (!record) return object_attr_setvalueof(b, attr, 4, r);
    ControllerTransaction t(x, PATCHER_SYM("setboxrect"));
    // The old rectangle has to be read before the next statement overwrites it.
    record_rect(x, t.group(), attr, &b->header);
    return object_attr_setvalueof(b, attr, 4, r);
}

long jpatchercontroller_setboxrect_atoms(t_rect *rect, t_object *box, t_jpatchercontroller *x, long record,
                                         t_symbol *attr) {
    if (!rect || !box) return -1;
    t_atom av[7];
    atom_setsym(av, attr);
    atom_setlong(av + 1, record);
    // The box goes in as an object atom, in the third place, where the list form expects either an
    // object or a name.
    atom_setobj(av + 2, box);
    const double r[4] = {rect->x, rect->y, rect->width, rect->height};
    set_rect_atoms(av + 3, r);
    return jpatchercontroller_setboxrect(x, nullptr, 7, av);
}

long jpatchercontroller_alignboxes(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || ac <= 2 || !av) return 0;
    t_symbol *attr = av[0].a_type == A_SYM ? av[0].a_w.w_sym : PATCHER_SYM("patching_rect");
    struct Placed {
        t_jbox *box;
        double r[4];
    };
    std::vector<Placed> boxes;
    // The starting values lie beyond ordinary coordinates, so the first box replaces all four.
    // Only left and top edges are compared; widths and heights play no part.
    double minx = 1e10, maxx = -1e10, miny = 1e10, maxy = -1e10;
    for (long i = 1; i < ac; ++i) {
        Placed p{controller_box(x, av + i), {}};
        // A box that cannot be resolved or measured takes part neither in the extremes nor in the
        // alignment.
        if (!p.box || !controller_getrect(&p.box->header, attr, p.r)) continue;
        minx = std::min(minx, p.r[0]);
        maxx = std::max(maxx, p.r[0]);
        miny = std::min(miny, p.r[1]);
        maxy = std::max(maxy, p.r[1]);
        boxes.push_back(p);
    }
    ControllerTransaction t(PATCHER_SYM("lineup"), x);
    if (boxes.empty()) return 0;
    // The boxes form a row when their tops are closer together than their left edges. For boxes at
    // (10, 20), (100, 24) and (200, 18) the spreads are 190 across and 6 down, so it is a row;
    // equal spreads make a column.
    const bool row = maxy - miny < maxx - minx;
    double target = 0;
    for (const Placed &p : boxes)
        if (row ? p.r[0] == minx : p.r[1] == miny) {
            // The leftmost box of a row gives the top for all, the topmost box of a column gives
            // the left edge. In the example that is the box at x 10, so the target is 20. The
            // exact comparison is sure to match, since the minimum was copied from one of these
            // boxes; among equals the first one named wins.
            target = row ? p.r[1] : p.r[0];
            break;
        }
    for (Placed &p : boxes) {
        // Only one coordinate changes: the top in a row, the left edge in a column. The example
        // ends at (10, 20), (100, 20) and (200, 20).
        p.r[row ? 1 : 0] = target;
        t_rect r{p.r[0], p.r[1], p.r[2], p.r[3]};
        // The flag 1 makes each call record the box's old rectangle, in a transaction inside the
        // "lineup" one.
        jpatchercontroller_setboxrect_atoms(&r, &p.box->header, x, 1, attr);
    }
    return 0;
}

long jpatchercontroller_fixwidth(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || ac < 2 || !av) return 0;
    t_object *view = av[0].a_type == A_OBJ ? av[0].a_w.w_obj : nullptr;
    ControllerTransaction t(PATCHER_SYM("fixwidth"), x);
    // Recorded before any fitting. The first atom, normally the view, also selects which rectangle
    // is recorded.
    jpatchercontroller_recordboxrects(x, t.group(), ac, av);
    for (long i = 1; i < ac; ++i) {
        t_jbox *b = controller_box(x, av + i);
        // Only boxes that offer "bfixwidth" can be fitted; the others keep their width.
        if (!b || !controller_hasmethod(b, PATCHER_SYM("bfixwidth"))) continue;
        controller_fixwidth(&b->header, view, PATCHER_SYM("patching_rect"));
        // Without a view, a box that is in the presentation has its second rectangle fitted as
        // well.
        if (!view && b->presentation) controller_fixwidth(&b->header, nullptr, PATCHER_SYM("presentation_rect"));
    }
    return 0;
}

// ---- boxes
long jpatchercontroller_newobjects(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || !x->patcher || ac < 1 || !av) return -1;
    // The first atom holds the flags for the after-create step, and each atom after it describes
    // one box. Two atoms therefore mean a single box, which picks the singular transaction name
    // below.
    const long flags = atom_getlong(av);
    ControllerTransaction t(x, gensym(ac == 2 ? "insertobject" : "insertobjects"));
    // Collecting has to start before the first box is made, or the list of created boxes would
    // miss it.
    jpatcher_startcollecting(x->patcher);
    for (long i = 1; i < ac; ++i) {
        t_atom rv;
        jpatcher_newobject(x->patcher, PATCHER_SYM("newobject"), 1, av + i, &rv);
    }
    const long result = jpatchercontroller_aftercreate(flags, x, t.group(), x->view);
    // jpatchercontroller_createobject sets creatingone because it still has to read the list of
    // created boxes after this returns; it then stops the collecting itself.
    if (!x->creatingone) jpatcher_stopcollecting(x->patcher);
    return result;
}

long jpatchercontroller_newobjects_one(t_atom *dictionary, t_jpatchercontroller *x, long flags) {
    if (!dictionary) return -1;
    t_atom av[2];
    atom_setlong(av, flags);
    av[1] = *dictionary;
    return jpatchercontroller_newobjects(x, nullptr, 2, av);
}

long jpatchercontroller_removeobjects(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || !x->patcher || ac < 1 || !av) return -1;
    const char *name = jpatchercontroller_transactionname(gensym(ac == 1 ? "removeobject" : "removeobjects"));
    // All boxes are checked before anything is recorded or removed, so a single one in use by the
    // debugger refuses the whole request and leaves the patcher as it was.
    std::vector<t_jbox *> boxes;
    for (long i = 0; i < ac; ++i) {
        t_jbox *b = controller_box(x, av + i);
        // A box named twice is kept once, otherwise undo would make it twice.
        if (!b || std::find(boxes.begin(), boxes.end(), b) != boxes.end()) continue;
        // What may be running is the object inside the box; the box stands in for it when it has
        // none.
        t_object *o = b->object ? b->object : &b->header;
        if (msg_stack_contains(o)) {
            object_error(o, "%s: object in use by debugger", name);
            return -1;
        }
        boxes.push_back(b);
    }
    if (boxes.empty()) return -1;
    ControllerTransaction t(x, name);
    // The records that make the boxes again are taken from the boxes themselves, so this must
    // happen while they still exist.
    if (!controller_recordrecreation(x, t.group(), boxes)) return -1;
    // Asked now for the same reason, and used only after the removal has succeeded.
    const bool unsaved = controller_holdsunsaved(boxes);
    t_atom rv;
    object_method_typed(x->patcher, PATCHER_SYM("remove"), ac, av, &rv);
    const long result = rv.a_type == A_LONG ? atom_getlong(&rv) : 0;
    // A patcher that refused to remove (the debugger holds execution) must not leave records that
    // would make the boxes a second time.
    if (result != 0 && t.group()) linklist_clear(t.group()->commands);
    if (result == 0 && unsaved) jpatchercontroller_markchanged(x);
    return result;
}

long jpatchercontroller_savebox(t_jpatchercontroller *x, t_object *box) {
    // The caller may pass either the object inside a box or the box itself; the second case is
    // recognised by its being in the patcher's list.
    t_jbox *b = x ? jbox_ofobject(box) : nullptr;
    if (!b && x && x->patcher && box && jpatcher_islisted(x->patcher, box))
        b = reinterpret_cast<t_jbox *>(box);
    if (!b) return -1;
    if (x->savedbox) object_free(x->savedbox);
    if (x->savedtext) object_free(x->savedtext);
    // Two alternative ways back are prepared before typing: savedbox can make the whole box again,
    // savedtext only restores its rectangles and text. jpatchercontroller_entertext_typed uses one
    // of them, depending on whether the typing produced a new box.
    x->savedbox = jundo_commandgroup_new("savebox");
    x->savedtext = jundo_commandgroup_new("savetext");
    if (!x->savedbox || !x->savedtext) return -1;
    controller_recordrecreation(x, x->savedbox, {b});
    record_rect(x, x->savedtext, PATCHER_SYM("patching_rect"), &b->header);
    record_rect(x, x->savedtext, PATCHER_SYM("presentation_rect"), &b->header);
    char *text = nullptr;
    long size = 0;
    // Without a text field, text stays null and an empty string is recorded.
    if (b->textfield) object_method(b->textfield, PATCHER_SYM("gettextptr"), &text, &size);
    t_atom av[3];
    if (controller_refatom(&b->header, av)) {
        // Box, fix-width flag 0 and a string object: the three-atom form that
        // jpatchercontroller_entertext_typed reads, with the string as the text to put back.
        atom_setlong(av + 1, 0);
        atom_setobj(av + 2, string_new(text ? text : ""));
        jpatchercontroller_record(x, x->savedtext, nullptr, PATCHER_SYM("entertext"), 3, av);
    }
    return 0;
}

void jpatchercontroller_forgetsavedbox(t_jpatchercontroller *x) {
    if (!x) return;
    if (x->savedbox) object_free(x->savedbox);
    if (x->savedtext) object_free(x->savedtext);
    // Clearing the pointers lets this be called repeatedly without freeing twice, and a null
    // savedbox is what tells the typing step to save first.
    x->savedbox = x->savedtext = nullptr;
}

long jpatchercontroller_entertext_typed(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || !x->patcher || ac < 2 || !av) return -1;
    t_jbox *b = controller_box(x, av);
    if (!b) return -1;
    const bool fixwidth = atom_getlong(av + 1) != 0;
    // A state saved earlier, before the user began typing, is kept. Otherwise it is saved here,
    // while the box still has the text that the next steps may replace.
    if (!x->savedbox) jpatchercontroller_savebox(x, &b->header);
    {
        ControllerTransaction t(x, PATCHER_SYM("typing"));
        jpatcher_startcollecting(x->patcher);
        // The text is optional. Without it, the box is entered with whatever it already contains.
        if (ac > 2 && av[2].a_type == A_OBJ && av[2].a_w.w_obj) {
            const char *text = string_getptr(reinterpret_cast<t_string *>(av[2].a_w.w_obj));
            object_method(b, PATCHER_SYM("settext"), text ? text : "");
        }
        // "enter" may replace the box, so whether it holds unsaved work has to be asked
        // beforehand.
        const bool unsaved = controller_holdsunsaved({b});
        object_method(b, PATCHER_SYM("enter"));
        long n = 0;
        t_atom *made = nullptr;
        // Boxes collected during "enter" are the sign that the text made a new object in place of
        // the old one.
        const bool replaced = jpatcher_getcreatedboxes(x->patcher, &n, &made) == 0 && n > 0;
        sysmem_freeptr(made);
        if (replaced) {
            if (unsaved) jpatchercontroller_markchanged(x);
            // The group passes to the transaction, so the pointer is cleared; otherwise
            // jpatchercontroller_forgetsavedbox would free something that the undo history now
            // holds.
            jundo_commandgroup_insert(t.group(), &x->savedbox->ob);
            x->savedbox = nullptr;
            jpatchercontroller_aftercreate(fixwidth ? 8 : 0, x, t.group(), x->view);
        } else {
            // The same box is still in use, so restoring its text and rectangles is enough. The
            // pointer is cleared here for the same reason as in the other branch.
            jundo_commandgroup_insert(t.group(), &x->savedtext->ob);
            x->savedtext = nullptr;
            // The box may be gone with nothing made in its place.
            if (fixwidth && x->view && rux_object_isalive(b)) controller_fixwidth(&b->header, x->view, nullptr);
        }
        jpatcher_stopcollecting(x->patcher);
    }
    // Frees whichever of the two groups was not used, so the next typing starts with a fresh
    // state.
    jpatchercontroller_forgetsavedbox(x);
    return 0;
}

long jpatchercontroller_entertext(t_object *box, t_jpatchercontroller *x, long fixwidth) {
    // The two-atom form carries no text: what has been typed is taken to be in the box already.
    t_atom av[2];
    atom_setobj(av, box);
    atom_setlong(av + 1, fixwidth);
    return jpatchercontroller_entertext_typed(x, nullptr, 2, av);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_object *jpatchercontroller_createobject(t_object *controller, t_dictionary *box, long flags) {
    if (!controller || !box || object_classname(controller) != PATCHER_SYM("jpatchercontroller")) return nullptr;
    auto *x = reinterpret_cast<t_jpatchercontroller *>(controller);
    if (!x->patcher) return nullptr;
    // The entry holds the caller's dictionary only for the call.
    t_dictionary *entry = dictionary_new();
    if (!entry) return nullptr;
    // The reference flag keeps the entry from owning the box dictionary, so freeing the entry at
    // the end leaves the caller's object intact.
    dictionary_appendobject_flags(entry, PATCHER_SYM("box"), reinterpret_cast<t_object *>(box), ITEM_FLAG_REFERENCE);
    t_atom a;
    atom_setobj(&a, entry);
    // Must be set before the boxes are made, so that the list of created boxes is still there to
    // be read below.
    x->creatingone = 1;
    jpatchercontroller_newobjects_one(&a, x, flags);
    long n = 0;
    t_atom *made = nullptr;
    t_object *result = nullptr;
    // Returns the first box created. The list has to be read before collecting stops.
    if (jpatcher_getcreatedboxes(x->patcher, &n, &made) == 0 && n > 0) result = static_cast<t_object *>(atom_getobj(made));
    sysmem_freeptr(made);
    x->creatingone = 0;
    jpatcher_stopcollecting(x->patcher);
    object_free(entry);
    return result;
}

}  // extern "C"
