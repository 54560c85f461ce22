// Library memory with the memory-debug bookkeeping, handles, copies and the file wrappers.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pxm_test_util.h"

#include "pxm_file.h"
#include "pxm_memory.h"
#include "matrix/core/pxm_settings.h"
#include "platform/plat_file.h"
#include "rux_path.h"
#include "rux_sysfile.h"

namespace {

using pxmtest::posts_of;

// Runs with "memdebug" at a level, and back to 0 afterwards.
class MemDebug : public pxmtest::Library {
protected:
    // The setting outlives the fixture object, so a level left behind would reach later tests.
    // TearDown also runs when a failed ASSERT ends a test early.
    void level(int32_t n) { pxm::settings().memdebug.store(n); }
    void TearDown() override { level(0); }
    // Builds the exact text a post must have. The pointer is printed as bare hex, so a null block
    // reads "ptr=0".
    static std::string line(const char *who, void *block, long size, long pool, const char *what) {
        char text[256];
        std::snprintf(text, sizeof text, "%s ptr=%" PRIxPTR " size=%ld pool=%ld (%s)", who,
                      reinterpret_cast<uintptr_t>(block), size, pool, what);
        return text;
    }
};

TEST_F(MemDebug, FreesAreCheckedAgainstTheirAllocation) {
    level(1);
    void *a = pxm_getbytes(100);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(posts_of([&] { pxm_freebytes(a, 100); }).empty());

    void *b = pxm_getbytes(100);
    // The post carries the size given to the free, 99, not the 100 that was recorded.
    EXPECT_EQ(posts_of([&] { pxm_freebytes(b, 99); }),
              std::vector<std::string>{line("pxm_memory_unregister", b, 99, 0, "MISMATCHED SIZE")});

    void *c = pxm_newptr(40);
    // The sizes agree at 40, so only the pool differs. The post shows pool 0, the one the freeing
    // call works with.
    EXPECT_EQ(posts_of([&] { pxm_freebytes(c, 40); }),
              std::vector<std::string>{line("pxm_memory_unregister", c, 40, 0, "MISMATCHED POOL")});

    void *d = pxm_newptr(40);
    EXPECT_TRUE(posts_of([&] { pxm_disposeptr(d); }).empty());
}

TEST_F(MemDebug, BlocksFromBeforeTheModeAreUnknownToIt) {
    // Allocated while the level is still 0, so no record of it exists when the free is checked.
    void *a = pxm_getbytes(16);
    level(1);
    EXPECT_EQ(posts_of([&] { pxm_freebytes(a, 16); }),
              std::vector<std::string>{line("pxm_memory_unregister", a, 16, 0, "NO REGISTERED ENTRY")});
    EXPECT_EQ(posts_of([] { pxm_memory_unregister(8, nullptr, 1); }),
              std::vector<std::string>{line("pxm_memory_unregister", nullptr, 8, 1, "NULL")});
}

TEST_F(MemDebug, RedundantRegistrationsAreReportedFromLevelTwo) {
    // The bookkeeping functions are called directly, so the address need not come from an
    // allocator.
    char block[8];
    for (int32_t n : {1, 2}) {
        level(n);
        const auto lines = posts_of([&] {
            pxm_memory_register(8, block, 0);
            pxm_memory_register(8, block, 0);
        });
        if (n == 1) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0], line("pxm_memory_register", block, 8, 0, "REDUNDANT MEMORY"));
            EXPECT_EQ(lines[1], "could be memory leak of harmless mismatch of pxm_getbytes(), with rux freebytes()");
        }
        // A silent unregister proves that a record existed. It also empties the bookkeeping for
        // the next pass, where a leftover record would make the first registration redundant too.
        EXPECT_TRUE(posts_of([&] { pxm_memory_unregister(8, block, 0); }).empty()) << "one record was kept";
    }
}

TEST_F(MemDebug, AtLevelZeroNothingIsRecordedOrPosted) {
    const auto lines = posts_of([] {
        void *a = pxm_getbytes(10);
        // The wrong size here, and the crossed allocation and free calls below, are mismatches on
        // purpose, so silence can only come from the level.
        pxm_freebytes(a, 3);
        void *b = pxm_newptr(10);
        pxm_freebytes(b, 10);
        pxm_disposeptr(pxm_getbytes(4));
    });
    EXPECT_TRUE(lines.empty());
}

TEST(Memory, HandlesCopiesAndFreeMemory) {
    t_handle h = pxm_handle_new(10);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(pxm_handle_size_get(h), 10);
    EXPECT_EQ(pxm_handle_size_set(h, 64), 0);
    EXPECT_EQ(pxm_handle_size_get(h), 64);
    pxm_handle_lock(h, 1);
    // Unlocked again before the handle is freed.
    pxm_handle_lock(h, 0);
    pxm_handle_free(h);

    char text[] = "abcdefgh";
    pxm_copy_bytes(text + 2, text, 4);  // overlapping
    // Bytes 0..3, "abcd", land on 2..5. A plain forward byte copy would reread what it had just
    // written and give "abababgh".
    EXPECT_STREQ(text, "ababcdgh");
    pxm_copy_bytes(text, nullptr, 4);
    EXPECT_STREQ(text, "ababcdgh");

    const long free = pxm_freemem();
    EXPECT_GT(free, 0);
    // The result fits 32 signed bits even where long is wider.
    EXPECT_LE(free, INT32_MAX);
}

TEST(Files, TheWrappersReadWriteAndPosition) {
    const std::string folder = plat::private_temp_folder("pxm-files");
    ASSERT_FALSE(folder.empty());
    short path = 0;
    char leaf[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname(folder.c_str(), &path, leaf), 0);
    const std::string full = folder + "/data.bin";
    // Creates an empty file first, so that the lookup and the open below have something to find.
    std::FILE *seed = std::fopen(full.c_str(), "wb");
    std::fclose(seed);
    short filepath = 0;
    ASSERT_EQ(path_frompathname(full.c_str(), &filepath, leaf), 0);
    t_sysfile *f = nullptr;
    ASSERT_EQ(path_opensysfile(leaf, filepath, &f, PATH_RW_PERM), 0);
    // The count goes both ways: bytes wanted on entry, bytes moved on return.
    long n = 5;
    EXPECT_EQ(pxm_file_fswrite(f, &n, "hello"), 0);
    EXPECT_EQ(n, 5);
    long pos = -1;
    EXPECT_EQ(pxm_file_getfpos(f, &pos), 0);
    EXPECT_EQ(pos, 5);
    // Offset 1 skips the "h", so three bytes read "ell". The zeroed buffer supplies the
    // terminator.
    EXPECT_EQ(pxm_file_setfpos(f, SYSFILE_POS_START, 1), 0);
    char back[8] = {};
    n = 3;
    EXPECT_EQ(pxm_file_fsread(f, &n, back), 0);
    EXPECT_EQ(n, 3);
    EXPECT_STREQ(back, "ell");
    EXPECT_EQ(pxm_file_seteof(f, 2), 0);
    long eof = -1;
    EXPECT_EQ(pxm_file_geteof(f, &eof), 0);
    EXPECT_EQ(eof, 2);
    EXPECT_NE(pxm_file_fsread(f, nullptr, back), 0);
    // Closed before the folder is removed, since Windows can refuse to delete a file that is still
    // open.
    EXPECT_EQ(pxm_file_fsclose(f), 0);
    plat::folder_remove_all(folder);
}

}  // namespace
