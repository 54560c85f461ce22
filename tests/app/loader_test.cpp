// The central loader with JSON patcher files on disk: boxes and cords made from the file, the
// loadbang after the outermost load, a patcher that would load itself, abstractions parsed once
// per load and given their arguments, ".xml" documents and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux_attr.h"
#include "rux_classic.h"
#include "rux_oldclass.h"
#include "rux_jbox.h"
#include "rux_loader.h"
#include "rux_loadbang.h"
#include "rux_patcher.h"
#include "app/loading/loader.h"
#include "app/loading/loader_json.h"
#include "kernel/objects/object_internal.h"
#include "rux_json.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
#include "common/patcher_probe.h"
#include "common/stdout_capture.h"
#include "app/docwindow_standin.h"
#include "tools/console.h"
#include "patcher/document/jpatcher.h"
#include "../kernel/kernel_test_util.h"
#include "tests/system/paths/path_test_util.h"

namespace {

using ruxtest::find_probe;
using ruxtest::line_json;
using ruxtest::newobj_json;
using ruxtest::patcher_json;
using ruxtest::probe_heard;
using rux::t_jpatcher;

// Shared setup for the tests that load files. The tree's id serves as the folder path for loads,
// and TearDown frees the patchers listed in loaded while the tree and the path guard still exist,
// because the fixture's members are destroyed after TearDown.
class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        // The result is dropped: the call is made for its effect, before a test loads a file with
        // lprobe boxes.
        ruxtest::probe_class();
        // The log outlives a single test, and most tests compare it whole, so entries left by an
        // earlier test would fail them.
        probe_heard().clear();
        ruxtest::probe_onnew() = nullptr;
    }
    void TearDown() override {
        // The hooks capture locals of the test body by reference, and those are gone by now. The
        // hook is dropped before any patcher is freed.
        ruxtest::probe_onnew() = nullptr;
        for (void *p : loaded) freeobject(p);
    }
    // Loads a file of the tree by name and hands the result to TearDown for freeing. A failed load
    // returns null and is not recorded, so loaded gets no null from here. Patchers made by other
    // calls must be added to loaded by the test itself.
    void *load(const std::string &name, t_fourcc type = 0) {
        void *x = fileload_type(name.c_str(), tree.id(), type);
        if (x) loaded.push_back(x);
        return x;
    }
    // Picks the log entries that hold the word after a space, in log order and with duplicates
    // kept. "new" finds "first new", while a tag that merely starts the entry with those letters
    // does not match.
    std::vector<std::string> heard_with(const std::string &word) const {
        std::vector<std::string> out;
        for (const std::string &h : probe_heard())
            if (h.find(" " + word) != std::string::npos) out.push_back(h);
        return out;
    }
    ruxtest::TempTree tree;
    ruxtest::DefaultPathGuard pathguard;
    std::vector<void *> loaded;
};

// Reads the "arguments" attribute as text: longs in decimal, symbols by name, other atom types as
// "?". The result is empty when the attribute can't be read.
std::vector<std::string> arguments_of(t_object *patcher) {
    long ac = 0;
    // Starting from zero and null leaves the memory to the attribute call, so it is released here
    // once the atoms are turned into strings.
    t_atom *av = nullptr;
    std::vector<std::string> out;
    if (object_attr_getvalueof(patcher, gensym("arguments"), &ac, &av) != RUX_ERR_NONE) return out;
    for (long i = 0; i < ac; ++i)
        out.push_back(av[i].a_type == A_LONG ? std::to_string(av[i].a_w.w_long)
                                             : av[i].a_type == A_SYM ? av[i].a_w.w_sym->name : "?");
    sysmem_freeptr(av);
    return out;
}

TEST_F(Loader, OpensAFileWithItsBoxesInOrderItsCordsConnectedAndLoadbangsOnce) {
    // The numbers given to line_json are the outlet and then the inlet: the second cord runs from
    // outlet 0 of b to inlet 1 of c.
    tree.file("chain.ruxpat",
              patcher_json(newobj_json("obj-1", "lprobe a") + "," + newobj_json("obj-2", "lprobe b") + "," +
                               newobj_json("obj-3", "lprobe c"),
                           line_json("obj-1", 0, "obj-2", 0) + "," + line_json("obj-2", 0, "obj-3", 1)));
    // loader_openfile answers with a status and no pointer, so the patcher is reached below
    // through probe a, which knows the patcher that holds it.
    ASSERT_EQ(loader_openfile(tree.id(), "chain.ruxpat"), 1);
    // Boxes are made in file order; loadbang visits the box list, whose head is the box read last.
    EXPECT_EQ(probe_heard(), (std::vector<std::string>{"a new", "b new", "c new", "c loadbang", "b loadbang",
                                                       "a loadbang"}));
    ruxtest::t_lprobe *a = find_probe("a");
    ASSERT_NE(a, nullptr);
    auto *p = reinterpret_cast<t_jpatcher *>(a->patcher);
    ASSERT_NE(p, nullptr);
    // This patcher did not come through load(), so it has to be listed by hand for TearDown to
    // free it.
    loaded.push_back(p);
    EXPECT_EQ(linklist_getsize(p->boxes), 3);
    EXPECT_EQ(linklist_getsize(p->lines), 2);
    // The list holds the box read last at its head.
    EXPECT_EQ(static_cast<t_jbox *>(linklist_getindex(p->boxes, 0))->id, gensym("obj-3"));
    // The creation and loadbang entries are removed so that the whole log can be compared with
    // what the message alone causes.
    probe_heard().clear();
    outlet_int(a->out, 0);  // a sends 1 to b, b sends 2 into c's right inlet
    EXPECT_EQ(probe_heard(), std::vector<std::string>{"b int 0"});
}

TEST_F(Loader, SubpatchersLoadbangBeforeTheirParentAndSuspendedLoadbangsWaitForResume) {
    tree.file("inner.ruxpat", patcher_json(newobj_json("obj-1", "lprobe inner")));
    // The subpatcher's box stands between the two probes. Its loadbang coming first can therefore
    // be explained neither by file order nor by reversed file order.
    tree.file("outer.ruxpat", patcher_json(newobj_json("obj-1", "lprobe outer1") + "," + newobj_json("obj-2", "inner") +
                                           "," + newobj_json("obj-3", "lprobe outer2")));
    ASSERT_NE(load("outer.ruxpat"), nullptr);
    EXPECT_EQ(heard_with("loadbang"),
              (std::vector<std::string>{"inner loadbang", "outer2 loadbang", "outer1 loadbang"}));

    probe_heard().clear();
    loadbang_suspend();
    // Two complete outermost loads end inside one suspension, so the end of a load is not enough
    // to release the queue.
    ASSERT_NE(load("outer.ruxpat"), nullptr);
    ASSERT_NE(load("inner.ruxpat"), nullptr);
    EXPECT_TRUE(heard_with("loadbang").empty());
    loadbang_resume();
    // The loads keep their order in the queue: the three entries of outer.ruxpat come first, then
    // the one from inner.ruxpat loaded by itself.
    EXPECT_EQ(heard_with("loadbang"), (std::vector<std::string>{"inner loadbang", "outer2 loadbang", "outer1 loadbang",
                                                                "inner loadbang"}));
    probe_heard().clear();
    // No suspend precedes this resume, and nothing was queued since the last one.
    loadbang_resume();
    EXPECT_TRUE(heard_with("loadbang").empty()) << "the queue ran once";
}

// The built-in loadbang objects of a loaded patcher and of the subpatcher it holds fire once
// each after the load, the subpatcher's first.
TEST_F(Loader, EveryLoadbangObjectFiresOnceTheSubpatchersFirst) {
    tree.file("lb_inner.ruxpat", patcher_json(newobj_json("obj-1", "loadbang") + "," + newobj_json("obj-2", "print inner"),
                                              line_json("obj-1", 0, "obj-2", 0)));
    // The box lb_inner has no cord. Its output can only come from the loadbang object inside the
    // subpatcher, not from the outer one.
    tree.file("lb_outer.ruxpat",
              patcher_json(newobj_json("obj-1", "loadbang") + "," + newobj_json("obj-2", "print outer") + "," +
                               newobj_json("obj-3", "lb_inner"),
                           line_json("obj-1", 0, "obj-2", 0)));
    // The print objects write to the console; with the echo on, their lines also reach stdout,
    // where they can be captured.
    rux::console_setecho(true);
    // A failing ASSERT returns from the lambda and not from the test, so the echo is still
    // switched off afterwards.
    const std::string echoed = ruxtest::stdout_of([&] { ASSERT_NE(load("lb_outer.ruxpat"), nullptr); });
    rux::console_setecho(false);
    EXPECT_EQ(echoed, "inner: bang\nouter: bang\n");
}

TEST_F(Loader, APatcherHoldingABoxOfItsOwnNameIsRefused) {
    // The box text "foo" resolves to foo.ruxpat, the very file being loaded at that moment.
    tree.file("foo.ruxpat", patcher_json(newobj_json("obj-1", "foo")));
    ruxtest::ConsoleCapture console;
    ASSERT_NE(load("foo.ruxpat"), nullptr) << "the outer patcher loads; the nested load yields nothing";
    // The message carries the full path of the file, so the expected text is built from the tree's
    // root.
    EXPECT_TRUE(console.contains("patcher attempting to load itself: " + tree.root() + "/foo.ruxpat"));
    EXPECT_TRUE(console.contains("perhaps you have mistakenly named a patcher file the same name as an object it "
                                 "contains. this is not permitted."));
}

TEST_F(Loader, AnAbstractionIsParsedOncePerLoadAndAgainByTheNextLoad) {
    const std::string abs = tree.file("inner_abs.ruxpat", patcher_json(newobj_json("obj-1", "lprobe first")));
    std::string boxes;
    // Ten boxes, obj-1 to obj-10, all name the same abstraction. The comma goes before every entry
    // but the first.
    for (int i = 0; i < 10; ++i) boxes += (i ? "," : "") + newobj_json("obj-" + std::to_string(i + 1), "inner_abs");
    tree.file("ten.ruxpat", patcher_json(boxes));
    // The first instance changes the file: the other nine still see the text read before.
    ruxtest::probe_onnew() = [&](const std::string &tag) {
        // Runs while ten.ruxpat is still loading, each time a probe tagged "first" is made.
        // Writing the same text ten times changes nothing more, and the second load makes no
        // "first" probe, so it leaves the file alone.
        if (tag == "first") tree.file("inner_abs.ruxpat", patcher_json(newobj_json("obj-1", "lprobe second")));
    };
    ASSERT_NE(load("ten.ruxpat"), nullptr);
    EXPECT_EQ(heard_with("new"), std::vector<std::string>(10, "first new"));
    probe_heard().clear();
    // On disk the abstraction now holds the text written by the hook. If the parsed form outlived
    // the first load, this one would log "first new" again.
    ASSERT_NE(load("ten.ruxpat"), nullptr);
    EXPECT_EQ(heard_with("new"), std::vector<std::string>(10, "second new"));
    (void)abs;
}

TEST_F(Loader, AbstractionsGetAFreshNumberAndTheirArgumentsAMenuOpenThePlaceholders) {
    tree.file("inner_abs.ruxpat", patcher_json(newobj_json("obj-1", "lprobe in")));
    // Both boxes have the same arguments, so the instance number is the one entry in which the two
    // lists should differ.
    tree.file("two.ruxpat",
              patcher_json(newobj_json("obj-1", "inner_abs 1 2 3") + "," + newobj_json("obj-2", "inner_abs 1 2 3")));
    ASSERT_NE(load("two.ruxpat"), nullptr);
    // One probe lives in each instance; its patcher field leads to the instance whose arguments
    // are read.
    ASSERT_EQ(ruxtest::probes().size(), 2u);
    const std::vector<std::string> first = arguments_of(ruxtest::probes()[0]->patcher);
    const std::vector<std::string> second = arguments_of(ruxtest::probes()[1]->patcher);
    // Ten entries stand for #0 to #9. With "1 2 3" typed in the box they are the instance number,
    // then 1, 2, 3, then six zeros for the arguments not given.
    ASSERT_EQ(first.size(), 10u);
    ASSERT_EQ(second.size(), 10u);
    EXPECT_NE(first[0], second[0]) << "each instance has its own number";
    EXPECT_EQ(std::vector<std::string>(first.begin() + 1, first.end()),
              (std::vector<std::string>{"1", "2", "3", "0", "0", "0", "0", "0", "0"}));

    // Loaded by itself and not as a box, the same file has no arguments to take, and the attribute
    // lists the placeholders as symbols.
    auto *menu = static_cast<t_object *>(load("inner_abs.ruxpat"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(arguments_of(menu),
              (std::vector<std::string>{"#0", "#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8", "#9"}));
}

TEST_F(Loader, AnXmlDocumentIsShownAsDocumentationAndMakesNoObject) {
    ruxtest::DocwindowStandin standin;
    ruxtest::docs_shown().clear();
    tree.file("guide.xml", "<doc>hello</doc>\n");
    // The answer is 1 as for a patcher, though no object results, so nothing is added to loaded.
    EXPECT_EQ(loader_openfile(tree.id(), "guide.xml"), 1);
    ASSERT_EQ(ruxtest::docs_shown().size(), 1u);
    EXPECT_EQ(ruxtest::docs_shown()[0].page, tree.root() + "/guide.xml");
}

// A box class made from its dictionary; it records the "label" entry it was given, after the
// patcher's arguments replaced its #-arguments.
std::vector<std::string> &labels() {
    // The vector lives as long as the program, so a test that reads it has to clear it first.
    static std::vector<std::string> v;
    return v;
}

// Declared ahead because the constructor allocates from the class, while the class is built with
// the constructor's address.
t_class *labelbox_class();
void labelbox_free(t_jbox *b) { jbox_free(b); }
// Expects the box's dictionary as its first atom, which is how a class with
// CLASS_FLAG_NEWDICTIONARY is called here. With any other arguments it makes no box.
void *labelbox_new(t_symbol *, long argc, t_atom *argv) {
    if (argc < 1 || argv[0].a_type != A_OBJ) return nullptr;
    auto *d = reinterpret_cast<t_dictionary *>(argv[0].a_w.w_obj);
    auto *b = static_cast<t_jbox *>(object_alloc(labelbox_class()));
    if (!b) return nullptr;
    // The order matters: the box part is set up first, then the object pointer, and jbox_ready
    // comes last, when the box is complete.
    jbox_new(b, 0, argc, argv);
    // The box is its own object; no separate object sits behind it.
    b->object = &b->header;
    long ac = 0;
    t_atom *av = nullptr;
    // The atoms are read in place and not freed, unlike those in arguments_of. A missing or empty
    // label records nothing.
    if (dictionary_getatoms(d, gensym("label"), &ac, &av) == RUX_ERR_NONE && ac > 0)
        labels().push_back(av[0].a_type == A_LONG ? std::to_string(av[0].a_w.w_long)
                                                  : av[0].a_type == A_SYM ? av[0].a_w.w_sym->name : "?");
    jbox_ready(b);
    return b;
}
// Builds and registers the class at the first call and returns the same one afterwards.
t_class *labelbox_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("labelbox", reinterpret_cast<t_method>(labelbox_new), reinterpret_cast<t_method>(labelbox_free),
                  sizeof(t_jbox), nullptr, A_GIMME, 0);
    // Set before an instance can exist, because the constructor relies on receiving a dictionary.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    // Registered under "box", the name space in which a ruxclass named in a patcher file is looked
    // up.
    class_register(gensym("box"), c);
    return c;
}

TEST_F(Loader, EveryInstanceOfAnAbstractionGetsItsOwnArguments) {
    // The class has to be registered before the file naming it is loaded.
    labelbox_class();
    labels().clear();
    tree.file("labelled.ruxpat",
              patcher_json("{\"box\":{\"ruxclass\":\"labelbox\",\"id\":\"obj-1\",\"label\":\"#1\","
                           "\"patching_rect\":[0,0,50,20]}}"));
    tree.file("twice.ruxpat", patcher_json(newobj_json("obj-1", "labelled 5") + "," + newobj_json("obj-2", "labelled 7")));
    ASSERT_NE(load("twice.ruxpat"), nullptr);
    // The abstraction is parsed once for both boxes. If #1 were replaced in that shared text, the
    // second instance would record 5 as well instead of 7.
    EXPECT_EQ(labels(), (std::vector<std::string>{"5", "7"}));
}

// One damaged file and the console texts it must cause. The list is empty for the missing file,
// whose message contains an error number and is checked by its fixed parts instead.
struct Damaged {
    const char *name;
    const char *text;  // null: no such file
    std::vector<std::string> errors;
};

TEST_F(Loader, DamagedFilesPostTheirErrorAndLeaveNoPatcher) {
    // Four different failures: text that is no valid JSON, an object without a "patcher" entry, a
    // document whose top level is an array, and a file that does not exist.
    const std::vector<Damaged> cases = {
        {"syntax.ruxpat", "{\"patcher\": {\"boxes\": [ }", {"error parsing patcher file syntax.ruxpat"}},
        {"nopatcher.ruxpat", "{\"boxes\": []}", {"patcher file nopatcher.ruxpat missing patcher!"}},
        {"array.ruxpat", "[1, 2]", {"patcher file array.ruxpat missing patcher!"}},
        {"missing.ruxpat", nullptr, {}},
    };
    for (const Damaged &d : cases) {
        SCOPED_TRACE(d.name);
        if (d.text) tree.file(d.name, d.text);
        ruxtest::ConsoleCapture console;
        // Counted before and after the load, so that a patcher left behind half made would show
        // even though the load returns null.
        const long before = rux::jpatcher_count();
        // The type is given outright here, where other tests pass 0.
        EXPECT_EQ(load(d.name, FOURCC('J', 'S', 'O', 'N')), nullptr);
        EXPECT_EQ(rux::jpatcher_count(), before);
        const std::vector<std::string> lines = console.lines();
        if (!d.text) {
            ASSERT_FALSE(lines.empty());
            // rfind with position 0 can match only at the start of the line, so this tests for a
            // prefix. The error number that follows is left open.
            EXPECT_EQ(lines[0].rfind("can't load patcher: error ", 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find(" opening missing.ruxpat"), std::string::npos) << lines[0];
            continue;
        }
        for (const std::string &e : d.errors) EXPECT_TRUE(console.contains(e)) << e;
        if (std::string(d.name) == "syntax.ruxpat") {
            // The reader's own text follows as a second error.
            ASSERT_GE(lines.size(), 2u);
            EXPECT_FALSE(lines[1].empty());
        }
    }
}

TEST_F(Loader, APatcherFromMemoryIsOneCompleteLoad) {
    const std::string text = patcher_json(newobj_json("obj-1", "lprobe mem"));
    // The length is passed separately and counts the text without its terminating null.
    void *p = lowload_jpatcher_frombuffer(text.c_str(), static_cast<long>(text.size()));
    ASSERT_NE(p, nullptr);
    loaded.push_back(p);
    // The loadbang is already in the log when the call returns, without a file or an enclosing
    // load.
    EXPECT_EQ(probe_heard(), (std::vector<std::string>{"mem new", "mem loadbang"}));
    EXPECT_TRUE(ispatcher(static_cast<t_object *>(p)));
}

// A document read from a file is taken apart while its boxes are made: by the time the last box
// is made, the entries of the boxes before it are gone, which a dictionary its caller keeps
// cannot do.
TEST_F(Loader, TheEntriesOfAFileAreGivenBackAsItsBoxesAreMade) {
    const long n = 100;
    std::string boxes, lines;
    // The tags mark the two ends: with n = 100, box obj-1 is "first", obj-100 is "last", and the
    // 98 between them are "mid".
    for (long i = 0; i < n; ++i) {
        const std::string tag = i == 0 ? "first" : i + 1 == n ? "last" : "mid";
        boxes += (i ? "," : "") + newobj_json("obj-" + std::to_string(i + 1), "lprobe " + tag);
        // Cord i joins box i to box i + 1, so there are n - 1 cords, and the first one is written
        // at i = 1 without a comma.
        if (i) lines += (i > 1 ? "," : "") + line_json("obj-" + std::to_string(i), 0, "obj-" + std::to_string(i + 1), 0);
    }
    const std::string text = patcher_json(boxes, lines);
    tree.file("many.ruxpat", text);
    long at_first = 0, at_last = 0;
    // Counts the live objects when the first and the last box are made. The hook stays in place
    // for both loads, and the second one overwrites both counts.
    ruxtest::probe_onnew() = [&](const std::string &tag) {
        if (tag == "first") at_first = rux::objects_live_count();
        if (tag == "last") at_last = rux::objects_live_count();
    };
    auto *fromfile = static_cast<t_jpatcher *>(load("many.ruxpat"));
    ASSERT_NE(fromfile, nullptr);
    // Taken now, before the second patcher overwrites the counts. It is the new objects of 99
    // boxes less the dictionary entries released meanwhile.
    const long growth_file = at_last - at_first;

    t_jsonreader *reader = jsonreader_new();
    t_atom parsed;
    atom_setobj(&parsed, nullptr);
    ASSERT_EQ(jsonreader_parse(reader, text.c_str(), static_cast<long>(text.size()), &parsed), RUX_ERR_NONE);
    object_free(reader);
    auto *kept = reinterpret_cast<t_dictionary *>(parsed.a_w.w_obj);
    // The same text as before, but built from a dictionary that the caller owns and goes on using,
    // so its entries must stay.
    auto *fromkept = static_cast<t_jpatcher *>(rux::patcher_fromdictionary(kept, nullptr, 0, 0, nullptr));
    ASSERT_NE(fromkept, nullptr);
    loaded.push_back(fromkept);
    // The final check wants this to exceed the file's growth by more than n: had the file load
    // grown by 300 objects, this would have to be at least 401.
    const long growth_kept = at_last - at_first;

    // Both patchers are whole; the caller's dictionary still holds every entry.
    for (t_jpatcher *p : {fromfile, fromkept}) {
        EXPECT_EQ(linklist_getsize(p->boxes), n);
        EXPECT_EQ(linklist_getsize(p->lines), n - 1);
    }
    t_object *entry = nullptr;
    ASSERT_EQ(dictionary_getdictionary(kept, gensym("patcher"), &entry), RUX_ERR_NONE);
    t_atomarray *held = nullptr;
    ASSERT_EQ(dictionary_getatomarray(reinterpret_cast<t_dictionary *>(entry), gensym("boxes"), reinterpret_cast<t_object **>(&held)),
              RUX_ERR_NONE);
    long ac = 0;
    t_atom *av = nullptr;
    // The atoms still belong to the array inside the kept dictionary, so they are not freed here.
    atomarray_getatoms(held, &ac, &av);
    ASSERT_EQ(ac, n);
    for (long i = 0; i < n; ++i) EXPECT_EQ(av[i].a_type, A_OBJ) << i;
    // Freed after the last look at its atoms. The patcher made from it lives on until TearDown.
    object_free(kept);
    // Each entry is two dictionaries and their values: at least one object per box came back.
    EXPECT_LT(growth_file + n, growth_kept) << "file " << growth_file << ", kept " << growth_kept;
}

TEST_F(Loader, TheSamplePatcherHasFourBoxesJoinedByThreeCords) {
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    // Splits the full name into a folder id and a file name, the two parts that fileload takes; 0
    // means success.
    ASSERT_EQ(path_frompathname(RUX_EXAMPLES_DIR "/hello.ruxpat", &path, name), 0);
    auto *p = static_cast<t_jpatcher *>(fileload(name, path));
    ASSERT_NE(p, nullptr);
    loaded.push_back(p);
    EXPECT_EQ(linklist_getsize(p->boxes), 4);
    EXPECT_EQ(linklist_getsize(p->lines), 3);
}

TEST_F(Loader, APresetFolderServesOnlyTheNextCreation) {
    // The preset is not needed by a class that is registered; it must not reach the creation after.
    loader_setpath(FOURCC('i', 'L', 'a', 'F'), tree.id());
    // The class is registered, so this creation succeeds without the folder, but it still uses the
    // preset up.
    void *x = object_new_loadclass(gensym("lprobe"), 0, nullptr);
    ASSERT_NE(x, nullptr);
    freeobject(x);
    // Begins after the first creation, so the lines examined below come from the unknown class
    // alone.
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(object_new_loadclass(gensym("nosuchclass"), 0, nullptr), nullptr);
    EXPECT_TRUE(console.contains("nosuchclass: No such object"));
    // A line about loading an external would mean that the preset folder had reached this second
    // creation.
    for (const std::string &line : console.lines()) EXPECT_EQ(line.find("loading external"), std::string::npos) << line;
}

// An object that can wait in the loadbang queue and records what it is sent.
struct t_queued {
    // Comes first, so a pointer to the whole object can also be used as a t_object pointer.
    t_object ob;
    // The queue keeps its link in the object itself and reaches it through the getnextloadbang and
    // setnextloadbang methods below.
    t_object *next;
    long id;
};

std::vector<std::string> &queue_heard() {
    static std::vector<std::string> v;
    return v;
}

t_class *queued_class() {
    static t_class *c = [] {
        t_class *k = class_new("loadertest_queued", nullptr, nullptr, sizeof(t_queued), nullptr, 0);
        // The plus sign turns the captureless lambda into a plain function pointer, which the cast
        // to t_method needs. The link is answered through the out parameter; the return value is
        // not used for it.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_queued *x, t_object **out) -> void * {
                            *out = x->next;
                            return nullptr;
                        }),
                        "getnextloadbang", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_queued *x, t_object *next) -> void * {
                            x->next = next;
                            return nullptr;
                        }),
                        "setnextloadbang", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_queued *x) -> void * {
                            queue_heard().push_back("loadbang " + std::to_string(x->id));
                            return nullptr;
                        }),
                        "loadbang", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_queued *x) -> void * {
                            queue_heard().push_back("clean " + std::to_string(x->id));
                            return nullptr;
                        }),
                        "clean", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(LoadbangQueue, EachObjectHearsLoadbangThenCleanOnceInTheOrderQueued) {
    queue_heard().clear();
    std::vector<t_queued *> objects;
    for (long id = 1; id <= 3; ++id) {
        auto *x = static_cast<t_queued *>(object_alloc(queued_class()));
        ASSERT_NE(x, nullptr);
        x->id = id;
        objects.push_back(x);
        // Queued in the order 1, 2, 3, which is the order the log has to show.
        loadbang_queueobject(&x->ob);
    }
    // Takes out the middle object, so its neighbours have to be joined again: 1 must lead to 3,
    // and object 2 hears neither message.
    loadbang_removeobject(&objects[1]->ob);
    loadbang_dequeue();
    // A second run finds the queue empty. An object still linked would show up twice in the log.
    loadbang_dequeue();
    EXPECT_EQ(queue_heard(), (std::vector<std::string>{"loadbang 1", "clean 1", "loadbang 3", "clean 3"}));
    // Freed once nothing is queued any more, the removed object included.
    for (t_queued *x : objects) freeobject(x);
}

std::vector<void *> &closed() {
    // The closer is a lambda without captures, so it needs a place to record to that is reachable
    // without one.
    static std::vector<void *> v;
    return v;
}

TEST(Externals, QuitUnloadsTheNewestFirst) {
    closed().clear();
    // The replacement only records the handle it gets, which is why addresses of plain ints can
    // stand for modules. The previous closer is kept and put back after the run.
    rux::t_externalcloser saved = rux::externals_setcloser([](void *h) { closed().push_back(h); });
    int modules[3];
    for (int &m : modules) rux::externals_remember(&m);
    externals_freeall();
    rux::externals_setcloser(saved);
    // Modules the program loaded before are let go the same way; ours come first, newest first.
    ASSERT_GE(closed().size(), 3u);
    EXPECT_EQ(closed()[0], &modules[2]);
    EXPECT_EQ(closed()[1], &modules[1]);
    EXPECT_EQ(closed()[2], &modules[0]);
}

}  // namespace
