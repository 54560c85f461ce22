// The selections of a patcher canvas: refusal, the lock and presentation rules, resize handles,
// the selection as atoms, what the view's clients hear, and the tinge that points boxes out.
#include "canvas_test_util.h"

#include <algorithm>
#include <set>

#include "common/toolkit_environment.h"
#include "patcher/patcher_test_util.h"
#include "rux_notify.h"
#include "rux_sysmem.h"
#include "rux_jbox.h"
#include "patcher/document/jpatcher_boxlist.h"
#include "view/canvas/painting/canvas_overlays.h"
#include "view/canvas/patcherview/patcherview.h"

namespace {

using canvastest::CanvasFixture;
using canvastest::StandInBoxView;

using Selection = CanvasFixture;

// The resize handles the editing layer shows for a box view: handle index to active.
std::map<int, bool> handles_of(PatcherComponent *canvas, SelectableComponent *v) {
    // Walks the direct children of the editing layer and keeps the handles whose box view is v, so
    // other components on that layer and the handles of other boxes are passed over. An empty map
    // therefore means that v has no handles, while a handle that is shown but switched off appears
    // with the value false.
    std::map<int, bool> out;
    juce::Component *layer = canvas->getLayer(kLayerEditing);
    for (int i = 0; i < layer->getNumChildComponents(); ++i)
        if (auto *h = dynamic_cast<BoxSizingComponent *>(layer->getChildComponent(i)))
            if (h->getBoxView() == v) out[h->getHandle()] = h->isActive();
    return out;
}

// The same view is offered twice, with just its selectable flag changed in between. The second
// offer succeeds, which shows that the flag is read at each call and that an earlier refusal
// leaves nothing behind.
TEST_F(Selection, AViewThatIsNotSelectableIsRefused) {
    three();
    auto *a = static_cast<StandInBoxView *>(viewOf("a"));
    a->selectable = false;
    canvas->getSelectedBoxes().addToSelection(a);
    EXPECT_EQ(canvas->getSelectedBoxes().getNumSelected(), 0);
    EXPECT_FALSE(a->isSelected());
    a->selectable = true;
    canvas->getSelectedBoxes().addToSelection(a);
    EXPECT_EQ(canvas->getSelectedBoxes().getNumSelected(), 1);
    // The selected state is also written into the component's property set, where code that holds
    // a plain juce::Component can read it.
    EXPECT_TRUE(static_cast<bool>(a->getProperties()["selected"]));
}

// Of the three selected boxes a alone has its presentation flag set, so entering the presentation
// drops b and c and leaves one. Locking goes further and empties both the boxes and the cords.
TEST_F(Selection, LockingEmptiesThePresentationDropsBoxesOutsideIt) {
    three();
    box("a")->presentation = 1;
    box("a")->presentation_rect = t_rect{5, 5, 60, 20};
    auto &set = canvas->getSelectedBoxes();
    for (const char *id : {"a", "b", "c"}) set.addToSelection(viewOf(id));
    canvas->getSelectedCords().addToSelection(canvas->findCordView(cord(0)));
    setView("presentation", 1);
    ASSERT_EQ(set.getNumSelected(), 1);
    EXPECT_EQ(set.getSelectedItem(0), viewOf("a"));
    EXPECT_FALSE(viewOf("b")->isSelected());
    setView("presentation", 0);
    // b may join again once the view is back in the patching layout, which gives the lock below a
    // box to clear.
    set.addToSelection(viewOf("b"));
    // The patcher writes its lock into its views.
    object_attr_setlong(patcher, gensym("locked"), 1);
    EXPECT_EQ(object_attr_getlong(view, gensym("locked")), 1);
    EXPECT_EQ(set.getNumSelected(), 0);
    EXPECT_EQ(canvas->getSelectedCords().getNumSelected(), 0);
    EXPECT_FALSE(viewOf("a")->isSelected());
}

// Handles need two things at once: a view in presentation and a selected box. The box is selected
// here once, before the loop, and stays selected through the rounds, so the handles come and go
// with the mode alone.
TEST_F(Selection, HandlesOnlyInAPresentationViewActiveByTheGrowFlags) {
    three();
    t_jbox *a = box("a");
    a->presentation = 1;
    a->presentation_rect = t_rect{20, 20, 60, 20};
    canvas->getSelectedBoxes().addToSelection(viewOf("a"));
    EXPECT_TRUE(handles_of(canvas, viewOf("a")).empty()) << "a selected box in the patching layout has no handles";
    // Handles are numbered clockwise from the top-left corner: even numbers are corners, 3 is the
    // right side and 7 the left. With no flag set the two sides are active, nogrow switches every
    // handle off, growy activates the four corners and growboth all eight.
    const struct {
        char nogrow, growy, growboth;
        std::set<int> active;
    } cases[] = {
        {0, 0, 0, {3, 7}},
        {1, 0, 0, {}},
        {0, 1, 0, {0, 2, 4, 6}},
        {0, 0, 1, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto &k : cases) {
        // The flags are written straight into the box while the view is out of presentation, when
        // the box has no handles. Switching presentation on then gives handles that match this
        // round's flags and not those of the round before.
        a->nogrow = k.nogrow;
        a->growy = k.growy;
        a->growboth = k.growboth;
        setView("presentation", 1);
        const auto h = handles_of(canvas, viewOf("a"));
        // All eight handles are there whatever the flags say; the flags decide which are active.
        // Under nogrow the map still has 8 entries, each of them false.
        ASSERT_EQ(h.size(), 8u) << int(k.nogrow) << int(k.growy) << int(k.growboth);
        for (const auto &[index, active] : h)
            EXPECT_EQ(active, k.active.count(index) == 1) << "handle " << index << " flags " << int(k.nogrow)
                                                          << int(k.growy) << int(k.growboth);
        setView("presentation", 0);
        EXPECT_TRUE(handles_of(canvas, viewOf("a")).empty());
    }
    // Deselecting takes the handles away.
    setView("presentation", 1);
    // The view stays in presentation here, so the missing handles can come from the deselection
    // alone.
    canvas->getSelectedBoxes().deselectAll();
    EXPECT_TRUE(handles_of(canvas, viewOf("a")).empty());
}

// The mode is switched on before the box is selected, the reverse of the order in the test above,
// so this also covers handles made for a box that is selected during a presentation.
TEST_F(Selection, HandlesSitOnTheBoxCornersAndSides) {
    three();
    t_jbox *a = box("a");
    a->presentation = 1;
    a->presentation_rect = t_rect{20, 20, 60, 20};
    a->growboth = 1;
    setView("presentation", 1);
    canvas->getSelectedBoxes().addToSelection(viewOf("a"));
    // The expected positions are measured on the box body, taken as the view's bounds less a
    // border of 3 pixels on each side; bounds 66 wide would leave a body 60 wide.
    const juce::Rectangle<int> body = viewOf("a")->getBounds().reduced(3);
    juce::Component *layer = canvas->getLayer(kLayerEditing);
    for (int i = 0; i < layer->getNumChildComponents(); ++i) {
        auto *h = dynamic_cast<BoxSizingComponent *>(layer->getChildComponent(i));
        // The editing layer may hold other kinds of components, for which the cast gives null.
        if (!h) continue;
        const juce::Point<int> c = layer->getLocalArea(h->getParentComponent(), h->getBounds()).getCentre();
        const int hx = h->getHandle();
        // These two lines turn a handle number into its place on the body. Handle 5 gets the
        // middle in x and the bottom in y, handle 7 the left edge and the middle height, handle 4
        // the right edge and the bottom.
        const int wantX = (hx == 0 || hx == 6 || hx == 7) ? body.getX() : (hx == 1 || hx == 5) ? body.getCentreX() : body.getRight();
        const int wantY = (hx <= 2) ? body.getY() : (hx == 3 || hx == 7) ? body.getCentreY() : body.getBottom();
        // A handle 8 pixels wide has no middle pixel and the centre of the body is rounded to
        // whole pixels, so the comparison allows 2 pixels.
        EXPECT_NEAR(c.x, wantX, 2) << hx;
        EXPECT_NEAR(c.y, wantY, 2) << hx;
        EXPECT_EQ(h->getWidth(), 8) << hx;
    }
}

// The boxes are selected as c, then a, so an answer sorted by name or by place in the patcher
// would fail. The calls below cover an array made by the set, arrays supplied by the caller and an
// empty selection.
TEST_F(Selection, AsAtomsInSelectionOrder) {
    three();
    auto &set = canvas->getSelectedBoxes();
    set.addToSelection(viewOf("c"));
    set.addToSelection(viewOf("a"));
    // A count of 0 with a null pointer asks the set to allocate the array itself. The caller then
    // owns it and releases it with sysmem_freeptr.
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(set.toAtoms(&n, &av), 0);
    ASSERT_EQ(n, 2);
    // The atoms hold the box objects, by the address of their header, and not the views that are
    // selected on the canvas.
    EXPECT_EQ(atom_getobj(av), &box("c")->header);
    EXPECT_EQ(atom_getobj(av + 1), &box("a")->header);
    sysmem_freeptr(av);
    t_atom small[1];
    t_atom *sp = small;
    // On entry the count states the room in the caller's array. Room for 1 is too little for the
    // two selected boxes, so the call answers -1.
    n = 1;
    EXPECT_EQ(set.toAtoms(&n, &sp), -1) << "a caller array smaller than the selection";
    // Without a count the set can neither learn the room nor report how many atoms it wrote, so a
    // null count is refused too.
    EXPECT_EQ(set.toAtoms(nullptr, &sp), -1);
    t_atom room[4];
    t_atom *rp = room;
    // The count goes in as the room, 4, and comes back as the number of atoms written, 2.
    n = 4;
    EXPECT_EQ(set.toAtoms(&n, &rp), 0);
    EXPECT_EQ(n, 2);
    set.deselectAll();
    n = 0;
    // The pointer starts at a value that is not null and is not followed by the test. It shows
    // that an empty selection writes null into it and does not leave the caller's old value
    // standing.
    av = reinterpret_cast<t_atom *>(1);
    EXPECT_EQ(set.toAtoms(&n, &av), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(av, nullptr);
}

// Of the four atoms the first names b by its varname and the second is the object c. The unknown
// symbol and the number 7 select nothing, yet the call still answers 0. The earlier selection of a
// is replaced and not added to.
TEST_F(Selection, FromAtomsByNameObjectAndCordSkippingWhatNamesNothing) {
    three();
    // The varname differs from the id "b", so the symbol atom can find the box by its varname
    // alone.
    object_attr_setsym(box("b"), gensym("varname"), gensym("bee"));
    t_atom av[4];
    atom_setsym(av, gensym("bee"));
    atom_setobj(av + 1, box("c"));
    atom_setsym(av + 2, gensym("nobody"));
    atom_setlong(av + 3, 7);
    auto &set = canvas->getSelectedBoxes();
    set.addToSelection(viewOf("a"));
    EXPECT_EQ(set.fromAtoms(4, av), 0);
    ASSERT_EQ(set.getNumSelected(), 2);
    EXPECT_EQ(set.getSelectedItem(0), viewOf("b"));
    EXPECT_EQ(set.getSelectedItem(1), viewOf("c"));
    // Through the view's attributes.
    t_atom c;
    atom_setobj(&c, cord(0));
    // Setting the cords through the view leaves the box selection as it was: the two boxes chosen
    // above are still read back at the end.
    object_attr_setvalueof(view, gensym("selectedlines"), 1, &c);
    long n = 0;
    t_atom *got = nullptr;
    ASSERT_EQ(object_attr_getvalueof(view, gensym("selectedlines"), &n, &got), RUX_ERR_NONE);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getobj(got), cord(0));
    sysmem_freeptr(got);
    // Both are reset before the next call. got still holds the address just freed and n the last
    // count, which together could be taken for an array supplied by the caller.
    got = nullptr;
    n = 0;
    ASSERT_EQ(object_attr_getvalueof(view, gensym("selectedboxes"), &n, &got), RUX_ERR_NONE);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getobj(got + 1), &box("c")->header);
    sysmem_freeptr(got);
}

// Both atoms name existing boxes, so b is not skipped for want of a match. It is skipped because
// its presentation flag is not set while the view shows the presentation.
TEST_F(Selection, FromAtomsSkipsBoxesOutsideAPresentation) {
    three();
    box("a")->presentation = 1;
    setView("presentation", 1);
    t_atom av[2];
    atom_setobj(av, box("a"));
    atom_setobj(av + 1, box("b"));
    object_attr_setvalueof(view, gensym("selectedboxes"), 2, av);
    ASSERT_EQ(canvas->getSelectedBoxes().getNumSelected(), 1);
    EXPECT_EQ(canvas->getSelectedBoxes().getSelectedItem(0), viewOf("a"));
}

// The recorder is attached to the view as a client and writes what it hears into a log shared by
// the tests. The log is cleared before each step, so every check sees the notices of one change
// alone.
TEST_F(Selection, ChangesAreAnnouncedToTheViewsClients) {
    three();
    t_object *client = patchertest::new_recorder();
    object_attach_byptr(client, view);
    patchertest::heard().clear();
    canvas->getSelectedBoxes().addToSelection(viewOf("a"));
    EXPECT_TRUE(patchertest::heard_line("notify attr_modified selectedboxes"));
    // Boxes and cords are announced under separate attribute names, so a change to one set must
    // not report the other.
    EXPECT_FALSE(patchertest::heard_line("notify attr_modified selectedlines"));
    patchertest::heard().clear();
    canvas->getSelectedCords().addToSelection(canvas->findCordView(cord(0)));
    EXPECT_TRUE(patchertest::heard_line("notify attr_modified selectedlines"));
    patchertest::heard().clear();
    canvas->getSelectedBoxes().deselect(viewOf("a"));
    EXPECT_TRUE(patchertest::heard_line("notify attr_modified selectedboxes"));
    // A refused view changes nothing, so nothing is announced.
    patchertest::heard().clear();
    // The flag is switched off on b, which is not selected at this point, so there is no existing
    // selection that could change and be announced.
    static_cast<StandInBoxView *>(viewOf("b"))->selectable = false;
    canvas->getSelectedBoxes().addToSelection(viewOf("b"));
    EXPECT_TRUE(patchertest::heard().empty());
    // A selection replaced through the attribute is announced once.
    patchertest::heard().clear();
    t_atom two[2];
    atom_setobj(two, box("a"));
    atom_setobj(two + 1, box("c"));
    object_attr_setvalueof(view, gensym("selectedboxes"), 2, two);
    // The notices are counted because looking for one would not reveal a second. The set is empty
    // before this call, a being deselected and b refused, so announcing each of the two added
    // boxes would give 2.
    EXPECT_EQ(std::count(patchertest::heard().begin(), patchertest::heard().end(), "notify attr_modified selectedboxes"),
              1);
    // The client is detached before it is freed, so that the view does not go on notifying an
    // object that is gone.
    object_detach_byptr(client, view);
    freeobject(client);
}

// Each listener pushes its own number, so the vector records the order of the calls.
TEST_F(Selection, ListenersAreCalledLastToFirst) {
    three();
    std::vector<int> order;
    struct Numbered : PatcherComponentListener {
        Numbered(int n, std::vector<int> &order) : n(n), order(order) {}
        void boxMouseDown(PatcherComponent *) override { order.push_back(n); }
        int n;
        std::vector<int> &order;
    } first(1, order), second(2, order), third(3, order);
    for (auto *l : {&first, &second, &third}) canvas->addListener(l);
    // Adding a listener that is already there must have no effect. A second entry would put an
    // extra 2 into the order, and moving it to the end would give 2, 3, 1.
    canvas->addListener(&second);
    canvas->callListeners([&](PatcherComponentListener *l) { l->boxMouseDown(canvas); });
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    // The listeners are locals of this test while the canvas belongs to the fixture, so they are
    // taken out before they go out of scope.
    for (auto *l : {&first, &second, &third}) canvas->removeListener(l);
}

TEST_F(Selection, ASelectedCordComesToTheFrontOfItsLayer) {
    load(ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("b", "lprobe b", 100, 10),
         ruxtest::line_json("a", 0, "b", 0) + "," + ruxtest::line_json("a", 0, "b", 1));
    juce::Component *layer = canvas->getLayer(kLayerCords);
    ASSERT_EQ(layer->getNumChildComponents(), 2);
    // JUCE paints child 0 first, which puts it behind its siblings. Selecting that cord must move
    // it to the last index, which is 1 with two cords.
    juce::Component *bottom = layer->getChildComponent(0);
    canvas->getSelectedCords().addToSelection(dynamic_cast<SelectableComponent *>(bottom));
    EXPECT_EQ(layer->getChildComponent(1), bottom);
}

// The owner selects c and this view selects a, so the answer tells whose selection was read: c can
// come from the owner alone.
TEST_F(Selection, AViewWithAnOwnerReadsTheOwnersSelectedBoxes) {
    three();
    // The owner: any object with a "selectedboxes" attribute; here another view of the patcher.
    t_atom pa;
    atom_setobj(&pa, patcher);
    // This second view is made by hand on the same patcher and has its own canvas and selection,
    // so the test frees it at the end.
    auto *owner = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &pa));
    ASSERT_NE(owner, nullptr);
    patchercomponent_of_view(owner)->getSelectedBoxes().addToSelection(
        patchercomponent_of_view(owner)->findBoxView(&box("c")->header));
    canvas->getSelectedBoxes().addToSelection(viewOf("a"));
    object_attr_setobj(view, gensym("owner"), owner);
    long n = 0;
    t_atom *got = nullptr;
    ASSERT_EQ(object_attr_getvalueof(view, gensym("selectedboxes"), &n, &got), RUX_ERR_NONE);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getobj(got), &box("c")->header);
    sysmem_freeptr(got);
    // The owner is unset before it is freed, so that the view is not left reading its selection
    // from a freed object.
    object_attr_setobj(view, gensym("owner"), nullptr);
    freeobject(owner);
}

TEST_F(Selection, ASelectionChangeDuringAPressIsNotedAndDragOffsetsCleared) {
    three();
    // The press is faked by writing the canvas's gesture state directly. The offset 5 stands for a
    // drag that was worked out for the old selection and must go back to 0 when the selection
    // changes.
    canvas->gesture.buttonDown = 1;
    canvas->gesture.dragOffsets[2] = 5;
    canvas->getSelectedBoxes().addToSelection(viewOf("a"));
    EXPECT_EQ(canvas->gesture.selectionChangedDuringPress, 1);
    EXPECT_EQ(canvas->gesture.dragOffsets[2], 0);
}

// The box is made the selected box, the edit box and the hover target before it goes, so each of
// these references has to be dropped. One left behind would point to a deleted view.
TEST_F(Selection, ABoxLeavingTheCanvasLeavesTheSelectionAndEndsEditingFirst) {
    three();
    auto *a = static_cast<StandInBoxView *>(viewOf("a"));
    canvas->getSelectedBoxes().addToSelection(a);
    canvas->setEditBox(a);
    canvas->gesture.hoverTarget = a;
    canvas->gesture.hoverKind = kHoverBox;
    // The counters are static and carry over from earlier tests, so the checks compare with the
    // values read here and not with fixed numbers.
    const int destroyed = StandInBoxView::destroyed();
    const int left = StandInBoxView::left();
    bool editedWhenLeaving = false;
    // The view is deleted during the message below, so its leftWhileEditing field cannot be read
    // afterwards. The callback copies it into a local while the view still exists.
    a->onLeaving = [&] { editedWhenLeaving = a->leftWhileEditing; };
    juce::Component::SafePointer<SelectableComponent> watch(a);
    // This sends just the message that announces a freed box. The box itself is not freed here, so
    // it can still be looked up for the last check.
    object_method(view, gensym("boxnotify"), gensym("free"), box("a"));
    EXPECT_EQ(watch.getComponent(), nullptr);
    EXPECT_EQ(StandInBoxView::destroyed(), destroyed + 1);
    EXPECT_EQ(StandInBoxView::left(), left + 1);
    EXPECT_TRUE(editedWhenLeaving) << "the view heard it was leaving while it was still the edit box";
    EXPECT_EQ(canvas->getSelectedBoxes().getNumSelected(), 0);
    EXPECT_EQ(canvas->getEditBox(), nullptr);
    EXPECT_EQ(canvas->gesture.hoverTarget, nullptr);
    EXPECT_EQ(canvas->findBoxView(&box("a")->header), nullptr);
}

// The frame takes its boxes from the selection when it is made, so a and b are selected first.
// Clearing the selection at the end must not change the frame's count of 2.
TEST_F(Selection, TheScaleFrameSurroundsTheSelectionItWasMadeWith) {
    three();
    canvas->getSelectedBoxes().addToSelection(viewOf("a"));
    canvas->getSelectedBoxes().addToSelection(viewOf("b"));
    auto *frame = new BoxScalingComponent(canvas);
    canvas->getLayer(kLayerEditing)->addAndMakeVisible(frame);
    frame->updateSelectionBounds();
    double x = 0, y = 0, w = 0, h = 0;
    frame->getCanvasBounds(&x, &y, &w, &h);
    // The rectangle of a and b as the patcher gives it, with a margin of 6.
    t_rect sel{};
    ASSERT_EQ(rux::jpatcher_getboxesrect(view, patcher, frame->boxCount, frame->boxes, &sel), 0);
    // A margin of 6 on each side moves the origin by 6 and adds 12 to each dimension.
    EXPECT_EQ(juce::Rectangle<double>(x, y, w, h),
              juce::Rectangle<double>(sel.x - 6, sel.y - 6, sel.width + 12, sel.height + 12));
    EXPECT_EQ(frame->boxCount, 2);
    // Handles: 0 at the selection's top-left corner, 4 at its bottom-right, 8 its body; a point
    // off every handle is not the frame's.
    EXPECT_EQ(frame->handleAt(6, 6), 0);
    EXPECT_EQ(frame->handleAt(6 + 150, 6 + 20), 4);
    EXPECT_EQ(frame->handleAt(6 + 40, 6 + 10), 8);
    // The point (1, 30) is within the 162 x 32 frame but in its margin, off the corner handle at
    // (6, 26). Since hitTest answers false there, JUCE passes the mouse on to what lies beneath.
    EXPECT_EQ(frame->handleAt(1, 30), -1);
    EXPECT_FALSE(frame->hitTest(1, 30));
    // The cursor follows the handle under the mouse.
    auto at = [&](int x, int y) {
        // The frame is given as both the event's component and its originator, so the position
        // needs no conversion and is read in frame coordinates.
        const juce::Point<float> p(static_cast<float>(x), static_cast<float>(y));
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                frame, frame, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 0, false);
    };
    // The points are two opposite corners, which share one cursor, then the middle of the top side
    // at (81, 6), the middle of the right side at (156, 16) and a point in the body at (46, 16).
    const struct {
        int x, y;
        juce::MouseCursor::StandardCursorType cursor;
    } cursors[] = {{6, 6, juce::MouseCursor::TopLeftCornerResizeCursor},
                   {6 + 150, 6 + 20, juce::MouseCursor::TopLeftCornerResizeCursor},
                   {6 + 75, 6, juce::MouseCursor::UpDownResizeCursor},
                   {6 + 150, 6 + 10, juce::MouseCursor::LeftRightResizeCursor},
                   {6 + 40, 6 + 10, juce::MouseCursor::UpDownLeftRightResizeCursor}};
    for (const auto &k : cursors) {
        frame->mouseMove(at(k.x, k.y));
        EXPECT_TRUE(frame->getMouseCursor() == juce::MouseCursor(k.cursor)) << k.x << "," << k.y;
    }
    // Leaving the frame must put the normal cursor back, whatever handle was last under the mouse.
    frame->mouseExit(at(0, 0));
    EXPECT_TRUE(frame->getMouseCursor() == juce::MouseCursor(juce::MouseCursor::NormalCursor));
    canvas->getSelectedBoxes().deselectAll();
    EXPECT_EQ(frame->boxCount, 2) << "it keeps the selection it was made with";
    // The frame was made with new and put on the layer, which does not own it, so the test deletes
    // it. The JUCE destructor takes it off its parent.
    delete frame;
}

// ---- Tinge

using Tinge = CanvasFixture;

TEST_F(Tinge, OverATenByTenBoxCovers18UnitsInBlueAtHalfAndGoesAfterTwoSeconds) {
    load("{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"a\",\"text\":\"lprobe a\",\"patching_rect\":[30,40,10,10]}}");
    for (double zoom : {1.0, 2.0}) {
        object_attr_setfloat(view, gensym("zoomfactor"), zoom);
        t_atom a;
        atom_setobj(&a, box("a"));
        // The message takes the number of atoms and the atoms, and its last argument asks for the
        // tinge to be kept. The numbers are cast because the arguments travel as pointers.
        auto *t = static_cast<TingeComponent *>(
            object_method(view, gensym("tinge"), reinterpret_cast<void *>(1L), &a, nullptr, nullptr, reinterpret_cast<void *>(1L)));
        ASSERT_NE(t, nullptr) << "kept tinges are answered";
        double x = 0, y = 0, w = 0, h = 0;
        t->getCanvasBounds(&x, &y, &w, &h);
        // 4 units round the box (10 x 10 asked, fitted to its text).
        const t_rect br = box("a")->patching_rect;
        // The box is at (30, 40), so a border of 4 puts the origin at (26, 36) and adds 8 to the
        // width and the height.
        EXPECT_EQ(juce::Rectangle<double>(x, y, w, h), juce::Rectangle<double>(26, 36, br.width + 8, br.height + 8));
        // Canvas units do not change with the zoom, pixels do. A box 10 units wide would give 18
        // units, which is 18 pixels at zoom 1 and 36 at zoom 2.
        EXPECT_EQ(t->getWidth(), static_cast<int>((br.width + 8) * zoom));
        // Its colour, painted over nothing.
        juce::Image img(juce::Image::ARGB, t->getWidth(), t->getHeight(), true);
        {
            juce::Graphics g(img);
            // With false for ignoreAlphaLevel the component's own alpha is applied, so the half
            // transparency is seen whether it comes from the colour or from the component.
            t->paintEntireComponent(g, false);
        }
        const juce::Colour mid = img.getPixelAt(t->getWidth() / 2, t->getHeight() / 2);
        // JUCE stores ARGB pixels multiplied by their alpha. At one half, 83 becomes 41 or 42 and
        // reads back as about 82 or 84, hence the tolerance of 2.
        EXPECT_NEAR(mid.getRed(), 83, 2);
        EXPECT_NEAR(mid.getGreen(), 183, 2);
        EXPECT_NEAR(mid.getBlue(), 255, 2);
        EXPECT_NEAR(mid.getFloatAlpha(), 0.5, 0.01);
        t->fade();
        juce::Component::SafePointer<juce::Component> gone(t);
        // The steps are called by hand, so nothing waits for the timer. The tinge deletes itself
        // when the fade ends, and the loop checks the safe pointer before each step because t is
        // then no longer valid.
        for (int i = 0; i < 11 && gone; ++i) t->step();
        EXPECT_EQ(gone.getComponent(), nullptr);
    }
}

// The tinge is made without being kept, so it has its timer from the start. The test plays the
// timer by calling step and adds up the intervals that would have passed.
TEST_F(Tinge, FadesOnItsOwnTenStepsAfterTheFirstSecond) {
    load("{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"a\",\"text\":\"lprobe a\",\"patching_rect\":[30,40,10,10]}}");
    TingeComponent *t = canvas->tinge(t_rect{30, 40, 10, 10}, false, false, false);
    juce::Component::SafePointer<juce::Component> alive(t);
    EXPECT_FALSE(t->isFading());
    // The first tick (1 s) starts the fade; every further tick is 100 ms; at 2 s it is gone.
    int ms = t->interval(), ticks = 0;
    EXPECT_EQ(ms, 1000);
    // The limit of 50 ends the loop if the tinge never goes away.
    while (alive && ticks < 50) {
        t->step();
        ++ticks;
        // The last step deletes the tinge, so it is asked for its state just while the safe
        // pointer still holds.
        if (alive) {
            EXPECT_TRUE(t->isFading());
            EXPECT_EQ(t->interval(), 100);
            // This adds the wait before the next tick. The count starts at 1000 for the first
            // tick, ticks 1 to 10 add 100 each, and the 11th deletes the tinge without adding,
            // which gives 2000.
            ms += t->interval();
        }
    }
    EXPECT_EQ(ticks, 11);
    EXPECT_EQ(ms, 2000);
}

TEST_F(Tinge, NothingForBoxesOfNoSizeOrNoBoxes) {
    load("{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"a\",\"text\":\"lprobe a\",\"patching_rect\":[30,40,10,10]}}");
    // A width of 0 is enough to make the box one of no size; its height is left alone.
    box("a")->patching_rect.width = 0;
    juce::Component *layer = canvas->getLayer(kLayerEditing);
    t_atom av[2];
    atom_setobj(av, box("a"));
    atom_setsym(av + 1, gensym("nothing"));
    // Two atoms are passed, the box without width and a symbol that names no box. Neither yields
    // an area, so the answer is null although a kept tinge was asked for.
    EXPECT_EQ(object_method(view, gensym("tinge"), reinterpret_cast<void *>(2L), av, nullptr, nullptr,
                            reinterpret_cast<void *>(1L)),
              nullptr);
    EXPECT_EQ(object_method(view, gensym("tinge"), reinterpret_cast<void *>(1L), av + 1, nullptr, nullptr,
                            reinterpret_cast<void *>(1L)),
              nullptr);
    EXPECT_EQ(layer->getNumChildComponents(), 0);
    // The view still hears the message.
    const auto *h = rux::patcherview_heard(view);
    ASSERT_NE(h, nullptr);
    // The heard line writes the box by its id and the unmatched symbol as ?, so the two calls
    // leave two different lines.
    EXPECT_EQ(std::count(h->begin(), h->end(), "tinge a ?"), 1);
    EXPECT_EQ(std::count(h->begin(), h->end(), "tinge ?"), 1);
}

// A kept tinge has an interval of 0 and so does not start to fade by itself. The message starts
// it, with the tinge's own pointer as its argument.
TEST_F(Tinge, FadetingeStartsTheFadeOfAKeptTinge) {
    load("{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"a\",\"text\":\"lprobe a\",\"patching_rect\":[30,40,10,10]}}");
    TingeComponent *t = canvas->tinge(t_rect{30, 40, 10, 10}, false, false, true);
    EXPECT_FALSE(t->isFading());
    EXPECT_EQ(t->interval(), 0) << "a kept tinge waits";
    object_method(view, gensym("fadetinge"), t);
    EXPECT_TRUE(t->isFading());
    // One that is gone is not touched.
    juce::Component::SafePointer<juce::Component> alive(t);
    while (alive) t->step();
    object_method(view, gensym("fadetinge"), t);
}

}  // namespace
