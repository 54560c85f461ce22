// Walking a patcher's boxes, box lists and their filters, the hit tests, the bounds of a set of
// boxes, and rescaling.
#include "patcher_test_util.h"
#include "patcher_load_util.h"

#include <cstdint>
#include <string>
#include <vector>

#include "rux_loader.h"
#include "rux_sysmem.h"
#include "common/patcher_probe.h"
#include "kernel/kernel_test_util.h"
#include "patcher/document/jpatcher_boxlist.h"

namespace {

using ruxtest::newobj_json;
using ruxtest::patcher_json;
using patchertest::box;
using patchertest::inner;
using patchertest::load;
using patchertest::sub_json;
using rux::t_jpatcher;

// The ids of the boxes in a list.
std::vector<std::string> ids(const t_atom *list, long count) {
    // Each atom must hold a box with an id, as boxes loaded from the JSON helpers do. The order of
    // the list is kept, so comparing the result checks order as well as membership.
    std::vector<std::string> out;
    for (long i = 0; i < count; ++i)
        out.push_back(static_cast<t_jbox *>(static_cast<void *>(list[i].a_w.w_obj))->id->name);
    return out;
}

// Records the ids of the boxes walked; stops at the box whose id is `stop`.
struct Walk {
    // Ids in the order visited. The box that stops the walk is included, because it is recorded
    // before it is compared with `stop`.
    std::vector<std::string> seen;
    std::string stop;
};
// Callback for jpatcher_iterate: `arg` is the Walk passed beside it, and the answer steers the
// walk. 0 goes on to the next box, and 1 ends the walk and becomes jpatcher_iterate's own result.
long record_box(void *arg, t_object *target) {
    auto *w = static_cast<Walk *>(arg);
    auto *b = reinterpret_cast<t_jbox *>(target);
    w->seen.push_back(b->id->name);
    return w->seen.back() == w->stop ? 1 : 0;
}

TEST(BoxIteration, WalksIntoASubpatcherRightAfterItsBoxAndAStopInsideYieldsThatBox) {
    const std::string inner = patcher_json(newobj_json("in1", "lprobe in1") + "," + newobj_json("in2", "lprobe in2"));
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a") + "," + sub_json("s", inner) + "," +
                                      newobj_json("z", "lprobe z")));
    ASSERT_NE(p, nullptr);
    // The patcher's own order is read from its box list, so the test does not assume that loading
    // keeps the order of the JSON.
    std::vector<std::string> order;
    for (t_jbox *b : rux::jpatcher_items<t_jbox>(p->boxes)) order.push_back(b->id->name);
    Walk all;
    // Starts as a non-null dummy, so the null check below proves that a walk nobody stopped writes
    // the result itself.
    t_object *stopped = reinterpret_cast<t_object *>(1);
    // The flags 7 include 1, which sends the walk into subpatchers. The number is cast because the
    // untyped message call passes pointer-sized arguments.
    object_method(p, gensym("iterate"), reinterpret_cast<void *>(record_box), &all, reinterpret_cast<void *>(7L), &stopped);
    EXPECT_EQ(stopped, nullptr);
    // The subpatcher's boxes come straight after the box holding it.
    std::vector<std::string> expected;
    // The expected order is built by hand: each outer id, and directly after "s" the ids of the
    // patcher its box holds.
    for (const std::string &id : order) {
        expected.push_back(id);
        if (id == "s")
            for (t_jbox *b : rux::jpatcher_items<t_jbox>(reinterpret_cast<t_jpatcher *>(box(p, "s")->object)->boxes))
                expected.push_back(b->id->name);
    }
    EXPECT_EQ(all.seen, expected);
    // Three outer boxes and two inner ones. The count keeps the comparison above from passing on
    // lists that are both too short.
    ASSERT_EQ(all.seen.size(), 5u);

    // The walk ends at in2, inside the subpatcher, yet the box reported is "s", the one in the
    // patcher where the walk began. The result is the callback's 1.
    Walk stop{{}, "in2"};
    EXPECT_EQ(rux::jpatcher_iterate(p, record_box, &stop, 7, &stopped), 1);
    EXPECT_EQ(stopped, &box(p, "s")->header);
    // Without 1 the walk stays in the patcher.
    Walk flat;
    rux::jpatcher_iterate(p, record_box, &flat, 4, nullptr);
    EXPECT_EQ(flat.seen, order);
    freeobject(p);
}

// 65536 is nonzero as a long, but its low sixteen bits are all 0.
long answer_65536(void *, t_object *) { return 0x10000; }

TEST(BoxIteration, AnswersAreTakenAsSixteenBits) {
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a")));
    ASSERT_NE(p, nullptr);
    t_object *stopped = nullptr;
    // Cut to sixteen bits the answer is 0, which means go on. So the walk runs to its end, returns
    // 0 and reports no box.
    EXPECT_EQ(rux::jpatcher_iterate(p, answer_65536, nullptr, 0, &stopped), 0);
    EXPECT_EQ(stopped, nullptr);
    freeobject(p);
}

TEST(BoxLists, NearestBoxIsTheFrontOneUnderThePointElseTheNearestEdgeFirstOnATie) {
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 40, 15) +
                                      "," + newobj_json("c", "lprobe c", 200, 10)));
    ASSERT_NE(p, nullptr);
    t_atom *all = nullptr;
    long n = 0;
    // The call allocates the array of atoms, one per box. The caller frees it with sysmem_freeptr.
    ASSERT_EQ(rux::jpatcher_getboxes(p, &all, &n), 0);
    ASSERT_EQ(n, 3);
    t_jbox *found = nullptr;
    // a and b overlap at (50, 20): whichever is in front answers, whatever the list order.
    for (const char *front : {"a", "b"}) {
        // Only the stacking changes here. `all` was fetched before the loop and keeps its order,
        // so a different answer can come only from which box is in front.
        object_method(box(p, front), gensym("bringtofront"));
        ASSERT_EQ(rux::jpatcher_nearestbox(p, all, n, {50, 20}, nullptr, &found), 0);
        EXPECT_EQ(found, box(p, front)) << front;
    }
    sysmem_freeptr(all);

    // Outside every box: b ends at x 100, c starts at x 200.
    const struct {
        // Distance is measured to a box's edge. At x 170, c is 30 away and b 70; at x 120, b is 20
        // away and c 80. At x 150 both are 50 away, so the order of `list` decides.
        double x, y;
        std::vector<const char *> list;
        const char *nearest;
    } rows[] = {
        {170, 20, {"a", "b", "c"}, "c"},
        {120, 20, {"a", "b", "c"}, "b"},
        {150, 20, {"b", "c"}, "b"},  // a tie: first in list order
        {150, 20, {"c", "b"}, "c"},
        {100, 100, {"a"}, "a"},
    };
    for (const auto &r : rows) {
        std::vector<t_atom> list(r.list.size());
        for (size_t i = 0; i < r.list.size(); ++i) atom_setobj(&list[i], box(p, r.list[i]));
        // Cleared so that a call which finds nothing cannot pass on the box left by the row
        // before.
        found = nullptr;
        rux::jpatcher_nearestbox(p, list.data(), static_cast<long>(list.size()), {r.x, r.y}, nullptr, &found);
        EXPECT_EQ(found, box(p, r.nearest)) << r.x << " " << r.y;
    }
    freeobject(p);
}

TEST(BoxLists, HitTestSkipsHiddenBoxesAndNamesTheInletUnderThePoint) {
    // Both boxes get the same position, so only stacking, hiding and the background lock can
    // decide which one answers.
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 10, 10)));
    ASSERT_NE(p, nullptr);
    object_method(box(p, "b"), gensym("bringtofront"));
    long part = -1, extra = -1;
    t_jbox *found = nullptr;
    ASSERT_EQ(rux::jpatcher_hittest(p, nullptr, 30, 20, &part, &found, &extra), 0);
    EXPECT_EQ(found, box(p, "b"));
    EXPECT_EQ(part, JBOX_HITTEST_BOX);
    // Outside both (they lie on each other): the first in list order, the one at the back.
    rux::jpatcher_hittest(p, nullptr, 300, 20, &part, &found, &extra);
    EXPECT_EQ(found, box(p, "a"));
    // A miss still names a box. Callers have to look at `part` to tell a miss from a hit.
    EXPECT_EQ(part, JBOX_HITTEST_NOTHING);
    // b is still the front box, but once hidden it no longer covers a at the same point.
    object_attr_setlong(box(p, "b"), gensym("hidden"), 1);
    rux::jpatcher_hittest(p, nullptr, 30, 20, &part, &found, &extra);
    EXPECT_EQ(found, box(p, "a"));
    // The centre of the right inlet.
    t_rect io = {0, 0, 0, 0};
    ASSERT_EQ(jbox_getiorect(box(p, "a"), nullptr, 1, 0, &io, nullptr), 0);
    const t_rect &r = box(p, "a")->patching_rect;
    // The inlet's rectangle is measured from the corner of its box, so the box's position is added
    // to get a point in the patcher. On an inlet hit, `extra` carries the inlet's index, 1 for the
    // right one.
    rux::jpatcher_hittest(p, nullptr, r.x + io.x + io.width / 2, r.y + io.y + io.height / 2, &part, &found, &extra);
    EXPECT_EQ(part, JBOX_HITTEST_INLET);
    EXPECT_EQ(extra, 1);
    long nearest = -1;
    t_atom a;
    atom_setobj(&a, box(p, "a"));
    // The boxes are passed as atoms, here a list of one. The point (68, 10) lies on a's top edge,
    // 2 short of its right end at x 70.
    rux::jbox_nearestio(&a, nullptr, 1, &nearest, 68, 10);
    EXPECT_EQ(nearest, 1);
    rux::jbox_nearestio(&a, nullptr, 0, &nearest, 68, 10);
    EXPECT_EQ(nearest, 0);
    // With the background locked, background boxes are passed over.
    object_attr_setlong(box(p, "b"), gensym("hidden"), 0);
    object_attr_setlong(box(p, "b"), gensym("background"), 1);
    // With a hidden, b is the only box left to hit, and it is in the background. It still answers
    // until the patcher's background is locked.
    object_attr_setlong(box(p, "a"), gensym("hidden"), 1);
    rux::jpatcher_hittest(p, nullptr, 30, 20, &part, &found, &extra);
    EXPECT_EQ(found, box(p, "b"));
    object_attr_setlong(p, gensym("bglocked"), 1);
    rux::jpatcher_hittest(p, nullptr, 30, 20, &part, &found, &extra);
    // `found` held b from the call before, so null shows that it is cleared when no box may be
    // hit. This differs from the miss above, where a box that could be hit was still named.
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(part, JBOX_HITTEST_NOTHING);
    freeobject(p);
}

TEST(BoxLists, FiltersKeepWhatPassesInOrder) {
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 100, 10) +
                                      "," + newobj_json("c", "lprobe c", 10, 100)));
    ASSERT_NE(p, nullptr);
    // The filters rewrite the list in place and lower the count, so each check starts from a fresh
    // list and a fresh n. Only the first n atoms count afterwards.
    auto list_of = [&](std::vector<const char *> names) {
        std::vector<t_atom> list(names.size());
        for (size_t i = 0; i < names.size(); ++i) atom_setobj(&list[i], box(p, names[i]));
        return list;
    };
    std::vector<t_atom> l = list_of({"a", "b", "c"});
    long n = 3;
    // The rectangle covers x 50 to 150 and y 0 to 60. It cuts into a (x 10 to 70) and b (from x
    // 100), while c starts at y 100, below it.
    ASSERT_EQ(rux::jpatcher_filter_inrect(l.data(), &n, {50, 0, 100, 60}, gensym("patching_rect")), 0);
    EXPECT_EQ(ids(l.data(), n), (std::vector<std::string>{"a", "b"}));
    // Touching edges do not overlap; a point on an edge is inside.
    l = list_of({"a", "b", "c"});
    n = 3;
    // This rectangle exactly fills the gap between a, which ends at x 70, and b, which starts at x
    // 100. It shares an edge with both and overlaps neither.
    rux::jpatcher_filter_inrect(l.data(), &n, {70, 10, 30, 20}, gensym("patching_rect"));
    EXPECT_EQ(n, 0);
    l = list_of({"c", "a", "b"});
    n = 3;
    // (70, 30) is the bottom right corner of a.
    rux::jpatcher_filter_ptinrect(l.data(), &n, {70, 30}, gensym("patching_rect"));
    EXPECT_EQ(ids(l.data(), n), (std::vector<std::string>{"a"}));

    l = list_of({"c", "a", "b"});
    std::vector<t_atom> out = list_of({"a"});
    n = 3;
    // The 1 is the number of atoms in `out`, while n is the length of the list being filtered.
    // What remains keeps its order, c before b.
    rux::jpatcher_filter_exclude(l.data(), out.data(), p, 1, &n);
    EXPECT_EQ(ids(l.data(), n), (std::vector<std::string>{"c", "b"}));
    // The patcher's temporary mark has to be back at 0 when the filter returns.
    EXPECT_EQ(p->temporarymark, 0);

    // Into some inlet of every probe from outlet 0 of a: all but a itself.
    l = list_of({"a", "b", "c"});
    n = 3;
    rux::jpatcher_filter_canconnectfrom(l.data(), &n, box(p, "a"), 0);
    EXPECT_EQ(ids(l.data(), n), (std::vector<std::string>{"b", "c"}));
    // Out of some outlet into inlet 1 of c; a probe has no inlet 2.
    l = list_of({"a", "b", "c"});
    n = 3;
    // c itself drops out as well: the box at the other end of the cord is not offered as a
    // partner.
    rux::jpatcher_filter_canconnectto(l.data(), &n, box(p, "c"), 1);
    EXPECT_EQ(ids(l.data(), n), (std::vector<std::string>{"a", "b"}));
    l = list_of({"a", "b"});
    n = 2;
    rux::jpatcher_filter_canconnectto(l.data(), &n, box(p, "c"), 2);
    EXPECT_EQ(n, 0);

    t_atom x;
    atom_setlong(&x, 1);
    l = list_of({"a", "b", "c"});
    n = 3;
    // b is now the only box whose hidden attribute equals the 1 in `x`, so it alone passes.
    object_attr_setlong(box(p, "b"), gensym("hidden"), 1);
    rux::jpatcher_filter_queryattr(l.data(), &n, &x, gensym("hidden"), p);
    EXPECT_EQ(ids(l.data(), n), (std::vector<std::string>{"b"}));

    std::vector<t_atom> front = list_of({"a", "b", "c"});
    rux::jpatcher_sortzorder(3, p, front.data());
    std::vector<std::string> back_to_front;
    // Inserting at the beginning reverses the patcher's box list, and the sorted atoms must match
    // that reversed order.
    for (t_jbox *b : rux::jpatcher_items<t_jbox>(p->boxes)) back_to_front.insert(back_to_front.begin(), b->id->name);
    EXPECT_EQ(ids(front.data(), 3), back_to_front);
    freeobject(p);
}

TEST(BoxLists, QueryAttrComparesOneValueAndRefusesArrays) {
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a", 10, 30)));
    ASSERT_NE(p, nullptr);
    t_jbox *a = box(p, "a");
    // A known value to work the rows against: 12 equals 12, and is below 13.
    object_attr_setfloat(a, gensym("fontsize"), 12);
    t_atom v[2];
    const struct {
        const char *attr;
        // 0 tests for equality. With -1 the font size 12 passes against 13; with 1 it fails
        // against 13 but passes against 12, so 1 accepts an equal value. `count` says how many of
        // the two values are handed over.
        long op, invert, count;
        double first, second;
        // -1 means the box passes and 0 that it does not. `invert` swaps the two, even for a
        // refused array: that row posts its message and then passes.
        long keep;
        const char *posted;
    } rows[] = {
        {"fontsize", 0, 0, 1, 12, 0, -1, nullptr},
        {"fontsize", 0, 1, 1, 12, 0, 0, nullptr},
        {"fontsize", -1, 0, 1, 13, 0, -1, nullptr},
        {"fontsize", 1, 0, 1, 13, 0, 0, nullptr},
        {"fontsize", 1, 0, 1, 12, 0, -1, nullptr},
        {"fontsize", 0, 0, 2, 12, 0, 0, nullptr},  // another count fails quietly
        {"patching_position", -1, 0, 2, 100, 100, 0, "jpatcher_queryattr: can't test array attr in this way"},
        {"patching_position", -1, 1, 2, 100, 100, -1, "jpatcher_queryattr: can't test array attr in this way"},
        {"fontsize", 5, 0, 1, 12, 0, 0, "jpatcher_queryattr: unknown attr_op"},
    };
    for (const auto &r : rows) {
        atom_setfloat(v, r.first);
        atom_setfloat(v + 1, r.second);
        const rux::t_jpatcher_attrquery q = {gensym(r.attr), r.op, r.invert, r.count, v};
        // Made anew for each row, so a message posted by an earlier row cannot satisfy a later
        // one.
        ruxtest::ConsoleCapture console;
        EXPECT_EQ(rux::jpatcher_queryattr(a, &q), r.keep) << r.attr << " " << r.op << " " << r.invert;
        if (r.posted) {
            EXPECT_TRUE(console.contains(r.posted)) << r.posted;
        }
    }
    t_atom s;
    atom_setsym(&s, gensym("x"));
    // Op -1 asks for an ordering, which is refused for a symbol: the query posts a message and
    // fails, although "x" and "y" could be ordered as text.
    rux::t_jpatcher_attrquery q = {gensym("varname"), -1, 0, 1, &s};
    object_attr_setsym(a, gensym("varname"), gensym("y"));
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(rux::jpatcher_queryattr(a, &q), 0);
    EXPECT_TRUE(console.contains("jpatcher_queryattr: not meaningful on this data type"));
    freeobject(p);
}

TEST(BoxLists, BoundsOfBoxesAndOfAnEmptyPatcher) {
    t_jpatcher *empty = load(patcher_json(""));
    ASSERT_NE(empty, nullptr);
    // Nonzero to begin with, so the zeros below must have been written by the call.
    t_rect r = {1, 2, 3, 4};
    EXPECT_EQ(rux::jpatcher_getboxesrect(nullptr, empty, 0, nullptr, &r), 0);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
    freeobject(empty);

    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 200, 100) +
                                      "," + newobj_json("c", "lprobe c", 400, 300)));
    ASSERT_NE(p, nullptr);
    t_atom two[2];
    atom_setobj(two, box(p, "a"));
    atom_setobj(two + 1, box(p, "b"));
    // The rectangle runs from a's top left corner to b's bottom right one. c lies further out and
    // must not stretch it, since it is not in the list.
    rux::jpatcher_getboxesrect(nullptr, p, 2, two, &r);
    EXPECT_DOUBLE_EQ(r.x, 10);
    EXPECT_DOUBLE_EQ(r.y, 10);
    EXPECT_DOUBLE_EQ(r.x + r.width, box(p, "b")->patching_rect.x + box(p, "b")->patching_rect.width);
    EXPECT_DOUBLE_EQ(r.y + r.height, box(p, "b")->patching_rect.y + box(p, "b")->patching_rect.height);
    // A count of 0 with no list means all the patcher's boxes, so the right edge is now c's.
    rux::jpatcher_getboxesrect(nullptr, p, 0, nullptr, &r);
    EXPECT_DOUBLE_EQ(r.x + r.width, box(p, "c")->patching_rect.x + box(p, "c")->patching_rect.width);
    freeobject(p);
}

TEST(BoxLists, ScaleIsClampedAndRelativeToThePresentScale) {
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a", 10, 30)));
    ASSERT_NE(p, nullptr);
    t_jbox *a = box(p, "a");
    const struct {
        // The factor is the new scale, not a multiplier on the last one. From (10, 30), 20 is cut
        // to 10 and gives (100, 300); 0.5 is raised to 1 and brings back (10, 30); 2 gives (20,
        // 60), and 2 again changes nothing.
        double factor;
        double x, y;
    } steps[] = {{20, 100, 300}, {0.5, 10, 30}, {2, 20, 60}, {2, 20, 60}};
    for (const auto &s : steps) {
        object_method(p, gensym("scale"), s.factor);
        EXPECT_DOUBLE_EQ(a->patching_rect.x, s.x) << s.factor;
        EXPECT_DOUBLE_EQ(a->patching_rect.y, s.y) << s.factor;
    }
    // Read after the scaling above, so whatever that did to the font is part of the base.
    const double size = object_attr_getfloat(a, gensym("fontsize"));
    t_atom f;
    atom_setfloat(&f, 2);
    object_method_typed(p, gensym("scalefonts"), 1, &f, nullptr);
    // The same factor a second time must not double the size again: font scaling, too, is relative
    // to the scale in force.
    object_method_typed(p, gensym("scalefonts"), 1, &f, nullptr);
    EXPECT_NEAR(object_attr_getfloat(a, gensym("fontsize")), size * 2, 1e-4);
    freeobject(p);
}

TEST(BoxLists, SmallQueriesOfThePatcher) {
    t_jpatcher *p = load(patcher_json(sub_json("s", patcher_json(""))));
    ASSERT_NE(p, nullptr);
    auto *inner = reinterpret_cast<t_jpatcher *>(box(p, "s")->object);
    t_object *parent = nullptr;
    object_method(inner, gensym("getvnewobjparent"), &parent);
    EXPECT_EQ(parent, &p->ob);
    // `parent` still points at p from the call before, so null shows that the top patcher's answer
    // is really written.
    object_method(p, gensym("getvnewobjparent"), &parent);
    EXPECT_EQ(parent, nullptr);
    // The flag is kept as a signed byte: 0xff goes in and -1 comes out.
    object_method(p, gensym("setcompiledflag"), reinterpret_cast<void *>(0xff));
    long flag = 0;
    object_method(p, gensym("getcompiledflag"), &flag);
    EXPECT_EQ(flag, -1);
    double r[4] = {0, 0, 0, 0};
    object_method(p, gensym("inspector_rect"), r, r + 1, r + 2, r + 3);
    EXPECT_EQ(r[2], 560);
    // The names listed are scripting names, not ids, so the box has to be given one before the
    // list has an entry.
    object_attr_setsym(box(p, "s"), gensym("varname"), gensym("mixer"));
    long count = 0;
    t_symbol **keys = nullptr;
    object_method(p, gensym("getboxnames"), &count, &keys);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(keys[0], gensym("mixer"));
    // The array is the caller's to free. The symbols in it are shared and stay.
    sysmem_freeptr(keys);
    freeobject(p);
}

TEST(BoxLists, BoundsTakeInTheCordsAmongTheBoxesUnlessHiddenInALockedView) {
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 10, 200),
                                      ruxtest::line_json("a", 0, "b", 0)));
    ASSERT_NE(p, nullptr);
    auto *cord = static_cast<t_object *>(linklist_getindex(p->lines, 0));
    ASSERT_NE(cord, nullptr);
    // Two points as x, y pairs: (-50, 100) and (-50, 150).
    const double midpoints[4] = {-50, 100, -50, 150};  // the cord runs out to the left of both boxes
    object_attr_setdouble_array(cord, gensym("midpoints"), 4, midpoints);
    t_atom both[2];
    atom_setobj(both, box(p, "a"));
    atom_setobj(both + 1, box(p, "b"));
    t_rect r;
    rux::jpatcher_getboxesrect(nullptr, p, 2, both, &r);
    EXPECT_LE(r.x, -50);
    // Only one end among the boxes: the cord is not counted.
    rux::jpatcher_getboxesrect(nullptr, p, 1, both, &r);
    EXPECT_DOUBLE_EQ(r.x, 10);

    // The patcher's list of views is empty until one is made, so this has to come before the
    // lookup below.
    object_method(p, gensym("makeview"));
    t_object *view = static_cast<t_object *>(linklist_getindex(p->views, 0));
    ASSERT_NE(view, nullptr);
    // Hidden belongs to the cord and locked to the view. Only the two together take the cord out
    // of the bounds, which then fall back to the boxes' left edge at 10.
    object_attr_setlong(cord, gensym("hidden"), 1);
    object_attr_setlong(view, gensym("locked"), 0);
    rux::jpatcher_getboxesrect(view, p, 2, both, &r);
    EXPECT_LE(r.x, -50);  // unlocked: hidden cords still count
    object_attr_setlong(view, gensym("locked"), 1);
    rux::jpatcher_getboxesrect(view, p, 2, both, &r);
    EXPECT_DOUBLE_EQ(r.x, 10);
    freeobject(p);
}

// The rectangle of every box (no list given) is the rectangle of the list of all the boxes, for
// each display of the view: cords out to the sides, a hidden cord, a hidden box, a box outside
// the presentation.
TEST(BoxLists, EveryBoxAnswersAsTheListOfAllTheBoxes) {
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 10, 200) +
                                          "," + newobj_json("c", "lprobe c", 300, 400) + "," +
                                          newobj_json("d", "lprobe d", 150, 50),
                                      ruxtest::line_json("a", 0, "b", 0) + "," + ruxtest::line_json("b", 0, "c", 0) + "," +
                                          ruxtest::line_json("d", 0, "a", 0)));
    ASSERT_NE(p, nullptr);
    // The cords are picked by index, in the order they were given in the JSON: a to b first, then
    // b to c.
    auto *left = static_cast<t_object *>(linklist_getindex(p->lines, 0));
    auto *down = static_cast<t_object *>(linklist_getindex(p->lines, 1));
    // One cord reaches left to x -50 and the other down to y 700, both beyond the boxes. Leaving
    // out either one therefore shows in the rectangle.
    const double outLeft[4] = {-50, 100, -50, 150}, outDown[4] = {200, 700, 320, 700};
    object_attr_setdouble_array(left, gensym("midpoints"), 4, outLeft);
    object_attr_setdouble_array(down, gensym("midpoints"), 4, outDown);
    object_attr_setlong(down, gensym("hidden"), 1);
    object_attr_setlong(box(p, "c"), gensym("hidden"), 1);
    // d is the only box put in the presentation, so the presentation displays have different
    // bounds from the patching ones.
    object_attr_setlong(box(p, "d"), gensym("presentation"), 1);
    object_method(p, gensym("makeview"));
    t_object *view = static_cast<t_object *>(linklist_getindex(p->views, 0));
    t_atom all[4];
    const char *ids[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) atom_setobj(all + i, box(p, ids[i]));
    const struct {
        long locked, presentation;
    } displays[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (t_object *v : {static_cast<t_object *>(nullptr), view}) {
        for (const auto &d : displays) {
            // Without a view there is no locked or presentation state to set, so only the first
            // display applies. That makes five comparisons: one without a view and four with it.
            if (!v && (d.locked || d.presentation)) continue;
            if (v) {
                object_attr_setlong(v, gensym("locked"), d.locked);
                object_attr_setlong(v, gensym("presentation"), d.presentation);
            }
            // The two start out different, so calls that write nothing cannot look equal.
            t_rect every = {1, 2, 3, 4}, listed = {5, 6, 7, 8};
            EXPECT_EQ(rux::jpatcher_getboxesrect(v, p, 0, nullptr, &every), 0);
            EXPECT_EQ(rux::jpatcher_getboxesrect(v, p, 4, all, &listed), 0);
            const std::string where = std::string(v ? "view" : "no view") + " locked " + std::to_string(d.locked) +
                                      " presentation " + std::to_string(d.presentation);
            EXPECT_DOUBLE_EQ(every.x, listed.x) << where;
            EXPECT_DOUBLE_EQ(every.y, listed.y) << where;
            EXPECT_DOUBLE_EQ(every.width, listed.width) << where;
            EXPECT_DOUBLE_EQ(every.height, listed.height) << where;
            // Fixed limits beside the comparison, so that two rectangles wrong in the same way do
            // not pass. The left cord is not hidden and counts whether the view is locked or not.
            if (!d.presentation) {
                EXPECT_LE(every.x, -50) << where;
            }
            // The lower cord is hidden, so the bounds are sure to reach y 700 only while the view
            // is unlocked.
            if (!d.presentation && !d.locked) {
                EXPECT_GE(every.y + every.height, 700) << where;
            }
        }
    }
    freeobject(p);
}

// Objects that hear "enable", each remembering the last value.
struct t_enabler {
    // Must stay first: the object pointer and the t_enabler pointer are cast to each other.
    t_object ob;
    // -1 until "enable" arrives, then the value that came with it. This tells an object never
    // reached from one that was disabled.
    long enabled;
};
// The class is made and registered once, on the first call. The constructor calls this function
// again, which is fine because objects are made only after the static is set.
t_class *enabler_class() {
    static t_class *c = [] {
        t_class *k = class_new("boxlisttest_enabler",
                               reinterpret_cast<t_method>(+[](t_symbol *, long, t_atom *) -> void * {
                                   auto *x = static_cast<t_enabler *>(object_alloc(enabler_class()));
                                   if (x) x->enabled = -1;
                                   return x;
                               }),
                               nullptr, sizeof(t_enabler), nullptr, A_GIMME, 0);
        // A_CANT hands the arguments over untyped, so `on` arrives just as the caller passed it.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_enabler *x, long on) -> void * {
                            x->enabled = on;
                            return nullptr;
                        }),
                        "enable", A_CANT, 0);
        // Registered among the box classes, so that an object box with this name as its text
        // creates one.
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

TEST(BoxIteration, SetrockEnablesEveryObjectAndSubpatchersOnlyWhenAsked) {
    // Has to run before the load, or the boxes would find no class of that name.
    enabler_class();
    t_jpatcher *p = load(patcher_json(newobj_json("e", "boxlisttest_enabler") + "," +
                                      sub_json("s", patcher_json(newobj_json("f", "boxlisttest_enabler")))));
    ASSERT_NE(p, nullptr);
    auto state = [](t_jbox *b) { return reinterpret_cast<t_enabler *>(b->object)->enabled; };
    t_jbox *e = box(p, "e"), *f = box(inner(p, "s"), "f");
    // The first argument is the value to send, the second whether to go into subpatchers. Here f
    // is not reached and keeps its -1.
    object_method(p, gensym("setrock"), reinterpret_cast<void *>(1L), nullptr);
    EXPECT_EQ(state(e), 1);
    EXPECT_EQ(state(f), -1);
    // Now the value is 0 and subpatchers are included, so both objects end at 0, f straight from
    // -1.
    object_method(p, gensym("setrock"), nullptr, reinterpret_cast<void *>(1L));
    EXPECT_EQ(state(e), 0);
    EXPECT_EQ(state(f), 0);
    freeobject(p);
}

}  // namespace
