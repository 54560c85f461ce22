// Tool files: buffered reading and writing across block boundaries, memory readers, seeking,
// modes and the end of a file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rux.h"
#include "system/paths/path_test_util.h"
#include "system/paths/toolfile.h"

namespace {

using ruxtest::read_all;
using ruxtest::TempTree;

// Checks buffered file readers and writers against a temporary folder that gtest makes anew with
// the fixture for each test. toolfile_new serves both directions: a type code creates or cuts the
// file for writing, while 0 opens an existing file for reading and answers null when there is
// none. The tests follow the position through short reads, seeks and the end of the file, then do
// the same for a file loaded to memory and for a handle.
const t_fourcc kText = FOURCC('T', 'E', 'X', 'T');

class ToolFile : public ::testing::Test {
protected:
    void SetUp() override { dir = tree.id(); }
    TempTree tree;
    short dir = 0;
};

TEST_F(ToolFile, WritesAcrossBlocksAndReadsBack) {
    std::string data;
    // The values wrap at 256 and so cover every byte, 0xFF included. That is why the comparisons
    // cast to unsigned char: a plain char of 0xFF would equal the -1 of the end. Byte 513, for
    // example, is 3591 mod 256 = 7.
    for (int i = 0; i < 1500; ++i) data += static_cast<char>(i * 7);
    t_toolfile *w = toolfile_new("blocks", dir, kText);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(toolfile_fwrite(w, data.data(), 1000), 1000);
    for (size_t i = 1000; i < data.size(); ++i) ASSERT_EQ(toolfile_putc(w, static_cast<unsigned char>(data[i])), 0);
    freeobject(w);
    EXPECT_EQ(read_all(tree.at("blocks")), data);

    t_toolfile *r = toolfile_new("blocks", dir, 0);
    ASSERT_NE(r, nullptr);
    std::string back(1500, '\0');
    EXPECT_EQ(toolfile_fread(r, back.data(), 2000), 1500);
    EXPECT_EQ(back, data);
    EXPECT_EQ(toolfile_getc(r), -1);
    toolfile_seek(r, 513);
    EXPECT_EQ(toolfile_getc(r), static_cast<unsigned char>(data[513]));
    freeobject(r);
}

TEST_F(ToolFile, CreatingCutsAnExistingFile) {
    tree.file("old", "long old contents");
    t_toolfile *w = toolfile_new("old", dir, kText);
    ASSERT_NE(w, nullptr);
    toolfile_fwrite(w, "new", 3);
    freeobject(w);
    EXPECT_EQ(read_all(tree.at("old")), "new");
    EXPECT_EQ(toolfile_new("absent", dir, 0), nullptr);
    EXPECT_NE(rux::toolfile_lasterror(), 0);
}

TEST_F(ToolFile, EmptyFileAnswersMinusOneUntilSeek) {
    tree.file("empty", "");
    t_toolfile *r = toolfile_new("empty", dir, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(toolfile_getc(r), -1);
    EXPECT_EQ(toolfile_getc(r), -1);
    // The file grows meanwhile; only a seek looks again.
    tree.file("empty", "z");
    EXPECT_EQ(toolfile_getc(r), -1);
    toolfile_seek(r, 0);
    EXPECT_EQ(toolfile_getc(r), 'z');
    freeobject(r);
}

TEST_F(ToolFile, BigEndianLongs) {
    // Nine bytes make two longs and one spare byte: 0xFFFFFFFE reads as -2, and the lone 0x07 is
    // too short for a third, so the last call answers 0.
    tree.file("longs", std::string("\x01\x02\x03\x04\xFF\xFF\xFF\xFE\x07", 9));
    t_toolfile *r = toolfile_new("longs", dir, 0);
    int32_t v = 0;
    EXPECT_EQ(toolfile_readlongs(r, &v), 1);
    EXPECT_EQ(v, 0x01020304);
    EXPECT_EQ(toolfile_readlongs(r, &v), 1);
    EXPECT_EQ(v, -2);
    EXPECT_EQ(toolfile_readlongs(r, &v), 0);
    freeobject(r);
}

TEST_F(ToolFile, SetmodeFiveBindsThePosition) {
    tree.file("mode", std::string(600, 'm'));
    t_toolfile *r = toolfile_new("mode", dir, 0);
    char buf[10];
    ASSERT_EQ(toolfile_fread(r, buf, 10), 10);
    EXPECT_EQ(toolfile_setmode(r, 1), 1);
    EXPECT_EQ(toolfile_setmode(r, 2), 0);
    EXPECT_EQ(toolfile_setmode(r, 3), 0);
    EXPECT_EQ(toolfile_setmode(r, 5), 0);
    // The symbol's thing holds the position itself, 10 after the ten bytes read, and not a pointer
    // to an object.
    EXPECT_EQ(reinterpret_cast<intptr_t>(gensym("##%pdm%##")->thing), 10);
    EXPECT_EQ(toolfile_getc(r), 'm');
    freeobject(r);
    // Symbols last as long as the process, so the number must not stay where other code could take
    // it for an object.
    gensym("##%pdm%##")->thing = nullptr;
}

TEST_F(ToolFile, LoadToMemoryKeepsWhatWasBuffered) {
    std::string data;
    for (int i = 0; i < 700; ++i) data += static_cast<char>('a' + i % 26);
    tree.file("mem", data);
    t_toolfile *r = toolfile_new("mem", dir, 0);
    char buf[3];
    ASSERT_EQ(toolfile_fread(r, buf, 3), 3);
    ASSERT_EQ(toolfile_loadtomemory(r), 0);
    std::string rest(697, '\0');
    EXPECT_EQ(toolfile_fread(r, rest.data(), 1000), 697);
    EXPECT_EQ(rest, data.substr(3));
    EXPECT_EQ(toolfile_getc(r), -1);
    toolfile_seek(r, 1);
    // Positions count from where the load happened: three bytes were read before it, so 1 means
    // byte 3 + 1 = 4 of the file.
    EXPECT_EQ(toolfile_getc(r), data[4]);
    toolfile_freebuffer(r);
    EXPECT_EQ(toolfile_getc(r), -1);
    freeobject(r);
}

TEST_F(ToolFile, HandleReaderLocksTheHandleWhileItLives) {
    t_handle h = sysmem_newhandle(5);
    std::memcpy(*h, "hello", 5);
    t_toolfile *r = toolfile_newhandle(h, 4);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(sysmem_lockhandle(h, 1), 128);
    char buf[8] = {};
    EXPECT_EQ(toolfile_fread(r, buf, 8), 4);
    EXPECT_STREQ(buf, "hell");
    EXPECT_EQ(toolfile_putc(r, 'x'), -1);  // a reader does not write
    // Freeing the reader unlocks the handle but leaves it to the test, which frees it below.
    freeobject(r);
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0);
    sysmem_freehandle(h);
}

}  // namespace
