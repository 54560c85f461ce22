// Preferences: the built-in set on the control object's class with its defaults and value
// rules, preferences defined later on the control object, options bound to char variables, and
// access by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "rux_preferences.h"
#include "kernel/text/binbuf.h"
#include "system/preferences/preferences.h"

namespace {

// Checks the preferences interface against the live control object, the one the symbol "rux"
// points to through its thing field. Values go in through preferences_setatoms and its typed
// siblings and come back through the matching getters, while object and class attribute calls look
// at the definitions themselves. The tests share that one object, so a test that changes a
// built-in holds a Restore for it, and a test that defines an attribute of its own deletes it
// before it ends. Without this the default values expected here would depend on the order of the
// tests.
t_object *rux_object() { return static_cast<t_object *>(gensym("rux")->thing); }

// Copies the values into a vector because the array from preferences_getatoms belongs to the
// caller and is freed here. A failed read gives an empty vector, so a wrong name shows up as a
// failed comparison.
std::vector<double> floats_of(const char *name) {
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<double> out;
    if (preferences_getatoms(name, &ac, &av) != 0) return out;
    for (long i = 0; i < ac; ++i) out.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return out;
}

// An attribute is an object too and its label, category or style are attributes on it, so they are
// read with the ordinary object calls.
t_symbol *meta_sym(t_object *attr, const char *meta) { return object_attr_getsym(attr, gensym(meta)); }

// Sets a preference from atoms for the test and puts the value back afterwards.
class Restore {
public:
    // The member initialisers run before this body, so a failed read still leaves a count of 0 and
    // a null pointer for the destructor.
    explicit Restore(const char *name) : name_(name) { preferences_getatoms(name, &ac_, &av_); }
    // The old value goes back through the normal setter, so the value rules apply to it as well.
    // The saved array must outlive that call and is freed after it.
    ~Restore() {
        preferences_setatoms(name_, ac_, av_);
        sysmem_freeptr(av_);
    }

private:
    // Only the pointer is kept, so the name must live as long as the object; the tests pass string
    // literals.
    const char *name_;
    long ac_ = 0;
    t_atom *av_ = nullptr;
};

TEST(Preferences, BuiltInDefaultsHoldWithoutAFile) {
    EXPECT_EQ(preferences_getsym("default_fontname"), gensym("Arial"));
    // Preferences that hold floats are compared as lists, which checks the number of atoms along
    // with their values.
    EXPECT_EQ(floats_of("default_fontsize"), std::vector<double>{12});
    EXPECT_EQ(preferences_getsym("system_fontname"), gensym("Arial"));
    EXPECT_EQ(preferences_getsym("fallback_fontname"), gensym(""));
    EXPECT_EQ(preferences_getlong("export_dpi"), 96);
    EXPECT_EQ(preferences_getsym("twobytesourcemode"), gensym("Autodetect"));
    EXPECT_EQ(preferences_getlong("setpollthrottle"), 30);
    EXPECT_EQ(preferences_getlong("setqueuethrottle"), 10);
    EXPECT_EQ(floats_of("setslop"), std::vector<double>{25});
    EXPECT_EQ(floats_of("gridsizedefault"), (std::vector<double>{15, 15}));
    EXPECT_EQ(floats_of("setsleep"), std::vector<double>{2});
    EXPECT_EQ(preferences_getlong("seteventinterval"), 2);
    EXPECT_EQ(preferences_getchar("autofixwidth"), 1);
    EXPECT_EQ(preferences_getchar("overdrive"), 0);
    EXPECT_EQ(preferences_getlong("disablewindowanimation"), 0);
    EXPECT_EQ(floats_of("maxcharheightforsubpixelantialiasing"), std::vector<double>{16});
    EXPECT_EQ(floats_of("fixwidthratio"), std::vector<double>{1});
}

TEST(Preferences, ValueRulesOfTheBuiltIns) {
    // All four are saved before the first change, so a failed ASSERT that leaves the test early
    // still puts them back.
    Restore interval("setinterval"), grid("gridsizedefault"), slop("setslop"), poll("setpollthrottle");
    t_atom a[2];
    atom_setfloat(a, 0.5);
    ASSERT_EQ(preferences_setatoms("setinterval", 1, a), 0);
    // A value below 1 is raised, not refused: 0.5 is stored as 1, while 5 further down is stored
    // unchanged.
    EXPECT_EQ(floats_of("setinterval"), std::vector<double>{1.0});
    atom_setfloat(a, 5);
    preferences_setatoms("setinterval", 1, a);
    EXPECT_EQ(floats_of("setinterval"), std::vector<double>{5.0});

    atom_setfloat(a, 0.5);
    atom_setfloat(a + 1, 20);
    preferences_setatoms("gridsizedefault", 2, a);
    // Each of the two numbers is judged by itself: 0.5 is too small and leaves the first at 15,
    // while 20 replaces the second.
    EXPECT_EQ(floats_of("gridsizedefault"), (std::vector<double>{15, 20}));
    preferences_setatoms("gridsizedefault", 1, a);
    EXPECT_EQ(floats_of("gridsizedefault"), (std::vector<double>{15, 20})) << "two atoms are needed";

    // The same atom holding -1 is tried on a float preference and on a long one, and both keep
    // their defaults of 25 and 30.
    atom_setlong(a, -1);
    preferences_setatoms("setslop", 1, a);
    EXPECT_EQ(floats_of("setslop"), std::vector<double>{25}) << "-1 is ignored";
    preferences_setatoms("setpollthrottle", 1, a);
    EXPECT_EQ(preferences_getlong("setpollthrottle"), 30);
    atom_setfloat(a, 12.7);
    preferences_setatoms("setpollthrottle", 1, a);
    // A float given to a long preference loses its fraction and is not rounded: 12.7 becomes 12.
    EXPECT_EQ(preferences_getlong("setpollthrottle"), 12);
    EXPECT_EQ(preferences_setatoms("setslop", 0, nullptr), 0) << "a set without atoms changes nothing";
    EXPECT_EQ(floats_of("setslop"), std::vector<double>{25});
}

TEST(Preferences, OptionsReachTheModulesThatReadThem) {
    Restore correction("floatdisplaycorrection");
    // The value is first set to 0 and then to 1, so both directions are seen to reach the flag
    // that the binbuf code reads.
    ASSERT_EQ(preferences_setchar("floatdisplaycorrection", 0), 0);
    EXPECT_FALSE(rux::binbuf_floatdisplaycorrection()) << "binbuf text writes floats uncorrected";
    ASSERT_EQ(preferences_setchar("floatdisplaycorrection", 1), 0);
    EXPECT_TRUE(rux::binbuf_floatdisplaycorrection());
}

TEST(Preferences, FontNamesAndEncodingTakeSymbolsOnly) {
    Restore fallback("fallback_fontname"), mode("twobytesourcemode");
    EXPECT_EQ(preferences_setsym("fallback_fontname", gensym("Tahoma")), 0);
    EXPECT_EQ(preferences_getsym("fallback_fontname"), gensym("Tahoma"));
    // The call reports success although a number is no use here; the stored result is the empty
    // symbol, not the earlier name and not "3".
    EXPECT_EQ(preferences_setlong("twobytesourcemode", 3), 0);
    EXPECT_EQ(preferences_getsym("twobytesourcemode"), gensym("")) << "a value that is no symbol";
}

TEST(Preferences, DefinitionsCarryTheirDescriptions) {
    t_class *c = object_class(rux_object());
    t_object *interval = class_attr_get(c, gensym("setinterval"));
    ASSERT_NE(interval, nullptr);
    EXPECT_EQ(meta_sym(interval, "label"), gensym("Scheduler Interval (ms)")) << "one symbol with its blanks";
    EXPECT_EQ(meta_sym(interval, "category"), gensym("Scheduler"));
    EXPECT_EQ(object_attr_getlong(interval, gensym("save")), 1);
    // A flag that was not given is missing from the attribute, so the test looks for a null
    // pointer rather than for a value of 0.
    EXPECT_EQ(object_attr_get(interval, gensym("invisible")), nullptr);
    t_object *sleep = class_attr_get(c, gensym("setsleep"));
    EXPECT_EQ(object_attr_getlong(sleep, gensym("invisible")), 1);
    EXPECT_EQ(object_attr_get(sleep, gensym("save")), nullptr) << "not saved";
    t_object *overdrive = class_attr_get(c, gensym("overdrive"));
    EXPECT_EQ(meta_sym(overdrive, "style"), gensym("onoff"));
    // An option keeps its variable and its notifier as objects attached to the attribute.
    EXPECT_NE(object_attr_getobj(overdrive, gensym("optionpointer")), nullptr);
    EXPECT_NE(object_attr_getobj(overdrive, gensym("notifier")), nullptr);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(class_attr_get(c, gensym("export_dpi")), gensym("enumvals"), &ac, &av), 0);
    EXPECT_EQ(ac, 4);
    // The array with the four choices was allocated for the caller.
    sysmem_freeptr(av);
}

TEST(Preferences, QuotedLabelsAreNotQuotedAgain) {
    // The label carries its own quotation marks. Adding a second pair would change the text that
    // is parsed, so the expected label is the plain two words.
    t_object *attr = preferences_define("prefs_test_quoted", "long", "\"Already Quoted\"", nullptr, "", 0, nullptr,
                                        nullptr, PREFERENCES_FLAG_NOSAVE);
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(meta_sym(attr, "label"), gensym("Already Quoted"));
    EXPECT_EQ(meta_sym(attr, "category"), gensym("")) << "an empty category is set";
    EXPECT_EQ(object_attr_get(attr, gensym("save")), nullptr);
    // The control object outlives the test, so the attribute must be taken off it again.
    object_deleteattr(rux_object(), gensym("prefs_test_quoted"));
}

// A module's setter that records the value it is handed.
std::vector<t_atom_long> &handed() {
    // The list lives as long as the program, so each use has to clear it first.
    static std::vector<t_atom_long> v;
    return v;
}
t_rux_err record_set(t_object *, t_object *, long ac, t_atom *av) {
    for (long i = 0; i < ac; ++i) handed().push_back(atom_getlong(av + i));
    return 0;
}

// A placeholder as the file reader makes it: an instance attribute of type atom with a value.
void add_placeholder(const char *name, std::vector<t_atom_long> values) {
    // The atoms only need to last for the call that makes the attribute; the tests read the values
    // later, after this vector is gone.
    std::vector<t_atom> atoms(values.size());
    for (size_t i = 0; i < values.size(); ++i) atom_setlong(&atoms[i], values[i]);
    object_addattr(rux_object(), attribute_new_atoms(name, gensym("atom"), 0, static_cast<long>(atoms.size()),
                                                     atoms.data()));
    // This marks the attribute as belonging to the instance, which is how it differs from one
    // defined on the class.
    object_attr_addattr_parse(rux_object(), name, "instanceattr", gensym("long"), 0, "1");
}

TEST(Preferences, ALaterDefinitionReceivesTheValueReadFromTheFile) {
    add_placeholder("prefs_test_rect", {1, 2, 3, 4});
    // Clearing comes before the definition because the setter is called from inside
    // preferences_define.
    handed().clear();
    t_object *attr = preferences_define("prefs_test_rect", "atom", "Some Rect", "rect", "Windows", 0, nullptr,
                                        reinterpret_cast<t_method>(record_set), PREFERENCES_FLAG_INVISIBLE);
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(handed(), (std::vector<t_atom_long>{1, 2, 3, 4})) << "the setter is called at once";
    t_atom a;
    atom_setlong(&a, 9);
    // Without this second clearing the list would still begin with 1, 2, 3, 4 and the comparison
    // with a lone 9 would fail.
    handed().clear();
    preferences_setatoms("prefs_test_rect", 1, &a);
    EXPECT_EQ(handed(), std::vector<t_atom_long>{9}) << "and is the attribute's setter from then on";
    EXPECT_EQ(object_attr_getlong(attr, gensym("invisible")), 1);
    object_deleteattr(rux_object(), gensym("prefs_test_rect"));
}

// The variable is a char while the notifier takes a long, which is why -1 is tried below: it must
// arrive as -1 and not as 255.
char g_option = 0;
std::vector<long> g_notified;
void notifier(t_object *, long value) { g_notified.push_back(value); }

TEST(Preferences, AnOptionTakesThePlaceOfItsPlaceholderAndItsValue) {
    add_placeholder("prefs_test_option", {1});
    g_option = 0;
    g_notified.clear();
    t_object *attr = preferences_defineoption("prefs_test_option", "Test Option", "Debugging", &g_option, notifier, 0);
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(object_attr_get(rux_object(), gensym("prefs_test_option")), attr) << "one attribute of that name";
    EXPECT_EQ(g_option, 1) << "the value read from the file reaches the variable";
    // One entry means the notifier ran once while the option was being defined, with the value
    // taken from the placeholder.
    EXPECT_EQ(g_notified, std::vector<long>{1});
    EXPECT_EQ(preferences_setchar("prefs_test_option", -1), 0);
    EXPECT_EQ(g_option, -1);
    EXPECT_EQ(preferences_getlong("prefs_test_option"), -1) << "sign-extended";
    EXPECT_EQ(preferences_getchar("prefs_test_option"), -1);
    EXPECT_EQ(g_notified.back(), -1);
    EXPECT_EQ(meta_sym(attr, "style"), gensym("onoff"));
    object_deleteattr(rux_object(), gensym("prefs_test_option"));
}

TEST(Preferences, NothingIsSetWithoutTheControlObject) {
    void *saved = gensym("rux")->thing;
    // With no object behind the symbol the setters return an error and a definition returns null.
    // The checks up to the restoring line are EXPECTs, which carry on after a failure, so the
    // pointer is put back in that case too.
    gensym("rux")->thing = nullptr;
    EXPECT_NE(preferences_setlong("export_dpi", 300), 0);
    EXPECT_NE(preferences_setsym("default_fontname", gensym("x")), 0);
    EXPECT_EQ(preferences_define("x", "long", nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0), nullptr);
    gensym("rux")->thing = saved;
    // The refused 300 was not kept for later: the old 96 is still there.
    EXPECT_EQ(preferences_getlong("export_dpi"), 96);
    t_atom a;
    EXPECT_EQ(preferences_getatomforkey(gensym("export_dpi"), &a), -1) << "no file was loaded";
}

TEST(Preferences, TheInspectorIsAnswered) {
    double x = 0, y = 0, w = 0, h = 0;
    // The control object answers through the pointers it is handed, so the variables are passed by
    // address and start at values that differ from the expected ones.
    object_method(rux_object(), gensym("inspector_rect"), &x, &y, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    t_symbol *s = nullptr;
    object_method(rux_object(), gensym("inspector_title"), &s);
    EXPECT_EQ(s, gensym("Preferences"));
    object_method(rux_object(), gensym("inspector_clueclass"), &s);
    EXPECT_EQ(s, gensym("rux"));
    t_symbol *a = nullptr, *b = nullptr, *c = nullptr;
    object_method(rux_object(), gensym("inspector_fontattr"), &a, &b, &c);
    EXPECT_EQ(c, gensym("default_fontface"));
}

}  // namespace
