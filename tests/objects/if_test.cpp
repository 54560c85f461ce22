// The conditional object "if": its outlets and inlets, its messages, sending to receivers and the
// type rules of its inputs.
#include "objects_test_util.h"

namespace objtest {
namespace {

// These tests build conditional boxes from their text, send values to the inlets and compare what
// listeners on the outlets recorded. A probe gives an outlet a label, and each message it hears is
// appended to heard() as "label:message", so the order of sending is part of what is checked. The
// record keeps growing through a test, which is why a later expectation repeats earlier entries.
// Failures are checked through the console: the text posted and the object it was posted for.
class If : public ObjectsTest {};

TEST_F(If, ThenWhenTheConditionHolds) {
    t_object *x = box("if $i1 > 3 then bang");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(outlet_count(x), 1);
    EXPECT_EQ(inlet_count(x), 1);
    probe(x, 0, "out");
    // The condition is tested on the truncated value: 4 passes, 3 fails, 3.9 becomes 3 and fails,
    // 4.1 becomes 4 and passes, which makes two bangs.
    send_int(x, 0, 4);
    send_int(x, 0, 3);
    send_float(x, 0, 3.9);  // an int input truncates
    send_float(x, 0, 4.1);
    EXPECT_EQ(heard(), (Heard{"out:bang", "out:bang"}));
}

TEST_F(If, Out2AndElse) {
    t_object *x = box("if $i1 == 1 then out2 $i1 else 0");
    ASSERT_NE(x, nullptr);
    // An out2 in either branch is enough to give the object its second outlet.
    EXPECT_EQ(outlet_count(x), 2);
    probe_all(x);
    send_int(x, 0, 1);
    send_int(x, 0, 2);
    EXPECT_EQ(heard(), (Heard{"1:int 1", "0:int 0"}));
    t_object *y = box("if $f1 then yes $f1 else out2 no");
    probe_all(y);
    // Zero is false, so the else branch answers out of the right outlet; 0.5 is true without being
    // rounded to an int first.
    send_float(y, 0, 0.0);
    send_float(y, 0, 0.5);
    send_int(y, 0, 2);  // a float input takes an int as a float
    EXPECT_EQ(heard(), (Heard{"1:int 1", "0:int 0", "1:no", "0:yes 0.5", "0:yes 2"}));
}

TEST_F(If, SendGoesToTheReceiversOfAName) {
    t_object *r = box("r if_test_foo");
    probe(r, 0, "foo");
    t_object *x = box("if $i1 then send if_test_foo 5 $i1");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(outlet_count(x), 1);
    probe(x, 0, "out");
    // The word after send is the receiver's name and the rest is the message, so 7 arrives as the
    // list 5 7. The 0 is false and there is no else, so nothing follows. The box's own outlet
    // stays silent.
    send_int(x, 0, 7);
    send_int(x, 0, 0);
    EXPECT_EQ(heard(), (Heard{"foo:list 5 7"}));
}

TEST_F(If, InputsUsedOnlyByTheMessagesGetInlets) {
    t_object *x = box("if $i1 then $f2");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(inlet_count(x), 2);
    probe(x, 0, "out");
    // The right inlets only store, so they are filled before the left inlet sets off the
    // evaluation.
    send_float(x, 1, 2.5);
    send_int(x, 0, 1);
    t_object *y = box("if $i1 then $i3 $s2");
    ASSERT_NE(y, nullptr);
    // The highest input number decides the inlet count, wherever it appears: $i3 gives three.
    EXPECT_EQ(inlet_count(y), 3);
    probe(y, 0, "y");
    send(y, 1, "symbol", {sym("word")});
    send_float(y, 2, 9.7);
    send_int(y, 0, 1);
    EXPECT_EQ(heard(), (Heard{"out:float 2.5", "y:list 9 word"}));
}

TEST_F(If, SymbolInputsAndTypeConflicts) {
    FakeTable t("if_test_table", {4, 5});
    t_object *x = box("if $s2[1] == $i1 then match $s2");
    ASSERT_NE(x, nullptr);
    probe(x, 0, "out");
    // The symbol names the table to index. Element 1 of {4, 5} is 5, so an input of 5 matches and
    // the 4 in the later list does not.
    send(x, 1, "symbol", {sym("if_test_table")});
    send_int(x, 0, 5);
    send(x, 0, "symbol", {sym("nope")});  // a symbol into an int input is refused
    EXPECT_TRUE(posted("type conflict, 0, if 1, in 3"));
    send(x, 0, "list", {num(4), sym("if_test_table")});
    send(x, 0, "set", {num(5)});
    send(x, 0, "bang");
    EXPECT_EQ(heard(), (Heard{"out:match if_test_table", "out:match if_test_table", "out:match if_test_table"}));
}

TEST_F(If, TheNinthSelectorsStoreNothing) {
    t_object *x = box("if $i1 then $i9");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(inlet_count(x), 9);
    probe(x, 0, "out");
    // These selectors count from 0, so in8 fills $i9. Were in9 or ft9 to store there as well, the
    // output would be 4 instead of 3.
    send(x, 0, "in8", {num(3)});
    send(x, 0, "in9", {num(4)});
    send(x, 0, "ft9", {flt(4.5)});
    send_int(x, 0, 1);
    EXPECT_EQ(heard(), (Heard{"out:int 3"}));
}

TEST_F(If, MissingThen) {
    // No object exists while its text is still being parsed, so errors are posted for the box
    // under construction.
    ConstructingBox b;
    EXPECT_EQ(make_text("if $i1 < $i2"), nullptr);
    EXPECT_EQ(poster_of("if: missing then"), b.box);
    // Without this, the message left by the first failure would satisfy the next check.
    console.clear();
    EXPECT_EQ(make_text("if then bang"), nullptr);
    EXPECT_EQ(poster_of("if: missing then"), b.box);
    EXPECT_EQ(make_text("if 1 + then bang"), nullptr);
    EXPECT_EQ(poster_of("missing operand"), b.box);
}

TEST_F(If, EvaluationErrorsArePostedForTheObject) {
    t_object *x = box("if $i1 / 0 then bang");
    probe(x, 0, "out");
    send_int(x, 0, 5);
    EXPECT_EQ(poster_of("divide by zero detected"), x);
    // The error does not stop the evaluation: the condition still counts as true and the bang goes
    // out.
    EXPECT_EQ(heard(), (Heard{"out:bang"}));
}

TEST_F(If, Assistance) {
    t_object *x = box("if $i1 then out2 bang");
    EXPECT_EQ(assist_text(x, 1, 0), "int = $i1, float = $f1");
    EXPECT_EQ(assist_text(x, 2, 0), " Message Following \"then\" or \"else\"");
    EXPECT_EQ(assist_text(x, 2, 1), " Message if \"out2\" Follows then or else");
}

}  // namespace
}  // namespace objtest
