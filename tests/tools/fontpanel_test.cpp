// The font panel without a display: its targets, the object it follows, what a choice in the
// chooser does to the targets, and the font lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "common/toolkit_environment.h"
#include "graphics/dataview/dataview_component.h"
#include "graphics/dataview/jdataview.h"
#include "patcher/document/jpatcher.h"
#include "system/preferences/preferences.h"
#include "tools/fontpanel/fontpanel.h"
#include "tools/fontpanel/fontpanel_internal.h"

namespace {

// The control object hangs on the symbol "rux"; its font panel attributes are read and written
// through it.
t_object *control() { return static_cast<t_object *>(gensym("rux")->thing); }

// A patcher with two object boxes of different fonts, and a panel made afresh for the test.
struct Boxes {
    Boxes() {
        // Releasing first ensures that fontpanel_get below makes a new panel instead of returning
        // one with an earlier test's targets.
        rux::fontpanel_release();
        t_atom rect[4];
        for (int i = 0; i < 4; ++i) atom_setlong(rect + i, i < 2 ? 50 : 300);
        patcher = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 4, rect));
        a = newobject_sprintf(patcher, "@ruxclass newobj @patching_rect 10 10 60 20 @text t @fontname Arial @fontsize 12");
        b = newobject_sprintf(patcher,
                              "@ruxclass newobj @patching_rect 10 50 60 20 @text t @fontname Tahoma @fontsize 12");
        panel = fontpanel_get();
        // These three values are the starting font that later choices are compared with. They are
        // set while the panel has no targets, so the boxes keep their own fonts.
        object_attr_setsym(control(), gensym("fontpanelfontname"), gensym("Arial"));
        object_attr_setfloat(control(), gensym("fontpanelfontsize"), 12);
        object_attr_setlong(control(), gensym("fontpanelfontface"), 0);
    }
    ~Boxes() {
        // The panel goes before the patcher, so it holds no targets when the boxes are freed.
        rux::fontpanel_release();
        object_free(patcher);
    }
    // Sends targets the way a real caller does: the count as a pointer-sized value, the atoms and
    // the attached object. The atoms live only for the length of the call, and an empty vector
    // clears the targets.
    void set(std::vector<t_object *> targets, t_object *attached = nullptr) {
        std::vector<t_atom> atoms(targets.size());
        for (size_t i = 0; i < targets.size(); ++i) atom_setobj(&atoms[i], targets[i]);
        object_method(panel, gensym("set"), reinterpret_cast<void *>(atoms.size()), atoms.data(), attached);
    }
    std::string undoname() {
        t_object *controller = object_attr_getobj(patcher, gensym("controller"));
        auto *s = static_cast<const char *>(object_method(controller, gensym("topundoname")));
        return s ? s : "(none)";
    }
    static std::string font(t_object *box) { return object_attr_getsym(box, gensym("fontname"))->name; }
    // The interface through which the chooser window reports choices. Calling it directly stands
    // in for the user, so no window is needed.
    plat::FontChooserClient *chooser() { return rux::fontpanel_chooserclient(); }

    t_object *patcher = nullptr, *a = nullptr, *b = nullptr, *panel = nullptr;
};

// Two boxes of different fonts: the chooser shows no name; a chosen name changes both boxes in
// one undoable step.
TEST(FontPanel, AChosenNameChangesEveryTargetInOneUndoStep) {
    Boxes t;
    ASSERT_TRUE(t.a && t.b && t.panel);
    t.set({t.a, t.b});
    EXPECT_EQ(rux::fontpanel_targets(), (std::vector<t_object *>{t.a, t.b}));
    // The common state marks a property as known only where the targets agree: Arial and Tahoma
    // leave the name open, while 12 and 12 give the size.
    const plat::FontChooserState state = rux::fontpanel_commonstate(reinterpret_cast<rux::t_fontpanel *>(t.panel));
    EXPECT_FALSE(state.nameKnown) << "the names differ";
    EXPECT_TRUE(state.sizeKnown);
    EXPECT_EQ(state.size, 12);
    t.chooser()->fontChooserName("Courier New");
    EXPECT_EQ(Boxes::font(t.a), "Courier New");
    EXPECT_EQ(Boxes::font(t.b), "Courier New");
    EXPECT_EQ(t.undoname(), "changefont");
    t_object *controller = object_attr_getobj(t.patcher, gensym("controller"));
    // A single undo has to bring back two different names, so the step must have stored each box's
    // own font.
    object_method(controller, gensym("undo"));
    EXPECT_EQ(Boxes::font(t.a), "Arial") << "one undo restores both";
    EXPECT_EQ(Boxes::font(t.b), "Tahoma");
    // The same name again changes nothing; an empty name is no name.
    t.chooser()->fontChooserName("Courier New");
    // The name was undone above and has just been chosen again, so the next two calls, a repeat
    // and an empty name, must add nothing.
    const std::string before = t.undoname();
    t.chooser()->fontChooserName("Courier New");
    t.chooser()->fontChooserName("");
    EXPECT_EQ(t.undoname(), before);
}

TEST(FontPanel, ASizeMustDifferByMoreThanAFiftiethToCount) {
    Boxes t;
    t.set({t.a});
    struct Case {
        const char *typed;
        double expected;
    };
    // The cases run in order on one box, each starting from the size the last one left. A fiftieth
    // of 12 is 0.24: 12.03 is only 0.03 away and is dropped, while 12.5 is 0.5 away and counts.
    // Text without a number, zero and negative sizes leave 12 in place.
    const Case cases[] = {{"12.03", 12}, {"abc", 12}, {"-3", 12}, {"0", 12}, {"12.5", 12.5}, {"9", 9}};
    for (const Case &c : cases) {
        t.chooser()->fontChooserSize(c.typed);
        // The control object's size must move together with the target's, also when the typed text
        // is refused.
        EXPECT_NEAR(object_attr_getfloat(control(), gensym("fontpanelfontsize")), c.expected, 1e-6) << c.typed;
        EXPECT_NEAR(object_attr_getfloat(t.a, gensym("fontsize")), c.expected, 1e-6) << c.typed;
    }
}

TEST(FontPanel, AChosenStyleSetsTheFace) {
    Boxes t;
    t.set({t.a, t.b});
    // The face is a sum of 1 for bold and 2 for italic, so 3 sets both. "Oblique" in a style name
    // counts as italic.
    t.chooser()->fontChooserFace(3);
    EXPECT_EQ(object_attr_getlong(t.a, gensym("fontface")), 3);
    EXPECT_EQ(object_attr_getlong(t.b, gensym("fontface")), 3);
    EXPECT_EQ(plat::fontchooser_styleface("Bold Oblique"), 3);
    EXPECT_EQ(plat::fontchooser_styleface("Italic"), 2);
    EXPECT_EQ(plat::fontchooser_styleface("Regular"), 0);
}

// A target freed after "set" is left alone.
TEST(FontPanel, TargetsFreedAfterSetAreNotTouched) {
    Boxes t;
    t.set({t.a, t.b});
    t_object *gone = t.b;
    object_free(gone);
    // The box is gone, so the fixture's pointer is cleared too. The panel still had it as a
    // target, and the next choice must reach only the box that is left.
    t.b = nullptr;
    t.chooser()->fontChooserName("Courier New");
    EXPECT_EQ(Boxes::font(t.a), "Courier New");
    // With the targets cleared, setting the name on the control object has no box to change, so
    // the earlier choice stays.
    t.set({});
    object_attr_setsym(control(), gensym("fontpanelfontname"), gensym("Tahoma"));  // no targets: nothing
    EXPECT_EQ(Boxes::font(t.a), "Courier New");
}

// A font-panel client (the console is one) takes the panel's changes directly and hears of them.
TEST(FontPanel, AClientWindowIsAttachedAndToldOfTheChange) {
    Boxes t;
    // A client class made here: it answers the font-target attributes.
    static t_class *c = [] {
        t_class *k = class_new("fonttest_client", nullptr, nullptr, sizeof(t_object) + 16, nullptr, 0);
        fontpanel_addtargetattributes(k);
        // The plus sign turns the lambda into a plain function pointer, which the method table
        // needs. The handler leaves 99 in the client's colour, so the test can see later that it
        // was called.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_object *x) -> void * {
                            object_attr_setlong(x, gensym("fontcolor"), 99);  // heard it
                            return nullptr;
                        }),
                        "fontinfochanged", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *client = static_cast<t_object *>(object_alloc(c));
    // Sets the client's font directly, without making it a target; the following lines read the
    // three values back.
    fontpanel_settargetfont(gensym("Arial"), 1, 10, client);
    EXPECT_STREQ(object_attr_getsym(client, gensym("fontname"))->name, "Arial");
    EXPECT_EQ(object_attr_getlong(client, gensym("fontface")), 1);
    EXPECT_EQ(object_attr_getfloat(client, gensym("fontsize")), 10);
    t_atom rv;
    // The client itself becomes both the attached object and the only target, and the answer 1
    // says that the message was taken.
    object_method_typed(client, gensym("showfontpanel"), 0, nullptr, &rv);
    EXPECT_EQ(atom_getlong(&rv), 1);
    EXPECT_EQ(rux::fontpanel_attached(), client);
    EXPECT_EQ(rux::fontpanel_targets(), std::vector<t_object *>{client});
    t.chooser()->fontChooserSize("18");
    EXPECT_EQ(object_attr_getfloat(client, gensym("fontsize")), 18);
    EXPECT_EQ(object_attr_getlong(client, gensym("fontcolor")), 99) << "told with fontinfochanged";
    // No "set" follows: the panel must notice by itself that the client was freed and drop it from
    // both places.
    object_free(client);
    EXPECT_EQ(rux::fontpanel_attached(), nullptr) << "a client that goes is forgotten";
    EXPECT_TRUE(rux::fontpanel_targets().empty());
}

// Activating a window whose object is neither a patcher view nor a client keeps the targets.
TEST(FontPanel, ActivatingAWindowOfAnotherKindKeepsTheTargets) {
    Boxes t;
    t.set({t.a, t.b});
    // This window answers "getassoc" with itself, an object that is neither a patcher view nor a
    // font panel client.
    static t_class *c = [] {
        t_class *k = class_new("fonttest_window", nullptr, nullptr, sizeof(t_object) + sizeof(void *), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_object *x, t_object **out) -> void * {
                            if (out) *out = x;  // shows itself, which is no view
                            return nullptr;
                        }),
                        "getassoc", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *window = static_cast<t_object *>(object_alloc(c));
    // Making a window active is what sets the panel following; here it must leave the two boxes in
    // place.
    object_attr_setobj(control(), gensym("activewindow"), window);
    EXPECT_EQ(rux::fontpanel_targets(), (std::vector<t_object *>{t.a, t.b}));
    // A patcher view's window: the panel follows the view's font targets.
    object_method(t.patcher, gensym("vis"));
    // The patcher gets a view only once it is shown, so "vis" has to come before this line.
    t_object *view = object_attr_getobj(t.patcher, gensym("firstview"));
    ASSERT_NE(view, nullptr);
    // The class reserves room for one pointer right behind the object header. "getassoc" hands out
    // what is stored there, so the slot must be filled before the window is made active.
    static t_class *w = [] {
        t_class *k = class_new("fonttest_viewwindow", nullptr, nullptr, sizeof(t_object) + sizeof(void *), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_object *x, t_object **out) -> void * {
                            if (out) *out = *reinterpret_cast<t_object **>(x + 1);
                            return nullptr;
                        }),
                        "getassoc", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *viewwindow = static_cast<t_object *>(object_alloc(w));
    *reinterpret_cast<t_object **>(viewwindow + 1) = view;
    object_attr_setobj(control(), gensym("activewindow"), viewwindow);
    EXPECT_EQ(rux::fontpanel_attached(), view);
    long ac = 0;
    t_atom *av = nullptr;
    // The attribute call allocates the atoms, so the test frees them after copying the objects
    // out.
    object_attr_getvalueof(view, gensym("fonttarget"), &ac, &av);
    std::vector<t_object *> wanted;
    for (long i = 0; i < ac; ++i) wanted.push_back(static_cast<t_object *>(atom_getobj(av + i)));
    sysmem_freeptr(av);
    EXPECT_EQ(rux::fontpanel_targets(), wanted) << "the view's font targets";
    // The active window is cleared before the two windows are freed, so the control object does
    // not keep a pointer to a freed one.
    object_attr_setobj(control(), gensym("activewindow"), nullptr);
    object_free(window);
    object_free(viewwindow);
}

// A new name goes to the end of "recentfonts.ruxfonts" at quit; a known one keeps its place.
TEST(FontPanel, UsedNamesAreRememberedInOrder) {
    Boxes t;
    short folder = 0;
    // Answers the number of the preferences folder, which the deletions here and at the end of the
    // test need.
    ASSERT_EQ(preferences_path("", 1, &folder), 0);
    path_deletefile("recentfonts.ruxfonts", folder);
    // The old file is deleted and the panel made again, so the list starts without names from an
    // earlier run.
    rux::fontpanel_release();
    t.panel = fontpanel_get();
    t.set({t.a});
    // Names come in both by direct call and by a choice in the chooser. Tahoma is first and
    // Courier New second; the second Tahoma does not move to the end, and the empty name is not
    // stored.
    fontpanel_addrecentfont(gensym("Tahoma"));
    t.chooser()->fontChooserName("Courier New");
    t.chooser()->fontChooserName("Tahoma");  // known: stays where it is
    fontpanel_addrecentfont(gensym(""));
    fontpanel_addfavoritefont(gensym("Arial"));
    fontpanel_savefontlists();
    t_dictionary *d = nullptr;
    ASSERT_EQ(preferences_readdictionary("recentfonts.ruxfonts", &d), RUX_ERR_NONE);
    // The order of the keys in the saved dictionary is the order of first use. The symbols outlive
    // the dictionary, so it can be freed before they are compared.
    std::vector<t_symbol *> keys = rux::fontpanel_keys(d);
    object_free(d);
    EXPECT_EQ(keys, (std::vector<t_symbol *>{gensym("Tahoma"), gensym("Courier New")}));
    // Read back by the next panel.
    rux::fontpanel_release();
    t.panel = fontpanel_get();
    // The new panel must have read the file, since the one that collected the names was released.
    EXPECT_EQ(rux::fontpanel_recentfonts(), keys);
    EXPECT_EQ(rux::fontpanel_favoritefonts(), std::vector<t_symbol *>{gensym("Arial")});
    // The control object's "favoritefont" adds one too.
    t_atom name;
    atom_setsym(&name, gensym("Courier New"));
    object_method_typed(control(), gensym("favoritefont"), 1, &name, nullptr);
    // The added favourite goes to the end, behind the one read from disk.
    EXPECT_EQ(rux::fontpanel_favoritefonts(), (std::vector<t_symbol *>{gensym("Arial"), gensym("Courier New")}));
    // Both files lie in the real preferences folder, so they are removed to keep later tests from
    // reading them.
    path_deletefile("recentfonts.ruxfonts", folder);
    path_deletefile("favoritefonts.ruxfonts", folder);
}

// A list's font menu hands its client's targets to the panel as (count, targets, client).
TEST(FontPanel, TheDataViewHandsItsClientsTargets) {
    Boxes t;
    // The object header must be the first member, because the client is passed around as a plain
    // object pointer.
    struct t_dvclient {
        t_object ob;
        t_object *target;
    };
    static t_class *c = [] {
        t_class *k = class_new("fonttest_dvclient", nullptr, nullptr, sizeof(t_dvclient), nullptr, 0);
        // The method fills three results: the client, the number of targets and a newly allocated
        // array holding them. The one target is the box, not the client, so the check below can
        // tell the two apart.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_dvclient *x, t_object **target, long *count, t_atom **atoms) -> void * {
                            *target = &x->ob;
                            *count = 1;
                            *atoms = reinterpret_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
                            atom_setobj(*atoms, x->target);
                            return nullptr;
                        }),
                        "getfonttarget", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *client = static_cast<t_dvclient *>(object_alloc(c));
    client->target = t.a;
    t_object *dv = jdataview_new();
    // The data view asks this client for its font targets, so it must be set before the panel is
    // shown.
    jdataview_setclient(dv, &client->ob);
    {
        // The component lives in its own block and is gone before the data view it was built on is
        // freed.
        DataViewComponent view(rux::dataview_of(dv));
        view.showFontPanel(false);
    }
    EXPECT_EQ(rux::fontpanel_targets(), std::vector<t_object *>{t.a});
    // The data view refers to the client, so it is freed first.
    object_free(dv);
    object_free(client);
}

}  // namespace
