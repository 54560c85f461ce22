// A drag step places the moved views with the canvas's world hidden, so that no move asks the
// window system anything, unless hiding it would cost more than it saves: a few boxes dragged
// among thousands of views keep the world shown (hiding it visits every view), also when their
// last placement waits for the end of the tick.
#include "canvas_test_util.h"

#include <string>
#include <vector>

#include "patcher/cords/jpatchline.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/cords/patchline_component.h"

namespace {

using canvastest::CanvasFixture;

// Counts the world's changes of visibility.
struct VisibilityCount : juce::ComponentListener {
    void componentVisibilityChanged(juce::Component &) override { ++changes; }
    int changes = 0;
};

class DragQuiet : public CanvasFixture {
protected:
    void SetUp() override {
        CanvasFixture::SetUp();
        boxcomponent_install(nullptr);
        patchlinecomponent_install();
    }
    // `count` boxes in rows of 50, each but the first of a row joined from the one before it.
    void loadRows(int count) {
        std::string boxes, lines;
        for (int i = 0; i < count; ++i) {
            boxes += (i ? "," : "") + ruxtest::newobj_json("n" + std::to_string(i), "lprobe", 10 + (i % 50) * 70, 10 + (i / 50) * 40);
            if (i % 50)
                lines += std::string(lines.empty() ? "" : ",") + ruxtest::line_json("n" + std::to_string(i - 1), 0, "n" + std::to_string(i), 0);
        }
        load(boxes, lines);
        object_attr_setlong(view, gensym("gridsnap"), 0);
    }
    BoxComponent *viewOfBox(int i) const { return dynamic_cast<BoxComponent *>(viewOf(("n" + std::to_string(i)).c_str())); }
    // Press on box i's middle, two drag steps, release 30 units right and 15 down, and the end
    // of the tick; answers the world's visibility changes meanwhile.
    int dragBox(int i) {
        BoxComponent *v = viewOfBox(i);
        EXPECT_NE(v, nullptr);
        if (!v) return -1;
        const t_rect r = box(("n" + std::to_string(i)).c_str())->patching_rect;
        const double x0 = r.x + r.width / 2, y0 = r.y + r.height / 2;
        auto at = [&](double x, double y) {
            const juce::Point<float> p = v->getLocalPoint(canvas->getWorld(), canvas->patcherToWorld(x, y)).toFloat();
            const juce::Point<float> d = v->getLocalPoint(canvas->getWorld(), canvas->patcherToWorld(x0, y0)).toFloat();
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0, 0, 0, 0, v, v, now, d, now, 1, p != d);
        };
        VisibilityCount count;
        canvas->getWorld()->addComponentListener(&count);
        v->mouseDown(at(x0, y0));
        v->mouseDrag(at(x0 + 15, y0 + 7));
        v->mouseDrag(at(x0 + 30, y0 + 15));
        v->mouseUp(at(x0 + 30, y0 + 15));
        // The views whose last placement waited for the end of the tick.
        canvas->placeWaitingViews();
        canvas->getWorld()->removeComponentListener(&count);
        EXPECT_TRUE(canvas->getWorld()->isVisible());
        return count.changes;
    }
    juce::Point<int> viewAt(int i) const { return viewOfBox(i)->getPosition(); }
    // Drags box i as dragBox does and checks that the box and its view moved by the drag.
    int dragAndCheck(int i) {
        const t_rect before = box(("n" + std::to_string(i)).c_str())->patching_rect;
        const juce::Point<int> shown = viewAt(i);
        const int changes = dragBox(i);
        const t_rect after = box(("n" + std::to_string(i)).c_str())->patching_rect;
        EXPECT_DOUBLE_EQ(after.x, before.x + 30) << i;
        EXPECT_DOUBLE_EQ(after.y, before.y + 15) << i;
        expectMoved(i, shown);
        return changes;
    }
    // The view of box i moved with its box, once the views that wait for the end of the tick
    // are placed.
    void expectMoved(int i, juce::Point<int> before) {
        canvas->placeWaitingViews();
        EXPECT_EQ(viewAt(i), before + juce::Point<int>(30, 15)) << i;
    }
};

TEST_F(DragQuiet, AFewBoxesAmongThousandsOfViewsMoveWithTheWorldShown) {
    // 20 boxes: the world is hidden while each step places the view.
    loadRows(20);
    EXPECT_GT(dragAndCheck(3), 0);

    // 3,100 boxes and some 3,000 cords: one box moves with the world shown, and its view and
    // cords follow it.
    freeobject(patcher);
    patcher = nullptr;
    view = nullptr;
    loadRows(3100);
    EXPECT_EQ(dragAndCheck(1234), 0);
    // The cord into the box follows it.
    t_object *into = nullptr;
    for (long i = 0; i < linklist_getsize(patcher->lines) && !into; ++i)
        if (reinterpret_cast<rux::t_jpatchline *>(CanvasFixture::cord(i))->box2 == box("n1234")) into = CanvasFixture::cord(i);
    ASSERT_NE(into, nullptr);
    SelectableComponent *cord = canvas->findCordView(into);
    ASSERT_NE(cord, nullptr);
    EXPECT_TRUE(cord->getBounds().intersects(viewOfBox(1234)->getBounds())) << cord->getBounds().toString();

    // Ten selected boxes in the same patcher: hiding the world costs less than their round trips.
    std::vector<juce::Point<int>> selectedShown;
    for (int i = 100; i < 110; ++i) {
        canvas->getSelectedBoxes().addToSelection(viewOfBox(i));
        selectedShown.push_back(viewAt(i));
    }
    const t_rect first = box("n100")->patching_rect;
    EXPECT_GT(dragBox(105), 0);
    EXPECT_DOUBLE_EQ(box("n100")->patching_rect.x, first.x + 30);
    for (int i = 100; i < 110; ++i) expectMoved(i, selectedShown[static_cast<size_t>(i - 100)]);
}

}  // namespace
