// follow: matching played pitches against a score, skipped and late notes, the octave flag,
// next, recording and playback through the note-on filter.
#include "seq_test_util.h"

namespace objtest {
namespace {

using rux::SeqEvent;

// A score of note-ons `gap` ms apart, each followed at once by its note-off.
Events score(std::vector<int> pitches, uint16_t gap) {
    Events out;
    for (size_t i = 0; i < pitches.size(); ++i) {
        auto p = static_cast<uint8_t>(pitches[i]);
        // The first note starts at time 0, so note i sounds at i * gap ms. Status 0x90 with
        // velocity 64 is a note-on.
        out.push_back(SeqEvent{static_cast<uint16_t>(i ? gap : 0), 0x90, p, 64, 0});
        // A note-on with velocity 0 counts as a note-off in MIDI.
        out.push_back(SeqEvent{0, 0x90, p, 0, 0});
    }
    return out;
}

class Follow : public SeqTest {
protected:
    // The notes go straight into the sequence, without a file. ASSERT macros need a function
    // returning void, hence the explicit null check.
    t_object *follower(const Events &notes, std::vector<t_atom> args = {}) {
        t_object *x = make("follow", std::move(args));
        EXPECT_NE(x, nullptr);
        if (!x) return nullptr;
        rux::seq_replace(seq(x), notes);
        probe(x, 0, "index");
        probe(x, 1, "pitch");
        return x;
    }
    // A follower made with arguments after the score file name.
    t_object *follower_file(const Events &notes, std::vector<t_atom> more) {
        // The file holds absolute times where the events hold deltas, so they are added up: a gap
        // of 100 gives 0, 0, 100, 100, 200, 200.
        std::string text;
        long t = 0;
        for (const SeqEvent &e : notes) {
            t += e.delta;
            text += std::to_string(t) + " " + std::to_string(e.status) + " " + std::to_string(e.data1) + " " +
                    std::to_string(e.data2) + ";\n";
        }
        put_text("score.txt", text);
        std::vector<t_atom> args = {sym(file("score.txt").c_str())};
        args.insert(args.end(), more.begin(), more.end());
        t_object *x = make("follow", args);
        EXPECT_NE(x, nullptr);
        probe(x, 0, "index");
        probe(x, 1, "pitch");
        return x;
    }
    void play(t_object *x, std::vector<long> pitches) {
        for (long p : pitches) send_int(x, 0, p);
    }
};

constexpr int C = 60, D = 62, E = 64, F = 65;

TEST_F(Follow, ScorePlayedInOrder) {
    t_object *x = follower(score({C, D, E, F}, 100));
    // follow reports its starting index, and each match reports the index of the note expected
    // next, so the last note of four gives 4.
    send(x, 0, "follow", {num(0)});
    play(x, {C, D, E, F});
    EXPECT_EQ(heard(), (Heard{"index:int 0", "index:int 1", "index:int 2", "index:int 3", "index:int 4"}));
}

TEST_F(Follow, FollowStartsFurtherOn) {
    t_object *x = follower(score({C, D, E, F}, 100));
    send(x, 0, "follow", {num(2)});
    // C lies before the starting point and moves nothing; E is note 2 and advances to 3.
    play(x, {C, E});
    EXPECT_EQ(heard(), (Heard{"index:int 2", "index:int 3"}));
}

TEST_F(Follow, ASkippedNoteThatComesLateIsAbsorbed) {
    // The second D at the end is the trap: if the late D were not absorbed, it could match there.
    t_object *x = follower(score({C, D, E, F, D}, 100));
    send(x, 0, "follow", {num(0)});
    play(x, {C, E});
    // E reports twice: 2 for passing over D and 3 for its own match.
    EXPECT_EQ(heard(), (Heard{"index:int 0", "index:int 1", "index:int 2", "index:int 3"}));
    heard().clear();
    play(x, {D});  // D lies 100 ms before E: inside the window
    EXPECT_TRUE(heard().empty());
    play(x, {F});
    EXPECT_EQ(heard(), (Heard{"index:int 4"}));
}

TEST_F(Follow, ALateNoteOutsideTheWindowMatchesAhead) {
    t_object *x = follower(score({C, D, E, F, D}, 200));
    send(x, 0, "follow", {num(0)});
    play(x, {C, E});
    heard().clear();
    play(x, {D});  // 200 ms before E: forgotten, so the D after F matches
    // Passing over F gives 4 and matching the last D gives 5.
    EXPECT_EQ(heard(), (Heard{"index:int 4", "index:int 5"}));
}

TEST_F(Follow, WrongNotesMoveNothing) {
    t_object *x = follower(score({C, D, E, F}, 100));
    send(x, 0, "follow", {num(0)});
    // Neither 30 nor 31 is in the score, so D still matches as note 1 afterwards.
    play(x, {C, 30, 31});
    play(x, {D});
    EXPECT_EQ(heard(), (Heard{"index:int 0", "index:int 1", "index:int 2"}));
}

TEST_F(Follow, WithSkipLimitZeroTheWindowDecides) {
    struct Case {
        uint16_t gap;
        Heard out;
    } cases[] = {{50, {"index:int 0", "index:int 1", "index:int 2", "index:int 3"}}, {100, {"index:int 0"}}};
    for (const Case &c : cases) {
        heard().clear();
        // The argument 0 is the skip limit. At a gap of 50 ms, E lies 100 ms after C and matches;
        // at 100 ms it lies 200 ms after and is refused.
        t_object *x = follower_file(score({C, D, E, F}, c.gap), {num(0)});
        send(x, 0, "follow", {num(0)});
        // Two notes ahead: within 150 ms of the first note passed over only when the notes are
        // 50 ms apart.
        play(x, {E});
        EXPECT_EQ(heard(), c.out) << c.gap;
    }
}

TEST_F(Follow, TheOctaveFlagMatchesAnOctaveAway) {
    t_object *x = follower_file(score({C, D, E}, 100), {});
    send(x, 0, "follow", {num(0)});
    play(x, {C + 12});
    EXPECT_EQ(heard(), (Heard{"index:int 0"}));
    // This box reads the score file that follower_file wrote above, so the order of the two
    // matters. The first box, without the flag, ignored the same C an octave up.
    t_object *y = make("follow", {sym("-o"), sym(file("score.txt").c_str())});
    probe(y, 0, "octave");
    send(y, 0, "follow", {num(0)});
    play(y, {C + 12, D - 12});
    EXPECT_EQ(heard(), (Heard{"index:int 0", "octave:int 0", "octave:int 1", "octave:int 2"}));
}

TEST_F(Follow, NextPlaysTheCurrentNote) {
    t_object *x = follower(score({C, D}, 100));
    // Before follow there is no current note, so next posts an error and sends nothing.
    send(x, 0, "next");
    EXPECT_TRUE(posted("next: need to turn on follow"));
    EXPECT_TRUE(heard().empty());
    send(x, 0, "follow", {num(0)});
    send(x, 0, "next");
    send(x, 0, "next");
    // Both notes have been played, so this call sends no pitch: it repeats the index 2 and posts
    // the end.
    send(x, 0, "next");
    EXPECT_TRUE(posted("end of score"));
    EXPECT_EQ(heard(), (Heard{"index:int 0", "pitch:int 60", "index:int 1", "pitch:int 62", "index:int 2",
                              "index:int 2"}));
}

TEST_F(Follow, ArgumentsAreChecked) {
    {
        ConstructingBox box;
        // Bad arguments are reported, but the box is still made. The messages count the box name
        // as the first argument, so the x after the file name is the third.
        t_object *x = make("follow", {sym("follow_no_such_score"), sym("x")});
        ASSERT_NE(x, nullptr);
    }
    EXPECT_TRUE(posted("couldn't read follow_no_such_score"));
    EXPECT_TRUE(posted("third arg needs an integer"));
    console.clear();
    make("follow", {num(3)});
    EXPECT_TRUE(posted("bad filename"));
    put_text("s.txt", "0 144 60 64;\n");
    make("follow", {sym(file("s.txt").c_str()), num(2), sym("y")});
    EXPECT_TRUE(posted("fourth arg needs an integer"));
}

TEST_F(Follow, RecordingStoresNoteOnsOfVelocitySixty) {
    t_object *x = make("follow");
    send(x, 0, "record");
    send_int(x, 0, 60);
    // One step of 250 ms, which becomes the delta of the next recorded event.
    harness.run(1, 250);
    send_int(x, 0, -3);  // a pitch, never a status byte
    send_int(x, 0, 200);
    // Pitches keep their low seven bits: -3 becomes 125 and 200 becomes 72.
    EXPECT_EQ(events(x), (Events{{0, 144, 60, 60, 0}, {250, 144, 125, 60, 0}, {0, 144, 72, 60, 0}}));
}

TEST_F(Follow, PlaybackSendsPitchesOfNoteOns) {
    // The controller event and the 0x80 note-off must not come out as pitches. 0x91 is a note-on
    // on the second channel and passes, even with velocity 1.
    t_object *x = follower({{0, 0x90, 60, 64, 0}, {0, 0xB0, 7, 100, 0}, {10, 0x80, 60, 0, 0}, {10, 0x91, 62, 1, 0}});
    send(x, 0, "start");
    // The last event lies at 20 ms, so 30 steps of 1 ms play the whole sequence.
    harness.run(30, 1);
    EXPECT_EQ(heard(), (Heard{"pitch:int 60", "pitch:int 62"}));
}

TEST_F(Follow, TheBoxShowsOneInlet) {
    t_object *x = make("follow");
    // The second argument chooses the side, 1 for inlets and 2 for outlets; the leading space
    // belongs to the text.
    EXPECT_EQ(assist_text(x, 1, 0), " MIDI Pitch Input, Many Other Messages");
    EXPECT_EQ(assist_text(x, 2, 0), " Number of Note In Score");
    EXPECT_EQ(assist_text(x, 2, 1), " MIDI Pitch Output");
    EXPECT_EQ(inlet_count(x), 1);
    EXPECT_EQ(outlet_count(x), 2);
}

}  // namespace
}  // namespace objtest
