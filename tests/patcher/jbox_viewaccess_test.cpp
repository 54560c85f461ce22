// The box rectangle a view shows, the text field's margins and where an object box finds its
// completions.
#include "patcher_test_util.h"

#include "rux_preferences.h"
#include "rux_textfield.h"
#include "patcher/jbox_completion.h"
#include "view/canvas/patcherview.h"

namespace {

using patchertest::new_patcher;
using rux::t_jpatcher;

// The text field flag is what gives the box the textfield that TextMarginsFillOnlyTheOutputsAsked
// needs.
const long kFlags = JBOX_TEXTFIELD;

void *viewaccessbox_new(t_symbol *, long argc, t_atom *argv);
void viewaccessbox_free(t_jbox *b) { jbox_free(b); }
// What the class's "autocompletion" method hands out. It is shared by all boxes of the class, so a
// test that sets it must set it back to null.
t_object *g_source = nullptr;

t_class *viewaccessbox_class() {
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("viewaccessbox", reinterpret_cast<t_method>(viewaccessbox_new),
                  reinterpret_cast<t_method>(viewaccessbox_free), sizeof(t_jbox), nullptr, A_GIMME, 0);
    jbox_initclass(c, kFlags);
    // The unary plus turns the lambda into a plain function pointer, which the cast needs. The
    // method answers through its out parameter; its return value carries nothing.
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_jbox *, t_object **out) -> void * {
                        *out = g_source;
                        return nullptr;
                    }),
                    "autocompletion", A_CANT, 0);
    class_register(gensym("box"), c);
    return c;
}

void *viewaccessbox_new(t_symbol *, long argc, t_atom *argv) {
    auto *b = static_cast<t_jbox *>(object_alloc(viewaccessbox_class()));
    if (!b) return nullptr;
    jbox_new(b, kFlags, argc, argv);
    b->object = &b->header;
    jbox_ready(b);
    return b;
}

class ViewAccess : public ::testing::Test {
protected:
    // The order matters: the view class has to exist before object_new_typed can find
    // "patcherview" by name, and both the box and the view take the patcher as their argument.
    void SetUp() override {
        rux::patcherview_initclass();
        p = new_patcher();
        ASSERT_NE(p, nullptr);
        // The two rectangles differ in every number, so a single coordinate tells which of them
        // was returned.
        t_dictionary *d = dictionary_sprintf("@patching_rect 10 20 60 30 @presentation_rect 100 200 80 40");
        t_atom av[2];
        atom_setobj(av, p);
        atom_setobj(av + 1, d);
        box = static_cast<t_jbox *>(viewaccessbox_new(nullptr, 2, av));
        freeobject(d);
        ASSERT_NE(box, nullptr);
        t_atom a;
        atom_setobj(&a, p);
        view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a));
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        // The view was made on the patcher, so it goes first, while the patcher still exists.
        freeobject(view);
        freeobject(p);
    }
    t_jpatcher *p = nullptr;
    t_jbox *box = nullptr;
    t_object *view = nullptr;
};

TEST_F(ViewAccess, ThePresentationRectangleOnlyInAPresentationView) {
    struct Case {
        bool withView;
        char presentation;
        // The expected left edge: 10 stands for the patching rectangle, 100 for the presentation
        // one. The expected width follows from it, 60 or 80.
        double x;
    } cases[] = {{false, 0, 10}, {true, 0, 10}, {true, 1, 100}};
    for (const Case &c : cases) {
        object_attr_setchar(view, gensym("presentation"), c.presentation);
        // Filled with -1, a value neither rectangle has, so a call that reports success without
        // writing the result fails the test.
        t_rect r = {-1, -1, -1, -1};
        ASSERT_EQ(jbox_get_rect_for_view(&box->header, c.withView ? view : nullptr, &r), RUX_ERR_NONE);
        EXPECT_DOUBLE_EQ(r.x, c.x) << c.withView << int{c.presentation};
        EXPECT_DOUBLE_EQ(r.width, c.x == 10 ? 60 : 80);
    }
    t_rect r;
    EXPECT_EQ(jbox_get_rect_for_view(nullptr, view, &r), RUX_ERR_GENERIC);
    EXPECT_EQ(jbox_get_rect_for_view(&box->header, view, nullptr), RUX_ERR_GENERIC);
}

TEST_F(ViewAccess, TextMarginsFillOnlyTheOutputsAsked) {
    t_object *tf = box->textfield;
    ASSERT_NE(tf, nullptr);
    // The attribute's order is left, top, right, bottom. Asking only for the second and fourth
    // must therefore give 2 and 4, with the null outputs skipped.
    const double set[4] = {1, 2, 3, 4};
    object_attr_setdouble_array(tf, gensym("textmargins"), 4, set);
    double top = 0, bottom = 0;
    EXPECT_EQ(textfield_get_textmargins(tf, nullptr, &top, nullptr, &bottom), RUX_ERR_NONE);
    EXPECT_DOUBLE_EQ(top, 2);
    EXPECT_DOUBLE_EQ(bottom, 4);
    // The 7 passes through both failing calls below, so the one check at the end covers the
    // missing text field as well as the wrong kind of object.
    double left = 7;
    EXPECT_EQ(textfield_get_textmargins(nullptr, &left, nullptr, nullptr, nullptr), RUX_ERR_GENERIC);
    // An object without the attribute leaves the outputs untouched.
    EXPECT_EQ(textfield_get_textmargins(view, &left, nullptr, nullptr, nullptr), RUX_ERR_GENERIC);
    EXPECT_DOUBLE_EQ(left, 7);
}

TEST_F(ViewAccess, CompletionSourceNeedsThePreference) {
    // The preference is global, so its old value is put back at the end. The checks in between are
    // EXPECTs, which do not leave the function, so a failure cannot skip that.
    const char before = preferences_getchar("autocompletion");
    // The view serves here only as an object whose pointer can be recognised. It is also the
    // object without the method two checks further on.
    g_source = view;
    preferences_setchar("autocompletion", 1);
    EXPECT_EQ(rux::jbox_getautocompletion(&box->header), view);
    EXPECT_EQ(rux::jbox_getautocompletion(view), nullptr);  // no "autocompletion" method
    // The method and its source are still in place, so the null answer comes from the preference
    // alone.
    preferences_setchar("autocompletion", 0);
    EXPECT_EQ(rux::jbox_getautocompletion(&box->header), nullptr);
    preferences_setchar("autocompletion", before);
    g_source = nullptr;
}

}  // namespace
