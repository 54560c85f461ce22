// Input of the data view's view with synthetic events: clicks, the type-ahead keys and the
// delete key.
#include <gtest/gtest.h>

#include <thread>

#include "dataview/dataview_fixture.h"

namespace {

using namespace dvtest;

// Row index i holds row id i + 1, so index 2 is blueberry with id 3. The view is shown last and
// finds the column and the rows already in the model.
struct Rows {
    Rows() {
        c = t.column("name", {"apple", "banana", "blueberry", "cherry", "bean"});
        t.rows(5);
        view = t.show(300, 200);
    }
    // A click on a row's component, as the toolkit delivers it.
    void click(int row, juce::ModifierKeys mods = {}) {
        // A table has components only for rows on screen; five rows of 18 under a header of 22
        // need 112 of the 200 pixels, so each row has one.
        juce::Component *rowComponent = t.table()->getComponentForRowNumber(row);
        // A fatal assertion in a helper returns from click alone; the calling test goes on.
        ASSERT_NE(rowComponent, nullptr);
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent e(source, {20.0f, 5.0f}, mods, 1.0f, 0, 0, 0, 0, rowComponent, rowComponent,
                                 juce::Time::getCurrentTime(), {20.0f, 5.0f}, juce::Time::getCurrentTime(), 1, false);
        // Both halves of the click are sent because the toolkit may select on the press or put it
        // off until the release.
        rowComponent->mouseDown(e);
        rowComponent->mouseUp(e);
    }
    std::vector<int> selected() const {
        // The set lists its rows in ascending order, so expected lists are sorted whatever the
        // order of the clicks.
        std::vector<int> out;
        const juce::SparseSet<int> rows = t.table()->getSelectedRows();
        for (int i = 0; i < rows.size(); ++i) out.push_back(rows[i]);
        return out;
    }
    Table t;
    t_object *c;
    DataViewComponent *view;
};

TEST(DataViewInput, AClickSelectsThatRowAloneThenTellsTheClient) {
    Rows r;
    // Gives the click an earlier selection to replace: with multiple selection still off, even the
    // command key must not keep row 0.
    r.t.table()->selectRow(0);
    r.click(2, juce::ModifierKeys::commandModifier);
    EXPECT_EQ(r.selected(), std::vector<int>{2});
    EXPECT_EQ(r.t.client->state->selection_seen, std::vector<int>{2}) << "\"selected\" comes after the selection";
    EXPECT_EQ(r.t.client->state->log.back(), "selected name 3");
    // With multiple selection the modifier adds the row.
    rux::dataview_of(r.t.dv)->canselectmultiple = 1;
    // The flag was written straight into the struct, which tells no view; this notification makes
    // the table take it over.
    jcolumn_update(r.c, gensym("canselectchanged"));
    r.click(4, juce::ModifierKeys::commandModifier);
    EXPECT_EQ(r.selected(), (std::vector<int>{2, 4}));
}

TEST(DataViewInput, TheSelectedRowIsReported) {
    Rows r;
    r.click(1);
    bool reported = false;
    for (const auto &line : r.t.client->state->log) reported |= line == "selectedrow 2";
    EXPECT_TRUE(reported);
}

TEST(DataViewInput, KeysTypedWithinASecondSearchTogether) {
    Rows r;
    rux::dataview_of(r.t.dv)->searchcolumn = rux::column_of(r.c);
    DataViewTable *table = r.t.table();
    table->keyPressed(juce::KeyPress('b', {}, 'b'));
    EXPECT_EQ(r.selected(), std::vector<int>{1}) << "banana is the first b";
    table->keyPressed(juce::KeyPress('l', {}, 'l'));
    EXPECT_EQ(r.selected(), std::vector<int>{2}) << "bl: blueberry";
    // Outlasts the one-second window. Without the pause the search text would be "blc", which no
    // row starts with.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    table->keyPressed(juce::KeyPress('c', {}, 'c'));
    EXPECT_EQ(r.selected(), std::vector<int>{3}) << "after the pause c alone: cherry";
    // A space is used but searches nothing.
    EXPECT_TRUE(r.view->keyTyped(juce::KeyPress(' ', {}, ' ')));
    EXPECT_EQ(r.selected(), std::vector<int>{3});
}

TEST(DataViewInput, DeleteRemovesTheSelectedRowsOnlyWithTheFlag) {
    Rows r;
    rux::dataview_of(r.t.dv)->canselectmultiple = 1;
    jcolumn_update(r.c, gensym("canselectchanged"));
    r.t.table()->selectRow(1);
    // The last argument keeps the earlier selection, so indexes 1 and 3 are selected together.
    r.t.table()->selectRow(3, false, false);
    r.t.table()->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    EXPECT_EQ(jdataview_getnumrows(r.t.dv), 5);
    rux::dataview_of(r.t.dv)->deletekeydeletes = 1;
    r.t.table()->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    // Indexes 1 and 3 held ids 2 and 4, which leaves 1, 3 and 5.
    EXPECT_EQ(r.t.order(), (std::vector<intptr_t>{1, 3, 5}));
    EXPECT_EQ(r.t.table()->getNumSelectedRows(), 0);
}

TEST(DataViewInput, SelectionQueriesOfTheServiceWindows) {
    Rows r;
    rux::dataview_of(r.t.dv)->canselectmultiple = 1;
    jcolumn_update(r.c, gensym("canselectchanged"));
    // An empty selection gives null, not an array holding only the end mark.
    EXPECT_EQ(rux::jdataview_getselectedrows(r.t.dv), nullptr);
    rux::jdataview_selectall(r.t.dv);
    EXPECT_EQ(rux::jdataview_getnumselectedrows(r.t.dv), 5);
    rux::jdataview_deselectall(r.t.dv);
    r.t.table()->selectRow(4);
    r.t.table()->selectRow(0, false, false);
    // The rows come in display order, not in the order of selection: index 4 was selected first,
    // yet id 1 leads. A null entry ends the array, and the caller frees it.
    void **rows = rux::jdataview_getselectedrows(r.t.dv);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows[0], row(1));
    EXPECT_EQ(rows[1], row(5));
    EXPECT_EQ(rows[2], nullptr);
    sysmem_freeptr(rows);
    void **all = rux::jdataview_getallrows(r.t.dv);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all[4], row(5));
    EXPECT_EQ(all[5], nullptr);
    sysmem_freeptr(all);
}

}  // namespace
