// The channel output objects' machinery: a value becomes a channel message with a base status,
// a stored data byte and a channel, sent through the port's driver. "noteout", "ctlout",
// "polyout", "pgmout", "bendout" and the aftertouch object "touchout" are made with it.
#pragma once

#include <cstdint>

#include "rux_oldclass.h"
#include "rux_sysmidi.h"
#include "system/midi/midi_objects.h"

namespace rux {

struct t_midichanout {
    t_object ob;
    int16_t status;      // base status + channel - 1
    int16_t stored;      // velocity, controller number or key
    t_sysmidi_port *port;
    int16_t portnamed;
    int16_t channel;     // 1 to 16 x output ports
    int8_t enabled;
    uint8_t base;        // 0x90 note, 0xA0 key pressure, 0xB0 control, 0xC0 program, 0xD0 pressure, 0xE0 bend
    uint8_t length;      // 3, or 2 for program and channel pressure
    uint8_t valuelast;   // the value is the second data byte, the stored byte the first
    int8_t abbrev;
    const struct MidiOutClass *desc;
};

struct MidiOutClass {
    const char *name;
    uint8_t base;
    uint8_t length;
    uint8_t valuelast;
    bool secondinlet;     // a second-byte inlet "in1" before the channel inlet
    const char *inlets[3];
};

// Defines the class in the open definition context.
void midi_chanout_defineclass(const MidiOutClass &desc);
// Makes an object of the class (defined on first use through `define`) from the constructor
// arguments; null after a bad argument.
void *midi_chanout_new(const MidiOutClass &desc, t_classhandle *handle, t_method define, long ac, t_atom *av);
// Initialises an object for its port, channel and status from its arguments: the message shape
// of its class, the data byte the arguments store ("ctlout" and "polyout") and the channel.
void midiobj_initinput(t_midichanout *x, const MidiArgs &args, const MidiOutClass &desc);
// Sets the channel, the status and, for an object without a named port, the port.
void midi_chanout_setchannel(t_midichanout *x, long c);
// Sends a value.
void midi_chanout_int(t_midichanout *x, long v);

}  // namespace rux
