// The bpatcher's component in a parent view: its inner view and container, the offset that
// places the contents, the frame it paints, clicks passing through empty contents, and the
// lifetimes of the box, the view and the component. The patcher file is written to a temporary
// folder (outside input).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "box_view_fixture.h"
#include "rux_jkeyboard.h"
#include "rux_loader.h"
#include "common/patcher_probe.h"
#include "common/unique_name.h"
#include "patcher/document/bpatcher.h"
#include "tools/clue/jclue.h"
#include "view/canvas/boxes/bpatcher_component.h"

namespace {

namespace fs = std::filesystem;
using boxviewtest::BoxViewFixture;

// Builds a real bpatcher from a file and follows it from the box to its component and inner view.
// SetUp writes a patcher holding one box with the id pr at 10, 60; bpatcher() creates a box that
// loads it into the fixture's patcher, and component() finds what the parent view shows for it.
// The tests then change attributes, lock state or the order of destruction and look at geometry,
// pixels and the list of views. The box stands at 100, 100 and is 200 by 150, and the expected
// numbers follow from that.
class BpatcherView : public BoxViewFixture {
protected:
    void SetUp() override {
        BoxViewFixture::SetUp();
        // The inner patcher contains an lprobe, so its class must exist before a test loads the
        // file.
        ruxtest::probe_class();
        dir = fs::temp_directory_path() / ruxtest::unique_name("bpatcher_view");
        fs::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is read.
        std::ofstream(dir / "inner.ruxpat") << ruxtest::patcher_json(ruxtest::newobj_json("pr", "lprobe v", 10, 60));
    }
    void TearDown() override {
        // The fixture is torn down before the folder its patchers were loaded from goes. The error
        // code form of remove_all reports a failure without throwing out of TearDown.
        BoxViewFixture::TearDown();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Creates the box the way a patcher does, from a dictionary passed to jpatcher_newobject.
    // Further attributes can be given as text. Callers check the result for null before using it.
    rux::t_bpatcher *bpatcher(const char *attrs = "") {
        t_dictionary *d = dictionary_sprintf("@ruxclass bpatcher @patching_rect 100 100 200 150 %s", attrs);
        // The path is added as a symbol and kept out of the formatted text, so spaces in a
        // temporary folder's name can't split it.
        dictionary_appendsym(d, gensym("name"), gensym((dir / "inner.ruxpat").c_str()));
        t_atom a, rv;
        atom_setobj(&a, d);
        atom_setobj(&rv, nullptr);
        rux::jpatcher_newobject(p, gensym("newobject"), 1, &a, &rv);
        // The dictionary remains this function's to free, once the new object has been made from
        // it.
        object_free(d);
        return rux::bpatcher_cast(atom_getobj(&rv));
    }
    BoxComponent *boxview(rux::t_bpatcher *x) { return pc->boxViewFor<BoxComponent>(&x->box.header); }
    // Null covers two cases: the parent view has no view for the box, or the view holds something
    // other than a BPatcherComponent.
    BPatcherComponent *component(rux::t_bpatcher *x) {
        BoxComponent *v = boxview(x);
        return v ? dynamic_cast<BPatcherComponent *>(v->getContainedComponent()) : nullptr;
    }
    // Paints the component and its children into a transparent image of its own size, then reads
    // one pixel. The point must lie inside the component.
    uint32_t pixel(juce::Component *c, int px, int py) {
        juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
        juce::Graphics g(image);
        c->paintEntireComponent(g, true);
        return image.getPixelAt(px, py).getARGB();
    }

    fs::path dir;
};

TEST_F(BpatcherView, EachViewShowsTheContentsThroughAnInnerViewHeldByABpatcherHolder) {
    rux::t_bpatcher *x = bpatcher();
    ASSERT_NE(x, nullptr);
    BPatcherComponent *c = component(x);
    ASSERT_NE(c, nullptr);
    // The flags start as the opposite of what is expected, so both values must come from the call.
    // The component ignores clicks on itself but lets its children have them.
    bool self = true, children = false;
    c->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
    t_object *inner = c->getInnerView();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(object_attr_getobj(inner, gensym("patcher")), &rux::bpatcher_patcher(x)->ob);
    t_object *holder = rux::patcherview_getholder(inner);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(object_classname(holder), gensym("bpatcher_holder"));
    EXPECT_EQ(object_method(holder, gensym("parentpatcherview")), view);
    EXPECT_EQ(object_method(holder, gensym("getassoc")), inner);
    t_rect r{};
    // The rectangle comes back through r, which starts at zero, so 100 and 200 must have been
    // filled in from the box.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(holder, gensym("getrect"), &r)), -1);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.width, 200);
    ASSERT_NE(c->getInnerComponent(), nullptr);
    EXPECT_EQ(c->getInnerComponent()->getParentComponent(), c);
    EXPECT_EQ(c->getInnerComponent()->getBounds(), c->getLocalBounds());
}

TEST_F(BpatcherView, TheOffsetMovesTheContentsRightAndDown) {
    rux::t_bpatcher *x = bpatcher("@offset 20 10");
    ASSERT_NE(x, nullptr);
    BPatcherComponent *c = component(x);
    ASSERT_NE(c, nullptr);
    auto *inner = patchercomponent_of_view(c->getInnerView());
    ASSERT_NE(inner, nullptr);
    t_jbox *probe = rux::jpatcher_boxwithid(rux::bpatcher_patcher(x), gensym("pr"));
    ASSERT_NE(probe, nullptr);
    SelectableComponent *pv = inner->findBoxView(&probe->header);
    ASSERT_NE(pv, nullptr);
    // A box view is larger than its box by the frame margin, so the margin is added to get from
    // the view's corner to the box's. It is a lambda because the place is measured again after the
    // offset changes.
    auto where = [&] {
        return c->getLocalPoint(pv, juce::Point<int>(0, 0)) +
               juce::Point<int>(static_cast<int>(BoxComponent::kFrameMargin), static_cast<int>(BoxComponent::kFrameMargin));
    };
    // The inner box at 10, 60 plus the offset 20, 10 gives 30, 70.
    EXPECT_EQ(where(), juce::Point<int>(30, 70));
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(c->getInnerView(), gensym("minimumviewspan"), &ac, &av);
    ASSERT_EQ(ac, 4);
    // The inner view holds the offset with its sign turned: starting its span at -20, -10 is what
    // pushes the contents right and down.
    EXPECT_EQ(atom_getfloat(av), -20);
    EXPECT_EQ(atom_getfloat(av + 1), -10);
    // The call was given a null pointer and allocated the atoms itself, so they are freed here.
    sysmem_freeptr(av);
    t_atom off[2];
    atom_setfloat(off, 0);
    atom_setfloat(off + 1, 0);
    object_attr_setvalueof(x, gensym("offset"), 2, off);
    EXPECT_EQ(where(), juce::Point<int>(10, 60));
}

TEST_F(BpatcherView, TheFrameIsBlackWithABorderLightBlueUnlockedAndNoneLocked) {
    rux::t_bpatcher *x = bpatcher();
    ASSERT_NE(x, nullptr);
    BPatcherComponent *c = component(x);
    ASSERT_NE(c, nullptr);
    lock(false);
    EXPECT_EQ(c->frameColour(), 0xffadd8e6u);
    // The middle of the left edge is certain to be frame, away from the corners.
    EXPECT_EQ(pixel(c, 0, c->getHeight() / 2), 0xffadd8e6u);
    // The view is still unlocked, so black here shows that the border takes precedence over light
    // blue.
    object_attr_setlong(x, gensym("border"), 1);
    EXPECT_EQ(c->frameColour(), 0xff000000u);
    EXPECT_EQ(pixel(c, 0, c->getHeight() / 2), 0xff000000u);
    object_attr_setlong(x, gensym("border"), 0);
    lock(true);
    EXPECT_EQ(c->frameColour(), 0u);
    // With no frame the pixel shows whatever the contents paint there, so the test just rules out
    // the unlocked colour.
    EXPECT_NE(pixel(c, 0, c->getHeight() / 2), 0xffadd8e6u);
}

// With click-through, a locked click on empty contents goes to what lies behind the box; one on
// an inner box stays.
TEST_F(BpatcherView, ClickThroughPassesEmptyContentsOnly) {
    rux::t_bpatcher *x = bpatcher("@clickthrough 1");
    ASSERT_NE(x, nullptr);
    lock(true);
    BoxComponent *v = boxview(x);
    ASSERT_NE(v, nullptr);
    // Takes a point relative to the box's corner and asks the box view whether it would accept a
    // click there. The local point hides the fixture's method of the same name, hence this->.
    auto hits = [&](double bx, double by) {
        const juce::Point<float> at = this->at(v, 100 + bx, 100 + by);
        return v->hitTest(static_cast<int>(at.x), static_cast<int>(at.y));
    };
    EXPECT_FALSE(hits(150, 20));  // empty contents
    EXPECT_TRUE(hits(20, 65));    // the inner box at 10, 60
    object_attr_setlong(x, gensym("clickthrough"), 0);
    EXPECT_TRUE(hits(150, 20));
}

TEST_F(BpatcherView, TheBoxMayGoBeforeItsViewAndTheViewBeforeTheBox) {
    rux::t_bpatcher *x = bpatcher();
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->views->size(), 1u);
    ASSERT_NE(component(x), nullptr);
    freeobject(&x->box.header);
    // Lets messages posted while the box was freed run before the next bpatcher is made in the
    // same view.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    rux::t_bpatcher *y = bpatcher();
    ASSERT_NE(y, nullptr);
    ASSERT_EQ(y->views->size(), 1u);
    freeobject(view);
    // Dropped along with the object, so that nothing later can reach the freed view through this
    // pointer.
    view = nullptr;
    // The box outlives its view here and must have taken it off its list, or it would keep a
    // dangling pointer.
    EXPECT_TRUE(y->views->empty());
}

}  // namespace

namespace {

// Control and Shift held, a drag on the box moves the contents; the clue shows whole offsets and
// the box shows the dragging hand meanwhile.
TEST_F(BpatcherView, ControlShiftDraggingMovesTheContents) {
    rux::t_bpatcher *x = bpatcher();
    ASSERT_NE(x, nullptr);
    lock(false);
    BoxComponent *v = boxview(x);
    ASSERT_NE(v, nullptr);
    const juce::ModifierKeys mods(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier |
                                  juce::ModifierKeys::leftButtonModifier);
    const juce::Point<float> down = at(v, 150, 150);
    v->mouseDown(boxviewtest::event(v, down, mods));
    EXPECT_EQ(x->dragging, 1);
    EXPECT_NE(v->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
    // From 150, 150 to 162, 141 is 12 right and 9 up, hence the offset of about 12, -9. The
    // tolerance of 1 covers rounding to pixels.
    v->mouseDrag(boxviewtest::event(v, at(v, 162, 141), mods, down, true));
    v->mouseUp(boxviewtest::event(v, at(v, 162, 141), mods, down, true));
    EXPECT_EQ(x->dragging, 0);
    EXPECT_NEAR(x->offset[0], 12, 1);
    EXPECT_NEAR(x->offset[1], -9, 1);
    EXPECT_EQ(rux::jclue_lastshown().title, "Move bpatcher Contents");
    char expected[64];
    // The expected text is built from the offset actually reached, cast to long, which cuts toward
    // zero: 11.6 would read 11 and -8.7 would read -8.
    std::snprintf(expected, sizeof expected, "X Offset %ld, Y Offset %ld", static_cast<long>(x->offset[0]),
                  static_cast<long>(x->offset[1]));
    EXPECT_EQ(rux::jclue_lastshown().text, expected);
}

}  // namespace
