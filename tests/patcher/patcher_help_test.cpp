// A patcher's help-file name, the "find" search, global patcher names, the error list that its
// window shows, obtrusive errors, and the file report.
#include "patcher_test_util.h"
#include "patcher_load_util.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "rux_loader.h"
#include "rux_mess.h"
#include "rux_msgstack.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_sysmem.h"
#include "common/patcher_probe.h"
#include "kernel/kernel_test_util.h"
#include "kernel/messages/msgstack.h"
#include "app/startup/main_idletick.h"
#include "patcher/files/jpatcher_help.h"
#include "view/jwind_least.h"
#include "view/canvas/patcherview/patcherview.h"

namespace {

using ruxtest::newobj_json;
using ruxtest::patcher_json;
using patchertest::box;
using patchertest::inner;
using patchertest::load;
using patchertest::sub_json;
using rux::t_jpatcher;

// The rows rename the same two patchers, so name and title are both set on every pass and nothing
// carries over from the row before. An empty name falls back to the title, and with that empty too
// to "patcher".
TEST(HelpName, FromTheNameOrTheHoldingBox) {
    t_jpatcher *p = load(patcher_json(sub_json("s", patcher_json(""))));
    ASSERT_NE(p, nullptr);
    char buffer[512];
    const struct {
        t_jpatcher *patcher;
        const char *name;
        const char *title;
        const char *help;
    } rows[] = {
        {p, "synth.ruxpat", "", "synth"},
        {p, "", "", "patcher"},
        {p, "", "Mixer", "Mixer"},
        {p, "notes.abc", "", "notes.abc"},  // not a patcher suffix
        {inner(p, "s"), "inner", "", "patcher"},  // in an object box, no help file found
    };
    for (const auto &r : rows) {
        r.patcher->name = gensym(r.name);
        r.patcher->title = gensym(r.title);
        // Filling the whole buffer leaves no zero byte in it, so the comparison holds only if
        // "helpname" writes its own terminator.
        std::memset(buffer, 'x', sizeof(buffer));
        object_method(r.patcher, gensym("helpname"), buffer);
        EXPECT_STREQ(buffer, r.help) << r.name;
    }
    p->name = gensym(std::string(600, 'n').c_str());
    object_method(p, gensym("helpname"), buffer);
    // The 600-character name is cut to what the 512-byte buffer can take: 511 characters and the
    // terminator.
    EXPECT_EQ(std::strlen(buffer), 511u);
    freeobject(p);
}

// A title set as an attribute wins over the name and turns the flag to 1; with the name alone the
// flag is 0.
TEST(WindowTexts, TitleAndSubpatcherDescription) {
    t_jpatcher *p = load(patcher_json(sub_json("s", patcher_json(""))));
    ASSERT_NE(p, nullptr);
    long flag = -1;
    p->name = gensym("doc");
    EXPECT_EQ(rux::jpatcher_getwindowtitle(p, &flag), gensym("doc"));
    EXPECT_EQ(flag, 0);
    object_attr_setsym(p, gensym("title"), gensym("Main"));
    EXPECT_EQ(rux::jpatcher_getwindowtitle(p, &flag), gensym("Main"));
    EXPECT_EQ(flag, 1);
    // Starting from "x" shows that the empty answer for a patcher held by no box is really
    // written, not just left over.
    char line[512] = "x";
    rux::jpatcher_describesubpatcher(p, line);
    EXPECT_STREQ(line, "");
    rux::jpatcher_describesubpatcher(inner(p, "s"), line);
    EXPECT_STREQ(line, "subpatcher s");
    // Once the inner patcher has a file name it is described as an abstraction of that file
    // instead of as a subpatcher.
    object_method(inner(p, "s"), gensym("filename"), "inner.ruxpat", nullptr, nullptr);
    rux::jpatcher_describesubpatcher(inner(p, "s"), line);
    EXPECT_STREQ(line, "abstraction inner.ruxpat");
    freeobject(p);
}

// One answer of "find" in a form that compares directly: the ids of the boxes found in the patcher
// itself, and for each subpatcher with matches its patcher id and how many it holds.
struct Found {
    std::vector<std::string> boxes;
    std::vector<std::pair<std::string, long>> subs;
};

// Sends "find" and turns its result arrays into a Found. Both lists are sorted, so the tests
// depend on what is found and not on the order in which it is reported.
Found find(t_jpatcher *p, const char *text, long flags) {
    // If "find" wrote no counts, the loops below would run zero times rather than over arrays that
    // were never made.
    long n = -1, sn = -1;
    t_atom *results = nullptr, *subs = nullptr;
    object_method(p, gensym("find"), text, reinterpret_cast<void *>(flags), &n, &results, &sn, &subs);
    Found f;
    for (long i = 0; i < n; ++i) f.boxes.push_back(atom_getsym(results + i)->name);
    // A subpatcher takes two atoms, its id and then its count, so entry i lies at 2 * i and 2 * i
    // + 1 and sn counts pairs, not atoms.
    for (long i = 0; i < sn; ++i) f.subs.emplace_back(atom_getsym(subs + 2 * i)->name, atom_getlong(subs + 2 * i + 1));
    std::sort(f.subs.begin(), f.subs.end());
    std::sort(f.boxes.begin(), f.boxes.end());
    // The arrays are allocated by "find" and belong to the caller; the names were copied into
    // strings above, so nothing in f points into them.
    sysmem_freeptr(results);
    sysmem_freeptr(subs);
    return f;
}

// The low flags choose where to look: 0x1 class names, 0x2 texts, 0x4 scripting names. Adding
// 0x10000 makes case count, so "LPROBE" finds nothing where "lprobe" finds all. Adding 0x20000
// asks for the whole text: "lprobe one" is found, "lprobe" alone is not. For example "t" with 0x2
// finds "beta" here, "two" in s1 and "three" in s2, but neither "Alpha" nor "one".
TEST(Find, MatchesClassNamesTextsAndNamesWithCaseAndCountsSubpatchers) {
    const std::string in1 = patcher_json(newobj_json("i1", "lprobe one") + "," + newobj_json("i2", "lprobe two"));
    const std::string in2 = patcher_json(newobj_json("j1", "lprobe three"));
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe Alpha") + "," + sub_json("s1", in1) + "," +
                                      sub_json("s2", in2) + "," + newobj_json("b", "lprobe beta")));
    ASSERT_NE(p, nullptr);
    // Only the scripting name of b contains "mix", so the two "mix" rows tell a search of names
    // from a search of class names.
    object_attr_setsym(box(p, "b"), gensym("varname"), gensym("Mixer"));
    // Subpatchers are reported by patcher id, which the JSON text does not give, so the ids are
    // read from the loaded patchers before the rows are built.
    const std::string s1 = inner(p, "s1")->patcherid->name, s2 = inner(p, "s2")->patcherid->name;
    const struct {
        const char *text;
        long flags;
        std::vector<std::string> boxes;
        std::vector<std::pair<std::string, long>> subs;
    } rows[] = {
        {"LPROBE", 0x1, {"a", "b"}, {{s1, 2}, {s2, 1}}},
        {"LPROBE", 0x10001, {}, {}},
        {"lprobe", 0x10001, {"a", "b"}, {{s1, 2}, {s2, 1}}},
        {"alpha", 0x2, {"a"}, {}},
        {"Alpha", 0x10002, {"a"}, {}},
        {"alpha", 0x10002, {}, {}},
        {"t", 0x2, {"b"}, {{s1, 1}, {s2, 1}}},
        {"lprobe one", 0x20002, {}, {{s1, 1}}},
        {"lprobe", 0x20002, {}, {}},
        {"mix", 0x4, {"b"}, {}},
        {"mix", 0x1, {}, {}},
        {"", 0x7, {}, {}},
    };
    for (const auto &r : rows) {
        const Found f = find(p, r.text, r.flags);
        EXPECT_EQ(f.boxes, r.boxes) << r.text << " " << r.flags;
        // The ids are known only at run time and s1 need not sort before s2, so the expected pairs
        // go through the same sort as those from find().
        auto subs = r.subs;
        std::sort(subs.begin(), subs.end());
        EXPECT_EQ(f.subs, subs) << r.text << " " << r.flags;
    }
    // A null text is refused with -1; the null result pointers are not a problem on that path.
    EXPECT_EQ(rux::jpatcher_find(p, nullptr, 1, nullptr, nullptr, nullptr, nullptr), -1);
    freeobject(p);
}

// The name "g" is held by a, so b, asking for the same, ends up with "g[1]". The attribute
// therefore has to be read back to know which name a patcher really got.
TEST(GlobalPatcherName, ASecondPatcherGetsTheNameWithAnIndex) {
    t_jpatcher *a = load(patcher_json(""));
    t_jpatcher *b = load(patcher_json(""));
    t_jpatcher *c = load(patcher_json(""));
    ASSERT_TRUE(a && b && c);
    object_attr_setsym(a, gensym("globalpatchername"), gensym("g"));
    object_attr_setsym(b, gensym("globalpatchername"), gensym("g"));
    EXPECT_EQ(object_attr_getsym(a, gensym("globalpatchername")), gensym("g"));
    EXPECT_EQ(object_attr_getsym(b, gensym("globalpatchername")), gensym("g[1]"));
    // A name given up is free again.
    object_attr_setsym(a, gensym("globalpatchername"), gensym(""));
    object_attr_setsym(c, gensym("globalpatchername"), gensym("g"));
    EXPECT_EQ(object_attr_getsym(c, gensym("globalpatchername")), gensym("g"));
    freeobject(a);
    freeobject(b);
    freeobject(c);
}

// A view held by a window, visible or not, that records what its patcher tells it.
struct WindowView {
    // Has to stay the first member, since a WindowView is handed to the object calls and kept in
    // the views list as a plain t_object.
    t_object ob;
    void *obex;
    // Read by the patcher code through the "visible" attribute, which points straight at this
    // field; a test can show or close the view by assigning to it.
    char visible;
    // Borrowed: the class has no free method, so freeing a view leaves the window alone, and all
    // views can share one.
    t_object *holder;
    // Goes up by one at each "obtrusiveerror" told through "patchernotify"; other events are not
    // counted.
    long errors_heard;
    t_object *editing;  // the box whose text is being edited
    // Start and end as they were passed, stored without any check.
    long selected[2];   // the selected region of that text
};

// Registers the class at the first call and returns the same one afterwards. It has no
// constructor, so instances are made with object_alloc and filled in by show().
t_class *window_view_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("helptest_windowview", nullptr, nullptr, sizeof(WindowView), nullptr, 0);
    // Tells the class where the obex pointer lies in the struct, a slot that object_alloc and the
    // attribute calls may use; it must follow the field if the struct changes.
    class_obexoffset_set(c, static_cast<long>(offsetof(WindowView, obex)));
    class_addattr(c, attr_offset_new("visible", gensym("char"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(WindowView, visible))));
    // The answer goes back through the pointer argument, not through the return value, and A_CANT
    // is what allows such an untyped C argument.
    class_addmethod(c, reinterpret_cast<t_method>(+[](WindowView *x, t_object **out) -> void * {
                        if (out) *out = x->holder;
                        return nullptr;
                    }),
                    "getholder", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](WindowView *x, t_symbol *event, void *) -> void * {
                        if (event == gensym("obtrusiveerror")) ++x->errors_heard;
                        return nullptr;
                    }),
                    "patchernotify", A_CANT, 0);
    // Stands in for real text editing by noting which box was asked for, so that a test can see
    // whether and when the request arrived.
    class_addmethod(c, reinterpret_cast<t_method>(+[](WindowView *x, t_object *box) -> void * {
                        x->editing = box;
                        return nullptr;
                    }),
                    "begineditbox", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](WindowView *x, long from, long to) -> void * {
                        x->selected[0] = from;
                        x->selected[1] = to;
                        return nullptr;
                    }),
                    "seteditboxhighlightedregion", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

// Makes one window at the first call and hands it to every view after that. The class must be
// initialised before the static line runs, because the window's class is looked up there by name.
t_object *a_window() {
    rux::jwind_initclass();
    static t_object *window = static_cast<t_object *>(object_alloc(class_findbyname(gensym("nobox"), gensym("jwind"))));
    return window;
}

// Shows the patcher in a window view (visible or closed); the caller frees it after the patcher.
WindowView *show(t_jpatcher *p, bool visible) {
    // Only visible and holder are set below. The tests compare errors_heard and editing with a
    // start at zero, so they rely on object_alloc returning cleared memory.
    auto *v = static_cast<WindowView *>(object_alloc(window_view_class()));
    v->visible = visible ? 1 : 0;
    v->holder = a_window();
    // From here on the patcher tells this view its events and counts it when looking for a shown
    // window.
    linklist_append(p->views, v);
    return v;
}

// A patcher without an error list counts as having no entries, so tests can ask about patchers
// that never took an error.
long entries(t_jpatcher *p) { return p->errors ? linklist_getsize(reinterpret_cast<t_linklist *>(p->errors)) : 0; }

// Three pushes leave two entries: the second "first" is dropped although its object differs,
// because the text alone decides. Peeking leaves the list as it is; popping removes the oldest
// entry.
TEST(ErrorList, OneTextIsListedOnceAndPopTakesTheFirst) {
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a")));
    ASSERT_NE(p, nullptr);
    WindowView *v = show(p, true);
    rux::jpatcher_pusherror(p, "first", &box(p, "a")->header);
    rux::jpatcher_pusherror(p, "first", nullptr);
    rux::jpatcher_pusherror(p, "second", nullptr);
    EXPECT_EQ(entries(p), 2);
    EXPECT_EQ(v->errors_heard, 2);
    const char *text = nullptr;
    t_object *object = nullptr;
    rux::jpatcher_peekerror(&text, p, &object);
    EXPECT_STREQ(text, "first");
    EXPECT_EQ(object, &box(p, "a")->header);
    // The entry's object is handed out only while it lives.
    object_method(p, gensym("deleteobj"), box(p, "a"));
    rux::jpatcher_peekerror(&text, p, &object);
    EXPECT_STREQ(text, "first");
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(rux::jpatcher_poperror(p), 0);
    rux::jpatcher_peekerror(&text, p, &object);
    EXPECT_STREQ(text, "second");
    rux::jpatcher_poperror(p);
    rux::jpatcher_peekerror(&text, p, &object);
    // On an empty list peeking sets the text to null, which is how a caller knows that there is
    // nothing left to show.
    EXPECT_EQ(text, nullptr);
    // Two pushes that added an entry and two pops make four; the repeated text, the peeks and the
    // deleted box told the view nothing.
    EXPECT_EQ(v->errors_heard, 4);
    freeobject(p);
    object_free(v);
}

// The error starts in t, which has no view. The view of s is there but not visible, so the search
// passes it and ends at p. Having a view is thus not enough; it must be visible.
TEST(ErrorList, ASubpatcherWithoutAShownWindowUsesTheNearestShownPatcherAbove) {
    const std::string deep = patcher_json(newobj_json("d", "lprobe d"));
    t_jpatcher *p = load(patcher_json(sub_json("s", patcher_json(sub_json("t", deep)))));
    ASSERT_NE(p, nullptr);
    t_jpatcher *s = inner(p, "s");
    t_jpatcher *t = inner(s, "t");
    WindowView *top = show(p, true);
    WindowView *closed = show(s, false);
    {
        ruxtest::ConsoleCapture console;
        rux::jpatcher_pusherror(t, "lost cord", &box(t, "d")->header);
        EXPECT_TRUE(console.lines().empty());
    }
    EXPECT_EQ(entries(p), 1);
    EXPECT_EQ(entries(s), 0);
    EXPECT_EQ(entries(t), 0);
    // Once the middle window shows, it takes the errors of the patcher below.
    closed->visible = 1;
    rux::jpatcher_pusherror(t, "another", nullptr);
    EXPECT_EQ(entries(s), 1);
    // Freeing p takes s and t with it, so both views, even the one listed in s, may be freed only
    // after this.
    freeobject(p);
    object_free(top);
    object_free(closed);
}

TEST(ErrorList, WithNoWindowTheErrorIsPostedOnceForTheObject) {
    t_jpatcher *p = load(patcher_json(sub_json("s", patcher_json(newobj_json("d", "lprobe d")))));
    ASSERT_NE(p, nullptr);
    t_jpatcher *s = inner(p, "s");
    // The error counter is shared by the whole program, so only its change during the test means
    // anything.
    const long before = errorcount_get();
    ruxtest::ConsoleCapture console;
    rux::jpatcher_pusherror(s, "nowhere to show", &box(s, "d")->header);
    long seen = 0;
    // Looks for the text inside each line and adds up the hits, so a second posting of the same
    // error would fail the test even if the rest of the line differed.
    for (const std::string &l : console.lines()) seen += l.find("nowhere to show") != std::string::npos;
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(errorcount_get(), before + 1);
    EXPECT_EQ(entries(p) + entries(s), 0);
    freeobject(p);
}

// Compare the error count at the two ends: it stays the same while a shown patcher takes the
// errors, and rises by one for the call without an object, which goes to the console.
TEST(ObtrusiveError, ABoxInAShownPatcherGoesToItsListNotTheConsole) {
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a")));
    ASSERT_NE(p, nullptr);
    WindowView *v = show(p, true);
    const long before = errorcount_get();
    {
        ruxtest::ConsoleCapture console;
        object_error_obtrusive(&box(p, "a")->header, "bad value %d", 7);
        // The box's object reaches its patcher through the box.
        object_error_obtrusive(box(p, "a")->object, "bad object");
        EXPECT_TRUE(console.lines().empty());
    }
    EXPECT_EQ(errorcount_get(), before);
    const char *text = nullptr;
    t_object *object = nullptr;
    rux::jpatcher_peekerror(&text, p, &object);
    EXPECT_STREQ(text, "bad value 7");
    EXPECT_EQ(object, &box(p, "a")->header);
    // The texts differ, so the box and its inner object each add an entry to the same list.
    EXPECT_EQ(entries(p), 2);
    freeobject(p);
    object_free(v);

    // No patcher at all: an ordinary error.
    ruxtest::ConsoleCapture console;
    object_error_obtrusive(nullptr, "plain");
    EXPECT_TRUE(console.contains("plain"));
    EXPECT_EQ(errorcount_get(), before + 1);
}

// An external's object: a class loaded from a file in the temporary folder.
t_class *external_class(const char *name) {
    // A registered class outlives the test that made it, so a second call with the same name must
    // find it instead of registering it again.
    if (t_class *c = class_findbyname(gensym("box"), gensym(name))) return c;
    // The constructor gets the name it was called by and looks the class up with it, so this one
    // function serves every class made here.
    t_class *c = class_new(name, reinterpret_cast<t_method>(+[](t_symbol *s, long, t_atom *) -> void * {
                               return object_alloc(class_findbyname(gensym("box"), s));
                           }),
                           nullptr, sizeof(t_object), nullptr, A_GIMME, 0);
    class_register(gensym("box"), c);
    // The folder set here is what the expected full path is built from, as with the "filename"
    // messages to the subpatchers.
    class_setpath(c, path_gettempfolder());
    return c;
}

// "lfext.zed" is used by e1 and e3 but listed once, and "lfext.Alpha" comes before it because 'A'
// is below 'z' in byte order. The subpatcher "plain" was given no file name and lprobe no place in
// the expected report, so neither may appear.
TEST(ListFiles, PatcherFilesThenExternalsEachOnceInByteOrder) {
    external_class("lfext.zed");
    external_class("lfext.Alpha");
    const std::string empty = patcher_json("");
    t_jpatcher *p = load(patcher_json(newobj_json("e1", "lfext.zed") + "," + sub_json("beta", empty) + "," +
                                      sub_json("alpha", patcher_json(newobj_json("e2", "lfext.Alpha") + "," +
                                                                     newobj_json("e3", "lfext.zed") + "," +
                                                                     sub_json("beta2", empty))) +
                                      "," + sub_json("plain", empty) + "," + newobj_json("q", "lprobe q")));
    ASSERT_NE(p, nullptr);
    p->name = gensym("top");
    const short tmp = path_gettempfolder();
    // The folder id travels as a pointer-sized argument of an untyped message, so the short is
    // widened to intptr_t before the cast.
    object_method(inner(p, "beta"), gensym("filename"), "beta.ruxpat", reinterpret_cast<void *>(static_cast<intptr_t>(tmp)), nullptr);
    object_method(inner(p, "alpha"), gensym("filename"), "alpha.ruxpat", reinterpret_cast<void *>(static_cast<intptr_t>(tmp)), nullptr);
    // A second patcher of the same name is listed once.
    object_method(inner(inner(p, "alpha"), "beta2"), gensym("filename"), "beta.ruxpat",
                  reinterpret_cast<void *>(static_cast<intptr_t>(tmp)), nullptr);
    // The files exist, as they do when loaded from disk.
    auto full = [tmp](const char *name) {
        char path[MAX_PATH_CHARS];
        path_topotentialname(tmp, name, path, 0);
        return std::string(path);
    };
    for (const char *name : {"alpha.ruxpat", "beta.ruxpat", "lfext.Alpha.vqe", "lfext.zed.vqe"})
        std::ofstream(full(name)) << "x";
    // Capturing starts only now, because the lines are compared as a whole and anything printed
    // while loading would spoil the match.
    ruxtest::ConsoleCapture console;
    typedmess(&p->ob, gensym("listfiles"), 0, nullptr);
    const std::vector<std::string> expected = {"Externals and subpatcher files for top:", full("alpha.ruxpat"),
                                               full("beta.ruxpat"), full("lfext.Alpha.vqe"), full("lfext.zed.vqe"),
                                               "--------------"};
    EXPECT_EQ(console.lines(), expected);
    freeobject(p);
}

TEST(ClosingAndDragging, AnObjectOnTheMessageStackHoldsThePatcherOpen) {
    t_jpatcher *p = load(patcher_json(sub_json("s", patcher_json(newobj_json("d", "lprobe d")))));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rux::jpatcher_checkdebuggerlock(p), 0);
    // The switch is global to the program; its value is kept so that it can be put back for the
    // tests that follow.
    const char saved = rux::msgstack_enabled.load();
    rux::msgstack_enabled.store(1);
    t_msg_stack_node *node = rux::msg_stack_push(msg_stack_current(), gensym("bang"), 0, nullptr);
    ASSERT_NE(node, nullptr);
    // A message on its way to an object elsewhere holds nothing.
    auto *stranger = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("lprobe"), 0, nullptr));
    ASSERT_NE(stranger, nullptr);
    node->destination = stranger;
    EXPECT_EQ(rux::jpatcher_checkdebuggerlock(p), 0);
    // The object sits one patcher further down, so the check has to cover everything inside p and
    // not only its own boxes.
    node->destination = box(inner(p, "s"), "d")->object;
    {
        ruxtest::ConsoleCapture console;
        EXPECT_NE(rux::jpatcher_checkdebuggerlock(p), 0);
        EXPECT_TRUE(console.contains("patcher cannot be closed because objects are in use by debugger"));
    }
    // The node still points at an object inside p, so it is popped before anything is freed.
    rux::msg_stack_pop(msg_stack_current());
    rux::msgstack_enabled.store(saved);
    freeobject(stranger);
    freeobject(p);
}

TEST(ClosingAndDragging, ADragStartsWithAFreshClearedMark) {
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a")));
    ASSERT_NE(p, nullptr);
    // With all bits set, the checks can tell clearing one bit from clearing them all: the drag
    // takes mark 1, so bit 1 must go to 0 while bit 2 stays.
    box(p, "a")->marks = -1;
    rux::jpatcher_begindrag(p);
    EXPECT_EQ(p->temporarymark, 1);
    EXPECT_EQ(p->dragging, 1);
    EXPECT_EQ(box(p, "a")->marks & 1, 0);
    EXPECT_EQ(box(p, "a")->marks & 2, 2);  // outer marks stay
    freeobject(p);
}

// The entry needs both a patcher that cannot be edited and a box that holds it; the last two rows
// each lack one of these. Double brackets around the name are left out of the entry's text.
TEST(ContextMenu, AProtectedSubpatcherOffersToOpenItsOriginal) {
    t_jpatcher *p = load(patcher_json(sub_json("s", patcher_json(""))));
    ASSERT_NE(p, nullptr);
    t_jpatcher *s = inner(p, "s");
    const struct {
        t_jpatcher *patcher;
        char noedit;
        const char *name;
        const char *entry;
    } rows[] = {
        {s, 1, "[[synth]]", "Open Original \"synth\""},
        {s, 1, "plain", "Open Original \"plain\""},
        {s, 0, "plain", nullptr},
        {p, 1, "top", nullptr},  // held by no box
    };
    for (const auto &r : rows) {
        r.patcher->noedit = r.noedit;
        r.patcher->name = gensym(r.name);
        // State and item start at zero, so a row that offers nothing is seen as a state left at 0.
        long state = 0;
        t_atom item;
        atom_setlong(&item, 0);
        object_method(r.patcher, gensym("contextmenu"), &state, &item);
        if (r.entry) {
            EXPECT_EQ(state, 1) << r.name;
            EXPECT_STREQ(atom_getsym(&item)->name, r.entry);
        } else {
            EXPECT_EQ(state, 0) << r.name;
        }
    }
    freeobject(p);
}

// The worker only hands the error over. Joining it before the first check means that the count of
// 0 shows a real delay and not a thread that had yet to run; the tick then delivers the error on
// the main thread.
TEST(ObtrusiveError, RaisedOnAnotherThreadItJoinsTheListOnTheMainThread) {
    rux::SchedHarness harness;
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a")));
    ASSERT_NE(p, nullptr);
    WindowView *v = show(p, true);
    t_object *a = &box(p, "a")->header;
    std::thread worker([a] { object_error_obtrusive(a, "from the worker"); });
    worker.join();
    EXPECT_EQ(entries(p), 0);
    harness.tick();
    EXPECT_EQ(entries(p), 1);
    freeobject(p);
    object_free(v);
}

// Asked before there is a view, the patcher keeps the request. Adding the view does not start the
// editing, but jpatcher_vis does. The region from 0 to -1 covers the whole text.
TEST(SelectBox, EditsTheWholeTextNowOrOnceThePatcherIsShown) {
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a")));
    ASSERT_NE(p, nullptr);
    t_atom a;
    atom_setsym(&a, gensym("a"));  // the box by its id
    object_method_typed(p, gensym("selectbox"), 1, &a, nullptr);
    WindowView *v = show(p, true);
    EXPECT_EQ(v->editing, nullptr);
    rux::jpatcher_vis(p, false);
    EXPECT_EQ(v->editing, &box(p, "a")->header);
    EXPECT_EQ(v->selected[0], 0);
    EXPECT_EQ(v->selected[1], -1);
    // Cleared so that the check below can only pass through the second request, which is carried
    // out at once as the patcher is already shown.
    v->editing = nullptr;
    object_method_typed(p, gensym("selectbox"), 1, &a, nullptr);
    EXPECT_EQ(v->editing, &box(p, "a")->header);
    freeobject(p);
    object_free(v);
}

TEST(FrontColl, ShowsThePatcherWithoutEditingAndWithoutAClosingBox) {
    t_jpatcher *p = load(patcher_json(""));
    ASSERT_NE(p, nullptr);
    object_method(p, gensym("frontcoll"), nullptr, reinterpret_cast<void *>(1L));
    EXPECT_EQ(p->noedit, 1);
    ASSERT_EQ(linklist_getsize(p->views), 1);
    const auto *heard = rux::patcherview_heard(static_cast<t_object *>(linklist_getindex(p->views, 0)));
    ASSERT_NE(heard, nullptr);
    // Gives the position of a line, or the size of the list when the line was never heard.
    auto at = [heard](const std::string &line) { return std::find(heard->begin(), heard->end(), line) - heard->begin(); };
    EXPECT_LT(at("window flags noclose"), at("window exec"));
    // Needed beside the check above: had "window exec" never been heard, its position would be the
    // list's size and the flag would still seem to come before it.
    EXPECT_LT(at("window exec"), static_cast<long>(heard->size()));
    freeobject(p);
}

}  // namespace
