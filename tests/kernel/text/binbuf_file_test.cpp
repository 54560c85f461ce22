// Binbuf files: the text form on disk, the binary form byte for byte, the readers' refusals
// and errors, and saves that never destroy the old file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "rux.h"
#include "kernel/text/binbuf.h"
#include "kernel/text/binbuf_test_util.h"
#include "kernel/kernel_test_util.h"
#include "platform/plat_file.h"
#include "system/paths/path_test_util.h"

namespace {

using namespace binbuftest;

using ruxtest::read_all;
using ruxtest::TempTree;

// Writes binbufs to files in a temporary folder and checks both the exact bytes on disk and what
// comes back when they are read. Expected binary files are put together from this helper and the
// four-byte header, and contents are compared as text. Damaged files go the other way: they are
// written by hand, and the result, the atoms kept and the console line are checked. The last tests
// evaluate binary data instead of just reading it, with a probe bound to a symbol noting what it
// hears in g_heard, which has to be emptied between uses.
std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int c : list) out += static_cast<char>(c);
    return out;
}

// Stands at the start of the binary files written below. The first byte decides how a file is
// taken: 2, 3 and 5 are read here, while 7 and 9 are refused.
const std::string kHeader = bytes({2, 0, 0, 0});

// Each test gets a folder of its own, so a listing shows exactly what that test left there. dir is
// the folder's id, which the calls take beside a bare file name.
class BinbufFile : public ::testing::Test {
protected:
    void SetUp() override {
        b = binbuf_new();
        dir = tree.id();
    }
    void TearDown() override { freeobject(b); }
    // The names in the folder, sorted.
    std::vector<std::string> listing() {
        std::vector<std::string> names;
        plat::folder_list(tree.root(), names);
        // A folder gives its names in no promised order, so they are sorted before being compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    TempTree tree;
    short dir = 0;
    t_binbuf *b = nullptr;
    ruxtest::ConsoleCapture console;
};

TEST_F(BinbufFile, TextFileRoundTrip) {
    fill(b, {S("#N"), S("vpatcher"), L(10), SEMI(), S("a b"), F(2.5), COMMA(), D(1)});
    ASSERT_EQ(binbuf_write(b, "patch.txt", dir, 0), 0);
    // A semicolon ends the line with CR LF, and a symbol with a space in it is quoted so that it
    // reads back as one atom.
    EXPECT_EQ(read_all(tree.at("patch.txt")), "#N vpatcher 10;\r\n\"a b\" 2.5, $1");
    t_binbuf *c = binbuf_new();
    ASSERT_EQ(binbuf_read(c, "patch.txt", dir, 0), 0);
    EXPECT_EQ(contents(c), contents(b));
    EXPECT_EQ(rux::binbuf_lastreadformat(), rux::BINBUF_READ_TEXT);
    freeobject(c);
    // Nothing but the target is left in the folder, so the save cleaned up after itself.
    EXPECT_EQ(listing(), std::vector<std::string>{"patch.txt"});
}

TEST_F(BinbufFile, TextReadOfAMissingFileIsAnError) {
    // Something has to be in the binbuf beforehand to show that a failed read empties it.
    t_atom keep[] = {L(1)};
    binbuf_append(b, nullptr, 1, keep);
    EXPECT_NE(binbuf_read(b, "missing.txt", dir, 0), 0);
    EXPECT_EQ(contents(b), "");
    ASSERT_EQ(console.lines().size(), 1u);
    // rfind with position 0 matches only at the start of the line, which leaves the error number
    // after it open.
    EXPECT_EQ(console.lines()[0].rfind("missing.txt: can't load, error ", 0), 0u);
}

TEST_F(BinbufFile, BinaryBytesOfKnownAtoms) {
    // The first byte of an integer holds either the value itself, up to 15, or how many bytes
    // follow, low byte first: 5 is 55, and 300, which is 0x012C, is 12 2C 01. A single byte is
    // read as 0 to 255, so -1 needs two, and anything outside -32768 to 32767 takes four.
    struct Case {
        std::vector<t_atom> atoms;
        // What comes after the header. A name is spelled out only the first time: the second foo
        // is the single byte 70, which repeats its index 0. Dollar symbols work the same way, with
        // 90.
        std::string bytes;
    } cases[] = {
        {{L(5), L(300), L(-1), L(70000)}, bytes({0x55, 0x12, 0x2C, 0x01, 0x12, 0xFF, 0xFF, 0x14, 0x70, 0x11, 0x01, 0x00})},
        {{S("foo"), S("bar"), S("foo"), SEMI()},
         bytes({0x70, 'f', 'o', 'o', 0, 0x71, 'b', 'a', 'r', 0, 0x70, 0xA0})},
        {{L(0), L(15), L(16), L(255), L(256), L(32767), L(32768), L(-32768), L(-32769)},
         bytes({0x50, 0x5F, 0x11, 0x10, 0x11, 0xFF, 0x12, 0x00, 0x01, 0x12, 0xFF, 0x7F, 0x14, 0x00, 0x80, 0x00, 0x00,
                0x12, 0x00, 0x80, 0x14, 0xFF, 0x7F, 0xFF, 0xFF})},
        {{F(1.0), COMMA(), D(3), DS("1x"), DS("1x")}, bytes({0x24, 0x00, 0x00, 0x80, 0x3F, 0xB0, 0xC3, 0x90, '1', 'x', 0, 0x90})},
    };
    for (const Case &c : cases) {
        fill(b, c.atoms);
        ASSERT_EQ(binbuf_write(b, "bin", dir, 1), 0);
        EXPECT_EQ(read_all(tree.at("bin")), kHeader + c.bytes);
        t_binbuf *back = binbuf_new();
        ASSERT_EQ(binbuf_read(back, "bin", dir, 1), 0);
        // The same file must also read back to the same atoms, so writer and reader are held to
        // one format.
        EXPECT_EQ(contents(back), contents(b));
        EXPECT_EQ(rux::binbuf_lastreadformat(), rux::BINBUF_READ_BINARY);
        freeobject(back);
    }
    EXPECT_TRUE(console.lines().empty());
}

TEST_F(BinbufFile, BinarySymbolIndicesBeyondFifteen) {
    std::vector<t_atom> atoms;
    for (int i = 0; i < 300; ++i) atoms.push_back(S(("s" + std::to_string(i)).c_str()));
    // Going back through the names in reverse makes each one come again by index alone, starting
    // with the two-byte ones and ending with those that fit in the first byte.
    for (int i = 299; i >= 0; --i) atoms.push_back(S(("s" + std::to_string(i)).c_str()));
    fill(b, atoms);
    ASSERT_EQ(binbuf_write(b, "many", dir, 1), 0);
    std::string file = read_all(tree.at("many"));
    // Index 16 is the first with a byte of its own, index 256 the first with two.
    EXPECT_NE(file.find(bytes({0x31, 0x10, 's', '1', '6', 0})), std::string::npos);
    // 256 is 0x0100, stored low byte first as 00 01.
    EXPECT_NE(file.find(bytes({0x32, 0x00, 0x01, 's', '2', '5', '6', 0})), std::string::npos);
    t_binbuf *back = binbuf_new();
    ASSERT_EQ(binbuf_read(back, "many", dir, 1), 0);
    EXPECT_EQ(contents(back), contents(b));
    freeobject(back);
}

TEST_F(BinbufFile, BinaryReadOfHeaderOnlyFileIsEmpty) {
    tree.file("empty", kHeader);
    // The atom put in first shows that reading a file with no atoms replaces the contents instead
    // of adding to them.
    t_atom keep[] = {L(1)};
    binbuf_append(b, nullptr, 1, keep);
    EXPECT_EQ(binbuf_read(b, "empty", dir, 1), 0);
    EXPECT_EQ(contents(b), "");
}

TEST_F(BinbufFile, BinaryReadFailures) {
    struct Case {
        std::string file;
        // Once the header is accepted the answer is 0, even if the rest is damaged: reading stops
        // there and keeps what came before. In the first case 55 gives 5, 0x40 is reported as 64,
        // and the 56 after it is never read. A bad header gives 1 or -1 and no atoms.
        short result;
        const char *message;  // with "f: " in front
        const char *left;     // the atoms kept
    } cases[] = {
        {kHeader + bytes({0x55, 0x40, 0x56}), 0, "bad file byte 64", "1:5"},
        {bytes({0, 0, 0, 1, 0x55}), 1, "f: can't read old format files", ""},
        {bytes({9, 0, 0, 0, 0x55}), -1, "f: bad magic number", ""},
        {bytes({2, 0}), 1, "f: error -39 reading file", ""},
        {kHeader + bytes({0x23, 0, 0, 0x80, 0x3F}), 0, "unknown floating-point size", "2:1.000000"},
        {kHeader + bytes({0x13, 0x51}), 0, "bf_getlong: data size error 3", "1:0 1:1"},  // no bytes taken
        {kHeader + bytes({0x14, 1, 2}), 0, nullptr, ""},          // a cut-off value
        {kHeader + bytes({0x51, 0x70, 'a', 'b'}), 0, nullptr, "1:1 3:ab"},  // a name cut off by the end
        {kHeader + bytes({0x75, 0x51}), 0, nullptr, "3: 1:1"},    // an index with nothing defined
        {bytes({3, 0, 0, 0, 0x52}), 0, nullptr, "1:2"},           // versions 3 and 5 are read too
        {bytes({5, 0, 0, 0, 0x52}), 0, nullptr, "1:2"},
    };
    for (const Case &c : cases) {
        // The console is caught for the whole test, so it is emptied for each case to let the line
        // count hold.
        console.clear();
        tree.file("f", c.file);
        EXPECT_EQ(binbuf_read(b, "f", dir, 1), c.result) << c.left;
        EXPECT_EQ(contents(b), c.left);
        if (c.message) {
            ASSERT_EQ(console.lines().size(), 1u) << c.message;
            EXPECT_EQ(console.lines()[0], c.message);
        } else {
            // The text after << is only worked out when the check fails, and then there is a first
            // line to show.
            EXPECT_TRUE(console.lines().empty()) << console.lines()[0];
        }
    }
    EXPECT_EQ(rux::binbuf_lastreadformat(), rux::BINBUF_READ_BINARY);
    console.clear();
    EXPECT_EQ(binbuf_read(b, "absent", dir, 1), 1);
    EXPECT_EQ(console.lines()[0].rfind("absent: error ", 0), 0u);
}

TEST_F(BinbufFile, RandomBinaryFilesNeverBreakTheReader) {
    // A fixed seed gives the same 300 files on every run, so a failure can be repeated.
    std::mt19937 gen(11);
    for (int round = 0; round < 300; ++round) {
        std::string file = kHeader;
        size_t n = gen() % 40;
        for (size_t i = 0; i < n; ++i) file += static_cast<char>(gen() % 256);
        tree.file("r", file);
        short result = binbuf_read(b, "r", dir, 1);
        // The header is good each time, so whatever the up to 39 bytes after it hold, the answer
        // is 0.
        EXPECT_EQ(result, 0);
    }
}

TEST_F(BinbufFile, SavesReplaceTheFileWholeAndLeaveNoTemporaryFile) {
    tree.file("patch", "old contents");
    // Its name is the target's with a digit added, so it would be lost if the save used that name
    // for its temporary file.
    tree.file("patch1", "a neighbour that must survive");
    ::chmod(tree.at("patch").c_str(), 0640);
    fill(b, {S("x"), L(1), SEMI()});
    ASSERT_EQ(binbuf_write(b, "patch", dir, 1), 0);
    EXPECT_EQ(read_all(tree.at("patch")), kHeader + bytes({0x70, 'x', 0, 0x51, 0xA0}));
    EXPECT_EQ(read_all(tree.at("patch1")), "a neighbour that must survive");
    struct stat st;
    ASSERT_EQ(::stat(tree.at("patch").c_str(), &st), 0);
    // The new contents come with the old file's permissions, so replacing a file does not open it
    // to others or close it to its group.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(binbuf_write(b, "patch", dir, 0), 0);
    EXPECT_EQ(read_all(tree.at("patch")), "x 1;\r\n");
    // After a binary and a text save there are still just the two files.
    EXPECT_EQ(listing(), (std::vector<std::string>{"patch", "patch1"}));

    // A full name is written where it points.
    std::string full = tree.at("sub/deep.txt");
    // The folder has to exist before the save, which does not make one: the next test shows it
    // failing without.
    tree.folder("sub");
    ASSERT_EQ(binbuf_write(b, full.c_str(), 0, 0), 0);
    EXPECT_EQ(read_all(full), "x 1;\r\n");
}

TEST_F(BinbufFile, AFailedSaveKeepsTheOldFile) {
    tree.file("keep.txt", "old");
    // A folder that is gone cannot take the file.
    EXPECT_EQ(binbuf_write(b, (tree.root() + "/nowhere/keep.txt").c_str(), 0, 0), 1);
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_NE(console.lines()[0].find("keep.txt: error "), std::string::npos);
    // A folder in the target's place is not replaced: the check says why, the writer that it failed.
    tree.folder("dir.txt");
    console.clear();
    EXPECT_EQ(binbuf_write(b, "dir.txt", dir, 1), 1);
    ASSERT_EQ(console.lines().size(), 2u);
    EXPECT_EQ(console.lines()[0].rfind(tree.at("dir.txt") + ": can't write: it is a folder", 0), 0u);
    EXPECT_EQ(console.lines()[1].rfind("dir.txt: error ", 0), 0u);
    // A read-only folder refuses the temporary file; the old file stays.
    if (::geteuid() != 0) {
        ::chmod(tree.root().c_str(), 0500);
        // Permission bits do not hold back the superuser, so this part is left out for it. The
        // mode must be set back afterwards, or the temporary folder could not be emptied.
        EXPECT_EQ(binbuf_write(b, "keep.txt", dir, 0), 1);
        ::chmod(tree.root().c_str(), 0700);
    }
    EXPECT_EQ(read_all(tree.at("keep.txt")), "old");
    EXPECT_EQ(listing(), (std::vector<std::string>{"dir.txt", "keep.txt"}));
}

TEST_F(BinbufFile, ReadToHandleGivesCrLfText) {
    // Holds all three kinds of line end, LF, CR and CR LF, and a last line without any, which must
    // not gain one.
    tree.file("t.txt", "a\nb\rc\r\nd");
    t_handle h = nullptr;
    long size = 0;
    ASSERT_EQ(readtohandle("t.txt", dir, &h, &size), 0);
    // The length is taken from size, so the check does not depend on a terminating zero.
    EXPECT_EQ(std::string(*h, size), "a\r\nb\r\nc\r\nd");
    sysmem_freehandle(h);
    EXPECT_EQ(readtohandle("none.txt", dir, &h, &size), 1);
    // h still held the freed handle from the first read. The failing call sets it to null, so the
    // caller has nothing to free.
    EXPECT_EQ(h, nullptr);
    EXPECT_TRUE(console.contains("none.txt: can't open"));
}

TEST_F(BinbufFile, FileHeader) {
    tree.file("new", kHeader + bytes({0x51}));
    tree.file("old", bytes({0, 0, 0, 1}));
    tree.file("short", bytes({2, 0}));
    // Starts at a value that is neither answer, so the first check shows that the call really set
    // it.
    short binary = -1;
    EXPECT_EQ(binbuf_readfileheader(dir, "new", &binary), 0);
    EXPECT_EQ(binary, 1);
    EXPECT_EQ(binbuf_readfileheader(dir, "old", &binary), 0);
    // The old format is not an error here: the call succeeds and answers through binary that the
    // file is not in the current form. Only a header that cannot be read in full gives 1.
    EXPECT_EQ(binary, 0);
    EXPECT_EQ(binbuf_readfileheader(dir, "short", &binary), 1);
    EXPECT_EQ(binbuf_readfileheader(dir, "absent", &binary), 1);
    EXPECT_EQ(console.lines().back().rfind("absent: error ", 0), 0u);
}

// The words are given as a little-endian machine loads them from big-endian data: the bytes 3F F8
// 00 00 become 0x0000F83F. The first word carries the sign and the exponent.
TEST(BinbufDouble, FromBigEndianWords) {
    // 1.5 is 0x3FF8000000000000.
    EXPECT_EQ(double_frombigendian(0x0000F83Fu, 0u), 1.5);
    // -2.0 is 0xC000000000000000, so its first byte, C0, ends up lowest in the word.
    EXPECT_EQ(double_frombigendian(0x000000C0u, 0u), -2.0);
}

// ---- reading and evaluating binary patchers ----

std::vector<std::string> g_heard;

struct t_probe {
    t_object ob;
};

void *probe_anything(t_probe *, t_symbol *s, long ac, t_atom *av) {
    std::string line = s->name;
    for (long i = 0; i < ac; ++i) line += std::string(" ") + atom_string(av + i);
    g_heard.push_back(line);
    // One more than the argument count, so a message without arguments still gives a result that
    // differs from null.
    return reinterpret_cast<void *>(static_cast<intptr_t>(ac + 1));
}

// Adds a probe that the evaluated files reach through the symbol bfprobe, since the calls here
// name no receiver.
class BinbufBinaryEval : public BinbufFile {
protected:
    void SetUp() override {
        BinbufFile::SetUp();
        static t_class *c = [] {
            t_class *k = class_new("binbuf_file_probe", nullptr, nullptr, sizeof(t_probe), nullptr, 0);
            class_addmethod(k, reinterpret_cast<t_method>(probe_anything), "anything", A_GIMME, 0);
            return k;
        }();
        probe = static_cast<t_probe *>(object_alloc(c));
        gensym("bfprobe")->thing = probe;
        g_heard.clear();
    }
    void TearDown() override {
        // Symbols live on after the test, so this one is cleared before the object it points at is
        // freed.
        gensym("bfprobe")->thing = nullptr;
        object_free(probe);
        BinbufFile::TearDown();
    }
    t_probe *probe = nullptr;
};

TEST_F(BinbufBinaryEval, ReadbinaryEvaluatesWithTheArguments) {
    fill(b, {S("bfprobe"), S("hello"), D(1), L(300), SEMI(), S("bfprobe"), S("caf\xE9"), SEMI()});
    ASSERT_EQ(binbuf_write(b, "p.bin", dir, 1), 0);
    // $1 is taken from the second element, as "arg" in the heard text shows; the 0 in front is not
    // used by this message.
    t_atom args[] = {L(0), S("arg")};
    void *result = binbuf_readbinary(dir, "p.bin", 2, args);
    // Names that are not UTF-8 are Mac Roman: 0xE9 is a capital E with a grave accent.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"hello arg 300", "caf\xC3\x88"}));
    // The result is that of the last message, which has no arguments: 0 plus 1. The first, with
    // two, would have given 3.
    EXPECT_EQ(result, reinterpret_cast<void *>(1));

    fill(b, {S("table"), L(1), L(2)});
    ASSERT_EQ(binbuf_write(b, "t.bin", dir, 1), 0);
    EXPECT_EQ(binbuf_readbinary(dir, "t.bin", 0, nullptr), nullptr);
    // Still the two messages from before: a table file is read but not sent anywhere.
    EXPECT_EQ(g_heard.size(), 2u);

    tree.file("bad.bin", bytes({7, 0, 0, 0}));
    EXPECT_EQ(binbuf_readbinary(dir, "bad.bin", 0, nullptr), nullptr);
    EXPECT_TRUE(console.contains("bad.bin: can't open, bad header."));
    EXPECT_EQ(binbuf_readbinary(dir, "gone.bin", 0, nullptr), nullptr);
    // The line from bad.bin is still in the console, so only the newest one is looked at.
    EXPECT_EQ(console.lines().back().rfind("gone.bin: can't open, error ", 0), 0u);
}

TEST_F(BinbufBinaryEval, SinglefastEvaluatesFromMemory) {
    // After the header come the name bfprobe as symbol 0, the name x as symbol 1, $1 and a
    // semicolon, 18 bytes in all.
    std::string file = kHeader + bytes({0x70, 'b', 'f', 'p', 'r', 'o', 'b', 'e', 0, 0x71, 'x', 0, 0xC1, 0xA0});
    t_handle h = sysmem_newhandle(static_cast<t_ptr_size>(file.size()));
    std::memcpy(*h, file.data(), file.size());
    t_atom args[] = {L(0), F(1.5)};
    bf_singlefast(h, static_cast<long>(file.size()), 2, args);
    // $1 takes the second argument here too.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"x 1.50"}));
    // The handle is still the caller's, unlocked again.
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0);
    // Only the given length is read.
    g_heard.clear();
    // 11 bytes are the header, the symbol byte and six of the seven letters of bfprobe, so no
    // message is complete and the probe hears nothing.
    bf_singlefast(h, 11, 2, args);
    EXPECT_TRUE(g_heard.empty());
    sysmem_freehandle(h);
}

// With no binary file being read, bf_getlong has nowhere to take its 2 bytes from: it answers 0
// and says so in the console.
TEST(BinbufGetlong, WithoutAnOpenFile) {
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(bf_getlong(2), 0);
    EXPECT_TRUE(console.contains("no text yet"));
}

}  // namespace
