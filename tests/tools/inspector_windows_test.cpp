// The inspector's categories and tab bar, the floating inspector window that follows the
// selection of a view, and the single inspector windows (without a display).
#include "tools/inspector_fixture.h"

#include <algorithm>

// Declared by hand with C linkage, so the linker matches it by name alone: if the definition's
// parameters change, this line must change with it, as no compiler check spans the two.
extern "C" t_rux_err hashtab_funall_sorted2(t_hashtab *a, t_hashtab *b, void *arg);

namespace insptest {

namespace {

using Names = std::vector<std::string>;

// Starting from a zero count and a null pointer makes the getter allocate the atoms, which then
// belong to the caller and are freed here. The names are copied into strings first, so the result
// does not depend on the freed array.
Names tabs_of(t_object *bar) {
    long n = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(bar, gensym("tabs"), &n, &av);
    Names out;
    for (long i = 0; i < n; ++i) out.push_back(atom_getsym(av + i)->name);
    sysmem_freeptr(av);
    return out;
}

// Gives an empty string when the attribute returns no atoms, so a comparison with an expected tab
// name fails instead of reading a missing atom.
std::string activetab(t_object *bar) {
    long n = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(bar, gensym("activetabname"), &n, &av);
    std::string out = n > 0 ? atom_getsym(av)->name : "";
    sysmem_freeptr(av);
    return out;
}

// A stand-in for a patcher view: its "selectedboxes" changes are heard by its clients.
struct t_fakeview {
    // Must stay the first member, because the same memory is used as a t_fakeview and as a
    // t_object.
    t_object ob;
    void *obex;
    // How many atoms at the start of boxes are valid. The setter keeps it at 16 or below, the size
    // of the array.
    long count;
    t_atom boxes[16];
};

// Room for count atoms is made in the caller's array before the copy, and a failure there is
// returned with nothing copied.
t_rux_err fakeview_get(t_fakeview *x, t_object *, long *ac, t_atom **av) {
    if (t_rux_err e = rux::attr_room(ac, av, x->count)) return e;
    std::copy(x->boxes, x->boxes + x->count, *av);
    return RUX_ERR_NONE;
}
// Atoms past the sixteenth are dropped: a selection of 20 boxes would be stored as its first 16,
// with count at 16.
t_rux_err fakeview_set(t_fakeview *x, t_object *, long ac, t_atom *av) {
    x->count = std::min(ac, 16L);
    std::copy(av, av + x->count, x->boxes);
    return RUX_ERR_NONE;
}

// The class is made on the first call and reused after that, since the static is initialised once.
// The attribute has its own getter and setter because its value is spread over two fields, count
// and boxes, which an offset alone could not describe.
t_fakeview *fakeview() {
    static t_class *c = [] {
        t_class *k = class_new("insptest_view", nullptr, nullptr, sizeof(t_fakeview), nullptr, 0);
        class_obexoffset_set(k, offsetof(t_fakeview, obex));
        class_addattr(k, attr_offset_new("selectedboxes", gensym("object"), 0, rux::as_method(fakeview_get),
                                         rux::as_method(fakeview_set), offsetof(t_fakeview, count)));
        return k;
    }();
    return static_cast<t_fakeview *>(object_alloc(c));
}

}  // namespace

class InspectorWindows : public Inspector {
protected:
    // A failed ASSERT here leaves SetUp early, and the test body is then not run. The base SetUp
    // comes first, as the fixture's helpers are used right after it.
    void SetUp() override {
        Inspector::SetUp();
        controller = rux::inspectorcontroller_get();
        ASSERT_NE(controller, nullptr);
        view = fakeview();
        keep(&view->ob);
    }
    // The controller is fetched, not created, by this fixture and is not freed here, so its
    // inspectees are cleared to keep one test's boxes out of the next. Its window goes too, before
    // the base class tears down the objects that it showed.
    void TearDown() override {
        rux::inspectorcontroller_setinspectees(controller, nullptr, 0, nullptr);
        if (t_object *w = rux::inspector_window()) object_free(w);
        Inspector::TearDown();
    }
    // Without a window the title is empty, which differs from "inspector", the title of a window
    // with nothing selected.
    std::string title() {
        t_object *w = rux::inspector_window();
        return w ? object_attr_getsym(w, gensym("title"))->name : "";
    }
    // Read from the controller on each call, so a test does not hold on to a bar across a change
    // of selection.
    t_object *tabs() { return controller->tabs; }
    void notify(const char *msg) { object_notify(view, gensym(msg), nullptr); }

    rux::t_inspectorcontroller *controller = nullptr;
    t_fakeview *view = nullptr;
};

TEST_F(Inspector, CategoriesMakeTabsAfterAllInByteOrder) {
    t_object *a = keep(thing());
    rux::t_inspector *x = inspect({a});
    x->catcolors = 1;
    t_object *bar = rux::inspector_newtabs(patcher, x, "", 22);
    ASSERT_NE(bar, nullptr);
    // Byte order of the names: A, B, P, V. The last two are categories without a fixed number, so
    // they take 6 and 7 in that same order.
    EXPECT_EQ(tabs_of(bar), (Names{"All", "Appearance", "Behavior", "Parameter", "Value"}));
    EXPECT_EQ(object_attr_getlong(bar, gensym("numtabs")), 5);
    // Fixed numbers for known categories, 6 and on for the others.
    t_object *n = nullptr;
    hashtab_lookup(x->catnumbers, gensym("Behavior"), &n);
    // The table holds the number itself in the pointer's bits, not an object, so the value is cast
    // back and must not be dereferenced.
    EXPECT_EQ(reinterpret_cast<intptr_t>(n), 2);
    hashtab_lookup(x->catnumbers, gensym("Parameter"), &n);
    EXPECT_EQ(reinterpret_cast<intptr_t>(n), 6);
    hashtab_lookup(x->catnumbers, gensym("Value"), &n);
    EXPECT_EQ(reinterpret_cast<intptr_t>(n), 7);
    // A category marked to come first follows "All".
    object_attr_enforcelocal(a, gensym("speed"));
    object_attr_addattr_format(a, "speed", "category", gensym("symbol"), 0, "s", gensym("Zebra"));
    object_attr_addattr_format(a, "speed", "category_first", gensym("long"), 0, "l", 1L);
    t_object *second = rux::inspector_newtabs(patcher, x, "", 22);
    // Zebra would come last by its bytes, so second place shows that category_first took effect.
    // Behavior disappears because speed was its one row and has moved to Zebra.
    EXPECT_EQ(tabs_of(second), (Names{"All", "Zebra", "Appearance", "Parameter", "Value"}));
}

TEST_F(Inspector, FontCategoryColoursItsTab) {
    t_object *a = keep(thing());
    object_attr_enforcelocal(a, gensym("level"));
    object_attr_addattr_format(a, "level", "category", gensym("symbol"), 0, "s", gensym("Font"));
    rux::t_inspector *x = inspect({a});
    x->catcolors = 1;
    t_object *bar = rux::inspector_newtabs(patcher, x, "", 22);
    // Moving level to Font leaves Appearance without a row, so the tabs start All, Behavior, Font,
    // which puts Font at index 2.
    ASSERT_EQ(tabs_of(bar)[2], "Font");
    t_object *n = nullptr;
    hashtab_lookup(x->catnumbers, gensym("Font"), &n);
    const t_jrgba c = rux::inspector_categorycolor(reinterpret_cast<intptr_t>(n), true);
    // The colour's parts run from 0 to 1, so a red of 230/255, about 0.902, is scaled back to 230
    // before comparing.
    EXPECT_NEAR(c.red * 255, 230, 1e-6);
    EXPECT_NEAR(c.green * 255, 240, 1e-6);
    EXPECT_NEAR(c.blue * 255, 200, 1e-6);
}

TEST_F(Inspector, InnerObjectsGiveTheirCategoriesAndClassTabFirst) {
    t_object *b = box("insptest");
    rux::t_inspector *x = inspect({b});
    t_object *bar = rux::inspector_newtabs(patcher, x, "", 22);
    const Names t = tabs_of(bar);
    // Fatal on purpose: the next line builds a range of six names, which would run past the end of
    // a shorter list.
    ASSERT_GE(t.size(), 6u);
    EXPECT_EQ(Names(t.begin(), t.begin() + 6), (Names{"All", "Appearance", "Behavior", "Parameter", "Value", "insptest"}));
    EXPECT_TRUE(rux::inspector_objecttabs());
    // The class tab shows every row of that class, whatever its category.
    rux::inspector_selectcategory(x, gensym("insptest"));
    const Names shown = names(x);
    // The count equals the whole table of inner rows, so none was filtered out by its category.
    // The loop below adds that no row of the box itself slipped in.
    EXPECT_EQ(static_cast<long>(shown.size()), hashtab_getsize(x->innerrows));
    for (rux::t_attreditor *r : rows(x)) EXPECT_TRUE(r->inner) << r->name->name;
}

TEST_F(Inspector, ChoosingACategoryShowsItsRowsAndHidesSwitchedOffParameters) {
    t_object *a = keep(thing());
    rux::t_inspector *x = inspect({a});
    struct Case {
        const char *category;
        Names shown;
    } cases[] = {
        {"Value", {"alpha", "beta", "gamma", "delta"}},
        {"Parameter", {"gain", "parameter_enable"}},
        {"Behavior", {"speed"}},
    };
    for (const Case &c : cases) {
        rux::inspector_selectcategory(x, gensym(c.category));
        EXPECT_EQ(names(x), c.shown) << c.category;
    }
    // With the parameter switched off, choosing the category again drops gain but keeps
    // parameter_enable, the row through which it can be switched on again. The same filter applies
    // under All.
    object_attr_setlong(a, gensym("parameter_enable"), 0);
    rux::inspector_selectcategory(x, gensym("Parameter"));
    EXPECT_EQ(names(x), (Names{"parameter_enable"}));
    rux::inspector_selectcategory(x, gensym("All"));
    const Names all = names(x);
    EXPECT_EQ(std::count(all.begin(), all.end(), "gain"), 0);
    EXPECT_EQ(all.front(), "level");
    // The choice is kept for the object and for its class.
    EXPECT_EQ(rux::inspector_lookuptab(a), gensym("All"));
}

TEST_F(Inspector, TheSortedVisitOfTwoTablesFiltersEveryRow) {
    t_object *b = box("insptest");
    rux::t_inspector *x = inspect({b});
    // The last argument is the category to filter by. One that no row has hides all of them,
    // including any left showing before, and the visit still returns 0.
    EXPECT_EQ(hashtab_funall_sorted2(x->rows, x->innerrows, gensym("Nothing")), 0);
    EXPECT_TRUE(names(x).empty());
    EXPECT_EQ(hashtab_funall_sorted2(x->rows, x->innerrows, gensym("All")), 0);
    const std::vector<rux::t_attreditor *> r = rows(x);
    EXPECT_EQ(static_cast<long>(r.size()), hashtab_getsize(x->rows) + hashtab_getsize(x->innerrows));
    // The rows of the inner object come as one block ahead of the rows of the box.
    EXPECT_TRUE(std::is_partitioned(r.begin(), r.end(), [](rux::t_attreditor *e) { return e->inner; }));
    // rowcompare is a three-way comparison, turned here into the "less than" that is_sorted needs.
    // The whole list is checked, so the comparison must also agree with the inner rows coming
    // first.
    EXPECT_TRUE(std::is_sorted(r.begin(), r.end(), [](rux::t_attreditor *a, rux::t_attreditor *b) {
        return rux::inspector_rowcompare(a, b) < 0;
    }));
}

TEST_F(InspectorWindows, TitleNamesTheClassOrMultipleObjects) {
    t_object *b1 = box("insptest", 10), *b2 = box("insptest", 100), *b3 = box("insptest2", 200);
    select(view, {b1, b2});
    // Names the view while passing no boxes, although two are selected in it; the boxes are handed
    // over in the second call.
    rux::inspectorcontroller_setinspectees(controller, &view->ob, 0, nullptr);
    std::vector<t_atom> av(2);
    atom_setobj(&av[0], b1);
    atom_setobj(&av[1], b2);
    rux::inspectorcontroller_setinspectees(controller, &view->ob, 2, av.data());
    EXPECT_EQ(title(), "insptest inspector");
    // From here on the controller is not called again: it has to hear the view's selection change
    // and retitle the window itself. The two boxes differ in class, so neither class name is used.
    select(view, {b1, b3});
    EXPECT_EQ(title(), "multiple objects inspector");
    select(view, {});
    EXPECT_EQ(title(), "inspector");
    EXPECT_EQ(controller->box, nullptr);
}

// The patcher itself is titled by its name (or as a patcher while it has none), not by its class.
TEST_F(InspectorWindows, ThePatcherIsTitledByItsNameNotItsClass) {
    t_atom a;
    atom_setobj(&a, patcher);
    rux::inspectorcontroller_setinspectees(controller, &view->ob, 1, &a);
    EXPECT_EQ(title(), "patcher inspector");
    // The patcher is dropped before it is renamed and set again afterwards, so the new title comes
    // from selecting it anew, not from a rename heard while it is shown.
    rux::inspectorcontroller_setinspectees(controller, &view->ob, 0, nullptr);
    t_atom name;
    atom_setsym(&name, gensym("mixer"));
    object_method_typed(patcher, gensym("patcher"), 1, &name, nullptr);
    rux::inspectorcontroller_setinspectees(controller, &view->ob, 1, &a);
    EXPECT_EQ(title(), "mixer inspector");
}

TEST_F(InspectorWindows, ASelectionChangedDuringADragIsFollowedWhenTheDragEnds) {
    t_object *b1 = box("insptest", 10), *b2 = box("insptest2", 100);
    t_atom a;
    atom_setobj(&a, b1);
    rux::inspectorcontroller_setinspectees(controller, &view->ob, 1, &a);
    ASSERT_NE(controller->box, nullptr);
    // While the drag lasts, the title and the object list must both stay with b1, although the
    // view already has b2 selected.
    notify("startdrag");
    select(view, {b2});
    EXPECT_EQ(title(), "insptest inspector");
    EXPECT_EQ(rux::objectlist_first(controller->objects), b1);
    // Nothing is selected again after this, so the controller must itself take up the change that
    // it put off.
    notify("enddrag");
    EXPECT_EQ(title(), "insptest2 inspector");
    EXPECT_EQ(rux::objectlist_first(controller->objects), b2);
}

TEST_F(InspectorWindows, AClosedWindowReopensWhereItWas) {
    t_object *b1 = box("insptest", 10);
    t_atom a;
    atom_setobj(&a, b1);
    rux::inspectorcontroller_setinspectees(controller, &view->ob, 1, &a);
    t_object *w = rux::inspector_window();
    ASSERT_NE(w, nullptr);
    const double moved[4] = {321, 123, 450, 380};
    object_attr_setdouble_array(w, gensym("rect"), 4, moved);
    // Frees the window while its box is still selected. The same call as before must then build a
    // new window, placed from the rect that the old one left behind.
    object_free(w);
    EXPECT_EQ(rux::inspector_window(), nullptr);
    rux::inspectorcontroller_setinspectees(controller, &view->ob, 1, &a);
    w = rux::inspector_window();
    ASSERT_NE(w, nullptr);
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(w, gensym("rect"), 4, r);
    EXPECT_DOUBLE_EQ(r[0], 321);
    EXPECT_DOUBLE_EQ(r[1], 123);
}

TEST_F(InspectorWindows, ATabChosenForOneObjectReturnsWhenItAloneIsSelectedAgain) {
    t_object *b1 = box("insptest", 10), *b2 = box("insptest2", 100);
    select(view, {});
    rux::inspectorcontroller_setinspectees(controller, &view->ob, 0, nullptr);
    select(view, {b1});
    t_atom a;
    atom_setobj(&a, b1);
    rux::inspectorcontroller_setinspectees(controller, &view->ob, 1, &a);
    ASSERT_NE(tabs(), nullptr);
    // Picks a tab by name by sending the bar a symbol message. The bar is looked up at the time of
    // the call, so the helper works after the selection has changed.
    auto choose = [this](const char *name) {
        t_atom a;
        atom_setsym(&a, gensym(name));
        object_method_typed(tabs(), gensym("symbol"), 1, &a, nullptr);
    };
    choose("Behavior");
    EXPECT_EQ(activetab(tabs()), "Behavior");
    select(view, {b2});
    choose("Value");
    EXPECT_EQ(activetab(tabs()), "Value");
    // By now b1 was left on Behavior and b2 on Value, so each return to a box must bring back its
    // own tab, not the one chosen last.
    select(view, {b1});
    EXPECT_EQ(activetab(tabs()), "Behavior");
    select(view, {b2});
    EXPECT_EQ(activetab(tabs()), "Value");
}

TEST_F(Inspector, PreferencesTwiceShowOneWindowAtTheDefaultPlace) {
    t_object *a = keep(thing());
    t_object *first = rux::singleinspector_open(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rux::singleinspector_open(a), first);
    // The inspector is returned as a plain t_object, and the cast reaches its window, box and
    // tabs. It relies on the object header being at the start of the struct.
    auto *si = reinterpret_cast<rux::t_singleinspector *>(first);
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(si->window, gensym("rect"), 4, r);
    EXPECT_EQ((std::vector<double>(r, r + 4)), (std::vector<double>{100, 100, 300, 400}));
    EXPECT_EQ(object_attr_getsym(si->window, gensym("title")), gensym("inspector"));
    rux::t_inspector *box = rux::inspector_cast(si->box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objtype, 0);
    EXPECT_EQ(box->boxtarget, 0);
    // Freeing the window is enough to end the inspector too: the lookup by object finds nothing
    // afterwards.
    object_free(si->window);
    EXPECT_EQ(rux::singleinspector_for(a), nullptr);
}

TEST_F(Inspector, ThePreferencesWindowIsShapedByTheControlObject) {
    // The control object is found through the symbol "rux", whose thing field points to it.
    t_object *control = static_cast<t_object *>(gensym("rux")->thing);
    ASSERT_NE(control, nullptr);
    object_method(control, gensym("preferences"));
    // The second message must not make a second inspector: freeing one window at the end leaves
    // none for the control object.
    object_method(control, gensym("preferences"));
    auto *si = reinterpret_cast<rux::t_singleinspector *>(rux::singleinspector_for(control));
    ASSERT_NE(si, nullptr);
    EXPECT_EQ(object_attr_getsym(si->window, gensym("title")), gensym("Preferences"));
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(si->window, gensym("rect"), 4, r);
    EXPECT_EQ((std::vector<double>(r, r + 4)), (std::vector<double>{100, 100, 640, 360}));
    rux::t_inspector *box = rux::inspector_cast(si->box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->clueclass, gensym("rux"));
    EXPECT_EQ(box->cluelookupattr, 1);
    EXPECT_DOUBLE_EQ(box->name_width, 336);
    EXPECT_GT(hashtab_getsize(box->rows), 0);
    object_free(si->window);
    EXPECT_EQ(rux::singleinspector_for(control), nullptr);
}

TEST_F(Inspector, FreeingTheInspectedObjectClosesItsWindowAndForgetsItsPlace) {
    // Not handed to keep(), as the test frees the object itself.
    t_object *a = thing();
    t_object *si = rux::singleinspector_open(a);
    ASSERT_NE(si, nullptr);
    // Taken as a baseline, so the test does not depend on places that earlier tests left behind.
    const long kept = rux::singleinspector_keptrects();
    // Closing keeps the place for the object; freeing the object forgets it.
    object_free(reinterpret_cast<rux::t_singleinspector *>(si)->window);
    EXPECT_EQ(rux::singleinspector_keptrects(), kept + 1);
    object_free(a);
    EXPECT_EQ(rux::singleinspector_keptrects(), kept);
    t_object *b = thing();
    si = rux::singleinspector_open(b);
    ASSERT_NE(si, nullptr);
    // Here the object goes while its window is still open, so the inspector must close and must
    // not store a place for an object that no longer exists.
    object_free(b);
    EXPECT_EQ(rux::singleinspector_for(b), nullptr);
    EXPECT_EQ(rux::singleinspector_keptrects(), kept);
}

TEST_F(Inspector, ASingleInspectorRemembersItsTabByClass) {
    t_object *a = keep(thing());
    t_object *si = rux::singleinspector_open(a);
    auto *s = reinterpret_cast<rux::t_singleinspector *>(si);
    ASSERT_NE(s->tabs, nullptr);
    // Tabs count from 0, so 2 is Behavior after All and Appearance. The number is widened to
    // pointer size because object_method passes its arguments untyped.
    object_method(s->tabs, gensym("int"), reinterpret_cast<void *>(2L));
    const std::string chosen = activetab(s->tabs);
    EXPECT_EQ(chosen, "Behavior");
    object_free(s->window);
    // A different object of the same kind, so its tab can come from what was remembered for the
    // class and not for the object.
    t_object *b = keep(thing());
    auto *again = reinterpret_cast<rux::t_singleinspector *>(rux::singleinspector_open(b));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(activetab(again->tabs), "Behavior");
    object_free(again->window);
}

}  // namespace insptest
