// The bpatcher's component in a parent view, and the container "bpatcher_holder" that the inner
// patcher view uses in place of a window.
#include "bpatcher_component.h"

#include <cmath>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jbox.h"
#include "rux_jkeyboard.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "patcher/interface/classattr.h"
#include "patcher/document/jpatcher.h"
#include "box_component.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"

namespace {

// Shows one patcher inside a box of another. BPatcherComponent owns an inner patcher view, and the
// holder object ties that view to the component and to the parent view: its vis handler places the
// inner view's component inside, and its other handlers answer from the parent view or the
// enclosing box. attach builds the inner view and then sets scroll bars, zoom and offset; orphan
// and the destructor free it. bpatcher_holder_initclass has to run before a holder can be created.
t_class *g_holder = nullptr;

// Owns none of its three pointers: the class is registered without a free method, so they are
// simply dropped with the holder.
struct t_bpatcher_holder {
    t_object ob;
    t_object *innerview;
    BPatcherComponent *component;
    t_object *parentview;
};

juce::Component *component_of_view(t_object *view) {
    // getcomponent writes its answer through the address, so a missing view gives null.
    juce::Component *c = nullptr;
    if (view) object_method(view, PATCHER_SYM("getcomponent"), &c);
    return c;
}

void *holder_new(t_symbol *, long argc, t_atom *argv) {
    // The inner view and the component are required, in this order. The component is no t_object
    // and only travels as one, so it is cast straight back.
    if (argc < 2 || !argv || argv[0].a_type != A_OBJ || argv[1].a_type != A_OBJ) return nullptr;
    auto *x = static_cast<t_bpatcher_holder *>(object_alloc(g_holder));
    if (!x) return nullptr;
    x->innerview = argv[0].a_w.w_obj;
    x->component = reinterpret_cast<BPatcherComponent *>(argv[1].a_w.w_obj);
    // Without a parent view the handlers that need one answer null or do nothing, and getrect
    // falls back to the patching rectangle.
    x->parentview = argc > 2 ? static_cast<t_object *>(atom_getobj(argv + 2)) : nullptr;
    return x;
}

void *holder_vis(t_bpatcher_holder *x) {
    juce::Component *c = component_of_view(x->innerview);
    if (!c || !x->component) return nullptr;
    if (juce::Component *parent = c->getParentComponent()) parent->removeChildComponent(c);
    x->component->addAndMakeVisible(c);
    c->setBounds(0, 0, x->component->getWidth(), x->component->getHeight());
    return nullptr;
}

// Only detaches the component and does not delete it, so a later vis can put it back.
void *holder_invis(t_bpatcher_holder *x) {
    juce::Component *c = component_of_view(x->innerview);
    if (c)
        if (juce::Component *parent = c->getParentComponent()) parent->removeChildComponent(c);
    return nullptr;
}

// Reads the rectangle of the box that holds the inner patcher, choosing by the parent view's mode.
// If no box is found, r keeps what the caller put there; the return value is the same either way.
void *holder_getrect(t_bpatcher_holder *x, t_rect *r) {
    t_object *patcher = x->innerview ? object_attr_getobj(x->innerview, PATCHER_SYM("patcher")) : nullptr;
    auto *box = patcher ? reinterpret_cast<t_jbox *>(reinterpret_cast<rux::t_jpatcher *>(patcher)->box) : nullptr;
    if (r && box) {
        const bool presentation = x->parentview && object_attr_getchar(x->parentview, PATCHER_SYM("presentation"));
        *r = presentation ? box->presentation_rect : box->patching_rect;
    }
    return reinterpret_cast<void *>(-1);
}

void *holder_parentpatcherview(t_bpatcher_holder *x) { return x->parentview; }
void *holder_getwind(t_bpatcher_holder *x) {
    return x->parentview ? object_method(x->parentview, PATCHER_SYM("getwind")) : nullptr;
}
void *holder_focusonvis(t_bpatcher_holder *) { return nullptr; }
void *holder_getassoc(t_bpatcher_holder *x) { return x->innerview; }
void *holder_selectwindow(t_bpatcher_holder *x) {
    if (x->parentview) object_method(x->parentview, PATCHER_SYM("selectwindow"));
    return nullptr;
}
void *holder_nothing(t_bpatcher_holder *) { return nullptr; }

// A closed hand, drawn once: palm, four curled fingers and a thumb, black on white.
juce::Image hand_picture() {
    juce::Image image(juce::Image::ARGB, 16, 16, true);
    juce::Graphics g(image);
    juce::Path hand;
    hand.addRoundedRectangle(3.5f, 6.5f, 10.0f, 8.0f, 2.5f);
    // The left edges fall at 3.5, 6, 8.5 and 11, so the last finger ends at 13.5, flush with the
    // palm.
    for (int i = 0; i < 4; ++i) hand.addRoundedRectangle(3.5f + 2.5f * i, 3.5f, 2.5f, 5.0f, 1.2f);
    hand.addRoundedRectangle(1.5f, 7.5f, 3.0f, 4.0f, 1.2f);
    g.setColour(juce::Colours::white);
    g.fillPath(hand);
    g.setColour(juce::Colours::black);
    g.strokePath(hand, juce::PathStrokeType(1.0f));
    return image;
}

}  // namespace

BPatcherComponent::BPatcherComponent(rux::t_bpatcher *b, t_object *parent) : box(b), parentView(parent) {
    // Empty areas of this component take no clicks; its children, the inner canvas among them,
    // still do.
    setInterceptsMouseClicks(false, true);
}

BPatcherComponent::~BPatcherComponent() {
    // The holder keeps a bare pointer to this component, so the inner view has to go first.
    freeInnerView();
}

void BPatcherComponent::freeInnerView() {
    t_object *v = innerView;
    // Cleared before the free, so code called back while the view goes finds none and cannot free
    // it twice.
    innerView = nullptr;
    if (v) object_free(v);
}

juce::Component *BPatcherComponent::getInnerComponent() const {
    return innerView ? patchercomponent_of_view(innerView) : nullptr;
}

void BPatcherComponent::attach(rux::t_jpatcher *p) {
    // The old view goes even when p is null, so attaching null just empties the component.
    freeInnerView();
    if (!p || !box) return;
    // The second atom names the holder class; the last two are what holder_new expects after the
    // inner view.
    t_atom av[4];
    atom_setobj(av, p);
    atom_setsym(av + 1, PATCHER_SYM("bpatcher_holder"));
    atom_setobj(av + 2, this);
    atom_setobj(av + 3, parentView);
    innerView = static_cast<t_object *>(object_new_typed(PATCHER_SYM("nobox"), PATCHER_SYM("patcherview"), 4, av));
    if (!innerView) return;
    applyScroll(box->enablehscroll != 0, box->enablevscroll != 0);
    object_attr_setobj(innerView, PATCHER_SYM("owner"), nullptr);
    object_method(innerView, PATCHER_SYM("vis"));
    applyZoom();
    // Comes last because it works out a scroll position on the canvas, which should already have
    // its scroll bars and zoom.
    applyOffset();
}

// Lets the component outlive its bpatcher: with box null, attach builds nothing and applyOffset,
// hitTest and frameColour do not read it.
void BPatcherComponent::orphan() {
    freeInnerView();
    box = nullptr;
}

void BPatcherComponent::applyZoom() {
    if (!innerView || !parentView) return;
    object_attr_setfloat(innerView, PATCHER_SYM("zoomfactor"), object_attr_getfloat(parentView, PATCHER_SYM("zoomfactor")));
}

void BPatcherComponent::applyScroll(bool h, bool v) {
    if (!innerView) return;
    object_attr_setchar(innerView, PATCHER_SYM("enablehscroll"), h ? 1 : 0);
    object_attr_setchar(innerView, PATCHER_SYM("enablevscroll"), v ? 1 : 0);
    // setScrollBarsShown takes the vertical flag first, hence the swapped order.
    if (PatcherComponent *pc = patchercomponent_of_view(innerView))
        if (PatcherViewport *vp = pc->getViewport()) vp->setScrollBarsShown(v, h);
}

void BPatcherComponent::applyOffset() {
    PatcherComponent *pc = innerView ? patchercomponent_of_view(innerView) : nullptr;
    if (!pc || !box) return;
    // The offset is negated: -30, -20 brings patcher point 30, 20 to the top-left corner. For a
    // component of 200 by 100 the span is then 30, 20, 200, 100.
    const double ox = box->offset[0], oy = box->offset[1];
    t_atom span[4];
    atom_setfloat(span, -ox);
    atom_setfloat(span + 1, -oy);
    atom_setfloat(span + 2, getWidth());
    atom_setfloat(span + 3, getHeight());
    object_attr_setvalueof(innerView, PATCHER_SYM("minimumviewspan"), 4, span);
    // Runs between setting the span and converting the point, so the scroll position is worked out
    // on current bounds.
    pc->updateCanvasBounds();
    PatcherViewport *vp = pc->getViewport();
    if (!vp) return;
    const juce::Point<int> world = pc->patcherToWorld(-ox, -oy);
    juce::Component *content = vp->getViewedComponent();
    // The viewport's position is measured in the component it scrolls, so the world point is
    // converted to that one's coordinates.
    const juce::Point<int> at = content ? content->getLocalPoint(pc->getWorld(), world) : world;
    vp->setEffectiveViewPosition(at);
}

bool BPatcherComponent::hitTest(int x, int y) {
    // With the constructor's click setting, the base test succeeds only where a child takes the
    // point.
    if (!juce::Component::hitTest(x, y)) return false;
    const auto mods = juce::ModifierKeys::currentModifiers;
    // Turning the point down lets a shift-control drag reach what lies behind instead of the inner
    // patch, if the box has lockeddragscroll set.
    if (box && box->lockeddragscroll && mods.isShiftDown() && mods.isCtrlDown()) return false;
    // The enclosing box view decides the rest in its own coordinates, so the inner patch gets no
    // click that the box would refuse.
    if (auto *holder = findParentComponentOfClass<BoxComponent>()) {
        const juce::Point<int> p = holder->getLocalPoint(this, juce::Point<int>(x, y));
        return holder->hitTest(p.x, p.y);
    }
    return true;
}

// Returns ARGB, with 0 for no frame. A border wins and is black in either lock state; without one
// the frame is light blue while the parent view is unlocked.
uint32_t BPatcherComponent::frameColour() const {
    if (box && box->border) return 0xff000000u;
    if (parentView && !object_attr_getchar(parentView, PATCHER_SYM("locked"))) return 0xffadd8e6u;
    return 0;
}

// Drawn after the children, as the inner canvas fills the component and would cover the frame.
void BPatcherComponent::paintOverChildren(juce::Graphics &g) {
    const uint32_t c = frameColour();
    if (!c) return;
    g.setColour(juce::Colour(c));
    g.drawRect(getLocalBounds(), 1);
}

void BPatcherComponent::resized() {
    PatcherComponent *pc = innerView ? patchercomponent_of_view(innerView) : nullptr;
    if (!pc) return;
    PatcherViewport *vp = pc->getViewport();
    // The new bounds may shift the scroll position, so it is read before and put back after.
    const juce::Point<int> kept = vp ? vp->getEffectiveViewPosition() : juce::Point<int>();
    pc->setBounds(getLocalBounds());
    if (vp) vp->setEffectiveViewPosition(kept);
}

namespace bpatcherview {

BPatcherComponent *make(rux::t_bpatcher *x, t_object *parentview) { return new BPatcherComponent(x, parentview); }
void attach(BPatcherComponent *c, rux::t_jpatcher *p) {
    if (c) c->attach(p);
}
void orphan(BPatcherComponent *c) {
    if (c) c->orphan();
}
t_object *parentview(BPatcherComponent *c) { return c ? c->getParentView() : nullptr; }
t_object *innerview(BPatcherComponent *c) { return c ? c->getInnerView() : nullptr; }
void applyoffset(BPatcherComponent *c) {
    if (c) c->applyOffset();
}
void applyzoom(BPatcherComponent *c) {
    if (c) c->applyZoom();
}
void applyscroll(BPatcherComponent *c, bool h, bool v) {
    if (c) c->applyScroll(h, v);
}
void relayout(BPatcherComponent *c) {
    if (!c) return;
    c->resized();
    c->repaint();
}

juce::MouseCursor draggingHand() {
    // Drawn on first use and kept; the hot spot 8, 8 is the middle of the 16 by 16 picture.
    static const juce::Image picture = hand_picture();
    return juce::MouseCursor(picture, 8, 8);
}

void draggingcursor(BPatcherComponent *c, bool on) {
    if (!c) return;
    const juce::MouseCursor cursor = on ? draggingHand() : juce::MouseCursor(juce::MouseCursor::NormalCursor);
    c->setMouseCursor(cursor);
    // hitTest can turn the mouse away from this component, and the pointer is then over the
    // parent, so that needs the same cursor.
    if (juce::Component *holder = c->getParentComponent()) holder->setMouseCursor(cursor);
}

}  // namespace bpatcherview

namespace rux {

void bpatcher_holder_initclass() {
    // The class is registered once; later calls return here.
    if (g_holder) return;
    t_class *c = class_new("bpatcher_holder", reinterpret_cast<t_method>(holder_new), nullptr,
                           sizeof(t_bpatcher_holder), nullptr, A_GIMME, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<t_method>(holder_vis), "vis", 0);
    class_addmethod(c, reinterpret_cast<t_method>(holder_invis), "invis", 0);
    // A_CANT keeps these handlers from being called by a message in a patch, as some take raw
    // pointers.
    auto add = [c](auto fn, const char *name) { class_addmethod(c, reinterpret_cast<t_method>(fn), name, A_CANT, 0); };
    add(holder_getrect, "getrect");
    add(holder_parentpatcherview, "parentpatcherview");
    add(holder_getwind, "getwind");
    add(holder_focusonvis, "focusonvis");
    add(holder_getassoc, "getassoc");
    add(holder_selectwindow, "selectwindow");
    // What the inner view tells a window and a box-held view: nothing to do here.
    for (const char *s : {"retain", "imbed", "unimbed"}) add(holder_nothing, s);
    class_register(PATCHER_SYM("nobox"), c);
    g_holder = c;
}

}  // namespace rux
