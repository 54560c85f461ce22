// Readers of named files: a named pipe, a device, a folder or a file larger than any real one
// of its kind is refused at once with a word naming it, by every reader; a long read stops when
// the program is asked to quit.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_binbuf.h"
#include "rux_dictionary.h"
#include "common/open_pipe.h"
#include "kernel/kernel_test_util.h"
#include "platform/threads/plat_signalpipe.h"
#include "system/files/fileread.h"
#include "tests/system/paths/path_test_util.h"

namespace {

using ruxtest::TempTree;

// Each reader of a named document, given (name, folder): true when it read something.
struct Reader {
    const char *what;
    std::function<bool(const char *, short)> read;
};

const std::vector<Reader> &readers() {
    static const std::vector<Reader> list = {
        {"dictionary_read", [](const char *name, short path) {
             t_dictionary *d = nullptr;
             const bool ok = dictionary_read(name, path, &d) == 0 && d;
             if (d) object_free(d);
             return ok;
         }},
        {"binbuf_read", [](const char *name, short path) {
             t_binbuf *b = binbuf_new();
             const bool ok = binbuf_read(b, name, path, 0) == 0;
             freeobject(reinterpret_cast<t_object *>(b));
             return ok;
         }},
        {"readtohandle", [](const char *name, short path) {
             t_handle h = nullptr;
             long size = 0;
             const bool ok = readtohandle(name, path, &h, &size) == 0;
             if (h) sysmem_freehandle(h);
             return ok;
         }},
        {"path_openkindsysfile", [](const char *name, short path) {
             t_sysfile *f = nullptr;
             const bool ok = path_openkindsysfile(name, path, &f, PATH_KIND_DOCUMENT) == 0 && f;
             if (f) sysfile_close(f);
             return ok;
         }},
    };
    return list;
}

// A named pipe and a device are refused before they are read: neither waits for a writer nor
// reads without end.
TEST(FileRead, NoReaderOpensAPipeADeviceOrAFolder) {
    TempTree tree;
    const ruxtest::OpenPipe pipe(tree.at("pipe.json"));
    ASSERT_TRUE(pipe.made());
    const std::string &fifo = pipe.name();
    tree.folder("folder.json");
    struct Case {
        std::string name;
        short path;
        std::string told;
    } cases[] = {
        {"pipe.json", tree.id(), fifo + ": can't open: it is not a regular file"},
        {"zero", rux::pathtable_idfor("/dev"), "/dev/zero: can't open: it is not a regular file"},
        {"folder.json", tree.id(), tree.at("folder.json") + ": can't open: it is a folder"},
    };
    for (const Reader &r : readers())
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(r.what) + " " + c.name);
            ruxtest::ConsoleCapture console;
            EXPECT_FALSE(r.read(c.name.c_str(), c.path));
            EXPECT_TRUE(console.has_line_starting(c.told));
        }
    // The path system's own opener refuses them too, silently, for reading.
    for (const Case &c : cases) {
        t_sysfile *f = nullptr;
        EXPECT_NE(path_opensysfile(c.name.c_str(), c.path, &f, PATH_READ_PERM), 0) << c.name;
        EXPECT_EQ(f, nullptr);
        if (f) sysfile_close(f);
    }
}

// A file larger than any document (a sparse one: it takes no room) is refused with its size,
// before anything is read or allocated; one within the bound is read.
TEST(FileRead, ADocumentLargerThanAnyRealOneIsRefusedWithItsSize) {
    TempTree tree;
    const std::string big = tree.file("big.json");
    const uint64_t size = rux::kDocumentFile.limit + 1;
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(size)), 0);
    tree.file("small.json", "{\"a\":1}");
    const std::string told = big + ": can't open: it is " + std::to_string(size) + " bytes";
    for (const Reader &r : readers()) {
        SCOPED_TRACE(r.what);
        ruxtest::ConsoleCapture console;
        EXPECT_FALSE(r.read("big.json", tree.id()));
        EXPECT_TRUE(console.has_line_starting(told)) << (console.lines().empty() ? "" : console.lines().front());
        EXPECT_TRUE(r.read("small.json", tree.id()));
    }
}

// The kinds differ in their bound; a file of exactly the bound is read.
TEST(FileRead, EachKindHasItsOwnBound) {
    TempTree tree;
    const std::string name = tree.file("picture.svg");
    ASSERT_EQ(::truncate(name.c_str(), static_cast<off_t>(rux::kVectorPictureFile.limit)), 0);
    int err = 0;
    int fd = rux::file_openforreading(name, rux::kVectorPictureFile, err);
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    ASSERT_EQ(::truncate(name.c_str(), static_cast<off_t>(rux::kVectorPictureFile.limit) + 1), 0);
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(rux::file_openforreading(name, rux::kVectorPictureFile, err), -1);
    EXPECT_TRUE(console.has_line_starting(name + ": can't open: it is"));
    EXPECT_GE(fd = rux::file_openforreading(name, rux::kDocumentFile, err), 0);
    if (fd >= 0) ::close(fd);
    EXPECT_GE(fd = rux::file_openforreading(name, rux::kMediaFile, err), 0);
    if (fd >= 0) ::close(fd);
    // A missing file is no refusal: its reader tells in its own words.
    console.clear();
    EXPECT_EQ(rux::file_openforreading(tree.at("missing"), rux::kDocumentFile, err), -1);
    EXPECT_EQ(err, ENOENT);
    EXPECT_TRUE(console.lines().empty());
    EXPECT_TRUE(rux::file_mayread(tree.at("missing"), rux::kDocumentFile));
}

// A quit request (a signal) stops a long read between two of its pieces; once the request has
// been handed on, the same read goes through. The signal handler is the process's for good.
TEST(FileReadQuitIsolated, ALongReadStopsWhenTheProgramIsAskedToQuit) {
    TempTree tree;
    const std::string name = tree.file("long.txt", std::string(size_t(40) << 20, 'x'));
    const int pipe = plat::signalpipe_install();
    ASSERT_GE(pipe, 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(plat::signalpipe_pending());
    t_handle h = nullptr;
    long size = 0;
    ruxtest::ConsoleCapture console;
    EXPECT_NE(readtohandle("long.txt", tree.id(), &h, &size), 0);
    if (h) sysmem_freehandle(h);
    h = nullptr;
    while (plat::signalpipe_next(pipe) != 0) {
    }
    EXPECT_EQ(readtohandle("long.txt", tree.id(), &h, &size), 0);
    EXPECT_EQ(size, long(40) << 20);
    if (h) sysmem_freehandle(h);
}

}  // namespace
