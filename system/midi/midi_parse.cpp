// The MIDI input parser: one packet from the ring at a time, to the objects that listen for
// its kind of message. A port's running status and system-exclusive state carry over from one
// packet to the next.
#include <cstring>

#include "rux_classic.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "midi_objects.h"
#include "system/scheduling/sched.h"
#include "sysmidi.h"

namespace rux {

namespace {

using BytesFn = void *(*)(t_object *, t_sysmidi_port *, unsigned char *, long);
using OneFn = void *(*)(t_object *, t_sysmidi_port *, long, long);
using TwoFn = void *(*)(t_object *, t_sysmidi_port *, long, long, long);

// The first listener's method is used for the whole list, so all objects in one list must
// implement input1 with the same function. An empty list gives null, and the callers below then do
// nothing.
t_method listener_method(MidiListKind kind) { return midi_listenermethod(kind, gensym("input1")); }

void call_bytes(MidiListKind kind, t_sysmidi_port *port, unsigned char *data, long length) {
    auto fn = reinterpret_cast<BytesFn>(listener_method(kind));
    if (fn) midi_eachlistener(kind, [&](t_object *x) { fn(x, port, data, length); });
}

void call_one(MidiListKind kind, t_sysmidi_port *port, long v, long channel) {
    auto fn = reinterpret_cast<OneFn>(listener_method(kind));
    if (fn) midi_eachlistener(kind, [&](t_object *x) { fn(x, port, v, channel); });
}

void call_two(MidiListKind kind, t_sysmidi_port *port, long a, long b, long channel) {
    auto fn = reinterpret_cast<TwoFn>(listener_method(kind));
    if (fn) midi_eachlistener(kind, [&](t_object *x) { fn(x, port, a, b, channel); });
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" void sysmidi_parsepacket(double stamp, long length, unsigned char *data, t_sysmidi_port *port) {
    if (!port) return;
    port->p_data = data;
    port->p_length = static_cast<int32_t>(length);
    // The event number and logical time move on before any listener runs, even for an empty
    // packet.
    evnum_incr();
    sched_setlogicaltime(stamp);
    if (length <= 0 || !data) return;

    // A real-time byte may arrive in the middle of another message, so it leaves before p_kind,
    // p_channel or p_sysex is touched.
    if (data[0] >= 0xF8) {
        call_bytes(kListRtin, port, data, 1);
        return;
    }
    call_bytes(kListMidiin, port, data, length);

    unsigned char *d = data;
    long left = length;
    if (data[0] >= 0x80) {
        // Statuses 0x80 to 0xE0 become kinds 0 to 6, system ones 7. Both fields stay in the port
        // for packets that omit the status. On a port with offset 16, 0x93 stores kind 1 and
        // channel 19, reported as 20.
        port->p_kind = (data[0] >> 4) & 7;
        port->p_channel = port->offset + (data[0] & 0x0F);
        // With a listener present, d stays on the status byte so that it is delivered too;
        // otherwise it is skipped like other statuses.
        if ((data[0] == 0xF0 || data[0] == 0xF7) && midi_haslisteners(kListSysexin)) {
            port->p_sysex = 1;
        } else {
            ++d;
            --left;
        }
    }
    const long c = port->p_channel + 1;
    // A message cut short by its packet is not reported: its missing bytes are not there to read.
    switch (port->p_kind) {
    case 0:
        // The release velocity is replaced by 0, so a note-off looks like a note-on with velocity
        // 0.
        if (left >= 2) call_two(kListNotein, port, d[0], 0, c);
        break;
    case 1:
        if (left >= 2) call_two(kListNotein, port, d[0], d[1], c);
        break;
    case 2:
        if (left >= 2) call_two(kListPolyin, port, d[0], d[1], c);
        break;
    case 3:
        if (left >= 2) call_two(kListCtlin, port, d[0], d[1], c);
        break;
    case 4:
        if (left >= 1) call_one(kListPgmin, port, d[0], c);
        break;
    case 5:
        if (left >= 1) call_one(kListTouchin, port, d[0], c);
        break;
    case 6:
        if (left >= 2) call_one(kListBendin, port, d[1], c);
        break;
    default: break;
    }
    if (port->p_sysex) {
        call_bytes(kListSysexin, port, d, left);
        // The packet holding 0xF7 is delivered before the state ends: F0 01 02, then 03 F7, makes
        // two calls, and the flag falls after the second.
        if (left > 0 && std::memchr(d, 0xF7, static_cast<size_t>(left))) port->p_sysex = 0;
    }
}
