// "param_tester" and the method wrapping of parameter-enabled classes: the value methods with
// and without parameter mode, hooks around a wrapped method, the "get" messages, "getnames", and
// a parameter saved with its box and read back.
#include "param_test_util.h"

#include "rux_dictionary.h"
#include "patcher/boxes/jbox_internal.h"

namespace objtest {
namespace {

// Sends messages and sets attributes on a tester box to check how a parameter-enabled object
// treats values in and out of parameter mode, then repeats the hook side of it on a small class
// built here. The tests that need a named parameter call name() before changing its settings, and
// the ones that depend on registration call settle() before reading the table. Hooked and its
// functions share the calls() log, which keeps growing across steps, so it is cleared before each
// message whose calls are compared.
class ParamTester : public ParamTest {};

TEST_F(ParamTester, OutOfModeAnIntLeavesNoValue) {
    t_object *o = tester(top());
    ASSERT_NE(o, nullptr);
    send_int(o, 0, 5);
    // Out of mode the valueof attribute is absent altogether, which differs from an attribute that
    // is there and reads 0.
    EXPECT_EQ(object_attr_get(o, S("valueof")), nullptr);
    EXPECT_EQ(object_attr_getlong(o, S("parameter_enable")), 0);
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(lines().empty()) << lines().front();
}

// The maximum is set to 10 before the type becomes 1, and both then act on what arrives: 20 is
// held to 10, and 6.5 loses its fraction.
TEST_F(ParamTester, InModeAnIntSetsTheValueWithinTheRange) {
    t_object *o = tester(top());
    name(o, "n");
    setparam(o, "parameter_mmax", flt(10));
    setparam(o, "parameter_type", num(1));
    send_int(o, 0, 20);
    EXPECT_DOUBLE_EQ(value(o), 10);
    long ac = 0;
    t_atom *av = nullptr;
    // The atom pointer goes in null and comes back pointing to an array that the caller has to
    // release, hence the sysmem_freeptr after the last read.
    ASSERT_EQ(object_getvalueof(o, &ac, &av), RUX_ERR_NONE);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getfloat(av), 10) << "setvalueof reached the tester";
    sysmem_freeptr(av);
    send_float(o, 0, 6.5);
    EXPECT_DOUBLE_EQ(value(o), 6);
}

TEST_F(ParamTester, GetMessagesPostASetting) {
    t_object *o = tester(top());
    name(o, "n");
    setparam(o, "parameter_type", num(1));
    // A "get" prefix joined to a setting's name posts that setting as "name: value", so type 1
    // gives "parameter_type: 1".
    send(o, 0, "getparameter_type");
    EXPECT_TRUE(posted("parameter_type: 1")) << (lines().empty() ? "" : lines().back());
    // Other words set the setting of that name.
    send(o, 0, "parameter_units", {sym("Hz")});
    EXPECT_EQ(param(o)->units, S("Hz"));
    send(o, 0, "parameter_longname", {sym("renamed")});
    EXPECT_EQ(param(o)->longname, S("renamed"));
    // Clearing first makes the emptiness check below cover only what the bare "get" posts.
    console.clear();
    send(o, 0, "get");
    EXPECT_TRUE(lines().empty()) << "\"get\" alone names a setting, which does not exist";
}

// Both testers settle in one call, so either may be registered first. The test accepts both
// orders, but the two names must take indexes 0 and 1 between them.
TEST_F(ParamTester, GetnamesListsTheTable) {
    t_object *a = tester(top()), *b = tester(top());
    name(a, "a");
    name(b, "b");
    settle({a, b});
    send(a, 0, "getnames");
    bool a0 = posted("name 0: a") && posted("name 1: b");
    bool b0 = posted("name 0: b") && posted("name 1: a");
    EXPECT_TRUE(a0 || b0);
    console.clear();
    // This tester is neither named nor settled, so it lists nothing even though a and b are still
    // registered.
    t_object *lone = tester(top());
    send(lone, 0, "getnames");
    EXPECT_TRUE(lines().empty()) << "nothing before registration";
}

// A class of our own with hooks around its wrapped methods.
struct Hooked {
    t_object ob;
    long last;
    std::vector<std::string> *calls;
};

// The log lives in a function-local static, because the hooks are plain functions with no fixture
// to write to.
std::vector<std::string> &calls() {
    static std::vector<std::string> c;
    return c;
}

// Logs the value it is handed, so a change made by the pre hook shows up here.
void *hooked_int(Hooked *x, long v) {
    calls().push_back("real " + std::to_string(v));
    x->last = v;
    return nullptr;
}
// The argument comes by pointer, so adding 1 changes what the real method receives: a sent 3 is
// logged as "pre 3" and then "real 4".
void *hooked_pre(Hooked *, long *v) {
    calls().push_back("pre " + std::to_string(*v));
    *v += 1;
    return nullptr;
}
// Sees the argument as the pre hook left it, so the same call ends with "post 4".
void *hooked_post(Hooked *, long *v) {
    calls().push_back("post " + std::to_string(*v));
    return nullptr;
}
// The first word is fixed and the second is the selector passed in, which is why a list of two
// atoms logs "list list 2".
void *hooked_list(Hooked *, t_symbol *s, long ac, t_atom *) {
    calls().push_back(std::string("list ") + s->name + " " + std::to_string(ac));
    return nullptr;
}
void *hooked_bang(Hooked *) {
    calls().push_back("bang");
    return nullptr;
}
// Declared early because hooked_class() needs its address while its own body needs hooked_class().
void *hooked_new(t_symbol *, long, t_atom *);

// The static initialiser builds and registers the class once, on first use. The wrapped methods
// are added before class_parameter_init, and registration comes last.
t_class *hooked_class() {
    static t_class *c = [] {
        t_class *k = class_new("paramtest_hooked", reinterpret_cast<t_method>(hooked_new), nullptr, sizeof(Hooked),
                               nullptr, A_GIMME, 0);
        // With the PRE and POST flags set, the two hook pointers come before the type codes. The
        // calls below that pass neither flag go straight from the flags to the codes.
        class_parameter_addmethod(k, reinterpret_cast<t_method>(hooked_int), "int", PARAM_METHOD_PRE | PARAM_METHOD_POST,
                                  reinterpret_cast<t_method>(hooked_pre), reinterpret_cast<t_method>(hooked_post), A_LONG,
                                  0);
        // More than seven codes: seven are kept.
        class_parameter_addmethod(k, reinterpret_cast<t_method>(hooked_list), "list", 0, A_GIMME, 0);
        class_parameter_addmethod(k, reinterpret_cast<t_method>(hooked_bang), "bang", 0, 0);
        // Nine A_LONG codes are passed, and the test finds seven in the method's types.
        // PARAM_METHOD_PLAIN installs hooked_int itself, with no wrapper in between.
        class_parameter_addmethod(k, reinterpret_cast<t_method>(hooked_int), "in1", PARAM_METHOD_PLAIN, A_LONG, A_LONG,
                                  A_LONG, A_LONG, A_LONG, A_LONG, A_LONG, A_LONG, A_LONG, 0);
        class_parameter_init(k);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *hooked_new(t_symbol *, long, t_atom *) {
    auto *x = static_cast<Hooked *>(object_alloc(hooked_class()));
    if (x) object_parameter_install(&x->ob);
    return x;
}

TEST_F(ParamTester, HooksRunAroundTheRealMethodOnlyInMode) {
    calls().clear();
    auto *x = static_cast<t_object *>(hooked_new(nullptr, 0, nullptr));
    ASSERT_NE(x, nullptr);
    own(x);
    // object_method passes its arguments untyped at pointer width, so the integer is widened
    // through intptr_t before the cast.
    object_method(x, S("int"), reinterpret_cast<void *>(static_cast<intptr_t>(3)));
    EXPECT_EQ(calls(), (std::vector<std::string>{"real 3"}));
    calls().clear();
    ASSERT_NE(param(x), nullptr);
    param(x)->enable = 1;  // the hooks read the mode; no value attribute is needed for them
    object_method(x, S("int"), reinterpret_cast<void *>(static_cast<intptr_t>(3)));
    EXPECT_EQ(calls(), (std::vector<std::string>{"pre 3", "real 4", "post 4"}));
    calls().clear();
    t_atom two[2] = {num(1), num(2)};
    typedmess(x, S("list"), 2, two);
    EXPECT_EQ(calls(), (std::vector<std::string>{"list list 2"}));
    calls().clear();
    typedmess(x, S("bang"), 0, nullptr);
    EXPECT_EQ(calls(), (std::vector<std::string>{"bang"})) << "through its own method entry";
    t_messlist *m = class_mess(hooked_class(), S("in1"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->fun, reinterpret_cast<t_method>(hooked_int)) << "installed as it is";
    EXPECT_EQ(std::string(m->types).size(), 7u);
    EXPECT_EQ(class_parameter_addmethod(nullptr, nullptr, "int", 0, 0), RUX_ERR_INVALID_PTR);
}

// The range has to be restored before the value. A 500 applied while the default range still held
// would be cut to 127, while inside the saved maximum of 1000 it survives.
TEST_F(ParamTester, ASavedValueReopensInsideItsSavedRange) {
    t_object *o = tester(top());
    name(o, "level");
    setmeta(o, "parameter_mmax", flt(1000));
    setmeta(o, "parameter_type", num(1));
    object_attr_setfloat(o, S("valueof"), 500);
    ASSERT_DOUBLE_EQ(value(o), 500);
    t_dictionary *d = dictionary_new();
    rux::jbox_appendtodictionary(reinterpret_cast<t_jbox *>(box_of(o)), d);
    t_object *sub = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("saved_attribute_attributes"), &sub), RUX_ERR_NONE);
    ASSERT_NE(sub, nullptr);
    t_object *copy_box = newobject_fromdictionary(fresh_patcher(), d);
    // The dictionary is released before the new box is examined, so nothing checked below may
    // depend on it.
    object_free(d);
    ASSERT_NE(copy_box, nullptr);
    t_object *copy = jbox_get_object(copy_box);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(object_attr_getlong(copy, S("parameter_enable")), 1);
    EXPECT_EQ(param(copy)->type, 1);
    EXPECT_EQ(param(copy)->mmax, 1000);
    EXPECT_DOUBLE_EQ(value(copy), 500) << "not the default range's 127";
    EXPECT_EQ(param(copy)->lmax, 1000);
}

}  // namespace
}  // namespace objtest
