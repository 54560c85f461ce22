// The data view model: defaults, columns, rows, the notifications the views hear and when, and
// the life of views and data views that go in either order.
#include <gtest/gtest.h>

#include "app/startup/main_idletick.h"
#include "common/toolkit_environment.h"
#include "dataview/dataview_fixture.h"
#include "tools/console.h"

namespace {

using namespace dvtest;

// Runs the main loop's idle work by hand. Deferred steps and gathered redraws wait for it, so a
// test decides when they happen.
void ticks(int n = 4) {
    for (int i = 0; i < n; ++i) main_idletick();
}

// Lets the toolkit's own message queue run for the given time, which ticks does not claim to do.
void pump(int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

TEST(DataViewModel, NewDataViewHasTheDefaults) {
    t_object *dv = jdataview_new();
    rux::t_jdataview *x = rux::dataview_of(dv);
    EXPECT_EQ(x->rowheight, 18);
    EXPECT_EQ(jdataview_getfontsize(dv), 14);
    EXPECT_EQ(x->headerheight, 22);
    EXPECT_EQ(x->rowcolor1.red, 1);
    // The comparison is exact, so the default has to be held in double precision.
    EXPECT_EQ(x->rowcolor2.green, 0.95);
    EXPECT_EQ(x->selectcolor.alpha, 0);
    EXPECT_TRUE(x->drawgrid && x->hscroll && x->vscroll && x->keyfocusable && x->usesystemfont);
    EXPECT_EQ(x->inset, 1);
    EXPECT_EQ(jdataview_getnumcolumns(dv), 0);
    EXPECT_EQ(jdataview_getnumrows(dv), 0);
    // Symbols are unique per name, so comparing the pointers compares the names.
    EXPECT_EQ(jdataview_getfontname(dv), preferences_getsym("system_fontname"));
    object_free(dv);
}

TEST(DataViewModel, AttachingAViewSendsItsSettingsInOrder) {
    // Declared before the table so that it is destroyed after it: the views keep a pointer to its
    // list. It also has to exist before show, which is when the view is made.
    RecordViews record;
    Table t;
    t.show();
    // The whole list is compared, so an added, dropped or moved notification fails here. The table
    // has no columns or rows that could add their own.
    EXPECT_EQ(record.heard, (std::vector<std::string>{"rowheightchanged", "fontnamechanged", "fontsizechanged",
                                                      "canselectchanged", "update", "keyfocuschanged",
                                                      "borderchanged"}));
    EXPECT_EQ(t.pv->state->containedbox, obj(t.client)) << "the client's box view holds the view";
    EXPECT_EQ(t.view(), t.pv->state->contained.get());
}

TEST(DataViewModel, ManyRowsAreOneNotification) {
    RecordViews record;
    Table t;
    t.show();
    // Drops what attaching the view sent, leaving only what adding the rows causes.
    record.heard.clear();
    t.rows(100);
    EXPECT_EQ(record.heard, std::vector<std::string>{"numrowschanged"});
    EXPECT_EQ(jdataview_getnumrows(t.dv), 100);
    // The table knows the new count at once, with no tick in between.
    EXPECT_EQ(t.table()->getNumRows(), 100);
}

TEST(DataViewModel, RedrawsBeforeATickAreOneCellsChangedPerView) {
    RecordViews record;
    Table t;
    t.show();
    // Lets work left over from attaching finish first, so that it cannot be counted below.
    ticks();
    record.heard.clear();
    // These ids were never added as rows; the requests are gathered all the same. With the cell
    // request after the loop, 51 requests end as one notification.
    for (int i = 0; i < 50; ++i) jdataview_redrawrow(t.dv, row(i + 1));
    jdataview_redrawcell(t.dv, nullptr);
    EXPECT_EQ(record.count("cellschanged"), 0) << "nothing before the tick";
    ticks();
    EXPECT_EQ(record.count("cellschanged"), 1);
}

TEST(DataViewModel, AnUnknownNotificationIsPosted) {
    Table t;
    t.show();
    t_object *c = t.column("one", {});
    rux::console_pending_clear();
    // The column passes any symbol on to the views as a notification, so a made-up name reaches
    // the handler's fallback.
    jcolumn_update(c, gensym("foo"));
    bool found = false;
    // Searches for a part of each line, so other posts or text around the message do not matter.
    for (const auto &p : rux::console_pending())
        found |= p.text.find("DataViewComponent::handleNotification: unknown notification [foo]") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST(DataViewModel, ColumnsByNameIdAndInsertionPlace) {
    Table t;
    t_object *a = jdataview_addcolumn(t.dv, gensym("a"), nullptr);
    t_object *c = jdataview_addcolumn(t.dv, gensym("c"), nullptr);
    // The third argument names the column to insert before, giving a, b, c although b was made
    // last.
    t_object *b = jdataview_addcolumn(t.dv, gensym("b"), gensym("c"));
    EXPECT_EQ(jdataview_getnumcolumns(t.dv), 3);
    EXPECT_EQ(jdataview_getnthcolumn(t.dv, 1), b) << "model order without a view";
    EXPECT_EQ(jdataview_getnamedcolumn(t.dv, gensym("c")), c);
    // Ids grow in order of creation and say nothing about a column's place.
    EXPECT_LT(jcolumn_getid(a), jcolumn_getid(c));
    t.show();
    juce::TableHeaderComponent &header = t.table()->getHeader();
    // Passing false counts hidden columns too, so the index is a place among all columns.
    EXPECT_EQ(header.getColumnIdOfIndex(1, false), jcolumn_getid(b)) << "before the named column in the header too";
    // Takes the column out of the model and the header at once, but b has to stay a valid object
    // because it is read again below.
    jdataview_deletecolumn(t.dv, b);
    EXPECT_EQ(jdataview_getnumcolumns(t.dv), 2);
    EXPECT_EQ(jdataview_getnamedcolumn(t.dv, gensym("b")), nullptr);
    EXPECT_EQ(header.getIndexOfColumnId(jcolumn_getid(b), false), -1);
    EXPECT_EQ(jcolumn_getname(b), gensym("b")) << "a deleted column lives on until the data view goes";
}

TEST(DataViewModel, SettersTellTheViewsOnlyOfChanges) {
    RecordViews record;
    Table t;
    t_object *c = t.column("one", {});
    t.show();
    // The cases share one column and run in order, each starting from the state the previous one
    // left. "Same width" relies on the default of 50, and "hidden" on the column having been
    // visible until then.
    const struct {
        const char *what;
        void (*set)(t_object *);
        long heard;  // 0: nothing, 1: the notification
        const char *notification;
    } cases[] = {
        {"same width", [](t_object *col) { jcolumn_setwidth(col, 50); }, 0, "columnwidthchanged"},
        {"new width", [](t_object *col) { jcolumn_setwidth(col, 70); }, 1, "columnwidthchanged"},
        {"visible again", [](t_object *col) { jcolumn_setvisible(col, 1); }, 0, "visibilitychanged"},
        {"hidden", [](t_object *col) { jcolumn_setvisible(col, 0); }, 1, "visibilitychanged"},
        {"same label", [](t_object *col) { jcolumn_setlabel(col, gensym("")); }, 0, "columnnamechanged"},
        {"new label", [](t_object *col) { jcolumn_setlabel(col, gensym("One")); }, 1, "columnnamechanged"},
        {"sortable as it was", [](t_object *col) { jcolumn_setsortable(col, 1); }, 0, "sortablechanged"},
        {"not draggable", [](t_object *col) { jcolumn_setdraggable(col, 0); }, 1, "draggablechanged"},
        {"numeric", [](t_object *col) { jcolumn_setnumeric(col, 1); }, 0, "numeric"},
    };
    for (const auto &k : cases) {
        // Each case counts only what its own setter caused.
        record.heard.clear();
        k.set(c);
        EXPECT_EQ(record.count(k.notification), k.heard) << k.what;
    }
    juce::TableHeaderComponent &header = t.table()->getHeader();
    EXPECT_EQ(header.getColumnName(jcolumn_getid(c)), "One");
    // Still hidden from the "hidden" case, as no later case shows it again.
    EXPECT_FALSE(header.isColumnVisible(jcolumn_getid(c)));
}

// The user drags the second header cell to the front: the display order wins over the model's.
TEST(DataViewModel, TheNthColumnFollowsTheHeaderOrder) {
    Table t;
    t_object *first = t.column("first", {});
    t_object *second = t.column("second", {});
    DataViewComponent *view = t.show();
    juce::TableHeaderComponent &header = t.table()->getHeader();
    header.setBounds(0, 0, 300, 22);
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The press position stays at 75 in each event because the header finds the dragged column
    // from it. The last flag marks the event as a drag; without it the header would take the move
    // for a click.
    auto event = [&](float x, bool dragged) {
        return juce::MouseEvent(source, {x, 10.0f}, {}, 1.0f, 0, 0, 0, 0, &header, &header, juce::Time::getCurrentTime(),
                                {75.0f, 10.0f}, juce::Time::getCurrentTime(), 1, dragged);
    };
    header.mouseDown(event(75, false));
    for (float x : {70.0f, 50.0f, 20.0f, 2.0f}) header.mouseDrag(event(x, true));
    header.mouseUp(event(2, true));
    EXPECT_EQ(header.getColumnIdOfIndex(0, false), jcolumn_getid(second));
    // With a view attached, the index follows the header; the model alone would still give first,
    // then second.
    EXPECT_EQ(jdataview_getnthcolumn(t.dv, 0), second);
    EXPECT_EQ(jdataview_getnthcolumn(t.dv, 1), first);
    (void)view;
}

TEST(DataViewModel, EditingACellWaitsThreeHundredMilliseconds) {
    rux::SchedHarness harness;
    RecordViews record;
    Table t;
    t.column("one", {"x"});
    t.rows(1);
    t.show();
    record.heard.clear();
    jdataview_editcell(t.dv, gensym("one"), row(1));
    // 29 steps of 10 ms make 290 ms, just short of the wait; the three steps after it reach 320 ms
    // and pass it.
    harness.run(29, 10);
    EXPECT_EQ(record.count("editcell"), 0);
    harness.run(3, 10);
    EXPECT_EQ(record.count("editcell"), 1);
}

TEST(DataViewModel, SelectingACellSelectsTheRowFirstThenTellsTheClient) {
    Table t;
    t.column("one", {"a", "b", "c"});
    t.rows(3);
    t.show();
    jdataview_selectcell(t.dv, gensym("one"), row(3));
    // Row id 3 is index 2. The row message comes from the change of selection and has to precede
    // the cell message, whose handler already finds index 2 selected.
    ASSERT_EQ(t.client->state->log, (std::vector<std::string>{"selectedrow 3", "selected one 3"}));
    EXPECT_EQ(t.client->state->selection_seen, std::vector<int>{2});
    // Nothing is sent for a missing row id or name.
    jdataview_selectcell(t.dv, nullptr, row(3));
    jdataview_selectcell(t.dv, gensym("one"), nullptr);
    EXPECT_EQ(t.client->state->log.back(), "selected one 3");
    // The two calls with a null argument added nothing to the log.
    EXPECT_EQ(t.client->state->log.size(), 2u);
}

// The attaching step that waits for the next main-loop turn runs only for a view still listed:
// a view taken away and deleted before it runs is never touched.
TEST(DataViewModel, AViewGoneBeforeItsDeferredStepIsLeftAlone) {
    Table t;
    // Automatic sizing gives attaching a step to defer; the view is then taken away before any
    // tick can run it.
    jdataview_setautosizeright(t.dv, 1);
    t.show();
    // Unlists the view before it is deleted, so the deferred step no longer finds it when the
    // ticks come.
    jdataview_patcherinvis(t.dv, obj(t.pv));
    t.pv->state->contained.reset();  // the box view deletes it
    ticks();
    EXPECT_EQ(t.view(), nullptr);
}

TEST(DataViewModel, TheDeferredStepFollowsTheContainer) {
    Table t;
    jdataview_setautosizeright(t.dv, 1);
    jdataview_setautosizebottom(t.dv, 1);
    // The size given here is only provisional: the first deferred step stretches the view to the
    // patcher component's 400 by 300.
    DataViewComponent *view = t.show(100, 80);
    ticks();
    EXPECT_EQ(view->getBounds(), juce::Rectangle<int>(0, 0, 400, 300));
    // Once attached, the view follows a resize directly, without another tick.
    t.pv->state->patchercomponent->setSize(500, 250);
    EXPECT_EQ(view->getBounds(), juce::Rectangle<int>(0, 0, 500, 250));
}

// Freeing the data view first leaves its views showing nothing and sending nothing.
TEST(DataViewModel, ViewsOutliveTheirDataViewSafely) {
    Table t;
    t.column("one", {"a", "b"});
    t.rows(2);
    DataViewComponent *view = t.show();
    object_free(t.dv);
    // Keeps the table's destructor from freeing the data view a second time.
    t.dv = nullptr;
    // The model held two rows, so zero shows that the view has let go of it.
    EXPECT_EQ(view->getNumRows(), 0);
    juce::Image image(juce::Image::ARGB, 300, 200, true);
    juce::Graphics g(image);
    // Paints the child components as well, so the table's drawing callbacks run without a data
    // view behind them.
    view->paintEntireComponent(g, false);
    view->getTable()->keyPressed(juce::KeyPress('a'));
    pump();
    // The log holds selection and sort messages; requests for cell text are not recorded in it.
    EXPECT_TRUE(t.client->state->log.empty());
}

// A box with the rectangle attributes the service reads and sets.
struct t_sizedbox {
    t_object ob;
    double rect[4];
};

// Replaces width and height and leaves the corner alone. With fewer than two atoms nothing
// changes, and the call still reports no error.
t_rux_err sizedbox_setsize(t_sizedbox *x, void *, long ac, t_atom *av) {
    if (ac >= 2) {
        x->rect[2] = atom_getfloat(&av[0]);
        x->rect[3] = atom_getfloat(&av[1]);
    }
    return RUX_ERR_NONE;
}

t_class *sizedbox_class() {
    static t_class *c = [] {
        t_class *k = class_new("dvtest_sizedbox", nullptr, nullptr, sizeof(t_sizedbox), nullptr, 0);
        class_addattr(k, attr_offset_array_new("patching_rect", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(t_sizedbox, rect)));
        // This attribute's offset is the start of the rectangle, where the corner lies, so writes
        // go through the setter to reach slots 2 and 3.
        class_addattr(k, attr_offset_array_new("patching_size", gensym("float64"), 2, 0, nullptr,
                                               reinterpret_cast<t_method>(sizedbox_setsize), 0,
                                               offsetof(t_sizedbox, rect)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(DataViewModel, ContainerSizeServiceSizesTheBoxFromItsCorner) {
    auto *box = static_cast<t_sizedbox *>(object_alloc(sizedbox_class()));
    const double r[4] = {20, 30, 100, 50};
    for (int i = 0; i < 4; ++i) box->rect[i] = r[i];
    t_object *dv = jdataview_new();
    // The box reaches from its corner to the container's edge: 400 - 20 = 380 wide and 300 - 30 =
    // 270 high. An axis whose flag is 0 keeps the box's old size and leaves its output pointer
    // untouched.
    const struct {
        long right, bottom;
        double width, height;  // the box's size afterwards
        double outw, outh;     // what the pointers hold (preset 0)
    } cases[] = {{1, 1, 380, 270, 380, 270}, {1, 0, 380, 50, 380, 0}, {0, 1, 100, 270, 0, 270}, {0, 0, 100, 50, 0, 0}};
    for (const auto &k : cases) {
        // Restores the size the previous case changed, so that an axis left alone shows 100 or 50
        // again.
        box->rect[2] = 100;
        box->rect[3] = 50;
        double w = 0, h = 0;
        // The result is 1 even when both flags are 0 and nothing is resized.
        EXPECT_EQ(jdataview_containersizechange(dv, obj(box), 400, 300, &w, &h, k.right, k.bottom), 1);
        EXPECT_EQ(box->rect[2], k.width);
        EXPECT_EQ(box->rect[3], k.height);
        EXPECT_EQ(w, k.outw);
        EXPECT_EQ(h, k.outh);
    }
    object_free(dv);
    object_free(box);
}

}  // namespace
