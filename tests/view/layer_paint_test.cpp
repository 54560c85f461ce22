// A canvas layer paints its children as the toolkit would, visiting only those that meet the
// clip: the same pixels as the toolkit's own paint for overlapping, opaque, hidden, unclipped and
// transformed children; the views a frame visits do not grow with the boxes out of sight; moved,
// restacked and removed children are found where they are now; coordinates through the layer are
// the same numbers as without it.
#include "canvas_test_util.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using canvastest::CanvasFixture;

// A child that fills part of itself (or all of it) and counts its paints.
class Patch : public juce::Component {
public:
    Patch(juce::Colour colour, bool fillsAll, bool opaque) : colour(colour), fillsAll(fillsAll) { setOpaque(opaque); }
    void paint(juce::Graphics &g) override {
        ++paints;
        g.setColour(colour);
        if (fillsAll)
            g.fillRect(getLocalBounds());
        else
            g.fillRect(getLocalBounds().reduced(getWidth() / 4, getHeight() / 4));
        // Past its own edge, seen only when it paints unclipped.
        g.fillRect(-6, -6, 4, 4);
    }
    juce::Colour colour;
    bool fillsAll;
    int paints = 0;
};

juce::Image paint_with(juce::Rectangle<int> size, juce::RectangleList<int> clip, const std::function<void(juce::Graphics &)> &paint) {
    juce::Image image(juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    juce::Graphics g(image);
    g.setOrigin(-size.getX(), -size.getY());
    g.reduceClipRegion(clip);
    paint(g);
    return image;
}

int differing_pixels(const juce::Image &a, const juce::Image &b) {
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x) n += a.getPixelAt(x, y) != b.getPixelAt(x, y);
    return n;
}

class LayerPaint : public CanvasFixture {
protected:
    PatcherLayerComponent *boxLayer() const { return canvas->getLayer(kLayerBoxes); }
    // Every layer's visits in the last frame.
    size_t visits() const {
        size_t n = 0;
        for (int i = 0; i < kNumLayers; ++i) n += canvas->getLayer(i)->getLastPaintVisits();
        return n;
    }
    void frame() {
        juce::Image image(juce::Image::ARGB, canvas->getWidth(), canvas->getHeight(), true);
        juce::Graphics g(image);
        canvas->paintEntireComponent(g, true);
    }
    // 20 boxes in sight and `far` boxes beyond the visible area, right of and below it.
    void loadWithFar(int far) {
        std::string boxes;
        for (int i = 0; i < 20; ++i)
            boxes += (i ? "," : "") + ruxtest::newobj_json("n" + std::to_string(i), "lprobe", 10 + (i % 5) * 60, 10 + (i / 5) * 40);
        for (int i = 0; i < far; ++i)
            boxes += "," + ruxtest::newobj_json("f" + std::to_string(i), "lprobe", 2000 + (i % 50) * 60, 1500 + (i / 50) * 40);
        load(boxes);
    }
    juce::Point<int> worldOf(int x, int y) const { return canvas->patcherToWorld(x, y); }
    // The colour the whole canvas paints at a patcher point.
    juce::Colour pixel(int x, int y) const {
        juce::Image image(juce::Image::ARGB, canvas->getWidth(), canvas->getHeight(), true);
        juce::Graphics g(image);
        canvas->paintEntireComponent(g, true);
        const juce::Point<int> p = canvas->getLocalPoint(canvas->getWorld(), worldOf(x, y));
        return image.getPixelAt(p.x, p.y);
    }
};

// Children in a table of cases: overlapping fills, opaque ones that cover all or only part of
// themselves, a hidden one, one painting past its edge unclipped, a transformed one; painted
// through the layer and by the toolkit's own walk, whole and under a clip of two rectangles.
TEST_F(LayerPaint, PaintsTheSamePixelsAsTheToolkit) {
    three();
    const juce::Point<int> o = worldOf(0, 0);
    std::vector<std::unique_ptr<Patch>> patches;
    struct Case {
        int x, y, w, h;
        juce::uint32 argb;
        bool fillsAll, opaque, hidden, unclipped, transformed;
    } cases[] = {
        {0, 0, 120, 80, 0xFF336699, true, false, false, false, false},
        {40, 20, 100, 90, 0x80FF0000, true, false, false, false, false},
        {60, 40, 50, 50, 0xFF00FF00, true, true, false, false, false},
        {100, 10, 60, 60, 0xFF0000FF, false, true, false, false, false},
        {10, 60, 40, 40, 0xFFFFFF00, true, false, true, false, false},
        {150, 90, 40, 30, 0xFFFF00FF, true, false, false, true, false},
        {20, 110, 60, 30, 0xC000FFFF, true, false, false, false, true},
        {130, 120, 50, 50, 0xFF808080, false, true, false, false, false},
        {500, 400, 50, 50, 0xFF000000, true, true, false, false, false},
    };
    for (const Case &c : cases) {
        patches.push_back(std::make_unique<Patch>(juce::Colour(c.argb), c.fillsAll, c.opaque));
        Patch &p = *patches.back();
        p.setBounds(o.x + c.x, o.y + c.y, c.w, c.h);
        p.setPaintingIsUnclipped(c.unclipped);
        if (c.transformed) p.setTransform(juce::AffineTransform::translation(7, 3).rotated(0.1f, o.x + 50, o.y + 125));
        boxLayer()->addChildComponent(p);
        p.setVisible(!c.hidden);
    }
    const juce::Rectangle<int> area(o.x - 20, o.y - 20, 240, 200);
    juce::RectangleList<int> whole(area), parts;
    parts.add({o.x + 30, o.y + 15, 70, 60});
    parts.add({o.x + 90, o.y + 70, 90, 80});
    for (const juce::RectangleList<int> *clip : {&whole, &parts}) {
        const juce::Image mine = paint_with(area, *clip, [&](juce::Graphics &g) { boxLayer()->paintLayer(g, true); });
        const juce::Image toolkit = paint_with(area, *clip, [&](juce::Graphics &g) { boxLayer()->paintEntireComponent(g, true); });
        EXPECT_EQ(differing_pixels(mine, toolkit), 0);
        // Something of every kind of child was painted.
        EXPECT_GT(differing_pixels(toolkit, juce::Image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true)), 5000);
    }
    // The far child was not painted; each of the others was, but for the hidden one.
    EXPECT_EQ(patches.back()->paints, 0);
    EXPECT_EQ(patches[4]->paints, 0);
    for (size_t i : {0, 1, 2, 3, 5, 6, 7}) EXPECT_GT(patches[i]->paints, 0) << i;
    for (auto &p : patches) boxLayer()->removeChildComponent(p.get());
}

// One frame visits the same number of views with 100 or 2,000 boxes out of sight, and reading
// the layers' children again whole happens when children come or go, not every frame.
TEST_F(LayerPaint, AFrameVisitsOnlyTheViewsInSight) {
    size_t seen[2] = {};
    int k = 0;
    for (int far : {100, 2000}) {
        loadWithFar(far);
        ASSERT_EQ(canvas->getBoxViews().size(), static_cast<size_t>(20 + far));
        frame();
        const size_t rebuilds = boxLayer()->getChildIndex().rebuilds();
        frame();
        seen[k++] = visits();
        frame();
        EXPECT_EQ(visits(), seen[k - 1]);
        EXPECT_EQ(boxLayer()->getChildIndex().rebuilds(), rebuilds);
        // Far views moved into sight one by one are found there, each paint still without
        // reading the children again.
        for (int i = 0; i < far; i += far / 10) {
            SelectableComponent *v = viewOf(("f" + std::to_string(i)).c_str());
            ASSERT_NE(v, nullptr);
            const juce::Point<int> near = worldOf(10 + (i % 7) * 30, 200);
            v->setTopLeftPosition(near);
            frame();
        }
        EXPECT_EQ(visits(), seen[k - 1] + 10);
        EXPECT_EQ(boxLayer()->getChildIndex().rebuilds(), rebuilds);
        freeobject(patcher);
        patcher = nullptr;
        view = nullptr;
    }
    EXPECT_GE(seen[0], 20u);
    EXPECT_EQ(seen[0], seen[1]);
}

// Views added to a layer of many (on top, at the back) and views taken out of it (the newest,
// one in the middle) are followed without reading the children again; each paint still shows
// exactly the views there are, also after restacking.
TEST_F(LayerPaint, AViewComingOrGoingIsFollowedWithoutReadingTheLayerAgain) {
    loadWithFar(2000);
    frame();
    const size_t rebuilds = boxLayer()->getChildIndex().rebuilds();
    const juce::Point<int> o = worldOf(0, 0);
    Patch a(juce::Colours::red, true, true), b(juce::Colours::blue, true, true), c(juce::Colours::green, true, true);
    a.setBounds(o.x + 150, o.y + 150, 30, 30);
    b.setBounds(o.x + 170, o.y + 150, 30, 30);
    c.setBounds(o.x + 190, o.y + 150, 30, 30);
    for (Patch *p : {&a, &b, &c}) boxLayer()->addAndMakeVisible(*p);
    frame();
    EXPECT_EQ(a.paints, 1);
    EXPECT_EQ(b.paints, 1);
    EXPECT_EQ(c.paints, 1);
    boxLayer()->removeChildComponent(&c);
    boxLayer()->removeChildComponent(&a);
    b.repaint();
    frame();
    EXPECT_EQ(a.paints, 1);
    EXPECT_EQ(b.paints, 2);
    EXPECT_EQ(c.paints, 1);
    // A box view of the patcher taken out from among the others.
    SelectableComponent *far = viewOf("f500");
    ASSERT_NE(far, nullptr);
    boxLayer()->removeChildComponent(far);
    frame();
    EXPECT_EQ(boxLayer()->getChildIndex().rebuilds(), rebuilds);
    boxLayer()->addAndMakeVisible(far, 0);  // at the back, as a new box of the patcher goes
    boxLayer()->addAndMakeVisible(a);
    a.setTopLeftPosition(o.x + 175, o.y + 150);
    frame();
    EXPECT_EQ(a.paints, 2);
    EXPECT_EQ(boxLayer()->getChildIndex().rebuilds(), rebuilds);
    // Restacked either way, still without reading the children again.
    EXPECT_EQ(pixel(185, 160), juce::Colours::red);
    b.toFront(false);
    EXPECT_EQ(pixel(185, 160), juce::Colours::blue);
    b.toBack();
    EXPECT_EQ(pixel(185, 160), juce::Colours::red);
    EXPECT_EQ(pixel(172, 160), juce::Colours::blue);
    EXPECT_EQ(boxLayer()->getChildIndex().rebuilds(), rebuilds);
    boxLayer()->removeChildComponent(&a);
    boxLayer()->removeChildComponent(&b);
}

// A child moved into sight is painted there, one moved out is not; restacking and removing are
// followed; the layer's coordinates are the world's, for points and rectangles both ways.
TEST_F(LayerPaint, FollowsMovedRestackedAndRemovedChildren) {
    three();
    const juce::Point<int> o = worldOf(0, 0);
    Patch under(juce::Colours::red, true, true), over(juce::Colours::blue, true, true);
    under.setBounds(o.x + 3000, o.y + 3000, 30, 30);
    over.setBounds(o.x + 150, o.y + 150, 30, 30);
    boxLayer()->addAndMakeVisible(under);
    boxLayer()->addAndMakeVisible(over);
    frame();
    EXPECT_EQ(under.paints, 0);
    EXPECT_EQ(over.paints, 1);

    under.setTopLeftPosition(o.x + 140, o.y + 140);
    EXPECT_EQ(pixel(145, 145), juce::Colours::red);
    EXPECT_EQ(pixel(160, 160), juce::Colours::blue);
    under.toFront(false);
    EXPECT_EQ(pixel(160, 160), juce::Colours::red);
    boxLayer()->removeChildComponent(&under);
    EXPECT_EQ(pixel(160, 160), juce::Colours::blue);
    const int paints = under.paints;
    over.setTopLeftPosition(o.x + 4000, o.y + 4000);
    frame();
    EXPECT_EQ(under.paints, paints);
    EXPECT_EQ(over.paints, 5);

    // Coordinates through the layer: the world's, exactly.
    over.setTopLeftPosition(o.x + 17, o.y + 29);
    juce::Component *content = canvas->getContent();
    const juce::Point<int> inContent = content->getLocalPoint(canvas->getWorld(), juce::Point<int>(o.x + 17, o.y + 29));
    EXPECT_EQ(content->getLocalPoint(&over, juce::Point<int>()), inContent);
    EXPECT_EQ(over.getLocalPoint(content, inContent + juce::Point<int>(3, 4)), juce::Point<int>(3, 4));
    EXPECT_EQ(content->getLocalPoint(&over, juce::Point<float>(0.25f, 0.5f)), inContent.toFloat() + juce::Point<float>(0.25f, 0.5f));
    EXPECT_EQ(content->getLocalArea(&over, over.getLocalBounds()), juce::Rectangle<int>(inContent.x, inContent.y, 30, 30));
    EXPECT_EQ(over.getLocalArea(content, juce::Rectangle<int>(inContent.x, inContent.y, 30, 30)), over.getLocalBounds());
    EXPECT_EQ(boxLayer()->getBoundsInParent(), boxLayer()->getBounds());
    EXPECT_EQ(canvas->getWorld()->getComponentAt(juce::Point<int>(o.x + 20, o.y + 30)), &over);
    boxLayer()->removeChildComponent(&over);
}

}  // namespace
