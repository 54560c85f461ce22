// The find bar: a strip with a search field, the buttons "select all" (optional), "previous",
// "next" and "done", and two clickable result labels at the left. It searches nothing itself:
// every action becomes a message to its owner object, which searches and writes the result
// texts back. Without an owner the bar sends nothing.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "rux_object.h"

class FindComponent;

// A result label: a press on it tells the bar, which tells the owner where the label sits.
class FindComponentLabel : public juce::Label {
public:
    explicit FindComponentLabel(FindComponent *bar);
    void mouseDown(const juce::MouseEvent &e) override;

private:
    FindComponent *bar;
};

// The search field: transparent background over the rounded white field the bar's look draws.
class FindComponentTextEditor : public juce::TextEditor {
public:
    FindComponentTextEditor();
    void paint(juce::Graphics &g) override;
};

// Where everything of the bar goes for a width and height, given the widths the buttons want
// and the widths of the label texts (in the label font): the pure part of the layout.
struct FindBarLayout {
    juce::Rectangle<int> field, selectAll, prev, next, done, label1, label2;
};
// buttonWidths: select all, previous, next, done.
FindBarLayout findbar_layout(int width, int height, const std::array<int, 4> &buttonWidths, int label1TextWidth,
                             int label2TextWidth);

class FindComponent : public juce::Component, private juce::TextEditor::Listener, private juce::Button::Listener {
public:
    // The bar's height in a window's layout.
    static constexpr int kHeight = 26;

    explicit FindComponent(bool selectAllShown);
    ~FindComponent() override;

    // The object that hears the bar's messages (the window's view); null sends nothing.
    void setOwner(t_object *owner) { this->owner = owner; }
    t_object *getOwner() const { return owner; }

    // Shows or hides the select-all button.
    void setShown(bool shown);
    bool isSelectAllShown() const { return selectAllShown; }

    juce::String getText() const;
    // Sets the search text without telling the owner.
    void setText(const juce::String &text);
    // The upper (1) or lower (2) result line; the bar is laid out again.
    void setResultText(int which, const juce::String &text);
    juce::String getResultText(int which) const;
    // Enables or disables "select all", "next" and "previous".
    void setStepButtonsEnabled(bool on);
    // Selects the whole search text and gives the field the keyboard focus (when it can take it).
    void focusSearchField();

    FindComponentTextEditor &getSearchField() { return *field; }
    juce::TextButton &getSelectAllButton() { return *selectAll; }
    juce::TextButton &getPrevButton() { return *prev; }
    juce::TextButton &getNextButton() { return *next; }
    juce::TextButton &getDoneButton() { return *done; }
    FindComponentLabel &getResultLabel(int which) { return which == 2 ? *label2 : *label1; }

    // A press on one of the labels (the label tells the bar).
    void labelPressed(FindComponentLabel *label);

    void paint(juce::Graphics &g) override;
    void resized() override;

private:
    void textEditorTextChanged(juce::TextEditor &) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    void textEditorFocusLost(juce::TextEditor &) override {}
    void buttonClicked(juce::Button *b) override;
    void send(const char *selector);

    t_object *owner = nullptr;
    std::unique_ptr<FindComponentTextEditor> field;
    // Kept here, not by the parent: the select-all button is out of the bar while hidden.
    std::unique_ptr<juce::TextButton> selectAll, prev, next, done;
    std::unique_ptr<FindComponentLabel> label1, label2;
    bool selectAllShown;
};
