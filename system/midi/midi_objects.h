// What the MIDI objects share: the listener lists that the input parser feeds, the registry of
// objects that hold a port, and the constructor argument reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rux_object.h"
#include "rux_sysmidi.h"

namespace rux {

// ---- listener lists ----
enum MidiListKind {
    kListMidiin,
    kListSysexin,
    kListRtin,
    kListNotein,
    kListCtlin,
    kListPolyin,
    kListBendin,
    kListTouchin,
    kListPgmin,
    kListCount
};

// The link that every input object carries. The serial tells a live listener from another
// object made later at the same address.
struct MidiLink {
    t_object *next = nullptr;
    uint64_t serial = 0;
};

// Puts the object at the head of its list (under the global lock); `link` lies inside it.
void midi_listen(MidiListKind kind, t_object *x, MidiLink *link);
// Takes the object out of its list (under the global lock).
void midi_unlisten(MidiListKind kind, t_object *x, MidiLink *link);
bool midi_haslisteners(MidiListKind kind);
// The method of that name of the list's first object, or null for an empty list.
t_method midi_listenermethod(MidiListKind kind, t_symbol *sel);
// Calls fn(object) for every object of the list, newest first, as the list was when the call
// began; objects freed meanwhile are skipped.
template <typename F>
void midi_eachlistener(MidiListKind kind, F fn);

// ---- objects that hold a port ----
// Every object that answers "inportdeleted" or "outportdeleted", whether or not it is in a
// patcher, so that a deleted port record is never kept.
void midi_portobject_add(t_object *x);
void midi_portobject_remove(t_object *x);
void midi_objects_portdeleted(t_symbol *sel, t_sysmidi_port *port);

// ---- constructor arguments ----
struct MidiArgs {
    short id = 0;       // port id
    long n1 = 0;        // first number
    long n2 = 0;        // second number
    long count = 0;     // arguments after the port
    short abbrev = 0;
    bool found = false; // the port was named and found
};
// Reads a MIDI object's arguments: an optional port name (or placeholder) and up to two numbers;
// false after "<class>: bad argument". Opens the driver ports on first use, since a named port is
// looked up among them.
bool midiobj_parseargs(const char *classname, short isinput, long ac, const t_atom *av, MidiArgs *out);

// ---- port binding shared by the port classes ----
// The port that replaces a deleted one: the port of the list with the abbreviation (when not
// 0), else the first port of the list, else none.
t_sysmidi_port *midi_rebind(short isinput, short abbrev);
// Sends the first count of three bytes through the port's driver.
void midi_send(t_sysmidi_port *port, long count, long b1, long b2, long b3);
// A float truncated toward zero, as an int message would carry it.
long midi_truncate(double f);
// Copies the text into an assistance buffer.
void midi_assist(char *dst, const char *text);

// Register the constructors of the MIDI classes with the object maker.
void midi_objects_setup();
void midi_chanin_register();
void midi_chanout_register();
void midi_bytes_register();
void midi_format_register();

// ---- implementation of the template ----
struct MidiListenerRef {
    t_object *object;
    uint64_t serial;
};
std::vector<MidiListenerRef> &midi_snapshot(MidiListKind kind, std::vector<MidiListenerRef> &out);
bool midi_stilllistening(MidiListKind kind, const MidiListenerRef &ref);

template <typename F>
void midi_eachlistener(MidiListKind kind, F fn) {
    std::vector<MidiListenerRef> refs;
    midi_snapshot(kind, refs);
    for (const MidiListenerRef &r : refs)
        if (midi_stilllistening(kind, r)) fn(r.object);
}

}  // namespace rux
