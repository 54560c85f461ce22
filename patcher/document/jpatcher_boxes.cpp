// Box management for the editing tools, undo and scripting: the temporary mark, box atoms and
// reference dictionaries that outlive the boxes, removing, moving, resizing and restacking boxes,
// the cords between or touching a set of boxes, and grid snapping.
#include "jpatcher_boxes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
#include "rux_linklist.h"
#include "rux_mess.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/containers/linklist.h"
#include "kernel/messages/msgstack.h"
#include "patcher/interface/classattr.h"
#include "patcher/boxes/jbox_internal.h"
#include "jpatcher_connect.h"
#include "jpatcher_cordindex.h"
#include "jpatcher_spatial.h"
#include "patcher/cords/jpatchline_internal.h"
#include "patcher/files/jpatcher_readpass.h"

namespace rux {

namespace {

// The vector is a copy of the list's pointers in list order, back to front, so a caller may
// reorder the list while it goes through the copy.
std::vector<t_jbox *> boxes_of(t_jpatcher *x) { return jpatcher_items<t_jbox>(x->boxes); }
std::vector<t_jpatchline *> cords_of(t_jpatcher *x) { return jpatcher_items<t_jpatchline>(x->lines); }

// The class name is compared as a symbol pointer, which works because gensym gives one symbol per
// spelling. A null object is of no class.
bool is_class(t_object *o, const char *name) { return o && object_classname(o) == gensym(name); }

t_dictionary *new_dictionary() {
    t_dictionary *d = dictionary_new();
    return d;
}

// Handlers end through this, so that the value in rv and the returned one agree. A caller that
// wants no atom passes null.
long answer(t_atom *rv, long result) {
    if (rv) atom_setlong(rv, result);
    return result;
}

// The boxes the atoms name, in the atoms' order, repeats kept.
std::vector<t_jbox *> boxes_named(t_jpatcher *x, long ac, t_atom *av) {
    std::vector<t_jbox *> named;
    // Atoms that name no box are passed over, so the result can be shorter than ac. A null av
    // gives an empty result.
    for (long i = 0; i < ac && av; ++i)
        if (t_jbox *b = jpatcher_boxfromatom(x, av + i)) named.push_back(b);
    return named;
}

// The cords with both ends (or at least one end) among the named boxes, in cord-list order. Only
// cords filed under one of the named boxes can qualify, so only those are looked at.
long cords_among(long *count, t_atom **out, t_jpatcher *x, long ac, t_atom *av, bool both) {
    // Answers -1 for missing out pointers, a null patcher or a failed allocation. Finding no cord
    // is no failure: the answer is then 0, with a count of 0 and a null array.
    if (!count || !out) return -1;
    *count = 0;
    *out = nullptr;
    if (!x) return -1;
    std::vector<t_jbox *> named = boxes_named(x, ac, av);
    // Sorted by address and rid of repeats, because the lookup below is a binary search. This
    // order has no meaning for the patcher.
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    auto among = [&named](t_jbox *b) { return b && std::binary_search(named.begin(), named.end(), b); };
    std::vector<t_jpatchline *> found;
    for (t_jpatchline *c : jpatcher_cordsofboxes(x, named)) {
        const bool a = among(c->box1);
        const bool b = among(c->box2);
        // With boxes A and B named, a cord A to B passes either test, while a cord A to C passes
        // when one end is enough and fails when both are asked for. An end still null counts as
        // outside.
        if (both ? (a && b) : (a || b)) found.push_back(c);
    }
    if (found.empty()) return 0;
    *out = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(found.size() * sizeof(t_atom))));
    if (!*out) return -1;
    // The atoms point at the cords themselves, not at copies. The block is handed to the caller
    // and nothing here frees it.
    for (size_t i = 0; i < found.size(); ++i) atom_setobj(*out + i, found[i]);
    *count = static_cast<long>(found.size());
    return 0;
}

// ---- messages
long m_remove(t_jpatcher *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    // While the message stack is held nothing is removed at all, and the sender gets -1.
    if (msgstack_hold.load()) return answer(rv, -1);
    for (long i = 0; i < ac && av; ++i)
        if (t_jbox *b = jpatcher_boxfromatom(x, av + i)) jpatcher_deleteobj(x, b);
    return answer(rv, 0);
}

void *m_deleteobj(t_jpatcher *x, t_jbox *b) {
    jpatcher_deleteobj(x, b);
    return nullptr;
}

// Moving and sizing are limited to these two attributes, both laid out as x, y, width, height.
bool rect_attr(t_symbol *s) {
    return s == PATCHER_SYM("patching_rect") || s == PATCHER_SYM("presentation_rect");
}

// "moveboxes" and "sizeboxes": attribute, two amounts, then the boxes.
long shift_boxes(t_jpatcher *x, long ac, t_atom *av, bool size) {
    // Four atoms are the least that make sense: the attribute, two amounts and one box. Fewer
    // answer -1, whereas an attribute other than the two rectangles answers 0 and changes nothing.
    if (ac <= 3 || !av) return -1;
    t_symbol *attr = atom_getsym(av);
    if (!rect_attr(attr)) return 0;
    const double d1 = atom_getfloat(av + 1);
    const double d2 = atom_getfloat(av + 2);
    const bool patching = attr == PATCHER_SYM("patching_rect");
    const std::vector<t_jbox *> moving = boxes_named(x, ac - 3, av + 3);
    // A set beside the vector, because the far end of each cord is looked up below and a large
    // selection can have many cords.
    const std::unordered_set<t_jbox *> moving_set(moving.begin(), moving.end());
    auto among = [&](t_jbox *b) { return moving_set.count(b) > 0; };
    long result = 0;
    for (t_jbox *b : moving) {
        long n = 0;
        t_atom *r = nullptr;
        object_attr_getvalueof(b, attr, &n, &r);
        // A box that gives no full rectangle is left as it is, and the others still move.
        if (n < 4 || !r) {
            sysmem_freeptr(r);
            continue;
        }
        // Moving changes the first two atoms and sizing the last two. With amounts 5 and -3, the
        // rectangle 10 20 50 22 becomes 15 17 50 22 when moved and 10 20 55 19 when sized.
        t_atom *target = size ? r + 2 : r;
        atom_setfloat(target, atom_getfloat(target) + d1);
        atom_setfloat(target + 1, atom_getfloat(target + 1) + d2);
        // Midpoints travel with a cord only when both its boxes move. Such a cord touches two
        // moving boxes, so it is handled from its source box alone; without the box1 test it would
        // be shifted once for each end. Presentation moves leave the midpoints where they are, as
        // does sizing.
        if (!size && patching)
            for (t_jpatchline *c : jpatcher_cordsof(x, b))
                if (c->box1 == b && c->midpoints && c->midpoints->count > 0 && among(c->box2))
                    jpatchline_offsetmidpoints(c, d1, d2);
        // The answer is that of the last box set, so an error on an earlier box does not show in
        // it.
        result = object_attr_setvalueof(b, attr, 4, r);
        sysmem_freeptr(r);
    }
    return result;
}

long m_moveboxes(t_jpatcher *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    return answer(rv, shift_boxes(x, ac, av, false));
}
long m_sizeboxes(t_jpatcher *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    return answer(rv, shift_boxes(x, ac, av, true));
}

// Whether the background boxes come first in the list (the order given front to back).
bool background_zone_first(const std::vector<t_jbox *> &front_to_back) {
    // The reverse walk goes from back to front. Background, background, front passes; background,
    // front, background fails at the last box, because a front box was already seen behind it.
    bool seen_front = false;
    for (auto it = front_to_back.rbegin(); it != front_to_back.rend(); ++it) {
        if (!(*it)->background)
            seen_front = true;
        else if (seen_front)
            return false;
    }
    return true;
}

// Many boxes into or out of the background: each box's attribute is set as one by one, while the
// list is reordered once at the end to where the boxes' moves one after the other would leave
// them. Boxes going into the background go to the very back in their order; boxes leaving it go
// right after the boxes that stay there, in their order.
void set_layer_all(t_jpatcher *x, const std::vector<t_jbox *> &front_to_back, long background) {
    // Which boxes changed layer, by their place front to back.
    std::vector<char> moved(front_to_back.size(), 0);
    bool any = false;
    // Setting the attribute normally moves a box in the list. The flag stands for the whole loop,
    // so that the order is rebuilt once below, and it must be down again before the function
    // returns.
    x->batchorder = 1;
    for (size_t i = 0; i < front_to_back.size(); ++i) {
        t_jbox *b = front_to_back[i];
        // Boxes without the current mark were not named. They still count in the rebuilt order.
        if (!jpatcher_box_istemp(x, b)) continue;
        b->marks &= ~x->temporarymark;
        const char was = b->background;
        object_attr_setlong(b, PATCHER_SYM("background"), background);
        // A box that already was in the wanted layer is not counted as moved and keeps its place
        // among the boxes that stay.
        if (b->background != was) moved[i] = any = true;
    }
    x->batchorder = 0;
    if (!any) return;
    std::vector<void *> items;
    items.reserve(front_to_back.size());
    // Appends the boxes of one group from back to front, which is list order. A layer of -1 takes
    // both layers, 1 the background and 0 the front. The three calls below together name each box
    // exactly once, as a full reordering needs.
    auto add = [&](bool take_moved, int layer) {
        for (size_t i = front_to_back.size(); i-- > 0;) {
            t_jbox *b = front_to_back[i];
            if ((moved[i] != 0) == take_moved && (layer < 0 || (b->background != 0) == (layer == 1))) items.push_back(b);
        }
    };
    // Take A in the background and B, C, D in front, listed back to front. Putting C and D into
    // the background gives C D A B, the same as sending D and then C to the very back.
    if (background) {
        add(true, -1);
        add(false, 1);
        add(false, 0);
    } else {
        // Take A and B in the background and C in front. Taking A out gives B A C: A lands just in
        // front of the background boxes that stay.
        add(false, 1);
        add(true, -1);
        add(false, 0);
    }
    // If the list refuses the new order it is reported and the place index is not told. The boxes'
    // background attributes have changed by then and are not put back.
    if (!linklist_reorder(x->boxes, items.data(), static_cast<long>(items.size()))) {
        error("patcher: the box order could not be rebuilt");
        return;
    }
    jpatcher_spatial_reordered(x);
}

// Sends the message (or sets the layer) to each of the few boxes named, once, in list order (from
// the front end when asked): what marking them and walking the whole list does.
void restack_few(t_jpatcher *x, long ac, t_atom *av, t_symbol *message, bool from_front_end, long background) {
    // The named boxes come back without repeats and in list order, so a box named twice gets the
    // message once, as it would with marks.
    std::vector<t_jbox *> named = jpatcher_namedboxes(x, ac, av);
    if (!from_front_end) std::reverse(named.begin(), named.end());
    for (t_jbox *b : named) {
        // A null message stands for a layer change, here and in restack.
        if (message)
            object_method(b, message);
        else
            object_attr_setlong(b, PATCHER_SYM("background"), background);
    }
}

// Restacking: the named boxes are marked, then the list is walked from the end the message
// moves boxes away from, so that the boxes keep their order among themselves.
void restack(t_jpatcher *x, long ac, t_atom *av, t_symbol *message, bool from_front_end, long background) {
    // The count is of atoms, not of boxes found. For a short list, looking up each box's place is
    // enough and the marks are not touched.
    if (ac <= 16) {
        restack_few(x, ac, av, message, from_front_end, background);
        return;
    }
    // A fresh mark bit leaves the marks of an enclosing operation alone. The bit may still be set
    // on boxes from an earlier use, so it is cleared before marking. Each way out from here must
    // pop it once.
    jpatcher_box_pushtemp(x);
    jpatcher_box_cleartemp(x);
    jpatcher_box_marktemp(av, ac, x);
    // The walk goes over a copy, because the messages sent below change the list itself.
    std::vector<t_jbox *> order = boxes_of(x);
    if (!from_front_end) std::reverse(order.begin(), order.end());
    const bool front = message == PATCHER_SYM("bringtofront");
    // A few boxes move faster one by one than by rebuilding the whole order.
    if ((front || message == PATCHER_SYM("sendtoback")) && ac > 16) {
        std::vector<t_jbox *> moving;
        for (t_jbox *b : order)
            if (jpatcher_box_istemp(x, b)) moving.push_back(b);
        // The boxes are handed over in walk order. When jbox_restack answers false, the marks are
        // still set and the loop at the end moves the boxes one by one instead.
        if (moving.size() > 16 && jbox_restack(x, moving, front)) {
            for (t_jbox *b : moving) b->marks &= ~x->temporarymark;
            jpatcher_box_poptemp(x);
            return;
        }
    }
    // The single rebuild gathers the background boxes at the back of the list. It matches the
    // one-by-one result only if they already lie together there, so a mixed order takes the loop
    // below.
    if (!message && ac > 16 && background_zone_first(order)) {
        set_layer_all(x, order, background);
        jpatcher_box_poptemp(x);
        return;
    }
    // The mark is taken off before the message goes out, so no box keeps the bit once the loop is
    // done.
    for (t_jbox *b : order) {
        if (!jpatcher_box_istemp(x, b)) continue;
        b->marks &= ~x->temporarymark;
        if (message)
            object_method(b, message);
        else
            object_attr_setlong(b, PATCHER_SYM("background"), background);
    }
    jpatcher_box_poptemp(x);
}

// Each use defines one handler with the signature that rv-answering messages need. The answer is 0
// whether or not any atom named a box.
#define RESTACK(name, first, msg, bg)                                                 \
    long m_##name(t_jpatcher *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {       \
        restack(x, ac, av, msg, first, bg);                                           \
        return answer(rv, 0);                                                         \
    }
// True walks from the back. With 1 2 3 from back to front, bringing 1 and 2 to the front sends 1
// first (2 3 1), then 2 (3 1 2), and 1 stays behind 2. Walking the other way would swap them. The
// messages toward the back need the opposite walk for the same reason.
RESTACK(bringtofront, true, PATCHER_SYM("bringtofront"), 0)
RESTACK(bringforward, true, PATCHER_SYM("bringforward"), 0)
RESTACK(sendtoback, false, PATCHER_SYM("sendtoback"), 0)
RESTACK(sendbackward, false, PATCHER_SYM("sendbackward"), 0)
RESTACK(includebg, false, nullptr, 1)
RESTACK(excludebg, false, nullptr, 0)
#undef RESTACK

void *m_getboxbyid(t_jpatcher *x, t_symbol *id) { return jpatcher_boxwithid(x, id); }

// The cords touching a box, as entries {"patchline": {...}} that make them again.
std::vector<t_atom> cord_entries_of(t_jpatcher *x, t_jbox *b) {
    // This must run while the box still exists, since the cords are asked to describe themselves.
    // The new dictionaries pass to the caller inside the atoms.
    std::vector<t_atom> out;
    for (t_jpatchline *c : jpatcher_cordsof(x, b)) {
        t_dictionary *entry = dictionary_new();
        t_dictionary *inner = dictionary_new();
        // The inner dictionary joins the entry first and is filled afterwards through the same
        // pointer.
        dictionary_appenddictionary(entry, PATCHER_SYM("patchline"), reinterpret_cast<t_object *>(inner));
        object_method(c, PATCHER_SYM("appendtodictionary"), inner);
        t_atom a;
        atom_setobj(&a, entry);
        out.push_back(a);
    }
    return out;
}

void set_rect_key(t_dictionary *d, const char *key, double x, double y, double w, double h, bool with_size) {
    // The old entry goes first, so that a template used for several boxes carries the latest
    // place. Without a size just x and y are written, and w and h are ignored.
    dictionary_deleteentry(d, gensym(key));
    t_atom r[4];
    atom_setfloat(r, x);
    atom_setfloat(r + 1, y);
    atom_setfloat(r + 2, w);
    atom_setfloat(r + 3, h);
    dictionary_appendatoms(d, gensym(key), with_size ? 4 : 2, r);
}

void size_of(t_dictionary *d, const char *key, double *w, double *h) {
    long n = 0;
    t_atom *av = nullptr;
    *w = *h = 0;
    // A missing key or one with fewer than four atoms leaves 0 by 0, which the caller reads as no
    // size given.
    if (dictionary_getatoms(d, gensym(key), &n, &av) == RUX_ERR_NONE && n >= 4) {
        *w = atom_getfloat(av + 2);
        *h = atom_getfloat(av + 3);
    }
}

void copy_key(t_dictionary *to, t_symbol *key, t_jbox *from, bool unless_empty) {
    long n = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(from, key, &n, &av) == RUX_ERR_NONE && n > 0) {
        // Only the first atom is looked at. With unless_empty, an empty symbol on the old box does
        // not wipe out what the template says for that key.
        const bool empty = av->a_type == A_SYM && !av->a_w.w_sym->name[0];
        if (!(unless_empty && empty)) {
            dictionary_deleteentry(to, key);
            dictionary_appendatoms(to, key, n, av);
        }
    }
    // The attribute's values come in a block of their own, released here whether or not they were
    // copied.
    sysmem_freeptr(av);
}

// "replace": each named box gives way to the box of the dictionary, which takes its id, place,
// cords and z-order place.
long m_replace(t_jpatcher *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    // The arguments are the dictionary, an optional number and then the boxes. A first argument
    // that is no dictionary answers -1 before anything is touched.
    if (ac < 2 || !av || av[0].a_type != A_OBJ || !is_class(av[0].a_w.w_obj, "dictionary")) return answer(rv, -1);
    auto *d = reinterpret_cast<t_dictionary *>(av[0].a_w.w_obj);
    long first = 1;
    bool keep = false;
    // A number cannot name a box, so one in second place is the keep flag. With "dictionary 1
    // obj-3" the boxes start at index 2 and attributes are kept; with "dictionary obj-3" they
    // start at index 1 and none are.
    if (av[1].a_type == A_LONG) {
        keep = atom_getlong(av + 1) != 0;
        first = 2;
    }
    t_object *array = nullptr;
    if (dictionary_getatomarray(d, PATCHER_SYM("boxes"), &array) != RUX_ERR_NONE || !array) return answer(rv, -1);
    t_atom entry;
    // The first entry of "boxes" is the template that is adapted to each box in turn. All checks
    // on it come before the loop, so a malformed dictionary costs no box.
    if (atomarray_getindex(reinterpret_cast<t_atomarray *>(array), 0, &entry) != RUX_ERR_NONE || entry.a_type != A_OBJ)
        return answer(rv, -1);
    t_object *tmpl_obj = nullptr;
    if (dictionary_getdictionary(reinterpret_cast<t_dictionary *>(entry.a_w.w_obj), PATCHER_SYM("box"), &tmpl_obj) !=
            RUX_ERR_NONE || !tmpl_obj)
        return answer(rv, -1);
    auto *tmpl = reinterpret_cast<t_dictionary *>(tmpl_obj);
    // The sizes are read once, before the loop rewrites the template. A box not shown in
    // presentation has the template's "presentation_rect" deleted, and a later box would then find
    // no size there.
    double pw, ph, qw, qh;
    size_of(tmpl, "patching_rect", &pw, &ph);
    size_of(tmpl, "presentation_rect", &qw, &qh);
    long result = 0;
    for (long i = first; i < ac; ++i) {
        t_jbox *b = jpatcher_boxfromatom(x, av + i);
        if (!b) continue;
        // While the program is asked to quit no box is made: the old one stays rather than
        // giving way to nothing.
        if (jpatcher_readstopped()) return answer(rv, -1);
        // A cord still being drawn from the box is none of its cords to make again: it waits
        // on, from the box made in its place.
        std::vector<t_jpatchline *> waiting;
        // The unfinished cords are gathered first and released in a second loop, so the walk over
        // the box's cords is over before their ends change. Released ones are then absent from the
        // entries recorded next.
        for (t_jpatchline *c : jpatcher_cordsof(x, b))
            if (!c->box1 || !c->box2) waiting.push_back(c);
        for (t_jpatchline *c : waiting) jpatchline_letgoofbox(c);
        // From here to the delete, all that the new box inherits is read from the old one: id,
        // cords, rectangles, presentation state and neighbour. None of it can be fetched once the
        // box is freed.
        t_symbol *const id = b->id;
        std::vector<t_atom> cords = cord_entries_of(x, b);
        const t_rect old = b->patching_rect, oldp = b->presentation_rect;
        const bool shown = b->presentation != 0;
        void *following = nullptr;
        // The list runs back to front, so the next item is the box just in front of this one, or
        // null when this one is frontmost.
        linklist_next(x->boxes, b, &following);
        auto *next = static_cast<t_jbox *>(following);
        // The recorded cords name their ends by id, so the new box must carry the old id for them
        // to find it. The same template serves each round, which is why keys are deleted before
        // they are written.
        dictionary_deleteentry(tmpl, PATCHER_SYM("id"));
        dictionary_appendsym(tmpl, PATCHER_SYM("id"), b->id);
        // The scripting name is copied even when empty, while an empty annotation or hint leaves
        // the template's own in place.
        if (keep) {
            copy_key(tmpl, PATCHER_SYM("varname"), b, false);
            copy_key(tmpl, PATCHER_SYM("annotation"), b, true);
            copy_key(tmpl, PATCHER_SYM("hint"), b, true);
            for (const char *k : {"background", "hidden", "ignoreclick"}) copy_key(tmpl, gensym(k), b, false);
        }
        // The place is the old box's and the size the template's: an old box at 40 60 and a
        // template of 80 by 22 give 40 60 80 22. A template without a size passes the position
        // alone.
        if (pw > 0 || ph > 0) {
            set_rect_key(tmpl, "patching_rect", old.x, old.y, pw, ph, true);
        } else {
            dictionary_deleteentry(tmpl, PATCHER_SYM("patching_rect"));
            set_rect_key(tmpl, "patching_position", old.x, old.y, 0, 0, false);
        }
        if (shown) {
            // A template without a presentation width borrows its patching size, so 80 by 22 in
            // patching is used in presentation as well.
            const double w = qw > 0 ? qw : pw, h = qw > 0 ? qh : ph;
            if (w > 0 || h > 0) {
                set_rect_key(tmpl, "presentation_rect", oldp.x, oldp.y, w, h, true);
            } else {
                dictionary_deleteentry(tmpl, PATCHER_SYM("presentation_rect"));
                set_rect_key(tmpl, "presentation_position", oldp.x, oldp.y, 0, 0, false);
            }
            dictionary_deleteentry(tmpl, PATCHER_SYM("presentation"));
            dictionary_appendlong(tmpl, PATCHER_SYM("presentation"), 1);
        } else {
            dictionary_deleteentry(tmpl, PATCHER_SYM("presentation"));
            dictionary_deleteentry(tmpl, PATCHER_SYM("presentation_rect"));
        }
        // Both order keys are cleared, because the previous round may have left the other one. The
        // new box goes right behind the old neighbour, or to the front if there was none.
        dictionary_deleteentry(tmpl, PATCHER_SYM("orderbefore"));
        dictionary_deleteentry(tmpl, PATCHER_SYM("orderfront"));
        if (next)
            dictionary_appendsym(tmpl, PATCHER_SYM("orderbefore"), next->id);
        else
            dictionary_appendlong(tmpl, PATCHER_SYM("orderfront"), 1);
        // The old box goes before the new one is read, so that its id is free to be taken again.
        jpatcher_deleteobj(x, b);
        // The recorded cords replace whatever "lines" the dictionary held, and one read makes the
        // box and then its cords.
        dictionary_deleteentry(d, PATCHER_SYM("lines"));
        dictionary_appendatomarray(d, PATCHER_SYM("lines"),
                                   reinterpret_cast<t_object *>(atomarray_new(static_cast<long>(cords.size()), cords.data())));
        result = jpatcher_readcontents(x, d);
        // Taken out again so that the dictionary does not keep the cords of a box already dealt
        // with.
        dictionary_deleteentry(d, PATCHER_SYM("lines"));
        // Where the new box has no such outlet (inlet), the drawing ends with the cord.
        t_jbox *made = jpatcher_boxwithid(x, id);
        for (t_jpatchline *c : waiting)
            if (!jpatchline_takebox(c, made)) object_free(c);
    }
    return answer(rv, result);
}

}  // namespace

// ---- the temporary mark
void jpatcher_box_pushtemp(t_jpatcher *x) {
    // Each nested use gets the next bit: 1, then 2, then 4. The shift is done unsigned because
    // shifting a signed value into its top bit is not portable.
    x->temporarymark = x->temporarymark ? static_cast<int32_t>(static_cast<uint32_t>(x->temporarymark) << 1) : 1;
}
void jpatcher_box_poptemp(t_jpatcher *x) {
    // Undoes one push: 4, 2, 1, then 0 for no mark in use. Boxes keep the bit they had, which is
    // why a user of the mark clears it after pushing. The unsigned shift keeps a top bit from
    // being copied downwards.
    x->temporarymark = static_cast<int32_t>(static_cast<uint32_t>(x->temporarymark) >> 1);
}
void jpatcher_box_cleartemp(t_jpatcher *x) {
    // Outside a push the mark is 0, its complement keeps every bit, and the boxes stay as they
    // are.
    if (!x || !x->boxes) return;
    // Every box of the list, read in place: copying the list first would cost a block as large
    // as the patcher at every clearing.
    ListLock lock(x->boxes);
    long steps = 0;
    for (t_linklist_node *n = x->boxes->head; n; n = n->next, ++steps)
        static_cast<t_jbox *>(n->item)->marks &= ~x->temporarymark;
    // The nodes are followed directly rather than through a list call, so the steps are reported
    // to the list's own count here.
    linklist_count_walk(steps);
}
// Outside a push there is no mark, and the answer is false whatever bits a box carries.
bool jpatcher_box_istemp(t_jpatcher *x, t_jbox *b) { return x->temporarymark && (b->marks & x->temporarymark); }

void jpatcher_box_marktemp(t_atom *av, long ac, t_jpatcher *x) {
    if (!x) return;
    // Marking with a mark of 0 would set nothing without a word, so it is reported instead.
    if (!x->temporarymark) {
        error("jpatcher_box_marktemp: not inside jpatcher_box_pushtemp!");
        return;
    }
    for (long i = 0; i < ac && av; ++i)
        if (t_jbox *b = jpatcher_boxfromatom(x, av + i)) b->marks |= x->temporarymark;
}

void jpatcher_inlistorder(t_jpatcher *x, std::vector<t_jbox *> &boxes) {
    // Sorting by address brings repeats together for unique. Boxes that are not in this patcher's
    // list are dropped next, since they have no place to sort by.
    std::sort(boxes.begin(), boxes.end());
    boxes.erase(std::unique(boxes.begin(), boxes.end()), boxes.end());
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [x](t_jbox *b) { return !jpatcher_islisted(x, b); }),
                boxes.end());
    if (boxes.size() < 2) return;
    std::vector<std::pair<long, t_jbox *>> at;
    at.reserve(boxes.size());
    for (t_jbox *b : boxes) at.emplace_back(linklist_objptr2index(x->boxes, b), b);
    // Pairs sort by their first member, the place in the list. Boxes at places 7, 2 and 7 come out
    // as the ones at 2 and 7.
    std::sort(at.begin(), at.end());
    for (size_t i = 0; i < at.size(); ++i) boxes[i] = at[i].second;
}

std::vector<t_jbox *> jpatcher_namedboxes(t_jpatcher *x, long ac, t_atom *av) {
    std::vector<t_jbox *> named = boxes_named(x, ac, av);
    jpatcher_inlistorder(x, named);
    return named;
}

bool jpatcher_islisted(t_jpatcher *x, void *box) { return x && linklist_hasitem(x->boxes, box); }

long jpatcher_markcords(t_jpatcher *x, long ac, t_atom *av) {
    long n = 0;
    for (long i = 0; i < ac && av; ++i) {
        // A cord is named by the object or by a reference dictionary. Symbols are skipped, since
        // they are ids of boxes. The result counts atoms, so a cord named twice counts twice.
        t_object *o = av[i].a_type == A_OBJ ? jpatcher_resolveboxref(x, av[i].a_w.w_obj) : nullptr;
        if (is_class(o, "jpatchline")) {
            reinterpret_cast<t_jpatchline *>(o)->selectionmark = 1;
            ++n;
        }
    }
    return n;
}

long jpatcher_clearcordmarks(t_jpatcher *x) {
    long n = 0;
    for (t_jpatchline *c : cords_of(x)) {
        // Counted before the mark is cleared, so the result is the number of cords that were
        // marked.
        if (c->selectionmark) ++n;
        c->selectionmark = 0;
    }
    return n;
}

// ---- box atoms and references
t_jbox *jpatcher_boxfromatom(t_jpatcher *x, const t_atom *a) {
    if (!x || !a) return nullptr;
    // A symbol is a box id. An object can be the box, the object it holds or a reference
    // dictionary to either. Atoms of other types name no box.
    if (a->a_type == A_SYM) return jpatcher_boxwithid(x, a->a_w.w_sym);
    if (a->a_type == A_OBJ) {
        t_object *o = jpatcher_resolveboxref(x, a->a_w.w_obj);
        if (!o || is_class(o, "jpatchline")) return nullptr;
        if (t_jbox *b = jbox_ofobject(o)) return b;
        // Any other object is taken as a box only when it is one of this patcher's: an object
        // in no box (or a box of another patcher) is not read as a box record.
        return jpatcher_islisted(x, o) ? reinterpret_cast<t_jbox *>(o) : nullptr;
    }
    return nullptr;
}

t_object *jpatcher_resolveboxref(t_jpatcher *x, t_object *o) {
    // Objects that are no dictionary come back unchanged, so callers can pass either kind without
    // asking first. A dictionary with no known type gives null.
    if (!o || !is_class(o, "dictionary")) return o;
    auto *d = reinterpret_cast<t_dictionary *>(o);
    t_symbol *type = nullptr;
    dictionary_getsym(d, PATCHER_SYM("type"), &type);
    if (type == PATCHER_SYM("jbox")) {
        t_symbol *id = nullptr;
        dictionary_getsym(d, PATCHER_SYM("id"), &id);
        t_jbox *b = id ? jpatcher_boxwithid(x, id) : nullptr;
        t_atom_long first = 0;
        dictionary_getlong(d, PATCHER_SYM("isfirstin"), &first);
        // The reference was made from the object inside the box, so that object is answered and
        // not the box. If the box holds none now, the box itself is the answer.
        if (b && first && b->object) return b->object;
        return reinterpret_cast<t_object *>(b);
    }
    if (type == PATCHER_SYM("jpatchline")) {
        t_symbol *id1 = nullptr, *id2 = nullptr;
        t_atom_long outlet = 0, inlet = 0;
        dictionary_getsym(d, PATCHER_SYM("box1"), &id1);
        dictionary_getsym(d, PATCHER_SYM("box2"), &id2);
        dictionary_getlong(d, PATCHER_SYM("outletnum"), &outlet);
        dictionary_getlong(d, PATCHER_SYM("inletnum"), &inlet);
        t_jbox *b1 = id1 ? jpatcher_boxwithid(x, id1) : nullptr;
        t_jbox *b2 = id2 ? jpatcher_boxwithid(x, id2) : nullptr;
        // A cord has no id in its reference and is found by its two boxes, outlet and inlet. If
        // either box is gone there is nothing to search for.
        if (!b1 || !b2) return nullptr;
        return reinterpret_cast<t_object *>(jpatcher_findline(x, b1, outlet, b2, inlet));
    }
    return nullptr;
}

// The reference holds ids and numbers instead of pointers, so it still resolves after a box was
// freed and made again under the same id. The caller gets a new dictionary, or null when the
// object cannot be referred to.
t_dictionary *jpatcher_makeboxref(t_object *o) {
    if (!o) return nullptr;
    if (is_class(o, "jpatchline")) {
        auto *c = reinterpret_cast<t_jpatchline *>(o);
        // A cord still being drawn lacks an end and could not be found again by its ends.
        if (!c->box1 || !c->box2) return nullptr;
        t_dictionary *d = new_dictionary();
        dictionary_appendsym(d, PATCHER_SYM("type"), PATCHER_SYM("jpatchline"));
        dictionary_appendsym(d, PATCHER_SYM("box1"), c->box1->id);
        dictionary_appendlong(d, PATCHER_SYM("outletnum"), c->outletnum);
        dictionary_appendsym(d, PATCHER_SYM("box2"), c->box2->id);
        dictionary_appendlong(d, PATCHER_SYM("inletnum"), c->inletnum);
        return d;
    }
    t_symbol *id = nullptr;
    long first = 0;
    // An object with an "id" attribute is referred to by that id. Failing that, the box around it
    // gives the id, and "isfirstin" records that its content was meant, which
    // jpatcher_resolveboxref reads back.
    if (object_attr_get(o, PATCHER_SYM("id"))) {
        id = object_attr_getsym(o, PATCHER_SYM("id"));
    } else if (t_jbox *b = jbox_ofobject(o)) {
        id = b->id;
        first = 1;
    }
    if (!id) return nullptr;
    t_dictionary *d = new_dictionary();
    dictionary_appendsym(d, PATCHER_SYM("type"), PATCHER_SYM("jbox"));
    dictionary_appendsym(d, PATCHER_SYM("id"), id);
    if (first) dictionary_appendlong(d, PATCHER_SYM("isfirstin"), 1);
    return d;
}

// ---- deleting, cords and snapping
void jpatcher_deleteobj(t_jpatcher *x, t_jbox *b) {
    if (!x || !b) return;
    // The box leaves the created boxes before it is freed, or that list would hold a pointer to
    // freed memory.
    if (x->createdboxes) linklist_chuckobject(x->createdboxes, b);
    object_free(b);
}

long jpatcher_getlinesbetween(long *count, t_atom **out, t_jpatcher *x, long ac, t_atom *av) {
    return cords_among(count, out, x, ac, av, true);
}

long jpatcher_getlinestouching(long *count, t_atom **out, t_jpatcher *x, long ac, t_atom *av) {
    return cords_among(count, out, x, ac, av, false);
}

long jpatcher_getcreatedboxes(t_jpatcher *x, long *count, t_atom **out) {
    if (!count || !out) return -1;
    *count = 0;
    *out = nullptr;
    // Unlike the cord queries, an empty collection answers -1 here, the same as no collection at
    // all. The array is the caller's, as it is there.
    if (!x || !x->createdboxes || linklist_getsize(x->createdboxes) == 0) return -1;
    const long n = linklist_getsize(x->createdboxes);
    *out = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(n) * sizeof(t_atom)));
    if (!*out) return -1;
    for (long i = 0; i < n; ++i) atom_setobj(*out + i, linklist_getindex(x->createdboxes, i));
    *count = n;
    return 0;
}

void jpatcher_startcollecting(t_jpatcher *x) {
    // A collection already running goes on with the boxes it has.
    if (x && !x->createdboxes) x->createdboxes = linklist_new();
}

void jpatcher_stopcollecting(t_jpatcher *x) {
    if (!x || !x->createdboxes) return;
    // The list goes but its items are not freed, because the boxes belong to the patcher.
    linklist_chuck(x->createdboxes);
    x->createdboxes = nullptr;
}

// Rounds to the nearest multiple of the grid, halves away from 0.
void jpatcher_snappoint(double *y, t_jpatcher *x, double *px) {
    if (!x) return;
    auto snap = [](double *v, double g) {
        // A missing coordinate or a grid of 0 or less leaves the value as it is, so one axis can
        // be snapped alone.
        if (!v || g <= 0) return;
        // Half a grid step is added away from 0, then the remainder is cut off. On a grid of 15,
        // 22 becomes 29.5 and snaps to 15, 23 becomes 30.5 and snaps to 30, and -22.5 becomes -30
        // and stays there.
        const double w = *v > 0 ? *v + 0.5 * g : *v - 0.5 * g;
        *v = w - std::fmod(w, g);
    };
    // The vertical coordinate comes first in the parameters and the horizontal one last, so px
    // goes with the grid's width and y with its height.
    snap(px, x->gridsize[0]);
    snap(y, x->gridsize[1]);
}

void jpatcher_addboxmethods(t_class *c) {
    // The A_GIMMEBACK handlers take the whole atom list and answer through rv. The two A_CANT ones
    // take and return plain pointers, so they are for calls from code and not for typed messages.
    class_addmethod(c, as_method(m_remove), "remove", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_deleteobj), "deleteobj", A_CANT, 0);
    class_addmethod(c, as_method(m_moveboxes), "moveboxes", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_sizeboxes), "sizeboxes", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_bringtofront), "bringtofront", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_bringforward), "bringforward", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_sendtoback), "sendtoback", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_sendbackward), "sendbackward", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_includebg), "includebg", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_excludebg), "excludebg", A_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_getboxbyid), "getboxbyid", A_CANT, 0);
    class_addmethod(c, as_method(m_replace), "replace", A_GIMMEBACK, 0);
}

}  // namespace rux
