// The window container without a display: it joins the window list, keeps the window commands
// of older patcher text, runs the close protocol with its save question, and lives through its
// contained object freeing it mid-close. Patcher views make one as their holder.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_jwind.h"
#include "app/ouchstring.h"
#include "common/test_atoms.h"
#include "kernel/text/utf8_cut.h"
#include "patcher/document/jpatcher.h"
#include "patcher/patcher_test_util.h"
#include "platform/plat_file.h"
#include "tools/console.h"
#include "view/jwind_least.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/windows/jwind.h"

namespace {

using rux::t_jwind;

// A contained object that keeps what the container asks of it and answers as told.
struct t_doc {
    // The object header comes first because a t_doc pointer is handed to the object functions as a
    // t_object, and the tests compare &doc->ob with what the container gives back.
    t_object ob;
    // Left, top, width, height. It is read and written through the "rect" attribute by its offset,
    // not by a method.
    double rect[4];
    char dirty;
    t_symbol *title;
    t_symbol *name;
    t_symbol *filename;
    t_symbol *filepath;
    short okclose;            // the answer to "okclose"; -1: the object does not understand it
    long forbid;              // "forbidclose"
    long saveanswer;          // "saveto"
    t_jwind *container;       // freed by "close", as a view frees its holder
    t_jwind *alsofree;        // another container "close" frees
    // A pointer and not a vector, since object_alloc runs no C++ constructor on this memory. The
    // record belongs to the test and has to outlive the object.
    std::vector<std::string> *heard;
};

// There is no null check here: heard must be set before anything can send the object a message.
void hear(t_doc *x, const std::string &what) { x->heard->push_back(what); }

// Stands in for a view that frees its holder. The container is disposed of while its own "close"
// method is still on the stack, so that method must not touch itself afterwards without checking
// that it still exists.
void *doc_close(t_doc *x) {
    hear(x, "close");
    if (t_jwind *other = x->alsofree) {
        // Each pointer is cleared before the dispose call, so a nested "close" finds null and
        // cannot free the same container twice. The null also tells Document's destructor that the
        // container is gone.
        x->alsofree = nullptr;
        rux::jwind_dispose(other);
    }
    if (t_jwind *c = x->container) {
        x->container = nullptr;
        rux::jwind_dispose(c);
    }
    return nullptr;
}
// The verdict travels through the answer pointer, not the return value. The text is the save
// question, kept so that a test can check its wording.
void *doc_okclose(t_doc *x, char *text, short *answer) {
    hear(x, std::string("okclose ") + text);
    *answer = x->okclose;
    return nullptr;
}
// The flag comes back in the pointer-sized return value; any value but 0 makes the container
// refuse to close.
void *doc_forbidclose(t_doc *x) { return reinterpret_cast<void *>(x->forbid); }
void *doc_hidewindow(t_doc *x) {
    hear(x, "hidewindow");
    return nullptr;
}
// The path number is left out of the record, so a save to doc.ruxpat with flag 0 is kept as
// "saveto doc.ruxpat 0".
void *doc_saveto(t_doc *x, const char *name, long path, long flag) {
    hear(x, std::string("saveto ") + name + " " + std::to_string(flag));
    // Only an answer of 0 counts as saved and clears the flag. With -1 the edits stay dirty, which
    // the failed-save case relies on.
    if (x->saveanswer == 0) x->dirty = 0;
    return reinterpret_cast<void *>(x->saveanswer);
}
void *doc_invalidatetoolbar(t_doc *x) {
    hear(x, "invalidatetoolbar");
    return nullptr;
}
void *doc_activate(t_doc *x, long flag) {
    hear(x, "activate " + std::to_string(flag));
    return nullptr;
}

// The two classes differ in one method: without "okclose" the close protocol has nobody to ask and
// goes on to its own alert. Both are made on the first call, whichever is wanted, and kept in
// statics so that each name is registered once.
t_class *doc_class(bool withokclose) {
    auto make = [](const char *name, bool okclose) {
        t_class *c = class_new(name, nullptr, nullptr, sizeof(t_doc), nullptr, 0);
        class_addattr(c, attr_offset_array_new("rect", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(t_doc, rect)));
        class_addattr(c, attr_offset_new("dirty", gensym("char"), 0, nullptr, nullptr, offsetof(t_doc, dirty)));
        // The first pair names its type so that the type of the list can be deduced; the braces
        // after it are then converted to the same pair.
        for (auto [attr, off] : {std::pair{"title", offsetof(t_doc, title)}, {"name", offsetof(t_doc, name)},
                                 {"filename", offsetof(t_doc, filename)}, {"filepath", offsetof(t_doc, filepath)}})
            class_addattr(c, attr_offset_new(attr, gensym("symbol"), 0, nullptr, nullptr, off));
        class_addmethod(c, reinterpret_cast<t_method>(doc_close), "close", A_CANT, 0);
        if (okclose) class_addmethod(c, reinterpret_cast<t_method>(doc_okclose), "okclose", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(doc_forbidclose), "forbidclose", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(doc_hidewindow), "hidewindow", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(doc_saveto), "saveto", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(doc_activate), "activate", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(doc_invalidatetoolbar), "invalidatetoolbar", A_CANT, 0);
        class_register(gensym("nobox"), c);
        return c;
    };
    static t_class *with = make("v2atest_doc", true);
    static t_class *without = make("v2atest_plaindoc", false);
    return withokclose ? with : without;
}

// A container kind of another sort: it only holds what it was made for.
struct t_holder {
    t_object ob;
    t_object *assoc;
};
// The constructor lambda calls holder_class() again. That works because it runs only when an
// instance is made, after the static is set; making an instance during registration would re-enter
// an unfinished initialization.
t_class *holder_class() {
    static t_class *c = [] {
        t_class *k = class_new("v2atest_holder", reinterpret_cast<t_method>(+[](t_symbol *, long ac, t_atom *av) -> void * {
                                   auto *x = static_cast<t_holder *>(object_alloc(holder_class()));
                                   // The argument count is checked before av is read, so a holder
                                   // made without arguments keeps no object.
                                   if (x && ac > 0) x->assoc = static_cast<t_object *>(atom_getobj(av));
                                   return x;
                               }),
                               nullptr, sizeof(t_holder), nullptr, A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// One document in its container; both go at the end unless the close protocol took them.
struct Document {
    explicit Document(bool withokclose = true, const char *title = "doc") {
        doc = static_cast<t_doc *>(object_alloc(doc_class(withokclose)));
        // The record and the four symbols are filled in before the container is made, so the
        // container never meets a half-prepared object. Unused names are the empty symbol, not
        // null.
        doc->heard = &heard;
        doc->title = gensym(title);
        doc->name = gensym("");
        doc->filename = gensym("");
        doc->filepath = gensym("");
        t_atom a;
        atom_setobj(&a, doc);
        container = static_cast<t_jwind *>(object_new_typed(gensym("nobox"), gensym("jwind"), 1, &a));
        doc->container = container;
    }
    // The container goes first because it still refers to the object. A null doc->container means
    // that "close" has already disposed of it, or that a test has given it up; the object itself
    // is freed here in either case.
    ~Document() {
        if (doc->container) rux::jwind_dispose(doc->container);
        object_free(doc);
    }
    // The container member is not cleared on closing, so it may be stale by now. It is only handed
    // to jwind_alive here and never followed.
    bool open() const { return doc->container != nullptr && rux::jwind_alive(container); }
    // Goes through the message as a caller would. The pointer-sized result is read as a number: 0
    // when the close went through or the window only hid, -1 when it was refused.
    long close() { return reinterpret_cast<long>(object_method(container, gensym("close"))); }
    // The object holds the address of this member, so a Document has to stay where it was
    // constructed.
    std::vector<std::string> heard;
    t_doc *doc;
    t_jwind *container;
};

// The selector is passed twice, once to find the method and once as its symbol argument, followed
// by count and atoms. An empty list is sent as count 0, which the refusal test uses.
void send_window(t_jwind *x, std::vector<t_atom> atoms) {
    object_method(x, gensym("window"), gensym("window"), reinterpret_cast<void *>(atoms.size()), atoms.data());
}
using ruxtest::L;
using ruxtest::S;

// Alerts are answered by the test; each shown alert is kept.
struct ScriptedAlerts {
    explicit ScriptedAlerts(int answer) {
        // History, last answer and answerer are shared by the whole process. Clearing them here
        // keeps alerts and answers of earlier tests out of this one's results.
        rux::ouchstring_clearhistory();
        rux::alert_setlastanswer(-1);
        rux::alert_setanswerer([answer](const rux::AlertRecord &, const rux::AlertLayout &) { return answer; });
    }
    // Without this, later tests would go on getting this test's scripted answer.
    ~ScriptedAlerts() { rux::alert_setanswerer(nullptr); }
    // Returns a copy, so callers copy the record or message they need out of it before the
    // temporary ends.
    std::vector<rux::AlertRecord> shown() const { return rux::alert_history(); }
};

// ---- the container ----

TEST(Jwind, AContainerNeedsAnObjectAndJoinsTheWindowListWithoutAWindow) {
    t_atom a = L(3);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("jwind"), 1, &a), nullptr);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("jwind"), 0, nullptr), nullptr);

    // Other windows may already be listed, so the test counts from here: the new container has to
    // be at index before, and before + 1 has to be past the end.
    const long before = jwind_getcount();
    Document d;
    ASSERT_NE(d.container, nullptr);
    EXPECT_EQ(jwind_getcount(), before + 1);
    EXPECT_EQ(jwind_getat(before), &d.container->ob);
    EXPECT_EQ(jwind_getat(before + 1), nullptr);
    EXPECT_EQ(jwind_getactive(), nullptr);
    // This list starts with the newest window, while jwind_getat finds the same container at its
    // last index.
    EXPECT_EQ(rux::jwind_toplevelowners().front(), &d.container->ob);
    // Window methods do nothing and "getrect" answers 0.
    t_rect r{1, 2, 3, 4};
    EXPECT_EQ(object_method(d.container, gensym("getrect"), &r), nullptr);
    EXPECT_EQ(object_method(d.container, gensym("getassoc")), d.doc);
    EXPECT_EQ(object_method(d.container, gensym("paintsbackground")), reinterpret_cast<void *>(1));
    EXPECT_EQ(object_attr_getlong(d.container, gensym("reallyhasmenu")), 0);
    // "title" and "dirty" are the contained object's.
    EXPECT_EQ(object_attr_getsym(d.container, gensym("title")), gensym("doc"));
}

TEST(Jwind, IterateHandsEachContainedObjectWithItsContainerNewestFirst) {
    Document older, newer;
    std::vector<std::pair<t_object *, t_object *>> seen;
    // The plus sign turns the lambda into a plain function pointer, which can be passed as void *.
    // It can capture nothing, so the result vector travels through arg.
    auto fn = +[](t_object *assoc, void *arg, t_object *container) -> long {
        static_cast<std::vector<std::pair<t_object *, t_object *>> *>(arg)->push_back({assoc, container});
        return 0;
    };
    t_method iterate = class_method(class_findbyname(gensym("nobox"), gensym("jwind")), gensym("iterate"));
    ASSERT_NE(iterate, nullptr);
    // The method is fetched from the class and called with a null object, because it walks all
    // containers and needs none of its own.
    iterate(nullptr, reinterpret_cast<void *>(fn), &seen);
    // Containers from elsewhere may follow, so only the two newest are compared.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::pair<t_object *, t_object *>{&newer.doc->ob, &newer.container->ob}));
    EXPECT_EQ(seen[1], (std::pair<t_object *, t_object *>{&older.doc->ob, &older.container->ob}));
}

TEST(Jwind, SizeThenExecSetsTheContainedRectangleAsLeftTopWidthHeight) {
    Document d;
    // The message gives left, top, right, bottom. The rectangle wants width and height, so 110 -
    // 10 gives 100 and 220 - 20 gives 200.
    send_window(d.container, {S("size"), L(10), L(20), L(110), L(220)});
    EXPECT_EQ(d.doc->rect[2], 0) << "size only queues";
    send_window(d.container, {S("exec")});
    EXPECT_EQ(std::vector<double>(d.doc->rect, d.doc->rect + 4), (std::vector<double>{10, 20, 100, 200}));
    // Three atoms are no size.
    send_window(d.container, {S("size"), L(1), L(2), L(3)});
    send_window(d.container, {S("exec")});
    // Had the three atoms been accepted, the left edge would now be 1 instead of the earlier 10.
    EXPECT_EQ(d.doc->rect[0], 10);
}

TEST(Jwind, WindowWithoutASymbolIsRefusedOnTheConsole) {
    Document d;
    rux::console_pending_clear();
    send_window(d.container, {L(1)});
    send_window(d.container, {});
    int refused = 0;
    // Adds 1 for each pending post that holds the text. The leading number and the empty list must
    // each bring one, hence 2 in all.
    for (const auto &p : rux::console_pending()) refused += p.text.find("patcher: window: bad arguments") != std::string::npos;
    EXPECT_EQ(refused, 2);
}

TEST(Jwind, ConstrainDefaultsAndKeepsEachMaximumAtLeastItsMinimum) {
    // The values are least width, least height, greatest width, greatest height. A minimum below 1
    // becomes 1, missing minimums are 2 and missing maximums 32768. In the last case the maximums
    // 100 and 50 lie under the minimums 500 and 400 and are raised to them.
    struct Case {
        std::vector<long> given;
        rux::JwindLimits want;
    } cases[] = {
        {{0, 0}, {1, 1, 32768, 32768}},
        {{}, {2, 2, 32768, 32768}},
        {{-5, 40, 300}, {1, 40, 300, 32768}},
        {{500, 400, 100, 50}, {500, 400, 500, 400}},
    };
    for (const Case &c : cases) {
        std::vector<t_atom> atoms;
        for (long v : c.given) atoms.push_back(L(v));
        const rux::JwindLimits l = rux::jwind_constrainlimits(static_cast<long>(atoms.size()), atoms.data());
        EXPECT_EQ((std::vector<long>{l.minwidth, l.minheight, l.maxwidth, l.maxheight}),
                  (std::vector<long>{c.want.minwidth, c.want.minheight, c.want.maxwidth, c.want.maxheight}))
            << c.given.size() << " values";
    }
}

TEST(Jwind, TheSeventhWindowTakesTheLeastUsedCascadePositionAndCountersStayInRange) {
    // The counters are shared by the process, so positions left taken by other windows would
    // change the expected order.
    rux::jwind_cascade_reset();
    std::vector<int> taken;
    // The first six calls bring every position to 1. The seventh finds them all equal and takes
    // the lowest, so position 0 then stands at 2.
    for (int i = 0; i < 7; ++i) taken.push_back(rux::jwind_cascade_take());
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4, 5, 0}));
    // The counts are 2, 1, 1, 1, 1, 1 before this; releasing position 3 brings it to 0, which
    // makes it the only smallest.
    rux::jwind_cascade_release(3);
    EXPECT_EQ(rux::jwind_cascade_take(), 3) << "a freed position is the least used";
    // A signed byte per position: many windows never wrap a counter round to negative.
    for (int i = 0; i < 2000; ++i) rux::jwind_cascade_take();
    // Filling six counters to 127 takes 762 calls, so 2000 reach the ceiling everywhere. Further
    // calls still hand out a position but no longer count.
    for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(rux::jwind_cascade_count(slot), 127) << slot;
    // 127 releases empty the counter, and the other 173 must leave it at 0 and not go below.
    for (int i = 0; i < 300; ++i) rux::jwind_cascade_release(0);
    EXPECT_EQ(rux::jwind_cascade_count(0), 0);
    EXPECT_EQ(rux::jwind_cascade_take(), 0);
    rux::jwind_cascade_reset();
}

// Nothing resets the name counter here, so these two names are right only if no earlier code in
// the same process has asked for one.
TEST(JwindUntitledIsolated, NamesCountFromOne) {
    EXPECT_EQ(rux::jwind_untitledname(), gensym("Untitled1"));
    EXPECT_EQ(rux::jwind_untitledname(), gensym("Untitled2"));
}

TEST(Jwind, ActivationTellsTheControlObjectAndTheContainedObject) {
    Document d;
    t_object *control = static_cast<t_object *>(gensym("rux")->thing);
    ASSERT_NE(control, nullptr);
    rux::jwind_activated(d.container, true);
    EXPECT_EQ(object_attr_getobj(control, gensym("activewindow")), &d.container->ob);
    EXPECT_EQ(object_attr_getlong(d.container, gensym("active")), 1);
    rux::jwind_activated(d.container, false);
    EXPECT_EQ(object_attr_getlong(d.container, gensym("active")), 0);
    // The two directions are not 1 and 0: the contained object hears -1 when its window becomes
    // active.
    EXPECT_EQ(d.heard, (std::vector<std::string>{"activate -1", "activate 0"}));
    // The control object must not keep pointing at this container once the Document is destroyed
    // at the end of the test.
    object_attr_setobj(control, gensym("activewindow"), nullptr);
}

TEST(Jwind, TheAllWindowsActivePreferenceReachesEveryWindow) {
    Document one, two;
    t_atom av[2];
    atom_setsym(av, gensym("allwindowsactive"));
    // The preference is switched on and then back to 0, so it is left off for later tests and each
    // window hears of it twice.
    atom_setlong(av + 1, 1);
    typedmess(static_cast<t_object *>(gensym("rux")->thing), gensym("setoption"), 2, av);
    atom_setlong(av + 1, 0);
    typedmess(static_cast<t_object *>(gensym("rux")->thing), gensym("setoption"), 2, av);
    EXPECT_EQ(one.heard, (std::vector<std::string>{"invalidatetoolbar", "invalidatetoolbar"}));
    EXPECT_EQ(two.heard, one.heard);
}

// ---- closing ----

TEST(JwindClose, ACleanDocumentClosesAtOnceAndTheContainerOutlivesItsOwnFree) {
    Document d;
    // Answer 3 is Cancel, so if a question were asked by mistake the close would fail and not pass
    // unnoticed.
    ScriptedAlerts alerts(3);
    EXPECT_EQ(d.close(), 0);
    // The object understands "okclose", yet it is not in the record: with nothing to save it is
    // not asked.
    EXPECT_EQ(d.heard, std::vector<std::string>{"close"});
    EXPECT_FALSE(d.open());
    EXPECT_TRUE(alerts.shown().empty());
}

TEST(JwindClose, ADirtyDocumentIsNamedByItsTitleWhenItHasNoFileOrName) {
    // With false the object has no "okclose", so the question comes from the alert. File name and
    // name are both empty, which leaves the title.
    Document d(false, "Sketches");
    d.doc->dirty = 1;
    ScriptedAlerts alerts(3);
    EXPECT_EQ(d.close(), -1);
    ASSERT_EQ(alerts.shown().size(), 1u);
    const rux::AlertRecord r = alerts.shown()[0];
    EXPECT_EQ(r.message, "Save changes to \"Sketches\" before closing?");
    EXPECT_EQ((std::vector<std::string>{r.buttons[0], r.buttons[1], r.buttons[2]}),
              (std::vector<std::string>{"Save", "Don't Save", "Cancel"}));
    EXPECT_TRUE(d.open());
    // The cancelled close left the window open, so it can be asked again. Now both a file name and
    // a name exist, and the file name wins.
    d.doc->filename = gensym("a.ruxpat");
    d.doc->name = gensym("a");
    d.close();
    EXPECT_EQ(alerts.shown().back().message, "Save changes to \"a.ruxpat\" before closing?");
}

TEST(JwindClose, TheSaveAlertsAnswersDecide) {
    // Each row is one run: the button pressed, what "saveto" answers, then the expected result,
    // whether the window is gone, and the dirty flag. Don't Save expects 0 there although "saveto"
    // is not used, so the container has to clear the flag.
    struct Case {
        int button;
        long saveanswer;
        long result;
        bool closed;
        char dirtyafter;
        int16_t before = -1;  // the answer of an earlier alert
    } cases[] = {
        {1, 0, 0, true, 0},       // Save, and the save went through
        {1, -1, -1, false, 1},    // Save failed: the window stays with its edits
        {2, 0, 0, true, 0},       // Don't Save
        {3, 0, -1, false, 1},     // Cancel
        {0, 0, -1, false, 1},     // closed with the close button: as Cancel
        {0, 0, -1, false, 1, 2},  // closed after an earlier Don't Save: as Cancel all the same
    };
    const std::string dir = plat::private_temp_folder("v2a-jwind");
    std::ofstream(dir + "/doc.ruxpat") << "{}";
    for (const Case &c : cases) {
        // A new document for each row, since some rows close theirs.
        Document d(false);
        d.doc->dirty = 1;
        d.doc->saveanswer = c.saveanswer;
        d.doc->filepath = gensym((dir + "/doc.ruxpat").c_str());
        ScriptedAlerts alerts(c.button);
        // This has to follow the ScriptedAlerts line, whose constructor sets the last answer to
        // -1. In the last row the old answer is 2 and the new one 0; taking the old one would
        // throw the edits away.
        rux::alert_setlastanswer(c.before);
        EXPECT_EQ(d.close(), c.result) << "button " << c.button;
        EXPECT_EQ(d.open(), !c.closed) << "button " << c.button;
        // The object may be read after a close because only its container was freed; Document
        // frees the object later.
        EXPECT_EQ(d.doc->dirty, c.dirtyafter) << "button " << c.button;
        if (c.button == 1) {
            EXPECT_EQ(d.heard.front(), "saveto doc.ruxpat 0");
        }
    }
    plat::folder_remove_all(dir);
}

// The save question runs events: the program may close the document meanwhile (quitting asks
// its own question and frees it). The first question's answer then finds nothing to close.
TEST(JwindClose, ADocumentThatGoesWhileItsQuestionIsUpIsLeftAlone) {
    for (int button : {1, 2, 3}) {
        std::vector<std::string> heard;
        // Made by hand and not as a Document, because the answerer frees the object and Document's
        // destructor would free it again.
        t_doc *doc = static_cast<t_doc *>(object_alloc(doc_class(false)));
        doc->heard = &heard;
        doc->dirty = 1;
        for (t_symbol **s : {&doc->title, &doc->name, &doc->filename, &doc->filepath}) *s = gensym("");
        t_atom a;
        atom_setobj(&a, doc);
        auto *container = static_cast<t_jwind *>(object_new_typed(gensym("nobox"), gensym("jwind"), 1, &a));
        ASSERT_NE(container, nullptr);
        doc->container = container;
        // Plays the events that run while the alert is up: "close" disposes of the container, the
        // object is freed, and only then does the button come back to a close method whose objects
        // no longer exist.
        rux::alert_setanswerer([&](const rux::AlertRecord &, const rux::AlertLayout &) {
            object_method(doc, gensym("close"));
            object_free(doc);
            return button;
        });
        // The result is 0 for all three buttons, Cancel included, since the document is already
        // gone.
        EXPECT_EQ(reinterpret_cast<long>(object_method(container, gensym("close"))), 0) << "button " << button;
        rux::alert_setanswerer(nullptr);
        EXPECT_FALSE(rux::jwind_alive(container)) << "button " << button;
        // One "close" and nothing else: after Save no "saveto" may reach the freed object. The
        // record can still be read because it lives in the test.
        EXPECT_EQ(heard, std::vector<std::string>{"close"}) << "button " << button;
    }
}

TEST(JwindClose, OkcloseAnswersBeforeAnyDialog) {
    // Answers 2 and 3 both close without an alert, but only 2 clears the dirty flag. Answer 4
    // refuses at once, and 0 leaves the decision to the alert, which is cancelled here.
    struct Case {
        short okclose;
        long result;
        bool closed;
        char dirtyafter;
        size_t alerts;
    } cases[] = {
        {2, 0, true, 0, 0},   // discard
        {3, 0, true, 1, 0},   // close as it is
        {4, -1, false, 1, 0}, // cancel
        {0, -1, false, 1, 1}, // the dialog (answered Cancel)
    };
    for (const Case &c : cases) {
        Document d;
        d.doc->dirty = 1;
        d.doc->okclose = c.okclose;
        ScriptedAlerts alerts(3);
        EXPECT_EQ(d.close(), c.result) << "okclose " << c.okclose;
        EXPECT_EQ(d.open(), !c.closed) << "okclose " << c.okclose;
        EXPECT_EQ(d.doc->dirty, c.dirtyafter) << "okclose " << c.okclose;
        EXPECT_EQ(alerts.shown().size(), c.alerts) << "okclose " << c.okclose;
        // The object is given the same wording that the alert would show, so it can ask the
        // question itself.
        EXPECT_EQ(d.heard.front(), "okclose Save changes to \"doc\" before closing?");
    }
}

TEST(JwindClose, ARetainedWindowOnlyHidesAndAForbiddenOneStays) {
    Document retained;
    object_method(retained.container, gensym("retain"));
    EXPECT_EQ(object_attr_getlong(retained.container, gensym("refcount")), 1);
    EXPECT_EQ(retained.close(), 0);
    EXPECT_TRUE(retained.open());
    EXPECT_TRUE(retained.heard.empty()) << "without a window there is nothing to hide";
    // Undoes the "retain" before the Document disposes of the container at the end of the test.
    object_method(retained.container, gensym("release"));

    Document forbidden;
    forbidden.doc->forbid = 1;
    // The document is clean, so the refusal comes from "forbidclose" alone and not from a save
    // question.
    EXPECT_EQ(forbidden.close(), -1);
    EXPECT_TRUE(forbidden.open());
}

TEST(JwindClose, CloseallSkipsWindowsThatAnEarlierCloseFreed) {
    Document older, newer;
    newer.doc->alsofree = older.container;  // closing the newer frees the older one too
    // The newer object's "close" disposes of this container, so the older Document must not do it
    // again in its destructor.
    older.doc->container = nullptr;
    EXPECT_EQ(rux::jwind_closeall(), 0);
    EXPECT_FALSE(newer.open());
    EXPECT_FALSE(rux::jwind_alive(older.container));
    // Closing starts with the newest window, which takes the older container with it. The loop
    // must then pass over the older one and not send it anything.
    EXPECT_TRUE(older.heard.empty());
}

TEST(JwindClose, CloseallStopsAtTheFirstWindowThatRefuses) {
    Document older, newer;
    newer.doc->forbid = 1;
    // The newest window is asked first and refuses, so the older one stays open although nothing
    // forbids closing it.
    EXPECT_EQ(rux::jwind_closeall(), -1);
    EXPECT_TRUE(newer.open());
    EXPECT_TRUE(older.open());
}

TEST(JwindClose, LongQuestionsAndAlertsAreCutAtWholeCharacters) {
    std::string name;
    // 1400 bytes in all, more than the limit of the question and that of the alert.
    for (int i = 0; i < 700; ++i) name += "\xC3\xA9";  // two bytes each
    const std::string question = rux::jwind_savequestion(name.c_str());
    EXPECT_LE(question.size(), 1023u);
    EXPECT_EQ(charset_isvalidutf8(question.c_str(), static_cast<long>(question.size()), nullptr), 1);

    // The prefix shifts the characters by one byte, so both cases of the cut are met. Without it
    // 259 bytes would end inside a character and 258 remain; with "x", 1 + 129 * 2 is exactly 259.
    for (const std::string &prefix : {std::string(""), std::string("x")}) {
        ScriptedAlerts alerts(3);
        wind_advise(nullptr, "%s%s", prefix.c_str(), name.c_str());
        ASSERT_EQ(alerts.shown().size(), 1u);
        const std::string shown = alerts.shown()[0].message;
        EXPECT_LE(shown.size(), 259u);
        // The lower bound shows that the cut gives up no more than the one byte of a split
        // character.
        EXPECT_GE(shown.size(), 258u);
        EXPECT_EQ(charset_isvalidutf8(shown.c_str(), static_cast<long>(shown.size()), nullptr), 1) << prefix;
    }
}

// ---- patcher views as contained objects ----

struct ViewFixture : ::testing::Test {
    void SetUp() override { p = patchertest::new_patcher(); }
    // A test that closes the patcher's last view sets p to null, because the patcher is then freed
    // already.
    void TearDown() override {
        if (p) object_free(p);
    }
    t_object *view(long index = 0) { return static_cast<t_object *>(object_method(p, gensym("getnthview"), index)); }
    t_object *holder(t_object *v) {
        // The holder comes back through the pointer argument; starting from null lets a view
        // without a container answer null.
        t_object *h = nullptr;
        object_method(v, gensym("getholder"), &h);
        return h;
    }
    rux::t_jpatcher *p = nullptr;
};

TEST_F(ViewFixture, AViewHoldsAJwindThatAnswersForItsWindow) {
    t_object *v = static_cast<t_object *>(object_method(p, gensym("makeview")));
    ASSERT_NE(v, nullptr);
    t_object *h = holder(v);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(object_classname(h), gensym("jwind"));
    EXPECT_EQ(object_method(h, gensym("getassoc")), v);
    // A frame holds the canvas.
    juce::Component *component = nullptr;
    object_method(v, gensym("getcomponent"), &component);
    ASSERT_NE(component, nullptr);
    juce::Component *canvas = nullptr;
    object_method(v, gensym("patchercomponent"), &canvas);
    EXPECT_EQ(canvas->getParentComponent(), component);
    // Without a window "rect" reads the patcher's "defrect".
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(v, gensym("rect"), 4, r);
    EXPECT_EQ(std::vector<double>(r, r + 4),
              (std::vector<double>{p->defrect.x, p->defrect.y, p->defrect.width, p->defrect.height}));
    char ext[16] = "";
    object_method(v, gensym("getdefext"), ext);
    EXPECT_STREQ(ext, ".ruxpat");
}

TEST_F(ViewFixture, AnotherContainerKindGetsNoFrameAndAnUnknownOneNoContainer) {
    // Called only to register the class, so that the view can find the container kind by its name.
    holder_class();
    for (const char *kind : {"v2atest_holder", "nosuchholder"}) {
        t_atom av[2];
        atom_setobj(av, p);
        atom_setsym(av + 1, gensym(kind));
        auto *v = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, av));
        ASSERT_NE(v, nullptr);
        juce::Component *component = nullptr, *canvas = nullptr;
        object_method(v, gensym("getcomponent"), &component);
        object_method(v, gensym("patchercomponent"), &canvas);
        // With no frame around it the view's component is the canvas itself; with a jwind the
        // canvas is a child of the component.
        EXPECT_EQ(component, canvas) << kind;
        EXPECT_EQ(holder(v) != nullptr, std::string(kind) == "v2atest_holder") << kind;
        object_free(v);
    }
}

TEST_F(ViewFixture, OkcloseAnswersThreeWhileAnotherWindowViewExistsAndCloseFreesTheRightThing) {
    t_object *first = static_cast<t_object *>(object_method(p, gensym("makeview")));
    // Starts at a value that neither check expects, so a method that writes nothing is noticed.
    short answer = -1;
    // With one view the answer is 0, the normal save question. Once a second exists it is 3: the
    // patcher lives on in the other view, so nothing would be lost.
    object_method(first, gensym("okclose"), const_cast<char *>(""), &answer);
    EXPECT_EQ(answer, 0);
    t_object *second = static_cast<t_object *>(object_method(p, gensym("makeview")));
    object_method(first, gensym("okclose"), const_cast<char *>(""), &answer);
    EXPECT_EQ(answer, 3);
    // On one of two views "close" frees that view only.
    object_method(second, gensym("close"));
    EXPECT_EQ(linklist_getsize(p->views), 1);
    EXPECT_EQ(view(), first);
    // On the only view it frees the patcher.
    object_method(first, gensym("close"));
    EXPECT_FALSE(rux_object_isalive(p));
    p = nullptr;
}

TEST_F(ViewFixture, AnUnnamedSubpatcherIsTitledSubPatchInBrackets) {
    t_object *v = static_cast<t_object *>(object_method(p, gensym("makeview")));
    p->name = gensym("");
    p->title = gensym("");
    // Only its address is used, to make the patcher look as if it sits in a box.
    t_object fakebox{};
    struct Case {
        bool inbox;
        long locked;
        const char *title;
    } cases[] = {
        {true, 1, "[sub patch]"},
        {true, 0, "[sub patch]"},
        {false, 1, ""},  // a locked patching view shows the name as it is
        {false, 0, "sub patch"},
    };
    // Inside a box the brackets appear whether locked or not. Outside one, the empty name gets a
    // replacement only while unlocked.
    for (const Case &c : cases) {
        p->box = c.inbox ? &fakebox : nullptr;
        object_attr_setlong(v, gensym("locked"), c.locked);
        EXPECT_EQ(object_attr_getsym(v, gensym("title")), gensym(c.title)) << c.inbox << c.locked;
    }
    // The box is a local of this test, so the pointer must be cleared before TearDown frees the
    // patcher.
    p->box = nullptr;
}

TEST_F(ViewFixture, ALongTitleIsCutAtAWholeCharacter) {
    t_object *v = static_cast<t_object *>(object_method(p, gensym("makeview")));
    std::string name;
    for (int i = 0; i < 300; ++i) name += "\xC3\xA9";
    p->title = gensym(name.c_str());  // the 511th byte is the first half of a character
    const std::string title = object_attr_getsym(v, gensym("title"))->name;
    // 300 characters make 600 bytes; of the 511 that fit, 255 whole characters use 510.
    EXPECT_EQ(title.size(), 510u);
    EXPECT_EQ(charset_isvalidutf8(title.c_str(), static_cast<long>(title.size()), nullptr), 1);
    p->title = gensym("");
}

TEST_F(ViewFixture, SavetoWritesThePatcherTakesItsNameAndPathAndCleansIt) {
    t_object *v = static_cast<t_object *>(object_method(p, gensym("makeview")));
    const std::string dir = plat::private_temp_folder("v2a-saveto");
    ASSERT_FALSE(dir.empty());
    short path = 0;
    char name[MAX_FILENAME_CHARS] = "";
    // The file does not exist yet, so its folder and name are worked out from a path that is only
    // possible so far.
    ASSERT_EQ(path_frompotentialpathname((dir + "/song.ruxpat").c_str(), &path, name), 0);
    object_attr_setlong(v, gensym("dirty"), 1);
    ASSERT_EQ(object_attr_getlong(v, gensym("dirty")), 1);

    EXPECT_EQ(object_method(v, gensym("saveto"), name, reinterpret_cast<void *>(static_cast<intptr_t>(path)),
                            reinterpret_cast<void *>(0)),
              nullptr);
    t_dictionary *d = nullptr;
    // Reads the file back by the same name and path, which shows that the save reached the disk
    // and not only the patcher's fields.
    ASSERT_EQ(dictionary_read(name, path, &d), RUX_ERR_NONE);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(dictionary_hasentry(d, gensym("patcher")));
    object_free(d);
    EXPECT_EQ(object_attr_getlong(v, gensym("dirty")), 0);
    EXPECT_EQ(object_attr_getsym(v, gensym("filename")), gensym("song.ruxpat"));
    EXPECT_EQ(object_attr_getsym(v, gensym("filepath")), gensym((dir + "/song.ruxpat").c_str()));

    // A target that cannot be replaced (a folder of that name) keeps the edits and answers
    // non-zero.
    object_attr_setlong(v, gensym("dirty"), 1);
    std::filesystem::create_directory(dir + "/taken");
    EXPECT_NE(object_method(v, gensym("saveto"), const_cast<char *>("taken"), reinterpret_cast<void *>(static_cast<intptr_t>(path)),
                            reinterpret_cast<void *>(0)),
              nullptr);
    // The flag was set again after the good save, so it shows that a failed one does not clear it.
    EXPECT_EQ(object_attr_getlong(v, gensym("dirty")), 1);
    plat::folder_remove_all(dir);
}

TEST_F(ViewFixture, SaveInTheCloseProtocolGoesThroughTheViewsSaveto) {
    t_object *v = static_cast<t_object *>(object_method(p, gensym("makeview")));
    const std::string dir = plat::private_temp_folder("v2a-closesave");
    short path = 0;
    char name[MAX_FILENAME_CHARS] = "";
    std::ofstream(dir + "/kept.ruxpat") << "{}";  // the document's file as it was loaded
    ASSERT_EQ(path_frompathname((dir + "/kept.ruxpat").c_str(), &path, name), 0);
    p->madefromatoms = 0;  // a document of its own, not an older file's
    object_method(p, gensym("filename"), name, reinterpret_cast<void *>(static_cast<intptr_t>(path)), nullptr);
    object_attr_setlong(v, gensym("dirty"), 1);
    ScriptedAlerts alerts(1);
    // Sent to the container, not the view: it asks, gets Save, calls the view's "saveto" and then
    // its "close", which frees the patcher because no other view is left.
    EXPECT_EQ(reinterpret_cast<long>(object_method(holder(v), gensym("close"))), 0);
    EXPECT_FALSE(rux_object_isalive(p)) << "the only view closed its patcher";
    p = nullptr;
    t_dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("kept.ruxpat", path, &d), RUX_ERR_NONE);
    ASSERT_NE(d, nullptr);
    // The file held only an empty dictionary before, so this entry can only come from the save.
    EXPECT_TRUE(dictionary_hasentry(d, gensym("patcher")));
    object_free(d);
    plat::folder_remove_all(dir);
}

}  // namespace
