// File handles: memory files, windows onto files, native files and text files.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstring>
#include <string>

#include "rux.h"
#include "tests/system/paths/path_test_util.h"
#include "system/files/sysfile.h"

namespace {

using ruxtest::read_all;
using ruxtest::TempTree;

// Drives sysfile handles of three sorts (memory, a window onto part of a file, a native
// descriptor) through reading, positioning, cutting and closing, then text files through their
// conversions. The tests share one pattern: open a source, set the position, pass a count that
// goes in as the size wanted and comes back as the size moved, and close before looking at the
// file on disk. open_native and read_text do the opening for the file-based tests. The sorts
// differ at their end: memory and native reads there come back short without an error, while a
// window answers an error.
std::string handle_text(t_handle h) { return std::string(*h, sysmem_handlesize(h)); }

// The flags hold no O_CREAT, so the file must exist already; callers make it with TempTree first.
// The check is an EXPECT because a fatal assertion cannot be used in a function that returns a
// value.
t_sysfile *open_native(const std::string &name, int flags = O_RDWR) {
    int fd = ::open(name.c_str(), flags | O_CLOEXEC);
    EXPECT_GE(fd, 0) << name;
    return rux::sysfile_fromfd(fd);
}

TEST(SysfileMemory, ReadsStopAtTheEnd) {
    char data[] = "0123456789";
    t_sysfile *f = nullptr;
    ASSERT_EQ(sysfile_openptrsize(data, 10, 0, &f), 0);
    // From position 4 of 10 bytes a request for 100 yields 6, and the call still answers 0.
    ASSERT_EQ(sysfile_setpos(f, SYSFILE_POS_START, 4), 0);
    char buffer[100];
    t_ptr_size count = 100;
    EXPECT_EQ(sysfile_read(f, &count, buffer), 0);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    t_ptr_size pos = 0;
    sysfile_getpos(f, &pos);
    EXPECT_EQ(pos, 10u);
    // The count must be set again before each read, as the last one overwrote it with 6. At the
    // end the answer is still 0, so a count of 0 is the only sign that nothing is left.
    count = 100;
    EXPECT_EQ(sysfile_read(f, &count, buffer), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(sysfile_close(f), 0);
    EXPECT_STREQ(data, "0123456789");  // the caller's memory is untouched
}

// Targets are held within 0 to 10: from the end, -3 gives 7 and -40 gives 0, while 40 from the
// start gives 10. A mode that names no origin leaves the position at 5 and still answers 0.
TEST(SysfileMemory, PositioningTable) {
    char data[10] = {};
    struct Case {
        t_ptr_size from;
        long mode;
        long offset;
        t_ptr_size expected;
    } cases[] = {
        {5, SYSFILE_POS_START, 3, 3},    {5, SYSFILE_POS_START, -4, 0},  {5, SYSFILE_POS_START, 40, 10},
        {5, SYSFILE_POS_END, -3, 7},     {5, SYSFILE_POS_END, 5, 10},    {5, SYSFILE_POS_END, -40, 0},
        {5, SYSFILE_POS_CURRENT, 2, 7},  {5, SYSFILE_POS_CURRENT, -9, 0}, {5, SYSFILE_POS_CURRENT, 9, 10},
        {10, SYSFILE_POS_CURRENT, -4, 10},  // at the end a relative move does nothing
        {5, SYSFILE_POS_NONE, 3, 5},     {5, 9, 3, 5},
    };
    for (const Case &c : cases) {
        t_sysfile *f = nullptr;
        ASSERT_EQ(sysfile_openptrsize(data, sizeof(data), 0, &f), 0);
        sysfile_setpos(f, SYSFILE_POS_START, static_cast<long>(c.from));
        EXPECT_EQ(sysfile_setpos(f, c.mode, c.offset), 0);
        // 99 lies outside the memory, so a position that was never filled in would show.
        t_ptr_size pos = 99;
        sysfile_getpos(f, &pos);
        EXPECT_EQ(pos, c.expected) << "from " << c.from << " mode " << c.mode << " offset " << c.offset;
        sysfile_close(f);
    }
}

TEST(SysfileMemory, EndOfFileWithinTheMemoryOnly) {
    t_handle h = sysmem_newhandle(8);
    std::memcpy(*h, "abcdefgh", 8);
    t_sysfile *f = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, 0, &f), 0);
    t_ptr_size eof = 0;
    sysfile_geteof(f, &eof);
    EXPECT_EQ(eof, 8u);
    // The position is put at 8 first, so that cutting to 3 has something to pull back.
    sysfile_setpos(f, SYSFILE_POS_END, 0);
    // One byte more than the handle holds is refused: the end can move down within the memory but
    // does not grow it.
    EXPECT_EQ(sysfile_seteof(f, 9), -1);
    EXPECT_EQ(sysfile_seteof(f, 3), 0);
    t_ptr_size pos = 0;
    sysfile_getpos(f, &pos);
    EXPECT_EQ(pos, 3u);  // pulled back to the new end
    char buffer[8];
    t_ptr_size count = 8;
    sysfile_setpos(f, SYSFILE_POS_START, 0);
    sysfile_read(f, &count, buffer);
    EXPECT_EQ(std::string(buffer, count), "abc");
    count = 1;
    EXPECT_EQ(sysfile_write(f, &count, "x"), -1);  // memory files are not written
    EXPECT_EQ(count, 0u);
    sysfile_close(f);
    // Only the file's idea of its end moved to 3; the handle itself still has its 8 bytes and must
    // be freed here, after the file is closed.
    EXPECT_EQ(sysmem_handlesize(h), 8u);  // the handle stays the caller's
    sysmem_freehandle(h);
}

// Opens a window of ten bytes starting at byte ten of a thirty-byte file. The A and B runs on
// either side would show up in any read that strays outside it, and each digit equals its own
// offset in the window. The file is closed in TearDown, before tree_ is destroyed.
class SysfileWindow : public ::testing::Test {
protected:
    void SetUp() override {
        name_ = tree_.file("thirty.bin", "AAAAAAAAAA0123456789BBBBBBBBBB");
        f_ = open_native(name_, O_RDONLY);
        ASSERT_NE(f_, nullptr);
        ASSERT_EQ(rux::sysfile_makewindow(f_, 10, 10), 0);
    }
    void TearDown() override { sysfile_close(f_); }
    TempTree tree_;
    std::string name_;
    t_sysfile *f_ = nullptr;
};

// The first read asks for 64 and gets the 10 bytes with no error; only a read that starts at the
// window's end answers SYSFILE_ERR_EOF, with a count of 0.
TEST_F(SysfileWindow, ReadsItsStretchThenAnswersEndOfFile) {
    char buffer[64];
    t_ptr_size count = sizeof(buffer);
    EXPECT_EQ(sysfile_read(f_, &count, buffer), 0);
    EXPECT_EQ(std::string(buffer, count), "0123456789");
    count = sizeof(buffer);
    EXPECT_EQ(sysfile_read(f_, &count, buffer), SYSFILE_ERR_EOF);
    EXPECT_EQ(count, 0u);
    t_ptr_size eof = 0;
    sysfile_geteof(f_, &eof);
    EXPECT_EQ(eof, 10u);
}

TEST_F(SysfileWindow, PositionsAreRelativeToTheWindow) {
    t_ptr_size pos = 99;
    EXPECT_EQ(sysfile_setpos(f_, SYSFILE_POS_END, -3), 0);
    sysfile_getpos(f_, &pos);
    EXPECT_EQ(pos, 7u);
    EXPECT_EQ(sysfile_setpos(f_, SYSFILE_POS_END, 5), 0);
    sysfile_getpos(f_, &pos);
    EXPECT_EQ(pos, 10u);
    EXPECT_EQ(sysfile_setpos(f_, SYSFILE_POS_CURRENT, -4), 0);  // at the end: no move
    sysfile_getpos(f_, &pos);
    EXPECT_EQ(pos, 10u);
    // Position 2 and then 3 further on is offset 5 in the window, byte 15 of the file, where the
    // digit 5 stands.
    sysfile_setpos(f_, SYSFILE_POS_START, 2);
    sysfile_setpos(f_, SYSFILE_POS_CURRENT, 3);
    char c;
    t_ptr_size count = 1;
    sysfile_read(f_, &count, &c);
    EXPECT_EQ(c, '5');
    EXPECT_EQ(sysfile_seteof(f_, 2), -1);  // a window is a read-only view
}

TEST(SysfileNative, WriteSizeCutAndShortRead) {
    TempTree tree;
    std::string name = tree.file("n.bin");
    t_sysfile *f = open_native(name);
    ASSERT_NE(f, nullptr);
    t_ptr_size count = 6;
    EXPECT_EQ(sysfile_write(f, &count, "abcdef"), 0);
    EXPECT_EQ(count, 6u);
    t_ptr_size value = 0;
    sysfile_geteof(f, &value);
    EXPECT_EQ(value, 6u);
    sysfile_getpos(f, &value);
    EXPECT_EQ(value, 6u);
    // The cut leaves "abcd" while the position was 6. Two back from the new end is 2, so the read
    // gets "cd", which shows that the end is taken after the cut.
    EXPECT_EQ(sysfile_seteof(f, 4), 0);
    EXPECT_EQ(sysfile_setpos(f, SYSFILE_POS_END, -2), 0);
    char buffer[16];
    count = sizeof(buffer);
    EXPECT_EQ(sysfile_read(f, &count, buffer), 0);  // short at the end, no error
    EXPECT_EQ(std::string(buffer, count), "cd");
    EXPECT_EQ(sysfile_close(f), 0);
    EXPECT_EQ(read_all(name), "abcd");
}

TEST(SysfileNative, SpoolCopyAndWholeReads) {
    TempTree tree;
    std::string big(3000, 'x');
    // A running alphabet makes bytes copied out of order visible, which a run of one letter would
    // hide.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    t_sysfile *src = nullptr;
    ASSERT_EQ(sysfile_openptrsize(&big[0], big.size(), 0, &src), 0);
    std::string dstname = tree.file("copy.bin");
    t_sysfile *dst = open_native(dstname);
    // A size of 0 copies the whole source, here 3000 bytes.
    EXPECT_EQ(sysfile_spoolcopy(src, dst, 0), 0);
    sysfile_close(dst);
    EXPECT_EQ(read_all(dstname), big);

    // Asking for more than the source holds copies what there is.
    sysfile_setpos(src, SYSFILE_POS_START, 2990);
    dst = open_native(dstname);
    // Opening does not truncate, so the first copy's 3000 bytes are still there; they are cut away
    // so that the file holds only the 10 bytes copied next.
    sysfile_seteof(dst, 0);
    EXPECT_EQ(sysfile_spoolcopy(src, dst, 100), 0);
    sysfile_close(dst);
    EXPECT_EQ(read_all(dstname), big.substr(2990));
    sysfile_close(src);

    t_sysfile *f = open_native(dstname, O_RDONLY);
    t_handle h = nullptr;
    ASSERT_EQ(sysfile_readtohandle(f, &h), 0);
    EXPECT_EQ(handle_text(h), big.substr(2990));
    sysmem_freehandle(h);
    // Both whole reads use the same file, so it is rewound between them to make the second start
    // at the first byte again.
    sysfile_setpos(f, SYSFILE_POS_START, 0);
    char *p = nullptr;
    ASSERT_EQ(sysfile_readtoptr(f, &p), 0);
    // The block's own size is taken as the text's length, so the check also proves that it holds
    // exactly 10 bytes, with no terminator added.
    EXPECT_EQ(std::string(p, sysmem_ptrsize(p)), big.substr(2990));
    sysmem_freeptr(p);
    sysfile_close(f);
}

// The counter lives outside the test because a lambda used as a plain function pointer can capture
// nothing.
int g_fclose_count = 0;
t_class *fclose_owner_class() {
    // A static local, so the class is made and registered once however often an owner is wanted.
    // The plus sign turns each lambda into a function pointer, which the cast to t_method needs.
    static t_class *c = [] {
        t_class *k = class_new("test_fclose_owner", reinterpret_cast<t_method>(+[]() -> void * { return nullptr; }),
                               nullptr, sizeof(t_object), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_object *) -> void * {
                            ++g_fclose_count;
                            return nullptr;
                        }),
                        "fclose", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(Sysfile, ClosingTellsTheOwner) {
    auto *owner = static_cast<t_object *>(object_alloc(fclose_owner_class()));
    ASSERT_NE(owner, nullptr);
    char data[4] = "abc";
    t_sysfile *f = nullptr;
    sysfile_openptrsize(data, 3, 0, &f);
    // The owner is set directly on the open file. Closing must send it "fclose" exactly once, and
    // it is freed only after that.
    f->owner = owner;
    g_fclose_count = 0;
    EXPECT_EQ(sysfile_close(f), 0);
    EXPECT_EQ(g_fclose_count, 1);
    object_free(owner);
}

// Reads `content` as a text file with `flags`; answers the handle's bytes.
std::string read_text(const std::string &content, long flags, t_ptr_size maxlength = 0, t_rux_err *result = nullptr) {
    TempTree tree;
    t_sysfile *f = open_native(tree.file("t.txt", content), O_RDONLY);
    t_handle h = sysmem_newhandle(0);
    t_rux_err err = sysfile_readtextfile(f, h, maxlength, flags);
    // A caller that passes a place for the result takes over checking it; for the others anything
    // but 0 fails the test.
    if (result) *result = err;
    else EXPECT_EQ(err, 0);
    sysfile_close(f);
    // The text is copied by the handle's size, so zero bytes in it survive, and the copy is made
    // before the handle is freed.
    std::string text = handle_text(h);
    sysmem_freehandle(h);
    return text;
}

// Outputs are compared byte for byte, so those ending in a zero are built with an explicit length;
// a plain literal would stop before it. In "a\r\r\nb" the first CR is a line ending by itself and
// the CR LF after it another, hence two LFs. A UTF-8 mark is dropped even with no flags.
TEST(SysfileText, LineEndingsTable) {
    struct Case {
        std::string in;
        long flags;
        std::string out;
    } cases[] = {
        {"a\r\nb\r\n", SYSFILE_TEXT_LB_LF, "a\nb\n"},
        {"a\rb", SYSFILE_TEXT_LB_LF, "a\nb"},
        {"a\r\r\nb", SYSFILE_TEXT_LB_LF, "a\n\nb"},
        {"a\nb", SYSFILE_TEXT_LB_NATIVE, "a\r\nb"},
        {"a\nb\r\n", SYSFILE_TEXT_LB_CR, "a\rb\r"},
        {"a\nb", SYSFILE_TEXT_LB_CRLF | SYSFILE_TEXT_LB_CR, "a\rb"},  // the first bit in order wins
        {"a\r\nb", 0, "a\r\nb"},
        {"a\nb", SYSFILE_TEXT_NULLTERM, std::string("a\nb\0", 4)},
        {"a\nb", SYSFILE_TEXT_LB_CRLF | SYSFILE_TEXT_NULLTERM, std::string("a\r\nb\0", 5)},
        {"\xEF\xBB\xBFhi", 0, "hi"},
        {"\xEF\xBB\xBF", 0, ""},
        {"caf\x8E", 0, "caf\xC3\xA9"},  // Mac Roman
        {"caf\x8E", SYSFILE_TEXT_NOCONVERT, "caf\x8E"},
        {"", SYSFILE_TEXT_NULLTERM, std::string("\0", 1)},
        // A CR and an LF split across the 1024-byte pieces still make one line ending.
        {std::string(1023, 'x') + "\r\n" + "y", SYSFILE_TEXT_LB_LF, std::string(1023, 'x') + "\ny"},
    };
    for (const Case &c : cases) EXPECT_EQ(read_text(c.in, c.flags), c.out) << c.in << " flags " << c.flags;
}

// The file is 5002 bytes, 5000 letters and one two-byte character. The handle must end at that
// size, or at 5003 with the terminator, so neither the old three bytes nor spare room may remain.
TEST(SysfileText, AHandleHoldingTextGetsTheFileInItsPlace) {
    TempTree tree;
    const std::string content = std::string(5000, 'x') + "\xC3\xA9";
    for (long flags : {0L, static_cast<long>(SYSFILE_TEXT_NULLTERM)}) {
        t_sysfile *f = open_native(tree.file("t.txt", content), O_RDONLY);
        t_handle h = sysmem_newhandle(3);
        std::memcpy(*h, "old", 3);
        EXPECT_EQ(sysfile_readtextfile(f, h, 0, flags), 0);
        sysfile_close(f);
        EXPECT_EQ(handle_text(h), flags ? content + std::string("\0", 1) : content);
        sysmem_freehandle(h);
    }
}

// The limit of 3 cuts six bytes to "abc", whereas a limit of 2 is not applied once a conversion is
// asked for: all five bytes are read and come out as six.
TEST(SysfileText, MaxLengthLimitsAPlainRead) {
    EXPECT_EQ(read_text("abcdef", 0, 3), "abc");
    // With a line-ending conversion the whole file is read.
    EXPECT_EQ(read_text("ab\ncd", SYSFILE_TEXT_LB_CRLF, 2), "ab\r\ncd");
}

// The strings need explicit lengths because of their zero bytes, and are split into pieces so that
// a hex escape cannot swallow the character after it. The mark picks the byte order and does not
// appear in the result; the unit 00E9 becomes the two bytes C3 A9.
TEST(SysfileText, Utf16WithAByteOrderMarkReadsAsUtf8) {
    const std::string le("\xFF\xFE" "h\0" "\xE9\0" "\n\0" "i\0", 10);
    EXPECT_EQ(read_text(le, 0), "h\xC3\xA9\ni");
    const std::string be("\xFE\xFF" "\0h" "\0\xE9", 6);
    EXPECT_EQ(read_text(be, 0), "h\xC3\xA9");
}

// In UTF-16 a zero byte stands between CR and LF, so a conversion working on the raw bytes would
// see two line endings. Decoded first, the pair is one: a, CR LF, b, CR, c gives two breaks, and
// with CR LF endings and the terminator 8 bytes.
TEST(SysfileText, Utf16IsDecodedBeforeLineEndingsAreConverted) {
    const std::string le("\xFF\xFE" "a\0" "\r\0" "\n\0" "b\0" "\r\0" "c\0", 14);
    EXPECT_EQ(read_text(le, SYSFILE_TEXT_LB_LF), "a\nb\nc");
    EXPECT_EQ(read_text(le, SYSFILE_TEXT_LB_NATIVE | SYSFILE_TEXT_NULLTERM), std::string("a\r\nb\r\nc\0", 8));
    const std::string bare("a\0\n\0b\0", 6);  // no mark: guessed from the zero bytes
    EXPECT_EQ(read_text(bare, SYSFILE_TEXT_LB_CRLF), "a\r\nb");
}

TEST(SysfileText, AFailedDecodingKeepsTheTextAsRead) {
    // Odd-length UTF-16: the last unit is incomplete.
    const std::string broken("\xFF\xFE" "a\0" "b", 5);
    // Passing err lets read_text accept the failure. The handle then holds all five original
    // bytes, the mark included.
    t_rux_err err = 0;
    EXPECT_EQ(read_text(broken, 0, 0, &err), broken);
    EXPECT_EQ(err, -1);
}

TEST(SysfileText, WritingConvertsLineEndingsAndCutsTheFile) {
    TempTree tree;
    std::string name = tree.file("w.txt", "a much longer old content");
    struct Case {
        std::string text;
        long flags;
        std::string written;
    } cases[] = {
        {"a\nb", SYSFILE_TEXT_LB_NATIVE, "a\r\nb"},
        {"a\r\nb\rc", SYSFILE_TEXT_LB_LF, "a\nb\nc"},
        {"a\nb", SYSFILE_TEXT_LB_CR, "a\rb"},
        {"a\nb", 0x100, "a\r\nb"},  // no line-ending bit but not 0: CR LF
        {"a\nb\r", 0, "a\nb\r"},
        {std::string("a\nb\0", 4), SYSFILE_TEXT_LB_CRLF, "a\r\nb"},  // a final zero is not text
        {std::string(3000, '\n'), SYSFILE_TEXT_LB_CRLF, [] {
             std::string s;
             for (int i = 0; i < 3000; ++i) s += "\r\n";
             return s;
         }()},
        // Several hundred kilobytes of mixed line ends go out whole.
        {[] {
             // Each round is 7 bytes with all three kinds of line ending, 280,000 in all, and
             // comes out as 6, so 240,000 are expected.
             std::string s;
             for (int i = 0; i < 40000; ++i) s += "x\r\ny\rz\n";
             return s;
         }(),
         SYSFILE_TEXT_LB_LF, [] {
             std::string s;
             for (int i = 0; i < 40000; ++i) s += "x\ny\nz\n";
             return s;
         }()},
    };
    for (const Case &c : cases) {
        // The old content is put back for every case, longer than the short results, so a writer
        // that failed to cut the file would leave a visible tail.
        tree.file("w.txt", "a much longer old content that must not survive");
        t_sysfile *f = open_native(name);
        // The handle is exactly as long as the text, so a final zero is present only where the
        // case supplies one.
        t_handle h = sysmem_newhandle(c.text.size());
        std::memcpy(*h, c.text.data(), c.text.size());
        EXPECT_EQ(sysfile_writetextfile(f, h, c.flags), 0);
        sysfile_close(f);
        sysmem_freehandle(h);
        EXPECT_EQ(read_all(name), c.written) << "flags " << c.flags;
    }
}

// Two bytes would fit in the eight, so the refusal comes from the kind of file and not from a lack
// of room.
TEST(SysfileText, WritingToAMemoryFileFails) {
    char data[8] = {};
    t_sysfile *f = nullptr;
    sysfile_openptrsize(data, sizeof(data), 0, &f);
    t_handle h = sysmem_newhandle(2);
    std::memcpy(*h, "ab", 2);
    EXPECT_EQ(sysfile_writetextfile(f, h, 0), -1);
    sysmem_freehandle(h);
    sysfile_close(f);
}

}  // namespace
