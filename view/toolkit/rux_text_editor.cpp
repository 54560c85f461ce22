/*
 * Wraps the toolkit's editing commands so that keys, menu items and direct calls share one path. A
 * command changes the text or the platform's clipboard at once, then posts a message id. The
 * notice itself goes out later, when the message loop hands that id to deliver(). Text that is
 * set, inserted or pasted passes through replaceTabs() on its way in.
 */
#include "view/toolkit/rux_text_editor.h"

#include "platform/display/plat_clipboard.h"
#include "platform/plat_text.h"

// Both lists are needed: the toolkit's carries its own four notifications, ours the four added
// ones. Removal must undo both, or a listener would still be called from the other list.
void RuxTextEditor::addListener(Listener *listener) {
    juce::TextEditor::addListener(listener);
    ruxListeners.add(listener);
}

void RuxTextEditor::removeListener(Listener *listener) {
    juce::TextEditor::removeListener(listener);
    ruxListeners.remove(listener);
}

// Affects text that comes in from now on; tabs already in the editor stay.
void RuxTextEditor::setTabReplacement() {
    tabWidth = 4;
    tabReplacement = juce::String::repeatedString(" ", 4);
}

// A tab becomes four spaces whatever its column: "a\tb" turns from three characters into six.
// Width 0 means replacement is off.
juce::String RuxTextEditor::replaceTabs(const juce::String &text) const {
    if (tabWidth == 0 || !text.containsChar('\t')) return text;
    return text.replace("\t", tabReplacement);
}

void RuxTextEditor::setText(const juce::String &text, bool sendTextChangeMessage) {
    juce::TextEditor::setText(replaceTabs(text), sendTextChangeMessage);
}

void RuxTextEditor::insertTextAtCaret(const juce::String &text) { juce::TextEditor::insertTextAtCaret(replaceTabs(text)); }

// The clipboard is the platform's backend, not the toolkit's own: tests replace it, and without
// a display the toolkit's would reach no clipboard at all.
void RuxTextEditor::copySelection() {
    // The toolkit's clipboard code is bypassed here, so the password rule has to be kept here too.
    if (getPasswordCharacter() != 0) return;
    const juce::String selected = getHighlightedText();
    if (selected.isNotEmpty()) plat::clipboard_settext(selected.toStdString());
}

bool RuxTextEditor::copyToClipboard() {
    newTransaction();
    copySelection();
    return true;
}

// The selection must be copied before cut() removes it. The fresh transaction lets an undo bring
// back the cut apart from earlier typing.
bool RuxTextEditor::cutToClipboard() {
    if (isReadOnly()) return true;
    newTransaction();
    copySelection();
    cut();
    post(cutMessageId);
    return true;
}

bool RuxTextEditor::pasteFromClipboard() {
    newTransaction();
    if (isReadOnly()) return true;
    std::string text;
    plat::clipboard_gettext(&text);
    const juce::String clip = plat::juce_text(text.data(), static_cast<int>(text.size())).replace("\r\n", "\n");
    // An empty clipboard stops here, since inserting an empty text would delete the selection.
    if (clip.isEmpty()) return true;
    insertTextAtCaret(clip);
    post(pasteMessageId);
    return true;
}

// Nothing is announced when the toolkit had nothing to undo; the same holds for redo.
bool RuxTextEditor::undo() {
    if (!juce::TextEditor::undo()) return false;
    post(undoMessageId);
    return true;
}

bool RuxTextEditor::redo() {
    if (!juce::TextEditor::redo()) return false;
    post(redoMessageId);
    return true;
}

bool RuxTextEditor::keyPressed(const juce::KeyPress &key) {
    using juce::KeyPress;
    using juce::ModifierKeys;
    const bool writable = !isReadOnly();
    // The keys of the editor's own commands go through the commands above, so that they are
    // announced; everything else is the toolkit's.
    if (key == KeyPress('x', ModifierKeys::commandModifier, 0) ||
        key == KeyPress(KeyPress::deleteKey, ModifierKeys::shiftModifier, 0))
        return writable ? cutToClipboard() : copyToClipboard();  // a read-only cut still copies
    if (writable && (key == KeyPress('v', ModifierKeys::commandModifier, 0) ||
                     key == KeyPress(KeyPress::insertKey, ModifierKeys::shiftModifier, 0)))
        return pasteFromClipboard();
    if (key == KeyPress('c', ModifierKeys::commandModifier, 0) ||
        key == KeyPress(KeyPress::insertKey, ModifierKeys::commandModifier, 0))
        return copyToClipboard();
    // The key counts as used even when undo() returns false, so it isn't passed on to the toolkit.
    if (writable && key == KeyPress('z', ModifierKeys::commandModifier, 0)) {
        undo();
        return true;
    }
    if (writable && (key == KeyPress('y', ModifierKeys::commandModifier, 0) ||
                     key == KeyPress('z', ModifierKeys::commandModifier | ModifierKeys::shiftModifier, 0))) {
        redo();
        return true;
    }
    return juce::TextEditor::keyPressed(key);
}

// The choices handled here take the announcing commands; the others, such as select all, stay with
// the toolkit.
void RuxTextEditor::performPopupMenuAction(int menuItemID) {
    switch (menuItemID) {
        case juce::StandardApplicationCommandIDs::cut: cutToClipboard(); break;
        case juce::StandardApplicationCommandIDs::copy: copyToClipboard(); break;
        case juce::StandardApplicationCommandIDs::paste: pasteFromClipboard(); break;
        case juce::StandardApplicationCommandIDs::undo: undo(); break;
        case juce::StandardApplicationCommandIDs::redo: redo(); break;
        default: juce::TextEditor::performPopupMenuAction(menuItemID); break;
    }
}

void RuxTextEditor::deliver(int commandId) {
    void (Listener::*notification)(juce::TextEditor &) = nullptr;
    switch (commandId) {
        case cutMessageId: notification = &Listener::textEditorCut; break;
        case pasteMessageId: notification = &Listener::textEditorPaste; break;
        case undoMessageId: notification = &Listener::textEditorUndo; break;
        case redoMessageId: notification = &Listener::textEditorRedo; break;
        default: return;
    }
    // A listener may delete the editor while it is told; the checker then ends the round before
    // the next listener is called.
    juce::Component::BailOutChecker checker(this);
    ruxListeners.callChecked(checker, [this, notification](Listener &l) { (l.*notification)(*this); });
}
