// What the editing tools, undo and scripting ask of a patcher: cords made by "connect" and
// "fasten", the temporary mark, box references, moving and restacking boxes, grid snapping, and
// the text of a box's text field.
#include "patcher_test_util.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "rux_jgraphics.h"
#include "rux_jtextlayout.h"
#include "rux_loader.h"
#include "rux_patcherview.h"
#include "rux_sysmem.h"
#include "common/patcher_probe.h"
#include "common/toolkit_environment.h"
#include "kernel/kernel_test_util.h"
#include "patcher/objectbox/bogus.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/document/jpatcher_connect.h"
#include "patcher/cords/jpatchline.h"
#include "patcher/objectbox/textfield.h"
#include "system/scheduling/sched.h"
#include "system/scheduling/sysqelem.h"

namespace {

using patchertest::heard;
using patchertest::heard_line;
using ruxtest::line_json;
using ruxtest::newobj_json;
using ruxtest::patcher_json;
using rux::t_jpatcher;
using rux::t_jpatchline;

// Builds patchers from text and watches them through recorders that stand in for views. Patchers
// made by build() and recorders made by watch() are freed in TearDown, so a test that stops at a
// failed ASSERT still cleans them up.
class Editing : public ::testing::Test {
protected:
    void SetUp() override {
        ruxtest::probe_class();
        // The list of heard lines is shared by the whole process, so lines of an earlier test are
        // dropped here.
        heard().clear();
    }
    void TearDown() override {
        // The order matters. The recorders are first taken out of the views lists without being
        // freed, so that a closing patcher no longer reaches them. Then the patchers go, and the
        // recorders last, each freed exactly once. Turned round, a list would still hold a freed
        // recorder.
        for (auto &pv : views) linklist_chuckobject(pv.first->views, pv.second);
        for (void *p : made) freeobject(p);
        for (auto &pv : views) freeobject(pv.second);
    }
    t_jpatcher *build(const std::string &boxes, const std::string &lines = "", const std::string &extra = "") {
        const std::string json = patcher_json(boxes, lines, extra);
        auto *p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        // A text that does not load gives null, which is returned but not kept for freeing. The
        // tests check the result before they use it.
        if (p) made.push_back(p);
        return p;
    }
    // Probes b0 .. b(n-1), as the boxes of a patcher's text.
    static std::string probes(int n) {
        std::string json;
        for (int i = 0; i < n; ++i)
            json += (i ? "," : "") + newobj_json("b" + std::to_string(i), "lprobe b" + std::to_string(i));
        return json;
    }
    // The box ids in list order, a box of the background starred.
    static std::string stacking(t_jpatcher *p) {
        // For example "b3* b0 " means that b3, a background box, stands behind b0. Order and flag
        // are compared as one string.
        std::string out;
        for (t_jbox *b : rux::jpatcher_items<t_jbox>(p->boxes))
            out += std::string(b->id->name) + (b->background ? "* " : " ");
        return out;
    }
    // Three probes a, b, c side by side.
    t_jpatcher *three() {
        return build(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 100, 10) + "," +
                     newobj_json("c", "lprobe c", 200, 10));
    }
    // The recorder is put into the views list directly, so no window is needed. What the patcher
    // tells its views then shows up in heard() as "boxnotify ..." lines, and views.back() is the
    // newest recorder.
    void watch(t_jpatcher *p) {
        t_object *v = patchertest::new_recorder();
        linklist_append(p->views, v);
        views.emplace_back(p, v);
    }
    // Looks the box up afresh on each call, so a test that calls it again after a box was replaced
    // gets the new one.
    static t_jbox *box(t_jpatcher *p, const char *id) { return rux::jpatcher_boxwithid(p, gensym(id)); }
    static long index_of(t_jpatcher *p, const char *id) { return linklist_objptr2index(p->boxes, box(p, id)); }
    static t_atom sym(const char *s) {
        t_atom a;
        atom_setsym(&a, gensym(s));
        return a;
    }
    static t_atom num(long v) {
        t_atom a;
        atom_setlong(&a, v);
        return a;
    }
    static t_atom obj(void *o) {
        t_atom a;
        atom_setobj(&a, o);
        return a;
    }
    // Sends a typed message and returns its answer as a number. In the tests below 0 means done
    // and -1 means refused.
    static long send(t_jpatcher *p, const char *msg, std::vector<t_atom> av) {
        t_atom rv;
        object_method_typed(p, gensym(msg), static_cast<long>(av.size()), av.data(), &rv);
        return atom_getlong(&rv);
    }
    static t_jpatchline *cord(t_jpatcher *p, long i) { return static_cast<t_jpatchline *>(linklist_getindex(p->lines, i)); }
    std::vector<void *> made;
    std::vector<std::pair<t_jpatcher *, t_object *>> views;
};

// ---- box notifications ---------------------------------------------------------------------

TEST_F(Editing, DeletingANamedBoxTellsClientsTheNameGoesBeforeViewsHearTheFree) {
    t_jpatcher *p = build(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 100, 100),
                          line_json("a", 0, "b", 0));
    ASSERT_NE(p, nullptr);
    watch(p);
    t_object *listener = views.back().second;
    // The recorder is now both a view and a client of the patcher, so its "notify" and "boxnotify"
    // lines land in one list and their order can be compared.
    ASSERT_EQ(object_attach_byptr(listener, p), RUX_ERR_NONE);
    object_attr_setsym(box(p, "a"), gensym("varname"), gensym("first"));
    EXPECT_TRUE(heard_line("notify varname_set first"));
    t_object *holder = nullptr;
    EXPECT_EQ(hashtab_lookup(p->nametable, gensym("first"), &holder), RUX_ERR_NONE);
    ASSERT_EQ(linklist_getsize(p->lines), 1);

    // Drops the lines of the naming, so that the positions found next belong to the deletion
    // alone.
    heard().clear();
    rux::jpatcher_deleteobj(p, box(p, "a"));
    const long unset = patchertest::heard_at("notify varname_unset first");
    const long freed = patchertest::heard_at("boxnotify free");
    // A line that was not heard has a negative position. Without these two checks an unheard
    // "varname_unset" would count as coming before the free.
    ASSERT_GE(unset, 0);
    ASSERT_GE(freed, 0);
    EXPECT_LT(unset, freed);
    // The cord from a to b goes with its box, and so does the entry in the name table checked
    // next.
    EXPECT_EQ(linklist_getsize(p->lines), 0);
    EXPECT_NE(hashtab_lookup(p->nametable, gensym("first"), &holder), RUX_ERR_NONE);
    object_detach_byptr(listener, p);
}

TEST_F(Editing, RenamingToATakenNameCountsUpFromTheBareName) {
    t_jpatcher *p = build(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 100, 10) + "," +
                          newobj_json("c", "lprobe c", 200, 10) + "," + newobj_json("d", "lprobe d", 300, 10));
    ASSERT_NE(p, nullptr);
    // Each row renames one box; the names before it stay taken.
    const struct {
        const char *id, *asked, *given;
    } rows[] = {
        {"a", "N", "N"}, {"b", "N", "N[1]"}, {"c", "N", "N[2]"}, {"d", "N[7]", "N[7]"}, {"c", "N[7]", "N[2]"},
    };
    for (const auto &r : rows) {
        object_attr_setsym(box(p, r.id), gensym("varname"), gensym(r.asked));
        EXPECT_STREQ(box(p, r.id)->varname->name, r.given) << r.id << " asked " << r.asked;
    }
    // A freed name is free again, and a taken N[7] gives the first free suffix of N.
    rux::jpatcher_deleteobj(p, box(p, "b"));
    // With b gone N[1] is free. Box a asks for N[7], still held by d, and gets N[1]: the count
    // starts at suffix 1 and does not fall back to the bare N that a holds itself.
    object_attr_setsym(box(p, "a"), gensym("varname"), gensym("N[7]"));
    EXPECT_STREQ(box(p, "a")->varname->name, "N[1]");
}

using patchertest::run_qelems;

TEST_F(Editing, ContentsThenWholeRedrawReachesTheViewsOnce) {
    t_jpatcher *p = three();
    ASSERT_NE(p, nullptr);
    watch(p);
    // Lets the redraws queued while the patcher was built run out, so that they are not heard as
    // part of the test.
    run_qelems();
    heard().clear();
    jbox_redrawcontents(box(p, "a"));
    jbox_redraw(box(p, "a"));
    // A redraw is only noted at first; the views hear of it when the queue runs. That is what lets
    // two requests become one line.
    EXPECT_TRUE(heard().empty());
    run_qelems();
    EXPECT_EQ(heard(), std::vector<std::string>{"boxnotify redraw"});
    // The state must be back at 0, or the next request would look as if one were still waiting.
    EXPECT_EQ(box(p, "a")->redrawstate, 0);

    heard().clear();
    // The same two requests the other way round: again one line, and it is the later request that
    // the views hear.
    jbox_redraw(box(p, "b"));
    jbox_redrawcontents(box(p, "b"));
    run_qelems();
    EXPECT_EQ(heard(), std::vector<std::string>{"boxnotify redrawcontents"});
}

// ---- connections -------------------------------------------------------------------------

TEST_F(Editing, ConnectMakesACordOnceByIndexOrObject) {
    t_jpatcher *p = three();
    ASSERT_NE(p, nullptr);
    // The atoms are the box a cord leaves, its outlet, the box it enters and its inlet. A cord
    // with the same four values exists only once, so the second call answers -1 and adds nothing.
    EXPECT_EQ(send(p, "connect", {num(0), num(0), num(1), num(0)}), 0);
    EXPECT_EQ(send(p, "connect", {num(0), num(0), num(1), num(0)}), -1);
    ASSERT_EQ(linklist_getsize(p->lines), 1);
    auto *first = static_cast<t_jbox *>(linklist_getindex(p->boxes, 0));
    auto *second = static_cast<t_jbox *>(linklist_getindex(p->boxes, 1));
    EXPECT_EQ(cord(p, 0)->box1, first);
    EXPECT_EQ(cord(p, 0)->box2, second);
    // The same ends given as objects are the same cord.
    EXPECT_EQ(send(p, "connect", {obj(first), num(0), obj(second), num(0)}), -1);
    // The opposite direction into another inlet is a different cord, so it is made beside the
    // first.
    EXPECT_EQ(send(p, "connect", {obj(second), num(0), obj(first), num(1)}), 0);
    EXPECT_EQ(linklist_getsize(p->lines), 2);
}

TEST_F(Editing, ConnectsFifthAtomChoosesColourOrHidden) {
    const t_jrgba white = rux::jbox_boxcolour_index(1);
    const t_jrgba second = rux::jbox_boxcolour_index(2);
    // If the two colours were alike, the coloured case would pass without the fifth atom having
    // any effect.
    ASSERT_NE(white.red + white.green + white.blue, second.red + second.green + second.blue);
    const struct {
        long fifth;
        char hidden;
        bool coloured;
    } cases[] = {{-1, 1, false}, {3, 0, true}, {0, 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fifth);
        t_jpatcher *p = three();
        ASSERT_NE(p, nullptr);
        // Learns the default colour from a cord made with four atoms between two other ends. It is
        // the first cord of this patcher, hence index 0, and does not clash with the one under
        // test.
        const t_jrgba plain = [&] {
            send(p, "connect", {num(2), num(0), num(1), num(0)});
            return cord(p, 0)->color;
        }();
        ASSERT_EQ(send(p, "connect", {num(0), num(0), num(1), num(0), num(c.fifth)}), 0);
        // The newest cord is read from lastcord, so the test does not depend on where the list
        // puts it.
        auto *made_cord = reinterpret_cast<t_jpatchline *>(p->lastcord);
        ASSERT_NE(made_cord, nullptr);
        EXPECT_EQ(made_cord->hidden, c.hidden);
        const t_jrgba want = c.coloured ? second : plain;
        EXPECT_NEAR(made_cord->color.red, want.red, 1e-6);
        EXPECT_NEAR(made_cord->color.green, want.green, 1e-6);
        EXPECT_NEAR(made_cord->color.blue, want.blue, 1e-6);
    }
}

TEST_F(Editing, ConnectRefusesWrongArguments) {
    t_jpatcher *p = three();
    ASSERT_NE(p, nullptr);
    // In turn: a fifth atom that is no number, a box given by its id where an index or object is
    // expected, and one atom too few. Each is refused with a console message, unlike the index out
    // of range further down.
    const std::vector<std::vector<t_atom>> bad = {
        {num(0), num(0), num(1), num(0), sym("red")},
        {sym("a"), num(0), num(1), num(0)},
        {num(0), num(0), num(1)},
    };
    for (const auto &args : bad) {
        // A new capture for each row, so that the message of one row cannot satisfy the check of
        // the next.
        ruxtest::ConsoleCapture console;
        EXPECT_EQ(send(p, "connect", args), -1);
        EXPECT_TRUE(console.contains("patcher: connect: invalid arguments"));
    }
    // An index past the boxes names no box: refused quietly.
    EXPECT_EQ(send(p, "connect", {num(0), num(0), num(9), num(0)}), -1);
    EXPECT_EQ(linklist_getsize(p->lines), 0);
}

TEST_F(Editing, FastenGivesTheCordItsMidpointsDroppingAnOddValue) {
    t_jpatcher *p = build(newobj_json("a", "lprobe a", 200, 200) + "," + newobj_json("b", "lprobe b", 300, 300));
    ASSERT_NE(p, nullptr);
    // The atoms after the first four are x and y in pairs. Here 10, 20 and 30 give the one point
    // (10, 20), and the 30 without a partner is dropped.
    ASSERT_EQ(send(p, "fasten", {num(1), num(0), num(0), num(0), num(10), num(20), num(30)}), 0);
    ASSERT_EQ(linklist_getsize(p->lines), 1);
    t_jpatchline *c = cord(p, 0);
    ASSERT_NE(c->midpoints, nullptr);
    ASSERT_EQ(c->midpoints->count, 1);
    EXPECT_DOUBLE_EQ(c->midpoints->points()[0].x, 10);
    EXPECT_DOUBLE_EQ(c->midpoints->points()[0].y, 20);
}

TEST_F(Editing, LineFromObjectsAcceptsTheInnerObjectAndTellsInletsApart) {
    t_jpatcher *p = build(newobj_json("a", "lprobe a") + "," + newobj_json("b", "lprobe b", 10, 100),
                          line_json("a", 0, "b", 0) + "," + line_json("a", 0, "b", 1));
    ASSERT_NE(p, nullptr);
    t_jbox *a = box(p, "a"), *b = box(p, "b");
    // The test has a point only if the object inside the box is separate from the box, so that
    // either can be passed as an end.
    ASSERT_NE(a->object, &a->header);
    // The message is untyped, so outlet and inlet are passed as pointer-sized values. The outlet
    // is 0 throughout.
    auto find = [&](t_object *o1, t_object *o2, long inlet) {
        return object_method(p, gensym("linefromobjects"), o1, o2, reinterpret_cast<void *>(0L),
                             reinterpret_cast<void *>(inlet));
    };
    void *to1 = find(a->object, b->object, 1);
    ASSERT_NE(to1, nullptr);
    EXPECT_EQ(static_cast<t_jpatchline *>(to1)->inletnum, 1);
    // Box and inner object name the same end, so this must find the same cord. A different inlet
    // must not, and neither must the opposite direction.
    EXPECT_EQ(find(&a->header, &b->header, 1), to1);
    EXPECT_NE(find(a->object, &b->header, 0), to1);
    EXPECT_EQ(find(b->object, a->object, 0), nullptr);
}

TEST_F(Editing, DisconnectFreesOnlyTheMatchingCord) {
    t_jpatcher *p = build(newobj_json("a", "lprobe a") + "," + newobj_json("b", "lprobe b", 10, 100),
                          line_json("a", 0, "b", 0) + "," + line_json("a", 0, "b", 1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(send(p, "disconnect", {obj(box(p, "a")), num(0), obj(box(p, "b")), num(1)}), 0);
    ASSERT_EQ(linklist_getsize(p->lines), 1);
    EXPECT_EQ(cord(p, 0)->inletnum, 0);
    // No cord goes to inlet 5. Disconnecting it still answers 0, as for a cord that was found, and
    // leaves the remaining cord alone; the answer does not tell whether one was freed.
    EXPECT_EQ(send(p, "disconnect", {obj(box(p, "a")), num(0), obj(box(p, "b")), num(5)}), 0);
    EXPECT_EQ(linklist_getsize(p->lines), 1);
}

// ---- the temporary mark and references -----------------------------------------------------

TEST_F(Editing, NestedMarkingUsesAFreshBitAndKeepsTheOuterMarks) {
    t_jpatcher *p = three();
    ASSERT_NE(p, nullptr);
    t_jbox *a = box(p, "a"), *b = box(p, "b");
    // Each push takes a new mark bit and each pop returns to the one before. The first level uses
    // bit 1 and the nested level bit 2, so code that marks boxes can call other code that does the
    // same.
    rux::jpatcher_box_pushtemp(p);
    t_atom ida = sym("a");
    rux::jpatcher_box_marktemp(&ida, 1, p);
    rux::jpatcher_box_pushtemp(p);
    EXPECT_EQ(p->temporarymark, 2);
    // Clears the bit of the current level, 2. The outer mark on a, bit 1, must survive, which is
    // checked below.
    rux::jpatcher_box_cleartemp(p);
    t_atom idb = sym("b");
    rux::jpatcher_box_marktemp(&idb, 1, p);
    EXPECT_EQ(b->marks & 2, 2);
    EXPECT_EQ(a->marks & 1, 1);
    // The question is always about the current level: a carries bit 1 but not bit 2, so it is not
    // marked here, and is marked again after the pop.
    EXPECT_FALSE(rux::jpatcher_box_istemp(p, a));
    rux::jpatcher_box_poptemp(p);
    EXPECT_TRUE(rux::jpatcher_box_istemp(p, a));
    EXPECT_FALSE(rux::jpatcher_box_istemp(p, b));
    rux::jpatcher_box_poptemp(p);
    ruxtest::ConsoleCapture console;
    // Both levels are closed by now, so there is no bit to mark with. The call complains on the
    // console instead of setting something.
    rux::jpatcher_box_marktemp(&ida, 1, p);
    EXPECT_TRUE(console.contains("jpatcher_box_marktemp: not inside jpatcher_box_pushtemp!"));
}

// An object is read as a box only when it is one: a box of the patcher, the inner object of a
// box, or a reference to one; an object in no box (here a list) is none.
TEST_F(Editing, AnObjectInNoBoxIsNoBox) {
    t_jpatcher *p = build(newobj_json("a", "lprobe a"));
    ASSERT_NE(p, nullptr);
    t_jbox *a = box(p, "a");
    // A list is a real object of the kernel, just not one that stands in a box, so the lookup must
    // answer null for it and not take it for a box.
    t_linklist *list = linklist_new();
    const struct {
        void *object;
        t_jbox *box;
    } cases[] = {{&a->header, a}, {a->object, a}, {list, nullptr}};
    for (const auto &c : cases) {
        t_atom atom = obj(c.object);
        EXPECT_EQ(rux::jpatcher_boxfromatom(p, &atom), c.box) << object_classname(c.object)->name;
    }
    // A view asked to highlight such an object beside a box passes over it.
    object_method(p, gensym("vis"));
    t_object *view = object_attr_getobj(p, gensym("firstview"));
    ASSERT_NE(view, nullptr);
    // The list comes first, so the view has to get past it to reach the box. There is no value to
    // compare: the check is that the call comes back.
    t_atom mixed[2] = {obj(list), obj(a->object)};
    object_method(view, gensym("tinge"), reinterpret_cast<void *>(2), mixed, reinterpret_cast<void *>(1),
                  reinterpret_cast<void *>(1), nullptr);
    object_free(list);
}

TEST_F(Editing, ReferencesResolveWhileTheirBoxesLive) {
    t_jpatcher *p = build(newobj_json("a", "lprobe a") + "," + newobj_json("b", "lprobe b", 10, 100),
                          line_json("a", 0, "b", 1));
    ASSERT_NE(p, nullptr);
    t_jbox *a = box(p, "a");
    // One reference each to a box, to the object inside it and to a cord. Each must resolve to the
    // very thing it was made from, so the inner reference gives the inner object and not its box;
    // jpatcher_boxfromatom then goes from there to the box.
    t_dictionary *boxref = rux::jpatcher_makeboxref(&a->header);
    t_dictionary *innerref = rux::jpatcher_makeboxref(a->object);
    t_dictionary *cordref = rux::jpatcher_makeboxref(&cord(p, 0)->ob);
    ASSERT_TRUE(boxref && innerref && cordref);
    EXPECT_EQ(rux::jpatcher_resolveboxref(p, reinterpret_cast<t_object *>(boxref)), &a->header);
    EXPECT_EQ(rux::jpatcher_resolveboxref(p, reinterpret_cast<t_object *>(innerref)), a->object);
    EXPECT_EQ(rux::jpatcher_resolveboxref(p, reinterpret_cast<t_object *>(cordref)), &cord(p, 0)->ob);
    t_atom viaref = obj(innerref);
    EXPECT_EQ(rux::jpatcher_boxfromatom(p, &viaref), a);

    EXPECT_EQ(send(p, "remove", {sym("b")}), 0);
    EXPECT_EQ(linklist_getsize(p->lines), 0);
    // Box b took the cord with it, so the reference now gives null and not an old address. The
    // reference to a, which still lives, is not affected.
    EXPECT_EQ(rux::jpatcher_resolveboxref(p, reinterpret_cast<t_object *>(cordref)), nullptr);
    EXPECT_EQ(rux::jpatcher_resolveboxref(p, reinterpret_cast<t_object *>(boxref)), &a->header);
    // The references are dictionaries that belong to the caller and have to be freed even when
    // what they name is gone.
    for (t_dictionary *d : {boxref, innerref, cordref}) object_free(d);
}

TEST_F(Editing, CordsBetweenAndTouchingASetOfBoxes) {
    t_jpatcher *p = build(newobj_json("a", "lprobe a") + "," + newobj_json("b", "lprobe b", 10, 100) + "," +
                              newobj_json("c", "lprobe c", 10, 200),
                          line_json("a", 0, "b", 0) + "," + line_json("b", 0, "c", 0));
    ASSERT_NE(p, nullptr);
    std::vector<t_atom> ab = {sym("a"), sym("b")};
    // Starts at -1, a value no count can have, so that a call which fails to set it is noticed.
    long n = -1;
    t_atom *out = nullptr;
    // "Between" asks for both ends in the set, "touching" for at least one. With a and b named,
    // the cord a-b is between them, while a-b and b-c both touch them: 1 and 2.
    ASSERT_EQ(rux::jpatcher_getlinesbetween(&n, &out, p, 2, ab.data()), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getobj(out), rux::jpatcher_findline(p, box(p, "a"), 0, box(p, "b"), 0));
    // The array is handed over to the caller. With no cords, as for c alone below, it is null and
    // there is nothing to free.
    sysmem_freeptr(out);
    ASSERT_EQ(rux::jpatcher_getlinestouching(&n, &out, p, 2, ab.data()), 0);
    EXPECT_EQ(n, 2);
    sysmem_freeptr(out);
    t_atom c = sym("c");
    ASSERT_EQ(rux::jpatcher_getlinesbetween(&n, &out, p, 1, &c), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(rux::jpatcher_getlinesbetween(nullptr, &out, p, 1, &c), -1);
    // The patcher is not left inside a marking level, not even after the refused call just above.
    EXPECT_EQ(p->temporarymark, 0);
}

// ---- moving, sizing, restacking and snapping ------------------------------------------------

TEST_F(Editing, SnappingRoundsHalvesAwayFromZero) {
    t_jpatcher *p = three();
    ASSERT_NE(p, nullptr);
    p->gridsize[0] = p->gridsize[1] = 15;
    // With a grid of 15, 7.4 is 0.49 steps and goes to 0, while 7.5 is exactly half a step and
    // goes to 15. Likewise -7.5 goes to -15 and not to 0. 22 is 1.47 steps, giving 15, and 23 is
    // 1.53 steps, giving 30.
    const struct { double in, out; } cases[] = {{7.4, 0}, {7.5, 15}, {-7.5, -15}, {22, 15}, {23, 30}};
    for (const auto &c : cases) {
        double x = c.in, y = c.in;
        // The argument order is y, patcher, x. Giving both the same start value and grid makes the
        // table serve for both axes.
        rux::jpatcher_snappoint(&y, p, &x);
        EXPECT_DOUBLE_EQ(x, c.out) << c.in;
        EXPECT_DOUBLE_EQ(y, c.out) << c.in;
    }
    // A grid size of 0 means no snapping on that axis: y keeps its 7.5.
    p->gridsize[1] = 0;
    double x = 7.5, y = 7.5;
    rux::jpatcher_snappoint(&y, p, &x);
    EXPECT_DOUBLE_EQ(y, 7.5);
}

TEST_F(Editing, MovingTwoBoxesShiftsOnlyTheCordBetweenThem) {
    t_jpatcher *p = build(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 200, 200) + "," +
                              newobj_json("c", "lprobe c", 400, 400),
                          line_json("a", 0, "b", 0) + "," + line_json("a", 0, "c", 0));
    ASSERT_NE(p, nullptr);
    t_jpatchline *ab = rux::jpatcher_findline(p, box(p, "a"), 0, box(p, "b"), 0);
    t_jpatchline *ac = rux::jpatcher_findline(p, box(p, "a"), 0, box(p, "c"), 0);
    ASSERT_TRUE(ab && ac);
    const double mid[2] = {100, 100};
    rux::jpatchline_setmidpoints(ab, 2, mid);
    rux::jpatchline_setmidpoints(ac, 2, mid);
    ASSERT_EQ(ab->midpoints->count, 1);
    // The points are read back before the move, so the checks measure the shift itself.
    const t_pt ab0 = ab->midpoints->points()[0], ac0 = ac->midpoints->points()[0];
    // Moves a and b by 10 to the right. Both ends of ab are named, so its midpoint goes along.
    // Only one end of ac moves, so its midpoint stays and the cord is merely stretched.
    EXPECT_EQ(send(p, "moveboxes", {sym("patching_rect"), num(10), num(0), sym("a"), sym("b")}), 0);
    EXPECT_DOUBLE_EQ(ab->midpoints->points()[0].x, ab0.x + 10);
    EXPECT_DOUBLE_EQ(ac->midpoints->points()[0].x, ac0.x);
    EXPECT_DOUBLE_EQ(box(p, "a")->patching_rect.x, 20);
    EXPECT_DOUBLE_EQ(box(p, "b")->patching_rect.x, 210);

    const double height = box(p, "c")->patching_rect.height;
    EXPECT_EQ(send(p, "sizeboxes", {sym("patching_rect"), num(5), num(7), sym("c")}), 0);
    EXPECT_DOUBLE_EQ(box(p, "c")->patching_rect.x, 400);
    EXPECT_DOUBLE_EQ(box(p, "c")->patching_rect.width, 65);
    // An object box stays as high as its text.
    EXPECT_DOUBLE_EQ(box(p, "c")->patching_rect.height, height);
    // A shift without any box named is refused.
    EXPECT_EQ(send(p, "moveboxes", {sym("patching_rect"), num(1)}), -1);
    // "hidden" is an attribute of the box but not a rectangle, so nothing may move. The answer is
    // left open; what counts is that c stays at 400.
    send(p, "moveboxes", {sym("hidden"), num(10), num(10), sym("c")});
    EXPECT_DOUBLE_EQ(box(p, "c")->patching_rect.x, 400);
}

TEST_F(Editing, BringToFrontKeepsABackgroundBoxBehindTheOthers) {
    t_jpatcher *p = build(newobj_json("a", "lprobe a") + "," + newobj_json("b", "lprobe b") + "," +
                          newobj_json("c", "lprobe c") + "," + newobj_json("d", "lprobe d"));
    ASSERT_NE(p, nullptr);
    // Setting the attribute also restacks the box, unlike writing the field directly, which the
    // restacking tests further down do on purpose.
    object_attr_setlong(box(p, "a"), gensym("background"), 1);
    object_attr_setlong(box(p, "b"), gensym("background"), 1);
    // The two share indexes 0 and 1 in either order, so the sum is 1 both ways. The test then
    // takes whichever is at 0, to be sure that the message has something to move.
    ASSERT_EQ(index_of(p, "a") + index_of(p, "b"), 1);  // both at the back
    const char *back = index_of(p, "a") == 0 ? "a" : "b";
    send(p, "bringtofront", {sym(back)});
    // The front of its own layer is index 1, just behind the first ordinary box, and not index 3.
    EXPECT_EQ(index_of(p, back), 1);
    // Picks the one of c and d that is not yet frontmost, so that the message really has to move
    // it.
    const char *front = index_of(p, "c") == 3 ? "d" : "c";
    send(p, "bringtofront", {sym(front)});
    EXPECT_EQ(index_of(p, front), 3);
}

// The patcher restacks all named boxes in one pass; the boxes must end where sending each its own
// message in turn puts them, also when background boxes stand among the others.
TEST_F(Editing, RestackingManyBoxesEndsAsBoxByBox) {
    const int n = 24;
    const std::string json = probes(n);
    unsigned seed = 7;
    // A small generator with a fixed seed: the boxes chosen are the same on each run, so a failing
    // round can be repeated. It gives 16 bits a call, which is why the masks for 24 boxes are put
    // together from two calls.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 24; ++round) {
        // Most boxes named, so that the patcher restacks them together.
        const unsigned background = next() | next() << 16;
        // The first two rounds name all boxes, once for each message. Later a box is left out only
        // if its bit is set in both random masks, so about three quarters of them are named.
        const unsigned chosen = round < 2 ? ~0u : ~((next() | next() << 16) & (next() | next() << 16));
        const char *message = round % 2 ? "sendtoback" : "bringtofront";
        t_jpatcher *bulk = build(json);
        t_jpatcher *single = build(json);
        ASSERT_TRUE(bulk && single);
        std::vector<t_atom> named;
        for (int i = 0; i < n; ++i) {
            const std::string id = "b" + std::to_string(i);
            // Set straight, so that background boxes stay where they stand.
            box(bulk, id.c_str())->background = box(single, id.c_str())->background = (background >> i) & 1;
            if ((chosen >> i) & 1) named.push_back(sym(id.c_str()));
        }
        // The boxes in the order the patcher's message visits them: from the end they leave.
        std::vector<t_jbox *> visit = rux::jpatcher_items<t_jbox>(single->boxes);
        if (round % 2) std::reverse(visit.begin(), visit.end());
        for (t_jbox *b : visit)
            if ((chosen >> std::stoi(b->id->name + 1)) & 1) object_method(b, gensym(message));
        EXPECT_EQ(send(bulk, message, named), 0);
        EXPECT_EQ(stacking(bulk), stacking(single)) << message << " background " << (background & 0xffffff) << " chosen " << (chosen & 0xffffff);
    }
}

// A few named boxes, in any order and some named twice, end where the whole-list walk puts them:
// each box once, in list order from the end the message moves boxes away from, for every
// restacking message and for the background layer.
TEST_F(Editing, RestackingAFewBoxesEndsAsBoxByBox) {
    const int n = 12;
    const std::string json = probes(n);
    const struct {
        const char *message;
        bool from_front_end;
        int background;  // -1: a restacking message; else what "includebg" / "excludebg" set
    } messages[] = {{"bringtofront", true, -1}, {"sendtoback", false, -1}, {"bringforward", true, -1},
                    {"sendbackward", false, -1}, {"includebg", false, 1},     {"excludebg", false, 0}};
    unsigned seed = 11;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 60; ++round) {
        // Sixty rounds over six messages give each of them ten rounds with different boxes.
        const auto &m = messages[round % 6];
        t_jpatcher *few = build(json);
        t_jpatcher *single = build(json);
        ASSERT_TRUE(few && single);
        const unsigned background = next();
        for (int i = 0; i < n; ++i) {
            const std::string id = "b" + std::to_string(i);
            box(few, id.c_str())->background = box(single, id.c_str())->background = (background >> i) & 1;
        }
        // One to six names, drawn with repeats, in the order drawn.
        std::vector<t_atom> named;
        unsigned chosen = 0;
        for (unsigned k = 0, count = 1 + next() % 6; k < count; ++k) {
            const unsigned i = next() % n;
            // A bit can be set only once, so a name drawn twice still means one visit in the
            // patcher worked box by box. The list sent to the other patcher keeps the repeats and
            // the order drawn, and must end the same.
            chosen |= 1u << i;
            named.push_back(sym(("b" + std::to_string(i)).c_str()));
        }
        std::vector<t_jbox *> visit = rux::jpatcher_items<t_jbox>(single->boxes);
        if (!m.from_front_end) std::reverse(visit.begin(), visit.end());
        for (t_jbox *b : visit) {
            if (!((chosen >> std::stoi(b->id->name + 1)) & 1)) continue;
            if (m.background < 0)
                object_method(b, gensym(m.message));
            else
                object_attr_setlong(b, gensym("background"), m.background);
        }
        EXPECT_EQ(send(few, m.message, named), 0);
        EXPECT_EQ(stacking(few), stacking(single)) << m.message << " round " << round;
    }
}

TEST_F(Editing, SendBackwardAtTheBackAnswersMinusOneAndTellsNobody) {
    t_jpatcher *p = three();
    ASSERT_NE(p, nullptr);
    watch(p);
    auto *first = static_cast<t_jbox *>(linklist_getindex(p->boxes, 0));
    auto *last = static_cast<t_jbox *>(linklist_getindex(p->boxes, 2));
    // The box at index 0 cannot go further back, so the answer is -1 and the views hear nothing.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(first, gensym("sendbackward"))), -1);
    EXPECT_FALSE(heard_line("boxnotify zorder"));
    // The other direction behaves differently: bringing the frontmost box forward answers 0 and
    // tells the views, although the box stays at index 2.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(last, gensym("bringforward"))), 0);
    EXPECT_TRUE(heard_line("boxnotify zorder"));
    EXPECT_EQ(linklist_getindex(p->boxes, 2), last);
    // One step back from index 2 is index 1; the box changes places with its neighbour and does
    // not go to the back.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(last, gensym("sendbackward"))), 0);
    EXPECT_EQ(linklist_getindex(p->boxes, 1), last);
}

TEST_F(Editing, RetypingABoxReplacesItInPlace) {
    t_jpatcher *p = build(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 100, 50) + "," +
                              newobj_json("c", "lprobe c", 200, 90),
                          line_json("a", 0, "b", 1) + "," + line_json("b", 0, "c", 0));
    ASSERT_NE(p, nullptr);
    t_jbox *old = box(p, "b");
    // The place in the stacking order is noted before the box is retyped, since the new box has to
    // take over exactly this index.
    const long place = index_of(p, "b");
    object_method(old->textfield, gensym("settext"), const_cast<char *>("lprobe z"));
    // Takes the typed text over and puts a new box in the old one's place. The old pointer is not
    // used after this; the new box is found by the id, which it inherits.
    object_method(old, gensym("enter"));
    t_jbox *now = box(p, "b");
    ASSERT_NE(now, nullptr);
    ASSERT_NE(ruxtest::find_probe("z"), nullptr);
    // The object inside is the probe created from the new text, which shows that the box was made
    // anew and not just relabelled.
    EXPECT_EQ(now->object, &ruxtest::find_probe("z")->ob);
    EXPECT_DOUBLE_EQ(now->patching_rect.x, 100);
    EXPECT_DOUBLE_EQ(now->patching_rect.y, 50);
    EXPECT_EQ(index_of(p, "b"), place);
    EXPECT_EQ(linklist_getsize(p->boxes), 3);
    // Both cords are joined to the new box at the same outlet and inlet as before. The count of 2
    // at the end shows that no cord was left over or made twice.
    EXPECT_NE(rux::jpatcher_findline(p, box(p, "a"), 0, now, 1), nullptr);
    EXPECT_NE(rux::jpatcher_findline(p, now, 0, box(p, "c"), 0), nullptr);
    EXPECT_EQ(linklist_getsize(p->lines), 2);
}

TEST_F(Editing, ReplaceRefusesWithoutADictionaryOfBoxes) {
    t_jpatcher *p = three();
    ASSERT_NE(p, nullptr);
    t_dictionary *empty = dictionary_new();
    // Three ways to ask wrongly: a dictionary without boxes in it, a symbol where the dictionary
    // belongs, and a dictionary without any box named to be replaced. None may remove a box before
    // it is refused.
    EXPECT_EQ(send(p, "replace", {obj(empty), sym("a")}), -1);
    EXPECT_EQ(send(p, "replace", {sym("a"), sym("b")}), -1);
    EXPECT_EQ(send(p, "replace", {obj(empty)}), -1);
    EXPECT_EQ(linklist_getsize(p->boxes), 3);
    object_free(empty);
}

// ---- the text field ------------------------------------------------------------------------

class TextField : public Editing {
protected:
    void SetUp() override {
        Editing::SetUp();
        p = build(newobj_json("t", "lprobe t"));
        ASSERT_NE(p, nullptr);
        tf = box(p, "t")->textfield;
        ASSERT_NE(tf, nullptr);
        watch(p);
    }
    // The methods answer with a pointer-sized value; this turns it back into a number.
    long call(const char *msg, const void *arg) {
        return static_cast<long>(reinterpret_cast<intptr_t>(object_method(tf, gensym(msg), arg)));
    }
    rux::t_textfield *text() { return reinterpret_cast<rux::t_textfield *>(tf); }
    t_jpatcher *p = nullptr;
    t_object *tf = nullptr;
};

TEST_F(TextField, TheFirstBlockHolds31Characters) {
    const std::string t31(31, 'x'), t32(32, 'y');
    // The capacity counts characters without the ending zero. 31 characters fit a block of 31
    // exactly, and the 32nd makes the block grow, to 32 and no further.
    ASSERT_EQ(call("resizetextbuffer", reinterpret_cast<void *>(31L)), 0);
    ASSERT_EQ(call("settext", t31.c_str()), 0);
    EXPECT_EQ(text()->capacity, 31);
    ASSERT_EQ(call("settext", t32.c_str()), 0);
    EXPECT_EQ(text()->capacity, 32);
    EXPECT_STREQ(text()->text, t32.c_str());
    call("settext", "ab");
    char *ptr = nullptr;
    long size = 0;
    EXPECT_EQ(object_method(tf, gensym("gettextptr"), &ptr, &size), nullptr);
    // The size handed out is the capacity of the block and not the length of the text: "ab" is
    // shorter, but the block stays at 32.
    EXPECT_EQ(size, 32);
    EXPECT_STREQ(ptr, "ab");
}

TEST_F(TextField, TheSameTextChangesNothing) {
    call("settext", "one");
    // The first settext was itself a change, so its line has to go before the second one is
    // judged.
    heard().clear();
    call("settext", "one");
    EXPECT_FALSE(heard_line("boxnotify textchanged"));
    call("settext", "two");
    EXPECT_TRUE(heard_line("boxnotify textchanged"));
}

TEST_F(TextField, WhileEditingATrailingLineBreakMeasuresOneLineMore) {
    struct Measure {
        long lines;
        double height;
    };
    // Measures the current text with and without editing at the same width of 300, so that any
    // difference between the two results comes from the editing state alone.
    auto measure = [&](bool editing) {
        object_attr_setlong(tf, gensym("isediting"), editing ? 1 : 0);
        double w = 300, h = 0;
        long lines = 0;
        EXPECT_EQ(object_method(tf, gensym("getlayoutinfo"), reinterpret_cast<void *>(0L), &w, &h, &lines, nullptr,
                                nullptr),
                  nullptr);
        return Measure{lines, h};
    };
    const struct {
        const char *text;
        long more;
    } rows[] = {{"ab", 0}, {"ab\n", 1}, {"a\nb\r", 1}, {"a\nb", 0}, {"", 0}};
    for (const auto &r : rows) {
        call("settext", r.text);
        const Measure still = measure(false), editing = measure(true);
        // For the empty text the number of lines is left open; the check below just says that
        // editing does not change it.
        if (r.text[0]) {
            EXPECT_GE(still.lines, 1) << "text " << r.text;
        }
        EXPECT_EQ(editing.lines, still.lines + r.more) << "text " << r.text;
        if (r.more) {
            EXPECT_GT(editing.height, still.height) << "text " << r.text;
        } else {
            EXPECT_DOUBLE_EQ(editing.height, still.height) << "text " << r.text;
        }
    }
}

// The lightest and darkest grey level and the most a pixel leans to red, of a text field painted
// onto white.
struct Painted {
    // These are the values of a plain white image, so an object that draws nothing leaves darkest
    // at 1 and both others at 0.
    double darkest = 1, reddest = 0, most_tint = 0;
};

// Paints the object through the view onto a white image and hands every pixel to `pixel`.
template <class Pixel>
void paint_pixels(t_object *object, t_object *view, int width, int height, Pixel pixel) {
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_RGB24, width, height);
    t_jgraphics *g = jgraphics_create(surface);
    const t_jrgba white = {1, 1, 1, 1};
    jgraphics_set_source_jrgba(g, &white);
    jgraphics_paint(g);
    // The object gets its drawing context from the view, so the view is lent this one for the
    // length of the paint call and loses it again before the context is destroyed.
    patcherview_set_jgraphics(view, g);
    object_method(object, gensym("paint"), view);
    patcherview_set_jgraphics(view, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            t_jrgba c;
            jgraphics_image_surface_get_pixel(surface, x, y, &c);
            pixel(c);
        }
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
}

Painted paint_text(t_object *tf, t_object *view) {
    Painted p;
    paint_pixels(tf, view, 60, 20, [&](const t_jrgba &c) {
        // The darkest value is the lowest of any channel, so pure red counts as 0, just like
        // black. The tint is the largest gap between neighbouring channels and stays at 0 for any
        // grey.
        p.darkest = std::min(p.darkest, std::min(c.red, std::min(c.green, c.blue)));
        p.reddest = std::max(p.reddest, c.red - c.green);
        p.most_tint = std::max(p.most_tint, std::max(std::abs(c.red - c.green), std::abs(c.green - c.blue)));
    });
    return p;
}

TEST_F(TextField, PaintsTheTextInItsColourAndTheEmptyTextInGrey) {
    t_object *view = views.back().second;
    const double red[4] = {1, 0, 0, 1};
    object_attr_setdouble_array(tf, gensym("textcolor"), 4, const_cast<double *>(red));
    // The placeholder has the same letters as the text, so the two pictures differ in colour and
    // not in how much ink they hold.
    object_attr_setsym(tf, gensym("emptytext"), gensym("HHHH"));
    call("settext", "HHHH");
    const Painted text = paint_text(tf, view);
    // A fully red pixel gives 1 and a white one 0. Half is enough, since thin strokes may be
    // blended with the white around them.
    EXPECT_GT(text.reddest, 0.5);

    call("settext", "");
    const Painted empty = paint_text(tf, view);
    EXPECT_LT(empty.most_tint, 0.02);  // grey, not the text colour
    EXPECT_LT(empty.darkest, 0.75);     // something was drawn
    EXPECT_GT(empty.darkest, 0.45);     // and no darker than half grey
    t_jtextlayout *layout = nullptr;
    ASSERT_EQ(object_method(tf, gensym("newtextlayout"), view, &layout), nullptr);
    ASSERT_NE(layout, nullptr);
    // The text is empty here, so the four characters are those of the placeholder: the layout
    // follows what is painted. The caller has to destroy it.
    EXPECT_EQ(jtextlayout_getnumchars(layout), 4);
    jtextlayout_destroy(layout);

    // The in-place editor draws the text of the view it edits in.
    call("settext", "HHHH");
    object_method(tf, gensym("seteditview"), view);
    // A darkest value of 1 means that not one pixel was touched, although the field holds text.
    // Outside the edit view the same text was painted above.
    EXPECT_DOUBLE_EQ(paint_text(tf, view).darkest, 1);
    object_method(tf, gensym("seteditview"), nullptr);
}

// Whether painting the placeholder leaves a neutral grey darker than its outline: its label.
bool draws_label(t_object *box, t_object *view, int width, int height) {
    bool label = false;
    paint_pixels(box, view, width, height, [&](const t_jrgba &c) {
        // Asks for nearly equal channels, so a coloured pixel is not mistaken for the label
        // however dark it is.
        const bool neutral = std::abs(c.red - c.green) < 0.02 && std::abs(c.green - c.blue) < 0.02;
        label = label || (neutral && c.red < 0.75);
    });
    return label;
}

TEST_F(Editing, APlaceholderDrawsItsLabelOnlyWhenSmallTextFits) {
    const struct {
        int width, height;
        bool label;
    } rows[] = {{40, 20, false}, {200, 60, true}, {300, 10, false}};
    for (const auto &r : rows) {
        const std::string rect = std::to_string(r.width) + "," + std::to_string(r.height);
        // The class the box stands for is named in realclass, and the label is that name in
        // brackets, as the size check below spells it.
        t_jpatcher *p = build("{\"box\":{\"ruxclass\":\"juibogus\",\"realclass\":\"fancyslider\",\"id\":\"u\","
                              "\"patching_rect\":[0,0," + rect + "]}}");
        ASSERT_NE(p, nullptr);
        watch(p);
        EXPECT_EQ(draws_label(&box(p, "u")->header, views.back().second, r.width, r.height), r.label) << rect;
        // The computed size must agree with what was painted: above 0 exactly when a label is
        // drawn.
        EXPECT_EQ(rux::juibogus_labelsize("(fancyslider)", r.width, r.height) > 0, r.label) << rect;
    }
    // A short label in a huge box stops at 24 and does not grow with the box.
    EXPECT_DOUBLE_EQ(rux::juibogus_labelsize("(x)", 400, 400), 24);
}

TEST_F(TextField, AppendPrependAndAShrunkBlockStayTerminated) {
    call("settext", "middle");
    call("appendtext", std::string(40, 'z').c_str());
    call("prependtext", "<");
    EXPECT_EQ(std::string(text()->text), "<middle" + std::string(40, 'z'));
    // One character in front, six in the middle and forty behind make 47, so the block must have
    // grown to hold at least that many.
    EXPECT_GE(text()->capacity, 47);
    // Making the block smaller than its text cuts the text to the first 3 characters and ends it
    // there, so it can still be read as a string.
    ASSERT_EQ(call("resizetextbuffer", reinterpret_cast<void *>(3L)), 0);
    EXPECT_EQ(text()->capacity, 3);
    EXPECT_STREQ(text()->text, "<mi");
}

}  // namespace

namespace {

// The box ids of a patcher, back to front.
std::vector<std::string> order_of(t_jpatcher *p) {
    std::vector<std::string> ids;
    for (t_jbox *b : rux::jpatcher_items<t_jbox>(p->boxes)) ids.push_back(b->id->name);
    return ids;
}

// Many boxes change layer at once ("includebg", "excludebg" over a patcher's boxes) as if each
// box's attribute had been set one after the other, front to back: the same order, the same
// flags.
TEST(LayerChanges, ManyBoxesChangingLayerAtOnceEndWhereOneByOneWouldLeaveThem) {
    std::string boxes;
    for (int i = 0; i < 60; ++i)
        boxes += (i ? "," : "") + newobj_json("b" + std::to_string(i), "lprobe b" + std::to_string(i), 10 + i, 10);
    const std::string json = patcher_json(boxes);
    struct Case {
        const char *message;
        long value;
    };
    for (const Case &c : {Case{"includebg", 1}, Case{"excludebg", 0}}) {
        t_jpatcher *together = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        t_jpatcher *alone = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        ASSERT_TRUE(together && alone);
        // Some boxes start in the background, the named ones are spread over both layers.
        for (t_jpatcher *p : {together, alone})
            for (int i = 0; i < 60; i += 3) object_attr_setlong(rux::jpatcher_boxwithid(p, gensym(("b" + std::to_string(i)).c_str())), gensym("background"), 1);
        // Both patchers must start alike, or a difference at the end would say nothing about the
        // message.
        ASSERT_EQ(order_of(together), order_of(alone));
        std::vector<t_atom> named;
        for (int i = 0; i < 60; i += 2) {
            t_atom a;
            atom_setsym(&a, gensym(("b" + std::to_string(i)).c_str()));
            named.push_back(a);
        }
        t_atom rv;
        object_method_typed(together, gensym(c.message), static_cast<long>(named.size()), named.data(), &rv);
        // A copy, since setting the attribute restacks the list while the loop runs. The list goes
        // from back to front, so it is reversed to start at the front.
        std::vector<t_jbox *> front_to_back = rux::jpatcher_items<t_jbox>(alone->boxes);
        std::reverse(front_to_back.begin(), front_to_back.end());
        for (t_jbox *b : front_to_back)
            if (std::stoi(b->id->name + 1) % 2 == 0) object_attr_setlong(b, gensym("background"), c.value);
        EXPECT_EQ(order_of(together), order_of(alone)) << c.message;
        for (t_jbox *b : rux::jpatcher_items<t_jbox>(together->boxes))
            EXPECT_EQ(b->background, rux::jpatcher_boxwithid(alone, b->id)->background) << c.message << " " << b->id->name;
        freeobject(together);
        freeobject(alone);
    }
}

}  // namespace
