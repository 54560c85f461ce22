// The operator objects: int and float classes, the zero guards, wrapping int arithmetic,
// shifts modulo 32, and what reaches the right inlet.
#include "objects_test_util.h"

#include <climits>

namespace objtest {
namespace {

// One message to the object. `value` is ignored for "bang" and cut to a whole number for "int" and
// "set".
struct Step {
    long inlet;
    const char *selector;  // "int", "float", "bang", "set"
    double value;
};

struct Case {
    const char *op;
    std::vector<t_atom> args;
    std::vector<Step> steps;
    std::vector<std::string> out;
};

// Each case is a small script: make the operator, send its steps in order, and compare the
// complete output with the expected list.
class Operators : public ObjectsTest {
protected:
    // Output from all steps gathers in one list that is compared once at the end. A step that
    // should be silent, such as one to the right inlet or a "set", therefore fails the case if it
    // sends anything.
    void run(const Case &c) {
        heard().clear();
        t_object *x = make(c.op, c.args);
        ASSERT_NE(x, nullptr) << c.op;
        probe(x, 0, "out");
        for (const Step &s : c.steps) {
            std::string sel = s.selector;
            if (sel == "bang")
                send(x, s.inlet, "bang");
            else if (sel == "float")
                send_float(x, s.inlet, s.value);
            else
                send(x, s.inlet, s.selector, {num(static_cast<long>(s.value))});
        }
        EXPECT_EQ(heard(), c.out) << c.op << " " << atoms_text(static_cast<long>(c.args.size()), c.args.data());
    }
};

// Worked cases: a shift by 33 counts as 33 mod 32 = 1, so 3 becomes 6. Right shifts keep the sign,
// so -3 >> 1 is -2. 65536 * 65536 is 2^32 and wraps to 0. INT_MIN / -1 has no int result and wraps
// back to INT_MIN. Division cuts toward zero, so -7 / 2 is -3 and -7 % 3 is -1.
TEST_F(Operators, IntAndFloatResults) {
    // The type of the argument picks the class: 7 / 2 gives 3.5 with flt(2). An int divisor of 0
    // becomes 1, hence 7 / 0 = 7 and 7 % 0 = 0, while the float class divides by zero and gives
    // inf. Comparisons answer with an int in both classes, and the int class cuts a float input
    // first, so 4.9 == 4 is 1.
    const Case cases[] = {
        {"/", {num(0)}, {{0, "int", 7}}, {"out:int 7"}},
        {"%", {num(0)}, {{0, "int", 7}, {0, "int", -3}}, {"out:int 0", "out:int 0"}},
        {"/", {flt(2)}, {{0, "int", 7}}, {"out:float 3.5"}},
        {"/", {flt(2)}, {{1, "float", 0}, {0, "int", 7}}, {"out:float inf"}},
        {"-", {num(3)}, {{0, "int", 10}}, {"out:int 7"}},
        {"-", {num(3)}, {{0, "set", 10}, {0, "bang", 0}}, {"out:int 7"}},
        {"+", {flt(1.5)}, {{0, "int", 2}}, {"out:float 3.5"}},
        {"+", {num(1)}, {{0, "float", 2.9}}, {"out:int 3"}},
        {"<<", {num(33)}, {{0, "int", 3}}, {"out:int 6"}},
        {">>", {num(1)}, {{0, "int", -3}}, {"out:int -2"}},
        {">>", {num(31)}, {{0, "int", INT_MIN}}, {"out:int -1"}},
        {"%", {flt(2)}, {{0, "float", -7.5}}, {"out:float -1.5"}},
        {"&&", {num(1000)}, {{0, "int", -5}, {0, "int", 0}}, {"out:int 1", "out:int 0"}},
        {"||", {num(0)}, {{0, "int", 77}, {0, "int", 0}}, {"out:int 1", "out:int 0"}},
        {"&", {num(6)}, {{0, "int", 3}}, {"out:int 2"}},
        {"|", {num(6)}, {{0, "int", 3}}, {"out:int 7"}},
        {"*", {num(65536)}, {{0, "int", 65536}}, {"out:int 0"}},
        {"+", {num(1)}, {{0, "int", INT_MAX}}, {"out:int " + std::to_string(INT_MIN)}},
        {"/", {num(-1)}, {{0, "int", INT_MIN}}, {"out:int " + std::to_string(INT_MIN)}},
        {"%", {num(-1)}, {{0, "int", INT_MIN}}, {"out:int 0"}},
        {"/", {num(2)}, {{0, "int", -7}}, {"out:int -3"}},
        {"%", {num(3)}, {{0, "int", -7}}, {"out:int -1"}},
        {">", {num(2)}, {{0, "int", 3}, {0, "int", 2}}, {"out:int 1", "out:int 0"}},
        {">=", {flt(2.5)}, {{0, "float", 2.5}}, {"out:int 1"}},
        {"<", {flt(2.5)}, {{0, "int", 2}}, {"out:int 1"}},
        {"==", {num(4)}, {{0, "float", 4.9}}, {"out:int 1"}},
        {"!=", {num(4)}, {{0, "int", 4}}, {"out:int 0"}},
        // The right inlet stores without output; a zero divisor arriving there becomes 1.
        {"-", {num(0)}, {{1, "int", 4}, {0, "int", 10}}, {"out:int 6"}},
        {"/", {num(5)}, {{1, "int", 0}, {0, "int", 9}}, {"out:int 9"}},
        {"%", {num(5)}, {{1, "int", 0}, {0, "int", 9}}, {"out:int 0"}},
        {"+", {num(0)}, {{1, "float", 2.7}, {0, "int", 1}}, {"out:int 3"}},
        {"/", {flt(1)}, {{1, "int", 4}, {0, "int", 2}}, {"out:float 0.5"}},
        // A symbol argument is ignored.
        {"+", {sym("x")}, {{0, "int", 5}}, {"out:int 5"}},
    };
    // A new object per case keeps a right operand stored in one case out of the next.
    for (const Case &c : cases) run(c);
}

TEST_F(Operators, ZeroOverZeroIsNotANumberWithoutAnError) {
    t_object *x = make("/", {flt(2)});
    probe(x, 0, "out");
    // The right inlet goes first because it just stores; the left one then triggers 0 / 0 with the
    // new divisor in place.
    send_float(x, 1, 0);
    send_int(x, 0, 0);
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0], "out:float nan");
    EXPECT_TRUE(lines().empty());
}

// The float results leave as 32-bit floats: 16777217 has no such float and prints as its
// nearest, 16777216, whatever the operator.
TEST_F(Operators, FloatResultsLeaveAsThirtyTwoBitFloats) {
    struct Narrowed {
        const char *op;
        double right;
        long left;
        const char *printed;
    };
    // The right operands leave the left one unchanged: adding or subtracting 0, multiplying or
    // dividing by 1, and a remainder by 1e9, which is larger than the left side. 16777217 is 2^24
    // + 1, one bit too long for a float's 24-bit significand; it lies halfway between 16777216 and
    // 16777218, and the tie goes to the even one.
    const Narrowed cases[] = {
        {"+", 0, 16777217, "16777216.000000"},
        {"-", 0, 16777217, "16777216.000000"},
        {"*", 1, 16777217, "16777216.000000"},
        {"/", 1, 16777217, "16777216.000000"},
        {"%", 1e9, 16777217, "16777216.000000"},
    };
    for (const Narrowed &c : cases) {
        console.clear();
        t_object *x = make(c.op, {flt(c.right)});
        t_object *out = make("print");
        ASSERT_TRUE(x && out) << c.op;
        // The result travels through a real connection to a print object, so what is checked is
        // the number after it has crossed the outlet.
        ASSERT_EQ(outlet_add(outlet_nth(x, 0), out), 0);
        send_int(x, 0, c.left);
        EXPECT_EQ(lines(), std::vector<std::string>{c.printed}) << c.op;
    }
}

TEST_F(Operators, IntOnlyOperatorsRefuseAFloatArgument) {
    for (const char *op : {"&", "|", "&&", "||", "<<", ">>"}) {
        // Without this, the message of the previous operator would satisfy the check for the next
        // one.
        console.clear();
        EXPECT_EQ(make(op, {flt(1.5)}), nullptr) << op;
        EXPECT_TRUE(posted("int only")) << op;
    }
}

TEST_F(Operators, FloatClassesExistForElevenOperators) {
    for (const char *op : {"+", "-", "*", "/", ">", ">=", "<", "<=", "==", "!=", "%"}) {
        t_object *i = make(op, {num(1)});
        t_object *f = make(op, {flt(1)});
        ASSERT_NE(f, nullptr) << op;
        // Two separate classes answer to one name: the class pointers differ, yet the float object
        // still reports the plain operator as its class name.
        EXPECT_NE(object_class(i), object_class(f)) << op;
        EXPECT_STREQ(object_classname(f)->name, op);
    }
}

TEST_F(Operators, AssistanceNamesTheOperatorFromTheBoxText) {
    t_object *x = make("-", {num(1)});
    char text[512];
    // The first number selects the side, 1 for inlets and 2 for outlets; the second is the index
    // on that side, counted from 0 at the left.
    object_method(x, gensym("assist"), nullptr, reinterpret_cast<void *>(1), reinterpret_cast<void *>(0), text);
    EXPECT_STREQ(text, "Set Left Operand, Trigger the Calculation");
    object_method(x, gensym("assist"), nullptr, reinterpret_cast<void *>(1), reinterpret_cast<void *>(1), text);
    EXPECT_STREQ(text, "Set Right Operand");
    // Without a box there is no text to name the operator by.
    object_method(x, gensym("assist"), nullptr, reinterpret_cast<void *>(2), reinterpret_cast<void *>(0), text);
    EXPECT_STREQ(text, "Result");
    // With one, the first word of its text.
    static t_class *boxclass = [] {
        t_class *k = class_new("operators_test_box", nullptr, nullptr, sizeof(t_jbox), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *box = static_cast<t_jbox *>(object_alloc(boxclass));
    t_atom words[2] = {sym("-"), num(1)};
    box->textatoms = atombuf_new(2, words);
    // Ties the box to the object under the key "#B", where the assistance looks for it. It is
    // stored as a reference, so the test still owns the box.
    object_obex_storeflags(x, gensym("#B"), &box->header, ITEM_FLAG_REFERENCE);
    object_method(x, gensym("assist"), nullptr, reinterpret_cast<void *>(2), reinterpret_cast<void *>(0), text);
    EXPECT_STREQ(text, "Result = Left - Right");
    // The link is cut before the box is freed, otherwise x would keep a pointer to freed memory.
    // The text goes before the box that points to it.
    object_obex_storeflags(x, gensym("#B"), nullptr, ITEM_FLAG_REFERENCE);
    atombuf_free(box->textatoms);
    freeobject(box);
    // Starts at 0 so that the 1 below proves inletinfo wrote it: the right inlet is cold, storing
    // without triggering.
    char cold = 0;
    object_method(x, gensym("inletinfo"), nullptr, reinterpret_cast<void *>(1), &cold);
    EXPECT_EQ(cold, 1);
}

}  // namespace
}  // namespace objtest
