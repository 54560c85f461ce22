// route, messfilt, select, gate, switch and grab, made from box text as an object box makes them.
#include "objects_test_util.h"

#include <climits>

namespace objtest {
namespace {

// In the expected lines the number before the colon is the outlet that put the message out,
// counted from 0.
class Routing : public ObjectsTest {};

// Outlet 0 belongs to 1, outlet 1 to foo, and outlet 2 takes what matches neither. The matched
// element is removed: 1 2 3 leaves "list 2 3", foo 7 leaves "int 7", and a lone 1 leaves nothing,
// so a bang goes out.
TEST_F(Routing, RouteMatchesTheFirstElement) {
    t_object *x = box("route 1 foo");
    ASSERT_NE(x, nullptr);
    probe_all(x);
    send(x, 0, "list", {num(1), num(2), num(3)});
    send(x, 0, "foo", {sym("bar")});
    send_int(x, 0, 2);
    send_int(x, 0, 1);
    send(x, 0, "foo");
    // When the remainder starts with a symbol, that symbol becomes the selector: 1 b 4 goes out as
    // "b 4", not as a list.
    send(x, 0, "list", {num(1), sym("b"), num(4)});
    send(x, 0, "list", {sym("foo"), num(7)});
    send(x, 0, "bang");
    EXPECT_EQ(heard(), (Heard{"0:list 2 3", "1:bar", "2:int 2", "0:bang", "1:bang", "0:b 4", "1:int 7", "2:bang"}));
}

TEST_F(Routing, RouteComparesLongsAndFloatsOnlyInLists) {
    t_object *x = box("route 1");
    probe_all(x);
    // Alone, the float 1.0 doesn't match the long 1 and leaves by outlet 1. At the head of a list
    // it does match, so only the 5 remains.
    send_float(x, 0, 1.0);
    send(x, 0, "list", {flt(1.0), num(5)});
    t_object *f = box("route 2.5 float int");
    probe_all(f);
    send_int(f, 0, 3);
    // Two entries match: 2.5 as a value, which leaves a bang, and the type name float, which
    // passes the message whole.
    send_float(f, 0, 2.5);
    send(f, 0, "list", {num(2), num(1)});  // no entry equals 2
    EXPECT_EQ(heard(), (Heard{"1:float 1", "0:int 5", "2:int 3", "0:bang", "1:float 2.5", "3:list 2 1"}));
}

TEST_F(Routing, RouteListPassesWholeListsAndEveryMatchOutputs) {
    t_object *x = box("route list 4");
    probe_all(x);
    send(x, 0, "list", {num(4), num(5)});
    // The entry "list" doesn't take a list that starts with a symbol: a 5 goes whole to the
    // no-match outlet 2.
    send(x, 0, "list", {sym("a"), num(5)});
    EXPECT_EQ(heard(), (Heard{"0:list 4 5", "1:int 5", "2:list a 5"}));
    // The second argument picks the side, 2 for outlets and 1 for inlets; the third is the index
    // from 0.
    EXPECT_EQ(assist_text(x, 2, 1), "Outputs if Input Matches 4");
    EXPECT_EQ(assist_text(x, 2, 2), "Input if Input Doesn't Match");
}

TEST_F(Routing, MessfiltRoutesBySelector) {
    t_object *x = box("messfilt int float");
    probe_all(x);
    send_int(x, 0, 3);
    send_float(x, 0, 2.5);
    send(x, 0, "foo", {num(1)});
    t_object *y = box("messfilt foo bang foo");
    probe_all(y);
    // A selector given twice outputs at both places, right to left: outlet 2 before outlet 0. With
    // foo removed, the symbol a becomes the selector.
    send(y, 0, "foo", {sym("a"), num(2)});
    send(y, 0, "bang");
    send(y, 0, "list", {num(1), num(2)});
    EXPECT_EQ(heard(), (Heard{"0:int 3", "1:float 2.5", "2:foo 1", "2:a 2", "0:a 2", "1:bang", "3:list 1 2"}));
    EXPECT_EQ(assist_text(x, 2, 2), "Input Message if Message Doesn\u2019t Match");
    EXPECT_EQ(assist_text(x, 2, 1), "Message Arguments if Message is float");
}

TEST_F(Routing, SelectSeveralValues) {
    t_object *x = box("sel 1 2");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(inlet_count(x), 1);
    probe_all(x);
    send_int(x, 0, 2);
    send_int(x, 0, 3);
    // A bang that matches nothing comes out as "symbol bang".
    send(x, 0, "bang");
    // Against whole-number arguments a float is cut to its integer part, so 1.9 matches 1.
    send_float(x, 0, 1.9);
    send(x, 0, "symbol", {sym("q")});
    EXPECT_EQ(heard(), (Heard{"1:bang", "2:int 3", "2:symbol bang", "0:bang", "2:symbol q"}));
    EXPECT_EQ(assist_text(x, 2, 2), "Input if Input Doesn\u2019t Match");
    heard().clear();
    t_object *s = box("select foo 2.5 foo");
    probe_all(s);
    // Unlike messfilt, a value given twice fires just its first outlet, and the arguments after
    // the selector are dropped.
    send(s, 0, "foo", {num(1)});
    send_float(s, 0, 2.5);
    send(s, 0, "bar", {num(1)});
    EXPECT_EQ(heard(), (Heard{"0:bang", "1:bang", "3:bar 1"}));
}

// With a single value, a second inlet replaces it. Both 5.0 and 5.5 match 5 because the fraction
// is cut; after 7 arrives on the right, 7 matches and the assist text names it.
TEST_F(Routing, SelectOneValueHasARightInlet) {
    t_object *x = box("sel 5");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(inlet_count(x), 2);
    probe_all(x);
    send_float(x, 0, 5.);
    send_float(x, 0, 5.5);
    send_int(x, 1, 7);
    send_int(x, 0, 7);
    send(x, 0, "foo");
    EXPECT_EQ(heard(), (Heard{"0:bang", "0:bang", "0:bang", "1:foo"}));
    EXPECT_EQ(assist_text(x, 2, 0), "bang if Input Matches 7");
    EXPECT_EQ(inlet_cold(x, 1), 1);
    // An argument still to be filled in, or none, also gives the two-inlet form.
    EXPECT_EQ(inlet_count(box("sel #1")), 2);
    EXPECT_EQ(inlet_count(box("sel")), 2);
}

TEST_F(Routing, GateSendsItsRightInletToTheOpenOutlet) {
    t_object *x = box("gate 2 1");
    ASSERT_NE(x, nullptr);
    probe_all(x);
    send_int(x, 1, 10);
    // Zero closes the gate, so the 11 that follows is lost. The 5 is past the last outlet and is
    // held to 2, which is where foo comes out.
    send_int(x, 0, 0);
    send_int(x, 1, 11);
    send_int(x, 0, 5);
    send(x, 1, "foo", {num(1)});
    // A bang reports the open outlet's number at outlet 0, even though outlet 2 is the open one.
    send(x, 0, "bang");
    // A negative number opens the first outlet: after -3 the float leaves by outlet 0.
    send_int(x, 0, -3);
    send_float(x, 1, 1.5);
    EXPECT_EQ(heard(), (Heard{"0:int 10", "1:foo 1", "0:int 2", "0:float 1.5"}));
    EXPECT_EQ(assist_text(x, 2, 0), "Gate Output 1 (Currently Open)");
    EXPECT_EQ(assist_text(x, 2, 1), "Gate Output 2 (Currently Closed)");
    EXPECT_EQ(inlet_cold(x, 0), 1);
    EXPECT_EQ(inlet_cold(x, 1), 0);
    // The number of outlets is kept between 1 and 100.
    EXPECT_EQ(outlet_count(box("gate 0")), 1);
    EXPECT_EQ(outlet_count(box("gate 500")), 100);
}

TEST_F(Routing, SwitchPassesTheOpenInput) {
    t_object *x = box("switch 3");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(inlet_count(x), 4);
    probe(x, 0, "out");
    send_int(x, 3, 1);  // nothing is open yet
    send_int(x, 0, 2);
    send_int(x, 2, 20);
    send_int(x, 3, 30);
    // Here a negative number counts by its magnitude: -3 opens input 3, so 31 passes and 21
    // doesn't. The later bang reports that 3.
    send_int(x, 0, -3);
    send_int(x, 3, 31);
    send_int(x, 2, 21);
    send(x, 0, "bang");
    send_int(x, 0, 0);
    send_int(x, 3, 32);
    EXPECT_EQ(heard(), (Heard{"out:int 20", "out:int 31", "out:int 3"}));
    EXPECT_EQ(assist_text(x, 1, 3), "Switch Input 3 (Currently Closed)");
}

TEST_F(Routing, SwitchTakesTheMagnitudeOfTheMostNegativeLong) {
    t_object *x = box("switch 3 1");
    probe(x, 0, "out");
    // INT_MIN has no positive counterpart in 32 bits. The switch must still land on its last
    // input, so 10 is dropped and 30 passes; the float -1e10, beyond the int range, does the same.
    send_int(x, 0, INT_MIN);
    send_int(x, 1, 10);
    send_int(x, 3, 30);
    send_float(x, 0, -1e10);
    send_int(x, 3, 31);
    EXPECT_EQ(heard(), (Heard{"out:int 30", "out:int 31"}));
}

TEST_F(Routing, GrabCatchesWhatTheConnectedObjectSends) {
    t_object *x = box("grab 2");
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(outlet_count(x), 3);
    t_object *plus = box("+ 1");
    // The outlet after the two result outlets leads to the object to be grabbed.
    ASSERT_EQ(outlet_add(outlet_nth(x, 2), plus), 0);
    t_object *below = box("int");
    outlet_add(outlet_nth(plus, 0), below);
    probe(below, 0, "below");
    probe(x, 0, "grab");
    // During the grab the sum 5 + 1 goes to the grab's own outlet and the cord to the int box is
    // bypassed. Afterwards that cord works again, so 7 arrives as 8.
    send_int(x, 0, 5);
    send_int(plus, 0, 7);  // outside the grab it sends as usual
    EXPECT_EQ(heard(), (Heard{"grab:int 6", "below:int 8"}));
    EXPECT_EQ(assist_text(x, 2, 2), "Connect to Object That Will Receive Message");
    EXPECT_EQ(assist_text(x, 2, 0), "Result of Remote Message");
}

// A named grab has every receive of the name put the message out into the grab's result outlets:
// the objects behind the receives never see it.
TEST_F(Routing, NamedGrabTakesWhatEveryReceivePutsOut) {
    t_object *x = box("grab 1 routing_grab");
    ASSERT_NE(x, nullptr);
    // A grab with a name has no outlet for connecting, just the result outlet.
    EXPECT_EQ(outlet_count(x), 1);
    t_object *r1 = box("r routing_grab");
    t_object *r2 = box("r routing_grab");
    t_object *plus = box("+ 10");
    t_object *times = box("* 2");
    outlet_add(outlet_nth(r1, 0), plus);
    outlet_add(outlet_nth(r2, 0), times);
    probe(plus, 0, "plus");
    probe(times, 0, "times");
    probe(x, 0, "grab");
    // Two receives share the name, so the 3 comes back twice.
    send_int(x, 0, 3);
    EXPECT_EQ(heard(), (Heard{"grab:int 3", "grab:int 3"}));
    // Named another name, it grabs that name's receives, and the first name's go on as usual.
    t_object *r3 = box("r routing_grab_b");
    t_object *far = box("+ 200");
    outlet_add(outlet_nth(r3, 0), far);
    probe(far, 0, "far");
    send(x, 0, "set", {sym("routing_grab_b")});
    send_int(x, 0, 5);
    EXPECT_EQ(heard(), (Heard{"grab:int 3", "grab:int 3", "grab:int 5"}));
    t_object *s = box("s routing_grab");
    send_int(s, 0, 1);
    std::vector<std::string> got = heard();
    // The order in which the two receives get the 1 isn't being tested, so the lines after the
    // first three are sorted.
    std::sort(got.begin() + 3, got.end());
    EXPECT_EQ(got, (Heard{"grab:int 3", "grab:int 3", "grab:int 5", "plus:int 11", "times:int 2"}));
    // A name bound to another object grabs that object.
    t_object *other = box("+ 100");
    send(x, 0, "set", {sym("routing_grab_other")});
    gensym("routing_grab_other")->thing = other;
    send_int(x, 0, 1);
    // The binding is undone by hand, because the symbol would otherwise go on pointing at the box.
    gensym("routing_grab_other")->thing = nullptr;
    send_int(x, 0, 2);  // a name without a thing: nothing
    EXPECT_EQ(heard().back(), "grab:int 101");
}

// Only an object's leftmost inlet takes a grab: a cord into another inlet is refused and says so.
TEST_F(Routing, GrabOnlyReachesAnObjectThroughItsLeftmostInlet) {
    t_object *x = box("grab 1");
    t_object *plus = box("+ 1");
    // Making the cord succeeds; the refusal comes when a message is sent through it.
    ASSERT_EQ(outlet_add(outlet_nth(x, 1), inlet_nth(plus, 1)), 0);
    probe(x, 0, "grab");
    probe(plus, 0, "plus");
    console.clear();
    send_int(x, 0, 5);
    EXPECT_TRUE(heard().empty());
    EXPECT_TRUE(posted("grab: can only connect to leftmost inlet"));
}

}  // namespace
}  // namespace objtest
