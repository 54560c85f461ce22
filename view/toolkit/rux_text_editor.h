// A text editor that can turn tabs into spaces and tells its listeners of cuts, pastes, undos
// and redos made through its own commands.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RuxTextEditor : public juce::TextEditor {
public:
    // The command messages that carry the four added notifications, after the toolkit's own.
    enum {
        cutMessageId = 0x10003005,
        pasteMessageId = 0x10003006,
        undoMessageId = 0x10003007,
        redoMessageId = 0x10003008
    };

    // The toolkit's four notifications and four more, delivered from the last listener to the
    // first like the toolkit's own.
    class Listener : public juce::TextEditor::Listener {
    public:
        virtual void textEditorCut(juce::TextEditor &) {}
        virtual void textEditorPaste(juce::TextEditor &) {}
        virtual void textEditorUndo(juce::TextEditor &) {}
        virtual void textEditorRedo(juce::TextEditor &) {}
    };

    explicit RuxTextEditor(const juce::String &name = {}) : juce::TextEditor(name) {}

    void addListener(Listener *listener);
    void removeListener(Listener *listener);

    // Tab width 4, replaced by four spaces.
    void setTabReplacement();
    int getTabWidth() const { return tabWidth; }

    // The whole text, with tabs replaced when replacement is on.
    void setText(const juce::String &text, bool sendTextChangeMessage = true);
    void insertTextAtCaret(const juce::String &text) override;

    // The editor's own commands, over the platform's clipboard: each posts its notification when
    // it did something.
    bool cutToClipboard();
    bool copyToClipboard();
    bool pasteFromClipboard();
    bool undo();
    bool redo();

    bool keyPressed(const juce::KeyPress &key) override;
    void performPopupMenuAction(int menuItemID) override;

private:
    // The editor's own command messages are the toolkit's; ours travel through a component of
    // their own, which dies with the editor so that nothing is delivered after it.
    struct Poster : juce::Component {
        explicit Poster(RuxTextEditor &owner) : owner(owner) {}
        void handleCommandMessage(int commandId) override { owner.deliver(commandId); }
        RuxTextEditor &owner;
    };

    void post(int commandId) { poster.postCommandMessage(commandId); }
    // Puts the selected text on the platform's clipboard (nothing for a password field).
    void copySelection();
    void deliver(int commandId);
    juce::String replaceTabs(const juce::String &text) const;

    Poster poster{*this};

    int tabWidth = 0;
    juce::String tabReplacement;
    juce::ListenerList<Listener> ruxListeners;
};
