// A preset box in a patcher view: its body drawn from its draw parameters, its bubbles painted by
// the box view, and clicks and shift-clicks of a locked view reaching its slots.
#include "box_view_fixture.h"

#include "objects/preset/preset.h"

namespace {

using namespace boxviewtest;

class PresetBoxView : public BoxViewFixture {
protected:
    // The box view painted on its own; pixels are those of the view.
    juce::Image paint(BoxComponent *v) {
        juce::Image img(juce::Image::ARGB, v->getWidth(), v->getHeight(), true);
        juce::Graphics g(img);
        v->paintEntireComponent(g, false);
        return img;
    }
    // The view pixel of a point of the box (box coordinates).
    juce::Point<int> pixel(BoxComponent *v, double bx, double by) {
        return at(v, box->patching_rect.x + bx, box->patching_rect.y + by).roundToInt();
    }
    rux::t_preset *preset() { return reinterpret_cast<rux::t_preset *>(box); }
    // A preset box 100 by 40 at (100, 50), made from its box dictionary as a load makes it.
    BoxComponent *make_preset() {
        t_dictionary *d = dictionary_sprintf("@patching_rect 100 50 100 40");
        dictionary_appendobject_flags(d, gensym("#P"), &p->ob, DICTIONARY_ENTRY_REFERENCE);
        t_atom a;
        atom_setobj(&a, d);
        box = static_cast<t_jbox *>(object_new_typed(gensym("box"), gensym("preset"), 1, &a));
        freeobject(d);
        return box ? pc->boxViewFor<BoxComponent>(&box->header) : nullptr;
    }
};

bool near(juce::Colour c, double r, double g, double b) {
    auto close = [](int got, double want) { return std::abs(got - want * 255) <= 6; };
    return close(c.getRed(), r) && close(c.getGreen(), g) && close(c.getBlue(), b);
}

TEST_F(PresetBoxView, TheBodyAndTheBubblesAreDrawnInTheBoxsColours) {
    BoxComponent *v = make_preset();
    ASSERT_NE(v, nullptr);
    t_jboxdrawparams params{};
    object_method(box, gensym("getdrawparams"), view, &params);
    EXPECT_EQ(params.corner_radius, 8);
    EXPECT_EQ(params.border_thickness, 2);
    EXPECT_NEAR(params.fill_color.red, 0.94, 1e-6);
    object_method(box, gensym("store"), reinterpret_cast<void *>(12L));
    const juce::Image img = paint(v);
    // Slot 1's bubble is empty; slot 12 (column 3, row 1) is stored; between bubbles is the body.
    const juce::Point<int> empty = pixel(v, 3 + 4.5, 3 + 4.5);
    EXPECT_TRUE(near(img.getPixelAt(empty.x, empty.y), 0.83, 0.83, 0.83)) << img.getPixelAt(empty.x, empty.y).toDisplayString(true);
    const juce::Point<int> stored = pixel(v, 3 + 36 + 4.5, 3 + 12 + 4.5);
    const juce::Colour s = img.getPixelAt(stored.x, stored.y);
    EXPECT_FALSE(near(s, 0.83, 0.83, 0.83)) << s.toDisplayString(true);
    EXPECT_NEAR(s.getRed(), (0.8 + 0.41) / 2 * 255, 30);
    const juce::Point<int> gap = pixel(v, 13.5, 13.5);
    EXPECT_TRUE(near(img.getPixelAt(gap.x, gap.y), 0.94, 0.94, 0.94)) << img.getPixelAt(gap.x, gap.y).toDisplayString(true);
}

TEST_F(PresetBoxView, ALockedClickRecallsAndAShiftClickStores) {
    BoxComponent *v = make_preset();
    ASSERT_NE(v, nullptr);
    lock(true);
    // Slot 12 lies at (50, 20) of the box.
    const juce::Point<float> pt = at(v, 150, 70);
    v->mouseDown(event(v, pt, juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(preset()->clicked, 12);
    EXPECT_FALSE(rux::preset_slot_used(preset(), 12));
    v->mouseUp(event(v, pt, juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE(rux::preset_slot_used(preset(), 12));
    EXPECT_EQ(preset()->current, 0);
    v->mouseDown(event(v, pt, juce::ModifierKeys::leftButtonModifier));
    v->mouseUp(event(v, pt));
    EXPECT_EQ(preset()->current, 12);
    v->mouseMove(event(v, at(v, 104, 54)));
    EXPECT_EQ(preset()->hover, 1);
}

}  // namespace
