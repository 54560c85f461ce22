// Typing into a box in place: the text field's component inside a box view paints the text
// while nothing is edited and makes an editor over it while the box is edited; object boxes add
// a floating list of names that completes the word being typed.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "rux_object.h"
#include "rux_jgraphics.h"
#include "view/canvas/painting/zoomable_component.h"
#include "view/toolkit/rux_text_editor.h"

class BoxComponent;
class TextfieldComponent;
class AutoCompletionComponent;

// The editor over a box's text.
class TextfieldTextEditor : public RuxTextEditor {
public:
    TextfieldTextEditor(BoxComponent *owner, TextfieldComponent *field);

    void mouseDown(const juce::MouseEvent &e) override;
    bool keyPressed(const juce::KeyPress &key) override;
    void focusGained(FocusChangeType cause) override { RuxTextEditor::focusGained(cause); }
    void focusLost(FocusChangeType cause) override { RuxTextEditor::focusLost(cause); }

private:
    // Ends the editing from a key (Return, Tab, Escape); in an unlocked view, `select` selects
    // the box that stands for the edited one afterwards.
    void endFromKey(bool select);

    BoxComponent *owner;
    TextfieldComponent *field;
};

class TextfieldComponent : public ZoomableComponent, public RuxTextEditor::Listener {
public:
    TextfieldComponent(BoxComponent *owner, t_object *textfield);
    ~TextfieldComponent() override;

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void resized() override;
    void paintZoomed(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getCanvasBounds(double *x, double *y, double *width, double *height) override;

    void textEditorTextChanged(juce::TextEditor &) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorCut(juce::TextEditor &) override { textChangedFromMenu(); }
    void textEditorPaste(juce::TextEditor &) override { textChangedFromMenu(); }
    void textEditorUndo(juce::TextEditor &) override { textChangedFromMenu(); }
    void textEditorRedo(juce::TextEditor &) override { textChangedFromMenu(); }

    void beginEditing(const juce::KeyPress *key);
    // Deletes the editor and commits the text when it changed. An object box left empty goes:
    // one that had a text goes with its cords as one step that can be undone.
    void endEditing();
    // Puts back the text and rectangle the box had when the editing began; nothing is committed
    // when the editing ends.
    void revertChanges();
    bool isEditing() const { return editor != nullptr; }
    // The component and its children take clicks only while editing, or in a locked view when
    // the text field's "editonclick" is on.
    void updateClickHandling();
    void applyEditorFont();

    TextfieldTextEditor *getEditor() const { return editor.get(); }
    AutoCompletionComponent *getAutoCompletion() const { return autoCompletion.get(); }
    t_object *getTextfield() const { return textfield; }
    bool getEditWhenUnlocked() const { return editWhenUnlocked; }
    void setEditWhenUnlocked(bool on) { editWhenUnlocked = on; }
    bool hasTextChanged() const { return textChanged; }
    // What was typed is not to be committed when the editing ends.
    void discardChanges() { textChanged = false; }

private:
    friend class TextfieldTextEditor;
    void createEditor();
    void textChangedFromMenu();

    BoxComponent *owner;
    std::unique_ptr<TextfieldTextEditor> editor;
    std::unique_ptr<TextfieldTextEditor> retiredEditor;  // ended, deleted once its key is handled
    t_object *textfield;
    bool textChanged = false;
    bool editWhenUnlocked = false;
    // What typing may change, as it was when the editing began.
    juce::String textAtBegin;
    t_rect patchingAtBegin = {0, 0, 0, 0}, presentationAtBegin = {0, 0, 0, 0};
    bool clickStartedEditing = false;
    std::unique_ptr<AutoCompletionComponent> autoCompletion;
};

// The list of names offered to complete what is typed into an object box.
class AutoCompletionComponent : public juce::Component,
                                public juce::ListBoxModel,
                                public juce::TextEditor::Listener {
public:
    // The most rows shown at once.
    static constexpr int kMaxRows = 7;
    static constexpr int kWidth = 200;

    AutoCompletionComponent(juce::TextEditor *editor, t_object *source);
    ~AutoCompletionComponent() override;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override { mouseMove(e); }
    void paint(juce::Graphics &g) override;
    void resized() override;

    int getNumRows() override { return static_cast<int>(count); }
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent &) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &) override;
    void selectedRowsChanged(int lastRowSelected) override;

    void textEditorReturnKeyPressed(juce::TextEditor &) override { close(); }
    void textEditorEscapeKeyPressed(juce::TextEditor &) override { close(); }
    void textEditorFocusLost(juce::TextEditor &) override { close(); }

    // Asks the source for names that complete the editor's text.
    void query();
    // Extends the editor's text with the rest of a name that begins with what was typed.
    void complete(const juce::String &name);
    void handleKey(const juce::KeyPress &key);
    // Takes the list off the screen and forgets the names.
    void close();

    bool isShown() const { return isOnDesktop() && isVisible(); }
    juce::ListBox *getListBox() const { return listBox.get(); }
    const juce::String &getPrefix() const { return prefix; }
    juce::String getName(int row) const;
    int getRowHeight() const;

private:
    void freeNames();

    std::unique_ptr<juce::ListBox> listBox;
    juce::TextEditor *editor;
    t_object *source;
    juce::String prefix;
    t_symbol **names = nullptr;
    long count = 0;
    long hoverRow = -1;
    juce::Font font;
    bool suppressed = false;
    bool completing = false;
};
