// The start-up helper maps the allocator's fresh pieces while another thread writes to them:
// every byte written stays as written, pieces nobody wrote to yet are mapped by the helper, and
// the helper ends when asked (or by itself) and does not start twice. The zeroed data of the
// program is mapped before main, and the C library's heap is mapped as it grows.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/plat_heapfollow.h"
#include "platform/plat_largepages.h"
#include "platform/plat_pretouch.h"

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kPiece = 64 * kPage;

// Whether every page of [p, p + size) is mapped in, with the page states read into `pages`.
bool resident(const unsigned char *p, size_t size, std::vector<unsigned char> &pages) {
    pages.assign(size / kPage, 0);
    if (mincore(const_cast<unsigned char *>(p), size, pages.data()) != 0) return false;
    for (unsigned char page : pages)
        if (!(page & 1)) return false;
    return true;
}

bool resident(const unsigned char *p, size_t size) {
    std::vector<unsigned char> pages;
    return resident(p, size, pages);
}

// Waits until the helper has touched at least `pages` pages, for up to the helper's own second.
bool helper_reached(size_t pages) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (plat::pretouch_counts().piece_pages < pages) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Zero-filled data that nothing reads or writes before the test below: only the mapping at
// start can have put its pages in.
alignas(4096) unsigned char g_never_touched[64 * kPage];

TEST(Pretouch, TheZeroedDataIsMappedBeforeMain) {
    EXPECT_TRUE(resident(g_never_touched, sizeof g_never_touched));
    g_never_touched[0] = 1;  // written like any other data afterwards
    EXPECT_EQ(g_never_touched[0], 1);
    EXPECT_EQ(g_never_touched[sizeof g_never_touched - 1], 0);
}

TEST(PretouchIsolated, PiecesWrittenMeanwhileKeepEveryByteAndUnwrittenOnesAreMapped) {
    plat::pretouch_start();
    // Pieces written byte by byte as they are carved, as the allocator's users write them, while
    // the helper touches the same pages.
    std::vector<unsigned char *> written;
    for (int i = 0; i < 6; ++i) {
        auto *p = static_cast<unsigned char *>(plat::largepage_piece(kPiece, kPage));
        ASSERT_NE(p, nullptr);
        for (size_t b = 0; b < kPiece; ++b) p[b] = static_cast<unsigned char>(b * 7 + i);
        written.push_back(p);
    }
    // A piece nobody writes to: only the helper can map it.
    auto *untouched = static_cast<unsigned char *>(plat::largepage_piece(kPiece, kPage));
    ASSERT_NE(untouched, nullptr);
    ASSERT_TRUE(helper_reached(kPiece / kPage)) << "the helper follows the carved pieces";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!resident(untouched, kPiece) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(resident(untouched, kPiece)) << "the helper mapped a piece nobody wrote to";
    for (size_t b = 0; b < kPiece; ++b) ASSERT_EQ(untouched[b], 0) << "a mapped piece reads as zeros, at " << b;
    plat::pretouch_stop();
    for (int i = 0; i < 6; ++i)
        for (size_t b = 0; b < kPiece; ++b)
            ASSERT_EQ(written[i][b], static_cast<unsigned char>(b * 7 + i)) << "piece " << i << " byte " << b;
#if defined(MADV_POPULATE_READ)
    EXPECT_GT(plat::pretouch_counts().code_calls, 0u) << "the library's code was mapped";
#endif
}

TEST(PretouchIsolated, StopsWhenAskedAndStartsOncePerProcess) {
    plat::pretouch_start();
    plat::pretouch_stop();
    plat::pretouch_stop();  // a second stop does nothing
    const plat::PretouchCounts before = plat::pretouch_counts();
    plat::pretouch_start();  // once per process: no second helper
    ASSERT_NE(plat::largepage_piece(kPiece, kPage), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(plat::pretouch_counts().piece_pages, before.piece_pages) << "no helper runs after the stop";
    plat::pretouch_stop();
}

// Grows the heap's break by `pages` pages as the C library would, follows it, and answers
// whether the new whole pages were mapped before anything touched them.
struct Step {
    bool followed = false;
    bool mapped = false;
};

Step grow_and_follow(size_t pages, std::vector<unsigned char> &state) {
    Step step;
    void *old = sbrk(static_cast<intptr_t>(pages * kPage));
    if (old == reinterpret_cast<void *>(-1)) return step;
    step.followed = plat::heap_follow();
    const uintptr_t from = (reinterpret_cast<uintptr_t>(old) + kPage - 1) & ~uintptr_t{kPage - 1};
    step.mapped = resident(reinterpret_cast<const unsigned char *>(from), (pages - 1) * kPage, state);
    return step;
}

TEST(PretouchIsolated, TheHeapsNewPagesAreMappedAsItGrowsAndNotAfterItShrinks) {
    plat::pretouch_stop();  // the helper follows the heap too
    std::vector<unsigned char> state;
    state.reserve(64);
    plat::heap_follow();  // up to date with the heap as it stands
    // Nothing below allocates between growing the break and giving the pages back.
    const Step first = grow_and_follow(16, state);
    const bool unchanged = plat::heap_follow();
    sbrk(-static_cast<intptr_t>(16 * kPage));
    const bool shrunk = plat::heap_follow();
    const Step again = grow_and_follow(16, state);
    sbrk(-static_cast<intptr_t>(16 * kPage));
    plat::heap_follow();

    EXPECT_TRUE(first.followed);
    EXPECT_TRUE(first.mapped);
    EXPECT_FALSE(unchanged);
    EXPECT_FALSE(shrunk);
    EXPECT_TRUE(again.followed);
    EXPECT_TRUE(again.mapped);
}

}  // namespace
