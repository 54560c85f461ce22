// The standing listeners of a patcher canvas: assistance, layout feedback and the signal probe.
#include "canvas_listeners.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_object.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/boxes/jbox_assist.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/document/jpatcher_boxlist.h"
#include "patcher/cords/jpatchline.h"
#include "tools/clue/jclue.h"
#include "view/canvas/boxes/box_component.h"
#include "canvas_edit_util.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/cords/patchline_component.h"

namespace {

// Gives feedback on what the pointer touches or drags on a canvas, in a bubble or in the clue
// window. Each of the three listeners keeps its own bubble and reads the canvas's gesture for the
// hovered view, so the gesture must be current before they are called. The move and size feedback
// also changes the boxes: it snaps them to the grid first and then reports the rectangles that
// result. The probe holds on to one cord view from its start to its end and checks before each use
// that the cord is still alive.
t_symbol *sym(const char *s) { return gensym(s); }

void clear_clue() { jclue_show("", -1, ""); }

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    // Longer text is cut to 511 characters and still terminated, so a long box description
    // shortens the message instead of overrunning the buffer.
    std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Assistance

AssistanceComponent::AssistanceComponent(PatcherComponent *owner) : owner(owner) {
    // Neither this component nor its children take the mouse, so the circle drawn over an inlet
    // does not steal the hover that brought it up.
    setInterceptsMouseClicks(false, false);
}

AssistanceComponent::~AssistanceComponent() {
    if (bubble) bubble->dismissBubble();
    bubble = nullptr;
    // Either condition is enough: clueShown covers a preference that was switched on after
    // update() had written to the clue window.
    if (clueShown || !preferences_getchar("assistance")) clear_clue();
}

void AssistanceComponent::update() {
    const PatcherComponent::Gesture &g = owner->gesture;
    if (g.hoverKind != kHoverInlet && g.hoverKind != kHoverOutlet) return;
    auto *bv = dynamic_cast<BoxComponent *>(g.hoverTarget);
    t_jbox *box = bv ? bv->getBox() : nullptr;
    if (!box) return;
    const bool outlet = g.hoverKind == kHoverOutlet;
    t_rect io = {0, 0, 0, 0};
    jbox_getiorect(box, owner->getView(), g.hoverIndex, outlet ? 1 : 0, &io, nullptr);
    const t_rect r = box->patching_rect;
    // The rectangle of the inlet or outlet is relative to its box, so the box's origin is added.
    // The patching rectangle is the right one because show() turns presentation views away.
    io.x += r.x;
    io.y += r.y;
    char buffer[rux::kAssistSize] = {0};
    long inletinfo = 0;
    rux::jbox_getassiststring(buffer, box, outlet ? 2 : 1, g.hoverIndex, &inletinfo);
    text = buffer;
    // Only an inlet can be cold; for an outlet the returned info is ignored.
    cold = !outlet && inletinfo != 0;
    long cx = 0, cy = 0;
    owner->patcherToScreen(io.x + io.width * 0.5, io.y + io.height * 0.5, &cx, &cy);
    const double zoom = owner->getZoom();
    // The radius is the full width of the inlet, not half of it: at zoom 1.5 a width of 8 gives
    // radius 12 and a target square of 24 by 24 pixels round the centre.
    const int radius = static_cast<int>(zoom * io.width);
    const juce::Point<int> centre(static_cast<int>(cx), static_cast<int>(cy));
    target = {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius};
    // The bubble is made once; further updates of the same component only move it and change its
    // text.
    if (!bubble) {
        bubble = new MyBubbleMessageComponent(owner);
        bubble->addToDesktopAsBubble(true);
        bubble->fadeInTime = fadeIn;
        bubble->fadeOutTime = fadeOut;
    }
    bubble->setTargetCircle(radius, zoom * 3.0, cold);
    if (!preferences_getchar("assistance")) {
        // Only the circle shows; the text goes to the clue window under the class name.
        bubble->paintsBody = 0;
        jclue_show(box->object ? object_classname(box->object)->name : gensym("")->name, 0, text.c_str());
        clueShown = true;
    }
    bubble->setMessage(text);
    bubble->positionNearPoint(centre, target);
    bubble->showBubble();
    if (bubble->isOpaqueBox()) {
        // The circle is drawn over the canvas, round the inlet or outlet.
        circleThickness = static_cast<float>(zoom * 3.0);
        // The bounds grow by the line width rounded up, so the stroke is not clipped at the
        // component's edge. At zoom 1.5 the line is 4.5 wide and the bounds grow by 5 on each
        // side.
        const int grow = static_cast<int>(std::ceil(circleThickness));
        setBounds(owner->getLocalArea(nullptr, target).expanded(grow));
        setVisible(true);
        repaint();
    }
}

void AssistanceComponent::paint(juce::Graphics &g) {
    if (!bubble || !bubble->isOpaqueBox() || !bubble->hasTargetCircle()) return;
    g.setColour(bubble->getCircleColour());
    // Takes back the margin that update() added, which puts the ellipse on the edge of the target
    // square again.
    const float inset = std::ceil(circleThickness);
    g.drawEllipse(getLocalBounds().toFloat().reduced(inset), circleThickness);
}

AssistancePatcherComponentListener::~AssistancePatcherComponentListener() { clear(); }

void AssistancePatcherComponentListener::clear() {
    // Deleting the component also takes it off the canvas, and its destructor dismisses the bubble
    // and clears the clue.
    delete current;
    current = nullptr;
}

void AssistancePatcherComponentListener::show(PatcherComponent *pc) {
    clear();
    if (!pc || pc->isPresentation()) return;
    current = new AssistanceComponent(pc);
    // Added without being made visible: update() shows it only when the circle has to be drawn on
    // the canvas itself.
    pc->addChildComponent(current);
    current->update();
}

// ---------------------------------------------------------------------------------------------
// Layout feedback

namespace {

// The selected boxes as object atoms, in selection order.
std::vector<t_atom> selected_box_atoms(PatcherComponent *pc) {
    std::vector<t_atom> out;
    SelectedComponentSet &set = pc->getSelectedBoxes();
    for (int i = 0; i < set.getNumSelected(); ++i)
        if (canvasedit::box(set.getSelectedItem(i))) {
            t_atom a;
            atom_setobj(&a, set.getSelectedItem(i)->getModelObject());
            out.push_back(a);
        }
    return out;
}

t_rect rect_in_view(PatcherComponent *pc, const t_jbox *b) {
    return pc->isPresentation() ? b->presentation_rect : b->patching_rect;
}

t_symbol *rect_attr(PatcherComponent *pc) { return sym(pc->isPresentation() ? "presentation_rect" : "patching_rect"); }

double start_value(SelectableComponent *v, const char *name, double fallback) {
    if (!v) return fallback;
    // The view properties hold the values from the start of the drag. When one is missing, callers
    // pass the current value as the fallback, and the difference they show is 0.
    const juce::var &value = v->getProperties()[name];
    return value.isVoid() ? fallback : static_cast<double>(value);
}

std::string description_of(t_object *box) {
    t_symbol *d = object_attr_getsym(box, sym("description"));
    return d ? d->name : "";
}

// The toolkit's command modifier is Ctrl on Windows and Linux and the Command key on macOS.
bool ctrl_held() { return juce::ModifierKeys::currentModifiers.isCommandDown(); }

bool finite_rect(const t_rect &r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

void set_rect(t_object *box, t_symbol *attr, const t_rect &r) {
    // A rectangle with a NaN or infinite part is dropped whole, and the box keeps the one it had.
    if (!finite_rect(r)) return;
    t_atom a[4];
    atom_setfloat(a, r.x);
    atom_setfloat(a + 1, r.y);
    atom_setfloat(a + 2, r.width);
    atom_setfloat(a + 3, r.height);
    object_attr_setvalueof(box, attr, 4, a);
}

}  // namespace

SizingPatcherComponentListener::~SizingPatcherComponentListener() { dismiss(); }

void SizingPatcherComponentListener::dismiss() {
    if (bubble) bubble->dismissBubble();
    bubble = nullptr;
}

void SizingPatcherComponentListener::beginLayoutFeedback() {
    active = true;
    text.clear();
    title.clear();
    // With the preference off no bubble is made, and showText() then writes to the clue window.
    if (!preferences_getchar("layoutbubbles")) return;
    dismiss();
    bubble = new MyBubbleMessageComponent(owner);
    bubble->fadeInTime = 0;
    bubble->fadeOutTime = 0;
    bubble->addToDesktopAsBubble(false);
}

void SizingPatcherComponentListener::endLayoutFeedback() {
    active = false;
    if (preferences_getchar("layoutbubbles"))
        dismiss();
    else
        clear_clue();
    // A bubble left from before the preference changed goes too.
    dismiss();
}

void SizingPatcherComponentListener::showText(const char *titleText, const std::string &message) {
    title = titleText;
    text = message;
    std::vector<t_atom> boxes = selected_box_atoms(owner);
    t_rect sel = {0, 0, 0, 0};
    // The bubble needs the preference, a bubble made at the start of the drag, a selection and a
    // rectangle round it. If one of them is lacking, the message goes to the clue window, which is
    // also the only place that shows the title.
    if (preferences_getchar("layoutbubbles") && bubble && !boxes.empty() &&
        rux::jpatcher_getboxesrect(owner->getView(), reinterpret_cast<rux::t_jpatcher *>(owner->getPatcher()),
                              static_cast<long>(boxes.size()), boxes.data(), &sel) == 0) {
        long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // Both corners are converted and the size is taken from their difference, so the bubble's
        // rectangle follows the zoom.
        owner->patcherToScreen(sel.x, sel.y, &x0, &y0);
        owner->patcherToScreen(sel.x + sel.width, sel.y + sel.height, &x1, &y1);
        const juce::Rectangle<int> r = juce::Rectangle<int>(static_cast<int>(x0), static_cast<int>(y0),
                                                            static_cast<int>(x1 - x0), static_cast<int>(y1 - y0))
                                           .expanded(10);
        bubble->setMessage(message);
        bubble->positionNearRect(r);
        bubble->showBubble();
        return;
    }
    jclue_show(titleText, 0, message.c_str());
}

long snapEdgesOfHandle(int handle) {
    // The handles count clockwise from the top left corner, so even numbers are corners with two
    // edges and odd numbers are sides with one. Handle 4, for example, is the bottom right. Any
    // number outside 0 to 7 gives no edges, and nothing snaps.
    static const long edges[8] = {kSnapLeft | kSnapTop,    kSnapTop,   kSnapTop | kSnapRight,    kSnapRight,
                                  kSnapRight | kSnapBottom, kSnapBottom, kSnapBottom | kSnapLeft, kSnapLeft};
    return handle >= 0 && handle < 8 ? edges[handle] : 0;
}

void snapSelectionToGrid(PatcherComponent *pc, long count, t_atom *boxes, t_object *reference, long edges,
                         bool force) {
    if (!pc || !reference || count <= 0 || !boxes) return;
    if (!force) {
        const bool gridsnap = pc->getView() && object_attr_getlong(pc->getView(), sym("gridsnap")) != 0;
        // Ctrl inverts the view's setting: boxes snap with "gridsnap" on and Ctrl up, or with it
        // off and Ctrl down. The two equal cases leave them where they are.
        if (gridsnap == ctrl_held()) return;
    }
    auto *patcher = reinterpret_cast<rux::t_jpatcher *>(pc->getPatcher());
    const t_rect ref = rect_in_view(pc, reinterpret_cast<t_jbox *>(reference));
    double left = ref.x, top = ref.y, right = ref.x + ref.width, bottom = ref.y + ref.height;
    double sl = left, st = top, sr = right, sb = bottom;
    // The corners are snapped as two points, top left and bottom right, with y passed before x.
    // This yields a snapped value for all four edges, and the flags below choose which of them
    // count.
    rux::jpatcher_snappoint(&st, patcher, &sl);
    rux::jpatcher_snappoint(&sb, patcher, &sr);
    // Each delta is how far an edge has to travel, and 0 for an edge that was not asked for. If
    // the left edge at 13 snaps to 15, dL is 2.
    double dL = (edges & kSnapLeft ? sl : left) - left;
    double dT = (edges & kSnapTop ? st : top) - top;
    double dR = (edges & kSnapRight ? sr : right) - right;
    double dB = (edges & kSnapBottom ? sb : bottom) - bottom;
    if (edges & kSnapMove) {
        // Both edges of an axis move together, by the larger snap.
        if (std::fabs(dL) > std::fabs(dR))
            dR = dL;
        else
            dL = dR;
        if (std::fabs(dT) > std::fabs(dB))
            dB = dT;
        else
            dT = dB;
    }
    // Nothing is set when the reference already lies on the grid, which spares the boxes a
    // needless attribute change.
    if (dL == 0 && dT == 0 && dR == 0 && dB == 0) return;
    t_symbol *attr = rect_attr(pc);
    for (long i = 0; i < count; ++i) {
        if (atom_gettype(boxes + i) != A_OBJ) continue;
        auto *b = static_cast<t_jbox *>(atom_getobj(boxes + i));
        if (!b) continue;
        // The deltas come from the reference alone and are added to each box's own rectangle, so a
        // moved selection keeps its layout even if the other boxes end up off the grid.
        const t_rect old = rect_in_view(pc, b);
        t_rect r = old;
        r.x += dL;
        r.y += dT;
        if (!b->nogrow) {
            // Snapping the left edge by 2 moves x by 2 and takes 2 off the width, so the right
            // edge stays put.
            r.width += dR - dL;
            // A growboth box takes the height change as it is. A growy box keeps its proportions:
            // 40 by 20 widened to 50 becomes 25 high, and a width of 0 is kept out of the
            // division. Any other box keeps its height.
            if (b->growboth)
                r.height += dB - dT;
            else if (b->growy && old.width != 0)
                r.height = old.height * r.width / old.width;
        }
        set_rect(&b->header, attr, r);
    }
}

void SizingPatcherComponentListener::showMoveFeedback() {
    std::vector<t_atom> boxes = selected_box_atoms(owner);
    const long n = static_cast<long>(boxes.size());
    if (n == 0) return;
    auto *patcher = reinterpret_cast<rux::t_jpatcher *>(owner->getPatcher());
    t_rect sel = {0, 0, 0, 0};
    rux::jpatcher_getboxesrect(owner->getView(), patcher, n, boxes.data(), &sel);
    SelectableComponent *hovered = owner->gesture.hoverTarget;
    if (!canvasedit::box(hovered)) return;
    t_jbox *ref = canvasedit::box(hovered);
    // The pointer may be over a box that is not being moved. The selected box nearest to the
    // selection's top left corner then serves as the reference for both the snap and the numbers
    // shown.
    if (!hovered->isSelected()) {
        ref = nullptr;
        rux::jpatcher_nearestbox(patcher, boxes.data(), n, {sel.x, sel.y}, owner->getView(), &ref);
        if (!ref) return;
    }
    // Snapping comes before the rectangle is read, so the message reports where the boxes come to
    // rest.
    snapSelectionToGrid(owner, n, boxes.data(), &ref->header, kSnapLeft | kSnapTop | kSnapMove, false);
    t_rect r = rect_in_view(owner, ref);
    jbox_get_rect_for_view(&ref->header, owner->getView(), &r);
    SelectableComponent *refView = owner->findBoxView(&ref->header);
    // The distance from the start of the drag, cut to whole units: a box that started at x 30 and
    // is now at 45 shows 15.
    const int dx = static_cast<int>(r.x - start_value(refView, "start_x", r.x));
    const int dy = static_cast<int>(r.y - start_value(refView, "start_y", r.y));
    t_symbol *font = preferences_getsym("system_fontname");
    std::string message;
    if (font && std::string(font->name) == "Arial")
        message = format("\xce\x94x: %d \xce\x94y: %d", dx, dy);
    else if (n == 1)
        message = format("%s: dx: %d dy: %d, x: %d y: %d", description_of(&ref->header).c_str(), dx, dy,
                         static_cast<int>(r.x), static_cast<int>(r.y));
    else
        message = format("dx: %d dy: %d", dx, dy);
    showText(n == 1 ? "Move Object" : "Move Objects", message);
}

void SizingPatcherComponentListener::showSizeFeedback() {
    std::vector<t_atom> boxes = selected_box_atoms(owner);
    const long n = static_cast<long>(boxes.size());
    if (n == 0) return;
    if (ctrl_held()) {
        // Resizing snaps only while Ctrl is held, the dragged edges of the handle.
        t_jbox *hovered = canvasedit::box(owner->gesture.hoverTarget);
        // The box under the pointer leads the snap; without one, the first selected box does.
        t_object *ref = hovered ? &hovered->header : static_cast<t_object *>(atom_getobj(boxes.data()));
        snapSelectionToGrid(owner, n, boxes.data(), ref, snapEdgesOfHandle(owner->gesture.pressIndex), true);
    }
    // The numbers shown are those of the first selected box, read after any snap, whichever box is
    // under the pointer.
    auto *first = static_cast<t_jbox *>(atom_getobj(boxes.data()));
    SelectableComponent *firstView = owner->findBoxView(&first->header);
    const t_rect r = rect_in_view(owner, first);
    const int dw = static_cast<int>(r.width - start_value(firstView, "start_width", r.width));
    const int dh = static_cast<int>(r.height - start_value(firstView, "start_height", r.height));
    const int w = static_cast<int>(r.width), h = static_cast<int>(r.height);
    std::string message;
    // Several boxes share only the change in size. A single box adds its description and its size,
    // and the change in height is shown only if it can be sized freely in both directions.
    if (n > 1)
        message = format("\xce\x94w: %d \xce\x94h: %d", dw, dh);
    else if (first->growboth)
        message = format("%s: \xce\x94w: %d \xce\x94h: %d, w: %d h: %d", description_of(&first->header).c_str(), dw, dh,
                         w, h);
    else
        message = format("%s: \xce\x94w: %d, w: %d h: %d", description_of(&first->header).c_str(), dw, w, h);
    showText(n == 1 ? "Size Object" : "Size Objects", message);
}

// ---------------------------------------------------------------------------------------------
// Signal probe

int SignalBubbleMessageComponent::litSegments(double level, int n) {
    // NaN has to be caught first, because it would pass through the clamp below and has no valid
    // conversion to an integer.
    if (std::isnan(level)) return 0;
    if (std::isinf(level) && level > 0) return n;
    // The floor of 1e-6, or -120 dB, keeps zero and negative levels away from the logarithm.
    const double l = std::max(level, 1e-6);
    // Each segment stands for 3 dB, and full scale lights them all. With 12 segments a level of
    // 1.0 gives 12.5, cut to 12; a level of 0.5 is about -6 dB and gives 10.49, cut to 10.
    const double lit = std::trunc(20.0 * std::log10(l) / 3.0 + n + 0.5);
    return static_cast<int>(std::clamp(lit, 0.0, static_cast<double>(n)));
}

void SignalBubbleMessageComponent::paintOverlay(juce::Graphics &g) {
    const int n = segments;
    const int lit = litSegments(level, n);
    // The width inside the 7 pixel margins is split into one column more than there are segments;
    // the extra one is the overload light. A body 92 wide with 12 segments gives 6 pixels a
    // column, of which 5 are filled and 1 is the gap.
    const int w = (body.getWidth() - 14) / (n + 1);
    int cw = 0, ch = 0;
    getContentSize(cw, ch);
    const int y = ch + 7;
    for (int i = 0; i < lit; ++i) {
        // The top three segments are orange, the three below them yellow and the rest green: with
        // 12 segments, 0 to 5 are green, 6 to 8 yellow and 9 to 11 orange.
        if (i < n - 6)
            g.setColour(juce::Colour(0, 153, 0));
        else if (i < n - 3)
            g.setColour(juce::Colour(214, 214, 0));
        else
            g.setColour(juce::Colour(255, 153, 0));
        g.fillRect(i * w + 7, y, static_cast<int>(w - 1.0), 5);
    }
    // From full scale on, the column after the last segment lights red.
    if (level >= 1.0) {
        g.setColour(juce::Colour(255, 0, 0));
        g.fillRect(n * w + 7, y, static_cast<int>(w - 1.0), 5);
    }
}

SignalProbePatcherComponentListener::~SignalProbePatcherComponentListener() { endProbe(); }

void SignalProbePatcherComponentListener::cordViewRemoved(PatcherComponent *, SelectableComponent *cordView) {
    // The probe ends while the view still exists, since probed would otherwise point to a
    // component that is gone. Other cord views leave it running.
    if (cordView && cordView == probed) endProbe();
}

namespace {

// The cord of a cord view, when it is still a live cord.
t_object *live_cord(SelectableComponent *cv) {
    t_object *cord = cv ? cv->getModelObject() : nullptr;
    // The test for life comes before the class is asked for, so the class name is not read from a
    // freed object.
    if (!cord || !rux_object_isalive(cord) || object_classname(cord) != sym("jpatchline")) return nullptr;
    return cord;
}

}  // namespace

bool SignalProbePatcherComponentListener::readProbe(t_object *cord, std::string *out, double *lvl) {
    t_atom atoms[16];
    // The count goes in as the room in the array and comes back as the number of atoms, which is
    // clamped before it is used as a length.
    long count = 16;
    object_method(cord, sym("getprobevalue"), nullptr, &count, atoms);
    count = std::clamp(count, 0L, 16L);
    std::string text;
    // A number is shown with four decimals, so 0.5 reads "0.5000"; anything else is shown as the
    // text of all its atoms.
    if (count == 0 || (atom_gettype(atoms) != A_LONG && atom_gettype(atoms) != A_FLOAT)) {
        char buffer[65] = {0};
        char *p = buffer;
        long size = sizeof(buffer);
        if (count > 0) atom_gettext(count, atoms, &size, &p, 0);
        text = buffer;
    } else {
        text = format("%.4f", atom_getfloat(atoms));
    }
    if (out) *out = text;
    // The meter level is the second atom, and only if it is a float; otherwise the meter reads 0.
    if (lvl) *lvl = count >= 2 && atom_gettype(atoms + 1) == A_FLOAT ? atom_getfloat(atoms + 1) : 0.0;
    return count > 0;
}

void SignalProbePatcherComponentListener::startProbe() {
    auto *cv = dynamic_cast<PatchlineComponent *>(owner->gesture.hoverTarget);
    t_object *cord = live_cord(cv);
    if (!cord || !preferences_getchar("probeenable")) return;
    // There is one cord, bubble and timer for each listener, so a probe still running is ended
    // before these are used again.
    endProbe();
    // Every cord's source is asked: a matrix cord's source feeds the probe window on its own
    // once it has been asked for a value, and goes on after the pointer leaves.
    long refused = 1;
    // The flag starts as refused, so a cord that does not write to it counts as a refusal.
    object_method(cord, sym("startprobe"), &refused);
    if (refused != 0) return;
    const bool signal = rux::jpatchline_gettype(reinterpret_cast<rux::t_jpatchline *>(cord)) == sym("signal");
    if (!readProbe(cord, &text, &level)) {
        // probed is not set yet, so endProbe() could not reach this cord; the probe just started
        // has to be ended by hand.
        if (signal) object_method(cord, sym("endprobe"));
        return;
    }
    // Only a signal cord shows its value in a bubble.
    if (!signal) return;
    // From here on endProbe() ends the cord's probe too. Only signal cords get this far.
    probed = cv;
    bubble = new SignalBubbleMessageComponent(owner);
    bubble->fadeInTime = 250;
    bubble->fadeOutTime = 250;
    bubble->cornerSize = 8.0;
    bubble->horizontalMargin = 12.0;
    bubble->verticalMargin = 8.0;
    bubble->extraHeight = 10.0;
    bubble->minimumWidth = 53.0;
    bubble->level = level;
    bubble->addToDesktopAsBubble(false);
    // The last mouse position is relative to the world component, while the bubble is placed on
    // the screen.
    const juce::Point<int> mouse =
        owner->getWorld()->localPointToGlobal(juce::Point<int>(owner->gesture.lastX, owner->gesture.lastY));
    bubble->setMessage(text);
    bubble->positionNearPoint(mouse, juce::Rectangle<int>(mouse.x - 16, mouse.y - 16, 32, 32));
    bubble->showBubble();
    startTimer(kIntervalMs);
}

void SignalProbePatcherComponentListener::updateProbe() {
    // The cord may have been deleted since the last tick, so it is tested again before it is asked
    // for a value.
    t_object *cord = live_cord(probed);
    if (!cord) {
        endProbe();
        return;
    }
    // The result is not needed: a cord that gives no atoms leaves an empty text and a level of 0,
    // and the meter goes dark.
    readProbe(cord, &text, &level);
    if (!bubble) return;
    // The text changes every third tick, the meter every tick.
    static int ticks = 0;
    if (++ticks >= 3) {
        bubble->setMessage(text);
        ticks = 0;
    }
    bubble->level = level;
    bubble->repaint();
}

void SignalProbePatcherComponentListener::endProbe() {
    // May be called with no probe running, as the destructor and startProbe() do: without a cord
    // or bubble there is nothing more to do than clear the pointers.
    stopTimer();
    if (t_object *cord = live_cord(probed)) object_method(cord, sym("endprobe"));
    if (bubble) bubble->dismissBubble();
    bubble = nullptr;
    probed = nullptr;
}

// ---------------------------------------------------------------------------------------------

void PatcherComponent::addStandingListeners() {
    // The assistance listener takes no canvas here because show() is given one each time; the
    // other two keep theirs from the start.
    addListener(new AssistancePatcherComponentListener());
    addListener(new SizingPatcherComponentListener(this));
    addListener(new SignalProbePatcherComponentListener(this));
}
