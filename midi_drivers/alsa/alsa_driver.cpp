// The platform MIDI driver: the ALSA sequencer's readable ports become input ports, its writable
// ports output ports. The driver opens one client with one port of its own; "openports"
// subscribes that port to every source and starts a thread that delivers incoming events as
// MIDI bytes. Output bytes are encoded into events sent straight to the destination. Where no
// sequencer is present the driver is accepted with no ports.
#include "alsa_driver.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "rux.h"
#include "rux_sysmidi.h"

namespace {

// Ties a runtime port to its sequencer address. Input entries have a null encoder; output entries
// own theirs until alsa_free.
struct PortInfo {
    t_sysmidi_port *port;
    int client;
    int number;
    snd_midi_event_t *encoder;  // output ports: bytes to events
};

// The C++ state, kept apart from the object record that the runtime allocates.
struct AlsaState {
    // Null means that no sequencer is available, and the methods that need one return early on it.
    snd_seq_t *seq = nullptr;
    int self = -1;  // our own port
    std::vector<PortInfo> inputs;
    std::vector<PortInfo> outputs;
    std::mutex lock;  // guards the sequencer handle
    std::thread reader;
    std::atomic<bool> running{false};
    int wake[2] = {-1, -1};  // a pipe that ends the reader's wait
};

// The driver record must stay the first member, since alsa_send receives a pointer to it and casts
// that back to the whole object.
struct t_alsadriver {
    t_mididriver d;
    AlsaState *state;
};

t_classhandle g_class = nullptr;

// The library's own messages would go to standard error; a missing sequencer is not an error.
void quiet(const char *, int, const char *, int, const char *, ...) {}

// Feeds up to three bytes to the destination's encoder. The encoder keeps its state between calls,
// so a message may be spread over several of them.
void alsa_send(t_mididriver *d, t_sysmidi_port *port, long count, long b1, long b2, long b3) {
    AlsaState *s = reinterpret_cast<t_alsadriver *>(d)->state;
    if (!s || !s->seq || !port || !port->enabled) return;
    std::lock_guard<std::mutex> guard(s->lock);
    for (PortInfo &p : s->outputs) {
        if (p.port != port) continue;
        const long bytes[3] = {b1, b2, b3};
        for (long k = 0; k < count && k < 3; ++k) {
            snd_seq_event_t ev;
            snd_seq_ev_clear(&ev);
            // Gives 1 only when a byte completes an event. For 0x90, 60, 100 the first two bytes
            // give 0 and the third gives 1, so one note event is sent.
            if (snd_midi_event_encode_byte(p.encoder, static_cast<int>(bytes[k] & 0xFF), &ev) == 1) {
                snd_seq_ev_set_source(&ev, s->self);
                snd_seq_ev_set_dest(&ev, p.client, p.number);
                // Direct events skip the sequencer's queues and go out at once.
                snd_seq_ev_set_direct(&ev);
                snd_seq_event_output_direct(s->seq, &ev);
            }
        }
        return;
    }
}

// Null for a source that was not listed at setup; the reader drops such events.
t_sysmidi_port *input_for(AlsaState *s, int client, int number) {
    for (PortInfo &p : s->inputs)
        if (p.client == client && p.number == number) return p.port;
    return nullptr;
}

// Body of the reader thread. It sleeps in poll until the sequencer or the wake pipe has something,
// then drains the waiting events and passes them on as bytes.
void read_events(AlsaState *s) {
    snd_midi_event_t *decoder = nullptr;
    if (snd_midi_event_new(512, &decoder) < 0) return;
    // Turns running status off in the decoder, so each decoded message carries its own status byte
    // and can be read alone.
    snd_midi_event_no_status(decoder, 1);
    std::vector<pollfd> fds;
    while (s->running.load()) {
        fds.clear();
        {
            // Held only while the descriptors are fetched. Keeping it through the poll would block
            // alsa_send for as long as no input arrives.
            std::lock_guard<std::mutex> guard(s->lock);
            int n = snd_seq_poll_descriptors_count(s->seq, POLLIN);
            fds.resize(static_cast<size_t>(n));
            snd_seq_poll_descriptors(s->seq, fds.data(), static_cast<unsigned>(n), POLLIN);
        }
        // The pipe goes last, so fds.back() below is the stop signal however many descriptors the
        // sequencer has.
        fds.push_back({s->wake[0], POLLIN, 0});
        // An interrupted wait goes back to the top, where running is tested again.
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds.back().revents) break;
        // Events may already sit in the library's own buffer, where poll can't see them, so they
        // are read until none is left. The handle is non-blocking, so an empty queue gives a
        // negative result and ends the loop.
        for (;;) {
            snd_seq_event_t *ev = nullptr;
            int r;
            {
                std::lock_guard<std::mutex> guard(s->lock);
                r = snd_seq_event_input(s->seq, &ev);
            }
            if (r < 0 || !ev) break;
            t_sysmidi_port *port = input_for(s, ev->source.client, ev->source.port);
            if (!port || !port->enabled) continue;
            unsigned char bytes[512];
            long n = snd_midi_event_decode(decoder, bytes, sizeof(bytes), ev);
            // Events with no MIDI byte form give a negative length and are skipped.
            if (n > 0) sysmidi_enqbigpacket(port, bytes, 0, n, 1);
        }
    }
    snd_midi_event_free(decoder);
}

void *alsa_info(t_alsadriver *x) {
    x->d.accepted = 1;
    x->d.name = gensym("midi_mme");
    return nullptr;
}

// Walks all clients and their ports. A port that can be both read and written yields one input and
// one output entry.
void list_ports(t_alsadriver *x) {
    AlsaState *s = x->state;
    snd_seq_client_info_t *ci;
    snd_seq_port_info_t *pi;
    snd_seq_client_info_alloca(&ci);
    snd_seq_port_info_alloca(&pi);
    // The query finds the next number above the one set, so -1 starts at client 0; the port query
    // below begins the same way.
    snd_seq_client_info_set_client(ci, -1);
    const long flags = SYSMIDI_PORT_ENABLED | SYSMIDI_PORT_SAVED;
    while (snd_seq_query_next_client(s->seq, ci) >= 0) {
        int client = snd_seq_client_info_get_client(ci);
        // Leaves out the system client and our own, whose port would otherwise be offered as a
        // device.
        if (client == SND_SEQ_CLIENT_SYSTEM || client == snd_seq_client_id(s->seq)) continue;
        snd_seq_port_info_set_client(pi, client);
        snd_seq_port_info_set_port(pi, -1);
        while (snd_seq_query_next_port(s->seq, pi) >= 0) {
            unsigned caps = snd_seq_port_info_get_capability(pi);
            if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
            if (!(snd_seq_port_info_get_type(pi) & SND_SEQ_PORT_TYPE_MIDI_GENERIC)) continue;
            int number = snd_seq_port_info_get_port(pi);
            char name[256];
            std::snprintf(name, sizeof(name), "%s", snd_seq_port_info_get_name(pi));
            // Packs the address into one number: client 128, port 1 becomes 128 * 256 + 1 = 32769.
            int32_t ref = (client << 8) | number;
            const unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
            const unsigned writable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
            // Both bits are needed, as openports subscribes to the port and a port may be readable
            // without allowing subscriptions.
            if ((caps & readable) == readable)
                if (t_sysmidi_port *p = sysmidi_createport(sysmidi_uniqueid(), ref, gensym(name), &x->d.ob, 1, flags))
                    s->inputs.push_back({p, client, number, nullptr});
            if ((caps & writable) == writable) {
                // The encoder is made before the port, so no output port is registered without
                // one; if the port then fails, the encoder is freed here.
                snd_midi_event_t *enc = nullptr;
                if (snd_midi_event_new(256, &enc) < 0) continue;
                if (t_sysmidi_port *p = sysmidi_createport(sysmidi_uniqueid(), ref, gensym(name), &x->d.ob, 0, flags))
                    s->outputs.push_back({p, client, number, enc});
                else
                    snd_midi_event_free(enc);
            }
        }
    }
}

void *alsa_setup(t_alsadriver *x, t_object *) {
    x->d.send = alsa_send;
    x->d.ack = nullptr;
    AlsaState *s = x->state;
    if (!s) return nullptr;
    snd_lib_error_set_handler(quiet);
    // Non-blocking mode is what lets the reader's drain loop end instead of waiting inside the
    // read with the lock held.
    if (snd_seq_open(&s->seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
        s->seq = nullptr;
        return nullptr;
    }
    snd_seq_set_client_name(s->seq, "Rux");
    // Others may write to this port and be subscribed to it. Output needs no subscription, since
    // each event names its destination.
    s->self = snd_seq_create_simple_port(s->seq, "Rux",
                                         SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                         SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (s->self < 0) {
        snd_seq_close(s->seq);
        // Back to null, so that later calls treat this as having no sequencer and don't touch the
        // closed handle.
        s->seq = nullptr;
        return nullptr;
    }
    list_ports(x);
    return nullptr;
}

void *alsa_openports(t_alsadriver *x) {
    AlsaState *s = x->state;
    // A second "openports" while the reader runs does nothing, so there is at most one reader per
    // driver.
    if (!s || !s->seq || s->running.load()) return nullptr;
    for (PortInfo &p : s->inputs) snd_seq_connect_from(s->seq, s->self, p.client, p.number);
    if (pipe(s->wake) != 0) return nullptr;
    // Set before the thread starts; otherwise the reader could find it false and end at once.
    s->running.store(true);
    s->reader = std::thread(read_events, s);
    return nullptr;
}

void *alsa_stop(t_alsadriver *x) {
    AlsaState *s = x->state;
    if (!s || !s->running.load()) return nullptr;
    // The order matters: clear the flag, wake the reader, join it, and only then close the pipe
    // that it may still be polling.
    s->running.store(false);
    char one = 1;
    if (write(s->wake[1], &one, 1) < 0) {
        // The reader also ends at its next event.
    }
    if (s->reader.joinable()) s->reader.join();
    close(s->wake[0]);
    close(s->wake[1]);
    s->wake[0] = s->wake[1] = -1;
    return nullptr;
}

void *alsa_free(t_alsadriver *x) {
    // The reader uses the state and the sequencer handle, so it has to be finished before either
    // is released.
    alsa_stop(x);
    AlsaState *s = x->state;
    if (!s) return nullptr;
    for (PortInfo &p : s->outputs) snd_midi_event_free(p.encoder);
    if (s->seq) snd_seq_close(s->seq);
    delete s;
    x->state = nullptr;
    return nullptr;
}

// Made only by the MIDI layer, while it loads its drivers.
void *alsa_new() {
    if (!gensym("#SM_DI")->thing) return nullptr;
    auto *x = static_cast<t_alsadriver *>(newobject(&g_class));
    if (!x) return nullptr;
    x->d.name = nullptr;
    x->d.accepted = 0;
    x->d.send = nullptr;
    x->d.ack = nullptr;
    // Null when memory runs out. The object is still returned, and the methods that use the state
    // check for it.
    x->state = new (std::nothrow) AlsaState;
    return x;
}

}  // namespace

extern "C" void midi_alsa_main(void *) {
    setup(&g_class, reinterpret_cast<t_method>(alsa_new), reinterpret_cast<t_method>(alsa_free),
          sizeof(t_alsadriver), nullptr, 0);
    addmess(reinterpret_cast<t_method>(alsa_info), "mididriverinfo", A_CANT, 0);
    addmess(reinterpret_cast<t_method>(alsa_setup), "setup", A_CANT, 0);
    addmess(reinterpret_cast<t_method>(alsa_openports), "openports", 0);
    addmess(reinterpret_cast<t_method>(alsa_stop), "stop", 0);
}
