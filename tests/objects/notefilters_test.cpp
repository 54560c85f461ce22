// stripnote and sustain driven by hand: velocity into the right inlet, then pitch into the left.
#include "objects_test_util.h"

namespace objtest {
namespace {

// Probes are labelled by outlet number, so "0" is pitch and "1" is velocity. Velocity comes first
// in each expected pair because the right outlet is served before the left.
class NoteFilters : public ObjectsTest {
protected:
    // A note into an object whose velocity inlet is `velocityinlet`.
    void note(t_object *x, long velocity, long pitch, long velocityinlet = 1) {
        // Velocity has to go in first: its inlet only stores the value, and the pitch that follows
        // sets off the output.
        send_int(x, velocityinlet, velocity);
        send_int(x, 0, pitch);
    }
};

TEST_F(NoteFilters, StripnotePassesOnlyNoteOns) {
    t_object *x = make("stripnote");
    ASSERT_NE(x, nullptr);
    probe_all(x);
    note(x, 64, 60);
    note(x, 0, 60);
    note(x, -1, 61);  // any non-zero velocity is a note-on
    // 62.9 is cut to 62, and the stored velocity of -1 still applies to it.
    send_float(x, 0, 62.9);
    EXPECT_EQ(heard(), (Heard{"1:int 64", "0:int 60", "1:int -1", "0:int 61", "1:int -1", "0:int 62"}));
}

TEST_F(NoteFilters, StripnoteShape) {
    t_object *x = make("stripnote");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(inlet_count(x), 2);
    EXPECT_EQ(outlet_count(x), 2);
    EXPECT_EQ(assist_text(x, 1, 0), " Pitch (from notein Left Outlet)");
    EXPECT_EQ(assist_text(x, 1, 1), " Velocity (from notein Velocity Outlet)");
    EXPECT_EQ(assist_text(x, 2, 0), " Pitch");
    EXPECT_EQ(assist_text(x, 2, 1), " Velocity if Note-on Message");
    EXPECT_NE(inlet_cold(x, 0), 1);
    EXPECT_EQ(inlet_cold(x, 1), 1);
}

TEST_F(NoteFilters, SustainHoldsNoteOffsUntilReleased) {
    t_object *x = make("sustain");
    ASSERT_NE(x, nullptr);
    probe_all(x);
    // Inlet 2 switches sustain on, so the note-off below is held back.
    send_int(x, 2, 1);
    note(x, 0, 60);
    EXPECT_TRUE(heard().empty());
    note(x, 90, 62);  // note-ons pass while sustaining
    EXPECT_EQ(heard(), (Heard{"1:int 90", "0:int 62"}));
    heard().clear();
    send_int(x, 2, 0);
    EXPECT_EQ(heard(), (Heard{"1:int 0", "0:int 60"}));
    heard().clear();
    note(x, 0, 64);  // without sustain a note-off passes at once
    // Nothing is held at this point, so switching off again adds no output.
    send_int(x, 2, 0);
    EXPECT_EQ(heard(), (Heard{"1:int 0", "0:int 64"}));
}

TEST_F(NoteFilters, SustainReleasesTheMostRecentFirstAndEachHoldOnce) {
    // The arguments are the starting velocity, 0, and the starting sustain state, 1, so each pitch
    // sent is a note-off to hold.
    t_object *x = make("sustain", {num(0), num(1)});
    ASSERT_NE(x, nullptr);
    probe_all(x);
    note(x, 0, 60);
    note(x, 0, 62);
    note(x, 0, 60);
    send_int(x, 2, 5);  // another non-zero value keeps sustaining
    EXPECT_TRUE(heard().empty());
    send_int(x, 2, 0);
    // Pitch 60 was held twice and comes out twice: three holds give three pairs.
    EXPECT_EQ(heard(), (Heard{"1:int 0", "0:int 60", "1:int 0", "0:int 62", "1:int 0", "0:int 60"}));
    heard().clear();
    send_int(x, 2, 0);
    EXPECT_TRUE(heard().empty()) << "the list is empty after a release";
}

TEST_F(NoteFilters, SustainClearForgetsWithoutOutput) {
    t_object *x = make("sustain", {num(0), num(1)});
    ASSERT_NE(x, nullptr);
    probe_all(x);
    note(x, 0, 60);
    send(x, 0, "clear");
    // The release would put out the held 60 if "clear" had left it in the list.
    send_int(x, 2, 0);
    EXPECT_TRUE(heard().empty());
}

TEST_F(NoteFilters, SustainShapeAndArguments) {
    t_object *x = make("sustain", {num(100), num(0)});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(inlet_count(x), 3);
    EXPECT_EQ(outlet_count(x), 2);
    probe_all(x);
    // No velocity has been sent yet, so the first creation argument, 100, goes out with the pitch.
    send_int(x, 0, 70);  // the velocity given at creation
    send_float(x, 0, 71.5);
    EXPECT_EQ(heard(), (Heard{"1:int 100", "0:int 70", "1:int 100", "0:int 71"}));
    const char *inlets[] = {" Pitch", " Velocity", " Sustain On = 1, Off = 0"};
    for (long i = 0; i < 3; ++i) EXPECT_EQ(assist_text(x, 1, i), inlets[i]);
    EXPECT_EQ(assist_text(x, 2, 0), " Pitch");
    EXPECT_EQ(assist_text(x, 2, 1), " Velocity");
    EXPECT_NE(inlet_cold(x, 0), 1);
    EXPECT_EQ(inlet_cold(x, 2), 1);
}

TEST_F(NoteFilters, FreeingASustainingObjectSendsNothing) {
    // Made outside the fixture's list because the test frees it itself.
    t_object *x = objtest::make("sustain", {num(0), num(1)});
    ASSERT_NE(x, nullptr);
    probe_all(x);
    note(x, 0, 60);
    freeobject(x);
    // The probes outlive the object until TearDown, so a note-off sent while it was being freed
    // would have been recorded.
    EXPECT_TRUE(heard().empty());
}

}  // namespace
}  // namespace objtest
