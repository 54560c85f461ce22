// "sustain": while the sustain switch (right inlet) is on, note-offs are held back; turning it
// off releases them, the most recently held first.
#include <vector>

#include "rux_inlet.h"
#include "rux_outlet.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/notes/notefilters.h"

namespace rux {

namespace {

// Passes notes through, except that note-offs arriving while the switch is on are stored as
// pitches. Velocity and switch are only remembered when they arrive, and the pitch in the left
// inlet makes sustain_int send or hold. Setting the switch to zero empties the store through the
// outlets, and clear empties it silently. The vector belongs to the object, from sustain_new to
// sustain_free.
struct t_sustain {
    t_object ob;
    int32_t velocity;
    int32_t sustaining;
    t_outlet *velocityout;
    std::vector<t_atom_long> *held;  // the most recently held last
};

t_classhandle g_sustain = nullptr;

void *sustain_int(t_sustain *x, long n) {
    // Note-ons pass whatever the switch says; only velocity 0 with the switch on leads to the
    // store.
    if (x->velocity != 0 || x->sustaining == 0) {
        outlet_int(x->velocityout, x->velocity);
        outlet_int(x->ob.outlets, static_cast<t_atom_long>(n));
    } else {
        // Pitches are not checked for repeats, so one held twice is released twice.
        x->held->push_back(static_cast<t_atom_long>(n));
    }
    return nullptr;
}

void *sustain_float(t_sustain *x, double f) { return sustain_int(x, float_to_long(f)); }

void *sustain_in1(t_sustain *x, long n) {
    x->velocity = static_cast<int32_t>(n);
    return nullptr;
}

void *sustain_in2(t_sustain *x, long n) {
    x->sustaining = static_cast<int32_t>(n);
    // The switch is stored before the release starts, so a note-off coming back in during the loop
    // passes straight through instead of being held again.
    if (n != 0) return nullptr;
    // Taken aside first: a released note may come back into this object.
    std::vector<t_atom_long> release;
    release.swap(*x->held);
    // Pitches held as 60, 64, 67 go out as 67, 64, 60.
    for (auto it = release.rbegin(); it != release.rend(); ++it) {
        // Zero is sent explicitly, because the stored velocity may by now belong to a later
        // note-on.
        outlet_int(x->velocityout, 0);
        outlet_int(x->ob.outlets, *it);
    }
    return nullptr;
}

// Forgets the held pitches without sending their note-offs; the switch keeps its state.
void *sustain_clear(t_sustain *x) {
    x->held->clear();
    return nullptr;
}

void *sustain_assist(t_sustain *, void *, long kind, long index, char *dst) {
    static const char *const inlets[] = {" Pitch", " Velocity", " Sustain On = 1, Off = 0", nullptr};
    static const char *const outlets[] = {" Pitch", " Velocity", nullptr};
    classic_assist(dst, "%s", classic_pick(kind == 1 ? inlets : outlets, index));
    return nullptr;
}

void *sustain_free(t_sustain *x) {
    delete x->held;
    x->held = nullptr;
    return nullptr;
}

void define() {
    classic_defineclass("sustain", reinterpret_cast<t_method>(sustain_free), sizeof(t_sustain));
    classic_addmess(sustain_int, "int", "\x01");
    classic_addmess(sustain_float, "float", "\x02");
    classic_addmess(sustain_in1, "in1", "\x01");
    classic_addmess(sustain_in2, "in2", "\x01");
    classic_addmess(sustain_clear, "clear");
    classic_addmess(sustain_assist, "assist", "\x09");
    classic_addmess(stdinletinfo, "inletinfo", "\x09");
}

}  // namespace

void *sustain_new(long velocity, long sustaining) {
    auto *x = static_cast<t_sustain *>(classic_newobject(&g_sustain, define));
    if (!x) return nullptr;
    // The class is defined by its size alone, so the vector is created here by hand and deleted in
    // sustain_free.
    x->held = new std::vector<t_atom_long>;
    x->velocity = static_cast<int32_t>(velocity);
    x->sustaining = static_cast<int32_t>(sustaining);
    x->velocityout = outlet_new(x, "int");
    outlet_new(x, "int");
    // Inlets are also made from right to left, in2 and then in1.
    intin(x, 2);
    intin(x, 1);
    return x;
}

}  // namespace rux
