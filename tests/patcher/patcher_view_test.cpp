// What a patcher tells its views and asks of them: window messages kept until the first view,
// messages to one view or all, the background colour and untitled documents.
#include "patcher_test_util.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "patcher/jpatcher_viewmsg.h"
#include "view/patcherview_least.h"

namespace {

using patchertest::new_patcher;
using rux::t_jpatcher;

t_object *view_of(t_jpatcher *p, long i) { return static_cast<t_object *>(linklist_getindex(p->views, i)); }

bool heard(t_object *view, const std::string &line) {
    const auto *h = rux::patcherview_heard(view);
    return h && std::find(h->begin(), h->end(), line) != h->end();
}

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
    send(p, "window", {sym("flags"), sym("nogrow")});
    EXPECT_EQ(p->toolbarvisible, 0);
    EXPECT_EQ(linklist_getsize(p->views), 0);
    rux::jpatcher_vis(p, false);
    ASSERT_EQ(linklist_getsize(p->views), 1);
    EXPECT_TRUE(heard(view_of(p, 0), "window flags nogrow"));
    EXPECT_TRUE(heard(view_of(p, 0), "patchernotify vis"));
    freeobject(p);
}

TEST(PatcherViews, BrgbTakesEightBitLevels) {
    t_jpatcher *p = new_patcher();
    ASSERT_NE(p, nullptr);
    rux::jpatcher_vis(p, false);
    send(p, "brgb", {num(255), num(0), num(0)});
    EXPECT_DOUBLE_EQ(p->bgcolor.red, 1);
    EXPECT_DOUBLE_EQ(p->bgcolor.green, 0);
    EXPECT_DOUBLE_EQ(p->bgcolor.blue, 0);
    EXPECT_DOUBLE_EQ(p->bgcolor.alpha, 1);
    EXPECT_TRUE(heard(view_of(p, 0), "patchernotify redraw"));
    freeobject(p);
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
    send(p, "view", {num(1), sym("zoomfactor"), two});
    EXPECT_DOUBLE_EQ(zoom(0), 1);
    EXPECT_DOUBLE_EQ(zoom(1), 2);
    t_atom three;
    atom_setfloat(&three, 3);
    send(p, "view", {sym("zoomfactor"), three});
    EXPECT_DOUBLE_EQ(zoom(0), 3);
    EXPECT_DOUBLE_EQ(zoom(1), 3);
    freeobject(p);
}

TEST(PatcherViews, UntitledPatchersAreNumberedInTurnAndAreNewDocuments) {
    t_object *before = static_cast<t_object *>(gensym("#P")->thing);
    std::vector<t_jpatcher *> made;
    for (int i = 0; i < 3; ++i) made.push_back(rux::jpatcher_untitled());
    long first = -1;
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

}  // namespace
