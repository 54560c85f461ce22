// A box view's keys, focus, lock and presentation changes, tooltip, clue, help and file drops.
#include <cstdio>
#include <string>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_jkeyboard.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "graphics/input/jkeyboard.h"
#include "platform/plat_text.h"
#include "tools/clue/jclue.h"
#include "box_component.h"
#include "view/canvas/editing/canvas_file_atoms.h"
#include "box_owner.h"
#include "textfield_component.h"

namespace {

// Passes keys, focus, lock and presentation changes and file drops on to the box object as
// messages, and turns its answers into view state. Many handlers are optional, so they are looked
// up with zgetfn and skipped when the object has none. keyPressed, handleFocusGained and
// filesDropped hold a SafePointer across their calls, because a handler may delete this view.
// focusMessageSent pairs each focuslost with an earlier focusgained.
t_symbol *sym(const char *s) { return gensym(s); }

bool boxFlag(t_jbox *box, const char *name) { return object_attr_getchar(&box->header, gensym(name)) != 0; }

// The control characters a key filter's answer may not type.
bool isRefusedControl(long c) {
    switch (c) {
        case 1: case 4: case 11: case 12: case 16: case 28: case 29: case 30: case 31: case 127:
            return true;
        default:
            return false;
    }
}

// The toolkit's modifier flags of the program's modifier bits.
int toolkitModifiers(long m) {
    // Control and command both become ctrl, and right button and popup click both become the right
    // button, so converting back cannot tell them apart. Bits without a branch here are dropped.
    int flags = 0;
    if (m & JKEYBOARD_MOD_SHIFT) flags |= juce::ModifierKeys::shiftModifier;
    if (m & (JKEYBOARD_MOD_CONTROL | JKEYBOARD_MOD_COMMAND)) flags |= juce::ModifierKeys::ctrlModifier;
    if (m & JKEYBOARD_MOD_ALT) flags |= juce::ModifierKeys::altModifier;
    if (m & JKEYBOARD_MOD_LEFTBUTTON) flags |= juce::ModifierKeys::leftButtonModifier;
    if (m & (JKEYBOARD_MOD_RIGHTBUTTON | JKEYBOARD_MOD_POPUPCLICK)) flags |= juce::ModifierKeys::rightButtonModifier;
    if (m & JKEYBOARD_MOD_MIDDLEBUTTON) flags |= juce::ModifierKeys::middleButtonModifier;
    return flags;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Keys

bool BoxComponent::sendKey(const juce::KeyPress &key) {
    t_object *b = &box->header;
    // An object without a key method uses no keys; the false lets keyPressed go on to its escape
    // handling.
    if (!zgetfn(b, sym("key"))) return false;
    const long code = jkeyboard_keycode_from_toolkit(key.getKeyCode());
    const long mods = jkeyboard_convertmodifiers(key.getModifiers().getRawFlags());
    const long ch = jkeyboard_textchar_from_keypress(key);
    void *answer = object_method(b, sym("key"), getView(), reinterpret_cast<void *>(code),
                                 reinterpret_cast<void *>(mods), reinterpret_cast<void *>(ch));
    return answer != nullptr;
}

// Lets the object rewrite a key: unlike in sendKey, the code, modifiers and character go by
// address. The key is rebuilt from whatever they hold afterwards, even when the answer is null.
// Without a keyfilter method it stays untouched and is accepted.
bool BoxComponent::filterKey(juce::KeyPress &key) {
    t_object *b = &box->header;
    if (!zgetfn(b, sym("keyfilter"))) return true;
    long code = jkeyboard_keycode_from_toolkit(key.getKeyCode());
    long mods = jkeyboard_convertmodifiers(key.getModifiers().getRawFlags());
    long ch = jkeyboard_textchar_from_keypress(key);
    void *answer = object_method(b, sym("keyfilter"), getView(), &code, &mods, &ch);
    // Only the character is cleared. If the filter leaves 127 in ch, the rebuilt key has character
    // 0 but keeps its code and modifiers.
    if (isRefusedControl(ch)) ch = 0;
    key = juce::KeyPress(jkeyboard_keycode_to_toolkit(code), juce::ModifierKeys(toolkitModifiers(mods)),
                         static_cast<juce::juce_wchar>(ch));
    return answer != nullptr;
}

bool BoxComponent::keyPressed(const juce::KeyPress &key) {
    if (!objectInteracts()) return false;
    juce::Component::SafePointer<BoxComponent> alive(this);
    // The object is asked first, so escape hands the focus back to the canvas only when the object
    // did not use it.
    if (sendKey(key)) return true;
    // The view went during the call; reporting the key as used ends its handling without touching
    // a member.
    if (!alive) return true;
    if (key.getKeyCode() == juce::KeyPress::escapeKey) {
        if (juce::Component *pc = boxowner::component(owner)) pc->grabKeyboardFocus();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Focus, lock and presentation

void BoxComponent::focusOfChildComponentChanged(FocusChangeType) {
    // The true counts children as well, so focus moving from the view into its own editor arrives
    // as a gain, not a loss.
    if (hasKeyboardFocus(true))
        handleFocusGained();
    else
        handleFocusLost();
}

void BoxComponent::handleFocusGained() {
    if (!objectInteracts()) {
        invalidateLayers();
        repaint();
        return;
    }
    juce::Component::SafePointer<BoxComponent> alive(this);
    // The focus moving on into the view's own editor is no new focus for the object.
    if (!focusMessageSent) {
        object_method(&box->header, sym("focusgained"), getView());
        if (!alive) return;
        // Set only after the check, since the flag lives in the view that the call may have
        // deleted.
        focusMessageSent = true;
    }
    // Focus alone opens the text for editing, unless the box's textfield object sets noactivate.
    // beginEditing can still refuse, for instance in an unlocked view whose text is not editable
    // there.
    if (textfieldComponent && (!box->textfield || !object_attr_getchar(box->textfield, sym("noactivate"))))
        beginEditing(nullptr);
}

void BoxComponent::handleFocusLost() {
    invalidateLayers();
    repaint();
    if (focusMessageSent) {
        // Cleared before the call, so losing the focus again inside the handler sends no second
        // focuslost, and no member is touched once the handler returns.
        focusMessageSent = false;
        object_method(&box->header, sym("focuslost"), getView());
    }
}

// An unlocked view can take the focus for any box, a locked one only for a box with canhilite.
// endEditing applies the same rule, so a change here belongs there too.
void BoxComponent::updateFocusWish(bool locked) {
    const bool wants = !locked || boxFlag(box, "canhilite");
    setWantsKeyboardFocus(wants);
    setMouseClickGrabsKeyboardFocus(wants);
}

void BoxComponent::lockChanged(bool locked) {
    updateFocusWish(locked);
    invalidateLayers();
    // The object hears of the change while an edit is still open; the edit is ended further down.
    if (auto fn = reinterpret_cast<void *(*)(t_object *, t_object *)>(
            zgetfn(&box->header, sym("patcherview_notify_locked"))))
        fn(&box->header, getView());
    giveContainedItsClicks(locked);
    if (locked && isEditing()) {
        // The commit may remake the box, and this view goes with the old one.
        juce::Component::SafePointer<BoxComponent> alive(this);
        endEditing();
        if (!alive) return;
    }
    if (textfieldComponent) textfieldComponent->updateClickHandling();
}

void BoxComponent::presentationChanged() {
    if (auto fn = reinterpret_cast<void *(*)(t_object *, t_object *)>(
            zgetfn(&box->header, sym("patcherview_notify_presentation"))))
        fn(&box->header, getView());
    // The hidden flag counts only in a locked view, so such a box can still be seen while the
    // patch is edited. The presentation flag counts in both: a box with hidden and presentation
    // both set shows in an unlocked presentation view, and one without presentation does not.
    const bool hidden = (box->hidden && isViewLocked()) || (isViewInPresentation() && !box->presentation);
    setVisible(!hidden);
    invalidateLayers();
    repaint();
}

void BoxComponent::invalidateLayers() {
    if (drawing) {
        drawing->invalidateLayers();
        return;
    }
    // Not painted yet: layers an earlier view of this box left in the table are marked by name.
    t_object *view = getView();
    if (!view || !zgetfn(view, sym("invalidateboxlayer"))) return;
    object_method(view, sym("invalidateboxlayer"), &box->header, sym("#framelayer"));
    object_method(view, sym("invalidateboxlayer"), &box->header, sym("#bglayer"));
}

// ---------------------------------------------------------------------------------------------
// Tooltip, clue and help

juce::String BoxComponent::getTooltip() {
    // Hints belong to locked views; an empty string means no tooltip.
    if (!isViewLocked() || boxFlag(box, "hint_disabled") || !box->hint) return {};
    return plat::juce_text(box->hint);
}

int BoxComponent::getTooltipDelay() {
    auto fn = reinterpret_cast<void *(*)(t_object *, long *)>(zgetfn(&box->header, sym("gethintdelay")));
    if (!fn) return 0;
    // Stays 0 if the handler writes nothing, the same result as for an object without the method.
    long delay = 0;
    fn(&box->header, &delay);
    return static_cast<int>(delay);
}

void BoxComponent::showClue() {
    // Set before the annotation is checked, so textChanged calls back here after resizing the box
    // even if there was nothing to show this time.
    clueShown = true;
    if (!box->annotation || !box->annotation[0]) return;
    // The annotation name is read from the object inside the box when there is one, the
    // description from the box itself.
    t_object *object = box->object ? box->object : &box->header;
    std::string title;
    long highlight = 1;
    t_symbol *annotationName = object_attr_getsym(object, sym("annotation_name"));
    t_symbol *description = object_attr_getsym(&box->header, sym("description"));
    // The first name found wins: the annotation name, then class and varname, then the
    // description. Class "dial" with varname "gain" gives "dial (gain)". Only an annotation name
    // turns the highlight off, and with none of the three the title stays empty.
    if (annotationName && annotationName->name[0]) {
        title = annotationName->name;
        highlight = 0;
    } else if (box->varname && box->varname->name[0]) {
        title = std::string(object_classname(object)->name) + " (" + box->varname->name + ")";
    } else if (description) {
        title = description->name;
    }
    if (title.size() > 1023) title.resize(1023);
    jclue_show(title.c_str(), highlight, box->annotation);
}

void BoxComponent::openHelp() {
    t_object *view = getView();
    // A view that has an owner opens no help; without a view the message is still sent.
    if (view && object_attr_getobj(view, sym("owner"))) return;
    object_method_typed(&box->header, sym("help"), 0, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Files

bool BoxComponent::isInterestedInFileDrag(const juce::StringArray &files) {
    long count = 0;
    t_atom *av = canvas_file_atoms(files, &count);
    if (!av) return false;
    bool wanted = false;
    if (zgetfn(&box->header, sym("candropfiles")))
        wanted = object_method(&box->header, sym("candropfiles"), getView(), reinterpret_cast<void *>(count), av) !=
                 nullptr;
    // The atoms are freed as soon as the object has answered, so it must copy what it wants to
    // keep.
    sysmem_freeptr(av);
    return wanted;
}

void BoxComponent::fileDragEnter(const juce::StringArray &, int, int) {
    fileDragOver = true;
    repaint();
}

void BoxComponent::fileDragExit(const juce::StringArray &) {
    fileDragOver = false;
    repaint();
}

void BoxComponent::filesDropped(const juce::StringArray &files, int x, int y) {
    long count = 0;
    t_atom *av = canvas_file_atoms(files, &count);
    juce::Component::SafePointer<BoxComponent> alive(this);
    if (av) {
        using DropMethod = void *(*)(t_object *, t_object *, double, double, long, t_atom *);
        // The typed pointer makes the compiler convert the int x and y to the doubles the handler
        // takes.
        if (auto fn = reinterpret_cast<DropMethod>(zgetfn(&box->header, sym("dropfiles"))))
            fn(&box->header, getView(), x, y, count, av);
        sysmem_freeptr(av);
    }
    // A drop ends the drag as well, so the highlight that fileDragEnter turned on goes here,
    // provided the view survived.
    if (alive) fileDragExit(files);
}
