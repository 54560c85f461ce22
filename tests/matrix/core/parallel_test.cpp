// Parallel matrix processing: how a calculation is split into bands of rows, when it stays on the
// calling thread, the tasks and their pools, and what happens when a second calculation, a busy
// pool or a thread that cannot be made meets a running one.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pxm_matrix_util.h"

#include "pxm_parallel.h"
#include "matrix/core/objects/pxm_kernel_object.h"
#include "matrix/core/parallel/pxm_parallel_internal.h"
#include "matrix/core/pxm_settings.h"
#include "rux_attr.h"
#include "rux_linklist.h"
#include "rux_mess.h"
#include "rux_systhread.h"

namespace {

using namespace pxmtest;

// Sets the value by sending the kernel object a message, as a patch would, so whatever the
// attribute does on a change happens too, such as retiring a task when the worker count changes.
void setting(const char *name, long value) {
    t_atom a = along(value);
    typedmess(pxm::kernel_object(), gensym(name), 1, &a);
}

// Each test starts from parallel processing on, the default threshold and no debugging, and
// leaves the settings as it found them.
class Parallel : public pxmtest::Library {
protected:
    // The worker count is saved but not set, so a test that depends on the number of shares has to
    // set it itself.
    void SetUp() override {
        const pxm::Settings &s = pxm::settings();
        parallel_ = s.parallel.load();
        threads_ = s.parallelthreads.load();
        threshold_ = s.parallelthreshold.load();
        debug_ = s.paralleldebug.load();
        setting("parallel", 1);
        // The threshold counts cells, not bytes or rows: 100 x 100 is just enough to split.
        setting("parallelthreshold", 10000);
        setting("paralleldebug", 0);
    }
    void TearDown() override {
        setting("parallel", parallel_);
        setting("parallelthreads", threads_);
        setting("parallelthreshold", threshold_);
        setting("paralleldebug", debug_);
    }

private:
    int32_t parallel_ = 0, threads_ = 0, threshold_ = 0, debug_ = 0;
};

// What one call of a cell procedure saw.
struct Call {
    int32_t workerid, workercount, offset1, extent0, extent1, dim1;
    // These pointers are kept for comparing addresses. A share's description is a copy made for
    // the run, so it must not be read after the call; info1dim1 keeps the one value the tests need
    // from it.
    pxm_matrix_info *info1, *info2;
    int32_t info1dim1;
    char *data1, *data2;
    std::thread::id thread;
};

// Shares write to one recorder from several threads, so calls may only be changed under the lock.
// The gate lets a test hold the shares inside the procedure while it looks at what else can run.
struct Recorder {
    std::mutex lock;
    std::vector<Call> calls;
    // Blocks every call until opened, when set.
    std::promise<void> gate;
    // A shared future, because more than one share waits for the same gate. It is built from gate
    // and so has to be declared after it.
    std::shared_future<void> opened = gate.get_future().share();
    bool gated = false;
    // Counted before the wait, which lets a test see that a share is inside the procedure although
    // it has recorded nothing yet.
    std::atomic<int> entered{0};

    // Shares finish in any order, so tests index the calls by worker id through this sorted copy.
    std::vector<Call> sorted() {
        std::lock_guard<std::mutex> l(lock);
        std::vector<Call> out = calls;
        std::sort(out.begin(), out.end(), [](const Call &a, const Call &b) { return a.workerid < b.workerid; });
        return out;
    }
};

// The cell procedure for one matrix. The worker record comes after the matrix arguments, and its
// offset and extent say which rows the share covers.
long record_one(Recorder *r, long, int32_t *dim, long, pxm_matrix_info *i1, char *d1, t_pxm_parallel_ndim_worker *w) {
    r->entered.fetch_add(1);
    // The wait comes before the lock; holding the lock here would keep the calls list closed to
    // other shares for as long as the gate is shut. The limit of 30 seconds ends the wait if a
    // test never opens the gate.
    if (r->gated) r->opened.wait_for(std::chrono::seconds(30));
    std::lock_guard<std::mutex> l(r->lock);
    r->calls.push_back({w->workerid, w->workercount, w->offset[1], w->extent[0], w->extent[1], dim[1], i1, nullptr,
                        i1 ? i1->dim[1] : 0, d1, nullptr, std::this_thread::get_id()});
    // A value that is no result code, so a test can tell whether the caller gets the procedure's
    // answer or the result of the split.
    return 7;
}

long record_two(Recorder *r, long, int32_t *dim, long, pxm_matrix_info *i1, char *d1, pxm_matrix_info *i2, char *d2,
                t_pxm_parallel_ndim_worker *w) {
    std::lock_guard<std::mutex> l(r->lock);
    r->calls.push_back({w->workerid, w->workercount, w->offset[1], w->extent[0], w->extent[1], dim[1], i1, i2,
                        i1->dim[1], d1, d2, std::this_thread::get_id()});
    return 0;
}

// Takes the sizes from the matrix's own description. The final 0 is the flag word, so the matrix
// is split along with the rows.
t_pxm_result calc_over(Recorder &r, pxm_matrix *m) {
    return pxm_parallel_ndim_simplecalc1(reinterpret_cast<t_method>(record_one), &r, m->info.dimcount, m->info.dim,
                                         m->info.planecount, &m->info, m->data, 0);
}

TEST_F(Parallel, RowsAreSharedEquallyWithTheRestToTheLast) {
    setting("parallelthreads", 4);
    setting("paralleldebug", 1);
    // 200 x 101 is 20200 cells, above the threshold of 10000. 101 / 4 gives 25 rows a share, and
    // the last share takes the odd row as well: 25, 25, 25, 26.
    Matrix m = make_matrix("char", 1, {200, 101});
    Recorder r;
    const auto lines = posts_of([&] { EXPECT_EQ(calc_over(r, m.get()), PXM_ERR_NONE); });
    const std::vector<Call> calls = r.sorted();
    ASSERT_EQ(calls.size(), 4u);
    const int32_t rows[] = {25, 25, 25, 26}, offsets[] = {0, 25, 50, 75};
    std::set<std::string> expected;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].workerid, i);
        EXPECT_EQ(calls[i].workercount, 4);
        EXPECT_EQ(calls[i].extent1, rows[i]);
        EXPECT_EQ(calls[i].dim1, rows[i]);
        EXPECT_EQ(calls[i].offset1, offsets[i]);
        EXPECT_EQ(calls[i].extent0, 200);
        EXPECT_EQ(calls[i].info1dim1, rows[i]);
        EXPECT_NE(calls[i].info1, &m->info);  // a copy of its own
        // The data pointer is already moved to the share's first row, so a procedure counts its
        // rows from 0 and needs the offset only for the absolute row.
        EXPECT_EQ(calls[i].data1, m->data + offsets[i] * m->info.dimstride[1]);
        expected.insert("wid " + std::to_string(i) + ", dim " + std::to_string(rows[i]) + ", offset " +
                        std::to_string(offsets[i]));
    }
    // The shares post their debug lines in any order, so the lines are compared as a set.
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);
    // The calling thread computes the last share.
    EXPECT_EQ(calls[3].thread, std::this_thread::get_id());
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());
    // The caller's matrix description is left as it was.
    EXPECT_EQ(m->info.dim[1], 101);
}

TEST_F(Parallel, SharesWithoutRowsCallNothing) {
    setting("parallelthreads", 4);
    // 5000 x 2 is exactly 10000 cells, enough to split. 2 / 4 gives 0 rows for each of the first
    // three shares, so the last one gets both rows and starts at row 0.
    Matrix m = make_matrix("char", 1, {5000, 2});
    Recorder r;
    calc_over(r, m.get());
    const std::vector<Call> calls = r.sorted();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].workerid, 3);
    EXPECT_EQ(calls[0].extent1, 2);
    EXPECT_EQ(calls[0].offset1, 0);
}

// The sizes may come as an array of exactly the dimensions, not a whole description's; a
// one-dimensional calculation is one row, computed by the last share.
TEST_F(Parallel, SizesGivenForTheDimensionsOnlyAreReadNoFurther) {
    setting("parallelthreads", 4);
    Matrix m = make_matrix("char", 1, {200, 101});
    Recorder r;
    // A plain array of two entries: code that copied a full set of 32 sizes from it would read
    // past its end.
    int32_t dim[2] = {200, 101};
    ASSERT_EQ(pxm_parallel_ndim_simplecalc1(reinterpret_cast<t_method>(record_one), &r, 2, dim, 1, &m->info, m->data, 0),
              PXM_ERR_NONE);
    EXPECT_EQ(r.sorted().size(), 4u);

    // 20000 cells in one dimension are above the threshold, but there is just one row to share
    // out, and it goes to the last share.
    Matrix line = make_matrix("char", 1, {20000});
    Recorder one;
    int32_t length[1] = {20000};
    ASSERT_EQ(pxm_parallel_ndim_simplecalc1(reinterpret_cast<t_method>(record_one), &one, 1, length, 1, &line->info,
                                            line->data, 0),
              PXM_ERR_NONE);
    const std::vector<Call> calls = one.sorted();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].extent0, 20000);
    EXPECT_EQ(calls[0].extent1, 1);
}

TEST_F(Parallel, SmallCalculationsStayOnTheCallingThread) {
    setting("parallelthreads", 4);
    setting("paralleldebug", 1);
    // 9900 cells, one row short of the threshold.
    Matrix m = make_matrix("char", 1, {100, 99});
    Recorder r;
    t_pxm_result result = PXM_ERR_NONE;
    auto lines = posts_of([&] { result = calc_over(r, m.get()); });
    EXPECT_EQ(lines, (std::vector<std::string>{"parallel single"}));
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(result, 7);  // the procedure's own answer
    EXPECT_EQ(r.calls[0].workercount, 1);
    // Without a split no copy is made: the procedure gets the caller's own description.
    EXPECT_EQ(r.calls[0].info1, &m->info);
    EXPECT_EQ(r.calls[0].extent0, 100);
    EXPECT_EQ(r.calls[0].extent1, 99);
    EXPECT_EQ(r.calls[0].thread, std::this_thread::get_id());

    // Exactly 10000 cells: the threshold itself already splits.
    Matrix split = make_matrix("char", 1, {100, 100});
    Recorder s;
    lines = posts_of([&] { result = calc_over(s, split.get()); });
    EXPECT_EQ(result, PXM_ERR_NONE);
    EXPECT_EQ(s.calls.size(), 4u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "parallel single"), 0);

    // Switched off, everything stays on the calling thread.
    setting("parallel", 0);
    Recorder off;
    calc_over(off, split.get());
    EXPECT_EQ(off.calls.size(), 1u);
}

TEST_F(Parallel, AnUnsplitMatrixArrivesWholeInEveryShare) {
    setting("parallelthreads", 3);
    Matrix a = make_matrix("long", 1, {100, 120});
    // Its 7 cells have no rows that match the 120 of the first matrix, so it can only be passed
    // whole, as a lookup table would be.
    Matrix b = make_matrix("long", 1, {7});
    Recorder r;
    pxm_parallel_ndim_simplecalc2(reinterpret_cast<t_method>(record_two), &r, a->info.dimcount, a->info.dim, 1,
                                  &a->info, a->data, &b->info, b->data, 0, PXM_PARALLEL_NOSPLIT);
    const std::vector<Call> calls = r.sorted();
    ASSERT_EQ(calls.size(), 3u);
    for (const Call &c : calls) {
        EXPECT_EQ(c.info2, &b->info);
        EXPECT_EQ(c.data2, b->data);
        // 120 rows over 3 workers give 40 each; the first matrix is still split beside the unsplit
        // one.
        EXPECT_EQ(c.info1dim1, 40);
    }
}

TEST_F(Parallel, CallsOutsideTheRecordAreRefused) {
    Matrix m = make_matrix("char", 1, {4});
    Recorder r;
    t_pxm_parallel_ndim calc;
    std::memset(&calc, 0, sizeof calc);
    calc.data = &r;
    calc.dimcount = 1;
    calc.dim = m->info.dim;
    calc.planecount = 1;
    calc.procedure = reinterpret_cast<t_method>(record_one);
    calc.matrix[0] = {0, &m->info, m->data};
    // The record has room for 13 matrices, so 14 is the first count too many, and zero or a
    // negative count is refused as well.
    for (int32_t count : {0, 14, -1}) {
        calc.matrixcount = count;
        EXPECT_EQ(pxm_parallel_ndim_calc(&calc), PXM_ERR_INVALID_PTR) << count;
    }
    // Each step puts the former value back, so that a refusal has one cause only. 33 dimensions
    // are one more than the 32 a description holds.
    calc.matrixcount = 1;
    calc.dimcount = 33;
    EXPECT_EQ(pxm_parallel_ndim_calc(&calc), PXM_ERR_INVALID_PTR);
    calc.dimcount = 1;
    calc.dim = nullptr;
    EXPECT_EQ(pxm_parallel_ndim_calc(&calc), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_parallel_ndim_calc(nullptr), PXM_ERR_INVALID_PTR);
    // Refused calls must not have reached the procedure at all, not even for some of the shares.
    EXPECT_TRUE(r.calls.empty());
}

// The thirteen matrices and the worker record fill the procedure's 32 words.
long thirteen(void *data, long dimcount, int32_t *, long planecount, intptr_t i0, intptr_t d0, intptr_t, intptr_t,
              intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
              intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
              intptr_t i12, intptr_t d12, t_pxm_parallel_ndim_worker *w, intptr_t last) {
    // The words are 4 leading arguments, 13 pairs of description and data, the worker record and
    // one more: 4 + 26 + 1 + 1 = 32. The first and last pairs are kept, so a gap or a shift in
    // between would show.
    auto *seen = static_cast<std::vector<intptr_t> *>(data);
    *seen = {dimcount, planecount, i0, d0, i12, d12, w->workercount, last};
    return 0;
}

TEST_F(Parallel, ThirteenMatricesReachTheProcedure) {
    // The descriptions and cells stay unset, since only their addresses are compared.
    pxm_matrix_info infos[13];
    char cells[13];
    t_pxm_parallel_ndim calc;
    std::memset(&calc, 0, sizeof calc);
    std::vector<intptr_t> seen;
    int32_t dim[32] = {1};
    calc.data = &seen;
    calc.dimcount = 0;
    calc.dim = dim;
    calc.planecount = 3;
    calc.matrixcount = 13;
    for (int i = 0; i < 13; ++i) calc.matrix[i] = {0, &infos[i], &cells[i]};
    calc.procedure = reinterpret_cast<t_method>(thirteen);
    EXPECT_EQ(pxm_parallel_ndim_calc(&calc), PXM_ERR_NONE);
    // The dimension count of 0 and the 3 planes arrive unchanged, one worker makes the call, and
    // the word after the worker record is 0.
    EXPECT_EQ(seen, (std::vector<intptr_t>{0, 3, reinterpret_cast<intptr_t>(&infos[0]),
                                           reinterpret_cast<intptr_t>(&cells[0]), reinterpret_cast<intptr_t>(&infos[12]),
                                           reinterpret_cast<intptr_t>(&cells[12]), 1, 0}));
}

TEST_F(Parallel, TasksHaveOneToEightWorkers) {
    // The lambda captures nothing, so the plus sign below can turn it into a plain function
    // pointer, which is what may be passed through variable arguments.
    auto noop = [](pxm::t_pxm_parallel_worker *) -> long { return 0; };
    const struct {
        long asked;
        int32_t made;
    } cases[] = {{12, 8}, {3, 3}, {0, std::min(pxm::parallel_processorcount(), 8)}, {-2, std::min(pxm::parallel_processorcount(), 8)}};
    // Asking for 12 workers gives 8. Zero or a negative number asks for one worker per processor,
    // under the same limit of 8.
    for (const auto &c : cases) {
        auto *t = static_cast<pxm::t_pxm_parallel_task *>(
            object_new(gensym("nobox"), gensym("parallel_task"), static_cast<void *>(nullptr), +noop, c.asked));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->workercount, c.made) << c.asked;
        EXPECT_EQ(linklist_getsize(t->workers), c.made);
        // Ids run from 0 in list order, so the last of three workers has id 2.
        auto *last = static_cast<pxm::t_pxm_parallel_worker *>(linklist_getindex(t->workers, c.made - 1));
        EXPECT_EQ(object_attr_getlong(last, gensym("id")), c.made - 1);
        object_free(t);
    }
    // A task without a worker procedure is not made at all.
    EXPECT_EQ(object_new(gensym("nobox"), gensym("parallel_task"), static_cast<void *>(nullptr),
                         static_cast<void *>(nullptr), 2L),
              nullptr);
}

// These are globals because note_thread is given only its worker. run_task clears them before each
// run, so two runs must not overlap.
std::atomic<int> g_ran{0};
std::mutex g_threads_lock;
std::set<std::thread::id> g_threads;
long note_thread(pxm::t_pxm_parallel_worker *) {
    g_ran.fetch_add(1);
    std::lock_guard<std::mutex> l(g_threads_lock);
    g_threads.insert(std::this_thread::get_id());
    return 0;
}

// Runs a task of its own on the pool that the priority selects and answers the threads its workers
// ran on. The size of that set tells the cases apart: as many threads as workers when the pool is
// free, one when the caller had to do it all.
std::set<std::thread::id> run_task(char priority, long workers) {
    g_ran = 0;
    g_threads.clear();
    pxm::t_pxm_parallel_task *t = pxm::parallel_task_new(nullptr, note_thread, workers);
    t->priority = priority;
    t->benchmark = 1;
    // Returns only after the workers are done, which is why the count, the times and the set of
    // threads can be read below without a lock.
    typedmess(&t->ob, gensym("execute"), 0, nullptr);
    EXPECT_EQ(g_ran.load(), workers);
    EXPECT_GE(object_attr_getfloat(t, gensym("endtime")), object_attr_getfloat(t, gensym("begintime")));
    EXPECT_GT(t->endtime, 0.0);
    object_free(t);
    return g_threads;
}

TEST_F(Parallel, EachPriorityHasAPoolOfItsOwn) {
    // Priority 4 has pool 0 and 8 has pool 1; 2 and 0 share pool 2, the default.
    EXPECT_EQ(pxm::parallel_pool_index(4), 0);
    EXPECT_EQ(pxm::parallel_pool_index(8), 1);
    EXPECT_EQ(pxm::parallel_pool_index(2), 2);
    EXPECT_EQ(pxm::parallel_pool_index(0), 2);
    const std::set<std::thread::id> four = run_task(4, 3);
    EXPECT_EQ(four.size(), 3u);
    // Three workers need two pool threads, since the caller takes one share itself. The pool may
    // hold more from earlier runs, hence the lower bound.
    EXPECT_GE(pxm::parallel_pool_threads(0).size(), 2u);
    const std::set<std::thread::id> two = run_task(2, 3);
    EXPECT_EQ(two.size(), 3u);
    // The default pool's threads are others than the priority-4 pool's.
    for (const std::thread::id &id : two)
        if (id != std::this_thread::get_id()) EXPECT_EQ(four.count(id), 0u);
}

// A slot thread that cannot be made leaves its worker to the calling thread; the run still ends.
// Only this test uses the priority-8 pool, so its slots have no threads yet.
TEST_F(Parallel, AWorkerWhoseThreadCannotBeMadeRunsOnTheCaller) {
    // A slot that already had a thread would not call the thread maker, and the test would then
    // show nothing.
    ASSERT_TRUE(pxm::parallel_pool_threads(1).empty());
    pxm::parallel_set_threadmaker([](t_systhread_proc, void *, t_systhread *thread) -> long {
        *thread = 0;
        // Any result other than zero means failure here, and the handle is left at 0, so no thread
        // is there to be joined.
        return 11;
    });
    std::set<std::thread::id> threads;
    const auto lines = posts_of([&] { threads = run_task(8, 3); });
    // The normal thread maker is put back before the checks, so a failed assertion cannot leave
    // the failing one to later tests.
    pxm::parallel_set_threadmaker(nullptr);
    EXPECT_EQ(threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
    // One line for each of the two pool slots; the third worker belongs to the caller and needs no
    // thread.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("cannot start a worker thread"), std::string::npos);
    EXPECT_TRUE(pxm::parallel_pool_threads(1).empty());
}

// The value a cell gets depends on its place only: a row procedure fills every cell from its
// coordinates, the share's offset giving the row.
long fill_rows(void *, long dimcount, int32_t *dim, long planecount, pxm_matrix_info *info, char *data,
               t_pxm_parallel_ndim_worker *w) {
    for (int32_t y = 0; y < dim[1]; ++y) {
        // The row number is widened before the multiplication, so the byte offset of a far row in
        // a large matrix does not overflow 32 bits.
        unsigned char *row = reinterpret_cast<unsigned char *>(data + static_cast<intptr_t>(y) * info->dimstride[1]);
        // The absolute row in the whole matrix. With y alone each share would repeat the pattern
        // from its first row, and the results would change with the number of threads.
        const int32_t gy = y + w->offset[1];
        for (int32_t x = 0; x < dim[0]; ++x)
            for (int32_t p = 0; p < planecount; ++p)
                row[x * planecount + p] = static_cast<unsigned char>((x * 7 + gy * 13 + p * 31) ^ (gy >> 3));
    }
    return dimcount;
}

TEST_F(Parallel, ARowProcedureGivesTheSameBytesOnAnyThreadCount) {
    std::vector<std::vector<unsigned char>> results;
    // One thread gives the reference bytes, and the splits into 2 and 8 bands are compared with
    // it. 1920 x 1080 cells are far above the threshold.
    for (long threads : {1L, 2L, 8L}) {
        setting("parallelthreads", threads);
        Matrix m = make_matrix("char", 4, {1920, 1080});
        pxm_parallel_ndim_simplecalc1(reinterpret_cast<t_method>(fill_rows), nullptr, 2, m->info.dim, 4, &m->info,
                                      m->data, 0);
        results.push_back(bytes_of(m.get()));
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
    // The last byte of the matrix: 4 * (1919 + 1920 * 1079) + 3 = 8294399. Its value is 13433 +
    // 14027 + 93 = 27553, combined with 134 by exclusive or and cut to a byte, which gives 39. The
    // last share has to get its offset right for this to hold.
    EXPECT_EQ(results[0][4 * (1919 + 1920 * 1079) + 3],
              static_cast<unsigned char>((1919 * 7 + 1079 * 13 + 3 * 31) ^ (1079 >> 3)));
}

// A calculation held up inside its shares, on a thread of its own.
class HeldCalculation {
public:
    // Returns once two shares are inside the procedure, so at least two workers must be set and
    // the rows must be enough to split, or this waits forever. From then on the task and its pool
    // are in use until finish.
    explicit HeldCalculation(int32_t rows) : m_(make_matrix("char", 1, {1000, rows})) {
        // Set before the thread starts, since the shares read the flag without a lock.
        r_.gated = true;
        thread_ = std::thread([this] { calc_over(r_, m_.get()); });
        while (r_.entered.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HeldCalculation() { finish(); }
    // Opens the gate and waits for the calculation to end. A test may call it early and the
    // destructor again: the second call finds no thread to join, and the promise is not set twice,
    // which would throw.
    void finish() {
        if (!thread_.joinable()) return;
        r_.gate.set_value();
        thread_.join();
    }
    // The calls are complete only after finish; before that the shares are still waiting to record
    // theirs.
    Recorder &recorder() { return r_; }

private:
    // The matrix and the recorder are declared before the thread that uses them, so they are
    // destroyed after it.
    Matrix m_;
    Recorder r_;
    std::thread thread_;
};

// A second split calculation meeting a running one runs on its own thread and leaves the running
// one's task and pool alone.
TEST_F(Parallel, ASecondCalculationWhileOneRunsStaysOnItsThread) {
    setting("parallelthreads", 2);
    HeldCalculation held(200);
    // 100000 cells would split into two shares if the task were free, so the single call below is
    // due to the running calculation.
    Matrix m = make_matrix("char", 1, {1000, 100});
    Recorder second;
    calc_over(second, m.get());
    ASSERT_EQ(second.calls.size(), 1u);
    EXPECT_EQ(second.calls[0].workercount, 1);
    EXPECT_EQ(second.calls[0].thread, std::this_thread::get_id());
    held.finish();
    const std::vector<Call> calls = held.recorder().sorted();
    ASSERT_EQ(calls.size(), 2u);
    // The held calculation still covers its full 200 rows, as if nothing had come between.
    EXPECT_EQ(calls[0].extent1 + calls[1].extent1, 200);
}

// A share that starts a calculation of its own runs it on its own thread.
long nested(Recorder *r, long, int32_t *, long, pxm_matrix_info *info, char *data, t_pxm_parallel_ndim_worker *w) {
    // The inner calls go to a local recorder, and one summary per share goes to the shared one.
    Recorder inner;
    int32_t dim[32];
    // The sizes are copied so that the share's own description is not changed by the next line.
    std::memcpy(dim, info->dim, sizeof dim);
    // This is more rows than the share holds, which is harmless because record_one never reads the
    // cells.
    dim[1] = 100;  // large enough to split, were the task free
    pxm_parallel_ndim_simplecalc1(reinterpret_cast<t_method>(record_one), &inner, 2, dim, 1, info, data, 0);
    std::lock_guard<std::mutex> l(r->lock);
    // Two fields are borrowed for the summary: workercount holds how many inner calls there were,
    // and info1dim1 holds how many workers the first of them reported.
    r->calls.push_back({w->workerid, static_cast<int32_t>(inner.calls.size()), 0, 0, 0, 0, nullptr, nullptr,
                        inner.calls.empty() ? 0 : inner.calls[0].workercount, nullptr, nullptr, {}});
    return 0;
}

TEST_F(Parallel, ANestedCalculationRunsOnItsShare) {
    setting("parallelthreads", 2);
    Matrix m = make_matrix("char", 1, {1000, 100});
    Recorder r;
    pxm_parallel_ndim_simplecalc1(reinterpret_cast<t_method>(nested), &r, 2, m->info.dim, 1, &m->info, m->data, 0);
    const std::vector<Call> calls = r.sorted();
    ASSERT_EQ(calls.size(), 2u);
    for (const Call &c : calls) {
        EXPECT_EQ(c.workercount, 1);  // one call of the inner procedure
        EXPECT_EQ(c.info1dim1, 1);    // ... with one worker
    }
}

// "execute" on a pool that a calculation holds reports it and runs its workers in turn.
TEST_F(Parallel, ExecutingOnABusyPoolRunsTheWorkersOnTheCaller) {
    setting("parallelthreads", 2);
    HeldCalculation held(200);
    std::set<std::thread::id> threads;
    // Priority 0 leads to the default pool, the one the held calculation is using.
    const auto lines = posts_of([&] { threads = run_task(0, 3); });
    // The three workers still run, one after another on this thread, so the task is complete
    // although it got no pool thread.
    EXPECT_EQ(threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "our pool count isn't zero (1), must be calling from the wrong thread...living dangerously");
    held.finish();
    EXPECT_EQ(held.recorder().sorted().size(), 2u);
}

// Changing the worker count while a calculation runs leaves its task to it; the task goes when
// the calculation ends.
TEST_F(Parallel, TheWorkerCountChangesForTheNextCalculation) {
    setting("parallelthreads", 2);
    {
        Matrix warm = make_matrix("char", 1, {1000, 100});
        Recorder r;
        calc_over(r, warm.get());  // the global task exists now
    }
    HeldCalculation held(200);
    // Counted while the old task is held, as the base for the two comparisons below.
    const long alive = pxm::parallel_tasks_alive();
    // The change is made on a thread of its own, and the join shows that it returns without
    // waiting for the held calculation, whose gate is still shut.
    std::thread([] { setting("parallelthreads", 3); }).join();
    EXPECT_EQ(pxm::parallel_tasks_alive(), alive);
    held.finish();
    // The old task is freed at the end of its run, and no new one takes its place yet, so the
    // count drops by one.
    EXPECT_EQ(pxm::parallel_tasks_alive(), alive - 1);
    EXPECT_EQ(held.recorder().sorted().size(), 2u);
    Matrix m = make_matrix("char", 1, {1000, 100});
    Recorder next;
    calc_over(next, m.get());
    // This calculation makes a task with the new count, so its 100 rows go to three shares.
    EXPECT_EQ(next.calls.size(), 3u);
}

}  // namespace
