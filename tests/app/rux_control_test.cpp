// The control object: made at start-up, bound to "rux", with "eventinterval" and the messages
// that the settings files send it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_dialog.h"
#include "rux_preferences.h"
#include "app/control/rux_control.h"
#include "app/control/sched_control.h"
#include "kernel/objects/object_internal.h"
#include "../kernel/kernel_test_util.h"
#include "tests/system/paths/path_test_util.h"
#include "system/files/fileformat.h"
#include "system/files/filekind.h"
#include "system/info/post.h"
#include "system/scheduling/sched.h"
#include "system/dialogs/dialog.h"
#include "system/paths/locatefile.h"
#include "view/jwind_least.h"
#include "app/jmenu_test_util.h"
#include "app/objmaker.h"
#include "kernel/kernel_test_util.h"

namespace {

// Looked up through the symbol on every call, so the tests use the same binding as a message sent
// to the name would.
t_object *rux_object() { return static_cast<t_object *>(gensym("rux")->thing); }

// The object is found by pointer in the registry as well as through its symbol; its namespace
// there is "nobox". The interval of 2 is the start-up value, which later tests put back after
// changing it.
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
    // Comparing with objmaker() alone would also pass if both were null, hence the separate check
    // on the next line.
    EXPECT_EQ(gensym("#N")->thing, rux::objmaker());
    EXPECT_NE(gensym("#N")->thing, nullptr);
    EXPECT_NE(gensym("g_rux_newest")->thing, nullptr);
    EXPECT_EQ(object_attr_getsym(rux_object(), gensym("fontpanelfontname")), gensym("Arial"));
    EXPECT_EQ(object_attr_getfloat(rux_object(), gensym("fontpanelfontsize")), 12.0f);
    // Zeroed first, so the 1.0 found in the fourth component must have been written by the call.
    double colour[4] = {};
    object_attr_getdouble_array(rux_object(), gensym("fontpanelfontcolor"), 4, colour);
    EXPECT_EQ(colour[3], 1.0);
    // object_attr_get gives the attribute as an object of its own, which is why "invisible" can be
    // read from it like any other attribute.
    t_object *interval = object_attr_get(rux_object(), gensym("eventinterval"));
    ASSERT_NE(interval, nullptr);
    EXPECT_EQ(object_attr_getlong(interval, gensym("invisible")), 1);
    // "eventinterval" has no "default" attribute while "quitting" has one. The second check shows
    // that the lookup does find a default where there is one.
    EXPECT_EQ(object_attr_attr_get(rux_object(), gensym("eventinterval"), gensym("default")), nullptr);
    EXPECT_NE(object_attr_attr_get(rux_object(), gensym("quitting"), gensym("default")), nullptr);
}

// The table keeps "no attribute" (-1) apart from "attribute present with value 0". Reading the
// number alone could not be relied on to tell these two apart, so the attribute object is looked
// up first.
TEST(RuxControl, MethodsCarryTheirUndocumentedMarks) {
    struct Case {
        const char *selector;
        int undocumented;  // -1: no such attribute
    } cases[] = {{"dspstatus", -1}, {"ref_generate", 1}, {"quit", 0}, {"quitnow", 1},
                 {"getsleep", 0}, {"debug", 0}, {"set", 1}, {"updatecommand", 1}};
    t_class *c = rux::rux_class();
    ASSERT_NE(c, nullptr);
    for (const Case &k : cases) {
        // The method is fetched as an object, since the mark is an attribute of the method and not
        // of the control object.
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
    // Points to a vector in the test: the object is allocated from a size alone, so a vector held
    // by value would never be constructed.
    std::vector<long> *got;
};
void *intreceiver_int(t_intreceiver *x, long n) {
    x->got->push_back(n);
    return nullptr;
}

// Three kinds of name are tried in turn: one bound to nothing, one bound to an object without
// "int", and one bound to an object that has it. The first two must neither deliver anything nor
// post to the console.
TEST(RuxControl, GetMessagesAnswerOnlyAReceiverWithAnIntMethod) {
    ruxtest::ConsoleCapture console;
    t_atom name;
    atom_setsym(&name, gensym("getsleep_nobody"));
    // Cleared explicitly, so the case does not depend on what the symbol was bound to before.
    gensym("getsleep_nobody")->thing = nullptr;
    typedmess(rux_object(), gensym("getsleep"), 1, &name);
    {
        ruxtest::Recorder without_int("getsleep_noint");
        atom_setsym(&name, gensym("getsleep_noint"));
        typedmess(rux_object(), gensym("getsleep"), 1, &name);
        EXPECT_TRUE(without_int.heard.empty());
    }
    EXPECT_TRUE(console.lines().empty());

    // Made once and kept, because classes stay for the life of the process.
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
    // The answers are in the order of the requests: the 3 just set with "setsleep", then the
    // current event interval, read from the attribute rather than written here as a number.
    EXPECT_EQ(got, (std::vector<long>{3, object_attr_getlong(rux_object(), gensym("eventinterval"))}));
    // The sleep interval is global, so it does not stay at this test's 3. The symbol is then
    // unbound before its object is freed.
    rux::rux_setsleepinterval(2);
    gensym("getsleep_int")->thing = nullptr;
    object_free(r);
}

// A real object is stored first, so the null that follows the symbol shows that a value of the
// wrong kind clears the attribute instead of leaving the old window in it. By the time the window
// is freed the attribute no longer refers to it.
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

// The preference "seteventinterval" and the attribute "eventinterval" are two names for one value,
// so each is written once and read through the other. The second write also returns the interval
// to 2, which the start-up test expects.
TEST(RuxControl, EventIntervalPreferenceReadsAndSetsTheAttribute) {
    EXPECT_EQ(preferences_setlong("seteventinterval", 5), 0);
    EXPECT_EQ(object_attr_getlong(rux_object(), gensym("eventinterval")), 5);
    object_attr_setlong(rux_object(), gensym("eventinterval"), 2);
    EXPECT_EQ(preferences_getlong("seteventinterval"), 2);
}

// The two atoms are the option's name and its value. The array is reused, and each step changes
// only the atom that differs: when "searchformissingfiles" is first sent, the value is still the 0
// from the step before.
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
    // Each option is checked through the module that uses it, not only through the preference, so
    // a preference that stored the value without passing it on would fail.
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
    // The remembered folders are shared by the process; clearing them first means that the lookup
    // can only find the entry made here, and clearing them afterwards leaves none behind.
    rux::dialogpaths_clear();
    t_atom av[2];
    atom_setsym(av, gensym("abcd"));
    atom_setsym(av + 1, gensym("/"));
    typedmess(rux_object(), gensym("setdialogpath"), 2, av);
    // The symbol "abcd" is stored as a four-character code. The lookup takes no key of its own and
    // works on the one set here, so this call must come before it.
    dialog_setkey(FOURCC('a', 'b', 'c', 'd'));
    short path = 0;
    EXPECT_EQ(rux::dialogpaths_lookup(&path), 0);
    EXPECT_NE(path, 0);
    rux::dialogpaths_clear();
}

// Every message whose work another module does is entered in the class.
TEST(RuxControl, AnswersTheMessagesOfTheModulesBehindIt) {
    const char *selectors[] = {
        "set", "resume", "takedump", "interval", "sendinterval", "setslop", "getslop",
        "setpollthrottle", "getpollthrottle", "setqueuethrottle", "getqueuethrottle", "refreshrate",
        "getrefreshrate", "setsearchpath", "setsearchpath_nonrecursive", "sethelppath", "sendapppath",
        "pathtest", "paths", "fileformat", "formats", "definekind", "dumpkinds", "searchformissingfiles",
        "useslowbutcompletesearching", "usesearchpath", "dumpxpcolls", "cantclosetoplevelpatchers",
        "setmirrortoconsole", "debug", "size", "counter", "reset", "setcontext", "within_freeobject",
        "setoption", "setdialogpath", "recentfile", "openrecent", "listrecent", "editor", "listeditors",
        "extra", "listextras"};
    t_class *c = rux::object_class_of(rux_object());
    // Only the entry in the class is looked up; nothing is sent, so messages with side effects can
    // be listed too.
    for (const char *s : selectors) EXPECT_NE(rux::class_findmethod(c, gensym(s)), nullptr) << s;
}

// A receiver of the "get" messages' answers.
struct t_hearer {
    t_object ob;
    // The vector belongs to the test that allocates the object, and has to be set before any
    // message arrives.
    std::vector<double> *heard;
};

// Builds a class with both number methods, or one with neither. Every call makes and registers a
// new class, so callers keep the result in a static and call once for each kind.
t_class *hearer_class(bool with_float) {
    // The unary plus turns the lambda, which captures nothing, into a plain function pointer; the
    // cast to t_method below needs one.
    auto heard_int = +[](t_hearer *x, long n) -> void * {
        x->heard->push_back(static_cast<double>(n));
        return nullptr;
    };
    auto heard_float = +[](t_hearer *x, double f) -> void * {
        x->heard->push_back(f);
        return nullptr;
    };
    t_class *k = class_new(with_float ? "rux_test_hearer" : "rux_test_deaf", nullptr, nullptr, sizeof(t_hearer),
                           nullptr, 0);
    if (with_float) {
        class_addmethod(k, reinterpret_cast<t_method>(heard_int), "int", A_LONG, 0);
        class_addmethod(k, reinterpret_cast<t_method>(heard_float), "float", A_FLOAT, 0);
    }
    class_register(gensym("nobox"), k);
    return k;
}

// The arguments are taken by value because typedmess is handed a pointer to atoms that are not
// const. With no arguments the count is 0.
void send(const char *selector, std::vector<t_atom> args = {}) {
    typedmess(rux_object(), gensym(selector), static_cast<long>(args.size()), args.data());
}
// This and the two helpers below fix the type of the atom explicitly, which matters for messages
// that treat numbers and symbols differently.
t_atom along(t_atom_long v) {
    t_atom a;
    atom_setlong(&a, v);
    return a;
}
t_atom afloat(double v) {
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}
t_atom asym(const std::string &v) {
    t_atom a;
    atom_setsym(&a, gensym(v.c_str()));
    return a;
}

// Values are set, then asked for through a named receiver, so the refused ones show up as the old
// value: 0 does not replace the queue throttle of 20, and a slop of 0.5 leaves the 25 there.
TEST(RuxControl, SchedulerSettingsAreSetAndAnsweredToANamedReceiver) {
    static t_class *hearing = hearer_class(true);
    static t_class *deaf = hearer_class(false);
    std::vector<double> heard;
    auto *x = static_cast<t_hearer *>(object_alloc(hearing));
    x->heard = &heard;
    gensym("rux_test_hears")->thing = x;
    auto *y = static_cast<t_hearer *>(object_alloc(deaf));
    gensym("rux_test_deafname")->thing = y;

    send("setqueuethrottle", {along(20)});
    send("setqueuethrottle", {along(0)});  // refused
    send("getqueuethrottle", {asym("rux_test_hears")});
    send("setpollthrottle", {along(7)});
    send("getpollthrottle", {asym("rux_test_hears")});
    send("setslop", {afloat(0.5)});  // refused
    send("getslop", {asym("rux_test_hears")});
    send("getrefreshrate", {asym("rux_test_hears")});
    // Asserted before indexing: with a missing answer the reads below would go past the end. The
    // order is queue throttle, poll throttle, slop, refresh rate.
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0], 20);
    EXPECT_EQ(heard[1], 7);
    EXPECT_EQ(heard[2], 25);
    EXPECT_NEAR(heard[3], 30, 1e-4);

    // The capture starts only now, so the silence checked below covers just the two requests that
    // have no one to answer.
    ruxtest::ConsoleCapture console;
    send("getslop", {asym("rux_test_nobody")});
    send("getslop", {asym("rux_test_deafname")});
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_TRUE(console.lines().empty()) << "no receiver, or one without the method: nothing is said";

    // Stopped directly, so that the running state afterwards must be the work of "resume".
    rux::sched_setstopped(true);
    send("resume");
    EXPECT_FALSE(rux::sched_stopped());
    send("takedump");
    ASSERT_FALSE(console.lines().empty());
    // rfind with position 0 can match only at the start, so this asks whether the first line
    // begins with "time ".
    EXPECT_EQ(console.lines().front().rfind("time ", 0), 0u);

    // The throttles are global and would otherwise keep this test's 20 and 7. Both names are
    // unbound before the objects behind them are freed.
    send("setqueuethrottle", {along(10)});
    send("setpollthrottle", {along(30)});
    gensym("rux_test_hears")->thing = nullptr;
    gensym("rux_test_deafname")->thing = nullptr;
    freeobject(x);
    freeobject(y);
}

// A refresh rate, scheduler time or interval that is no number, or gives an endless or negative
// period, is ignored like any other value out of bounds: an endless refresh period would never let
// the low-priority queue run again.
TEST(RuxControl, SchedulerValuesThatAreNoNumberOrEndlessAreIgnored) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The period in force is the reference, and it is compared exactly: a refused value must not
    // touch it at all.
    const double period = rux::sysqelem_refreshperiod();
    // The rate is turned into a period of 1000 / hz. For 1e-320 that exceeds the largest double
    // and becomes infinity, so a positive, finite rate can still give an endless period.
    for (double hz : {nan, -30.0, -inf, 1e-320}) {
        send("refreshrate", {afloat(hz)});
        EXPECT_EQ(rux::sysqelem_refreshperiod(), period) << "refreshrate " << hz;
    }
    // The setter is called directly here, since it has to refuse such periods itself and not rely
    // on the message to filter them.
    for (double ms : {nan, inf, -inf}) {
        rux::sysqelem_setrefreshperiod(ms);
        EXPECT_EQ(rux::sysqelem_refreshperiod(), period) << "refresh period " << ms;
    }
    send("refreshrate", {afloat(60)});
    EXPECT_NEAR(rux::sysqelem_refreshperiod(), 1000.0 / 60, 1e-9) << "a finite rate is still taken";
    // Turns the saved period back into a rate to restore it: a period of 40 ms, for instance, is
    // sent as 25.
    send("refreshrate", {afloat(1000.0 / period)});

    // While the timer runs the scheduler's time follows it; stopped, the time set is the time.
    const bool running = rux::systimer_running();
    // Whether the timer ran is noted first, so that it is started again at the end only if this
    // test stopped it.
    rux::systimer_stop();
    send("set", {afloat(1234.5)});
    EXPECT_EQ(rux::sched_schedulertime(), 1234.5);
    for (double t : {nan, inf, -inf}) {
        send("set", {afloat(t)});
        EXPECT_EQ(rux::sched_schedulertime(), 1234.5) << "set " << t;
    }
    if (running) rux::systimer_start();

    const bool dirty = rux::rux_optionsdirty();
    // Cleared first: a flag already set by something earlier would hide whether the message set
    // it. The old state is put back afterwards.
    rux::rux_setoptionsdirty(false);
    send("interval", {afloat(nan)});
    EXPECT_FALSE(rux::rux_optionsdirty()) << "an interval that is no number changes no option";
    rux::rux_setoptionsdirty(dirty);
}

// Two folders of the same shape are added with the two messages, so the only difference in what is
// found comes from whether subfolders are included. Every file name is distinct, so a hit tells
// which folder it came from.
TEST(RuxControl, SearchPathMessagesMakeFoldersFindable) {
    ruxtest::TempTree tree;
    tree.folder("deep/sub");
    tree.folder("flat/sub");
    tree.file("deep/top_zq.txt", "a");
    tree.file("deep/sub/inner_zq.txt", "b");
    tree.file("flat/flat_zq.txt", "c");
    tree.file("flat/sub/flatinner_zq.txt", "d");
    auto found = [](const char *name) {
        // The name is copied into a buffer of full path length because locatefile_extended takes a
        // writable one. A result of 0 means found, and the null type list with count 0 sets no
        // limit on the type.
        char buffer[MAX_PATH_CHARS];
        std::snprintf(buffer, sizeof(buffer), "%s", name);
        short path = 0;
        t_fourcc type = 0;
        return locatefile_extended(buffer, &path, &type, nullptr, 0) == 0;
    };
    // Without this check the later successes could be due to a search path that was there already.
    ASSERT_FALSE(found("inner_zq.txt"));
    // The arguments are the index of the entry, the folder and a label. The message below sends
    // the folder alone.
    send("setsearchpath", {along(3), asym(tree.at("deep")), asym("mine")});
    EXPECT_TRUE(found("top_zq.txt"));
    EXPECT_TRUE(found("inner_zq.txt")) << "subfolders are searched";
    t_symbol *entry = nullptr;
    EXPECT_EQ(path_getprefstring(1, 3, &entry), 0);
    EXPECT_NE(std::string(entry->name).find("deep"), std::string::npos) << "recorded at index 3";

    send("setsearchpath_nonrecursive", {asym(tree.at("flat"))});
    EXPECT_TRUE(found("flat_zq.txt"));
    EXPECT_FALSE(found("flatinner_zq.txt")) << "only the folder itself";

    path_removepath(tree.id("deep"));
    path_removepath(tree.id("flat"));
    path_setprefstring(1, 3, gensym("<none>"), 0, gensym("<none>"), 0);
}

// The capture collects lines for the whole test, so each check looks for text that only its own
// message is expected to post.
TEST(RuxControl, RegistryConsoleAndDiagnosticMessages) {
    ruxtest::ConsoleCapture console;
    // The suffix is mapped to a four-character type. This is checked in the registry itself and
    // then in the listing that "formats" posts.
    send("fileformat", {asym(".zqctl"), asym("ZQct")});
    EXPECT_EQ(fileformat_typeforsuffix(gensym(".zqctl")), FOURCC('Z', 'Q', 'c', 't'));
    send("formats");
    EXPECT_TRUE(console.contains(".zqctl -> ZQct, nosub 0, ambiguous 0"));
    send("definekind", {asym("zqctlkind")});
    EXPECT_NE(rux::filekind_find(gensym("zqctlkind")), nullptr);
    send("dumpkinds");
    EXPECT_TRUE(console.contains("current kind mappings:"));
    send("paths");
    EXPECT_TRUE(console.contains("-- search paths:"));
    EXPECT_TRUE(console.contains("-- current default paths:"));
    send("size");
    bool counted = false;
    // The number in front of the text depends on what the process has done so far, so only the
    // fixed part is searched for.
    for (const std::string &l : console.lines())
        counted |= l.find(" symbols in memory") != std::string::npos;
    EXPECT_TRUE(counted);
    send("debug", {along(1)});
    EXPECT_TRUE(console.contains("turning on debugging"));
    // Sent without an argument after debugging was switched on, the message switches it off.
    send("debug");
    EXPECT_TRUE(console.contains("turning off debugging"));

    send("setmirrortoconsole", {along(1)});
    EXPECT_TRUE(rux::post_mirrortoconsole());
    send("setmirrortoconsole", {along(0)});
    EXPECT_FALSE(rux::post_mirrortoconsole());
}

struct t_windowsreceiver {
    t_object ob;
    // A counter in the test, not in the object, so it can still be read after the object has been
    // freed.
    long *heard;
};

// This and the "int" method below add to the same counter, so one answer to "getsystem" and one to
// "getsleep" make 2.
void *windowsreceiver_windows(t_windowsreceiver *x) {
    ++*x->heard;
    return nullptr;
}

void *windowsreceiver_int(t_windowsreceiver *x, long) {
    ++*x->heard;
    return nullptr;
}

// A symbol may still name an object freed since it was bound: "getsystem" and the replies ask the
// registry of live objects before they touch what the symbol is bound to.
TEST(RuxControl, GetsystemAndRepliesReachOnlyALiveObject) {
    static t_class *c = [] {
        t_class *k = class_new("s4test_windowsreceiver", nullptr, nullptr, sizeof(t_windowsreceiver), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(windowsreceiver_windows), "windows", 0);
        class_addmethod(k, reinterpret_cast<t_method>(windowsreceiver_int), "int", A_LONG, 0);
        return k;
    }();
    long heard = 0;
    t_symbol *name = gensym("getsystem_receiver");
    t_atom a;
    atom_setsym(&a, name);
    auto *live = static_cast<t_windowsreceiver *>(object_alloc(c));
    live->heard = &heard;
    name->thing = live;
    typedmess(rux_object(), gensym("getsystem"), 1, &a);
    typedmess(rux_object(), gensym("getsleep"), 1, &a);
    EXPECT_EQ(heard, 2);

    // The binding is left in place deliberately: the symbol now holds a pointer that must not be
    // followed. The count staying at 2 shows that neither message reached the old methods, and the
    // symbol is cleared only after that.
    object_free(live);  // the symbol still names it
    typedmess(rux_object(), gensym("getsystem"), 1, &a);
    typedmess(rux_object(), gensym("getsleep"), 1, &a);
    EXPECT_EQ(heard, 2);
    name->thing = nullptr;
}

}  // namespace

namespace {

// Global because the methods below are lambdas turned into function pointers, which cannot capture
// a counter.
int g_refreshed = 0;

TEST(TopLevelWindows, RefreshReachesEveryWindowOwner) {
    static t_class *c = [] {
        // The constructor looks its class up by name, since it cannot capture k. That works only
        // once class_register has run, which happens before the first object_new.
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
    // Reset after the windows are added, so that only calls caused by the refresh are counted.
    g_refreshed = 0;
    toplevelwindows_refresh();
    // One call for each of the two windows. Other window owners in the list would not disturb the
    // count, as only this class adds to it.
    EXPECT_EQ(g_refreshed, 2);
    // Taken off the list before they are freed, so that a later refresh does not reach a dead
    // object.
    rux::jwind_toplevel_remove(a);
    rux::jwind_toplevel_remove(b);
    object_free(a);
    object_free(b);
}

}  // namespace
