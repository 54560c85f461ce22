// MIDI input throughput: packets enqueued by a driver thread, taken from the ring by the
// scheduler's poll, parsed, and delivered to "notein" objects (one and eight listeners).
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

// The loopback driver, built into this program (the plug-in links the shared runtime).
#include "midi_drivers/loopback/loopback_driver.cpp"

#include "rux.h"
#include "app/loading/loader.h"
#include "app/startup/main_idletick.h"
#include "app/objmaker.h"
#include "system/midi/sysmidi.h"

namespace {

// Sends note messages from a second thread and measures how long they take to come out of notein
// objects. The main thread ticks a scheduler harness while the driver thread fills the ring, and
// the two meet in a shared atomic count that this object raises for each int it receives. A batch
// ends when the count reaches the packets times the listeners, or when a drop is noticed.
struct t_counter {
    t_object ob;
};
std::atomic<long> g_received{0};

void *counter_int(t_counter *, long) {
    g_received.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
}

t_class *counter_class() {
    static t_class *c = [] {
        t_class *k = class_new("midi_bench_counter", nullptr, nullptr, sizeof(t_counter), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(counter_int), "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_sysmidi_port *loopback_port() {
    // The driver's main function runs only if its class is not registered yet, so repeated runs
    // skip it and just load the driver again.
    if (!rux::objmaker_constructor(gensym("midi_loopback")))
        rux::loader_runmain(midi_loopback_main, nullptr, "midi_loopback.vqe", 0, gensym("midi_loopback"));
    rux::sysmidi_reset();
    if (!rux::sysmidi_loaddriver(0, "midi_loopback.vqe", FOURCC('i', 'L', 'a', 'F'))) return nullptr;
    rux::sysmidi_installinput();
    return rux::sysmidi_indextoport(0, 1);
}

void BM_DriverThreadToNotein(benchmark::State &state) {
    const int listeners = static_cast<int>(state.range(0));
    constexpr long kBatch = 5000;  // fits the ring: the writer never has to drop
    rux::SchedHarness harness;
    t_sysmidi_port *port = loopback_port();
    if (!port) {
        state.SkipWithError("no loopback port");
        return;
    }
    std::vector<void *> objects;
    t_counter *counter = static_cast<t_counter *>(object_alloc(counter_class()));
    for (int i = 0; i < listeners; ++i) {
        void *x = newinstance(gensym("notein"), 0, nullptr);
        outlet_add(outlet_nth(x, 0), counter);
        objects.push_back(x);
    }
    long dropped = rux::sysmidi_droppedpackets();
    long packets = 0;
    for (auto _ : state) {
        // Must be cleared before the thread starts, or deliveries of the new batch could be wiped
        // out.
        g_received = 0;
        std::thread driver([port] {
            for (long i = 0; i < kBatch; ++i) {
                // A note-on for channel 1. The pitch wraps after 127, and the velocity is not zero
                // because MIDI reads a note-on of velocity 0 as a note-off.
                unsigned char b[3] = {0x90, static_cast<unsigned char>(i & 0x7F), 100};
                sysmidi_enqbigpacket(port, b, 0, 3, 1);
            }
        });
        // All listeners feed one counter, so with eight of them the loop waits for 5000 * 8 =
        // 40,000 ints.
        while (g_received.load(std::memory_order_relaxed) < kBatch * listeners) {
            harness.tick();
            // A lost packet is never counted, so without this exit the loop would not end.
            if (rux::sysmidi_droppedpackets() != dropped) break;
        }
        // The thread must be joined on the early exit too, since destroying a joinable std::thread
        // ends the program.
        driver.join();
        packets += kBatch;
    }
    if (rux::sysmidi_droppedpackets() != dropped) state.SkipWithError("packets were dropped");
    state.SetItemsProcessed(packets);
    for (void *x : objects) freeobject(x);
    object_free(counter);
    rux::sysmidi_reset();
}
BENCHMARK(BM_DriverThreadToNotein)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
