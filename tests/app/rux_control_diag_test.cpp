// The control object's diagnostics and test hooks: dates, the symbol context, installed
// externals, the text dialog, the audio engine's status, symbols, keys and the messages that
// would end the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "rux.h"
#include "app/rux_control_test_util.h"
#include "rux_utils.h"
#include "app/control/rux_control_methods.h"
#include "tools/jdialog.h"
#include "../kernel/kernel_test_util.h"
#include "../patcher/patcher_test_util.h"
#include "tests/system/paths/path_test_util.h"
#include "common/unique_name.h"

namespace {

using ruxtest::L;
using ruxtest::F;
using ruxtest::S;


// Sends one message to the control object and returns the console lines posted while it ran, which
// the tests below compare with what the message should say. The capture lives just for the call,
// so two calls never mix their lines. Much of the state involved is process-wide: objects bound to
// symbols, the symbol context, registered classes and the engine counters. The tests therefore set
// it up first and put back what they bound or switched on before they end.
std::vector<std::string> said(const char *selector, std::vector<t_atom> args = {}) {
    ruxtest::ConsoleCapture console;
    ruxtest::send_control(selector, args);
    return console.lines();
}

TEST(ControlDiagnostics, MessagesPostWhatTheyAreAsked) {
    static long thing = 0;
    t_symbol *bound = gensym("diag_bound_symbol");
    bound->thing = &thing;
    // The address differs from run to run, so the expected line is built from it: once in
    // hexadecimal, once as a signed decimal.
    char value[128];
    std::snprintf(value, sizeof(value), "diag_bound_symbol value %lx (%ld)", reinterpret_cast<unsigned long>(&thing),
                  reinterpret_cast<long>(&thing));
    // A case passes only if its lines match in number, order and text, so an empty list means the
    // message must post nothing. For "goto", 35,064 days of 86,400 seconds make 3,029,529,600,
    // which is b492f400 in hexadecimal.
    const struct {
        const char *selector;
        std::vector<t_atom> args;
        std::vector<std::string> lines;
    } cases[] = {
        // Midnight of 1 January 2000: 35,064 days after 1 January 1904.
        {"goto", {L(1), L(1), L(2000)}, {"b492f400"}},
        {"test2floats", {F(1), F(2.5)}, {"f1=1.000000, f2=2.500000"}},
        {"test3floats", {F(1), F(2), L(3)}, {"f1=1.000000, f2=2.000000, f3=3.000000"}},
        {"test4floats", {F(1), F(2), F(3), F(-4)}, {"f1=1.000000, f2=2.000000, f3=3.000000, f4=-4.000000"}},
        {"test5floats", {F(1), F(2), F(3), F(4), F(0.5)},
         {"f1=1.000000, f2=2.000000, f3=3.000000, f4=4.000000, f5=0.500000"}},
        {"printsymvalue", {S("diag_bound_symbol")}, {value}},
        // Without a display no key or button is down.
        {"portenforce", {L(0)}, {"cmd 0 shift 0 option 0 ctrl 0"}},
        {"crash", {}, {}},
        // No debugger watches the tests: no trap.
        {"debugbreak", {}, {}},
    };
    for (const auto &k : cases) EXPECT_EQ(said(k.selector, k.args), k.lines) << k.selector;
    // The symbol outlives the test, so its binding is taken off again.
    bound->thing = nullptr;
    EXPECT_FALSE(rux::ctl::debugger_attached());
    // The ports depend on the machine, so just the heading is compared.
    const std::vector<std::string> ports = said("midilist");
    ASSERT_FALSE(ports.empty());
    EXPECT_EQ(ports.front(), "input ports");
}

TEST(ControlDiagnostics, TheSymbolContextRewritesThreeLeadingDashes) {
    ruxtest::send_control("setcontext", {L(42)});
    ruxtest::send_control("usecontext", {L(1)});
    // The rewriting happens inside gensym, so both names are copied while it is on. The same
    // literal "---a" gives "042a" here and its own spelling once the context is off.
    const std::string three = gensym("---a")->name, four = gensym("----a")->name;
    ruxtest::send_control("usecontext", {L(0)});
    utils_setcontext(nullptr, 0);
    EXPECT_EQ(three, "042a");
    EXPECT_EQ(four, "----a");
    EXPECT_EQ(std::string(gensym("---a")->name), "---a") << "off again";
}

TEST(ControlDiagnostics, ExternsListsTheClassesLoadedFromFilesAndCollectives) {
    ruxtest::TempTree tree;
    const std::string fromfolder = ruxtest::unique_name("diag_ext_folder");
    const std::string fromcollective = ruxtest::unique_name("diag_ext_coll");
    const std::string builtin = ruxtest::unique_name("diag_ext_builtin");
    patchertest::BorrowedBoxNames names;
    auto make = [](const char *name) {
        t_class *c = class_new(name, nullptr, nullptr, sizeof(t_object), nullptr, 0);
        class_register(gensym("box"), c);
        return c;
    };
    // The three classes are made alike and differ only in the path set afterwards: a folder's id,
    // the number 3, or none. The listing must tell them apart by that path.
    names.add(fromfolder.c_str(), make);
    names.add(fromcollective.c_str(), make);
    names.add(builtin.c_str(), make);
    class_setpath(class_findbyname(gensym("box"), gensym(fromfolder.c_str())), tree.id());
    class_setpath(class_findbyname(gensym("box"), gensym(fromcollective.c_str())), 3);
    const std::vector<std::string> lines = said("externs");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Installed external objects:");
    // Counts exact matches, so a class listed twice fails as well as a missing one.
    auto has = [&lines](const std::string &l) { return std::count(lines.begin(), lines.end(), l) == 1; };
    EXPECT_TRUE(has(" " + tree.root() + "/" + fromfolder));
    EXPECT_TRUE(has(" " + fromcollective + " (installed from a collective)"));
    for (const std::string &l : lines) EXPECT_EQ(l.find(builtin), std::string::npos) << "no file, not listed";
}

TEST(ControlDiagnostics, TestdialogPostsTheDialogsAnswer) {
    rux::jdialog_settestanswer("hi");
    EXPECT_EQ(said("testdialog", {S("Title"), S("text")}),
              (std::vector<std::string>{"result is 1", "and text is hi"}));
    // With no answer set the result is 0, and the line with the text is not posted at all.
    rux::jdialog_settestanswer(nullptr);
    EXPECT_EQ(said("testdialog", {S("Title"), S("text")}), std::vector<std::string>{"result is 0"});
}

// The audio engine: "dsp" answers "status" once a "cycle~" has loaded it.
struct t_engine {
    t_object ob;
};
long g_statuses = 0;
long g_cycles = 0;
long g_cyclesfreed = 0;

void *engine_status(t_engine *) {
    ++g_statuses;
    return nullptr;
}

// Loading "cycle~" brings the engine with it: the class and the object are function statics, made
// on the first call and kept, while "dsp" is bound to that object on each call. The object
// returned is a plain "cycle~", looked up by name, so the class must be registered before this
// runs.
void *cycle_new(t_symbol *, long, t_atom *) {
    static t_class *engine = [] {
        t_class *k = class_new("diag_engine", nullptr, nullptr, sizeof(t_engine), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(engine_status), "status", 0);
        return k;
    }();
    static t_object *dsp = static_cast<t_object *>(object_alloc(engine));
    gensym("dsp")->thing = dsp;
    ++g_cycles;
    return object_alloc(class_findbyname(gensym("box"), gensym("cycle~")));
}

TEST(ControlDiagnostics, DspstatusLoadsTheAudioEngineOnlyWhenItExists) {
    // An engine bound earlier would answer at once, so the test starts with "dsp" unbound and the
    // counters at zero.
    gensym("dsp")->thing = nullptr;
    g_statuses = g_cycles = g_cyclesfreed = 0;
    EXPECT_TRUE(said("dspstatus").empty()) << "no engine, nothing said";
    EXPECT_EQ(g_statuses, 0);

    patchertest::BorrowedBoxNames names;
    // A_GIMME matches the symbol, count and atoms that cycle_new takes. The free function just
    // counts, which shows whether the temporary object is released.
    names.add("cycle~", [](const char *name) {
        t_class *c = class_new(name, reinterpret_cast<t_method>(cycle_new),
                               reinterpret_cast<t_method>(+[](t_object *) { ++g_cyclesfreed; }), sizeof(t_object),
                               nullptr, A_GIMME, 0);
        class_register(gensym("box"), c);
        return c;
    });
    // The first message finds "dsp" unbound, makes a "cycle~", which binds it, frees that object
    // and asks for the status. The second finds the engine bound and just asks, hence one object
    // made, one freed and two statuses.
    said("dspstatus");
    said("dspstatus");
    EXPECT_EQ(g_cycles, 1) << "loaded, the engine stays";
    EXPECT_EQ(g_cyclesfreed, 1) << "the cycle~ made for it goes";
    EXPECT_EQ(g_statuses, 2);
    gensym("dsp")->thing = nullptr;
}

}  // namespace
