// The text field's component and the editor it makes while a box is edited.
#include "textfield_component.h"

#include <algorithm>
#include <string>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_jgraphics.h"
#include "rux_jkeyboard.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_patcherview.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "rux_textfield.h"
#include "graphics/text/jfont.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "patcher/boxes/jbox_completion.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxes.h"
#include "platform/plat_text.h"
#include "box_commit.h"
#include "box_component.h"
#include "box_owner.h"

namespace {

// Paints a box's text while it is idle and puts a live editor over it while the box is edited.
// beginEditing() makes the editor, adds name completion where the box has a source for it and
// registers the box view as the canvas's edit box. Keys pass through the editor's keyPressed(),
// which hands them to the completion, asks the box view to end the editing or lets them change the
// text. endEditing() takes the editor away first and commits after, and only when textChanged is
// set. A commit may remake the box and delete these components, so the code after it works on
// locals and references.
t_symbol *sym(const char *s) { return gensym(s); }

bool flag(t_object *o, const char *name) { return o && object_attr_getchar(o, gensym(name)) != 0; }

juce::Colour colourOf(t_object *o, const char *name, juce::Colour fallback) {
    double c[4];
    // Anything but four components gives the fallback, so a missing attribute cannot yield a
    // half-read colour.
    if (!o || object_attr_getdouble_array(o, gensym(name), 4, c) != 4) return fallback;
    return juce::Colour::fromFloatRGBA(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                                       static_cast<float>(c[3]));
}

// The character at the caret (the last one when the caret is at the end) and the word of
// letters and digits around it.
void charAndWordAt(const juce::String &text, int caret, juce::juce_wchar *ch, juce::String *word) {
    const int n = text.length();
    // The text must not be empty. In "cycle 440" a caret at the end, 9, is moved back to 8 and the
    // word found is "440".
    const int at = caret >= n ? n - 1 : caret;
    *ch = text[at];
    auto inWord = [&](int i) { return i >= 0 && i < n && juce::CharacterFunctions::isLetterOrDigit(text[i]); };
    // The start looks at the character before it, so a caret on the space just after a word still
    // finds that word: in "cycle 440" a caret at 5 gives "cycle".
    int start = at, end = at;
    while (inWord(start - 1)) --start;
    while (inWord(end)) ++end;
    *word = end > start ? text.substring(start, end) : juce::String();
}

bool isBlank(const juce::String &text) { return text.trim().isEmpty(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The editor

TextfieldTextEditor::TextfieldTextEditor(BoxComponent *o, TextfieldComponent *f) : owner(o), field(f) {}

void TextfieldTextEditor::mouseDown(const juce::MouseEvent &e) {
    // The base class places the caret first, so the position read below is the one clicked.
    RuxTextEditor::mouseDown(e);
    const juce::String text = getText();
    if (text.isEmpty()) return;
    juce::juce_wchar ch = 0;
    juce::String word;
    const int caret = getCaretPosition();
    charAndWordAt(text, caret, &ch, &word);
    t_object *box = &owner->getBox()->header;
    // Sent only to boxes that have the method, with the caret index, the character there and the
    // word as a symbol.
    if (zgetfn(box, sym("mousedownonchar")))
        object_method(box, sym("mousedownonchar"), reinterpret_cast<void *>(static_cast<intptr_t>(caret)),
                      reinterpret_cast<void *>(static_cast<intptr_t>(ch)), gensym(word.toRawUTF8()));
}

bool TextfieldTextEditor::keyPressed(const juce::KeyPress &pressed) {
    using juce::KeyPress;
    AutoCompletionComponent *completion = field->getAutoCompletion();
    t_object *tf = field->getTextfield();
    const bool returnKey = pressed.getKeyCode() == KeyPress::returnKey;
    // Moving the caret to the end drops any selection, so the space follows the whole text instead
    // of replacing part of it.
    if (completion && completion->isShown() && pressed.getKeyCode() == KeyPress::spaceKey) {
        moveCaretToEnd();
        insertTextAtCaret(" ");
        completion->close();
        return true;
    }
    // Only the key code is compared, so Shift+Return ends the editing here too, before the Shift
    // swap further down is reached.
    if (completion && returnKey && !flag(tf, "wantsreturn")) {
        owner->endEditing();  // this editor may be gone from here on
        return true;
    }
    // The arrows go to the list and do not move the caret in the text.
    if (completion && completion->getListBox() &&
        (pressed.getKeyCode() == KeyPress::upKey || pressed.getKeyCode() == KeyPress::downKey)) {
        completion->handleKey(pressed);
        return true;
    }
    if (pressed.getKeyCode() == KeyPress::escapeKey) {
        // Escape closes the completion list first, then cancels the editing: the text stays as
        // it was.
        if (completion && completion->isShown()) {
            completion->close();
            return true;
        }
        // Reverting comes first because it clears textChanged, so that ending the editing finds
        // nothing to commit.
        field->revertChanges();
        endFromKey(true);
        return true;
    }
    KeyPress key = pressed;
    // A key that the box view's filter turns down counts as handled and goes no further.
    if (!owner->filterKey(key)) return true;

    bool wantsReturn = flag(tf, "wantsreturn");
    const bool wantsTab = flag(tf, "wantstab");
    // Shift+Return does the opposite of Return: with "wantsreturn" off it starts a new line, with
    // it on it ends the editing. Shift is taken off so that the base editor sees a plain Return.
    if (key.getKeyCode() == KeyPress::returnKey && key.getModifiers().isShiftDown()) {
        key = KeyPress(KeyPress::returnKey, key.getModifiers().withoutFlags(juce::ModifierKeys::shiftModifier),
                       key.getTextCharacter());
        wantsReturn = !wantsReturn;
    }
    const bool isReturn = key.getKeyCode() == KeyPress::returnKey;
    const bool isTab = key.getKeyCode() == KeyPress::tabKey;
    if ((isReturn && !wantsReturn) || (isTab && !wantsTab)) {
        // Return leaves the box selected in an unlocked view; Tab only ends the editing.
        endFromKey(isReturn);
        return true;
    }
    // Handling the key may delete this editor or replace the completion, so both are checked again
    // before the completion gets the key.
    juce::Component::SafePointer<TextfieldTextEditor> alive(this);
    const bool used = RuxTextEditor::keyPressed(key);
    if (alive && !isTab && completion && field->getAutoCompletion() == completion) completion->handleKey(key);
    return used;
}

void TextfieldTextEditor::endFromKey(bool select) {
    // Copied to a local because `owner` is a member of an editor that may be gone after
    // endEditing().
    BoxComponent *boxView = owner;
    PatcherComponent *patcherComponent = boxView->getOwner();
    if (boxView->isViewLocked()) {
        boxView->endEditing();
        return;
    }
    // The edit may remake an object box: its reference finds the box that stands for it.
    t_jbox *box = boxView->getBox();
    // The reference has to be made while the box still exists, and it is freed here after the
    // lookup.
    t_dictionary *ref = rux::jpatcher_makeboxref(&box->header);
    auto *patcher = reinterpret_cast<rux::t_jpatcher *>(box->patcher);
    boxView->endEditing();  // this editor may be gone from here on
    if (select && ref && patcher) {
        t_object *now = rux::jpatcher_resolveboxref(patcher, reinterpret_cast<t_object *>(ref));
        if (BoxComponent *stands = boxowner::boxViewFor(patcherComponent, now))
            boxowner::selectOnly(patcherComponent, stands);
    }
    if (ref) object_free(ref);
    // The first test asks about the canvas itself, the second includes its children. The canvas
    // takes the focus only from a child of its own, so focus that has moved elsewhere is left
    // there.
    if (juce::Component *pc = boxowner::component(patcherComponent))
        if (!pc->hasKeyboardFocus(false) && pc->hasKeyboardFocus(true)) pc->grabKeyboardFocus();
}

// ---------------------------------------------------------------------------------------------
// The text field's component

TextfieldComponent::TextfieldComponent(BoxComponent *o, t_object *tf)
    : ZoomableComponent(o->getZoomState()), owner(o), textfield(tf) {}

// The completion list goes first because it was given a plain pointer to the editor.
TextfieldComponent::~TextfieldComponent() {
    // Nothing is committed from here: the box view ends the editing before it goes.
    autoCompletion.reset();
    if (editor) editor->removeListener(this);
    editor.reset();
    retiredEditor.reset();
}

void TextfieldComponent::getCanvasBounds(double *x, double *y, double *w, double *h) {
    *x = *y = *w = *h = 0;
    // A box view without a parent gives an empty rectangle.
    if (!owner->getParentComponent()) return;
    double bx, by, bw, bh;
    owner->getCanvasBounds(&bx, &by, &bw, &bh);
    double l = 0, t = 0, r = 0, b = 0;
    textfield_get_textmargins(textfield, &l, &t, &r, &b);
    // The frame margin is taken off on each side besides the text margins: a box 100 wide with
    // left and right margins of 4 leaves 92 less twice the frame margin.
    const double m = BoxComponent::kFrameMargin;
    *x = bx + l + m;
    *y = by + t + m;
    *w = bw - (l + r + 2 * m);
    *h = bh - (t + b + 2 * m);
}

void TextfieldComponent::resized() {
    if (!editor) return;
    editor->setBounds(getLocalBounds());
    applyEditorFont();  // the zoom may have changed
}

void TextfieldComponent::paintZoomed(juce::Graphics &g, const juce::AffineTransform &t) {
    // While an editor exists it draws the text, so painting here as well would show it twice.
    if (editor || !flag(textfield, "visible")) return;
    t_object *view = owner->getView();
    const double zoom = getZoomState()->zoom;
    // The context's size is given in unzoomed units: 300 pixels at zoom 2 make 150.
    t_jgraphics *jg = jgraphics_create_for_graphics(g, t, getWidth() / zoom, getHeight() / zoom);
    if (!jg) return;
    // The view carries the drawing context for the text field's "paint" method. The earlier one is
    // put back before the new one is freed, so the view is not left with a freed context.
    t_jgraphics *before = patcherview_get_jgraphics(view);
    patcherview_set_jgraphics(view, jg);
    object_method(textfield, sym("paint"), view);
    patcherview_set_jgraphics(view, before);
    jgraphics_free(jg);
}

// Sets the editor up from the text field's attributes, fills it, and records the text and both
// rectangles that revertChanges() puts back.
void TextfieldComponent::createEditor() {
    textChanged = false;
    editor = std::make_unique<TextfieldTextEditor>(owner, this);
    editor->setPasswordCharacter(0);
    editor->setInputRestrictions(0);
    editor->setBorder(juce::BorderSize<int>(0));
    // The text stands where the box paints it: at the top left of the text rectangle.
    editor->setIndents(0, 0);
    addAndMakeVisible(editor.get());
    editor->addListener(this);
    editor->setPopupMenuEnabled(false);
    editor->setReadOnly(flag(textfield, "readonly"));
    editor->setMultiLine(true, flag(textfield, "wordwrap"));
    // Return and Tab count as text once they reach the base editor, since keyPressed() has already
    // taken those that end the editing.
    editor->setReturnKeyStartsNewLine(true);
    editor->setTabKeyUsedAsCharacter(true);
    editor->setScrollbarsShown(false);
    editor->setScrollToShowCursor(flag(textfield, "autoscroll"));
    editor->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setBounds(getLocalBounds());
    applyEditorFont();
    const char *text =
        static_cast<const char *>(object_method(textfield, sym("getptr_forview"), owner->getView()));
    const juce::String now = plat::juce_text(text ? text : "");
    // Filled without notifying listeners, so that loading the text does not count as typing and
    // set textChanged.
    if (now != editor->getText()) editor->setText(now, false);
    textAtBegin = now;
    patchingAtBegin = owner->getBox()->patching_rect;
    presentationAtBegin = owner->getBox()->presentation_rect;
}

// Does nothing when nothing was typed, so an unchanged box gets no "settext" and no new rectangle.
void TextfieldComponent::revertChanges() {
    if (!textChanged) return;
    textChanged = false;
    t_object *box = &owner->getBox()->header;
    boxcommit::forget(box);
    juce::Component::SafePointer<TextfieldComponent> alive(this);
    if (zgetfn(box, sym("settext"))) object_method(box, sym("settext"), const_cast<char *>(textAtBegin.toRawUTF8()));
    // Setting the text may remake the box and take this component with it, and the saved
    // rectangles are members.
    if (!alive) return;
    // Typing may have grown the box in the display it was edited in.
    const struct {
        const char *name;
        t_rect was;
    } rects[] = {{"patching_rect", patchingAtBegin}, {"presentation_rect", presentationAtBegin}};
    for (const auto &r : rects) {
        const double was[4] = {r.was.x, r.was.y, r.was.width, r.was.height};
        double now[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(box, gensym(r.name), 4, now);
        // A rectangle that did not change is not set again.
        if (std::equal(was, was + 4, now)) continue;
        object_attr_setdouble_array(box, gensym(r.name), 4, was);
        if (!alive) return;
    }
    owner->updateZoomedBounds();
}

// The box's font at its size times the zoom, made as the box's text is painted with it, so that
// the text does not change while it is edited.
void TextfieldComponent::applyEditorFont() {
    if (!editor) return;
    t_jbox *box = owner->getBox();
    const juce::String name = box->fontname && box->fontname->name[0] ? plat::juce_text(box->fontname->name)
                                                                        : juce::String("Courier");
    // Face 1 is bold, 2 italic and 3 both; other values give the plain face.
    const bool bold = box->fontface == 1 || box->fontface == 3;
    const bool italic = box->fontface == 2 || box->fontface == 3;
    // A 12-point font at zoom 1.5 is made at size 18.
    const juce::Font font = rux::graphics::make_font(name, italic, bold, box->fontsize * getZoomState()->zoom);
    const int caret = editor->getCaretPosition();
    const juce::Range<int> selection = editor->getHighlightedRegion();
    editor->setFont(font);
    editor->applyFontToAllText(font);
    editor->setColour(juce::TextEditor::textColourId, colourOf(textfield, "textcolor", juce::Colours::black));
    editor->applyColourToAllText(colourOf(textfield, "textcolor", juce::Colours::black));
    for (int id : {int{juce::TextEditor::backgroundColourId}, int{juce::TextEditor::outlineColourId},
                   int{juce::TextEditor::shadowColourId}})
        editor->setColour(id, juce::Colours::transparentBlack);
    // Setting the caret drops the selection, so the selection is put back after it.
    editor->setCaretPosition(caret);
    if (!selection.isEmpty()) editor->setHighlightedRegion(selection);
}

void TextfieldComponent::updateClickHandling() {
    const bool clicks = editor != nullptr || (owner->isViewLocked() && flag(textfield, "editonclick"));
    setInterceptsMouseClicks(clicks, clicks);
}

void TextfieldComponent::beginEditing(const juce::KeyPress *key) {
    // A box already being edited only gets the focus back; a key passed in is not typed.
    if (editor) {
        editor->grabKeyboardFocus();
        return;
    }
    const bool selectAll = flag(textfield, "selectallonedit");
    createEditor();
    if (t_object *source = rux::jbox_getautocompletion(&owner->getBox()->header)) {
        autoCompletion = std::make_unique<AutoCompletionComponent>(editor.get(), source);
        // The list is placed in screen coordinates, 4 pixels below the editor.
        const juce::Point<int> at = getScreenPosition().translated(0, editor->getHeight() + 4);
        autoCompletion->setTopLeftPosition(at);
    }
    // Selected before the starting key is typed, so that its character replaces the old text.
    if (selectAll) editor->selectAll();
    editor->setCaretVisible(true);
    updateClickHandling();
    editor->grabKeyboardFocus();
    // Cleared before the starting key is handled, so that what this key types counts as a change.
    textChanged = false;
    if (key && key->getKeyCode() != juce::KeyPress::returnKey) {
        // The key that started the editing is its first character.
        const juce::juce_wchar c = key->getTextCharacter();
        // A printable character is inserted directly. Other keys, such as an arrow, go to the base
        // class by name, which passes by this editor's own keyPressed() and its rules for ending
        // the editing.
        if (c >= ' ' && c != 127)
            editor->insertTextAtCaret(juce::String::charToString(c));
        else
            editor->RuxTextEditor::keyPressed(*key);
    }
    object_method(textfield, sym("seteditview"), owner->getView());
    PatcherComponent *pc = owner->getOwner();
    BoxComponent *current = boxowner::editBox(pc);
    // The other box's endEditing() clears the canvas's edit box when it is still that box, so this
    // owner is registered only afterwards. That ending may commit and remake boxes, hence the
    // check on this component.
    if (current && current != owner) {
        juce::Component::SafePointer<TextfieldComponent> alive(this);
        current->endEditing();
        if (!alive) return;
    }
    boxowner::setEditBox(pc, owner);
}

void TextfieldComponent::endEditing() {
    // Once the editor has been moved out below, a nested call stops here and cannot end the same
    // edit twice.
    if (!editor) return;
    // The list goes before the editor it points to.
    autoCompletion.reset();
    editor->removeListener(this);
    // The editor may be the one whose key ends the editing: it goes once the key is handled.
    retiredEditor = std::move(editor);
    removeChildComponent(retiredEditor.get());
    // Runs after the current event is done; the safe pointer covers a component deleted before
    // then, whose destructor frees the editor itself.
    juce::MessageManager::callAsync([self = juce::Component::SafePointer<TextfieldComponent>(this)] {
        if (self) self->retiredEditor.reset();
    });
    PatcherComponent *pc = owner->getOwner();
    // Cleared only when it is still this box, so that another box's edit is not forgotten.
    if (boxowner::editBox(pc) == owner) boxowner::setEditBox(pc, nullptr);
    object_method(textfield, sym("seteditview"), nullptr);
    updateClickHandling();
    repaint();
    // Read into locals now, because the commit below may take the owner away.
    const bool locked = owner->isViewLocked();
    t_object *view = owner->getView();
    t_object *box = &owner->getBox()->header;
    auto *patcher = reinterpret_cast<rux::t_jpatcher *>(owner->getBox()->patcher);
    const bool objectBox = object_classname(box) == sym("newobj");
    // An object box whose text was emptied goes as one step that can be undone: it is put back
    // as it was and removed with its cords (entered empty, it would lose its inlets and outlets
    // before it went, and undoing would not bring its cords back).
    if (textChanged && !locked && editWhenUnlocked && objectBox && !owner->leaving &&
        isBlank(retiredEditor->getText()) && !isBlank(textAtBegin)) {
        juce::Component::SafePointer<TextfieldComponent> alive(this);
        revertChanges();
        if (alive) boxcommit::remove(box, view);  // this component goes with the box
        return;
    }
    // An object box left empty stands for nothing and goes, unless the box or its canvas is
    // going anyway. The commit may remake the box: a reference finds the one that stands for it.
    t_dictionary *ref = nullptr;
    if (!locked && editWhenUnlocked && !owner->leaving && patcher && objectBox)
        ref = rux::jpatcher_makeboxref(box);
    // False after revertChanges() or discardChanges(), which is how an edit ends without a commit.
    if (textChanged) {
        // Cleared before the commit, so that nothing run by the commit sees the change as still
        // pending.
        textChanged = false;
        const long modifiers = jkeyboard_getcurrentmodifiers();
        bool fix = false;
        if (!locked) {
            // The width is fixed when both the preference and the field ask for it, and Alt turns
            // the answer round: both on gives true, or false with Alt; either off gives false, or
            // true with Alt. In a locked view it stays false.
            fix = preferences_getchar("autofixwidth") && flag(textfield, "autofixwidth");
            if (modifiers & JKEYBOARD_MOD_ALT) fix = !fix;
        }
        // The commit may remake the box and with it this component: nothing of it is touched after.
        if (editWhenUnlocked)
            boxcommit::entertext(box, view, fix);
        else
            object_method(box, sym("enter"));
        if (view) object_method(view, sym("updatefind"));
    }
    if (ref) {
        t_object *now = rux::jpatcher_resolveboxref(patcher, reinterpret_cast<t_object *>(ref));
        object_free(ref);
        // When the reference finds no box there is nothing to discard. A box found without a text
        // field has no text and counts as empty.
        t_object *tf = now ? object_attr_getobj(now, sym("textfield")) : nullptr;
        const char *text = tf ? static_cast<const char *>(object_method(tf, sym("getptr"))) : nullptr;
        if (now && (!text || !text[0])) boxcommit::discard(now);
    }
}

void TextfieldComponent::textEditorTextChanged(juce::TextEditor &) {
    if (!editor) return;
    // Only the first change of an edit saves the box, and it does so before the owner reacts to
    // the new text.
    if (!textChanged && editWhenUnlocked) boxcommit::savebox(&owner->getBox()->header);
    textChanged = true;
    owner->textChanged(editor->getText());
}

void TextfieldComponent::textEditorReturnKeyPressed(juce::TextEditor &) { owner->endEditing(); }

void TextfieldComponent::textChangedFromMenu() {
    t_object *box = &owner->getBox()->header;
    if (zgetfn(box, sym("textchangedfrommenu"))) object_method(box, sym("textchangedfrommenu"));
}

void TextfieldComponent::mouseDown(const juce::MouseEvent &e) {
    if (!editor && flag(textfield, "editonclick")) {
        // Remembered so that the release can tell a click that began the editing from a later
        // click in the text.
        clickStartedEditing = owner->beginEditing(nullptr);
    }
    // The press that began the editing also goes to the new editor, so one click both opens it and
    // places the caret.
    if (editor) editor->mouseDown(e.getEventRelativeTo(editor.get()));
}

void TextfieldComponent::mouseDrag(const juce::MouseEvent &e) {
    if (editor) editor->mouseDrag(e.getEventRelativeTo(editor.get()));
}

void TextfieldComponent::mouseUp(const juce::MouseEvent &e) {
    if (editor) {
        editor->mouseUp(e.getEventRelativeTo(editor.get()));
        // The forwarded press placed the caret and so dropped the selection made by
        // beginEditing(); it is made again here, unless the user dragged out a range.
        if (clickStartedEditing && !e.mouseWasDraggedSinceMouseDown() && flag(textfield, "selectallonedit")) {
            editor->selectAll();
        }
    }
    clickStartedEditing = false;
}
