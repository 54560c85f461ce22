// The console's window: its patcher, saving, hiding, the preferences and the column widths, and
// revealing the object of a row.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "graphics/dataview/dataview_component.h"
#include "platform/plat_file.h"
#include "system/scheduling/sched.h"
#include "tools/console_fixture.h"
#include "view/canvas/patcherview/patcherview.h"

namespace {

using consoletest::Console;

// Drives the console window through the rux:: functions, the preferences calls and messages sent
// by name, then checks the effect by a different route from the one that caused it. Tests that
// read rows or saved text post first, call jruxwindow_drain and only then look at the list. The
// window, its remembered rectangle and its font outlive a single test, so tests that change the
// rectangle or the font read the old value first and write it back at the end. Posting supplies a
// patcher with one box for the tests that go from a row back to the object that posted it.
std::string read_file(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A folder of the test's own, removed after it.
struct Folder {
    // The default values of path and leaf are set before this body runs, so path_frompathname
    // fills them last. Its result is not looked at here: path simply starts at 0, and the test
    // that uses the folder asserts that it is no longer 0.
    Folder() : name(plat::private_temp_folder("rux-console")) { path_frompathname(name.c_str(), &path, leaf); }
    ~Folder() { plat::folder_remove_all(name); }
    std::string name;
    short path = 0;
    char leaf[MAX_FILENAME_CHARS] = "";
};

TEST_F(Console, TheWindowIsALockedPatcherTitledRuxRuntime) {
    t_object *patcher = rux::jruxwindow_patcher();
    ASSERT_NE(patcher, nullptr);
    EXPECT_STREQ(object_attr_getsym(patcher, gensym("title"))->name, "Rux Runtime");
    EXPECT_EQ(object_attr_getlong(patcher, gensym("locked")), 1);
    double remembered[4];
    rux::jruxwindow_getrect(remembered);
    // Starting from zeros makes an attribute that writes nothing show up as a mismatch in the loop
    // below. The comparison is exact, since the window has to open at just the remembered numbers.
    double defrect[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(patcher, gensym("defrect"), 4, defrect);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(defrect[i], remembered[i]) << i;
    EXPECT_STREQ(object_attr_getsym(rux::jruxwindow_viewer(), gensym("varname"))->name, "theruxviewer");
}

// The remembered place before any window was hidden or any preference was set, and the
// preference that reads it.
TEST(ConsoleDefaultsIsolated, TheWindowStandsAt730By100WithSize475By480) {
    // This is a plain TEST without the Console fixture, so no fixture set-up runs before the
    // defaults are read.
    double rect[4];
    rux::jruxwindow_getrect(rect);
    EXPECT_EQ(rect[0], 730);
    EXPECT_EQ(rect[1], 100);
    EXPECT_EQ(rect[2], 475);
    EXPECT_EQ(rect[3], 480);
    // With a null array the call allocates the atoms itself, and the test then owns them and gives
    // them back with sysmem_freeptr.
    t_atom *av = nullptr;
    long ac = 0;
    ASSERT_EQ(preferences_getatoms("ruxwindow_rect", &ac, &av), RUX_ERR_NONE);
    ASSERT_EQ(ac, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(atom_getfloat(av + i), rect[i]);
    sysmem_freeptr(av);
    EXPECT_STREQ(rux::jruxwindow_fontname()->name, "Arial");
    EXPECT_EQ(rux::jruxwindow_fontsize(), 12);
}

// Two kinds of row are saved: one posted by a named object, which is headed with "saver: ", and
// one from post, which has no object and so no heading. The drain has to come before the save,
// because the expected text is that of the rows.
TEST_F(Console, SavingWritesTheRowsAsCrLfTextBesideTheFileAndRenamesIt) {
    consoletest::t_poster *poster = consoletest::poster_new("saver");
    object_post(&poster->ob, "first");
    post("second");
    rux::jruxwindow_drain();
    t_object *console = rux::jruxwindow_get();
    Folder folder;
    ASSERT_NE(folder.path, 0);
    const std::string file = folder.name + "/console.txt";
    { std::ofstream(file) << "old"; }
    // The inode number tells replacing from overwriting. Writing into the old file would keep its
    // number, while a new file made beside it must get another one, as the old file still holds
    // its own at that moment.
    struct stat before {};
    ::stat(file.c_str(), &before);
    // The message takes a file name and a folder id, both passed as pointers, so the short is
    // widened by a cast. The pointer that comes back is really a number, with 0 for success.
    const long answer = reinterpret_cast<intptr_t>(
        object_method(console, gensym("saveto"), const_cast<char *>("console.txt"), reinterpret_cast<void *>(folder.path)));
    EXPECT_EQ(answer, 0);
    // Every row ends in CR LF, the last one included.
    EXPECT_EQ(read_file(file), "saver: first\r\nsecond\r\n");
    struct stat after {};
    ::stat(file.c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file took the old one's place";
    // The window's own save reaches the console through its view.
    t_object *view = object_attr_getobj(rux::jruxwindow_patcher(), gensym("firstview"));
    ASSERT_NE(view, nullptr);
    // The view gets the same name and folder arguments with a null one after them. Another file
    // name is used, so the text read back cannot be left over from the first save.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(view, gensym("saveto"), const_cast<char *>("again.txt"),
                                                      reinterpret_cast<void *>(folder.path), nullptr)),
              0);
    EXPECT_EQ(read_file(folder.name + "/again.txt"), "saver: first\r\nsecond\r\n");
    // A folder that is not there: nothing written, and the answer says so.
    plat::folder_remove_all(folder.name);
    rux::console_pending_clear();
    // folder.path still holds the id of the folder that was just removed, so the request is well
    // formed and only its destination is gone. Any answer other than 0 counts as a failure.
    EXPECT_NE(reinterpret_cast<intptr_t>(object_method(console, gensym("saveto"), const_cast<char *>("console.txt"),
                                                      reinterpret_cast<void *>(folder.path))),
              0);
    object_free(poster);
}

TEST_F(Console, TheSaveDialogIsAskedForText) {
    // All three messages answer through the pointers passed to them, not through a return value.
    // The type list is allocated by the console and freed by the caller, while the extension is
    // written into a buffer of the caller's.
    t_object *console = rux::jruxwindow_get();
    long count = 0;
    t_fourcc *types = nullptr;
    object_method(console, gensym("gettypelist"), &count, &types);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], FOURCC('T', 'E', 'X', 'T'));
    sysmem_freeptr(types);
    char ext[16] = "";
    object_method(console, gensym("getdefext"), ext);
    EXPECT_STREQ(ext, ".txt");
    t_fourcc type = 0;
    object_method(console, gensym("getdeftype"), &type);
    EXPECT_EQ(type, FOURCC('T', 'E', 'X', 'T'));
}

// Hidden by hand the console stays closed at the next start; hidden at quit it opens again.
TEST_F(Console, HidingTheWindowWhileNotQuittingTurnsTheStartupOptionOff) {
    t_object *view = object_attr_getobj(rux::jruxwindow_patcher(), gensym("firstview"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(object_attr_getobj(view, gensym("owner")), rux::jruxwindow_get());
    // The symbol "rux" is bound to the control object, whose "quitting" attribute is how the
    // console tells a hide by hand from one that is part of quitting.
    t_object *control = static_cast<t_object *>(gensym("rux")->thing);
    ASSERT_NE(control, nullptr);
    double saved[4];
    rux::jruxwindow_getrect(saved);
    // The view's rectangle is read before the window is hidden, because it is what the hide is
    // expected to store as the remembered place.
    double shown[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(view, gensym("rect"), 4, shown);
    // The option is set to 1 before each hide, so a 0 can only come from that hide. With quitting
    // at 1 it must stay 1, and with quitting at 0 it must drop to 0. Ending on 0 also leaves the
    // shared control object in its ordinary state.
    for (long quitting : {1, 0}) {
        preferences_setchar("ruxatstartup", 1);
        object_attr_setlong(control, gensym("quitting"), quitting);
        object_method(rux::jruxwindow_get(), gensym("patcherview_invis"), view);
        EXPECT_EQ(preferences_getchar("ruxatstartup"), quitting ? 1 : 0) << quitting;
    }
    object_attr_setlong(control, gensym("quitting"), 0);
    // The window's place is remembered.
    double remembered[4];
    rux::jruxwindow_getrect(remembered);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(remembered[i], shown[i]) << i;
    // The rectangle from before the hides goes back through the preference, so later tests find
    // the window's place as it was.
    t_atom back[4];
    for (int i = 0; i < 4; ++i) atom_setfloat(back + i, saved[i]);
    preferences_setatoms("ruxwindow_rect", 4, back);
    // Showing it sets the option again.
    jruxwindow_show();
    EXPECT_EQ(preferences_getchar("ruxatstartup"), 1);
}

TEST_F(Console, ColumnWidthsSurviveARestart) {
    // The header knows a column by its id, not by its name, so the column is first looked up by
    // name and then turned into an id.
    t_object *col = jdataview_getnamedcolumn(dataview(), gensym("object"));
    ASSERT_NE(col, nullptr);
    DataViewComponent *view = rux::jdataview_firstview(rux::dataview_of(dataview()));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->getTable(), nullptr);
    view->getTable()->getHeader().setColumnWidth(jcolumn_getid(col), 123);
    // Quitting closes the window, which only hides, and then runs the quit task.
    t_object *control = static_cast<t_object *>(gensym("rux")->thing);
    // The flag is raised only around the hide, so that this counts as quitting and leaves the
    // startup option alone.
    object_attr_setlong(control, gensym("quitting"), 1);
    object_method(rux::jruxwindow_get(), gensym("patcherview_invis"),
                  object_attr_getobj(rux::jruxwindow_patcher(), gensym("firstview")));
    object_attr_setlong(control, gensym("quitting"), 0);
    rux::jruxwindow_quit();  // writes "ruxwindow.ruxpref" and frees the console
    EXPECT_EQ(rux::jruxwindow_get(), nullptr);
    jruxwindow_show();
    // The fixture's viewer pointer belongs to the console that was just freed, so it is fetched
    // again before the list is used.
    viewer = rux::ruxviewer_get();
    ASSERT_NE(viewer, nullptr);
    // Two things are checked from here on: that the width was read back from the file, and further
    // down that it was applied to the header of the new list.
    t_dictionary *widths = rux::jruxwindow_getcolumnwidths();
    ASSERT_NE(widths, nullptr) << "read back when the console was made";
    t_atom_long width = 0;
    dictionary_getlong(widths, gensym("object"), &width);
    EXPECT_EQ(width, 123);
    DataViewComponent *again = rux::jdataview_firstview(rux::dataview_of(dataview()));
    ASSERT_NE(again, nullptr);
    // The earlier column pointer came from the old list, so the column is looked up afresh.
    col = jdataview_getnamedcolumn(dataview(), gensym("object"));
    EXPECT_EQ(again->getTable()->getHeader().getColumnWidth(jcolumn_getid(col)), 123);
    // The preference file is deleted, or a console made later would start with the width of 123.
    short folder = 0;
    ASSERT_EQ(preferences_path("", 1, &folder), 0);
    path_deletefile("ruxwindow.ruxpref", folder);
}

TEST_F(Console, ThePreferencesKeepTheirValuesAndIgnoreShortRectangles) {
    double saved[4];
    rux::jruxwindow_getrect(saved);
    // Three numbers are too few for a rectangle and are refused with an error. The four atoms
    // after them have the right count but a symbol in third place, and they must change nothing at
    // all: the leading 10 and 20 are not taken over either.
    t_atom three[3], four[4];
    for (int i = 0; i < 3; ++i) atom_setfloat(three + i, 1);
    EXPECT_NE(preferences_setatoms("ruxwindow_rect", 3, three), RUX_ERR_NONE);
    atom_setlong(four, 10);
    atom_setlong(four + 1, 20);
    atom_setsym(four + 2, gensym("wide"));
    atom_setlong(four + 3, 40);
    preferences_setatoms("ruxwindow_rect", 4, four);
    double rect[4];
    rux::jruxwindow_getrect(rect);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rect[i], saved[i]) << "a word is no number";
    // This gives 10, 20, 30 and 40, so the width, the third number, reads back as 30.
    for (int i = 0; i < 4; ++i) atom_setfloat(four + i, 10 * (i + 1));
    EXPECT_EQ(preferences_setatoms("ruxwindow_rect", 4, four), RUX_ERR_NONE);
    rux::jruxwindow_getrect(rect);
    EXPECT_EQ(rect[2], 30);
    for (int i = 0; i < 4; ++i) atom_setfloat(four + i, saved[i]);
    preferences_setatoms("ruxwindow_rect", 4, four);

    const double size = rux::jruxwindow_fontsize();
    preferences_setlong("ruxwindow_fontsize", 0);
    EXPECT_EQ(rux::jruxwindow_fontsize(), size) << "a size of 0 is no size";
    // The size is a double but the preference is a long, so the expected value is the size cut to
    // a whole number.
    EXPECT_EQ(preferences_getlong("ruxwindow_fontsize"), static_cast<t_atom_long>(size));
    t_symbol *name = rux::jruxwindow_fontname();
    preferences_setsym("ruxwindow_fontname", gensym("Courier New"));
    EXPECT_STREQ(rux::jruxwindow_fontname()->name, "Courier New");
    preferences_setsym("ruxwindow_fontname", name);
}

// The font panel sets any size as a float: the size preference, a long, reads a size beyond a
// long's range as the largest long.
TEST_F(Console, AFontSizeBeyondALongReadsAsTheLargestLong) {
    // The size is read first and put back at the end, because the cases below leave the shared
    // console with enormous fonts.
    t_object *console = rux::jruxwindow_get();
    const double size = rux::jruxwindow_fontsize();
    struct Case {
        double set;
        t_atom_long read;
    };
    // Sizes that a 32-bit float holds exactly (the attribute passes through one).
    const Case cases[] = {{1e30, std::numeric_limits<t_atom_long>::max()},
                          {3e9, std::numeric_limits<t_atom_long>::max()},
                          {2147483648.0, std::numeric_limits<t_atom_long>::max()},
                          {1073741824.0, 1073741824},
                          {13.5, 13}};
    // Only the preference is limited; jruxwindow_fontsize goes on giving the size that was set.
    // 1073741824 is read unchanged, 2147483648 already reads as the largest long, and 13.5 loses
    // its fraction and reads as 13.
    for (const Case &c : cases) {
        object_attr_setfloat(console, gensym("fontsize"), c.set);
        object_method(console, gensym("fontinfochanged"));
        // The comparison is made in float precision, since the attribute holds no more than that.
        EXPECT_FLOAT_EQ(rux::jruxwindow_fontsize(), c.set);
        EXPECT_EQ(preferences_getlong("ruxwindow_fontsize"), c.read) << c.set;
    }
    object_attr_setfloat(console, gensym("fontsize"), size);
    object_method(console, gensym("fontinfochanged"));
    EXPECT_FLOAT_EQ(rux::jruxwindow_fontsize(), size);
}

// The font panel changes the console's font attributes and tells it; the list follows.
TEST_F(Console, AChangedFontReachesTheList) {
    t_object *console = rux::jruxwindow_get();
    t_symbol *name = rux::jruxwindow_fontname();
    const double size = rux::jruxwindow_fontsize();
    object_attr_setsym(console, gensym("fontname"), gensym("Courier New"));
    object_attr_setfloat(console, gensym("fontsize"), 20);
    // The message comes after both attributes are set, so the list takes up the new name and the
    // new size together.
    object_method(console, gensym("fontinfochanged"));
    EXPECT_STREQ(jdataview_getfontname(dataview())->name, "Courier New");
    EXPECT_EQ(jdataview_getfontsize(dataview()), 20);
    // The rows have to grow with the font: at size 20 a row must be higher than 20, or the text
    // would not fit.
    EXPECT_GT(rux::dataview_of(dataview())->rowheight, 20);
    object_attr_setsym(console, gensym("fontname"), name);
    object_attr_setfloat(console, gensym("fontsize"), size);
    object_method(console, gensym("fontinfochanged"));
    EXPECT_EQ(jdataview_getfontsize(dataview()), size);
}

TEST(ConsoleExports, PostHasNoPosition) {
    // Starting at 7 shows that the call really writes both zeros.
    short row = 7, column = 7;
    post_getpos(&row, &column);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 0);
}

// A patcher with one object box that posts.
struct Posting {
    // The rectangle atoms come out as 50, 50, 300, 300. If the box cannot be made, object stays
    // null, so a test has to check object before it posts from it.
    Posting() {
        t_atom rect[4];
        for (int i = 0; i < 4; ++i) atom_setlong(rect + i, i < 2 ? 50 : 300);
        patcher = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 4, rect));
        box = newobject_sprintf(patcher, "@ruxclass newobj @patching_rect 10 10 60 20 @text print @id obj-1");
        object = box ? reinterpret_cast<t_jbox *>(box)->object : nullptr;
    }
    // Only the patcher is freed. The box was made inside it and goes with it, and so does the
    // object, which is what the test of a freed object relies on.
    ~Posting() {
        if (patcher) object_free(patcher);
    }
    t_object *patcher = nullptr;
    t_object *box = nullptr;
    t_object *object = nullptr;
};

// True when a message recorded for the view begins with "tinge". Calling rfind with position 0
// matches at the start of the line only, and a view without a record counts as not having heard
// it.
bool heard_tinge(t_object *view) {
    const std::vector<std::string> *heard = rux::patcherview_heard(view);
    if (!heard) return false;
    for (const std::string &line : *heard)
        if (line.rfind("tinge", 0) == 0) return true;
    return false;
}

TEST_F(Console, DoubleClickingARowRevealsAndHighlightsItsObject) {
    Posting p;
    ASSERT_NE(p.object, nullptr);
    object_post(p.object, "here");
    rux::jruxwindow_drain();
    // row(-1) is the last row, here the one just posted. The row must carry the object itself, as
    // that is what the double click goes by.
    ASSERT_EQ(row(-1)->object, p.object);
    object_method(&viewer->box.header, gensym("doubleclick"), gensym("message"), row(-1));
    t_object *view = object_attr_getobj(p.patcher, gensym("firstview"));
    ASSERT_NE(view, nullptr) << "the patcher was shown";
    EXPECT_TRUE(heard_tinge(view));
    // "selectedboxes" of the console is the box of the selected row's object.
    DataViewComponent *list = rux::jdataview_firstview(rux::dataview_of(dataview()));
    // The table selects by position counted from 0, so the last row is rowcount() - 1.
    list->getTable()->selectRow(static_cast<int>(rowcount() - 1));
    EXPECT_EQ(object_attr_getobj(rux::jruxwindow_get(), gensym("selectedboxes")), p.box);
}

TEST_F(Console, AFreedObjectIsNotRevealed) {
    // The patcher is made with new so that it can be deleted in mid-test, after its line has
    // become a row and before that row is used.
    auto *p = new Posting;
    object_post(p->object, "gone soon");
    rux::jruxwindow_drain();
    delete p;
    // Nothing to reveal; nothing read from the freed object.
    object_method(&viewer->box.header, gensym("doubleclick"), gensym("message"), row(-1));
    DataViewComponent *list = rux::jdataview_firstview(rux::dataview_of(dataview()));
    // The row outlives its object and can still be selected, so both "reveal" and "selectedboxes"
    // have to cope with a selected row that has no live object behind it.
    list->getTable()->selectRow(static_cast<int>(rowcount() - 1));
    t_atom rv;
    object_method_typed(rux::jruxwindow_get(), gensym("reveal"), 0, nullptr, &rv);
    EXPECT_EQ(atom_getlong(&rv), 1);
    long ac = 0;
    t_atom *av = nullptr;
    // With no box to name, the attribute reports an error instead of handing out an empty value as
    // a success.
    EXPECT_NE(object_attr_getvalueof(rux::jruxwindow_get(), gensym("selectedboxes"), &ac, &av), RUX_ERR_NONE);
    sysmem_freeptr(av);
}

}  // namespace
