// Threads: start, join, exit, cooperative stop, identities and the stack check.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "rux.h"
#include "system/scheduling/sched_level.h"
#include "system/threads/systhread.h"
#include "tools/console.h"

namespace {

// Runs real threads through the systhread calls and checks what comes back by join, through shared
// atomics, or as ids. Each thread function gets its data through a bare pointer, often to a probe
// on the test's own stack, so the join is also what keeps that probe alive long enough. Start
// values such as 99 are ones the thread does not produce, so a code that changes shows that join
// wrote it. Timing is handled by polling a flag with a bound, then a short sleep where no flag can
// show the state wanted.
void *return_arg(void *arg) { return arg; }

// Stores the id as the new thread itself sees it. The test compares it with the id from create
// only after the join, when both values are surely written.
void *record_self(void *arg) {
    *static_cast<std::atomic<t_systhread> *>(arg) = systhread_self();
    return nullptr;
}

// Spins until the predicate holds; fails the test after a generous bound instead of hanging.
template <class Pred>
bool eventually(Pred pred) {
    // 20000 rounds of at least 1 ms give a bound of 20 seconds or more. The predicate is tried
    // before the first sleep, so a condition that already holds costs no wait.
    for (int i = 0; i < 20000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(Systhread, CreateStoresTheIdTheThreadSeesAndJoinGivesItsResult) {
    std::atomic<t_systhread> seen{0};
    t_systhread t = 0;
    ASSERT_EQ(systhread_create(record_self, &seen, 0, 0, 0, &t), 0);
    EXPECT_NE(t, 0u);
    // record_self returns null, so the expected code is 0; starting at 99 shows that join really
    // stored it.
    unsigned int code = 99;
    ASSERT_EQ(systhread_join(t, &code), 0);
    EXPECT_EQ(seen.load(), t);
    EXPECT_EQ(code, 0u);
    EXPECT_NE(t, systhread_self());

    // The value needs more than 32 bits: 0x1234567890 loses its leading 0x12 and leaves 0x34567890
    // as the code.
    ASSERT_EQ(systhread_create(return_arg, reinterpret_cast<void *>(uintptr_t(0x1234567890)), 0, 0, 0, &t), 0);
    ASSERT_EQ(systhread_join(t, &code), 0);
    EXPECT_EQ(code, 0x34567890u) << "the exit code is the low 32 bits of the result";
}

TEST(Systhread, JoinRefusesWhatItCannotWaitFor) {
    t_systhread t = 0;
    ASSERT_EQ(systhread_create(return_arg, nullptr, 0, 0, 0, &t), 0);
    // This join uses the id up, which makes it the "already joined" case below. It also shows that
    // a joiner may pass null when it does not want the code.
    ASSERT_EQ(systhread_join(t, nullptr), 0);
    struct Case {
        const char *what;
        t_systhread thread;
    } cases[] = {
        {"id 0", 0},
        {"already joined", t},
        {"the calling thread", systhread_self()},
        {"a thread not made by systhread_create", std::async(std::launch::async, systhread_self).get()},
        {"an id beyond 32 bits", t_systhread(1) << 40},
    };
    // The loop goes on after a failure, so the label is what tells which kind of id was wrongly
    // accepted.
    for (const Case &c : cases) EXPECT_EQ(systhread_join(c.thread, nullptr), -1) << c.what;
}

TEST(Systhread, JoinOfAThreadThatHasAlreadyEndedSucceeds) {
    std::atomic<bool> done{false};
    t_systhread t = 0;
    ASSERT_EQ(systhread_create(
                  [](void *arg) -> void * {
                      static_cast<std::atomic<bool> *>(arg)->store(true);
                      return reinterpret_cast<void *>(7);
                  },
                  &done, 0, 0, 0, &t),
              0);
    // The flag is set before the function returns, so it shows only that the thread is near its
    // end. The sleep after it gives the thread time to finish, so that the join meets a thread
    // that is already over.
    ASSERT_TRUE(eventually([&] { return done.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    unsigned int code = 0;
    EXPECT_EQ(systhread_join(t, &code), 0);
    EXPECT_EQ(code, 7u);
}

TEST(Systhread, SeveralThreadsMayJoinTheSameThread) {
    // Keeps the target thread alive until both joiners wait; without it the thread could end and
    // be joined by the first before the second arrives.
    std::atomic<bool> release{false};
    t_systhread t = 0;
    ASSERT_EQ(systhread_create(
                  [](void *arg) -> void * {
                      while (!static_cast<std::atomic<bool> *>(arg)->load()) std::this_thread::yield();
                      return reinterpret_cast<void *>(5);
                  },
                  &release, 0, 0, 0, &t),
              0);
    std::atomic<int> joining{0};
    auto joiner = [t, &joining] {
        // Counted before the join is called, so a count of 2 means that both are about to enter
        // it, not that they are inside.
        ++joining;
        unsigned int code = 0;
        long r = systhread_join(t, &code);
        // A refused join becomes -1, which cannot be mistaken for the thread's code 5.
        return r == 0 ? long(code) : -1L;
    };
    auto a = std::async(std::launch::async, joiner);
    auto b = std::async(std::launch::async, joiner);
    ASSERT_TRUE(eventually([&] { return joining.load() == 2; }));
    // Both are inside their join (a join that starts after the first has finished would
    // find the thread already joined).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
    EXPECT_EQ(a.get(), 5);
    EXPECT_EQ(b.get(), 5);
}

struct ExitProbe {
    // Set by a destructor in the thread function, so it tells whether the frame was unwound.
    std::atomic<bool> unwound{false};
    std::atomic<bool> after_exit{false};
};

void *exit_with_42(void *arg) {
    auto *probe = static_cast<ExitProbe *>(arg);
    // Holds a reference into the probe, because the flag object itself is gone by the time the
    // joiner looks.
    struct Flag {
        std::atomic<bool> &f;
        ~Flag() { f = true; }
    } flag{probe->unwound};
    systhread_exit(42);
    // Reached only if systhread_exit returns to its caller, which the test rules out.
    probe->after_exit = true;
    return nullptr;
}

TEST(Systhread, ExitEndsTheThreadWithItsStatusAndUnwindsIt) {
    ExitProbe probe;
    t_systhread t = 0;
    ASSERT_EQ(systhread_create(exit_with_42, &probe, 0, 0, 0, &t), 0);
    unsigned int code = 0;
    ASSERT_EQ(systhread_join(t, &code), 0);
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(probe.unwound.load());
    EXPECT_FALSE(probe.after_exit.load());
}

struct StopProbe {
    std::atomic<bool> running{false};
    std::atomic<bool> returned{false};
    std::atomic<int> loops{0};
};

// The loop has no way out of its own, so the thread can end only from within systhread_sleep.
void *sleep_forever(void *arg) {
    auto *probe = static_cast<StopProbe *>(arg);
    probe->running = true;
    for (;;) {
        systhread_sleep(1000000);
        // Counts sleeps that ran to their end and came back; a stop that ends the thread inside
        // the sleep leaves it at 0.
        ++probe->loops;
    }
    probe->returned = true;
    return reinterpret_cast<void *>(9);
}

// Ends by its own return once the request is seen. Its code 9 therefore tells a thread that
// finished by itself from one that was ended in a sleep, which gives 0.
void *poll_for_stop(void *arg) {
    auto *probe = static_cast<StopProbe *>(arg);
    probe->running = true;
    while (!systhread_terminaterequested()) ++probe->loops;
    probe->returned = true;
    return reinterpret_cast<void *>(9);
}

TEST(Systhread, TerminateWakesASleeperWhichEndsWithCodeZero) {
    StopProbe probe;
    t_systhread t = 0;
    ASSERT_EQ(systhread_create(sleep_forever, &probe, 0, 0, 0, &t), 0);
    // The flag is raised just before the sleep, so the request may come before the sleep begins or
    // during it. The checks below expect the same outcome in both cases.
    ASSERT_TRUE(eventually([&] { return probe.running.load(); }));
    EXPECT_EQ(systhread_terminate(t), 0);
    unsigned int code = 99;
    ASSERT_EQ(systhread_join(t, &code), 0);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(probe.loops.load(), 0) << "the sleep in progress ended the thread";
    EXPECT_FALSE(probe.returned.load());
}

TEST(Systhread, TerminateIsARequestThatTheThreadCanRead) {
    StopProbe probe;
    t_systhread t = 0;
    ASSERT_EQ(systhread_create(poll_for_stop, &probe, 0, 0, 0, &t), 0);
    // More than 100 polls that answered no show that the thread is running freely before the
    // request is made.
    ASSERT_TRUE(eventually([&] { return probe.loops.load() > 100; }));
    EXPECT_EQ(systhread_terminate(t), 0);
    unsigned int code = 0;
    ASSERT_EQ(systhread_join(t, &code), 0);
    EXPECT_TRUE(probe.returned.load()) << "the thread finished its own way";
    EXPECT_EQ(code, 9u);
    // The request belongs to the thread it was sent to; the test's own thread must still read 0.
    EXPECT_EQ(systhread_terminaterequested(), 0) << "nobody asked this thread";
}

TEST(Systhread, TerminateRefusesThreadsItCannotReach) {
    t_systhread t = 0;
    std::atomic<bool> done{false};
    ASSERT_EQ(systhread_create(
                  [](void *arg) -> void * {
                      static_cast<std::atomic<bool> *>(arg)->store(true);
                      return nullptr;
                  },
                  &done, 0, 0, 0, &t),
              0);
    ASSERT_TRUE(eventually([&] { return done.load(); }));
    // The thread may still be on its way out; once joinable-and-ended it refuses.
    ASSERT_EQ(systhread_join(t, nullptr), 0);
    EXPECT_EQ(systhread_terminate(t), -1) << "joined";
    EXPECT_EQ(systhread_terminate(0), -1);
    EXPECT_EQ(systhread_terminate(systhread_self()), -1) << "not made by systhread_create";
}

TEST(Systhread, SleepWithoutAStopRequestReturns) {
    auto before = std::chrono::steady_clock::now();
    systhread_sleep(5);
    systhread_sleep(0);
    systhread_sleep(-3);
    // Only a lower bound is checked, since a busy machine may stretch any sleep. The 5 ms come
    // from the first call; zero and negative times just have to return.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(5));
    // The same on a thread of systhread_create, which sleeps on its own record.
    t_systhread t = 0;
    ASSERT_EQ(systhread_create(
                  [](void *) -> void * {
                      systhread_sleep(2);
                      systhread_sleep(0);
                      return reinterpret_cast<void *>(3);
                  },
                  nullptr, 0, 0, 0, &t),
              0);
    unsigned int code = 0;
    ASSERT_EQ(systhread_join(t, &code), 0);
    EXPECT_EQ(code, 3u);
}

TEST(Systhread, SmallRequestedStacksStillRun) {
    // One byte could not hold even a single frame, so the size is a wish and the thread has to run
    // whatever it was given.
    for (uint32_t size : {1u, 16384u, 65536u, 1048576u}) {
        t_systhread t = 0;
        // Answers 1 for room left and 2 for exhausted, so neither answer looks like the 0 of a
        // thread that ended without one.
        ASSERT_EQ(systhread_create(
                      [](void *) -> void * { return reinterpret_cast<void *>(systhread_checkstack() ? 2 : 1); },
                      nullptr, size, 0, 0, &t),
                  0)
            << size;
        unsigned int code = 0;
        ASSERT_EQ(systhread_join(t, &code), 0);
        EXPECT_EQ(code, 1u) << "a fresh thread of stack size " << size << " is not exhausted";
    }
}

TEST(Systhread, IdentitiesOfMainAndTimerThreads) {
    EXPECT_TRUE(systhread_ismainthread()) << "the tests start the runtime on their main thread";
    EXPECT_FALSE(std::async(std::launch::async, systhread_ismainthread).get());
    EXPECT_FALSE(systhread_istimerthread());
    // The recorded id is global and shared with the scheduler, so it is kept here and put back at
    // the end.
    uint32_t recorded = rux::relaxed_load(&rux::g_sched_threadid);
    // The timer thread is whichever thread has its id on record. By storing its own id the worker
    // becomes the timer thread, while the main thread, whose id differs, still is not.
    t_systhread timer = std::async(std::launch::async, [] {
                            // What the scheduler's poll records when it runs in overdrive.
                            rux::relaxed_store(&rux::g_sched_threadid, uint32_t(systhread_self()));
                            EXPECT_TRUE(systhread_istimerthread());
                            EXPECT_FALSE(systhread_ismainthread());
                            return systhread_self();
                        }).get();
    EXPECT_NE(timer, systhread_self());
    EXPECT_FALSE(systhread_istimerthread());
    rux::relaxed_store(&rux::g_sched_threadid, recorded);
}

// Recurses with sizeable frames until the stack check trips (or the limit is reached) and
// answers the depth reached. The volatile frame keeps each level on the stack.
int depth_until_checkstack(int depth, int limit) {
    volatile char frame[2048];
    frame[0] = 0;
    // The limit is tested first, so the recursion ends at that depth whatever the check answers.
    if (depth >= limit || systhread_checkstack()) return depth;
    // Reading the frame after the call keeps it from becoming a tail call that reuses one frame.
    // The byte is 0, so the depth is passed up unchanged.
    return depth_until_checkstack(depth + 1, limit) + frame[0];
}

// Answers the stack check made `levels` frames deep.
int deep_then_check(int levels) {
    // Levels 100 down to 0 make 101 frames of at least 1 KB, a little over 100 KB of stack, when
    // the test asks for 100.
    volatile char frame[1024];
    frame[0] = 0;
    if (levels == 0) return static_cast<int>(systhread_checkstack());
    return deep_then_check(levels - 1) + frame[0];
}

TEST(Systhread, CheckstackMeasuresEachThreadAgainstItsOwnStack) {
    // Nested sends on any thread are fine at moderate depth.
    EXPECT_EQ(deep_then_check(100), 0) << "main thread";
    EXPECT_EQ(std::async(std::launch::async, [] { return deep_then_check(100); }).get(), 0) << "worker thread";
    t_systhread t = 0;
    ASSERT_EQ(systhread_create([](void *) -> void * { return reinterpret_cast<void *>(deep_then_check(100)); },
                               nullptr, 0, 0, 0, &t),
              0);
    unsigned int code = 1;
    ASSERT_EQ(systhread_join(t, &code), 0);
    EXPECT_EQ(code, 0u) << "systhread";
}

TEST(Systhread, CheckstackTripsBeforeTheStackRunsOut) {
    // Each runaway recursion is stopped by the check, never by a crash. The bound only keeps
    // a broken check from running forever.
    const int limit = 1000000;
    auto run = [limit] { return depth_until_checkstack(0, limit); };
    int on_main = run();
    EXPECT_LT(on_main, limit);
    // The lower bound catches a check that trips too early: 24 levels use only about 48 KB.
    EXPECT_GT(on_main, 24);
    int on_worker = std::async(std::launch::async, run).get();
    EXPECT_LT(on_worker, limit);
    EXPECT_GT(on_worker, 24);
    t_systhread t = 0;
    ASSERT_EQ(systhread_create([](void *) -> void * {
                  // The depth travels as the exit code; at one million at most it fits the 32 bits
                  // that join hands over.
                  return reinterpret_cast<void *>(uintptr_t(depth_until_checkstack(0, 1000000)));
              },
                               nullptr, 1024 * 1024, 0, 0, &t),
              0);
    unsigned int depth = 0;
    ASSERT_EQ(systhread_join(t, &depth), 0);
    EXPECT_LT(depth, unsigned(limit)) << "small stack";
    // A stack of 1 MB holds at most 512 frames of 2 KB, less whatever the check keeps in reserve,
    // hence the lower bar than for the other threads.
    EXPECT_GT(depth, 10u) << "small stack";
    EXPECT_GE(rux::systhread_stackmargin(), 256u * 1024u) << "the main thread keeps the full margin";
}

}  // namespace
