// The patcher's side of patch cords: "connect", "fasten" and "disconnect" with their argument
// forms, the duplicate check, the colour and hidden options, and the lookups of a cord by its ends.
#include "jpatcher_connect.h"

#include <vector>

#include "rux_atom.h"
#include "rux_jrgba.h"
#include "rux_linklist.h"
#include "rux_mess.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/messages/msgstack.h"
#include "patcher/interface/classattr.h"
#include "patcher/boxes/jbox_internal.h"
#include "jpatcher_methods.h"
#include "patcher/cords/jpatchline.h"

namespace rux {

namespace {

long fail() {
    error("patcher: connect: invalid arguments");
    return -1;
}

bool box_atom(const t_atom *a) { return a->a_type == A_LONG || a->a_type == A_OBJ; }

// The older text names the boxes of each "connect" by their places in the list, line after line:
// the list is read into an array once, and each entry taken from it is checked against the list
// (the list knows the places of its items), so that a list changed meanwhile is read again rather
// than trusted. Walking the list for every line would cost its length each time.
struct BoxPlaces {
    t_linklist *list = nullptr;
    std::vector<void *> items;
};

void *box_at(t_linklist *list, long i) {
    static BoxPlaces places;
    if (places.list == list && i < static_cast<long>(places.items.size()) &&
        linklist_objptr2index(list, places.items[static_cast<size_t>(i)]) == i)
        return places.items[static_cast<size_t>(i)];
    places.list = list;
    places.items = jpatcher_items(list);
    return i < static_cast<long>(places.items.size()) ? places.items[static_cast<size_t>(i)] : nullptr;
}

// A long counts from the head of the box list (0 is the box made last); an object is the box.
t_jbox *box_of(t_jpatcher *x, const t_atom *a) {
    if (a->a_type == A_OBJ) return reinterpret_cast<t_jbox *>(a->a_w.w_obj);
    const long i = atom_getlong(a);
    if (!x->boxes || i < 0 || i >= linklist_getsize(x->boxes)) return nullptr;
    // Near either end the list is walked; deeper in, the array serves.
    const long size = linklist_getsize(x->boxes);
    if (i < 16 || size - i <= 16) return static_cast<t_jbox *>(linklist_getindex(x->boxes, i));
    return static_cast<t_jbox *>(box_at(x->boxes, i));
}

std::vector<t_jpatchline *> cords(t_jpatcher *x) { return jpatcher_items<t_jpatchline>(x->lines); }

// The object a box stands for: its inner object when it has one.
bool stands_for(t_jbox *box, t_object *o) { return box && (&box->header == o || (box->object && box->object == o)); }

long connect(t_jpatcher *x, long ac, t_atom *av) {
    if (ac < 4 || !av || !box_atom(av) || av[1].a_type != A_LONG || !box_atom(av + 2) || av[3].a_type != A_LONG)
        return fail();
    long colour = 0;
    long hidden = x->hidenewobjects;
    if (ac >= 5) {
        if (av[4].a_type != A_LONG) return fail();
        const long e = atom_getlong(av + 4);
        colour = e >= 0 ? e : 0;
        hidden = e < 0;
    }
    return jpatcher_connectboxes(box_of(x, av), atom_getlong(av + 1), box_of(x, av + 2), atom_getlong(av + 3), x,
                                 colour, hidden);
}

// Answers in rv as well, for callers that read the result from the atom.
long answer(t_atom *rv, long result) {
    if (rv) atom_setlong(rv, result);
    return result;
}

long m_connect(t_jpatcher *x, t_symbol *, long ac, t_atom *av, t_atom *rv) { return answer(rv, connect(x, ac, av)); }

long m_fasten(t_jpatcher *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    const long made = connect(x, ac < 4 ? ac : 4, av);
    if (made != 0 || ac <= 4 || !x->lastcord) return answer(rv, made);
    std::vector<double> xy;
    for (long i = 4; i + 1 < ac; i += 2) {
        xy.push_back(static_cast<double>(atom_getlong(av + i)));
        xy.push_back(static_cast<double>(atom_getlong(av + i + 1)));
    }
    jpatchline_setmidpoints(reinterpret_cast<t_jpatchline *>(x->lastcord), static_cast<long>(xy.size()), xy.data());
    return answer(rv, 0);
}

long m_disconnect(t_jpatcher *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    if (msgstack_hold.load()) return answer(rv, -1);
    if (ac < 4 || !av || av[0].a_type != A_OBJ || av[2].a_type != A_OBJ) return answer(rv, 0);
    if (t_jpatchline *cord = jpatcher_findline(x, reinterpret_cast<t_jbox *>(av[0].a_w.w_obj), atom_getlong(av + 1),
                                               reinterpret_cast<t_jbox *>(av[2].a_w.w_obj), atom_getlong(av + 3)))
        object_free(cord);
    return answer(rv, 0);
}

void *m_linefromobjects(t_jpatcher *x, t_object *o1, t_object *o2, long outlet, long inlet) {
    for (t_jpatchline *c : cords(x))
        if (stands_for(c->box1, o1) && stands_for(c->box2, o2) && c->outletnum == outlet && c->inletnum == inlet)
            return c;
    return nullptr;
}

}  // namespace

long jpatcher_connectboxes(t_jbox *box1, long outlet, t_jbox *box2, long inlet, t_jpatcher *x, long colour,
                           long hidden) {
    if (!x || !box1 || !box2 || jpatcher_findline(x, box1, outlet, box2, inlet)) return -1;
    t_atom args[5];
    atom_setobj(args, x);
    atom_setobj(args + 1, box1);
    atom_setlong(args + 2, outlet);
    atom_setobj(args + 3, box2);
    atom_setlong(args + 4, inlet);
    auto *cord = static_cast<t_object *>(object_new_typed(PATCHER_SYM("nobox"), PATCHER_SYM("jpatchline"), 5, args));
    x->lastcord = cord;
    if (!cord) return -1;
    if (colour != 0) {
        const t_jrgba c = jbox_boxcolour_index(colour - 1);
        object_attr_setjrgba(cord, PATCHER_SYM("color"), &c);
    }
    if (hidden) object_attr_setchar(cord, PATCHER_SYM("hidden"), 1);
    return 0;
}

void jpatcher_applytocords(t_jpatcher *x, void (*fn)(t_object *cord, long, long, void *data), void *data) {
    for (t_jpatchline *c : cords(x)) fn(&c->ob, 0, 1, data);
}

void jpatcher_addconnectmethods(t_class *c) {
    class_addmethod(c, as_method(m_connect), "connect", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_fasten), "fasten", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_disconnect), "disconnect", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_linefromobjects), "linefromobjects", A_CANT, 0);
}

}  // namespace rux
