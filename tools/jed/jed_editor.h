// The text editor's text area: multi-line text that wraps at the width, Return starts a new line
// and Tab is typed as a character (tab stops four spaces wide). Only the rows in sight are drawn
// and a row is measured only when the caret or the pointer needs it, so that a text of any size
// opens at the cost of reading it once. The caret does not blink: an editor at rest costs
// nothing.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "tools/jed/jed_layout.h"

namespace rux {

struct t_jed;

class JedTextEditor : public juce::Component, private juce::ScrollBar::Listener {
public:
    explicit JedTextEditor(t_jed *jed);
    ~JedTextEditor() override;

    // The whole text; setting it clears the undo history and tells nobody (the editor stays clean).
    juce::String getText() const;
    std::string getTextUtf8() const;
    void setText(const juce::String &text);
    void setTextUtf8(const char *utf8, size_t length);
    int getTotalNumChars() const { return layout.size(); }

    // Inserts the text in place of the selection, as an edit that can be undone.
    void insertTextAtCaret(const juce::String &text);

    int getCaretPosition() const { return caret; }
    // Moves the caret there with nothing selected and brings it into sight.
    void setCaretPosition(int index);
    // Selects the range, the caret at its end.
    void setHighlightedRegion(juce::Range<int> range);
    juce::Range<int> getHighlightedRegion() const;

    void setFont(const juce::Font &font);
    void applyFontToAllText(const juce::Font &font) { setFont(font); }
    juce::Font getFont() const { return font; }

    bool isReadOnly() const { return false; }
    bool canUndo() { return undoManager.canUndo(); }
    bool canRedo() { return undoManager.canRedo(); }

    // Ctrl+V and Shift+Insert ask the editor object to paste (so that an owner can take the
    // paste over); every other key is the text area's.
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;

    // The key functions, by name as the toolkit's key mapper calls them.
    bool moveCaretLeft(bool wholeWords, bool selecting);
    bool moveCaretRight(bool wholeWords, bool selecting);
    bool moveCaretUp(bool selecting);
    bool moveCaretDown(bool selecting);
    bool pageUp(bool selecting);
    bool pageDown(bool selecting);
    bool scrollUp();
    bool scrollDown();
    bool moveCaretToTop(bool selecting);
    bool moveCaretToEnd(bool selecting);
    bool moveCaretToStartOfLine(bool selecting);
    bool moveCaretToEndOfLine(bool selecting);
    bool deleteBackwards(bool wholeWords);
    bool deleteForwards(bool wholeWords);
    bool copyToClipboard();
    bool cutToClipboard();
    bool pasteFromClipboard();
    bool selectAll();
    bool undo();
    bool redo();

    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;
    void focusGained(FocusChangeType) override;
    void focusLost(FocusChangeType) override;

    float rowHeight() const { return std::max(1.0f, font.getHeight()); }
    const JedLayout &getLayout() const { return layout; }

private:
    struct Edit;
    struct Glyph {
        int index;
        float advance;
    };

    const Glyph &glyph(char32_t c) const;
    // Replaces a range of the text, the caret left at `caretAfter`: the one way the text changes.
    void replaceRange(int start, int end, const std::u32string &with, int caretAfter);
    // An edit that can be undone; typing goes on in the same step until something else happens.
    void edit(int start, int end, std::u32string with, bool typing = false);
    void newTransaction();
    void textChanged();
    void moveCaretTo(int index, bool selecting);
    bool moveRows(int rows, bool selecting);
    int rowsPerPage() const;
    juce::Rectangle<float> textArea() const;
    int firstVisibleRow() const;
    int indexAtPoint(juce::Point<float> p) const;
    void scrollTo(double y);
    void scrollToCaret();
    void updateScrollBar();
    void scrollBarMoved(juce::ScrollBar *bar, double newRangeStart) override;
    void showPopupMenu();
    // The start and the end of the run of one word class around an index; the word before or
    // after it, past blanks, for word-wise moves.
    int wordStart(int index) const;
    int wordEnd(int index) const;
    int wordBefore(int index) const;
    int wordAfter(int index) const;
    bool moveCaretSideways(int to, int edge, bool wholeWords, bool selecting);

    t_jed *jed;
    JedLayout layout;
    juce::Font font;
    mutable Glyph asciiGlyphs[128];
    mutable std::unordered_map<char32_t, Glyph> glyphs;
    juce::ScrollBar scrollBar{true};
    juce::UndoManager undoManager;
    int caret = 0, anchor = 0;
    float wantedX = -1;  // the x up and down keep to, while they are pressed in a row
    double scrollY = 0;
    bool typing = false;
    juce::uint32 lastTyped = 0;
};

}  // namespace rux
