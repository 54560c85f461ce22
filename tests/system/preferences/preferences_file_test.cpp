// The preferences file: written at quit with every saved preference, read back at the next
// start, unknown keys kept for the run but not written back; the defaults file written only
// after a change, and named sets of defaults.
#include <gtest/gtest.h>

#include <string>

#include "kernel/kernel_test_util.h"
#include "tests/system/prefs_test_util.h"
#include "rux.h"
#include "rux_json.h"
#include "rux_preferences.h"
#include "app/control/sched_control.h"
#include "system/preferences/defaults.h"
#include "system/preferences/preferences.h"
#include "system/scheduling/sched.h"
#include "tools/jdialog.h"

namespace {

using ruxtest::ConfigFolder;
using ruxtest::read_all;

// Takes the preferences file and the defaults file through round trips: values are set, written,
// read back as at the next start, and checked both in the running program and in the file itself.
// Every test first makes its ConfigFolder, which holds the files it reads and writes. Preferences
// are attributes of the object bound to "rux" and defaults are attributes of the store; both
// outlive a test, so tests put changed values back or lower the change flag at the end. A value is
// often moved to a third number before a read, so that the expected one cannot be a leftover.
t_object *rux_object() { return static_cast<t_object *>(gensym("rux")->thing); }

// The preferences file's dictionary under "preferences", read back from disk.
t_dictionary *written_preferences(const ConfigFolder &config, const char *file, const char *key,
                                  t_dictionary **outer) {
    *outer = nullptr;
    // If the file gives no dictionary there is nothing to look in, and the caller's check for
    // nullptr fails the test.
    if (dictionary_read(file, config.prefs_id(), outer) != 0 || !*outer) return nullptr;
    t_object *inner = nullptr;
    dictionary_getdictionary(*outer, gensym(key), &inner);
    // The inner dictionary belongs to the outer one: callers free only the outer, and not before
    // they are done with this result.
    return reinterpret_cast<t_dictionary *>(inner);
}

// The first atom of a preference's value.
t_rux_err preferences_getatoms_one(const char *name, t_atom *out) {
    long ac = 0;
    t_atom *av = nullptr;
    t_rux_err err = preferences_getatoms(name, &ac, &av);
    // The atom is copied out before the array is freed, and only if there is one.
    if (err == 0 && ac > 0) *out = av[0];
    sysmem_freeptr(av);
    // An error from the call is passed on, and success without atoms becomes -1. A return of 0
    // therefore promises that the output was filled.
    return err != 0 ? err : ac > 0 ? 0 : -1;
}

TEST(PreferencesFile, WrittenAtQuitAndReadBackAtTheNextStart) {
    ConfigFolder config;
    rux::preferences_readfile();  // no file: the defaults hold
    EXPECT_EQ(preferences_getlong("export_dpi"), 96);
    // 300 is not the default of 96, so finding it in the file shows that the current value was
    // written.
    ASSERT_EQ(preferences_setlong("export_dpi", 300), 0);
    rux::preferences_writefile();
    std::string text = read_all(config.prefs() + "/ruxpreferences.ruxpref");
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix, including the CR LF line end and the tab.
    EXPECT_EQ(text.rfind("{\r\n\t\"preferences\" : ", 0), 0u) << "one JSON object with the member \"preferences\"";
    t_dictionary *outer = nullptr;
    t_dictionary *prefs = written_preferences(config, "ruxpreferences.ruxpref", "preferences", &outer);
    ASSERT_NE(prefs, nullptr);
    t_atom_long dpi = 0;
    EXPECT_EQ(dictionary_getlong(prefs, gensym("export_dpi"), &dpi), 0);
    EXPECT_EQ(dpi, 300);
    EXPECT_TRUE(dictionary_hasentry(prefs, gensym("setinterval")));
    EXPECT_TRUE(dictionary_hasentry(prefs, gensym("gridsizedefault")));
    EXPECT_TRUE(dictionary_entryisatomarray(prefs, gensym("gridsizedefault"))) << "several atoms as an array";
    EXPECT_FALSE(dictionary_hasentry(prefs, gensym("setsleep"))) << "not saved";
    // Frees prefs as well, which lies inside it.
    object_free(outer);

    // 72 is neither the default 96 nor the written 300, so the 300 below can only have come from
    // the file.
    preferences_setlong("export_dpi", 72);
    rux::preferences_readfile();  // the next start
    EXPECT_EQ(preferences_getlong("export_dpi"), 300);
    t_atom a;
    // What was read from the file can also be asked for by key, until the next write drops it.
    ASSERT_EQ(preferences_getatomforkey(gensym("export_dpi"), &a), 0);
    EXPECT_EQ(atom_getlong(&a), 300);
    rux::preferences_writefile();
    EXPECT_EQ(preferences_getatomforkey(gensym("export_dpi"), &a), -1) << "dropped after the write";
    // Back to the default, since the preference lives on after this test and its folder.
    preferences_setlong("export_dpi", 96);
}

TEST(PreferencesFile, UnknownKeysStayForTheRunAndAreNotWrittenBack) {
    ConfigFolder config;
    short folder = config.prefs_id();
    config.tree().file("Orvane/Rux 5 Preferences Files/ruxpreferences.ruxpref",
                       "{ \"preferences\" : { \"prefs_test_unknown\" : [ 1, 2 ], \"export_dpi\" : 150 } }");
    (void)folder;
    rux::preferences_readfile();
    EXPECT_EQ(preferences_getlong("export_dpi"), 150);
    long ac = 0;
    t_atom *av = nullptr;
    // Nothing has defined this key, yet it answers like a preference, with both atoms of the
    // file's array. The atoms are allocated for the caller, who frees them.
    ASSERT_EQ(preferences_getatoms("prefs_test_unknown", &ac, &av), 0);
    EXPECT_EQ(ac, 2);
    sysmem_freeptr(av);
    t_object *placeholder = object_attr_get(rux_object(), gensym("prefs_test_unknown"));
    ASSERT_NE(placeholder, nullptr);
    // The placeholder is an attribute of this one object and not of its class, which is why it can
    // be deleted again below.
    EXPECT_EQ(object_attr_getlong(placeholder, gensym("instanceattr")), 1);
    rux::preferences_writefile();
    t_dictionary *outer = nullptr;
    t_dictionary *prefs = written_preferences(config, "ruxpreferences.ruxpref", "preferences", &outer);
    ASSERT_NE(prefs, nullptr);
    EXPECT_FALSE(dictionary_hasentry(prefs, gensym("prefs_test_unknown")));
    object_free(outer);
    // The placeholder is kept for the run, and would otherwise still be there for the following
    // tests.
    object_deleteattr(rux_object(), gensym("prefs_test_unknown"));
    preferences_setlong("export_dpi", 96);
}

// The preference "refreshrate" is the refresh period in ms, as the file stores it; only the
// control object's message of that name takes a rate.
TEST(PreferencesFile, TheRefreshPeriodRoundTrips) {
    ConfigFolder config;
    // The period belongs to the running program and not to the config folder, so it is kept here
    // and restored at the end.
    const double saved = rux::sysqelem_refreshperiod();
    t_atom a;
    ASSERT_EQ(preferences_getatoms_one("refreshrate", &a), 0);
    // 1000 / 30 is about 33.33333 ms. The atom holds a 32-bit float, whose steps near 33 are about
    // 0.000004, so the tolerance of 0.00001 allows for the rounding.
    EXPECT_NEAR(atom_getfloat(&a), 1000.0 / 30, 1e-5) << "the default period";

    config.prefs_id();
    config.tree().file("Orvane/Rux 5 Preferences Files/ruxpreferences.ruxpref",
                       "{ \"preferences\" : { \"refreshrate\" : 33.333333 } }");
    // The file's value is almost the default period, so the period is first moved well away; were
    // it still 10 after the read, the read would have done nothing.
    rux::sysqelem_setrefreshperiod(10);
    rux::preferences_readfile();
    // Taken as a rate, 33.333333 would give 1000 / 33.333333, about 30 ms, far outside the
    // tolerance.
    EXPECT_NEAR(rux::sysqelem_refreshperiod(), 33.333333, 1e-5) << "the file's value is a period, not a rate";
    rux::preferences_writefile();
    // Compares only the leading digits, as the last ones may differ after the trip through a
    // 32-bit float.
    EXPECT_NE(read_all(config.prefs() + "/ruxpreferences.ruxpref").find("\"refreshrate\" : 33.33333"), std::string::npos);
    t_dictionary *outer = nullptr;
    t_dictionary *prefs = written_preferences(config, "ruxpreferences.ruxpref", "preferences", &outer);
    ASSERT_NE(prefs, nullptr);
    double written = 0;
    EXPECT_EQ(dictionary_getfloat(prefs, gensym("refreshrate"), &written), 0);
    EXPECT_NEAR(written, 33.333333, 1e-5);
    object_free(outer);

    // The message takes a rate in Hz; the preference then reads the period it made.
    rux::schedctl_refreshrate(60);
    ASSERT_EQ(preferences_getatoms_one("refreshrate", &a), 0);
    // 60 Hz makes a period of about 16.67 ms. A preference that stored the rate itself would read
    // 60 here.
    EXPECT_NEAR(atom_getfloat(&a), 1000.0 / 60, 1e-5);
    rux::sysqelem_setrefreshperiod(saved);
}

TEST(PreferencesFile, AFileWithoutPreferencesLeavesTheDefaults) {
    ConfigFolder config;
    config.prefs_id();
    config.tree().file("Orvane/Rux 5 Preferences Files/ruxpreferences.ruxpref", "{ \"other\" : 1 }");
    // Moves the font away from its default, so that "Arial" below shows that the read applied the
    // defaults and did not just leave things alone.
    preferences_setsym("default_fontname", gensym("Courier"));
    ruxtest::ConsoleCapture console;
    rux::preferences_readfile();
    EXPECT_EQ(preferences_getsym("default_fontname"), gensym("Arial")) << "the built-in defaults are applied";
    t_atom a;
    // No value was taken from the file, so there is none to find by key.
    EXPECT_EQ(preferences_getatomforkey(gensym("export_dpi"), &a), -1);
    // The file is kept beside as a copy, and the console says so (preferences_damaged_test.cpp).
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_NE(console.lines()[0].find("it is kept as ruxpreferences.ruxpref.bak"), std::string::npos);
}

TEST(PreferencesFile, DictionariesInThePreferencesFolder) {
    ConfigFolder config;
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("a"), 7);
    ASSERT_EQ(preferences_writedictionary(d, "test.ruxpref"), 0);
    // Freed before the read, so the 7 found below comes from disk.
    object_free(d);
    t_dictionary *back = nullptr;
    // Both calls take a bare file name and supply the preferences folder themselves. The
    // dictionary read is new and the caller's to free.
    ASSERT_EQ(preferences_readdictionary("test.ruxpref", &back), 0);
    t_atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(back, gensym("a"), &v), 0);
    EXPECT_EQ(v, 7);
    object_free(back);
}

// ---- the defaults file ----

struct t_dbox {
    t_object ob;
    t_atom_long size;
};

// The static makes the class on the first call only, so several tests can ask for it. No box of it
// is made in these tests: the class is there to give the store a default, "prefs_test_dbox_size",
// with the built-in value 10.
t_class *dbox_class() {
    static t_class *c = [] {
        t_class *k = class_new("prefs_test_dbox", reinterpret_cast<t_method>(+[]() -> void * {
                                   return object_alloc(class_findbyname(gensym("box"), gensym("prefs_test_dbox")));
                               }),
                               nullptr, sizeof(t_dbox), nullptr, 0);
        class_addattr(k, attr_offset_new("size", gensym("long"), 0, nullptr, nullptr, offsetof(t_dbox, size)));
        class_attr_addattr_parse(k, "size", "defaultname", gensym("atom"), 0, "10");
        class_attr_addattr_parse(k, "size", "label", gensym("symbol"), 0, "Size");
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

t_object *store() { return rux::defaults_get(); }

TEST(DefaultsFile, WrittenOnlyAfterAChangeAndOnlyWhatDiffers) {
    ConfigFolder config;
    dbox_class();
    rux::defaults_defaultdefaults();
    rux::defaults_setchanged(false);
    // Having nothing to write is a success too, so the return value does not tell whether a file
    // was made; the check below looks for the file itself.
    ASSERT_EQ(rux::defaults_write(), 0);
    EXPECT_FALSE(plat::file_stat(config.prefs() + "/defaults.ruxdefaults").exists) << "no change, no file";

    object_attr_setlong(store(), gensym("prefs_test_dbox_size"), 12);
    ASSERT_EQ(rux::defaults_write(), 0);
    t_dictionary *outer = nullptr;
    t_dictionary *defs = written_preferences(config, "defaults.ruxdefaults", "defaults", &outer);
    ASSERT_NE(defs, nullptr);
    t_atom_long size = 0;
    EXPECT_EQ(dictionary_getlong(defs, gensym("prefs_test_dbox_size"), &size), 0);
    EXPECT_EQ(size, 12);
    // Defaults still at their built-in value are left out, so the single entry is the size that
    // went from 10 to 12.
    EXPECT_EQ(dictionary_getentrycount(defs), 1) << "only the changed default";
    object_free(outer);

    // The next start reads it back, without counting as a change.
    object_attr_setlong(store(), gensym("prefs_test_dbox_size"), 10);
    // The store was just set to 10, so the 12 found next must come from the file.
    rux::defaults_init();
    EXPECT_EQ(object_attr_getlong(store(), gensym("prefs_test_dbox_size")), 12);
    EXPECT_FALSE(rux::defaults_changed());

    // Going from 12 back to 10 is a change as well, so the file is written again. If it were not,
    // the old entry of 12 would return at the next start.
    object_method(store(), gensym("defaultdefaults"));
    ASSERT_EQ(rux::defaults_write(), 0);
    defs = written_preferences(config, "defaults.ruxdefaults", "defaults", &outer);
    ASSERT_NE(defs, nullptr);
    EXPECT_EQ(dictionary_getentrycount(defs), 0) << "back to the built-in values: nothing under \"defaults\"";
    object_free(outer);
    // Lowers the flag, so that this test's changes do not make a later one write a file.
    rux::defaults_setchanged(false);
}

// Folders of the support area found through the search path while a test runs. The program
// looks for them once: it is told to look again, for these.
class SupportFolders {
public:
    // The order matters: the folders exist before the path is added, and the remembered ones are
    // forgotten last, so the next search finds these.
    SupportFolders() {
        tree_.folder("default-settings");
        tree_.folder("default-definitions");
        path_addpath(tree_.id(), 1, 0);
        rux::defaults_forgetfolders();
    }
    // The path goes first, so a new search cannot find these folders again. The tree itself is
    // destroyed after this body, so the folders are still on disk while the path is removed.
    ~SupportFolders() {
        path_removepath(tree_.id());
        rux::defaults_forgetfolders();
    }
    const ruxtest::TempTree &tree() const { return tree_; }

private:
    ruxtest::TempTree tree_;
};

TEST(DefaultsFile, NamedSetsClassDefinitionsAndDefinitionFiles) {
    ConfigFolder config;
    SupportFolders support;
    dbox_class();
    rux::defaults_defaultdefaults();

    // "saveskin" writes every default, also unchanged ones; "loadskin" reads them back.
    rux::jdialog_settestanswer("myskin");
    // "saveskin" asks for a name in a dialog. The prepared answer stands for the user's and
    // becomes the file name myskin.ruxdefaults; it is cleared right after, so that no later dialog
    // receives it.
    object_method(store(), gensym("saveskin"));
    rux::jdialog_settestanswer(nullptr);
    t_dictionary *skin = nullptr;
    ASSERT_EQ(dictionary_read("myskin.ruxdefaults", rux::pathtable_idfor(support.tree().at("default-settings")), &skin),
              0);
    t_object *inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(skin, gensym("defaults"), &inner), 0);
    t_atom_long size = 0;
    EXPECT_EQ(dictionary_getlong(reinterpret_cast<t_dictionary *>(inner), gensym("prefs_test_dbox_size"), &size), 0);
    EXPECT_EQ(size, 10);
    object_free(skin);
    // 33 is neither built in nor in the saved set, so the load has to replace it.
    object_attr_setlong(store(), gensym("prefs_test_dbox_size"), 33);
    t_atom name;
    atom_setsym(&name, gensym("myskin"));
    typedmess(store(), gensym("loadskin"), 1, &name);
    EXPECT_EQ(object_attr_getlong(store(), gensym("prefs_test_dbox_size")), 10);

    // "dumpclass" writes the class's definitions; a definitions file makes defaults at start-up.
    typedmess(store(), gensym("dumpclass"), 1, &name);  // an unknown class is skipped
    t_atom cls;
    atom_setsym(&cls, gensym("prefs_test_dbox"));
    // The file is named after the class, prefs_test_dbox.ruxdefines, and goes into the definitions
    // folder.
    typedmess(store(), gensym("dumpclass"), 1, &cls);
    std::string dumped = read_all(support.tree().at("default-definitions/prefs_test_dbox.ruxdefines"));
    EXPECT_NE(dumped.find("\"definitions\""), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("\"attr\" : \"size\""), std::string::npos) << dumped;
    // The first entry describes a default in full, for a class that is not registered here. The
    // second names no class; it must not keep the first from being made.
    support.tree().file("default-definitions/more.ruxdefines",
                        "{ \"definitions\" : [ { \"default\" : [ 1, 0, 0, 1 ], \"class\" : \"prefs_test_defined\", "
                        "\"attr\" : \"color\", \"label\" : \"Color\", \"style\" : \"rgba\" }, "
                        "{ \"default\" : 1, \"attr\" : \"noclass\" } ] }");
    rux::defaults_init();
    t_object *defined = object_attr_get(store(), gensym("prefs_test_defined_color"));
    ASSERT_NE(defined, nullptr);
    // A default from a file gets the same name and label as one from a class attribute: class and
    // attribute joined, and the class in brackets after the label.
    EXPECT_EQ(object_attr_getsym(defined, gensym("label")), gensym("Color (prefs_test_defined)"));
    EXPECT_EQ(object_attr_getsym(defined, gensym("style")), gensym("rgba"));
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(store(), gensym("prefs_test_defined_color"), &ac, &av), 0);
    // The array in the file becomes one default of four atoms.
    EXPECT_EQ(ac, 4);
    sysmem_freeptr(av);
    rux::defaults_setchanged(false);
}

}  // namespace
