// "touchout": channel pressure out, a two-byte message with base status 0xD0 and one channel
// inlet.
#include "objects/touchout.h"

#include "rux_symbol.h"
#include "app/objmaker.h"
#include "system/midi/midi_chanout.h"

namespace rux {

namespace {

const MidiOutClass kTouchout{"touchout", 0xD0, 2, 0, false, {" After Touch", " MIDI Channel", nullptr}};
t_classhandle g_handle = nullptr;

void define(void *) { midi_chanout_defineclass(kTouchout); }

void *touchout_new(t_symbol *, long ac, t_atom *av) {
    return midi_chanout_new(kTouchout, &g_handle, reinterpret_cast<t_method>(define), ac, av);
}

}  // namespace

void touchout_register() {
    objmaker_addconstructor(gensym("touchout"), reinterpret_cast<t_method>(touchout_new), "\x08");
}

}  // namespace rux
