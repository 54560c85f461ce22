// MIDI output objects: the bytes they hand to the port's driver, and a round trip through the
// loopback driver.
#include "system/midi/midi_test_util.h"

namespace {

using ruxtest::midi_log;
using ruxtest::midi_sent;
using ruxtest::num;
using ruxtest::sym;

// The driver's send is a plain function pointer without access to the fixture, so the ports it
// compares with are kept in globals that SetUp fills for each test.
t_sysmidi_port *g_ports[2];

// Records (port index, count, first bytes) instead of sending.
void record_send(t_mididriver *, t_sysmidi_port *port, long count, long b1, long b2, long b3) {
    // A port that is neither of the two gives -1, which matches no expected line. Only as many
    // bytes as count announces are recorded, so a two-byte program change becomes {0, 2, 0xC0, 0}
    // and the unused third argument never shows.
    long index = port == g_ports[0] ? 0 : port == g_ports[1] ? 1 : -1;
    std::vector<long> line{index, count, b1};
    if (count > 1) line.push_back(b2);
    if (count > 2) line.push_back(b3);
    midi_sent().push_back(line);
}

void send_int(void *x, long v) { typedmess(static_cast<t_object *>(x), gensym("int"), 1, std::vector<t_atom>{num(v)}.data()); }

void send_float(void *x, float f) {
    t_atom a;
    atom_setfloat(&a, f);
    typedmess(static_cast<t_object *>(x), gensym("float"), 1, &a);
}

void send_in(void *x, const char *sel, long v) {
    typedmess(static_cast<t_object *>(x), gensym(sel), 1, std::vector<t_atom>{num(v)}.data());
}

class MidiOutput : public ruxtest::MidiTest {
protected:
    // The order matters: the ports are read after "autosetup", and the driver's own send is saved
    // before record_send takes its place. From then on output is recorded and no longer reaches
    // the loopback.
    void SetUp() override {
        MidiTest::SetUp();
        t_object *driver = ruxtest::midi_loopback();
        ASSERT_NE(driver, nullptr);
        typedmess(static_cast<t_object *>(gensym("#SM")->thing), gensym("autosetup"), 0, nullptr);
        g_ports[0] = outport(0);
        g_ports[1] = outport(1);
        loopback_send_ = reinterpret_cast<t_mididriver *>(driver)->send;
        reinterpret_cast<t_mididriver *>(driver)->send = record_send;
        driver_ = driver;
    }
    // Puts the saved function back for a test that needs the bytes to travel to the input side.
    void loop_back() { reinterpret_cast<t_mididriver *>(driver_)->send = loopback_send_; }

    t_object *driver_ = nullptr;
    t_mididriver_sendfn loopback_send_ = nullptr;
};

using Sent = std::vector<std::vector<long>>;

// A channel picks both port and status: 20 - 1 = 19 is 16 + 3, hence port index 1 and status 0x93.
// Channel 40 ends at the last one, 32, hence 0x9F. The 0 after the pitch is the velocity noteout
// uses until it is given another.
TEST_F(MidiOutput, EachClassSendsItsMessage) {
    struct Case {
        const char *cls;
        std::vector<t_atom> args;
        long value;
        std::vector<long> expected;  // port, count, bytes
    } cases[] = {
        {"noteout", {}, 60, {0, 3, 0x90, 60, 0}},
        {"noteout", {num(20)}, 60, {1, 3, 0x93, 60, 0}},  // channel 20: the second port
        {"noteout", {num(40)}, 61, {1, 3, 0x9F, 61, 0}},  // channels beyond the ports end at the last
        {"noteout", {}, 200, {0, 3, 0x90, 127, 0}},       // values are limited to 0 to 127
        {"ctlout", {}, 64, {0, 3, 0xB0, 1, 64}},          // controller 1 without arguments
        {"ctlout", {num(7), num(2)}, 64, {0, 3, 0xB1, 7, 64}},
        {"polyout", {num(60)}, 30, {0, 3, 0xA0, 60, 30}},
        {"pgmout", {}, 1, {0, 2, 0xC0, 0}},               // programs are counted from 1
        {"bendout", {}, 64, {0, 3, 0xE0, 0, 64}},         // the value is the most significant byte
        {"touchout", {num(3)}, 50, {0, 2, 0xD2, 50}},
        {"noteout", {sym("b"), num(2)}, 5, {1, 3, 0x91, 5, 0}},
    };
    for (Case &c : cases) {
        void *x = make(c.cls, c.args);
        ASSERT_NE(x, nullptr) << c.cls;
        // Clearing for each case lets the comparison demand exactly one message per value. Earlier
        // objects stay alive but add nothing, as the int goes straight to the new one.
        midi_sent().clear();
        send_int(x, c.value);
        EXPECT_EQ(midi_sent(), (Sent{c.expected})) << c.cls << " " << c.value;
    }
}

// The float 60.9 becomes 60 and is not rounded to 61. For pgmout the conversion comes together
// with the count from 1, so 1.0 is sent as program byte 0.
TEST_F(MidiOutput, FloatsAreTruncatedAsInts) {
    void *pgm = make("pgmout", {});
    send_float(pgm, 1.0f);
    void *note = make("noteout", {});
    send_float(note, 60.9f);
    EXPECT_EQ(midi_sent(), (Sent{{0, 2, 0xC0, 0}, {0, 3, 0x90, 60, 0}}));
}

// The inlet messages only store values: four settings and ints to two objects produce just two
// sends. Channel 18 is channel 2 of the second port, so noteout sends 0x91 there. A program change
// has one data byte, so for pgmout "in1" is already the channel, and 3 gives 0xC2.
TEST_F(MidiOutput, InletsSetTheSecondByteAndTheChannel) {
    void *note = make("noteout", {});
    send_in(note, "in1", 100);
    send_in(note, "in2", 18);
    send_int(note, 60);
    void *pgm = make("pgmout", {});
    send_in(pgm, "in1", 3);
    send_int(pgm, 10);
    EXPECT_EQ(midi_sent(), (Sent{{1, 3, 0x91, 60, 100}, {0, 2, 0xC2, 9}}));
}

TEST_F(MidiOutput, ADisabledObjectSendsNothing) {
    void *note = make("noteout", {});
    send_in(note, "enable", 0);
    send_int(note, 60);
    EXPECT_TRUE(midi_sent().empty());
}

// Each byte is handed to the driver in a call of its own with a count of 1, even when it arrives
// in a list. The symbol between the numbers is skipped and does not end the list.
TEST_F(MidiOutput, MidiinSendsBytesOneByOne) {
    void *out = make("midiout", {});
    send_int(out, 0x90);
    t_atom list[3] = {num(60), sym("x"), num(100)};
    typedmess(static_cast<t_object *>(out), gensym("list"), 3, list);
    EXPECT_EQ(midi_sent(), (Sent{{0, 1, 0x90}, {0, 1, 60}, {0, 1, 100}}));
}

TEST_F(MidiOutput, MidioutInfoPrintsThePortList) {
    void *out = make("midiout", {});
    // The whole console is compared below, so anything posted before "info" has to be removed
    // first. The ids are read from the ports since they are not fixed, and the last column is the
    // channel offset, 0 or 16.
    console.clear();
    typedmess(static_cast<t_object *>(out), gensym("info"), 0, nullptr);
    std::vector<std::string> expected{"input ports",
                                      " 1 -- loopback 1 (midi_loopback) a 1 " + std::to_string(inport(0)->id) + " 0",
                                      " 2 -- loopback 2 (midi_loopback) b 2 " + std::to_string(inport(1)->id) + " 16",
                                      "output ports",
                                      " 1 -- loopback 1 (midi_loopback) a 1 " + std::to_string(outport(0)->id) + " 0",
                                      " 2 -- loopback 2 (midi_loopback) b 2 " + std::to_string(outport(1)->id) + " 16"};
    EXPECT_EQ(console.lines(), expected);
}

TEST_F(MidiOutput, NotesGoRoundThroughTheLoopback) {
    // Must come before anything is sent, or the bytes would end in the recorder and poll would
    // have nothing to deliver.
    loop_back();
    void *in = make("notein", {});
    ruxtest::midi_probe_all(in);
    void *out = make("noteout", {num(17)});
    send_in(out, "in1", 90);
    send_int(out, 64);
    void *raw = make("midiout", {sym("b")});
    for (long b : {0xB0, 7, 3, 0xF8}) send_int(raw, b);  // assembled into one message, and the clock
    // This object is created after its bytes were sent and still reports the value 3, because
    // input objects are called from poll and not during the send. The clock byte leaves no line,
    // as neither notein nor ctlin reports it.
    void *ctl = make("ctlin", {});
    ruxtest::midi_probe(ctl, 0, "ctl");
    poll();
    EXPECT_EQ(midi_log(), (std::vector<std::string>{"2:17", "1:90", "0:64", "ctl:3"}));
}

}  // namespace
