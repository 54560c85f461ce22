// Guarded blocks, handles and the small-block pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "rux.h"
#include "kernel/memory/sysmem.h"
#include "tools/console.h"

using rux::memblock_header;

namespace {

// Gives the address as bare hex without a 0x prefix, so that it can be spliced into the exact text
// sysmem_freeptr prints to stderr when it refuses a pointer.
std::string format_ptr(const void *p) {
    char text[64];
    std::snprintf(text, sizeof(text), "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

TEST(Sysmem, ZeroSizeGivesNull) {
    EXPECT_EQ(sysmem_newptr(0), nullptr);
    EXPECT_EQ(getbytes(0), nullptr);
}

TEST(Sysmem, SizeIsRecordedForPooledAndHeapBlocks) {
    // 32751 and 32752 stand on either side of the line between the two kinds, so a threshold moved
    // by a single byte fails here. 10 and 70000 stand well inside their ranges.
    struct Case {
        t_ptr_size size;
        uint32_t kind;
    } cases[] = {{10, rux::kMemKindSmall}, {32751, rux::kMemKindSmall}, {32752, rux::kMemKindLarge},
                 {70000, rux::kMemKindLarge}};
    for (const Case &c : cases) {
        char *p = sysmem_newptr(c.size);
        // Stops the test on null, because the checks below read the header in front of p.
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(sysmem_ptrsize(p), c.size);
        EXPECT_EQ(memblock_header(p)->kind, c.kind) << c.size;
        EXPECT_EQ(memblock_header(p)->guard, rux::kMemGuardGood);
        std::memset(p, 0xab, c.size);  // the whole block is ours
        sysmem_freeptr(p);
    }
    // Null has a size of 0, so callers may ask without testing the pointer first.
    EXPECT_EQ(sysmem_ptrsize(nullptr), 0u);
}

TEST(Sysmem, NewptrclearZeroes) {
    // 24 bytes come from the small kind and 50000 from the large kind, so both ways of clearing
    // are run.
    for (t_ptr_size size : {t_ptr_size(24), t_ptr_size(50000)}) {
        char *p = sysmem_newptr(size);
        // Dirties a block and gives it back before the cleared one is asked for. If the same
        // memory comes round again it holds 0x5a, and a missing clear shows up instead of being
        // hidden by fresh zero pages.
        std::memset(p, 0x5a, size);
        sysmem_freeptr(p);
        char *q = sysmem_newptrclear(size);
        for (t_ptr_size i = 0; i < size; ++i) ASSERT_EQ(q[i], 0) << size << " at " << i;
        sysmem_freeptr(q);
    }
}

TEST(Getbytes, PooledBlocksAreReusedForTheSameRoundedSize) {
    char *a = getbytes(16360);  // 16,376 bytes with the header: pooled
    ASSERT_NE(a, nullptr);
    freebytes(a, 0);
    // 16,354 + 16 bytes of header is 16,370, which rounds up to 16,376, the class of the block
    // just freed. That block has to be handed out again rather than a new one carved.
    char *b = getbytes(16354);  // rounds to the same class
    EXPECT_EQ(a, b);
    freebytes(b, 0);
}

TEST(Getbytes, BlocksFromSixteenKilobytesUpAreNotPooled) {
    char *p = getbytes(16361);  // 16,384 bytes with the header: too big for a size class
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(memblock_header(p)->kind, rux::kMemKindSmall);
    // It lives in a heap block of its own, right behind that block's header.
    rux::t_memblock_header *outer = memblock_header(memblock_header(p));
    EXPECT_EQ(outer->kind, rux::kMemKindLarge);
    // The outer size counts the inner header and the rounding: 16,361 + 16 = 16,377, rounded up to
    // 16,384. The inner header still says small, so kind alone does not tell whether a block came
    // from a size class.
    EXPECT_EQ(outer->size, 16384u);
    std::memset(p, 1, 16361);
    freebytes(p, 0);
}

TEST(Getbytes, LargeRequestsGetTheirFullSize) {
    char *p = getbytes(70000);
    ASSERT_NE(p, nullptr);
    // The recorded size is the one asked for, with neither header nor rounding in it.
    EXPECT_EQ(sysmem_ptrsize(p), 70000u);
    std::memset(p, 7, 70000);
    freebytes(p, 12);  // the size argument is ignored
}

TEST(Getbytes, NegativeSizeIsAnError) {
    // Drops lines left by earlier tests, so that the single line expected below belongs to this
    // call.
    rux::console_pending_clear();
    // Compared as a difference, since the count runs on through the whole process.
    long errors = errorcount_get();
    EXPECT_EQ(getbytes(-5), nullptr);
    EXPECT_EQ(errorcount_get(), errors + 1);
    auto lines = rux::console_pending();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "getbytes: trying to alloc negative number of bytes");
    EXPECT_EQ(lines[0].kind, 1);
}

TEST(Getbytes, PoolCountersFollowAllocations) {
    // Passing true sets the counters back to zero as they are read, so what earlier tests
    // allocated does not count here.
    rux::getbytes_poolstats(0, true);
    char *p = getbytes(100);  // 116 bytes, rounded to 120
    freebytes(p, 0);
    rux::PoolStats stats = rux::getbytes_poolstats(0, true);
    // The counters are in bytes of the rounded class with the header included, not in blocks or in
    // bytes asked for: one getbytes(100) counts as 120.
    EXPECT_EQ(stats.given, 120);
    EXPECT_EQ(stats.taken_back, 120);
}

TEST(Getbytes, RefillKeepsAReserveChunk) {
    getbytes_refill();
    // Passing false reads the state without resetting the counters. One refill call has to serve
    // both 0 and 1.
    EXPECT_TRUE(rux::getbytes_poolstats(0, false).has_reserve);
    EXPECT_TRUE(rux::getbytes_poolstats(1, false).has_reserve);
}

TEST(Sysmem, FreeingAPointerIntoABlockIsRefused) {
    // One size of each kind, as a pooled and a heap block must both refuse an inner pointer.
    for (t_ptr_size size : {t_ptr_size(64), t_ptr_size(40000)}) {
        char *p = sysmem_newptr(size);
        testing::internal::CaptureStderr();
        // The header that would belong to p + 32 lies at p + 16, inside the caller's own data, so
        // the guard check has to turn the pointer down.
        sysmem_freeptr(p + 32);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "sysmem_freeptr: trying to free bad ptr " + format_ptr(p + 32) + "\n");
        EXPECT_EQ(memblock_header(p)->guard, rux::kMemGuardGood) << "nothing was freed";
        // The refused call left the block allocated, so it is still owned here and has to be freed
        // by its real pointer.
        sysmem_freeptr(p);
    }
}

TEST(Sysmem, FreeingAPooledBlockTwiceIsRefused) {
    char *p = getbytes(40);
    freebytes(p, 0);
    testing::internal::CaptureStderr();
    sysmem_freeptr(p);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("trying to free bad ptr " + format_ptr(p)), std::string::npos) << err;
    char *q = getbytes(40);  // the free list was not corrupted by the second free
    // If the second free had linked the block into its list again, p would come out twice: q takes
    // p, and r must then be another block.
    EXPECT_EQ(q, p);
    char *r = getbytes(40);
    EXPECT_NE(r, q);
    freebytes(q, 0);
    freebytes(r, 0);
}

TEST(Sysmem, ResizeKeepsContents) {
    // The pairs cover growing and shrinking within the small kind, moving from small to large and
    // back, and 30000 to 60000, where the old block is still of the small kind and the new one is
    // large.
    struct Case {
        t_ptr_size from, to;
    } cases[] = {{10, 100}, {100, 10}, {100, 40000}, {40000, 20}, {30000, 60000}};
    for (const Case &c : cases) {
        char *p = sysmem_newptr(c.from);
        // As 7 is odd, i * 7 runs through 256 different byte values before it repeats, so a copy
        // shifted by a few bytes does not pass.
        for (t_ptr_size i = 0; i < c.from; ++i) p[i] = static_cast<char>(i * 7);
        // On success q takes over from p, which is neither read nor freed afterwards.
        char *q = sysmem_resizeptr(p, c.to);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(sysmem_ptrsize(q), c.to);
        // Contents survive up to the smaller size: 10 to 100 checks 10 bytes and says nothing
        // about the other 90, and 100 to 10 also checks 10.
        t_ptr_size kept = c.from < c.to ? c.from : c.to;
        for (t_ptr_size i = 0; i < kept; ++i) ASSERT_EQ(q[i], static_cast<char>(i * 7)) << c.from << "->" << c.to;
        sysmem_freeptr(q);
    }
}

TEST(Sysmem, ResizeOfNullActsAsNewptr) {
    char *p = sysmem_resizeptr(nullptr, 33);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sysmem_ptrsize(p), 33u);
    sysmem_freeptr(p);
}

TEST(Sysmem, FailedResizeKeepsTheOldBlock) {
    char *p = sysmem_newptr(16);
    std::strcpy(p, "still here");
    // A failed resize gives null and leaves p with the caller. Code that stores the result
    // straight into its one pointer would lose the old block.
    EXPECT_EQ(sysmem_resizeptr(p, t_ptr_size(UINT32_MAX)), nullptr);
    EXPECT_STREQ(p, "still here");
    EXPECT_EQ(memblock_header(p)->guard, rux::kMemGuardGood);
    sysmem_freeptr(p);
}

TEST(Sysmem, ResizeclearZeroesTheGrowth) {
    char *p = sysmem_newptr(8);
    std::memset(p, 0x11, 8);
    // Bytes 8 to 63 are new and must be zero; the first 8 keep their 0x11.
    p = sysmem_resizeptrclear(p, 64);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], 0x11);
    for (int i = 8; i < 64; ++i) ASSERT_EQ(p[i], 0) << i;
    sysmem_freeptr(p);
}

TEST(Sysmem, CopyptrHandlesOverlap) {
    char text[] = "abcdefgh";
    // The source comes first. "abcd" from offsets 0 to 3 lands on 2 to 5, giving "ababcdgh". A
    // plain forward byte copy would read bytes it had just overwritten and give "abababgh".
    sysmem_copyptr(text, text + 2, 4);
    EXPECT_STREQ(text, "ababcdgh");
}

// A handle is the address of its record, and *h reads the data pointer at the record's start. The
// cast reaches the capacity and the lock flag behind it.
rux::t_sysmem_handle *record(t_handle h) { return reinterpret_cast<rux::t_sysmem_handle *>(h); }

TEST(Handle, GrowsByDoublingAndNeverShrinks) {
    t_handle h = sysmem_newhandle(16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(record(h)->capacity, 16u);
    // Doubling from 16 goes 32, 64, 128, and 128 is the first that holds 100.
    EXPECT_EQ(sysmem_resizehandle(h, 100), 0);
    EXPECT_EQ(record(h)->capacity, 128u);
    EXPECT_EQ(sysmem_handlesize(h), 100u);
    // Shrinking changes the size alone; the capacity stays at 128, so growing back needs no new
    // memory.
    EXPECT_EQ(sysmem_resizehandle(h, 10), 0);
    EXPECT_EQ(record(h)->capacity, 128u);
    EXPECT_EQ(sysmem_handlesize(h), 10u);
    sysmem_freehandle(h);
}

TEST(Handle, SmallHandlesHaveAtLeastSixteenBytes) {
    t_handle h = sysmem_newhandleclear(3);
    EXPECT_EQ(sysmem_handlesize(h), 3u);
    EXPECT_EQ(record(h)->capacity, 16u);
    EXPECT_EQ((*h)[0] | (*h)[1] | (*h)[2], 0);
    sysmem_freehandle(h);
}

TEST(Handle, FailedResizeKeepsDataSizeAndCapacity) {
    t_handle h = sysmem_newhandle(0);
    // Four letters and the terminator make the size of 5 checked below, within the least capacity
    // of 16.
    sysmem_handlecatstring(h, "keep");
    char *data = *h;
    EXPECT_EQ(sysmem_resizehandle(h, t_ptr_size(UINT32_MAX)), -1);
    EXPECT_EQ(*h, data);
    EXPECT_EQ(sysmem_handlesize(h), 5u);
    EXPECT_EQ(record(h)->capacity, 16u);
    EXPECT_STREQ(*h, "keep");
    sysmem_freehandle(h);
}

TEST(Handle, LockFlagReportsThePreviousState) {
    t_handle h = sysmem_newhandle(4);
    EXPECT_EQ(sysmem_lockhandle(h, 1), 0);
    // The old state comes back as 0 or 128, not 0 or 1, so it should be tested against zero.
    EXPECT_EQ(sysmem_lockhandle(h, 0), 128);
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0);
    EXPECT_EQ(sysmem_lockhandle(nullptr, 1), 0);
    sysmem_freehandle(h);
}

// Built with an explicit length, so zero bytes inside or at the end are kept and can be compared.
std::string contents(t_handle h) { return std::string(*h, sysmem_handlesize(h)); }

TEST(Handle, AppendAndPrepend) {
    t_handle h = sysmem_newhandle(0);
    char abc[] = "abc", xy[] = "xy";
    EXPECT_EQ(sysmem_ptrandhand(abc, h, 3), 0);
    EXPECT_EQ(sysmem_ptrbeforehand(xy, h, 2), 0);
    EXPECT_EQ(contents(h), "xyabc");
    EXPECT_EQ(record(h)->lockflag, 0);
    // A null pointer, a length of 0 and a null handle are each refused with -1, and the contents
    // stay as they were.
    EXPECT_EQ(sysmem_ptrandhand(nullptr, h, 3), -1);
    EXPECT_EQ(sysmem_ptrandhand(abc, h, 0), -1);
    EXPECT_EQ(sysmem_ptrbeforehand(abc, nullptr, 3), -1);
    EXPECT_EQ(contents(h), "xyabc");
    sysmem_freehandle(h);
}

TEST(Handle, NullTerminateAndCatString) {
    // Terminating adds a zero only when the last byte is not one already, so "ab" with its
    // terminator stays at 3 bytes. Appending a string writes over an old terminator: "ab\0" and
    // "cd" give "abcd\0", 5 bytes.
    struct Case {
        const char *start;  // bytes before, as a string whose terminator is not included
        bool terminated;     // whether the start bytes include a terminator
        const char *cat;     // appended with handlecatstring, or null for nullterminate
        std::string expect;
    } cases[] = {
        {"", false, nullptr, std::string("\0", 1)},
        {"ab", false, nullptr, std::string("ab\0", 3)},
        {"ab", true, nullptr, std::string("ab\0", 3)},
        {"ab", true, "cd", std::string("abcd\0", 5)},
        {"ab", false, "cd", std::string("abcd\0", 5)},
        {"", false, "cd", std::string("cd\0", 3)},
    };
    for (const Case &c : cases) {
        t_handle h = sysmem_newhandle(0);
        std::string start(c.start);
        if (c.terminated) start.push_back('\0');
        // sysmem_ptrandhand refuses a length of 0, so an empty start leaves the new handle
        // untouched.
        if (!start.empty()) sysmem_ptrandhand(start.data(), h, start.size());
        if (c.cat)
            EXPECT_EQ(sysmem_handlecatstring(h, c.cat), 0);
        else
            EXPECT_EQ(sysmem_nullterminatehandle(h), 0);
        EXPECT_EQ(contents(h), c.expect) << c.start << "+" << (c.cat ? c.cat : "(terminate)");
        sysmem_freehandle(h);
    }
}

TEST(Getbytes, ManyThreadsAllocateAndFree) {
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &failed] {
            std::vector<char *> held;
            for (int i = 0; i < 5000; ++i) {
                // Sizes run from 1 to 900, and the t * 101 offset makes the threads ask for
                // different sizes at the same step.
                long size = 1 + ((i * 37 + t * 101) % 900);
                char *p = getbytes(size);
                if (!p) {
                    failed = true;
                    return;
                }
                std::memset(p, t, size);
                held.push_back(p);
                // Frees the oldest block once more than 32 are held, so frees are mixed with
                // allocations and blocks stay in use for a while.
                if (held.size() > 32) {
                    char *q = held.front();
                    held.erase(held.begin());
                    // The block was filled with its thread's number, so a differing byte means
                    // that someone else wrote to memory this thread still held.
                    for (t_ptr_size k = 0; k < sysmem_ptrsize(q); ++k)
                        if (q[k] != static_cast<char>(t)) failed = true;
                    freebytes(q, 0);
                }
            }
            for (char *q : held) freebytes(q, 0);
        });
    }
    // The joins come before the flag is read, so it covers the work of all six threads.
    for (auto &th : threads) th.join();
    EXPECT_FALSE(failed);
}

// Each thread keeps freed small blocks for itself; a thread that ends hands them, and its share
// of the counters, back to the pool.
TEST(Getbytes, AThreadThatEndsHandsItsBlocksAndCountsBack) {
    const long size = 985;  // 1,008 bytes with the header: a class nothing else here uses
    rux::getbytes_poolstats(0, true);
    std::vector<char *> freed, kept;
    std::thread([&] {
        // The first 4 blocks are freed inside the thread, and the other 6 outlive it.
        for (int i = 0; i < 10; ++i) (i < 4 ? freed : kept).push_back(getbytes(size));
        for (char *p : freed) freebytes(p, 0);
    }).join();
    // Read without a reset, so that the second thread's 10 blocks add to these counts: 20 in the
    // end.
    rux::PoolStats stats = rux::getbytes_poolstats(0, false);
    EXPECT_EQ(stats.given, 10 * 1008);
    EXPECT_EQ(stats.taken_back, 4 * 1008);
    // The blocks the ended thread freed are handed out again (with those it had carved ahead and
    // never used), to a thread holding none of that size yet: this one may keep some from an
    // earlier run of this test.
    std::vector<char *> again;
    // Ten requests are more than the 4 freed blocks, so there is room for the blocks carved ahead
    // as well.
    std::thread([&] {
        for (int i = 0; i < 10; ++i) again.push_back(getbytes(size));
    }).join();
    for (char *p : freed) EXPECT_NE(std::find(again.begin(), again.end(), p), again.end());
    for (char *p : kept) {
        std::memset(p, 3, static_cast<size_t>(size));  // still whole after their thread ended
        freebytes(p, 0);
    }
    for (char *p : again) freebytes(p, 0);
    stats = rux::getbytes_poolstats(0, true);
    EXPECT_EQ(stats.given, 20 * 1008);
    // All 20 are back: 4 freed in the first thread, then 6 kept and 10 new ones freed here.
    EXPECT_EQ(stats.taken_back, 20 * 1008);
}

// Blocks made on one thread and freed on another, more than a thread keeps for itself.
TEST(Getbytes, BlocksFreedOnAnotherThreadStayIntact) {
    std::vector<char *> made(3000);
    for (size_t i = 0; i < made.size(); ++i) {
        made[i] = getbytes(24);
        std::memset(made[i], static_cast<int>(i & 0x7f), 24);
    }
    std::thread([&] {
        for (char *p : made) freebytes(p, 0);
    }).join();
    std::vector<char *> fresh(3000);
    for (size_t i = 0; i < fresh.size(); ++i) {
        fresh[i] = getbytes(24);
        ASSERT_NE(fresh[i], nullptr);
        std::memset(fresh[i], 0x55, 24);
    }
    // Sorting puts equal addresses side by side, where adjacent_find can see a block that was
    // handed out twice.
    std::sort(fresh.begin(), fresh.end());
    EXPECT_EQ(std::adjacent_find(fresh.begin(), fresh.end()), fresh.end()) << "a block was handed out twice";
    for (char *p : fresh) freebytes(p, 0);
}

#if defined(RUX_ASAN)
TEST(GetbytesDeathTest, FreedPooledBlocksArePoisoned) {
    char *p = getbytes(64);
    freebytes(p, 0);
    // EXPECT_DEATH runs the write in a child process, so the pool of this process is not touched
    // by it.
    EXPECT_DEATH({ p[20] = 1; }, "use-after-poison");
}
#endif

}  // namespace
