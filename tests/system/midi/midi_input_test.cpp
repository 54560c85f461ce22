// MIDI input through the loopback driver's ports: the parser and the input objects.
#include "system/midi/midi_test_util.h"

#include <algorithm>

namespace {

using ruxtest::midi_log;
using ruxtest::midi_probe;
using ruxtest::num;
using ruxtest::sym;

// The lines of the probes whose names start with the prefix, in order.
std::vector<std::string> heard(const std::string &prefix) {
    std::vector<std::string> out;
    // With a start position of 0, rfind can only match at the front, so this is a prefix test.
    // Labels used together in one test must not begin with one another, or their lines end up in
    // the same result.
    for (const std::string &l : midi_log())
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// The outlet number is appended directly to the label, so outlet 1 of an object labelled "c128"
// logs as "c1281:...". The expected strings below are built that way.
void probe(void *x, const std::string &name) {
    for (long n = 0; n < outlet_count(x); ++n) midi_probe(x, n, name + std::to_string(n));
}

class MidiInput : public ruxtest::MidiTest {
protected:
    // The channel numbers in these tests depend on the offset checked here: status 0x90 on the
    // second port is 16 + 0 + 1 = channel 17. The ports are looked up only after "autosetup" has
    // been sent.
    void SetUp() override {
        MidiTest::SetUp();
        ASSERT_NE(ruxtest::midi_loopback(), nullptr);
        typedmess(static_cast<t_object *>(gensym("#SM")->thing), gensym("autosetup"), 0, nullptr);
        ASSERT_EQ(static_cast<int>(inport(1)->offset), 16);
    }
    // EXPECT is used since the ASSERT macros need a function returning void. A failed creation is
    // recorded and the test goes on with a null pointer.
    void *probed(const char *name, std::vector<t_atom> args, const std::string &label) {
        void *x = make(name, std::move(args));
        EXPECT_NE(x, nullptr) << name;
        if (x) probe(x, label);
        return x;
    }
};

// Port b is the one at offset 16, so the object given "b 1" and the one without arguments both
// hear the first packet. The second object still has a channel outlet and reports 17 there. Lines
// come from the rightmost outlet to the left, and the comparisons include that order.
TEST_F(MidiInput, NoteOnReachesNoteinWithAndWithoutAChannel) {
    void *fixed = probed("notein", {sym("b"), num(1)}, "fixed");
    void *any = probed("notein", {}, "any");
    EXPECT_EQ(outlet_count(fixed), 2) << "a fixed channel has no channel outlet";
    EXPECT_EQ(outlet_count(any), 3);
    deliver(inport(1), {0x90, 60, 100});
    EXPECT_EQ(heard("fixed"), (std::vector<std::string>{"fixed1:100", "fixed0:60"}));
    EXPECT_EQ(heard("any"), (std::vector<std::string>{"any2:17", "any1:100", "any0:60"}));

    midi_log().clear();
    // The packet has no status byte, so the parser must still hold 0x90 for this port from the
    // previous call. Velocity 0 passes through notein as a value like any other.
    deliver(inport(1), {61, 0});  // running status
    EXPECT_EQ(heard("any"), (std::vector<std::string>{"any2:17", "any1:0", "any0:61"}));
    EXPECT_EQ(heard("fixed"), (std::vector<std::string>{"fixed1:0", "fixed0:61"}));

    midi_log().clear();
    // The same bytes on the port with offset 0 give channel 0 + 0 + 1 = 1.
    deliver(inport(0), {0x90, 60, 100});
    EXPECT_TRUE(heard("fixed").empty()) << "another port";
    EXPECT_EQ(heard("any")[0], "any2:1");
}

// Status 0x92 on port b is channel 3 within the port and 16 + 3 = 19 counted over all ports. The
// object fixed on 17 therefore stays silent until 0x90 arrives, while the one bound to the port
// reports 3.
TEST_F(MidiInput, ChannelsAreAbsoluteWithoutAPortAndRelativeWithOne) {
    probed("notein", {num(17)}, "abs");          // channel 1 of the second port
    probed("notein", {sym("b")}, "rel");         // every channel of port b, numbered 1 to 16
    deliver(inport(1), {0x92, 64, 1});
    EXPECT_TRUE(heard("abs").empty());
    EXPECT_EQ(heard("rel")[0], "rel2:3");
    midi_log().clear();
    deliver(inport(1), {0x90, 64, 1});
    EXPECT_EQ(heard("abs"), (std::vector<std::string>{"abs1:1", "abs0:64"}));
}

// Channel values come from the low four bits of the status plus one, as the first port has offset
// 0: 0xD3 gives 4 and 0xA1 gives 2.
TEST_F(MidiInput, MessagesOfEachKindReachTheirObjects) {
    struct Case {
        const char *cls;
        std::vector<unsigned char> bytes;
        std::vector<std::string> expected;  // from right to left
    } cases[] = {
        {"notein", {0x80, 60, 64}, {"o2:1", "o1:0", "o0:60"}},      // a note off reports velocity 0
        {"bendin", {0xE0, 0, 64}, {"o1:1", "o0:64"}},               // the most significant byte
        {"pgmin", {0xC0, 0}, {"o1:1", "o0:1"}},                     // programs are counted from 1
        {"touchin", {0xD3, 99}, {"o1:4", "o0:99"}},
        {"polyin", {0xA1, 60, 33}, {"o2:2", "o1:60", "o0:33"}},
        {"ctlin", {0xB0, 7, 90}, {"o2:1", "o1:7", "o0:90"}},
    };
    for (const Case &c : cases) {
        void *x = probed(c.cls, {}, "o");
        midi_log().clear();
        deliver(inport(0), c.bytes);
        EXPECT_EQ(heard("o"), c.expected) << c.cls;
        // Each round uses the label "o" again, so the object has to go before the next one is
        // made, or an earlier object could add lines to a later case.
        freeobject(x);
    }
}

// Fixing the controller removes the number outlet, which moves the channel from outlet 2 to outlet
// 1. The message for controller 1 must leave no line at all from the filtered object, not even its
// channel.
TEST_F(MidiInput, ACtlinWithAControllerHearsOnlyThatController) {
    void *seven = probed("ctlin", {num(7)}, "seven");
    void *all = probed("ctlin", {}, "all");
    EXPECT_EQ(outlet_count(seven), 2) << "value and channel";
    EXPECT_EQ(outlet_count(all), 3) << "value, number and channel";
    deliver(inport(0), {0xB0, 1, 5});
    deliver(inport(0), {0xB0, 7, 6});
    EXPECT_EQ(heard("seven"), (std::vector<std::string>{"seven1:1", "seven0:6"}));
    EXPECT_EQ(heard("all"), (std::vector<std::string>{"all2:1", "all1:1", "all0:5", "all2:1", "all1:7", "all0:6"}));
}

// With number and channel both given, just the value outlet is left. An argument of 128 also takes
// away the number outlet but keeps the channel, and that object too reports only one of the two
// messages.
TEST_F(MidiInput, ControllerZeroIsAFilterOnlyWhenGiven) {
    void *zero = probed("ctlin", {num(0), num(1)}, "zero");
    void *c128 = probed("ctlin", {num(128)}, "c128");
    EXPECT_EQ(outlet_count(zero), 1);
    EXPECT_EQ(outlet_count(c128), 2);
    deliver(inport(0), {0xB0, 0, 9});
    deliver(inport(0), {0xB0, 3, 9});
    EXPECT_EQ(heard("zero"), (std::vector<std::string>{"zero0:9"}));
    EXPECT_EQ(heard("c128"), (std::vector<std::string>{"c1281:1", "c1280:9"}));
}

TEST_F(MidiInput, RealTimeBytesReachOnlyRtinAndKeepTheRunningStatus) {
    probed("rtin", {}, "rt");
    probed("midiin", {}, "raw");
    probed("notein", {}, "note");
    deliver(inport(0), {0x90, 60, 1});
    // The first note is there to set the running status, and its own lines are dropped so that the
    // checks after 0xF8 see only what the clock byte caused.
    midi_log().clear();
    deliver(inport(0), {0xF8});
    EXPECT_EQ(heard("rt"), (std::vector<std::string>{"rt0:248"}));
    EXPECT_TRUE(heard("raw").empty());
    EXPECT_TRUE(heard("note").empty());
    // These two data bytes make a note only if the parser still has 0x90 after the real-time byte
    // in between.
    deliver(inport(0), {62, 5});
    EXPECT_EQ(heard("note"), (std::vector<std::string>{"note2:1", "note1:5", "note0:62"}));
}

// Unlike notein without arguments, midiin without one is tied to a single port, so "a" has no
// lines from the second packet. Bytes are logged in decimal, status included: 0x90 is 144 and 0xC5
// is 197.
TEST_F(MidiInput, MidiinPassesEveryByteOfItsPort) {
    probed("midiin", {}, "a");              // the port with offset 0
    probed("midiin", {num(1)}, "b");        // the port with offset 16
    deliver(inport(0), {0x90, 1, 2});
    deliver(inport(1), {0xC5, 3});
    EXPECT_EQ(heard("a"), (std::vector<std::string>{"a0:144", "a0:1", "a0:2"}));
    EXPECT_EQ(heard("b"), (std::vector<std::string>{"b0:197", "b0:3"}));
}

// The flag has to stay set between packets, as the middle one holds plain data bytes that would
// mean nothing without it. The closing 0xF7 is delivered with the rest and clears the flag.
TEST_F(MidiInput, SystemExclusiveSplitOverPacketsArrivesWhole) {
    probed("sysexin", {}, "sx");
    deliver(inport(0), {0xF0, 1, 2});
    EXPECT_EQ(static_cast<int>(inport(0)->p_sysex), 1);
    deliver(inport(0), {3, 4});
    deliver(inport(0), {5, 0xF7});
    EXPECT_EQ(static_cast<int>(inport(0)->p_sysex), 0);
    EXPECT_EQ(heard("sx"), (std::vector<std::string>{"sx0:240", "sx0:1", "sx0:2", "sx0:3", "sx0:4", "sx0:5",
                                                     "sx0:247"}));
}

// The same opening bytes set the flag in the previous test, where a sysexin existed to receive
// them.
TEST_F(MidiInput, WithoutSysexinTheFlagIsNeverSet) {
    deliver(inport(0), {0xF0, 1, 2});
    EXPECT_EQ(static_cast<int>(inport(0)->p_sysex), 0);
}

TEST_F(MidiInput, ADisabledObjectHearsNothingAndThePortMessageRebinds) {
    void *x = probed("notein", {sym("a")}, "n");
    // The temporary vector lives until the end of the full statement, so the pointer from data()
    // stays valid for the whole call.
    typedmess(static_cast<t_object *>(x), gensym("enable"), 1, std::vector<t_atom>{num(0)}.data());
    deliver(inport(0), {0x90, 60, 1});
    EXPECT_TRUE(heard("n").empty());
    typedmess(static_cast<t_object *>(x), gensym("enable"), 1, std::vector<t_atom>{num(1)}.data());
    typedmess(static_cast<t_object *>(x), gensym("port"), 1, std::vector<t_atom>{sym("b")}.data());
    deliver(inport(0), {0x90, 60, 1});
    EXPECT_TRUE(heard("n").empty()) << "now on port b";
    deliver(inport(1), {0x90, 60, 1});
    // Nothing was logged before this point, so the three lines are the pitch, velocity and channel
    // of this one note.
    EXPECT_EQ(heard("n").size(), 3u);
    typedmess(static_cast<t_object *>(x), gensym("a"), 0, nullptr);  // any other selector names a port
    midi_log().clear();
    deliver(inport(0), {0x90, 60, 1});
    EXPECT_EQ(heard("n").size(), 3u);
}

TEST_F(MidiInput, AMessageCutShortIsNotReported) {
    probed("notein", {}, "n");
    deliver(inport(0), {0x90, 60});
    EXPECT_TRUE(heard("n").empty());
}

// Each pgmin has two outlets, so two objects give four lines. The newer object's label has to
// start the first of them, which fixes the calling order as the reverse of creation.
TEST_F(MidiInput, ANewerObjectHearsFirstAndAFreedOneNoMore) {
    void *older = probed("pgmin", {}, "old");
    probed("pgmin", {}, "new");
    deliver(inport(0), {0xC0, 4});
    ASSERT_EQ(midi_log().size(), 4u);
    EXPECT_EQ(midi_log()[0].rfind("new", 0), 0u);
    midi_log().clear();
    freeobject(older);
    deliver(inport(0), {0xC0, 4});
    EXPECT_TRUE(heard("old").empty());
    EXPECT_EQ(heard("new").size(), 2u);
}

// The second argument of notein is a symbol where the other tests pass a channel number.
TEST_F(MidiInput, BadArgumentsMakeNoObject) {
    EXPECT_EQ(make("notein", {sym("a"), sym("x")}), nullptr);
    EXPECT_TRUE(console.contains("notein: bad argument"));
    EXPECT_EQ(make("tcin", {}), nullptr);
}

TEST_F(MidiInput, AssistanceTextsFollowTheOutlets) {
    void *seven = make("ctlin", {num(7)});
    char text[256];
    using AssistFn = void *(*)(void *, void *, long, long, char *);
    auto assist = reinterpret_cast<AssistFn>(zgetfn(static_cast<t_object *>(seven), gensym("assist")));
    ASSERT_NE(assist, nullptr);
    // In the assist call 2 asks about an outlet and 1 about an inlet. With the controller fixed,
    // outlet 1 is the channel, so the text must follow the reduced set of outlets.
    assist(seven, nullptr, 2, 1, text);
    EXPECT_STREQ(text, " MIDI Channel");
    assist(seven, nullptr, 1, 0, text);
    EXPECT_STREQ(text, " port Message Sets MIDI Input Port/Device");
}

}  // namespace
