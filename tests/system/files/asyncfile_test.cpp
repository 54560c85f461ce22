// The asynchronous file worker: requests in order on the worker thread, waiting requests, the
// ring's limit while the worker is busy, files in memory, and refusal after quit.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rux.h"
#include "rux_asyncfile.h"
#include "tests/system/paths/path_test_util.h"
#include "system/files/asyncfile.h"

namespace {

using ruxtest::read_all;
using ruxtest::TempTree;

// A gate that completion functions can be held at, and a record of what completed.
struct Recorder {
    // This mutex guards the gate and both vectors, which the worker thread writes and the test
    // thread reads. The one condition variable serves two waits, a recorded completion and the
    // opening of the gate, so notify_all is needed to reach the right waiter.
    std::mutex m;
    std::condition_variable cv;
    bool gate_open = true;
    std::vector<t_asyncfile_params *> order;
    std::vector<std::thread::id> threads;

    void close_gate() {
        std::lock_guard<std::mutex> l(m);
        gate_open = false;
    }
    void open_gate() {
        {
            // The lock ends with this inner block, before the notification, so that a woken thread
            // can take the mutex at once.
            std::lock_guard<std::mutex> l(m);
            gate_open = true;
        }
        cv.notify_all();
    }
    void wait_for(size_t n) {
        std::unique_lock<std::mutex> l(m);
        // The time limit turns a lost completion into a test failure instead of a hang. A failed
        // ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(20), [&] { return order.size() >= n; }));
    }
};

// A completion function receives nothing but the request, so record reaches the current test's
// recorder through this pointer.
Recorder *g_rec = nullptr;

// Runs on the worker thread. It records the request and notifies first, and then waits at the
// gate. With the gate closed a test can thus see through wait_for that the worker has taken a
// request and is held inside it. The wait releases the mutex, so the test can still read the
// record and open the gate.
void record(t_asyncfile_params *p) {
    std::unique_lock<std::mutex> l(g_rec->m);
    g_rec->order.push_back(p);
    g_rec->threads.push_back(std::this_thread::get_id());
    g_rec->cv.notify_all();
    g_rec->cv.wait(l, [] { return g_rec->gate_open; });
}

class AsyncfileTest : public ::testing::Test {
protected:
    TempTree tree;
    Recorder rec;

    void SetUp() override {
        g_rec = &rec;
        // After a quit new requests are refused; the reset lifts that before asyncfile_init starts
        // a worker again. With a worker already running the reset is skipped.
        if (!rux::asyncfile_running()) rux::asyncfile_reset();
        asyncfile_init();
        ASSERT_TRUE(rux::asyncfile_running());
    }
    void TearDown() override {
        // The gate is opened before the pointer is cleared, because a held record call checks the
        // gate through g_rec.
        rec.open_gate();
        g_rec = nullptr;
    }

    // Builds a request on the heap that does not wait and reports to record. The caller frees it
    // with sysmem_freeptr, after it has completed, since the worker uses the same memory.
    t_asyncfile_params *params(t_asyncfile *f, void *buffer, uint32_t count, int32_t position) {
        t_asyncfile_params *p = asyncfile_params_new();
        p->file = f;
        p->buffer = buffer;
        p->count = count;
        p->position = position;
        p->callback = asyncfile_callback_new(record);
        return p;
    }
};

TEST_F(AsyncfileTest, WritesAndReadsRunInOrderOnTheWorker) {
    t_asyncfile *f = nullptr;
    ASSERT_EQ(asyncfile_create("data.bin", tree.id(), PATH_RW_PERM, FOURCC('T', 'E', 'X', 'T'), &f, 42), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->userdata, 42);
    EXPECT_EQ(f->permission, PATH_RW_PERM);

    char hello[] = "hello, world";
    char tail[] = "WORLD";
    char back[32] = {};
    t_asyncfile_params *w1 = params(f, hello, 12, 0);
    // Position 7 is the byte behind "hello, ", so the second write replaces "world". The read
    // finds "hello, WORLD" provided that both writes ran before it.
    t_asyncfile_params *w2 = params(f, tail, 5, 7);
    t_asyncfile_params *r = params(f, back, 32, 0);
    // An answer of 0 means that the request was queued. How it went is found in its result field
    // once it has completed.
    EXPECT_EQ(asyncfile_write(w1), 0);
    EXPECT_EQ(asyncfile_write(w2), 0);
    EXPECT_EQ(asyncfile_read(r), 0);
    rec.wait_for(3);
    ASSERT_EQ(rec.order, (std::vector<t_asyncfile_params *>{w1, w2, r}));
    for (auto id : rec.threads) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(w1->kind, ASYNCFILE_WRITE);
    EXPECT_EQ(r->kind, ASYNCFILE_READ);
    // The test reads these fields as soon as record has been called, so the worker has to fill
    // them in before it calls the completion function.
    EXPECT_EQ(w1->result, 0);
    EXPECT_EQ(w1->transferred, 12u);
    EXPECT_EQ(r->result, 0);
    EXPECT_EQ(r->count, 12u);  // the file's end cuts the read short
    EXPECT_EQ(r->transferred, 12u);
    EXPECT_EQ(std::string(back, 12), "hello, WORLD");

    int32_t eof = -1;
    EXPECT_EQ(asyncfile_geteof(f, &eof), 0);
    EXPECT_EQ(eof, 12);
    EXPECT_EQ(asyncfile_seteof(f, 5), 0);
    EXPECT_EQ(asyncfile_geteof(f, &eof), 0);
    EXPECT_EQ(eof, 5);
    // A negative length is refused and the file keeps its 5 bytes, as the content read after the
    // close shows.
    EXPECT_EQ(asyncfile_seteof(f, -1), -1);
    EXPECT_EQ(asyncfile_close(f), 0);
    EXPECT_EQ(read_all(tree.at("data.bin")), "hello");
    for (auto *p : {w1, w2, r}) sysmem_freeptr(p);
}

TEST_F(AsyncfileTest, MemoryFilesClampNegativePositions) {
    char data[] = "0123456789";
    auto *f = reinterpret_cast<t_asyncfile *>(sysmem_newptrclear(sizeof(t_asyncfile)));
    ASSERT_EQ(sysfile_openptrsize(data, 10, 0, &f->file), 0);
    char out[4] = {};
    t_asyncfile_params p = {};
    p.file = f;
    p.buffer = out;
    p.count = 4;
    p.position = -3;
    // With this flag the call returns after the request has been performed. That is why a request
    // on the stack without a completion function can be used and its result read on the next line.
    p.flags = ASYNCFILE_FLAG_WAIT;
    EXPECT_EQ(asyncfile_read(&p), 0);
    EXPECT_EQ(p.result, 0);
    // Position -3 is taken as 0 and the count stays 4. Skipping the three bytes before the start
    // would have given one byte instead.
    EXPECT_EQ(std::string(out, 4), "0123");
    EXPECT_EQ(p.transferred, 4u);
    // Writing into memory is refused by the file layer; the worker reports it.
    p.flags = ASYNCFILE_FLAG_WAIT;
    EXPECT_EQ(asyncfile_write(&p), 0);
    EXPECT_NE(p.result, 0);
    EXPECT_EQ(p.transferred, 0u);
    EXPECT_EQ(asyncfile_close(f), 0);
}

TEST_F(AsyncfileTest, RequestsWithoutAFileOrOfUnknownKindAnswerMinusOne) {
    t_asyncfile *f = nullptr;
    // A failed create still hands back a record, with a null file, and it has to be closed like a
    // good one. Requests on it are accepted and fail later with a result of -1.
    EXPECT_NE(asyncfile_create("missing.bin", tree.id(), PATH_READ_PERM, 0, &f, 0), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->file, nullptr);
    t_asyncfile_params *p = params(f, nullptr, 0, 0);
    EXPECT_EQ(asyncfile_read(p), 0);
    rec.wait_for(1);
    EXPECT_EQ(p->result, -1);
    int32_t eof = 7;
    EXPECT_EQ(asyncfile_geteof(f, &eof), -1);

    char data[4] = {};
    auto *mem = reinterpret_cast<t_asyncfile *>(sysmem_newptrclear(sizeof(t_asyncfile)));
    ASSERT_EQ(sysfile_openptrsize(data, 4, 0, &mem->file), 0);
    t_asyncfile_params *odd = params(mem, data, 4, 0);
    // The unknown kind is queued directly, since asyncfile_read and asyncfile_write are the
    // entries for the two known kinds.
    odd->kind = 9;
    EXPECT_EQ(rux::asyncfile_enqueue(odd), 0);
    rec.wait_for(2);
    EXPECT_EQ(odd->result, -1);  // the completion function is called in every case
    EXPECT_EQ(asyncfile_read(nullptr), -1);
    EXPECT_EQ(asyncfile_close(mem), 0);
    EXPECT_EQ(asyncfile_close(f), 0);
    sysmem_freeptr(p);
    sysmem_freeptr(odd);
}

TEST_F(AsyncfileTest, FullRingRefusesTheNextRequestWhileTheWorkerIsBusy) {
    char data[16] = {};
    auto *f = reinterpret_cast<t_asyncfile *>(sysmem_newptrclear(sizeof(t_asyncfile)));
    ASSERT_EQ(sysfile_openptrsize(data, sizeof data, 0, &f->file), 0);
    // One request is held by the worker, kAsyncfileSlots fill the ring, and the last one finds no
    // room. The vector must not grow after this, as the ring holds pointers to its elements.
    std::vector<t_asyncfile_params> requests(rux::kAsyncfileSlots + 2);
    for (auto &p : requests) {
        p.file = f;
        p.buffer = data;
        p.count = 1;
        p.callback = record;
    }
    rec.close_gate();
    ASSERT_EQ(asyncfile_read(&requests[0]), 0);
    rec.wait_for(1);  // the worker holds the first one and is blocked
    for (long i = 1; i <= rux::kAsyncfileSlots; ++i) ASSERT_EQ(asyncfile_read(&requests[i]), 0) << i;
    EXPECT_EQ(asyncfile_read(&requests[rux::kAsyncfileSlots + 1]), -1);

    // The record's close waits for room and for every request in front of it.
    t_asyncfile *failed = nullptr;
    asyncfile_create("missing.bin", tree.id(), PATH_READ_PERM, 0, &failed, 0);
    EXPECT_EQ(asyncfile_close(failed), 0);  // nothing to close: returns at once although the worker is blocked

    // The gate has to open before f is closed: the close waits for the requests in front of it,
    // which cannot finish while the worker is held.
    rec.open_gate();
    EXPECT_EQ(asyncfile_close(f), 0);
    // The refused request must not show up here, so the count is one below the size of the vector.
    ASSERT_EQ(rec.order.size(), static_cast<size_t>(rux::kAsyncfileSlots + 1));
    for (long i = 0; i <= rux::kAsyncfileSlots; ++i) ASSERT_EQ(rec.order[i], &requests[i]);
}

TEST_F(AsyncfileTest, AWaitingRequestFromACompletionFunctionIsRefused) {
    // Static, so that the completion function, a lambda without captures, can write to it.
    static t_rux_err nested = 0;
    char data[4] = {};
    auto *f = reinterpret_cast<t_asyncfile *>(sysmem_newptrclear(sizeof(t_asyncfile)));
    ASSERT_EQ(sysfile_openptrsize(data, 4, 0, &f->file), 0);
    t_asyncfile_params p = {};
    p.file = f;
    p.flags = ASYNCFILE_FLAG_WAIT;
    p.callback = [](t_asyncfile_params *q) {
        int32_t eof;
        // This runs on the worker, and a waiting request would wait for that same thread to serve
        // it. It has to be refused at once, or the worker would be stuck for good.
        nested = asyncfile_geteof(q->file, &eof);
    };
    EXPECT_EQ(asyncfile_read(&p), 0);
    EXPECT_EQ(nested, -1);
    EXPECT_EQ(asyncfile_close(f), 0);
}

TEST_F(AsyncfileTest, QuitPerformsWhatIsQueuedThenRefusesEverything) {
    char data[8] = {};
    auto *f = reinterpret_cast<t_asyncfile *>(sysmem_newptrclear(sizeof(t_asyncfile)));
    ASSERT_EQ(sysfile_openptrsize(data, 8, 0, &f->file), 0);
    std::vector<t_asyncfile_params> queued(5);
    for (auto &p : queued) {
        p.file = f;
        p.buffer = data;
        p.count = 2;
        p.callback = record;
    }
    rec.close_gate();
    for (auto &p : queued) ASSERT_EQ(asyncfile_read(&p), 0);
    rec.wait_for(1);
    // The quit performs the queued requests before it returns, and the first is held at the gate.
    // It therefore runs on its own thread, leaving this one free to open the gate.
    std::thread quitter([] { rux::asyncfile_quit(nullptr); });
    // Once quitting, new requests are refused while the queued ones still wait.
    t_asyncfile_params probe = {};
    bool refused = false;
    for (int i = 0; i < 2000 && !refused; ++i) {
        // The quit may not have begun yet, so the probe is repeated for up to 2000 pauses of one
        // millisecond. It has no completion function, so probes that are still accepted do not add
        // to rec.order.
        refused = asyncfile_read(&probe) != 0;
        if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(refused);
    rec.open_gate();
    quitter.join();
    EXPECT_EQ(rec.order.size(), queued.size());
    EXPECT_FALSE(rux::asyncfile_running());
    for (auto &p : queued) EXPECT_EQ(p.result, 0);

    t_asyncfile_params late = {};
    late.file = f;
    EXPECT_EQ(asyncfile_read(&late), -1);
    EXPECT_EQ(asyncfile_write(&late), -1);
    int32_t eof = 0;
    EXPECT_EQ(asyncfile_geteof(f, &eof), -1);
    EXPECT_EQ(asyncfile_close(f), 0);  // closed here, with no worker left
    rux::asyncfile_quit(nullptr);      // a second quit does nothing

    // Puts a running worker back for whatever follows in this process.
    rux::asyncfile_reset();
    asyncfile_init();
    EXPECT_TRUE(rux::asyncfile_running());
}

TEST(AsyncfileParams, NewZeroedAndCallbackIdentity) {
    t_asyncfile_params *p = asyncfile_params_new();
    ASSERT_NE(p, nullptr);
    t_asyncfile_params zero = {};
    EXPECT_EQ(std::memcmp(p, &zero, sizeof zero), 0);
    p->count = 9;
    p->kind = 3;
    asyncfile_params_default(p);
    EXPECT_EQ(std::memcmp(p, &zero, sizeof zero), 0);
    sysmem_freeptr(p);
    // The callback handle is the function pointer itself, so there is nothing extra to free.
    EXPECT_EQ(asyncfile_callback_new(record), record);
}

}  // namespace
