// Files of the older patcher text opened as documents: what their lines make, the short and
// damaged lines they may hold, and texts the loader refuses whole (no closing "pop", patchers
// nested without end), which leave nothing behind and the loader's symbols as they were.
#include "patcher_test_util.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rux_binbuf.h"
#include "rux_obex.h"
#include "rux_jpatcher.h"
#include "rux_loader.h"
#include "rux_patcher.h"
#include "common/legacy_paste.h"
#include "common/patcher_probe.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/files/jpatcher_legacy.h"
#include "patcher/cords/jpatchline.h"
#include "../kernel/kernel_test_util.h"
#include "tests/system/paths/path_test_util.h"
#include "tools/jed/jed.h"

namespace {

using rux::t_jpatcher;

// A user-interface box standing in for classes this system does not have ("comment", "fpic"):
// it records the first legacy argument it was given and the legacy box font of its time.
struct t_standin {
    t_jbox box;
};

std::vector<std::string> &standin_heard() {
    static std::vector<std::string> heard;
    return heard;
}

void *standin_stdargs(t_dictionary *d, t_symbol *s, long ac, t_atom *av) {
    std::string first = ac > 0 && av[0].a_type == A_SYM ? av[0].a_w.w_sym->name : "-";
    standin_heard().push_back(std::string(s->name) + " " + first);
    // The place follows the first argument when that is the comment's marker.
    const long at = first == "twobytecomment" ? 1 : 0;
    t_atom rect[4];
    atom_setfloat(rect, at < ac ? atom_getfloat(av + at) : 0);
    atom_setfloat(rect + 1, at + 1 < ac ? atom_getfloat(av + at + 1) : 0);
    atom_setfloat(rect + 2, 40);
    atom_setfloat(rect + 3, 20);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, rect);
    return nullptr;
}

void *standin_new(t_symbol *s, long argc, t_atom *argv);

t_class *standin_class(const char *name) {
    t_class *c = class_findbyname(gensym("box"), gensym(name));
    if (c) return c;
    c = class_new(name, reinterpret_cast<t_method>(standin_new), reinterpret_cast<t_method>(jbox_free), sizeof(t_standin),
                  nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, reinterpret_cast<t_method>(standin_stdargs), "stdargs", A_CANT, 0);
    class_register(gensym("box"), c);
    return c;
}

void *standin_new(t_symbol *s, long argc, t_atom *argv) {
    if (!object_dictionaryarg(argc, argv)) return nullptr;
    auto *x = static_cast<t_standin *>(object_alloc(standin_class(s->name)));
    if (!x) return nullptr;
    jbox_new(&x->box, 0, argc, argv);
    x->box.object = &x->box.header;
    jbox_ready(&x->box);
    return x;
}

// The text evaluated into the patcher as a paste evaluates it.
void paste(t_jpatcher *p, const std::string &text, bool reuse) { ruxtest::paste_legacy(p, text, reuse); }

class LegacyDocument : public ::testing::Test {
protected:
    void SetUp() override {
        ruxtest::probe_class();
        standin_heard().clear();
        before = rux::jpatcher_count();
    }
    void TearDown() override {
        for (void *p : loaded) freeobject(p);
        EXPECT_EQ(rux::jpatcher_count(), before) << "no patcher is left behind";
    }
    t_jpatcher *load(const std::string &name, const std::string &text) {
        tree.file(name, text);
        auto *x = static_cast<t_jpatcher *>(fileload(name.c_str(), tree.id()));
        if (x) loaded.push_back(x);
        return x;
    }
    static t_jbox *box_at(t_jpatcher *p, long i) { return static_cast<t_jbox *>(linklist_getindex(p->boxes, i)); }
    static std::vector<double> doubles(void *o, const char *attr) {
        long ac = 0;
        t_atom *av = nullptr;
        object_attr_getvalueof(static_cast<t_object *>(o), gensym(attr), &ac, &av);
        std::vector<double> out;
        for (long i = 0; i < ac; ++i) out.push_back(atom_getfloat(av + i));
        sysmem_freeptr(av);
        return out;
    }
    ruxtest::TempTree tree;
    std::vector<void *> loaded;
    long before = 0;
};

// The stand-ins for "comment" and "fpic" are names this system lacks: they go again with the test.
class LegacyStandInIsolated : public LegacyDocument {
protected:
    void SetUp() override {
        for (const char *name : {"comment", "fpic"}) names.add(name, standin_class);
        LegacyDocument::SetUp();
    }
    void TearDown() override {
        LegacyDocument::TearDown();
        names.give_back();
    }
    patchertest::BorrowedBoxNames names;
};

TEST_F(LegacyStandInIsolated, TheLinesMakeThePatcherItsBoxesAndCords) {
    t_jpatcher *p = load("made.pat",
                         "rux v2;\r\n#N vpatcher 100 100 700 500;\r\n#P user com 10 20 100 196617 1 hello;\r\n"
                         "#P vpicture 30 40 50 50 pic.png;\r\n#P user nosuchui 70 80 5;\r\n"
                         "#P newex 10 200 50 196617 lprobe first;\r\n#P newex 10 260 50 196617 lprobe second;\r\n"
                         "#P fasten 1 0 0 0 30 40 50;\r\n#P pop;\r\n");
    ASSERT_NE(p, nullptr);
    // 400 high plus the toolbar.
    EXPECT_EQ(doubles(&p->ob, "defrect"), (std::vector<double>{100, 100, 600, 426}));
    EXPECT_EQ(standin_heard(), (std::vector<std::string>{"comment twobytecomment", "fpic -"}));
    ASSERT_EQ(linklist_getsize(p->boxes), 5);
    // The list runs from the box made last.
    EXPECT_EQ(object_classname(box_at(p, 4)), gensym("comment"));
    EXPECT_EQ(doubles(box_at(p, 4), "patching_rect"), (std::vector<double>{10, 20, 40, 20}));
    EXPECT_EQ(object_classname(box_at(p, 3)), gensym("fpic"));
    // A class that cannot be made stands as a placeholder at the line's place.
    t_jbox *missing = box_at(p, 2);
    EXPECT_EQ(doubles(missing, "patching_rect"), (std::vector<double>{70, 80, 100, 20}));
    // The odd number after the cord's ends is dropped.
    ASSERT_NE(p->lastcord, nullptr);
    EXPECT_EQ(doubles(p->lastcord, "midpoints"), (std::vector<double>{30, 40}));
}

// Lines that stop early count their missing numbers as 0 and break nothing.
TEST_F(LegacyDocument, ShortLinesCountTheirMissingNumbersAsZero) {
    t_jpatcher *p = load("short.pat",
                         "#N vpatcher 10 10 300 300;\n#P user nosuchui;\n#P user nosuchui 5;\n#P user;\n#P inlet;\n"
                         "#P outlet 7;\n#P newex;\n#P newex 3;\n#P connect;\n#P lcolor;\n#P pop;\n");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(linklist_getsize(p->boxes), 6);
    EXPECT_EQ(doubles(box_at(p, 5), "patching_rect"), (std::vector<double>{0, 0, 100, 20}));
    EXPECT_EQ(doubles(box_at(p, 4), "patching_rect"), (std::vector<double>{5, 0, 100, 20}));
    EXPECT_EQ(object_classname(box_at(p, 3)), gensym("inlet"));
    EXPECT_EQ(doubles(box_at(p, 3), "patching_rect")[0], 0);
    EXPECT_EQ(doubles(box_at(p, 2), "patching_rect")[0], 7);
}

// A comment that "comlet" gave waits for the next inlet or outlet box, which keeps and saves it;
// one left waiting at the end of a load goes with the load.
TEST_F(LegacyDocument, ComletGivesTheNextInletBoxItsComment) {
    t_jpatcher *p = load("comlet.pat",
                         "#N vpatcher 10 10 300 300;\n#N comlet left operand;\n#P inlet 20 20 15;\n#P outlet 60 20 15;\n"
                         "#N comlet never used;\n#P pop;\n");
    ASSERT_NE(p, nullptr);
    t_jbox *in = box_at(p, 1), *out = box_at(p, 0);
    EXPECT_EQ(object_attr_getsym(in, gensym("comment")), gensym("left operand"));
    EXPECT_EQ(doubles(in, "patching_rect"), (std::vector<double>{20, 20, 15, 15}));
    t_dictionary *d = dictionary_new();
    object_method(in, gensym("jsave"), d);
    t_symbol *saved = nullptr;
    dictionary_getsym(d, gensym("comment"), &saved);
    EXPECT_EQ(saved, gensym("left operand"));
    freeobject(d);
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(out, gensym("comment"), &ac, &av);
    EXPECT_EQ(ac, 0);
    sysmem_freeptr(av);
    EXPECT_EQ(gensym("g_inout_binlet")->thing, nullptr);
}

TEST_F(LegacyDocument, HugeFontSizesAreClampedBeforeTheyAreCut) {
    for (const auto &c : std::vector<std::pair<double, double>>{{1e9, 32767}, {-1e9, -32768}, {12.7, 12}}) {
        t_jpatcher *p = patchertest::new_patcher();
        ASSERT_NE(p, nullptr);
        t_atom av[3];
        atom_setsym(av, gensym("setfont"));
        atom_setsym(av + 1, gensym("Arial"));
        atom_setfloat(av + 2, c.first);
        object_method_typed(p, gensym("window"), 3, av, nullptr);
        double size = 0;
        jpatcher_getboxfont(&p->ob, 0, &size, nullptr);
        EXPECT_EQ(size, c.second) << c.first;
        object_method(p, gensym("pop"));
        freeobject(p);
    }
}

// A text the loader refuses leaves every symbol it borrowed as it was.
struct Borrowed {
    std::vector<void *> things;
    static std::vector<t_symbol *> symbols() {
        return {gensym("#P"), gensym("#B"), gensym("#PO"), gensym("#BP"), gensym("patcher")};
    }
    Borrowed() {
        for (t_symbol *s : symbols()) things.push_back(s->thing);
    }
    bool same() const {
        const std::vector<t_symbol *> s = symbols();
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i]->thing != things[i]) return false;
        return true;
    }
};

TEST_F(LegacyDocument, DamagedTextsAreRefusedWholeAndLeaveNothing) {
    std::string deep;
    for (int i = 0; i < 1100; ++i) deep += "#N vpatcher 0 0 10 10;\n#P newex 1 1 20 196617 lprobe d;\n";
    for (int i = 0; i < 1100; ++i) deep += "#P pop;\n";
    std::string fine_deep;
    for (int i = 0; i < 1000; ++i) fine_deep += "#N vpatcher 0 0 10 10;\n";
    for (int i = 0; i < 1000; ++i) fine_deep += "#P pop;\n#P newex 1 1 20 196617 p;\n";
    fine_deep.erase(fine_deep.rfind("#P newex"));
    const struct {
        const char *name;
        std::string text;
        const char *told;
    } cases[] = {
        {"open.pat", "#N vpatcher 10 20 300 400;\n#P newex 1 2 50 196617 lprobe a;\n#N comlet waiting;\n",
         "patcher file open.pat: missing pop"},
        {"inner.pat", "#N vpatcher 10 20 300 400;\n#N vpatcher 1 1 50 50;\n#P pop;\n",
         "patcher file inner.pat: missing pop"},
        {"deep.pat", deep, "patcher file deep.pat: patchers nested too deeply"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Borrowed borrowed;
        ruxtest::ConsoleCapture console;
        EXPECT_EQ(load(c.name, c.text), nullptr);
        EXPECT_TRUE(console.contains(c.told)) << c.told;
        EXPECT_EQ(rux::jpatcher_count(), before);
        EXPECT_TRUE(borrowed.same());
        EXPECT_EQ(gensym("g_inout_binlet")->thing, nullptr);
    }
    // Nesting within the bound is a document.
    t_jpatcher *p = load("fine.pat", fine_deep);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(linklist_getsize(p->boxes), 1);
}

// Text pasted into a patcher leaves no patcher of its own behind: a whole patcher pasted without
// taking the target, or one left open, is freed again, the open one told.
TEST_F(LegacyDocument, PastedTextLeavesNoLoosePatchers) {
    t_jpatcher *target = load("target.pat", "#N vpatcher 10 10 300 300;\n#P pop;\n");
    ASSERT_NE(target, nullptr);
    const long with_target = rux::jpatcher_count();
    const struct {
        const char *text;
        long boxes;
        const char *told;
    } cases[] = {
        {"#N vpatcher 1 1 50 50;\n#P newex 1 1 50 196617 lprobe lost;\n#P pop;\n#P newex 5 5 50 196617 lprobe kept;\n", 1,
         nullptr},
        {"#P newex 5 5 50 196617 lprobe kept;\n#N vpatcher 1 1 50 50;\n#P newex 1 1 50 196617 lprobe lost;\n", 2,
         "patcher text: missing pop"},
        {"#N vpatcher 1 1 50 50;\n#P pop;\n#P newex 5 5 50 196617 p inner;\n", 3, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Borrowed borrowed;
        ruxtest::ConsoleCapture console;
        paste(target, c.text, false);
        EXPECT_EQ(linklist_getsize(target->boxes), c.boxes);
        // Only a patcher that a box of the target holds is left.
        EXPECT_EQ(rux::jpatcher_count(), with_target + (c.boxes == 3 ? 1 : 0));
        if (c.told) {
            EXPECT_TRUE(console.contains(c.told));
        }
        EXPECT_TRUE(borrowed.same());
    }
}

// The fuzz target's seeds, loaded and pasted as it does: each loads or is refused with an error,
// and nothing outlives it.
TEST_F(LegacyDocument, TheFuzzSeedsLoadAndPasteLeavingNothing) {
    const std::string folder = RUX_PATCHER_TEST_DATA "/../../fuzz/corpus/legacy_text";
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    ASSERT_GE(names.size(), 5u);
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        std::ifstream in(folder + "/" + name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ruxtest::ConsoleCapture console;
        t_object *editor = rux::jed_newest();
        if (t_jpatcher *p = load("seed.pat", text)) {
            loaded.pop_back();
            freeobject(p);
        } else if (t_object *shown = rux::jed_newest(); shown != editor) {
            object_free(shown);  // a text that is no patcher opens as text
        } else {
            EXPECT_FALSE(console.lines().empty());
        }
        EXPECT_EQ(rux::jpatcher_count(), before);
        for (bool reuse : {false, true}) {
            const std::string json = ruxtest::patcher_json("");
            auto *target = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
            ASSERT_NE(target, nullptr);
            paste(target, text, reuse);
            freeobject(target);
            EXPECT_EQ(rux::jpatcher_count(), before) << reuse;
        }
    }
}

// "connect" finds boxes deep in a long list by their places, also after the list has changed
// between two lines.
TEST_F(LegacyDocument, ConnectFindsBoxesByPlaceAfterTheListChanges) {
    std::string text = "#N vpatcher 10 10 300 300;\n";
    for (int i = 0; i < 60; ++i) text += "#P newex 1 1 50 196617 lprobe b" + std::to_string(i) + ";\n";
    text += "#P pop;\n";
    t_jpatcher *p = load("long.pat", text);
    ASSERT_NE(p, nullptr);
    auto tag_at = [&](long i) {
        return std::string(reinterpret_cast<ruxtest::t_lprobe *>(box_at(p, i)->object)->tag->name);
    };
    auto connect = [&](long from, long to) {
        paste(p, "#P connect " + std::to_string(from) + " 0 " + std::to_string(to) + " 0;", false);
        return p->lastcord ? reinterpret_cast<rux::t_jpatchline *>(p->lastcord) : nullptr;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string from = tag_at(30), to = tag_at(31);
        rux::t_jpatchline *cord = connect(30, 31);
        ASSERT_NE(cord, nullptr);
        EXPECT_EQ(reinterpret_cast<ruxtest::t_lprobe *>(cord->box1->object)->tag->name, from);
        EXPECT_EQ(reinterpret_cast<ruxtest::t_lprobe *>(cord->box2->object)->tag->name, to);
        // The list changes: a box deeper in goes, so the places shift.
        freeobject(box_at(p, 20));
    }
}

// "background" and "noclick" set the box made last; "hidden" makes a hidden box.
TEST_F(LegacyDocument, SettingsLinesApplyToTheBoxMadeLast) {
    t_jpatcher *p = load("settings.pat",
                         "#N vpatcher 10 10 300 300;\n#P newex 1 1 50 196617 lprobe a;\n#P newex 1 40 50 196617 lprobe b;\n"
                         "#P background;\n#P noclick;\n#P hidden newex 1 80 50 196617 lprobe c;\n#P pop;\n");
    ASSERT_NE(p, nullptr);
    auto tagged = [&](const char *tag) -> t_jbox * {
        for (long i = 0; i < linklist_getsize(p->boxes); ++i)
            if (reinterpret_cast<ruxtest::t_lprobe *>(box_at(p, i)->object)->tag == gensym(tag)) return box_at(p, i);
        return nullptr;
    };
    ASSERT_NE(tagged("b"), nullptr);
    EXPECT_EQ(object_attr_getlong(tagged("b"), gensym("background")), 1);
    EXPECT_EQ(object_attr_getlong(tagged("b"), gensym("ignoreclick")), 1);
    EXPECT_EQ(object_attr_getlong(tagged("a"), gensym("background")), 0);
    EXPECT_EQ(object_attr_getlong(tagged("a"), gensym("ignoreclick")), 0);
    EXPECT_EQ(object_attr_getlong(tagged("c"), gensym("hidden")), 1);
}

}  // namespace
