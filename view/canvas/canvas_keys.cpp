// The keyboard on the canvas: deleting the selection, nudging it with the arrow keys, starting
// and ending the text editing of a box, and Tab handing the focus back to the canvas. Every
// change of the patcher goes through its controller.
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_keyrouting.h"
#include "rux_object.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "graphics/jkeyboard.h"
#include "kernel/msgstack.h"
#include "patcher/jpatchercontroller.h"
#include "view/canvas/box_component.h"
#include "view/canvas/canvas_edit_util.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"

namespace {

t_symbol *sym(const char *s) { return gensym(s); }

// The model objects of a selection as object atoms.
std::vector<t_atom> atoms_of(SelectedComponentSet &set) {
    std::vector<t_atom> out;
    for (int i = 0; i < set.getNumSelected(); ++i) {
        t_atom a;
        atom_setobj(&a, set.getSelectedItem(i)->getModelObject());
        out.push_back(a);
    }
    return out;
}

// While this flag is set, keyPressed() neither deletes boxes or cords, nor starts a text edit, nor
// passes the key to rux_unicodekeydown(). Nudging does not ask for it.
bool executionHeld() { return rux::msgstack_flag(rux::msgstack_hold); }

}  // namespace

// Both selections are copied into atoms before anything is removed, so the lists handed to the
// controller do not depend on what the removal does to the selection sets.
void PatcherComponent::deleteSelection() {
    rux::t_jpatchercontroller *ctl = canvasedit::controller(controller);
    if (!ctl) return;
    std::vector<t_atom> boxes = atoms_of(selectedBoxes);
    std::vector<t_atom> cords = atoms_of(selectedCords);
    // The transaction joins two controller calls, so it is opened just when there are both boxes
    // and cords; a single removal goes without.
    const bool both = !boxes.empty() && !cords.empty();
    if (both) rux::jpatchercontroller_begintransaction(sym("delete"), ctl);
    if (!boxes.empty()) rux::jpatchercontroller_removeobjects(ctl, sym("removeobjects"), static_cast<long>(boxes.size()), boxes.data());
    // Cords of removed boxes went with them.
    std::vector<t_atom> alive;
    // After the boxes are gone a cord atom may point at an object that no longer exists, so each
    // one is tested before it is passed on. With 3 cords selected, 2 of them on removed boxes,
    // removelines gets 1.
    for (const t_atom &a : cords)
        if (rux_object_isalive(atom_getobj(&a))) alive.push_back(a);
    if (!alive.empty()) rux::jpatchercontroller_removelines(ctl, sym("removelines"), static_cast<long>(alive.size()), alive.data());
    // Tests the same flag as the begin, so the transaction is closed even when no cord was left to
    // remove.
    if (both) rux::jpatchercontroller_endtransaction(ctl);
}

void PatcherComponent::nudgeSelection(double dx, double dy) {
    rux::t_jpatchercontroller *ctl = canvasedit::controller(controller);
    std::vector<t_atom> boxes = atoms_of(selectedBoxes);
    if (!ctl || boxes.empty()) return;
    // The attribute names the rectangle that the current view shows, so a nudge in presentation
    // addresses presentation_rect and one in patching addresses patching_rect.
    t_symbol *attr = sym(isPresentation() ? "presentation_rect" : "patching_rect");
    {
        // The inner block ends the life of quiet before setCanvasUpdate() runs; keep that call
        // outside the braces.
        QuietPlacement quiet(*this);
        rux::jpatchercontroller_moveboxes_by(ctl, attr, dx, dy, static_cast<long>(boxes.size()), boxes.data());
    }
    setCanvasUpdate();
}

// The tests run from the most exclusive state to the most general: a cord being drawn, an open
// text edit, editing keys of an unlocked canvas, then scrolling. Returning true consumes the key;
// false lets the toolkit offer it to the parent component.
bool PatcherComponent::keyPressed(const juce::KeyPress &key) {
    const int code = key.getKeyCode();
    const juce::ModifierKeys mods = key.getModifiers();
    bool handled = false;
    // While a cord is drawn every key is taken; Escape drops the cord.
    if (gesture.draggedCord) {
        if (code == juce::KeyPress::escapeKey) endCord();
        return true;
    }
    // Escape ends a text edit wherever the key arrives.
    if (code == juce::KeyPress::escapeKey && editBox) {
        endEditBox();
        // The toolkit expects a component to be showing when it takes the focus, hence the test
        // here and at Tab.
        if (isShowing()) grabKeyboardFocus();
        return true;
    }
    // On a locked canvas, or with the mouse button down, the editing keys are skipped and the key
    // goes straight to the viewport below.
    if (!isLocked() && !gesture.buttonDown) {
        // Command combinations leave at once, untouched by the viewport and by
        // rux_unicodekeydown(), so that a parent can take them as shortcuts.
        if (mods.isCommandDown()) return false;
        if (code == juce::KeyPress::tabKey) {
            deselectAll();
            if (isShowing()) grabKeyboardFocus();
            return true;
        }
        double gx = 1.0, gy = 1.0;
        const bool snapping = view && object_attr_getlong(view, sym("gridsnap")) != 0;
        // Shift inverts the gridsnap setting. Snapping on without Shift, or off with Shift, steps
        // by the grid; the other two cases keep the step of 1. If gridSize() gives 15 by 15, Right
        // moves by 15, and by 1 with Shift held.
        if (snapping != mods.isShiftDown()) canvasedit::gridSize(patcher, &gx, &gy);
        const int boxes = selectedBoxes.getNumSelected(), cords = selectedCords.getNumSelected();
        if (boxes > 0 && !gesture.movingBoxes) {
            double dx = 0, dy = 0;
            if (code == juce::KeyPress::upKey) dy = -gy;
            else if (code == juce::KeyPress::downKey) dy = gy;
            else if (code == juce::KeyPress::leftKey) dx = -gx;
            else if (code == juce::KeyPress::rightKey) dx = gx;
            if (dx != 0 || dy != 0) {
                nudgeSelection(dx, dy);
                handled = true;
            }
        }
        if (!handled && (boxes > 0 || cords > 0) &&
            (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)) {
            // The key counts as handled even when the deletion is held back, so it does not go on
            // to the viewport.
            if (!executionHeld()) deleteSelection();
            handled = true;
        }
        // Typing into a box needs exactly one selected box and no cord. Escape is left out because
        // it has its own meaning at the end of the method.
        if (!handled && boxes == 1 && cords == 0 && code != juce::KeyPress::escapeKey && !mods.isAltDown() &&
            !executionHeld()) {
            const bool autoEdit =
                preferences_getchar(isPresentation() ? "autoboxedit_presentation" : "autoboxedit_patching") != 0;
            if (autoEdit || code == juce::KeyPress::returnKey) {
                auto *bv = dynamic_cast<BoxComponent *>(selectedBoxes.getSelectedItem(0));
                // The key goes along to beginEditing(), and the box is deselected just when
                // editing really began. Either way the key is used up and does not scroll.
                if (bv && bv->beginEditing(&key)) selectedBoxes.deselectAll();
                handled = true;
            }
        }
    }
    // The viewport's own scrolling keys.
    if (!handled && viewport) handled = viewport->keyPressed(key);
    // Reached by handled and unhandled keys alike; those that returned early above, such as Tab on
    // an unlocked canvas or any key during a cord drag, do not get here.
    if (!executionHeld())
        rux_unicodekeydown(jkeyboard_textchar_from_keypress(key), code, jkeyboard_convertmodifiers(mods.getRawFlags()),
                           jkeyboard_keycode_from_toolkit(code));
    if (handled) return true;
    // An Escape that found no cord, no text edit and no taker in the viewport is reported to the
    // view, yet still returned as unhandled.
    if (code == juce::KeyPress::escapeKey && view) object_method(view, sym("finddoneclicked"));
    return false;
}

bool PatcherComponent::keyStateChanged(bool) { return false; }
