// Mutexes and conditions.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <thread>
#include <vector>

#include "rux.h"
#include "system/threads/systhread.h"
#include "tools/console.h"

namespace {

// Waits for a state that another thread brings about, checking about every millisecond. After
// 20000 failed checks it returns false, so a lost wakeup shows up as a failed expectation.
template <class Pred>
bool eventually(Pred pred) {
    for (int i = 0; i < 20000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Tries the lock from a new thread, because the lock is recursive and a try by the holder would
// succeed. It returns 0 if the lock was free and 1 if another thread holds it. A lock it gets is
// released again on that same thread, so the call leaves the state as it was.
long trylock_elsewhere(t_systhread_mutex m) {
    return std::async(std::launch::async, [m] {
               long r = systhread_mutex_trylock(m);
               if (r == 0) systhread_mutex_unlock(m);
               return r;
           }).get();
}

// The pointer value -1 is a selector for the global lock, not the address of a mutex.
const t_systhread_mutex kGlobal = reinterpret_cast<t_systhread_mutex>(intptr_t(-1));

TEST(SysthreadMutex, TrylockIsRecursiveForTheHolderAndRefusesOthers) {
    t_systhread_mutex m = nullptr;
    ASSERT_EQ(systhread_mutex_new(&m), 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(trylock_elsewhere(m), 0);
    ASSERT_EQ(systhread_mutex_lock(m), 0);
    // The holder now has the lock twice. The first unlock leaves one hold, so other threads are
    // still refused, and only the second unlock lets them in.
    EXPECT_EQ(systhread_mutex_trylock(m), 0) << "held by the same thread";
    EXPECT_EQ(trylock_elsewhere(m), 1);
    EXPECT_EQ(systhread_mutex_unlock(m), 0);
    EXPECT_EQ(trylock_elsewhere(m), 1) << "still held once";
    EXPECT_EQ(systhread_mutex_unlock(m), 0);
    EXPECT_EQ(trylock_elsewhere(m), 0);
    EXPECT_EQ(systhread_mutex_free(m), 0);
}

TEST(SysthreadMutex, NullAndMinusOneAreTheGlobalLockOfTheCriticalRegionsToo) {
    const t_systhread_mutex selectors[] = {nullptr, kGlobal};
    // Takes the global lock through each selector in turn and tries it through both, as well as
    // through the critical region, so all the names must lead to one lock.
    for (t_systhread_mutex held : selectors) {
        systhread_mutex_lock(held);
        for (t_systhread_mutex other : selectors) EXPECT_EQ(trylock_elsewhere(other), 1);
        EXPECT_EQ(std::async(std::launch::async, [] {
                      short r = critical_tryenter(nullptr);
                      if (r == 0) critical_exit(nullptr);
                      return r;
                  }).get(),
                  1);
        systhread_mutex_unlock(held);
        for (t_systhread_mutex other : selectors) EXPECT_EQ(trylock_elsewhere(other), 0);
    }
    EXPECT_EQ(systhread_mutex_free(nullptr), 0);
    EXPECT_EQ(systhread_mutex_free(kGlobal), 0);
    EXPECT_EQ(systhread_mutex_new(nullptr), 1);
}

TEST(SysthreadMutex, NewlockMakesTheLockOnceEvenWhenManyThreadsRace) {
    for (int round = 0; round < 20; ++round) {
        // The slot starts empty in each round, so all eight threads may find it null at once and
        // try to fill it.
        t_systhread_mutex slot = nullptr;
        // Deliberately not atomic: only the lock protects it. If two threads ever held different
        // locks, increments could be lost and the total would fall short of 8 * 500 = 4000.
        long counter = 0;
        // Holds the threads back until all are started, so that their first calls really compete
        // for the empty slot.
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                while (!go) std::this_thread::yield();
                for (int i = 0; i < 500; ++i) {
                    // Returns with the lock already held, whether it was just made or was there
                    // before, so each call is paired with an unlock and no separate lock.
                    EXPECT_EQ(systhread_mutex_newlock(&slot), 0);
                    ++counter;
                    systhread_mutex_unlock(slot);
                }
            });
        go = true;
        for (auto &th : threads) th.join();
        EXPECT_EQ(counter, 8 * 500);
        ASSERT_NE(slot, nullptr);
        systhread_mutex_free(slot);  // the losers' locks were freed: the leak check sees it
    }
}

TEST(SysthreadMutex, NewlockOfAGlobalSlotAndOfNoSlot) {
    // A slot that already holds -1 counts as filled: the global lock is taken and no new mutex is
    // stored in the slot.
    t_systhread_mutex slot = kGlobal;
    ASSERT_EQ(systhread_mutex_newlock(&slot), 0);
    EXPECT_EQ(slot, kGlobal);
    EXPECT_EQ(trylock_elsewhere(nullptr), 1) << "the global lock is held";
    systhread_mutex_unlock(slot);
    EXPECT_EQ(systhread_mutex_newlock(nullptr), 1);
}

// A condition with a mutex and a count of the waiters that have returned.
struct CondFixture {
    t_systhread_cond cond = nullptr;
    t_systhread_mutex mutex = nullptr;
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;

    explicit CondFixture(bool global_mutex = false) {
        EXPECT_EQ(systhread_cond_new(&cond), 0);
        // In the global case mutex stays null, which the lock, wait and free calls accept as the
        // global lock.
        if (!global_mutex) EXPECT_EQ(systhread_mutex_new(&mutex), 0);
    }
    // The threads are joined before the condition and mutex are freed, since they use both until
    // they end. A waiter that is never woken would block the join, so each test has to wake all
    // the waiters it adds.
    ~CondFixture() {
        for (auto &t : threads) t.join();
        systhread_cond_free(cond);
        systhread_mutex_free(mutex);
    }
    // Starts a waiter and returns once it is waiting.
    void add_waiter(std::vector<int> *order = nullptr, int tag = 0) {
        // Read before the thread starts, so that one more waiter can be recognised. This works
        // only while no other thread enters or leaves the wait, so waiters are added one at a
        // time.
        long before = rux::systhread_cond_waiting(cond);
        threads.emplace_back([this, order, tag] {
            systhread_mutex_lock(mutex);
            // Waits once, without the usual loop around a condition, so that each return is
            // counted as one wakeup and an extra one would be noticed.
            systhread_cond_wait(cond, mutex);
            if (order) order->push_back(tag);  // under the mutex
            ++woken;
            systhread_mutex_unlock(mutex);
        });
        EXPECT_TRUE(eventually([&] { return rux::systhread_cond_waiting(cond) == before + 1; }));
    }
    // Gives a surplus wakeup 30 ms to show itself. It can reveal a waiter that woke wrongly, but
    // cannot prove that none would wake later.
    bool stays(int count) {
        // Nothing more may wake within a while.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return woken.load() == count;
    }
};

TEST(SysthreadCond, SignalWakesOneWaiterAtATimeLongestWaitingFirst) {
    CondFixture f;
    std::vector<int> order;
    // add_waiter returns only when its thread is waiting, so the waiters queue up in the order 0,
    // 1, 2.
    for (int i = 0; i < 3; ++i) f.add_waiter(&order, i);
    for (int n = 1; n <= 3; ++n) {
        systhread_mutex_lock(f.mutex);
        EXPECT_EQ(systhread_cond_signal(f.cond), 0);
        systhread_mutex_unlock(f.mutex);
        // The next signal is sent only after this waiter has recorded its tag. Otherwise two woken
        // threads could race for the mutex and blur the order.
        ASSERT_TRUE(eventually([&] { return f.woken.load() == n; }));
        EXPECT_TRUE(f.stays(n));
    }
    // Each tag is pushed before woken is raised, so once the count has reached 3 the vector is
    // complete and can be read without the mutex.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(SysthreadCond, ASignalWithNoWaiterIsLost) {
    CondFixture f;
    EXPECT_EQ(systhread_cond_signal(f.cond), 0);
    EXPECT_EQ(systhread_cond_broadcast(f.cond), 0);
    f.add_waiter();
    EXPECT_TRUE(f.stays(0)) << "neither the signal nor the broadcast was kept";
    systhread_cond_signal(f.cond);
    EXPECT_TRUE(eventually([&] { return f.woken.load() == 1; }));
}

TEST(SysthreadCond, BroadcastWakesEveryCurrentWaiterAndNoLaterOne) {
    CondFixture f;
    for (int i = 0; i < 3; ++i) f.add_waiter();
    EXPECT_EQ(systhread_cond_broadcast(f.cond), 0);
    ASSERT_TRUE(eventually([&] { return f.woken.load() == 3; }));
    // The count must be back at 0 before add_waiter takes it as its starting point.
    ASSERT_TRUE(eventually([&] { return rux::systhread_cond_waiting(f.cond) == 0; }));
    f.add_waiter();
    EXPECT_TRUE(f.stays(3)) << "the broadcast is over once its waiters are released";
    systhread_cond_signal(f.cond);
    EXPECT_TRUE(eventually([&] { return f.woken.load() == 4; }));
}

TEST(SysthreadCond, WaitingLeavesTheMutexAndTakesItBack) {
    for (bool global : {false, true}) {
        CondFixture f(global);
        // Stays at -1 if the waiter never gets past the wait, which differs from both results of
        // the try.
        std::atomic<long> held_after{-1};
        f.threads.emplace_back([&] {
            systhread_mutex_lock(f.mutex);
            systhread_cond_wait(f.cond, f.mutex);
            // The waiter holds the mutex again: another thread cannot take it.
            held_after = trylock_elsewhere(f.mutex);
            systhread_mutex_unlock(f.mutex);
        });
        ASSERT_TRUE(eventually([&] { return rux::systhread_cond_waiting(f.cond) == 1; }));
        // The waiter locked the mutex before waiting, so a successful try from another thread
        // shows that the wait released it.
        EXPECT_EQ(trylock_elsewhere(f.mutex), 0) << (global ? "global" : "own") << " mutex left while waiting";
        if (global) EXPECT_EQ(trylock_elsewhere(kGlobal), 0);
        systhread_cond_signal(f.cond);
        f.threads.back().join();
        // The thread was joined here so that held_after could be read. It is removed because the
        // fixture's destructor joins whatever is left, and joining a thread twice throws.
        f.threads.pop_back();
        EXPECT_EQ(held_after.load(), 1);
    }
}

TEST(SysthreadCond, NullConditionIsRefused) {
    EXPECT_EQ(systhread_cond_new(nullptr), -1);
    EXPECT_EQ(systhread_cond_signal(nullptr), -1);
    EXPECT_EQ(systhread_cond_broadcast(nullptr), -1);
    EXPECT_EQ(systhread_cond_free(nullptr), 0);
    systhread_mutex_lock(nullptr);
    EXPECT_EQ(systhread_cond_wait(nullptr, nullptr), -1);
    EXPECT_EQ(trylock_elsewhere(nullptr), 1) << "a refused wait keeps the mutex";
    systhread_mutex_unlock(nullptr);
}

// Producers and consumers share a bounded queue through one mutex and two conditions, with
// signals and broadcasts mixed; every item arrives exactly once.
TEST(SysthreadCond, BoundedQueueUnderManyThreads) {
    t_systhread_mutex m = nullptr;
    t_systhread_cond not_empty = nullptr, not_full = nullptr;
    ASSERT_EQ(systhread_mutex_new(&m), 0);
    systhread_cond_new(&not_empty);
    systhread_cond_new(&not_full);
    std::deque<int> queue;
    const size_t capacity = 4;
    const int producers = 4, consumers = 4, per_producer = 2000;
    // One counter per item, so a lost item shows as 0 and a doubled one as 2. It is changed only
    // under m, as are the queue and consumed.
    std::vector<int> seen(producers * per_producer, 0);
    int consumed = 0;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < per_producer; ++i) {
                systhread_mutex_lock(m);
                while (queue.size() >= capacity) systhread_cond_wait(not_full, m);
                // Gives each item its own number: producer 3 at i = 5 pushes 3 * 2000 + 5 = 6005,
                // which is also its index in seen.
                queue.push_back(p * per_producer + i);
                if (i % 2)
                    systhread_cond_signal(not_empty);
                else
                    systhread_cond_broadcast(not_empty);
                systhread_mutex_unlock(m);
            }
        });
    for (int c = 0; c < consumers; ++c)
        threads.emplace_back([&] {
            for (;;) {
                systhread_mutex_lock(m);
                while (queue.empty() && consumed < producers * per_producer) systhread_cond_wait(not_empty, m);
                // The wait loop ends with an empty queue only when all 8000 items have been
                // consumed, so this consumer is finished and must release the mutex before it
                // leaves.
                if (queue.empty()) {
                    systhread_mutex_unlock(m);
                    return;
                }
                ++seen[queue.front()];
                queue.pop_front();
                // No producer will signal again after the last item, so the consumer that takes it
                // wakes all the others. Without this they would wait forever on an empty queue.
                if (++consumed == producers * per_producer) systhread_cond_broadcast(not_empty);
                systhread_cond_signal(not_full);
                systhread_mutex_unlock(m);
            }
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(consumed, producers * per_producer);
    for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], 1) << i;
    systhread_cond_free(not_empty);
    systhread_cond_free(not_full);
    systhread_mutex_free(m);
}

TEST(SysthreadKey, EachThreadSeesItsOwnValue) {
    t_systhread_key key = nullptr;
    ASSERT_EQ(systhread_key_create(&key, nullptr), 0);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(systhread_getspecific(key), nullptr);
    int here = 0, there = 0;
    EXPECT_EQ(systhread_setspecific(key, &here), 0);
    void *seen_there = std::async(std::launch::async, [&] {
                           void *before = systhread_getspecific(key);
                           systhread_setspecific(key, &there);
                           // Returns the earlier value if there was one, so a value leaking over
                           // from the main thread would come back as &here and fail the comparison
                           // with &there.
                           return before ? before : systhread_getspecific(key);
                       }).get();
    EXPECT_EQ(seen_there, &there);
    EXPECT_EQ(systhread_getspecific(key), &here);
    EXPECT_EQ(systhread_key_delete(key), 0);
}

TEST(SysthreadKey, RefusesDestructorsAndNullKeys) {
    rux::console_pending_clear();
    t_systhread_key key = nullptr;
    // A lambda without captures converts to a plain function pointer, which makes this a non-null
    // destructor. The call is refused with a posted error and leaves key as it was.
    EXPECT_EQ(systhread_key_create(&key, [](void *) {}), -1);
    auto posted = rux::console_pending();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].text, "systhread_key_create: destructor must be NULL!");
    EXPECT_EQ(posted[0].kind, 1);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(systhread_key_create(nullptr, nullptr), -1);
    EXPECT_EQ(systhread_key_delete(nullptr), -1);
    EXPECT_EQ(systhread_getspecific(nullptr), nullptr);
    EXPECT_EQ(systhread_setspecific(nullptr, &key), -1);
}

}  // namespace
