// seq through the MIDI layer: one seq plays into "midiout" on the loopback driver's first port,
// another records what "midiin" hears there. The driver is compiled into this program (its
// plug-in links the shared runtime).
#include "midi_drivers/loopback/loopback_driver.cpp"

#include "seq_test_util.h"

#include "app/loading/loader.h"
#include "app/objmaker.h"
#include "system/midi/sysmidi.h"

namespace objtest {
namespace {

using rux::SeqEvent;

// Fixture that gives the MIDI layer a private configuration folder and the loopback driver for one
// test. SetUp points XDG_CONFIG_HOME into the test's folder before it starts the layer, then loads
// the driver and sends "autosetup" to it. TearDown resets the layer and puts the variable back.
class SeqLoopback : public SeqTest {
protected:
    void SetUp() override {
        SeqTest::SetUp();
        const char *xdg = std::getenv("XDG_CONFIG_HOME");
        // Kept apart from the saved text because an unset variable and an empty one differ: the
        // first needs unsetenv on the way out, the second setenv.
        had_xdg_ = xdg != nullptr;
        if (xdg) saved_xdg_ = xdg;
        std::filesystem::create_directories(file("config"));
        setenv("XDG_CONFIG_HOME", file("config").c_str(), 1);
        rux::sysmidi_installinput();
        rux::sysmidi_reset();
        // The driver's main runs only while no constructor is registered under its name, so a
        // later test in the same process does not run it again.
        if (!rux::objmaker_constructor(gensym("midi_loopback")))
            rux::loader_runmain(midi_loopback_main, nullptr, "midi_loopback.vqe", 0, gensym("midi_loopback"));
        ASSERT_NE(rux::sysmidi_loaddriver(0, "midi_loopback.vqe", FOURCC('i', 'L', 'a', 'F')), nullptr);
        typedmess(static_cast<t_object *>(gensym("#SM")->thing), gensym("autosetup"), 0, nullptr);
    }
    void TearDown() override {
        SeqTest::TearDown();
        rux::sysmidi_reset();
        if (had_xdg_) setenv("XDG_CONFIG_HOME", saved_xdg_.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }

private:
    std::string saved_xdg_;
    bool had_xdg_ = false;
};

TEST_F(SeqLoopback, WhatOneSeqPlaysTheOtherRecords) {
    // The deltas add up to 1567 ms. The sysex F0 7E 7F 09 01 F7 takes two events, because an event
    // holds at most four bytes; the second has delta 0 and starts with a data byte.
    Events played = {{0, 0x90, 60, 100, 0},  {250, 0x80, 60, 0, 0},  {0, 0xB0, 7, 99, 0},
                     {300, 0xC0, 5, 0, 0},   {17, 0xF0, 0x7E, 0x7F, 0x09}, {0, 0x01, 0xF7, 0, 0},
                     {1000, 0x90, 62, 1, 0}};
    t_object *player = make("seq");
    rux::seq_replace(seq(player), played);
    t_object *out = make("midiout", {sym("a")});
    t_object *in = make("midiin", {sym("a")});
    t_object *recorder = make("seq");
    ASSERT_TRUE(out && in && recorder);
    ASSERT_EQ(outlet_add(outlet_nth(player, 0), out), 0);
    ASSERT_EQ(outlet_add(outlet_nth(in, 0), recorder), 0);

    send(recorder, 0, "record");
    send(player, 0, "start");
    // Steps of 1 ms let the recorder stamp each message close to its due time, and 1700 steps
    // leave room after the last event at 1567 ms.
    for (int ms = 0; ms < 1700; ++ms) harness.run(1, 1);
    send(recorder, 0, "stop");

    Events got = events(recorder);
    ASSERT_EQ(got.size(), played.size());
    long tp = 0, tg = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        // Both deltas are set to 0 here so that only the bytes are compared.
        EXPECT_EQ((SeqEvent{0, got[i].status, got[i].data1, got[i].data2, got[i].data3}),
                  (SeqEvent{0, played[i].status, played[i].data1, played[i].data2, played[i].data3}))
            << i;
        tp += played[i].delta;
        tg += got[i].delta;
        // Running totals are compared rather than single deltas, so rounding errors cannot add up
        // unnoticed. The first recorded delta is subtracted because it measures the wait before
        // playback, not the sequence.
        if (i) EXPECT_NEAR(tg - got[0].delta, tp, 1) << i;
    }
}

}  // namespace
}  // namespace objtest
