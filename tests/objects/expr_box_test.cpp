// The expr box: its inlets, what each inlet accepts, its output, and its errors.
#include "objects_test_util.h"

#include <climits>
#include <functional>

namespace objtest {
namespace {

// Builds expr boxes from their text, sends messages to their inlets, and compares the probe's log
// in heard() and the posted console lines with results worked out by hand. A number into the left
// inlet evaluates at once, while the other inlets only store, so tests fill the right inlets
// first. Inputs in the text and inlets in error messages count from 1, but send indexes and
// selectors such as "in1" count from 0, so "in1" sets $f2. Both logs build up within a test, so an
// expected list covers every output since its start.
class ExprBox : public ObjectsTest {};

TEST_F(ExprBox, InletsFollowTheHighestInputUsed) {
    t_object *x = box("expr $i1 + $i3");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(inlet_count(x), 3);
    EXPECT_EQ(outlet_count(x), 1);
    probe(x, 0, "out");
    send_int(x, 1, 100);  // stored in an input the expression never reads
    send_int(x, 2, 2);
    send_int(x, 0, 1);
    EXPECT_EQ(heard(), (Heard{"out:int 3"}));
    EXPECT_TRUE(lines().empty()) << lines().front();
    // The highest input number sets the inlet count whatever its kind, so $s4 alone gives four; an
    // expression with no inputs still keeps its left inlet.
    EXPECT_EQ(inlet_count(box("expr $f1 * $s4[0]")), 4);
    EXPECT_EQ(inlet_count(box("expr 1 + 2")), 1);
}

TEST_F(ExprBox, TheLeftInletEvaluates) {
    t_object *x = box("expr $f1 * 2");
    probe(x, 0, "out");
    send_int(x, 0, 3);
    send_float(x, 0, 1.25);
    send(x, 0, "bang");
    t_object *i = box("expr $i1 + $f2");
    probe(i, 0, "i");
    send_int(i, 1, 2);       // a float input takes an int as a float
    send_float(i, 0, 2.75);  // an int input truncates
    // Neither "ft1" nor "in1" evaluates: the 4 overwrites the 0.5 in $f2. Then -1.5 truncates
    // toward zero to -1, and -1 + 4 gives 3; rounding down would give 2.
    send(i, 0, "ft1", {flt(0.5)});
    send(i, 0, "in1", {num(4)});
    send_float(i, 0, -1.5);
    EXPECT_EQ(heard(), (Heard{"out:float 6", "out:float 2.5", "out:float 2.5", "i:float 4", "i:float 3"}));
}

TEST_F(ExprBox, ASymbolIntoTheLeftInletOutputsWithoutStoring) {
    t_object *x = box("expr $i1 + 1");
    probe(x, 0, "out");
    send_int(x, 0, 5);
    // The symbol evaluates with the 5 still held in $i1, so 6 comes out again.
    send(x, 0, "symbol", {sym("foo")});
    EXPECT_EQ(heard(), (Heard{"out:int 6", "out:int 6"}));
}

TEST_F(ExprBox, ATableNamedByTheLastSymbol) {
    FakeTable a("exprbox_a", {1, 2, 3});
    FakeTable b("exprbox_b", {10, 20, 30});
    t_object *x = box("expr $s1[2]");
    ASSERT_NE(x, nullptr);
    probe(x, 0, "out");
    send(x, 0, "symbol", {sym("exprbox_a")});
    // The new name applies to later evaluations: index 2 gave 3 from the first table and gives 30
    // from the second.
    send(x, 0, "set", {sym("exprbox_b")});
    send(x, 0, "bang");
    send(x, 0, "symbol", {num(3)});
    EXPECT_EQ(heard(), (Heard{"out:int 3", "out:int 30", "out:int 30"}));
    EXPECT_TRUE(posted("list: inlet 1 expects a symbol"));
    t_object *y = box("expr $i1 + $s2[0]");
    probe(y, 0, "y");
    send(y, 1, "symbol", {sym("exprbox_b")});
    send_int(y, 0, 1);
    EXPECT_EQ(heard().back(), "y:int 11");
}

TEST_F(ExprBox, SlotsOfAnotherKindRefuseWhatArrives) {
    t_object *x = box("expr $i1 + $f2 + $s3[0]");
    ASSERT_NE(x, nullptr);
    send(x, 0, "sm1", {sym("a")});
    EXPECT_TRUE(posted("expr: list: bad type for inlet 2"));
    send(x, 0, "in2", {num(1)});
    EXPECT_TRUE(posted("expr_integer: bad type for inlet 3"));
    send(x, 0, "ft2", {flt(1)});
    EXPECT_TRUE(posted("expr_flt: bad type for inlet 3"));
    // Drops the three expected errors, so the empty check below judges "in5" alone.
    console.clear();
    send(x, 0, "in5", {num(1)});  // an unused slot takes nothing, silently
    EXPECT_TRUE(lines().empty());
}

// A $s inlet takes any message and refuses what is not a symbol with its own error; a symbol, or
// a message whose selector is one, names the table.
TEST_F(ExprBox, ASymbolInletRefusesNumbersByItsNumber) {
    FakeTable t("exprbox_s", {40, 50});
    t_object *x = box("expr $i1 + $s2[0] + $i3");
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(inlet_count(x), 3);
    probe(x, 0, "out");
    struct Case {
        const char *what;
        std::function<void()> send_it;
        bool refused;
    } cases[] = {
        {"int", [&] { send_int(x, 1, 7); }, true},
        {"float", [&] { send_float(x, 1, 2.5); }, true},
        {"bang", [&] { send(x, 1, "bang"); }, true},
        {"list of numbers", [&] { send(x, 1, "list", {num(1), num(2)}); }, true},
        {"symbol", [&] { send(x, 1, "symbol", {sym("exprbox_s")}); }, false},
        {"a name as the message", [&] { send(x, 1, "exprbox_s"); }, false},
    };
    for (const Case &c : cases) {
        // Without this, a refusal from an earlier case would still count as posted for the two
        // accepted ones.
        console.clear();
        c.send_it();
        EXPECT_EQ(posted("list: inlet 2 expects a symbol"), c.refused) << c.what;
    }
    send_int(x, 2, 2);
    // 1 + 40 + 2 gives 43. It is the only output, so none of the six messages to the middle inlet
    // evaluated.
    send_int(x, 0, 1);
    EXPECT_EQ(heard(), (Heard{"out:int 43"}));
}

// The 32-bit rules hold for values arriving at the inlets: the most negative long by -1.
TEST_F(ExprBox, TheMostNegativeLongByMinusOne) {
    // The true quotient, 2147483648, is one above the 32-bit maximum, so the result stays at the
    // most negative value, and the remainder is 0. The float is exactly representable and
    // truncates to the same int.
    for (const char *text : {"expr $i1 / $i2", "expr $i1 % $i2"}) {
        t_object *x = box(text);
        probe(x, 0, text);
        send_int(x, 1, -1);
        send_int(x, 0, INT32_MIN);
        send_float(x, 0, -2147483648.0);
    }
    EXPECT_EQ(heard(), (Heard{"expr $i1 / $i2:int -2147483648", "expr $i1 / $i2:int -2147483648", "expr $i1 % $i2:int 0",
                              "expr $i1 % $i2:int 0"}));
}

TEST_F(ExprBox, TheTenthSlotIsTheResult) {
    t_object *x = box("expr $i1 * 2");
    probe(x, 0, "out");
    // Before the first evaluation the tenth slot is unused and ignores the number silently; once
    // it holds a result, the same message is refused.
    send(x, 0, "in9", {num(5)});
    EXPECT_TRUE(lines().empty());
    send_int(x, 0, 4);
    send(x, 0, "in9", {num(5)});
    send(x, 0, "bang");
    EXPECT_TRUE(posted("expr_integer: bad type for inlet 10"));
    EXPECT_EQ(heard(), (Heard{"out:int 8", "out:int 8"}));
}

TEST_F(ExprBox, ResultsOtherThanNumbersAreNotSent) {
    FakeTable t("exprbox_sym", {1});
    // Index -1 lies before the table's first element; the result is not a number, so the box posts
    // an error and its outlet stays silent.
    t_object *x = box("expr exprbox_sym[-1]");
    probe(x, 0, "out");
    send(x, 0, "bang");
    EXPECT_TRUE(heard().empty());
    EXPECT_TRUE(posted("bang: unrecognized result 7"));
}

TEST_F(ExprBox, ErrorsWhileMadeGoToTheBoxAndLaterToTheObject) {
    {
        // While this lives, errors are posted on its box; the inner scope ends it before the
        // division below, whose error must land on the object itself.
        ConstructingBox b;
        EXPECT_EQ(make_text("expr"), nullptr);
        EXPECT_EQ(poster_of("missing an expression"), b.box);
        EXPECT_EQ(make_text("expr 1 +"), nullptr);
        EXPECT_EQ(poster_of("missing operand"), b.box);
        EXPECT_EQ(poster_of("bad expression 1 + "), b.box);
        // The unsupported input is reported but does not stop the object being made, and it adds
        // no inlet: the count is 1, from $i1.
        t_object *tilde = own(make_text("expr $i1 + $~2"));
        ASSERT_NE(tilde, nullptr);
        EXPECT_EQ(poster_of("bad type (14) inlet = 1"), b.box);
        EXPECT_EQ(inlet_count(tilde), 1);
    }
    t_object *x = box("expr $i1 / 0");
    send_int(x, 0, 1);
    EXPECT_EQ(poster_of("divide by zero detected"), x);
}

TEST_F(ExprBox, Assistance) {
    t_object *x = box("expr $i1 + $i2");
    // The second argument picks the side, 1 for inlets and 2 for outlets. Inlet texts offer all
    // three input kinds, though this expression uses only ints.
    EXPECT_EQ(assist_text(x, 1, 0), " Evaluate Expression, int $i1, float $f1, table $s1");
    EXPECT_EQ(assist_text(x, 1, 1), "int $i2, float $f2, table $s2");
    EXPECT_EQ(assist_text(x, 2, 0), " Expression Result");
    EXPECT_EQ(inlet_cold(x, 1), 1);
}

}  // namespace
}  // namespace objtest
