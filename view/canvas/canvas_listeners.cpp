// The standing listeners of a patcher canvas: assistance, layout feedback and the signal probe.
#include "view/canvas/canvas_listeners.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/jbox_assist.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatcher_boxlist.h"
#include "patcher/jpatchline.h"
#include "tools/clue/jclue.h"
#include "view/canvas/box_component.h"
#include "view/canvas/canvas_edit_util.h"
#include "view/canvas/patchline_component.h"

namespace {

t_symbol *sym(const char *s) { return gensym(s); }

void clear_clue() { jclue_show("", -1, ""); }

// The attribute lets the compiler check the arguments from the second on against the format in the
// first.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
    // Longer results are cut to 511 characters plus the terminator, which matters for messages
    // that include a box's description.
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Assistance

AssistanceComponent::AssistanceComponent(PatcherComponent *owner) : owner(owner) {
    setInterceptsMouseClicks(false, false);
}

AssistanceComponent::~AssistanceComponent() {
    // shown is set once update() has put a text up, so a component that left update() early does
    // not wipe a clue that came from elsewhere.
    if (shown) clear_clue();
}

void AssistanceComponent::update() {
    const PatcherComponent::Gesture &g = owner->gesture;
    if (g.hoverKind != kHoverInlet && g.hoverKind != kHoverOutlet) return;
    auto *bv = dynamic_cast<BoxComponent *>(g.hoverTarget);
    t_jbox *box = bv ? bv->getBox() : nullptr;
    if (!box) return;
    const bool outlet = g.hoverKind == kHoverOutlet;
    t_rect io = {0, 0, 0, 0};
    // The rectangle comes back relative to the box, so the box's position is added below. Using
    // patching_rect is enough because show() makes no assistance in presentation.
    jbox_getiorect(box, owner->getView(), g.hoverIndex, outlet ? 1 : 0, &io, nullptr);
    const t_rect r = box->patching_rect;
    io.x += r.x;
    io.y += r.y;
    char buffer[rux::kAssistSize] = {0};
    long inletinfo = 0;
    // Here 1 means inlet and 2 outlet, while jbox_getiorect() above takes 0 and 1. The buffer
    // starts zeroed, so it reads as an empty text if nothing is written.
    rux::jbox_getassiststring(buffer, box, outlet ? 2 : 1, g.hoverIndex, &inletinfo);
    text = buffer;
    cold = !outlet && inletinfo != 0;
    long cx = 0, cy = 0;
    owner->patcherToScreen(io.x + io.width * 0.5, io.y + io.height * 0.5, &cx, &cy);
    // The radius is the full width of the inlet or outlet, which makes the square twice as wide as
    // its mark. A width of 8 at zoom 1.5 gives radius 12 and a square of 24 pixels around the
    // centre.
    const int radius = static_cast<int>(owner->getZoom() * io.width);
    target = {static_cast<int>(cx) - radius, static_cast<int>(cy) - radius, 2 * radius, 2 * radius};
    t_object *object = box->object ? box->object : nullptr;
    jclue_show(object ? object_classname(object)->name : "", 0, text.c_str());
    shown = true;
}

AssistancePatcherComponentListener::~AssistancePatcherComponentListener() { clear(); }

// Several callbacks may end the same assistance, for instance a cord drag beginning and then the
// hover ending. Resetting the pointer makes the second call a no-op. Deleting the component also
// takes it off the canvas and clears its clue.
void AssistancePatcherComponentListener::clear() {
    delete current;
    current = nullptr;
}

void AssistancePatcherComponentListener::show(PatcherComponent *pc) {
    // The old assistance goes first, even when no new one follows, so at most one exists at a
    // time.
    clear();
    if (!pc || pc->isPresentation()) return;
    current = new AssistanceComponent(pc);
    pc->addChildComponent(current);
    current->update();
}

// ---------------------------------------------------------------------------------------------
// Layout feedback

void SizingPatcherComponentListener::beginLayoutFeedback() {
    active = true;
    text.clear();
    title.clear();
}

void SizingPatcherComponentListener::endLayoutFeedback() {
    // The last text and title stay readable through the getters; they are emptied when the next
    // move or resize begins.
    active = false;
    clear_clue();
}

void SizingPatcherComponentListener::showText(const char *titleText, const std::string &message) {
    title = titleText;
    text = message;
    jclue_show(titleText, 0, message.c_str());
}

namespace {

// The selected box views, and the rectangle of each in the view's display.
std::vector<SelectableComponent *> selected_boxes(PatcherComponent *pc) {
    // Views without a box are left out here because rect_in_view() reads the box without testing
    // it.
    std::vector<SelectableComponent *> out;
    SelectedComponentSet &set = pc->getSelectedBoxes();
    for (int i = 0; i < set.getNumSelected(); ++i)
        if (canvasedit::box(set.getSelectedItem(i))) out.push_back(set.getSelectedItem(i));
    return out;
}

t_rect rect_in_view(PatcherComponent *pc, SelectableComponent *v) {
    const t_jbox *b = canvasedit::box(v);
    // A box that is not part of the presentation falls back to its patching rectangle.
    return pc->isPresentation() && b->presentation ? b->presentation_rect : b->patching_rect;
}

double start_value(SelectableComponent *v, const char *name, double fallback) {
    const juce::var &value = v->getProperties()[name];
    // Callers pass the current value as fallback, so a view with no recorded start shows a change
    // of 0.
    return value.isVoid() ? fallback : static_cast<double>(value);
}

std::string description_of(SelectableComponent *v) {
    t_symbol *d = object_attr_getsym(v->getModelObject(), sym("description"));
    return d ? d->name : "";
}

}  // namespace

void SizingPatcherComponentListener::showMoveFeedback() {
    const std::vector<SelectableComponent *> boxes = selected_boxes(owner);
    if (boxes.empty()) return;
    // The box under the pointer leads when it is selected, else the first selected box.
    SelectableComponent *ref = owner->gesture.hoverTarget;
    if (!canvasedit::box(ref) || !ref->isSelected()) ref = boxes.front();
    const t_rect r = rect_in_view(owner, ref);
    // The change is measured from the recorded start, not from the last call. A box that started
    // at x 100 and is now at 130.5 shows 30: the cast drops the fraction towards zero.
    const int dx = static_cast<int>(r.x - start_value(ref, "start_x", r.x));
    const int dy = static_cast<int>(r.y - start_value(ref, "start_y", r.y));
    t_symbol *font = preferences_getsym("system_fontname");
    std::string message;
    // The font is asked first, so with Arial even a single box shows just the two changes.
    // Otherwise a single box adds its description and position, while several boxes have no common
    // position to show.
    if (font && std::string(font->name) == "Arial")
        message = format("\xce\x94x: %d \xce\x94y: %d", dx, dy);
    else if (boxes.size() == 1)
        message = format("%s: dx: %d dy: %d, x: %d y: %d", description_of(ref).c_str(), dx, dy, static_cast<int>(r.x),
                         static_cast<int>(r.y));
    else
        message = format("dx: %d dy: %d", dx, dy);
    showText(boxes.size() == 1 ? "Move Object" : "Move Objects", message);
}

void SizingPatcherComponentListener::showSizeFeedback() {
    const std::vector<SelectableComponent *> boxes = selected_boxes(owner);
    if (boxes.empty()) return;
    // Unlike the move feedback this does not look at the pointer: the first selected box stands
    // for the rest.
    SelectableComponent *first = boxes.front();
    const t_rect r = rect_in_view(owner, first);
    const int dw = static_cast<int>(r.width - start_value(first, "start_width", r.width));
    const int dh = static_cast<int>(r.height - start_value(first, "start_height", r.height));
    const int w = static_cast<int>(r.width), h = static_cast<int>(r.height);
    std::string message;
    // Several boxes show just the changes of the first. A single box adds its description and
    // size, and its height change is left out when growboth is zero.
    if (boxes.size() > 1)
        message = format("\xce\x94w: %d \xce\x94h: %d", dw, dh);
    else if (canvasedit::box(first)->growboth)
        message = format("%s: \xce\x94w: %d \xce\x94h: %d, w: %d h: %d", description_of(first).c_str(), dw, dh, w, h);
    else
        message = format("%s: \xce\x94w: %d, w: %d h: %d", description_of(first).c_str(), dw, w, h);
    showText(boxes.size() == 1 ? "Size Object" : "Size Objects", message);
}

// ---------------------------------------------------------------------------------------------
// Signal probe

SignalProbePatcherComponentListener::~SignalProbePatcherComponentListener() { endProbe(); }

void SignalProbePatcherComponentListener::cordViewRemoved(PatcherComponent *, SelectableComponent *cordView) {
    // probed is a plain pointer, so the probe must end before the view it points to is gone;
    // otherwise the next timer tick would read through it.
    if (cordView && cordView == probed) endProbe();
}

// All conditions are checked before the running probe is touched, so a refused start leaves the
// earlier one as it was.
void SignalProbePatcherComponentListener::startProbe() {
    auto *cv = dynamic_cast<PatchlineComponent *>(owner->gesture.hoverTarget);
    if (!cv || !preferences_getchar("probeenable")) return;
    t_object *cord = cv->getModelObject();
    // The class is checked first because the cast to t_jpatchline below is unchecked.
    if (!cord || object_classname(cord) != sym("jpatchline")) return;
    // Only signal cords are probed; a cord of another type is not asked to start at all, so that
    // none is left marked as probed.
    if (rux::jpatchline_gettype(reinterpret_cast<rux::t_jpatchline *>(cord)) != sym("signal")) return;
    // Ends the previous probe first, so that each cord told startprobe is also told endprobe.
    endProbe();
    object_method(cord, sym("startprobe"));
    probed = cv;
    // Reads once right away, so the text is filled before the first tick 100 ms later.
    readValue();
    startTimer(kIntervalMs);
}

void SignalProbePatcherComponentListener::readValue() {
    if (!probed) return;
    double value = 0;
    object_method(probed->getModelObject(), sym("getprobevalue"), &value, nullptr);
    // Four decimals, so 0.5 becomes "0.5000". If the cord writes nothing, the value stays 0 and
    // reads "0.0000".
    text = format("%.4f", value);
}

void SignalProbePatcherComponentListener::updateProbe() { readValue(); }

// May be called with no probe running: it then just stops the timer. The text of the last value is
// kept.
void SignalProbePatcherComponentListener::endProbe() {
    stopTimer();
    if (probed) {
        if (t_object *cord = probed->getModelObject()) object_method(cord, sym("endprobe"));
    }
    probed = nullptr;
}

// ---------------------------------------------------------------------------------------------

void PatcherComponent::addStandingListeners() {
    // No pointer is kept here, since each listener deletes itself in patcherComponentDeleted().
    // The assistance listener takes no owner because it gets the canvas with each callback.
    addListener(new AssistancePatcherComponentListener());
    addListener(new SizingPatcherComponentListener(this));
    addListener(new SignalProbePatcherComponentListener(this));
}
