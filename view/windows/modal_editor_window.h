// A modal window that edits a text: a title, a multi-line editor, OK and Cancel. Its least form:
// no saved size, no search.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ModalEditorWindow : public juce::DialogWindow {
public:
    ModalEditorWindow(const juce::String &title, const juce::String &text);
    ~ModalEditorWindow() override;

    // Runs the window modally; true with the edited text when the user pressed OK. Without a
    // display nothing opens and the answer is false.
    static bool run(const juce::String &title, juce::String &text);

    void closeButtonPressed() override;
    juce::String getText() const;

private:
    struct Content;
    Content *content;
};
