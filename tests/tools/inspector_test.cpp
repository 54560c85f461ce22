// The inspector box: which attributes become rows and in which order, what the cells show, the
// value editors, writing values with undo, attributes added and renamed, dropped rows and the
// row menu.
#include "tools/inspector_fixture.h"

#include <cstring>
#include <thread>

#include "app/startup/main_idletick.h"
#include "dataview/dataview_fixture.h"
#include "patcher/editing/jpatchercontroller.h"
#include "view/jdrag.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_connect.h"

namespace insptest {

namespace {

using Names = std::vector<std::string>;

long getlong(t_object *o, const char *name) { return static_cast<long>(object_attr_getlong(o, gensym(name))); }

void set_long(t_object *o, const char *name, long v) { object_attr_setlong(o, gensym(name), v); }

// The tool column's menu: the items' enabled states.
std::vector<int> menu_states(rux::t_inspector *x, rux::t_attreditor *r) {
    // Goes in as the room in items and comes back as the number of menu items, which is 7 in the
    // tests below.
    long count = 16;
    t_atom items[16];
    char *states = nullptr;
    object_method(x, gensym("getcellmenu"), gensym("tool"), r, &count, items, &states);
    std::vector<int> out;
    for (long i = 0; states && i < count; ++i) out.push_back(states[i]);
    // The states array is allocated by the inspector and handed over, so it is freed here once
    // copied.
    sysmem_freeptr(states);
    return out;
}

// The index is the position in menu_states: the tests use 0 to revert, 1 for the class default, 2
// for the frozen value, 5 to freeze and 6 to unfreeze.
void choose(rux::t_inspector *x, rux::t_attreditor *r, long index) {
    t_atom a;
    atom_setlong(&a, index);
    object_method(x, gensym("tool_setvalue"), gensym("tool"), r, reinterpret_cast<void *>(1L), &a);
}

// One editing gesture on the value cell, as the data view's controls make it.
void edit(rux::t_inspector *x, rux::t_attreditor *r, long value) {
    t_atom a;
    atom_setlong(&a, value);
    // The begin and end calls bracket the write, so that a change reaching several boxes can be
    // taken back as one step.
    object_method(x, gensym("value_beginchange"), gensym("value"), r);
    object_method(x, gensym("value_setvalue"), gensym("value"), r, reinterpret_cast<void *>(1L), &a);
    object_method(x, gensym("value_endchange"), gensym("value"), r);
}

}  // namespace

TEST_F(Inspector, OneObjectListsItsVisibleAttributesByCategoryOrderAndLabel) {
    t_object *a = keep(thing());
    rux::t_inspector *x = inspect({a});
    ASSERT_NE(x, nullptr);
    // Categories come first in alphabetical order, from Appearance (level) to Value (alpha to
    // delta). Inside Value the order decides; from colour on the rows have no category and follow
    // their labels.
    const Names expected = {"level", "speed", "gain", "parameter_enable", "alpha", "beta", "gamma", "delta",
                            "colour", "flag", "fontsize", "plain", "quad", "ratio", "readonly", "tag"};
    Names shown;
    // Keeps only the names expected here, in the order shown, so further attributes in the list do
    // not disturb the comparison. It also means hidden has to be checked separately below.
    for (const std::string &n : names(x))
        if (std::find(expected.begin(), expected.end(), n) != expected.end()) shown.push_back(n);
    EXPECT_EQ(shown, expected);
    // Without a category a row sorts as "zzz": after every category.
    const Names all = names(x);
    EXPECT_EQ(std::count(all.begin(), all.end(), "hidden"), 0);
    EXPECT_EQ(all.back(), "tag");
}

TEST_F(Inspector, TwoClassesListOnlyTheirSharedVisibleAttributesThatAreNotUnique) {
    t_object *a = keep(thing());
    t_object *b = keep(thing(true));
    rux::t_inspector *x = inspect({a, b});
    ASSERT_NE(x, nullptr);
    Names all = names(x);
    std::sort(all.begin(), all.end());
    // Both classes have alpha, beta and tag. The last is marked unique and drops out, while gamma
    // and the others exist in insptest alone.
    EXPECT_EQ(all, (Names{"alpha", "beta"}));
    // No single value to revert to with two objects.
    EXPECT_EQ(row(x, "alpha")->savedcount, 0);
}

TEST_F(Inspector, ABoxWithAnInnerObjectListsTheInnerRowsFirst) {
    t_object *b = box("insptest");
    ASSERT_NE(b, nullptr);
    rux::t_inspector *x = inspect({b});
    ASSERT_NE(x, nullptr);
    const std::vector<rux::t_attreditor *> r = rows(x);
    ASSERT_GT(r.size(), 3u);
    EXPECT_TRUE(r.front()->inner);
    EXPECT_FALSE(r.back()->inner);
    EXPECT_NE(row(x, "alpha", true), nullptr);
    EXPECT_NE(row(x, "patching_rect"), nullptr);
    // Checking the first and last row would miss a box row standing among the inner ones; this
    // checks that the inner rows form one unbroken block at the top.
    EXPECT_TRUE(std::is_partitioned(r.begin(), r.end(), [](rux::t_attreditor *e) { return e->inner; }));
    EXPECT_EQ(rux::inspector_titleclass(x->inspectees), gensym("insptest"));
}

TEST_F(Inspector, AnAttributeMadeInvisibleLosesItsRowAtOnceAndRegainsItWhenVisible) {
    t_object *a = keep(thing());
    rux::t_inspector *x = inspect({a});
    ASSERT_NE(row(x, "beta"), nullptr);
    // Gives the object its own copy of the attribute. Without it the change below could reach the
    // class, which is cached and shared by the later tests.
    object_attr_enforcelocal(a, gensym("beta"));
    t_object *attr = object_attr_get(a, gensym("beta"));
    // Hides the attribute with 1, then shows it again with 0, in the same inspector, so the row
    // has to come back without the box being made anew.
    for (long way : {1L, 0L}) {
        object_attr_addattr_format(a, "beta", "invisible", gensym("long"), 0, "l", way);
        // The notification is sent by hand after the metadata is changed, since the inspector
        // looks at the new value when it hears of it.
        object_notify(a, gensym("attr_setinvisible"), attr);
        const Names all = names(x);
        EXPECT_EQ(std::count(all.begin(), all.end(), "beta"), way ? 0 : 1) << way;
        // Checked apart from the list: looking a row up by name must agree with what the data view
        // shows.
        EXPECT_EQ(row(x, "beta") != nullptr, way == 0);
    }
}

TEST_F(Inspector, AFreedInspecteeEmptiesTheList) {
    // Not passed to keep(), because the test frees it itself while the inspector still shows it.
    t_object *a = thing();
    rux::t_inspector *x = inspect({a});
    ASSERT_FALSE(names(x).empty());
    object_free(a);
    EXPECT_TRUE(names(x).empty());
    EXPECT_EQ(rux::objectlist_count(x->inspectees), 0);
}

TEST_F(Inspector, ChangesFromAnotherThreadOnlyQueueARedraw) {
    t_object *a = keep(thing());
    rux::t_inspector *x = inspect({a});
    std::thread other([a] {
        for (int i = 0; i < 1000; ++i) object_attr_setlong(a, gensym("alpha"), i);
    });
    // Joined before anything is read, so all the writes are done and the last one, 999, is the
    // value to expect.
    other.join();
    EXPECT_EQ(getlong(a, "alpha"), 999);
    // No idle tick has run since the writes: the cell's text is taken from the object when asked
    // for, not from a copy that a redraw would refresh.
    EXPECT_EQ(cell(x, "value", row(x, "alpha")), "999");
}

TEST_F(Inspector, ThousandChangesFromTheSchedulerBeforeATickAreOneRedraw) {
    dvtest::RecordViews record;
    t_object *a = keep(thing());
    rux::t_inspector *x = inspect({a});
    dvtest::t_patcherview *pv = dvtest::patcherview_new();
    // The list needs a view to draw in before there are any redraws to count. The matching
    // jdataview_patcherinvis at the end takes the view away before it is freed.
    jdataview_patchervis(x->dv, dvtest::obj(pv));
    // Lets the redraws caused by making and showing the list run out first, so that the count
    // below starts from nothing.
    for (int i = 0; i < 4; ++i) main_idletick();
    record.heard.clear();
    std::thread scheduler([a] {
        // Odd steps write alpha and even ones beta, 500 changes each, so the single redraw has to
        // cover two rows and not just repeated changes of one.
        for (int i = 0; i < 1000; ++i) object_attr_setlong(a, gensym(i % 2 ? "alpha" : "beta"), i);
    });
    scheduler.join();
    EXPECT_EQ(record.count("cellschanged"), 0) << "nothing is drawn from the other thread";
    for (int i = 0; i < 4; ++i) main_idletick();
    // Several ticks run, yet one redraw is counted: the first pass that draws also empties the
    // queue.
    EXPECT_EQ(record.count("cellschanged"), 1);
    // A change of an attribute without a row draws nothing.
    record.heard.clear();
    object_attr_setlong(a, gensym("hidden"), 5);
    for (int i = 0; i < 4; ++i) main_idletick();
    EXPECT_EQ(record.count("cellschanged"), 0);
    jdataview_patcherinvis(x->dv, dvtest::obj(pv));
    object_free(pv);
}

TEST_F(Inspector, NameCellShowsTheFrozenValueInBraces) {
    t_object *a = keep(thing());
    set_long(a, "beta", 5);
    rux::t_inspector *x = inspect({a});
    rux::t_attreditor *r = row(x, "beta");
    EXPECT_EQ(cell(x, "name", r), "beta");
    // Freezing takes the value of this moment, 5. The later write of 9 changes the value cell but
    // not the braces in the name cell.
    rux::object_attr_freeze(a, gensym("beta"), 1);
    set_long(a, "beta", 9);
    EXPECT_EQ(cell(x, "name", r), "beta {5}");
    EXPECT_EQ(cell(x, "value", r), "9");
    long length = 0;
    object_method(x, gensym("getcelltextlength"), gensym("name"), r, &length);
    // Counts the characters of "beta {5}" without the closing zero: four for the name, one space
    // and three for the braces.
    EXPECT_EQ(length, 8);
    // A text cut to a short buffer keeps its first bytes and ends in a zero.
    EXPECT_EQ(cell(x, "name", r, 4), "bet");
    // A frozen value without atoms gives empty braces.
    object_attr_enforcelocal(a, gensym("tag"));
    object_attr_addattr_format(a, "tag", "frozen", gensym("long"), 0, "l", 1L);
    object_attr_addattr_parse(a, "tag", "freezevalue", gensym("atom"), 0, "");
    EXPECT_EQ(cell(x, "name", row(x, "tag")), "tag {}");
}

TEST_F(Inspector, RowColoursFollowParityAndCategories) {
    t_object *a = keep(thing());
    rux::t_inspector *x = inspect({a});
    // Two colours unlike any category colour, so a case shows which source was used. Without
    // catcolors odd rows take frgba and even rows brgba.
    x->frgba = {0.1, 0.2, 0.3, 1};
    x->brgba = {0.4, 0.5, 0.6, 1};
    struct Case {
        bool catcolors;
        const char *attr;
        long odd;
        t_jrgba expected;
    } cases[] = {
        {false, "plain", 1, {0.1, 0.2, 0.3, 1}},
        {false, "plain", 0, {0.4, 0.5, 0.6, 1}},
        {true, "plain", 1, {0.94, 0.94, 0.94, 1}},
        {true, "plain", 0, {1, 1, 1, 1}},
        {true, "level", 1, {217 / 255.0, 232 / 255.0, 247 / 255.0, 1}},
        {true, "level", 0, {226 / 255.0, 236 / 255.0, 252 / 255.0, 1}},
    };
    t_symbol *names[] = {gensym("All"), gensym("Appearance")};
    // The categories are numbered before any category colour is asked for. Appearance is in the
    // list and gets its blues; plain has no category and alternates between light grey and white.
    rux::inspector_numbercategories(x, 2, names);
    for (const Case &c : cases) {
        x->catcolors = c.catcolors;
        // Starts at zero, which no case expects, so a call that writes nothing fails.
        t_jrgba got{0, 0, 0, 0};
        object_method(x, gensym("getcellcolor"), gensym("name"), row(x, c.attr), reinterpret_cast<void *>(c.odd), &got);
        EXPECT_NEAR(got.red, c.expected.red, 1e-9) << c.attr << c.odd << c.catcolors;
        EXPECT_NEAR(got.green, c.expected.green, 1e-9);
        EXPECT_NEAR(got.blue, c.expected.blue, 1e-9);
    }
}

TEST_F(Inspector, CategoryNumbersPastTheColourTablesTakeItsLastEntry) {
    // The numbers from 31 up must all give one colour, which shows that a large number is held at
    // the last entry instead of being used as an index.
    for (long n : {31L, 32L, 36L, 1000L}) {
        const t_jrgba c = rux::inspector_categorycolor(n, true);
        EXPECT_NEAR(c.red, 0.92, 1e-9) << n;
        EXPECT_NEAR(c.blue, 0.95, 1e-9) << n;
    }
}

TEST_F(Inspector, ClueOfTheToolColumnIsTheToolcellElementOfTheInspectorClass) {
    t_object *a = keep(thing());
    rux::t_inspector *x = inspect({a});
    // The starting values differ from the expected ones: lookup begins at 0 and must become 1. The
    // second call reuses the variables, so it has to write 0 back and replace both texts.
    char *first = nullptr, *second = nullptr, lookup = 0, fourth = 1;
    object_method(x, gensym("cell_clue"), gensym("tool"), row(x, "beta"), &first, &second, &lookup, &fourth);
    ASSERT_TRUE(first && second);
    EXPECT_STREQ(first, "inspector");
    EXPECT_STREQ(second, "toolcell");
    EXPECT_EQ(lookup, 1);
    object_method(x, gensym("cell_clue"), gensym("value"), row(x, "beta"), &first, &second, &lookup, &fourth);
    EXPECT_STREQ(first, "beta");
    EXPECT_STREQ(second, "No reference description available");
    EXPECT_EQ(lookup, 0);
}

TEST_F(Inspector, EachAttributeStyleGetsItsValueEditor) {
    t_object *a = keep(thing());
    rux::t_inspector *x = inspect({a});
    // An attribute of this one object, added after the inspector was made, so its row is added by
    // hand below. It has the same 0x200 flag as readonly, but being an instance attribute it gets
    // another editor.
    object_addattr(a, attribute_new("fixed", gensym("atom"), 0x200, nullptr, nullptr));
    object_attr_addattr_parse(a, "fixed", "instanceattr", gensym("long"), 0, "1");
    rux::inspector_addrow(x, gensym("fixed"), false);
    // The style is set on the object's own copy of plain, so the class keeps none and other tests
    // still see an ordinary number.
    object_attr_enforcelocal(a, gensym("plain"));
    object_attr_addattr_parse(a, "plain", "style", gensym("symbol"), 0, "filefolder");
    struct Case {
        const char *attr;
        long kind, options;
    } cases[] = {
        {"fontsize", 2, 2048}, {"fixed", 2, 0}, {"readonly", 0, 0}, {"beta", 2, 512}, {"ratio", 2, 256},
        {"quad", 2, 0},        {"colour", 4, 0}, {"flag", 1, 0},    {"plain", 2, 25},
    };
    for (const Case &c : cases) {
        // Neither -1 is an expected answer, so an output the call leaves alone is noticed.
        long kind = -1, options = -1;
        object_method(x, gensym("value_rowcomponent"), gensym("value"), row(x, c.attr), &kind, &options);
        EXPECT_EQ(kind, c.kind) << c.attr;
        EXPECT_EQ(options, c.options) << c.attr;
    }
    // A file style asks for files of its kind; a folder style for a folder.
    long count = 0;
    t_fourcc *types = nullptr;
    char flag = 0;
    object_method(x, gensym("getcellfiletypes"), gensym("value"), row(x, "plain"), &count, &types, &flag);
    // Stops the test here if there is no type, since the next line reads the first entry. The
    // array is handed over by the call and freed below.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], FOURCC('f', 'o', 'l', 'd'));
    sysmem_freeptr(types);
}

TEST_F(Inspector, WithBoxTargetOneChangeOfTwoBoxesIsOneUndoStep) {
    t_object *b1 = box("insptest", 10);
    t_object *b2 = box("insptest", 100);
    rux::t_inspector *x = inspect({b1, b2}, 1);
    // The attribute belongs to the objects inside the boxes, so the inner row is the one to edit,
    // and the values are read from those inner objects.
    rux::t_attreditor *r = row(x, "beta", true);
    ASSERT_NE(r, nullptr);
    t_object *i1 = reinterpret_cast<t_jbox *>(b1)->object, *i2 = reinterpret_cast<t_jbox *>(b2)->object;
    edit(x, r, 42);
    EXPECT_EQ(getlong(i1, "beta"), 42);
    EXPECT_EQ(getlong(i2, "beta"), 42);
    t_object *controller = object_attr_getobj(patcher, gensym("controller"));
    ASSERT_NE(controller, nullptr);
    // A single undo has to bring both back to 0. Had each box recorded a step of its own, one of
    // them would still hold 42.
    object_method(controller, gensym("undo"));
    EXPECT_EQ(getlong(i1, "beta"), 0);
    EXPECT_EQ(getlong(i2, "beta"), 0);
    object_method(controller, gensym("redo"));
    EXPECT_EQ(getlong(i1, "beta"), 42);
    EXPECT_EQ(getlong(i2, "beta"), 42);
}

// A box that fits its width to a new font size gets its exact former rectangle back on undo, and
// its changed one again on redo, however the fitting rounds.
TEST_F(Inspector, UndoingAFontSizeRestoresTheBoxsExactRectangle) {
    // The width has a fraction, so going back by fitting the text again could land on another
    // number than 32.5.
    t_object *b = newobject_sprintf(patcher, "@ruxclass newobj @patching_rect 10 10 32.5 22 @fontsize 12 @text print");
    ASSERT_NE(b, nullptr);
    rux::t_inspector *x = inspect({b}, 1);
    rux::t_attreditor *r = row(x, "fontsize");
    ASSERT_NE(r, nullptr);
    const t_rect before = reinterpret_cast<t_jbox *>(b)->patching_rect;
    edit(x, r, 20);
    const t_rect after = reinterpret_cast<t_jbox *>(b)->patching_rect;
    ASSERT_EQ(object_attr_getfloat(b, gensym("fontsize")), 20);
    // If the font size did not change the width, the comparisons below would prove nothing.
    ASSERT_NE(after.width, before.width);
    t_object *controller = object_attr_getobj(patcher, gensym("controller"));
    ASSERT_NE(controller, nullptr);
    // Two rounds, because a small error in restoring could add up or show only after the first
    // redo.
    for (int round = 0; round < 2; ++round) {
        object_method(controller, gensym("undo"));
        const t_rect undone = reinterpret_cast<t_jbox *>(b)->patching_rect;
        EXPECT_EQ(object_attr_getfloat(b, gensym("fontsize")), 12);
        // Compared exactly, without a tolerance: the former rectangle has to be stored, not worked
        // out again.
        EXPECT_EQ(undone.width, before.width);
        EXPECT_EQ(undone.height, before.height);
        object_method(controller, gensym("redo"));
        const t_rect redone = reinterpret_cast<t_jbox *>(b)->patching_rect;
        EXPECT_EQ(object_attr_getfloat(b, gensym("fontsize")), 20);
        EXPECT_EQ(redone.width, after.width);
        EXPECT_EQ(redone.height, after.height);
    }
}

// Hears what the object tells its clients.
struct t_listener {
    t_object ob;
};
// Writes to heard() what the renaming test looks for and ignores every other message.
void *listener_notify(t_listener *, t_symbol *, t_symbol *msg, void *, void *data) {
    if (msg == gensym("attr_renamed")) {
        // The data are two symbols, the old name followed by the new one.
        auto *names = static_cast<t_atom *>(data);
        heard().push_back(std::string("renamed ") + atom_getsym(names)->name + " " + atom_getsym(names + 1)->name);
    }
    return nullptr;
}
t_object *listener() {
    // The class is made on the first call and kept. It is not registered under a name, so objects
    // are allocated from it directly and it needs no constructor.
    static t_class *c = [] {
        t_class *k = class_new("insptest_listener", nullptr, nullptr, sizeof(t_listener), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(listener_notify), "notify", A_CANT, 0);
        return k;
    }();
    return static_cast<t_object *>(object_alloc(c));
}

TEST_F(Inspector, AddedAttributesAreNumberedAndRenamesKeepTheirValue) {
    t_object *a = keep(thing());
    rux::t_inspector *x = inspect({a});
    EXPECT_EQ(rux::inspector_addattr(x), gensym("untitled_attr_1"));
    EXPECT_EQ(rux::inspector_addattr(x), gensym("untitled_attr_2"));
    ASSERT_NE(row(x, "untitled_attr_1"), nullptr);
    // Gives the attribute a value that a newly made one would not have, so the rename can be seen
    // to carry it over.
    object_attr_setlong(a, gensym("untitled_attr_1"), 17);
    t_object *l = keep(listener());
    // Attached before the rename, or the listener would miss the message.
    object_attach_byptr_register(l, a, gensym("nobox"));
    t_atom name;
    atom_setsym(&name, gensym("speedy"));
    rux::t_attreditor *r = row(x, "untitled_attr_1");
    object_method(x, gensym("name_setvalue"), gensym("name"), r, reinterpret_cast<void *>(1L), &name);
    ASSERT_FALSE(heard().empty());
    EXPECT_EQ(heard().front(), "renamed untitled_attr_1 speedy");
    EXPECT_EQ(getlong(a, "speedy"), 17);
    EXPECT_EQ(object_attr_get(a, gensym("untitled_attr_1")), nullptr);
    // The same row object now answers to the new name; a rename that removed the row and made
    // another would fail here.
    EXPECT_EQ(row(x, "speedy"), r);
    EXPECT_EQ(row(x, "untitled_attr_1"), nullptr);
    // Detached while both objects are alive, since TearDown frees them one after the other.
    object_detach_byptr(l, a);
}

TEST_F(Inspector, ARenameToANameTheObjectHasIsRefusedAndLosesNothing) {
    t_object *a = keep(thing());
    rux::t_inspector *x = inspect({a});
    set_long(a, "beta", 8);
    rux::inspector_addattr(x);
    object_attr_setlong(a, gensym("untitled_attr_1"), 3);
    rux::t_attreditor *r = row(x, "untitled_attr_1");
    for (const char *taken : {"beta", "untitled_attr_2", ""}) {
        // The name untitled_attr_2 is free until a second attribute is added, so that is done just
        // before it is tried.
        if (*taken == 'u') rux::inspector_addattr(x);
        t_atom name;
        atom_setsym(&name, gensym(taken));
        object_method(x, gensym("name_setvalue"), gensym("name"), r, reinterpret_cast<void *>(1L), &name);
        // After each refusal the row is the same one under its old name, and its value is still 3.
        EXPECT_EQ(row(x, "untitled_attr_1"), r) << taken;
        EXPECT_EQ(getlong(a, "untitled_attr_1"), 3) << taken;
    }
    // The attribute whose name was asked for must not have been overwritten with the 3 either.
    EXPECT_EQ(getlong(a, "beta"), 8);
}

TEST_F(Inspector, RemovingTakesOnlyInstanceAttributes) {
    t_object *a = keep(thing());
    rux::t_inspector *x = inspect({a});
    rux::inspector_addattr(x);
    // The attribute belongs to the class, so the call has to leave both it and its row alone.
    rux::inspector_removeattr(x, row(x, "beta"));
    EXPECT_NE(row(x, "beta"), nullptr);
    rux::inspector_removeattr(x, row(x, "untitled_attr_1"));
    EXPECT_EQ(row(x, "untitled_attr_1"), nullptr);
    EXPECT_EQ(object_attr_get(a, gensym("untitled_attr_1")), nullptr);
}

TEST_F(Inspector, ARowDroppedOnABoxMakesAMessageBoxJoinedToItsLeftInlet) {
    t_object *target = box("insptest", 200);
    t_object *a = keep(thing());
    rux::t_inspector *x = inspect({a});
    rux::inspector_addattr(x);
    // Any name keeps its meaning whole: no quote or backslash in it can reach the box's text.
    struct Case {
        const char *attr;
        const char *text;
    } cases[] = {{"beta", "beta $1"}, {"untitled_attr_1", "untitled_attr_1 $1"}};
    for (const Case &c : cases) {
        // The row names the attribute and the target is only the box it is dropped on, so the
        // dragged object need not be in the patcher.
        t_object *made = rux::attreditor_drop(row(x, c.attr), target);
        ASSERT_NE(made, nullptr) << c.attr;
        // Until the message box class exists its box is a placeholder that keeps the class name.
        EXPECT_TRUE(object_classname(made) == gensym("message") ||
                    object_attr_getsym(made, gensym("realclass")) == gensym("message"));
        // Looks for a line from the new box's outlet 0 to the target's inlet 0.
        EXPECT_NE(rux::jpatcher_findline(reinterpret_cast<rux::t_jpatcher *>(patcher), reinterpret_cast<t_jbox *>(made),
                                         0, reinterpret_cast<t_jbox *>(target), 0),
                  nullptr);
        long n = 0;
        t_atom *av = nullptr;
        object_attr_getvalueof(made, gensym("text"), &n, &av);
        ASSERT_GE(n, 1);
        // The whole text, space and $1 included, is one symbol, so it is compared with the first
        // atom alone.
        EXPECT_EQ(atom_getsym(av), gensym(c.text));
        sysmem_freeptr(av);
    }
    // This name holds a quote, spaces and an @text. Put into a box description as it is, it would
    // be read as the start of another attribute, so the text has to come back unchanged with " $1"
    // after it.
    rux::inspector_renameattr(x, row(x, "untitled_attr_1"), gensym("a\" @text evil"));
    t_object *made = rux::attreditor_drop(row(x, "a\" @text evil"), target);
    ASSERT_NE(made, nullptr);
    long n = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(made, gensym("text"), &n, &av);
    ASSERT_GE(n, 1);
    EXPECT_EQ(atom_getsym(av), gensym("a\" @text evil $1"));
    sysmem_freeptr(av);
}

TEST_F(Inspector, ADraggedRowGivesItsNameThroughTheOutArgumentAsTheDragManagerReadsIt) {
    t_object *a = keep(thing());
    rux::t_inspector *x = inspect({a});
    rux::t_attreditor *beta = row(x, "beta");
    ASSERT_NE(beta, nullptr);
    for (const char *selector : {"getname", "getmsgname"}) {
        t_symbol *name = nullptr;
        // The name is read from the argument and the return value is ignored; starting from null,
        // a method that only returned it would fail here.
        object_method(beta, gensym(selector), &name);
        EXPECT_EQ(name, gensym("beta")) << selector;
    }
    EXPECT_EQ(rux::jdrag_objectname(&beta->ob), "beta");
}

TEST_F(Inspector, AScriptingNameTakesEveryPrintableCharacterButItsFilteredOnes) {
    t_object *b = box("insptest");
    rux::t_inspector *x = inspect({b});
    rux::t_attreditor *varname = row(x, "varname");
    ASSERT_NE(varname, nullptr);
    // The answer is one symbol whose characters are the accepted ones, so the test searches it as
    // a string.
    auto *accepted = static_cast<t_symbol *>(object_method(x, gensym("getcellfilterval"), gensym("value"), varname));
    ASSERT_NE(accepted, nullptr);
    const std::string text = accepted->name;
    for (char c : std::string("azAZ09_-"))
        EXPECT_NE(text.find(c), std::string::npos) << c;
    for (char c : std::string(".: "))
        EXPECT_EQ(text.find(c), std::string::npos) << c;
    // Without a filter there is nothing to accept or refuse.
    EXPECT_EQ(object_method(x, gensym("getcellfilterval"), gensym("value"), row(x, "patching_rect")), nullptr);
}

TEST_F(Inspector, RevertRestoresTheValueTheRowWasMadeWith) {
    t_object *a = keep(thing());
    set_long(a, "beta", 4);
    rux::t_inspector *x = inspect({a});
    rux::t_attreditor *r = row(x, "beta");
    // Nothing has changed yet, so there is nothing to revert to and the item is off.
    EXPECT_EQ(menu_states(x, r)[0], 0);
    // Three separate edits: going back must give 4, from when the row was made, and not 11, the
    // value before the last edit.
    for (long v : {10L, 11L, 12L}) edit(x, r, v);
    EXPECT_EQ(menu_states(x, r)[0], 1);
    choose(x, r, 0);
    EXPECT_EQ(getlong(a, "beta"), 4);
    // With two objects it is never enabled.
    t_object *b = keep(thing());
    rux::t_inspector *two = inspect({a, b});
    edit(two, row(two, "beta"), 30);
    EXPECT_EQ(menu_states(two, row(two, "beta"))[0], 0);
}

TEST_F(Inspector, SetToFrozenValueWritesItToEveryInspectee) {
    t_object *a = keep(thing());
    t_object *b = keep(thing());
    set_long(a, "beta", 6);
    rux::t_inspector *x = inspect({a, b});
    // The freeze item is offered only with objtype set; the next test shows it off at 0.
    x->objtype = 1;
    rux::t_attreditor *r = row(x, "beta");
    // Only item 5, freezing, is on: two objects have no single value to revert to, beta has no
    // class default and nothing is frozen yet.
    EXPECT_EQ(menu_states(x, r), (std::vector<int>{0, 0, 0, 0, 0, 1, 0}));
    // At this point a holds 6 and b still 0. Both end at 6 below, so the frozen value is the first
    // object's.
    choose(x, r, 5);
    EXPECT_EQ(menu_states(x, r)[2], 0);
    EXPECT_EQ(menu_states(x, r)[6], 1);
    set_long(a, "beta", 1);
    set_long(b, "beta", 2);
    // The item comes on only when the current value has moved away from the frozen one: it was off
    // right after freezing at 6, and a now holds 1.
    EXPECT_EQ(menu_states(x, r)[2], 1);
    choose(x, r, 2);
    EXPECT_EQ(getlong(a, "beta"), 6);
    EXPECT_EQ(getlong(b, "beta"), 6);
    // Unfreezing switches its own item off again, so it is offered only while there is something
    // frozen.
    choose(x, r, 6);
    EXPECT_EQ(menu_states(x, r)[6], 0);
}

TEST_F(Inspector, FreezingNeedsObjtypeAndTheSeparatorDoesNothing) {
    t_object *a = keep(thing());
    rux::t_inspector *x = inspect({a});
    rux::t_attreditor *r = row(x, "level");
    x->objtype = 0;
    const std::vector<int> states = menu_states(x, r);
    EXPECT_EQ(states[5], 0);
    EXPECT_EQ(states[4], 0);
    // "level" has a class default of 7.
    EXPECT_EQ(states[1], 1);
    // Item 4 is the separator. Choosing it must leave level at 0, so that the change to 7 below
    // comes from item 1 alone.
    choose(x, r, 4);
    EXPECT_EQ(getlong(a, "level"), 0);
    choose(x, r, 1);
    EXPECT_EQ(getlong(a, "level"), 7);
    // A read-only attribute offers nothing.
    EXPECT_EQ(menu_states(x, row(x, "readonly")), (std::vector<int>(7, 0)));
}

}  // namespace insptest
