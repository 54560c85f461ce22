// Collectives: reading the directory, refusing damaged files, entries by name, opening entries
// as windows or memory files, reference counts, loading, and libraries written into the
// private folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <string>
#include <vector>

#include "rux.h"
#include "path_test_util.h"
#include "xpcoll_test_util.h"
#include "../../kernel/kernel_test_util.h"
#include "app/loading/loader.h"
#include "common/unique_name.h"
#include "system/files/fileformat.h"
#include "kernel/objects/object_internal.h"
#include "platform/plat_file.h"
#include "system/paths/xpcoll.h"

namespace {

using ruxtest::chunk;
using ruxtest::CollEntry;
using ruxtest::TempTree;

// Builds collective files from chunks, opens them and checks what the path, file and loading calls
// make of them. An opened collective gets a path id of its own, and its entries are then looked up
// and opened through that id like files in a folder. A reference count ties the parts together:
// the test and each open entry hold the collective, and dropping the last reference frees it with
// its entries. Damaged input must leave no collective registered and no file open. Loading writes
// libraries and externals into a private folder and hands patchers to a loader that the tests
// replace with a recorder.
const t_fourcc kColl = FOURCC('v', 'q', '@', 'c');

// The number of descriptors this process has open.
size_t open_descriptors() {
    std::vector<std::string> names;
    // Listing the folder can itself hold a descriptor open and so be counted. Use the result only
    // to compare two counts taken in the same way, where that extra cancels out.
    plat::folder_list("/proc/self/fd", names);
    return names.size();
}
const t_fourcc kText = FOURCC('T', 'E', 'X', 'T');
const t_fourcc kJson = FOURCC('J', 'S', 'O', 'N');

// Matches only the start of a line, for messages whose tail, such as a reason or an error number,
// the test does not want to pin down.
bool contains_prefix(const ruxtest::ConsoleCapture &console, const std::string &prefix) {
    for (const std::string &line : console.lines())
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

std::string read_entry(const char *name, short path) {
    t_sysfile *f = nullptr;
    if (path_opensysfile(name, path, &f, PATH_READ_PERM) != 0 || !f) return "<none>";
    char *bytes = nullptr;
    t_ptr_size size = 0;
    sysfile_geteof(f, &size);
    std::string out = "<unread>";
    if (sysfile_readtoptr(f, &bytes) == 0 && bytes) out.assign(bytes, size);
    if (bytes) sysmem_freeptr(bytes);
    sysfile_close(f);
    return out;
}

// Keeps one reference to each collective opened through open(), so that closing an entry does not
// free it in the middle of a test. TearDown drops these references while the temporary tree still
// exists, then takes back the loader and removes the private folder, both of which would otherwise
// carry over into the next test.
class Collectives : public ::testing::Test {
protected:
    // Writes the bytes as a collective file and opens it, held by the test.
    t_xpcoll *open(const std::string &bytes, const char *name = "app.vqf") {
        tree_.file(name, bytes);
        t_xpcoll *x = xpcoll_open(name, tree_.id(), kColl, 0, 0, 0);
        if (x) {
            xpcoll_reference(x);
            held_.push_back(x);
        }
        return x;
    }
    void TearDown() override {
        for (t_xpcoll *x : held_) xpcoll_dereference(x);
        rux::fileload_setloader(nullptr);
        xpcoll_cleartempfolder();
    }
    TempTree tree_;
    std::vector<t_xpcoll *> held_;
};

TEST_F(Collectives, EntriesAreFoundByNameAndReadThroughWindows) {
    t_xpcoll *x = open(ruxtest::collective({{"Main.ruxpat", "JSON", "{\"patcher\":1}", 1},
                                            {"notes.txt", "TEXT", "hello notes"},
                                            {"lib.vqe", "xdll", "\x7f" "ELF"}}));
    ASSERT_NE(x, nullptr);
    EXPECT_GE(x->path, 10);
    EXPECT_EQ(x->filepath, tree_.id());
    std::vector<t_xpcentry *> entries = rux::xpcoll_entries(x);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2]->type, FOURCC('i', 'L', 'a', 'F'));  // 'xdll' is stored as an external
    // An entry keeps two names: a lower-case one and the spelling stored in the file. Lookups
    // ignore case, so "MAIN.RUXPAT" finds it below.
    EXPECT_STREQ(entries[0]->lname->name, "main.ruxpat");
    EXPECT_STREQ(entries[0]->filename->name, "Main.ruxpat");

    t_fileinfo info{};
    ASSERT_EQ(path_fileinfo("MAIN.RUXPAT", x->path, &info), 0);
    EXPECT_EQ(info.type, kJson);
    EXPECT_EQ(read_entry("main.ruxpat", x->path), "{\"patcher\":1}");
    EXPECT_EQ(read_entry("notes.txt", x->path), "hello notes");

    // A window ends at its entry's end.
    t_sysfile *f = nullptr;
    ASSERT_EQ(path_opensysfile("notes.txt", x->path, &f, PATH_READ_PERM), 0);
    char buffer[64];
    // n goes in as the room in the buffer and comes back as the bytes read. The first read asks
    // for 64, gets the 11 of "hello notes" and still answers 0; only the next one, which finds
    // nothing left, reports the end.
    t_ptr_size n = sizeof(buffer);
    EXPECT_EQ(sysfile_read(f, &n, buffer), 0);
    EXPECT_EQ(n, 11u);
    n = sizeof(buffer);
    EXPECT_EQ(sysfile_read(f, &n, buffer), SYSFILE_ERR_EOF);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(x->refcount, 2);  // the test and the open entry
    sysfile_close(f);
    EXPECT_EQ(x->refcount, 1);
}

TEST_F(Collectives, TheReaderTracesTheDirectoryWhenAsked) {
    rux::xpcoll_setdump(1);
    ::testing::internal::CaptureStderr();
    t_xpcoll *x = open(ruxtest::collective({{"Traced.txt", "TEXT", "abc", 1}}));
    std::string trace = ::testing::internal::GetCapturedStderr();
    // The switch is global, so it goes off before the assertion, which would leave the test on
    // failure with tracing still on.
    rux::xpcoll_setdump(0);
    ASSERT_NE(x, nullptr);
    // The offsets follow from the layout: the header takes 16 bytes, so the data starts at 16, and
    // the 3 bytes of "abc" put the directory at 19.
    for (const char *line : {"reading directory: starts at offset 19", "--- chunk type dire:", "  filename: Traced.txt",
                             "  filetype: TEXT", "  offset: 16", "  size: 3", "  item flags: 1", "-------",
                             "---- end of directory for "})
        EXPECT_NE(trace.find(line), std::string::npos) << line;
    ::testing::internal::CaptureStderr();
    open(ruxtest::collective({}), "quiet.vqf");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(Collectives, HiddenAndNamelessEntriesAreNotFound) {
    // Flag 2 hides the first entry, and the builder writes no name field for an empty name. Both
    // are still listed among the entries; only lookups and opening pass over them.
    t_xpcoll *x = open(ruxtest::collective({{"secret.txt", "TEXT", "s", 2}, {"", "TEXT", "anonymous"}}));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(rux::xpcoll_entries(x).size(), 2u);
    t_fileinfo info{};
    EXPECT_EQ(path_fileinfo("secret.txt", x->path, &info), -1);
    EXPECT_EQ(read_entry("secret.txt", x->path), "<none>");
    EXPECT_EQ(read_entry("", x->path), "<none>");
}

TEST_F(Collectives, FirstCollectiveWithTheNameDecidesLookupsOverAllCollectives) {
    t_xpcoll *a = open(ruxtest::collective({{"shared.txt", "TEXT", "from a"}}), "a.vqf");
    t_xpcoll *b = open(ruxtest::collective({{"shared.txt", "JSON", "from b"}, {"only.txt", "TEXT", "b"}}), "b.vqf");
    ASSERT_TRUE(a && b);
    short path = 0;
    t_fourcc type = 0;
    // path goes in as well as out: 0 asks all collectives in the order they were opened, and a
    // collective's own id asks just that one. It has to be set again before each call because a
    // successful lookup overwrites it.
    EXPECT_EQ(rux::xpcoll_lookup("Shared.txt", &path, &type, nullptr, 0), 0);
    EXPECT_EQ(path, a->path);
    EXPECT_EQ(type, kText);
    // The first collective's entry is not of the type: the lookup fails.
    path = 0;
    // The name is settled before the type is looked at. Collective a has shared.txt as TEXT, so
    // the search ends there and never reaches the JSON entry in b, which the next call finds by
    // asking b directly.
    EXPECT_EQ(rux::xpcoll_lookup("shared.txt", &path, &type, &kJson, 1), -1);
    path = b->path;
    EXPECT_EQ(rux::xpcoll_lookup("shared.txt", &path, &type, &kJson, 1), 0);
    path = 0;
    EXPECT_EQ(rux::xpcoll_lookup("only.txt", &path, &type, nullptr, 0), 0);
    EXPECT_EQ(path, b->path);
}

TEST_F(Collectives, ADirectoryThatIsNotDlstLeavesNoCollective) {
    ruxtest::ConsoleCapture console;
    // The header is sound and points to offset 16, right behind itself. Only the code of the chunk
    // found there is wrong, so this reaches the check of the directory's code and not one of the
    // size checks.
    std::string bytes = chunk("vq@c", ruxtest::be32(0) + ruxtest::be32(16)) + chunk("xlst", "");
    size_t before = rux::xpcoll_list().size();
    EXPECT_EQ(open(bytes, "bad.vqf"), nullptr);
    EXPECT_TRUE(console.contains("bad.vqf: error -1 making directory"));
    EXPECT_EQ(rux::xpcoll_list().size(), before);
}

TEST_F(Collectives, DamagedCollectivesAreRefused) {
    using ruxtest::be32;
    // An intact header of 16 bytes whose directory offset is 16, so whatever a case appends is
    // read as the directory.
    const std::string head = chunk("vq@c", be32(0) + be32(16));
    const std::string entry = ruxtest::text_field("fnam", "x.txt") + ruxtest::code_field("type", "TEXT");
    // Each case breaks a size, an offset or a terminator. A chunk's size counts its own 8 header
    // bytes, so 0 and 4 are impossible. In the overflow case 0xfffffff0 + 0x20 wraps to 0x10 in 32
    // bits, which would pass for an end inside the file if the sum were checked without care. The
    // name "abcd" fills its field and leaves no room for a terminator.
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        // A sub-chunk of size 0 once made the reader loop for ever.
        {"zero-size directory chunk", head + chunk("dlst", std::string("dire") + be32(0))},
        {"zero-size field", head + chunk("dlst", chunk("dire", std::string("fnam") + be32(4)))},
        {"field past its entry", head + chunk("dlst", chunk("dire", std::string("sz32") + be32(64)))},
        {"entry past the directory", head + chunk("dlst", std::string("dire") + be32(4000))},
        {"entry outside the file",
         head + chunk("dlst", chunk("dire", entry + ruxtest::word_field("of32", 10) + ruxtest::word_field("sz32", 9999)))},
        {"offset overflow",
         head + chunk("dlst", chunk("dire", entry + ruxtest::word_field("of32", 0xfffffff0u) +
                                                 ruxtest::word_field("sz32", 0x20)))},
        {"unterminated name", head + chunk("dlst", chunk("dire", chunk("fnam", "abcd")))},
        {"short number", head + chunk("dlst", chunk("dire", chunk("sz32", "ab")))},
        {"directory past the end", chunk("vq@c", be32(0) + be32(5000)) + chunk("dlst", "")},
        {"directory larger than the file", head + std::string("dlst") + be32(100000)},
        {"header too small", chunk("vq@c", "") + chunk("dlst", "")},
        {"header larger than the file", std::string("vq@c") + be32(1000) + be32(0) + be32(16)},
        {"empty file", ""},
    };
    for (const Case &c : cases) {
        ruxtest::ConsoleCapture console;
        size_t before = rux::xpcoll_list().size();
        EXPECT_EQ(open(c.bytes, "damaged.vqf"), nullptr) << c.what;
        // Two messages are expected for each case: the reason for the refusal, then the error of
        // the open call. The reason shows that the damage was noticed and that the open did not
        // fail for something else.
        EXPECT_TRUE(contains_prefix(console, "damaged.vqf: damaged collective: ")) << c.what;
        EXPECT_TRUE(contains_prefix(console, "damaged.vqf: error ")) << c.what;
        EXPECT_EQ(rux::xpcoll_list().size(), before) << c.what;
    }
}

TEST_F(Collectives, OpeningWrongTypesAndMissingFilesFails) {
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(xpcoll_open("nothere.vqf", tree_.id(), kColl, 0, 0, 0), nullptr);
    EXPECT_TRUE(console.contains("nothere.vqf: error opening file"));
    tree_.file("a.vqf", ruxtest::collective({}));
    // The file is a valid, empty collective, but it is asked for as TEXT. A wrong type ends with
    // the same message as an absent file.
    EXPECT_EQ(xpcoll_open("a.vqf", tree_.id(), kText, 0, 0, 0), nullptr);
    EXPECT_TRUE(console.contains("a.vqf: error opening file"));
}

TEST_F(Collectives, ClosingTheLastEntryOfAnUnheldCollectiveFreesIt) {
    tree_.file("free.vqf", ruxtest::collective({{"one.txt", "TEXT", "1"}}));
    // Opened directly and not through open(), so the test holds no reference and the entry opened
    // below has the only one.
    t_xpcoll *x = xpcoll_open("free.vqf", tree_.id(), kColl, 0, 0, 0);
    ASSERT_NE(x, nullptr);
    // The id is copied now because x is gone once the entry is closed; after that only the id may
    // be used.
    short path = x->path;
    t_sysfile *f = nullptr;
    ASSERT_EQ(path_opensysfile("one.txt", path, &f, PATH_READ_PERM), 0);
    EXPECT_EQ(rux::xpcoll_frompath(path), x);
    sysfile_close(f);
    EXPECT_EQ(rux::xpcoll_frompath(path), nullptr);
    // Its path id is not given to the next collective.
    t_xpcoll *y = open(ruxtest::collective({}), "next.vqf");
    ASSERT_NE(y, nullptr);
    EXPECT_GT(y->path, path);
}

struct LoadRecord {
    std::vector<std::string> loads;
};
// Points to a record on the running test's stack, or is null when loads are not recorded. A test
// sets it back to null before its record goes away.
LoadRecord *g_record = nullptr;

// Replaces the file loader and writes down each call as name, type and argument count, for example
// "Marked.ruxpat JSON 10". With ten arguments, of which the fourth is a symbol, that symbol is
// added too, which shows the "#3" made from the first load number. It answers null, so no patcher
// is ever made.
void *record_load(const char *name, short path, t_fourcc type, long argc, t_atom *argv) {
    char text[5];
    rux::fourcc_totext(type, text);
    std::string line = std::string(name) + " " + text + " " + std::to_string(argc);
    if (argc == 10 && argv[3].a_type == A_SYM) line += std::string(" ") + argv[3].a_w.w_sym->name;
    if (g_record) g_record->loads.push_back(line);
    (void)path;
    return nullptr;
}

int g_clientcalls = 0;
// Adds 1 for a call without a patcher and 100 for one with, so a total of 2 can only mean two
// calls, both without.
void client(t_object *, t_xpcoll *, t_object *patcher) { g_clientcalls += patcher == nullptr ? 1 : 100; }

TEST_F(Collectives, LoadWritesLibrariesThenLoadsStartupAndMarkedPatchers) {
    LoadRecord record;
    g_record = &record;
    rux::fileload_setloader(record_load);
    // The order in the file is not the order of loading: init*setup.txt comes second here but is
    // loaded first, ahead of Marked.ruxpat with its flag 1. plain.txt has neither that kind of
    // name nor the flag and is left out. marked.vqe has the flag but is an external, so it does
    // not reach the loader either.
    t_xpcoll *x = open(ruxtest::collective({{"Marked.ruxpat", "JSON", "{}", 1},
                                            {"init*setup.txt", "TEXT", "x"},
                                            {"plain.txt", "TEXT", "x"},
                                            {"libdata.so", "aPcs", "not a library"},
                                            {"marked.vqe", "iLaF", "x", 1}}));
    ASSERT_NE(x, nullptr);
    {
        ruxtest::ConsoleCapture console;
        // A library that cannot be loaded is reported on the console but does not stop the load,
        // which still answers 0 and goes on to the patchers.
        EXPECT_EQ(xpcoll_load(x, 3, 4), 0);
        // The library is written into the private folder and loaded from there.
        EXPECT_TRUE(contains_prefix(console, "app.vqf: can't load library libdata.so: "));
    }
    g_record = nullptr;
    EXPECT_EQ(record.loads, (std::vector<std::string>{"init*setup.txt TEXT 10 #3", "Marked.ruxpat JSON 10 #3"}));
    EXPECT_EQ(x->load1, 3);
    EXPECT_EQ(x->load2, 4);
    EXPECT_EQ(x->loading, 0);
    EXPECT_EQ(x->refcount, 1);  // only the test's

    std::string folder = rux::xpcoll_tempfolder();
    ASSERT_FALSE(folder.empty());
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits; what remains must give access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ruxtest::read_all(folder + "/libdata.so"), "not a library");

    xpcoll_setclientcallback(x, reinterpret_cast<t_object *>(x), client);
    g_clientcalls = 0;
    // The same collective may be loaded again. The callback runs once for each of the two entries
    // given to the loader; g_record is null by now, so nothing is recorded.
    xpcoll_load(x, 0, 0);
    EXPECT_EQ(g_clientcalls, 2);

    xpcoll_cleartempfolder();
    EXPECT_NE(::stat(folder.c_str(), &st), 0);
}

TEST_F(Collectives, NamesThatWouldLeaveThePrivateFolderAreRefused) {
    t_xpcoll *x = open(ruxtest::collective({{"../escape.so", "aPcs", "bad"},
                                            {"sub/inner.so", "aPcs", "bad"},
                                            {"..", "aPcs", "bad"},
                                            {"../ext.vqe", "iLaF", "bad"}}));
    ASSERT_NE(x, nullptr);
    ruxtest::ConsoleCapture console;
    xpcoll_load(x, 0, 0);
    EXPECT_TRUE(console.contains("app.vqf: refusing to write library ../escape.so: not a plain file name"));
    EXPECT_TRUE(console.contains("app.vqf: refusing to write library sub/inner.so: not a plain file name"));
    EXPECT_TRUE(console.contains("app.vqf: refusing to write library ..: not a plain file name"));
    std::string folder = rux::xpcoll_tempfolder();
    // This is where the first entry would have landed had its name been joined to the folder
    // unchecked. read_all gives an empty string for a file that is not there.
    EXPECT_EQ(ruxtest::read_all(folder + "/../escape.so"), "");
    // Externals are written out by a call of their own, so the rule on names is checked here
    // separately.
    EXPECT_EQ(rux::xpcoll_loadexternal(x->path, "../ext.vqe", gensym("ext")), -1);
    EXPECT_TRUE(console.contains("app.vqf: refusing to write external ../ext.vqe: not a plain file name"));
}

TEST_F(Collectives, ExternalsAreWrittenToThePrivateFolderAndLoadedByFullName) {
    // A small shared library without a "main" serves: the loader opens it and reports that.
    std::string library = ruxtest::read_all("/usr/lib/x86_64-linux-gnu/libdl.so.2");
    if (library.empty()) GTEST_SKIP() << "no small system library to stand in for an external";
    // The loader remembers a failed file name until the next idle tick: a name of this run's own.
    const std::string plugin = ruxtest::unique_name("plugin") + ".vqe", stored = "P" + plugin.substr(1);
    t_xpcoll *x = open(ruxtest::collective({{stored, "iLaF", library}, {"data.txt", "TEXT", "x"}}));
    ASSERT_NE(x, nullptr);
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(loader_loadexternal(plugin.c_str(), x->path, gensym("plugin")), -1);
    EXPECT_TRUE(console.contains("invalid external plugin, undefined main"));
    EXPECT_EQ(ruxtest::read_all(rux::xpcoll_tempfolder() + "/" + plugin), library);
    // Only externals, and never with a folder path.
    EXPECT_EQ(rux::xpcoll_loadexternal(x->path, "data.txt", gensym("data")), -1);
    EXPECT_EQ(rux::xpcoll_loadexternal(-1, plugin.c_str(), gensym("plugin")), -1);
}

TEST_F(Collectives, MemoryCollectivesAndSingleFiles) {
    std::string bytes = ruxtest::collective({{"a.txt", "TEXT", "memory a"}});
    t_sysfile *file = nullptr;
    ASSERT_EQ(sysfile_openptrsize(bytes.data(), bytes.size(), 0, &file), 0);
    t_xpcoll *x = xpcoll_opensysfile("mem.vqf", kColl, file, 0, 0, 0);
    ASSERT_NE(x, nullptr);
    // Opened without the fixture's open(), so the reference and the entry in held_ are made by
    // hand; TearDown drops one reference for each collective in held_.
    xpcoll_reference(x);
    held_.push_back(x);
    EXPECT_EQ(x->filepath, XPCOLL_MEMORY_PATH);
    EXPECT_EQ(read_entry("a.txt", x->path), "memory a");

    // A plain file is a collective of one entry, loaded as a patcher.
    LoadRecord record;
    g_record = &record;
    rux::fileload_setloader(record_load);
    std::string text = "some text";
    t_sysfile *tf = nullptr;
    ASSERT_EQ(sysfile_openptrsize(text.data(), text.size(), 0, &tf), 0);
    size_t before = rux::xpcoll_list().size();
    // Null is the expected answer here and does not mean failure: the collective is loaded and
    // freed within the call. The record and the unchanged list below tell this apart from a
    // refusal.
    EXPECT_EQ(xpcoll_opensysfile("Solo.txt", kText, tf, 1, 0, 0), nullptr);  // nobody holds it after the load
    g_record = nullptr;
    EXPECT_EQ(record.loads, (std::vector<std::string>{"Solo.txt TEXT 10 #3"}));
    EXPECT_EQ(rux::xpcoll_list().size(), before);
}

TEST_F(Collectives, FreeingACollectiveFreesItsEntries) {
    std::string bytes = ruxtest::collective({{"a.txt", "TEXT", "one"}, {"b.txt", "TEXT", "two"}});
    t_sysfile *file = nullptr;
    ASSERT_EQ(sysfile_openptrsize(bytes.data(), bytes.size(), 0, &file), 0);
    t_xpcoll *x = xpcoll_opensysfile("mem.vqf", kColl, file, 0, 0, 0);
    ASSERT_NE(x, nullptr);
    xpcoll_reference(x);
    // The list of entries is copied while the collective lives. After the release the old pointers
    // are only asked whether they are alive and never followed. The collective stays out of held_,
    // or TearDown would release it a second time.
    std::vector<t_xpcentry *> entries = rux::xpcoll_entries(x);
    ASSERT_EQ(entries.size(), 2u);
    xpcoll_dereference(x);
    EXPECT_FALSE(rux::object_isalive(x));
    for (t_xpcentry *e : entries) EXPECT_FALSE(rux::object_isalive(e));
}

TEST_F(Collectives, ARefusedCollectiveClosesItsFile) {
    // The collective owns the file even when it is refused: a caller cannot tell the failures
    // apart, so the file must not stay open whichever it was.
    const std::string damaged[] = {std::string(), std::string("vq@c\0\0\0\x08", 8),
                                   ruxtest::collective({{"a.txt", "TEXT", "data"}}).substr(0, 30)};
    const char *names[] = {"bad.vqf", nullptr};
    for (const std::string &bytes : damaged)
        for (const char *name : names) {
            tree_.file("bad.vqf", bytes);
            t_sysfile *file = nullptr;
            ASSERT_EQ(path_opensysfile("bad.vqf", tree_.id(), &file, PATH_READ_PERM), 0);
            // Counted after the file is opened, so a refusal that closes it must bring the number
            // down by exactly one.
            const size_t before = open_descriptors();
            EXPECT_EQ(xpcoll_opensysfile(name, kColl, file, 0, 0, 0), nullptr) << bytes.size();
            EXPECT_EQ(open_descriptors(), before - 1) << bytes.size() << (name ? " named" : " without a name");
        }
}

// A decryptor class: its "decrypt" gives back the entry's bytes upper-cased, in a new handle.
void *zqdecrypt_new() { return object_alloc(static_cast<t_class *>(gensym("zqdecrypt")->thing)); }
void *zqdecrypt_decrypt(t_object *, t_sysfile *f) {
    t_handle h = nullptr;
    if (sysfile_readtohandle(f, &h) != 0 || !h) return nullptr;
    for (t_ptr_size i = 0; i < sysmem_handlesize(h); ++i) (*h)[i] = static_cast<char>(std::toupper((*h)[i]));
    return h;
}

TEST_F(Collectives, EntriesNamingADecryptorAreReadThroughIt) {
    // Classes stay registered for the life of the process, so this is done once even if the test
    // is repeated. The symbol's thing serves both as the mark for that and as the class from which
    // zqdecrypt_new allocates.
    if (!gensym("zqdecrypt")->thing) {
        t_class *c = class_new("zqdecrypt", reinterpret_cast<t_method>(zqdecrypt_new), nullptr, sizeof(t_object),
                               nullptr, 0);
        // A_CANT marks a method that takes its C arguments as they are, here a file, and cannot be
        // called by a message with atoms.
        class_addmethod(c, reinterpret_cast<t_method>(zqdecrypt_decrypt), "decrypt", A_CANT, 0);
        class_register(gensym("nobox"), c);
        gensym("zqdecrypt")->thing = c;
    }
    t_xpcoll *x = open(ruxtest::collective({{"hidden.txt", "TEXT", "secret", 0, ruxtest::text_field("dcpt", "zqdecrypt")},
                                            {"lost.txt", "TEXT", "x", 0, ruxtest::text_field("dcpt", "zqnosuch")}}));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(read_entry("hidden.txt", x->path), "SECRET");
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(read_entry("lost.txt", x->path), "<none>");
    EXPECT_TRUE(console.contains("Unable to open entry lost.txt"));
    // Neither the entry that was read and closed nor the one that failed to open may leave a
    // reference behind.
    EXPECT_EQ(x->refcount, 1);
}

// An external of the collective that must be decrypted by itself can never be made: reading an
// entry that names it ends with the entry unread, not in endless recursion.
TEST_F(Collectives, ADecryptorThatNeedsItselfIsNotMade) {
    // The loader remembers a failed name until the next idle tick: a name of this run's own.
    const std::string name = ruxtest::unique_name("zqring");
    // The ring: locked.txt needs the decryptor, the decryptor is the external in this entry, and
    // reading this entry needs the same decryptor again. Both entries must be reported as not
    // opened, and the count must return to the test's single reference.
    t_xpcoll *x = open(ruxtest::collective({{name + ".vqe", "iLaF", "x", 0, ruxtest::text_field("dcpt", name)},
                                            {"locked.txt", "TEXT", "x", 0, ruxtest::text_field("dcpt", name)}}));
    ASSERT_NE(x, nullptr);
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(read_entry("locked.txt", x->path), "<none>");
    EXPECT_TRUE(console.contains("Unable to open entry " + name + ".vqe"));
    EXPECT_TRUE(console.contains("Unable to open entry locked.txt"));
    EXPECT_EQ(x->refcount, 1);
}

}  // namespace
