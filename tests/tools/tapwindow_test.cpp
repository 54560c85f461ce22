// The Watchpoints window without a display: its patcher, the rows in number order, the cells,
// the menus and their choices, the column widths kept in "tapwindow.ruxpref" and its place.
#include <string>
#include <vector>

#include "rux_jdataview.h"
#include "rux_preferences.h"
#include "graphics/dataview/jdataview.h"
#include "system/preferences/preferences.h"
#include "system/scheduling/sched.h"
#include "system/scheduling/sysqelem.h"
#include "tools/jed/jed.h"
#include "tools/watchpoint_fixture.h"
#include "tools/watchpoints/tapwindow.h"

namespace {

// The window shown for each test, with watchpoints on one connection, all freed after it.
class TapWindow : public taptest::Wire {
protected:
    // A window left open by an earlier test would be reused with its old rows, so it is closed
    // before the test begins.
    void SetUp() override {
        Wire::SetUp();
        close();
    }
    // The window goes before the base fixture is torn down, the reverse of the order in which they
    // were set up.
    void TearDown() override {
        close();
        Wire::TearDown();
    }
    // Does nothing when no window is open, so it can be called before and after a test that never
    // showed one.
    static void close() {
        if (rux::t_tapcontroller *c = rux::tapcontroller_get()) object_free(c);
    }
    static rux::t_tapviewer *show() {
        rux::tapcontroller_show();
        return rux::tapviewer_get();
    }
    // There is no null check: call show() first, as the helpers cell(), menu() and choose() all
    // come through here.
    static t_object *viewer_object() { return &rux::tapviewer_get()->box.header; }
    // Copies the list but not the rows, so a pointer taken from it is good only while its
    // watchpoint keeps its row. Without a window the answer is empty.
    static std::vector<rux::t_tapdisplay *> rows() {
        rux::t_tapviewer *v = rux::tapviewer_get();
        return v && v->rows ? *v->rows : std::vector<rux::t_tapdisplay *>{};
    }
    static rux::t_tapdisplay *row_of(rux::t_wiretap *w) {
        for (rux::t_tapdisplay *r : rows())
            if (r->watchpoint == w) return r;
        return nullptr;
    }
    // Asks the list box for the text as the table would show it. The buffer's size travels as a
    // pointer-sized argument, and a "?" in the result means that the method wrote nothing.
    static std::string cell(const char *column, void *row) {
        char buffer[512] = "?";
        object_method(viewer_object(), gensym("getcelltext"), gensym(column), row, buffer,
                      reinterpret_cast<void *>(static_cast<long>(sizeof(buffer))));
        return buffer;
    }
    // The menu's items with a "*" after each disabled one.
    static std::vector<std::string> menu(const char *column, void *row) {
        t_atom items[16];
        // Count goes in as the room in items, 16, and comes back as the number of entries filled.
        long count = 16;
        char *enabled = nullptr;
        object_method(viewer_object(), gensym("getcellmenu"), gensym(column), row, &count, items, &enabled);
        std::vector<std::string> out;
        // A null enabled array counts as every entry being enabled. Otherwise a zero marks the
        // entry with "*", as in "Clear History*" while there is no history.
        for (long i = 0; i < count; ++i)
            out.push_back(std::string(atom_getsym(items + i)->name) + (enabled && !enabled[i] ? "*" : ""));
        // The array is handed over to the caller, who must free it.
        sysmem_freeptr(enabled);
        return out;
    }
    // Running one deferred call may queue another, so the queue is run until it is empty, with a
    // limit of 100 rounds to keep a call that requeues itself from hanging the test.
    static void run_deferred() {
        for (int i = 0; i < 100 && rux::sysqelem_pendingcount() > 0; ++i) rux::sysqelem_run();
    }
    // Acts as the user's choice from a cell's menu. The message is made from the column's name, so
    // "number" sends "number_setvalue" with one atom, the entry's index counted from 0.
    static void choose(const char *column, void *row, long index) {
        t_atom a;
        atom_setlong(&a, index);
        std::string message = std::string(column) + "_setvalue";
        object_method(viewer_object(), gensym(message.c_str()), gensym(column), row, reinterpret_cast<void *>(1L), &a);
    }
};

TEST_F(TapWindow, TheWindowIsALockedPatcherTitledWatchpointsWithTheListBox) {
    ASSERT_NE(show(), nullptr);
    rux::t_tapcontroller *c = rux::tapcontroller_get();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->patcher, nullptr);
    EXPECT_STREQ(object_attr_getsym(c->patcher, gensym("title"))->name, "Watchpoints");
    EXPECT_EQ(object_attr_getlong(c->patcher, gensym("locked")), 1);
    // The controller holds the box's own header, so both ways of reaching the list give the same
    // object.
    EXPECT_EQ(c->viewer, viewer_object());
    std::vector<std::string> labels;
    t_object *dv = rux::tapviewer_get()->dataview;
    for (const char *name : {"number", "action", "classname", "patchername", "value", "count", "history"}) {
        rux::t_jcolumn *col = rux::column_of(jdataview_getnamedcolumn(dv, gensym(name)));
        ASSERT_NE(col, nullptr) << name;
        labels.push_back(col->label ? col->label->name : "");
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"", "Action", "Sender", "Patcher", "Value", "Count", "History"}));
    // The control object's message shows the same window.
    object_method(gensym("rux")->thing, gensym("showwiretaps"));
    // The same pointer shows that a second request reuses the open window and makes no new
    // controller.
    EXPECT_EQ(rux::tapcontroller_get(), c);
}

TEST_F(TapWindow, RowsListInNumberOrderAndALaterWatchpointComesLast) {
    tap(5);
    tap(2);
    tap(9);
    ASSERT_NE(show(), nullptr);
    // The first three were made before the window and are sorted by number: 5, 2, 9 becomes 2, 5,
    // 9. This one arrives while it is open and goes to the end, although 1 is the lowest.
    rux::t_wiretap *later = tap(1);
    std::vector<long> ids;
    for (rux::t_tapdisplay *r : rows()) ids.push_back(r->watchpoint->id);
    EXPECT_EQ(ids, (std::vector<long>{2, 5, 9, 1}));
    EXPECT_EQ(jdataview_getnumrows(rux::tapviewer_get()->dataview), 4);
    // A watchpoint that goes takes its row at once.
    forget(later);
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(jdataview_getnumrows(rux::tapviewer_get()->dataview), 3);
}

TEST_F(TapWindow, TheValueIsTheLastMessageAndTheHistoryTheThreeBefore) {
    rux::t_wiretap *t = tap();
    show();
    rux::t_tapdisplay *row = row_of(t);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(cell("history", row), "");
    outlet_int(sender->out, 1);
    EXPECT_EQ(cell("history", row), "") << "the newest shows only as the value";
    // After 1 to 5 the value is 5 and the history runs backwards from the one before it: 4 3 2.
    // The 1 has dropped out, while the count still includes it.
    for (long i = 2; i <= 5; ++i) outlet_int(sender->out, i);
    EXPECT_EQ(cell("value", row), "5");
    EXPECT_EQ(cell("history", row), "4 3 2");
    EXPECT_EQ(cell("count", row), "5");
    EXPECT_EQ(cell("classname", row), "tapsender");
    send_anything("foo", {3, 4});
    EXPECT_EQ(cell("value", row), "foo 3 4");
    // The history is counted in atoms, not messages. The stream now ends 5 foo 3 4; the last atom,
    // 4, is left out and the three before it are read backwards.
    EXPECT_EQ(cell("history", row), "3 foo 5");
}

TEST_F(TapWindow, TheNumberMenuOffersTheWatchpointsCommands) {
    rux::t_wiretap *t = tap();
    show();
    rux::t_tapdisplay *row = row_of(t);
    // The separator "-" takes index 3, so the history entries are 4, 5 and 6. Those numbers are
    // what choose() passes in these tests, so a new entry in the middle would shift them.
    EXPECT_EQ(menu("number", row),
              (std::vector<std::string>{"Remove Watchpoint", "Show in Patcher", "Reset Count", "-*", "Disable History",
                                        "Clear History*", "Open History in Text Window*"}));
    outlet_int(sender->out, 1);
    EXPECT_EQ(menu("number", row)[5], "Clear History");
    EXPECT_EQ(menu("number", row)[6], "Open History in Text Window");
    // Entry 4 is a toggle: its label names what the next choice will do, so it turns from Disable
    // to Enable.
    choose("number", row, 4);
    EXPECT_EQ(menu("number", row)[4], "Enable History");
    EXPECT_EQ(menu("action", row), (std::vector<std::string>{"none", "watch", "break", "break/watch"}));
}

TEST_F(TapWindow, ResetCountShowsZeroAndTheNextMessageOne) {
    rux::t_wiretap *t = tap();
    show();
    rux::t_tapdisplay *row = row_of(t);
    outlet_int(sender->out, 1);
    outlet_int(sender->out, 2);
    // Entry 2 is Reset Count. It sets the count back without stopping it, so the third message is
    // counted as 1.
    choose("number", row, 2);
    EXPECT_EQ(cell("count", row), "0");
    outlet_int(sender->out, 3);
    EXPECT_EQ(cell("count", row), "1");
    // Entry 5 is Clear History, which empties the watchpoint's own store and not just the cell.
    choose("number", row, 5);
    EXPECT_EQ(rux::wiretap_historysize(t), 0);
}

TEST_F(TapWindow, TheActionMenuSetsTheFlagsAndTheCellReadsThem) {
    rux::t_wiretap *t = tap();
    show();
    rux::t_tapdisplay *row = row_of(t);
    // The menu index is the flag value itself: 1 is watch, 2 is break, 3 is both and 0 is none.
    // The order ends on 1, which the check after the loop relies on.
    for (long index : {3L, 0L, 2L, 1L}) {
        choose("action", row, index);
        EXPECT_EQ(t->flags, index);
        t_atom value[4];
        // Count is the room in value on the way in and must come back as 1, the single atom
        // written.
        long count = 4;
        object_method(viewer_object(), gensym("getcellvalue"), gensym("action"), row, &count, value);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(atom_getlong(value), index);
    }
    choose("action", row, 7);  // no such action: nothing changes
    EXPECT_EQ(t->flags, 1);
}

TEST_F(TapWindow, OpeningTheHistoryMakesATextWindowNamedAfterTheSender) {
    rux::t_wiretap *t = tap();
    show();
    rux::t_tapdisplay *row = row_of(t);
    // The newest editor is remembered, as one may exist already; comparing with it shows whether a
    // choice opened another.
    t_object *before = rux::jed_newest();
    choose("number", row, 6);
    EXPECT_EQ(rux::jed_newest(), before) << "an empty history opens nothing";
    outlet_int(sender->out, 1);
    outlet_int(sender->out, 2);
    choose("number", row, 6);
    t_object *editor = rux::jed_newest();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor, before);
    EXPECT_STREQ(object_attr_getsym(editor, gensym("title"))->name, "Wiretap History (tapsender)");
    // The text window lists the history oldest first and includes the newest message, unlike the
    // history cell.
    EXPECT_EQ(rux::jed_text(editor), "1 2");
    EXPECT_EQ(object_attr_getlong(editor, gensym("dirty")), 0);
    // The fixture closes just the Watchpoints window, so the editor is freed here.
    object_free(editor);
}

TEST_F(TapWindow, RemoveWatchpointReachesOnlyACordThatStillHoldsIt) {
    // A watchpoint without a cord: the deferred removal finds nothing to tell.
    rux::t_wiretap *t = tap();
    show();
    choose("number", row_of(t), 0);
    // The choice only queues the removal, so the row can't be judged until the queue has run.
    run_deferred();
    EXPECT_NE(row_of(t), nullptr);
    // A watchpoint freed before the deferred removal runs.
    rux::t_wiretap *u = tap();
    choose("number", row_of(u), 0);
    // Freed between the choice and the run: the queued removal must cope with a watchpoint that is
    // gone. The one row left belongs to the first watchpoint.
    forget(u);
    run_deferred();
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(TapWindow, ColumnWidthsComeFromTheFileAndAListNeverShownKeepsThem) {
    short folder = 0;
    ASSERT_EQ(rux::preferences_getpath("", true, &folder), 0);
    // The file maps column names to widths. It must be written before show(), since the columns
    // take their widths when the window is made.
    t_dictionary *widths = dictionary_new();
    dictionary_appendlong(widths, gensym("value"), 180);
    dictionary_appendlong(widths, gensym("history"), 0);
    ASSERT_EQ(preferences_writedictionary(widths, "tapwindow.ruxpref"), RUX_ERR_NONE);
    object_free(widths);
    show();
    t_object *dv = rux::tapviewer_get()->dataview;
    EXPECT_EQ(rux::column_of(jdataview_getnamedcolumn(dv, gensym("value")))->width, 180);
    // The file doesn't mention "count", so it keeps its default of 60, while the stored 0 for
    // "history" hides that column instead of making it zero wide.
    EXPECT_EQ(rux::column_of(jdataview_getnamedcolumn(dv, gensym("count")))->width, 60);
    EXPECT_EQ(jcolumn_getvisible(jdataview_getnamedcolumn(dv, gensym("history"))), 0);
    // Hidden without a display, the list has no table to tell widths of: the file keeps its own.
    rux::t_tapcontroller *c = rux::tapcontroller_get();
    object_method(c, gensym("patcherview_invis"), nullptr);
    // Closing the window frees its patcher, and the controller and list with it.
    object_free(c->patcher);
    EXPECT_EQ(rux::tapcontroller_get(), nullptr);
    EXPECT_EQ(rux::tapviewer_get(), nullptr);
    show();
    dv = rux::tapviewer_get()->dataview;
    // Still 180, so closing did not write over the stored width.
    EXPECT_EQ(rux::column_of(jdataview_getnamedcolumn(dv, gensym("value")))->width, 180);
    path_deletefile("tapwindow.ruxpref", folder);
}

// The place before any window was shown or any preference was set.
TEST(TapWindowDefaultsIsolated, TheWindowStandsAt300By100WithSize380By400) {
    // This test stands outside the fixture, so it sets up the class itself.
    rux::wiretap_initclass();
    double rect[4];
    rux::tapwindow_getrect(rect);
    EXPECT_EQ(std::vector<double>(rect, rect + 4), (std::vector<double>{300, 100, 380, 400}));
    long ac = 0;
    t_atom *av = nullptr;
    // Nothing has been stored yet, but the preference already answers with its four default
    // numbers. The atoms are allocated for the caller, who frees them below.
    ASSERT_EQ(preferences_getatoms("tapwindow_rect", &ac, &av), RUX_ERR_NONE);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getfloat(av + 2), 380);
    sysmem_freeptr(av);
    rux::tapcontroller_show();
    t_object *patcher = rux::tapcontroller_get()->patcher;
    double defrect[4] = {};
    object_attr_getdouble_array(patcher, gensym("defrect"), 4, defrect);
    EXPECT_EQ(std::vector<double>(defrect, defrect + 4), (std::vector<double>{300, 100, 380, 400}));
    // The preference moves it.
    t_atom place[4];
    // Gives 50, 100, 150 and 200, all different from one another, so a mixed-up order would show.
    for (int i = 0; i < 4; ++i) atom_setfloat(place + i, 50.0 * (i + 1));
    ASSERT_EQ(preferences_setatoms("tapwindow_rect", 4, place), RUX_ERR_NONE);
    object_free(rux::tapcontroller_get());
    rux::tapwindow_getrect(rect);
    EXPECT_EQ(std::vector<double>(rect, rect + 4), (std::vector<double>{50, 100, 150, 200}));
}

}  // namespace
