// "midiformat" and "midiparse": values to MIDI bytes and back.
#include "system/midi/midi_test_util.h"

namespace {

using ruxtest::midi_log;
using ruxtest::num;

void send(void *x, const char *sel, std::vector<t_atom> args) {
    typedmess(static_cast<t_object *>(x), gensym(sel), static_cast<long>(args.size()), args.data());
}

// Sends to the inlet numbered from the left. midiformat has no inlet of its own, and inlet_nth
// counts the object's own inlet as 0: its inlets are 1 to 7 there.
void inlet_send(void *x, long inlet, std::vector<t_atom> args) {
    auto *in = static_cast<t_object *>(inlet_nth(x, inlet + 1));
    ASSERT_NE(in, nullptr);
    if (args.size() == 1) send(in, "int", args);
    else send(in, "list", args);
}

using Log = std::vector<std::string>;

class MidiFormat : public ruxtest::MidiTest {};

TEST_F(MidiFormat, FormatsEachKindOfMessage) {
    void *x = make("midiformat", {num(2)});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(inlet_count(x), 7);
    ruxtest::midi_probe_all(x);
    inlet_send(x, 5, {num(100)});
    inlet_send(x, 5, {num(64)});
    EXPECT_EQ(midi_log(), (Log{"0:225", "0:72", "0:100", "0:225", "0:0", "0:64"}));
    midi_log().clear();
    t_atom f;
    atom_setfloat(&f, 61.7f);
    inlet_send(x, 0, {num(60), f});
    inlet_send(x, 1, {num(1)});  // too short: ignored
    inlet_send(x, 2, {num(7), num(200)});
    inlet_send(x, 3, {num(5)});
    inlet_send(x, 6, {num(16)});
    inlet_send(x, 4, {num(9)});
    EXPECT_EQ(midi_log(), (Log{"0:145", "0:60", "0:61", "0:177", "0:7", "0:200", "0:193", "0:5", "0:223", "0:9"}));
}

TEST_F(MidiFormat, OnlyTheChannelInletIsCold) {
    void *x = make("midiformat", {});
    using InfoFn = void *(*)(void *, void *, long, char *);
    auto info = reinterpret_cast<InfoFn>(zgetfn(static_cast<t_object *>(x), gensym("inletinfo")));
    ASSERT_NE(info, nullptr);
    for (long i = 0; i < 7; ++i) {
        char cold = 9;
        info(x, nullptr, i, &cold);
        EXPECT_EQ(cold, i == 6 ? 1 : 0) << i;
    }
}

TEST_F(MidiFormat, ParsesBytesWithRunningStatus) {
    void *x = make("midiparse", {});
    ASSERT_NE(x, nullptr);
    ruxtest::midi_probe_all(x);
    for (long b : {0x91, 60, 100, 62, 0, 0xE0, 0, 64}) send(x, "int", {num(b)});
    EXPECT_EQ(midi_log(), (Log{"6:2", "0:list 60 100", "6:2", "0:list 62 0", "6:1", "5:64"}));
    midi_log().clear();
    for (long b : {0x80, 60, 64, 0xC3, 7, 0xB0, 1}) send(x, "int", {num(b)});
    send(x, "bang", {});
    send(x, "int", {num(2)});  // the pending byte and the status were forgotten
    EXPECT_EQ(midi_log(), (Log{"6:1", "0:list 60 0", "6:4", "3:7"}));
}

}  // namespace
