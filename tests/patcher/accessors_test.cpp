// The exported accessors of patchers, boxes, cords, views and text fields, and where an object
// box finds its completions.
#include "patcher_test_util.h"

#include <cstddef>

#include "rux_jpatcher.h"
#include "rux_jpatchline.h"
#include "rux_newobject.h"
#include "rux_patcherview.h"
#include "rux_preferences.h"
#include "rux_uiconvert.h"
#include "rux_textfield.h"
#include "patcher/boxes/jbox_completion.h"
#include "view/canvas/patcherview/patcherview.h"

namespace {

using patchertest::new_patcher;
using rux::t_jpatcher;

// The same flags go to the class and to each box, and the tests lean on both: with JBOX_TEXTFIELD
// the box has the text field read as box->textfield, and JBOX_COLOR goes with the colour set and
// read back below.
const long kFlags = JBOX_TEXTFIELD | JBOX_COLOR;

// Declared ahead because the two functions need each other: the class takes the constructor's
// address, and the constructor asks for the class to allocate from.
void *viewaccessbox_new(t_symbol *, long argc, t_atom *argv);
void viewaccessbox_free(t_jbox *b) { jbox_free(b); }
// What the box's "autocompletion" method hands out. It is null except while the completion test
// runs, which sets it and clears it again.
t_object *g_source = nullptr;

// The class is built and registered on the first call and kept in the static pointer, so later
// boxes share it and the name is registered once.
t_class *viewaccessbox_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("viewaccessbox", reinterpret_cast<t_method>(viewaccessbox_new),
                  reinterpret_cast<t_method>(viewaccessbox_free), sizeof(t_jbox), nullptr, A_GIMME, 0);
    jbox_initclass(c, kFlags);
    // The unary plus turns the captureless lambda into a plain function pointer, which can then be
    // cast to t_method. The answer goes out through the pointer argument; the return value carries
    // nothing. A_CANT marks a method with C arguments that a patcher message cannot call.
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_jbox *, t_object **out) -> void * {
                        *out = g_source;
                        return nullptr;
                    }),
                    "autocompletion", A_CANT, 0);
    class_register(gensym("box"), c);
    return c;
}

// The fixture calls this directly, not through the registry, so the atoms must come as jbox_new
// takes them: the patcher first, then the dictionary with the box's settings.
void *viewaccessbox_new(t_symbol *, long argc, t_atom *argv) {
    auto *b = static_cast<t_jbox *>(object_alloc(viewaccessbox_class()));
    if (!b) return nullptr;
    jbox_new(b, kFlags, argc, argv);
    // The box is its own inner object, so jbox_get_object answers the box itself. jbox_ready comes
    // last, once the box is set up.
    b->object = &b->header;
    jbox_ready(b);
    return b;
}

// Each test gets a fresh patcher holding one box and shown by one view, which is why a count of 1
// and "first" box and view can be checked exactly. The box has no free of its own: it lives in the
// patcher and goes with it, after the view is freed.
class ViewAccess : public ::testing::Test {
protected:
    void SetUp() override {
        rux::patcherview_initclass();
        p = new_patcher();
        ASSERT_NE(p, nullptr);
        // The two rectangles differ in all four numbers, so one x or width tells which layer was
        // read: 10 and 60 for patching, 100 and 80 for presentation.
        t_dictionary *d = dictionary_sprintf("@patching_rect 10 20 60 30 @presentation_rect 100 200 80 40");
        t_atom av[2];
        atom_setobj(av, p);
        atom_setobj(av + 1, d);
        box = static_cast<t_jbox *>(viewaccessbox_new(nullptr, 2, av));
        // The dictionary stays the fixture's own and is freed once the box has been built from it.
        freeobject(d);
        ASSERT_NE(box, nullptr);
        t_atom a;
        atom_setobj(&a, p);
        view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a));
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        freeobject(view);
        freeobject(p);
    }
    t_jpatcher *p = nullptr;
    t_jbox *box = nullptr;
    t_object *view = nullptr;
};

TEST_F(ViewAccess, ThePresentationRectangleOnlyInAPresentationView) {
    // Without a view the patching rectangle is the answer, as it is for a view with presentation
    // off. Only the third case, a view with presentation on, gives x 100 and width 80.
    struct Case {
        bool withView;
        char presentation;
        double x;
    } cases[] = {{false, 0, 10}, {true, 0, 10}, {true, 1, 100}};
    for (const Case &c : cases) {
        object_attr_setchar(view, gensym("presentation"), c.presentation);
        t_rect r = {-1, -1, -1, -1};
        ASSERT_EQ(jbox_get_rect_for_view(&box->header, c.withView ? view : nullptr, &r), RUX_ERR_NONE);
        EXPECT_DOUBLE_EQ(r.x, c.x) << c.withView << int{c.presentation};
        EXPECT_DOUBLE_EQ(r.width, c.x == 10 ? 60 : 80);
    }
    // Left unset on purpose: both calls below must be refused, and nothing reads it afterwards.
    t_rect r;
    EXPECT_EQ(jbox_get_rect_for_view(nullptr, view, &r), RUX_ERR_GENERIC);
    EXPECT_EQ(jbox_get_rect_for_view(&box->header, view, nullptr), RUX_ERR_GENERIC);
}

TEST_F(ViewAccess, TextMarginsFillOnlyTheOutputsAsked) {
    t_object *tf = box->textfield;
    ASSERT_NE(tf, nullptr);
    // The order is left, top, right, bottom. Asking for the second and fourth outputs must
    // therefore give 2 and 4, with null accepted for the two not wanted.
    const double set[4] = {1, 2, 3, 4};
    object_attr_setdouble_array(tf, gensym("textmargins"), 4, set);
    double top = 0, bottom = 0;
    EXPECT_EQ(textfield_get_textmargins(tf, nullptr, &top, nullptr, &bottom), RUX_ERR_NONE);
    EXPECT_DOUBLE_EQ(top, 2);
    EXPECT_DOUBLE_EQ(bottom, 4);
    double left = 7;
    EXPECT_EQ(textfield_get_textmargins(nullptr, &left, nullptr, nullptr, nullptr), RUX_ERR_GENERIC);
    // An object without the attribute leaves the outputs untouched.
    EXPECT_EQ(textfield_get_textmargins(view, &left, nullptr, nullptr, nullptr), RUX_ERR_GENERIC);
    EXPECT_DOUBLE_EQ(left, 7);
}

TEST_F(ViewAccess, CompletionSourceNeedsThePreference) {
    // The preference outlives this test, so its value is kept and put back at the end. The checks
    // between are EXPECT, not ASSERT, so a failure does not skip the restoring lines.
    const char before = preferences_getchar("autocompletion");
    // Only the pointer is compared, so the view serves as the source here, and then as an object
    // that lacks the method.
    g_source = view;
    preferences_setchar("autocompletion", 1);
    EXPECT_EQ(rux::jbox_getautocompletion(&box->header), view);
    EXPECT_EQ(rux::jbox_getautocompletion(view), nullptr);  // no "autocompletion" method
    // The method and its source are still in place; the preference alone turns the answer to null.
    preferences_setchar("autocompletion", 0);
    EXPECT_EQ(rux::jbox_getautocompletion(&box->header), nullptr);
    preferences_setchar("autocompletion", before);
    g_source = nullptr;
}

TEST_F(ViewAccess, CharSettersPassTheLowEightBits) {
    // Starting from locked makes the next step a visible change: 256 is 0x100, whose low eight
    // bits are 0, so the view unlocks. 257 leaves 1 and locks it again. The value is set on the
    // patcher and read from its view.
    object_attr_setchar(view, gensym("locked"), 1);
    ASSERT_EQ(patcherview_get_locked(view), 1);
    EXPECT_EQ(jpatcher_set_locked(&p->ob, 256), RUX_ERR_NONE);
    EXPECT_EQ(patcherview_get_locked(view), 0);
    EXPECT_EQ(jpatcher_set_locked(&p->ob, 257), RUX_ERR_NONE);
    EXPECT_EQ(patcherview_get_locked(view), 1);
    EXPECT_EQ(jpatcher_set_locked(nullptr, 1), RUX_ERR_GENERIC);
    EXPECT_EQ(jbox_set_hidden(&box->header, 1), RUX_ERR_NONE);
    EXPECT_EQ(jbox_get_hidden(&box->header), 1);
    EXPECT_EQ(box->hidden, 1);
    // The box was hidden just above, so 0x100 arriving as 0 shows it again.
    EXPECT_EQ(jbox_set_hidden(&box->header, 0x100), RUX_ERR_NONE);
    EXPECT_EQ(jbox_get_hidden(&box->header), 0);
}

TEST_F(ViewAccess, SetRectWritesBothLayers) {
    const t_rect r{33, 44, 55, 66};
    ASSERT_EQ(jbox_set_rect(&box->header, &r), RUX_ERR_NONE);
    // In each round `got` is the layer the view shows and `other` is the layer it does not. The
    // position is checked on the shown layer, so the two rounds together cover both.
    for (char presentation : {0, 1}) {
        object_attr_setchar(view, gensym("presentation"), presentation);
        t_rect got{}, other{};
        ASSERT_EQ(jbox_get_rect_for_view(&box->header, view, &got), RUX_ERR_NONE);
        ASSERT_EQ(jbox_get_rect_for_sym(&box->header, gensym(presentation ? "patching_rect" : "presentation_rect"), &other),
                  RUX_ERR_NONE);
        EXPECT_EQ(got.x, 33) << int{presentation};
        EXPECT_EQ(got.y, 44) << int{presentation};
        EXPECT_EQ(got.width, other.width);
        EXPECT_EQ(got.height, other.height);
    }
    const t_pt pos{7, 8};
    ASSERT_EQ(jbox_set_position(&box->header, &pos), RUX_ERR_NONE);
    // One coordinate is taken from each layer: x from patching, y from presentation. Both must
    // come from the single jbox_set_position call.
    t_pt a{}, b{};
    jbox_get_patching_position(&box->header, &a);
    jbox_get_presentation_position(&box->header, &b);
    EXPECT_EQ(a.x, 7);
    EXPECT_EQ(b.y, 8);
    const t_size size{90, 25};
    ASSERT_EQ(jbox_set_size(&box->header, &size), RUX_ERR_NONE);
    t_rect pr{};
    ASSERT_EQ(jbox_get_presentation_rect(&box->header, &pr), RUX_ERR_NONE);
    EXPECT_EQ(pr.width, 90);
    // Writing for a view writes the layer the view shows.
    object_attr_setchar(view, gensym("presentation"), 1);
    const t_rect q{1, 2, 30, 40};
    ASSERT_EQ(jbox_set_rect_for_view(&box->header, view, &q), RUX_ERR_NONE);
    ASSERT_EQ(jbox_get_rect_for_sym(&box->header, gensym("presentation_rect"), &pr), RUX_ERR_NONE);
    EXPECT_EQ(pr.x, 1);
    // The patching x is still the 7 set by position above, so writing for a presentation view left
    // the other layer alone.
    ASSERT_EQ(jbox_get_patching_rect(&box->header, &pr), RUX_ERR_NONE);
    EXPECT_EQ(pr.x, 7);
    // Writing needs a view to choose the layer, unlike reading, where a null view falls back to
    // the patching rectangle.
    EXPECT_EQ(jbox_set_rect_for_view(&box->header, nullptr, &q), RUX_ERR_GENERIC);
    EXPECT_EQ(jbox_set_rect(&box->header, nullptr), RUX_ERR_GENERIC);
}

TEST_F(ViewAccess, NumbersPassAsSinglePrecision) {
    ASSERT_EQ(jbox_set_fontsize(&box->header, 10.1), RUX_ERR_NONE);
    // 10.1 has no exact binary form, so the float nearest to it, widened to double, differs from
    // the double 10.1. An exact comparison holds only against 10.1f.
    EXPECT_EQ(jbox_get_fontsize(&box->header), static_cast<double>(10.1f));
    EXPECT_EQ(jbox_set_fontsize(nullptr, 10), RUX_ERR_GENERIC);
    ASSERT_EQ(jbox_set_fontname(&box->header, gensym("Courier")), RUX_ERR_NONE);
    EXPECT_EQ(jbox_get_fontname(&box->header), gensym("Courier"));
    // Quarters and halves are exact in single precision, so green can be compared with EXPECT_EQ.
    const t_jrgba c{0.25, 0.5, 0.75, 1};
    ASSERT_EQ(jbox_set_color(&box->header, &c), RUX_ERR_NONE);
    t_jrgba back{};
    ASSERT_EQ(jbox_get_color(&box->header, &back), RUX_ERR_NONE);
    EXPECT_EQ(back.green, 0.5);
    EXPECT_EQ(jpatcher_set_gridsize(&p->ob, 15, 20), RUX_ERR_NONE);
    double gx = 0, gy = 0;
    // Either output may be null. The two calls fetch one half each, 15 across and 20 down.
    ASSERT_EQ(jpatcher_get_gridsize(&p->ob, &gx, nullptr), RUX_ERR_NONE);
    EXPECT_EQ(gx, 15);
    ASSERT_EQ(jpatcher_get_gridsize(&p->ob, nullptr, &gy), RUX_ERR_NONE);
    EXPECT_EQ(gy, 20);
    EXPECT_EQ(jpatcher_get_gridsize(nullptr, &gx, &gy), RUX_ERR_GENERIC);
}

TEST_F(ViewAccess, SettersReachAttachedClients) {
    t_object *client = patchertest::new_recorder();
    ASSERT_EQ(object_attach_byptr_register(client, &box->header, gensym("box")), RUX_ERR_NONE);
    // Cleared after attaching, so the lines looked for below can only come from the two setters.
    patchertest::heard().clear();
    jbox_set_ignoreclick(&box->header, 1);
    jbox_set_varname(&box->header, gensym("accessors_named"));
    EXPECT_TRUE(patchertest::heard_line("notify attr_modified ignoreclick"));
    EXPECT_TRUE(patchertest::heard_line("notify attr_modified varname"));
    EXPECT_EQ(jbox_get_varname(&box->header), gensym("accessors_named"));
    // Detached before it is freed, because the box lives on until TearDown and must not keep a
    // client that is gone.
    object_detach_byptr(client, &box->header);
    freeobject(client);
}

TEST_F(ViewAccess, PatcherMembersAndConstants) {
    EXPECT_EQ(jpatcher_get_currentfileversion(), 1);
    EXPECT_EQ(usecolor(), 1);
    EXPECT_EQ(jpatcher_is_patcher(&p->ob), 1);
    EXPECT_EQ(jpatcher_is_patcher(&box->header), 0);
    EXPECT_EQ(jpatcher_is_patcher(nullptr), 0);
    EXPECT_EQ(jbox_get_patcher(&box->header), &p->ob);
    EXPECT_EQ(jpatcher_get_firstview(&p->ob), view);
    EXPECT_EQ(patcherview_get_patcher(view), &p->ob);
    EXPECT_EQ(jpatcher_get_firstobject(&p->ob), &box->header);
    EXPECT_EQ(jpatcher_get_count(&p->ob), 1);
    // A patcher with no parent is its own top patcher.
    EXPECT_EQ(jpatcher_get_toppatcher(&p->ob), &p->ob);
    EXPECT_EQ(jpatcher_get_parentpatcher(&p->ob), nullptr);
    EXPECT_EQ(jbox_get_textfield(&box->header), box->textfield);
    EXPECT_EQ(textfield_get_owner(box->textfield), &box->header);
    ASSERT_EQ(jpatcher_set_title(&p->ob, gensym("accessor title")), RUX_ERR_NONE);
    EXPECT_EQ(jpatcher_get_title(&p->ob), gensym("accessor title"));
    ASSERT_EQ(patcherview_set_zoomfactor(view, 1.5), RUX_ERR_NONE);
    EXPECT_EQ(patcherview_get_zoomfactor(view), 1.5);
}

TEST_F(ViewAccess, TextFieldCharMembers) {
    t_object *tf = box->textfield;
    using Get = long (*)(t_object *);
    using Set = t_rux_err (*)(t_object *, long);
    struct Case {
        Get get;
        Set set;
    } cases[] = {{textfield_get_editonclick, textfield_set_editonclick},
                 {textfield_get_wordwrap, textfield_set_wordwrap},
                 {textfield_get_readonly, textfield_set_readonly},
                 {textfield_get_wantsreturn, textfield_set_wantsreturn},
                 {textfield_get_underline, textfield_set_underline}};
    for (const Case &c : cases) {
        // Setting 1 and then 0 makes at least one of the two a real change whatever the field
        // starts with, so a setter that does nothing cannot pass.
        for (long v : {1L, 0L}) {
            EXPECT_EQ(c.set(tf, v), RUX_ERR_NONE);
            EXPECT_EQ(c.get(tf), v);
        }
    }
    ASSERT_EQ(textfield_set_textmargins(tf, 1.5, 2, 3, 4), RUX_ERR_NONE);
    double l = 0;
    ASSERT_EQ(textfield_get_textmargins(tf, &l, nullptr, nullptr, nullptr), RUX_ERR_NONE);
    EXPECT_EQ(l, 1.5);
    EXPECT_EQ(textfield_set_textmargins(nullptr, 1, 2, 3, 4), RUX_ERR_GENERIC);
    const t_jrgba c{0.1, 0.2, 0.3, 0.4};
    ASSERT_EQ(textfield_set_textcolor(tf, &c), RUX_ERR_NONE);
    t_jrgba back{};
    ASSERT_EQ(textfield_get_textcolor(tf, &back), RUX_ERR_NONE);
    // 0.4 is not exact in binary, so the comparison is made in single precision with a small
    // tolerance.
    EXPECT_FLOAT_EQ(back.alpha, 0.4);
}

TEST_F(ViewAccess, HintStringCopiesBeforeFreeing) {
    jbox_set_hintstring(&box->header, "first hint");
    ASSERT_NE(box->hint, nullptr);
    EXPECT_STREQ(box->hint, "first hint");
    jbox_set_hintstring(&box->header, box->hint);  // its own text: copied before the old is freed
    EXPECT_STREQ(box->hint, "first hint");
    // Null removes the hint: the field itself becomes null, not an empty string.
    jbox_set_hintstring(&box->header, nullptr);
    EXPECT_EQ(box->hint, nullptr);
}

TEST_F(ViewAccess, ObjectOfABox) {
    EXPECT_EQ(jbox_get_object(&box->header), &box->header);
    box->object = nullptr;  // a box with no inner object answers itself
    EXPECT_EQ(jbox_get_object(&box->header), &box->header);
    // Put back as the constructor left it, before the patcher frees the box.
    box->object = &box->header;
    // The inner quotes keep "+ 1" together as one text value. This box holds a separate "+"
    // object, so here the box and its object must differ.
    t_object *ob = newobject_sprintf(&p->ob, "@ruxclass newobj @patching_rect 5 5 100 20 @text \"+ 1\"");
    ASSERT_NE(ob, nullptr);
    t_object *inner = jbox_get_object(ob);
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, ob);
    EXPECT_EQ(object_classname(inner), gensym("+"));
    EXPECT_EQ(jbox_get_object(nullptr), nullptr);
}

TEST_F(ViewAccess, CordPointsAndMembers) {
    t_object *a = newobject_sprintf(&p->ob, "@ruxclass newobj @patching_rect 5 5 40 20 @text \"+ 1\"");
    t_object *b = newobject_sprintf(&p->ob, "@ruxclass newobj @patching_rect 5 80 40 20 @text \"+ 2\"");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The message takes the source box, its outlet, the destination box and its inlet, in that
    // order; a result of 0 means the cord was made.
    t_atom av[4];
    atom_setobj(av, a);
    atom_setlong(av + 1, 0);
    atom_setobj(av + 2, b);
    atom_setlong(av + 3, 0);
    t_atom rv;
    object_method_typed(&p->ob, gensym("connect"), 4, av, &rv);
    ASSERT_EQ(atom_getlong(&rv), 0);
    t_object *line = jpatcher_get_firstline(&p->ob);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(jpatchline_get_box1(line), a);
    EXPECT_EQ(jpatchline_get_box2(line), b);
    EXPECT_EQ(jpatchline_get_outletnum(line), 0);
    // Starting at -1 makes an output that was never written fail the checks. The cord leaves a box
    // whose left edge is at x 5 and ends at one whose top is at y 80, so only these lower bounds
    // are tested, not exact points.
    double x = -1, y = -1;
    ASSERT_EQ(jpatchline_get_startpoint(line, &x, nullptr), RUX_ERR_NONE);
    EXPECT_GE(x, 5);
    ASSERT_EQ(jpatchline_get_endpoint(line, nullptr, &y), RUX_ERR_NONE);
    EXPECT_GE(y, 80);
    x = -7;
    EXPECT_EQ(jpatchline_get_startpoint(nullptr, &x, &y), RUX_ERR_GENERIC);
    EXPECT_EQ(x, -7);
    ASSERT_EQ(jpatchline_set_straightthresh(line, 2.5), RUX_ERR_NONE);
    EXPECT_EQ(jpatchline_get_straightthresh(line), 2.5);
    ASSERT_EQ(jpatchline_set_hidden(line, 1), RUX_ERR_NONE);
    EXPECT_EQ(jpatchline_get_hidden(line), 1);
}

// A value of another count leaves the outputs untouched: a three-value "gridsize" of an object
// that is not a patcher.
struct GridHolder {
    // The header must come first, since the kernel treats a pointer to this struct as a t_object.
    t_object ob;
    // How many of the four places in `vals` are in use; the attribute finds both fields by their
    // offsets.
    t_atom_long count;
    double vals[4];
};

TEST(Accessors, WrongCountLeavesOutputsUntouched) {
    // The lambda runs once, when the static is first initialised, so the class is made and
    // registered a single time.
    static t_class *c = [] {
        t_class *k = class_new("accessors_grid", nullptr, nullptr, sizeof(GridHolder), nullptr, 0);
        class_addattr(k, attr_offset_array_new("gridsize", gensym("float64"), 4, 0, nullptr, nullptr,
                                               static_cast<long>(offsetof(GridHolder, count)),
                                               static_cast<long>(offsetof(GridHolder, vals))));
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *g = static_cast<GridHolder *>(object_alloc(c));
    const double three[3] = {1, 2, 3};
    // Three values fit the room for four, so the attribute is valid in itself. It is the reader,
    // which wants exactly two, that must refuse it and leave -5 and -6 in place.
    object_attr_setdouble_array(g, gensym("gridsize"), 3, three);
    double gx = -5, gy = -6;
    EXPECT_EQ(jpatcher_get_gridsize(&g->ob, &gx, &gy), RUX_ERR_GENERIC);
    EXPECT_EQ(gx, -5);
    EXPECT_EQ(gy, -6);
    object_free(g);
}

}  // namespace
