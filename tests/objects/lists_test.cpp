// pack, unpack, trigger, bangbang, swap and fswap, made from box text as an object box makes them.
#include "objects_test_util.h"

#include <climits>

#include "kernel/messages/outlet.h"

namespace objtest {
namespace {

// These tests make list-handling boxes from text and check three things: which inlets cause
// output, in what order the outlets fire, and how values are converted. Messages go in through
// send and its int and float forms, and the labelled probes append what comes out to heard().
// Since outlets fire from right to left, the expected lists usually begin with the highest outlet
// number. Records build up within a test unless heard() is cleared.
class Lists : public ObjectsTest {};

TEST_F(Lists, PackCombinesItsInletsAndOutputsThroughTheLeft) {
    t_object *x = box("pack 0 0");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(inlet_count(x), 2);
    probe(x, 0, "out");
    send_int(x, 1, 3);
    send_int(x, 0, 1);
    // Set stores both values silently, so the list 5 6 appears only with the bang that follows.
    send(x, 0, "set", {num(5), num(6)});
    send(x, 0, "bang");
    send(x, 1, "bang");     // only the left inlet outputs
    send_float(x, 1, 7.9);  // a long slot truncates
    // Starting at the right slot, 8 replaces the 7 stored just before and 9 has no slot left, so
    // the next bang gives 5 8.
    send(x, 1, "list", {num(8), num(9)});  // from the right slot on, as far as it fits
    send(x, 0, "bang");
    EXPECT_EQ(heard(), (Heard{"out:list 1 3", "out:list 5 6", "out:list 5 8"}));
}

TEST_F(Lists, PackSlotsKeepTheirTypes) {
    t_object *a = box("pack 0 foo");
    t_object *b = box("pack foo 1");
    t_object *c = box("pack int float symbol");
    probe(a, 0, "a");
    probe(b, 0, "b");
    probe(c, 0, "c");
    send(a, 0, "list", {num(1), sym("bar")});
    send(a, 0, "list", {num(2), num(3)});  // a number into a symbol slot stores the empty symbol
    // With a symbol in the first slot the output is a message named by it, foo 2, and not a list.
    send_int(b, 1, 2);
    send(b, 0, "bang");
    send(c, 2, "symbol", {sym("x")});
    send(c, 1, "symbol", {sym("y")});  // a symbol into a float slot stores 0
    send_float(c, 0, 2.5);
    EXPECT_EQ(heard(), (Heard{"a:list 1 bar", "a:list 2 ", "b:foo 2", "c:list 2 0 x"}));
}

TEST_F(Lists, PackNthAndAnything) {
    t_object *x = box("pack 1 2.5 z");
    probe(x, 0, "out");
    // Slots are counted from 1 here, so 0 and 4 fall outside the three slots and send nothing.
    for (long n : {0, 1, 2, 3, 4}) send(x, 0, "nth", {num(n)});
    // The selector counts as the first element: foo goes to the long slot, 4 to the float slot, 5
    // to the symbol slot, where it becomes the empty symbol, and 6 is dropped.
    send(x, 0, "foo", {num(4), num(5), num(6)});  // foo into the long slot stores 0
    // From the second inlet, qq lands in the float slot as 0 and 9 empties the symbol slot. The
    // bang below shows this as 0, 0 and an empty symbol.
    send(x, 1, "qq", {num(9)});                   // not through the left inlet: no output
    send(x, 0, "bang");
    EXPECT_EQ(heard(), (Heard{"out:int 1", "out:float 2.5", "out:z", "out:list 0 4 ", "out:list 0 0 "}));
}

TEST_F(Lists, ABoxBeginningWithANumberIsAPack) {
    t_object *x = box("1 2 3");
    ASSERT_NE(x, nullptr);
    EXPECT_STREQ(object_classname(x)->name, "pack");
    EXPECT_EQ(inlet_count(x), 3);
    probe(x, 0, "out");
    send(x, 0, "bang");
    EXPECT_EQ(heard(), (Heard{"out:list 1 2 3"}));
}

TEST_F(Lists, PackSendsItsSlotsToANamedObject) {
    t_object *target = box("t l");
    probe(target, 0, "target");
    t_object *p = box("pack 4 5");
    t_object *q = box("pack foo 5");
    // The name is bound by hand to the object that shall receive; the "t l" box passes on what it
    // gets, so its probe shows what arrived.
    gensym("lists_pack_target")->thing = target;
    send(p, 0, "send", {sym("lists_pack_target")});
    send(q, 0, "send", {sym("lists_pack_target")});
    send(p, 1, "send", {sym("lists_pack_target")});  // only through the left inlet
    // A name with nothing bound to it is passed over without output, while leaving the name out
    // altogether posts an error.
    send(p, 0, "send", {sym("lists_pack_nobody")});
    gensym("lists_pack_target")->thing = nullptr;
    send(p, 0, "send");
    EXPECT_EQ(heard(), (Heard{"target:list 4 5", "target:foo 5"}));
    EXPECT_TRUE(posted("missing or incorrect arguments to send"));
}

TEST_F(Lists, PackAnswersAPresetStore) {
    t_object *x = box("pack 0 foo");
    send(x, 0, "list", {num(7), sym("bar")});
    t_binbuf *buffer = binbuf_new();
    // The previous binding is put back right after the message, so the shared symbol does not keep
    // pointing to a buffer that is freed below.
    void *before = gensym("_preset")->thing;
    gensym("_preset")->thing = buffer;
    send(x, 0, "preset");
    gensym("_preset")->thing = before;
    std::vector<t_atom> got;
    long t = 0, v = 0;
    t_atom a;
    while (binbuf_getatom(buffer, &t, &v, &a) == 0) got.push_back(a);
    freeobject(buffer);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].a_type, A_OBJ);
    EXPECT_EQ(got[0].a_w.w_obj, x);
    // After the object itself the entry holds its class name and a list message with the current
    // slot values, which would set the slots again if sent to it.
    EXPECT_EQ(atoms_text(4, got.data() + 1), "pack list 7 bar");
}

TEST_F(Lists, PackAssistanceNamesEachSlotType) {
    t_object *x = box("pack 1 2.5 z");
    // The texts number the elements from 1 while the inlet index starts at 0, and only the left
    // inlet is said to cause output.
    EXPECT_EQ(assist_text(x, 1, 0), "int to be Element 1 In List, Causes Output");
    EXPECT_EQ(assist_text(x, 1, 2), "symbol to be Element 3 In List");
    EXPECT_EQ(assist_text(x, 2, 0), "Combined list from Inputs");
    EXPECT_EQ(inlet_cold(x, 1), 1);
}

TEST_F(Lists, UnpackGoesRightToLeftAndRemembers) {
    t_object *x = box("unpack 0 0 0");
    ASSERT_NE(x, nullptr);
    probe_all(x);
    // Two elements for three slots leave the third outlet silent and its stored 0 untouched; the
    // bang then sends all three stored values.
    send(x, 0, "list", {num(1), num(2)});
    send(x, 0, "bang");
    EXPECT_EQ(heard(), (Heard{"1:int 2", "0:int 1", "2:int 0", "1:int 2", "0:int 1"}));
}

TEST_F(Lists, UnpackConvertsBySlotKind) {
    t_object *a = box("unpack 0 0");
    t_object *b = box("unpack 0. s 0");
    probe(a, 0, "a0");
    probe(a, 1, "a1");
    probe_all(b);
    // The selector foo is the first element and becomes 0 in an int slot, while 7 goes to the
    // second.
    send(a, 0, "foo", {num(7)});
    // The fourth element has no slot and is dropped, and q becomes 0 in the int slot. The s slot
    // hands its element on in its own type: 1.5 here, then 4, then z.
    send(b, 0, "list", {num(3), flt(1.5), sym("q"), num(9)});
    send(b, 0, "list", {sym("r"), num(4)});
    send(b, 0, "list", {num(1), sym("z")});
    EXPECT_EQ(heard(), (Heard{"a1:int 7", "a0:int 0", "2:int 0", "1:float 1.5", "0:float 3", "1:int 4", "0:float 0",
                              "1:z", "0:float 1"}));
}

TEST_F(Lists, TriggerConvertsForEachOutletFromTheRight) {
    t_object *x = box("t b i f");
    ASSERT_NE(x, nullptr);
    probe_all(x);
    send_float(x, 0, 2.7);
    EXPECT_EQ(heard(), (Heard{"2:float 2.7", "1:int 2", "0:bang"}));
    heard().clear();
    t_object *l = box("t l");
    probe(l, 0, "l");
    // An l outlet wraps a single number as a list of one, but lets foo and bang through as they
    // are.
    send_int(l, 0, 4);
    send(l, 0, "foo");
    send(l, 0, "bang");
    EXPECT_EQ(heard(), (Heard{"l:list 4", "l:foo", "l:bang"}));
}

TEST_F(Lists, TriggerConstantsAndPassThrough) {
    t_object *x = box("t 5 foo 2.5 #1");
    probe_all(x);
    // The constants come out whatever arrives; only the "#1" outlet uses the input, taking the
    // first element, 8.
    send(x, 0, "list", {num(8), num(9)});
    EXPECT_EQ(heard(), (Heard{"3:int 8", "2:float 2.5", "1:foo", "0:int 5"}));
    heard().clear();
    t_object *s = box("t s i");
    probe_all(s);
    send(s, 0, "list", {sym("a"), num(1)});
    send(s, 0, "bar", {num(3)});
    EXPECT_EQ(heard(), (Heard{"1:int 0", "0: a 1", "1:int 0", "0:bar 3"}));
    // Without arguments: two "i" outlets.
    t_object *two = box("trigger");
    EXPECT_EQ(outlet_count(two), 2);
}

TEST_F(Lists, TriggerOutletTypes) {
    t_object *x = box("t b f i l s 1 2.5 foo getx bang");
    ASSERT_NE(x, nullptr);
    // A null entry stands for an outlet without a fixed type. Plain words such as foo give their
    // own name as the type, but getx leaves its outlet untyped.
    const char *expected[] = {"bang", "float", "int", nullptr, nullptr, "int", "float", "foo", nullptr, "bang"};
    for (long n = 0; n < 10; ++n) {
        t_symbol *type = outlet_nth(x, n)->type;
        EXPECT_EQ(type ? std::string(type->name) : std::string("-"), expected[n] ? expected[n] : "-") << n;
    }
}

TEST_F(Lists, BangbangClampsItsOutlets) {
    // Zero gives the default of two outlets and not the nearest allowed count, whereas 50 is cut
    // to 40.
    EXPECT_EQ(outlet_count(box("b 0")), 2);
    EXPECT_EQ(outlet_count(box("b 1")), 1);
    EXPECT_EQ(outlet_count(box("b 50")), 40);
    t_object *x = box("bangbang 3");
    probe_all(x);
    send(x, 0, "anything", {num(1)});
    EXPECT_EQ(heard(), (Heard{"2:bang", "1:bang", "0:bang"}));
}

TEST_F(Lists, SwapCrossesItsInputs) {
    t_object *x = box("swap 3");
    t_object *f = box("fswap 3");
    probe(x, 0, "sl");
    probe(x, 1, "sr");
    probe(f, 0, "fl");
    probe(f, 1, "fr");
    // The left input leaves by the right outlet first, then the stored right value, at first the
    // argument 3, leaves by the left.
    send_int(x, 0, 1);
    send_int(f, 0, 1);
    // Truncation goes toward zero, so -2.9 becomes -2 and not -3.
    send_float(x, 0, -2.9);
    // The right inlet only stores; the 8 shows up with the next bang.
    send_int(x, 1, 8);
    send(x, 0, "bang");
    EXPECT_EQ(heard(), (Heard{"sr:int 1", "sl:int 3", "fr:float 1", "fl:int 3", "sr:int -2", "sl:int 3", "sr:int -2",
                              "sl:int 8"}));
}

TEST_F(Lists, SwapWithAFloatAndTooManyArguments) {
    t_object *x = box("swap 1.5");
    probe(x, 0, "l");
    probe(x, 1, "r");
    // The float argument makes the right side a float, so 0.25 survives, while the left side still
    // works with ints.
    send_float(x, 1, 0.25);
    send_int(x, 0, 7);
    EXPECT_EQ(heard(), (Heard{"r:int 7", "l:float 0.25"}));
    EXPECT_NE(box("swap 1 2"), nullptr);
    EXPECT_TRUE(posted("swap: too many arguments"));
}

}  // namespace
}  // namespace objtest
