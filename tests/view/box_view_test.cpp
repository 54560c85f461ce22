// Box views without a display: what the box object hears of clicks, drags and keys in locked and
// unlocked views at any zoom, hosted components, image buffering and file drops.
#include "box_view_fixture.h"

#include "common/toolkit_environment.h"
#include "tools/clue/jclue.h"
#include "view/canvas/toolbar_caption.h"

namespace {

using namespace boxviewtest;

// Drives box components directly: a test makes a box, locks or unlocks the view, passes synthetic
// events to the component's handlers and then reads back what the object recorded. The records
// build up through a test, so a later count includes earlier messages unless heard() is cleared
// first. Several tests press at canvas point 110, 58 and expect 10, 8, which relies on the default
// box standing at 100, 50. The help preference belongs to no view or box, so it is saved before
// each test and put back afterwards.
class BoxView : public BoxViewFixture {
protected:
    void SetUp() override {
        BoxViewFixture::SetUp();
        helpBefore = preferences_getchar("helpinlockedpatchers");
    }
    void TearDown() override {
        preferences_setchar("helpinlockedpatchers", helpBefore);
        BoxViewFixture::TearDown();
    }
    char helpBefore = 0;
};

TEST_F(BoxView, ALockedClickTellsThePointRelativeToTheBoxAtAnyZoom) {
    BoxComponent *v = make("boxviewplain");
    ASSERT_NE(v, nullptr);
    lock(true);
    for (double zoom : {1.0, 2.0, 0.5, 1.5}) {
        pc->setZoom(zoom);
        // Without this, a zoom at which no message came would still find the record of the zoom
        // before it and pass the null check.
        heard().clear();
        const juce::Point<float> pt = at(v, 110, 58);
        v->mouseDown(event(v, pt, juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier));
        const Heard *h = last("mousedown");
        ASSERT_NE(h, nullptr) << zoom;
        EXPECT_EQ(h->view, view);
        // Half a pixel is the allowed error, turned into canvas units: 0.25 at zoom 2, but a whole
        // unit at zoom 0.5. The 1e-9 keeps floating-point noise from failing a value that lies
        // right on the limit.
        EXPECT_NEAR(h->x, 10, 0.5 / zoom + 1e-9) << zoom;
        EXPECT_NEAR(h->y, 8, 0.5 / zoom + 1e-9) << zoom;
        // Masking with the two expected bits leaves the check indifferent to other flags the
        // message may carry.
        EXPECT_EQ(h->modifiers & (JKEYBOARD_MOD_SHIFT | JKEYBOARD_MOD_LEFTBUTTON),
                  JKEYBOARD_MOD_SHIFT | JKEYBOARD_MOD_LEFTBUTTON);
        EXPECT_EQ(h->a, 0);
        EXPECT_EQ(h->b, 0);
    }
}

TEST_F(BoxView, UnlockedTheObjectHearsNothingUnlessInteractionIsOn) {
    BoxComponent *v = make("boxviewplain");
    ASSERT_NE(v, nullptr);
    lock(false);
    const auto e = event(v, at(v, 110, 58));
    v->mouseEnter(e);
    v->mouseMove(e);
    v->mouseDown(e);
    v->mouseDrag(e);
    v->mouseUp(e);
    v->mouseDoubleClick(e);
    EXPECT_TRUE(heard().empty());
    // Control hands the gesture to the object (the view interacts until the button goes up).
    const auto ctrl = event(v, at(v, 110, 58), juce::ModifierKeys::ctrlModifier);
    // The view stays unlocked here, so Control alone makes the difference from the silent events
    // above.
    v->mouseDown(ctrl);
    EXPECT_EQ(count("mousedown"), 1);
    v->mouseUp(ctrl);
    EXPECT_EQ(count("mouseup"), 1);
    // The interaction was lent for one gesture: after the release the view's attribute reads 0,
    // and the plain press that follows leaves the count at 1.
    EXPECT_EQ(object_attr_getchar(view, gensym("unlockedinteraction")), 0);
    v->mouseDown(e);
    EXPECT_EQ(count("mousedown"), 1);
}

// A box class that does not take the wheel.
t_class *nowheel_class() {
    // The static initializer runs once, so the class is registered a single time however often
    // this function is called.
    static t_class *c = [] {
        // The unary plus turns the captureless lambda into a plain function pointer, which the
        // reinterpret_cast needs; a lambda object can't be cast that way.
        t_class *k = class_new("boxviewnowheel", reinterpret_cast<t_method>(+[](t_symbol *s, long argc, t_atom *argv) -> void * {
                                   auto *x = static_cast<t_probebox *>(object_alloc(class_findbyname(gensym("box"), s)));
                                   if (!x) return nullptr;
                                   jbox_new(&x->box, 0, argc, argv);
                                   x->box.object = &x->box.header;
                                   jbox_ready(&x->box);
                                   return x;
                               }),
                               reinterpret_cast<t_method>(probe_free), sizeof(t_probebox), nullptr, A_GIMME, 0);
        jbox_initclass(k, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// The wheel over a box scrolls the canvas unless the box takes it, which it does only in a
// locked view.
TEST_F(BoxView, AWheelTheBoxDoesNotTakeScrollsTheCanvas) {
    // The class has to be registered before make() asks for a box of that name below.
    nowheel_class();
    // The distant box stretches the canvas well past the viewport. Without that room the view
    // position could not change, and the checks for a positive movement would fail.
    ASSERT_NE(make("boxviewplain", "@patching_rect 2000 2000 60 20"), nullptr);  // a canvas to scroll over
    BoxComponent *takes = make("boxviewplain");
    BoxComponent *plain = make("boxviewnowheel", "@patching_rect 100 150 60 20");
    ASSERT_TRUE(takes && plain);
    pc->updateCanvasBounds();
    auto *viewport = pc->getViewport();
    // Answers how far one wheel step moved the viewport. It measures from the position just before
    // the step because earlier calls have already scrolled the canvas. The negative vertical delta
    // scrolls down, so a canvas that scrolls gives a positive answer and a box that keeps the
    // wheel gives 0.
    auto wheel = [&](BoxComponent *v) {
        const int before = viewport->getViewPosition().y;
        juce::MouseWheelDetails w{0.0f, -0.5f, false, false, false};
        v->mouseWheelMove(event(v, {10, 10}), w);
        return viewport->getViewPosition().y - before;
    };
    // A box without a wheel method lets the canvas scroll in both lock states, so the lock alone
    // does not decide it.
    for (bool locked : {false, true}) {
        lock(locked);
        heard().clear();
        EXPECT_GT(wheel(plain), 0) << "locked " << locked;
        EXPECT_EQ(count("mousewheel"), 0);
    }
    lock(true);
    EXPECT_EQ(wheel(takes), 0);
    ASSERT_EQ(count("mousewheel"), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(last("mousewheel")->b), -0.5f);
    // The same box that kept the wheel a moment ago now lets it through. The record is cleared
    // first because it still holds the locked step.
    lock(false);
    heard().clear();
    EXPECT_GT(wheel(takes), 0);
    EXPECT_EQ(count("mousewheel"), 0);
}

TEST_F(BoxView, AltClickInALockedViewAsksForHelpOnlyWithThePreference) {
    BoxComponent *v = make("boxviewplain");
    ASSERT_NE(v, nullptr);
    lock(true);
    const auto alt = event(v, at(v, 105, 55), juce::ModifierKeys::altModifier);
    // The same event is sent twice with just the preference changed. With 1 it becomes a help
    // request and no press; with 0 the help count stays at 1 and the press arrives as an ordinary
    // one.
    preferences_setchar("helpinlockedpatchers", 1);
    v->mouseDown(alt);
    EXPECT_EQ(count("help"), 1);
    EXPECT_EQ(count("mousedown"), 0);
    preferences_setchar("helpinlockedpatchers", 0);
    v->mouseDown(alt);
    EXPECT_EQ(count("help"), 1);
    EXPECT_EQ(count("mousedown"), 1);
}

TEST_F(BoxView, ARelativeDragIgnoresSubPixelStepsAndReleasesWhereItWentDown) {
    BoxComponent *v = make("boxviewplain");
    ASSERT_NE(v, nullptr);
    // Set through the attribute and then read from the struct, so a failure to store the flag
    // shows up here and not as a puzzling drag result.
    object_attr_setchar(box, gensym("mousedragdelta"), 1);
    ASSERT_TRUE(box->mousedragdelta);
    lock(true);
    const juce::Point<float> down = at(v, 110, 58);
    v->mouseDown(event(v, down));
    // A move of 0.4, 0.3 comes to no whole unit in either direction, so no message is sent.
    v->mouseDrag(event(v, down + juce::Point<float>(0.4f, 0.3f), {}, down, true));
    EXPECT_EQ(count("mousedragdelta"), 0);
    // The pointer is now 3.4, -2.0 from the press, which is told as the whole step 3, -2. In this
    // mode the delta message replaces mousedrag, whose count stays 0.
    v->mouseDrag(event(v, down + juce::Point<float>(3.4f, -2.0f), {}, down, true));
    ASSERT_EQ(count("mousedragdelta"), 1);
    EXPECT_EQ(last("mousedragdelta")->x, 3);
    EXPECT_EQ(last("mousedragdelta")->y, -2);
    EXPECT_EQ(count("mousedrag"), 0);
    // The button goes up 30, 20 away from the press, yet the object must be told the point where
    // it went down, 10, 8, to within half a pixel at zoom 1.
    v->mouseUp(event(v, down + juce::Point<float>(30, 20), {}, down, true));
    const Heard *up = last("mouseup");
    ASSERT_NE(up, nullptr);
    EXPECT_NEAR(up->x, 10, 0.5);
    EXPECT_NEAR(up->y, 8, 0.5);
}

// A hosted component that records its clicks.
struct Hosted : juce::Component {
    void mouseDown(const juce::MouseEvent &) override { ++downs; }
    void mouseUp(const juce::MouseEvent &) override { ++ups; }
    int downs = 0, ups = 0;
};

TEST_F(BoxView, ControlShiftGivesAHostedComponentsClickToTheObject) {
    BoxComponent *v = make("boxviewplain");
    ASSERT_NE(v, nullptr);
    lock(false);
    auto *hosted = new Hosted;
    v->setContainedComponent(hosted);
    const juce::Point<float> pt = at(v, 110, 58);
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    // Control alone sends the press and release to the hosted component, and the object hears
    // neither.
    v->mouseDown(event(v, pt, ctrl));
    v->mouseUp(event(v, pt, ctrl));
    EXPECT_EQ(hosted->downs, 1);
    EXPECT_EQ(hosted->ups, 1);
    EXPECT_EQ(count("mousedown"), 0);
    // Unlocked, the hosted component ignores clicks again once the gesture is over.
    bool self = true, children = true;
    // Both flags start as true, so the false read below must have been written by this call.
    hosted->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    const auto both = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier;
    // With Shift added the gesture goes past the hosted component: its count stays at 1 from the
    // first click, while the object gets its first press and release.
    v->mouseDown(event(v, pt, both));
    v->mouseUp(event(v, pt, both));
    EXPECT_EQ(hosted->downs, 1);
    EXPECT_EQ(count("mousedown"), 1);
    EXPECT_EQ(count("mouseup"), 1);
}

TEST_F(BoxView, TheViewHandsAContainedComponentToTheBoxView) {
    BoxComponent *v = make("boxviewplain");
    ASSERT_NE(v, nullptr);
    juce::Component *found = nullptr;
    // The view gives its answer through the pointer argument. The box's header tells it which box
    // is meant, here and in the two messages below.
    object_method(view, gensym("boxcomponent"), &box->header, &found);
    EXPECT_EQ(found, v);
    auto *hosted = new Hosted;
    object_method(view, gensym("setcontainedcomponent"), &box->header, hosted);
    EXPECT_EQ(v->getContainedComponent(), hosted);
    EXPECT_EQ(hosted->getParentComponent(), v);
    // A null component takes the hosted one out again, leaving the box view without contents.
    object_method(view, gensym("setcontainedcomponent"), &box->header, nullptr);
    EXPECT_EQ(v->getContainedComponent(), nullptr);
}

TEST_F(BoxView, TheHostedComponentSitsInsideTheTruncatedMargin) {
    BoxComponent *v = make("boxviewplain");
    ASSERT_NE(v, nullptr);
    auto *hosted = new Hosted;
    v->setContainedComponent(hosted);
    pc->setZoom(1.5);  // 4.5 truncates to 4
    // The truncated margin is taken off both sides, 4 + 4 = 8. Rounding the total of 9 instead
    // would give a size that doesn't match the position.
    EXPECT_EQ(hosted->getBounds(), juce::Rectangle<int>(4, 4, v->getWidth() - 8, v->getHeight() - 8));
}

TEST_F(BoxView, NoImageBufferAboveZoomFour) {
    BoxComponent *v = make("boxviewplain", "@patching_rect 10 10 40 20 @useimagebuffer 1");
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(box->useimagebuffer);
    struct Case {
        double zoom;
        bool buffered;
    } cases[] = {{1.0, true}, {4.0, true}, {5.0, false}, {2.0, true}};
    for (const Case &c : cases) {
        pc->setZoom(c.zoom);
        // Called by hand so that the buffering choice is made for each zoom without relying on the
        // zoom change to resize the view.
        v->resized();
        EXPECT_EQ(v->getCachedComponentImage() != nullptr, c.buffered) << c.zoom;
    }
}

TEST_F(BoxView, FilesAreRefusedWithoutCandropfiles) {
    BoxComponent *plain = make("boxviewplain");
    ASSERT_NE(plain, nullptr);
    const juce::StringArray files{"/tmp/a.txt"};
    EXPECT_FALSE(plain->isInterestedInFileDrag(files));
    BoxComponent *taking = make("boxviewfiles");
    ASSERT_NE(taking, nullptr);
    EXPECT_TRUE(taking->isInterestedInFileDrag(files));
    // An empty list is refused even by a box that takes files.
    EXPECT_FALSE(taking->isInterestedInFileDrag({}));
    taking->fileDragEnter(files, 3, 4);
    EXPECT_TRUE(taking->isFileDragOver());
    // The drop both delivers the files to the object and ends the drag-over state that
    // fileDragEnter began; no separate exit call is needed.
    taking->filesDropped(files, 3, 4);
    ASSERT_EQ(count("dropfiles"), 1);
    EXPECT_EQ(last("dropfiles")->modifiers, 1);
    EXPECT_FALSE(taking->isFileDragOver());
}

TEST_F(BoxView, KeysReachTheObjectOnlyWhenItInteracts) {
    BoxComponent *v = make("boxviewplain");
    ASSERT_NE(v, nullptr);
    lock(false);
    // False tells JUCE that the key was not used, so it can be offered to other components.
    EXPECT_FALSE(v->keyPressed(juce::KeyPress('a', {}, 'a')));
    EXPECT_EQ(count("key"), 0);
    lock(true);
    // Makes the object claim the key, so that keyPressed has a true answer to pass back.
    answers().consumeKeys = true;
    EXPECT_TRUE(v->keyPressed(juce::KeyPress('a', {}, 'a')));
    ASSERT_EQ(count("key"), 1);
    EXPECT_EQ(last("key")->y, 'a');
}

TEST_F(BoxView, AKeyFilterRewritesTheKeyWithoutControlCharacters) {
    BoxComponent *v = make("boxviewplain");
    ASSERT_NE(v, nullptr);
    struct Case {
        long to;
        juce::juce_wchar expect;
    } cases[] = {{'b', 'b'}, {4, 0}, {127, 0}, {31, 0}, {9, 9}};
    for (const Case &c : cases) {
        answers().filterCharTo = c.to;
        // Built anew for each case because filterKey changes the key in place.
        juce::KeyPress key('a', juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier, 'a');
        EXPECT_TRUE(v->filterKey(key));
        EXPECT_EQ(key.getTextCharacter(), c.expect) << c.to;
        EXPECT_TRUE(key.getModifiers().isShiftDown());
        EXPECT_TRUE(key.getModifiers().isAltDown());
        // Shift and Alt must survive the rewrite, and a control code as the new character must not
        // bring in a Control modifier.
        EXPECT_FALSE(key.getModifiers().isCtrlDown());
    }
    // filterCharTo still holds 9 from the last case, so this also shows that a refusal wins over a
    // rewrite.
    answers().refuseKeys = true;
    juce::KeyPress key('a', {}, 'a');
    EXPECT_FALSE(v->filterKey(key));
}

TEST_F(BoxView, PresentationPlacesABoxByItsPresentationRectangleOnlyWhenItIsInIt) {
    BoxComponent *in = make("boxviewplain", "@patching_rect 100 50 60 20 @presentation_rect 10 10 30 30 @presentation 1");
    ASSERT_NE(in, nullptr);
    // The mode is switched after the box was made, so getBoxRect has to follow the view's current
    // mode: x is 10, not 100.
    object_attr_setchar(view, gensym("presentation"), 1);
    t_rect r = in->getBoxRect();
    EXPECT_DOUBLE_EQ(r.x, 10);
    // The same rectangles without the presentation flag: having a presentation_rect is not enough,
    // and the box falls back to its patching rectangle at x 100.
    BoxComponent *out = make("boxviewplain", "@patching_rect 100 50 60 20 @presentation_rect 10 10 30 30");
    ASSERT_NE(out, nullptr);
    r = out->getBoxRect();
    EXPECT_DOUBLE_EQ(r.x, 100);
    out->presentationChanged();
    EXPECT_FALSE(out->isVisible());
    in->presentationChanged();
    EXPECT_TRUE(in->isVisible());
}

TEST_F(BoxView, OneCaptionAtATimeAndTheSameRequestKeepsIt) {
    BoxComponent *v = make("boxviewplain");
    ASSERT_NE(v, nullptr);
    BoxComponent::showCaptionFor(v, "first", 2, 3, 40, 0);
    auto *first = dynamic_cast<ToolbarCaptionComponent *>(BoxComponent::currentCaption());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text, "first");
    // Under the requested rectangle, whose zero height is the component's.
    EXPECT_EQ(first->getY(), v->getScreenY() + 3 + v->getHeight() + 2);
    // An identical request must leave the same component in place, so the pointers are compared
    // and not just the text.
    BoxComponent::showCaptionFor(v, "first", 2, 3, 40, 0);
    EXPECT_EQ(BoxComponent::currentCaption(), first);
    BoxComponent::showCaptionFor(v, "second", 2, 3, 40, 0);
    auto *second = dynamic_cast<ToolbarCaptionComponent *>(BoxComponent::currentCaption());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text, "second");
    BoxComponent::hideCaption();
    EXPECT_EQ(BoxComponent::currentCaption(), nullptr);
}

TEST_F(BoxView, EnteringALockedBoxShowsItsAnnotationInTheClueWindow) {
    lock(true);
    struct Case {
        const char *attrs;
        bool shown;
        const char *title;
        long highlight;
    } cases[] = {
        {"@patching_rect 10 10 40 20 @annotation \"turns it on\" @varname osc", true, "boxviewplain (osc)", 1},
        {"@patching_rect 10 10 40 20", false, "", 0},
    };
    for (const Case &c : cases) {
        BoxComponent *v = make("boxviewplain", c.attrs);
        ASSERT_NE(v, nullptr);
        // The count runs on from earlier showings, so each case compares it with its own starting
        // value.
        const long before = rux::jclue_lastshown().shows;
        v->mouseEnter(event(v, at(v, 15, 15)));
        EXPECT_EQ(count("mouseenter") > 0, true);
        EXPECT_EQ(rux::jclue_lastshown().shows > before, c.shown) << c.attrs;
        if (c.shown) {
            EXPECT_EQ(rux::jclue_lastshown().title, c.title);
            EXPECT_EQ(rux::jclue_lastshown().text, "turns it on");
            EXPECT_EQ(rux::jclue_lastshown().highlight, c.highlight);
        }
    }
}

}  // namespace

namespace {

// The box view draws its frame through the cached layers: painting it makes the background or
// frame layer for this view and box, valid afterwards, and a size change marks it for redrawing.
TEST_F(BoxView, PaintingDrawsTheFrameThroughTheBoxsCachedLayers) {
    BoxComponent *v = make("boxviewplain");
    ASSERT_NE(v, nullptr);
    // The image starts fully transparent, so a pixel with some alpha later on must come from the
    // paint.
    juce::Image img(juce::Image::ARGB, v->getWidth(), v->getHeight(), true);
    {
        // The inner scope destroys the graphics context before the pixels are read, so that its
        // drawing is finished.
        juce::Graphics g(img);
        v->paintEntireComponent(g, false);
    }
    BoxLayerTable *table = BoxLayerTable::find(view, &box->header);
    ASSERT_NE(table, nullptr) << "the view's paint keeps its layers";
    t_boxlayer *frame = table->getLayer(gensym("#framelayer"), false);
    t_boxlayer *bg = table->getLayer(gensym("#bglayer"), false);
    ASSERT_TRUE(frame || bg);
    // Either layer may be missing, but not both; the frame layer is preferred when it exists.
    t_boxlayer *layer = frame ? frame : bg;
    EXPECT_NE(layer->invalid, 1) << "painted and valid";
    // Something of the frame reached the image.
    bool drawn = false;
    for (int y = 0; y < img.getHeight() && !drawn; ++y)
        for (int x = 0; x < img.getWidth() && !drawn; ++x) drawn = img.getPixelAt(x, y).getAlpha() != 0;
    EXPECT_TRUE(drawn);
    // Locking changes what the frame shows: the layers are redrawn.
    lock(true);
    // Nothing has painted since the lock changed, so the mark is still standing on the same layer.
    EXPECT_EQ(layer->invalid, 1);
}

}  // namespace
