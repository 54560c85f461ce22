// Watchpoints: what they record of each message, their history ring, their numbers, their
// actions (none, watch, break) and their life on a patch cord, saved and loaded with it.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "rux_loader.h"
#include "rux_preferences.h"
#include "common/patcher_probe.h"
#include "kernel/messages/msgstack.h"
#include "app/loading/loader_json.h"
#include "patcher/document/jpatcher.h"
#include "patcher/files/jpatcher_save.h"
#include "patcher/cords/jpatchline.h"
#include "system/scheduling/sched.h"
#include "system/scheduling/sysqelem.h"
#include "tools/watchpoint_fixture.h"
#include "tools/watchpoints/tapwindow.h"

namespace {

using taptest::text;
using taptest::Wire;

// Sends messages down watched connections and checks the last message, count and history that each
// watchpoint kept. The Wire tests make watchpoints directly on an outlet's connection; the Cord
// tests load a patcher of two probes and have its cord make and free them on addwiretap and
// removewiretap. The history ring is also tested alone through its own calls. Watchpoint numbers,
// msgstack_enabled, the ruxapplication symbol and the savewatchpoints preference outlive a single
// test, so a test must put back what it changes or later numbers and counts would shift.
TEST_F(Wire, EachMessageBecomesTheLastOneAndItsAtomsJoinTheHistory) {
    rux::t_wiretap *t = tap();
    ASSERT_NE(t, nullptr);
    std::vector<std::string> last;
    outlet_int(sender->out, 1);
    last.push_back(text(rux::wiretap_lastmessage(t)));
    outlet_float(sender->out, 2.5);
    last.push_back(text(rux::wiretap_lastmessage(t)));
    outlet_bang(sender->out);
    last.push_back(text(rux::wiretap_lastmessage(t)));
    send_anything("foo", {3, 4});
    last.push_back(text(rux::wiretap_lastmessage(t)));
    EXPECT_EQ(last, (std::vector<std::string>{"1", "2.5", "bang", "foo 3 4"}));
    EXPECT_EQ(rux::wiretap_historytext(t), "1 2.5 bang foo 3 4");
    EXPECT_EQ(rux::wiretap_count(t), 4);
    EXPECT_EQ(receiver->heard, 4) << "every message still arrives";
    // The attribute hands out a copy of the last message.
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(t, gensym("lastmessage"), &ac, &av), RUX_ERR_NONE);
    EXPECT_EQ(text(std::vector<t_atom>(av, av + ac)), "foo 3 4");
    sysmem_freeptr(av);
}

TEST_F(Wire, AListOfNumbersLosesItsSelectorAndOneStartingWithASymbolKeepsIt) {
    rux::t_wiretap *t = tap();
    t_atom av[3];
    for (int i = 0; i < 3; ++i) atom_setlong(av + i, 3 + i);
    outlet_list(sender->out, nullptr, 3, av);
    EXPECT_EQ(text(rux::wiretap_lastmessage(t)), "3 4 5");
    // Only the first atom changes, giving x 4 5. Without its selector that would read as a message
    // named x, so the word list stays in front.
    atom_setsym(av, gensym("x"));
    outlet_list(sender->out, nullptr, 3, av);
    EXPECT_EQ(text(rux::wiretap_lastmessage(t)), "list x 4 5");
    EXPECT_EQ(rux::wiretap_count(t), 2);
}

TEST_F(Wire, AFullHistoryKeepsTheNewest2048AtomsOldestFirst) {
    rux::t_wiretap *t = tap();
    // Each int adds one atom, so 2049 of them are one more than the ring holds and the 1 drops
    // out.
    for (long i = 1; i <= 2049; ++i) outlet_int(sender->out, i);
    EXPECT_EQ(rux::wiretap_historysize(t), 2048);
    const std::string all = rux::wiretap_historytext(t);
    EXPECT_EQ(all.substr(0, 6), "2 3 4 ");
    // The expected tail is ten characters long: two numbers of four digits, each after a space.
    EXPECT_EQ(all.substr(all.size() - 10), " 2048 2049");
    // The atoms before the newest straddle the ring's end.
    for (long i = 2050; i <= 2051; ++i) outlet_int(sender->out, i);
    // The last message, 2051, is left out. The three atoms before it come newest first, the
    // reverse of the order in the history text.
    EXPECT_EQ(text(rux::wiretap_recent(t, 3)), "2050 2049 2048");
    // 2051 atoms were added and 2048 are kept, so 1, 2 and 3 are gone and 4 is the oldest.
    EXPECT_EQ(rux::wiretap_historytext(t).substr(0, 6), "4 5 6 ");
}

TEST(WatchpointHistory, TextOfTheRingInEveryShape) {
    struct Case {
        const char *what;
        long capacity;
        std::vector<long> added;
        const char *expected;
    };
    const Case cases[] = {
        {"empty", 4, {}, ""},
        {"partly filled", 4, {1, 2}, "1 2"},
        {"exactly full", 4, {1, 2, 3, 4}, "1 2 3 4"},
        {"wrapped once", 4, {1, 2, 3, 4, 5}, "2 3 4 5"},
        {"wrapped to the start again", 4, {1, 2, 3, 4, 5, 6, 7, 8}, "5 6 7 8"},
        {"no capacity asked: 2048", 0, {7}, "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rux::t_history *h = rux::history_new(c.capacity);
        ASSERT_NE(h, nullptr);
        // A capacity of 0 selects the default size of 2048 and does not make an empty ring.
        EXPECT_EQ(h->capacity, c.capacity > 0 ? c.capacity : 2048);
        for (long v : c.added) {
            t_atom a;
            atom_setlong(&a, v);
            // Atoms go in one at a time, so with a capacity of 4 the fifth overwrites the first: 1
            // 2 3 4 5 leaves 2 3 4 5.
            rux::history_add(h, 1, &a);
        }
        // Both results start at values that no case expects, so a call that leaves one unset
        // fails. Even an empty ring must give a string of length 0 and not a null pointer.
        long length = -1;
        char *t = nullptr;
        rux::history_gettext(h, h->count, &length, &t);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t, c.expected);
        EXPECT_EQ(length, static_cast<long>(std::string(c.expected).size()));
        sysmem_freeptr(t);
        rux::history_clear(h);
        EXPECT_EQ(h->count, 0);
        object_free(h);
    }
}

TEST_F(Wire, ANumberTakenOrZeroGivesTheLowestFree) {
    // 7 is free and is granted as asked. The second 7 is taken and gets 1, the 0 gets 2, and 1001
    // is out of range and gets 3.
    rux::t_wiretap *seven = tap(7);
    EXPECT_EQ(seven->id, 7);
    rux::t_wiretap *again = tap(7);
    rux::t_wiretap *zero = tap(0);
    rux::t_wiretap *outside = tap(1001);
    EXPECT_EQ(again->id, 1);
    EXPECT_EQ(zero->id, 2);
    EXPECT_EQ(outside->id, 3);
    // The list keeps ascending numbers.
    std::vector<long> ids;
    for (rux::t_wiretap *w : rux::wiretap_list()) ids.push_back(w->id);
    // They were created in the order 7, 1, 2, 3, so the order of the list comes from the numbers
    // and not from the time of creation.
    EXPECT_EQ(ids, (std::vector<long>{1, 2, 3, 7}));
    forget(again);
    EXPECT_EQ(tap(0)->id, 1) << "a freed number is free again";
}

TEST_F(Wire, The1001stWatchpointGetsNumberZeroAndFreeingItFreesNoNumber) {
    // Each call takes the lowest free number, so the first gets 1 and the last gets kWiretapMaxId.
    // This holds only if earlier tests left no watchpoint behind.
    for (long i = 0; i < rux::kWiretapMaxId; ++i) ASSERT_EQ(tap()->id, i + 1);
    rux::t_wiretap *extra = tap();
    EXPECT_EQ(extra->id, 0);
    // Zero means that the watchpoint holds no number, so freeing it must not open a place for the
    // next one.
    forget(extra);
    EXPECT_EQ(tap()->id, 0) << "no number came free";
    rux::t_wiretap *five = nullptr;
    for (rux::t_wiretap *w : rux::wiretap_list())
        if (w->id == 5) five = w;
    ASSERT_NE(five, nullptr);
    // Freed after the loop has ended, so the walk does not read a watchpoint that is already gone.
    // Its number is then the only free one, and the next watchpoint gets it.
    forget(five);
    EXPECT_EQ(tap(0)->id, 5);
}

TEST_F(Wire, FlagsZeroKeepsTheWatchpointButRecordsNothing) {
    rux::t_wiretap *t = tap();
    outlet_int(sender->out, 1);
    ASSERT_EQ(object_attr_setlong(t, gensym("flags"), 0), RUX_ERR_NONE);
    outlet_int(sender->out, 2);
    // The second int passed while the flags were 0, so the count and the last message still stand
    // at the first.
    EXPECT_EQ(rux::wiretap_count(t), 1);
    EXPECT_EQ(text(rux::wiretap_lastmessage(t)), "1");
    EXPECT_EQ(rux::wiretap_listcount(), 1);
    object_attr_setlong(t, gensym("flags"), rux::kWiretapWatch);
    outlet_int(sender->out, 3);
    EXPECT_EQ(rux::wiretap_count(t), 2);
    // "remove" detaches the monitor from the connection.
    object_method(t, gensym("remove"));
    outlet_int(sender->out, 4);
    // The object outlives its monitor: its count can still be read, and it stays in taps for
    // TearDown to free.
    EXPECT_EQ(rux::wiretap_count(t), 2);
}

TEST_F(Wire, WithTheHistoryOffMessagesAreCountedButNotKept) {
    rux::t_wiretap *t = tap();
    outlet_int(sender->out, 1);
    rux::wiretap_sethistoryon(t, false);
    outlet_int(sender->out, 2);
    EXPECT_EQ(rux::wiretap_count(t), 2);
    EXPECT_EQ(text(rux::wiretap_lastmessage(t)), "2");
    // The count and the last message move on to the second int, while the history stays as it was
    // when it was switched off.
    EXPECT_EQ(rux::wiretap_historytext(t), "1");
    // Count and history are reset by separate calls; the test needs both to bring the two values
    // to zero.
    rux::wiretap_resetcount(t);
    rux::wiretap_clearhistory(t);
    EXPECT_EQ(rux::wiretap_count(t), 0);
    EXPECT_EQ(rux::wiretap_historysize(t), 0);
}

// The debugger's side of a break, as the kernel calls it.
struct t_debugger {
    t_object ob;
    // Points at a vector local to the test, so the object itself has no C++ member to construct or
    // destroy. The vector must live until the last run message.
    std::vector<std::string> *log;
};
void *debugger_run(t_debugger *x) {
    // Notes the call and returns at once, so the message goes on to the receiver and the test does
    // not hang.
    x->log->push_back("run");
    return nullptr;
}

TEST_F(Wire, TheBreakFlagStopsAtTheCordWhileTracing) {
    static t_class *c = [] {
        t_class *k = class_new("tapdebugger", nullptr, nullptr, sizeof(t_debugger), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(debugger_run), "run", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    std::vector<std::string> log;
    auto *app = static_cast<t_debugger *>(object_alloc(c));
    app->log = &log;
    // The symbol's thing is global. The old value is put back before app is freed, so the symbol
    // does not point at a dead object.
    void *saved = gensym("ruxapplication")->thing;
    gensym("ruxapplication")->thing = app;
    rux::t_wiretap *t = tap(0, rux::kWiretapBreak);
    outlet_int(sender->out, 1);
    EXPECT_TRUE(log.empty()) << "no stop without tracing";
    // Tracing is on for this one message only. The int before it met the same break flag without a
    // stop, so the single run in the log belongs to the 2.
    rux::msgstack_enabled = 1;
    outlet_int(sender->out, 2);
    rux::msgstack_enabled = 0;
    EXPECT_EQ(log, (std::vector<std::string>{"run"})) << "the debugger holds execution there";
    EXPECT_EQ(rux::wiretap_count(t), 0) << "break alone records nothing";
    EXPECT_EQ(receiver->heard, 2);
    gensym("ruxapplication")->thing = saved;
    object_free(app);
}

// Messages from another thread while the main thread reads what the window shows.
TEST_F(Wire, RecordingOnAnotherThreadAndReadingOnThisOneShareTheWatchpoint) {
    rux::t_wiretap *t = tap();
    std::atomic<bool> done{false};
    std::thread sending([&] {
        t_atom av[3];
        for (long i = 0; i < 20000; ++i) {
            // The length cycles through 1, 2 and 3 atoms, so the last message keeps changing size
            // while the other thread copies it.
            const long n = 1 + i % 3;
            for (long k = 0; k < n; ++k) atom_setlong(av + k, i);
            outlet_list(sender->out, nullptr, static_cast<short>(n), av);
        }
        done = true;
    });
    long reads = 0;
    while (!done) {
        const std::vector<t_atom> last = rux::wiretap_lastmessage(t);
        // Only longs are ever sent, so an atom of another type would mean that a message was read
        // while half written.
        for (const t_atom &a : last) ASSERT_EQ(a.a_type, A_LONG);
        rux::wiretap_recent(t, 3);
        // The text covers up to 2048 atoms, far more than the other reads, so it is built only on
        // every 64th pass.
        if (++reads % 64 == 0) rux::wiretap_historytext(t);
    }
    // The exact count holds only once the sender has ended; a std::thread must also be joined
    // before it is destroyed.
    sending.join();
    EXPECT_EQ(rux::wiretap_count(t), 20000);
}

// ---- on a patch cord ----

class Cord : public ::testing::Test {
protected:
    void SetUp() override {
        rux::wiretap_initclass();
        ruxtest::probe_class();
        const std::string json = ruxtest::patcher_json(
            ruxtest::newobj_json("a", "lprobe a") + "," + ruxtest::newobj_json("b", "lprobe b", 10, 60),
            ruxtest::line_json("a", 0, "b", 0));
        p = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        ASSERT_NE(p, nullptr);
        cord = static_cast<t_object *>(linklist_getindex(p->lines, 0));
        ASSERT_NE(cord, nullptr);
        // Kept here because a test may change this preference; TearDown writes it back.
        saved = preferences_getlong("savewatchpoints");
    }
    void TearDown() override {
        preferences_setlong("savewatchpoints", saved);
        // Null when loading failed or when the test has already freed the patcher.
        if (p) freeobject(p);
    }
    static void add(t_object *c, long id, long flags) {
        // object_method passes untyped arguments, so both numbers travel cast to pointers.
        object_method(c, gensym("addwiretap"), reinterpret_cast<void *>(id), reinterpret_cast<void *>(flags));
    }
    rux::t_jpatcher *p = nullptr;
    t_object *cord = nullptr;
    t_atom_long saved = 0;
};

TEST_F(Cord, AddingMakesTheWatchpointOnTheCordsConnectionAndRemovingFreesIt) {
    // Compared as a difference, so the test does not depend on how many watchpoints already exist.
    const long before = rux::wiretap_listcount();
    add(cord, 7, rux::kWiretapWatch);
    t_object *tap = object_attr_getobj(cord, gensym("wiretap"));
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(object_attr_getlong(tap, gensym("id")), 7);
    auto *w = reinterpret_cast<rux::t_wiretap *>(tap);
    EXPECT_STREQ(w->classname->name, "lprobe");
    EXPECT_EQ(w->patchline, cord);
    outlet_int(ruxtest::find_probe("a")->out, 41);
    EXPECT_EQ(text(rux::wiretap_lastmessage(w)), "41");
    // Adding again changes only the flags.
    add(cord, 9, rux::kWiretapWatch | rux::kWiretapBreak);
    EXPECT_EQ(object_attr_getobj(cord, gensym("wiretap")), tap);
    // Watch and break combined give 3. The 9 asked for is ignored, and the number stays 7.
    EXPECT_EQ(object_attr_getlong(tap, gensym("flags")), 3);
    EXPECT_EQ(object_attr_getlong(tap, gensym("id")), 7);
    EXPECT_EQ(rux::wiretap_listcount(), before + 1);
    object_method(cord, gensym("removewiretap"));
    EXPECT_EQ(object_attr_getobj(cord, gensym("wiretap")), nullptr);
    EXPECT_EQ(rux::wiretap_listcount(), before);
    outlet_int(ruxtest::find_probe("a")->out, 42);  // no monitor left on the connection
}

TEST_F(Cord, APatcherSavedWithWatchpointsReloadsTheSameNumbersAndFlags) {
    add(cord, 12, rux::kWiretapBreak);
    // The order matters: the pass with 1 removes the watchpoint from the original cord, so the
    // pass with 0 has to run first, while there still is one that could be saved.
    for (long keep : {0, 1}) {
        SCOPED_TRACE(keep);
        preferences_setlong("savewatchpoints", keep);
        t_dictionary *d = dictionary_new();
        ASSERT_EQ(rux::jpatcher_appendtodictionary(p, d), 0);
        // The saved patcher comes back while this one holds number 12 no longer.
        if (keep) object_method(cord, gensym("removewiretap"));
        auto *again = static_cast<rux::t_jpatcher *>(rux::patcher_fromdictionary(d, "saved.ruxpat", 0, 0, nullptr));
        object_free(d);
        ASSERT_NE(again, nullptr);
        t_object *c = static_cast<t_object *>(linklist_getindex(again->lines, 0));
        ASSERT_NE(c, nullptr);
        t_object *tap = object_attr_getobj(c, gensym("wiretap"));
        if (keep) {
            ASSERT_NE(tap, nullptr);
            // 12 can come back only because it was released before loading; a number in use would
            // be replaced by the lowest free one.
            EXPECT_EQ(object_attr_getlong(tap, gensym("id")), 12);
            EXPECT_EQ(object_attr_getlong(tap, gensym("flags")), rux::kWiretapBreak);
        } else {
            EXPECT_EQ(tap, nullptr);
        }
        freeobject(again);
    }
}

TEST_F(Cord, RemoveWatchpointInTheWindowRemovesItFromTheCordAndTheRowGoes) {
    add(cord, 0, rux::kWiretapWatch);
    auto *w = reinterpret_cast<rux::t_wiretap *>(object_attr_getobj(cord, gensym("wiretap")));
    ASSERT_NE(w, nullptr);
    rux::tapcontroller_show();
    rux::t_tapviewer *v = rux::tapviewer_get();
    ASSERT_NE(v, nullptr);
    rux::t_tapdisplay *row = nullptr;
    // Finds the row by its watchpoint and not by position, as the window may list others too.
    for (rux::t_tapdisplay *r : *v->rows)
        if (r->watchpoint == w) row = r;
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->patchertitle->name, object_attr_getsym(p, gensym("title"))->name);
    const size_t before = v->rows->size();
    t_atom zero;
    atom_setlong(&zero, 0);
    // Acts as the window does when the value 0 is chosen in the number column of this row.
    object_method(&v->box.header, gensym("number_setvalue"), gensym("number"), row, reinterpret_cast<void *>(1L), &zero);
    EXPECT_NE(object_attr_getobj(cord, gensym("wiretap")), nullptr) << "removed later, not inside the menu";
    // The removal waits in the queue, so the queue is run by hand. The limit of 100 rounds ends
    // the loop even if an element keeps queueing itself again.
    for (int i = 0; i < 100 && rux::sysqelem_pendingcount() > 0; ++i) rux::sysqelem_run();
    EXPECT_EQ(object_attr_getobj(cord, gensym("wiretap")), nullptr);
    EXPECT_EQ(v->rows->size(), before - 1);
    object_free(rux::tapcontroller_get());
}

TEST_F(Cord, FreeingThePatcherFreesItsWatchpoints) {
    const long before = rux::wiretap_listcount();
    add(cord, 0, rux::kWiretapWatch);
    EXPECT_EQ(rux::wiretap_listcount(), before + 1);
    freeobject(p);
    // Cleared so that TearDown does not free the patcher again.
    p = nullptr;
    EXPECT_EQ(rux::wiretap_listcount(), before);
}

}  // namespace
