// A patcher freed while a box inside it is still sending: a subpatcher deleted by what its own
// boxes set off (through its outlet, through its inlet, by its own loadbang, three levels down),
// a bpatcher and an abstraction deleting themselves, a document closed by "closefile" or by its
// window while one of its boxes sends. The patcher is gone at once (its box leaves the parent,
// its windows close), the methods running inside it go on with live objects and finish what
// they send inside it, and it is freed once, whole, when they have returned: every patcher made
// is freed, nothing is freed twice ("bad object"), and what is made afterwards works.
#include "patcher_test_util.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "rux_loader.h"
#include "rux_mess.h"
#include "app/startup/main_idletick.h"
#include "common/scripted_triggers.h"
#include "common/stdout_capture.h"
#include "patcher/document/jpatcher.h"
#include "tests/system/paths/path_test_util.h"
#include "tools/console.h"
#include "view/windows/jwind.h"

namespace {

using rux::t_jpatcher;

// ---- the text of patchers

std::string quoted(const std::string &s) { return "\"" + s + "\""; }

std::string box(const std::string &cls, const std::string &id, const std::string &text, const std::string &extra = "") {
    static int row = 0;
    row = (row + 1) % 20;
    return "{\"box\":{\"ruxclass\":" + quoted(cls) + ",\"id\":" + quoted(id) +
           (text.empty() ? "" : ",\"text\":" + quoted(text)) + extra + ",\"patching_rect\":[" +
           std::to_string(10 + (row % 4) * 150) + "," + std::to_string(10 + row * 30) + ",120,20]}}";
}
std::string obj(const std::string &id, const std::string &text) { return box("newobj", id, text); }
std::string port(const char *cls, const std::string &id) { return box(cls, id, ""); }

std::string cord(const std::string &from, int outlet, const std::string &to, int inlet = 0) {
    return "{\"patchline\":{\"source\":[" + quoted(from) + "," + std::to_string(outlet) + "],\"destination\":[" +
           quoted(to) + "," + std::to_string(inlet) + "]}}";
}

std::string joined(const std::vector<std::string> &items) {
    std::string out;
    for (const std::string &s : items) out += (out.empty() ? "" : ",") + s;
    return out;
}

// A patcher entry (the value of "patcher").
std::string entry(const std::vector<std::string> &boxes, const std::vector<std::string> &lines) {
    return "{\"fileversion\":1,\"boxes\":[" + joined(boxes) + "],\"lines\":[" + joined(lines) + "]}";
}
std::string document(const std::vector<std::string> &boxes, const std::vector<std::string> &lines) {
    return "{\"patcher\":" + entry(boxes, lines) + "}";
}

// A "p" box with the scripting name `id` holding the patcher entry.
std::string sub(const std::string &id, const std::string &inner) {
    return box("newobj", id, "p " + id, ",\"varname\":" + quoted(id) + ",\"patcher\":" + inner);
}

// A patcher whose trigger, once set off, first sends out of the patcher's outlet (where the
// parent deletes it) and then prints inside.
std::string sending_out(const std::string &start, const std::string &printed) {
    return entry({obj("start", start), obj("t", "t b b"), port("outlet", "o"), obj("pl", "print " + printed)},
                 {cord("start", 0, "t"), cord("t", 1, "o"), cord("t", 0, "pl")});
}

// The parent's half: what comes out of the box `id` deletes it through thispatcher.
std::vector<std::string> deleter_boxes(const std::string &id) {
    return {obj("del", "if 1 then script delete " + id), obj("tp", "thispatcher")};
}
std::vector<std::string> deleter_lines(const std::string &id) { return {cord(id, 0, "del"), cord("del", 0, "tp")}; }

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A trigger `id` whose outlets, from the right, send the steps of the twenty triggers' script
// to the thispatcher "tp" (one "if" box a step).
void add_script(const std::string &id, std::vector<std::string> &boxes, std::vector<std::string> &lines) {
    const std::vector<std::string> steps = ruxtest::twenty_triggers_script();
    std::string trigger = "t";
    for (size_t j = 0; j < steps.size(); ++j) trigger += " b";
    boxes.push_back(obj(id, trigger));
    for (size_t j = 0; j < steps.size(); ++j) {
        const std::string step = id + "_" + std::to_string(j);
        boxes.push_back(obj(step, "if 1 then " + steps[j]));
        lines.push_back(cord(id, static_cast<int>(steps.size() - 1 - j), step));
        lines.push_back(cord(step, 0, "tp"));
    }
}

// ---- a box that closes its document's window, as the window's close box does

struct t_closer {
    t_object ob;
    t_object *patcher;
};

void *closer_new() {
    auto *x = static_cast<t_closer *>(object_alloc(class_findbyname(gensym("box"), gensym("freedtest_closer"))));
    if (x) x->patcher = static_cast<t_object *>(gensym("#P")->thing);
    return x;
}
void *closer_bang(t_closer *x) {
    object_method(x->patcher, gensym("wclose"));
    return nullptr;
}
void define_closer() {
    static bool done = false;
    if (done) return;
    done = true;
    t_class *c = class_new("freedtest_closer", reinterpret_cast<t_method>(closer_new), nullptr, sizeof(t_closer),
                           nullptr, 0);
    class_addmethod(c, reinterpret_cast<t_method>(closer_bang), "bang", 0);
    class_register(gensym("box"), c);
}

// ---- the table

struct Case {
    const char *name;
    std::string document;                                     // doc.ruxpat
    std::vector<std::pair<std::string, std::string>> files;  // beside it
    const char *gone = nullptr;  // the document's box that is deleted; null: the document goes
    const char *go = nullptr;    // the document's box banged once it is open; null: its loadbang
    bool shown = false;          // the document has a window first
    std::map<std::string, int> printed;
};

std::vector<Case> cases() {
    std::vector<Case> t;
    // The subpatcher sends out of its outlet, and the parent deletes it.
    t.push_back({"through its outlet",
                 document(plus({obj("lb", "loadbang"), obj("s", "s GO4"),
                                sub("sub", sending_out("r GO4", "inner_left")), obj("lb2", "loadbang"),
                                obj("end", "print END")},
                               deleter_boxes("sub")),
                          plus({cord("lb", 0, "s"), cord("lb2", 0, "end")}, deleter_lines("sub"))),
                 {},
                 "sub",
                 nullptr,
                 false,
                 {{"inner_left: bang", 1}, {"END: bang", 1}}});
    // The same, and then, while the subpatcher's outlet still sends, twenty new boxes are made,
    // joined and banged: what the deleted subpatcher held is never freed a second time over them.
    std::vector<std::string> boxes{obj("lb", "loadbang"), obj("s", "s GO5"), sub("sub", sending_out("r GO5", "inner_left")),
                                   obj("tt", "t b b"), obj("del", "if 1 then script delete sub"), obj("tp", "thispatcher"),
                                   obj("lb2", "loadbang"), obj("end", "print END")};
    std::vector<std::string> lines{cord("lb", 0, "s"), cord("sub", 0, "tt"), cord("tt", 1, "del"), cord("tt", 0, "make"),
                                   cord("del", 0, "tp"), cord("lb2", 0, "end")};
    add_script("make", boxes, lines);
    t.push_back({"through its outlet, then twenty new boxes",
                 document(boxes, lines),
                 {},
                 "sub",
                 nullptr,
                 false,
                 {{"pr: bang", 120}, {"inner_left: bang", 1}, {"END: bang", 1}}});
    // The parent sends into the subpatcher's inlet; inside, that message has the parent delete it.
    t.push_back({"through its inlet",
                 document({obj("lb", "loadbang"), obj("lt", "t b b"),
                           sub("sub", entry({port("inlet", "in"), obj("t", "t b b"), obj("k", "s KILL_IN"),
                                             obj("pl", "print inner_left")},
                                            {cord("in", 0, "t"), cord("t", 1, "k"), cord("t", 0, "pl")})),
                           obj("r", "r KILL_IN"), obj("del", "if 1 then script delete sub"), obj("tp", "thispatcher"),
                           obj("after", "print after")},
                          {cord("lb", 0, "lt"), cord("lt", 1, "sub"), cord("lt", 0, "after"), cord("r", 0, "del"),
                           cord("del", 0, "tp")}),
                 {},
                 "sub",
                 nullptr,
                 false,
                 {{"inner_left: bang", 1}, {"after: bang", 1}}});
    // The subpatcher's own loadbang sets it off, while the subpatcher's loadbang pass runs.
    t.push_back({"by its own loadbang",
                 document(plus({sub("sub", sending_out("loadbang", "inner_left")), obj("lb2", "loadbang"),
                                obj("end", "print END")},
                               deleter_boxes("sub")),
                          plus({cord("lb2", 0, "end")}, deleter_lines("sub"))),
                 {},
                 "sub",
                 nullptr,
                 false,
                 {{"inner_left: bang", 1}, {"END: bang", 1}}});
    // The sender lies three patchers down; the outermost of them is deleted.
    const std::string level3 = sending_out("r GO3", "deep_left");
    const std::string level2 = entry({sub("c", level3), port("outlet", "o")}, {cord("c", 0, "o")});
    const std::string level1 = entry({sub("b", level2), port("outlet", "o")}, {cord("b", 0, "o")});
    t.push_back({"three levels deep",
                 document(plus({obj("lb", "loadbang"), obj("s", "s GO3"), sub("a", level1), obj("lb2", "loadbang"),
                                obj("end", "print END")},
                               deleter_boxes("a")),
                          plus({cord("lb", 0, "s"), cord("lb2", 0, "end")}, deleter_lines("a"))),
                 {},
                 "a",
                 nullptr,
                 false,
                 {{"deep_left: bang", 1}, {"END: bang", 1}}});
    // A bpatcher and an abstraction of the same file, whose loadbang has their parent delete them.
    const std::string selfdel = "{\"patcher\":" + sending_out("loadbang", "inner_left") + "}";
    t.push_back({"a bpatcher deleting itself",
                 document(plus({box("bpatcher", "bp", "", ",\"varname\":\"bp\",\"name\":\"selfdel.ruxpat\""),
                                obj("lb2", "loadbang"), obj("end", "print END")},
                               deleter_boxes("bp")),
                          plus({cord("lb2", 0, "end")}, deleter_lines("bp"))),
                 {{"selfdel.ruxpat", selfdel}},
                 "bp",
                 nullptr,
                 false,
                 {{"inner_left: bang", 1}, {"END: bang", 1}}});
    t.push_back({"an abstraction deleting itself",
                 document(plus({box("newobj", "ab", "selfdel", ",\"varname\":\"ab\""), obj("lb2", "loadbang"),
                                obj("end", "print END")},
                               deleter_boxes("ab")),
                          plus({cord("lb2", 0, "end")}, deleter_lines("ab"))),
                 {{"selfdel.ruxpat", selfdel}},
                 "ab",
                 nullptr,
                 false,
                 {{"inner_left: bang", 1}, {"END: bang", 1}}});
    // The document is closed by "closefile" while its trigger sends, from the document itself
    // and from a subpatcher of it.
    t.push_back({"a document closed by closefile",
                 document({obj("t", "t b b"), obj("close", "if 1 then send rux closefile freedtest_doc"), obj("pa", "print after")},
                          {cord("t", 1, "close"), cord("t", 0, "pa")}),
                 {},
                 nullptr,
                 "t",
                 true,
                 {{"after: bang", 1}}});
    // The same through a subpatcher's outlet: the subpatcher goes with the document while its
    // outlet box sends.
    const std::string relay = entry({port("inlet", "in"), obj("t", "t b b"), port("outlet", "o"), obj("pl", "print inner_left")},
                                    {cord("in", 0, "t"), cord("t", 1, "o"), cord("t", 0, "pl")});
    t.push_back({"a document closed by closefile from its subpatcher",
                 document({obj("t", "t b b"), sub("sub", relay), obj("close", "if 1 then send rux closefile freedtest_doc"),
                           obj("pa", "print after")},
                          {cord("t", 1, "sub"), cord("sub", 0, "close"), cord("t", 0, "pa")}),
                 {},
                 nullptr,
                 "t",
                 true,
                 {{"inner_left: bang", 1}, {"after: bang", 1}}});
    // Its window is closed while its trigger sends, straight and through a subpatcher.
    t.push_back({"a document closed by its window",
                 document({obj("t", "t b b"), obj("close", "freedtest_closer"), obj("pa", "print after")},
                          {cord("t", 1, "close"), cord("t", 0, "pa")}),
                 {},
                 nullptr,
                 "t",
                 true,
                 {{"after: bang", 1}}});
    t.push_back({"a document closed by its window from its subpatcher",
                 document({obj("t", "t b b"), sub("sub", relay), obj("close", "freedtest_closer"), obj("pa", "print after")},
                          {cord("t", 1, "sub"), cord("sub", 0, "close"), cord("t", 0, "pa")}),
                 {},
                 nullptr,
                 "t",
                 true,
                 {{"inner_left: bang", 1}, {"after: bang", 1}}});
    return t;
}

class PatcherFreedWhileSending : public ::testing::Test {
protected:
    void SetUp() override { define_closer(); }

    // The lines of the console that were exactly `line`.
    static int count(const std::string &out, const std::string &line) {
        int n = 0;
        for (size_t at = 0; at < out.size();) {
            size_t end = out.find('\n', at);
            if (end == std::string::npos) end = out.size();
            n += out.compare(at, end - at, line) == 0;
            at = end + 1;
        }
        return n;
    }

    void run(const Case &c) {
        ruxtest::TempTree tree;
        ruxtest::DefaultPathGuard pathguard;
        for (const auto &f : c.files) tree.file(f.first, f.second);
        tree.file("doc.ruxpat", c.document);
        const long before = rux::jpatcher_count();
        const size_t windows = rux::jwind_all().size();
        t_jpatcher *doc = nullptr;
        t_symbol *name = gensym("freedtest_doc");
        // The console's lines, as the program writes them.
        rux::console_setecho(true);
        const std::string out = ruxtest::stdout_of([&] {
            doc = static_cast<t_jpatcher *>(fileload("doc.ruxpat", tree.id()));
            if (!doc) return;
            name->thing = doc;
            if (c.shown) object_method(doc, gensym("makeview"));
            if (c.go)
                if (t_jbox *b = rux::jpatcher_boxwithid(doc, gensym(c.go))) typedmess(b->object, gensym("bang"), 0, nullptr);
            main_idletick();
        });
        rux::console_setecho(false);
        ASSERT_NE(doc, nullptr) << out;
        EXPECT_EQ(out.find("bad object"), std::string::npos) << out;
        EXPECT_EQ(out.find("can't make connection"), std::string::npos) << out;
        for (const auto &p : c.printed) {
            EXPECT_EQ(count(out, p.first), p.second) << p.first << "\n" << out;
        }
        if (c.gone) {
            // Gone from its parent, and freed with everything it held.
            EXPECT_EQ(rux::jpatcher_boxwithid(doc, gensym(c.gone)), nullptr);
            EXPECT_EQ(rux::jpatcher_count(), before + 1);
            freeobject(doc);
        }
        name->thing = nullptr;
        EXPECT_EQ(rux::jpatcher_count(), before);
        EXPECT_EQ(rux::jwind_all().size(), windows) << "its windows closed";
    }
};

TEST_F(PatcherFreedWhileSending, IsGoneAtOnceAndFreedWholeOnceItsBoxesReturn) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        run(c);
    }
}

}  // namespace
