// The application object: quit requests and their refusals, nested loops, the event timer and
// its ticks, and the small exported entries of the program.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_main.h"
#include "rux_oldclass.h"
#include "rux_sysmem.h"
#include "rux_asyncfile.h"
#include "rux_method_object.h"
#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "app/startup/command_line.h"
#include "common/program_run.h"
#include "kernel/kernel_test_util.h"
#include "app/eventwindow.h"
#include "app/startup/main_idletick.h"
#include "app/ouchstring.h"
#include "app/startup/ruxapplication.h"
#include "kernel/messages/msgstack.h"
#include "system/preferences/preferences.h"
#include "view/jwind_least.h"

namespace {

// Read before any test ran a tick.
const int32_t g_serial_at_start = serialno();

using rux::t_ruxapplication;

t_object *control() { return rux::rux_control(); }
t_atom_long quitting() { return object_attr_getlong(control(), gensym("quitting")); }

int g_quits = 0;
void count_quit() { ++g_quits; }

// A document window whose "wclose" answers as its user did.
struct Window {
    t_object ob;
    long cancel;
    long asked;
};
void *window_wclose(Window *w) {
    ++w->asked;
    rux::ruxapplication_requestquit();  // a request made while one is handled is ignored
    return reinterpret_cast<void *>(w->cancel);
}
t_class *window_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("apptest_window", nullptr, nullptr, sizeof(Window), nullptr, 0);
    class_addmethod(c, reinterpret_cast<t_method>(window_wclose), "wclose", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

class Quit : public ::testing::Test {
protected:
    void SetUp() override {
        app = rux::ruxapplication_get();
        ASSERT_NE(app, nullptr);
        rux::ruxapplication_setquitfunction(count_quit);
        g_quits = 0;
        rux::ouchstring_clearhistory();
    }
    void TearDown() override {
        rux::ruxapplication_setquitfunction(nullptr);
        rux::msgstack_hold.store(0);
        rux::ruxapplication_resetquit();
        object_attr_setlong(control(), gensym("quitting"), 0);
    }
    t_ruxapplication *app = nullptr;
};

TEST_F(Quit, TheApplicationObjectIsBoundAndHearsTheControlObject) {
    EXPECT_EQ(gensym("ruxapplication")->thing, app);
    EXPECT_EQ(rux::ruxapplication_get(), app);
    EXPECT_EQ(quitting(), 0);
}

TEST_F(Quit, WhileTheDebuggerHoldsExecutionQuittingIsRefusedWithAnAlert) {
    rux::msgstack_hold.store(1);
    rux::ruxapplication_requestquit();
    auto alerts = rux::alert_history();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Quitting is not possible now");
    EXPECT_EQ(alerts[0].detail, "Before you can quit, you need to finish debugging");
    EXPECT_EQ(alerts[0].buttons[0], "OK");
    EXPECT_EQ(alerts[0].buttons[1], "");
    EXPECT_EQ(g_quits, 0);
    EXPECT_EQ(quitting(), 0);
    EXPECT_FALSE(rux::ruxapplication_quitting());
}

TEST_F(Quit, ACancelledCloseLeavesQuittingAtZeroAndANestedRequestIsIgnored) {
    auto *w = static_cast<Window *>(object_alloc(window_class()));
    w->cancel = 1;
    rux::jwind_toplevel_add(&w->ob);
    rux::ruxapplication_requestquit();
    EXPECT_EQ(w->asked, 1);  // the request from inside the close was ignored
    EXPECT_EQ(g_quits, 0);
    EXPECT_EQ(quitting(), 0);
    // A window that lets go: the application ends.
    w->cancel = 0;
    rux::ruxapplication_requestquit();
    EXPECT_EQ(w->asked, 2);
    EXPECT_EQ(g_quits, 1);
    EXPECT_EQ(quitting(), 1);
    EXPECT_TRUE(rux::ruxapplication_quitting());
    rux::jwind_toplevel_remove(&w->ob);
    freeobject(w);
}

TEST_F(Quit, QuitWithAFlagEndsTheMainLoopOnlyWithoutANestedLoop) {
    object_method(app, gensym("quit"), 0L);
    EXPECT_EQ(g_quits, 0);
    app->runcount = 1;  // as inside "run"
    object_method(app, gensym("quit"), 1L);
    EXPECT_EQ(app->runcount, 0);
    EXPECT_EQ(g_quits, 0);
    object_method(app, gensym("quit"), 1L);
    EXPECT_EQ(g_quits, 1);
}

// ---- with the toolkit's message loop

class Toolkit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Kept to the end of the process and never destroyed: at exit the toolkit's own
        // statics may already be gone, depending on which test made them first.
        static juce::ScopedJuceInitialiser_GUI *gui = new juce::ScopedJuceInitialiser_GUI;
        (void)gui;
    }
    void SetUp() override {
        app = rux::ruxapplication_get();
        ASSERT_NE(app, nullptr);
        saved_interval = object_attr_getlong(control(), gensym("eventinterval"));
    }
    void TearDown() override {
        rux::eventwindow_destroy(app);
        object_attr_setlong(control(), gensym("eventinterval"), saved_interval);
        rux::eventwindow_destroy(app);
    }
    t_ruxapplication *app = nullptr;
    t_atom_long saved_interval = 2;
};

void end_run(void *, t_symbol *, short, t_atom *) {
    object_method(gensym("ruxapplication")->thing, gensym("quit"), 0L);
}

TEST_F(Toolkit, RunNestsALoopThatQuitZeroEnds) {
    juce::MessageManager::callAsync([] { end_run(nullptr, nullptr, 0, nullptr); });
    object_method(app, gensym("run"));
    EXPECT_EQ(app->runcount, 0);
}

// Each tick takes 5 ms: the next is never posted sooner than 1 ms after one ends, and never more
// than one waits.
struct TickLog {
    int ticks = 0;
    int pending_wrong = 0;
    double smallest_gap = 1e9;
    double last_end = -1;
};
TickLog g_log;
t_qelem *g_slow = nullptr;

void slow_tick(void *) {
    auto *app = rux::ruxapplication_find();
    const double start = systimer_gettime();
    if (g_log.ticks > 0) g_log.smallest_gap = std::min(g_log.smallest_gap, start - rux::eventwindow_lasttickend());
    if (app->pending.load() != 1) ++g_log.pending_wrong;
    ++g_log.ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    qelem_set(g_slow);
}

TEST_F(Toolkit, SlowTicksLeaveAGapAndNeverQueueUp) {
    g_log = TickLog();
    g_slow = qelem_new(nullptr, slow_tick);
    qelem_set(g_slow);
    object_attr_setlong(control(), gensym("eventinterval"), 1);
    EXPECT_NE(app->timerid, 0u);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(400);
    rux::eventwindow_destroy(app);
    qelem_free(g_slow);
    g_slow = nullptr;
    EXPECT_GE(g_log.ticks, 10);
    EXPECT_EQ(g_log.pending_wrong, 0);
    EXPECT_GT(g_log.smallest_gap, 1.0);
}

// A qelem that sets itself again each time it runs: the main thread always has work.
t_qelem *g_busy = nullptr;
void busy_tick(void *) { qelem_set(g_busy); }

TEST_F(Toolkit, ANewEventIntervalRestartsTheTimer) {
    object_attr_setlong(control(), gensym("eventinterval"), 1);
    const uint32_t first = app->timerid;
    ASSERT_NE(first, 0u);
    object_attr_setlong(control(), gensym("eventinterval"), 3);
    EXPECT_NE(app->timerid, first);
    EXPECT_NE(app->timerid, 0u);
    g_busy = qelem_new(nullptr, busy_tick);
    qelem_set(g_busy);
    // Zero runs at 1 ms: while there is work, ticks keep coming.
    object_attr_setlong(control(), gensym("eventinterval"), 0);
    const int32_t before = serialno();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    EXPECT_GT(serialno() - before, 10);
    // A long interval: hardly any.
    object_attr_setlong(control(), gensym("eventinterval"), 5000);
    const int32_t later = serialno();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    EXPECT_LE(serialno() - later, 1);
    rux::eventwindow_destroy(app);
    qelem_free(g_busy);
    g_busy = nullptr;
}

// With nothing to do, neither the timer's thread nor the message thread wakes; work set from
// another thread wakes them at once.
int g_runs = 0;
void count_run(void *) { ++g_runs; }

TEST_F(Toolkit, AtRestNoTickComesUntilWorkIsSet) {
    object_attr_setlong(control(), gensym("eventinterval"), 1);
    ASSERT_NE(app->timerid, 0u);
    // The first tick looks at what is there already.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    const int32_t before = serialno();
    const uint64_t wakes = rux::eventwindow_wakecount();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    EXPECT_EQ(serialno(), before) << "a tick came with nothing to do";
    EXPECT_LE(rux::eventwindow_wakecount() - wakes, 1u);
    g_runs = 0;
    t_qelem *q = qelem_new(nullptr, count_run);
    std::thread([q] { qelem_set(q); }).join();
    // The wake is not timed here: a busy machine may take a while to schedule the threads, but a
    // wake that is lost never comes.
    for (int waited = 0; g_runs == 0 && waited < 5000; waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(g_runs, 1);
    EXPECT_GE(serialno() - before, 1);
    rux::eventwindow_destroy(app);
    qelem_free(q);
}

// A clock set at rest brings one tick at its time, not a tick each millisecond until then.
TEST_F(Toolkit, AClockSetAtRestBringsATickAtItsTime) {
    object_attr_setlong(control(), gensym("eventinterval"), 1);
    ASSERT_NE(app->timerid, 0u);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    g_runs = 0;
    t_clock *c = clock_new(nullptr, count_run);
    const int32_t before = serialno();
    clock_fdelay(c, 40);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(g_runs, 0) << "not before its time";
    for (int i = 0; i < 100 && g_runs == 0; ++i) juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(g_runs, 1);
    EXPECT_LE(serialno() - before, 3);
    rux::eventwindow_destroy(app);
    freeobject(c);
}

// The first document opens before the event timer runs: a deferred timer starts once, when
// start-up or a nested loop asks; a restart or the window's end meanwhile ends the wait; work
// set while it waits is ticked once it runs.
TEST_F(Toolkit, ADeferredTimerStartsOnceWhenAskedAndWorkSetMeanwhileIsTicked) {
    rux::eventwindow_destroy(app);
    rux::eventtimer_defer(app);
    EXPECT_EQ(app->timerid, 0u);
    g_runs = 0;
    t_qelem *q = qelem_new(nullptr, count_run);
    qelem_set(q);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(g_runs, 0) << "no tick before the timer runs";
    rux::eventtimer_startdeferred();
    const uint32_t started = app->timerid;
    EXPECT_NE(started, 0u);
    rux::eventtimer_startdeferred();
    EXPECT_EQ(app->timerid, started) << "started a second time";
    for (int i = 0; i < 50 && g_runs == 0; ++i) juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_EQ(g_runs, 1);
    qelem_free(q);

    rux::eventwindow_destroy(app);
    rux::eventtimer_defer(app);
    object_attr_setlong(control(), gensym("eventinterval"), 3);
    const uint32_t restarted = app->timerid;
    EXPECT_NE(restarted, 0u);
    rux::eventtimer_startdeferred();
    EXPECT_EQ(app->timerid, restarted) << "a restart meanwhile ends the wait";

    rux::eventwindow_destroy(app);
    rux::eventtimer_defer(app);
    rux::eventwindow_destroy(app);
    rux::eventtimer_startdeferred();
    EXPECT_EQ(app->timerid, 0u) << "the window's end ends the wait";
}

TEST_F(Toolkit, ANestedRunStartsADeferredTimer) {
    rux::eventwindow_destroy(app);
    rux::eventtimer_defer(app);
    juce::MessageManager::callAsync([] { end_run(nullptr, nullptr, 0, nullptr); });
    object_method(app, gensym("run"));
    EXPECT_NE(app->timerid, 0u);
}

// ---- small entries

TEST(Program, SerialStartsAtOneAndCountsTicks) {
    EXPECT_EQ(g_serial_at_start, 1);
    const int32_t before = serialno();
    milf_idle();
    EXPECT_EQ(serialno(), before + 1);
    plug_init();
    plug_free();
    milf_init();
    method_object_free();
    asyncfile_callback_free();
    EXPECT_EQ(serialno(), before + 1);
}

TEST(Program, OlderHandles) {
    t_handle h = newhandle(16);
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, "0123456789abcde", 16);
    EXPECT_EQ(growhandle(h, 4096), 0);
    EXPECT_EQ(std::string(*h), "0123456789abcde");
    EXPECT_EQ(sysmem_handlesize(h), 4096u);
    EXPECT_EQ(growhandle(nullptr, 10), 1);
    disposhandle(h);
    disposhandle(nullptr);
}

TEST(Program, CommandLineAndFolders) {
    ASSERT_NE(main_get_commandline(), nullptr);
    EXPECT_NE(std::string(main_get_commandline()).find("test_app"), std::string::npos);
    const std::string support = main_get_supportfolder();
    EXPECT_EQ(support.substr(support.size() - 8), "/support");
    EXPECT_NE(main_get_instance(), nullptr);
}

TEST(CommandLine, TheFileItNames) {
    EXPECT_EQ(rux::command_line_file("\"my patches/a.ruxpat\""), "my patches/a.ruxpat");
    EXPECT_EQ(rux::command_line_file("'b.ruxpat'"), "b.ruxpat");
    EXPECT_EQ(rux::command_line_file("c d.ruxpat"), "c d.ruxpat");
    EXPECT_EQ(rux::command_line_file(""), "");
    char a0[] = "my patches/a.ruxpat", a1[] = "x";
    char *args[] = {a0, a1};
    EXPECT_EQ(rux::command_line_join(1, args), "\"my patches/a.ruxpat\"");
    EXPECT_EQ(rux::command_line_join(2, args), "\"my patches/a.ruxpat\" x");
    EXPECT_EQ(rux::absolute_path("/a/b"), "/a/b");
    EXPECT_EQ(rux::absolute_path("").size(), 0u);
    EXPECT_EQ(rux::absolute_path("a b")[0], '/');
    EXPECT_EQ(rux::application_name("/opt/x/Synth.EXE"), "Synth");
    EXPECT_EQ(rux::application_name("/opt/x/ruxrt"), "ruxrt");
}

TEST(CommandLine, ADocumentThatCannotOpenIsNamedWithTheReason) {
    ruxtest::TempFolder folder;
    const std::string missing = folder.path() + "/gone.ruxpat";
    struct Case {
        std::string given, posted;
    };
    const Case cases[] = {
        {folder.path(), folder.path() + ": is a folder"},
        {folder.path() + "/", folder.path() + "/: is a folder"},
        {missing, missing + ": no such file"},
    };
    for (const Case &c : cases) {
        ruxtest::ConsoleCapture console;
        rux::open_command_line_file(c.given);
        EXPECT_EQ(console.lines(), std::vector<std::string>{c.posted}) << c.given;
    }
}

}  // namespace
