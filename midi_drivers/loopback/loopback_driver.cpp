// The loopback MIDI driver. Two port pairs, "loopback 1" and "loopback 2", and more on request:
// bytes sent to an output port are assembled into whole messages (system-exclusive messages in
// pieces of at most 256 bytes, real-time bytes at once) and delivered to the input port of the
// same name while the ports are open.
#include "loopback_driver.h"

#include <cstring>
#include <mutex>

#include "rux.h"
#include "rux_sysmidi.h"

namespace {

constexpr int kMaxPorts = 32;
constexpr int kSysexPiece = 256;

// Turns a byte stream into whole messages.
struct Assembler {
    // Kept after a channel message completes, so data bytes that follow can start another one
    // without repeating it.
    unsigned char status = 0;  // running status, 0 none
    unsigned char buffer[kSysexPiece];
    int count = 0;              // bytes in the buffer
    int expected = 0;           // length of the message being assembled, 0 inside sysex
    bool sysex = false;
};

// The driver record comes first so that loopback_send can cast its pointer back to the object.
// Entries below nin and nout are in use, and outports[i] always belongs with assemblers[i].
struct t_loopback {
    t_mididriver d;
    char opened;
    t_sysmidi_port *inports[kMaxPorts];
    t_sysmidi_port *outports[kMaxPorts];
    Assembler *assemblers[kMaxPorts];  // one per output port
    int nin;
    int nout;
};

t_classhandle g_class = nullptr;
// One lock for all instances. It keeps bytes from different threads from mixing inside an
// assembler, and the port arrays steady while a send looks through them.
std::mutex g_lock;  // senders may be on several threads

// Total length including the status byte. The mask joins 0xC0 and 0xD0, which carry one data byte:
// 0xD5 & 0xE0 is 0xC0, giving 2, while 0x95 & 0xE0 is 0x80, giving 3.
int message_length(unsigned char status) {
    if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 2 : 3;
    switch (status) {
    case 0xF1:
    case 0xF3: return 2;
    case 0xF2: return 3;
    default: return 1;
    }
}

t_sysmidi_port *input_named(t_loopback *x, t_symbol *name) {
    // Symbols are unique per text, so comparing pointers compares names. With equal names the
    // first port made wins.
    for (int i = 0; i < x->nin; ++i)
        if (x->inports[i] && x->inports[i]->name == name) return x->inports[i];
    return nullptr;
}

// Drops the message when the ports are closed, either side is disabled, no input has the name, or
// there are no bytes. The last case arises when a system-exclusive message is cut off just after a
// full piece went out.
void deliver(t_loopback *x, t_sysmidi_port *out, const unsigned char *bytes, long n) {
    if (!x->opened || !out->enabled || n <= 0) return;
    t_sysmidi_port *in = input_named(x, out->name);
    if (in && in->enabled) sysmidi_enqbigpacket(in, bytes, 0, n, 1);
}

// Moves one output port's assembler forward by a byte. The caller holds g_lock.
void take_byte(t_loopback *x, t_sysmidi_port *out, Assembler &a, unsigned char b) {
    // Real-time bytes may fall in the middle of another message, so they go out without touching
    // the assembler.
    if (b >= 0xF8) {
        deliver(x, out, &b, 1);
        return;
    }
    if (b & 0x80) {
        if (a.sysex) {
            // Any status ends a system-exclusive message; 0xF7 belongs to it.
            if (b == 0xF7) a.buffer[a.count++] = b;
            // There is room for the closing 0xF7, because a full buffer is sent and emptied as
            // soon as it reaches 256, leaving at most 255 bytes here.
            deliver(x, out, a.buffer, a.count);
            a.sysex = false;
            a.count = 0;
            if (b == 0xF7) return;
        }
        // A new status byte discards a message that was still incomplete.
        a.count = 0;
        if (b == 0xF0) {
            a.sysex = true;
            a.status = 0;
            a.buffer[a.count++] = b;
            return;
        }
        // Only channel messages set running status; system messages clear it, so stray data bytes
        // after them are ignored.
        a.status = b < 0xF0 ? b : 0;
        a.expected = message_length(b);
        a.buffer[a.count++] = b;
        if (a.expected == 1) {
            deliver(x, out, a.buffer, 1);
            a.count = 0;
        }
        return;
    }
    if (a.sysex) {
        a.buffer[a.count++] = b;
        if (a.count == kSysexPiece) {
            deliver(x, out, a.buffer, a.count);
            a.count = 0;
        }
        return;
    }
    if (a.count == 0) {
        if (!a.status) return;  // a data byte without a status
        // Running status: after 0x90, 60, 100 the bytes 62, 100 arrive with an empty buffer, so
        // 0x90 is put in front and a second full message, 0x90, 62, 100, is delivered.
        a.buffer[a.count++] = a.status;
        a.expected = message_length(a.status);
    }
    a.buffer[a.count++] = b;
    if (a.count >= a.expected) {
        deliver(x, out, a.buffer, a.count);
        a.count = 0;
    }
}

// Finds the port's assembler by its index and feeds it up to three bytes. Assembly goes on while
// the ports are closed; deliver then discards the results.
void loopback_send(t_mididriver *d, t_sysmidi_port *port, long count, long b1, long b2, long b3) {
    auto *x = reinterpret_cast<t_loopback *>(d);
    std::lock_guard<std::mutex> guard(g_lock);
    for (int i = 0; i < x->nout; ++i) {
        if (x->outports[i] != port) continue;
        const long bytes[3] = {b1, b2, b3};
        for (long k = 0; k < count && k < 3; ++k)
            take_byte(x, port, *x->assemblers[i], static_cast<unsigned char>(bytes[k] & 0xFF));
        return;
    }
}

bool add_port(t_loopback *x, t_symbol *name, bool input, long flags) {
    // A reference, so the increment at the end updates the object's own count. It comes last, so a
    // failed port leaves the arrays as they were.
    int &n = input ? x->nin : x->nout;
    if (n >= kMaxPorts) return false;
    short id = sysmidi_uniqueid();
    t_sysmidi_port *p = sysmidi_createport(id, n + 1, name, &x->d.ob, input ? 1 : 0, flags);
    if (!p) return false;
    if (input) {
        x->inports[n] = p;
    } else {
        x->outports[n] = p;
        // Each output port has its own assembler, as running status and partial messages belong to
        // a single stream.
        x->assemblers[n] = new Assembler;
    }
    ++n;
    return true;
}

void *loopback_info(t_loopback *x) {
    x->d.accepted = 1;
    x->d.name = gensym("midi_loopback");
    return nullptr;
}

void *loopback_setup(t_loopback *x, t_object *) {
    x->d.send = loopback_send;
    x->d.ack = nullptr;
    const long flags = SYSMIDI_PORT_ENABLED | SYSMIDI_PORT_SAVED;
    // Each name gets an input and an output, since delivery pairs them by name.
    for (const char *name : {"loopback 1", "loopback 2"}) {
        add_port(x, gensym(name), true, flags);
        add_port(x, gensym(name), false, flags);
    }
    return nullptr;
}

void *loopback_openports(t_loopback *x) {
    std::lock_guard<std::mutex> guard(g_lock);
    x->opened = 1;
    return nullptr;
}

void *loopback_stop(t_loopback *x) {
    std::lock_guard<std::mutex> guard(g_lock);
    x->opened = 0;
    return nullptr;
}

// Serves both create messages; the message's own name tells the direction, so the text compared
// here must match the one registered in midi_loopback_main. Arguments that don't begin with a
// symbol are ignored.
void *loopback_create(t_loopback *x, t_symbol *s, long ac, t_atom *av) {
    if (ac < 1 || av[0].a_type != A_SYM) return nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    add_port(x, av[0].a_w.w_sym, s == gensym("createinport"),
             SYSMIDI_PORT_ENABLED | SYSMIDI_PORT_DYNAMIC | SYSMIDI_PORT_SAVED);
    return nullptr;
}

// Only ports made on request may be deleted.
void *loopback_delete(t_loopback *x, t_sysmidi_port *port, long isinput, long *result) {
    std::lock_guard<std::mutex> guard(g_lock);
    t_sysmidi_port **ports = isinput ? x->inports : x->outports;
    int &n = isinput ? x->nin : x->nout;
    for (int i = 0; i < n; ++i) {
        if (ports[i] != port) continue;
        // For a port made at setup, result is left untouched; it becomes 1 only after a removal.
        if (!port->dynamic) return nullptr;
        if (!isinput) {
            delete x->assemblers[i];
            // Closes the gap in step with the port array, so the shared index still holds.
            // Removing index 1 of 4 moves the 4 - 1 - 1 = 2 entries behind it.
            std::memmove(&x->assemblers[i], &x->assemblers[i + 1], sizeof(Assembler *) * (n - i - 1));
        }
        std::memmove(&ports[i], &ports[i + 1], sizeof(t_sysmidi_port *) * (n - i - 1));
        --n;
        if (result) *result = 1;
        return nullptr;
    }
    return nullptr;
}

void *loopback_free(t_loopback *x) {
    // Covers every assembler still held, as loopback_delete frees the ones it removes and lowers
    // nout.
    for (int i = 0; i < x->nout; ++i) delete x->assemblers[i];
    x->nout = 0;
    return nullptr;
}

// Made only by the MIDI layer, while it loads its drivers.
void *loopback_new() {
    if (!gensym("#SM_DI")->thing) return nullptr;
    auto *x = static_cast<t_loopback *>(newobject(&g_class));
    if (!x) return nullptr;
    x->d.name = nullptr;
    x->d.accepted = 0;
    x->d.send = nullptr;
    x->d.ack = nullptr;
    x->opened = 0;
    // With both counts at 0 the port arrays need no clearing, because entries are read only below
    // the counts.
    x->nin = x->nout = 0;
    return x;
}

}  // namespace

extern "C" void midi_loopback_main(void *) {
    setup(&g_class, reinterpret_cast<t_method>(loopback_new), reinterpret_cast<t_method>(loopback_free),
          sizeof(t_loopback), nullptr, 0);
    addmess(reinterpret_cast<t_method>(loopback_info), "mididriverinfo", A_CANT, 0);
    addmess(reinterpret_cast<t_method>(loopback_setup), "setup", A_CANT, 0);
    addmess(reinterpret_cast<t_method>(loopback_openports), "openports", 0);
    addmess(reinterpret_cast<t_method>(loopback_stop), "stop", 0);
    // Both directions share a function for creating and another for deleting; the first tells them
    // apart by message name, the second by its isinput argument.
    addmess(reinterpret_cast<t_method>(loopback_create), "createinport", A_GIMME, 0);
    addmess(reinterpret_cast<t_method>(loopback_create), "createoutport", A_GIMME, 0);
    addmess(reinterpret_cast<t_method>(loopback_delete), "deleteinport", A_CANT, 0);
    addmess(reinterpret_cast<t_method>(loopback_delete), "deleteoutport", A_CANT, 0);
}
