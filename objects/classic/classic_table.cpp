// The classic object table, in the order of the object maker's method list. Constructors made
// elsewhere (the MIDI objects, setclock, touchout) are registered first and taken from the
// maker's staging at their places.
#include "objects/classic/classic_table.h"

#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "app/objmaker.h"
#include "objects/classic/classic.h"
#include "objects/classic/classic_least.h"
#include "objects/classic/patchers/keys.h"
#include "objects/classic/lists/lists.h"
#include "objects/classic/messages/messages.h"
#include "objects/classic/named/named.h"
#include "objects/classic/notes/notefilters.h"
#include "objects/classic/patchers/opened.h"
#include "objects/classic/numbers/operators.h"
#include "objects/classic/patchers/patcher_events.h"
#include "objects/preset/preset_initclasses.h"
#include "objects/classic/routing/routing.h"
#include "objects/classic/seq/seq_classes.h"
#include "objects/classic/numbers/storage.h"
#include "objects/expr/expr_box.h"
#include "objects/touchout.h"
#include "patcher/boxes/comlet.h"
#include "system/midi/midi_objects.h"
#include "system/scheduling/setclock.h"

namespace rux {

namespace {

// Receives whatever name the box was given and hands it on with its atoms, so the result is
// whatever loading by name yields, null included.
void *maker_anything(t_symbol *s, long ac, t_atom *av) { return classic_loadbyname(s, ac, av); }

// "list": a box whose text begins with a number makes a pack of those numbers.
void *maker_list(t_symbol *, long ac, t_atom *av) { return pack_new(gensym("pack"), ac, av); }

// Casts a constructor of whatever signature to the one pointer type the table holds. The cast
// drops the parameter list, so the codes beside each constructor have to agree with it: pack_new
// takes a symbol, a count and atoms and has "\x08", while bangbang_new takes one long and has
// "\x05". The compiler cannot notice a mismatch.
template <typename F>
t_method m(F f) {
    return reinterpret_cast<t_method>(f);
}

// One row of the table. A row whose constructor is null has null codes as well, and both are then
// taken from the staged entry of the same name.
struct Entry {
    const char *name;
    t_method fun;  // null: the constructor registered elsewhere under that name
    const char *types;
};

// Shared by rows whose object cannot be made; the symbol passed to the constructor lets the error
// name the right one.
const t_method kLeast = m(classic_unavailable);

}  // namespace

// The three registrations have to come before the loop, because the rows with a null constructor
// are looked up among what they staged. The class being defined must already be open, since
// classic_addmess adds to whichever class the current context holds.
void classic_objects_setup() {
    midi_objects_setup();
    touchout_register();
    setclock_register();

    // An alias is a full row of its own that repeats the constructor and codes of the main name,
    // so a change to one must be made to the other. Where names share a constructor, it can tell
    // them apart by the symbol it receives, as swap_new does for "fswap". The operator rows differ
    // only in the number given to operator_constructor, so that number must stay with its name
    // when rows are moved or added.
    const Entry table[] = {
        {"anything", m(maker_anything), "\x08"},
        {"vpatcher", kLeast, "\x08"},
        {"vpreset", m(vpreset_new), "\x08"},
        {"picture", m(picture_new), "\x08"},
        {"comlet", m(comlet_new), "\x08"},
        {"loadbang", m(loadbang_new), ""},
        {"closebang", m(closebang_new), ""},
        {"freebang", m(freebang_new), ""},
        {"active", m(active_new), ""},
        {"print", m(print_new), "\x08"},
        {"i", m(int_new), "\x05"},
        {"int", m(int_new), "\x05"},
        {"f", m(float_new), "\x06"},
        {"float", m(float_new), "\x06"},
        {"pack", m(pack_new), "\x08"},
        {"unpack", m(unpack_new), "\x08"},
        {"swap", m(swap_new), "\x08"},
        {"fswap", m(swap_new), "\x08"},
        {"trigger", m(trigger_new), "\x08"},
        {"t", m(trigger_new), "\x08"},
        {"list", m(maker_list), "\x08"},
        {"change", m(change_new), "\x08"},
        {"+", operator_constructor(0), "\x08"},
        {"-", operator_constructor(1), "\x08"},
        {"*", operator_constructor(2), "\x08"},
        {"/", operator_constructor(3), "\x08"},
        {">", operator_constructor(4), "\x08"},
        {">=", operator_constructor(5), "\x08"},
        {"<", operator_constructor(6), "\x08"},
        {"<=", operator_constructor(7), "\x08"},
        {"==", operator_constructor(8), "\x08"},
        {"!=", operator_constructor(9), "\x08"},
        {"&", operator_constructor(10), "\x08"},
        {"|", operator_constructor(11), "\x08"},
        {"&&", operator_constructor(12), "\x08"},
        {"||", operator_constructor(13), "\x08"},
        {"%", operator_constructor(14), "\x08"},
        {"<<", operator_constructor(15), "\x08"},
        {">>", operator_constructor(16), "\x08"},
        {"gate", m(gate_new), "\x05\x05"},
        {"random", m(random_new), "\x05\x05"},
        {"switch", m(switch_new), "\x05\x05"},
        {"send", m(send_new), "\x03"},
        {"s", m(send_new), "\x03"},
        {"receive", m(receive_new), "\x07"},
        {"r", m(receive_new), "\x07"},
        {"value", m(value_new), "\x08"},
        {"v", m(value_new), "\x08"},
        {"abs", m(abs_new), "\x08"},
        {"bangbang", m(bangbang_new), "\x05"},
        {"b", m(bangbang_new), "\x05"},
        {"select", m(select_new), "\x08"},
        {"sel", m(select_new), "\x08"},
        {"expr", m(expr_box_new), "\x08"},
        {"pgmin", nullptr, nullptr},
        {"pgmout", nullptr, nullptr},
        {"bendin", nullptr, nullptr},
        {"bendout", nullptr, nullptr},
        {"touchin", nullptr, nullptr},
        {"touchout", nullptr, nullptr},
        {"ctlin", nullptr, nullptr},
        {"ctlout", nullptr, nullptr},
        {"notein", nullptr, nullptr},
        {"noteout", nullptr, nullptr},
        {"midiout", nullptr, nullptr},
        {"midiin", nullptr, nullptr},
        {"sysexin", nullptr, nullptr},
        {"rtin", nullptr, nullptr},
        {"tcin", nullptr, nullptr},
        {"polyin", nullptr, nullptr},
        {"polyout", nullptr, nullptr},
        {"vtable", m(vtable_new), "\x08"},
        {"key", m(key_new), ""},
        {"keyup", m(keyup_new), ""},
        {"midiformat", nullptr, nullptr},
        {"midiparse", nullptr, nullptr},
        {"accum", m(accum_new), "\x08"},
        {"seq", m(seq_new), "\x08"},
        {"follow", m(follow_new), "\x08"},
        {"stripnote", m(stripnote_new), ""},
        {"sustain", m(sustain_new), "\x05\x05"},
        {"bag", m(bag_new), "\x07"},
        {"setclock", nullptr, nullptr},
        {"if", m(if_new), "\x08"},
        {"opened", m(opened_new), "\x07\x07"},
        {"grab", m(grab_new), "\x05\x07"},
        {"pcontrol", m(pcontrol_new), "\x08"},
        {"thispatcher", m(thispatcher_new), "\x08"},
        {"messfilt", m(messfilt_new), "\x08"},
        {"route", m(route_new), "\x08"},
        {"error", m(error_new), "\x05"},
        {"pvar", m(pvar_new), "\x08"},
    };
    // Entries are added one by one in row order, so moving a row moves its method in the maker's
    // list too.
    for (const Entry &e : table) {
        t_method fun = e.fun;
        const char *types = e.types;
        // A null constructor marks a row that only reserves a place: the name is looked up in the
        // staging, and the pointer and codes found there are used here. That keeps the position of
        // such names under the control of this table and not of the order in which they were
        // registered.
        if (!fun) {
            const t_messlist *staged = objmaker_staged(gensym(e.name));
            // A name that nobody staged is left out, and the rows after it are still added.
            if (!staged) continue;
            fun = staged->fun;
            types = staged->types;
        }
        classic_addmess(fun, e.name, types);
    }
}

}  // namespace rux
