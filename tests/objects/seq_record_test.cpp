// seq: recording MIDI bytes with their timing, playback at a rate and to ticks, delay, hook and
// print.
#include "seq_test_util.h"

#include <cmath>
#include <limits>

namespace objtest {
namespace {

using rux::SeqEvent;

class SeqRecord : public SeqTest {};

TEST_F(SeqRecord, RecordsMessagesWithTheirDeltaTimes) {
    t_object *x = make("seq");
    send(x, 0, "record");
    bytes(x, {144, 60, 100});
    harness.run(1, 500);
    bytes(x, {144, 60, 0});
    EXPECT_EQ(events(x), (Events{{0, 144, 60, 100, 0}, {500, 144, 60, 0, 0}}));
}

TEST_F(SeqRecord, ALongPauseIsCarriedByAFiller) {
    t_object *x = make("seq");
    send(x, 0, "record");
    bytes(x, {144, 60, 100});
    // A delta has 16 bits, so 70000 ms cannot fit in one event. The recorder puts in a filler with
    // status 254 that carries 65535 ms, and the note-off keeps the remaining 4465.
    harness.run(1, 70000);
    bytes(x, {144, 60, 0});
    EXPECT_EQ(events(x), (Events{{0, 144, 60, 100, 0}, {65535, 254, 0, 0, 0}, {4465, 144, 60, 0, 0}}));
}

TEST_F(SeqRecord, StreamsAreCutIntoMessages) {
    // Running status reuses 144 for the pair 62, 100. A program change takes one data byte, so 5
    // and 6 become two events. Values outside 0 to 255, and 1000 in the middle of a message, are
    // dropped without breaking it: 60 still pairs with the 100 that follows. After 248 there is no
    // status to reuse, so the lone 60 is lost.
    struct Case {
        const char *what;
        std::vector<long> in;
        Events out;
    } cases[] = {
        {"running status", {144, 60, 100, 62, 100}, {{0, 144, 60, 100, 0}, {0, 144, 62, 100, 0}}},
        {"254 ignored", {254, 144, 254, 60, 100}, {{0, 144, 60, 100, 0}}},
        {"program change", {192, 5, 6}, {{0, 192, 5, 0, 0}, {0, 192, 6, 0, 0}}},
        {"data before status", {60, 100, 176, 7, 127}, {{0, 176, 7, 127, 0}}},
        {"out of range", {-1, 256, 144, 60, 1000, 100}, {{0, 144, 60, 100, 0}}},
        {"sysex", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {{0, 0xF0, 0x7E, 0x7F, 0x09}, {0, 0x01, 0xF7, 0, 0}}},
        {"real time, no running status after", {248, 60, 144, 1, 2}, {{0, 248, 0, 0, 0}, {0, 144, 1, 2, 0}}},
    };
    for (const Case &c : cases) {
        // Each case gets a new object, since a running status or half a message left by one case
        // would change how the next is cut.
        t_object *x = make("seq");
        send(x, 0, "record");
        bytes(x, c.in);
        EXPECT_EQ(events(x), c.out) << c.what;
    }
}

TEST_F(SeqRecord, NothingIsRecordedWhenNotRecording) {
    t_object *x = make("seq");
    bytes(x, {144, 60, 100});
    send(x, 0, "record");
    bytes(x, {144, 60, 100});
    send(x, 0, "stop");
    bytes(x, {144, 61, 100});
    // Only the middle message counts: bytes before "record" and after "stop" leave no event.
    EXPECT_EQ(events(x).size(), 1u);
}

TEST_F(SeqRecord, BrokenMessagesArePosted) {
    t_object *x = make("seq");
    send(x, 0, "record");
    bytes(x, {0xF0, 1, 2, 144, 60, 100});  // a status inside sysex closes it
    EXPECT_TRUE(posted("unterminated sysex"));
    bytes(x, {144, 60, 128, 60, 0});  // the note-on lacks its velocity
    EXPECT_TRUE(posted("truncated midi message"));
    // The sysex F0 1 2 is closed by an added F7 in its free fourth byte, and the 144 that cut it
    // short still starts its own message. The unfinished 144 60 is dropped whole, while the 128
    // that interrupted it is recorded.
    EXPECT_EQ(events(x), (Events{{0, 0xF0, 1, 2, 0xF7}, {0, 144, 60, 100, 0}, {0, 128, 60, 0, 0}}));
    bytes(x, {0xF0, 5});
    // Stopping also closes an open sysex, so F0 5 is stored as F0 5 F7 with the last byte left at
    // 0.
    send(x, 0, "stop");
    EXPECT_TRUE(posted("incomplete sysex"));
    EXPECT_EQ(events(x).back(), (SeqEvent{0, 0xF0, 5, 0xF7, 0}));
}

TEST_F(SeqRecord, AppendKeepsTheEventsAndRecordEmpties) {
    t_object *x = make("seq");
    send(x, 0, "record");
    bytes(x, {144, 60, 100});
    // "append" goes on after the existing events, and the next delta is counted from the last one,
    // hence 20. "record" empties the sequence at once, before any new byte arrives.
    send(x, 0, "append");
    harness.run(1, 20);
    bytes(x, {144, 60, 0});
    EXPECT_EQ(events(x), (Events{{0, 144, 60, 100, 0}, {20, 144, 60, 0, 0}}));
    send(x, 0, "record");
    EXPECT_TRUE(events(x).empty());
}

// The bytes heard with the logical time they came out at.
struct Timed {
    std::vector<std::string> heard;
    std::vector<double> times;
};

class SeqPlay : public SeqTest {
protected:
    // A sequence of a note-on and, after `gap` ms, its note-off.
    t_object *two_notes(uint16_t gap) {
        // Both outlets are probed, so a full playback is heard as seven outputs: three bytes for
        // each note message, then the bang from the second outlet.
        t_object *x = make("seq");
        rux::seq_replace(seq(x), {{0, 144, 60, 100, 0}, {gap, 128, 60, 0, 0}});
        probe(x, 0, "midi");
        probe(x, 1, "done");
        return x;
    }
    // Runs the scheduler in 1 ms steps up to `until` ms, noting when each output arrived.
    std::vector<double> run_until(double until) {
        std::vector<double> at;
        // Counting starts from what has already been heard, so the returned times cover only
        // outputs that arrive during this call. A time is that of the 1 ms step in which the
        // output was noticed.
        size_t seen = heard().size();
        while (harness.now() < until) {
            harness.run(1, 1);
            while (seen < heard().size()) {
                at.push_back(harness.now());
                ++seen;
            }
        }
        return at;
    }
};

TEST_F(SeqPlay, PlaysAtTheRateGiven) {
    // The argument is a rate in which 1024 means normal speed: 500 ms at 2048 comes out as 500 *
    // 1024 / 2048 = 250 ms, and at 512 as 1000 ms. No argument and 0 both play at normal speed.
    struct Case {
        std::vector<t_atom> args;
        double second;  // when the note-off is due
    } cases[] = {{{}, 500}, {{num(0)}, 500}, {{num(1024)}, 500}, {{num(2048)}, 250}, {{num(512)}, 1000}};
    for (const Case &c : cases) {
        heard().clear();
        t_object *x = two_notes(500);
        double start = harness.now();
        send(x, 0, "start", c.args);
        // The indices used below match those of heard() because the list was cleared and "start"
        // itself puts nothing out; the first event waits for the scheduler. 1200 ms covers the
        // slowest case, due at 1000.
        std::vector<double> at = run_until(start + 1200);
        ASSERT_EQ(heard(), (Heard{"midi:int 144", "midi:int 60", "midi:int 100", "midi:int 128", "midi:int 60",
                                  "midi:int 0", "done:bang"}));
        EXPECT_NEAR(at[3] - start, c.second, 1.0);
        EXPECT_EQ(at[6], at[3]) << "done follows the last event at once";
    }
}

TEST_F(SeqPlay, BangPlaysAtNormalSpeedAndStopEndsIt) {
    t_object *x = two_notes(500);
    double start = harness.now();
    send(x, 0, "bang");
    run_until(start + 100);
    send(x, 0, "stop");
    run_until(start + 1000);
    // The stop at 100 ms comes before the note-off at 500, and a stopped sequence does not send
    // the bang for its end either.
    EXPECT_EQ(heard(), (Heard{"midi:int 144", "midi:int 60", "midi:int 100"}));
}

TEST_F(SeqPlay, ASlowRateDoesNotOverflow) {
    t_object *x = two_notes(65535);
    double start = harness.now();
    send(x, 0, "start", {num(1)});  // 65535 ms at 1/1024 speed: about 67 million ms
    run_until(start + 5);
    heard().clear();
    // The note-off is due 65535 * 1024 = 67107840 ms after the start. With the 5 ms already run
    // this ends 5 ms short of it, and the next 20 ms pass it.
    harness.run(1, 65535.0 * 1024 - 10);
    EXPECT_TRUE(heard().empty());
    harness.run(1, 20);
    // Three bytes of the note-off and the closing bang.
    EXPECT_EQ(heard().size(), 4u);
}

TEST_F(SeqPlay, SysexPlaysBackByteForByte) {
    t_object *x = make("seq");
    send(x, 0, "record");
    bytes(x, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    probe(x, 0, "midi");
    send(x, 0, "start");
    harness.run(1, 1);
    // The recording fills two events, the second being 1, F7 and two unused zeros. Playback ends
    // at F7, so the zeros are not sent.
    EXPECT_EQ(heard(), (Heard{"midi:int 240", "midi:int 126", "midi:int 127", "midi:int 9", "midi:int 1",
                              "midi:int 247"}));
}

TEST_F(SeqPlay, StoppingInsideSysexClosesIt) {
    t_object *x = make("seq");
    rux::seq_replace(seq(x), {{0, 0xF0, 1, 2, 3}, {100, 4, 0xF7, 0, 0}});
    probe(x, 0, "midi");
    send(x, 0, "start");
    harness.run(1, 10);
    // Only the first event has played, so the receiver is in the middle of a sysex. Stopping sends
    // the missing 247 at once; the 4 of the second event is never heard. The second stop finds
    // nothing open and stays silent.
    send(x, 0, "stop");
    EXPECT_TRUE(posted("incomplete sysex"));
    EXPECT_EQ(heard(), (Heard{"midi:int 240", "midi:int 1", "midi:int 2", "midi:int 3", "midi:int 247"}));
    heard().clear();
    send(x, 0, "stop");
    EXPECT_TRUE(heard().empty());
}

TEST_F(SeqPlay, ZeroDeltasPlayInOneCall) {
    t_object *x = make("seq");
    // A thousand events without a delta must all go out within one 1 ms run. Only the second
    // outlet is probed, so the bang alone shows that the end was reached.
    Events all(1000, SeqEvent{0, 0xC0, 1, 0, 0});
    rux::seq_replace(seq(x), all);
    probe(x, 1, "done");
    send(x, 0, "start");
    harness.run(1, 1);
    EXPECT_EQ(heard(), (Heard{"done:bang"}));
}

// Each tick moves the sequence on by 1/48 s, about 20.83 ms, whatever the real time between ticks.
// The note-off at 500 ms is therefore 24 ticks away: 500 ms at 48 ticks a second, 1000 at 24 and
// 250 at 96.
TEST_F(SeqPlay, TicksSetTheSpeed) {
    // 48 ticks a second is normal speed; 24 half speed, 96 double.
    struct Case {
        double perSecond;
        double second;  // when the note-off is due after the first tick
    } cases[] = {{48, 500}, {24, 1000}, {96, 250}};
    for (const Case &c : cases) {
        heard().clear();
        t_object *x = two_notes(500);
        // A rate of -1 makes playback wait for "tick" messages instead of following the
        // scheduler's time.
        send(x, 0, "start", {num(-1)});
        double start = harness.now();
        double period = 1000.0 / c.perSecond;
        std::vector<double> at;
        size_t seen = 0;
        for (int k = 0; k * period < c.second + 200; ++k) {
            // Each tick is placed from the start time, not from the previous tick, so fractional
            // periods such as 20.83 ms do not drift.
            harness.move(start + k * period - harness.now());
            harness.run(1, 0);
            send(x, 0, "tick");
            // Stops short of the next tick: with a period of 20.83 ms it runs 19 steps, and the
            // move at the top of the loop covers the remaining 1.83 ms.
            for (int ms = 0; ms < static_cast<int>(period) - 1; ++ms) {
                harness.run(1, 1);
                for (; seen < heard().size(); ++seen) at.push_back(harness.now());
            }
        }
        ASSERT_EQ(heard().size(), 7u) << c.perSecond;
        // Sequence time runs from the first tick, which only notes its time: the first event
        // waits for the second tick.
        EXPECT_NEAR(at[0] - start, period, 1.5) << c.perSecond;  // fired by the poll after the tick
        EXPECT_NEAR(at[3] - start, c.second, 1) << c.perSecond;
    }
}

TEST_F(SeqPlay, WithoutTicksNothingPlays) {
    t_object *x = two_notes(500);
    send(x, 0, "start", {num(-1)});
    harness.run(100, 10);
    EXPECT_TRUE(heard().empty());
}

TEST_F(SeqPlay, DelaySetsTheFirstDelta) {
    t_object *x = make("seq");
    send(x, 0, "delay", {num(100)});
    EXPECT_TRUE(posted("empty"));
    rux::seq_replace(seq(x), {{0, 144, 60, 100, 0}, {5, 128, 60, 0, 0}});
    send(x, 0, "delay", {num(65535)});
    EXPECT_TRUE(posted("delay limited to 65535"));
    // A delay of 65535 is refused, not clamped: the message is posted and the first delta stays at
    // 0.
    EXPECT_EQ(events(x)[0].delta, 0);
    send(x, 0, "delay", {num(100)});
    // Only the first event's delta is replaced; the 5 ms between the two events stay as they were.
    EXPECT_EQ(events(x), (Events{{100, 144, 60, 100, 0}, {5, 128, 60, 0, 0}}));
}

TEST_F(SeqPlay, HookMultipliesDeltasKeepingSixteenBits) {
    // Products keep their low 16 bits: 60000 * 2 = 120000 becomes 120000 - 65536 = 54464, and -100
    // becomes 65536 - 100 = 65436. Factors whose products fit no integer, such as NaN, infinity
    // and 1e30, give 0.
    struct Case {
        double factor;
        uint16_t first, second;
    } cases[] = {{2, 200, 60000 * 2 - 65536},
                 {0.5, 50, 30000},
                 {-1, 65436, 5536},
                 {std::numeric_limits<double>::quiet_NaN(), 0, 0},
                 {std::numeric_limits<double>::infinity(), 0, 0},
                 {1e30, 0, 0}};
    for (const Case &c : cases) {
        t_object *x = make("seq");
        rux::seq_replace(seq(x), {{100, 144, 60, 100, 0}, {60000, 128, 60, 0, 0}});
        send(x, 0, "hook", {flt(c.factor)});
        Events e = events(x);
        EXPECT_EQ(e[0].delta, c.first) << c.factor;
        EXPECT_EQ(e[1].delta, c.second) << c.factor;
    }
}

TEST_F(SeqPlay, PrintShowsTheFirstBlock) {
    t_object *x = make("seq");
    send(x, 0, "print");
    EXPECT_TRUE(posted("no sequence"));
    console.clear();
    Events all = {{7, 144, 60, 100, 0}, {65535, 254, 0, 0, 0}, {3, 192, 4, 0, 0}, {0, 0xF0, 1, 2, 3},
                  {0, 4, 0xF7, 0, 0}};
    rux::seq_replace(seq(x), all);
    send(x, 0, "print");
    // Delta and bytes share one line for short messages, but sysex bytes are posted one by one,
    // each followed by a space. An arrow marks fillers and events that continue a sysex.
    EXPECT_EQ(lines(), (std::vector<std::string>{"midiseq:", "(7) 144 60 100", "(65535)-> ", "(3) 192 4", "(0) ",
                                                 "240", " ", "1", " ", "2", " ", "3", " ", "(0)-> ", "4", " ",
                                                 "247", " "}));
    console.clear();
    rux::seq_replace(seq(x), Events(17, SeqEvent{1, 144, 1, 1, 0}));
    send(x, 0, "print");
    // Seventeen events are one more than is shown: a heading, 16 events and the closing dots make
    // 18 lines.
    ASSERT_EQ(lines().size(), 18u);
    EXPECT_EQ(lines().back(), "...");
}

TEST_F(SeqPlay, FreeingWhilePlayingStopsTheClock) {
    t_object *x = make("seq");
    rux::seq_replace(seq(x), Events(40, SeqEvent{10, 144, 1, 1, 0}));
    send(x, 0, "start");
    // Events lie 10 ms apart, so after 25 ms the object is in the middle of playing, with the next
    // event still due when it is freed.
    harness.run(1, 25);
    freeobject(x);
    harness.run(1, 100);  // the clock is gone with the object
    SUCCEED();
}

TEST_F(SeqPlay, AssistTexts) {
    t_object *x = make("seq");
    // The second argument selects the side, 1 for inlets and 2 for outlets; the third is the index
    // on that side.
    EXPECT_EQ(assist_text(x, 1, 0), " MIDI Data In, Many Other Messages");
    EXPECT_EQ(assist_text(x, 2, 0), " MIDI Data Out When Playing");
    EXPECT_EQ(assist_text(x, 2, 1), " bang When Sequence Done");
}

}  // namespace
}  // namespace objtest
