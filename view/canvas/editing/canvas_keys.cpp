// The keyboard on the canvas: deleting the selection, nudging it with the arrow keys, starting
// and ending the text editing of a box, help, the key commands defined for patchers, and Tab
// handing the focus back to the canvas. Every change of the patcher goes through its controller.
// The key objects hear each key once when it goes down and once when it comes up.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_keyrouting.h"
#include "rux_object.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "graphics/input/jkeyboard.h"
#include "kernel/messages/msgstack.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/editing/jpatchercontroller.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcherview/patcherview_endedit.h"
#include "canvas_edit_util.h"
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

bool executionHeld() { return rux::msgstack_flag(rux::msgstack_hold); }

}  // namespace

void PatcherComponent::deleteSelection() {
    rux::t_jpatchercontroller *ctl = canvasedit::controller(controller);
    if (!ctl) return;
    std::vector<t_atom> boxes = atoms_of(selectedBoxes);
    std::vector<t_atom> cords = atoms_of(selectedCords);
    // Text typed into a box of a subpatcher that goes becomes that box first: the box is kept
    // with it, and an undo brings it back as it was shown.
    for (const t_atom &a : boxes) rux::patcherview_endeditingbelow(static_cast<t_object *>(atom_getobj(&a)));
    const bool both = !boxes.empty() && !cords.empty();
    if (both) rux::jpatchercontroller_begintransaction(sym("delete"), ctl);
    if (!boxes.empty()) rux::jpatchercontroller_removeobjects(ctl, sym("removeobjects"), static_cast<long>(boxes.size()), boxes.data());
    // Cords of removed boxes went with them.
    std::vector<t_atom> alive;
    for (const t_atom &a : cords)
        if (rux_object_isalive(atom_getobj(&a))) alive.push_back(a);
    if (!alive.empty()) rux::jpatchercontroller_removelines(ctl, sym("removelines"), static_cast<long>(alive.size()), alive.data());
    if (both) rux::jpatchercontroller_endtransaction(ctl);
}

void PatcherComponent::nudgeSelection(double dx, double dy) {
    if (selectedBoxes.getNumSelected() == 0 || gesture.movingBoxes) return;
    // One undoable step per key, relative to where the boxes were.
    const juce::ModifierKeys saved = gesture.liveModifiers;
    gesture.liveModifiers = {};
    beginMoveSelection();
    moveBy(dx, dy);
    endMove();
    gesture.liveModifiers = saved;
}

namespace {

// The keys whose key-down the key objects heard and whose key-up is awaited, process-wide.
std::vector<juce::KeyPress> &held_keys() {
    static std::vector<juce::KeyPress> keys;
    return keys;
}

std::function<bool(int)> &key_down_query() {
    static std::function<bool(int)> query;
    return query;
}

bool key_is_down(int code) {
    if (key_down_query()) return key_down_query()(code);
    return juce::KeyPress::isKeyCurrentlyDown(code);
}

bool is_held(const juce::KeyPress &key) {
    for (const juce::KeyPress &k : held_keys())
        if (k.getKeyCode() == key.getKeyCode()) return true;
    return false;
}

long routed_modifiers(const juce::KeyPress &key) {
    return jkeyboard_convertmodifiers(key.getModifiers().getRawFlags());
}

// The key command stored for the key's character under "patcher", as (long, selector, ...).
t_atom *key_command(juce::juce_wchar c, long *count) {
    auto *control = static_cast<t_object *>(gensym("rux")->thing);
    if (!control || c <= 0) return nullptr;
    char text[8] = {};
    juce::String(juce::String::charToString(c)).copyToUTF8(text, sizeof(text));
    t_atom av[2], rv;
    atom_setsym(av, gensym(text));
    atom_setsym(av + 1, gensym("patcher"));
    atom_setsym(&rv, gensym(""));
    object_method_typed(control, gensym("lookupcommand"), 2, av, &rv);
    if (atom_gettype(&rv) != A_OBJ || !atom_getobj(&rv)) return nullptr;
    auto *block = reinterpret_cast<t_atom *>(atom_getobj(&rv));
    if (atom_gettype(block + 2) != A_SYM) return nullptr;
    *count = std::max<long>(0, static_cast<long>(atom_getlong(block))) + 3;
    return block;
}

}  // namespace

void canvas_setkeydownquery(std::function<bool(int)> query) { key_down_query() = std::move(query); }
size_t canvas_heldkeycount() { return held_keys().size(); }
void canvas_clearheldkeys() { held_keys().clear(); }

bool PatcherComponent::runKeyCommand(const juce::KeyPress &key) {
    const juce::juce_wchar c = key.getTextCharacter();
    long count = 0;
    t_atom *block = key_command(c, &count);
    if (!block) {
        const juce::juce_wchar other = juce::CharacterFunctions::isLowerCase(c) ? juce::CharacterFunctions::toUpperCase(c)
                                                                               : juce::CharacterFunctions::toLowerCase(c);
        if (other != c) block = key_command(other, &count);
    }
    if (!block || !view) return false;
    double x = 0, y = 0;
    const juce::Point<int> mouse = world->getMouseXYRelative();
    worldToPatcher(mouse, &x, &y);
    if (object_attr_getlong(view, sym("gridsnap")))
        rux::jpatcher_snappoint(&y, reinterpret_cast<rux::t_jpatcher *>(patcher), &x);
    std::vector<t_atom> args;
    args.push_back(block[1]);
    for (long i = 3; i < count; ++i) args.push_back(block[i]);
    t_atom pt[2];
    atom_setfloat(pt, x);
    atom_setfloat(pt + 1, y);
    args.push_back(pt[0]);
    args.push_back(pt[1]);
    t_atom rv;
    object_method_typed(view, atom_getsym(block + 2), static_cast<long>(args.size()), args.data(), &rv);
    return true;
}

bool PatcherComponent::keyPressed(const juce::KeyPress &key) {
    const int code = key.getKeyCode();
    const juce::ModifierKeys mods = key.getModifiers();
    gesture.liveModifiers = mods;
    bool handled = false;
    // While a cord is drawn every key is taken; Escape drops the cord. A command key (Save, Undo,
    // Close ...) drops it too, as Control with the mouse does, and goes on to the menus: a cord
    // drawn segment by segment waits unseen after a Shift+click, and the commands must not die
    // with it nor find a cord with one end in the patcher.
    if (gesture.draggedCord) {
        const bool command = mods.isCommandDown();
        if (command || code == juce::KeyPress::escapeKey) endCord();
        return !command;
    }
    // Escape ends a text edit wherever the key arrives.
    if (code == juce::KeyPress::escapeKey && editBox) {
        endEditBox();
        if (isShowing()) grabKeyboardFocus();
        return true;
    }
    if (!isLocked() && !gesture.buttonDown) {
        if (mods.isCommandDown()) return false;
        if (code == juce::KeyPress::tabKey) {
            deselectAll();
            if (isShowing()) grabKeyboardFocus();
            return true;
        }
        double gx = 1.0, gy = 1.0;
        const bool snapping = view && object_attr_getlong(view, sym("gridsnap")) != 0;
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
            if (!executionHeld()) deleteSelection();
            handled = true;
        }
        if (!handled && code == juce::KeyPress::F1Key) {
            if (boxes == 1) {
                if (view) object_method(view, sym("help"));
            } else if (auto *control = static_cast<t_object *>(gensym("rux")->thing)) {
                object_method_typed(control, sym("docintro"), 0, nullptr, nullptr);
            }
            handled = true;
        }
        if (!handled && boxes == 1 && cords == 0 && code != juce::KeyPress::escapeKey && !mods.isAltDown() &&
            !executionHeld()) {
            const bool autoEdit =
                preferences_getchar(isPresentation() ? "autoboxedit_presentation" : "autoboxedit_patching") != 0;
            if (autoEdit || code == juce::KeyPress::returnKey) {
                auto *bv = dynamic_cast<BoxComponent *>(selectedBoxes.getSelectedItem(0));
                if (bv && bv->beginEditing(&key)) selectedBoxes.deselectAll();
                handled = true;
            }
        }
        if (!handled && key.getTextCharacter() > ' ' && !mods.isAltDown()) handled = runKeyCommand(key);
    }
    // The viewport's own scrolling keys.
    if (!handled && viewport) handled = viewport->keyPressed(key);
    // The key objects hear a held key once, however often it repeats.
    if (!executionHeld() && !is_held(key)) {
        rux_unicodekeydown(jkeyboard_textchar_from_keypress(key), code, routed_modifiers(key),
                           jkeyboard_keycode_from_toolkit(code));
        held_keys().push_back(key);
    }
    if (handled) return true;
    if (code == juce::KeyPress::escapeKey && view) object_method(view, sym("finddoneclicked"));
    return false;
}

bool PatcherComponent::keyStateChanged(bool) {
    auto &keys = held_keys();
    for (size_t i = keys.size(); i-- > 0;) {
        if (i >= keys.size()) continue;
        const juce::KeyPress key = keys[i];
        if (key_is_down(key.getKeyCode())) continue;
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
        rux_unicodekeyup(jkeyboard_textchar_from_keypress(key), key.getKeyCode(), routed_modifiers(key),
                         jkeyboard_keycode_from_toolkit(key.getKeyCode()));
    }
    return false;
}
