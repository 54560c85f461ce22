// The clipboard object over a test clipboard: what it says the clipboard holds, how it reads and
// writes patchers, older text, pictures and plain text, and what "newfrom" makes of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rux_attr.h"
#include "rux_binbuf.h"
#include "rux_classic.h"
#include "rux_clipboard.h"
#include "rux_dictionary.h"
#include "rux_jgraphics.h"
#include "rux_json.h"
#include "rux_loadbang.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_patchertext.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "common/json_value_util.h"
#include "common/patcher_probe.h"
#include "kernel/kernel_test_util.h"
#include "patcher/editing/clipboard.h"
#include "patcher/document/jpatcher.h"
#include "patcher/editing/jpatchercontroller.h"
#include "patcher/objectbox/patchertext.h"
#include "platform/display/plat_clipboard.h"
#include "tools/jed/jed.h"
#include "view/windows/jwind.h"

namespace {

// Methods called by name answer with an untyped pointer. This reads the number carried in it,
// going through intptr_t so that the integer is as wide as the pointer before it becomes a long.
long answer_of(void *v) { return static_cast<long>(reinterpret_cast<intptr_t>(v)); }
// The way back: packs a number into a pointer-sized argument for object_method. word(1) also
// serves below as a non-null junk pointer, to see whether a failing call resets its out parameter.
void *word(long v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

// Each test gets its own in-memory board, put in place of the process's clipboard backend, and a
// fresh clipboard object x that works on it. The board is a member of the fixture, so it must be
// taken out again before the fixture is destroyed.
class Clipboard : public ::testing::Test {
protected:
    void SetUp() override {
        rux::jpatchercontroller_initclass();
        rux::clipboard_initclass();
        // The call hands back the backend that was in place, which TearDown needs in order to
        // restore it.
        saved = plat::clipboard_setbackend(&board);
        x = rux::clipboard_make();
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override {
        object_free(x);
        // The clearing comes before the backend is swapped back, so it empties the test board and
        // leaves the contents of the former backend alone.
        plat::clipboard_clear();
        plat::clipboard_setbackend(saved);
    }
    // Writes straight to the board, past the clipboard object and the plat functions, as a copy
    // made elsewhere would. The ASSERT returns only from put, so a failed write does not stop the
    // calling test by itself.
    void put(const std::string &text) { ASSERT_TRUE(board.setText(text)); }
    // Reads the board itself, so a test sees what was really stored and not what the clipboard
    // object makes of it.
    std::string held() {
        std::string t;
        board.getText(&t);
        return t;
    }
    // Asks about one kind by its bit. The tests use 1 for text, 2 for older patcher text, 4 for a
    // patcher, 8 for a picture and 16 for attributes.
    long has(long type) { return answer_of(object_method(x, gensym("hasdatatype"), word(type))); }
    long count() { return answer_of(object_method(x, gensym("objectcount"))); }
    // Lets two dictionaries be compared as their JSON text, which covers nested values and the
    // order they are written in. The text is copied before the writer is freed, and a writer that
    // gives no output yields an empty string.
    static std::string json_of(t_dictionary *d) {
        t_jsonwriter *w = jsonwriter_new();
        jsonwriter_writedictionary(w, d);
        t_handle h = nullptr;
        object_method(w, gensym("getoutput"), &h);
        std::string s = h && *h ? *h : "";
        object_free(w);
        return s;
    }

    plat::MemoryClipboard board;
    plat::ClipboardBackend *saved = nullptr;
    t_object *x = nullptr;
};

// Two boxes and no cords. The braces in the first box's text are there to trip a box count that
// would match braces without regard to strings: the count has to stay 2.
const char *kPatcherJson =
    "{\"boxes\":[{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"a\",\"text\":\"lprobe a {x}\",\"patching_rect\":[10,10,60,20]}},"
    "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"b\",\"text\":\"lprobe b\",\"patching_rect\":[10,60,60,20]}}],"
    "\"lines\":[]}";

TEST_F(Clipboard, CompressedPatcherIsPatcherTextOnly) {
    t_dictionary *d = ruxtest::parse_dictionary(kPatcherJson);
    ASSERT_NE(d, nullptr);
    // The messages that write to the clipboard answer 0 on success. The last argument switches
    // compression on.
    ASSERT_EQ(answer_of(object_method(x, gensym("fromdictionary_compress"), d, word(1))), 0);
    EXPECT_NE(held().find("----------begin_rux5_patcher----------\r\n"), std::string::npos);
    // The word would stand in the plain JSON, so its absence shows that the body between the
    // marker lines is encoded.
    EXPECT_EQ(held().find("boxes"), std::string::npos);
    EXPECT_EQ(has(1), 1);
    EXPECT_EQ(has(4), 1);
    EXPECT_EQ(has(2), 0);
    EXPECT_EQ(has(16), 0);
    EXPECT_EQ(has(8), 0);
    // The global function gives all kinds in one mask, here 5, and has to agree with the single
    // questions above.
    EXPECT_EQ(clipboard_getdatatypes(), 1 | 4);
    // The box entries cannot be read from the encoded text, so counting them takes an inflated
    // copy of the block.
    EXPECT_EQ(count(), 2);
    t_dictionary *back = nullptr;
    ASSERT_EQ(answer_of(object_method(x, gensym("todictionary"), &back)), 0);
    ASSERT_NE(back, nullptr);
    // Compared as text, the round trip through compression must lose nothing, not even the order
    // of the keys.
    EXPECT_EQ(json_of(back), json_of(d));
    object_free(back);
    // Without the flag the text is the JSON itself.
    ASSERT_EQ(answer_of(object_method(x, gensym("fromdictionary"), d)), 0);
    // An exact comparison: no marker lines and no line ending may be added to plain JSON.
    EXPECT_EQ(held(), json_of(d));
    object_free(d);
}

// A compressed block that carries no data, is cut short or damaged, or inflates past the limit
// pastes nothing and says so, as broken JSON text does; each is inflated once however often the
// clipboard is asked about it.
TEST_F(Clipboard, BrokenCompressedBlocksAreRefusedWithTheConversionError) {
    const std::string begin = "----------begin_rux5_patcher----------\r\n";
    const std::string end = "-----------end_rux5_patcher-----------\r\n";
    // Builds a clipboard block with the real compressor. The handle starts empty and is filled by
    // the call; it is then read as a zero-terminated string and freed once the copy is made.
    auto compressed = [](const std::string &json) {
        t_handle h = sysmem_newhandle(0);
        patchertext_compress(json.data(), static_cast<long>(json.size()), h);
        std::string text = *h;
        sysmem_freehandle(h);
        return text;
    };
    // JSON allows the 20000 spaces after the closing brace. The content stays well below the limit
    // of 65536 bytes, so the copy shortened below fails for its missing end and not for its size.
    std::string whole = compressed(std::string(kPatcherJson) + std::string(20000, ' '));
    // The last characters of the body go: the stream ends short.
    std::string cut = whole;
    // Removes 40 characters just before the line ending that precedes the end marker. With the
    // marker at 300, characters 258 to 297 go and the CR LF at 298 and 299 stays, so both markers
    // are intact and only the data is short.
    cut.erase(cut.find("-----------end") - 2 - 40, 40);
    // Valid JSON of 10 + 200000 + 2 = 200012 bytes. The spaces pack into a small block, so only
    // the inflated size can give it away.
    const std::string large = compressed("{\"boxes\":[" + std::string(200000, ' ') + "]}");
    struct Case {
        const char *what;
        std::string text;
        // A piece of the reason expected in the last console line; the wording around it is left
        // open.
        const char *why;
    } cases[] = {
        {"only a dot", begin + ".\r\n" + end, "carries no data"},
        {"a count of 0", begin + "0.\r\n" + end, "carries no data"},
        {"digits only", begin + "1234\r\n" + end, "carries no data"},
        {"cut short", cut, "cut short or damaged"},
        {"past the limit", large, "more than 64 KiB"},
    };
    // Lowers the limit for the whole process and keeps the former one, which is put back after the
    // loop so that later tests are not held to 64 KiB.
    const size_t limit = rux::patchertext_setinflatelimit(64 * 1024);
    for (const Case &c : cases) {
        ruxtest::ConsoleCapture console;
        put(c.text);
        const long inflated = rux::patchertext_inflatecount();
        // The kind is told by the marker lines alone, so a block that cannot be inflated still
        // counts as a patcher. Only the count and the paste show that it is broken.
        EXPECT_EQ(has(4), 1) << c.what;
        EXPECT_EQ(count(), 0) << c.what;
        // Asked twice on purpose: together with the count above, this makes three chances to
        // inflate the same text, of which at most one may be used.
        for (int i = 0; i < 2; ++i) {
            // The junk value makes the null check below mean something: a pointer that started as
            // null would pass even if the method left it alone.
            t_dictionary *d = reinterpret_cast<t_dictionary *>(word(1));
            EXPECT_NE(answer_of(object_method(x, gensym("todictionary"), &d)), 0) << c.what;
            EXPECT_EQ(d, nullptr) << c.what;
        }
        // At most one and not exactly one, because a block without data may be turned away before
        // any inflating.
        EXPECT_LE(rux::patchertext_inflatecount() - inflated, 1) << c.what;
        const std::vector<std::string> lines = console.lines();
        ASSERT_GE(lines.size(), 2u) << c.what;
        // The report comes as two lines, a general one that names the conversion and then the
        // reason, hence the last but one line here and the last one below.
        EXPECT_NE(lines[lines.size() - 2].find("clipboard JSON conversion"), std::string::npos) << c.what;
        EXPECT_NE(lines.back().find(c.why), std::string::npos) << c.what << ": " << lines.back();
    }
    rux::patchertext_setinflatelimit(limit);
    // A whole block is inflated once for all the questions and pastes about it, and again once the
    // clipboard holds another text.
    put(whole);
    const long inflated = rux::patchertext_inflatecount();
    EXPECT_EQ(count(), 2);
    for (int i = 0; i < 3; ++i) {
        t_dictionary *d = nullptr;
        ASSERT_EQ(answer_of(object_method(x, gensym("todictionary"), &d)), 0);
        // Each dictionary belongs to the caller and is freed before the next is asked for, so the
        // later answers cannot lean on an earlier one.
        object_free(d);
    }
    EXPECT_EQ(rux::patchertext_inflatecount() - inflated, 1);
    put(compressed(kPatcherJson));
    EXPECT_EQ(count(), 2);
    // Still measured from the first reading: one for the padded text and one for the text that
    // replaced it.
    EXPECT_EQ(rux::patchertext_inflatecount() - inflated, 2);
}

TEST_F(Clipboard, KindsOfText) {
    struct Case {
        const char *what;
        std::string text;
        long types;  // of 2, 4, 16 (1 is always there)
    };
    // Made by the compressor at run time, so the table holds a real block and does not depend on
    // how the encoded text looks.
    const std::string block = [] {
        t_handle h = sysmem_newhandle(0);
        patchertext_compress(kPatcherJson, static_cast<long>(std::strlen(kPatcherJson)), h);
        std::string s = *h;
        sysmem_freehandle(h);
        return s;
    }();
    // Older text and JSON are recognised only at the start, after white space, so a leading word
    // or high byte hides them. A compressed block is found wherever it stands. With both keys
    // present the patcher wins, though "attributes" comes first in that case, and the keys count
    // only behind an opening brace.
    const std::vector<Case> cases = {
        {"plain", "hello", 0},
        {"legacy header", "  \r\nrux v2;\r#N vpatcher 1 1 2 2;", 2},
        {"legacy box line", "\t#P newex 1 2 3 4 metro;", 2},
        {"legacy object line", "#N metro 100;", 2},
        {"header in the middle only", "x rux v2;", 0},
        {"patcher json", " {\"boxes\": []}", 4},
        {"attribute json", "{\"attributes\": {}}", 16},
        {"both keys", "{\"attributes\":{}, \"boxes\":[]}", 4},
        {"brace without keys", "{\"other\": 1}", 0},
        {"keys without brace", "[\"boxes\"]", 0},
        {"high byte hides the brace", "\xc3\xa9{\"boxes\":[]}", 0},
        {"high byte hides legacy text", "\xc3\xa9#N vpatcher 1 1 2 2;", 0},
        {"high byte hides the header", "\xc3\xa9rux v2;", 0},
        {"high byte, then a block", "\xc3\xa9 see:\r\n" + block, 4},
        {"block after text", "look: " + block, 4},
    };
    for (const Case &c : cases) {
        put(c.text);
        EXPECT_EQ(has(1), 1) << c.what;
        // The answer is a plain 1 or 0 and not the bit asked for, so the expected mask has to be
        // turned into that form first.
        EXPECT_EQ(has(2), (c.types & 2) ? 1 : 0) << c.what;
        EXPECT_EQ(has(4), (c.types & 4) ? 1 : 0) << c.what;
        EXPECT_EQ(has(16), (c.types & 16) ? 1 : 0) << c.what;
        EXPECT_EQ(clipboard_getdatatypes(), 1 | c.types) << c.what;
    }
    plat::clipboard_clear();
    // Besides the five kinds this asks for 3, which joins two bits, and for 32, a bit that stands
    // for none of the kinds used here. An empty clipboard says no to all of them.
    for (long type : {1, 2, 4, 8, 16, 3, 32}) EXPECT_EQ(has(type), 0) << type;
    EXPECT_EQ(clipboard_getdatatypes(), 0);
}

TEST_F(Clipboard, ObjectCount) {
    struct Case {
        const char *what;
        std::string text;
        long count;
    };
    // For older text the count stops at 2, enough to tell none, one and several apart: a copycount
    // of 5 and a text with three object lines both give 2. A negative copycount gives 0, and
    // cords, window settings and "#P pop" are not objects. In JSON, a box entry that does not
    // close is not counted.
    const std::vector<Case> cases = {
        {"two boxes", kPatcherJson, 2},
        {"one box, braces in its text", "{\"boxes\":[{\"box\":{\"text\":\"a } { b\"}}]}", 1},
        {"box that does not close", "{\"boxes\":[{\"box\":{\"text\":\"a\"", 0},
        {"no box", "{\"boxes\":[]}", 0},
        {"attributes", "{\"attributes\":{\"box\":{}}}", 0},
        {"copycount 5", "#P window clipboard copycount 5;\r#P newex 1 1 1 1 a;", 2},
        {"copycount 1", "#P window clipboard copycount 1;", 1},
        {"copycount at the very end", "#P window clipboard copycount", 0},
        {"copycount negative", "#P window clipboard copycount -4;", 0},
        {"one object and a cord", "#P newex 1 1 1 1 a;\r#P connect 0 0 1 0;", 1},
        {"settings only", "#P window setfont \"Sans Serif\" 9.;\r#P window linecount 1;\r#P pop;\r#P fasten 1 0 0 0 1 1;", 0},
        {"three objects", "#P newex 1 1 1 1 a;\r#P message 1 1 1 1 b;\r#P toggle 1 1 1;", 2},
        {"not legacy", "hello #P newex", 0},
    };
    for (const Case &c : cases) {
        put(c.text);
        EXPECT_EQ(count(), c.count) << c.what;
    }
    plat::clipboard_clear();
    EXPECT_EQ(count(), 0);
}

TEST_F(Clipboard, CopyText) {
    struct Case {
        const char *what;
        std::string text;
        const char *copy;  // null: the handle is not touched
    };
    // The text wanted lies between the phrase "window clipboard copytext" and the mark #E, without
    // surrounding quotes. Nothing between them gives an empty string, which is an answer; a
    // missing phrase or mark is none. The last two cases hold both, but the text does not start as
    // older text and so is not searched.
    const std::vector<Case> cases = {
        {"quoted", "#P window clipboard copytext \"hello world\" #E;", "hello world"},
        {"bare", "#P window clipboard copytext hi there #E;", "hi there"},
        {"mark right after the phrase", "#P window clipboard copytext #E;", ""},
        {"phrase at the end", "#P window clipboard copytext", nullptr},
        {"no mark", "#P window clipboard copytext \"hello\";", nullptr},
        {"no phrase", "#P newex 1 1 1 1 a;", nullptr},
        {"not legacy text", "text window clipboard copytext x #E", nullptr},
        {"json", "{\"boxes\": \"window clipboard copytext x #E\"}", nullptr},
    };
    for (const Case &c : cases) {
        put(c.text);
        t_handle h = sysmem_newhandle(0);
        // Fills the handle with nine letters and the closing zero, 10 bytes, so that a call that
        // writes nothing can be told from one that writes an empty string.
        sysmem_ptrandhand(const_cast<char *>("untouched"), h, 10);
        object_method(x, gensym("getcopytext"), h);
        EXPECT_STREQ(*h, c.copy ? c.copy : "untouched") << c.what;
        sysmem_freehandle(h);
    }
}

TEST_F(Clipboard, ToBinbufMakesAWholePatcherWhenAsked) {
    // Takes the length from binbuf_totext and does not look for a closing zero, so the comparison
    // covers exactly the bytes the binbuf produced.
    auto text_of = [](t_binbuf *b) {
        t_handle h = sysmem_newhandle(0);
        t_ptr_size size = 0;
        binbuf_totext(b, h, &size);
        std::string s(*h, size);
        sysmem_freehandle(h);
        return s;
    };
    // The flag goes both ways. Going in, it asks for a whole patcher; coming back, it says whether
    // the clipboard held one itself. The lambda works on its own copy and passes the answer out
    // through "after".
    auto read = [&](const std::string &clip, short flag, short *after) {
        put(clip);
        t_binbuf *b = binbuf_new();
        EXPECT_EQ(answer_of(object_method(x, gensym("tobinbuf"), b, &flag)), 0);
        *after = flag;
        std::string s = text_of(b);
        freeobject(reinterpret_cast<t_object *>(b));
        return s;
    };
    short flag = -1;
    // Bare lines with the flag set are wrapped in a header, a default window line and a closing
    // pop. The flag still comes back 0, because the clipboard held only lines. The single returns
    // of the input come out as CR LF.
    EXPECT_EQ(read("#P newex 1 2 3 4 metro;\r", 1, &flag),
              "rux v2;\r\n#N vpatcher 100 100 700 500;\r\n#P newex 1 2 3 4 metro;\r\n#P pop;\r\n");
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(read("#P newex 1 2 3 4 metro;\r", 0, &flag), "#P newex 1 2 3 4 metro;\r\n");
    EXPECT_EQ(flag, 0);
    // Text that is a whole patcher already gets no second wrapping, and the flag stays 1.
    EXPECT_EQ(read("rux v2;\r#N vpatcher 1 2 3 4;\r#P pop;\r", 1, &flag), "rux v2;\r\n#N vpatcher 1 2 3 4;\r\n#P pop;\r\n");
    EXPECT_EQ(flag, 1);
    plat::clipboard_clear();
    t_binbuf *b = binbuf_new();
    flag = 0;
    // With nothing on the clipboard the call fails, and the binbuf remains the caller's to free.
    EXPECT_EQ(answer_of(object_method(x, gensym("tobinbuf"), b, &flag)), -1);
    freeobject(reinterpret_cast<t_object *>(b));
}

TEST_F(Clipboard, FromBinbufWritesOlderText) {
    t_binbuf *b = binbuf_new();
    std::string text = "#P newex 1 2 3 4 metro 100;";
    // binbuf_text wants the address of a text pointer, as a handle would give it. A separate
    // variable supplies that, since the string's own pointer cannot be passed by address.
    char *p = text.data();
    binbuf_text(b, &p, static_cast<long>(text.size()));
    ASSERT_EQ(answer_of(object_method(x, gensym("frombinbuf"), b)), 0);
    // Freed before the clipboard is read, so the stored text must stand on its own.
    freeobject(reinterpret_cast<t_object *>(b));
    EXPECT_EQ(held(), "#P newex 1 2 3 4 metro 100;\r\n");
    EXPECT_EQ(has(2), 1);
}

TEST_F(Clipboard, BadJsonIsReportedAndGivesNothing) {
    ruxtest::ConsoleCapture console;
    // Starts like patcher JSON, with the brace and the key, and then breaks off inside the array,
    // so the failure comes from the parser and not from the choice of kind.
    put("{\"boxes\": [1, 2");
    t_dictionary *d = reinterpret_cast<t_dictionary *>(word(1));
    EXPECT_NE(answer_of(object_method(x, gensym("todictionary"), &d)), 0);
    EXPECT_EQ(d, nullptr);
    const std::vector<std::string> lines = console.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[lines.size() - 2].find("clipboard JSON conversion"), std::string::npos) << lines[lines.size() - 2];
    EXPECT_FALSE(lines.back().empty());
    // A JSON array is no dictionary.
    put("[1, 2]");
    // The array parses without error and is refused only for its type.
    EXPECT_EQ(answer_of(object_method(x, gensym("todictionary"), &d)), -1);
    EXPECT_EQ(d, nullptr);
}

TEST_F(Clipboard, TextCrossesAsUtf8AndIsSizedAsUtf16) {
    const char *text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5";  // a, e acute, euro, a note beyond 16 bits
    // The size passed for text has no effect: 999 here and 0 further down both store the whole
    // string, up to its closing zero.
    ASSERT_EQ(answer_of(object_method(x, gensym("setdata"), word(999), word(1), text)), 0);
    EXPECT_EQ(held(), text);
    // 1 + 1 + 1 + 2 units and the zero, two bytes each.
    EXPECT_EQ(answer_of(object_method(x, gensym("getdatasize"), word(1))), 12);
    t_handle h = sysmem_newhandle(0);
    ASSERT_EQ(answer_of(object_method(x, gensym("getdata"), h, word(1))), 0);
    EXPECT_STREQ(*h, text);
    // The handle holds UTF-8: 1 + 2 + 3 + 4 bytes and the zero make 11, while getdatasize gave 12
    // for the same text in UTF-16. The reported size is therefore not the length of what getdata
    // delivers.
    EXPECT_EQ(sysmem_handlesize(h), std::strlen(text) + 1);
    // Ill-formed UTF-8 arrives as U+FFFD.
    ASSERT_EQ(answer_of(object_method(x, gensym("setdata"), word(0), word(1), "a\xff" "b\xc3" "c\xed\xa0\x80")), 0);
    // The stray 0xff and the lead byte without its follower give one replacement each; the encoded
    // surrogate half, three bytes long, gives three. The literals are split because "b" and "c"
    // would otherwise be read as further hex digits.
    EXPECT_EQ(held(), "a\xef\xbf\xbd" "b\xef\xbf\xbd" "c\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
    plat::clipboard_clear();
    EXPECT_EQ(answer_of(object_method(x, gensym("getdatasize"), word(1))), 0);
    EXPECT_EQ(answer_of(object_method(x, gensym("getdata"), h, word(1))), -1);
    sysmem_freehandle(h);
}

// A bitmap of the given depth and size, rows bottom-up, each padded to four bytes.
std::vector<unsigned char> dib(int32_t w, int32_t h, uint16_t bits, uint32_t header = 40) {
    const size_t row = ((static_cast<size_t>(w) * bits / 8) + 3) & ~size_t(3);
    std::vector<unsigned char> d(header + row * static_cast<size_t>(h > 0 ? h : 0), 0);
    // Bitmap headers are little-endian, so the lowest byte goes first whatever machine the test
    // runs on.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(0, header);
    put32(4, static_cast<uint32_t>(w));
    put32(8, static_cast<uint32_t>(h));
    d[12] = 1;
    d[14] = static_cast<unsigned char>(bits);
    return d;
}

TEST_F(Clipboard, PictureOfTwentyFourBits) {
    std::vector<unsigned char> d = dib(3, 2, 24);
    // Stored bottom row first: the bottom-left pixel is blue (B, G, R order), the top-left red.
    d[40 + 0] = 255;
    // Byte 54: 40 for the header, 12 to step over the padded bottom row, and 2 for red, the third
    // byte of a pixel.
    d[40 + 12 + 2] = 255;
    // Unlike text, a picture has no closing mark, so here the size given must be the real one.
    ASSERT_EQ(answer_of(object_method(x, gensym("setdata"), word(static_cast<long>(d.size())), word(8), d.data())), 0);
    EXPECT_EQ(has(8), 1);
    EXPECT_EQ(has(1), 0);
    EXPECT_EQ(answer_of(object_method(x, gensym("getdatasize"), word(8))), static_cast<long>(d.size()));
    t_jsurface *s = nullptr;
    ASSERT_EQ(answer_of(object_method(x, gensym("getimage"), &s)), 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 3);
    EXPECT_EQ(jgraphics_image_surface_get_height(s), 2);
    t_jrgba top{}, bottom{};
    // Row 0 of the surface is the top one, so the reader has to turn the stored order of the rows
    // round.
    jgraphics_image_surface_get_pixel(s, 0, 0, &top);
    jgraphics_image_surface_get_pixel(s, 0, 1, &bottom);
    EXPECT_DOUBLE_EQ(top.red, 1.0);
    EXPECT_DOUBLE_EQ(top.blue, 0.0);
    EXPECT_DOUBLE_EQ(bottom.blue, 1.0);
    EXPECT_DOUBLE_EQ(bottom.red, 0.0);
    jgraphics_surface_destroy(s);
    // Writing text drops the picture.
    put("text");
    ASSERT_TRUE(plat::clipboard_settext("text"));
    EXPECT_EQ(has(8), 0);
    EXPECT_EQ(clipboard_getimage(&s), -1);
}

TEST_F(Clipboard, PicturesOfOtherDepthsOrDamagedAreRefused) {
    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
        const char *message;
    };
    std::vector<unsigned char> shortrows = dib(4, 4, 24);
    // Four rows of 12 bytes make 48; one byte less leaves the last row incomplete.
    shortrows.resize(shortrows.size() - 1);
    std::vector<unsigned char> huge = dib(1, 1, 24);
    // At three bytes a pixel the row would take 6442450941 bytes, which does not fit in 32 bits. A
    // wrapped result could look small enough to pass the check against the data.
    huge[4] = 0xff, huge[5] = 0xff, huge[6] = 0xff, huge[7] = 0x7f;  // 2^31 - 1 wide
    std::vector<unsigned char> farheader = dib(1, 1, 24);
    // The header claims 4000 bytes while the whole bitmap has 44, so the pixels would begin far
    // behind its end.
    farheader[0] = 0xa0, farheader[1] = 0x0f;  // 4000
    std::vector<unsigned char> shortheader = dib(2, 2, 24);
    shortheader.resize(20);
    // A wrong depth has its own message; every other case is reported as damaged. The bitmap 16385
    // pixels wide is complete and fails for its width alone.
    const std::vector<Case> cases = {
        {"32 bits", dib(2, 2, 32), "clipboard_getimage: clipboard image is not 24 bits"},
        {"8 bits", dib(2, 2, 8), "clipboard_getimage: clipboard image is not 24 bits"},
        {"short header", shortheader, "clipboard_getimage: clipboard image is damaged"},
        {"header says 12", dib(2, 2, 24, 12), "clipboard_getimage: clipboard image is damaged"},
        {"header beyond the data", farheader, "clipboard_getimage: clipboard image is damaged"},
        {"rows beyond the data", shortrows, "clipboard_getimage: clipboard image is damaged"},
        {"zero width", dib(0, 2, 24), "clipboard_getimage: clipboard image is damaged"},
        {"negative height", dib(2, -2, 24), "clipboard_getimage: clipboard image is damaged"},
        {"wider than a surface", dib(16385, 1, 24), "clipboard_getimage: clipboard image is damaged"},
        {"row size overflowing", huge, "clipboard_getimage: clipboard image is damaged"},
    };
    for (const Case &c : cases) {
        ruxtest::ConsoleCapture console;
        // Storing does not judge the bytes: the damaged bitmaps are accepted here and refused only
        // when they are read.
        ASSERT_TRUE(plat::clipboard_setpicture(c.bytes.data(), c.bytes.size()));
        t_jsurface *s = reinterpret_cast<t_jsurface *>(word(1));
        EXPECT_EQ(clipboard_getimage(&s), -1) << c.what;
        EXPECT_EQ(s, nullptr) << c.what;
        EXPECT_TRUE(console.contains(c.message)) << c.what;
    }
}

// Adds the probe class, whose objects record themselves when made. newfrom gives no patcher back
// to the test, so the probes in its boxes are the way to find what it opened.
class ClipboardNewfrom : public Clipboard {
protected:
    void SetUp() override {
        Clipboard::SetUp();
        ruxtest::probe_class();
        // The record of what probes heard is shared by the whole process and would still hold
        // entries from earlier tests.
        ruxtest::probe_heard().clear();
    }
    void newfrom() { object_method(x, gensym("newfrom")); }
};

TEST_F(ClipboardNewfrom, EmptyClipboardMakesNothing) {
    const size_t probes = ruxtest::probes().size();
    t_object *editor = rux::jed_newest();
    // Neither a new probe nor a new editor may appear, so both are noted beforehand and compared
    // afterwards.
    newfrom();
    EXPECT_EQ(ruxtest::probes().size(), probes);
    EXPECT_EQ(rux::jed_newest(), editor);
}

TEST_F(ClipboardNewfrom, OlderTextOpensAnUntitledPatcher) {
    put("#P newex 10 20 50 196617 lprobe nf1;\r#P newex 10 80 50 196617 lprobe nf2;\r#P connect 0 0 1 0;\r");
    newfrom();
    ASSERT_GE(ruxtest::probes().size(), 2u);
    // The newest probe stands last in the list, and its patcher is the one just opened.
    t_object *p = ruxtest::probes().back()->patcher;
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(object_classname(p), gensym("jpatcher"));
    // rfind with position 0 tests only the beginning, so the number after "Untitled" does not
    // matter.
    EXPECT_EQ(std::string(object_attr_getsym(p, gensym("name"))->name).rfind("Untitled", 0), 0u);
    // The patcher counts as changed from the start, since its contents came from the clipboard and
    // not from a file, and it opens unlocked.
    EXPECT_EQ(object_attr_getlong(p, gensym("dirty")), 1);
    EXPECT_EQ(object_attr_getlong(p, gensym("locked")), 0);
    EXPECT_EQ(reinterpret_cast<rux::t_jpatcher *>(p)->linecount >= 0, true);
    freeobject(p);
}

TEST_F(ClipboardNewfrom, PatcherJsonOpensAnUntitledPatcher) {
    put(kPatcherJson);
    newfrom();
    ASSERT_GE(ruxtest::probes().size(), 2u);
    t_object *p = ruxtest::probes().back()->patcher;
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(object_classname(p), gensym("jpatcher"));
    EXPECT_EQ(linklist_getsize(reinterpret_cast<rux::t_jpatcher *>(p)->boxes), 2);
    EXPECT_EQ(object_attr_getlong(p, gensym("dirty")), 1);
    freeobject(p);
}

// The answer of the text's last line is a number (here 1, the count of cords), or an object
// nobody owns: no patcher opens.
TEST_F(ClipboardNewfrom, LastLineAnsweringSomethingElseOpensNothing) {
    // Asking for an untitled name uses up a number, so two askings in a row differ by 1. Had
    // newfrom named a patcher in between, the second would be 2 higher: 7 and 9 instead of 7 and
    // 8.
    auto number = [] { return std::atol(rux::jwind_untitledname()->name + std::strlen("Untitled")); };
    for (const char *text : {"rux v2;\r#N vpatcher 10 10 100 100;\r#P newex 10 20 50 196617 lprobe lc1;\r"
                             "#P newex 10 80 50 196617 lprobe lc2;\r#P connect 1 0 0 0;\r#P getlinecount;\r",
                             "rux v2;\r#N lprobe orphan;\r"}) {
        ruxtest::ConsoleCapture console;
        put(text);
        const long before = number();
        newfrom();
        EXPECT_EQ(number(), before + 1) << text << ": no untitled patcher was named";
    }
    // The objects are gathered first and freed after the walk, since freeing one may change the
    // list of probes. Only "lc1" leads to its patcher: "lc2" sits in the same one, which must be
    // freed once.
    std::vector<t_object *> leftovers;
    for (ruxtest::t_lprobe *probe : ruxtest::probes()) {
        if (probe->tag == gensym("orphan")) leftovers.push_back(&probe->ob);
        else if (probe->tag == gensym("lc1")) leftovers.push_back(probe->patcher);
    }
    for (t_object *o : leftovers) freeobject(o);
}

TEST_F(ClipboardNewfrom, OtherTextOpensATextEditor) {
    put("just some words");
    newfrom();
    // Text that is no patcher goes to a text editor, again untitled and again left for the test to
    // free.
    t_object *editor = rux::jed_newest();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(rux::jed_text(editor), "just some words");
    EXPECT_EQ(std::string(object_attr_getsym(editor, gensym("title"))->name).rfind("Untitled", 0), 0u);
    object_free(editor);
}

}  // namespace
