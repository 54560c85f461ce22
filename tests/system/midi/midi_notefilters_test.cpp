// Notes from the loopback driver's input through "notein" into stripnote and sustain, connected
// as a patch connects them (velocity into the right inlets, pitch into the left).
#include "system/midi/midi_test_util.h"

namespace {

using ruxtest::midi_log;
using ruxtest::midi_probe;
using ruxtest::num;
using Lines = std::vector<std::string>;

class MidiNoteFilters : public ruxtest::MidiTest {
protected:
    void SetUp() override {
        MidiTest::SetUp();
        ASSERT_NE(ruxtest::midi_loopback(), nullptr);
        typedmess(static_cast<t_object *>(gensym("#SM")->thing), gensym("autosetup"), 0, nullptr);
    }
    // Each message as a packet of its own.
    void play(std::vector<std::vector<unsigned char>> messages) {
        for (auto &m : messages) deliver(inport(0), m);
    }
    // notein on channel 1 of the first input port, feeding the filter's pitch and velocity inlets.
    void feed(void *filter) {
        void *in = make("notein", {num(1)});
        ASSERT_NE(in, nullptr);
        ASSERT_EQ(outlet_add(outlet_nth(in, 1), inlet_nth(filter, 1)), 0);
        ASSERT_EQ(outlet_add(outlet_nth(in, 0), filter), 0);
        midi_probe(filter, 0, "pitch");
        midi_probe(filter, 1, "velocity");
    }
};

TEST_F(MidiNoteFilters, StripnoteKeepsNoteOnsOnly) {
    void *x = make("stripnote");
    ASSERT_NE(x, nullptr);
    feed(x);
    play({{0x90, 64, 100}, {0x80, 64, 30}, {0x90, 65, 0}, {0x90, 66, 1}});
    EXPECT_EQ(midi_log(), (Lines{"velocity:100", "pitch:64", "velocity:1", "pitch:66"}));
}

TEST_F(MidiNoteFilters, SustainHoldsNoteOffsWhileTheSwitchIsOn) {
    void *x = make("sustain");
    ASSERT_NE(x, nullptr);
    feed(x);
    // The sustain pedal as a patch would route it: controller 64 into the right inlet.
    void *pedal = make("ctlin", {num(64), num(1)});
    ASSERT_NE(pedal, nullptr);
    ASSERT_EQ(outlet_add(outlet_nth(pedal, 0), inlet_nth(x, 2)), 0);
    play({{0xB0, 64, 127}, {0x90, 60, 100}, {0x80, 60, 0}, {0x90, 62, 90}, {0x90, 62, 0}});
    EXPECT_EQ(midi_log(), (Lines{"velocity:100", "pitch:60", "velocity:90", "pitch:62"}));
    midi_log().clear();
    deliver(inport(0), {0xB0, 64, 0});
    EXPECT_EQ(midi_log(), (Lines{"velocity:0", "pitch:62", "velocity:0", "pitch:60"}));
}

}  // namespace
