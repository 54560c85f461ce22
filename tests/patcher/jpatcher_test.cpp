// The patcher object: its ids, its defaults and the attribute setters that refuse, clip, store
// nothing or tell the views.
#include "patcher_test_util.h"

namespace {

using patchertest::heard;
using patchertest::heard_line;
using patchertest::new_patcher;
using patchertest::new_recorder;
using rux::t_jpatcher;

class Patcher : public ::testing::Test {
protected:
    void SetUp() override {
        p = new_patcher();
        ASSERT_NE(p, nullptr);
        heard().clear();
    }
    // The recorder belongs to the test, not to the patcher. It leaves the views list first, so
    // that the patcher is freed without it, and is freed last.
    void TearDown() override {
        if (view) linklist_chuckobject(p->views, view);
        freeobject(p);
        if (view) freeobject(view);
    }
    // A view of the patcher that records what the patcher tells it.
    void add_view() {
        // The fixture keeps one recorder only. A second call in the same test would lose the first
        // one, which TearDown would then neither take off the list nor free.
        view = new_recorder();
        linklist_append(p->views, view);
    }
    t_jpatcher *p = nullptr;
    t_object *view = nullptr;
};

// Gives the number in an id of the form "pat-12", here 12. If the id does not have that form,
// sscanf leaves n alone and the result is -1.
long number_of(t_symbol *id) {
    long n = -1;
    std::sscanf(id->name, "pat-%ld", &n);
    return n;
}

TEST_F(Patcher, PatchersMadeOneAfterTheOtherGetConsecutiveIds) {
    t_jpatcher *q = new_patcher();
    ASSERT_NE(q, nullptr);
    // This also checks the form of the ids: if neither could be read, both sides would start from
    // -1 and the comparison would be -1 against 0.
    EXPECT_EQ(number_of(q->patcherid), number_of(p->patcherid) + 1);
    EXPECT_EQ(rux::jpatcher_findbyid(q->patcherid), q);
    // The id is taken out before q is freed, since q cannot be read afterwards; the symbol itself
    // stays valid.
    t_symbol *gone = q->patcherid;
    freeobject(q);
    EXPECT_EQ(rux::jpatcher_findbyid(gone), nullptr);
}

TEST_F(Patcher, RectangleAtomsGiveTheWindowRectangleWithTheToolbar) {
    EXPECT_DOUBLE_EQ(p->defrect.x, 10);
    // The window rectangle includes the toolbar: the 200 asked for plus 26 gives 226.
    EXPECT_DOUBLE_EQ(p->defrect.height, 200 + 26);
    EXPECT_EQ(p->importing, 1);
    EXPECT_DOUBLE_EQ(p->gridsize[0], 15);
    EXPECT_EQ(object_attr_getlong(p, gensym("boxanimatetime")), 200);
    EXPECT_EQ(object_attr_getlong(p, gensym("locked")), 1);
}

TEST_F(Patcher, ClippedAttributesKeepTheirRange) {
    // Each row sets a value and reads it back: 20000 is cut to 10000, and -3 is raised to 0. A
    // value inside the range, such as 500, comes back as it was.
    const struct { const char *name; t_atom_long set, stored; } cases[] = {
        {"boxanimatetime", 20000, 10000}, {"boxanimatetime", -3, 0}, {"boxanimatetime", 500, 500},
        {"toolbarheight", -5, 0},        {"toolbarheight", 40, 40},
    };
    for (const auto &c : cases) {
        object_attr_setlong(p, gensym(c.name), c.set);
        EXPECT_EQ(object_attr_getlong(p, gensym(c.name)), c.stored) << c.name << " " << c.set;
    }
}

TEST_F(Patcher, RefusedValuesAnswerMinusOne) {
    t_atom three[3];
    for (int i = 0; i < 3; ++i) atom_setfloat(three + i, 5);
    // A rectangle needs four numbers. Three are refused as a whole, so the x of 10 stays and is
    // not replaced by the first 5.
    EXPECT_EQ(object_attr_setvalueof(p, gensym("rect"), 3, three), -1);
    EXPECT_DOUBLE_EQ(p->defrect.x, 10);
    t_atom zero;
    atom_setlong(&zero, 0);
    // Zero is refused even though the attribute is already 0, so the answer depends on the value
    // given and not on whether it would change anything.
    EXPECT_EQ(object_attr_setvalueof(p, gensym("noedit"), 1, &zero), -1);
    EXPECT_EQ(p->noedit, 0);
    t_atom one;
    atom_setlong(&one, 1);
    EXPECT_EQ(object_attr_setvalueof(p, gensym("noedit"), 1, &one), 0);
    EXPECT_EQ(p->noedit, 1);
}

// The lock state belongs to the views; the unsaved-changes mark is the document's, kept by the
// patcher so that it holds also where no window shows it.
TEST_F(Patcher, LockedStoresNothingDirtyIsKeptAndBothTellTheirClients) {
    t_object *client = new_recorder();
    // The recorder has to be attached to the patcher to receive its attribute notifications; it is
    // not in the views list here.
    ASSERT_EQ(object_attach_byptr(client, p), RUX_ERR_NONE);
    object_attr_setlong(p, gensym("locked"), 0);
    object_attr_setlong(p, gensym("dirty"), 1);
    // The setter was given 0 but the field still holds 1, although the clients are told of a
    // change.
    EXPECT_EQ(p->locked, 1);
    EXPECT_EQ(p->dirty, 1);
    EXPECT_EQ(object_attr_getlong(p, gensym("dirty")), 1);
    EXPECT_TRUE(heard_line("notify attr_modified locked"));
    EXPECT_TRUE(heard_line("notify attr_modified dirty"));
    object_detach_byptr(client, p);
    freeobject(client);
}

TEST_F(Patcher, GridSizeTellsTheViewsOnlyWhenItChanges) {
    add_view();
    // 15 by 15 is what a new patcher has already, so nothing changes and no view may be told.
    const double same[2] = {15, 15};
    object_attr_setdouble_array(p, gensym("gridsize"), 2, same);
    EXPECT_FALSE(heard_line("patchernotify snaptogrid"));
    // 1 or less leaves that axis; one value sets both.
    const double partial[2] = {1, 20.7};
    object_attr_setdouble_array(p, gensym("gridsize"), 2, partial);
    EXPECT_TRUE(heard_line("patchernotify snaptogrid"));
    EXPECT_DOUBLE_EQ(p->gridsize[0], 15);
    // The fraction is dropped, not rounded: 20.7 is stored as 20.
    EXPECT_DOUBLE_EQ(p->gridsize[1], 20);
    object_attr_setfloat(p, gensym("gridsize"), 8);
    EXPECT_DOUBLE_EQ(p->gridsize[0], 8);
    EXPECT_DOUBLE_EQ(p->gridsize[1], 8);
}

TEST_F(Patcher, GlobalNamesAreUniqueAmongPatchers) {
    t_jpatcher *q = new_patcher();
    object_attr_setsym(p, gensym("globalpatchername"), gensym("main"));
    // The name is taken by p, so q gets "main[1]". Were q named first, the two results would be
    // swapped.
    object_attr_setsym(q, gensym("globalpatchername"), gensym("main"));
    EXPECT_EQ(object_attr_getsym(q, gensym("globalpatchername")), gensym("main[1]"));
    // A name that already maps to this patcher counts as free.
    object_attr_setsym(p, gensym("globalpatchername"), gensym("main"));
    EXPECT_EQ(object_attr_getsym(p, gensym("globalpatchername")), gensym("main"));
    // The fixture frees only p, so a second patcher is the test's own to free.
    freeobject(q);
}

TEST_F(Patcher, ADictionaryPatcherIsCurrentOnlyWhileItIsBuilt) {
    // While a patcher is built from a dictionary, the symbol "#P" points to it. The old pointer is
    // saved here to check that it is back once the constructor has returned.
    void *before = gensym("#P")->thing;
    t_dictionary *d = dictionary_new();
    t_atom a;
    atom_setobj(&a, d);
    auto *q = static_cast<t_jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(gensym("#P")->thing, before);
    // The dictionary is empty, so these are the defaults: no import is under way, and the width is
    // 640. The fixture's patcher, made from rectangle atoms, has importing at 1.
    EXPECT_EQ(q->importing, 0);
    EXPECT_DOUBLE_EQ(q->defrect.width, 640);
    freeobject(q);
    freeobject(d);
}

}  // namespace
