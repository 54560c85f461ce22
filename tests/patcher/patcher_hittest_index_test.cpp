// The hit test's grid of boxes against a plain walk of the box list from back to front: the same
// box at random points and on box edges, after boxes are moved, restacked, hidden, put into the
// background, removed and added, in the patching and the presentation layer.
#include "patcher_test_util.h"
#include "patcher_load_util.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "rux_attr.h"
#include "rux_classic.h"
#include "rux_dictionary.h"
#include "rux_object.h"
#include "patcher/document/jpatcher_boxlist.h"
#include "patcher/document/jpatcher_spatial.h"

namespace {

using rux::t_jpatcher;

// The result is the squared distance to the rectangle, and 0 inside it or on its edge. For a
// rectangle at 10,10 of size 20 by 20 and the point 33,34, dx is 3 and dy is 4, which gives 25.
// Squares order distances the same way, so no root is needed.
double distance2(const t_rect &r, t_pt pt) {
    double dx = 0, dy = 0;
    if (pt.x < r.x) dx = r.x - pt.x;
    else if (pt.x > r.x + r.width) dx = pt.x - (r.x + r.width);
    if (pt.y < r.y) dy = r.y - pt.y;
    else if (pt.y > r.y + r.height) dy = pt.y - (r.y + r.height);
    return dx * dx + dy * dy;
}

// The answer by definition: the last shown box holding the point, else the first nearest one.
t_jbox *walk(t_jpatcher *p, const std::vector<t_jbox *> &boxes, bool presentation, t_pt pt) {
    t_jbox *front = nullptr, *nearest = nullptr;
    // The limit is a squared distance too, so a box 100000 units away or more is never the
    // nearest, and the walk can answer null even when there are boxes.
    double best = 1e10;
    for (t_jbox *b : boxes) {
        // A background box is passed over only while the patcher's background is locked, but a
        // hidden one is passed over in either state.
        if (b->hidden || (p->bglocked && b->background)) continue;
        const t_rect &r = presentation ? b->presentation_rect : b->patching_rect;
        if (rux::jpatcher_rect_holds(r, pt)) {
            // There is no early exit: the list runs from back to front, so a later box that holds
            // the point must replace an earlier one.
            front = b;
        } else if (!front) {
            const double d = distance2(r, pt);
            // The strict comparison keeps the earlier box when two are equally near. The hit test
            // has to break ties the same way.
            if (d < best) {
                best = d;
                nearest = b;
            }
        }
    }
    return front ? front : nearest;
}

// The number i gives each box a distinct id, which failure messages print. Six decimals are
// written, enough to keep the quarter steps of coord exact.
std::string box_json(long i, double x, double y, double w, double h) {
    return "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"b" + std::to_string(i) + "\",\"text\":\"lprobe b" +
           std::to_string(i) + "\",\"patching_rect\":[" + std::to_string(x) + "," + std::to_string(y) + "," +
           std::to_string(w) + "," + std::to_string(h) + "]}}";
}

// Every test starts with a freshly loaded patcher of kBoxes boxes. The box layout, the edits and
// the probed points all draw from one generator, so adding or removing a draw changes everything
// that comes after it.
class HitTestIndex : public ::testing::Test {
protected:
    void SetUp() override {
        std::string boxes;
        for (long i = 0; i < kBoxes; ++i) {
            // Boxes on cell-sized steps share edges with the grid; the others lie anywhere.
            const bool aligned = i % 7 == 0;
            // Aligned boxes start at multiples of 128, from 0 to 1408, and the others between -50
            // and 1449.75 in quarter steps.
            const double x = aligned ? 128.0 * (rng() % 12) : coord(1500);
            const double y = aligned ? 128.0 * (rng() % 12) : coord(1500);
            boxes += (i ? "," : "") + box_json(i, x, y, 20 + rng() % 120, 15 + rng() % 60);
        }
        p = patchertest::load(ruxtest::patcher_json(boxes));
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when p may still be null.
        if (p) freeobject(p);
    }

    // With a range of 1500 the remainder is 0 to 5999, which gives -50 to 1449.75. Quarters are
    // exact in a double, so edge comparisons are not blurred by rounding.
    double coord(int range) { return static_cast<double>(static_cast<int>(rng() % (range * 4))) / 4.0 - 50; }
    t_jbox *any_box() {
        // The list is read again for each pick, so a box freed by an earlier step is not chosen.
        // At least one box must remain, since the remainder is taken by the list's size.
        const std::vector<t_jbox *> all = rux::jpatcher_items<t_jbox>(p->boxes);
        return all[rng() % all.size()];
    }
    void set_rect(t_jbox *b, const char *attr, double x, double y, double w, double h) {
        t_atom r[4];
        atom_setfloat(r, x);
        atom_setfloat(r + 1, y);
        atom_setfloat(r + 2, w);
        atom_setfloat(r + 3, h);
        // The rectangle is set through the attribute and not by writing the field, so each move
        // goes through the attribute's setter.
        object_attr_setvalueof(b, gensym(attr), 4, r);
    }

    // Random points over and around the boxes, then every corner and edge middle of some boxes.
    void compare(bool presentation, int points, const char *stage) {
        long differ = 0;
        // One copy of the list serves the whole comparison, because nothing here changes the
        // boxes. Each call takes a new copy, which picks up the edits made since the last one.
        const std::vector<t_jbox *> boxes = rux::jpatcher_items<t_jbox>(p->boxes);
        auto check = [&](t_pt pt) {
            t_jbox *expected = walk(p, boxes, presentation, pt);
            t_jbox *got = nullptr;
            if (presentation) {
                // The presentation layer is asked of the spatial index directly, while the
                // patching layer goes through the full hit test.
                got = rux::jpatcher_spatial_hit(p, true, pt);
            } else {
                long part = 0, extra = 0;
                rux::jpatcher_hittest(p, nullptr, pt.x, pt.y, &part, &got, &extra);
            }
            // The counter rises only on a mismatch. The first five are reported in detail, and the
            // rest still count towards the check at the end.
            if (got != expected && differ++ < 5)
                ADD_FAILURE() << stage << ": at " << pt.x << "," << pt.y << " the walk finds "
                              << (expected ? expected->id->name : "nothing") << ", the hit test "
                              << (got ? got->id->name : "nothing");
        };
        // These points run from -350 to 1849.75 on both axes, so some fall outside the area where
        // the boxes were placed.
        for (int i = 0; i < points; ++i) check({coord(2200) - 300, coord(2200) - 300});
        for (int i = 0; i < 200; ++i) {
            const t_jbox *b = boxes[rng() % boxes.size()];
            const t_rect &r = presentation ? b->presentation_rect : b->patching_rect;
            // Nine points per box: four corners, four edge middles and the centre. Edges are where
            // a grid cell and a rectangle test could disagree about which side a point is on.
            for (double fx : {0.0, 0.5, 1.0})
                for (double fy : {0.0, 0.5, 1.0}) check({r.x + fx * r.width, r.y + fy * r.height});
        }
        // Far away from every box.
        for (t_pt pt : {t_pt{-90000, 40}, t_pt{5000, 99999}, t_pt{-3000, -3000}, t_pt{1e12, 0}}) check(pt);
        EXPECT_EQ(differ, 0) << stage;
    }

    static constexpr long kBoxes = 600;
    std::mt19937 rng{20240611};
    t_jpatcher *p = nullptr;
};

TEST_F(HitTestIndex, AnswersWhatTheWalkAnswersThroughEditsOfEveryKind) {
    compare(false, 10000, "as loaded");

    for (int i = 0; i < 300; ++i) set_rect(any_box(), "patching_rect", coord(1500), coord(1500), 10 + rng() % 150, 10 + rng() % 90);
    // A box over the whole patcher and one far away.
    set_rect(any_box(), "patching_rect", -100, -100, 4000, 4000);
    // This box lies far outside the area of the others and stretches the extent the index has to
    // cover.
    set_rect(any_box(), "patching_rect", 60000, 60000, 30, 20);
    compare(false, 2000, "after moving");

    // Odd rounds move a box to the front and even ones to the back. The rectangles stay as they
    // are, so only the order among overlapping boxes changes.
    for (int i = 0; i < 100; ++i) object_method(any_box(), gensym(i % 2 ? "bringtofront" : "sendtoback"));
    for (int i = 0; i < 100; ++i) object_method(any_box(), gensym(i % 2 ? "bringforward" : "sendbackward"));
    compare(false, 2000, "after restacking");

    for (int i = 0; i < 150; ++i) object_attr_setlong(any_box(), gensym("hidden"), 1);
    for (int i = 0; i < 150; ++i) object_attr_setlong(any_box(), gensym("background"), 1);
    // The background is not locked yet, so background boxes should still be found and only hidden
    // ones left out.
    compare(false, 2000, "with hidden and background boxes");
    // Locking changes which boxes count without an edit to any box, so the hit test must take the
    // patcher's own state into account.
    object_attr_setlong(p, gensym("bglocked"), 1);
    compare(false, 2000, "with the background locked");
    // Unlocking lets background boxes count again in the later stages. Hidden boxes stay hidden to
    // the end.
    object_attr_setlong(p, gensym("bglocked"), 0);

    // This leaves 400 of the 600 boxes, and the loop below brings the number back to 600.
    for (int i = 0; i < 200; ++i) object_free(any_box());
    std::string more;
    for (long i = 0; i < 200; ++i) {
        t_atom rv;
        t_dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("ruxclass"), gensym("newobj"));
        dictionary_appendstring(d, gensym("text"), "lprobe new");
        t_atom r[4];
        atom_setfloat(r, coord(1500));
        atom_setfloat(r + 1, coord(1500));
        atom_setfloat(r + 2, 30);
        atom_setfloat(r + 3, 20);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
        t_atom a;
        atom_setobj(&a, d);
        object_method_typed(p, gensym("newobject"), 1, &a, &rv);
        // The dictionary remains the test's to free after the message, once per round.
        object_free(d);
    }
    compare(false, 2000, "after removing and adding boxes");

    // Picks can repeat, so at most 400 boxes join the presentation. Their positions span 900 units
    // instead of 1500, which makes overlaps more likely.
    for (int i = 0; i < 400; ++i) {
        t_jbox *b = any_box();
        object_attr_setlong(b, gensym("presentation"), 1);
        set_rect(b, "presentation_rect", coord(900), coord(900), 10 + rng() % 100, 10 + rng() % 40);
    }
    // Taking some boxes out again tests leaving the layer as well as joining it.
    for (int i = 0; i < 50; ++i) object_attr_setlong(any_box(), gensym("presentation"), 0);
    compare(true, 10000, "in the presentation");
}

}  // namespace
