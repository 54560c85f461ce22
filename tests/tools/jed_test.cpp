// The text editor window without a display: text in and out, files opened and saved, pasting,
// finding, undo, the commands and an owner's hooks.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_fileformat.h"
#include "rux_patchertext.h"
#include "rux_preferences.h"
#include "common/file_failures.h"
#include "common/heap_in_use.h"
#include "common/writer_targets.h"
#include "common/toolkit_environment.h"
#include "platform/display/plat_clipboard.h"
#include "platform/plat_file.h"
#include "platform/plat_text.h"
#include "tools/console.h"
#include "tools/jed/jed.h"
#include "tools/jed/jed_internal.h"

namespace {

// Editors are driven by the messages their host sends, such as settext, saveto and undo, and by
// key presses on the text component; then text, selection, title and unsaved state are compared.
// Editor and Folder release what they hold in their destructors. A test that opens a file swaps
// the Editor's own object for the one from rux::jed_newest. The test owner's hooks write to
// g_heard and answer from g_edsave_answer, both reset by new_owner, so an answer must be set after
// the owner is made. settle runs the message loop briefly so that queued notices arrive before a
// check.
void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }

// An editor without a window, freed with the test.
struct Editor {
    // With 1 as the second argument the editor starts hidden; "vis" shows it later.
    explicit Editor(t_object *owner = nullptr) : ob(jed_new(owner, 1)) {}
    // A test may free the editor itself, but must then set ob to null, or it would be freed twice.
    ~Editor() {
        if (ob) object_free(ob);
    }
    // The cast needs the object header to stand first in t_jed.
    rux::t_jed *jed() const { return reinterpret_cast<rux::t_jed *>(ob); }
    rux::JedTextEditor &editor() const { return *jed()->editor; }
    std::string text() const { return rux::jed_text(ob); }
    long dirty() const { return object_attr_getlong(ob, gensym("dirty")); }
    std::string title() const { return object_attr_getsym(ob, gensym("title"))->name; }
    // Without an encoding a null symbol is passed and the editor works it out from the bytes. No
    // length is passed, so text with a zero byte has to go through rux::jed_settext instead.
    void settext(const char *text, const char *encoding = nullptr) {
        object_method(ob, gensym("settext"), const_cast<char *>(text), encoding ? gensym(encoding) : nullptr);
    }
    void command(const char *name) {
        t_atom rv;
        object_method_typed(ob, gensym(name), 0, nullptr, &rv);
    }
    // Gives the method's own result, nonzero when the command can be used now; the two longs are
    // places it may write to and are ignored here.
    long enabled(const char *name) {
        long first = 0, second = 0;
        return reinterpret_cast<intptr_t>(object_method(ob, gensym("updatecommand"), gensym(name), &first, &second));
    }
    juce::Range<int> selection() const { return editor().getHighlightedRegion(); }
    t_object *ob;
};

// A folder of the test's own with its path id.
struct Folder {
    // The save and open calls take a path id, not a folder name, so the id is looked up once. The
    // leaf is required by the call and not used.
    Folder() : name(plat::private_temp_folder("rux-jed")) {
        char leaf[MAX_FILENAME_CHARS];
        path_frompathname(name.c_str(), &path, leaf);
    }
    ~Folder() { plat::folder_remove_all(name); }
    // Binary mode keeps line ends as given on every platform, which the CR LF checks depend on;
    // read does the same.
    void put(const std::string &file, const std::string &bytes) const {
        std::ofstream(name + "/" + file, std::ios::binary) << bytes;
    }
    // A missing file reads as an empty string, so use exists to tell it from an empty file.
    std::string read(const std::string &file) const {
        std::ifstream in(name + "/" + file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string &file) const { return std::ifstream(name + "/" + file).good(); }
    std::string name;
    short path = 0;
};

// Answers 0 when the text was saved and another value when it was not. The path id is widened to
// pointer size because the untyped call passes its arguments as pointers.
long saveto(t_object *ed, const char *name, short path) {
    return reinterpret_cast<intptr_t>(
        object_method(ed, gensym("saveto"), const_cast<char *>(name), reinterpret_cast<void *>(static_cast<intptr_t>(path))));
}

// An owner whose hooks record what they were given.
struct t_owner {
    // The object header has to come first, since the hooks and object_alloc treat the same address
    // as both types.
    t_object ob;
};
// What the "edsave" hook returns: nonzero says the owner has dealt with the save, so no file is
// written; 0 leaves the writing to the editor.
long g_edsave_answer = 0;
// One entry for each hook call, in call order, such as "edsave kept.txt words".
std::vector<std::string> g_heard;

// The text is taken by its length, not up to a zero byte, so an entry shows exactly the bytes the
// editor handed over.
long owner_edsave(t_owner *, char **h, long length, const char *name, short) {
    g_heard.push_back(std::string("edsave ") + name + " " + std::string(*h, static_cast<size_t>(length)));
    return g_edsave_answer;
}
void *owner_edclose(t_owner *, char **h, long length) {
    g_heard.push_back("edclose " + std::string(*h, static_cast<size_t>(length)));
    return nullptr;
}
// The 1 in rv tells the editor that the paste is done, so it inserts nothing itself. rv may be
// null when the sender wants no result.
void *owner_paste(t_owner *, t_symbol *, long, t_atom *, t_atom *rv) {
    g_heard.push_back("paste");
    if (rv) atom_setlong(rv, 1);
    return nullptr;
}

t_object *new_owner() {
    // The class is built and registered on the first call only; later owners reuse it.
    static t_class *c = [] {
        // The constructor is a stub because the instances come straight from object_alloc below.
        // The plus turns the lambda into a plain function pointer, which the cast needs.
        t_class *k = class_new("jedtestowner", reinterpret_cast<t_method>(+[]() -> void * { return nullptr; }), nullptr,
                               sizeof(t_owner), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(owner_edsave), "edsave", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(owner_edclose), "edclose", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(owner_paste), "paste", A_GIMMEBACK, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    // Clearing here gives each owner an empty record, whatever an earlier test left behind.
    g_heard.clear();
    g_edsave_answer = 0;
    return static_cast<t_object *>(object_alloc(c));
}

// Puts a clipboard held in memory in place of the current one, so tests neither read nor change
// the user's. The destructor body runs before board is destroyed, so the earlier backend is back
// while board still exists.
struct ClipboardSwap {
    ClipboardSwap() { before = plat::clipboard_setbackend(&board); }
    ~ClipboardSwap() { plat::clipboard_setbackend(before); }
    plat::MemoryClipboard board;
    plat::ClipboardBackend *before = nullptr;
};

TEST(Jed, SetTextKeepsItCleanAndTypingMakesItDirty) {
    Editor e;
    ASSERT_NE(e.ob, nullptr);
    e.settext("abc");
    // Change notices that arrive late would mark the text unsaved, so they get their chance before
    // the check.
    settle();
    EXPECT_EQ(e.text(), "abc");
    EXPECT_EQ(e.dirty(), 0);
    e.editor().setCaretPosition(3);
    e.editor().keyPressed(juce::KeyPress('x', 0, 'x'));
    settle();
    EXPECT_EQ(e.text(), "abcx");
    EXPECT_EQ(e.dirty(), 1);
}

TEST(Jed, UndoAndRedoFollowTheHistory) {
    Editor e;
    e.settext("abc");
    EXPECT_EQ(e.enabled("undo"), 0) << "a new text has nothing to undo";
    e.editor().setCaretPosition(3);
    e.editor().keyPressed(juce::KeyPress('x', 0, 'x'));
    EXPECT_EQ(e.enabled("undo"), 1);
    EXPECT_EQ(e.enabled("redo"), 0);
    e.command("undo");
    EXPECT_EQ(e.text(), "abc");
    EXPECT_EQ(e.enabled("redo"), 1);
    e.command("redo");
    EXPECT_EQ(e.text(), "abcx");
}

// Keys as the text area takes them: from a text with a selection (anchor, caret), the key leaves
// a text and a selection.
TEST(Jed, KeysEditAndMove) {
    using juce::KeyPress;
    using juce::ModifierKeys;
    // The last row uses commandModifier, which JUCE maps to Ctrl except on Apple systems.
    const auto ctrl = ModifierKeys::ctrlModifier, shift = ModifierKeys::shiftModifier;
    // Blanks before the caret go together with the word before them: Ctrl+Backspace at 9 in "one
    // two  " removes the two blanks and "two", leaving "one " with the caret at 4.
    const struct {
        const char *text;
        int anchor, caret;
        KeyPress key;
        const char *after;
        int start, end;  // the selection after, the caret at `end`
    } cases[] = {
        {"abc", 3, 3, KeyPress(KeyPress::backspaceKey), "ab", 2, 2},
        {"abc", 0, 2, KeyPress('x', 0, 'x'), "xc", 1, 1},
        {"abc", 1, 1, KeyPress(KeyPress::returnKey), "a\nbc", 2, 2},
        {"abc", 1, 1, KeyPress(KeyPress::tabKey, 0, '\t'), "a\tbc", 2, 2},
        {"abc", 0, 0, KeyPress(KeyPress::deleteKey), "bc", 0, 0},
        {"one two", 7, 7, KeyPress(KeyPress::backspaceKey, ctrl, 0), "one ", 4, 4},
        {"one two  ", 9, 9, KeyPress(KeyPress::backspaceKey, ctrl, 0), "one ", 4, 4},
        {"one two", 0, 0, KeyPress(KeyPress::deleteKey, ctrl, 0), "two", 0, 0},
        {"ab\ncd", 4, 4, KeyPress(KeyPress::upKey), "ab\ncd", 1, 1},
        {"ab\ncd", 1, 1, KeyPress(KeyPress::downKey), "ab\ncd", 4, 4},
        {"ab\ncd", 4, 4, KeyPress(KeyPress::homeKey), "ab\ncd", 3, 3},
        {"ab\ncd", 4, 4, KeyPress(KeyPress::endKey), "ab\ncd", 5, 5},
        {"ab\ncd", 4, 4, KeyPress(KeyPress::homeKey, ctrl, 0), "ab\ncd", 0, 0},
        {"abc def", 0, 0, KeyPress(KeyPress::rightKey, ctrl, 0), "abc def", 4, 4},
        {"abc def", 7, 7, KeyPress(KeyPress::leftKey, ctrl, 0), "abc def", 4, 4},
        {"abc", 1, 1, KeyPress(KeyPress::rightKey, shift, 0), "abc", 1, 2},
        {"abc", 0, 2, KeyPress(KeyPress::leftKey), "abc", 0, 0},
        {"abc", 1, 1, KeyPress('a', ModifierKeys::commandModifier, 0), "abc", 0, 3},
    };
    for (const auto &c : cases) {
        Editor e;
        e.settext(c.text);
        // The caret is put at the anchor first and the selection then drawn to the caret. A row's
        // caret may not lie before its anchor, because juce::Range raises an end that is below its
        // start.
        e.editor().setHighlightedRegion({c.anchor, c.anchor});
        if (c.caret != c.anchor) e.editor().setHighlightedRegion({c.anchor, c.caret});
        EXPECT_TRUE(e.editor().keyPressed(c.key)) << c.text << " " << c.key.getTextDescription();
        EXPECT_EQ(e.text(), c.after) << c.text << " " << c.key.getTextDescription();
        EXPECT_EQ(e.selection(), juce::Range<int>(c.start, c.end)) << c.text << " " << c.key.getTextDescription();
        EXPECT_EQ(e.editor().getCaretPosition(), c.end) << c.text << " " << c.key.getTextDescription();
    }
}

// Typing is one step to undo; an edit of another kind, or the caret moved, starts the next.
TEST(Jed, TypingUndoesAsOneStep) {
    Editor e;
    e.settext("ab");
    e.editor().setCaretPosition(2);
    // Five key presses make three steps: the letters xyz are one, Return is the second, and the q
    // typed after the caret moved is the third.
    for (char c : std::string("xyz")) e.editor().keyPressed(juce::KeyPress(c, 0, c));
    e.editor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    e.editor().setCaretPosition(0);
    e.editor().keyPressed(juce::KeyPress('q', 0, 'q'));
    EXPECT_EQ(e.text(), "qabxyz\n");
    for (const char *before : {"abxyz\n", "abxyz", "ab"}) {
        e.command("undo");
        EXPECT_EQ(e.text(), before);
    }
    EXPECT_EQ(e.enabled("undo"), 0);
    // One redo brings back all three letters, as they were undone together.
    e.command("redo");
    EXPECT_EQ(e.text(), "abxyz");
}

// Text goes in with CR LF as one line end; a lone CR stays. The text keeps every character,
// a zero byte included.
TEST(Jed, TextKeepsItsCharacters) {
    Editor e;
    // The zero is added as a character of its own, because a plain literal would end there.
    const std::string bytes = std::string("a\r\nb\rc") + '\0' + "d \xc3\xa9\xf0\x9f\x8e\xb5";
    ASSERT_EQ(rux::jed_settext(e.jed(), bytes.data(), static_cast<long>(bytes.size()), gensym("utf-8")), 0);
    EXPECT_EQ(e.text(), std::string("a\nb\rc") + '\0' + "d \xc3\xa9\xf0\x9f\x8e\xb5");
    // The ten are a, LF, b, CR, c, the zero, d, a blank, the two-byte letter and the four-byte
    // symbol; CR LF has become one, and each longer sequence counts once.
    EXPECT_EQ(e.editor().getTotalNumChars(), 10);
    long length = 0;
    // The length covers the text's bytes without any terminator, and the handle is the caller's to
    // free.
    char **h = rux::jed_texthandle(e.jed(), &length);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::string(*h, static_cast<size_t>(length)), e.text());
    sysmem_freehandle(h);
    // Bytes given as UTF-8 that start no whole character read as the replacement character.
    e.settext("ok\xe2\x82 \x80", "utf-8");
    // The cut-off sequence E2 82 gives one replacement character for each of its two bytes, and
    // the lone 80 gives a third. Naming the encoding matters: without it, bytes that aren't UTF-8
    // are read as Mac Roman.
    EXPECT_EQ(e.text(), "ok\xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd");
}

// A file of one long line of one word opens whole, is broken into rows for the window only, and
// saves as it was.
TEST(Jed, ALongLineOpensWholeAndSavesAsItWas) {
    Folder f;
    std::string line;
    // The letters run on without a blank, so rows can only be broken between characters.
    for (int i = 0; line.size() < 2u * 1024 * 1024; ++i) line += static_cast<char>('a' + i % 26);
    f.put("line.txt", line);
    jed_openfile("line.txt", f.path);
    Editor e;
    // The Editor's own object is newer than the opened file's, so it must be freed before
    // jed_newest is asked, or jed_newest would give that one. The destructor then frees the opened
    // editor.
    object_free(e.ob);
    e.ob = rux::jed_newest();
    ASSERT_NE(e.ob, nullptr);
    EXPECT_EQ(e.editor().getTotalNumChars(), static_cast<int>(line.size()));
    EXPECT_TRUE(e.text() == line);
    // 2 MB over 1024 is 2048, so more rows than that means they hold fewer than 1024 characters on
    // average.
    EXPECT_GT(e.editor().getLayout().rows(), static_cast<int>(line.size() / 1024)) << "broken into rows";
    // An edit and its reversal deep inside the line make the rows be laid out again in place, and
    // the saved bytes must still match.
    e.editor().setCaretPosition(1000000);
    e.editor().keyPressed(juce::KeyPress('-', 0, '-'));
    e.editor().keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
    EXPECT_EQ(saveto(e.ob, "line.txt", f.path), 0);
    EXPECT_TRUE(f.read("line.txt") == line) << "no line end was added";
}

// The text in an editor costs a small multiple of its size.
TEST(Jed, TextCostsASmallMultipleOfItsSize) {
    std::string text;
    const std::string line = "the quick brown fox jumps over the lazy dog and keeps on running\n";
    while (text.size() < 4u * 1024 * 1024) text += line;
    Editor e;
    // Whatever the first settext sets up is then already part of the starting figure, and only the
    // text itself is measured.
    e.settext("");
    const long long before = ruxtest::heap_in_use();
    e.settext(text.c_str());
    const long long used = ruxtest::heap_in_use() - before;
    EXPECT_EQ(e.editor().getTotalNumChars(), static_cast<int>(text.size()));
    // The text is ASCII, so bytes and characters are equal in number. Six bytes a character leaves
    // room for one copy at four bytes each and about two more for everything else.
    EXPECT_LT(used, 6 * static_cast<long long>(text.size())) << used / (1024 * 1024) << " MB for 4 MB";
}

TEST(Jed, TextThatIsNotUtf8ShowsAsMacRoman) {
    Editor e;
    // 8E can't start a UTF-8 character, so the whole text is read as Mac Roman, where it is é. The
    // next text is valid UTF-8 and stays as it is.
    e.settext("caf\x8e");
    EXPECT_EQ(e.text(), "caf\xc3\xa9");
    e.settext("caf\xc3\xa9");
    EXPECT_EQ(e.text(), "caf\xc3\xa9");
    e.settext("\xa5", "macroman");
    EXPECT_EQ(e.text(), "\xe2\x80\xa2");
    // A null text is refused with -1.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(e.ob, gensym("settext"), nullptr, nullptr)), -1);
}

TEST(Jed, InsertedTextGoesAtTheCursorAndMakesItDirty) {
    Editor e;
    e.settext("ad");
    e.editor().setCaretPosition(1);
    object_method(e.ob, gensym("inserttext"), const_cast<char *>("bc"), gensym("utf-8"));
    EXPECT_EQ(e.text(), "abcd");
    EXPECT_EQ(e.dirty(), 1);
    // The caret has moved behind "bc" to 3, so this goes in between c and d.
    object_method(e.ob, gensym("inserttext"), const_cast<char *>("\x8e"), gensym("macroman"));
    EXPECT_EQ(e.text(), "abc\xc3\xa9" "d");
}

// xAbyab: from the start, next finds 1, then 4, then 1 again; previous right after the match at
// 4 finds 1; previous at the start of the text searches from its end.
TEST(Jed, FindIgnoresCaseAndWraps) {
    Editor e;
    e.settext("xAbyab");
    e.jed()->frame->findbar().setText("ab");
    e.editor().setCaretPosition(0);
    const struct {
        bool forward;
        int caret;  // -1: where the last find left it
        int start;
    } steps[] = {{true, 0, 1}, {true, -1, 4}, {true, -1, 1}, {false, 6, 1}, {false, 0, 4}, {false, 3, 4}};
    // The last step starts at 3, right behind the match at 1. That match is passed over, nothing
    // lies before it, and the search wraps round to 4.
    for (const auto &s : steps) {
        if (s.caret >= 0) e.editor().setCaretPosition(s.caret);
        EXPECT_TRUE(rux::jed_find(e.ob, s.forward));
        EXPECT_EQ(e.selection(), juce::Range<int>(s.start, s.start + 2)) << s.forward << " from " << s.caret;
        EXPECT_EQ(e.editor().getCaretPosition(), s.start + 2);
    }
    e.jed()->frame->findbar().setText("zz");
    EXPECT_FALSE(rux::jed_find(e.ob, true));
    // The selection is still the one the last successful step left.
    EXPECT_EQ(e.selection(), juce::Range<int>(4, 6)) << "no match changes nothing";
}

TEST(Jed, FindCountsCharactersNotBytes) {
    Editor e;
    // The second word starts at character 6 but at byte 7, so counting bytes would give a wrong
    // range. The literals are split because the c after the escape would be read as another hex
    // digit.
    e.settext("\xc3\x89" "cole \xc3\xa9" "cole");
    // juce::String expects plain ASCII from a char pointer, so UTF-8 text has to be converted
    // explicitly.
    e.jed()->frame->findbar().setText(plat::juce_text("\xc3\xa9" "COLE"));
    // From 1 the first word is already behind the caret, so the search finds the second and only
    // then wraps to 0.
    e.editor().setCaretPosition(1);
    EXPECT_TRUE(rux::jed_find(e.ob, true));
    EXPECT_EQ(e.selection(), juce::Range<int>(6, 11));
    EXPECT_TRUE(rux::jed_find(e.ob, true));
    EXPECT_EQ(e.selection(), juce::Range<int>(0, 5));
    // A character whose lower case is shorter in bytes (dotted capital I lowers to i) still counts once.
    e.settext("\xc4\xb0x ix");
    e.jed()->frame->findbar().setText("IX");
    e.editor().setCaretPosition(1);
    EXPECT_TRUE(rux::jed_find(e.ob, true));
    EXPECT_EQ(e.selection(), juce::Range<int>(3, 5));
    EXPECT_TRUE(rux::jed_find(e.ob, false));
    EXPECT_EQ(e.selection(), juce::Range<int>(0, 2));
    // The text past a zero byte is searched as well.
    const std::string zero = std::string("a") + '\0' + "b Ab";
    rux::jed_settext(e.jed(), zero.data(), static_cast<long>(zero.size()), gensym("utf-8"));
    e.jed()->frame->findbar().setText("ab");
    e.editor().setCaretPosition(0);
    EXPECT_TRUE(rux::jed_find(e.ob, true));
    // The zero keeps the first a and b from being a match, so the only one is "Ab" at 4.
    EXPECT_EQ(e.selection(), juce::Range<int>(4, 6));
}

TEST(Jed, FindBarShowsAboveTheEditor) {
    Editor e;
    rux::JedFrameComponent &frame = *e.jed()->frame;
    // There is no window to lay the frame out, so it is given a size by hand. The bar takes 26 of
    // the 300 pixels and leaves 274 for the text.
    frame.setSize(400, 300);
    EXPECT_FALSE(frame.findbar().isVisible());
    EXPECT_EQ(e.editor().getBounds(), juce::Rectangle<int>(0, 0, 400, 300));
    e.command("find");
    EXPECT_TRUE(frame.findbar().isVisible());
    EXPECT_EQ(frame.findbar().getBounds(), juce::Rectangle<int>(0, 0, 400, 26));
    EXPECT_EQ(e.editor().getBounds(), juce::Rectangle<int>(0, 26, 400, 274));
    object_method(e.ob, gensym("finddoneclicked"));
    EXPECT_FALSE(frame.findbar().isVisible());
    EXPECT_EQ(e.editor().getBounds(), juce::Rectangle<int>(0, 0, 400, 300));
}

// Mac Roman in, UTF-8 out; every line end written as CR LF; no terminating zero in the file.
TEST(Jed, OpenedFilesSaveAsUtf8WithCrLf) {
    Folder f;
    // In "a\nb\rc\r\nd" the CR LF is shown as one LF and the lone CR stays, yet all three line
    // ends are saved as CR LF.
    const struct {
        const char *bytes, *shown, *saved;
    } cases[] = {{"caf\x8e\n", "caf\xc3\xa9\n", "caf\xc3\xa9\r\n"},
                 {"a\nb\rc\r\nd", "a\nb\rc\nd", "a\r\nb\r\nc\r\nd"},
                 {"", "", ""}};
    int n = 0;
    for (const auto &c : cases) {
        // The number is raised only after both names are built, so in0.txt goes with out0.txt.
        const std::string in = "in" + std::to_string(n) + ".txt", out = "out" + std::to_string(n++) + ".txt";
        f.put(in, c.bytes);
        jed_openfile(in.c_str(), f.path);
        Editor e;
        object_free(e.ob);
        e.ob = rux::jed_newest();
        ASSERT_NE(e.ob, nullptr);
        EXPECT_EQ(e.text(), c.shown);
        EXPECT_EQ(e.title(), in);
        EXPECT_EQ(std::string(object_attr_getsym(e.ob, gensym("filepath"))->name), f.name + "/" + in);
        // Marked unsaved by hand, so that the 0 checked at the end proves that saving cleared it.
        object_attr_setchar(e.ob, gensym("dirty"), 1);
        EXPECT_EQ(saveto(e.ob, out.c_str(), f.path), 0);
        EXPECT_EQ(f.read(out), c.saved);
        EXPECT_EQ(e.title(), out);
        EXPECT_EQ(e.dirty(), 0);
    }
}

// A save that fails keeps the name, the title and the unsaved state, so closing still asks.
TEST(Jed, AFailedSaveKeepsTheEditorUnsaved) {
    Folder f;
    f.put("a.txt", "text");
    jed_openfile("a.txt", f.path);
    Editor e;
    object_free(e.ob);
    e.ob = rux::jed_newest();
    object_attr_setchar(e.ob, gensym("dirty"), 1);
    // The folder in the name doesn't exist, so the file can't be created.
    EXPECT_NE(saveto(e.ob, "no-such-folder/b.txt", f.path), 0);
    EXPECT_EQ(e.title(), "a.txt");
    EXPECT_EQ(e.dirty(), 1);
    EXPECT_EQ(f.read("a.txt"), "text");
}

// A save that fails says why with the system's words, naming the file: a folder this user may
// not write, a full disk. The file keeps what it held and the window stays unsaved.
TEST(Jed, AFailedSaveSaysWhy) {
    Editor e;
    e.settext("saved text");
    ruxtest::check_write_failures(
        "n.txt", [](const std::string &) { return std::string("n.txt: error "); },
        [&](const std::string &target, std::vector<std::string> &posted) {
            // saveto wants a path id and a file name, so the full target is split at its last
            // slash.
            const size_t slash = target.find_last_of('/');
            short path = 0;
            char leaf[MAX_FILENAME_CHARS];
            EXPECT_EQ(path_frompathname(target.substr(0, slash).c_str(), &path, leaf), 0);
            object_attr_setchar(e.ob, gensym("dirty"), 1);
            // Emptied right before the save, so that posted receives only the messages of this one
            // attempt.
            rux::console_pending_clear();
            const bool ok = saveto(e.ob, target.substr(slash + 1).c_str(), path) == 0;
            for (const auto &p : rux::console_pending()) posted.push_back(p.text);
            EXPECT_EQ(e.dirty(), 1) << "unsaved";
            return ok;
        },
        false);
}

// A text window's save replaces plain files only: a pipe, a device or a folder in its place is
// refused, told and answered with failure, the window left unsaved; a link to a file is
// followed, the link kept.
TEST(Jed, ASaveReplacesOnlyAPlainFile) {
    Editor e;
    e.settext("saved text");
    ruxtest::check_writer_targets("saveto", "t.txt", [&](const std::string &target, auto &posted) {
        // Set again for every target, since a save that worked has cleared it.
        object_attr_setchar(e.ob, gensym("dirty"), 1);
        const size_t slash = target.find_last_of('/');
        short path = 0;
        char leaf[MAX_FILENAME_CHARS];
        path_frompathname(target.substr(0, slash).c_str(), &path, leaf);
        rux::console_pending_clear();
        const bool ok = saveto(e.ob, target.substr(slash + 1).c_str(), path) == 0;
        for (const auto &p : rux::console_pending()) posted.push_back(p.text);
        // The unsaved state must agree with the answer: cleared after a save that worked, kept
        // after one that was refused.
        EXPECT_EQ(e.dirty(), ok ? 0 : 1);
        return ok;
    });
}

TEST(Jed, AnUnreadableFileOpensNothing) {
    Folder f;
    // The same newest editor before and after shows that no empty one is left behind.
    t_object *before = rux::jed_newest();
    jed_openfile("missing.txt", f.path);
    EXPECT_EQ(rux::jed_newest(), before);
}

// An old binary patcher shows its text form; named like a patcher it opens untitled, without a
// file name, so that saving asks for one; without a suffix it keeps its name.
TEST(Jed, OldBinaryPatchersOpenAsText) {
    Folder f;
    t_binbuf *b = binbuf_new();
    binbuf_vinsert(b, "ssl", gensym("#N"), gensym("hello"), 7L);
    // The last argument asks for the binary form. Both files hold the same data, so only their
    // names can make a difference below.
    for (const char *name : {"x.pat", "x"}) ASSERT_EQ(binbuf_write(b, name, f.path, 1), 0);
    char **h = sysmem_newhandle(0);
    t_ptr_size size = 0;
    // The expected text comes from the same binbuf, so the test doesn't depend on how the text
    // form is laid out.
    binbuf_totext(b, h, &size);
    // The editor shows CR LF as a line end of its own.
    const std::string form = juce::String(std::string(*h, size)).replace("\r\n", "\n").toStdString();
    sysmem_freehandle(h);
    freeobject(b);
    for (const char *name : {"x.pat", "x"}) {
        jed_openfile(name, f.path);
        Editor e;
        object_free(e.ob);
        e.ob = rux::jed_newest();
        EXPECT_EQ(e.text(), form);
        const bool untitled = std::string(name) == "x.pat";
        // rfind with position 0 looks at the start only, so this asks whether the title begins
        // with "Untitled".
        EXPECT_EQ(e.title().rfind("Untitled", 0) == 0, untitled) << name << ": " << e.title();
        EXPECT_EQ(std::string(object_attr_getsym(e.ob, gensym("filename"))->name), untitled ? "" : name);
    }
}

TEST(Jed, ABinbufOpensInItsTextForm) {
    t_binbuf *b = binbuf_new();
    binbuf_vinsert(b, "sll", gensym("foo"), 1L, 2L);
    jed_openbinbuf(b);
    Editor e;
    object_free(e.ob);
    e.ob = rux::jed_newest();
    // Only the beginning is compared, so whatever the text form adds after the atoms doesn't
    // matter.
    EXPECT_EQ(e.text().rfind("foo 1 2", 0), 0u) << e.text();
    EXPECT_EQ(e.title().rfind("Untitled", 0), 0u);
    // Opening a binbuf doesn't take it over; the caller still frees it.
    freeobject(b);
}

// Pasting inserts the clipboard's text at the cursor; a compressed patcher goes in as its JSON.
TEST(Jed, PasteInsertsTextAndUnwrapsPatchers) {
    ClipboardSwap clip;
    const std::string json = "{\n\t\"patcher\" : {\n\t}\n}\n";
    char **h = sysmem_newhandle(0);
    ASSERT_EQ(patchertext_compress(json.c_str(), static_cast<long>(json.size()), h), 0);
    // Reads up to the terminating zero, so it relies on patchertext_compress ending the block with
    // one.
    const std::string block(*h);
    sysmem_freehandle(h);
    const struct {
        std::string clip, inserted;
    } cases[] = {{"plain words", "plain words"}, {block, json}};
    for (const auto &c : cases) {
        Editor e;
        e.settext("<>");
        // The caret stands between the brackets, so the result shows exactly where the paste went.
        e.editor().setCaretPosition(1);
        clip.board.setText(c.clip);
        EXPECT_EQ(e.enabled("paste"), 1);
        e.command("paste");
        EXPECT_EQ(e.text(), "<" + c.inserted + ">");
        EXPECT_EQ(e.dirty(), 1);
    }
}

TEST(Jed, CutCopyAndClearWorkOnTheSelection) {
    ClipboardSwap clip;
    Editor e;
    e.settext("one two");
    // With nothing selected there is nothing to copy, so the command is off.
    EXPECT_EQ(e.enabled("copy"), 0);
    e.editor().setHighlightedRegion({0, 4});
    EXPECT_EQ(e.enabled("copy"), 1);
    e.command("cut");
    std::string got;
    clip.board.getText(&got);
    EXPECT_EQ(got, "one ");
    EXPECT_EQ(e.text(), "two");
    // clr removes the selection only, so everything is selected first to empty the text.
    e.command("selectall");
    EXPECT_EQ(e.selection(), juce::Range<int>(0, 3));
    e.command("clr");
    EXPECT_EQ(e.text(), "");
}

// Ctrl+V reaches the editor object as "paste", which an owner may take over.
TEST(Jed, CtrlVGoesThroughTheOwner) {
    ClipboardSwap clip;
    t_object *owner = new_owner();
    Editor e(owner);
    clip.board.setText("pasted");
    e.editor().keyPressed(juce::KeyPress('v', juce::ModifierKeys::commandModifier, 0));
    // Checked while the editor still lives, since freeing it adds an "edclose" entry.
    EXPECT_EQ(g_heard, std::vector<std::string>{"paste"});
    EXPECT_EQ(e.text(), "") << "the owner handled it";
    // The editor goes before its owner, which it calls on closing; ob is then cleared so that the
    // destructor leaves it alone.
    object_free(e.ob);
    e.ob = nullptr;
    object_free(owner);
}

// An owner that answers "edsave" writes the file itself; it hears the text when the editor goes.
TEST(Jed, OwnerHooksSaveAndClose) {
    Folder f;
    t_object *owner = new_owner();
    t_object *ed = jed_new(owner, 1);
    object_method(ed, gensym("settext"), const_cast<char *>("words"), gensym("utf-8"));
    // The save counts as done because the owner took it, even though no file appears. With 0
    // below, the hook is still asked first and then the editor writes the file.
    g_edsave_answer = 1;
    EXPECT_EQ(saveto(ed, "kept.txt", f.path), 0);
    EXPECT_FALSE(f.exists("kept.txt"));
    g_edsave_answer = 0;
    EXPECT_EQ(saveto(ed, "written.txt", f.path), 0);
    EXPECT_EQ(f.read("written.txt"), "words");
    object_free(ed);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"edsave kept.txt words", "edsave written.txt words", "edclose words"}));
    // An owner freed first is not called.
    t_object *gone = new_owner();
    ed = jed_new(gone, 1);
    object_free(gone);
    object_free(ed);
    EXPECT_TRUE(g_heard.empty());
    object_free(owner);
}

TEST(Jed, OkCloseAnswersThreeForScratchEditors) {
    Editor e;
    for (char scratch : {1, 0}) {
        object_attr_setchar(e.ob, gensym("scratch"), scratch);
        // Neither case expects -1, so an answer that was never written fails the test.
        short result = -1;
        object_method(e.ob, gensym("okclose"), const_cast<char *>("Save?"), &result);
        EXPECT_EQ(result, scratch ? 3 : 0);
    }
}

TEST(Jed, NewTextNumbersItsWindows) {
    t_object *control = static_cast<t_object *>(gensym("rux")->thing);
    std::vector<long> numbers;
    for (const char *message : {"newtext", "runtime_newtext"}) {
        object_method_typed(control, gensym(message), 0, nullptr, nullptr);
        t_object *ed = rux::jed_newest();
        ASSERT_NE(ed, nullptr);
        const std::string title = object_attr_getsym(ed, gensym("title"))->name;
        ASSERT_EQ(title.rfind("Untitled", 0), 0u) << title;
        // "Untitled" has eight letters, so the number follows from there; stol skips blanks and
        // throws if there is no number.
        numbers.push_back(std::stol(title.substr(8)));
        EXPECT_NE(object_attr_getlong(ed, gensym("visible")), 0) << "shown";
        object_free(ed);
    }
    // Both messages draw on one counter, and closing the first window doesn't give its number
    // back.
    EXPECT_EQ(numbers[1], numbers[0] + 1);
}

TEST(Jed, RectanglesWithoutAWindowAreStored) {
    Editor e;
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(e.ob, gensym("rect"), 4, r);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{0, 0, 640, 480}));
    double to[4] = {10, 20, 300, 200};
    object_attr_setdouble_array(e.ob, gensym("rect"), 4, to);
    // The value was set as "rect" and is read as "windowrect": without a window both give the same
    // stored rectangle.
    object_attr_getdouble_array(e.ob, gensym("windowrect"), 4, r);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{10, 20, 300, 200}));
}

// The font panel's choice reaches the text and becomes the font new editors start with.
TEST(Jed, AChosenFontAppliesToTheTextAndBecomesTheDefault) {
    // The test changes the stored defaults, so they are kept here and put back at the end. Only
    // EXPECT checks stand in between, and those don't leave the test early.
    t_symbol *name = preferences_getsym("jed_fontname");
    const t_atom_long size = preferences_getlong("jed_fontsize");
    if (name == gensym("Lucida Grande")) {
        Editor first;
        EXPECT_EQ(first.editor().getFont().getTypefaceName(), "DejaVu Sans") << "the default's stand-in";
    }
    {
        Editor e;
        e.settext("text");
        object_attr_setsym(e.ob, gensym("fontname"), gensym("Courier New"));
        object_attr_setfloat(e.ob, gensym("fontsize"), 20);
        object_attr_setlong(e.ob, gensym("fontface"), 1);
        // Sent once the three attributes are set. The new font is then expected in the text and
        // its name and size in the preferences.
        object_method(e.ob, gensym("fontinfochanged"));
        const juce::Font font = e.editor().getFont();
        EXPECT_TRUE(font.isBold());
        EXPECT_FALSE(font.isItalic());
        EXPECT_EQ(font.getTypefaceName(), "Liberation Mono") << "the stand-in face";
        EXPECT_EQ(preferences_getsym("jed_fontname"), gensym("Courier New")) << "the name as given";
        EXPECT_EQ(preferences_getlong("jed_fontsize"), 20);
        // Made after the change, so its font can only come from the stored preferences.
        Editor next;
        EXPECT_EQ(next.jed()->fontname, gensym("Courier New"));
        EXPECT_EQ(next.jed()->fontsize, 20);
    }
    preferences_setsym("jed_fontname", name);
    preferences_setlong("jed_fontsize", size);
}

TEST(Jed, SavingOffersTextFiles) {
    Editor e;
    long count = 0;
    t_fourcc *types = nullptr;
    object_method(e.ob, gensym("gettypelist"), &count, &types);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], FOURCC('T', 'E', 'X', 'T'));
    // The list is allocated by the method and belongs to the caller.
    sysmem_freeptr(types);
    char ext[64] = "";
    // No size is passed along, so the buffer has to be large enough for the extension and its
    // terminator.
    object_method(e.ob, gensym("getdefext"), ext);
    EXPECT_STREQ(ext, ".txt");
    t_fourcc type = 0;
    object_method(e.ob, gensym("getdeftype"), &type);
    EXPECT_EQ(type, FOURCC('T', 'E', 'X', 'T'));
}

// Shown before anyone named it, an editor is untitled; a name given first stays.
TEST(Jed, AShownEditorHasATitle) {
    Editor e;
    EXPECT_EQ(e.title(), "");
    object_method(e.ob, gensym("vis"));
    EXPECT_EQ(e.title().rfind("Untitled", 0), 0u) << e.title();
    object_attr_setsym(e.ob, gensym("title"), gensym("named"));
    // Hiding and showing again runs the titling step a second time, which must leave a title that
    // is already set.
    object_method(e.ob, gensym("invis"));
    object_method(e.ob, gensym("vis"));
    EXPECT_EQ(e.title(), "named");
}

TEST(Jed, ObjectNewMakesAnEditorByName) {
    // The arguments after the class name are those of jed_new, a null owner and 1. The 1 is cast
    // because variable arguments are read at pointer size.
    t_object *ed = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jed"), nullptr, reinterpret_cast<void *>(1)));
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(rux::jed_newest(), ed);
    EXPECT_EQ(object_attr_getlong(ed, gensym("visible")), 0);
    object_free(ed);
    // Asking for the text of no editor gives an empty string.
    EXPECT_EQ(rux::jed_text(nullptr), "");
}

}  // namespace
