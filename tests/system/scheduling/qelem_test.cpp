// Qelems, the main-thread queue and its throttle, and sysqelems.
#include <atomic>
#include <thread>

#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "kernel/kernel_test_util.h"
#include "system/scheduling/qelem.h"
#include "system/scheduling/sched_testutil.h"
#include "system/scheduling/sysqelem.h"

namespace {

using ruxtest::calls;
using ruxtest::labels;
using ruxtest::Probe;
using ruxtest::record_probe;

using QelemTest = ruxtest::SchedTest;

// Followed step by step: a, b, c are queued, c moves to the front (c, a, b), and taking out b
// makes a the tail. Setting b again must link it behind a; a tail still pointing at b would lose
// it.
TEST_F(QelemTest, SetKeepsAPlaceFrontMovesAndUnsetLastThenSetAppends) {
    Probe a{"a"}, b{"b"}, c{"c"};
    t_qelem *qa = qelem_new(&a, record_probe);
    t_qelem *qb = qelem_new(&b, record_probe);
    t_qelem *qc = qelem_new(&c, record_probe);
    qelem_set(qa);
    qelem_set(qb);
    qelem_set(qc);
    qelem_set(qa);    // keeps its place
    qelem_front(qc);  // moves to the front
    qelem_unset(qb);  // the last one
    qelem_set(qb);    // appended after the new tail
    harness.tick();
    EXPECT_EQ(labels(), (std::vector<std::string>{"c", "a", "b"}));
    calls().clear();
    qelem_front(qa);  // into an empty queue: head and tail
    qelem_set(qb);
    harness.tick();
    EXPECT_EQ(labels(), (std::vector<std::string>{"a", "b"}));
    qelem_set(qc);
    // Freeing must also take the qelem out of the queue, or the tick below would run freed memory.
    qelem_free(qc);  // freed while queued
    qelem_free(qa);
    qelem_free(qb);
    calls().clear();
    harness.tick();
    EXPECT_TRUE(calls().empty());
}

// With the default throttle of 10, 25 qelems need three ticks: 10, 10 and 5. What is left over
// stays queued in its order, as the labels show.
TEST_F(QelemTest, ATickRunsAtMostTheQueueThrottle) {
    std::vector<Probe> probes(25);
    std::vector<t_qelem *> qs;
    for (size_t i = 0; i < probes.size(); ++i) {
        probes[i].label = std::to_string(i);
        qs.push_back(qelem_new(&probes[i], record_probe));
        qelem_set(qs.back());
    }
    for (size_t expected : {10u, 20u, 25u}) {
        harness.tick();
        EXPECT_EQ(calls().size(), expected);
    }
    for (size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(calls()[i].label, probes[i].label);
    for (t_qelem *q : qs) qelem_free(q);
}

TEST_F(QelemTest, AThrottleAbove32767IsReadInFull) {
    // Static so that the lambda can reach it without a capture, which qelem_new's plain function
    // pointer doesn't allow. It's reset because the test may be repeated in one process.
    static std::atomic<int> ran{0};
    ran = 0;
    const int n = 33000;
    std::vector<t_qelem *> qs;
    for (int i = 0; i < n; ++i) {
        qs.push_back(qelem_new(nullptr, [](void *) { ++ran; }));
        qelem_set(qs.back());
    }
    t_atom_long old = 0;
    // 40000 doesn't fit in a signed 16-bit number, where it would turn into -25536. Running all
    // 33000 in one tick shows that the full value is used.
    sched_setqueuethrottle(40000, &old);
    EXPECT_EQ(old, 10);
    harness.tick();
    EXPECT_EQ(ran.load(), n);
    for (t_qelem *q : qs) qelem_free(q);
}

// The limit lies between nine and ten: nine queued qelems give 1, ten give 0. The queue is only
// looked at, so no call is recorded.
TEST_F(QelemTest, IdleDequeueRunsNothingAndTellsWhetherTheQueueIsShort) {
    std::vector<t_qelem *> qs;
    Probe p{"p"};
    for (int i = 0; i < 9; ++i) qs.push_back(qelem_new(&p, record_probe));
    for (t_qelem *q : qs) qelem_set(q);
    EXPECT_EQ(sched_idledequeue(), 1);
    t_qelem *tenth = qelem_new(&p, record_probe);
    qelem_set(tenth);
    EXPECT_EQ(sched_idledequeue(), 0);
    EXPECT_TRUE(calls().empty());
    for (t_qelem *q : qs) qelem_free(q);
    qelem_free(tenth);
}

TEST_F(QelemTest, InQueueIsTrueWhileTheQueueRuns) {
    static long seen = -1;
    t_qelem *q = qelem_new(nullptr, [](void *) { seen = sched_isinqueue(); });
    qelem_set(q);
    EXPECT_EQ(sched_isinqueue(), 0);
    harness.tick();
    EXPECT_EQ(seen, 1);
    qelem_free(q);
}

// The owner and its qelem have separate lives. Freeing the owner takes the qelem out of the queue,
// but the qelem itself still exists and is freed below.
TEST_F(QelemTest, QueuedQelemsOfAFreedPurgeOwnerAreTakenOut) {
    t_object *owner = ruxtest::new_owner();
    Probe p{"owned"}, q{"other"};
    t_qelem *owned = qelem_new(&p, record_probe);
    t_qelem *other = qelem_new(&q, record_probe);
    // The function is published through a symbol and is fetched the way a caller without its
    // declaration would do it.
    auto setowner = reinterpret_cast<void (*)(t_qelem *, void *)>(gensym("qelem_setowner")->thing);
    ASSERT_NE(setowner, nullptr);
    setowner(owned, owner);
    qelem_set(owned);
    qelem_set(other);
    freeobject(owner);
    harness.tick();
    EXPECT_EQ(labels(), (std::vector<std::string>{"other"}));
    qelem_free(owned);
    qelem_free(other);
}

// Sysqelems run at most 10 a run and one run a refresh period.
TEST_F(QelemTest, SysqelemsRunTenAtATimeOncePerRefreshPeriod) {
    std::vector<Probe> probes(15);
    std::vector<t_object *> items;
    for (size_t i = 0; i < probes.size(); ++i) {
        probes[i].label = std::to_string(i);
        items.push_back(rux::sysqelem_new(&probes[i], record_probe));
        rux::sysqelem_set(items.back());
        rux::sysqelem_set(items.back());  // once pending, set again changes nothing
    }
    EXPECT_EQ(rux::sysqelem_pendingcount(), 15u);
    // The runs come at 34 ms and 68 ms. The tick at 54 ms is just 20 ms after the first run, so
    // the five items left over have to wait.
    harness.advance(34);
    harness.tick();
    EXPECT_EQ(calls().size(), 10u);
    harness.advance(20);  // within the refresh period of the last run
    harness.tick();
    EXPECT_EQ(calls().size(), 10u);
    harness.advance(14);
    harness.tick();
    EXPECT_EQ(calls().size(), 15u);
    for (size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(calls()[i].label, probes[i].label);
    // An item that has run can be set again, and unsetting it takes it off the pending count at
    // once.
    rux::sysqelem_set(items[0]);
    rux::sysqelem_unset(items[0]);
    EXPECT_EQ(rux::sysqelem_pendingcount(), 0u);
    for (t_object *x : items) freeobject(x);
}

}  // namespace
