// The console's list: row colours by kind, cell texts and clues, and the commands on rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/dataview/dataview_component.h"
#include "platform/display/plat_clipboard.h"
#include "tools/console_fixture.h"

namespace {

using consoletest::Console;

// A test clipboard for the length of a test.
struct TestClipboard {
    // Passes its own in-memory clipboard as the backend and keeps the pointer it gets in return,
    // so copies made while this object lives can be read back with text().
    TestClipboard() : saved(plat::clipboard_setbackend(&clipboard)) {}
    // The body runs before the members are destroyed, so the saved backend is in place again while
    // the in-memory one still exists.
    ~TestClipboard() { plat::clipboard_setbackend(saved); }
    std::string text() {
        std::string t;
        clipboard.getText(&t);
        return t;
    }
    // Must stay declared before saved: members are built in declaration order, and the initialiser
    // of saved hands out this member's address.
    plat::MemoryClipboard clipboard;
    plat::ClipboardBackend *saved;
};

// Asks the viewer for a row's background the way the list would, by message; odd travels as a
// pointer-sized argument, and the colour comes back through the last one.
t_jrgba rowcolour(rux::t_ruxviewer *viewer, rux::t_postrow *row, long odd) {
    // No valid component is -1, so a call that wrote nothing would fail the comparison instead of
    // passing by chance.
    t_jrgba c{-1, -1, -1, -1};
    object_method(&viewer->box.header, gensym("getrowcolor"), row, reinterpret_cast<void *>(odd), &c);
    return c;
}

// A 32-bit float between 0.5 and 1 is off by about 3e-8 at most, so 1e-6 absorbs the rounding and
// still tells 0.75 from 0.75 / 1.07, about 0.701.
void expect_colour(const t_jrgba &c, double r, double g, double b, double a, const char *what) {
    EXPECT_NEAR(c.red, r, 1e-6) << what;  // the defaults pass through 32-bit atoms
    EXPECT_NEAR(c.green, g, 1e-6) << what;  // the defaults pass through 32-bit atoms
    EXPECT_NEAR(c.blue, b, 1e-6) << what;  // the defaults pass through 32-bit atoms
    EXPECT_NEAR(c.alpha, a, 1e-6) << what;  // the defaults pass through 32-bit atoms
}

TEST_F(Console, RowsAreColouredByKindAndDarkenedOnOddPositions) {
    // The kind is the second argument; flags 7 make each post a complete line, so row i has kind
    // i.
    for (long kind : {0, 1, 2, 3}) object_poststring(nullptr, kind, 7, "line");
    rux::jruxwindow_drain();
    ASSERT_EQ(rowcount(), 4);
    // Odd rows of the coloured kinds are divided by this factor with alpha left at 1. Plain odd
    // rows have a grey of their own: 0.96, not 1 / 1.07, which is about 0.935.
    const double d = 1.07;
    expect_colour(rowcolour(viewer, row(0), 0), 1, 1, 1, 1, "plain, even: white");
    expect_colour(rowcolour(viewer, row(0), 1), 0.96, 0.96, 0.96, 1, "plain, odd");
    expect_colour(rowcolour(viewer, row(1), 0), 1, 0.75, 0.74, 1, "error, even");
    expect_colour(rowcolour(viewer, row(1), 1), 1 / d, 0.75 / d, 0.74 / d, 1, "error, odd");
    expect_colour(rowcolour(viewer, row(2), 0), 1, 0.87, 0.70, 1, "warning");
    expect_colour(rowcolour(viewer, row(3), 1), 0.76 / d, 0.87 / d, 1 / d, 1, "bug report, odd");
}

DataViewTable *table_of(t_object *dv) {
    DataViewComponent *view = rux::jdataview_firstview(rux::dataview_of(dv));
    return view ? view->getTable() : nullptr;
}

// Replaces the selection with the given positions; an empty list leaves nothing selected. It
// returns void because ASSERT_NE needs that, and a failed assertion leaves this helper only, not
// the calling test.
void select_rows(t_object *dv, std::initializer_list<int> positions) {
    DataViewTable *table = table_of(dv);
    ASSERT_NE(table, nullptr);
    table->deselectAllRows();
    // The last argument keeps the rows already chosen, so {0, 1} ends with both selected.
    for (int p : positions) table->selectRow(p, false, false);
}

// Sends a command as a typed message and returns its result atom, which the tests read as 1 for
// handled.
long run(t_object *console, const char *command) {
    t_atom rv;
    // Preset so that a command that sets no result reads as 0, not as whatever was on the stack.
    atom_setlong(&rv, 0);
    object_method_typed(console, gensym(command), 0, nullptr, &rv);
    return atom_getlong(&rv);
}

// The state is the returned pointer itself read as an integer, so it is cast and not dereferenced.
long enabled(t_object *console, const char *command) {
    long first = 0;
    return reinterpret_cast<intptr_t>(object_method(console, gensym("updatecommand"), gensym(command), &first, nullptr));
}

TEST_F(Console, CopyPutsTheSelectedRowsOnTheClipboardAsNameAndText) {
    TestClipboard clipboard;
    consoletest::t_poster *poster = consoletest::poster_new("speaker");
    object_post(&poster->ob, "hello");
    post("plain");
    object_post(&poster->ob, "not chosen");
    rux::jruxwindow_drain();
    t_object *console = rux::jruxwindow_get();
    EXPECT_EQ(enabled(console, "copy"), 0) << "nothing selected";
    select_rows(dataview(), {0, 1});
    EXPECT_EQ(enabled(console, "copy"), 1);
    EXPECT_EQ(run(console, "copy"), 1) << "handled";
    // Each copied row ends in CR LF. The name and its ": " appear only for the row with a poster;
    // a bare post() gives its text alone.
    EXPECT_EQ(clipboard.text(), "speaker: hello\r\nplain\r\n");
    object_free(poster);
}

// A plug-in makes the process's one console by name, without a display: it holds the lines posted
// before it, copies its rows and takes a font; freed, it leaves the posts to the pending list.
TEST(ConsoleByName, TheOneConsoleIsMadeByNameAndCopiesAndTakesAFont) {
    // This test does without the fixture, which would already have made a console. Releasing any
    // earlier one and emptying the pending list also makes the row count of 2 below exact.
    rux::jruxwindow_release();
    rux::console_pending_clear();
    TestClipboard clipboard;
    post("posted before");
    auto *console = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jruxwindow")));
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console, rux::jruxwindow_get());
    // The second request returns the same pointer, so the single object_free below is enough to
    // end the console.
    EXPECT_EQ(object_new(gensym("nobox"), gensym("jruxwindow")), console) << "one console";
    post("posted after");
    rux::jruxwindow_drain();
    rux::t_ruxviewer *viewer = rux::ruxviewer_get();
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(rux::ruxviewer_rowcount(viewer), 2);
    EXPECT_EQ(run(console, "selectall"), 1);
    EXPECT_EQ(run(console, "copy"), 1);
    EXPECT_EQ(clipboard.text(), "posted before\r\nposted after\r\n");
    // Read before the change so that both values can be put back while the console still exists.
    t_symbol *name = rux::jruxwindow_fontname();
    const double size = rux::jruxwindow_fontsize();
    object_attr_setsym(console, gensym("fontname"), gensym("Courier New"));
    object_attr_setfloat(console, gensym("fontsize"), 18);
    // The attributes are set first and this message follows; the data view's font is checked only
    // after it.
    object_method(console, gensym("fontinfochanged"));
    EXPECT_STREQ(jdataview_getfontname(viewer->dataview)->name, "Courier New");
    EXPECT_EQ(jdataview_getfontsize(viewer->dataview), 18);
    object_attr_setsym(console, gensym("fontname"), name);
    object_attr_setfloat(console, gensym("fontsize"), size);
    object_method(console, gensym("fontinfochanged"));
    object_free(console);
    EXPECT_EQ(rux::jruxwindow_get(), nullptr);
    rux::console_pending_clear();
    post("after the console went");
    // With the console freed, the line waits in the pending list; the list was cleared just before
    // the post, so exactly one entry is expected.
    EXPECT_EQ(rux::console_pending().size(), 1u);
    rux::console_pending_clear();
}

// A copy reads cells with a 512-byte buffer: a longer message is cut in the row itself, on a
// whole character, and the list shows the cut text from then on.
TEST_F(Console, CopyingALongRowLeavesItsFirst511BytesInTheList) {
    TestClipboard clipboard;
    // 512 bytes hold 511 characters and the terminating zero, so 600 become 511.
    post("%s", std::string(600, 'm').c_str());
    // The two-byte character would take bytes 511 and 512 and leave no room for the terminating
    // zero, so the cut falls before it, at 510.
    post("%s", (std::string(510, 'e') + "\xc3\xa9" + "rest").c_str());
    rux::jruxwindow_drain();
    select_rows(dataview(), {0, 1});
    run(rux::jruxwindow_get(), "copy");
    EXPECT_EQ(text(0), std::string(511, 'm'));
    EXPECT_EQ(text(1), std::string(510, 'e')) << "the two-byte character does not fit whole";
    EXPECT_EQ(clipboard.text(), std::string(511, 'm') + "\r\n" + std::string(510, 'e') + "\r\n");
    // This read offers the fixture's default buffer of 2050 bytes, so the shortness comes from the
    // row and not from the buffer.
    EXPECT_EQ(cell("message", 0), std::string(511, 'm'));
}

// Bad bytes show as U+FFFD in the list; the row keeps the bytes that were posted.
TEST_F(Console, InvalidUtf8ShowsAsReplacementCharactersAndIsKept) {
    // The literal is split because a hex escape takes all the hex digits that follow: unsplit, the
    // b would become part of the number.
    post("a\xff" "b");
    rux::jruxwindow_drain();
    // text() reads the row's stored bytes directly, while cell() goes through the viewer's
    // getcelltext, where the replacement appears.
    EXPECT_EQ(text(0), "a\xff" "b");
    EXPECT_EQ(cell("message", 0), "a\xef\xbf\xbd" "b");
}

TEST_F(Console, ClearAllEmptiesTheListAndTheNextRowIsNumberedZero) {
    for (int i = 0; i < 5; ++i) post("%d", i);
    rux::jruxwindow_drain();
    EXPECT_EQ(row(4)->order, 4);
    // One selected row shows that the command ignores the selection: all five rows go.
    select_rows(dataview(), {1});
    EXPECT_EQ(run(rux::jruxwindow_get(), "ruxclearall"), 1);
    EXPECT_EQ(rowcount(), 0);
    EXPECT_EQ(jdataview_getnumrows(dataview()), 0) << "no freed row stays in the data view";
    post("again");
    rux::jruxwindow_drain();
    ASSERT_EQ(rowcount(), 1);
    EXPECT_EQ(row(0)->order, 0);
    // The open row went with the others: a later append makes a row of its own.
    object_poststring(nullptr, 0, 6, "extended");
    rux::jruxwindow_drain();
    // Flags 6 extend the open row, here "again", posted after the clear, so the two texts share
    // one row.
    EXPECT_EQ(text(0), "again extended");
}

// "clr" takes the selected rows out of the data view before it frees them; "cut" copies first.
TEST_F(Console, ClearAndCutRemoveTheSelectedRows) {
    TestClipboard clipboard;
    for (int i = 0; i < 6; ++i) post("%d", i);
    rux::jruxwindow_drain();
    t_object *console = rux::jruxwindow_get();
    // Removing positions 1 and 3 from 0 to 5 leaves the texts 0, 2, 4, 5, so position 1 then shows
    // "2".
    select_rows(dataview(), {1, 3});
    EXPECT_EQ(run(console, "clr"), 1);
    ASSERT_EQ(rowcount(), 4);
    ASSERT_EQ(jdataview_getnumrows(dataview()), 4);
    // The viewer's rows and the data view's row ids are separate lists; they must name the same
    // pointers in the same order, or the view would hold on to a freed row.
    for (long i = 0; i < 4; ++i)
        EXPECT_EQ(rux::jdataview_rowid(rux::dataview_of(dataview()), i), static_cast<void *>(row(i)));
    EXPECT_EQ(cell("message", 1), "2");
    select_rows(dataview(), {0});
    EXPECT_EQ(run(console, "cut"), 1);
    EXPECT_EQ(clipboard.text(), "0\r\n");
    EXPECT_EQ(rowcount(), 3);
    EXPECT_EQ(text(0), "2");
    // The last row was the open one: a cleared open row is not extended afterwards.
    select_rows(dataview(), {2});
    // After the cut the rows are 2, 4, 5, so position 2 is the newest. The append that follows
    // must neither touch the freed row nor extend "4"; it starts a row.
    run(console, "clr");
    object_poststring(nullptr, 0, 6, "alone");
    rux::jruxwindow_drain();
    EXPECT_EQ(text(-1), "alone");
}

TEST_F(Console, RevealIsEnabledForOneRowWithAnObject) {
    consoletest::t_poster *poster = consoletest::poster_new("p");
    object_post(&poster->ob, "mine");
    post("nobody's");
    object_post(&poster->ob, "mine too");
    rux::jruxwindow_drain();
    t_object *console = rux::jruxwindow_get();
    struct Case {
        std::initializer_list<int> rows;
        long enabled;
    };
    // Rows 0 and 2 have the same poster, yet selecting both disables the commands: the number of
    // rows counts, not the number of objects. Row 1 came from post() and has no object.
    const Case cases[] = {{{0}, 1}, {{1}, 0}, {{0, 2}, 0}, {{}, 0}};
    for (const Case &c : cases) {
        select_rows(dataview(), c.rows);
        EXPECT_EQ(enabled(console, "reveal"), c.enabled) << c.rows.size();
        EXPECT_EQ(enabled(console, "dialog"), c.enabled) << c.rows.size();
    }
    // The last case left nothing selected, so these two commands are shown not to depend on a
    // selection.
    EXPECT_EQ(enabled(console, "selectall"), 1);
    EXPECT_EQ(enabled(console, "ruxclearall"), 1);
    object_free(poster);
}

TEST_F(Console, CellCluesNameThePosterOnlyWhileItLives) {
    consoletest::t_poster *poster = consoletest::poster_new("speaker");
    object_post(&poster->ob, "said");
    rux::jruxwindow_drain();
    // Returns all four answers of cellclue for row 0. The "?" and -1 presets keep an unanswered
    // call apart from an empty text or a zero flag.
    auto clue = [&](const char *column) {
        char *title = nullptr, *body = nullptr;
        char lookup = -1, highlight = -1;
        object_method(&viewer->box.header, gensym("cellclue"), gensym(column), row(0), &title, &body, &lookup,
                      &highlight);
        return std::make_tuple(std::string(title ? title : "?"), std::string(body ? body : "?"), lookup, highlight);
    };
    EXPECT_EQ(clue("object"), std::make_tuple(std::string("Name of Object Posting Message"), std::string("speaker"),
                                              char(0), char(0)));
    EXPECT_EQ(clue("message"), std::make_tuple(std::string("Message"), std::string("said"), char(0), char(0)));
    // Here the pair is a clue's file and entry names rather than the text to show, and lookup is 1
    // to say so; the other two columns give their text directly with lookup 0.
    EXPECT_EQ(clue("order"), std::make_tuple(std::string("ruxwindow"), std::string("ordercell"), char(1), char(0)));
    // The row outlives its poster: the clue depends on the object, while the cell shows the name
    // kept in the row.
    object_free(poster);
    EXPECT_EQ(std::get<1>(clue("object")), "") << "the poster is gone";
    EXPECT_EQ(cell("object", 0), "speaker") << "the name stays shown";
}

TEST_F(Console, TheOrderColumnAnswersAValueAndTheHeaderCluesNameTheColumn) {
    post("first");
    post("second");
    rux::jruxwindow_drain();
    long count = 0;
    t_atom value;
    object_method(&viewer->box.header, gensym("getcellvalue"), gensym("order"), row(1), &count, &value);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(atom_getlong(&value), 1);
    // count still holds 1 from the call before, so the 0 expected next proves that the viewer
    // writes it for a column without a value.
    object_method(&viewer->box.header, gensym("getcellvalue"), gensym("message"), row(1), &count, &value);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(cell("order", 1), "");
    // The list paints the number all the same: ink in the cell of the text-less column.
    DataViewComponent *view = rux::jdataview_firstview(rux::dataview_of(dataview()));
    ASSERT_NE(view, nullptr);
    // Paints one cell on a transparent 35 by 18 image and counts the pixels that are no longer
    // fully transparent. A painted cell background would count as ink too.
    auto inked = [view](const char *column, int position) {
        juce::Image image(juce::Image::ARGB, 35, 18, true);
        {
            // The inner block ends the Graphics before the pixels are read, so its drawing is
            // complete by then.
            juce::Graphics g(image);
            view->paintCell(g, position, static_cast<int>(jdataview_columnid(view->getDataView(), gensym(column))), 35, 18,
                            false);
        }
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x) n += image.getPixelAt(x, y).getAlpha() > 0;
        return n;
    };
    EXPECT_GT(inked("order", 1), 0) << "the row's number is drawn";
    EXPECT_GT(inked("message", 1), 0);
    const long id = jdataview_columnid(rux::dataview_of(dataview()), gensym("message"));
    char *first = nullptr, *second = nullptr;
    char element = 0;
    // The column is passed by its numeric id, not its name; the answer is a name pair, as for the
    // order cell's clue.
    object_method(&viewer->box.header, gensym("columnclue"), reinterpret_cast<void *>(id), nullptr, &first, &second,
                  &element);
    EXPECT_STREQ(first, "ruxwindow");
    EXPECT_STREQ(second, "message");
    EXPECT_EQ(element, 1);
}

TEST_F(Console, TheListHasItsThreeColumns) {
    struct Column {
        const char *name, *label;
        int width, min, max;
    };
    const Column columns[] = {{"order", "#", 35, 20, 100}, {"object", "Object", 50, 35, 500},
                              {"message", "Message", 250, 35, 2000}};
    ASSERT_EQ(jdataview_getnumcolumns(dataview()), 3);
    for (const Column &c : columns) {
        auto *col = rux::column_of(jdataview_getnamedcolumn(dataview(), gensym(c.name)));
        ASSERT_NE(col, nullptr) << c.name;
        EXPECT_STREQ(col->label->name, c.label);
        EXPECT_EQ(col->minwidth, c.min) << c.name;
        EXPECT_EQ(col->maxwidth, c.max) << c.name;
        // Symbols are unique for each name, so comparing pointers is enough; this is the message
        // the clue test sends by hand.
        EXPECT_EQ(col->cellcluemsg, gensym("cellclue")) << c.name;
    }
    EXPECT_EQ(rux::column_of(jdataview_getnamedcolumn(dataview(), gensym("order")))->numeric, 1);
}

// A short name shows whole: the object column widens to the widest name posted, up to 160
// pixels; once the user gave the column a width of their own, names no longer change it.
TEST_F(Console, TheObjectColumnWidensToShowTheNamesWhole) {
    auto *col = rux::column_of(jdataview_getnamedcolumn(dataview(), gensym("object")));
    ASSERT_NE(col, nullptr);
    // The starting width is a floor: a name that needs less leaves the column as it is.
    const long before = col->width;
    DataViewComponent *view = rux::jdataview_firstview(rux::dataview_of(dataview()));
    ASSERT_NE(view, nullptr);
    const juce::Font font = view->getFont();
    consoletest::t_poster *swapped = consoletest::poster_new("swapped");
    object_post(&swapped->ob, "34");
    rux::jruxwindow_drain();
    // The text width is rounded up and 8 pixels are added: a name 41.3 pixels wide needs 42 + 8 =
    // 50. The measure uses the view's own font, so it follows the font in use.
    const long fitted = static_cast<long>(std::ceil(font.getStringWidthFloat("swapped"))) + 8;
    EXPECT_EQ(col->width, std::max(before, fitted));
    EXPECT_GT(col->width, font.getStringWidth("swapped")) << "the name shows whole";
    consoletest::t_poster *longname = consoletest::poster_new("a_rather_long_name_of_a_posting_object_that_would_fill_the_window");
    object_post(&longname->ob, "x");
    rux::jruxwindow_drain();
    EXPECT_EQ(col->width, 160) << "long names are cut at 160 pixels";
    // The user narrows the column: it stays so.
    jcolumn_setwidth(&col->ob, 60);
    consoletest::t_poster *other = consoletest::poster_new("another_wide_name");
    object_post(&other->ob, "y");
    rux::jruxwindow_drain();
    // Neither the earlier 160 nor the new name's width replaces the 60 that was set.
    EXPECT_EQ(col->width, 60);
    for (consoletest::t_poster *p : {swapped, longname, other}) freeobject(&p->ob);
}

}  // namespace
