// The parameter object: free names in a top patcher's table, taking over a bogus parameter, the
// value kept inside the range, the naming rules and the path of boxes.
#include "param_test_util.h"

namespace objtest {
namespace {

// The usual path is to make a box, name its parameter, wait with settle until the table holds it,
// and then read the parameter's fields. Names that clash are compared after that wait, since
// registration is what gives them their numbers.
class ParamObject : public ParamTest {};

TEST_F(ParamObject, ClashingNamesAreNumberedFromTheirBase) {
    // All three ask for "freq" before the main thread runs, so the clash is settled in the queued
    // registrations, in the order the parameters were named.
    t_object *a = tester(top()), *b = tester(top()), *c = tester(top());
    for (t_object *o : {a, b, c}) name(o, "freq");
    settle({a, b, c});
    EXPECT_EQ(longname(a), S("freq"));
    EXPECT_EQ(longname(b), S("freq[1]"));
    EXPECT_EQ(longname(c), S("freq[2]"));
    EXPECT_EQ(param(b)->shortname, S("freq[1]")) << "an empty short name follows";
    EXPECT_EQ(hashtab_getsize(table(top())), 3);
    // A name with its own number clashes like any other and is numbered from its base.
    t_object *p2 = fresh_patcher();
    t_object *d = tester(p2), *e = tester(p2), *f = tester(p2);
    name(d, "freq");
    name(e, "freq[1]");
    // The first two are settled before f is named, so "freq" and "freq[1]" are both taken. The
    // number is removed before counting, which gives "freq[2]" and not "freq[1][1]".
    settle({d, e});
    name(f, "freq[1]");
    settle({f});
    EXPECT_EQ(longname(f), S("freq[2]"));
}

TEST_F(ParamObject, AFreedNumberIsTheFirstFreeAgain) {
    t_object *a = tester(top()), *b = tester(top()), *c = tester(top());
    for (t_object *o : {a, b, c}) name(o, "freq");
    settle({a, b, c});
    ASSERT_EQ(longname(b), S("freq[1]"));
    setmeta(b, "parameter_longname", sym("other"));
    // The long name changes at once but the table follows later on the main thread. `key` is the
    // name the table holds, so the old number is free once the key has changed.
    ASSERT_TRUE(ruxtest::tick_until([&] { return param(b)->key == S("other"); }));
    t_object *d = tester(top());
    name(d, "freq");
    settle({d});
    EXPECT_EQ(longname(d), S("freq[1]"));
    t_object *e = tester(top());
    name(e, "freq");
    settle({e});
    // "freq", "freq[1]" and "freq[2]" are taken again by now, so the next free number is 3.
    EXPECT_EQ(longname(e), S("freq[3]"));
}

TEST_F(ParamObject, TheTableIsNamedByTheTopPatchersFullAddress) {
    t_object *a = tester(top());
    name(a, "freq");
    settle({a});
    char expected[64];
    // Prints the pointer at its full width in upper-case hexadecimal, so two patchers alive at
    // once cannot share a table name.
    std::snprintf(expected, sizeof expected, "__parameter_%" PRIXPTR, reinterpret_cast<uintptr_t>(top()));
    EXPECT_EQ(param(a)->tablename, S(expected));
    EXPECT_NE(object_findregistered(S("\"parameter\""), S(expected)), nullptr);
    // The quotation marks belong to the namespace name itself: nine letters and two marks make 11.
    EXPECT_EQ(std::string(S("\"parameter\"")->name).size(), 11u);
    // Masks both flags and expects the reference flag alone, so the check also fails if the silent
    // flag is set.
    EXPECT_EQ(hashtab_getflags(table(top())) & (ITEM_FLAG_REFERENCE | ITEM_FLAG_SILENT), ITEM_FLAG_REFERENCE)
        << "the table refers to its values and tells the hub of every store";
}

TEST_F(ParamObject, ANewParameterTakesOverABogusOnesSettingsAndPlace) {
    t_object *a = tester(top()), *b = tester(top());
    name(a, "gain");
    name(b, "freq");
    settle({a, b});
    setparam(b, "parameter_type", num(1));
    setparam(b, "parameter_mmax", flt(10));
    setparam(b, "parameter_units", sym("Hz"));
    // Freq was registered second and had order 1. Moving it to 0 gives it a place that a newcomer,
    // appended at the end, would not get, so the 0 found on c below must be inherited.
    setparam(b, "parameter_order", num(0));
    ASSERT_EQ(param(b)->order, 0);
    // Kept because param(b) becomes null after the takeover, and the old address is still needed
    // to check that it was freed.
    rux::t_param_object *old = param(b);
    object_attr_setlong(b, S("parameter_enable"), 0);
    EXPECT_EQ(old->bogus, 1);
    EXPECT_EQ(object_attr_get(b, S("valueof")), nullptr) << "mode off takes the value attribute away";
    t_object *c = tester(top());
    name(c, "freq");
    settle({c});
    EXPECT_EQ(longname(c), S("freq"));
    EXPECT_EQ(param(c)->type, 1);
    EXPECT_EQ(param(c)->mmax, 10);
    EXPECT_EQ(param(c)->units, S("Hz"));
    EXPECT_EQ(param(c)->order, 0);
    EXPECT_EQ(param(c)->bogus, 0);
    EXPECT_FALSE(rux_object_isalive(old)) << "the bogus holder is freed";
    EXPECT_EQ(param(b), nullptr) << "its former owner no longer holds it";
    // The call succeeds, yet the value attribute does not come back, because b has no parameter
    // left to switch on.
    EXPECT_EQ(object_attr_setlong(b, S("parameter_enable"), 1), RUX_ERR_NONE);
    EXPECT_EQ(object_attr_get(b, S("valueof")), nullptr) << "an owner without a parameter switches nothing";
}

TEST_F(ParamObject, TheValueStaysInTheRangeOfItsType) {
    t_object *o = tester(top());
    name(o, "v");
    // Int 0..10: above the range clamps, inside rounds down.
    setparam(o, "parameter_mmax", flt(10));
    setparam(o, "parameter_type", num(1));
    const struct {
        double in, out;
    } ints[] = {{12.7, 10}, {3.9, 3}, {-4, 0}, {10, 10}};
    // Clamping and cutting both show here: 12.7 is limited to 10, -4 is raised to 0, 3.9 becomes
    // 3, and 10 at the edge is kept.
    for (const auto &c : ints) {
        object_attr_setfloat(o, S("valueof"), static_cast<float>(c.in));
        EXPECT_DOUBLE_EQ(value(o), c.out) << c.in;
    }
    // Enum of four items: 0..3, the range of the second value follows.
    t_atom items[4] = {sym("a"), sym("b"), sym("c"), sym("d")};
    object_attr_setvalueof(param(o), S("parameter_enum"), 4, items);
    // With four items the last index is 4 - 1 = 3. An input of 5 is therefore held at 3, and 2.7
    // is cut to item 2.
    setparam(o, "parameter_type", num(2));
    EXPECT_EQ(param(o)->lmin, 0);
    EXPECT_EQ(param(o)->lmax, 3);
    object_attr_setfloat(o, S("valueof"), 5);
    EXPECT_DOUBLE_EQ(value(o), 3);
    object_attr_setfloat(o, S("valueof"), 2.7f);
    EXPECT_DOUBLE_EQ(value(o), 2);
    // Any type value above 1 is Enum, below 1 Float.
    setparam(o, "parameter_type", num(7));
    EXPECT_EQ(param(o)->type, 2);
    setparam(o, "parameter_type", num(-3));
    EXPECT_EQ(param(o)->type, 0);
}

// For 0.1 to 1.1 in 4 steps a step is 1.0 / 4 = 0.25. The input 0.7 lies 0.6 above the bottom, or
// 2.4 steps; 2 steps are kept, giving 0.1 + 0.5 = 0.6. Counted from zero instead, 0.2 would land
// on 0, outside the range.
TEST_F(ParamObject, StepsQuantiseFromTheBottomOfTheRange) {
    const struct {
        double lmin, lmax;
        long steps;
        double in, out;
    } cases[] = {
        {0, 1, 4, 0.6, 0.5},
        {0.1, 1.1, 4, 0.2, 0.1},   // not 0, below the range
        {0.1, 1.1, 4, 0.7, 0.6},
        {0, 1, 4, 2, 1},           // clamped first
        {0, 1, 0, 0.3, 0.3},       // continuous
        {0, 1, 10, 0.3, 0.3},      // on a step
    };
    for (const auto &c : cases) {
        t_object *o = tester(top());
        name(o, "s");
        // Just the first range is set here. The test then writes the second value and expects the
        // owner's value to equal it, so both ranges must agree.
        setparam(o, "parameter_mmin", flt(c.lmin));
        setparam(o, "parameter_mmax", flt(c.lmax));
        setparam(o, "parameter_type", num(0));
        setparam(o, "parameter_steps", num(c.steps));
        setmeta(o, "parameter_lval", flt(c.in));
        // Compared with a tolerance, since numbers such as 0.1 have no exact binary form.
        EXPECT_NEAR(param(o)->lval, c.out, 1e-6) << c.lmin << ".." << c.lmax << " steps " << c.steps << " " << c.in;
        EXPECT_NEAR(value(o), c.out, 1e-6) << "the owner's value follows";
    }
}

TEST_F(ParamObject, AnEmptySecondRangeSetsTheValueToZero) {
    t_object *o = tester(top());
    name(o, "z");
    // Starts from 7 so that the 0 at the end is a visible change and not the initial value.
    object_attr_setfloat(o, S("valueof"), 7);
    ASSERT_DOUBLE_EQ(value(o), 7);
    double before = param(o)->lval;
    setparam(o, "parameter_lmin", flt(3));
    // With both ends at 3 the range has no width, and a position inside it cannot be worked out.
    // The owner's value falls to 0, while the written 5 is not stored in lval.
    setparam(o, "parameter_lmax", flt(3));
    setmeta(o, "parameter_lval", flt(5));
    EXPECT_DOUBLE_EQ(value(o), 0);
    EXPECT_DOUBLE_EQ(param(o)->lval, before);
}

TEST_F(ParamObject, ALinkedLongNameFollowsTheScriptingName) {
    t_object *o = tester(top(), "@varname gain");
    ASSERT_EQ(jbox_get_varname(box_of(o)), S("gain"));
    // Passing true leaves the link to the scripting name on, so the "vol" given here loses to
    // "gain".
    name(o, "vol", true);
    EXPECT_EQ(longname(o), S("gain"));
    setmeta(o, "parameter_longname", sym(""));
    EXPECT_EQ(longname(o), S("gain")) << "an empty name is ignored";
    // A box without a scripting name gets one from its class, and the long name takes it.
    t_object *n = tester(top());
    object_attr_setlong(n, S("parameter_enable"), 1);
    t_symbol *given = jbox_get_varname(box_of(n));
    ASSERT_NE(given, nullptr);
    // Compares the beginning alone, because the rest of the generated name is not fixed by the
    // test.
    EXPECT_EQ(std::string(given->name).rfind("param_tester", 0), 0u) << given->name;
    EXPECT_EQ(longname(n), given);
    // Unlinked, the long name is free.
    setmeta(n, "parameter_linknames", num(0));
    setmeta(n, "parameter_longname", sym("cutoff"));
    EXPECT_EQ(longname(n), S("cutoff"));
}

TEST_F(ParamObject, ThePathJoinsTheIdsOfTheEnclosingBoxes) {
    t_object *outer = newobject_sprintf(top(), "@ruxclass newobj @patching_rect 10 10 80 20 @text \"p outer\" @id outer");
    ASSERT_NE(outer, nullptr);
    // The object inside a "p" box is its subpatcher, which then serves as the parent for the next
    // box down.
    t_object *sub1 = jbox_get_object(outer);
    t_object *mid = newobject_sprintf(sub1, "@ruxclass newobj @patching_rect 10 10 80 20 @text \"p mid\" @id mid");
    ASSERT_NE(mid, nullptr);
    t_object *sub2 = jbox_get_object(mid);
    t_object *o = tester(sub2, "@id own");
    ASSERT_NE(o, nullptr);
    name(o, "deep");
    long ac = 0;
    t_atom *av = nullptr;
    // Called with a count of 0 and a null pointer, so the getter allocates the atoms and the test
    // frees them below. The path is read before settle, so it does not depend on registration.
    ASSERT_EQ(object_attr_attr_getvalueof(o, S("valueof"), S("parameter_path"), &ac, &av), RUX_ERR_NONE);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getsym(av), S("outer::mid::own"));
    sysmem_freeptr(av);
    settle({o});
    EXPECT_EQ(param(o)->tablename, rux::param_table_name(top())) << "registered with the top patcher";
    // A nested patcher gets no table of its own; parameters at all depths share the names of the
    // top patcher.
    EXPECT_EQ(table(sub1), nullptr);
}

TEST_F(ParamObject, ARenamedParameterLeavesItsFormerKey) {
    t_object *o = tester(top());
    name(o, "freq");
    settle({o});
    setmeta(o, "parameter_longname", sym("amp"));
    ASSERT_TRUE(ruxtest::tick_until([&] { return param(o)->key == S("amp"); }));
    t_object *held = nullptr;
    EXPECT_NE(hashtab_lookup(table(top()), S("freq"), &held), RUX_ERR_NONE);
    // A size of 1 shows that the entry moved to its new key instead of being added a second time.
    EXPECT_EQ(hashtab_getsize(table(top())), 1);
    // The freed name is free for another.
    t_object *p = tester(top());
    name(p, "freq");
    settle({p});
    EXPECT_EQ(longname(p), S("freq"));
}

TEST_F(ParamObject, ParametersOfGoneOwnersGoWithTheirTopPatcher) {
    t_object *p = fresh_patcher();
    t_object *a = tester(p), *b = tester(p);
    name(a, "freq");
    name(b, "gain");
    settle({a, b});
    rux::t_param_object *pa = param(a), *pb = param(b);
    // Saved now because pa is dead after the patcher is freed, and the table name is needed for
    // the last check.
    t_symbol *tname = pa->tablename;
    freeobject(box_of(a));  // a deleted box: its parameter waits in the table for a successor
    ASSERT_TRUE(rux_object_isalive(pa));
    EXPECT_EQ(pa->bogus, 1);
    EXPECT_EQ(pa->owner, nullptr);
    // Covers both kinds at once: pa has lost its owner and is held by the table, while pb still
    // has a living box.
    freeobject(p);
    EXPECT_FALSE(rux_object_isalive(pa));
    EXPECT_FALSE(rux_object_isalive(pb));
    EXPECT_EQ(rux::param_table_find(tname), nullptr) << "no later patcher at that address finds the table";
}

TEST_F(ParamObject, AQueuedRegistrationWithoutOwnerDoesNothing) {
    t_object *p = fresh_patcher();
    t_object *a = tester(p);
    name(a, "freq");
    rux::t_param_object *pa = param(a);
    // Frees the box while the registration is still queued. No settle has run, so the top patcher
    // has no table that could hold the parameter.
    freeobject(box_of(a));
    EXPECT_FALSE(rux_object_isalive(pa)) << "no table keeps it";
    // Now the queue runs with the parameter already gone. The missing table and hub show that the
    // late registration had no effect.
    for (int i = 0; i < 3; ++i) main_idletick();
    EXPECT_EQ(table(p), nullptr);
    EXPECT_EQ(hub(p), nullptr);
}

TEST_F(ParamObject, SettingsReadAndWriteThroughTheValueAttribute) {
    t_object *o = tester(top());
    name(o, "w");
    setmeta(o, "parameter_shortname", sym("W"));
    EXPECT_EQ(param(o)->shortname, S("W"));
    setmeta(o, "parameter_mmax", flt(20));
    // Written through the owner's value attribute and read from the parameter object, which shows
    // that both ways reach the same setting.
    EXPECT_EQ(object_attr_getfloat(param(o), S("parameter_mmax")), 20);
    // "parameter_mval" reads and writes the owner's value.
    setparam(o, "parameter_mval", flt(4));
    EXPECT_DOUBLE_EQ(value(o), 4);
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(param(o), S("parameter_mval"), &ac, &av);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getfloat(av), 4);
    sysmem_freeptr(av);
    // The owner's own class name is the default long name.
    t_object *fresh = tester(top());
    // This parameter was neither named nor switched on, so its defaults show: a name starting with
    // the class name, order -1 for unset, and an upper limit of 127.
    EXPECT_EQ(std::string(param(fresh)->longname->name).rfind("param_tester", 0), 0u);
    EXPECT_EQ(param(fresh)->order, -1);
    EXPECT_EQ(param(fresh)->mmax, 127);
}

}  // namespace
}  // namespace objtest
