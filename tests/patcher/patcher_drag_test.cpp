// Drops on a patcher: the actions offered for each drag role, what each action would make (the
// dictionaries and texts handed to the box makers), the drop that makes a bpatcher, the
// patcher's "extension", and the box listeners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "patcher_test_util.h"
#include "rux_jdrag.h"
#include "rux_loader.h"
#include "common/drag_item.h"
#include "common/patcher_probe.h"
#include "common/unique_name.h"
#include "patcher/document/bpatcher.h"
#include "patcher/document/jpatcher_boxlisteners.h"
#include "patcher/document/jpatcher_drag.h"
#include "view/jdrag.h"

namespace {

namespace fs = std::filesystem;
using rux::t_jpatcher;

// What the actions handed to the box makers, one line each.
std::vector<std::string> &made() {
    // Held in a function so that the makers in kRecording, which capture nothing, and the fixture
    // reach the same list. It outlives a single test, so SetUp and restart() empty it.
    static std::vector<std::string> m;
    return m;
}

// Writes a dictionary as one comparable line. The key=value parts are sorted, so the order in
// which an action fills the dictionary does not matter. Symbols stand in angle brackets, which
// shows where one atom ends: a name with a space is <a b.png>, while two symbols would be <a>
// <b.png>. Other atoms are written as whole numbers.
std::string dictionary_text(t_dictionary *d) {
    std::string out;
    long count = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys(d, &count, &keys);
    std::vector<std::string> parts;
    for (long i = 0; i < count; ++i) {
        long ac = 0;
        t_atom *av = nullptr;
        dictionary_getatoms(d, keys[i], &ac, &av);
        std::string value;
        for (long k = 0; k < ac; ++k) {
            if (k) value += " ";
            if (av[k].a_type == A_SYM) value += "<" + std::string(av[k].a_w.w_sym->name) + ">";
            else value += std::to_string(atom_getlong(av + k));
        }
        parts.push_back(std::string(keys[i]->name) + "=" + value);
    }
    // The key array came from dictionary_getkeys and is given back here; the names were already
    // copied into parts.
    dictionary_freekeys(d, count, keys);
    std::sort(parts.begin(), parts.end());
    for (const auto &p : parts) out += (out.empty() ? "" : " ") + p;
    return out;
}

// Stands in for the real box makers: each one writes a line into made() and returns null, so
// running an action leaves the patcher without a new box. The first word of the line tells which
// maker was called: "object" with a dictionary, "newobj" with a class and its argument text,
// "message" with a word and its atoms.
const rux::DragMakers kRecording = {
    [](t_object *, t_object *, t_dictionary *d) -> t_object * {
        made().push_back("object " + dictionary_text(d));
        return nullptr;
    },
    [](t_object *, t_object *, const char *cls, const char *args) -> t_object * {
        made().push_back(std::string("newobj ") + cls + " | " + args);
        return nullptr;
    },
    [](t_object *, t_object *, t_symbol *word, long ac, t_atom *av) -> t_object * {
        std::string line = std::string("message ") + (word ? word->name : "");
        for (long i = 0; i < ac; ++i) line += std::string(" <") + atom_getsym(av + i)->name + ">";
        made().push_back(line);
        return nullptr;
    }};

// Holds an empty, unlocked patcher and one drag. A test adds items, calls accepts() to have the
// patcher fill the drag's action list, and then reads the list with selectors() or runs an entry
// with run(). The items belong to the fixture and not to the drag, which is why both are freed by
// hand.
class PatcherDrag : public ::testing::Test {
protected:
    void SetUp() override {
        ruxtest::probe_class();
        made().clear();
        const std::string json = ruxtest::patcher_json("");
        p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        ASSERT_NE(p, nullptr);
        // A locked patcher offers nothing for a drop, so the tests need it unlocked.
        p->locked = 0;
        drag = jdrag_new();
    }
    void TearDown() override {
        // The makers are set for the whole process, not for this patcher, so a set left in place
        // would also serve the tests that follow.
        rux::jpatcher_setdragmakers(nullptr);
        for (t_object *i : items) freeobject(i);
        freeobject(drag);
        freeobject(p);
    }
    void add(const char *name, const char *role) {
        items.push_back(ruxtest::new_dragitem(name, role));
        jdrag_appenditem(drag, items.back());
    }
    // A new drag of one item.
    void restart(const char *name, const char *role) {
        for (t_object *i : items) freeobject(i);
        items.clear();
        freeobject(drag);
        drag = jdrag_new();
        made().clear();
        add(name, role);
    }
    long accepts() {
        // Drops the offers of an earlier call first, so that selectors() and run() see what this
        // call alone offered. NothingIsOfferedLockedMixedOrEmpty asks twice about the same drag.
        rux::jdrag_clearactions(drag);
        return reinterpret_cast<long>(object_method(p, gensym("acceptsdrag"), drag, nullptr));
    }
    std::vector<std::string> selectors() {
        std::vector<std::string> s;
        for (t_dropaction *a : rux::jdrag_actions(drag)) s.push_back(a->selector->name);
        return s;
    }
    // Runs an offered action on item 0 with the recording makers.
    void run(const char *selector) {
        // Needs a preceding accepts(), since the selector is looked up among the offered actions.
        // Lines add up in made() over several runs until restart() or SetUp clears them.
        rux::jpatcher_setdragmakers(&kRecording);
        for (t_dropaction *a : rux::jdrag_actions(drag))
            if (std::string(a->selector->name) == selector) {
                // The arguments are the drag, the item index, no view, and the action's own extra
                // word, which is how one handler can serve several roles.
                object_method(p, a->selector, drag, 0L, nullptr, a->extra);
                return;
            }
        ADD_FAILURE() << selector << " not offered";
    }

    t_jpatcher *p = nullptr;
    t_object *drag = nullptr;
    std::vector<t_object *> items;
};

TEST_F(PatcherDrag, APatcherFileOffersTheFivePatcherActionsInOrderDescribedWithItsName) {
    add("synth.ruxpat", "patcher");
    ASSERT_EQ(accepts(), 1);
    // Comparing whole vectors checks the order as well as the set; index 3 below relies on it to
    // be the bpatcher action.
    EXPECT_EQ(selectors(), (std::vector<std::string>{"drag_patcher_abstraction", "drag_patcher_subpatcher",
                                                       "drag_patcher_insert", "drag_patcher_bpatcher",
                                                       "drag_patcher_open"}));
    EXPECT_EQ(rux::jdrag_describe(rux::jdrag_actions(drag)[3], "synth.ruxpat"),
              "Create a bpatcher with the contents of synth.ruxpat");
}

TEST_F(PatcherDrag, NothingIsOfferedLockedMixedOrEmpty) {
    EXPECT_EQ(accepts(), 0);  // no items
    add("a.ruxpat", "patcher");
    add("b.png", "imagefile");
    EXPECT_EQ(accepts(), 0);  // roles differ
    // A refusal must also leave the action list empty, not just answer 0.
    EXPECT_TRUE(rux::jdrag_actions(drag).empty());
    // The drag is cut back to a single patcher file, which an unlocked patcher accepts, so the
    // lock is the one reason left for the refusal.
    p->locked = 1;
    restart("a.ruxpat", "patcher");
    EXPECT_EQ(accepts(), 0);
}

TEST_F(PatcherDrag, RolesOfferTheirTablesWithTheirExtraWords) {
    struct Case {
        const char *role;
        std::vector<std::string> selectors;
        const char *firstmessage;
    } cases[] = {
        {"imagefile", {"drag_file_message", "drag_image_fpic", "drag_image_embedded"}, "message read <x y.png>"},
        {"audiofile", {"drag_file_message", "drag_audiofile_sfplay", "drag_audiofile_buffer"}, "message open <x y.png>"},
        {"audioplugin", {"drag_file_message", "drag_audioplugin_vst"}, "message plug <x y.png>"},
        {"file", {"drag_file_message"}, "message read <x y.png>"},
        {"clipping", {"drag_clipping_patcher", "drag_clipping_bpatcher", "drag_clipping_open"}, nullptr},
        {"folder", {"drag_folder_umenu", "drag_folder_folder"}, nullptr},
    };
    for (const Case &c : cases) {
        // The same name is used for each role although it ends in .png, which shows that the role
        // and not the ending picks the table. Its space shows that the message gets the name as
        // one atom.
        restart("x y.png", c.role);
        ASSERT_EQ(accepts(), 1) << c.role;
        EXPECT_EQ(selectors(), c.selectors) << c.role;
        // Roles without a first message do not offer drag_file_message, so there is nothing to run
        // for them.
        if (c.firstmessage) {
            run("drag_file_message");
            ASSERT_EQ(made().size(), 1u) << c.role;
            EXPECT_EQ(made()[0], c.firstmessage) << c.role;
        }
    }
}

// Names are outside input: a quote or an "@" in one stays inside its one value.
TEST_F(PatcherDrag, NamesStayOneValueAndStandQuotedInBoxText) {
    add("my \"file\" @embed 0.ruxpat", "patcher");
    ASSERT_EQ(accepts(), 1);
    run("drag_patcher_bpatcher");
    run("drag_patcher_abstraction");
    ASSERT_EQ(made().size(), 2u);
    // As a dictionary value the name is a single symbol and is passed on unchanged. As box text,
    // in the next check, it is wrapped in quotes and its own quotes get a backslash, so that it
    // still reads as one word.
    EXPECT_EQ(made()[0], "object embed=1 name=<my \"file\" @embed 0.ruxpat> ruxclass=<bpatcher>");
    EXPECT_EQ(made()[1], "object ruxclass=<newobj> text=<\"my \\\"file\\\" @embed 0.ruxpat\">");
}

TEST_F(PatcherDrag, FileActionsMakeTheirBoxes) {
    // In the "object" rows a name stored under its own key stands bare, as in pic=<a b.png>, but
    // inside a text key it is quoted. In the "newobj" rows the argument text always carries the
    // quotes.
    struct Case {
        const char *role, *selector, *expected;
    } cases[] = {
        {"imagefile", "drag_image_fpic", "object pic=<a b.png> ruxclass=<fpic>"},
        {"imagefile", "drag_image_embedded", "object embed=1 pic=<a b.png> ruxclass=<fpic>"},
        {"audiofile", "drag_audiofile_buffer", "object ruxclass=<newobj> text=<buffer~ \"a b.png\" \"a b.png\" -1>"},
        {"audioplugin", "drag_audioplugin_vst", "newobj vst~ | \"a b.png\""},
        {"moviefile", "drag_movie_imovie", "object name=<a b.png> ruxclass=<imovie>"},
        {"moviefile", "drag_movie_qtmovie", "newobj pxm.qt.movie @moviename | \"a b.png\""},
        {"javascript", "drag_javascript_jsui", "object filename=<a b.png> ruxclass=<jsui>"},
        {"javascript", "drag_javascript_js", "newobj js | \"a b.png\""},
        {"textfile", "drag_text_text", "newobj text | \"a b.png\""},
        {"shader", "drag_shader_shader", "newobj pxm.gl.shader foo @name new_shader @file | \"a b.png\""},
        {"shader", "drag_shader_slab", "newobj pxm.gl.slab foo @file | \"a b.png\""},
        {"webpage", "drag_webpage_jweb", "object ruxclass=<jweb> url=<a b.png>"},
        {"folder", "drag_folder_umenu", "object autopopulate=1 depth=1 prefix=<a b.png> ruxclass=<umenu>"},
        {"folder", "drag_folder_folder", "newobj folder | \"a b.png\""},
        {"object", "drag_object_new", "object ruxclass=<newobj> text=<\"a b.png\">"},
    };
    for (const Case &c : cases) {
        restart("a b.png", c.role);
        ASSERT_EQ(accepts(), 1) << c.selector;
        run(c.selector);
        ASSERT_EQ(made().size(), 1u) << c.selector;
        EXPECT_EQ(made()[0], c.expected) << c.selector;
    }
}

TEST_F(PatcherDrag, AnObjectOfAUserInterfaceClassIsMadeByItsClass) {
    add("bpatcher", "object");
    ASSERT_EQ(accepts(), 1);
    run("drag_object_new");
    ASSERT_EQ(made().size(), 1u);
    // The class name itself becomes ruxclass and no text is given. A name that is no such class,
    // like "a b.png" in the table above, becomes the text of a newobj box instead.
    EXPECT_EQ(made()[0], "object ruxclass=<bpatcher>");
}

// The two bpatcher actions make the same embedded bpatcher, holding the file's contents.
TEST_F(PatcherDrag, ClippingAndPatcherBpatchersAreTheSameEmbeddedCopy) {
    const fs::path dir = fs::temp_directory_path() / ruxtest::unique_name("patcherdrag");
    fs::create_directories(dir);
    std::ofstream(dir / "clip.ruxpat") << ruxtest::patcher_json(ruxtest::newobj_json("c", "lprobe clip"));
    const std::string name = (dir / "clip.ruxpat").string();
    for (const char *role : {"patcher", "clipping"}) {
        restart(name.c_str(), role);
        ASSERT_EQ(accepts(), 1);
        // Both roles drop into the same patcher, so the check compares with the count before this
        // drop and not with a fixed number.
        const long before = linklist_getsize(p->boxes);
        const char *selector = std::string(role) == "patcher" ? "drag_patcher_bpatcher" : "drag_clipping_bpatcher";
        t_object *view = nullptr;
        for (t_dropaction *act : rux::jdrag_actions(drag))
            if (std::string(act->selector->name) == selector) {
                // Without a view the drag's maker has no patcher: make the box the way it would.
                rux::DragMakers direct = {
                    [](t_object *, t_object *, t_dictionary *d) -> t_object * {
                        // The maker must be a plain function and cannot capture p, so the patcher
                        // travels in the thing field of a symbol. It is set just before the action
                        // runs and cleared right after, so the symbol keeps no pointer to the
                        // patcher.
                        t_jpatcher *target = static_cast<t_jpatcher *>(gensym("patcherdragtest_target")->thing);
                        t_atom e, rv;
                        atom_setobj(&e, d);
                        rux::jpatcher_newobject(target, gensym("newobject"), 1, &e, &rv);
                        return static_cast<t_object *>(atom_getobj(&rv));
                    },
                    nullptr, nullptr};
                gensym("patcherdragtest_target")->thing = p;
                rux::jpatcher_setdragmakers(&direct);
                object_method(p, act->selector, drag, 0L, view, act->extra);
                gensym("patcherdragtest_target")->thing = nullptr;
            }
        ASSERT_EQ(linklist_getsize(p->boxes), before + 1) << role;
        rux::t_bpatcher *x = rux::bpatcher_cast(linklist_getindex(p->boxes, 0));
        ASSERT_NE(x, nullptr) << role;
        EXPECT_EQ(x->embed, 1) << role;
        ASSERT_NE(rux::bpatcher_patcher(x), nullptr) << role;
        // The one box inside is the probe written to clip.ruxpat, so the file's contents were
        // really read in.
        EXPECT_EQ(linklist_getsize(rux::bpatcher_patcher(x)->boxes), 1) << role;
        EXPECT_EQ(rux::bpatcher_patcher(x)->noedit, 0) << role;
    }
    rux::bpatcher_endembedstack();
    // With an error code the removal reports a failure there instead of throwing out of the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST_F(PatcherDrag, ExtensionFitsOnlyWithItsEndingZero) {
    struct Case {
        // The size counts the ending zero. ".ruxpat" has 7 characters, so 8 bytes hold it and 7 do
        // not; then the answer is the empty string, never a cut one. One byte has room for just
        // the zero.
        long size;
        const char *expected;
    } cases[] = {{7, ""}, {8, ".ruxpat"}, {64, ".ruxpat"}, {1, ""}};
    for (const Case &c : cases) {
        char buffer[64];
        // Filled with x so that an answer which was not written, or not ended with a zero, cannot
        // pass for the expected text.
        std::memset(buffer, 'x', sizeof buffer);
        object_method(p, gensym("extension"), buffer, c.size);
        EXPECT_STREQ(buffer, c.expected) << c.size;
    }
    // No room at all: nothing is written.
    char untouched = 'x';
    object_method(p, gensym("extension"), &untouched, 0L);
    EXPECT_EQ(untouched, 'x');
}

TEST_F(PatcherDrag, APrototypeWithoutBoxesMakesNothing) {
    add("no-such-prototype", "prototype");
    // The action is offered without looking for the prototype; that it yields no boxes shows when
    // the action runs, and then no maker is called.
    ASSERT_EQ(accepts(), 1);
    run("drag_prototype");
    EXPECT_TRUE(made().empty());
}

// A listener freed without leaving the list hears nothing more.
TEST_F(PatcherDrag, BoxListenersFreedWithoutLeavingHearNothing) {
    patchertest::heard().clear();
    t_object *staying = patchertest::new_recorder();
    t_object *gone = patchertest::new_recorder();
    rux::jpatcher_addboxlistener(p, staying);
    rux::jpatcher_addboxlistener(p, gone);
    // Freed while still in the list: the next call would reach a dead object if the list kept it.
    freeobject(gone);
    rux::jpatcher_tellboxlisteners(p, gensym("boxmouseenter"), nullptr);
    rux::jpatcher_removeboxlistener(p, staying);
    // The freed listener is removed by its old address, which must do no harm. After that the
    // patcher has no listeners and keeps no list at all.
    rux::jpatcher_removeboxlistener(p, gone);
    EXPECT_EQ(p->boxlisteners, nullptr);
    freeobject(staying);
}

}  // namespace
