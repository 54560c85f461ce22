// The controller's clipboard operations over a test clipboard: where pasted and duplicated
// boxes land, what undo takes away, pasting files, and the placement flags of new boxes.
#include "loaded_patchers.h"
#include "patcher_test_util.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jpatchercontroller.h"
#include "rux_json.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "common/json_value_util.h"
#include "common/patcher_probe.h"
#include "common/test_atoms.h"
#include "common/unique_name.h"
#include "kernel/attributes/attr_defaults.h"
#include "kernel/objects/displayname.h"
#include "objects/classic/patchers/loadbang_queue.h"
#include "patcher/editing/clipboard.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/editing/jpatchercontroller.h"
#include "platform/display/plat_clipboard.h"

namespace {

using rux::t_jpatcher;
using rux::t_jpatchercontroller;
using ruxtest::line_json;
using ruxtest::newobj_json;

// A view that answers what the after-create step asks: its visible canvas rectangle, whether
// it is locked or in presentation; it records the boxes it is given to select, scroll to and
// edit.
t_atom obj(void *o) {
    t_atom a;
    atom_setobj(&a, o);
    return a;
}

// The object header has to come first, because the view is passed about as a t_object. The memory
// comes from object_alloc, which runs no C++ constructors, so the vectors are held by pointer,
// made in the class's constructor and deleted in its free function.
struct t_fakeview {
    t_object ob;
    void *obex;
    long presentation;
    long locked;
    t_rect visible;
    std::vector<t_object *> *selected;
    std::vector<t_rect> *scrolled;
    std::vector<t_object *> *edited;
};

// Replaces the record and does not add to it, so "selected" shows the latest selection only, while
// "scrolled" and "edited" grow with each call.
t_rux_err set_selected(t_fakeview *x, t_object *, long ac, t_atom *av) {
    x->selected->clear();
    for (long i = 0; i < ac; ++i) x->selected->push_back(static_cast<t_object *>(atom_getobj(av + i)));
    return RUX_ERR_NONE;
}

t_class *fakeview_class() {
    // Built and registered once for the process, on the first call. The constructor lambda calls
    // fakeview_class again; that works because it runs when an object is made, by which time c has
    // its value.
    static t_class *c = [] {
        using rux::as_method;
        t_class *k = class_new("cliptest_view", as_method(+[]() -> void * {
                                   auto *x = static_cast<t_fakeview *>(object_alloc(fakeview_class()));
                                   // The default sight is 400 by 300 from the origin. Tests that
                                   // care about the edges set their own rectangle.
                                   x->visible = {0, 0, 400, 300};
                                   x->selected = new std::vector<t_object *>;
                                   x->scrolled = new std::vector<t_rect>;
                                   x->edited = new std::vector<t_object *>;
                                   return x;
                               }),
                               as_method(+[](t_fakeview *x) {
                                   delete x->selected;
                                   delete x->scrolled;
                                   delete x->edited;
                               }),
                               sizeof(t_fakeview), nullptr, 0);
        class_obexoffset_set(k, static_cast<long>(offsetof(t_fakeview, obex)));
        // The attributes read straight from the struct by offset, so a test can change the view's
        // state by setting the field.
        class_addattr(k, attr_offset_new("presentation", gensym("long"), 0, nullptr, nullptr,
                                         static_cast<long>(offsetof(t_fakeview, presentation))));
        class_addattr(k, attr_offset_new("locked", gensym("long"), 0, nullptr, nullptr,
                                         static_cast<long>(offsetof(t_fakeview, locked))));
        // Has a setter and no storage of its own: whatever is set goes to set_selected and ends up
        // in the vector.
        class_addattr(k, attribute_new("selectedboxes", gensym("atom"), 0, nullptr, as_method(set_selected)));
        // A_CANT marks a method that takes raw C arguments, here a pointer to the rectangle to
        // fill in, and not atoms.
        class_addmethod(k, as_method(+[](t_fakeview *x, t_rect *r) -> void * {
                            *r = x->visible;
                            return nullptr;
                        }),
                        "getvisiblecanvasrect", A_CANT, 0);
        class_addmethod(k, as_method(+[](t_fakeview *x, t_rect *r, long) -> void * {
                            x->scrolled->push_back(*r);
                            return nullptr;
                        }),
                        "scrollviewtoshow", A_CANT, 0);
        class_addmethod(k, as_method(+[](t_fakeview *x, t_object *box) -> void * {
                            x->edited->push_back(box);
                            return nullptr;
                        }),
                        "begineditbox", A_CANT, 0);
        // The name space must be the one attachview passes to object_new, or the class is not
        // found.
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Patchers come from the base fixture; this one adds a board of its own for each test and, where a
// test asks for it, a recording view. A test without attachview runs the controller with no view
// at all.
class ControllerClipboard : public ruxtest::LoadedPatchers {
protected:
    static void SetUpTestSuite() { ruxtest::read_transaction_names(); }
    void SetUp() override {
        LoadedPatchers::SetUp();
        saved = plat::clipboard_setbackend(&board);
    }
    void TearDown() override {
        if (view) object_free(view);
        LoadedPatchers::TearDown();
        // The former backend returns last, so that anything the patchers do to the clipboard while
        // they are freed still meets the test board.
        plat::clipboard_setbackend(saved);
    }
    // a -> b -> c, and d alone.
    t_jpatcher *four() {
        // Later tests count on these numbers: four boxes, two cords, a at 10, 10 with b and c 50
        // below each other, and d at 200, 10.
        return build(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 10, 60) + "," +
                         newobj_json("c", "lprobe c", 10, 110) + "," + newobj_json("d", "lprobe d", 200, 10),
                     line_json("a", 0, "b", 0) + "," + line_json("b", 0, "c", 0));
    }
    // Puts the view into the controller's field directly, with no window involved. The fixture
    // remembers one view and frees it in TearDown, so a test should attach only one.
    t_fakeview *attachview(t_jpatcher *p) {
        fakeview_class();
        view = static_cast<t_fakeview *>(object_new(gensym("nobox"), gensym("cliptest_view")));
        ctl(p)->view = &view->ob;
        return view;
    }
    static t_jpatchercontroller *ctl(t_jpatcher *p) { return reinterpret_cast<t_jpatchercontroller *>(p->controller); }
    static t_object *controller(t_jpatcher *p) { return p->controller; }
    static t_jbox *box(t_jpatcher *p, const char *id) { return rux::jpatcher_boxwithid(p, gensym(id)); }
    // The name goes in twice: first to find the method, then as its leading argument, followed by
    // the count and the atoms. The atoms live only as long as the call.
    static long call(t_jpatcher *p, const char *message, std::vector<t_atom> av = {}) {
        return reinterpret_cast<intptr_t>(
            object_method(p->controller, gensym(message), gensym(message), static_cast<long>(av.size()), av.data()));
    }
    static long boxes(t_jpatcher *p) { return linklist_getsize(p->boxes); }
    // A patcher may have no list of cords at all, which counts as none.
    static long cords(t_jpatcher *p) { return p->lines ? linklist_getsize(p->lines) : 0; }
    // The boxes that are not among the given ids, with their positions, in list order.
    static std::vector<t_jbox *> others(t_jpatcher *p, std::vector<std::string> ids) {
        std::vector<t_jbox *> out;
        for (t_jbox *b : rux::jpatcher_items<t_jbox>(p->boxes))
            if (std::find(ids.begin(), ids.end(), b->id->name) == ids.end()) out.push_back(b);
        return out;
    }
    // Tells boxes apart by the tag of their probe, which a copy shares with its original, unlike
    // the id. The first match in list order wins, and null means none.
    static t_jbox *withtext(const std::vector<t_jbox *> &list, const char *tag) {
        for (t_jbox *b : list) {
            auto *probe = reinterpret_cast<ruxtest::t_lprobe *>(b->object);
            if (probe && probe->tag == gensym(tag)) return b;
        }
        return nullptr;
    }
    static std::vector<t_atom> ids(std::vector<const char *> names) {
        std::vector<t_atom> av;
        for (const char *n : names) av.push_back(ruxtest::S(n));
        return av;
    }
    std::string held() {
        std::string t;
        board.getText(&t);
        return t;
    }

    plat::MemoryClipboard board;
    plat::ClipboardBackend *saved = nullptr;
    t_fakeview *view = nullptr;
};

TEST_F(ControllerClipboard, CopyTakesTheBoxesAndTheCordsAmongThem) {
    t_jpatcher *p = four();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(call(p, "copy", ids({"a", "b"})), 0);
    const std::string text = held();
    EXPECT_NE(text.find("\"boxes\""), std::string::npos);
    t_dictionary *d = ruxtest::parse_dictionary(text);
    ASSERT_NE(d, nullptr);
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("boxes"), &n, &av), RUX_ERR_NONE);
    // Only the counts are looked at, and that before the dictionary is freed.
    EXPECT_EQ(n, 2);
    ASSERT_EQ(dictionary_getatoms(d, gensym("lines"), &n, &av), RUX_ERR_NONE);
    EXPECT_EQ(n, 1) << "a -> b only: b -> c leaves the selection";
    object_free(d);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(p->controller, gensym("canundo"))), 0) << "no transaction";
    // Nothing to copy leaves the clipboard alone.
    const long sets = board.setCount();
    EXPECT_EQ(call(p, "copy", ids({"nothere"})), -1);
    EXPECT_EQ(board.setCount(), sets);
}

TEST_F(ControllerClipboard, ThreePastesStepFifteenEach) {
    t_jpatcher *p = four();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(call(p, "copy", ids({"a", "b"})), 0);
    for (int i = 1; i <= 3; ++i) {
        // Taken anew in each round, so the earlier copies count as old and only the two boxes of
        // this paste are left over.
        const std::vector<t_jbox *> before = others(p, {});
        ASSERT_EQ(jpatchercontroller_paste(controller(p)), 0);
        std::vector<t_jbox *> made;
        for (t_jbox *b : others(p, {})) if (std::find(before.begin(), before.end(), b) == before.end()) made.push_back(b);
        ASSERT_EQ(made.size(), 2u);
        t_jbox *a = withtext(made, "a");
        t_jbox *b = withtext(made, "b");
        ASSERT_TRUE(a && b);
        // Measured from the original each time: a lands at 25, 40 and 55, and b at 75, 90 and 105
        // down. The copies keep their distance of 50 from each other.
        EXPECT_EQ(a->patching_rect.x, 10 + 15 * i);
        EXPECT_EQ(a->patching_rect.y, 10 + 15 * i);
        EXPECT_EQ(b->patching_rect.y, 60 + 15 * i);
    }
    EXPECT_EQ(boxes(p), 4 + 6);
    // Each paste brings the one cord between a and b along, next to the two that were there.
    EXPECT_EQ(cords(p), 2 + 3);
    // The offset is set only while a paste runs; left standing, it would shift whatever is built
    // in this patcher next.
    EXPECT_EQ(p->pasteoffset.x, 0);
    // A new copy starts the steps again.
    ASSERT_EQ(call(p, "copy", ids({"d"})), 0);
    ASSERT_EQ(jpatchercontroller_paste(controller(p)), 0);
    t_jbox *d2 = withtext(others(p, {"d"}), "d");
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->patching_rect.x, 215);
}

// Whatever makes the copy (this patcher, another one, another program), the pastes after it step
// from 15, 15 again; the same text pasted again keeps stepping.
TEST_F(ControllerClipboard, EveryNewCopyStartsThePasteStepsAgain) {
    t_jpatcher *p = four();
    t_jpatcher *other = four();
    ASSERT_TRUE(p && other);
    const char *older = "#P newex 40 30 50 196617 lprobe lg1;\r";
    // Pastes and gives the x of the first new box. -1 means that box has the wrong tag and -2 that
    // no box was made, so a failure shows which of the two went wrong.
    auto paste_x = [&](const char *tag) {
        const std::vector<t_jbox *> before = others(p, {});
        EXPECT_EQ(jpatchercontroller_paste(controller(p)), 0);
        for (t_jbox *b : others(p, {}))
            if (std::find(before.begin(), before.end(), b) == before.end()) return withtext({b}, tag) ? b->patching_rect.x : -1.0;
        return -2.0;
    };
    // The steps share one patcher and run in order, each building on the state left by the one
    // before. The position is the original's plus 15 for every paste since the last copy: 55 and
    // 70 for the older text, 215 and 230 for d. The last two copies repeat contents used before
    // and must still count as new, so comparing texts is not enough.
    struct Step {
        const char *what;
        std::function<void()> copy;  // null: paste the clipboard as it is
        const char *tag;
        double x;
    } steps[] = {
        {"older text from another program", [&] { board.setText(older); }, "lg1", 40 + 15},
        {"pasted again", nullptr, "lg1", 40 + 30},
        {"a copy in another patcher", [&] { ASSERT_EQ(call(other, "copy", ids({"d"})), 0); }, "d", 200 + 15},
        {"pasted again", nullptr, "d", 200 + 30},
        {"the same boxes copied there again", [&] { ASSERT_EQ(call(other, "copy", ids({"d"})), 0); }, "d", 200 + 15},
        {"the older text again from another program", [&] { board.setText(older); }, "lg1", 40 + 15},
    };
    for (const Step &s : steps) {
        if (s.copy) s.copy();
        // The loop goes on after a mismatch, so a broken step shows beside those that still hold.
        EXPECT_EQ(paste_x(s.tag), s.x) << s.what;
    }
}

TEST_F(ControllerClipboard, PasteIntoAViewSelectsAndKeepsInSight) {
    t_jpatcher *p = build(newobj_json("far", "lprobe far", 5000, 4000) + "," + newobj_json("near", "lprobe near", 150, 100));
    ASSERT_NE(p, nullptr);
    t_fakeview *v = attachview(p);
    // The view now shows x from 100 to 500 and y from 50 to 350. That leaves "far" at 5000, 4000
    // outside and "near" at 150, 100 inside.
    v->visible = {100, 50, 400, 300};
    // The copied box is out of sight: the copy lands at the visible top-left plus the step.
    ASSERT_EQ(call(p, "copy", ids({"far"})), 0);
    ASSERT_EQ(jpatchercontroller_paste(controller(p)), 0);
    t_jbox *copy = withtext(others(p, {"far", "near"}), "far");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->patching_rect.x, 100 + 15);
    EXPECT_EQ(copy->patching_rect.y, 50 + 15);
    ASSERT_EQ(v->selected->size(), 1u);
    // The view is given boxes as plain objects, so the comparison uses the address of the box's
    // header.
    EXPECT_EQ(v->selected->front(), &copy->header);
    ASSERT_EQ(v->scrolled->size(), 1u);
    // The scroll request carries the rectangle where the copy ended up and not that of the
    // original.
    EXPECT_EQ(v->scrolled->front().x, 115);
    // A box in sight is pasted beside itself.
    ASSERT_EQ(call(p, "copy", ids({"near"})), 0);
    ASSERT_EQ(jpatchercontroller_paste(controller(p)), 0);
    t_jbox *near2 = withtext(others(p, {"near"}), "near");
    ASSERT_NE(near2, nullptr);
    // 150 + 15: the visible corner plays no part when the original can be seen.
    EXPECT_EQ(near2->patching_rect.x, 165);
    // A step that would leave the visible area starts again at 15, 15.
    ASSERT_EQ(call(p, "copy", ids({"far"})), 0);
    // Set after the copy, because a new copy would start the steps again and wipe the value out.
    // From the visible left edge, 100 + 440 is 540, beyond the right edge at 500.
    ctl(p)->pastestep = {440, 10};
    ASSERT_EQ(jpatchercontroller_paste(controller(p)), 0);
    EXPECT_EQ(ctl(p)->pastestep.x, 15);
}

TEST_F(ControllerClipboard, PasteAtAPoint) {
    t_jpatcher *p = four();
    ASSERT_NE(p, nullptr);
    attachview(p);
    ASSERT_EQ(call(p, "copy", ids({"a", "b"})), 0);
    // Starts at a value the call does not give for success, so the 0 below must have been written
    // by it.
    long out = -5;
    ASSERT_EQ(jpatchercontroller_pasteat(300, 200, controller(p), &out), 0);
    EXPECT_EQ(out, 0);
    const std::vector<t_jbox *> made = others(p, {"a", "b", "c", "d"});
    ASSERT_EQ(made.size(), 2u);
    // The point is where the top-left of the whole group goes: a lands on it and b keeps its place
    // 50 below, at 250. The usual step of 15 is not added.
    EXPECT_EQ(withtext(made, "a")->patching_rect.x, 300);
    EXPECT_EQ(withtext(made, "a")->patching_rect.y, 200);
    EXPECT_EQ(withtext(made, "b")->patching_rect.y, 250);
    // Both the mode and the offset are taken back, so that the next ordinary paste steps as usual.
    EXPECT_EQ(ctl(p)->pasteat, 0);
    EXPECT_EQ(p->pasteoffset.x, 0);
}

TEST_F(ControllerClipboard, UndoOfAPasteRemovesExactlyWhatWasPasted) {
    t_jpatcher *p = four();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(call(p, "copy", ids({"a", "b", "c"})), 0);
    ASSERT_EQ(jpatchercontroller_paste(controller(p)), 0);
    ASSERT_EQ(boxes(p), 7);
    // The two cords that were there and copies of both, since all three linked boxes were taken.
    ASSERT_EQ(cords(p), 4);
    ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(p->controller, gensym("undo"))), 0);
    EXPECT_EQ(boxes(p), 4);
    EXPECT_EQ(cords(p), 2);
    // The originals are looked up by id, because a count of 4 would also fit if undo had taken the
    // wrong boxes.
    for (const char *id : {"a", "b", "c", "d"}) EXPECT_NE(box(p, id), nullptr) << id;
    // Redo has to bring the cords back along with the boxes, and not the boxes alone.
    ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(p->controller, gensym("redo"))), 0);
    EXPECT_EQ(boxes(p), 7);
    EXPECT_EQ(cords(p), 4);
}

TEST_F(ControllerClipboard, CutCopiesThenRemovesAsOneEdit) {
    t_jpatcher *p = four();
    ASSERT_NE(p, nullptr);
    // The atoms live in a temporary vector, which lasts until the end of the whole expression and
    // so covers the call.
    ASSERT_EQ(jpatchercontroller_cut(controller(p), gensym("cut"), 2, ids({"b", "c"}).data()), 0);
    EXPECT_EQ(boxes(p), 2);
    // Both cords end at b, so removing it leaves none, though a stays.
    EXPECT_EQ(cords(p), 0);
    EXPECT_NE(held().find("\"boxes\""), std::string::npos);
    // A single undo brings back boxes and cords, which shows that the removal was one transaction.
    ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(p->controller, gensym("undo"))), 0);
    EXPECT_EQ(boxes(p), 4);
    EXPECT_EQ(cords(p), 2);
    // Undo gives back the boxes but leaves the clipboard as it was, so the cut boxes can still be
    // pasted: 4 + 2.
    ASSERT_EQ(jpatchercontroller_paste(controller(p)), 0);
    EXPECT_EQ(boxes(p), 6);
}

TEST_F(ControllerClipboard, DuplicateLeavesTheClipboardAlone) {
    t_jpatcher *p = four();
    ASSERT_NE(p, nullptr);
    // Text that no copy would produce, so a duplicate that went by way of the clipboard would be
    // noticed.
    board.setText("keep me");
    attachview(p);
    ASSERT_EQ(call(p, "duplicate", ids({"a", "b"})), 0);
    EXPECT_EQ(held(), "keep me");
    const std::vector<t_jbox *> made = others(p, {"a", "b", "c", "d"});
    ASSERT_EQ(made.size(), 2u);
    // The same step of 15 as a first paste, with the view attached and the originals in sight.
    EXPECT_EQ(withtext(made, "a")->patching_rect.x, 25);
    EXPECT_EQ(withtext(made, "a")->patching_rect.y, 25);
    EXPECT_EQ(cords(p), 3);
    EXPECT_EQ(view->selected->size(), 2u);
    // In paste-at mode the caller's offset places the copies.
    ctl(p)->pasteat = 1;
    p->pasteoffset = {100, 0};
    ASSERT_EQ(call(p, "duplicate", ids({"d"})), 0);
    EXPECT_EQ(withtext(others(p, {"d"}), "d")->patching_rect.x, 300);
    // Unlike pasteat, which ends its own mode, duplicate leaves the mode to the caller who set it,
    // so the test has to clear it.
    EXPECT_EQ(ctl(p)->pasteat, 1);
    ctl(p)->pasteat = 0;
}

TEST_F(ControllerClipboard, CompressedCopyPastesAlike) {
    t_jpatcher *p = four();
    ASSERT_NE(p, nullptr);
    // The last argument asks for compression. The block must stand at the very start, with no text
    // in front.
    ASSERT_EQ(jpatchercontroller_copy(controller(p), 2, ids({"a", "b"}).data(), 1), 0);
    EXPECT_EQ(held().rfind("----------begin_rux5_patcher----------", 0), 0u);
    ASSERT_EQ(jpatchercontroller_paste(controller(p)), 0);
    EXPECT_EQ(boxes(p), 6);
    // The cord between a and b comes through the compressed form as well: 2 + 1.
    EXPECT_EQ(cords(p), 3);
}

TEST_F(ControllerClipboard, OlderTextPastesIntoThePatcher) {
    t_jpatcher *p = four();
    ASSERT_NE(p, nullptr);
    // First bare lines with a cord, then a whole patcher with its header. Both go into the same
    // patcher, one after the other.
    for (const char *text : {"#P newex 40 30 50 196617 lprobe lg1;\r#P newex 40 90 50 196617 lprobe lg2;\r#P connect 0 0 1 0;\r",
                             "rux v2;\r#N vpatcher 10 10 300 300;\r#P newex 40 30 50 196617 lprobe lg3;\r#P pop;\r"}) {
        board.setText(text);
        const long before = boxes(p);
        ASSERT_EQ(jpatchercontroller_paste(controller(p)), 0) << text;
        EXPECT_GT(boxes(p), before) << text;
    }
    t_jbox *lg1 = withtext(others(p, {}), "lg1");
    ASSERT_NE(lg1, nullptr);
    // The older text's own position plus the first step, just as for JSON.
    EXPECT_EQ(lg1->patching_rect.x, 40 + 15);
    EXPECT_NE(withtext(others(p, {}), "lg3"), nullptr) << "a whole patcher's boxes come into this one";
    // The two there before and the one from the bare lines; the whole patcher brought none.
    EXPECT_EQ(cords(p), 3);
    // One undo for each text: every paste was a step of its own.
    ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(p->controller, gensym("undo"))), 0);
    ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(p->controller, gensym("undo"))), 0);
    EXPECT_EQ(boxes(p), 4);
    EXPECT_EQ(cords(p), 2);
}

// The older text writes a subpatcher before its box ("#N vpatcher" ... "#P pop", then "#P newobj
// ... p NAME"): pasted, as lines or inside a whole patcher, the box holds those contents, and an
// undo takes box and subpatcher away again.
TEST_F(ControllerClipboard, AnOlderSubpatcherPastesWithItsContents) {
    t_jpatcher *p = four();
    ASSERT_NE(p, nullptr);
    // The contents, an inlet and a probe joined by a cord, are closed by the pop. Only then comes
    // the box that takes them, so the paste has to keep the finished subpatcher until that line.
    const std::string sub = "#N vpatcher 10 10 300 300;\r#P inlet 20 20 15;\r#P newex 40 30 50 196617 lprobe inside;\r"
                            "#P connect 1 0 0 0;\r#P pop;\r#P newobj 40 30 50 196617 p lgsub;\r";
    for (const std::string &text : {sub, "rux v2;\r#N vpatcher 10 10 300 300;\r" + sub + "#P pop;\r"}) {
        SCOPED_TRACE(text);
        board.setText(text);
        const long patchers = rux::jpatcher_count();
        ASSERT_EQ(jpatchercontroller_paste(controller(p)), 0);
        // Only the box itself arrives here; the inlet and the probe must not spill into the outer
        // patcher.
        ASSERT_EQ(boxes(p), 5);
        t_jbox *b = others(p, {"a", "b", "c", "d"}).front();
        EXPECT_FALSE(b->bogus);
        ASSERT_TRUE(b->object && ispatcher(b->object));
        auto *inner = reinterpret_cast<t_jpatcher *>(b->object);
        ASSERT_EQ(boxes(inner), 2);
        EXPECT_NE(withtext(others(inner, {}), "inside"), nullptr);
        EXPECT_EQ(cords(inner), 1);
        EXPECT_EQ(rux::jbox_inletcount(b), 1) << "its inlet box is the box's inlet";
        // One more and no other: in the second text the patcher written round the lines must not
        // be left over beside the subpatcher.
        EXPECT_EQ(rux::jpatcher_count(), patchers + 1);
        ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(p->controller, gensym("undo"))), 0);
        EXPECT_EQ(boxes(p), 4);
        // The undo has to free the subpatcher and not only take its box off the list. It also
        // gives the second text the same start as the first.
        EXPECT_EQ(rux::jpatcher_count(), patchers);
    }
}

// A whole patcher of the older text ends with "#P pop", which closes the construction of the
// patcher it is pasted into and so puts that patcher in the loadbang queue. Pasted twice, the
// patcher must not be linked to itself there: every later walk of the queue (a patcher freed
// while the queue holds one) would go round for ever.
TEST_F(ControllerClipboard, AWholeOlderPatcherPastedTwiceWaitsForItsLoadbangOnce) {
    t_jpatcher *p = four();
    ASSERT_NE(p, nullptr);
    board.setText("rux v2;\r#N vpatcher 10 10 300 300;\r#P newex 40 30 50 196617 lprobe lg3;\r#P pop;\r");
    ASSERT_EQ(jpatchercontroller_paste(controller(p)), 0);
    ASSERT_EQ(jpatchercontroller_paste(controller(p)), 0);
    std::vector<t_object *> seen;
    bool loops = false;
    // Follows the links from the patcher until they end or come back to an object seen before. The
    // loop flag ends the walk, so the test itself cannot hang on the fault it looks for.
    for (t_object *o = &p->ob; o && !loops;) {
        loops = std::find(seen.begin(), seen.end(), o) != seen.end();
        seen.push_back(o);
        t_object *next = nullptr;
        object_method(o, gensym("getnextloadbang"), &next);
        o = next;
    }
    if (loops) rux::loadbang_clearqueue();  // so that the patchers can still be freed
    EXPECT_FALSE(loops) << "the patcher is linked to itself in the loadbang queue";
    // Text whose patcher is never finished frees that patcher again: its removal walks the queue.
    board.setText("#P pop;\r#N vpatcher 10 10 300 300;\r");
    jpatchercontroller_paste(controller(p));
    // Two pastes and the unfinished text all touched the queue, and the patcher still has one
    // place in it.
    EXPECT_EQ(rux::loadbang_queuesize(), 1) << "the patcher, once";
}

TEST_F(ControllerClipboard, NothingToPasteMakesNoUndoStep) {
    t_jpatcher *p = four();
    ASSERT_NE(p, nullptr);
    // Neither text holds boxes. The second is JSON, so being readable as a dictionary must not be
    // enough to open a transaction.
    for (const char *text : {"plain words", "{\"attributes\": {}}"}) {
        board.setText(text);
        // The answer is left unchecked: what matters is that no boxes and no undo step come of it.
        jpatchercontroller_paste(controller(p));
        EXPECT_EQ(boxes(p), 4) << text;
        EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(p->controller, gensym("canundo"))), 0) << text;
    }
}

TEST_F(ControllerClipboard, PasteReplaceTakesTheClipboardsBox) {
    t_jpatcher *p = four();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(call(p, "copy", ids({"d"})), 0);
    ASSERT_EQ(call(p, "pastereplace", ids({"b"})), 0);
    // One out, one in. The tags below show that b is the box that went and that a second d, with
    // another id, took its place.
    EXPECT_EQ(boxes(p), 4);
    EXPECT_EQ(withtext(others(p, {}), "b"), nullptr);
    EXPECT_NE(withtext(others(p, {"d"}), "d"), nullptr);
}

TEST_F(ControllerClipboard, PasteFileAtAPointInTheCallersTransaction) {
    t_jpatcher *p = four();
    ASSERT_NE(p, nullptr);
    attachview(p);
    namespace fs = std::filesystem;
    // A name of its own for each run, so that tests running side by side do not meet in the
    // temporary directory.
    const fs::path dir = fs::temp_directory_path() / ruxtest::unique_name("cliptest_files");
    fs::create_directories(dir);
    {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before anything reads it.
        std::ofstream(dir / "two.ruxpat") << ruxtest::patcher_json(
            newobj_json("x", "lprobe fx", 0, 0) + "," + newobj_json("y", "lprobe fy", 0, 40), line_json("x", 0, "y", 0));
        std::ofstream(dir / "old.txt") << "rux v2;\r#N vpatcher 10 10 300 300;\r#P newex 7 9 50 196617 lprobe fz;\r#P pop;\r";
    }
    // The caller opens the transaction, and the pastes inside must join it instead of opening
    // their own. That is what makes several files one undo step.
    object_method(p->controller, gensym("begintransaction"), "files");
    EXPECT_EQ(jpatchercontroller_pastefileat(controller(p), gensym((dir / "two.ruxpat").c_str()), 300, 200), 0);
    EXPECT_EQ(jpatchercontroller_pastefileat(controller(p), gensym((dir / "old.txt").c_str()), 50, 400), 0);
    // A missing file fails on its own: the transaction stays open and the boxes pasted before it
    // remain.
    EXPECT_EQ(jpatchercontroller_pastefileat(controller(p), gensym((dir / "missing.ruxpat").c_str()), 0, 0), -1);
    object_method(p->controller, gensym("endtransaction"));
    // The four boxes, two from the JSON file and one from the older text.
    EXPECT_EQ(boxes(p), 7);
    t_jbox *fx = withtext(others(p, {}), "fx");
    t_jbox *fz = withtext(others(p, {}), "fz");
    ASSERT_TRUE(fx && fz);
    EXPECT_EQ(fx->patching_rect.x, 300);
    EXPECT_EQ(fx->patching_rect.y, 200);
    // The box stands at 7, 9 in its file and lands exactly on the point, so its own position is
    // taken out first.
    EXPECT_EQ(fz->patching_rect.x, 50);
    EXPECT_EQ(fz->patching_rect.y, 400);
    EXPECT_EQ(cords(p), 3);
    EXPECT_EQ(ctl(p)->pasteat, 0);
    // The caller's name and not one given by a paste, which confirms that no inner transaction was
    // recorded on top.
    EXPECT_STREQ(static_cast<const char *>(object_method(p->controller, gensym("topundoname"))), "files");
    ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(p->controller, gensym("undo"))), 0);
    EXPECT_EQ(boxes(p), 4);
    fs::remove_all(dir);
}

TEST_F(ControllerClipboard, OneNewTextBoxOpensForTyping) {
    t_jpatcher *p = four();
    ASSERT_NE(p, nullptr);
    t_fakeview *v = attachview(p);
    auto entry = [](const char *id, double x) { return ruxtest::parse_dictionary(newobj_json(id, "lprobe n", x, 200)); };
    // A request for one time: it is used up by the next new boxes, as the check for 0 below shows,
    // and has to be set again for the second round.
    ctl(p)->editnewbox = 1;
    t_dictionary *one = entry("n1", 10);
    // The first atom holds the placement flags and each atom after it the dictionary of one box.
    ASSERT_EQ(call(p, "newobjects", {ruxtest::L(0x10), obj(one)}), 0);
    ASSERT_EQ(v->edited->size(), 1u);
    EXPECT_EQ(v->edited->front(), &box(p, "n1")->header);
    EXPECT_TRUE(v->selected->empty()) << "a box being typed into is not selected";
    EXPECT_EQ(ctl(p)->editnewbox, 0);
    ctl(p)->editnewbox = 1;
    t_dictionary *two[2] = {entry("n2", 100), entry("n3", 200)};
    ASSERT_EQ(call(p, "newobjects", {ruxtest::L(0x10), obj(two[0]), obj(two[1])}), 0);
    // Still the one from before: with two boxes made at once none is opened for typing, and both
    // are selected instead.
    EXPECT_EQ(v->edited->size(), 1u);
    EXPECT_EQ(v->selected->size(), 2u);
    // The dictionaries stay the caller's after the call and are freed only now.
    for (t_dictionary *d : {one, two[0], two[1]}) object_free(d);
}

TEST_F(ControllerClipboard, AvoidingOverlapMovesRightOrGivesUp) {
    struct Case {
        const char *what;
        int rowboxes;  // boxes 100 wide from x = 0 at y = 100
        double x;      // where the new box is put
        double expected;
    };
    // Two boxes reach from 0 to 200, so a new one put at 50 moves right to 203, 3 beyond the row's
    // edge. Six boxes reach to 600; there the search gives up and the new box stays at 50,
    // overlapping.
    const std::vector<Case> cases = {
        {"free place", 2, 300, 300},
        {"onto a short row", 2, 50, 203},
        {"onto a row 600 wide", 6, 50, 50},
    };
    for (const Case &c : cases) {
        std::string row;
        for (int i = 0; i < c.rowboxes; ++i)
        {
            std::string entry = newobj_json("r" + std::to_string(i), "lprobe r", i * 100.0, 100);
            // The helper writes boxes 60 wide. Replacing the seven characters of its size makes
            // them 100 wide, so with a spacing of 100 the row has no gaps a new box could slip
            // into.
            entry.replace(entry.find(",60,20]"), 7, ",100,20]");
            row += (i ? "," : "") + entry;
        }
        t_jpatcher *p = build(row);
        ASSERT_NE(p, nullptr) << c.what;
        t_dictionary *d = ruxtest::parse_dictionary(newobj_json("new", "lprobe new", c.x, 100));
        // The flag differs from the one used for typing above; without it the new boxes there stay
        // where they were put.
        ASSERT_EQ(call(p, "newobjects", {ruxtest::L(0x20), obj(d)}), 0) << c.what;
        object_free(d);
        EXPECT_EQ(box(p, "new")->patching_rect.x, c.expected) << c.what;
    }
}

}  // namespace

namespace {

// The object of a subpatcher box: its patcher takes the file, the one around it does not.
TEST_F(ControllerClipboard, PasteFileIntoEverySubpatcherOfAnObject) {
    // The subpatcher has a box with id "x" already, and so has the file pasted below, so the
    // newcomer must be given another id.
    const std::string inner = "{\"boxes\":[" + newobj_json("x", "lprobe x") + "]}";
    t_jpatcher *p = build(newobj_json("a", "lprobe a") + ",{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"s\","
                          "\"text\":\"p s\",\"patching_rect\":[100,10,60,20],\"patcher\":" + inner + "}}");
    ASSERT_NE(p, nullptr);
    auto *sub = reinterpret_cast<t_jpatcher *>(box(p, "s")->object);
    ASSERT_NE(sub, nullptr);
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / (ruxtest::unique_name("cliptest_into") + ".ruxpat");
    std::ofstream(file) << ruxtest::patcher_json(newobj_json("x", "lprobe ix", 30, 40) + "," + newobj_json("y", "lprobe iy", 30, 90));
    // No controller is passed, so the target has to be found from the object alone.
    EXPECT_EQ(jpatchercontroller_pastefileintoobject(nullptr, box(p, "s")->object, gensym(file.c_str())), 0);
    // The box that was there and two from the file, while the outer patcher keeps its two.
    EXPECT_EQ(boxes(sub), 3);
    EXPECT_EQ(boxes(p), 2);
    t_jbox *ix = withtext(others(sub, {"x"}), "ix");
    ASSERT_NE(ix, nullptr);
    // The position written in the file, without the step of 15 that an ordinary paste adds.
    EXPECT_EQ(ix->patching_rect.x, 30);
    EXPECT_EQ(jpatchercontroller_pastefileintoobject(nullptr, box(p, "s")->object, gensym("/no/such/file.ruxpat")), -1);
    fs::remove(file);
}

}  // namespace
