// The older patcher text with one line of megabytes: it loads within a few bytes of memory for
// each byte of the file, its box holding the line's text, and a quit asked while that line's box
// is being made stops the load there. A line of thousands of words makes its box, loaded and
// pasted, and the cords written after it join the boxes they name.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_loader.h"
#include "rux_patcher.h"
#include "app/loading/loader.h"
#include "app/ouchstring.h"
#include "tools/console.h"
#include "common/heap_peak.h"
#include "common/legacy_paste.h"
#include "common/patcher_probe.h"
#include "rux_linklist.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/files/jpatcher_save.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
#include "platform/threads/plat_signalpipe.h"
#include "../kernel/kernel_test_util.h"
#include "tests/system/paths/path_test_util.h"

namespace {

using ruxtest::probe_heard;
using rux::t_jpatcher;

// One word of `letters` letters "a" ending in `last`.
std::string word(size_t letters, char last = 'a') {
    std::string w(letters, 'a');
    w.back() = last;
    return w;
}

// The patcher text of a box "lprobe <tag> <word>" between boxes "lprobe b1" and "lprobe b3".
std::string long_line_patcher(const std::string &tag, const std::string &long_word) {
    return "#N vpatcher 10 20 300 400;\n#P newex 40 20 60 196617 lprobe b1;\n#P newex 40 60 60 196617 lprobe " + tag +
           " " + long_word + ";\n#P newex 40 100 60 196617 lprobe b3;\n#P pop;\n";
}

// The text a word becomes in a box: the tokenizer ends a word at 32,767 characters and goes on
// with the rest as the next word.
std::string as_box_words(const std::string &long_word) {
    std::string text;
    for (size_t at = 0; at < long_word.size(); at += 32767) {
        if (at) text += ' ';
        text += long_word.substr(at, 32767);
    }
    return text;
}

std::string text_of(const t_jbox *b) {
    const char *text = b && b->textfield ? static_cast<const char *>(object_method(b->textfield, gensym("getptr"))) : nullptr;
    return text ? text : "";
}

// The box of the probe with the tag.
t_jbox *probe_box(t_jpatcher *p, const std::string &tag) {
    const std::string start = "lprobe " + tag + " ";
    for (long i = 0; i < linklist_getsize(p->boxes); ++i) {
        auto *b = static_cast<t_jbox *>(linklist_getindex(p->boxes, i));
        if (text_of(b).compare(0, start.size(), start) == 0) return b;
    }
    return nullptr;
}

// The boxes and cords of a chain loadbang -> "int 5" followed by `words` words -> "print GOT",
// with the probes "a" (made before the long box) and "b" (after it) joined by a cord written after
// it: "#P connect" counts boxes back from the last one made, so a box left out moves every such
// cord onto other boxes.
std::string many_words_lines(size_t words) {
    std::string line = "int 5";
    for (size_t i = 0; i < words; ++i) line += " w";
    return "#P newex 40 20 60 196617 loadbang;\n#P newex 140 20 60 196617 lprobe a;\n#P newex 40 60 60 196617 " + line +
           ";\n#P newex 40 100 60 196617 print GOT;\n#P newex 140 100 60 196617 lprobe b;\n"
           "#P connect 4 0 2 0;\n#P connect 2 0 1 0;\n#P connect 3 0 0 0;\n";
}

t_jbox *box_starting(t_jpatcher *p, const std::string &start) {
    for (long i = 0; i < linklist_getsize(p->boxes); ++i) {
        auto *b = static_cast<t_jbox *>(linklist_getindex(p->boxes, i));
        if (text_of(b).compare(0, start.size(), start) == 0) return b;
    }
    return nullptr;
}

long count_of(const std::vector<std::string> &lines, const std::string &line) {
    return static_cast<long>(std::count(lines.begin(), lines.end(), line));
}

// The console's lines as it shows them, each after the name of the object that posted it.
std::vector<std::string> shown_lines() {
    std::vector<std::string> lines;
    for (const rux::PendingPost &p : rux::console_pending()) {
        t_symbol *name = p.object ? rux::object_getpostname(p.object) : nullptr;
        lines.push_back(name ? std::string(name->name) + ": " + p.text : p.text);
    }
    return lines;
}

// Frees the patcher it holds when it goes.
struct Owned {
    t_jpatcher *p = nullptr;
    ~Owned() {
        if (p) freeobject(reinterpret_cast<t_object *>(p));
    }
};

// A new empty patcher with the older text pasted into it.
t_jpatcher *pasted_into_empty(const std::string &lines) {
    const std::string json = ruxtest::patcher_json("");
    auto *p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
    if (p) ruxtest::paste_legacy(p, lines);
    return p;
}

class OlderTextLongLine : public ::testing::Test {
protected:
    void SetUp() override {
        ruxtest::probe_class();
        probe_heard().clear();
        ruxtest::probe_onnew() = nullptr;
        rux::loader_requeststop(false);
        before = rux::jpatcher_count();
    }
    void TearDown() override {
        ruxtest::probe_onnew() = nullptr;
        EXPECT_EQ(rux::jpatcher_count(), before) << "no patcher is left behind";
    }
    t_jpatcher *load(const std::string &name) { return static_cast<t_jpatcher *>(fileload(name.c_str(), tree.id())); }

    ruxtest::TempTree tree;
    ruxtest::DefaultPathGuard pathguard;
    long before = 0;
};

// A line of 4 MiB took 47 bytes of memory for each of its bytes, most of it a glyph kept for
// each character to measure the box's text, and the remembered measures kept copies of the text
// for good. Now the load takes a few bytes a byte at its peak, the box holds its text once, and
// nothing of the text stays once the patcher is gone.
TEST_F(OlderTextLongLine, LoadsWithinAFewBytesOfMemoryForEachByteOfTheFile) {
    tree.file("small.pat", long_line_patcher("small", "words"));
    if (void *warm = load("small.pat")) freeobject(warm);  // what a first load sets up for good
    probe_heard().clear();
    const std::string long_word = word(size_t(4) << 20);
    const std::string file = long_line_patcher("big", long_word);
    tree.file("long.pat", file);
    const auto bytes = static_cast<long long>(file.size());

    const long long in_use = ruxtest::heap_in_use();
    ruxtest::HeapPeak peak;
    auto *p = load("long.pat");
    const long long most = peak.end();
    ASSERT_NE(p, nullptr);
    EXPECT_LT(most, 4 * bytes) << "bytes of memory at the peak: " << most;
    EXPECT_LT(ruxtest::heap_in_use() - in_use, 2 * bytes) << "the box holds its text once";
    EXPECT_EQ(text_of(probe_box(p, "big")), "lprobe big " + as_box_words(long_word));
    EXPECT_EQ(std::count(probe_heard().begin(), probe_heard().end(), "b3 new"), 1) << "the boxes after it are made";
    freeobject(p);
    EXPECT_LT(ruxtest::heap_in_use() - in_use, 1 << 20) << "nothing of the text is kept";
}

// The evaluation of the text built each message in a buffer of 4,096 atoms: a box line of more
// ("#P newex", four numbers, "int", "5" and 4,090 words) raised a bare "Message stack overflow",
// its box was missing, and the loadbang reached the print instead of the int. The line at the
// buffer's edge, one past it, 5,000 words, the same pasted into a patcher, and a line of
// millions.
TEST_F(OlderTextLongLine, ABoxOfThousandsOfWordsIsMadeAndTheCordsAfterItJoinTheBoxesTheyName) {
    struct Case {
        const char *what;
        size_t words;
        bool paste;
    };
    const Case cases[] = {
        {"a file, the line fills the buffer", 4089, false},
        {"a file, one word more", 4090, false},
        {"a file, 5,000 words", 5000, false},
        {"pasted, 5,000 words", 5000, true},
        // The file's atoms up to the end of that line are dropped once its message is made, and
        // the evaluation goes on after them.
        {"a file, a million and a half words", 3L << 19, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        probe_heard().clear();
        rux::ouchstring_clearhistory();
        ruxtest::ConsoleCapture console;
        const std::string lines = many_words_lines(c.words);
        Owned owned;
        t_jpatcher *&p = owned.p;
        if (c.paste) {
            p = pasted_into_empty(lines);
            ASSERT_NE(p, nullptr);
            // Pasted boxes hear no loadbang: the loadbang box is clicked, as it were.
            t_jbox *loadbang = box_starting(p, "loadbang");
            ASSERT_NE(loadbang, nullptr);
            object_method(loadbang->object, gensym("bang"));
        } else {
            tree.file("words.pat", "#N vpatcher 10 20 300 400;\n" + lines + "#P pop;\n");
            p = load("words.pat");
            ASSERT_NE(p, nullptr);
        }
        EXPECT_EQ(count_of(shown_lines(), "GOT: 5"), 1);
        EXPECT_EQ(count_of(shown_lines(), "GOT: bang"), 0);
        EXPECT_EQ(rux::ouchstring_history(), std::vector<std::string>{});
        EXPECT_EQ(linklist_getsize(p->boxes), 5);
        t_jbox *words = box_starting(p, "int 5 ");
        EXPECT_NE(words, nullptr) << "the long box is made";
        if (words) EXPECT_EQ(text_of(words).size(), std::string("int 5").size() + 2 * c.words);
        ruxtest::t_lprobe *a = ruxtest::find_probe("a");
        ASSERT_NE(a, nullptr);
        t_atom seven;
        atom_setlong(&seven, 7);
        typedmess(&a->ob, gensym("int"), 1, &seven);
        EXPECT_EQ(count_of(probe_heard(), "b int 8"), 1) << "the cord written after the long box joins a and b";
    }
}

// The box's text as a save writes it ("text" of the box's entry), or "(none)".
std::string saved_text(t_jpatcher *p, const t_jbox *b) {
    t_dictionary *d = dictionary_new();
    std::string text = "(none)";
    t_object *patcher = nullptr, *boxes = nullptr;
    if (rux::jpatcher_appendtodictionary(p, d) == 0 && dictionary_getdictionary(d, gensym("patcher"), &patcher) == 0 &&
        dictionary_getatomarray(reinterpret_cast<t_dictionary *>(patcher), gensym("boxes"), &boxes) == 0) {
        long n = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(reinterpret_cast<t_atomarray *>(boxes), &n, &av);
        for (long i = 0; i < n; ++i) {
            t_object *entry = nullptr;
            t_symbol *id = nullptr;
            const char *saved = nullptr;
            auto *outer = reinterpret_cast<t_dictionary *>(atom_getobj(av + i));
            if (dictionary_getdictionary(outer, gensym("box"), &entry) != 0) continue;
            auto *box = reinterpret_cast<t_dictionary *>(entry);
            if (dictionary_getsym(box, gensym("id"), &id) == 0 && id == b->id &&
                dictionary_getstring(box, gensym("text"), &saved) == 0 && saved)
                text = saved;
        }
    }
    object_free(d);
    return text;
}

// A box of more than the 4,096 atoms the exported text reader keeps for plug-ins read its text
// through that reader: its object got the first 4,096 words, a save wrote only those, and the
// console showed the bare line "atombuf_text". Every word is kept, whichever way the box comes
// (a subpatcher box retyped keeps its subpatcher and takes the words as its text).
TEST_F(OlderTextLongLine, ABoxOfThousandsOfWordsKeepsEveryWord) {
    std::string words;
    for (int i = 0; i < 5000; ++i) words += " w" + std::to_string(i);
    enum class Way { LoadJson, LoadOlderText, PasteOlderText, DuplicateJson, Retype, RetypeSubpatcher };
    const struct {
        const char *what;
        Way way;
        const char *first;  // the words before the 5,000
    } cases[] = {
        {"a JSON document", Way::LoadJson, "lprobe t"},
        {"an older-text document", Way::LoadOlderText, "lprobe t"},
        {"older text pasted into a patcher", Way::PasteOlderText, "lprobe t"},
        {"a JSON document's box duplicated", Way::DuplicateJson, "lprobe t"},
        {"a box retyped", Way::Retype, "lprobe t"},
        {"a subpatcher box retyped", Way::RetypeSubpatcher, "p sub"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = c.first + words;
        const bool typed = c.way == Way::Retype || c.way == Way::RetypeSubpatcher;
        const std::string first_text = typed ? std::string(c.first) : text;
        probe_heard().clear();
        ruxtest::ConsoleCapture console;
        Owned owned;
        t_jpatcher *&p = owned.p;
        if (c.way == Way::LoadOlderText) {
            tree.file("words.pat", "#N vpatcher 10 20 300 400;\n#P newex 40 60 60 196617 " + text + ";\n#P pop;\n");
            p = load("words.pat");
        } else if (c.way == Way::PasteOlderText) {
            p = pasted_into_empty("#P newex 40 60 60 196617 " + text + ";\n");
        } else {
            tree.file("words.ruxpat", ruxtest::patcher_json(ruxtest::newobj_json("long", first_text)));
            p = load("words.ruxpat");
        }
        ASSERT_NE(p, nullptr);
        t_jbox *b = box_starting(p, first_text);
        ASSERT_NE(b, nullptr);
        if (c.way == Way::DuplicateJson) {
            ruxtest::probes().clear();
            t_atom id;
            atom_setsym(&id, b->id);
            object_method(p->controller, gensym("duplicate"), gensym("duplicate"), 1L, &id);
            ASSERT_EQ(linklist_getsize(p->boxes), 2);
            b = static_cast<t_jbox *>(linklist_getindex(p->boxes, 0));
            if (b && b->id == gensym("long")) b = static_cast<t_jbox *>(linklist_getindex(p->boxes, 1));
            ASSERT_NE(b, nullptr);
        } else if (typed) {
            ruxtest::probes().clear();
            t_object *sub = b->object;
            object_method(b->textfield, gensym("settext"), const_cast<char *>(text.c_str()));
            object_method(b, gensym("enter"));
            b = rux::jpatcher_boxwithid(p, gensym("long"));
            ASSERT_NE(b, nullptr);
            if (c.way == Way::RetypeSubpatcher) EXPECT_EQ(b->object, sub) << "the subpatcher stays";
        }
        EXPECT_EQ(text_of(b), text);
        ASSERT_NE(b->textatoms, nullptr);
        EXPECT_EQ(b->textatoms->a_argc, 5002);
        if (c.way != Way::RetypeSubpatcher) {
            const ruxtest::t_lprobe *probe = ruxtest::find_probe("t");
            ASSERT_NE(probe, nullptr);
            EXPECT_EQ(probe->argc, 5001) << "the object is made with every word";
            EXPECT_STREQ(probe->last->name, "w4999");
        }
        EXPECT_EQ(saved_text(p, b), text);
        for (const rux::PendingPost &post : rux::console_pending())
            EXPECT_NE(post.object, nullptr) << "a line that names nothing: " << post.text;
    }
}

// A quit request (a signal) arrives while the box of a line of a megabyte is being made: the box's
// text is not measured whole, no box after it is made, and the load is told as stopped, not as a
// damaged file. A measure that the quit cut short is not remembered: once the request has been
// handed on, the line loads as it does when nothing stopped it. The signal handler is the
// process's for good.
TEST(OlderTextLongLineQuitIsolated, AQuitSignalWhileALongLineLoadsStopsTheLoadInThatLine) {
    ruxtest::probe_class();
    probe_heard().clear();
    ruxtest::TempTree tree;
    ruxtest::DefaultPathGuard pathguard;
    const long patchers = rux::jpatcher_count();
    const int pipe = plat::signalpipe_install();
    ASSERT_GE(pipe, 0);
    const std::string long_word = word(size_t(1) << 20);
    const std::string file = long_line_patcher("big", long_word);
    tree.file("quit.pat", file);
    tree.file("other.pat", long_line_patcher("other", word(long_word.size(), 'b')));
    {
        ruxtest::probe_onnew() = [](const std::string &tag) {
            if (tag == "big") ::raise(SIGTERM);
        };
        ruxtest::ConsoleCapture console;
        ruxtest::HeapPeak peak;
        EXPECT_EQ(fileload("quit.pat", tree.id()), nullptr);
        const long long most = peak.end();
        ruxtest::probe_onnew() = nullptr;
        EXPECT_TRUE(plat::signalpipe_pending());
        EXPECT_EQ(probe_heard(), (std::vector<std::string>{"b1 new", "big new"}));
        EXPECT_TRUE(console.contains("quit.pat: loading stopped: the program is quitting"));
        for (const std::string &l : console.lines()) {
            EXPECT_EQ(l.find("no such object"), std::string::npos) << l;
            EXPECT_EQ(l.find("missing pop"), std::string::npos) << l;
        }
        EXPECT_LT(most, 4 * static_cast<long long>(file.size())) << "bytes of memory at the peak: " << most;
    }
    while (plat::signalpipe_next(pipe) != 0) {
    }
    auto *stopped_before = static_cast<t_jpatcher *>(fileload("quit.pat", tree.id()));
    auto *never_stopped = static_cast<t_jpatcher *>(fileload("other.pat", tree.id()));
    ASSERT_NE(stopped_before, nullptr);
    ASSERT_NE(never_stopped, nullptr);
    const t_jbox *a = probe_box(stopped_before, "big"), *b = probe_box(never_stopped, "other");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->patching_rect.width, b->patching_rect.width);
    EXPECT_EQ(a->patching_rect.height, b->patching_rect.height);
    EXPECT_GT(a->patching_rect.height, 4096 * 10) << "a window's lines and more";
    freeobject(stopped_before);
    freeobject(never_stopped);
    EXPECT_EQ(rux::jpatcher_count(), patchers);
}

}  // namespace
