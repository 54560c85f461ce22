// The movie object's worker and queue: messages run at once while the worker is idle, wait
// behind a job and then run one a tick in their order (a message put at the front first), wait
// while a long operation is flagged, unknown selectors are dropped, freeing runs nothing queued,
// and jobs and messages from several threads at once are none of them lost.
#include <atomic>
#include <thread>

#include "movie_object_util.h"

#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "rux_hashtab.h"

namespace {

using namespace movieobj;

std::atomic<long> g_count{0};

t_pxm_result count(pxm_qt_movie *, void *, long, t_atom *) {
    g_count.fetch_add(1);
    return PXM_ERR_NONE;
}

// A job that holds the worker until released.
struct Gate {
    std::atomic<bool> started{false};
    std::atomic<bool> open{false};
    static void job(pxm_qt_movie *, void *arg) {
        auto *g = static_cast<Gate *>(arg);
        g->started = true;
        while (!g->open) systhread_sleep(1);
    }
};

void wait_idle(pxm_qt_movie *x) {
    for (int i = 0; i < 5000 && pxm::movie_busy(x); ++i) systhread_sleep(1);
}

class MovieQueue : public qttest::Started {};

TEST_F(MovieQueue, AnIdleWorkerRunsAMessageAtOnce) {
    Object m;
    Recorders r({"start"});
    send(m.get(), "start");
    EXPECT_EQ(Recorders::ran(), std::vector<std::string>{"start"});
}

TEST_F(MovieQueue, MessagesWaitBehindAJobAndRunOneATickFrontFirst) {
    Object m;
    Recorders r({"start", "jump", "stop"});
    Gate gate;
    pxm::movie_handjob(m.get(), Gate::job, &gate);
    while (!gate.started) systhread_sleep(1);
    send(m.get(), "start");
    send(m.get(), "jump", {lng(10)});
    pxm::pxm_qt_movie_defer_front(m.get(), gensym("stop"), 0, nullptr);
    main_idletick();
    EXPECT_TRUE(Recorders::ran().empty()) << "nothing runs while the job does";
    gate.open = true;
    wait_idle(m.get());
    const std::vector<std::string> order = {"stop", "start", "jump"};
    for (size_t i = 0; i < order.size(); ++i) {
        main_idletick();
        EXPECT_EQ(Recorders::ran().size(), i + 1) << "one a tick";
    }
    EXPECT_EQ(Recorders::ran(), order);
}

TEST_F(MovieQueue, ALongOperationHoldsMessagesUntilItEnds) {
    Object m;
    Recorders r({"stop"});
    pxm::pxm_qt_movie_setstatus(m.get(), 0x20000, 1);
    EXPECT_EQ(pxm::pxm_qt_movie_threadstatus(m.get()), 0x20000);
    send(m.get(), "stop");
    pxmtest::run_queue();
    EXPECT_TRUE(Recorders::ran().empty());
    EXPECT_EQ(pxm::pxm_qt_movie_setstatus(m.get(), 0x20000, 0), ~0x20000L);
    pxmtest::run_queue();
    EXPECT_EQ(Recorders::ran(), std::vector<std::string>{"stop"});
}

TEST_F(MovieQueue, AnUnknownSelectorIsDroppedAndTheNextRuns) {
    Object m;
    Recorders r({"stop"});
    Gate gate;
    pxm::movie_handjob(m.get(), Gate::job, &gate);
    while (!gate.started) systhread_sleep(1);
    EXPECT_EQ(pxm::pxm_qt_movie_defer(m.get(), gensym("no_such_selector"), 0, nullptr), PXM_ERR_NONE);
    send(m.get(), "stop");
    gate.open = true;
    wait_idle(m.get());
    EXPECT_TRUE(run_until([] { return !Recorders::ran().empty(); }));
    EXPECT_EQ(Recorders::ran(), std::vector<std::string>{"stop"});
    EXPECT_EQ(pxm::pxm_qt_movie_dispatch(gensym("no_such_selector"), m.get(), 0, nullptr), PXM_ERR_GENERIC);
}

TEST_F(MovieQueue, FreeingRunsNothingThatWaits) {
    Recorders r({"start", "stop"});
    {
        Object m;
        pxm::pxm_qt_movie_setstatus(m.get(), 0x10000, 1);
        send(m.get(), "start");
        send(m.get(), "stop");
    }
    pxmtest::run_queue();
    EXPECT_TRUE(Recorders::ran().empty());
}

TEST_F(MovieQueue, AnObjectFreedBeforeItsWorkerRanEndsAtOnce) {
    // Whether or not the worker has begun, freeing returns.
    for (int i = 0; i < 50; ++i) {
        Object m;
        ASSERT_NE(m.get(), nullptr);
    }
}

TEST_F(MovieQueue, FreeingWhileAJobRunsWaitsForIt) {
    Gate gate;
    auto m = std::make_unique<Object>();
    pxm::movie_handjob(m->get(), Gate::job, &gate);
    while (!gate.started) systhread_sleep(1);
    std::thread opener([&] {
        systhread_sleep(20);
        gate.open = true;
    });
    m.reset();  // returns once the job has ended
    opener.join();
    EXPECT_TRUE(gate.open);
}

TEST_F(MovieQueue, JobsAndMessagesFromThreeThreadsAreNoneLost) {
    Object m;
    pxm::pxm_qt_movie_addhandler("qtest_count", count);
    g_count = 0;
    std::atomic<long> jobs{0};
    constexpr int kEach = 334;  // three threads: 1,002 jobs and as many messages
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                pxm::movie_handjob(m.get(), [](pxm_qt_movie *, void *arg) { static_cast<std::atomic<long> *>(arg)->fetch_add(1); },
                                   &jobs);
                pxm::pxm_qt_movie_defer(m.get(), gensym("qtest_count"), 0, nullptr);
            }
        });
    for (auto &t : threads) t.join();
    EXPECT_TRUE(run_until([&] { return jobs == 3 * kEach && g_count == 3 * kEach; }, 20000))
        << jobs << " jobs, " << g_count << " messages";
    hashtab_chuckkey(pxm::qt_movie_selectors(), gensym("qtest_count"));
}

}  // namespace
