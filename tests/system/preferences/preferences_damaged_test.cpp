// Settings files a user may find damaged: a preferences file that cannot be read is kept as a
// copy beside it before the defaults replace it at quit; the state of the run is never taken from
// the file; a write that fails says why in words.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "kernel/kernel_test_util.h"
#include "tests/system/prefs_test_util.h"
#include "rux.h"
#include "rux_preferences.h"
#include "platform/plat_file.h"
#include "system/preferences/preferences.h"

namespace {

using ruxtest::ConfigFolder;
using ruxtest::read_all;

const char kPrefs[] = "Orvane/Rux 5 Preferences Files/ruxpreferences.ruxpref";

t_object *rux_object() { return static_cast<t_object *>(gensym("rux")->thing); }

struct Unreadable {
    const char *what;
    const char *text;
};

TEST(DamagedPreferences, AFileThatCannotBeReadIsKeptAsABackupAndTold) {
    const std::vector<Unreadable> cases = {
        {"garbage", "\x01\x02 this is no JSON {{{"},
        {"an array", "[ 1, 2, 3 ]"},
        {"preferences of the wrong kind", "{ \"preferences\" : 5 }"},
        {"preferences as an array", "{ \"preferences\" : [ { \"export_dpi\" : 150 } ] }"},
        {"no preferences", "{ \"other\" : 1 }"},
        {"an empty file", ""},
        {"a value of the wrong kind", "{ \"preferences\" : { \"export_dpi\" : \"lots\", \"default_fontsize\" : 10 } }"},
    };
    for (const Unreadable &u : cases) {
        SCOPED_TRACE(u.what);
        ConfigFolder config;
        config.prefs_id();
        const std::string file = config.tree().file(kPrefs, u.text);
        ruxtest::ConsoleCapture console;
        rux::preferences_readfile();
        EXPECT_TRUE(console.has_line_starting("ruxpreferences.ruxpref cannot be read ("));
        EXPECT_TRUE(plat::file_stat(file + ".bak").exists);
        EXPECT_EQ(read_all(file + ".bak"), u.text);
        EXPECT_EQ(preferences_getlong("export_dpi"), 96) << "the default holds";
        rux::preferences_writefile();
        EXPECT_EQ(read_all(file + ".bak"), u.text) << "the quit leaves the copy alone";
        EXPECT_NE(read_all(file).find("\"export_dpi\" : 96"), std::string::npos);
        rux::preferences_setdefaults();
    }
}

TEST(DamagedPreferences, OnlyANewerUnreadableFileReplacesTheBackup) {
    ConfigFolder config;
    config.prefs_id();
    const std::string file = config.tree().file(kPrefs, "first damage");
    rux::preferences_readfile();
    rux::preferences_writefile();
    ASSERT_EQ(read_all(file + ".bak"), "first damage");
    // The next start reads what the quit wrote: the copy stays.
    rux::preferences_readfile();
    rux::preferences_writefile();
    EXPECT_EQ(read_all(file + ".bak"), "first damage");
    config.tree().file(kPrefs, "second damage");
    rux::preferences_readfile();
    rux::preferences_writefile();
    EXPECT_EQ(read_all(file + ".bak"), "second damage");
}

TEST(DamagedPreferences, AMissingFileIsNoDamage) {
    ConfigFolder config;
    config.prefs_id();
    ruxtest::ConsoleCapture console;
    rux::preferences_readfile();
    EXPECT_TRUE(console.lines().empty());
    EXPECT_FALSE(plat::file_stat(config.tree().at(kPrefs) + ".bak").exists);
}

int g_unsaved_set = 0;

t_rux_err unsaved_set(t_object *, t_object *, long, t_atom *) {
    ++g_unsaved_set;
    return RUX_ERR_NONE;
}

// A value outside a preference's range (not as many atoms as it holds, another kind, not finite,
// past its least or greatest value) keeps the default, and one line names it; the others are read.
TEST(DamagedPreferences, ValuesOutsideAPreferencesRangeKeepTheDefaultAndAreTold) {
    struct Case {
        const char *key;
        const char *value;
    } cases[] = {
        {"refreshrate", "0"},      {"refreshrate", "-1"},       {"refreshrate", "1e308"},
        {"default_fontsize", "0"}, {"default_fontsize", "-1"},  {"export_dpi", "[ ]"},
        {"export_dpi", "1e9"},     {"gridsizedefault", "[ ]"},  {"gridsizedefault", "[ 20, 20, 20 ]"},
    };
    t_object *x = rux_object();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        ConfigFolder config;
        config.prefs_id();
        long dc = 0, fc = 0;
        t_atom *defaults = nullptr, *after = nullptr;
        object_attr_getvalueof(x, gensym(c.key), &dc, &defaults);
        config.tree().file(kPrefs, std::string("{ \"preferences\" : { \"") + c.key + "\" : " + c.value +
                                       ", \"setslop\" : 30 } }");
        ruxtest::ConsoleCapture console;
        rux::preferences_readfile();
        EXPECT_TRUE(console.has_line_starting(std::string("ruxpreferences.ruxpref: \"") + c.key + "\" "));
        EXPECT_FALSE(console.has_line_starting("ruxpreferences.ruxpref cannot be read")) << "no backup for a range";
        object_attr_getvalueof(x, gensym(c.key), &fc, &after);
        ASSERT_EQ(fc, dc);
        for (long i = 0; i < fc; ++i) EXPECT_EQ(atom_getfloat(after + i), atom_getfloat(defaults + i)) << "the default holds";
        EXPECT_EQ(preferences_getlong("setslop"), 30) << "the file's other values are read";
        sysmem_freeptr(defaults);
        sysmem_freeptr(after);
        rux::preferences_setdefaults();
        preferences_setlong("setslop", 25);
    }
}

// The state of the run is no setting: whatever the file holds for it, the start-up value stays.
TEST(DamagedPreferences, TheStateOfTheRunKeepsItsStartUpValues) {
    ConfigFolder config;
    config.prefs_id();
    t_object *x = rux_object();
    const t_atom_long interval = object_attr_getlong(x, gensym("eventinterval"));
    t_symbol *fontname = object_attr_getsym(x, gensym("fontpanelfontname"));
    const double fontsize = object_attr_getfloat(x, gensym("fontpanelfontsize"));
    config.tree().file(kPrefs, "{ \"preferences\" : { \"quitting\" : 1, \"activewindow\" : { \"a\" : 1 }, "
                               "\"eventinterval\" : 500, \"fontpanelfontname\" : \"Courier\", "
                               "\"fontpanelfontsize\" : 99, \"fontpanelfontface\" : 3, "
                               "\"fontpanelfontcolor\" : [ 1, 0, 0, 1 ], \"prefs_test_unsaved\" : 5, "
                               "\"export_dpi\" : 150 } }");
    rux::preferences_readfile();
    EXPECT_EQ(object_attr_getlong(x, gensym("quitting")), 0);
    EXPECT_EQ(object_attr_getobj(x, gensym("activewindow")), nullptr);
    EXPECT_EQ(object_attr_getlong(x, gensym("eventinterval")), interval);
    EXPECT_EQ(object_attr_getsym(x, gensym("fontpanelfontname")), fontname);
    EXPECT_EQ(object_attr_getfloat(x, gensym("fontpanelfontsize")), fontsize);
    EXPECT_EQ(object_attr_getlong(x, gensym("fontpanelfontface")), 0);
    EXPECT_EQ(preferences_getlong("export_dpi"), 150) << "a saved preference is read";
    // A preference defined later without "save" does not take the file's value either.
    preferences_define("prefs_test_unsaved", "long", "Unsaved", nullptr, nullptr, 0, nullptr,
                       reinterpret_cast<t_method>(unsaved_set), 2);
    EXPECT_EQ(g_unsaved_set, 0);
    rux::preferences_writefile();
    object_deleteattr(x, gensym("prefs_test_unsaved"));
    preferences_setlong("export_dpi", 96);
}

TEST(DamagedPreferences, AFailedWriteSaysWhyInWords) {
    ConfigFolder config;
    config.prefs_id();
    rux::preferences_readfile();
    // A folder where the file belongs: no file can take its name.
    ASSERT_EQ(::mkdir(config.tree().at(kPrefs).c_str(), 0700), 0);
    ruxtest::ConsoleCapture console;
    rux::preferences_writefile();
    EXPECT_TRUE(console.contains("error 21 writing ruxpreferences.ruxpref: Is a directory"));
}

}  // namespace
