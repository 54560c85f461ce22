// Sorting by a column, the type-ahead search, the text of rows and saved column widths.
#include <gtest/gtest.h>

#include "dataview/dataview_fixture.h"

namespace {

using namespace dvtest;

TEST(DataViewSort, ANonSortableColumnChangesNothing) {
    Table t;
    t_object *c = t.column("name", {"b", "c", "a"});
    t.rows(3);
    jcolumn_setsortable(c, 0);
    jdataview_sort(t.dv, gensym("name"), 0);
    // Row ids count from 1 in the order added. A backward sort of b, c, a would have given 2, 1,
    // 3.
    EXPECT_EQ(t.order(), (std::vector<intptr_t>{1, 2, 3}));
    // The sort asked for direction 0, so the 1 still held here shows that the refused request left
    // the field alone.
    EXPECT_EQ(rux::column_of(c)->sortdirection, 1) << "not recorded either";
}

TEST(DataViewSort, TextsSortIgnoringCaseAndEqualTextsKeepTheirOrder) {
    Table t;
    t.column("name", {"pear", "Apple", "apple", "fig", "APPLE"});
    t.rows(5);
    jdataview_sort(t.dv, gensym("name"), 1);
    // Direction 1 sorts upwards: the three spellings of apple (rows 2, 3, 5) compare equal and
    // stay in that order, then fig (4) and pear (1).
    EXPECT_EQ(t.order(), (std::vector<intptr_t>{2, 3, 5, 4, 1}));
    jdataview_sort(t.dv, gensym("name"), 0);
    // Turning the upward result round would give 1, 4, 5, 3, 2. The equal rows must still read 2,
    // 3, 5, so a backward sort has to reverse the comparison and not the list.
    EXPECT_EQ(t.order(), (std::vector<intptr_t>{1, 4, 2, 3, 5})) << "equal texts keep their order backwards too";
    EXPECT_EQ(rux::column_of(jdataview_getnamedcolumn(t.dv, gensym("name")))->sortdirection, 0);
}

TEST(DataViewSort, CaseSensitiveColumnsCompareBytes) {
    Table t;
    t_object *c = t.column("name", {"b", "B", "a"});
    t.rows(3);
    rux::column_of(c)->casesensitive = 1;
    jdataview_sort(t.dv, gensym("name"), 1);
    // In bytes "B" (66) comes before "a" (97) and "b" (98), hence rows 2, 3, 1. Ignoring case, row
    // 3 would come first.
    EXPECT_EQ(t.order(), (std::vector<intptr_t>{2, 3, 1}));
}

TEST(DataViewSort, NumericColumnsSortByValue) {
    Table t;
    t_object *c = t.column("n", {});
    jcolumn_setnumeric(c, 1);
    const double values[] = {10, 2.5, 33, -1};
    // Values are keyed by column name and row id, and ids start at 1, hence i + 1.
    for (int i = 0; i < 4; ++i) t.client->state->values[{"n", i + 1}] = values[i];
    t.rows(4);
    jdataview_sort(t.dv, gensym("n"), 1);
    // Upwards the values are -1, 2.5, 10, 33. Compared as text, "10" would come before "2.5".
    EXPECT_EQ(t.order(), (std::vector<intptr_t>{4, 2, 1, 3}));
    jdataview_sort(t.dv, gensym("n"), 0);
    EXPECT_EQ(t.order(), (std::vector<intptr_t>{3, 1, 2, 4}));
}

// A client may write up to 16 atoms and any count: the sort gives it the room and reads no
// further than it.
TEST(DataViewSort, AClientWritingManyAtomsStaysInItsRoom) {
    Table t;
    t_object *c = t.column("n", {});
    jcolumn_setnumeric(c, 1);
    // Rows 1 to 3 hold 9, 8 and 7, so an upward sort must turn the order round, which shows that
    // the values were read.
    for (int i = 1; i <= 3; ++i) t.client->state->values[{"n", i}] = 10 - i;
    t.client->state->valuecount = 1000;
    t.rows(3);
    jdataview_sort(t.dv, gensym("n"), 1);
    EXPECT_EQ(t.order(), (std::vector<intptr_t>{3, 2, 1}));
    long count = 0;
    t_atom atoms[16];
    rux::jdataview_getcellvalue(rux::dataview_of(t.dv), gensym("n"), row(1), 1, &count, atoms);
    // The client reports 1000 atoms, but the count handed back is cut to the 16 the array holds,
    // so a caller may loop up to it.
    EXPECT_EQ(count, 16);
}

TEST(DataViewSort, AnUnterminatedTextEndsWithItsBuffer) {
    Table t;
    t.column("name", {});
    t.rows(2);
    t.client->state->unterminated = true;
    char text[512];
    EXPECT_EQ(rux::jdataview_getcelltext(rux::dataview_of(t.dv), gensym("name"), row(1), text, sizeof(text)), 0);
    // The last of the 512 bytes is kept for the terminator, which leaves 511 characters even when
    // the client writes none.
    EXPECT_EQ(std::strlen(text), 511u);
    jdataview_sort(t.dv, gensym("name"), 1);
    EXPECT_EQ(t.order(), (std::vector<intptr_t>{1, 2}));
}

TEST(DataViewSort, TheClientsOwnSort) {
    Table t;
    t_object *c = t.column("name", {"a", "b", "c"});
    t.rows(3);
    jcolumn_setcustomsort(c, gensym("bydescendingid"));
    jdataview_sort(t.dv, gensym("name"), 1);
    // The client hears of the sort even though its comparison method orders the rows; the log
    // holds exactly this one message.
    EXPECT_EQ(t.client->state->log, std::vector<std::string>{"sortdata name 1"});
    EXPECT_EQ(t.order(), (std::vector<intptr_t>{3, 2, 1}));
    // With override sort the client's "sortdata" does the whole job.
    jcolumn_setoverridesort(c, 1);
    jdataview_sort(t.dv, gensym("name"), 0);
    // This client only logs "sortdata", so the order left by the previous sort stands: with
    // override set, the data view moves no rows itself.
    EXPECT_EQ(t.order(), (std::vector<intptr_t>{3, 2, 1}));
    EXPECT_EQ(t.client->state->log.back(), "sortdata name 0");
    // A method the client lacks sorts nothing, but the direction is recorded.
    jcolumn_setoverridesort(c, 0);
    jcolumn_setcustomsort(c, gensym("nosuchmethod"));
    jdataview_sort(t.dv, gensym("name"), 0);
    EXPECT_EQ(t.order(), (std::vector<intptr_t>{3, 2, 1}));
    EXPECT_EQ(rux::column_of(c)->sortdirection, 0);
}

// The search selects the row whose text begins with the typed text, or the nearest end.
TEST(DataViewSearch, TypedTextFindsItsRow) {
    // A typed text that begins no row still selects one: "a" sorts before BANANA and gives
    // position 0, "z" sorts after CHERRY and gives the last, 1. In the second case the rows are
    // not in alphabetical order, and the answer is still the display position, 2 for banana.
    const struct {
        std::vector<std::string> texts;
        const char *typed;
        int selected;  // display position
    } cases[] = {
        {{"APPLE", "BANANA", "CHERRY"}, "b", 1},
        {{"cherry", "apple", "banana"}, "BA", 2},
        {{"BANANA", "CHERRY"}, "a", 0},
        {{"BANANA", "CHERRY"}, "z", 1},
        {{"alpha", "alps", "beta"}, "alpx", 0},
        {{"alpha", "alps", "beta"}, "alps", 1},
        {{"alpha", "beta", "delta"}, "c", 2},
    };
    for (const auto &k : cases) {
        // Each case gets a table of its own, so no selection, log or search entries carry over
        // from the case before.
        Table t;
        t_object *c = t.column("name", k.texts);
        t.rows(static_cast<long>(k.texts.size()));
        t.show();
        // The search reads only the column set here; without one, typing selects nothing.
        rux::dataview_of(t.dv)->searchcolumn = rux::column_of(c);
        rux::jdataview_typeahead(t.dv, k.typed);
        EXPECT_EQ(t.table()->getSelectedRows().size(), 1) << k.typed;
        EXPECT_EQ(t.table()->getSelectedRow(0), k.selected) << k.typed;
        ASSERT_FALSE(t.client->state->log.empty());
        // The rows were never sorted, so the id the client is told is the display position plus
        // one.
        EXPECT_EQ(t.client->state->log.back(), "selected name " + std::to_string(k.selected + 1)) << k.typed;
        rux::jdataview_typeahead(t.dv, "");
        EXPECT_EQ(rux::dataview_of(t.dv)->searchcache, nullptr) << "the empty text drops the entries";
    }
}

TEST(DataViewSearch, NothingWithoutASearchColumn) {
    Table t;
    t.column("name", {"a"});
    t.rows(1);
    t.show();
    rux::jdataview_typeahead(t.dv, "a");
    // The one row's text is exactly what was typed, so only the unset search column can keep it
    // from being selected.
    EXPECT_EQ(t.table()->getNumSelectedRows(), 0);
}

TEST(DataViewWidths, SavedWidthsKeepHiddenColumnsHidden) {
    Table t;
    t_object *a = t.column("a", {});
    t_object *b = t.column("b", {});
    // The limit is raised first to leave room for both widths used below, 120 and 200.
    jcolumn_setmaxwidth(a, 300);
    jcolumn_setwidth(a, 120);
    jcolumn_setvisible(b, 0);
    t.show();
    // Saving puts a new dictionary in the null pointer, and the test frees it at the end.
    t_dictionary *d = nullptr;
    jdataview_savecolumnwidths(t.dv, &d);
    ASSERT_NE(d, nullptr);
    // Starting at -1 tells a stored 0 from a lookup that wrote nothing.
    t_atom_long wa = -1, wb = -1;
    EXPECT_EQ(dictionary_getlong(d, gensym("a"), &wa), RUX_ERR_NONE);
    EXPECT_EQ(dictionary_getlong(d, gensym("b"), &wb), RUX_ERR_NONE);
    EXPECT_EQ(wa, 120);
    // Zero stands for a hidden column, so one number per column carries both width and visibility;
    // restoring reads it back as hidden.
    EXPECT_EQ(wb, 0);
    // Restoring brings the saved state back over a changed one.
    jcolumn_setvisible(b, 1);
    jcolumn_setwidth(a, 200);
    jdataview_restorecolumnwidths(t.dv, d);
    EXPECT_FALSE(jcolumn_getvisible(b));
    EXPECT_FALSE(t.table()->getHeader().isColumnVisible(jcolumn_getid(b)));
    EXPECT_EQ(rux::column_of(a)->width, 120);
    // A non-zero width shows a hidden column; unknown names are skipped.
    dictionary_appendlong(d, gensym("b"), 90);
    dictionary_appendlong(d, gensym("nosuchcolumn"), 10);
    jdataview_restorecolumnwidths(t.dv, d);
    EXPECT_TRUE(jcolumn_getvisible(b));
    EXPECT_EQ(t.table()->getHeader().getColumnWidth(jcolumn_getid(b)), 90);
    object_free(d);
}

TEST(DataViewWidths, WithoutAViewTheDictionaryStaysEmpty) {
    Table t;
    t.column("a", {});
    t_dictionary *d = nullptr;
    jdataview_savecolumnwidths(t.dv, &d);
    // The dictionary is made even when there is nothing to put in it, so the caller has to free it
    // in this case too.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    object_free(d);
}

TEST(DataViewRowsText, VisibleCellsJoinedByColonsAndEndedByCrLf) {
    Table t;
    t.column("a", {"1", "", "x"});
    t_object *hidden = t.column("h", {"secret", "", "y"});
    t.column("b", {"2", "", ""});
    jcolumn_setvisible(hidden, 0);
    t.rows(3);
    t.show();
    // A marker address that is never read through: it only shows whether the call wrote to the
    // pointer.
    char *text = reinterpret_cast<char *>(0x1);
    // The list of rows ends with a null pointer, as no count is passed. Row 2 is empty in both
    // visible columns.
    void *empty[] = {row(2), nullptr};
    rux::jdataview_getrowstext(t.dv, empty, &text);
    EXPECT_EQ(text, reinterpret_cast<char *>(0x1)) << "no text, the pointer is untouched";
    void *rows[] = {row(1), row(2), row(3), nullptr};
    rux::jdataview_getrowstext(t.dv, rows, &text);
    ASSERT_NE(text, reinterpret_cast<char *>(0x1));
    // Row 1 joins "1" and "2" and leaves out the hidden "secret". Row 2 adds not even a line end,
    // and row 3 has no separator because its b cell is empty.
    EXPECT_STREQ(text, "1: 2\r\nx\r\n");
    // The text belongs to the caller once it is returned.
    sysmem_freeptr(text);
}

}  // namespace
