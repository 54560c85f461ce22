// Parallel tasks: worker counts, where workers run, the busy pool and the pools' threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "rux.h"
#include "system/threads/sysparallel_pool.h"
#include "tools/console.h"

namespace {

// Polls pred roughly once a millisecond and gives up after 20000 tries, so a condition that never
// comes true costs at least 20 seconds and fails the test instead of hanging it. pred runs on the
// calling thread while other threads change the state, so it must read that state through atomics
// or a lock.
template <class Pred>
bool eventually(Pred pred) {
    for (int i = 0; i < 20000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// What the workers of one task saw.
struct Record {
    std::mutex m;
    std::vector<std::pair<int32_t, t_systhread>> runs;  // worker id, thread
    std::vector<void *> data;
};

// The mutex is needed because the workers of one task append from different threads at once.
// Entries land in the order the workers got the mutex, not in id order, so the tests compare sets
// and counts when several workers run.
long record_proc(t_sysparallel_worker *w) {
    auto *rec = static_cast<Record *>(w->data);
    std::lock_guard<std::mutex> lock(rec->m);
    rec->runs.emplace_back(w->id, systhread_self());
    return 0;
}

long other_proc(t_sysparallel_worker *) { return 0; }

// Frees the task at the end of the scope, also when a fatal assertion returns early. The data a
// task points to is declared before its TaskPtr in these tests, so it is destroyed after the task.
struct TaskDeleter {
    void operator()(t_sysparallel_task *t) const { object_free(t); }
};
using TaskPtr = std::unique_ptr<t_sysparallel_task, TaskDeleter>;

TEST(Sysparallel, WorkerCountsFollowTheProcessorsAndTheCap) {
    long processors = sysparallel_processorcount();
    ASSERT_GE(processors, 1);
    // The expected default is one worker per processor up to 64: 8 processors give 8 workers, 128
    // give 64.
    long by_default = std::min<long>(processors, 64);
    // Zero and negative requests take the default, 1 to 64 are taken as asked, and 65 or 100 are
    // cut to 64.
    struct Case {
        long asked;
        long made;
    } cases[] = {{0, by_default}, {-5, by_default}, {1, 1}, {3, 3}, {64, 64}, {65, 64}, {100, 64}};
    for (const Case &c : cases) {
        int data = 0;
        TaskPtr task(sysparallel_task_new(&data, record_proc, c.asked));
        ASSERT_TRUE(task) << c.asked;
        EXPECT_EQ(task->workercount, c.made) << c.asked;
        EXPECT_EQ(task->data, &data);
        EXPECT_EQ(task->workerproc, record_proc);
        ASSERT_NE(task->workers, nullptr);
        // Walks the whole fixed array, not just the made workers, since the slots from c.made
        // onwards have to be null.
        for (int i = 0; i < SYSPARALLEL_MAX_WORKERS; ++i) {
            t_sysparallel_worker *w = task->workers[i];
            if (i >= c.made) {
                EXPECT_EQ(w, nullptr) << i;
                continue;
            }
            ASSERT_NE(w, nullptr) << i;
            EXPECT_EQ(w->id, i);
            EXPECT_EQ(w->task, task.get());
            EXPECT_EQ(w->data, &data);
            EXPECT_EQ(w->workerproc, record_proc);
            EXPECT_EQ(w->begintime, 0.0);
            EXPECT_EQ(w->endtime, 0.0);
        }
    }
    EXPECT_EQ(sysparallel_task_new(nullptr, nullptr, 4), nullptr);
}

TEST(Sysparallel, EveryWorkerRunsOnceAndTheCallerRunsTheLast) {
    for (char priority : {char(0), char(4), char(8), char(2)}) {
        // Pool threads outlive the task that started them, so earlier tests or an earlier pass of
        // this loop may have left some behind. The check after the rounds is made relative to this
        // count.
        int had_threads = rux::sysparallel_pool_threadcount(priority);
        Record rec;
        TaskPtr task(sysparallel_task_new(&rec, record_proc, 6));
        task->priority = priority;
        for (int round = 0; round < 3; ++round) {
            // One task is executed three times. Clearing without the mutex is fine here because
            // the previous execute returned only after its workers had finished.
            rec.runs.clear();
            ASSERT_EQ(sysparallel_task_execute(task.get()), 0);
            ASSERT_EQ(rec.runs.size(), 6u);
            std::set<int32_t> ids;
            std::set<t_systhread> threads;
            for (auto &run : rec.runs) {
                ids.insert(run.first);
                threads.insert(run.second);
                if (run.first == 5)
                    EXPECT_EQ(run.second, systhread_self()) << "the last worker runs on the calling thread";
                else
                    EXPECT_NE(run.second, systhread_self()) << "worker " << run.first;
            }
            EXPECT_EQ(ids.size(), 6u);
            EXPECT_EQ(threads.size(), 6u) << "one thread a worker";
        }
        // Six workers need five pool threads, as the caller takes the last worker. A pool that had
        // none ends with 5 after all three rounds, and one that already had 7 stays at 7.
        EXPECT_EQ(rux::sysparallel_pool_threadcount(priority), std::max(had_threads, 5))
            << "threads are made once and kept";
    }
}

TEST(Sysparallel, OneWorkerRunsOnTheCallingThreadAndStartsNoThread) {
    Record rec;
    TaskPtr task(sysparallel_task_new(&rec, record_proc, 1));
    task->priority = 4;
    // Compared with the count afterwards instead of with zero, because other tests use priority 4
    // too and may have left threads in its pool.
    int before = rux::sysparallel_pool_threadcount(4);
    ASSERT_EQ(sysparallel_task_execute(task.get()), 0);
    ASSERT_EQ(rec.runs.size(), 1u);
    EXPECT_EQ(rec.runs[0].first, 0);
    EXPECT_EQ(rec.runs[0].second, systhread_self());
    EXPECT_EQ(rux::sysparallel_pool_threadcount(4), before);
}

// A task whose worker 0 (on a pool thread) holds on until released.
struct Holder {
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
};

// Only worker 0 waits. In a task of two, worker 1 is the last one, so it runs on the caller and
// returns at once, while execute stays blocked until worker 0 is released. Setting holding before
// the loop tells the test that the pool is now occupied.
long hold_proc(t_sysparallel_worker *w) {
    auto *h = static_cast<Holder *>(w->data);
    if (w->id == 0) {
        h->holding = true;
        while (!h->release) std::this_thread::yield();
    }
    return 0;
}

TEST(Sysparallel, ABusyPoolRefusesASecondTaskOfItsPriority) {
    Holder holder;
    TaskPtr first(sysparallel_task_new(&holder, hold_proc, 2));
    first->priority = 8;
    // Execute blocks until its workers end, so it needs a thread of its own. Without launch::async
    // the call could be deferred until running.get(), and holding would never become true.
    auto running = std::async(std::launch::async, [&] { return sysparallel_task_execute(first.get()); });
    ASSERT_TRUE(eventually([&] { return holder.holding.load(); }));

    // The one-worker case matters because such a task needs no pool thread, yet it is still
    // refused while its pool is busy.
    struct Case {
        const char *what;
        char priority;
        long workers;
        long result;
    } cases[] = {
        {"same priority", 8, 3, -1},
        {"same priority, one worker", 8, 1, -1},
        {"priority 4 has its own pool", 4, 3, 0},
        {"the shared pool", 0, 3, 0},
    };
    for (const Case &c : cases) {
        Record rec;
        TaskPtr second(sysparallel_task_new(&rec, record_proc, c.workers));
        second->priority = c.priority;
        // The second task is started from a thread that is not running the first one. Waiting with
        // get() keeps rec and second alive until the call is over.
        long r = std::async(std::launch::async, [&] { return sysparallel_task_execute(second.get()); }).get();
        EXPECT_EQ(r, c.result) << c.what;
        // A refused task must not have run some of its workers: the count is either the full
        // number or zero.
        EXPECT_EQ(rec.runs.size(), c.result == 0 ? size_t(c.workers) : 0u) << c.what;
    }
    // The release has to come before running.get(), which otherwise waits forever for worker 0.
    holder.release = true;
    EXPECT_EQ(running.get(), 0);
    Record rec;
    TaskPtr again(sysparallel_task_new(&rec, record_proc, 3));
    again->priority = 8;
    EXPECT_EQ(sysparallel_task_execute(again.get()), 0) << "free again once the first task ended";
}

// Several threads execute tasks of one priority as fast as they can: each run is either
// refused or complete, and workers of two tasks never overlap in the pool.
struct Overlap {
    std::mutex m;
    t_sysparallel_task *current = nullptr;
    int inside = 0;
    std::atomic<long> runs{0};
    std::atomic<long> clashes{0};
};

// Counts a clash when a worker enters while workers of another task are still inside. If two
// workers of task A are inside and one of task B enters, current is A, so clashes goes up by one.
long overlap_proc(t_sysparallel_worker *w) {
    auto *o = static_cast<Overlap *>(w->data);
    {
        std::lock_guard<std::mutex> lock(o->m);
        // The owner changes only when nobody is inside, so tasks that follow one another are not
        // counted as clashes.
        if (o->inside == 0) o->current = w->task;
        if (o->current != w->task) ++o->clashes;
        ++o->inside;
    }
    // Yields without the mutex while still counted as inside, which gives a worker of another task
    // the chance to enter and be noticed.
    std::this_thread::yield();
    {
        std::lock_guard<std::mutex> lock(o->m);
        --o->inside;
    }
    ++o->runs;
    return 0;
}

TEST(Sysparallel, TasksRacingForOnePoolNeverShareIt) {
    Overlap overlap;
    const int callers = 4, rounds = 300, workers = 4;
    std::atomic<long> accepted{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < callers; ++c)
        threads.emplace_back([&] {
            // Each thread executes its own task, but all four tasks report to the same Overlap and
            // compete for the priority 4 pool.
            TaskPtr task(sysparallel_task_new(&overlap, overlap_proc, workers));
            task->priority = 4;
            for (int r = 0; r < rounds; ++r) {
                // A refused call is not repeated, so the number accepted varies from run to run,
                // up to 4 * 300 = 1200.
                long result = sysparallel_task_execute(task.get());
                ASSERT_TRUE(result == 0 || result == -1);
                if (result == 0) ++accepted;
            }
        });
    for (auto &t : threads) t.join();
    // Without this check the test would also pass if every call had been refused, with 0 runs for
    // 0 accepted tasks.
    EXPECT_GT(accepted.load(), 0);
    // Each accepted task adds exactly 4 runs and a refused one adds none, so 500 accepted tasks
    // must give 2000.
    EXPECT_EQ(overlap.runs.load(), accepted.load() * workers);
    EXPECT_EQ(overlap.clashes.load(), 0);
}

// Replaces the thread maker and fails each time. The 11 is an arbitrary error code that the test
// looks for in the posted message.
long fail_maker(t_systhread_proc, void *, t_systhread *thread) {
    *thread = 0;
    return 11;
}

TEST(Sysparallel, WithoutPoolThreadsTheCallerRunsTheirWorkers) {
    // Slots that already have a thread keep it; the others cannot get one.
    int had_threads = rux::sysparallel_pool_threadcount(3);
    // Four more workers than threads leaves three pool slots without a thread, plus the last
    // worker, which belongs to the caller anyway. With 5 threads there are 9 workers: 5 run on the
    // pool, 4 on the caller, and 3 errors are posted.
    const int workers = had_threads + 4;
    ASSERT_LE(workers, SYSPARALLEL_MAX_WORKERS);
    rux::sysparallel_pool_setthreadmaker(fail_maker);
    rux::console_pending_clear();
    Record rec;
    TaskPtr task(sysparallel_task_new(&rec, record_proc, workers));
    task->priority = 3;
    long result = sysparallel_task_execute(task.get());
    // The normal maker is put back before anything is checked, since a fatal assertion leaves the
    // test and later tests would inherit the failing one.
    rux::sysparallel_pool_setthreadmaker(nullptr);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(rec.runs.size(), size_t(workers));
    long on_caller = std::count_if(rec.runs.begin(), rec.runs.end(),
                                   [](const std::pair<int32_t, t_systhread> &run) { return run.second == systhread_self(); });
    EXPECT_EQ(on_caller, workers - had_threads);
    auto posted = rux::console_pending();
    ASSERT_EQ(posted.size(), size_t(workers - 1 - had_threads)) << "one error for each worker that had no thread";
    EXPECT_EQ(posted[0].kind, 1);
    EXPECT_NE(posted[0].text.find("error 11"), std::string::npos) << posted[0].text;
    // Threads can be made again afterwards.
    rec.runs.clear();
    EXPECT_EQ(sysparallel_task_execute(task.get()), 0);
    EXPECT_EQ(rec.runs.size(), size_t(workers));
    EXPECT_EQ(rux::sysparallel_pool_threadcount(3), workers - 1);
}

TEST(Sysparallel, DataAndProcedureReachEveryWorker) {
    Record first, second;
    TaskPtr task(sysparallel_task_new(&first, other_proc, 4));
    // The workers already exist and hold their own copies of data and procedure, so both setters
    // have to update each worker as well as the task.
    sysparallel_task_data(task.get(), &second);
    sysparallel_task_workerproc(task.get(), record_proc);
    EXPECT_EQ(task->data, &second);
    EXPECT_EQ(task->workerproc, record_proc);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(task->workers[i]->data, &second);
        EXPECT_EQ(task->workers[i]->workerproc, record_proc);
    }
    ASSERT_EQ(sysparallel_task_execute(task.get()), 0);
    EXPECT_TRUE(first.runs.empty());
    EXPECT_EQ(second.runs.size(), 4u);
    // A null task is ignored; returning without a crash is the whole check.
    sysparallel_task_data(nullptr, nullptr);
    sysparallel_task_workerproc(nullptr, nullptr);
}

// Adds the flag as each worker sees it, so three workers of a cancelled task sum to 3. Relaxed
// order is enough because only the flag's value is used, and no other data is published through
// it.
long cancel_reader(t_sysparallel_worker *w) {
    auto *seen = static_cast<std::atomic<int> *>(w->data);
    seen->fetch_add(__atomic_load_n(&w->task->cancel, __ATOMIC_RELAXED));
    return 0;
}

TEST(Sysparallel, CancelOnlySetsTheFlag) {
    std::atomic<int> seen{0};
    TaskPtr task(sysparallel_task_new(&seen, cancel_reader, 3));
    EXPECT_EQ(task->cancel, 0);
    sysparallel_task_cancel(task.get());
    EXPECT_EQ(task->cancel, 1);
    ASSERT_EQ(sysparallel_task_execute(task.get()), 0) << "a cancelled task still runs";
    EXPECT_EQ(seen.load(), 3);
    sysparallel_task_cancel(nullptr);
}

long sleepy_proc(t_sysparallel_worker *) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 0;
}

TEST(Sysparallel, BenchmarkRecordsTimesAndPrintsThem) {
    TaskPtr task(sysparallel_task_new(nullptr, sleepy_proc, 3));
    ASSERT_EQ(sysparallel_task_execute(task.get()), 0);
    EXPECT_EQ(task->begintime, 0.0) << "no times without the benchmark";
    EXPECT_EQ(task->endtime, 0.0);
    EXPECT_EQ(task->workers[0]->begintime, 0.0);

    task->benchmark = 1;
    ASSERT_EQ(sysparallel_task_execute(task.get()), 0);
    // The times are in milliseconds: each worker sleeps for 2 ms, so neither the task nor a worker
    // can take less than 2.0.
    EXPECT_GE(task->endtime - task->begintime, 2.0);
    for (int i = 0; i < 3; ++i) {
        t_sysparallel_worker *w = task->workers[i];
        EXPECT_GE(w->endtime - w->begintime, 2.0) << i;
        EXPECT_GE(w->begintime, task->begintime) << i;
        EXPECT_LE(w->endtime, task->endtime) << i;
    }

    rux::console_pending_clear();
    sysparallel_task_benchprint(task.get());
    auto posted = rux::console_pending();
    // Eight lines: title, processor count, worker count and total time, then one line for each of
    // the three workers, then the average.
    ASSERT_EQ(posted.size(), 8u);
    EXPECT_EQ(posted[0].text, "SYSPARALLEL BENCH");
    EXPECT_EQ(posted[1].text, "PROCESSOR COUNT: " + std::to_string(sysparallel_processorcount()));
    EXPECT_EQ(posted[2].text, "WORKER COUNT: 3");
    // rfind with position 0 can match only at the start, which makes this a prefix test. The time
    // that follows differs on each run.
    EXPECT_EQ(posted[3].text.rfind("TOTAL TASK TIME:  ", 0), 0u) << posted[3].text;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(posted[4 + i].text.rfind("WORKER[" + std::to_string(i) + "] TIME:  ", 0), 0u) << posted[4 + i].text;
    EXPECT_EQ(posted[7].text.rfind("AVERAGE WORKER TIME: ", 0), 0u) << posted[7].text;

    // A missing worker is reported in its place.
    rux::console_pending_clear();
    t_sysparallel_worker *kept = task->workers[1];
    task->workers[1] = nullptr;
    sysparallel_task_benchprint(task.get());
    // The worker goes back before any assertion can leave the test, so the task is complete again
    // when it is freed.
    task->workers[1] = kept;
    posted = rux::console_pending();
    ASSERT_EQ(posted.size(), 8u);
    EXPECT_EQ(posted[5].text, "error trying to print worker[1]");
}

TEST(Sysparallel, StandaloneWorkers) {
    Record rec;
    TaskPtr task(sysparallel_task_new(&rec, other_proc, 2));
    EXPECT_EQ(sysparallel_worker_new(&rec, nullptr, task.get()), nullptr);
    EXPECT_EQ(sysparallel_worker_new(&rec, record_proc, nullptr), nullptr);
    t_sysparallel_worker *w = sysparallel_worker_new(&rec, record_proc, task.get());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->id, 0);
    EXPECT_EQ(w->task, task.get());
    // Runs the worker's procedure directly on the calling thread. The task itself was made with
    // other_proc, so the recorded run must come from the worker's own procedure.
    sysparallel_worker_execute(w);
    ASSERT_EQ(rec.runs.size(), 1u);
    EXPECT_EQ(rec.runs[0].second, systhread_self());
    sysparallel_worker_execute(nullptr);
    // This worker was made by the test, which frees it itself while the task it points to is still
    // alive.
    object_free(w);
    EXPECT_EQ(sysparallel_task_execute(nullptr), -1);
    sysparallel_task_free(nullptr);
}

long nested_proc(t_sysparallel_worker *w) {
    // A worker of a priority-4 task runs a task of the shared pool inside it.
    auto *count = static_cast<std::atomic<int> *>(w->data);
    // The inner task uses this same procedure but is not given priority 4, so its workers skip
    // this branch and the nesting stops after one level.
    if (w->task->priority == 4) {
        TaskPtr inner(sysparallel_task_new(count, nested_proc, 2));
        // Adding 1000 makes a refused inner task stand out: the total would be 1001 instead of the
        // expected 3, which is one outer worker plus two inner ones.
        if (sysparallel_task_execute(inner.get()) != 0) count->fetch_add(1000);
    }
    count->fetch_add(1);
    return 0;
}

TEST(Sysparallel, AWorkerMayRunATaskOfAnotherPool) {
    std::atomic<int> count{0};
    TaskPtr outer(sysparallel_task_new(&count, nested_proc, 1));
    outer->priority = 4;
    ASSERT_EQ(sysparallel_task_execute(outer.get()), 0);
    EXPECT_EQ(count.load(), 3);
}

}  // namespace

namespace {

TEST(Sysparallel, TasksAndWorkersAreObjectsThatAnswerMessages) {
    Record rec;
    TaskPtr task(sysparallel_task_new(&rec, record_proc, 3));
    EXPECT_EQ(object_classname(task.get()), gensym("sysparallel_task"));
    EXPECT_EQ(object_classname(task->workers[0]), gensym("sysparallel_worker"));
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("sysparallel_task")), nullptr);
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("sysparallel_worker")), nullptr);

    // object_method returns a pointer, so the result 0 of a successful execute arrives as null.
    EXPECT_EQ(object_method(task.get(), gensym("execute")), nullptr) << "0: ran";
    EXPECT_EQ(rec.runs.size(), 3u);
    object_method(task->workers[1], gensym("execute"));
    // Sending execute to a single worker runs only that one, which takes the record from 3 runs to
    // 4 with id 1 at the end.
    EXPECT_EQ(rec.runs.size(), 4u);
    EXPECT_EQ(rec.runs.back().first, 1);
    object_method(task.get(), gensym("cancel"));
    EXPECT_EQ(task->cancel, 1);
    // The procedure and data are set through methods that messages cannot reach.
    Record other;
    object_method(task.get(), gensym("data"), &other);
    EXPECT_EQ(task->workers[2]->data, &other);
}

}  // namespace

namespace {

long noop_worker(t_sysparallel_worker *) { return 0; }

TEST(SysparallelAttributes, TaskAndWorkerFieldsAreAttributes) {
    t_sysparallel_task *task = sysparallel_task_new(nullptr, noop_worker, 2);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(object_attr_setlong(task, gensym("priority"), 8), 0);
    EXPECT_EQ(task->priority, 8);
    object_attr_setlong(task, gensym("benchmark"), 1);
    object_attr_setlong(task, gensym("iteration"), 17);
    EXPECT_EQ(task->iteration, 17);
    EXPECT_EQ(sysparallel_task_execute(task), 0);
    // Times are recorded because benchmark was switched on through its attribute. Equal times are
    // allowed, since workers that do nothing may finish within one tick of the clock.
    EXPECT_GE(object_attr_getfloat(task, gensym("endtime")), object_attr_getfloat(task, gensym("begintime")));
    EXPECT_EQ(object_attr_getlong(task->workers[1], gensym("id")), 1);
    object_free(task);
}

}  // namespace
