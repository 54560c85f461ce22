// The inspector button of a box view.
#include "inspector_button.h"

#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "graphics/text/jfont.h"
#include "tools/clue/jclue.h"
#include "view/canvas/editing/canvas_edit_util.h"
#include "view/canvas/patcher_component.h"

// Draws a small round button beside a box and turns a click released inside it into a message to
// the patcher. The press settles which of two messages the click will send, a drag tracks whether
// the pointer is still inside, and the release sends "objectlist" or "inspector" with the box as
// argument. The button listens to its box view: it follows the view's moves and deletes itself
// when the view is deleted. The canvas may point at the button, so the destructor clears that
// pointer.
InspectorButtonComponent::InspectorButtonComponent(PatcherComponent *canvas, SelectableComponent *boxView)
    : ZoomableComponent(canvas->getZoomState()), canvas(canvas), boxView(boxView) {
    shadow.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&shadow);
    setInterceptsMouseClicks(true, true);
    boxView->addComponentListener(this);
}

InspectorButtonComponent::~InspectorButtonComponent() {
    // The base component keeps only a pointer to the shadow, which is a member and is destroyed
    // before the base, so it is detached first.
    setComponentEffect(nullptr);
    boxView->removeComponentListener(this);
    if (canvas->inspectorButton == this) canvas->inspectorButton = nullptr;
}

void InspectorButtonComponent::componentBeingDeleted(juce::Component &) { delete this; }

juce::Rectangle<double> InspectorButtonComponent::canvasBoundsFor(SelectableComponent *boxView) {
    double x = 0, y = 0, w = 0, h = 0;
    boxView->getCanvasBounds(&x, &y, &w, &h);
    // A box at x 100, y 50 with height 20 gives a square at 94, 54, so the button overlaps the
    // box's left edge.
    return {x - 6, y + h * 0.5 - 6, 14, 14};
}

void InspectorButtonComponent::getCanvasBounds(double *x, double *y, double *w, double *h) {
    const juce::Rectangle<double> r = canvasBoundsFor(boxView);
    *x = r.getX();
    *y = r.getY();
    *w = r.getWidth();
    *h = r.getHeight();
}

bool InspectorButtonComponent::objectListTest() const {
    t_jbox *box = canvasedit::box(boxView);
    return box && object_classname(&box->header) == gensym("newobj") && canvas->getEditBox() == boxView;
}

void InspectorButtonComponent::mouseEnter(const juce::MouseEvent &) {
    hover = 1;
    repaint();
    jclue_showelement(objectListTest() ? "objectlistbutton" : "inspectorbutton", "jpatcher");
}

void InspectorButtonComponent::mouseExit(const juce::MouseEvent &) {
    hover = 0;
    repaint();
    jclue_show("", -1, "");
}

void InspectorButtonComponent::mouseDown(const juce::MouseEvent &e) {
    pressed = 1;
    repaint();
    canvas->getSelectedBoxes().deselectAll();
    // Kept for the release, by which time the editing may have ended and objectListTest() would
    // answer differently.
    objectListMode = objectListTest() ? 1 : 0;
    // A plain click on the box selects it.
    if (!objectListMode) canvas->boxMouseDown(boxView, e.getEventRelativeTo(boxView));
}

void InspectorButtonComponent::mouseDrag(const juce::MouseEvent &e) {
    const char inside = e.x >= 0 && e.x < getWidth() && e.y >= 0 && e.y < getHeight() ? 1 : 0;
    if (inside != pressed) {
        pressed = inside;
        repaint();
    }
}

void InspectorButtonComponent::mouseUp(const juce::MouseEvent &e) {
    pressed = 0;
    repaint();
    if (e.x < 0 || e.x >= getWidth() || e.y < 0 || e.y >= getHeight()) return;
    // The release may end editing or rebuild the box: keep what is needed first.
    t_object *patcher = canvas->getPatcher();
    t_jbox *box = canvasedit::box(boxView);
    t_symbol *selector = gensym(objectListMode ? "objectlist" : "inspector");
    juce::Component::SafePointer<juce::Component> alive(this);
    canvas->boxMouseUp(boxView, e.getEventRelativeTo(boxView));
    // Only locals are used from here on, since the button goes when its box view does.
    if (!box || !rux_object_isalive(box)) return;
    t_atom a;
    atom_setobj(&a, box);
    object_method_typed(patcher, selector, 1, &a, nullptr);
    (void)alive;
}

void InspectorButtonComponent::paintZoomed(juce::Graphics &g, const juce::AffineTransform &t) {
    g.addTransform(t);
    // Pressed, the 12-unit circle ends at 13 and still fits the 14-unit square.
    if (pressed) g.setOrigin(1, 1);
    juce::Path ellipse;
    ellipse.addEllipse(0, 0, 12, 12);
    g.setColour(hover ? colour.darker(0.4f) : colour);
    g.fillPath(ellipse);
    g.setColour(juce::Colours::white);
    if (objectListTest()) {
        g.drawLine(3, 4.5f, 9, 4.5f, 1);
        g.drawLine(3, 7.5f, 9, 7.5f, 1);
    } else {
        g.setFont(juce::Font(rux::graphics::toolkit_face("Arial"), 14.0f, juce::Font::bold));
        g.drawFittedText("i", juce::Rectangle<int>(0, 1, 12, 12), juce::Justification::centred, 1);
    }
}
