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
#include "app/jmenu_test_util.h"
#include "app/objmaker.h"
#include "kernel/kernel_test_util.h"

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

TEST(RuxControl, StartUpBindsTheControlObjectAndTheObjectMaker) {
    EXPECT_EQ(object_attr_getlong(rux_object(), gensym("quitting")), 0);
    EXPECT_EQ(gensym("#N")->thing, rux::objmaker());
    EXPECT_NE(gensym("#N")->thing, nullptr);
    EXPECT_NE(gensym("g_rux_newest")->thing, nullptr);
    EXPECT_EQ(object_attr_getsym(rux_object(), gensym("fontpanelfontname")), gensym("Arial"));
    EXPECT_EQ(object_attr_getfloat(rux_object(), gensym("fontpanelfontsize")), 12.0f);
    double colour[4] = {};
    object_attr_getdouble_array(rux_object(), gensym("fontpanelfontcolor"), 4, colour);
    EXPECT_EQ(colour[3], 1.0);
    t_object *interval = object_attr_get(rux_object(), gensym("eventinterval"));
    ASSERT_NE(interval, nullptr);
    EXPECT_EQ(object_attr_getlong(interval, gensym("invisible")), 1);
    EXPECT_EQ(object_attr_attr_get(rux_object(), gensym("eventinterval"), gensym("default")), nullptr);
    EXPECT_NE(object_attr_attr_get(rux_object(), gensym("quitting"), gensym("default")), nullptr);
}

TEST(RuxControl, MethodsCarryTheirUndocumentedMarks) {
    struct Case {
        const char *selector;
        int undocumented;  // -1: no such attribute
    } cases[] = {{"dspstatus", -1}, {"ref_generate", 1}, {"quit", 0}, {"quitnow", 1},
                 {"getsleep", 0}, {"debug", 0}, {"set", 1}, {"updatecommand", 1}};
    t_class *c = rux::rux_class();
    ASSERT_NE(c, nullptr);
    for (const Case &k : cases) {
        t_object *method = class_getmethod_object(c, gensym(k.selector));
        ASSERT_NE(method, nullptr) << k.selector;
        t_object *attr = object_attr_get(method, gensym("undocumented"));
        if (k.undocumented < 0) {
            EXPECT_EQ(attr, nullptr) << k.selector;
        } else {
            ASSERT_NE(attr, nullptr) << k.selector;
            EXPECT_EQ(object_attr_getlong(method, gensym("undocumented")), k.undocumented) << k.selector;
        }
    }
}

// An object with an "int" method that keeps the numbers it gets.
struct t_intreceiver {
    t_object ob;
    std::vector<long> *got;
};
void *intreceiver_int(t_intreceiver *x, long n) {
    x->got->push_back(n);
    return nullptr;
}

TEST(RuxControl, GetMessagesAnswerOnlyAReceiverWithAnIntMethod) {
    ruxtest::ConsoleCapture console;
    t_atom name;
    atom_setsym(&name, gensym("getsleep_nobody"));
    gensym("getsleep_nobody")->thing = nullptr;
    typedmess(rux_object(), gensym("getsleep"), 1, &name);
    {
        ruxtest::Recorder without_int("getsleep_noint");
        atom_setsym(&name, gensym("getsleep_noint"));
        typedmess(rux_object(), gensym("getsleep"), 1, &name);
        EXPECT_TRUE(without_int.heard.empty());
    }
    EXPECT_TRUE(console.lines().empty());

    static t_class *c = [] {
        t_class *k = class_new("s4test_intreceiver", nullptr, nullptr, sizeof(t_intreceiver), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(intreceiver_int), "int", A_LONG, 0);
        return k;
    }();
    std::vector<long> got;
    auto *r = static_cast<t_intreceiver *>(object_alloc(c));
    r->got = &got;
    gensym("getsleep_int")->thing = r;
    t_atom three;
    atom_setlong(&three, 3);
    typedmess(rux_object(), gensym("setsleep"), 1, &three);
    atom_setsym(&name, gensym("getsleep_int"));
    typedmess(rux_object(), gensym("getsleep"), 1, &name);
    typedmess(rux_object(), gensym("geteventinterval"), 1, &name);
    EXPECT_EQ(got, (std::vector<long>{3, object_attr_getlong(rux_object(), gensym("eventinterval"))}));
    rux::rux_setsleepinterval(2);
    gensym("getsleep_int")->thing = nullptr;
    object_free(r);
}

TEST(RuxControl, ActiveWindowKeepsObjectsOnly) {
    t_object *window = static_cast<t_object *>(object_alloc(ruxtest::recorder_class()));
    object_attr_setobj(rux_object(), gensym("activewindow"), window);
    EXPECT_EQ(object_attr_getobj(rux_object(), gensym("activewindow")), window);
    t_atom a;
    atom_setsym(&a, gensym("notawindow"));
    object_attr_setvalueof(rux_object(), gensym("activewindow"), 1, &a);
    EXPECT_EQ(object_attr_getobj(rux_object(), gensym("activewindow")), nullptr);
    object_free(window);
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
