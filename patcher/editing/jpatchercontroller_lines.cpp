// The controller's edits of patch cords: making and removing cords, completing a cord that is
// being drawn, and the cords' midpoints (moving, removing segments, lining up, routing).
#include <cstdint>
#include <vector>

#include "rux_attr.h"
#include "rux_jpatchercontroller.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "patcher/interface/classattr.h"
#include "patcher/document/jpatcher_connect.h"
#include "patcher/files/jpatcher_save.h"
#include "jpatchercontroller_internal.h"
#include "patcher/cords/jpatchline_internal.h"

namespace rux {

namespace {

// The cords that the atoms name, each once.
std::vector<t_jpatchline *> cords_of(t_jpatchercontroller *x, long ac, const t_atom *av) {
    // Keeps the order in which the cords are first named and drops atoms that name no cord.
    // Dropping repeats matters most in jpatchercontroller_removelines, which would otherwise free
    // the same cord twice. A null av gives an empty list.
    std::vector<t_jpatchline *> out;
    for (long i = 0; i < ac && av; ++i) {
        t_jpatchline *c = controller_cord(x, av + i);
        bool seen = false;
        for (t_jpatchline *o : out) seen = seen || o == c;
        if (c && !seen) out.push_back(c);
    }
    return out;
}

// Callers run this before they change the cords, so that the record holds the midpoints an undo
// has to bring back.
void record_midpoints(t_jpatchercontroller *x, t_jundo_commandgroup *group, const std::vector<t_jpatchline *> &cords) {
    std::vector<t_atom> objects(cords.size());
    for (size_t i = 0; i < cords.size(); ++i) atom_setobj(&objects[i], cords[i]);
    jpatchercontroller_recordattr(PATCHER_SYM("midpoints"), x, group, static_cast<long>(objects.size()), objects.data());
}

}  // namespace

// Makes one cord per atom and carries on when one fails. If the second of three fails, the other
// two are selected and recorded together in one "removelines", and the result is that of the third
// attempt, not a summary.
long jpatchercontroller_newlines(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || !x->patcher) return -1;
    ControllerTransaction t(x, gensym(ac == 1 ? "insertline" : "insertlines"));
    std::vector<t_atom> refs;
    std::vector<t_atom> made;
    long result = 0;
    for (long i = 0; i < ac && av; ++i) {
        t_atom rv;
        result = jpatcher_newpatchline(x->patcher, PATCHER_SYM("newpatchline"), 1, av + i, &rv);
        auto *c = static_cast<t_jpatchline *>(atom_getobj(&rv));
        if (!c) continue;
        t_atom ref;
        if (controller_refatom(&c->ob, &ref)) refs.push_back(ref);
        // The cord counts as made even when no reference to it could be built: it is then selected
        // but missing from the undo record.
        made.push_back(rv);
        if (c->outlet) outlet_notify(c->outlet);
    }
    if (x->view && !made.empty())
        object_attr_setvalueof(x->view, PATCHER_SYM("selectedlines"), static_cast<long>(made.size()), made.data());
    // A record that names no cord would only leave an empty undo step behind.
    if (!refs.empty())
        jpatchercontroller_record(x, t.group(), nullptr, PATCHER_SYM("removelines"), static_cast<long>(refs.size()),
                                  refs.data());
    return result;
}

// Records the cords as entries for "newlines", from which an undo can make them again, and then
// frees them. The entries must be taken first, as they are built from the living cords.
long jpatchercontroller_removelines(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || !x->patcher) return -1;
    ControllerTransaction t(x, gensym(ac == 1 ? "removeline" : "removelines"));
    const std::vector<t_jpatchline *> cords = cords_of(x, ac, av);
    if (cords.empty()) return 0;
    std::vector<t_atom> objects(cords.size());
    for (size_t i = 0; i < cords.size(); ++i) atom_setobj(&objects[i], cords[i]);
    std::vector<t_atom> entries =
        controller_takeentries(jpatcher_cordentries(x->patcher, static_cast<long>(objects.size()), objects.data()));
    if (!entries.empty())
        jpatchercontroller_record(x, t.group(), nullptr, PATCHER_SYM("newlines"), static_cast<long>(entries.size()),
                                  entries.data());
    for (t_jpatchline *c : cords) {
        // Read before the free, because the cord's fields are gone afterwards. The outlet is
        // notified once the cord no longer exists.
        t_outlet *outlet = c->outlet;
        object_free(c);
        if (outlet) outlet_notify(outlet);
    }
    return 0;
}

// Expects the cord being drawn, the box to end it at, and an integer index, in that order.
// Argument types are checked before the raw pointers are used, and the class of the first object
// is checked before it is treated as a cord.
long jpatchercontroller_completeconnection_typed(t_jpatchercontroller *x, t_symbol *, long ac, t_atom *av) {
    if (!x || ac < 3 || !av || av[0].a_type != A_OBJ || av[1].a_type != A_OBJ || av[2].a_type != A_LONG) return -1;
    auto *cord = reinterpret_cast<t_jpatchline *>(av[0].a_w.w_obj);
    if (!cord || object_classname(cord) != PATCHER_SYM("jpatchline")) return -1;
    ControllerTransaction t(x, PATCHER_SYM("connect"));
    const long result = jpatchline_completeconnection(cord, reinterpret_cast<t_jbox *>(av[1].a_w.w_obj), atom_getlong(av + 2));
    // A refused connection records nothing and notifies no outlet. The cord is not freed here, and
    // the result tells the caller that it is still incomplete.
    if (result == 0) {
        t_atom ref;
        if (controller_refatom(&cord->ob, &ref))
            jpatchercontroller_record(x, t.group(), "Connect", PATCHER_SYM("removelines"), 1, &ref);
        if (cord->outlet) outlet_notify(cord->outlet);
    }
    return result;
}

// Packs its arguments into atoms so that both ways in go through the same checks and the same
// recording. The symbol is null because the typed version does not use it.
long jpatchercontroller_completeconnection(t_object *cord, t_jpatchercontroller *x, t_object *box, long index) {
    t_atom av[3];
    atom_setobj(av, cord);
    atom_setobj(av + 1, box);
    atom_setlong(av + 2, index);
    return jpatchercontroller_completeconnection_typed(x, nullptr, 3, av);
}

// Moves nothing itself: it records the midpoints as they stand, so it has to be called before the
// cords are shifted with jpatchercontroller_offsetlines.
long jpatchercontroller_movelines(t_jpatchercontroller *x, long count, t_atom *cords) {
    if (!x) return -1;
    ControllerTransaction t(x, PATCHER_SYM("movelines"));
    record_midpoints(x, t.group(), cords_of(x, count, cords));
    return 0;
}

// Shifts midpoints without opening a transaction or recording. A caller who wants the move to be
// undoable calls jpatchercontroller_movelines first.
long jpatchercontroller_offsetlines(t_jpatchercontroller *x, double dx, double dy, long count, t_atom *cords) {
    if (!x) return -1;
    for (t_jpatchline *c : cords_of(x, count, cords)) jpatchline_offsetmidpoints(c, dx, dy);
    return 0;
}

long jpatchercontroller_movesegment(t_atom *cord, t_jpatchercontroller *x, long record, long index, double dx,
                                    double dy) {
    t_jpatchline *c = controller_cord(x, cord);
    if (!c) return -1;
    // With record nonzero the midpoints are saved before the segment moves. A caller moving a
    // segment in several small steps can pass it on the first step and 0 on the rest, so that the
    // record keeps the starting shape.
    if (record) jpatchercontroller_movelines(x, 1, cord);
    t_atom av[3];
    atom_setlong(av, index);
    atom_setfloat(av + 1, dx);
    atom_setfloat(av + 2, dy);
    t_atom rv;
    object_method_typed(c, PATCHER_SYM("movesegment"), 3, av, &rv);
    // The cord's own answer in rv is not passed on: 0 means that the cord was found and sent the
    // message.
    return 0;
}

long jpatchercontroller_removesegment(t_atom *cord, t_jpatchercontroller *x, long index) {
    t_jpatchline *c = controller_cord(x, cord);
    if (!c) return -1;
    ControllerTransaction t(x, PATCHER_SYM("removesegment"));
    // The record comes before the removal, which changes the midpoints.
    record_midpoints(x, t.group(), {c});
    jpatchline_removesegment(c, index);
    return 0;
}

// "alignlines" and "route".
long jpatchercontroller_cordmidpoints(t_jpatchercontroller *x, t_symbol *s, long ac, t_atom *av) {
    if (!x) return -1;
    // Any symbol other than "route" lines the cords up.
    const bool route = s == PATCHER_SYM("route");
    // With the symbol as first argument this picks the constructor that takes a menu command's
    // label, not the one that looks up a "transactions" table key. One transaction covers all the
    // cords, so they are undone together.
    ControllerTransaction t(route ? PATCHER_SYM("route") : PATCHER_SYM("lineup"), x);
    const std::vector<t_jpatchline *> cords = cords_of(x, ac, av);
    record_midpoints(x, t.group(), cords);
    for (t_jpatchline *c : cords) {
        if (route)
            jpatchline_route(c);
        else
            jpatchline_lineup(c);
    }
    return 0;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API long jpatchercontroller_connectobjects(t_object *controller, t_object *box1, long outlet, t_object *box2,
                                               long inlet) {
    // The class check comes before the cast, since callers pass a plain object and the fields read
    // below exist only in a controller.
    if (!controller || object_classname(controller) != PATCHER_SYM("jpatchercontroller")) return -1;
    auto *x = reinterpret_cast<t_jpatchercontroller *>(controller);
    // Either a box or the object inside one may be passed: when jbox_ofobject finds no box for the
    // object, the pointer itself is taken to be the box.
    t_jbox *b1 = jbox_ofobject(box1) ? jbox_ofobject(box1) : reinterpret_cast<t_jbox *>(box1);
    t_jbox *b2 = jbox_ofobject(box2) ? jbox_ofobject(box2) : reinterpret_cast<t_jbox *>(box2);
    if (!x->patcher || !b1 || !b2) return -1;
    // The cord goes into the controller's own patcher. Unlike jpatchercontroller_newlines, this
    // opens no transaction and leaves the selection alone.
    return jpatcher_connectboxes(b1, outlet, b2, inlet, x->patcher, 0, 0);
}

}  // extern "C"
