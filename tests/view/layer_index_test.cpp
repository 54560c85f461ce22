// The look-ups of a layer's children by area answer what a walk of every child answers, through
// any sequence of children coming, going, moving, growing wide or empty, restacking, hiding and
// being transformed; a layer's hit test answers as the toolkit's own; the cord under the pointer
// is the one a walk of the cord views in their order finds; and the rectangles a hit test reads
// do not grow with the views far from the pointer.
#include "canvas_test_util.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "view/canvas/cords/patchline_component.h"

namespace {

using canvastest::CanvasFixture;

// A child that takes the clicks it is told to, and only inside a circle when it is round.
class Block : public juce::Component {
public:
    bool hitTest(int x, int y) override {
        if (!round) return juce::Component::hitTest(x, y);
        const float dx = static_cast<float>(x) - getWidth() / 2.0f, dy = static_cast<float>(y) - getHeight() / 2.0f;
        return dx * dx + dy * dy <= getWidth() * getHeight() / 4.0f;
    }
    bool round = false;
};

class LayerIndex : public CanvasFixture {
protected:
    PatcherLayerComponent *layer(int i) const { return canvas->getLayer(i); }
    // The children of the layer whose rectangle meets the area, or which are transformed, in
    // stacking order, read from the toolkit's list.
    static std::vector<int> walk(const juce::Component &parent, juce::Rectangle<int> area) {
        std::vector<int> out;
        for (int i = 0; i < parent.getNumChildComponents(); ++i) {
            const juce::Component *c = parent.getChildComponent(i);
            if (c->isTransformed() || area.intersects(c->getBoundsInParent())) out.push_back(i);
        }
        return out;
    }
    // The cord view a walk of every cord view finds under a world point: selected ones first.
    SelectableComponent *cordByWalk(juce::Point<int> worldPoint, long *segment) {
        auto hit = [&](SelectableComponent *v) {
            auto *cv = dynamic_cast<PatchlineComponent *>(v);
            if (!cv || !cv->isVisible()) return false;
            const juce::Point<int> p = cv->getLocalPoint(canvas->getWorld(), worldPoint);
            return cv->hitTestPoint(p.x, p.y, segment);
        };
        const SelectedComponentSet &selected = canvas->getSelectedCords();
        for (int i = 0; i < selected.getNumSelected(); ++i)
            if (hit(selected.getSelectedItem(i))) return selected.getSelectedItem(i);
        for (SelectableComponent *v : canvas->getCordViews())
            if (hit(v)) return v;
        return nullptr;
    }
};

TEST_F(LayerIndex, FindsWhatAWalkOfEveryChildFinds) {
    three();
    PatcherLayerComponent *boxes = layer(kLayerBoxes);
    const juce::Point<int> o = canvas->patcherToWorld(0, 0);
    std::mt19937 random(20261216);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<std::unique_ptr<Block>> blocks;
    auto place = [&](Block &p) {
        const int kind = pick(0, 9);
        const int w = kind == 0 ? 0 : kind == 1 ? pick(2000, 6000) : pick(1, 300);
        const int h = kind == 2 ? 0 : kind == 3 ? pick(2000, 6000) : pick(1, 200);
        p.setBounds(o.x + pick(-1500, 1500), o.y + pick(-1500, 1500), w, h);
    };
    auto anyBlock = [&]() -> Block & { return *blocks[static_cast<size_t>(pick(0, static_cast<int>(blocks.size()) - 1))]; };
    Block *turned = nullptr;
    size_t checks = 0, nonEmpty = 0, hits = 0, throughCells = 0;
    for (int step = 0; step < 1500; ++step) {
        const int op = blocks.size() < 20 ? 0 : pick(0, 9);
        if (op <= 1) {
            blocks.push_back(std::make_unique<Block>());
            Block &p = *blocks.back();
            place(p);
            p.round = pick(0, 3) == 0;
            p.setInterceptsMouseClicks(pick(0, 4) != 0, false);
            boxes->addChildComponent(p, pick(-1, boxes->getNumChildComponents()));
            p.setVisible(pick(0, 5) != 0);
        } else if (op == 2) {
            const size_t i = static_cast<size_t>(pick(0, static_cast<int>(blocks.size()) - 1));
            if (blocks[i].get() == turned) turned = nullptr;
            boxes->removeChildComponent(blocks[i].get());
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (op <= 4) {
            place(anyBlock());
        } else if (op == 5) {
            Block &p = anyBlock();
            p.setTopLeftPosition(p.getX() + pick(-300, 300), p.getY() + pick(-300, 300));
        } else if (op == 6) {
            switch (pick(0, 2)) {
                case 0: anyBlock().toFront(false); break;
                case 1: anyBlock().toBack(); break;
                default: {
                    Block &a = anyBlock(), &b = anyBlock();
                    if (&a != &b) a.toBehind(&b);
                }
            }
        } else if (op == 7) {
            Block &p = anyBlock();
            p.setVisible(!p.isVisible());
        } else if (op == 8) {
            // At most one transformed child at a time, and mostly none: with one, the look-ups
            // read every rectangle.
            if (turned) {
                turned->setTransform({});
                turned = nullptr;
            } else if (pick(0, 3) == 0) {
                turned = &anyBlock();
                turned->setTransform(juce::AffineTransform::translation(5, 7).rotated(0.2f, turned->getX(), turned->getY()));
            }
        } else {
            anyBlock().setSize(pick(0, 400), pick(0, 300));
        }
        for (int q = 0; q < 4; ++q) {
            const bool large = q == 3;
            const juce::Rectangle<int> area(o.x + pick(-1800, 1800), o.y + pick(-1800, 1800), large ? pick(2500, 5000) : pick(0, 400),
                                            large ? pick(2500, 5000) : pick(0, 300));
            std::vector<int> found;
            const size_t read = boxes->getChildIndex().rectanglesRead();
            boxes->getChildIndex().childrenMeeting(*boxes, area, found);
            throughCells += !large && boxes->getChildIndex().rectanglesRead() - read < static_cast<size_t>(boxes->getNumChildComponents());
            ASSERT_EQ(found, walk(*boxes, area)) << "step " << step << " area " << area.toString();
            ++checks;
            nonEmpty += !found.empty();
        }
        for (int q = 0; q < 6; ++q) {
            const int x = o.x + pick(-1600, 1600), y = o.y + pick(-1600, 1600);
            const bool mine = boxes->hitTest(x, y);
            ASSERT_EQ(mine, boxes->juce::Component::hitTest(x, y)) << "step " << step << " at " << x << "," << y;
            hits += mine;
        }
    }
    // The cases were not all empty ones, and most small areas were looked up in the cells.
    EXPECT_GT(nonEmpty, checks / 3);
    EXPECT_GT(throughCells, checks / 2);
    EXPECT_GT(hits, 500u);
    for (auto &p : blocks) boxes->removeChildComponent(p.get());
}

// Cords crossing each other: the cord found under each point is the one the walk finds, also
// after a cord is selected (and so restacked to the front of its layer), deselected, and after
// another one is hidden.
TEST_F(LayerIndex, TheCordUnderThePointerIsTheFirstAWalkOfTheCordViewsFinds) {
    patchlinecomponent_install();
    std::string boxes, lines;
    for (int i = 0; i < 4; ++i) {
        const std::string top = "t" + std::to_string(i), bottom = "b" + std::to_string(i);
        boxes += (i ? "," : "") + ruxtest::newobj_json(top, "lprobe", 20 + i * 70, 20) + "," +
                 ruxtest::newobj_json(bottom, "lprobe", 20 + i * 70, 200);
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            lines += std::string(lines.empty() ? "" : ",") + ruxtest::line_json("t" + std::to_string(i), 0, "b" + std::to_string(j), j % 2);
    load(boxes, lines);
    ASSERT_EQ(canvas->getCordViews().size(), 16u);
    auto compare = [&](const char *when) {
        int found = 0;
        for (int y = 40; y < 200; y += 3)
            for (int x = 10; x < 320; x += 2) {
                const juce::Point<int> p = canvas->patcherToWorld(x, y);
                long mineSegment = -7, walkSegment = -7;
                SelectableComponent *mine = canvas->cordViewAt(p, &mineSegment);
                SelectableComponent *byWalk = cordByWalk(p, &walkSegment);
                ASSERT_EQ(mine, byWalk) << when << " at " << x << "," << y;
                if (mine) {
                    EXPECT_EQ(mineSegment, walkSegment) << when << " at " << x << "," << y;
                    ++found;
                }
            }
        EXPECT_GT(found, 100) << when;
    };
    compare("as made");
    canvas->getSelectedCords().addToSelection(canvas->getCordViews()[9]);
    compare("one selected");
    // Selecting it brought it to the front of its layer, where it stays.
    canvas->getSelectedCords().deselectAll();
    ASSERT_EQ(canvas->getLayer(kLayerCords)->getChildComponent(canvas->getLayer(kLayerCords)->getNumChildComponents() - 1),
              canvas->getCordViews()[9]);
    compare("deselected again");
    canvas->getCordViews()[3]->setVisible(false);
    compare("one hidden");
}

// Hit tests at points among 20 boxes read as many rectangles with 100 or 3,000 boxes far away,
// for the layers' hit test (as the toolkit asks it at every move of the mouse) and for the
// cord under the pointer.
TEST_F(LayerIndex, AHitTestReadsTheSameRectanglesWhateverIsFarAway) {
    patchlinecomponent_install();
    size_t read[2] = {};
    int k = 0;
    for (int far : {100, 3000}) {
        std::string boxes, lines;
        for (int i = 0; i < 20; ++i)
            boxes += (i ? "," : "") + ruxtest::newobj_json("n" + std::to_string(i), "lprobe", 10 + (i % 5) * 60, 10 + (i / 5) * 40);
        for (int i = 0; i < far; ++i) {
            boxes += "," + ruxtest::newobj_json("f" + std::to_string(i), "lprobe", 3000 + (i % 50) * 60, 2500 + (i / 50) * 40);
            if (i % 2) lines += std::string(lines.empty() ? "" : ",") + ruxtest::line_json("f" + std::to_string(i - 1), 0, "f" + std::to_string(i), 0);
        }
        for (int i = 1; i < 20; ++i) lines += "," + ruxtest::line_json("n" + std::to_string(i - 1), 0, "n" + std::to_string(i), 0);
        if (patcher) freeobject(patcher);
        patcher = nullptr;
        view = nullptr;
        load(boxes, lines);
        const size_t before = layer(kLayerBoxes)->getChildIndex().rectanglesRead() + layer(kLayerCords)->getChildIndex().rectanglesRead();
        // The first look-up may read the children again whole.
        for (int pass = 0; pass < 2; ++pass) {
            const size_t start = pass ? layer(kLayerBoxes)->getChildIndex().rectanglesRead() +
                                            layer(kLayerCords)->getChildIndex().rectanglesRead()
                                      : before;
            for (int y = 5; y < 180; y += 7)
                for (int x = 5; x < 300; x += 11) {
                    const juce::Point<int> p = canvas->patcherToWorld(x, y);
                    canvas->getWorld()->getComponentAt(p);
                    canvas->cordViewAt(p, nullptr);
                }
            if (pass)
                read[k] = layer(kLayerBoxes)->getChildIndex().rectanglesRead() + layer(kLayerCords)->getChildIndex().rectanglesRead() - start;
        }
        ++k;
    }
    EXPECT_GT(read[0], 0u);
    EXPECT_EQ(read[0], read[1]);
}

}  // namespace
