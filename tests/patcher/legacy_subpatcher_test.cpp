// Subpatchers in documents of the older text, which writes a subpatcher's own "#N vpatcher" line,
// its boxes and cords and "#P pop" before the "#P newobj ... p NAME" line of its box (and an
// embedded bpatcher's contents before "#BP pop"): the box holds those contents, which run, and a
// save as JSON read back holds the same boxes and cords at every depth. A "#P newex ... p NAME"
// line makes a new empty subpatcher as it always did; a patcher nothing may take twice is never
// given to a second box.
#include "patcher_test_util.h"

#include <algorithm>
#include <string>
#include <vector>

#include "rux_loader.h"
#include "rux_mess.h"
#include "rux_path.h"
#include "common/legacy_paste.h"
#include "common/patcher_probe.h"
#include "editing/box_texts.h"
#include "patcher/cords/jpatchline.h"
#include "patcher/document/bpatcher.h"
#include "patcher/document/jpatcher_boxes.h"
#include "tests/system/paths/path_test_util.h"
#include "tools/console.h"

namespace {

using rux::t_jpatcher;

// What the box shows: its text (an inlet's, outlet's or bpatcher's class), marked when it stands
// for an object that could not be made.
std::string label(t_jbox *b) {
    std::string text = editingtest::text_of(b);
    if (text.empty()) text = object_classname(b)->name;
    return text + (b->bogus ? " (placeholder)" : "");
}

t_jpatcher *held_by(t_jbox *b) {
    t_object *o = b->object;
    return o && o != &b->header && object_classname(o) == gensym("jpatcher") ? reinterpret_cast<t_jpatcher *>(o) : nullptr;
}

// Every box and cord of the patcher and of the patchers its boxes hold, one line each, sorted:
// "where: box" and "where: from outlet -> to inlet", where is the path of box texts ("" the
// document itself).
void walk(t_jpatcher *p, const std::string &where, std::vector<std::string> &out, int depth) {
    for (long i = 0; i < linklist_getsize(p->boxes); ++i) {
        auto *b = static_cast<t_jbox *>(linklist_getindex(p->boxes, i));
        out.push_back(where + ": " + label(b));
        if (t_jpatcher *sub = held_by(b); sub && depth < 8) walk(sub, where + "/" + label(b), out, depth + 1);
    }
    for (long i = 0; i < linklist_getsize(p->lines); ++i) {
        auto *c = static_cast<rux::t_jpatchline *>(linklist_getindex(p->lines, i));
        out.push_back(where + ": " + label(c->box1) + " " + std::to_string(c->outletnum) + " -> " + label(c->box2) + " " +
                      std::to_string(c->inletnum));
    }
}

std::vector<std::string> shape(t_jpatcher *p) {
    std::vector<std::string> out;
    walk(p, "", out, 0);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A subpatcher as the older text writes it: its patcher line, its lines, "pop", then its box.
std::string sub(const std::string &name, const std::string &inside, const std::string &box = "newobj 20 100 100 196617 p ") {
    return "#N vpatcher 20 20 320 320;\r" + inside + "#P pop;\r#P " + box + name + ";\r";
}

// A subpatcher whose inlet goes to its outlet through what `inner` holds (an inlet, the
// subpatcher box, an outlet: the box made last is 0 in "connect").
std::string relay(const std::string &name, const std::string &inner) {
    return sub(name, "#P inlet 20 20 15;\r#P outlet 20 200 15;\r" + inner + "#P connect 2 0 0 0;\r#P connect 0 0 1 0;\r");
}

const std::string kInnermost =
    "#P inlet 20 20 15;\r#P outlet 20 200 15;\r#P newex 80 20 100 196617 loadbang;\r#P newex 80 60 100 196617 print SUB;\r"
    "#P newex 180 20 100 196617 r legacy_rx;\r#P newex 180 60 100 196617 print RX;\r"
    "#P connect 3 0 2 0;\r#P connect 1 0 0 0;\r#P connect 5 0 4 0;\r";

// A document: [r legacy_go] -> (the box the text makes) -> [print OUT].
std::string document(const std::string &made) {
    return "rux v2;\r#N vpatcher 100 100 600 500;\r#P newex 20 20 100 196617 r legacy_go;\r" + made +
           "#P newex 20 200 100 196617 print OUT;\r#P connect 2 0 1 0;\r#P connect 1 0 0 0;\r#P pop;\r";
}

struct Case {
    const char *what;
    std::string text;
    std::vector<std::string> shape;
    std::vector<std::string> loaded;  // printed by the load
    std::vector<std::pair<const char *, std::string>> sent;  // a bang to the name, what is printed
};

std::vector<Case> cases() {
    std::vector<Case> t;
    t.push_back({"subpatchers three deep",
                 document(relay("outer", relay("mid", sub("inner", kInnermost)))),
                 {": r legacy_go", ": p outer", ": print OUT", ": r legacy_go 0 -> p outer 0", ": p outer 0 -> print OUT 0",
                  "/p outer: inlet", "/p outer: outlet", "/p outer: p mid", "/p outer: inlet 0 -> p mid 0",
                  "/p outer: p mid 0 -> outlet 0", "/p outer/p mid: inlet", "/p outer/p mid: outlet",
                  "/p outer/p mid: p inner", "/p outer/p mid: inlet 0 -> p inner 0", "/p outer/p mid: p inner 0 -> outlet 0",
                  "/p outer/p mid/p inner: inlet", "/p outer/p mid/p inner: outlet", "/p outer/p mid/p inner: loadbang",
                  "/p outer/p mid/p inner: print SUB", "/p outer/p mid/p inner: r legacy_rx",
                  "/p outer/p mid/p inner: print RX", "/p outer/p mid/p inner: loadbang 0 -> print SUB 0",
                  "/p outer/p mid/p inner: r legacy_rx 0 -> print RX 0", "/p outer/p mid/p inner: inlet 0 -> outlet 0"},
                 {"SUB: bang"},
                 {{"legacy_go", "OUT: bang"}, {"legacy_rx", "RX: bang"}}});
    // Two side by side, the second named with the longer word: each box keeps its own.
    t.push_back({"side by side",
                 "rux v2;\r#N vpatcher 100 100 600 500;\r" +
                     sub("left", "#P newex 20 20 100 196617 loadbang;\r#P newex 20 60 100 196617 print LEFT;\r#P connect 1 0 0 0;\r") +
                     sub("right", "#P newex 20 20 100 196617 r legacy_right;\r#P newex 20 60 100 196617 print RIGHT;\r#P connect 1 0 0 0;\r",
                         "newobj 200 100 100 196617 patcher ") +
                     "#P pop;\r",
                 {": p left", ": patcher right", "/p left: loadbang", "/p left: print LEFT", "/p left: loadbang 0 -> print LEFT 0",
                  "/patcher right: r legacy_right", "/patcher right: print RIGHT",
                  "/patcher right: r legacy_right 0 -> print RIGHT 0"},
                 {"LEFT: bang"},
                 {{"legacy_right", "RIGHT: bang"}}});
    // A bpatcher's embedded contents come before its "#BP pop", with a subpatcher of their own.
    t.push_back({"an embedded bpatcher",
                 "rux v2;\r#N vpatcher 100 100 600 500;\r#P newex 20 20 100 196617 r legacy_go;\r"
                 "#P bpatcher 20 60 200 120 0 0 2;\r#N vpatcher 0 0 200 120;\r#P inlet 20 20 15;\r#P outlet 20 100 15;\r" +
                     sub("deep", "#P inlet 20 20 15;\r#P outlet 20 200 15;\r#P newex 80 20 100 196617 loadbang;\r"
                                 "#P newex 80 60 100 196617 print BP;\r#P connect 1 0 0 0;\r#P connect 3 0 2 0;\r") +
                     "#P connect 2 0 0 0;\r#P connect 0 0 1 0;\r#P pop;\r#BP pop;\r#P newex 20 200 100 196617 print OUT;\r#P connect 2 0 1 0;\r#P connect 1 0 0 0;\r#P pop;\r",
                 {": r legacy_go", ": bpatcher", ": print OUT", ": r legacy_go 0 -> bpatcher 0", ": bpatcher 0 -> print OUT 0",
                  "/bpatcher: inlet", "/bpatcher: outlet", "/bpatcher: p deep", "/bpatcher: inlet 0 -> p deep 0",
                  "/bpatcher: p deep 0 -> outlet 0", "/bpatcher/p deep: inlet", "/bpatcher/p deep: outlet",
                  "/bpatcher/p deep: loadbang", "/bpatcher/p deep: print BP", "/bpatcher/p deep: loadbang 0 -> print BP 0",
                  "/bpatcher/p deep: inlet 0 -> outlet 0"},
                 {"BP: bang"},
                 {{"legacy_go", "OUT: bang"}}});
    // "newex" evaluates its text: a new empty subpatcher; the contents before it are dropped.
    t.push_back({"newex after pop",
                 "rux v2;\r#N vpatcher 100 100 600 500;\r" +
                     sub("fresh", "#P newex 20 20 100 196617 loadbang;\r#P newex 20 60 100 196617 print LOST;\r#P connect 1 0 0 0;\r",
                         "newex 20 100 100 196617 p ") +
                     "#P pop;\r",
                 {": p fresh"},
                 {},
                 {}});
    return t;
}

class LegacySubpatcher : public ::testing::Test {
protected:
    void SetUp() override { before = rux::jpatcher_count(); }
    void TearDown() override { EXPECT_EQ(rux::jpatcher_count(), before) << "every patcher made is freed"; }

    t_jpatcher *open(const char *name) { return static_cast<t_jpatcher *>(fileload(name, tree.id())); }
    static t_jpatcher *open_empty() {
        const std::string json = ruxtest::patcher_json("");
        return static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
    }

    // The bangs posted since the console was last emptied, as the console shows them: "name:
    // bang".
    static std::vector<std::string> bangs() {
        std::vector<std::string> out;
        for (const rux::PendingPost &post : rux::console_pending())
            if (post.text == "bang") out.push_back(std::string(rux::object_getpostname(post.object)->name) + ": bang");
        rux::console_pending_clear();
        return out;
    }

    // The document runs: what its load printed, and what each bang sent prints.
    void runs(const Case &c, t_jpatcher *p) {
        EXPECT_EQ(bangs(), c.loaded);
        for (const auto &s : c.sent) {
            auto *receiver = static_cast<t_object *>(gensym(s.first)->thing);
            ASSERT_NE(receiver, nullptr) << s.first;
            typedmess(receiver, gensym("bang"), 0, nullptr);
            EXPECT_EQ(bangs(), std::vector<std::string>{s.second}) << s.first;
        }
        EXPECT_EQ(shape(p), sorted(c.shape));
    }

    ruxtest::TempTree tree;
    ruxtest::DefaultPathGuard pathguard;
    long before = 0;
};

TEST_F(LegacySubpatcher, RunsAndIsSavedWholeAsJson) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        tree.file("old.pat", c.text);
        rux::console_pending_clear();
        t_jpatcher *p = open("old.pat");
        ASSERT_NE(p, nullptr);
        runs(c, p);
        // Save As: the document's view writes it as JSON.
        auto *view = static_cast<t_object *>(object_method(p, gensym("makeview")));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(object_method(view, gensym("saveto"), const_cast<char *>("saved.ruxpat"),
                                reinterpret_cast<void *>(static_cast<intptr_t>(tree.id())), nullptr),
                  nullptr);
        freeobject(p);
        ASSERT_EQ(rux::jpatcher_count(), before);
        SCOPED_TRACE("read back");
        rux::console_pending_clear();
        p = open("saved.ruxpat");
        ASSERT_NE(p, nullptr);
        runs(c, p);
        freeobject(p);
    }
}

// The patcher the text closed goes to one box only, and only a patcher of the text under way that
// nothing holds: a second box line after the same "pop" gets a placeholder, and so does a line
// pasted alone, which must not take a document loaded before it.
TEST_F(LegacySubpatcher, NoPatcherIsGivenToTwoHolders) {
    const struct {
        const char *what;
        std::string text;
        std::vector<std::string> shape;
    } texts[] = {
        {"two boxes after one pop", sub("a", "") + "#P newobj 200 100 100 196617 p b;\r", {": p a", ": p b (placeholder)"}},
        {"a box, then a bpatcher waiting for contents",
         sub("a", "#P newex 20 20 100 196617 print A;\r") + "#P bpatcher 200 60 100 80 0 0 2;\r#BP pop;\r",
         {": p a", "/p a: print A", ": bpatcher (placeholder)"}},
        {"a bpatcher, then a box", "#P bpatcher 200 60 100 80 0 0 2;\r#N vpatcher 0 0 50 50;\r"
                                   "#P newex 20 20 100 196617 print A;\r#P pop;\r#BP pop;\r#P newobj 20 100 100 196617 p b;\r",
         {": bpatcher", "/bpatcher: print A", ": p b (placeholder)"}},
    };
    for (const auto &c : texts) {
        SCOPED_TRACE(c.what);
        t_jpatcher *target = open_empty();
        ASSERT_NE(target, nullptr);
        ruxtest::paste_legacy(target, c.text);
        EXPECT_EQ(shape(target), sorted(c.shape));
        freeobject(target);
    }
    // A document of the older text whose last line closed it, then a box line pasted alone.
    t_jpatcher *target = open_empty();
    ASSERT_NE(target, nullptr);
    tree.file("empty.pat", "#N vpatcher 10 10 300 300;\r#P pop;\r");
    t_jpatcher *document = open("empty.pat");
    ASSERT_NE(document, nullptr);
    ruxtest::paste_legacy(target, "#P newobj 20 100 100 196617 p x;\r");
    EXPECT_EQ(shape(target), std::vector<std::string>{": p x (placeholder)"});
    EXPECT_EQ(document->box, nullptr) << "the document is no box's";
    freeobject(target);
    freeobject(document);
}

}  // namespace
