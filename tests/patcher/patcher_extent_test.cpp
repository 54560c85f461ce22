// The rectangle of every box and shown cord that the patcher keeps up to date for each display:
// it answers what a walk of the box and cord lists answers after any edit, and one box made and
// freed costs as many visits in a small patcher as in a large one.
#include "patcher_test_util.h"

#include <random>
#include <string>
#include <vector>

#include "rux_jpatcher.h"
#include "rux_newobject.h"
#include "rux_sysmem.h"
#include "kernel/kernel_test_util.h"
#include "patcher/jpatcher_boxlist.h"
#include "patcher/jpatcher_spatial.h"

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

// A box made inside a patcher and freed again visits no other box or cord to answer the
// rectangle, with 100 boxes as with 5,000.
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
        const long before = rux::jpatcher_spatial_extentvisits();
        t_object *box = make_box(p, 100, 100, 40, 20);
        rux::jpatcher_getboxesrect(view, p, 0, nullptr, &r);
        object_free(box);
        rux::jpatcher_getboxesrect(view, p, 0, nullptr, &r);
        visits[k++] = rux::jpatcher_spatial_extentvisits() - before;
        t_rect walked;
        rux::jpatcher_getboxesrect_walk(view, p, 0, nullptr, &walked);
        EXPECT_EQ(r.x, walked.x);
        EXPECT_EQ(r.width, walked.width);
        EXPECT_EQ(r.height, walked.height);
    }
    EXPECT_EQ(visits[0], visits[1]);
    EXPECT_EQ(visits[0], 0);
}

}  // namespace
