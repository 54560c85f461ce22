// What a shown patcher does at each tick with a change, kept to what changed: the rectangle of
// every box and shown cord, kept up to date for each display, answers what a walk of the box and
// cord lists answers after any edit; the redraws asked for are told in list order; one box made,
// redrawn and freed costs as many visits in a small patcher as in a large one.
#include "patcher_test_util.h"

#include <random>
#include <utility>
#include <string>
#include <vector>

#include "rux_jpatcher.h"
#include "rux_newobject.h"
#include "rux_sysmem.h"
#include "kernel/kernel_test_util.h"
#include "patcher/document/jpatcher_boxlist.h"
#include "patcher/document/jpatcher_redraws.h"
#include "patcher/document/jpatcher_spatial.h"
#include "system/scheduling/sched.h"
#include "system/scheduling/sysqelem.h"

namespace {

using patchertest::new_patcher;
using rux::t_jpatcher;

struct Display {
    long locked, presentation;
};
constexpr Display kDisplays[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

t_object *make_box(t_jpatcher *p, double x, double y, double w, double h) {
    return newobject_sprintf(&p->ob, "@ruxclass newobj @patching_rect %g %g %g %g @text \"+ 1\"", x, y, w, h);
}

t_object *connect(t_jpatcher *p, t_object *from, t_object *to) {
    t_atom av[4];
    atom_setobj(av, from);
    atom_setlong(av + 1, 0);
    atom_setobj(av + 2, to);
    atom_setlong(av + 3, 0);
    t_atom rv;
    object_method_typed(&p->ob, gensym("connect"), 4, av, &rv);
    return jpatcher_get_firstline(&p->ob);
}

// The kept rectangle against the walk, with no view and in each display of a view.
void expect_as_walk(t_jpatcher *p, t_object *view, const std::string &step) {
    for (t_object *v : {static_cast<t_object *>(nullptr), view}) {
        for (const Display &d : kDisplays) {
            if (!v && (d.locked || d.presentation)) continue;
            if (v) {
                object_attr_setlong(v, gensym("locked"), d.locked);
                object_attr_setlong(v, gensym("presentation"), d.presentation);
            }
            t_rect kept = {1, 2, 3, 4}, walked = {5, 6, 7, 8};
            ASSERT_EQ(rux::jpatcher_getboxesrect(v, p, 0, nullptr, &kept), 0);
            ASSERT_EQ(rux::jpatcher_getboxesrect_walk(v, p, 0, nullptr, &walked), 0);
            const std::string where = step + (v ? " view" : " no view") + " locked " + std::to_string(d.locked) +
                                      " presentation " + std::to_string(d.presentation);
            ASSERT_EQ(kept.x, walked.x) << where;
            ASSERT_EQ(kept.y, walked.y) << where;
            ASSERT_EQ(kept.width, walked.width) << where;
            ASSERT_EQ(kept.height, walked.height) << where;
        }
    }
}

class Extent : public ::testing::Test {
protected:
    void SetUp() override {
        p = new_patcher();
        ASSERT_NE(p, nullptr);
        object_method(p, gensym("makeview"));
        view = static_cast<t_object *>(linklist_getindex(p->views, 0));
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        if (p) freeobject(p);
    }
    std::vector<t_object *> boxes() const {
        std::vector<t_object *> out;
        for (t_jbox *b : rux::jpatcher_items<t_jbox>(p->boxes)) out.push_back(&b->header);
        return out;
    }
    std::vector<t_object *> cords() const {
        std::vector<t_object *> out;
        for (void *c : rux::jpatcher_items<void>(p->lines)) out.push_back(static_cast<t_object *>(c));
        return out;
    }
    t_jpatcher *p = nullptr;
    t_object *view = nullptr;
};

// Random edits on few coordinates (so that edges are often shared and the item on an edge often
// goes): boxes made, freed, moved and resized in both layers, hidden, put in and out of the
// presentation, brought to the front; cords made, freed, hidden, bent outside the boxes.
TEST_F(Extent, AnswersAsTheWalkAfterEveryEdit) {
    std::mt19937 rng(44);
    auto coord = [&] { return static_cast<double>(static_cast<int>(rng() % 9) * 25); };
    auto pick = [&](const std::vector<t_object *> &v) { return v[rng() % v.size()]; };
    expect_as_walk(p, view, "empty");
    for (int i = 0; i < 6; ++i) ASSERT_NE(make_box(p, coord(), coord(), 40, 20), nullptr);
    expect_as_walk(p, view, "six boxes");
    enum Edit { kMake, kFree, kMove, kPresentRect, kHide, kPresent, kFront, kCord, kUncord, kHideCord, kBend, kEdits };
    const char *names[] = {"make", "free", "move", "presentation_rect", "hide", "present", "front",
                           "cord", "uncord", "hide cord", "bend"};
    for (int step = 0; step < 600; ++step) {
        const auto edit = static_cast<Edit>(rng() % kEdits);
        const std::vector<t_object *> bs = boxes(), cs = cords();
        switch (edit) {
        case kMake:
            make_box(p, coord(), coord(), 20 + coord(), 20);
            break;
        case kFree:
            if (bs.size() > 2) object_free(pick(bs));
            break;
        case kMove: {
            const double r[4] = {coord() - 50, coord(), 20 + coord() / 2, 20 + coord() / 5};
            object_attr_setdouble_array(pick(bs), gensym("patching_rect"), 4, r);
            break;
        }
        case kPresentRect: {
            const double r[4] = {coord(), coord() - 25, 30, 20};
            object_attr_setdouble_array(pick(bs), gensym("presentation_rect"), 4, r);
            break;
        }
        case kHide: {
            t_object *b = pick(bs);
            object_attr_setlong(b, gensym("hidden"), !object_attr_getlong(b, gensym("hidden")));
            break;
        }
        case kPresent: {
            t_object *b = pick(bs);
            object_attr_setlong(b, gensym("presentation"), !object_attr_getlong(b, gensym("presentation")));
            break;
        }
        case kFront:
            object_method(pick(bs), gensym("bringtofront"));
            break;
        case kCord: {
            t_object *a = pick(bs), *b = pick(bs);
            if (a != b) connect(p, a, b);
            break;
        }
        case kUncord:
            if (!cs.empty()) object_free(pick(cs));
            break;
        case kHideCord:
            if (!cs.empty()) {
                t_object *c = pick(cs);
                object_attr_setlong(c, gensym("hidden"), !object_attr_getlong(c, gensym("hidden")));
            }
            break;
        case kBend:
            if (!cs.empty()) {
                const double mid[4] = {coord() - 100, coord(), coord() + 150, coord() + 100};
                object_attr_setdouble_array(pick(cs), gensym("midpoints"), 4, mid);
            }
            break;
        default:
            break;
        }
        // Some edits are asked about at once, some only after several more.
        if (rng() % 3 == 0) continue;
        expect_as_walk(p, view, "step " + std::to_string(step) + " (" + names[edit] + ")");
        if (HasFatalFailure()) return;
    }
    // Every box freed: nothing is counted, whatever the cords did before.
    for (t_object *b : boxes()) object_free(b);
    expect_as_walk(p, view, "all freed");
}

// The boxes the redraw trigger told, in order, with what each heard.
std::vector<std::pair<t_object *, std::string>> &redraws_heard() {
    static std::vector<std::pair<t_object *, std::string>> h;
    return h;
}

t_object *new_redraw_listener() {
    static t_class *c = [] {
        t_class *k = class_new("extenttest_redraws", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_object *, t_symbol *event, t_object *box) -> void * {
                            if (event == gensym("redraw") || event == gensym("redrawcontents"))
                                redraws_heard().emplace_back(box, event->name);
                            return nullptr;
                        }),
                        "boxnotify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<t_object *>(object_alloc(c));
}

using patchertest::run_qelems;

// Redraws asked in any order are told once per box in the list's order, after restacking too,
// with the box index in use (a shown patcher) as without it; a freed box is not told, nor is one
// whose request was answered already.
TEST_F(Extent, RedrawsAreToldOncePerBoxInListOrder) {
    for (bool indexed : {false, true}) {
        if (p) freeobject(p);
        SetUp();
        std::vector<t_object *> made;
        for (int i = 0; i < 6; ++i) made.push_back(make_box(p, i * 50, 10, 40, 20));
        t_object *listener = new_redraw_listener();
        linklist_append(p->views, listener);
        object_method(made[1], gensym("bringtofront"));
        t_rect r;
        if (indexed)
            rux::jpatcher_getboxesrect(view, p, 0, nullptr, &r);
        else
            rux::jpatcher_spatial_free(p);  // made again on the next question of place
        ASSERT_EQ(p->spatial != nullptr, indexed);
        run_qelems();
        redraws_heard().clear();
        for (int i : {5, 1, 3, 0, 4}) jbox_redraw(reinterpret_cast<t_jbox *>(made[i]));
        jbox_redrawcontents(reinterpret_cast<t_jbox *>(made[3]));
        object_free(made[4]);
        run_qelems();
        // Box 1 was brought to the front: it comes last.
        std::vector<std::pair<t_object *, std::string>> expected;
        for (t_jbox *b : rux::jpatcher_items<t_jbox>(p->boxes)) {
            if (&b->header == made[3])
                expected.emplace_back(made[3], "redrawcontents");
            else if (&b->header == made[0] || &b->header == made[1] || &b->header == made[5])
                expected.emplace_back(&b->header, "redraw");
        }
        ASSERT_EQ(expected.size(), 4u);
        ASSERT_EQ(expected.back().first, made[1]);
        EXPECT_EQ(redraws_heard(), expected) << (indexed ? "indexed" : "walked");
        redraws_heard().clear();
        run_qelems();
        EXPECT_TRUE(redraws_heard().empty());
        linklist_chuckobject(p->views, listener);
        freeobject(listener);
    }
}

// A box made inside a patcher, redrawn and freed again visits no other box or cord to answer the
// rectangle and tell the redraws, with 100 boxes as with 5,000.
TEST_F(Extent, ABoxMadeAndFreedVisitsAsMuchInALargePatcher) {
    long visits[2] = {0, 0};
    int k = 0;
    for (int count : {100, 5000}) {
        if (p) freeobject(p);
        SetUp();
        t_object *previous = nullptr;
        for (int i = 0; i < count; ++i) {
            t_object *b = make_box(p, (i % 10) * 60, (i / 10) * 40, 40, 20);
            ASSERT_NE(b, nullptr);
            if (previous && i % 10) connect(p, previous, b);
            previous = b;
        }
        t_rect r;
        for (const Display &d : kDisplays) {
            object_attr_setlong(view, gensym("locked"), d.locked);
            object_attr_setlong(view, gensym("presentation"), d.presentation);
            rux::jpatcher_getboxesrect(view, p, 0, nullptr, &r);
        }
        object_attr_setlong(view, gensym("presentation"), 0);
        object_attr_setlong(view, gensym("locked"), 0);
        run_qelems();
        const long before = rux::jpatcher_spatial_extentvisits() + rux::jpatcher_redraws_visits();
        t_object *box = make_box(p, 100, 100, 40, 20);
        jbox_redraw(reinterpret_cast<t_jbox *>(box));
        run_qelems();
        rux::jpatcher_getboxesrect(view, p, 0, nullptr, &r);
        object_free(box);
        run_qelems();
        rux::jpatcher_getboxesrect(view, p, 0, nullptr, &r);
        visits[k++] = rux::jpatcher_spatial_extentvisits() + rux::jpatcher_redraws_visits() - before;
        t_rect walked;
        rux::jpatcher_getboxesrect_walk(view, p, 0, nullptr, &walked);
        EXPECT_EQ(r.x, walked.x);
        EXPECT_EQ(r.width, walked.width);
        EXPECT_EQ(r.height, walked.height);
    }
    EXPECT_EQ(visits[0], visits[1]);
    // The new box's redraw is all that is looked at.
    EXPECT_LE(visits[0], 1);
}

}  // namespace
