// "bag": an unordered collection of ints, newest first; the right inlet chooses whether ints
// are added or removed.
#include <algorithm>
#include <deque>
#include <vector>

#include "rux_inlet.h"
#include "rux_mess.h"
#include "rux_outlet.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/numbers/storage.h"

namespace rux {

namespace {

// Collects ints in a deque and adds or removes each incoming one according to the flag last set
// through the right inlet. bang sends the contents and keeps them, cut takes out the oldest item,
// and send delivers the contents or their number to a named object. Dumps run over a copy, since
// receivers may call back into the bag. The deque belongs to the object, from bag_new to bag_free.
struct t_bag {
    t_object ob;
    t_atom_long add;
    std::deque<t_atom_long> *items;  // the newest first
    int16_t duplicates;
};

t_classhandle g_bag = nullptr;

void *bag_int(t_bag *x, long v) {
    auto n = static_cast<t_atom_long>(v);
    std::deque<t_atom_long> &items = *x->items;
    // The search starts at the front, so among equal items it finds the newest.
    auto found = std::find(items.begin(), items.end(), n);
    if (x->add) {
        // Without duplicates, a number already present is left where it is and does not move to
        // the front.
        if (x->duplicates || found == items.end()) items.push_front(n);
    } else if (found != items.end()) {
        // One match is removed per message: from 5, 7, 5, an incoming 5 leaves 7, 5. A number that
        // is not there changes nothing.
        items.erase(found);
    }
    return nullptr;
}

void *bag_float(t_bag *x, double f) { return bag_int(x, float_to_long(f)); }

void *bag_in1(t_bag *x, long n) {
    x->add = static_cast<t_atom_long>(n);
    return nullptr;
}

void *bag_clear(t_bag *x) {
    x->items->clear();
    return nullptr;
}

// The items are copied before they go out: what they reach may change the bag.
void *bag_bang(t_bag *x) {
    std::vector<t_atom_long> items(x->items->begin(), x->items->end());
    // The dump ends early at the first send for which outlet_int returns zero.
    for (t_atom_long n : items)
        if (!outlet_int(x->ob.outlets, n)) break;
    return nullptr;
}

// Takes from the back, where the oldest item is: after adding 1, 2, 3 the deque reads 3, 2, 1 and
// cut sends 1.
void *bag_cut(t_bag *x) {
    if (x->items->empty()) return nullptr;
    t_atom_long n = x->items->back();
    // The item is removed before it is sent, so a receiver that calls back finds the bag already
    // shortened.
    x->items->pop_back();
    outlet_int(x->ob.outlets, n);
    return nullptr;
}

void *bag_length(t_bag *x) {
    outlet_int(x->ob.outlets, static_cast<t_atom_long>(x->items->size()));
    return nullptr;
}

void *bag_send(t_bag *x, t_symbol *, long ac, t_atom *av) {
    t_object *thing = nullptr;
    if (!classic_sendtarget(ac, av, &thing) || !thing) return nullptr;
    // The target's int method is looked up once and then called directly for each item, without
    // using the outlet.
    t_method m = getfn(thing, gensym("int"));
    // With length as the second atom, the target gets a single int, the number of items, instead
    // of the items.
    if (ac >= 2 && av[1].a_type == A_SYM && av[1].a_w.w_sym == gensym("length")) {
        m(thing, static_cast<long>(x->items->size()));
        return nullptr;
    }
    std::vector<t_atom_long> items(x->items->begin(), x->items->end());
    for (t_atom_long n : items) m(thing, static_cast<long>(n));
    return nullptr;
}

void *bag_assist(t_bag *, void *, long kind, long index, char *dst) {
    static const char *const inlets[] = {" list Adds Items, bang Dumps Items", " Item Value in List", nullptr};
    classic_assist(dst, "%s", kind == 1 ? classic_pick(inlets, index) : " Output for Items When bang is Received");
    return nullptr;
}

void *bag_free(t_bag *x) {
    delete x->items;
    x->items = nullptr;
    return nullptr;
}

void define() {
    classic_defineclass("bag", reinterpret_cast<t_method>(bag_free), sizeof(t_bag));
    classic_addmess(bag_int, "int", "\x01");
    classic_addmess(bag_float, "float", "\x02");
    classic_addmess(bag_in1, "in1", "\x01");
    classic_addmess(bag_clear, "clear");
    classic_addmess(bag_bang, "bang");
    classic_addmess(bag_cut, "cut");
    classic_addmess(bag_length, "length");
    classic_addmess(bag_send, "send", "\x08");
    classic_addmess(bag_assist, "assist", "\x09");
    classic_addmess(stdinletinfo, "inletinfo", "\x09");
}

}  // namespace

void *bag_new(t_symbol *dups) {
    auto *x = static_cast<t_bag *>(classic_newobject(&g_bag, define));
    if (!x) return nullptr;
    // Only the struct's size is given to the class, so the deque is created separately.
    x->items = new std::deque<t_atom_long>;
    // The flag starts at zero, so ints are removed, not added, until the right inlet receives a
    // non-zero number.
    x->add = 0;
    // Any non-empty symbol turns duplicates on, whatever its text.
    x->duplicates = dups && dups->name[0] ? 1 : 0;
    outlet_new(x, "int");
    intin(x, 1);
    return x;
}

}  // namespace rux
