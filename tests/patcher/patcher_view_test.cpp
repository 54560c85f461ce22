// What a patcher tells its views and asks of them: window messages kept until the first view,
// messages to one view or all, the background colour and untitled documents.
#include "patcher_test_util.h"

#include "kernel/objects/object_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "rux_loader.h"
#include "rux_qelem.h"
#include "app/startup/main_idletick.h"
#include "common/patcher_probe.h"
#include "patcher_load_util.h"
#include "rux_jbox.h"
#include "patcher/document/jpatcher_boxes.h"
#include "system/preferences/defaults.h"
#include "patcher/document/jpatcher_viewmsg.h"
#include "view/canvas/patcherview/patcherview.h"

namespace {

using patchertest::new_patcher;
using rux::t_jpatcher;

// The index counts from zero in the order the views were made, and nothing here checks it, so most
// tests assert the list's size first. The pointer is borrowed: the views go when the patcher is
// freed.
t_object *view_of(t_jpatcher *p, long i) { return static_cast<t_object *>(linklist_getindex(p->views, i)); }

// Matches a whole recorded line, not a part of one. A view without a record gives false just as a
// silent one does. The record only grows during a test, so a hit tells that the line came at some
// time, not that it came last.
bool heard(t_object *view, const std::string &line) {
    const auto *h = rux::patcherview_heard(view);
    return h && std::find(h->begin(), h->end(), line) != h->end();
}

// The const_cast only satisfies the parameter type. The atoms usually sit in a temporary vector
// built at the call, so they last until the call returns and no longer.
void send(t_jpatcher *p, const char *msg, const std::vector<t_atom> &av) {
    object_method_typed(p, gensym(msg), static_cast<long>(av.size()), const_cast<t_atom *>(av.data()), nullptr);
}

t_atom sym(const char *s) {
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}
t_atom num(long v) {
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

TEST(PatcherViews, AWindowMessageBeforeAnyViewHidesTheToolbarAndIsReplayed) {
    t_jpatcher *p = new_patcher();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->toolbarvisible, 1);
    // The view list is still empty here, so nobody can receive the message. The toolbar flag must
    // drop from 1 to 0 at once, and sending must not create a view.
    send(p, "window", {sym("flags"), sym("nogrow")});
    EXPECT_EQ(p->toolbarvisible, 0);
    EXPECT_EQ(linklist_getsize(p->views), 0);
    // The first view appears only now, after the message was sent, so "window flags nogrow" in its
    // record can only come from replaying the kept message.
    rux::jpatcher_vis(p, false);
    ASSERT_EQ(linklist_getsize(p->views), 1);
    EXPECT_TRUE(heard(view_of(p, 0), "window flags nogrow"));
    EXPECT_TRUE(heard(view_of(p, 0), "patchernotify vis"));
    freeobject(p);
}

// A box asks its patcher's views to focus it and to show and hide its caption.
TEST(PatcherViews, BoxFocusAndCaptionReachEveryView) {
    t_jpatcher *p = patchertest::load(ruxtest::patcher_json(ruxtest::newobj_json("a", "lprobe a")));
    ASSERT_NE(p, nullptr);
    rux::jpatcher_vis(p, false);
    ASSERT_EQ(linklist_getsize(p->views), 1);
    t_jbox *a = rux::jpatcher_boxwithid(p, gensym("a"));
    ASSERT_NE(a, nullptr);
    jbox_show_caption(a);
    EXPECT_TRUE(heard(view_of(p, 0), "boxnotify showcaption"));
    jbox_hide_caption(a);
    EXPECT_TRUE(heard(view_of(p, 0), "boxnotify hidecaption"));
    // Zero means the request was passed on; the patcherless box below must give something else.
    EXPECT_EQ(jbox_grabfocus(a), 0);
    EXPECT_TRUE(heard(view_of(p, 0), "boxnotify grabfocus"));
    // Value-initialised, so its patcher pointer is null. It lives on the stack and must not go to
    // freeobject.
    t_jbox loose{};
    EXPECT_NE(jbox_grabfocus(&loose), 0) << "a box without a patcher has nobody to ask";
    freeobject(p);
}

TEST(PatcherViews, BrgbTakesEightBitLevels) {
    t_jpatcher *p = new_patcher();
    ASSERT_NE(p, nullptr);
    rux::jpatcher_vis(p, false);
    // Levels are divided by 255, so 255 becomes 1.0 and 0 stays 0.0. No fourth level is sent, and
    // alpha is expected to be fully opaque, 1.
    send(p, "brgb", {num(255), num(0), num(0)});
    EXPECT_DOUBLE_EQ(p->bgcolor.red, 1);
    EXPECT_DOUBLE_EQ(p->bgcolor.green, 0);
    EXPECT_DOUBLE_EQ(p->bgcolor.blue, 0);
    EXPECT_DOUBLE_EQ(p->bgcolor.alpha, 1);
    EXPECT_TRUE(heard(view_of(p, 0), "patchernotify redraw"));
    freeobject(p);
}

// Closing the last window of a top-level patcher frees the patcher: "wclose" stops there.
TEST(PatcherViews, WcloseStopsWhenClosingTheLastWindowFreedThePatcher) {
    t_jpatcher *p = new_patcher();
    ASSERT_NE(p, nullptr);
    object_method(p, gensym("makeview"));
    ASSERT_EQ(linklist_getsize(p->views), 1);
    object_method(p, gensym("wclose"));
    // After "wclose" the pointer may be stale, so ask whether the object is alive before reading
    // its fields. Freeing it without this check would free it twice when closing the window
    // already did so.
    if (object_isalive_valid(p)) {
        EXPECT_EQ(linklist_getsize(p->views), 0);
        freeobject(p);
    }
}

TEST(PatcherViews, ViewWithAnIndexReachesOnlyThatView) {
    t_jpatcher *p = new_patcher();
    ASSERT_NE(p, nullptr);
    object_method(p, gensym("makeview"));
    object_method(p, gensym("makeview"));
    ASSERT_EQ(linklist_getsize(p->views), 2);
    auto zoom = [&](long i) { return object_attr_getfloat(view_of(p, i), gensym("zoomfactor")); };
    t_atom two;
    atom_setfloat(&two, 2);
    // A leading integer picks one view, counted from zero: 1 is the second view, so the zooms go
    // from 1 and 1 to 1 and 2.
    send(p, "view", {num(1), sym("zoomfactor"), two});
    EXPECT_DOUBLE_EQ(zoom(0), 1);
    EXPECT_DOUBLE_EQ(zoom(1), 2);
    t_atom three;
    atom_setfloat(&three, 3);
    // Without a leading integer the first atom is already the attribute name, and the value goes
    // to both views, overwriting the 2 set before.
    send(p, "view", {sym("zoomfactor"), three});
    EXPECT_DOUBLE_EQ(zoom(0), 3);
    EXPECT_DOUBLE_EQ(zoom(1), 3);
    freeobject(p);
}

TEST(PatcherViews, UntitledPatchersAreNumberedInTurnAndAreNewDocuments) {
    // new_patcher() leaves its patcher bound to "#P"; jpatcher_untitled() must leave the binding
    // as it found it, which is checked at the end.
    t_object *before = static_cast<t_object *>(gensym("#P")->thing);
    std::vector<t_jpatcher *> made;
    for (int i = 0; i < 3; ++i) made.push_back(rux::jpatcher_untitled());
    long first = -1;
    // Earlier tests in the same process may have used up numbers, so the count is read from the
    // first name and the others are compared with it: if the first is Untitled4, the next must be
    // Untitled5 and Untitled6.
    ASSERT_EQ(std::sscanf(made[0]->name->name, "Untitled%ld", &first), 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(made[i], nullptr);
        EXPECT_EQ(std::string(made[i]->name->name), "Untitled" + std::to_string(first + i));
        EXPECT_EQ(made[i]->importing, 0);
        EXPECT_EQ(made[i]->madefromatoms, 0);
        EXPECT_EQ(made[i]->locked, 0);
        EXPECT_EQ(linklist_getsize(made[i]->views), 1);
    }
    EXPECT_EQ(gensym("#P")->thing, before);
    for (t_jpatcher *p : made) freeobject(p);
}

// The lines of a view's record that start with the word.
std::vector<std::string> heard_starting(t_object *view, const std::string &word) {
    // Lines keep the order in which they were heard, so back() is the latest. The comparison is
    // anchored at the start of the line: "tinge" finds "tinge a b" but not "fadetinge", which lets
    // the tests count the two apart.
    std::vector<std::string> out;
    if (const auto *h = rux::patcherview_heard(view))
        for (const std::string &line : *h)
            if (line.compare(0, word.size(), word) == 0) out.push_back(line);
    return out;
}

// Sets the view's whole selection rather than adding to it: choosing b after a and b leaves only
// b. An empty id list passes zero atoms and clears the selection.
void select_in(t_object *view, t_jpatcher *p, const std::vector<const char *> &ids) {
    std::vector<t_atom> av;
    for (const char *id : ids) {
        t_atom a;
        atom_setobj(&a, rux::jpatcher_boxwithid(p, gensym(id)));
        av.push_back(a);
    }
    object_attr_setvalueof(view, gensym("selectedboxes"), static_cast<long>(av.size()), av.data());
}

// A patcher of two boxes shown in four views: patching, presentation, patching again, and a
// locked presentation view.
class SelectionEcho : public ::testing::Test {
protected:
    void SetUp() override {
        // The probe class has to exist before the load, since both boxes are made from "lprobe"
        // text.
        ruxtest::probe_class();
        const std::string json = ruxtest::patcher_json(ruxtest::newobj_json("a", "lprobe a") + "," +
                                                       ruxtest::newobj_json("b", "lprobe b", 100, 10));
        p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 4; ++i) object_method(p, gensym("makeview"));
        ASSERT_EQ(linklist_getsize(p->views), 4);
        for (int i = 0; i < 4; ++i) {
            v[i] = view_of(p, i);
            // Every view is unlocked first, whatever state it was made in, so that view 3, locked
            // again below, is the only locked one.
            object_attr_setlong(v[i], gensym("locked"), 0);
        }
        object_attr_setlong(v[1], gensym("presentation"), 1);
        object_attr_setlong(v[3], gensym("presentation"), 1);
        object_attr_setlong(v[3], gensym("locked"), 1);
        // b stands in the presentation too, so that the presentation views can select it.
        object_attr_setlong(rux::jpatcher_boxwithid(p, gensym("b")), gensym("presentation"), 1);
    }
    void TearDown() override {
        freeobject(p);  // and its views
    }
    t_jpatcher *p = nullptr;
    // Borrowed from the patcher's list, in the same order; they are invalid once TearDown has
    // freed the patcher.
    t_object *v[4] = {};
};

TEST_F(SelectionEcho, SelectingInOneModeTingesTheBoxesInTheUnlockedViewsOfTheOther) {
    // Each row gives the selecting view, the boxes and the new lines expected in views 0 to 3.
    // Selecting a and b in view 0 reaches view 1 alone: view 2 shows the same mode and view 3 is
    // locked. Selecting b in view 1 reaches both patching views. The empty selection in view 2
    // sends a bare "tinge", with no boxes.
    struct Case {
        int selecting;
        std::vector<const char *> ids;
        std::vector<std::vector<std::string>> tinges;  // per view
    } cases[] = {
        {0, {"a", "b"}, {{}, {"tinge a b"}, {}, {}}},
        {1, {"b"}, {{"tinge b"}, {}, {"tinge b"}, {}}},
        {2, {}, {{}, {"tinge"}, {}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("selecting in view " + std::to_string(c.selecting));
        // The cases share one fixture and the records keep growing, so only lines past these
        // counts belong to the current case. By the third case view 1 already holds "tinge a b",
        // and only the "tinge" after it is compared.
        std::vector<size_t> before;
        for (t_object *view : v) before.push_back(heard_starting(view, "tinge").size());
        select_in(v[c.selecting], p, c.ids);
        for (int i = 0; i < 4; ++i) {
            auto now = heard_starting(v[i], "tinge");
            EXPECT_EQ(std::vector<std::string>(now.begin() + static_cast<long>(before[i]), now.end()), c.tinges[i])
                << "view " << i;
        }
    }
}

TEST_F(SelectionEcho, NoTingeWhileTheSelectingViewDragsUntilTheDragEnds) {
    object_notify(v[0], gensym("startdrag"), nullptr);
    select_in(v[0], p, {"a"});
    select_in(v[0], p, {"a", "b"});
    EXPECT_TRUE(heard_starting(v[1], "tinge").empty());
    // Two selections were made during the drag, yet the end brings a single tinge with the final
    // one, a and b. The exact comparison would also catch a late echo of the first.
    object_notify(v[0], gensym("enddrag"), nullptr);
    EXPECT_EQ(heard_starting(v[1], "tinge"), (std::vector<std::string>{"tinge a b"}));
    // The drag is over: selections echo again.
    select_in(v[0], p, {"b"});
    EXPECT_EQ(heard_starting(v[1], "tinge").back(), "tinge b");
}

TEST_F(SelectionEcho, TingesOfAMoveStayUntilTheMoveEndsAndAreThenFaded) {
    select_in(v[0], p, {"a"});
    object_notify(v[0], gensym("startmoveboxes"), nullptr);
    // One line comes from the selection and the second from the start of the move, which tinges
    // the same box again and keeps that tinge. Nothing may fade while the move lasts.
    EXPECT_EQ(heard_starting(v[1], "tinge"), (std::vector<std::string>{"tinge a", "tinge a"}));
    EXPECT_TRUE(heard_starting(v[1], "fadetinge").empty());
    object_notify(v[0], gensym("endmoveboxes"), nullptr);
    // The faded tinge is the one the view answered when it was kept.
    EXPECT_EQ(heard_starting(v[1], "fadetinge"), (std::vector<std::string>{"fadetinge"}));
    // A second end without a new start has no kept tinge left to fade, so the count must stay at
    // one.
    object_notify(v[0], gensym("endmoveboxes"), nullptr);
    EXPECT_EQ(heard_starting(v[1], "fadetinge").size(), 1u);
    // Only view 1 was tinged, so only it has something to fade; the selecting view, the other
    // patching view and the locked one hear nothing.
    for (int i : {0, 2, 3}) EXPECT_TRUE(heard_starting(v[i], "fadetinge").empty()) << "view " << i;
}

TEST(PatcherViews, ASingleViewsSelectionIsNotEchoed) {
    t_jpatcher *p = new_patcher();
    ASSERT_NE(p, nullptr);
    rux::jpatcher_vis(p, false);
    t_object *view = view_of(p, 0);
    // With one view there is no view of the other mode to tinge, and the moving view must not
    // receive its own echo.
    object_notify(view, gensym("startmoveboxes"), nullptr);
    object_notify(view, gensym("endmoveboxes"), nullptr);
    EXPECT_TRUE(heard_starting(view, "tinge").empty());
    EXPECT_TRUE(heard_starting(view, "fadetinge").empty());
    freeobject(p);
}

TEST(PatcherViews, AChangedDefaultReplacesOnlyTheOldValue) {
    t_jpatcher *p = new_patcher();
    ASSERT_NE(p, nullptr);
    t_atom white[4], red[4];
    for (int i = 0; i < 4; ++i) {
        atom_setfloat(white + i, 1);
        // Only the first and last components are 1, which gives {1, 0, 0, 1}. Red and white differ
        // in green and blue alone, so the checks below read those two.
        atom_setfloat(red + i, i == 0 || i == 3 ? 1 : 0);
    }
    // The old value comes before the attribute and class names, the new value after them. Handing
    // this straight to "notify" tests the patcher's answer without changing a stored default.
    t_defaults_change change{nullptr, 4, white, gensym("bgcolor"), gensym("jpatcher"), 4, red};
    object_method(p, gensym("notify"), gensym(""), gensym("defaultvaluechanged"), nullptr, &change);
    EXPECT_DOUBLE_EQ(p->bgcolor.green, 0) << "white was the old default: the new one replaces it";
    // A patcher that no longer holds the old value keeps its own.
    p->bgcolor = {0, 0, 1, 1};
    object_method(p, gensym("notify"), gensym(""), gensym("defaultvaluechanged"), nullptr, &change);
    EXPECT_DOUBLE_EQ(p->bgcolor.blue, 1);
    change.classname = gensym("newobj");
    // The colour is white again and does match the old default, so the class name alone must keep
    // the patcher from changing.
    p->bgcolor = {1, 1, 1, 1};
    object_method(p, gensym("notify"), gensym(""), gensym("defaultvaluechanged"), nullptr, &change);
    EXPECT_DOUBLE_EQ(p->bgcolor.green, 1) << "a change for another class";
    freeobject(p);
}

TEST(PatcherViews, TheFirstViewOfAKindIsLookedForUpwardsOnlyWhenAsked) {
    ruxtest::probe_class();
    const std::string json = ruxtest::patcher_json(
        "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"s\",\"text\":\"p s\",\"patching_rect\":[10,10,60,20],"
        "\"patcher\":" + ruxtest::patcher_json("") + "}}");
    auto *p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
    ASSERT_NE(p, nullptr);
    // The box's object is the nested patcher itself. It gets no view of its own, so a search from
    // it can succeed only by climbing to the outer patcher.
    auto *inner = reinterpret_cast<t_jpatcher *>(rux::jpatcher_boxwithid(p, gensym("s"))->object);
    object_method(p, gensym("makeview"));
    object_method(p, gensym("makeview"));
    t_object *hidden = view_of(p, 0), *shown = view_of(p, 1);
    object_attr_setlong(shown, gensym("visible"), 1);  // views are made hidden
    // Flags of 0 accept the first view in the list, even a hidden one; asking for a visible view
    // skips it. From the inner patcher the same request gives null until the upwards flag is
    // added, and then finds the outer patcher's shown view.
    struct {
        t_jpatcher *from;
        long flags;
        t_object *want;
    } cases[] = {
        {p, 0, hidden},
        {p, rux::JPATCHER_VIEW_VISIBLE, shown},
        {p, rux::JPATCHER_VIEW_INWINDOW, hidden},  // each view the patcher makes has a window container
        {inner, rux::JPATCHER_VIEW_VISIBLE, nullptr},
        {inner, rux::JPATCHER_VIEW_VISIBLE | rux::JPATCHER_VIEW_UPWARDS, shown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rux::jpatcher_firstviewofkind(c.from, c.flags), c.want) << "flags " << c.flags;
    freeobject(p);
}

// The active window's owner: answers the patcher it shows and counts "select".
struct t_owner {
    // The object header must stay the first field, because the tests and the object system treat a
    // pointer to the struct as a pointer to it.
    t_object ob;
    t_object *patcher;
    // The test counts on a newly allocated owner starting at zero.
    long selected;
};
t_class *owner_class() {
    // The static initialiser runs once, on the first call, so the class is registered a single
    // time and later calls return the same pointer.
    static t_class *c = [] {
        t_class *made = class_new("selecho_owner", nullptr, nullptr, sizeof(t_owner), nullptr, 0);
        class_addattr(made, attr_offset_new("patcher", gensym("object"), 0, nullptr, nullptr, offsetof(t_owner, patcher)));
        class_addmethod(made, reinterpret_cast<t_method>(+[](t_owner *x) -> void * {
                            ++x->selected;
                            return nullptr;
                        }),
                        "select", 0);
        class_register(gensym("nobox"), made);
        return made;
    }();
    return c;
}
// A window whose "getassoc" gives the owner; a control object holding the active window.
struct t_window {
    t_object ob;
    // Serves two roles: in a window it is the owner that "getassoc" returns, in the control object
    // it is the window read through the "activewindow" attribute.
    t_object *assoc;
};
t_class *window_class() {
    static t_class *c = [] {
        t_class *made = class_new("selecho_window", nullptr, nullptr, sizeof(t_window), nullptr, 0);
        class_addmethod(made, reinterpret_cast<t_method>(+[](t_window *x, t_object **out) -> void * {
                            // The result goes out both ways, through the pointer when one is given
                            // and as the return value, so either way of calling works.
                            if (out) *out = x->assoc;
                            return x->assoc;
                        }),
                        "getassoc", A_CANT, 0);
        class_addattr(made, attr_offset_new("activewindow", gensym("object"), 0, nullptr, nullptr,
                                            offsetof(t_window, assoc)));
        class_register(gensym("nobox"), made);
        return made;
    }();
    return c;
}

TEST(PatcherViews, SelectReachesTheActiveWindowsOwnerOnlyWhenItShowsThisPatcher) {
    rux::SchedHarness harness;
    t_jpatcher *shown = new_patcher();
    t_jpatcher *other = new_patcher();
    ASSERT_TRUE(shown && other);
    auto *owner = static_cast<t_owner *>(object_alloc(owner_class()));
    owner->patcher = &shown->ob;
    auto *window = static_cast<t_window *>(object_alloc(window_class()));
    window->assoc = &owner->ob;
    // The control object here is a window-classed stand-in whose "activewindow" is the window.
    auto *control = static_cast<t_window *>(object_alloc(window_class()));
    control->assoc = &window->ob;
    // The "rux" symbol is shared by the whole process, so its binding is saved here and put back
    // before the control object is freed; otherwise it would point at a dead object for later
    // tests.
    void *saved = gensym("rux")->thing;
    gensym("rux")->thing = control;

    // Both requests are waiting when the tick runs. The count then reaches 1 and not 2, because
    // the owner shows only one of the two patchers.
    object_method(other, gensym("select"));
    object_method(shown, gensym("select"));
    EXPECT_EQ(owner->selected, 0) << "select is deferred";
    harness.tick();
    EXPECT_EQ(owner->selected, 1);

    // The owner still shows this patcher, but with no active window there is no path to it, so the
    // count stays at 1 after another tick.
    control->assoc = nullptr;  // no active window
    object_method(shown, gensym("select"));
    harness.tick();
    EXPECT_EQ(owner->selected, 1);

    gensym("rux")->thing = saved;
    freeobject(control);
    freeobject(window);
    freeobject(owner);
    freeobject(other);
    freeobject(shown);
}

}  // namespace
