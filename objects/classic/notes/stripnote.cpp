// "stripnote": passes note-ons (velocity, then pitch) and drops note-offs.
#include "rux_inlet.h"
#include "rux_outlet.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/notes/notefilters.h"

namespace rux {

namespace {

// Drops a pitch whenever the last velocity received was zero and otherwise sends the pair on. The
// right inlet only stores a velocity; the pitch in the left inlet decides and triggers output, so
// velocity has to arrive first.
struct t_stripnote {
    t_object ob;
    int32_t velocity;
    t_outlet *velocityout;
};

t_classhandle g_stripnote = nullptr;

void *stripnote_int(t_stripnote *x, long n) {
    // The velocity is kept after use, so each pitch that follows is judged by it until a new one
    // arrives.
    if (x->velocity == 0) return nullptr;
    // Velocity leaves before pitch, the order this object itself expects, so two of them can be
    // chained.
    outlet_int(x->velocityout, x->velocity);
    outlet_int(x->ob.outlets, static_cast<t_atom_long>(n));
    return nullptr;
}

void *stripnote_float(t_stripnote *x, double f) { return stripnote_int(x, float_to_long(f)); }

void *stripnote_in1(t_stripnote *x, long n) {
    x->velocity = static_cast<int32_t>(n);
    return nullptr;
}

void *stripnote_assist(t_stripnote *, void *, long kind, long index, char *dst) {
    static const char *const inlets[] = {" Pitch (from notein Left Outlet)", " Velocity (from notein Velocity Outlet)",
                                         nullptr};
    static const char *const outlets[] = {" Pitch", " Velocity if Note-on Message", nullptr};
    classic_assist(dst, "%s", classic_pick(kind == 1 ? inlets : outlets, index));
    return nullptr;
}

void define() {
    classic_defineclass("stripnote", nullptr, sizeof(t_stripnote));
    classic_addmess(stripnote_int, "int", "\x01");
    classic_addmess(stripnote_float, "float", "\x02");
    classic_addmess(stripnote_in1, "in1", "\x01");
    classic_addmess(stripnote_assist, "assist", "\x09");
    classic_addmess(stdinletinfo, "inletinfo", "\x09");
}

}  // namespace

void *stripnote_new() {
    auto *x = static_cast<t_stripnote *>(classic_newobject(&g_stripnote, define));
    if (!x) return nullptr;
    // Pitches are dropped until a non-zero velocity has arrived.
    x->velocity = 0;
    // Outlets are made from right to left: the velocity outlet needs its own pointer, while the
    // pitch outlet, made last, is reached as ob.outlets.
    x->velocityout = outlet_new(x, "int");
    outlet_new(x, "int");
    intin(x, 1);
    return x;
}

}  // namespace rux
