// Scheduled calls: when they fire, the time they see, purge and deferral.
#include <thread>

#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "system/scheduling/qelem.h"
#include "system/scheduling/sched_level.h"
#include "system/scheduling/sched_testutil.h"

namespace {

using ruxtest::calls;
using ruxtest::labels;

using ScheduleTest = ruxtest::SchedTest;

// Checks when scheduled calls fire, which time they see, and that deferred ones end up on the main
// thread. The shared callback joins the symbol's name and the long arguments into a label and
// stores it with the logical time. Tests queue such calls, move time by hand through the fixture's
// harness, then read the shared list, which the fixture empties on construction.
void record_call(void *, t_symbol *s, short ac, t_atom *av) {
    std::string label = s ? s->name : "";
    for (short i = 0; i < ac; ++i) label += " " + std::to_string(av[i].a_w.w_long);
    calls().push_back({label, ruxtest::logical_now()});
}

TEST_F(ScheduleTest, PastTimesAndNegativeDelaysFireInTheNextPoll) {
    harness.run(1, 100);
    t_atom av[1];
    av[0].a_type = A_LONG;
    av[0].a_w.w_long = 5;
    schedule(nullptr, record_call, 40, gensym("past"), 1, av);
    av[0].a_w.w_long = 6;  // the call keeps its own copy
    schedule_fdelay(nullptr, record_call, -5, gensym("fneg"), 0, nullptr);
    schedule_delay(nullptr, record_call, -5, gensym("neg"), 0, nullptr);
    schedulef(nullptr, record_call, 103.5, gensym("later"), 0, nullptr);
    harness.run(1, 1);
    ASSERT_EQ(calls().size(), 3u);
    // At time 100 a call set for 40 is moved up to 100, while the float delay of -5 keeps its time
    // of 95 and so fires first.
    EXPECT_EQ(calls()[0].label, "fneg");
    EXPECT_DOUBLE_EQ(calls()[0].time, 95);
    EXPECT_EQ(calls()[1].label, "past 5");
    EXPECT_DOUBLE_EQ(calls()[1].time, 100);
    EXPECT_EQ(calls()[2].label, "neg");
    // Two more polls reach 103, short of 103.5; the next, at 104, fires the call, which still sees
    // 103.5.
    harness.run(2, 1);
    EXPECT_EQ(calls().size(), 3u);
    harness.run(1, 1);
    EXPECT_EQ(labels().back(), "later");
    EXPECT_DOUBLE_EQ(calls().back().time, 103.5);
}

TEST_F(ScheduleTest, ACallWhoseObjectIsFreedFirstNeverRuns) {
    t_object *owner = ruxtest::new_owner();
    schedule_delay(owner, record_call, 5, gensym("owned"), 0, nullptr);
    schedule_fdefer(owner, record_call, 5, gensym("owneddefer"), 0, nullptr);
    schedule_delay(nullptr, record_call, 5, gensym("free"), 0, nullptr);
    // Both of the owner's calls are still pending here, due at 5; the three polls reach 15.
    freeobject(owner);
    harness.run(3, 5);
    EXPECT_EQ(labels(), (std::vector<std::string>{"free"}));
}

TEST_F(ScheduleTest, DeferredCallsRunInThePollOnTheMainThread) {
    schedule_defer(nullptr, record_call, 2, gensym("main"), 0, nullptr);
    harness.run(1, 3);
    EXPECT_EQ(labels(), (std::vector<std::string>{"main"}));
    EXPECT_EQ(rux::qelem_queuelength(10), 0);
}

TEST_F(ScheduleTest, DeferredCallsFiredOnTheTimerThreadRunOnTheMainThread) {
    // Static, so that the lambda needs no capture and converts to a plain function pointer.
    static std::thread::id ran_on;
    schedule_fdefer(nullptr, [](void *, t_symbol *, short, t_atom *) { ran_on = std::this_thread::get_id(); },
                    2, gensym("timer"), 0, nullptr);
    rux::relaxed_store(&rux::g_sched_overdrive, static_cast<char>(1));
    std::thread timer([this] {
        harness.advance(3);  // the timer callback polls in overdrive
    });
    timer.join();
    EXPECT_EQ(rux::qelem_queuelength(10), 1);
    // The timer thread has just queued the call; this tick, on the main thread, runs it.
    harness.tick();
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

}  // namespace
