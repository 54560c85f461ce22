// int, float, accum, abs, random, change, bag and the table access.
#include "objects_test_util.h"

#include <climits>
#include <set>

#include "objects/classic/numbers/storage.h"

namespace objtest {
namespace {

class Storage : public ObjectsTest {};

TEST_F(Storage, IntTruncatesFloatsTowardZero) {
    t_object *x = make("int");
    probe(x, 0, "out");
    send_float(x, 0, 3.9);
    send_float(x, 0, -3.9);
    send_int(x, 1, 12);  // stored without output
    send(x, 0, "bang");
    // The conversion drops the fraction, so -3.9 gives -3 and not -4.
    EXPECT_EQ(heard(), (std::vector<std::string>{"out:int 3", "out:int -3", "out:int 12"}));
}

TEST_F(Storage, FloatStoresThroughItsRightInlet) {
    t_object *x = make("f", {flt(1.25)});
    probe(x, 0, "out");
    send(x, 0, "bang");
    // The right inlet and "set" both store silently, so each of the three outputs comes from a
    // bang. The int 4 is kept as a float.
    send_int(x, 1, 4);
    send(x, 0, "bang");
    send(x, 0, "set", {flt(-0.5)});
    send(x, 0, "bang");
    EXPECT_EQ(heard(), (std::vector<std::string>{"out:float 1.25", "out:float 4", "out:float -0.5"}));
}

TEST_F(Storage, SendPassesTheValueToTheNamedObject) {
    t_object *target = make("int");
    probe(target, 0, "target");
    // Messages find their target through the symbol's thing pointer, so binding it by hand is all
    // that "send" needs.
    gensym("storage_send_target")->thing = target;
    t_object *x = make("int", {num(5)});
    send(x, 0, "send", {sym("storage_send_target")});
    // Without a value "send" passes the stored 5; with one it passes that value, here 9. A symbol
    // bound to nothing is passed over without output, and an argument that is not a symbol posts
    // the error.
    send(x, 0, "send", {sym("storage_send_target"), num(9)});
    send(x, 0, "send", {sym("storage_send_nobody")});
    send(x, 0, "send", {num(1)});
    // Symbols outlive the test, so the binding is removed before the target goes away; otherwise
    // the symbol would point at a freed object.
    gensym("storage_send_target")->thing = nullptr;
    EXPECT_EQ(heard(), (std::vector<std::string>{"target:int 5", "target:int 9"}));
    EXPECT_TRUE(posted("missing or incorrect arguments to send"));
}

TEST_F(Storage, AccumRoundsHalvesAwayFromZeroInIntMode) {
    t_object *x = make("accum");
    probe(x, 0, "out");
    send_float(x, 0, 2.5);
    send_float(x, 0, -2.5);
    send(x, 0, "set", {num(3)});
    send_int(x, 1, 2);       // adds
    send_float(x, 2, 1.5);   // multiplies
    send(x, 0, "bang");
    // The last value is (3 + 2) * 1.5 = 7.5, rounded to 8. Cutting off the fraction, as "int"
    // does, would give 7, and 2 for the first output.
    EXPECT_EQ(heard(), (std::vector<std::string>{"out:int 3", "out:int -3", "out:int 8"}));
}

TEST_F(Storage, AccumFloatModeAndBadArgument) {
    // A float argument selects float mode, so (0.5 + 0.25) * 2 comes out as 1.5 without rounding.
    // A symbol argument makes no object at all.
    t_object *x = make("accum", {flt(0.5)});
    probe(x, 0, "out");
    send_float(x, 1, 0.25);
    send_float(x, 2, 2);
    send(x, 0, "bang");
    EXPECT_EQ(heard(), (std::vector<std::string>{"out:float 1.5"}));
    EXPECT_EQ(make("accum", {sym("foo")}), nullptr);
    EXPECT_TRUE(posted("accum: bad input arg"));
}

TEST_F(Storage, AbsOfTheMostNegativeIntIsItself) {
    t_object *i = make("abs");
    t_object *f = make("abs", {flt(0)});
    probe(i, 0, "i");
    probe(f, 0, "f");
    // The positive counterpart 2147483648 does not fit in 32 bits, so the value comes back
    // negative. In int mode -3.7 loses its fraction and gives 3, and in float mode negative zero
    // must print as 0, without a sign.
    send_int(i, 0, INT_MIN);
    send_float(i, 0, -3.7);
    send_float(f, 0, -0.0);
    send_int(f, 0, -4);
    EXPECT_EQ(heard(), (std::vector<std::string>{"i:int " + std::to_string(INT_MIN), "i:int 3", "f:float 0", "f:float 4"}));
}

std::vector<long> draws(t_object *x, int n) {
    // Clearing first keeps the results of two objects apart even when both are probed under the
    // same name. The object must already be probed, or nothing is collected.
    heard().clear();
    for (int k = 0; k < n; ++k) send(x, 0, "bang");
    std::vector<long> out;
    // A line looks like "out:int 42"; the number starts after the first space, so a probe name
    // must not contain one.
    for (const std::string &h : heard()) out.push_back(std::stol(h.substr(h.find(' ') + 1)));
    return out;
}

TEST_F(Storage, RandomOfOneOrZeroIsAlwaysZero) {
    for (long range : {1L, 0L}) {
        t_object *x = make("random", {num(range)});
        probe(x, 0, "out");
        for (long v : draws(x, 200)) EXPECT_EQ(v, 0) << range;
    }
}

TEST_F(Storage, RandomStaysInItsRangeAndASeedRepeats) {
    // The ranges reach both sides of 32767, the largest 15-bit value, and well past it.
    for (long range : {2L, 100L, 32766L, 32767L, 100000L}) {
        t_object *a = make("random", {num(range), num(7)});
        t_object *b = make("random", {num(range), num(7)});
        probe(a, 0, "out");
        probe(b, 0, "out");
        std::vector<long> da = draws(a, 300);
        for (long v : da) {
            EXPECT_GE(v, 0);
            EXPECT_LT(v, range);
        }
        // The same range and seed must give the same 300 values in two separate objects, so the
        // generator's state belongs to the object and is not shared.
        EXPECT_EQ(da, draws(b, 300)) << range;
        // Reseeding starts the same sequence again.
        send(a, 0, "seed", {num(7)});
        EXPECT_EQ(draws(a, 300), da) << range;
    }
}

// Seeds without a negation in 32 bits, or at the generator's modulus, still draw in range.
TEST_F(Storage, RandomTakesAnySeed) {
    for (long seed : {static_cast<long>(INT_MIN), static_cast<long>(INT_MAX), -1L}) {
        t_object *x = make("random", {num(50), num(seed)});
        probe(x, 0, "out");
        for (long v : draws(x, 100)) {
            EXPECT_GE(v, 0) << seed;
            EXPECT_LT(v, 50) << seed;
        }
    }
}

TEST_F(Storage, UnseededRandomsMadeInOneMillisecondDiffer) {
    // The clock is frozen while both objects are made, so a seed taken from the time alone would
    // be the same for both and their draws would match.
    rux::random_setticks([]() -> uint32_t { return 123456; });
    t_object *a = make("random", {num(1000)});
    t_object *b = make("random", {num(1000)});
    rux::random_setticks(nullptr);
    probe(a, 0, "out");
    probe(b, 0, "out");
    EXPECT_NE(draws(a, 10), draws(b, 10));
}

TEST_F(Storage, ChangeReportsChangesAndTransitions) {
    t_object *x = make("change");
    probe_all(x);
    for (long v : {1L, 1L, 2L, 0L}) send_int(x, 0, v);
    // The prefix is the outlet's number. The object starts at 0, so the first 1 reports leaving
    // zero on outlet 1 before the value on outlet 0. The repeated 1 is silent, 1 to 2 only reports
    // the value, and the return to 0 also fires outlet 2.
    EXPECT_EQ(heard(), (std::vector<std::string>{"1:int 1", "0:int 1", "0:int 2", "2:int 1", "0:int 0"}));
}

TEST_F(Storage, ChangeModesAndPrecision) {
    t_object *up = make("change", {sym("+")});
    probe(up, 0, "up");
    // Rising from 0 to 5 gives 1. The fall to 3 is silent but still stored, which is why 4 counts
    // as another rise.
    for (long v : {5L, 3L, 4L}) send_int(up, 0, v);
    EXPECT_EQ(heard(), (std::vector<std::string>{"up:int 1", "up:int 1"}));
    heard().clear();
    t_object *down = make("change", {num(10), sym("-")});
    probe(down, 0, "down");
    // Starting from 10, the rise to 12 is silent and the fall to 11 gives -1.
    for (long v : {12L, 11L}) send_int(down, 0, v);
    EXPECT_EQ(heard(), (std::vector<std::string>{"down:int -1"}));
    heard().clear();
    // Compared as 32-bit floats, 2^24 and 2^24 + 1 are equal.
    t_object *x = make("change", {num(1 << 24)});
    probe(x, 0, "x");
    send_int(x, 0, (1 << 24) + 1);
    EXPECT_TRUE(heard().empty());
    // "set" stores without output.
    send(x, 0, "set", {num(7)});
    send_int(x, 0, 7);
    EXPECT_TRUE(heard().empty());
}

TEST_F(Storage, BagAddsOnlyWhenToldAndRefusesDuplicates) {
    t_object *x = make("bag");
    probe(x, 0, "out");
    send_int(x, 0, 5);
    // The right inlet's flag starts at 0, which means remove, so the 5 sent before this was not
    // added and the length is 0.
    send(x, 0, "length");
    send_int(x, 1, 1);
    // The second 5 is refused, leaving 5 and 6. A bang puts out the newest item first, so 6 comes
    // before 5.
    for (long v : {5L, 6L, 5L}) send_int(x, 0, v);
    send(x, 0, "bang");
    send_int(x, 1, 0);
    // With the flag back at 0, sending 6 takes it out, and the next bang gives only 5.
    send_int(x, 0, 6);
    send(x, 0, "bang");
    EXPECT_EQ(heard(), (std::vector<std::string>{"out:int 0", "out:int 6", "out:int 5", "out:int 5"}));
}

TEST_F(Storage, BagWithDuplicatesCutsTheOldestFirst) {
    // The symbol argument makes the bag keep duplicates, so it holds 4, 4 and 9. Two cuts take
    // both fours and leave one item. After "clear" a cut has nothing to take and puts nothing out.
    t_object *x = make("bag", {sym("x")});
    probe(x, 0, "out");
    send_int(x, 1, 1);
    for (long v : {4L, 4L, 9L}) send_int(x, 0, v);
    send(x, 0, "cut");
    send(x, 0, "cut");
    send(x, 0, "length");
    send(x, 0, "clear");
    send(x, 0, "cut");
    send(x, 0, "length");
    EXPECT_EQ(heard(), (std::vector<std::string>{"out:int 4", "out:int 4", "out:int 1", "out:int 0"}));
}

// A bang whose items reach an object that empties the bag still puts out what it held.
struct t_clearer {
    // Must stay the first member, since the runtime handles the structure through a pointer to its
    // object header.
    t_object ob;
    t_object *bag;
};

TEST_F(Storage, BagSurvivesBeingClearedWhileItOutputs) {
    // Static, so the class is made and registered only once, however often the test is repeated in
    // one process.
    static t_class *c = [] {
        t_class *k = class_new("storage_bag_clearer", nullptr, nullptr, sizeof(t_clearer), nullptr, 0);
        // The unary plus turns the lambda into a plain function pointer, which the cast to
        // t_method needs.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_clearer *x, long) -> void * {
                            typedmess(x->bag, gensym("clear"), 0, nullptr);
                            return nullptr;
                        }),
                        "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    t_object *x = make("bag");
    send_int(x, 1, 1);
    for (long v : {1L, 2L, 3L}) send_int(x, 0, v);
    probe(x, 0, "out");
    auto *clearer = static_cast<t_clearer *>(object_alloc(c));
    clearer->bag = x;
    own(&clearer->ob);
    // The clearer hangs on the same outlet as the probe, so the first item already empties the bag
    // while the bang still has two more to put out.
    outlet_add(outlet_nth(x, 0), clearer);
    send(x, 0, "bang");
    EXPECT_EQ(heard(), (std::vector<std::string>{"out:int 3", "out:int 2", "out:int 1"}));
    heard().clear();
    send(x, 0, "length");
    // The length of 0 shows that the clear really took effect during the output and was not put
    // off or lost.
    EXPECT_EQ(heard(), (std::vector<std::string>{"out:int 0"}));
}

TEST_F(Storage, BagSendsItsItemsToANamedObject) {
    t_object *target = make("int");
    probe(target, 0, "t");
    gensym("storage_bag_target")->thing = target;
    t_object *x = make("bag");
    send_int(x, 1, 1);
    send_int(x, 0, 1);
    send_int(x, 0, 2);
    send(x, 0, "send", {sym("storage_bag_target")});
    // With only a name, each item goes to the target, newest first: 2, then 1. With "length"
    // added, the target gets the number of items instead, here also 2.
    send(x, 0, "send", {sym("storage_bag_target"), sym("length")});
    gensym("storage_bag_target")->thing = nullptr;
    EXPECT_EQ(heard(), (std::vector<std::string>{"t:int 2", "t:int 1", "t:int 2"}));
}

TEST_F(Storage, TableAccessNeedsATabledataObject) {
    t_symbol *name = gensym("storage_table");
    t_atom_long **handle = nullptr;
    // An odd starting value, so the check below can tell that a failed lookup leaves the caller's
    // size untouched.
    long size = -5;
    EXPECT_EQ(table_get(name, &handle, &size), -1);
    EXPECT_EQ(size, -5);
    EXPECT_EQ(table_dirty(name), -1);
    FakeTable t("storage_table", std::vector<t_atom_long>(128, 7));
    EXPECT_EQ(table_get(name, &handle, &size), 0);
    ASSERT_NE(handle, nullptr);
    // The handle leads to the table's own storage and not to a copy, so a write through it would
    // change the table.
    EXPECT_EQ(*handle, t.values().data());
    EXPECT_EQ(size, 128);
    EXPECT_EQ(table_dirty(name), 0);
}

}  // namespace
}  // namespace objtest
