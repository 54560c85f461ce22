// The control object: made at start-up, bound to "rux", with "eventinterval" and the messages
// that the settings files send it.
#include <gtest/gtest.h>

#include "rux.h"
#include "rux_dialog.h"
#include "rux_preferences.h"
#include "app/rux_control.h"
#include "system/dialog.h"
#include "system/locatefile.h"
#include "view/jwind_least.h"

namespace {

t_object *rux_object() { return static_cast<t_object *>(gensym("rux")->thing); }

TEST(RuxControl, MadeAtStartUpAndBoundToItsName) {
    ASSERT_NE(rux_object(), nullptr);
    EXPECT_EQ(object_classname(rux_object()), gensym("rux"));
    EXPECT_EQ(object_attr_getlong(rux_object(), gensym("eventinterval")), 2);
    t_symbol *ns = nullptr, *name = nullptr;
    EXPECT_EQ(object_findregisteredbyptr(&ns, &name, rux_object()), 0);
    EXPECT_EQ(ns, gensym("nobox"));
}

TEST(RuxControl, EventIntervalPreferenceReadsAndSetsTheAttribute) {
    EXPECT_EQ(preferences_setlong("seteventinterval", 5), 0);
    EXPECT_EQ(object_attr_getlong(rux_object(), gensym("eventinterval")), 5);
    object_attr_setlong(rux_object(), gensym("eventinterval"), 2);
    EXPECT_EQ(preferences_getlong("seteventinterval"), 2);
}

TEST(RuxControl, SetOptionSetsTheNamedPreference) {
    t_atom av[2];
    atom_setsym(av, gensym("allwindowsactive"));
    atom_setlong(av + 1, 1);
    typedmess(rux_object(), gensym("setoption"), 2, av);
    EXPECT_EQ(preferences_getchar("allwindowsactive"), 1);
    atom_setlong(av + 1, 0);
    typedmess(rux_object(), gensym("setoption"), 2, av);
    EXPECT_EQ(preferences_getchar("allwindowsactive"), 0);
    atom_setsym(av, gensym("searchformissingfiles"));
    typedmess(rux_object(), gensym("setoption"), 2, av);
    EXPECT_FALSE(rux::locatefile_searchformissingfiles()) << "0: the lookups stop after the collectives";
    atom_setlong(av + 1, 1);
    typedmess(rux_object(), gensym("setoption"), 2, av);
    EXPECT_TRUE(rux::locatefile_searchformissingfiles());
    atom_setsym(av, gensym("noloadbangdisable"));
    typedmess(rux_object(), gensym("setoption"), 2, av);
    EXPECT_TRUE(rux::rux_noloadbangdisable());
    atom_setlong(av + 1, 0);
    typedmess(rux_object(), gensym("setoption"), 2, av);
    EXPECT_FALSE(rux::rux_noloadbangdisable());
    atom_setsym(av, gensym("nosuchoption"));
    typedmess(rux_object(), gensym("setoption"), 2, av);  // ignored
}

TEST(RuxControl, SetDialogPathRemembersAFolder) {
    rux::dialogpaths_clear();
    t_atom av[2];
    atom_setsym(av, gensym("abcd"));
    atom_setsym(av + 1, gensym("/"));
    typedmess(rux_object(), gensym("setdialogpath"), 2, av);
    dialog_setkey(FOURCC('a', 'b', 'c', 'd'));
    short path = 0;
    EXPECT_EQ(rux::dialogpaths_lookup(&path), 0);
    EXPECT_NE(path, 0);
    rux::dialogpaths_clear();
}

}  // namespace

namespace {

int g_refreshed = 0;

TEST(TopLevelWindows, RefreshReachesEveryWindowOwner) {
    static t_class *c = [] {
        t_class *k = class_new("prefs_test_window", reinterpret_cast<t_method>(+[]() -> void * {
                                   return object_alloc(class_findbyname(gensym("nobox"), gensym("prefs_test_window")));
                               }),
                               nullptr, sizeof(t_object), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_object *) -> void * {
                            ++g_refreshed;
                            return nullptr;
                        }),
                        "refresh", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    (void)c;
    auto *a = static_cast<t_object *>(object_new(gensym("nobox"), gensym("prefs_test_window")));
    auto *b = static_cast<t_object *>(object_new(gensym("nobox"), gensym("prefs_test_window")));
    rux::jwind_toplevel_add(a);
    rux::jwind_toplevel_add(b);
    g_refreshed = 0;
    toplevelwindows_refresh();
    EXPECT_EQ(g_refreshed, 2);
    rux::jwind_toplevel_remove(a);
    rux::jwind_toplevel_remove(b);
    object_free(a);
    object_free(b);
}

}  // namespace
