// Clues: the store read from the clue file, the entry points that look clues up and show them,
// and the clue window.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "rux.h"
#include "common/toolkit_environment.h"
#include "platform/plat_file.h"
#include "tools/clue/jclue.h"

namespace {

// A clue file in a folder of the test's own; the table holds only what the test reads.
struct ClueFile {
    // Empties the table as well as writing the file, so a test starts without the shipped clues.
    // Nothing is loaded until the test calls read or defers the file.
    explicit ClueFile(const std::string &json) : folder(plat::private_temp_folder("rux-clues")) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before anyone can read the file.
        std::ofstream(folder + "/ruxclues.json") << json;
        char leaf[MAX_FILENAME_CHARS];
        path_frompathname(folder.c_str(), &path, leaf);
        rux::jclue_cleartable();
    }
    // Clears out the test's clues and then loads the shipped file again, because the table is
    // shared by the whole process and later tests may look for those clues.
    ~ClueFile() {
        plat::folder_remove_all(folder);
        rux::jclue_cleartable();
        short interfaces = 0;
        char leaf[MAX_FILENAME_CHARS];
        if (path_frompathname(RUX_INTERFACES_DIR, &interfaces, leaf) == 0) rux::jclue_readfile(interfaces, "ruxclues.json");
    }
    // Gives 0 when the file was read; a file that is broken or absent gives another value.
    long read() { return rux::jclue_readfile(path, "ruxclues.json"); }
    std::string folder;
    short path = 0;
};

// Both strings start as "unset", so a look-up that finds nothing stays distinct from one that
// finds a clue with an empty title. The result is copied into strings and does not depend on the
// table afterwards.
std::pair<std::string, std::string> lookup(const char *cls, const char *element) {
    const char *title = "unset";
    const char *text = "unset";
    jclue_lookup(cls, element, &title, &text);
    return {title, text};
}

// Has to match the start values in lookup, since a miss is recognised by their being untouched.
const std::pair<std::string, std::string> kMissing{"unset", "unset"};

TEST(ClueStore, ClassesAndElementsAreFiledByName) {
    ClueFile file(R"({"clues": [
        {"elements": [{"id": "nameless", "head": "N", "text": "filed under the empty class"}]},
        {"class": "twice", "elements": [{"id": "early", "head": "E", "text": "gone"}]},
        {"class": "twice", "elements": [{"id": "late", "head": "L", "text": "kept"}]},
        {"class": "parts", "elements": [
            {"id": "headless", "text": "no title"},
            {"head": "no id", "text": "skipped"},
            {"id": 7, "head": "number", "text": "an id that is no symbol"},
            {"id": "dup", "head": "first", "text": "replaced"},
            {"id": "dup", "head": "second", "text": "the later one"},
            "not a dictionary"]},
        "not a class"]})");
    // The entries that are no dictionary and the element without an id do not make the read fail;
    // they are passed over and the rest is kept.
    ASSERT_EQ(file.read(), 0);
    EXPECT_EQ(lookup("", "nameless"), std::make_pair(std::string("N"), std::string("filed under the empty class")));
    EXPECT_EQ(lookup("twice", "early"), kMissing) << "of two equal classes the later wins";
    EXPECT_EQ(lookup("twice", "late"), std::make_pair(std::string("L"), std::string("kept")));
    // A clue without a head is found with an empty title, not left at "unset".
    EXPECT_EQ(lookup("parts", "headless"), std::make_pair(std::string(""), std::string("no title")));
    // The numeric id 7 is filed under the empty name. The element with no id at all is not, or the
    // title here could have been "no id".
    EXPECT_EQ(lookup("parts", ""), std::make_pair(std::string("number"), std::string("an id that is no symbol")));
    EXPECT_EQ(lookup("parts", "dup"), std::make_pair(std::string("second"), std::string("the later one")));
    EXPECT_EQ(lookup("parts", "missing"), kMissing);
    EXPECT_EQ(lookup("nothing", "dup"), kMissing);
    // This form gives the text alone, and null when there is no such clue.
    EXPECT_STREQ(rux::jclue_lookup(gensym("parts"), gensym("dup")), "the later one");
    EXPECT_EQ(rux::jclue_lookup(gensym("parts"), gensym("missing")), nullptr);
}

TEST(ClueStore, AMissingOrBrokenFileLeavesTheTableAsItWas) {
    // The text stops inside the elements array, so it cannot be parsed. Class "c" was already
    // named by then, and the last check makes sure that nothing of it was filed.
    ClueFile file(R"({"clues": [ {"class": "c", "elements": [)");
    EXPECT_NE(file.read(), 0);
    EXPECT_NE(rux::jclue_readfile(file.path, "absent.json"), 0);
    EXPECT_EQ(lookup("c", "anything"), kMissing);
}

TEST(ClueStore, ShowingAnElementShowsItsClueAndAMissingOneChangesNothing) {
    ClueFile file(R"({"clues": [{"class": "k", "elements": [{"id": "e", "text": "only a text"}]}]})");
    ASSERT_EQ(file.read(), 0);
    // Leaves a title and a highlight of 3 behind, so the empty title and the 0 found below must
    // come from showing the element.
    jclue_show("before", 3, "kept");
    jclue_showelement("e", "k");
    EXPECT_EQ(rux::jclue_lastshown().title, "") << "no head: an empty title";
    EXPECT_EQ(rux::jclue_lastshown().text, "only a text");
    EXPECT_EQ(rux::jclue_lastshown().highlight, 0);
    // The count of clues shown; comparing it before and after proves that the missing element
    // showed nothing, which equal texts alone would not.
    const long shows = rux::jclue_lastshown().shows;
    jclue_showelement("missing", "k");
    EXPECT_EQ(rux::jclue_lastshown().shows, shows);
    // The request is recorded even though it found no clue, so the last element asked for and the
    // last clue shown can differ.
    EXPECT_EQ(rux::jclue_lastelement().element, "missing");
}

TEST(ClueStore, HighlightMinusOneKeepsTheState) {
    jclue_show("t", 1, "x");
    EXPECT_EQ(rux::jclue_highlightstate(), 1);
    // A highlight of -1 means no change: the state goes 1, stays 1 here, and falls to 0 only with
    // the explicit 0 below.
    jclue_show("", -1, "");
    EXPECT_EQ(rux::jclue_highlightstate(), 1);
    jclue_show("t", 0, "x");
    EXPECT_EQ(rux::jclue_highlightstate(), 0);
}

// Every element the runtime looks up so far has a clue in the file that ships.
TEST(ClueStore, TheShippedFileHoldsTheCluesTheRuntimeAsksFor) {
    // Its content is not read here. It serves to empty the table first, so that what is found
    // below comes from the shipped file, and to restore the table at the end.
    ClueFile file("{}");
    short interfaces = 0;
    char leaf[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname(RUX_INTERFACES_DIR, &interfaces, leaf), 0);
    ASSERT_EQ(rux::jclue_readfile(interfaces, "ruxclues.json"), 0);
    const std::pair<const char *, const char *> asked[] = {
        {"jpatcher", "growbox"}, {"jpatcher", "allowmodwarning"}, {"jdataview", "columnheader"},
        {"ruxwindow", "order"},  {"ruxwindow", "object"},          {"ruxwindow", "message"},
        {"ruxwindow", "ordercell"}, {"commands", "ruxwindow"},     {"commands", "quit"},
        {"inspector", "toolheader"}, {"inspector", "attrnameheader"}, {"inspector", "nameheader"},
        {"inspector", "valueheader"}, {"inspector", "toolcell"},  {"commands", "inspector"}};
    for (const auto &a : asked) {
        std::string title, text;
        EXPECT_TRUE(rux::jclue_lookup(a.first, a.second, &title, &text)) << a.first << " " << a.second;
        // The title may be empty, as an element without a head is allowed, but a clue without text
        // would show nothing.
        EXPECT_FALSE(text.empty()) << a.first << " " << a.second;
    }
}

// The start leaves the file for the first look-up, which then answers as a read at start would;
// a file read later still replaces the classes it names, and a cleared table forgets the file.
TEST(ClueStore, AFileLeftForTheFirstLookUpAnswersAsOneReadAtOnce) {
    ClueFile file(R"({"clues": [{"class": "kept", "elements": [{"id": "a", "head": "A", "text": "from the start"}]},
                                 {"class": "replaced", "elements": [{"id": "b", "head": "B", "text": "old"}]}]})");
    // Only notes the file; the look-up below is what reads it, after which it no longer counts as
    // deferred.
    rux::jclue_deferfile(file.path);
    EXPECT_TRUE(rux::jclue_filedeferred());
    EXPECT_EQ(lookup("kept", "a"), std::make_pair(std::string("A"), std::string("from the start")));
    EXPECT_FALSE(rux::jclue_filedeferred()) << "read once";
    EXPECT_EQ(lookup("replaced", "b"), std::make_pair(std::string("B"), std::string("old")));

    // Building a second ClueFile empties the table, so the clues already read from the first file
    // are gone. Whatever is found under "kept" below must come from deferring that file again.
    ClueFile later(R"({"clues": [{"class": "replaced", "elements": [{"id": "c", "head": "C", "text": "new"}]}]})");
    rux::jclue_deferfile(file.path);
    // An explicit read must not lose the file that is still waiting. Both end up in the table,
    // with the later one on top: "kept" comes from the deferred file and "replaced" holds only
    // "c".
    ASSERT_EQ(later.read(), 0);
    EXPECT_FALSE(rux::jclue_filedeferred());
    EXPECT_EQ(lookup("kept", "a"), std::make_pair(std::string("A"), std::string("from the start")));
    EXPECT_EQ(lookup("replaced", "b"), kMissing) << "the later file replaced the class";
    EXPECT_EQ(lookup("replaced", "c"), std::make_pair(std::string("C"), std::string("new")));

    rux::jclue_deferfile(file.path);
    // The file is still on disk, so the miss below shows that clearing drops the pending read too
    // and not just the clues already loaded.
    rux::jclue_cleartable();
    EXPECT_FALSE(rux::jclue_filedeferred());
    EXPECT_EQ(lookup("kept", "a"), kMissing);
}

TEST(ClueWindowIsolated, TheRectanglePreferenceStartsAt200By200WithSize140By300) {
    // With a count of 0 and a null pointer the call supplies the memory for the atoms, and the
    // caller frees it.
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(preferences_getatoms("cluewindow_rect", &ac, &av), RUX_ERR_NONE);
    ASSERT_EQ(ac, 4);
    // In the order left, top, width, height.
    const double expected[4] = {200, 200, 140, 300};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(atom_getfloat(av + i), expected[i]);
    sysmem_freeptr(av);
}

TEST(ClueWindow, TheRectanglePreferenceKeepsWhatWasSetAndIgnoresFewerThanFourNumbers) {
    // The preference outlives the test, so the rectangle found here is put back at the end.
    double saved[4];
    rux::jclue_getrect(saved);
    t_atom four[4];
    // 10.5 and 400.25 have exact binary forms, so they come back unchanged and can be compared for
    // equality.
    const double set[4] = {10.5, 20, 300, 400.25};
    for (int i = 0; i < 4; ++i) atom_setfloat(four + i, set[i]);
    ASSERT_EQ(preferences_setatoms("cluewindow_rect", 4, four), RUX_ERR_NONE);
    // Two numbers are refused with an error, and the four set before must still be there when read
    // back.
    EXPECT_NE(preferences_setatoms("cluewindow_rect", 2, four), RUX_ERR_NONE);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(preferences_getatoms("cluewindow_rect", &ac, &av), RUX_ERR_NONE);
    ASSERT_EQ(ac, 4);
    for (int i = 0; i < 4; ++i) {
        // Whole numbers such as 20 and 300 come back as floats too, not as longs.
        EXPECT_EQ(av[i].a_type, A_FLOAT);
        EXPECT_EQ(atom_getfloat(av + i), set[i]);
    }
    sysmem_freeptr(av);
    for (int i = 0; i < 4; ++i) atom_setfloat(four + i, saved[i]);
    preferences_setatoms("cluewindow_rect", 4, four);
}

std::vector<double> rect_of(t_object *box, const char *attr = "patching_rect") {
    // A null box, or a read that fills nothing in, leaves -1 in each place, which no expected
    // rectangle here matches.
    std::vector<double> r(4, -1);
    if (box) object_attr_getdouble_array(box, gensym(attr), 4, r.data());
    return r;
}

// A clue window made by name builds its patcher with the title line on top and the text below.
TEST(ClueWindow, AClueWindowMadeByNameHasItsTitleLineAcrossTheTop) {
    auto *clue = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jclue")));
    ASSERT_NE(clue, nullptr);
    t_object *patcher = nullptr, *title = nullptr, *text = nullptr;
    rux::jclue_parts(clue, &patcher, &title, &text);
    ASSERT_NE(patcher, nullptr);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(text, nullptr);
    const std::vector<double> window = rect_of(patcher, "rect");
    EXPECT_EQ(rect_of(title), (std::vector<double>{0, 0, window[2], 18}));
    // The text starts 2 below the title line, which is 18 high, and loses those 18 from its
    // height: a window of 140 by 300 gives a text box of 140 by 282 at 20.
    EXPECT_EQ(rect_of(text), (std::vector<double>{0, 20, window[2], window[3] - 18}));
    EXPECT_EQ(object_attr_getlong(patcher, gensym("locked")), 1);
    EXPECT_STREQ(object_attr_getsym(patcher, gensym("title"))->name, "Clue");
    // Not shown, it receives no clues.
    EXPECT_EQ(rux::jclue_current(), nullptr);
    object_free(patcher);  // the window goes, and the clue object with it
}

// The clue window that is current shows clues: the annotation colour while highlighted, and the
// title line and text laid out across its view.
TEST(ClueWindow, TheCurrentWindowTakesTheCluesAndFollowsItsView) {
    auto *clue = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jclue")));
    t_object *patcher = nullptr, *title = nullptr, *text = nullptr;
    rux::jclue_parts(clue, &patcher, &title, &text);
    ASSERT_NE(patcher, nullptr);
    object_method(patcher, gensym("vis"));
    // The view is asked for only after "vis", which shows the patcher; the clue needs a view
    // before it can be made current.
    t_object *view = object_attr_getobj(patcher, gensym("firstview"));
    ASSERT_NE(view, nullptr);
    // Made current by hand, so the test does not depend on which window the user would have in
    // front.
    rux::jclue_setcurrent(clue, view);
    EXPECT_EQ(rux::jclue_current(), clue);
    t_jrgba background{}, annotation{};
    long ac = 0;
    t_atom *av = nullptr;
    preferences_getatoms("cluewindow_anncolor", &ac, &av);
    atoms_to_jrgba(ac, av, &annotation);
    sysmem_freeptr(av);
    // Both are reset because the pointer was just freed; the next call would otherwise be handed a
    // stale address and count.
    ac = 0;
    av = nullptr;
    preferences_getatoms("cluewindow_bgcolor", &ac, &av);
    atoms_to_jrgba(ac, av, &background);
    sysmem_freeptr(av);
    t_jrgba now{};
    jclue_show("Title", 1, "Body");
    object_attr_getjrgba(patcher, gensym("bgcolor"), &now);
    EXPECT_NEAR(now.green, annotation.green, 1e-6) << "highlighted";
    jclue_show("Plain", 0, "Body");
    object_attr_getjrgba(patcher, gensym("bgcolor"), &now);
    EXPECT_NEAR(now.green, background.green, 1e-6);
    EXPECT_NEAR(now.blue, background.blue, 1e-6);
    // Laid out across the view.
    const std::vector<double> shown = rect_of(view, "rect");
    EXPECT_EQ(rect_of(title), (std::vector<double>{0, 0, shown[2], 18}));
    // Laid out against a view, the text takes the view's full height, unlike the window not yet
    // shown, where 18 are taken off.
    EXPECT_EQ(rect_of(text), (std::vector<double>{0, 20, shown[2], shown[3]}));
    // A view that changes its size lays the boxes out again.
    // (Without a display the view's rectangle is the patcher's; its change is announced by hand.)
    const double resized[4] = {shown[0], shown[1], shown[2] + 60, shown[3] + 40};
    object_attr_setdouble_array(patcher, gensym("defrect"), 4, resized);
    const std::vector<double> now_shown = rect_of(view, "rect");
    // Makes sure that the new size has reached the view; otherwise the layout checks below would
    // say nothing about resizing.
    ASSERT_EQ(now_shown[2], shown[2] + 60);
    object_notify(view, gensym("attr_modified"), object_attr_get(view, gensym("rect")));
    EXPECT_EQ(rect_of(title), (std::vector<double>{0, 0, now_shown[2], 18}));
    EXPECT_EQ(rect_of(text), (std::vector<double>{0, 20, now_shown[2], now_shown[3]}));
    // The colour preferences reach the current window at once.
    t_atom colour[4];
    // A half grey at full opacity, with the alpha in the last place.
    for (int i = 0; i < 4; ++i) atom_setfloat(colour + i, i == 3 ? 1 : 0.5);
    ac = 0;
    av = nullptr;
    // The old colour is read before it is overwritten, and its atoms must live until they have
    // been set again below.
    preferences_getatoms("cluewindow_bgcolor", &ac, &av);
    preferences_setatoms("cluewindow_bgcolor", 4, colour);
    object_attr_getjrgba(patcher, gensym("bgcolor"), &now);
    EXPECT_NEAR(now.red, 0.5, 1e-6);
    preferences_setatoms("cluewindow_bgcolor", ac, av);
    sysmem_freeptr(av);
    object_free(patcher);
    // Freeing the patcher takes the clue object with it, so the current clue must be cleared or
    // later clues would go to a freed object.
    EXPECT_EQ(rux::jclue_current(), nullptr) << "the window went";
}

// A clue window that closes keeps its place only when a view showed it; closed by hand it does not
// open at the next start.
TEST(ClueWindow, ClosingKeepsThePlaceOnlyFromAView) {
    double saved[4];
    rux::jclue_getrect(saved);
    // Set to 1 so that the 0 read at the end can only come from closing the window.
    preferences_setchar("cluewindow_startup", 1);
    auto *clue = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jclue")));
    t_object *patcher = nullptr;
    // The title and text are not needed here, and null may be passed for parts that are not
    // wanted.
    rux::jclue_parts(clue, &patcher, nullptr, nullptr);
    ASSERT_NE(patcher, nullptr);
    // The patcher was never shown, so there is no view whose rectangle could be stored, and the
    // saved place must stay as it was.
    object_free(patcher);
    double after[4];
    rux::jclue_getrect(after);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], saved[i]) << "no view, nothing read";
    EXPECT_EQ(preferences_getchar("cluewindow_startup"), 0);
}

}  // namespace
