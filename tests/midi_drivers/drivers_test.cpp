// The driver plug-ins as the program loads them at start-up from the "mididrivers" folder beside
// it: the loopback driver's ports and a round trip through them, and the platform driver, which
// loads with no ports where no sequencer is present. Only the exported interface is used.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rux.h"
#include "common/shared_runtime_main.h"
#include "common/stdout_capture.h"
#include "common/test_atoms.h"

namespace {

std::mutex g_lock;
std::vector<std::string> g_heard;

struct t_probe {
    t_object ob;
    long id;
};

void *probe_int(t_probe *x, long v) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_heard.push_back(std::to_string(x->id) + ":" + std::to_string(v));
    return nullptr;
}

t_class *probe_class() {
    static t_class *c = [] {
        t_class *k = class_new("drivers_test_probe", nullptr, nullptr, sizeof(t_probe), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(probe_int), "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

std::vector<std::string> heard() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_heard;
}

void *make(const char *name, std::vector<t_atom> args) {
    return newinstance(gensym(name), static_cast<short>(args.size()), args.empty() ? nullptr : args.data());
}

using ruxtest::L;
using ruxtest::S;

// The console's lines written while `fn` runs (the program echoes them to standard output).
template <typename F> std::string console_of(F fn) { return ruxtest::stdout_of(fn); }

TEST(MidiDrivers, TheLoopbackDriverLoadsWithItsPorts) {
    EXPECT_EQ(sysmidi_indextoname(0, 1), gensym("loopback 1"));
    EXPECT_EQ(sysmidi_indextoname(1, 1), gensym("loopback 2"));
    EXPECT_EQ(sysmidi_indextoname(0, 0), gensym("loopback 1"));
    if (access("/dev/snd/seq", F_OK) != 0) {
        EXPECT_EQ(sysmidi_numinports(), 2) << "no sequencer: the platform driver has no ports";
        EXPECT_EQ(sysmidi_numoutports(), 2);
    }
}

TEST(MidiDrivers, ThePlatformDriverIsLoadedUnderItsName) {
    auto *sm = static_cast<t_object *>(gensym("#SM")->thing);
    ASSERT_NE(sm, nullptr);
    std::string out = console_of([&] {
        t_atom a = S("new port");
        typedmess(sm, gensym("createinport"), 1, &a);
    });
    EXPECT_NE(out.find("sysmidi: createinport: midi_mme does not support dynamic port creation"), std::string::npos)
        << out;
}

TEST(MidiDrivers, NotesGoRoundThroughTheLoopback) {
    typedmess(static_cast<t_object *>(gensym("#SM")->thing), gensym("autosetup"), 0, nullptr);
    void *in = make("notein", {});
    ASSERT_NE(in, nullptr);
    for (long n = 0; n < 3; ++n) {
        auto *p = static_cast<t_probe *>(object_alloc(probe_class()));
        p->id = n;
        ASSERT_EQ(outlet_add(outlet_nth(in, n), p), 0);
    }
    void *out = make("noteout", {L(18)});
    ASSERT_NE(out, nullptr);
    t_atom v = L(99);
    typedmess(static_cast<t_object *>(out), gensym("in1"), 1, &v);
    v = L(64);
    typedmess(static_cast<t_object *>(out), gensym("int"), 1, &v);

    // Let the scheduler poll from the timer thread in overdrive until the note arrives (the
    // switch wakes the timer thread, which sleeps while it has nothing to do).
    auto *control = static_cast<t_object *>(gensym("rux")->thing);
    ASSERT_NE(control, nullptr);
    t_atom on = L(1);
    typedmess(control, gensym("preempt"), 1, &on);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (heard().size() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    on = L(0);
    typedmess(control, gensym("preempt"), 1, &on);
    EXPECT_EQ(heard(), (std::vector<std::string>{"2:18", "1:99", "0:64"}));
    freeobject(out);
    freeobject(in);
}

}  // namespace

int main(int argc, char **argv) { return ruxtest::run_on_shared_runtime(argc, argv); }
