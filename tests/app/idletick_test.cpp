// The main tick: its order of work, overdrive, nesting, the control object's scheduler
// messages, alerts at interrupt level and the stack-overflow alert.
#include <thread>

#include "rux_ouchstring.h"
#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "app/startup/main_idletick.h"
#include "app/ouchstring.h"
#include "app/control/sched_control.h"
#include "kernel/kernel_test_util.h"
#include "system/scheduling/clock.h"
#include "system/scheduling/sched.h"
#include "system/scheduling/sched_level.h"
#include "system/scheduling/sched_testutil.h"

namespace {

using ruxtest::calls;
using ruxtest::labels;
using ruxtest::Probe;
using ruxtest::record_probe;

using IdleTick = ruxtest::SchedTest;

TEST_F(IdleTick, RunsTheQueueAtTheSyncedTimeThenPolls) {
    Probe q{"queued"}, c{"clock"};
    t_qelem *qe = qelem_new(&q, record_probe);
    t_clock *ck = clock_new(&c, record_probe);
    clock_fdelay(ck, 5);
    harness.advance(5);
    qelem_set(qe);
    EXPECT_DOUBLE_EQ(ruxtest::logical_now(), 0);  // only the tick brings the logical time up
    int32_t serial = serialno();
    harness.tick();
    EXPECT_EQ(serialno(), serial + 1);
    ASSERT_EQ(labels(), (std::vector<std::string>{"queued", "clock"}));
    // The first call is the queued one, so its time of 5 shows that the logical time was brought
    // up before the queue ran, not by the poll that fired the clock afterwards.
    EXPECT_DOUBLE_EQ(calls()[0].time, 5);
    qelem_free(qe);
    freeobject(ck);
}

// The clock is due at 1 and the scheduler time is put at 10, so it is well overdue when the first
// tick leaves it alone. Once overdrive is off, the next tick fires it, and only once.
TEST_F(IdleTick, InOverdriveTheTickNeitherPollsNorMovesTheLogicalTime) {
    Probe c{"clock"};
    t_clock *ck = clock_new(&c, record_probe);
    clock_fdelay(ck, 1);
    sched_setoverdrive(1);
    rux::systimer_stop();  // the harness drives the time; no timer thread polls here
    rux::sched_setschedulertime(10);
    harness.tick();
    EXPECT_TRUE(calls().empty());
    EXPECT_DOUBLE_EQ(ruxtest::logical_now(), 0);
    sched_setoverdrive(0);
    harness.tick();
    EXPECT_EQ(calls().size(), 1u);
    freeobject(ck);
}

// Runs as a queue function, so the outer tick is still in progress when it calls the inner one.
// The second label is recorded only if the serial number did not move, so an inner tick that
// counted itself would show up as a missing label.
void nested_tick(void *) {
    calls().push_back({"outer", 0});
    int32_t serial = serialno();
    main_idletick();  // returns at once
    if (serialno() == serial) calls().push_back({"nested returned", 0});
}

TEST_F(IdleTick, ATickInsideATickReturnsAtOnce) {
    t_qelem *q = qelem_new(nullptr, nested_tick);
    qelem_set(q);
    harness.tick();
    EXPECT_EQ(labels(), (std::vector<std::string>{"outer", "nested returned"}));
    qelem_free(q);
}

TEST_F(IdleTick, ControlMessagesKeepTheirRanges) {
    rux::schedctl_setslop(0.5);
    EXPECT_DOUBLE_EQ(rux::schedctl_getslop(), 25);
    rux::schedctl_setslop(1);
    EXPECT_DOUBLE_EQ(rux::schedctl_getslop(), 1);
    rux::schedctl_setpollthrottle(0);
    EXPECT_EQ(rux::schedctl_getpollthrottle(), 30);
    rux::schedctl_setpollthrottle(4);
    EXPECT_EQ(rux::schedctl_getpollthrottle(), 4);
    rux::schedctl_setqueuethrottle(-3);
    EXPECT_EQ(rux::schedctl_getqueuethrottle(), 10);
    rux::schedctl_setqueuethrottle(50000);
    EXPECT_EQ(rux::schedctl_getqueuethrottle(), 50000);
    rux::schedctl_interval(0.5);
    rux::schedctl_interval(21);
    // The 21 is not clamped to 20, since the interval still reads 1, while 20 itself is accepted
    // just below.
    EXPECT_DOUBLE_EQ(rux::schedctl_getinterval(), 1);
    rux::schedctl_interval(20);
    EXPECT_DOUBLE_EQ(rux::schedctl_getinterval(), 20);
    rux::schedctl_refreshrate(0);
    EXPECT_NEAR(rux::schedctl_getrefreshrate(), 30, 1e-9);
    rux::schedctl_refreshrate(60);
    // The rate is per second and the period in milliseconds, so 60 gives about 16.67.
    EXPECT_NEAR(rux::sysqelem_refreshperiod(), 1000.0 / 60, 1e-9);
    rux::schedctl_set(1234.5);
    harness.tick();
    EXPECT_DOUBLE_EQ(ruxtest::logical_now(), 1234.5);
}

TEST_F(IdleTick, AnAlertAtInterruptLevelWaitsForTheMainThread) {
    rux::ouchstring_clearhistory();
    // The interrupt level is raised on a separate thread, and the join makes sure both alerts were
    // posted before the history is read. Only the first is kept; the tick on the main thread then
    // shows it.
    std::thread timer([] {
        isr_set(1);
        ouchstring("first %d", 1);
        ouchstring("second");  // one alert waits at a time
        isr_set(0);
    });
    timer.join();
    EXPECT_TRUE(rux::ouchstring_history().empty());
    harness.tick();
    EXPECT_EQ(rux::ouchstring_history(), (std::vector<std::string>{"first 1"}));
    ouchstring("main");
    EXPECT_EQ(rux::ouchstring_history().back(), "main");
}

TEST_F(IdleTick, StackOverflowAlertDropsClocksAndStopsTheScheduler) {
    rux::ouchstring_clearhistory();
    Probe p{"p"};
    t_clock *c = clock_new(&p, record_probe);
    clock_fdelay(c, 1);
    t_object *culprit = ruxtest::new_owner();
    rux::sched_stackoverflow_setobject(culprit);
    ruxtest::ConsoleCapture console;
    sched_stackoverflow_alert();
    EXPECT_TRUE(console.contains("this object was involved in a stack overflow"));
    EXPECT_TRUE(rux::schedctl_stopped());
    EXPECT_TRUE(rux::sched_globalclocks().empty());
    // The first alert used up the recorded object, so this one gives the plain text checked as the
    // second history entry.
    sched_stackoverflow_alert();  // no object recorded any more
    auto history = rux::ouchstring_history();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1], "Stack overflow. Choose Resume to restart the scheduler");
    // The alert dropped the clock, so it has to be set again. It stays silent while the scheduler
    // is stopped and fires once after the resume, without being set a third time.
    clock_fdelay(c, 1);
    harness.run(2, 2);
    EXPECT_TRUE(calls().empty());
    rux::schedctl_resume();
    harness.run(1, 2);
    EXPECT_EQ(calls().size(), 1u);
    freeobject(c);
    freeobject(culprit);
}

}  // namespace
