// The patcher view object: what makes one, what it takes from its patcher when made, its title
// and rectangles with and without a container or owner, showing and hiding for its boxes, the
// patcher's notifications (boxes made and freed later, the find they set off, the view freed by
// its patcher) and the lock state the patcher writes into it.
#include "canvas_test_util.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup/main_idletick.h"
#include "common/test_atoms.h"
#include "patcher/patcher_test_util.h"
#include "rux_jbox.h"
#include "rux_newobject.h"
#include "rux_preferences.h"
#include "rux_sysmem.h"
#include "view/canvas/patcherview/patcherview.h"
#include "view/ui_startup.h"

namespace {

using canvastest::CanvasFixture;
using View = CanvasFixture;

t_object *new_view(std::vector<t_atom> av) {
    return static_cast<t_object *>(
        object_new_typed(gensym("nobox"), gensym("patcherview"), static_cast<long>(av.size()), av.data()));
}
t_atom obj(void *o) {
    t_atom a;
    atom_setobj(&a, o);
    return a;
}
using ruxtest::L;
using ruxtest::S;
std::vector<double> rect_of(t_object *view, const char *attr) {
    // The -1 values show up in a comparison if the attribute writes nothing.
    double r[4] = {-1, -1, -1, -1};
    object_attr_getdouble_array(view, gensym(attr), 4, r);
    return std::vector<double>(r, r + 4);
}
// The atom count follows the list's length, so a test can pass three values on purpose to try a
// short set.
t_rux_err set_rect(t_object *view, const char *attr, std::vector<double> values) {
    std::vector<t_atom> av(values.size());
    for (size_t i = 0; i < values.size(); ++i) atom_setfloat(&av[i], values[i]);
    return object_attr_setvalueof(view, gensym(attr), static_cast<long>(av.size()), av.data());
}
rux::t_patcherview *record(t_object *view) { return rux::patcherview_cast(view); }

// A container that answers "getrect" with its rectangle and takes "setrect".
struct t_holder {
    // The header comes first, so that the view's container pointer can be cast to t_holder.
    t_object ob;
    t_rect r;
    // Counts "setrect" calls, which lets a test tell a rewrite of the same rectangle from no write
    // at all.
    long sets;
    long retained;
    // Needed by the "window" method, which sends "invis" back to this view.
    t_object *view;
    long windows;
};
t_class *holder_class() {
    // The constructor below calls holder_class() again. That works because it runs when a
    // container is made, after this static has been set; making one inside this initializer would
    // re-enter it.
    static t_class *c = [] {
        t_class *k = class_new("pvtest_holder", reinterpret_cast<t_method>(+[](t_symbol *, long ac, t_atom *av) -> void * {
                                   auto *x = static_cast<t_holder *>(object_alloc(holder_class()));
                                   if (!x) return nullptr;
                                   // Tests compare against these numbers to see that a rectangle
                                   // came from the container and not from the patcher's defrect.
                                   x->r = t_rect{5, 6, 70, 80};
                                   // The first atom is taken as the view this holder belongs to,
                                   // and is kept as a plain pointer.
                                   x->view = ac > 0 ? static_cast<t_object *>(atom_getobj(av)) : nullptr;
                                   return x;
                               }),
                               nullptr, sizeof(t_holder), nullptr, A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_holder *x, t_rect *r) -> void * {
                            *r = x->r;
                            return reinterpret_cast<void *>(-1L);
                        }),
                        "getrect", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_holder *x, t_rect *r) -> void * {
                            x->r = *r;
                            ++x->sets;
                            return reinterpret_cast<void *>(-1L);
                        }),
                        "setrect", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_holder *x) -> void * {
                            ++x->retained;
                            return nullptr;
                        }),
                        "retain", A_CANT, 0);
        // Any window message hides the view, as a window re-made for new flags hides first.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_holder *x, t_symbol *, long, t_atom *) -> void * {
                            ++x->windows;
                            // The view is hidden inside the call, so it gets "invis" while it is
                            // still busy with its own "window" message. The closebang test depends
                            // on that nesting.
                            object_method(x->view, gensym("invis"));
                            return nullptr;
                        }),
                        "window", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// An owner with a title and rectangle functions that answer when `handles` is set.
struct t_owner {
    t_object ob;
    t_symbol *title;
    // Serves both as the switch and as the answer: 0 leaves the caller's rectangle untouched and
    // tells the view to look elsewhere.
    long handles;
    t_rect r;
};
t_class *owner_class() {
    static t_class *c = [] {
        t_class *k = class_new("pvtest_owner", nullptr, nullptr, sizeof(t_owner), nullptr, 0);
        // The title is published as an attribute, so the view can read it by name without knowing
        // this struct.
        class_addattr(k, attr_offset_new("title", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_owner, title)));
        // Unlike the holder's rectangle methods, the owner's take an extra object argument before
        // the rectangle.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_owner *x, t_object *, t_rect *r) -> void * {
                            if (x->handles) *r = x->r;
                            return reinterpret_cast<void *>(x->handles);
                        }),
                        "getrect", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_owner *x, t_object *, t_rect *r) -> void * {
                            // A refused set must not change the stored rectangle, or a later
                            // "getrect" would answer with a value that was never accepted.
                            if (x->handles) x->r = *r;
                            return reinterpret_cast<void *>(x->handles);
                        }),
                        "setrect", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A box that records the views it is shown and hidden in.
std::vector<std::string> &box_heard() {
    // One log is shared by all boxes of this class in the process, so a test clears it before the
    // steps it measures.
    static std::vector<std::string> h;
    return h;
}
struct t_visbox {
    // The box part has to stay first, because the box functions and the casts treat the object as
    // a t_jbox.
    t_jbox box;
};
void register_visbox() {
    // The class stays registered for the whole process, so a repeated call must return early
    // instead of registering it twice.
    if (class_findbyname(gensym("box"), gensym("pvtest_box"))) return;
    t_class *c = class_new("pvtest_box", reinterpret_cast<t_method>(+[](t_symbol *s, long ac, t_atom *av) -> void * {
                               // The class is found again through the name the object is created
                               // by, as the registration function does not keep it in a static.
                               auto *x = static_cast<t_visbox *>(object_alloc(class_findbyname(gensym("box"), s)));
                               if (!x) return nullptr;
                               jbox_new(&x->box, 0, ac, av);
                               x->box.object = &x->box.header;
                               // Comes last in the constructor, once the box has been set up by
                               // jbox_new and its object field filled in.
                               jbox_ready(&x->box);
                               return x;
                           }),
                           reinterpret_cast<t_method>(+[](t_visbox *x) { jbox_free(&x->box); }), sizeof(t_visbox),
                           nullptr, A_GIMME, 0);
    jbox_initclass(c, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_visbox *, t_object *) -> void * {
                        box_heard().push_back("vis");
                        return nullptr;
                    }),
                    "patcherview_vis", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_visbox *, t_object *) -> void * {
                        box_heard().push_back("invis");
                        return nullptr;
                    }),
                    "patcherview_invis", A_CANT, 0);
    class_register(gensym("box"), c);
}

// Checks both sides of the rule: a refused view leaves no entry in the patcher's list, and an
// accepted one adds exactly one.
TEST(PatcherView, OnlyAPatcherAsTheFirstAtomMakesAView) {
    rux::t_jpatcher *p = patchertest::new_patcher();
    ASSERT_NE(p, nullptr);
    t_object *other = patchertest::new_recorder();
    // The last case does hold a patcher, but behind a number. It is refused because the first atom
    // decides.
    const std::vector<std::vector<t_atom>> refused = {
        {}, {L(3)}, {S("jwind")}, {obj(nullptr)}, {obj(other)}, {L(1), obj(p)},
    };
    for (size_t i = 0; i < refused.size(); ++i) EXPECT_EQ(new_view(refused[i]), nullptr) << "case " << i;
    EXPECT_EQ(linklist_getsize(p->views), 0);
    t_object *view = new_view({obj(p)});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(linklist_getsize(p->views), 1);
    EXPECT_EQ(object_attr_getlong(view, gensym("visible")), 0) << "made hidden";
    // No match is current yet, and -1 cannot be mistaken for the index of the first one.
    EXPECT_EQ(record(view)->currentfind, -1);
    EXPECT_EQ(object_attr_getlong(view, gensym("listwindow")), 1);
    // The view is not freed separately, since it goes with its patcher.
    freeobject(p);
    freeobject(other);
}

TEST(PatcherView, ThePalettePreferenceOnlyKeepsItsRectangleWithoutAPalette) {
    auto *control = static_cast<t_object *>(gensym("rux")->thing);
    if (!control) GTEST_SKIP() << "no control object in this program";
    t_object *attr = object_attr_get(control, gensym("objectpalette_rect"));
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(object_attr_getlong(attr, gensym("invisible")), 1);
    t_atom four[4] = {ruxtest::F(1), ruxtest::F(2), ruxtest::F(3), ruxtest::F(4)};
    // Four atoms are accepted although there is no palette to apply them to. Three are refused, as
    // a rectangle needs four numbers.
    EXPECT_EQ(preferences_setatoms("objectpalette_rect", 4, four), RUX_ERR_NONE);
    EXPECT_NE(preferences_setatoms("objectpalette_rect", 3, four), RUX_ERR_NONE);
    long ac = 0;
    t_atom *av = nullptr;
    EXPECT_NE(preferences_getatoms("objectpalette_rect", &ac, &av), RUX_ERR_NONE) << "no palette to ask";
    // Freed even though the call is expected to fail, in case it allocated atoms.
    if (av) sysmem_freeptr(av);
}

TEST_F(View, GridOnOpenChoosesTheDefaultNoGridOrTheGrid) {
    load("");
    // The defaults go back as they were: later views in this process read them.
    struct Restore {
        // Both values are read when the object is built, before the loop writes any, and the
        // destructor puts them back even if an ASSERT leaves the test early.
        char show = preferences_getchar("gridshowdefault"), snap = preferences_getchar("gridsnapdefault");
        ~Restore() {
            preferences_setchar("gridshowdefault", show);
            preferences_setchar("gridsnapdefault", snap);
        }
    } restore;
    for (char preference : {1, 0}) {
        // Without the program's control object the preference keeps what it answers.
        const bool settable = preferences_setchar("gridshowdefault", preference) == 0 &&
                              preferences_setchar("gridsnapdefault", preference) == 0;
        // The value is read back instead of taken from the loop, so the cases below hold whether
        // or not the preference could be set.
        const char fallback = preferences_getchar("gridshowdefault") != 0;
        EXPECT_TRUE(!settable || fallback == preference);
        // With 0 the patcher follows the preference, 1 forces the grid off, and 2 or more forces
        // it on. When the preference is 1, the four cases give 1, 0, 1 and 1.
        struct {
            char open;
            char want;
        } cases[] = {{0, fallback}, {1, 0}, {2, 1}, {5, 1}};
        for (const auto &c : cases) {
            patcher->gridonopen = c.open;
            patcher->gridsnaponopen = c.open;
            // The patcher's fields are read when a view is made, so each case needs a new view.
            t_object *v = new_view({obj(patcher)});
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(object_attr_getlong(v, gensym("grid")), c.want) << int(c.open);
            EXPECT_EQ(object_attr_getlong(v, gensym("gridsnap")), c.want) << int(c.open);
            freeobject(v);
        }
    }
}

TEST_F(View, ATitleComesFromTheOwnerTheViewOrThePatchersNameAndMode) {
    const std::string inner = ruxtest::patcher_json("");
    load("{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"s\",\"text\":\"p s\",\"patching_rect\":[10,10,60,20],"
         "\"patcher\":" +
         inner + "}}");
    // The object inside a "p" box is the subpatcher itself, so it can be given a view of its own.
    auto *sub = reinterpret_cast<rux::t_jpatcher *>(box("s")->object);
    ASSERT_NE(sub, nullptr);
    t_object *subview = new_view({obj(sub)});
    ASSERT_NE(subview, nullptr);
    auto *owner = static_cast<t_owner *>(object_alloc(owner_class()));
    // Each case sets everything the title depends on, so none relies on the case before it. Square
    // brackets mark a subpatcher whose allowmod is 0: "inner" is shown as "[inner]", and as plain
    // "inner" once allowmod is 1. An unnamed top patcher reads "sub patch" unless it is locked
    // outside presentation, when the title stays empty.
    struct Case {
        const char *what;
        t_object *view;
        const char *name;
        const char *title;
        long locked;
        long presentation;
        char allowmod;
        const char *want;
    } cases[] = {
        {"named, unlocked", view, "doc", "", 0, 0, 0, "doc"},
        {"named, locked", view, "doc", "", 1, 0, 0, "doc"},
        {"the title attribute", view, "doc", "Shown", 0, 0, 0, "Shown"},
        {"unnamed, unlocked", view, "", "", 0, 0, 0, "sub patch"},
        {"unnamed, locked: the name unchanged", view, "", "", 1, 0, 0, ""},
        {"unnamed, locked presentation", view, "", "", 1, 1, 0, "sub patch"},
        {"unnamed subpatcher", subview, "", "", 1, 0, 0, "[sub patch]"},
        {"named subpatcher", subview, "inner", "", 0, 0, 0, "[inner]"},
        {"a subpatcher that may be modified", subview, "inner", "", 1, 0, 1, "inner"},
        {"a modifiable unnamed one, unlocked", subview, "", "", 0, 0, 1, "sub patch"},
    };
    for (const Case &c : cases) {
        auto *p = reinterpret_cast<rux::t_jpatcher *>(object_attr_getobj(c.view, gensym("patcher")));
        ASSERT_NE(p, nullptr) << c.what;
        // Name, title and allowmod are written straight into the patcher, while locked and
        // presentation go through the view's attributes. The title is asked for once all five are
        // in place.
        p->name = gensym(c.name);
        p->title = gensym(c.title);
        p->allowmod = c.allowmod;
        object_attr_setlong(c.view, gensym("locked"), c.locked);
        object_attr_setlong(c.view, gensym("presentation"), c.presentation);
        EXPECT_EQ(std::string(object_attr_getsym(c.view, gensym("title"))->name), c.want) << c.what;
        // The override flag follows the patcher's title text and not its name: "doc" alone gives
        // 0, "Shown" gives 1.
        EXPECT_EQ(object_attr_getlong(c.view, gensym("titleoverride")), c.title[0] ? 1 : 0) << c.what;
    }
    sub->allowmod = 0;
    // The owner's title comes first.
    owner->title = gensym("Owned");
    object_attr_setobj(view, gensym("owner"), &owner->ob);
    EXPECT_STREQ(object_attr_getsym(view, gensym("title"))->name, "Owned");
    EXPECT_EQ(object_attr_getlong(view, gensym("titleoverride")), 1);
    // Detached before it is freed, so that the view is not left with a pointer to a dead owner.
    object_attr_setobj(view, gensym("owner"), nullptr);
    freeobject(&owner->ob);
    freeobject(subview);
}

TEST_F(View, RectsComeFromTheOwnerTheContainerOrTheDefaultRect) {
    load("");
    holder_class();
    // Differs from the holder's starting rectangle in every number, so the source of an answer can
    // be read from its values.
    patcher->defrect = t_rect{1, 2, 300, 200};
    // No class has this name, so the view is made without a container. That is not a failure: the
    // view is still usable and answers with the default rectangle.
    t_object *none = new_view({obj(patcher), S("nosuchholder_kind")});
    t_object *held = new_view({obj(patcher), S("pvtest_holder")});
    ASSERT_TRUE(none && held);
    auto *holder = reinterpret_cast<t_holder *>(record(held)->container);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(record(none)->container, nullptr);
    EXPECT_EQ(record(none)->frame, nullptr) << "only a jwind view has a frame";
    EXPECT_EQ(record(held)->frame, nullptr);

    EXPECT_EQ(rect_of(none, "rect"), (std::vector<double>{1, 2, 300, 200}));
    EXPECT_EQ(rect_of(none, "windowrect"), (std::vector<double>{1, 2, 300, 200}));
    EXPECT_EQ(rect_of(held, "rect"), (std::vector<double>{5, 6, 70, 80}));
    EXPECT_EQ(rect_of(held, "windowrect"), (std::vector<double>{5, 6, 70, 80}));

    EXPECT_EQ(set_rect(held, "rect", {10, 20, 30, 40}), RUX_ERR_NONE);
    EXPECT_EQ(rect_of(held, "rect"), (std::vector<double>{10, 20, 30, 40}));
    // Both attributes end in the same container rectangle, so a set through one is read back
    // through the other.
    EXPECT_EQ(set_rect(held, "windowrect", {11, 21, 31, 41}), RUX_ERR_NONE);
    EXPECT_EQ(rect_of(held, "rect"), (std::vector<double>{11, 21, 31, 41}));
    // Fewer than four values answer -1 and change nothing.
    const long sets = holder->sets;
    for (const char *attr : {"rect", "windowrect"}) {
        EXPECT_EQ(set_rect(held, attr, {1, 2, 3}), -1) << attr;
        EXPECT_EQ(set_rect(none, attr, {1, 2, 3}), -1) << attr;
    }
    EXPECT_EQ(holder->sets, sets);
    EXPECT_EQ(rect_of(held, "rect"), (std::vector<double>{11, 21, 31, 41}));
    // Without a container a set goes nowhere: the default rect stays.
    EXPECT_EQ(set_rect(none, "rect", {7, 7, 7, 7}), RUX_ERR_NONE);
    EXPECT_EQ(rect_of(none, "rect"), (std::vector<double>{1, 2, 300, 200}));

    // An owner that answers takes both over; one that does not leaves them to the container.
    auto *owner = static_cast<t_owner *>(object_alloc(owner_class()));
    owner->r = t_rect{100, 100, 50, 50};
    object_attr_setobj(held, gensym("owner"), &owner->ob);
    // The owner is attached but still declines, since handles has not been set, so the container's
    // rectangle comes through.
    EXPECT_EQ(rect_of(held, "rect"), (std::vector<double>{11, 21, 31, 41}));
    owner->handles = 1;
    EXPECT_EQ(rect_of(held, "rect"), (std::vector<double>{100, 100, 50, 50}));
    // With the owner accepting, the set goes to it alone: the container's count stays as it was,
    // and the 9s come back from the owner.
    set_rect(held, "rect", {9, 9, 9, 9});
    EXPECT_EQ(holder->sets, sets);
    EXPECT_EQ(rect_of(held, "rect"), (std::vector<double>{9, 9, 9, 9}));
    object_attr_setobj(held, gensym("owner"), nullptr);
    freeobject(&owner->ob);
    freeobject(none);
    freeobject(held);
}

TEST_F(View, ToolbarvisibleWritesTheSameRectBackOnlyWhenItChanges) {
    load("");
    holder_class();
    t_object *held = new_view({obj(patcher), S("pvtest_holder")});
    ASSERT_NE(held, nullptr);
    auto *holder = reinterpret_cast<t_holder *>(record(held)->container);
    // The current value is read first, so the test holds whichever way the toolbar starts.
    const long now = object_attr_getlong(held, gensym("toolbarvisible"));
    object_attr_setlong(held, gensym("toolbarvisible"), now);
    // Setting the value it already has must not touch the container.
    EXPECT_EQ(holder->sets, 0);
    object_attr_setlong(held, gensym("toolbarvisible"), !now);
    EXPECT_EQ(object_attr_getlong(held, gensym("toolbarvisible")), !now);
    // One real change causes one "setrect", and it carries the unchanged 5, 6, 70, 80 rather than
    // a rectangle resized for the toolbar.
    EXPECT_EQ(holder->sets, 1);
    EXPECT_EQ(rect_of(held, "rect"), (std::vector<double>{5, 6, 70, 80}));
    freeobject(held);
}

TEST_F(View, ASubpatchersContainerIsRetainedAndTheCloseQuestionsFollowThePatcher) {
    holder_class();
    load("{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"s\",\"text\":\"p s\",\"patching_rect\":[10,10,60,20],"
         "\"patcher\":" +
         ruxtest::patcher_json("") + "}}");
    auto *sub = reinterpret_cast<rux::t_jpatcher *>(box("s")->object);
    t_object *subview = new_view({obj(sub), S("pvtest_holder")});
    t_object *top = new_view({obj(patcher), S("pvtest_holder")});
    ASSERT_TRUE(subview && top);
    // The view of a subpatcher retains its container once. The view of the top patcher, made the
    // same way, does not.
    EXPECT_EQ(reinterpret_cast<t_holder *>(record(subview)->container)->retained, 1);
    EXPECT_EQ(reinterpret_cast<t_holder *>(record(top)->container)->retained, 0);
    // Index 0 answers the view's patcher and index 1 null, which ends a walk over the subpatchers.
    EXPECT_EQ(object_method(subview, gensym("subpatcher"), 0L), sub);
    EXPECT_EQ(object_method(subview, gensym("subpatcher"), 1L), nullptr);
    // The answer is 1 when allowmod is set and path is -1. Changing either one, path to 0 or
    // allowmod to 0, turns it into 0.
    struct {
        char allowmod;
        int32_t path;
        long want;
    } cases[] = {{1, -1, 1}, {1, 0, 0}, {0, -1, 0}};
    for (const auto &c : cases) {
        sub->allowmod = c.allowmod;
        sub->path = c.path;
        EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(subview, gensym("refcountoverride"))), c.want)
            << int(c.allowmod) << " " << c.path;
    }
    sub->allowmod = 0;
    // With two views of the top patcher nothing forbids a close; with one, only the debugger.
    EXPECT_EQ(object_method(top, gensym("forbidclose")), nullptr);
    EXPECT_EQ(object_method(subview, gensym("forbidclose")), nullptr);
    freeobject(top);
    freeobject(subview);
}

TEST_F(View, HidingSendsClosebangExceptWhileAWindowExecRunsWhoseActivationIsSwallowed) {
    holder_class();
    // The closebang object is wired to a probe, so each closebang sent by the view adds a "k bang"
    // line to the probe's log.
    load(ruxtest::newobj_json("cb", "closebang") + "," + ruxtest::newobj_json("k", "lprobe k", 10, 60),
         ruxtest::line_json("cb", 0, "k", 0));
    t_object *held = new_view({obj(patcher), S("pvtest_holder")});
    ASSERT_NE(held, nullptr);
    // Counts over the whole log, so the expected numbers further down are running totals.
    auto bangs = [] { return std::count(ruxtest::probe_heard().begin(), ruxtest::probe_heard().end(), "k bang"); };
    // Sends the container message with one atom. The holder hides the view before this returns.
    auto window = [&](const char *first) {
        t_atom a = S(first);
        object_method(held, gensym("window"), patcher, reinterpret_cast<void *>(1L), &a);
    };
    // The view has to be visible first, because hiding a view that is already hidden has no
    // effect.
    object_method(held, gensym("vis"));
    ruxtest::probe_heard().clear();
    object_method(held, gensym("invis"));
    EXPECT_EQ(bangs(), 1);
    object_method(held, gensym("vis"));
    window("exec");
    EXPECT_EQ(object_attr_getlong(held, gensym("visible")), 0);
    EXPECT_EQ(bangs(), 1) << "no closebang while the window is re-made";
    // The hide during "exec" leaves this mark, which makes the view ignore one activation.
    EXPECT_EQ(record(held)->skipactivation, 1);
    object_method(held, gensym("activate"), 1L);
    EXPECT_EQ(record(held)->skipactivation, 0) << "the next activation only clears the mark";
    object_method(held, gensym("vis"));
    // Any first atom other than "exec" is no exception here: the hide inside the message sends
    // closebang as usual, and the total goes from 1 to 2.
    window("flags");
    EXPECT_EQ(bangs(), 2);
    // Both messages did reach the container, so the missing bang above was not due to a window
    // message that got lost.
    EXPECT_EQ(reinterpret_cast<t_holder *>(record(held)->container)->windows, 2);
    freeobject(held);
}

TEST_F(View, TheFontTargetIsTheEditedBoxElseTheSelectionElseThePatcher) {
    three();
    // With nothing edited and nothing selected, the patcher itself is the target.
    EXPECT_EQ(object_attr_getobj(view, gensym("fonttarget")), &patcher->ob);
    long ac = 0;
    t_atom *av = nullptr;
    EXPECT_EQ(object_attr_getvalueof(view, gensym("editbox"), &ac, &av), RUX_ERR_NONE);
    EXPECT_EQ(ac, 0) << "no box is being edited";
    if (av) sysmem_freeptr(av);
    // Two boxes are picked to show that the target can be a list, given back in the order it was
    // set.
    t_atom picked[2] = {obj(box("b")), obj(box("c"))};
    object_attr_setvalueof(view, gensym("selectedboxes"), 2, picked);
    ac = 0;
    av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(view, gensym("fonttarget"), &ac, &av), RUX_ERR_NONE);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getobj(av), box("b"));
    EXPECT_EQ(atom_getobj(av + 1), box("c"));
    sysmem_freeptr(av);
    // Boxes b and c are still selected here, so the answer a shows that an edited box outranks the
    // selection.
    canvas->setEditBox(viewOf("a"));
    EXPECT_EQ(object_attr_getobj(view, gensym("fonttarget")), &box("a")->header);
    EXPECT_EQ(object_attr_getobj(view, gensym("editbox")), &box("a")->header);
    canvas->setEditBox(nullptr);
}

TEST_F(View, AVisibleCanvasRectIsZoomedToShowItWhole) {
    three();
    // One rectangle is much smaller than the window and one much larger, so the zoom has to go up
    // for the first and down for the second.
    for (std::vector<double> r : {std::vector<double>{0, 0, 100, 75}, std::vector<double>{0, 0, 1600, 1200}}) {
        ASSERT_EQ(set_rect(view, "visiblecanvasrect", r), RUX_ERR_NONE);
        const std::vector<double> shown = rect_of(view, "visiblecanvasrect");
        EXPECT_NEAR(shown[0], 0, 1e-6);
        EXPECT_NEAR(shown[1], 0, 1e-6);
        // The shown area may be larger than the one asked for, as the window's shape need not
        // match, but it may not cut any of it off. The small term absorbs rounding.
        EXPECT_GE(shown[2] + 1e-6, r[2]);
        EXPECT_GE(shown[3] + 1e-6, r[3]);
        // No more than needed: one side fits, within a scroll bar's room.
        const double z = object_attr_getfloat(view, gensym("zoomfactor"));
        // The 100 wide rectangle must give a zoom above 1, and the 1600 wide one a zoom of 1 or
        // less.
        EXPECT_EQ(z > 1, r[2] < 400) << z;
    }
    EXPECT_EQ(set_rect(view, "visiblecanvasrect", {0, 0, 10}), -1);
}

TEST_F(View, ClosingTheOnlyViewOfAHeldPatcherFreesTheViewAndNotThePatcher) {
    load("{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"s\",\"text\":\"p s\",\"patching_rect\":[10,10,60,20],"
         "\"patcher\":" +
         ruxtest::patcher_json("") + "}}");
    auto *sub = reinterpret_cast<rux::t_jpatcher *>(box("s")->object);
    // The second pass makes a new view of the same patcher, so it also shows that the patcher can
    // still be used after the first close.
    for (char allowmod : {0, 1}) {
        sub->allowmod = allowmod;
        t_object *subview = new_view({obj(sub), S("nosuchholder_kind")});
        ASSERT_NE(subview, nullptr);
        // The view is gone after this call. The checks that follow use the patcher and its box and
        // no longer touch subview.
        object_method(subview, gensym("close"));
        EXPECT_EQ(linklist_getsize(sub->views), 0) << int(allowmod);
        EXPECT_EQ(box("s")->object, &sub->ob);
        // The box pointer alone could be stale, so the patcher is also checked to be alive.
        EXPECT_NE(rux_object_isalive(sub), 0) << int(allowmod);
    }
    sub->allowmod = 0;
}

TEST_F(View, ActivationReachesActiveObjectsLaterButNotWhileTheViewCloses) {
    load(ruxtest::newobj_json("act", "active") + "," + ruxtest::newobj_json("k", "lprobe k", 10, 60),
         ruxtest::line_json("act", 0, "k", 0));
    auto heard = [](const char *line) {
        return std::count(ruxtest::probe_heard().begin(), ruxtest::probe_heard().end(), line);
    };
    ruxtest::probe_heard().clear();
    object_method(view, gensym("activate"), 1L);
    // The view's own attribute changes at once, while the objects in the patcher hear of it at the
    // next tick.
    EXPECT_EQ(object_attr_getlong(view, gensym("active")), 1);
    EXPECT_EQ(heard("k int 1"), 0) << "deferred";
    main_idletick();
    EXPECT_EQ(heard("k int 1"), 1);
    object_method(view, gensym("activate"), 0L);
    // Set between the request and the tick, to reproduce a view that starts closing while an
    // activation is still waiting. The pending 0 must then be dropped.
    record(view)->closing = 1;
    main_idletick();
    EXPECT_EQ(heard("k int 0"), 0);
    // Taken back so that the fixture's view is in its normal state for teardown.
    record(view)->closing = 0;
}

TEST_F(View, HidingRemembersTheRectAndAViewOfTwoGoesInstead) {
    load("");
    holder_class();
    t_object *a = new_view({obj(patcher), S("pvtest_holder")});
    ASSERT_NE(a, nullptr);
    object_method(a, gensym("vis"));
    object_method(a, gensym("hidewindow"));
    // One of two views (the fixture's is the other) is freed.
    EXPECT_EQ(linklist_objptr2index(patcher->views, a), -1);
    EXPECT_EQ(linklist_getsize(patcher->views), 1);
    // The only view left hides and leaves its rectangle as the patcher's.
    object_method(view, gensym("vis"));
    // Read before hiding, since it is compared with what hiding stores in the patcher.
    const std::vector<double> r = rect_of(view, "rect");
    object_method(view, gensym("hidewindow"));
    EXPECT_EQ(linklist_getsize(patcher->views), 1);
    EXPECT_EQ(object_attr_getlong(view, gensym("visible")), 0);
    EXPECT_EQ((std::vector<double>{patcher->defrect.x, patcher->defrect.y, patcher->defrect.width,
                                   patcher->defrect.height}),
              r);
}

TEST_F(View, BoxesHearTheViewShownAndHiddenOnlyOnChange) {
    register_visbox();
    load("");
    ASSERT_NE(newobject_sprintf(&patcher->ob, "@ruxclass pvtest_box @patching_rect 10 10 20 20"), nullptr);
    // Drops whatever making the box may have logged, so that the list below covers the four steps
    // alone.
    box_heard().clear();
    object_attr_setlong(view, gensym("visible"), 1);
    object_method(view, gensym("invis"));
    // The view is already hidden, so this adds no line: four steps give three entries.
    object_method(view, gensym("invis"));
    object_method(view, gensym("makevisible"));
    EXPECT_EQ(box_heard(), (std::vector<std::string>{"vis", "invis", "vis"}));
    EXPECT_EQ(object_attr_getlong(view, gensym("visible")), 1);
}

TEST_F(View, ABoxMadeLaterGetsItsViewAndTheFindRunsAgainFreedItGoes) {
    three();
    object_method(view, gensym("setfindtext"), const_cast<char *>("lprobe"));
    // Lets the first find finish, so that the count taken next does not include it.
    main_idletick();
    const long runs = rux::patcherview_findupdates(view);
    t_object *made = newobject_sprintf(&patcher->ob, "@ruxclass newobj @patching_rect 300 10 60 20 @text \"lprobe d\"");
    ASSERT_NE(made, nullptr);
    main_idletick();  // the patcher tells its views in the next tick, and the find runs once after
    main_idletick();
    ASSERT_NE(canvas->findBoxView(made), nullptr);
    // Exactly one more run: the new box triggers the find again, but not once for each tick.
    EXPECT_EQ(rux::patcherview_findupdates(view), runs + 1);
    // The three boxes already there match "lprobe", and "lprobe d" makes four.
    EXPECT_EQ(record(view)->findcount, 4);
    EXPECT_EQ(record(view)->extras->findresult1, "4 matches");

    // Freed while the mouse is over it: the view goes and the hover with it.
    canvas->gesture.hoverTarget = canvas->findBoxView(made);
    canvas->gesture.hoverKind = kHoverBox;
    freeobject(made);
    main_idletick();
    main_idletick();
    // The box is freed by now, and its address is used just to look for a leftover view.
    EXPECT_EQ(canvas->findBoxView(made), nullptr);
    EXPECT_EQ(canvas->gesture.hoverTarget, nullptr);
    EXPECT_EQ(record(view)->findcount, 3);

    // A notification without its box does nothing, not even a find.
    const long before = rux::patcherview_findupdates(view);
    const size_t views = canvas->getBoxViews().size();
    // The event names are real ones but the object is null, and the third message has not even a
    // name. None of them may be followed or start a find.
    object_method(view, gensym("boxnotify"), gensym("newobject"), nullptr);
    object_method(view, gensym("linenotify"), gensym("free"), nullptr);
    object_method(view, gensym("patchernotify"), nullptr, nullptr);
    main_idletick();
    EXPECT_EQ(rux::patcherview_findupdates(view), before);
    EXPECT_EQ(canvas->getBoxViews().size(), views);
}

TEST_F(View, TheFindCountsMatchesInThisPatcherAndItsSubpatchersAndNotWhileLocked) {
    // Three matching boxes go into the subpatcher and one into the outer patcher, so the two
    // counts cannot be confused.
    const std::string inner =
        ruxtest::patcher_json(ruxtest::newobj_json("i1", "lprobe x", 10, 10) + "," +
                              ruxtest::newobj_json("i2", "lprobe x", 10, 40) + "," + ruxtest::newobj_json("i3", "lprobe x", 10, 70));
    load(ruxtest::newobj_json("a", "lprobe x", 10, 10) +
         ",{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"s\",\"text\":\"p s\",\"patching_rect\":[10,40,60,20],"
         "\"patcher\":" +
         inner + "}}");
    struct {
        const char *text;
        long count;
        const char *line1;
        const char *line2;
    } cases[] = {
        {"lprobe x", 1, "1 match", "(3 in a subpatcher)"},
        {"nothing like it", 0, "0 matches", ""},
    };
    for (const auto &c : cases) {
        object_method(view, gensym("setfindtext"), const_cast<char *>(c.text));
        object_method(view, gensym("updatefind"));
        main_idletick();
        // Counts this patcher alone: 1 for "lprobe x", with the other 3 reported in the second
        // line of text.
        EXPECT_EQ(record(view)->findcount, c.count) << c.text;
        EXPECT_EQ(record(view)->extras->findresult1, c.line1) << c.text;
        EXPECT_EQ(record(view)->extras->findresult2, c.line2) << c.text;
    }
    // Opening the find needs a frame (a document window's view) and an unlocked view.
    EXPECT_EQ(record(view)->frame != nullptr, true);
    // Shows the find bar and sets the search text in one call. The search itself has run after the
    // next tick.
    object_method(view, gensym("executefind"), const_cast<char *>("lprobe x"));
    EXPECT_EQ(record(view)->findbarshown, 1);
    main_idletick();
    EXPECT_EQ(record(view)->findcount, 1);
    char *text = nullptr;
    object_method(view, gensym("getfindtext"), &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "lprobe x");
    // The method hands out a copy of the text, which the caller has to free.
    sysmem_freeptr(text);
    object_method(view, gensym("finddoneclicked"));
    EXPECT_EQ(record(view)->findbarshown, 0);
    // A locked view keeps what it found, opens no find and does not search.
    object_attr_setlong(patcher, gensym("locked"), 1);
    object_method(view, gensym("executefind"), const_cast<char *>("nothing like it"));
    EXPECT_EQ(record(view)->findbarshown, 0);
    object_method(view, gensym("setfindtext"), const_cast<char *>("lprobe x"));
    object_method(view, gensym("updatefind"));
    main_idletick();
    EXPECT_EQ(record(view)->findcount, 1);
}

TEST_F(View, ThePatcherWritesItsLockIntoEveryViewAndTheCanvasFollows) {
    three();
    t_object *second = new_view({obj(patcher)});
    ASSERT_NE(second, nullptr);
    // Goes through locking, unlocking and locking again, so both directions are seen to change an
    // existing view.
    for (long locked : {1L, 0L, 1L}) {
        object_attr_setlong(patcher, gensym("locked"), locked);
        for (t_object *v : {view, second}) {
            EXPECT_EQ(object_attr_getlong(v, gensym("locked")), locked);
            // The canvas keeps its own idea of the lock, so the attribute and the component are
            // checked separately for both views.
            EXPECT_EQ(patchercomponent_of_view(v)->isLocked(), locked != 0);
        }
    }
    freeobject(second);
}

TEST_F(View, PatchernotifyFreeFreesOnlyThatViewAndTheOthersStillHear) {
    three();
    t_object *second = new_view({obj(patcher)});
    t_object *third = new_view({obj(patcher)});
    ASSERT_TRUE(second && third);
    // Sent to one view, "free" concerns that view. Sent to the patcher further down, it concerns
    // all of them.
    object_method(second, gensym("patchernotify"), gensym("free"), patcher);
    ASSERT_EQ(linklist_getsize(patcher->views), 2);
    // The remaining views keep their order, with the third moving up to index 1.
    EXPECT_EQ(linklist_getindex(patcher->views, 0), view);
    EXPECT_EQ(linklist_getindex(patcher->views, 1), third);
    // The patcher asks all its views to go while it walks them: every one goes.
    object_method(patcher, gensym("patchernotify"), gensym("free"), nullptr);
    main_idletick();
    EXPECT_EQ(linklist_getsize(patcher->views), 0);
    // The fixture's own view went with the others, so its pointer must not be used again.
    view = nullptr;
}

TEST_F(View, OneAtomPatcherNotificationsAndTheKernelsNotifyChangeNothing) {
    three();
    object_method(view, gensym("vis"));
    // None of these may hide the view or fail, even though no further argument comes with them.
    for (const char *event : {"filepath", "rect", "obtrusiveerror", "nosuchevent"})
        object_method(view, gensym("patchernotify"), gensym(event), nullptr);
    // A "free" that arrives through "notify" is not the patcher's own "free": the view must
    // survive it.
    EXPECT_EQ(object_method(view, gensym("notify"), gensym("nobox"), gensym("free"), nullptr, nullptr), nullptr);
    EXPECT_EQ(object_attr_getlong(view, gensym("visible")), 1);
    // The same route does act for names the view knows, which shows that the events above were
    // ignored by name and not for lack of delivery.
    object_method(view, gensym("patchernotify"), gensym("invis"), nullptr);
    EXPECT_EQ(object_attr_getlong(view, gensym("visible")), 0);
    object_method(view, gensym("patchernotify"), gensym("vis"), nullptr);
    EXPECT_EQ(object_attr_getlong(view, gensym("visible")), 1);
    // The patcher's scroll-bar attributes reach the view through its setters.
    patcher->enablehscroll = 0;
    object_method(view, gensym("patchernotify"), gensym("enablehscroll"), nullptr);
    EXPECT_EQ(object_attr_getlong(view, gensym("enablehscroll")), 0);
    EXPECT_FALSE(canvas->getViewport()->isHorizontalScrollBarShown());
}

TEST_F(View, ALongLivedViewKeepsOnlyTheLatestLinesOfWhatItHeard) {
    three();
    // Far more notifications than the log may hold, with two alternating names so that the last
    // one sent afterwards stands out.
    for (int i = 0; i < 10000; ++i) object_method(view, gensym("patchernotify"), gensym(i % 2 ? "redraw" : "rect"), nullptr);
    object_method(view, gensym("patchernotify"), gensym("filepath"), nullptr);
    const std::vector<std::string> *heard = rux::patcherview_heard(view);
    ASSERT_NE(heard, nullptr);
    EXPECT_LE(heard->size(), 4096u);
    // The lower bound shows that trimming keeps a good part of the recent lines instead of
    // emptying the log.
    EXPECT_GE(heard->size(), 2048u);
    // New lines go to the end, so trimming has to take from the front.
    EXPECT_EQ(heard->back(), "patchernotify filepath");
}

}  // namespace

namespace {

// Without a display no patcher view is made (a headless program runs its patchers without
// views of every box); with one, or when views are asked for off screen, the view is made.
TEST(PatcherViewDisplay, NoViewIsMadeWithoutADisplay) {
    ruxtest::probe_class();
    const std::string json = ruxtest::patcher_json(ruxtest::newobj_json("a", "lprobe a"));
    auto *p = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
    ASSERT_NE(p, nullptr);
    const char *display = std::getenv("DISPLAY");
    // Copied into a string because the pointer from getenv may no longer be valid once the
    // environment changes.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    // The variable and this switch both have to be off, as views may also be allowed without a
    // display.
    rux::ui_setviewswithoutdisplay(false);
    t_atom a;
    atom_setobj(&a, p);
    void *none = object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a);
    // Tries the second way to get a view, through the patcher. The count that follows covers this
    // path, and the null pointer the direct one.
    rux::jpatcher_vis(p, false);
    const long views = linklist_getsize(p->views);
    // The switch and the variable are put back before the checks, so later tests see the usual
    // setup whatever the results are.
    rux::ui_setviewswithoutdisplay(true);
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(views, 0);
    // The same call on the same patcher now gives a view, so the refusal above came from the
    // missing display.
    void *made = object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a);
    EXPECT_NE(made, nullptr);
    freeobject(p);
}

}  // namespace
