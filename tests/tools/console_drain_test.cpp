// The console's ring and drain: lines from any thread become rows on the main thread, built from
// the flags of each post.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/startup/main_idletick.h"
#include "common/stdout_capture.h"
#include "system/scheduling/sched.h"
#include "tools/console/console_text.h"
#include "graphics/dataview/dataview_component.h"
#include "tools/console_fixture.h"

namespace {

using consoletest::Console;

constexpr const char *kOverflow = "Too many lines (> 10000) were posted to the Rux Window at once; output truncated.";

TEST_F(Console, TwentyThousandPostsFromAWorkerAllReachStandardOutputAndTheRingKeepsTenThousand) {
    rux::console_setecho(true);
    const std::string out = ruxtest::stdout_of([] {
        std::thread worker([] {
            for (int i = 0; i < 20000; ++i) post("%d", i);
        });
        worker.join();
        rux::jruxwindow_drain();  // the ring's 10,000, and the report of the loss
        rux::jruxwindow_drain();  // the report itself
    });
    rux::console_setecho(false);
    std::istringstream lines(out);
    std::string line;
    int expected = 0;
    bool reported = false;
    while (std::getline(lines, line)) {
        if (line == kOverflow) {
            EXPECT_FALSE(reported) << "reported once";
            reported = true;
            continue;
        }
        ASSERT_EQ(line, std::to_string(expected)) << "every line, in order";
        ++expected;
    }
    EXPECT_EQ(expected, 20000);
    EXPECT_TRUE(reported);
    // The first 10,000 made rows, the overflow report last; without a display the newest
    // 10,000 rows are kept.
    ASSERT_EQ(rowcount(), 10000);
    EXPECT_EQ(text(-1), kOverflow);
    EXPECT_EQ(row(-1)->kind, 1);
    EXPECT_EQ(text(-2), "9999");
    EXPECT_EQ(text(0), "1");
    // The ring works again after the loss.
    post("after");
    rux::jruxwindow_drain();
    EXPECT_EQ(text(-1), "after");
}

// The overflow report names the poster of the last line taken, but only while it lives.
TEST_F(Console, TheOverflowReportNamesNoFreedObject) {
    for (bool freed : {false, true}) {
        consoletest::t_poster *poster = consoletest::poster_new("teller");
        for (int i = 0; i < 10001; ++i) object_post(&poster->ob, "%d", i);
        if (freed) object_free(poster);
        rux::jruxwindow_drain();
        rux::jruxwindow_drain();
        ASSERT_EQ(text(-1), kOverflow);
        EXPECT_STREQ(row(-1)->postname->name, freed ? "" : "teller");
        EXPECT_EQ(row(-1)->object, freed ? nullptr : &poster->ob);
        if (!freed) object_free(poster);
    }
}

TEST_F(Console, ThreeHundredPostsReachTheDataViewInBatchesOf128AndTheLastIsShown) {
    // Without a display the list's view has the size a window would give it only when set.
    DataViewComponent *view = rux::jdataview_firstview(rux::dataview_of(dataview()));
    ASSERT_NE(view, nullptr);
    view->setBounds(0, 0, 400, 300);
    for (int i = 0; i < 300; ++i) post("line %d", i);
    rux::jruxwindow_drain();
    EXPECT_EQ(rux::ruxviewer_takebatchsizes(), (std::vector<long>{128, 128, 44}));
    ASSERT_EQ(jdataview_getnumrows(dataview()), 300);
    EXPECT_EQ(rux::jdataview_rowid(rux::dataview_of(dataview()), 299), static_cast<void *>(row(-1)));
    double min = 0, max = 0, start = 0, size = 0;
    ASSERT_EQ(jdataview_getvertscrollvalues(dataview(), &min, &max, &start, &size), 0);
    EXPECT_GT(size, 0);
    EXPECT_GE(start + size, max - 1) << "scrolled to the last row";
}

struct LineCase {
    const char *what;
    std::vector<std::pair<long, const char *>> posts;  // flags, text
    std::vector<std::string> rows;
};

TEST_F(Console, TheFlagsBuildTheRows) {
    const LineCase cases[] = {
        {"one post, one row", {{7, "a"}, {7, "b"}}, {"a", "b"}},
        {"flags 6 extends the last row after a space", {{7, "a"}, {6, "more"}}, {"a more"}},
        {"append without an end waits", {{3, "a"}, {2, "b"}, {4, ""}}, {"a b"}},
        {"a text without the append bit adds nothing", {{7, "a"}, {5, "ignored"}, {7, "b"}}, {"a", "b"}},
        {"an empty line makes no row", {{7, ""}, {7, "b"}}, {"b"}},
    };
    for (const LineCase &c : cases) {
        rux::ruxviewer_clearrows(viewer);
        for (const auto &p : c.posts) object_poststring(nullptr, 0, p.first, p.second);
        rux::jruxwindow_drain();
        std::vector<std::string> rows;
        for (long i = 0; i < rowcount(); ++i) rows.push_back(text(i));
        EXPECT_EQ(rows, c.rows) << c.what;
    }
}

// A line begun with flags 3 is finished by the next post that begins a line, and the row is
// attributed to that later post.
TEST_F(Console, AnUnfinishedLineBecomesARowOfTheNextBeginningPost) {
    consoletest::t_poster *first = consoletest::poster_new("first");
    consoletest::t_poster *second = consoletest::poster_new("second");
    object_poststring(&first->ob, 0, 3, "waiting");
    object_poststring(&second->ob, 1, 1, "");
    rux::jruxwindow_drain();
    ASSERT_EQ(rowcount(), 1);
    EXPECT_EQ(text(0), "waiting");
    EXPECT_EQ(row(0)->object, &second->ob);
    EXPECT_STREQ(row(0)->postname->name, "second");
    EXPECT_EQ(row(0)->kind, 1);
    object_free(first);
    object_free(second);
}

// Bit 8 begins a line only when the poster changes.
TEST_F(Console, APostOfAnotherPosterBeginsALine) {
    consoletest::t_poster *a = consoletest::poster_new("a");
    consoletest::t_poster *b = consoletest::poster_new("b");
    object_poststring(&a->ob, 0, 2, "one");
    object_poststring(&a->ob, 0, 8 | 2, "two");
    object_poststring(&b->ob, 0, 8 | 2 | 4, "three");
    rux::jruxwindow_drain();
    ASSERT_EQ(rowcount(), 2);
    EXPECT_EQ(text(0), "one two");
    EXPECT_STREQ(row(0)->postname->name, "b") << "the row goes to the post that began the next line";
    EXPECT_EQ(text(1), "three");
    object_free(a);
    object_free(b);
}

TEST_F(Console, LongTextsAreCutToARowsLengthOnWholeCharacters) {
    post("%s", std::string(3000, 'y').c_str());
    // 2,048 bytes of "a" and then a two-byte character: it does not fit whole.
    const std::string split = std::string(2048, 'a') + "\xc3\xa9" + "tail";
    object_poststring(nullptr, 0, 7, split.c_str());
    // A line built of appends stops at the row's length too.
    object_poststring(nullptr, 0, 3, std::string(2000, 'b').c_str());
    object_poststring(nullptr, 0, 2, std::string(100, 'c').c_str());
    object_poststring(nullptr, 0, 4, "");
    rux::jruxwindow_drain();
    ASSERT_EQ(rowcount(), 3);
    EXPECT_EQ(text(0), std::string(2047, 'y')) << "formatting already cuts at 2,047";
    EXPECT_EQ(text(1), std::string(2048, 'a'));
    EXPECT_EQ(text(2).size(), 2049u);
    EXPECT_EQ(text(2), std::string(2000, 'b') + " " + std::string(48, 'c'));
    // The ring itself keeps no more than a row can show.
    object_poststring(nullptr, 0, 7, std::string(100000, 'z').c_str());
    rux::jruxwindow_drain();
    EXPECT_EQ(text(-1).size(), 2049u);
}

// A row that later posts extend (flags 6) stops at a row's length too, cut on a whole character,
// however often it is extended: it is not copied ever larger.
TEST_F(Console, ARowExtendedAgainAndAgainStopsAtARowsLength) {
    object_poststring(nullptr, 0, 7, "start");
    const std::string chunk = std::string(99, 'x') + "\xc3\xa9";  // ends in a two-byte character
    for (int i = 0; i < 300; ++i) object_poststring(nullptr, 0, 6, chunk.c_str());
    rux::jruxwindow_drain();
    ASSERT_EQ(rowcount(), 1);
    const std::string row = text(0);
    EXPECT_LE(row.size(), 2049u);
    EXPECT_GT(row.size(), 2049u - chunk.size() - 1) << "filled up to the end";
    EXPECT_EQ(row.compare(0, 6 + chunk.size(), "start " + chunk), 0);
    EXPECT_NE(static_cast<unsigned char>(row.back()), 0xc3) << "no character cut in two";
    // Full, it stays the open row and stays as it is.
    object_poststring(nullptr, 0, 6, "more");
    rux::jruxwindow_drain();
    EXPECT_EQ(rowcount(), 1);
    EXPECT_TRUE(text(0) == row) << "changed to " << text(0).size() << " bytes";
}

TEST_F(Console, OfThreePostsTenMillisecondsApartOnlyTheFirstTwoScheduleADrain) {
    rux::SchedHarness harness;
    rux::sched_setlogicaltime(1e6);
    const rux::ConsoleDrainSchedule before = rux::jruxwindow_drainschedule();
    post("first");
    rux::ConsoleDrainSchedule s = rux::jruxwindow_drainschedule();
    EXPECT_EQ(s.qelemsets - before.qelemsets, 1) << "the first sets the drain at once";
    EXPECT_EQ(s.clocksets - before.clocksets, 0);
    rux::sched_setlogicaltime(1e6 + 10);
    post("second");
    s = rux::jruxwindow_drainschedule();
    EXPECT_EQ(s.qelemsets - before.qelemsets, 1);
    EXPECT_EQ(s.clocksets - before.clocksets, 1) << "the second starts the clock for the rest";
    EXPECT_TRUE(s.clockpending);
    rux::sched_setlogicaltime(1e6 + 20);
    post("third");
    s = rux::jruxwindow_drainschedule();
    EXPECT_EQ(s.qelemsets - before.qelemsets, 1);
    EXPECT_EQ(s.clocksets - before.clocksets, 1) << "the third sets nothing";
    // A drain that empties the ring ends the wait for the clock.
    harness.tick();
    EXPECT_EQ(rowcount(), 3);
    EXPECT_FALSE(rux::jruxwindow_drainschedule().clockpending);
}

TEST_F(Console, TheDrainTakesAtMostTenThousandEntriesARun) {
    for (int i = 0; i < 9999; ++i) post("%d", i);
    rux::jruxwindow_drain();
    // The ring's slots are reused: 10,000 fit again, in order.
    for (int i = 0; i < 10000; ++i) post("again %d", i);
    rux::jruxwindow_drain();
    EXPECT_EQ(text(-1), "again 9999");
    EXPECT_EQ(text(-10000), "again 0");
}

// The texts and post names of the console's rows, in order.
std::pair<std::vector<std::string>, std::vector<std::string>> shown_rows() {
    rux::t_ruxviewer *viewer = rux::ruxviewer_get();
    std::vector<std::string> rows, names;
    for (long i = 0; viewer && i < rux::ruxviewer_rowcount(viewer); ++i) {
        rows.push_back(rux::ruxviewer_row(viewer, i)->text);
        names.push_back(rux::ruxviewer_row(viewer, i)->postname->name);
    }
    return {rows, names};
}

// Lines posted before the console appear in order when it is shown, named as their posters are
// named then.
TEST(ConsolePending, LinesPostedBeforeTheConsoleAppearWhenItIsShownNamedThen) {
    rux::jruxwindow_release();
    rux::console_pending_clear();
    consoletest::t_poster *poster = consoletest::poster_new("before");
    consoletest::t_poster *unnamed = consoletest::poster_new("");
    object_post(&poster->ob, "one");
    post("two");
    object_post(&unnamed->ob, "three");
    poster->name = "then";
    jruxwindow_show();
    rux::jruxwindow_drain();
    ASSERT_NE(rux::ruxviewer_get(), nullptr);
    const auto [rows, names] = shown_rows();
    EXPECT_EQ(rows, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(names, (std::vector<std::string>{"then", "", "consoletest_poster"}))
        << "an empty post name shows the class name";
    EXPECT_TRUE(rux::console_pending().empty());
    rux::jruxwindow_release();
    object_free(poster);
    object_free(unnamed);
}

// An object whose "postname" posts a line of its own, as itself.
struct t_talker {
    t_object ob;
};

t_class *talker_class() {
    static t_class *c = [] {
        t_class *k = class_new("consoletest_talker", nullptr, nullptr, sizeof(t_talker), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_talker *x, t_symbol **out) -> void * {
                            object_post(&x->ob, "asked for my name");
                            if (out) *out = gensym("talker");
                            return nullptr;
                        }),
                        "postname", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Its waiting lines move into the console when it is shown: the lines it posts while asked for
// its name then follow them with the empty name, and showing ends.
TEST(ConsolePending, APosterThatPostsAsItselfWhenAskedItsNameDoesNotKeepTheConsoleFromShowing) {
    rux::jruxwindow_release();
    rux::console_pending_clear();
    auto *talker = static_cast<t_object *>(object_alloc(talker_class()));
    object_poststring(talker, 0, 7, "one");
    object_poststring(talker, 0, 7, "two");
    jruxwindow_show();
    rux::jruxwindow_drain();
    ASSERT_NE(rux::ruxviewer_get(), nullptr);
    const auto [rows, names] = shown_rows();
    EXPECT_EQ(rows, (std::vector<std::string>{"one", "two", "asked for my name", "asked for my name"}));
    EXPECT_EQ(names, (std::vector<std::string>{"talker", "talker", "", ""}));
    EXPECT_TRUE(rux::console_pending().empty());
    rux::jruxwindow_release();
    object_free(talker);
}

TEST_F(Console, APatcherPostsAsPatcher) {
    t_atom rect[4];
    for (int i = 0; i < 4; ++i) atom_setlong(rect + i, 100);
    auto *patcher = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 4, rect));
    ASSERT_NE(patcher, nullptr);
    object_post(patcher, "from the patcher");
    rux::jruxwindow_drain();
    EXPECT_STREQ(row(-1)->postname->name, "patcher");
    EXPECT_EQ(cell("object", -1), "patcher");
    object_free(patcher);
}

// A "postname" that posts would ask again without end: its post gets the empty name.
TEST_F(Console, APostMadeWhileAskingForAPostNameGetsTheEmptyName) {
    consoletest::t_poster *talker = consoletest::poster_new("talker");
    talker->postsitsname = true;
    object_post(&talker->ob, "hello");
    rux::jruxwindow_drain();
    ASSERT_EQ(rowcount(), 2);
    EXPECT_EQ(text(0), "asked for the name of talker");
    EXPECT_STREQ(row(0)->postname->name, "");
    EXPECT_EQ(text(1), "hello");
    EXPECT_STREQ(row(1)->postname->name, "talker");
    object_free(talker);
}

TEST(ConsoleText, BadBytesShowAsReplacementCharactersAndCutsFallOnWholeCharacters) {
    struct Case {
        std::string in;
        size_t size;
        std::string out;
    };
    const Case cases[] = {
        {"plain", 16, "plain"},
        {"a\xff" "b", 16, "a\xef\xbf\xbd" "b"},
        {"\xc3\xa9t\xc3\xa9", 16, "\xc3\xa9t\xc3\xa9"},
        {"\xc3", 16, "\xef\xbf\xbd"},                 // a sequence cut short
        {"\xed\xa0\x80", 16, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a surrogate is no character
        {"\xc0\xaf", 16, "\xef\xbf\xbd\xef\xbf\xbd"},  // an overlong form
        {"ab\xc3\xa9", 4, "ab"},                      // the two-byte character does not fit
        {"ab\xff", 5, "ab"},                          // nor does its replacement
        {"", 1, ""},
    };
    for (const Case &c : cases) {
        std::vector<char> buffer(c.size, 'x');
        const size_t n = rux::utf8_showable(c.in.data(), c.in.size(), buffer.data(), c.size);
        EXPECT_EQ(std::string(buffer.data()), c.out) << c.in;
        EXPECT_EQ(n, c.out.size());
    }
}

}  // namespace
