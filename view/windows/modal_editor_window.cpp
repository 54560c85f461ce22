// The modal text editor window.
#include "view/windows/modal_editor_window.h"

#include "app/eventwindow.h"

struct ModalEditorWindow::Content : juce::Component {
    juce::TextEditor editor;
    juce::TextButton ok{"OK"}, cancel{"Cancel"};
    Content(const juce::String &text) {
        editor.setMultiLine(true, true);
        editor.setReturnKeyStartsNewLine(true);
        editor.setText(text, false);
        addAndMakeVisible(editor);
        addAndMakeVisible(ok);
        addAndMakeVisible(cancel);
        ok.onClick = [this] { finish(1); };
        cancel.onClick = [this] { finish(0); };
        setSize(400, 300);
    }
    void finish(int result) {
        if (auto *w = findParentComponentOfClass<juce::DialogWindow>()) w->exitModalState(result);
    }
    void resized() override {
        auto area = getLocalBounds().reduced(8);
        auto buttons = area.removeFromBottom(28);
        cancel.setBounds(buttons.removeFromRight(80));
        buttons.removeFromRight(8);
        ok.setBounds(buttons.removeFromRight(80));
        area.removeFromBottom(8);
        editor.setBounds(area);
    }
};

ModalEditorWindow::ModalEditorWindow(const juce::String &title, const juce::String &text)
    : juce::DialogWindow(title, juce::Colours::lightgrey, true, true), content(new Content(text)) {
    setContentOwned(content, true);
    setUsingNativeTitleBar(true);
    setResizable(true, false);
}

ModalEditorWindow::~ModalEditorWindow() = default;

void ModalEditorWindow::closeButtonPressed() { exitModalState(0); }

juce::String ModalEditorWindow::getText() const { return content->editor.getText(); }

bool ModalEditorWindow::run(const juce::String &title, juce::String &text) {
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) return false;
    ModalEditorWindow w(title, text);
    w.centreWithSize(w.getWidth(), w.getHeight());
    w.setVisible(true);
    rux::eventtimer_startdeferred();
    const int result = w.runModalLoop();
    if (result != 1) return false;
    text = w.getText();
    return true;
}
