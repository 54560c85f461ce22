// The controller's edits of z-order and attributes: stacking order, the background layer,
// attribute changes of boxes, cords and the patcher, and prototypes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_jpatchercontroller.h"
#include "rux_linklist.h"
#include "rux_prototypes.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/interface/classattr.h"
#include "patcher/document/jpatcher_boxes.h"
#include "jpatchercontroller_internal.h"

namespace rux {

namespace {

// Pairs (box id, id of the box in front of it or the empty symbol) for the boxes named: each
// box's neighbour is read from its own place in the list.
std::vector<t_atom> order_pairs(t_jpatchercontroller *x, long ac, const t_atom *av, long step) {
    std::vector<t_atom> pairs;
    t_linklist *list = x->patcher->boxes;
    // One pair per named box, counted by rounding up: ac 4 with step 2 gives (4 + 1) / 2 = 2 boxes
    // and room for 4 atoms, ac 3 with step 1 gives 3 boxes and 6 atoms.
    pairs.reserve(static_cast<size_t>(ac > 0 && step > 0 ? 2 * ((ac + step - 1) / step) : 0));
    for (long i = 0; i < ac && av; i += step) {
        t_jbox *b = controller_box(x, av + i);
        // A box outside the patcher's list has no neighbour to read, so it gets no pair and the
        // result can be shorter than the room reserved.
        if (!b || !jpatcher_islisted(x->patcher, b)) continue;
        void *next = nullptr;
        linklist_next(list, b, &next);
        t_atom a[2];
        atom_setsym(a, b->id);
        atom_setsym(a + 1, next ? static_cast<t_jbox *>(next)->id : gensym(""));
        pairs.push_back(a[0]);
        pairs.push_back(a[1]);
    }
    return pairs;
}

// Step 1 is for a plain list of boxes; step 2 is for the pairs that jpatchercontroller_setzorder
// receives, where only the first atom of each pair names a box to record. The record has the form
// of that method's own arguments. It must be made before anything moves, because the neighbours
// are read from the live list.
void record_order(t_jpatchercontroller *x, t_jundo_commandgroup *group, long ac, const t_atom *av, long step) {
    std::vector<t_atom> pairs = order_pairs(x, ac, av, step);
    if (!pairs.empty())
        jpatchercontroller_record(x, group, nullptr, PATCHER_SYM("setzorder"), static_cast<long>(pairs.size()), pairs.data());
}

// An attribute's value as atoms that a record may own: object atoms cannot be kept.
bool value_of(t_object *o, t_symbol *attr, std::vector<t_atom> &out) {
    long n = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(o, attr, &n, &av) != RUX_ERR_NONE) {
        sysmem_freeptr(av);
        return false;
    }
    bool ok = true;
    // One object atom among the values is enough to reject the whole value, since a record with a
    // gap could not be set back.
    for (long i = 0; i < n && av; ++i) ok = ok && av[i].a_type != A_OBJ;
    // An attribute with no atoms still succeeds and leaves out as it was, so callers pass an empty
    // vector and then record a count of 0.
    if (ok && av) out.assign(av, av + n);
    sysmem_freeptr(av);
    return ok;
}

// A box's rectangles before an attribute of it changes: a box that fits itself to its text
// resizes with its font, and fitting it again to the old font only comes near its old size.
struct BoxRects {
    t_jbox *box;
    double rect[2][4];
    // Tells whether rect[w] could be read at all. Index 0 is the patching rectangle and 1 the
    // presentation rectangle, as in rect_attr.
    bool has[2];
};

t_symbol *rect_attr(int which) { return which ? PATCHER_SYM("presentation_rect") : PATCHER_SYM("patching_rect"); }

// Targets that do not resolve to a box are left out, so the result need not line up with the
// atoms. The box pointers are borrowed and are used again in record_resized after the attribute
// has been set.
std::vector<BoxRects> box_rects(t_jpatchercontroller *x, long ac, const t_atom *av) {
    std::vector<BoxRects> out;
    for (long i = 0; i < ac; ++i) {
        t_jbox *b = controller_box(x, av + i);
        if (!b) continue;
        BoxRects r{b, {}, {}};
        for (int w = 0; w < 2; ++w) r.has[w] = controller_getrect(&b->header, rect_attr(w), r.rect[w]);
        out.push_back(r);
    }
    return out;
}

// Records "setboxrect" with the old rectangle of each box that the change resized, at the place
// in the group that undo reaches after the old values: the value first, then the exact size.
void record_resized(t_jundo_commandgroup *group, long at, const std::vector<BoxRects> &before) {
    if (!group) return;
    for (const BoxRects &r : before) {
        for (int w = 0; w < 2; ++w) {
            double now[4];
            // The comparison is exact: a rectangle that the change left alone gets no record,
            // while the smallest difference in one of the four numbers does.
            if (!r.has[w] || !controller_getrect(&r.box->header, rect_attr(w), now) ||
                std::equal(now, now + 4, r.rect[w]))
                continue;
            // The seven atoms are what jpatchercontroller_setboxrect reads: attribute, record
            // flag, box, then x, y, width and height.
            t_atom av[7];
            atom_setsym(av, rect_attr(w));
            atom_setlong(av + 1, 0);
            if (!controller_refatom(&r.box->header, av + 2)) continue;
            for (int k = 0; k < 4; ++k) atom_setfloat(av + 3 + k, r.rect[w][k]);
            t_jundo_command *c = jundo_command_new(nullptr, PATCHER_SYM("setboxrect"), 7, av);
            if (!c) {
                // No command took over the reference made by controller_refatom, so it has to be
                // freed here.
                object_free(av[2].a_w.w_obj);
                continue;
            }
            // The index stays the same for each insertion, so a later rectangle pushes the earlier
            // ones back. Their order among themselves does not matter, since each sets a different
            // rectangle; what matters is that none comes in front of the old values.
            linklist_insertindex(group->commands, &c->ob, at);
        }
    }
}

// Translates the four stacking messages into the names their transactions go by. Other symbols
// pass through unchanged. The patcher itself is still sent the original message.
t_symbol *command_of(t_symbol *s) {
    if (s == PATCHER_SYM("bringtofront")) return PATCHER_SYM("bfront");
    if (s == PATCHER_SYM("sendtoback")) return PATCHER_SYM("back");
    if (s == PATCHER_SYM("bringforward")) return PATCHER_SYM("forward");
    if (s == PATCHER_SYM("sendbackward")) return PATCHER_SYM("backward");
    return s;
}

}  // namespace

// ---- z-order
long jpatchercontroller_setzorder(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    // The atoms come in pairs, a box and the box that should follow it, so an odd count is refused
    // before a transaction opens.
    if (!x || !x->patcher || ac % 2 != 0 || (ac > 0 && !av)) return -1;
    ControllerTransaction t(x, PATCHER_SYM("changezorder"));
    // The old order goes into a group of its own, which enters the transaction as a single item.
    // It is filled before the first box moves.
    if (t_jundo_commandgroup *order = jundo_commandgroup_new("Set z-order")) {
        record_order(x, order, ac, av, 2);
        jundo_commandgroup_insert(t.group(), &order->ob);
    }
    struct Pair {
        t_jbox *box;
        t_jbox *next;
    };
    std::vector<Pair> pairs;
    // A pair whose box does not resolve is dropped, but a neighbour that does not resolve is kept
    // as null, to be compared and passed on as "no next box".
    for (long i = 0; i + 1 < ac; i += 2)
        if (t_jbox *b = controller_box(x, av + i)) pairs.push_back({b, controller_box(x, av + i + 1)});
    // A consistent set of pairs settles within as many passes as there are pairs; contradictory
    // pairs, or a box asked to follow itself, would otherwise go round forever.
    for (size_t pass = 0; pass <= pairs.size(); ++pass) {
        // With 3 pairs there are at most 4 passes, 0 to 3. A pass that moves nothing ends the loop
        // early.
        bool changed = false;
        for (const Pair &p : pairs) {
            // The neighbour is read afresh for each pair, because a move made a moment ago may
            // have changed it. For the same reason one pass is not enough: placing a later pair
            // can part an earlier one.
            auto *now = reinterpret_cast<t_jbox *>(object_attr_getobj(p.box, PATCHER_SYM("nextobject")));
            if (now == p.next) continue;
            object_method(p.box, PATCHER_SYM("orderbefore"), p.next);
            changed = true;
        }
        if (!changed) break;
    }
    return 0;
}

// Records the present neighbours of the named boxes, then hands the message unchanged to the
// patcher, which does the moving. The result is 0 whatever the patcher answers.
long jpatchercontroller_restack(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av) {
    if (!x || !x->patcher) return -1;
    ControllerTransaction t(command_of(s), x);
    record_order(x, t.group(), ac, av, 1);
    t_atom rv;
    object_method_typed(x->patcher, s, ac, av, &rv);
    return 0;
}

long jpatchercontroller_background(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av) {
    if (!x || !x->patcher) return -1;
    ControllerTransaction t(s, x);
    // Both the neighbours and the old "background" values are recorded before the patcher acts, so
    // that undo can put back the place in the stack as well as the layer.
    record_order(x, t.group(), ac, av, 1);
    jpatchercontroller_recordattr(PATCHER_SYM("background"), x, t.group(), ac, av);
    t_atom rv;
    object_method_typed(x->patcher, s, ac, av, &rv);
    return 0;
}

// ---- attributes
long jpatchercontroller_recordattr(t_symbol *attr, t_jpatchercontroller *x, t_jundo_commandgroup *group, long count,
                                   t_atom *objects) {
    if (!x || !attr) return -1;
    for (long i = 0; i < count && objects; ++i) {
        t_object *o = controller_resolve(x, objects + i);
        std::vector<t_atom> value;
        // An object that does not resolve, or whose value cannot be kept, is passed over without
        // an error. The number of records can therefore be smaller than count, and a caller that
        // needs it has to measure the group.
        if (!o || !value_of(o, attr, value)) continue;
        // The record repeats the arguments of jpatchercontroller_setattr: attribute, number of
        // values, the values, then the object. A "hidden" value of 0 becomes hidden, 1, 0,
        // reference.
        std::vector<t_atom> args(2);
        atom_setsym(&args[0], attr);
        atom_setlong(&args[1], static_cast<long>(value.size()));
        args.insert(args.end(), value.begin(), value.end());
        // The reference is made only once the value is known to be worth recording, so a skipped
        // object leaves none behind.
        t_atom ref;
        if (!controller_refatom(o, &ref)) continue;
        args.push_back(ref);
        jpatchercontroller_record(x, group, nullptr, PATCHER_SYM("setattr"), static_cast<long>(args.size()), args.data());
    }
    return 0;
}

long jpatchercontroller_setattr(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || ac <= 2 || !av || av[0].a_type != A_SYM || av[1].a_type != A_LONG) return -1;
    const long n = atom_getlong(av + 1);
    // At least one object must follow the values. With ac 4, n 1 leaves one object (1 + 2 < 4),
    // while n 2 leaves none and is refused.
    if (n < 0 || n + 2 >= ac) return -1;
    t_symbol *attr = av[0].a_w.w_sym;
    // All targets are resolved before the first value is set, so the setting loop does not depend
    // on names being looked up halfway through the change.
    std::vector<t_object *> objects;
    for (long i = n + 2; i < ac; ++i)
        if (t_object *o = controller_resolve(x, av + i)) objects.push_back(o);
    // When the attribute is itself a rectangle, its old value is already the exact size and no
    // snapshot is needed. Otherwise the snapshot has to be taken before the values are set.
    const std::vector<BoxRects> before =
        controller_isrectattr(attr) ? std::vector<BoxRects>() : box_rects(x, ac - n - 2, av + n + 2);
    ControllerTransaction t(x, "setattr");
    t_jundo_commandgroup *group = t.group();
    const long size = jundo_commandgroup_size(group);
    jpatchercontroller_recordattr(attr, x, group, ac - n - 2, av + n + 2);
    // Only what this call added counts. If 2 of 3 objects gave a value, recorded is 2, and that is
    // also the index at which record_resized puts the rectangles.
    const long recorded = jundo_commandgroup_size(group) - size;
    for (t_object *o : objects) object_attr_setvalueof(o, attr, n, av + 2);
    // If no old value was recorded, no rectangles are either, although the attribute has been set.
    if (recorded > 0) record_resized(group, recorded, before);
    return 0;
}

long jpatchercontroller_setattr_atoms(t_jpatchercontroller *x, long count, t_atom *values, t_symbol *attr,
                                      long objcount, t_atom *objects) {
    // Having no values is allowed, and values may then be null, but at least one object is
    // required. The parts are joined into the single list that jpatchercontroller_setattr takes
    // apart again.
    if (count < 0 || objcount < 1 || !objects || (count > 0 && !values)) return -1;
    std::vector<t_atom> av(2);
    atom_setsym(&av[0], attr);
    atom_setlong(&av[1], count);
    av.insert(av.end(), values, values + count);
    av.insert(av.end(), objects, objects + objcount);
    return jpatchercontroller_setattr(x, nullptr, static_cast<long>(av.size()), av.data());
}

// "hide", "show", "ignoreclick", "respondtoclick", "addtopresentation", "removefrompresentation".
long jpatchercontroller_flagattr(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av) {
    if (!x || ac < 1 || !av) return -1;
    static const struct {
        const char *message;
        const char *attr;
        long value;
    } table[] = {{"hide", "hidden", 1},
                 {"show", "hidden", 0},
                 {"ignoreclick", "ignoreclick", 1},
                 {"respondtoclick", "ignoreclick", 0},
                 {"addtopresentation", "presentation", 1},
                 {"removefrompresentation", "presentation", 0}};
    // Symbols are unique for their text, so comparing pointers is enough. "show", for example,
    // sets "hidden" to 0. A message that is not in the table returns -1 without opening a
    // transaction.
    for (const auto &row : table) {
        if (s != gensym(row.message)) continue;
        // This transaction carries the name of the message and surrounds the one that
        // jpatchercontroller_setattr opens for itself.
        ControllerTransaction t(s, x);
        t_atom v;
        atom_setlong(&v, row.value);
        return jpatchercontroller_setattr_atoms(x, 1, &v, gensym(row.attr), ac, av);
    }
    return -1;
}

long jpatchercontroller_setpatcherattr(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || !x->patcher || ac < 2 || !av || av[0].a_type != A_SYM) return -1;
    // The count must fit the atoms that follow it.
    const long n = atom_getlong(av + 1);
    // No objects follow the values here, so n may use up all the remaining atoms: ac 3 allows n 1,
    // but not n 2.
    if (n < 0 || n > ac - 2) return -1;
    t_symbol *attr = av[0].a_w.w_sym;
    ControllerTransaction t(x, PATCHER_SYM("patcherattrchange"));
    std::vector<t_atom> old;
    // A value that cannot be read or kept is not recorded, but the attribute is still set below. A
    // recorded one has the same layout as this method's arguments.
    if (value_of(&x->patcher->ob, attr, old)) {
        std::vector<t_atom> args(2);
        atom_setsym(&args[0], attr);
        atom_setlong(&args[1], static_cast<long>(old.size()));
        args.insert(args.end(), old.begin(), old.end());
        jpatchercontroller_record(x, t.group(), nullptr, PATCHER_SYM("setpatcherattr"), static_cast<long>(args.size()),
                                  args.data());
    }
    return object_attr_setvalueof(x->patcher, attr, n, av + 2);
}

long jpatchercontroller_applyprototype(t_object *o, t_jpatchercontroller *x, t_symbol *prototype) {
    t_jbox *b = o ? jbox_ofobject(o) : nullptr;
    if (!x || !o || !prototype) return -1;
    // The prototype is looked up by the class of the object inside the box when there is one. The
    // replacement further down is still aimed at the box.
    t_object *shown = b && b->object ? b->object : o;
    t_dictionary *d = nullptr;
    if (prototype_readdictionary(object_classname(shown), prototype, &d) != RUX_ERR_NONE || !d) return -1;
    char name[512];
    // The name shown is the transaction's usual name with the prototype in brackets. snprintf cuts
    // it to fit the buffer, so a long prototype name is shortened.
    std::snprintf(name, sizeof(name), "%s (%s)", jpatchercontroller_transactionname(PATCHER_SYM("applyprototype")),
                  prototype->name);
    long result = -1;
    {
        // The inner block closes the transaction before the dictionary it was given is freed.
        ControllerTransaction t(x, name);
        t_atom av[3];
        // jpatchercontroller_replace takes flags, here 0, then the dictionary, then the objects to
        // replace, as jpatchercontroller_pastereplace also passes them.
        atom_setlong(av, 0);
        atom_setobj(av + 1, d);
        atom_setobj(av + 2, b ? &b->header : o);
        result = jpatchercontroller_replace(x, nullptr, 3, av);
    }
    object_free(d);
    return result;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API long jpatchercontroller_setpatcherattr_atoms(long count, t_object *controller, t_symbol *attr, t_atom *atoms) {
    // The class name is compared before the cast further down, because a caller can hand in an
    // object of another class. A null atoms pointer is accepted only with a count of 0.
    if (!controller || object_classname(controller) != PATCHER_SYM("jpatchercontroller") || count < 0 ||
        (count > 0 && !atoms))
        return -1;
    std::vector<t_atom> av(2);
    atom_setsym(&av[0], attr);
    atom_setlong(&av[1], count);
    av.insert(av.end(), atoms, atoms + count);
    return jpatchercontroller_setpatcherattr(reinterpret_cast<t_jpatchercontroller *>(controller), nullptr,
                                             static_cast<long>(av.size()), av.data());
}

}  // extern "C"
