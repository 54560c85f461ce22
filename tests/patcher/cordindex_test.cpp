// The cords a patcher files under each box: a box's cords must be found (and die with it) however
// the cord or the box came to be: a cord completed after it was made, a box replaced by
// scripting, boxes and cords remade and removed again by undo and redo.
#include "loaded_patchers.h"
#include "patcher_test_util.h"

#include <string>
#include <vector>

#include "rux_loader.h"
#include "rux_mess.h"
#include "rux_sysmem.h"
#include "common/patcher_probe.h"
#include "common/test_atoms.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/cords/jpatchline.h"

namespace {

using rux::t_jpatcher;
using rux::t_jpatchline;
using ruxtest::line_json;
using ruxtest::newobj_json;

// Each test loads a small patcher from JSON with the inherited build and changes it by a script
// message, the controller's undo and redo, or a direct call on a cord. It then compares two
// lookups, jpatcher_findline for one exact cord and jpatcher_getlinestouching for the cords of
// several boxes, with the patcher's own cord list. A cord that outlives its box, or that is not
// filed under a remade box, shows up as a wrong count or a missing cord. Boxes are fetched by id
// again after changes, since the same id may then belong to another box.
class CordIndex : public ruxtest::LoadedPatchers {
protected:
    // Probes a, b, c with the cords a -> b, a -> c, b -> c.
    t_jpatcher *triangle() {
        // The last cord enters c at its second inlet, so a lookup for it has to name inlet 1,
        // while the other two end at inlet 0.
        return build(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 100, 60) + "," +
                         newobj_json("c", "lprobe c", 200, 110),
                     line_json("a", 0, "b", 0) + "," + line_json("a", 0, "c", 0) + "," + line_json("b", 0, "c", 1));
    }
    static t_jbox *box(t_jpatcher *p, const char *id) { return rux::jpatcher_boxwithid(p, gensym(id)); }
    static long cords(t_jpatcher *p) { return linklist_getsize(p->lines); }
    static void remove(t_jpatcher *p, const char *id) {
        t_atom a = ruxtest::S(id);
        t_atom rv;
        object_method_typed(&p->ob, gensym("remove"), 1, &a, &rv);
    }
    static long controller(t_jpatcher *p, const char *message, std::vector<t_atom> av = {}) {
        // The message symbol goes in twice: once to find the method, once as the first argument of
        // the method itself, ahead of the atom count and list.
        return reinterpret_cast<intptr_t>(
            object_method(p->controller, gensym(message), gensym(message), static_cast<long>(av.size()), av.data()));
    }
    static long send(t_jpatcher *p, const char *message) {
        return reinterpret_cast<intptr_t>(object_method(p->controller, gensym(message)));
    }
    // The cords touching the boxes, as the editing tools ask for them.
    static std::vector<t_object *> touching(t_jpatcher *p, std::vector<const char *> ids) {
        std::vector<t_atom> av;
        for (const char *id : ids) av.push_back(ruxtest::S(id));
        long n = 0;
        t_atom *out = nullptr;
        // The cords come back as object atoms in an array the call allocates; n and out start at 0
        // and null, so an empty answer gives an empty vector.
        rux::jpatcher_getlinestouching(&n, &out, p, static_cast<long>(av.size()), av.data());
        std::vector<t_object *> found;
        for (long i = 0; i < n; ++i) found.push_back(static_cast<t_object *>(atom_getobj(out + i)));
        // Only the array is the caller's to free; the cords in it still belong to the patcher.
        sysmem_freeptr(out);
        return found;
    }
};

TEST_F(CordIndex, ACordCompletedAfterItWasMadeGoesWithItsNewBox) {
    t_jpatcher *p = build(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 100, 60));
    ASSERT_NE(p, nullptr);
    // A cord that knows only where it ends, then is given its source.
    t_atom args[5];
    atom_setobj(args, p);
    // The arguments run patcher, source, outlet, destination, inlet. A symbol where the source box
    // should be leaves box1 null, which makes the cord half connected.
    atom_setsym(args + 1, gensym("nobody"));
    atom_setlong(args + 2, 0);
    atom_setobj(args + 3, box(p, "b"));
    atom_setlong(args + 4, 0);
    auto *cord = static_cast<t_jpatchline *>(object_new_typed(gensym("nobox"), gensym("jpatchline"), 5, args));
    ASSERT_NE(cord, nullptr);
    ASSERT_EQ(cord->box1, nullptr);
    ASSERT_EQ(rux::jpatchline_completeconnection(cord, box(p, "a"), 0), 0);
    EXPECT_EQ(rux::jpatcher_findline(p, box(p, "a"), 0, box(p, "b"), 0), cord);
    EXPECT_EQ(touching(p, {"a"}), std::vector<t_object *>{&cord->ob});
    // Moving the source takes the cord's start along.
    t_pt before{}, after{};
    ASSERT_EQ(rux::jpatchline_startpoint(cord, &before), 0);
    t_atom r[4] = {ruxtest::F(60), ruxtest::F(10), ruxtest::F(50), ruxtest::F(20)};
    object_attr_setvalueof(box(p, "a"), gensym("patching_rect"), 4, r);
    ASSERT_EQ(rux::jpatchline_startpoint(cord, &after), 0);
    // The box goes from x 10 to x 60, so the start must move by 50. Comparing two start points
    // keeps the outlet's own offset inside the box out of the sum.
    EXPECT_DOUBLE_EQ(after.x - before.x, 50);
    remove(p, "a");
    EXPECT_EQ(cords(p), 0) << "the cord dies with the box that completed it";
}

TEST_F(CordIndex, CordsComeOutOnceInTheCordListsOrder) {
    t_jpatcher *p = triangle();
    ASSERT_NE(p, nullptr);
    const std::vector<t_object *> all = rux::jpatcher_items<t_object>(p->lines);
    ASSERT_EQ(all.size(), 3u);
    // The ids are out of order and b comes twice, so a result gathered box by box would repeat
    // cords or list them in another order.
    EXPECT_EQ(touching(p, {"c", "b", "a", "b"}), all) << "each cord once, whichever boxes name it";
    std::vector<t_object *> of_c;
    for (t_object *c : all)
        if (reinterpret_cast<t_jpatchline *>(c)->box2 == box(p, "c")) of_c.push_back(c);
    EXPECT_EQ(touching(p, {"c"}), of_c);
}

TEST_F(CordIndex, AReplacedBoxsCordsAreFoundAndFreedWithIt) {
    t_jpatcher *p = triangle();
    ASSERT_NE(p, nullptr);
    object_attr_setsym(box(p, "a"), gensym("varname"), gensym("a"));
    t_jbox *old = box(p, "a");
    std::vector<t_atom> av;
    for (const char *w : {"replace", "a", "newex", "300", "300", "50", "196617", "lprobe", "fresh"})
        av.push_back(w[0] >= '0' && w[0] <= '9' ? ruxtest::L(std::stol(w)) : ruxtest::S(w));
    typedmess(&p->ob, gensym("script"), static_cast<long>(av.size()), av.data());
    t_jbox *fresh = nullptr;
    // The new box's id is not known beforehand, so it is found through the probe object it holds.
    for (t_jbox *b : rux::jpatcher_items<t_jbox>(p->boxes))
        if (b->object == reinterpret_cast<t_object *>(ruxtest::find_probe("fresh"))) fresh = b;
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(cords(p), 3);
    EXPECT_NE(rux::jpatcher_findline(p, fresh, 0, box(p, "b"), 0), nullptr);
    EXPECT_NE(rux::jpatcher_findline(p, fresh, 0, box(p, "c"), 0), nullptr);
    // If the replacement reuses the same box, old and fresh are one pointer and this check would
    // contradict the ones above.
    if (fresh != old) {
        EXPECT_EQ(rux::jpatcher_findline(p, old, 0, box(p, "b"), 0), nullptr);
    }
    remove(p, fresh->id->name);
    // Two of the three cords started at the replaced box and go with it; b to c is left.
    EXPECT_EQ(cords(p), 1);
    EXPECT_NE(rux::jpatcher_findline(p, box(p, "b"), 0, box(p, "c"), 1), nullptr);
}

TEST_F(CordIndex, BoxesRemadeAndRemovedByUndoAndRedoKeepTheirCords) {
    t_jpatcher *p = triangle();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(controller(p, "removeobjects", {ruxtest::S("a")}), 0);
    EXPECT_EQ(cords(p), 1);
    // The second undo brings back a box that an undo had already remade and a redo removed, so
    // filing must work for remade boxes too.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(send(p, "undo"), 0);
        ASSERT_EQ(cords(p), 3);
        EXPECT_EQ(touching(p, {"a"}).size(), 2u);
        EXPECT_NE(rux::jpatcher_findline(p, box(p, "a"), 0, box(p, "c"), 0), nullptr);
        ASSERT_EQ(send(p, "redo"), 0);
        EXPECT_EQ(cords(p), 1);
        EXPECT_TRUE(touching(p, {"b"}).size() == 1u);
    }
    // The remade cords of the last undo die with the box at their other end.
    ASSERT_EQ(send(p, "undo"), 0);
    remove(p, "c");
    // Cords a to c and b to c both end at c, so 3 - 2 leaves only a to b.
    EXPECT_EQ(cords(p), 1);
    EXPECT_NE(rux::jpatcher_findline(p, box(p, "a"), 0, box(p, "b"), 0), nullptr);
    EXPECT_TRUE(touching(p, {"c"}).empty());
}

}  // namespace
