// The holder's click screen: it lies over the shown patcher, asks the client about the box under
// the mouse and passes events on to box views only when the client says so.
#include "rux_atom.h"
#include "rux_jbox.h"
#include "rux_symbol.h"
#include "graphics/text/jfont.h"
#include "graphics/input/jkeyboard.h"
#include "tools/clue/jclue.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/toolkit/desktop_windows.h"
#include "view/windows/jpatcherholder.h"

namespace {

t_symbol *sym(const char *s) { return gensym(s); }

// Mouse moves this soon after a key press leave the current object alone: the key may have
// moved it, and the mouse has not.
constexpr uint32_t kKeyQuietMs = 100;

bool is_long(const t_atom &a, t_atom_long value) { return a.a_type == A_LONG && a.a_w.w_long == value; }

t_object *box_object(BoxComponent *box) { return box ? box->getModelObject() : nullptr; }

}  // namespace

// The screen is a child of the patcher component and stays above the box views, so mouse events
// reach it first. It keeps plain pointers to the holder and the patcher component; the latter must
// outlive it, as the destructor still uses it.
PatcherClickScreen::PatcherClickScreen(JPatcherHolderComponent *holder, PatcherComponent *pc)
    : holder(holder), patcherComponent(pc) {
    setInterceptsMouseClicks(true, true);
    setAlwaysOnTop(true);
    pc->addComponentListener(this);
    pc->addAndMakeVisible(this);
    setBounds(pc->getLocalBounds());
}

PatcherClickScreen::~PatcherClickScreen() {
    badge.reset();
    patcherComponent->removeComponentListener(this);
    if (getParentComponent() == patcherComponent) patcherComponent->removeChildComponent(this);
}

void PatcherClickScreen::componentMovedOrResized(juce::Component &, bool, bool wasResized) {
    setBounds(patcherComponent->getLocalBounds());
    // A move only realigns the screen; the client hears of size changes, for example 320.0 and
    // 200.0 for a patcher of 320 by 200.
    if (!wasResized || !holder->client) return;
    t_atom av[2], rv;
    atom_setfloat(av, static_cast<t_atom_float>(patcherComponent->getWidth()));
    atom_setfloat(av + 1, static_cast<t_atom_float>(patcherComponent->getHeight()));
    object_method_typed(holder->client, sym("resizeaction"), 2, av, &rv);
}

BoxComponent *PatcherClickScreen::boxAt(juce::Point<int> point) {
    // The screen itself and its badge stand aside for the look.
    setInterceptsMouseClicks(false, false);
    // The point comes in this screen's coordinates, while the look starts from the patcher
    // component.
    juce::Component *c = canvas_componentat(*patcherComponent, patcherComponent->getLocalPoint(this, point));
    setInterceptsMouseClicks(true, true);
    // A part of a box view (its text, a component of its own) counts as the box.
    for (; c && c != patcherComponent; c = c->getParentComponent())
        if (auto *box = dynamic_cast<BoxComponent *>(c)) return box;
    return nullptr;
}

BoxComponent *PatcherClickScreen::getTrackedBox() const { return tracked.getComponent(); }
BoxComponent *PatcherClickScreen::getPressedBox() const { return pressedBox.getComponent(); }

// Clears what hovering or the keyboard chose. A press in progress is kept, and redrawing is left
// to the caller.
void PatcherClickScreen::reset() {
    current = nullptr;
    caption = nullptr;
    tracked = nullptr;
    deleteBadge();
}

void PatcherClickScreen::deleteBadge() { badge.reset(); }

// The old badge goes first because it belongs to the previous box. A new one is made only when the
// object has a view here and the client answers "specialcount" with a nonzero long. The caption
// and the tracked box are the callers' to set.
void PatcherClickScreen::setCurrent(t_object *object) {
    deleteBadge();
    current = object;
    BoxComponent *view = object ? patcherComponent->boxViewFor<BoxComponent>(object) : nullptr;
    if (!view) return;
    const t_atom count = holder->ask(sym("specialcount"), object);
    if (count.a_type != A_LONG || count.a_w.w_long == 0) return;
    badge = std::make_unique<PrototypeButtonComponent>(view, this, count.a_w.w_long);
    addAndMakeVisible(*badge);
    badge->updateZoomedBounds();
}

t_object *PatcherClickScreen::shownObject(const t_atom &answer) {
    // The atom's type is not looked at here, so the caller must already know that it holds an
    // object.
    t_object *o = answer.a_w.w_obj;
    // Only an object that is alive and shown as a box here can become current.
    if (!o || !rux_object_isalive(o) || !patcherComponent->boxViewFor<BoxComponent>(o)) return nullptr;
    return o;
}

void PatcherClickScreen::takeFocusWhenNeeded() {
    // Focus held by the holder or anything inside it counts, so a box part that took the keyboard
    // on a click keeps it.
    if (!holder->hasKeyboardFocus(true)) holder->grabKeyboardFocus();
}

void PatcherClickScreen::mouseMove(const juce::MouseEvent &e) {
    if (rux::toolkit::isSynthesisedMove()) return;
    // With a key at 5000 ms, a move at 5060 is ignored and one at 5100 is handled.
    if (juce::Time::getMillisecondCounter() - lastKeyTime < kKeyQuietMs) return;
    BoxComponent *box = boxAt(e.getPosition());
    // The box tracked until now hears that the mouse left it, once another is under the mouse.
    juce::Component::SafePointer<BoxComponent> before = tracked;
    t_object *hovered = nullptr;
    if (box) {
        hovered = box_object(box);
        const t_atom answer = holder->ask(sym("trackaction"), hovered);
        // Any answer but a symbol becomes an empty caption, which is not null, so the box still
        // becomes current. Null is kept for having no current object.
        caption = answer.a_type == A_SYM && answer.a_w.w_sym ? answer.a_w.w_sym : sym("");
        // The client asks for the box to follow the mouse itself: it gets the move, and the null
        // caption keeps it from being outlined below.
        if (caption == sym("__track__")) {
            box->mouseMove(e.getEventRelativeTo(box));
            caption = nullptr;
            tracked = box;
        }
        setMouseCursor(box->getMouseCursor());
    } else {
        caption = nullptr;
        setMouseCursor(juce::MouseCursor::NormalCursor);
    }
    if (BoxComponent *left = before.getComponent(); left && left != box) {
        // The branch above may already have put the new box here; only the one being left is
        // cleared.
        if (tracked.getComponent() == left) tracked = nullptr;
        left->mouseExit(e.getEventRelativeTo(left));
        jclue_show("", -1, "");
    }
    if (!caption) hovered = nullptr;
    // Acting on a change alone spares the client a "specialcount" question, and the badge a
    // rebuild, on each move within one box.
    if (hovered != current) {
        setCurrent(hovered);
        repaint();
    }
}

// On a box the client decides: 1 closes the popup with success, -1 hands the press to the box, and
// anything else swallows it. Off the boxes, the press starts dragging the holder.
void PatcherClickScreen::mouseDown(const juce::MouseEvent &e) {
    dragging = false;
    if (BoxComponent *box = boxAt(e.getPosition())) {
        const t_atom answer = holder->ask(sym("clickaction"), box_object(box));
        if (is_long(answer, 1)) {
            holder->closeWithSuccess();
        } else if (is_long(answer, -1)) {
            // Set before the box is called, so the drags and the release that follow go to this
            // box even when the mouse has left it.
            pressedBox = box;
            box->mouseDown(e.getEventRelativeTo(box));
            takeFocusWhenNeeded();
        }
        return;
    }
    takeFocusWhenNeeded();
    dragger.startDraggingComponent(holder, e.getEventRelativeTo(holder));
    dragging = true;
}

void PatcherClickScreen::mouseDrag(const juce::MouseEvent &e) {
    if (BoxComponent *box = pressedBox) {
        box->mouseDrag(e.getEventRelativeTo(box));
        // Looked up again because handling the drag may have removed the box.
        if (pressedBox) setMouseCursor(pressedBox->getMouseCursor());
    } else if (dragging) {
        dragger.dragComponent(holder, e.getEventRelativeTo(holder), nullptr);
    }
}

void PatcherClickScreen::mouseUp(const juce::MouseEvent &e) {
    dragging = false;
    if (BoxComponent *box = pressedBox) {
        // Cleared before the box is called, so nothing done during its release finds the press
        // still held.
        pressedBox = nullptr;
        box->mouseUp(e.getEventRelativeTo(box));
    }
}

void PatcherClickScreen::mouseDoubleClick(const juce::MouseEvent &e) {
    if (BoxComponent *box = boxAt(e.getPosition())) {
        const t_atom answer = holder->ask(sym("doubleclickaction"), box_object(box));
        // The answers mean the same as for a click: 1 closes with success, -1 passes the event to
        // the box, and others end it here without taking the focus.
        if (is_long(answer, 1)) {
            holder->closeWithSuccess();
            return;
        }
        if (!is_long(answer, -1)) return;
        pressedBox = box;
        box->mouseDoubleClick(e.getEventRelativeTo(box));
    }
    takeFocusWhenNeeded();
}

// The client steers by its answer: an object becomes the current one, a null object clears the
// choice, and 1 closes the popup. False leaves the key unhandled, so it goes on to the parent
// components.
bool PatcherClickScreen::keyPressed(const juce::KeyPress &key) {
    // Noted for each key, used or not, since mouseMove measures its quiet time from here.
    lastKeyTime = juce::Time::getMillisecondCounter();
    const bool tab = key.getKeyCode() == juce::KeyPress::tabKey;
    if (tab) deleteBadge();
    t_atom code;
    atom_setlong(&code, static_cast<t_atom_long>(jkeyboard_keycode_from_toolkit(key.getKeyCode())));
    const t_atom answer = holder->ask(sym("keyaction"), current, &code, 1);
    if (answer.a_type != A_OBJ) {
        if (is_long(answer, 1)) {
            holder->closeWithSuccess();
            return true;
        }
        if (answer.a_type == A_LONG || answer.a_type == A_NOTHING) {
            // Tab with no object to go to leaves the popup without a current object; other keys
            // keep the choice.
            if (tab) {
                current = nullptr;
                tracked = nullptr;
                caption = nullptr;
                repaint();
            }
        }
        return false;
    }
    t_object *next = answer.a_w.w_obj ? shownObject(answer) : nullptr;
    if (answer.a_w.w_obj && !next) return false;  // an object this popup does not show
    if (next == current) return false;
    setCurrent(next);
    tracked = nullptr;
    if (next) {
        // An object reached by key was not asked "trackaction", so its caption is fetched
        // separately.
        const t_atom c = holder->ask(sym("caption"), next);
        caption = c.a_type == A_SYM && c.a_w.w_sym ? c.a_w.w_sym : sym("");
    } else {
        caption = nullptr;
    }
    repaint();
    return true;
}

void PatcherClickScreen::paint(juce::Graphics &g) {
    if (!current) return;
    t_rect r{0, 0, 0, 0};
    BoxComponent *view = patcherComponent->boxViewFor<BoxComponent>(current);
    // A view's own rectangle is preferred; without a view the box's patching rectangle serves, and
    // if that cannot be read nothing is drawn.
    if (view)
        r = view->getBoxRect();
    else if (jbox_get_patching_rect(current, &r) != 0)
        return;
    // Canvas units to this component, as the box views are placed.
    const ZoomState *zs = patcherComponent->getZoomState();
    // Zoom transform first, then the origin, then the step from the reference component to this
    // one; the origin is added unscaled, so the order matters.
    auto place = [&](double cx, double cy) {
        juce::Point<float> p(static_cast<float>(cx), static_cast<float>(cy));
        p = p.transformedBy(zs->transform) + juce::Point<float>(static_cast<float>(zs->originX), static_cast<float>(zs->originY));
        return zs->reference ? getLocalPoint(zs->reference, p) : p;
    };
    // The margin of 4 is in canvas units and grows with the zoom, while the line width does not. A
    // box at (50, 30) of 100 by 20 gives corners (46, 26) and (154, 54).
    const juce::Point<float> tl = place(r.x - 4, r.y - 4), br = place(r.x + r.width + 4, r.y + r.height + 4);
    const juce::Rectangle<float> outline(tl, br);
    g.setColour(juce::Colours::white);
    g.drawRoundedRectangle(outline, 4.0f, 2.0f);
    if (!caption) return;
    const juce::Font font = rux::graphics::make_font("Arial", false, true, 14);
    const juce::String text = juce::String::fromUTF8(caption->name);
    const float w = static_cast<float>(font.getStringWidth(text)), h = font.getHeight();
    // The caption is centred under the outline. With centre 100, bottom 54 and text 40 by 16, the
    // plate is at (77, 56), 50 by 19, and the text starts at (82, 58). The casts drop fractions so
    // both sit on whole pixels.
    const float cx = outline.getCentreX(), bottom = outline.getBottom();
    g.setColour(juce::Colours::black.withAlpha(0.75f));
    g.fillRoundedRectangle(static_cast<float>(static_cast<int>(cx - w / 2 - 3)), static_cast<float>(static_cast<int>(bottom + 2)),
                           static_cast<float>(static_cast<int>(w + 10)), static_cast<float>(static_cast<int>(h + 3)), 4.0f);
    g.setColour(juce::Colours::white);
    g.setFont(font);
    g.drawText(text, static_cast<int>(cx - w / 2 + 2), static_cast<int>(bottom + 4), static_cast<int>(w + 4),
               static_cast<int>(h), juce::Justification::centredLeft, false);
}

void PatcherClickScreen::badgeClicked(BoxComponent *boxView) {
    t_object *object = box_object(boxView);
    // The choice is cleared before the client is asked, so nothing is current while it handles
    // "specialclick". A long 0 or an empty answer asks for no redraw.
    current = nullptr;
    caption = nullptr;
    deleteBadge();
    const t_atom answer = holder->ask(sym("specialclick"), object);
    if (!(answer.a_type == A_LONG && answer.a_w.w_long == 0) && answer.a_type != A_NOTHING) repaint();
}
