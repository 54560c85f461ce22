/*
 * Implements a text editor component that draws its own glyphs and keeps its text as 32-bit
 * characters in a JedLayout, which breaks it into rows. Typed, inserted and deleted text goes
 * through edit, which wraps the change in an undoable Edit; performing or undoing that calls
 * replaceRange, where text, caret, scroll bar and dirty flag are brought up to date together.
 * setText and setTextUtf8 bypass that path and drop the undo history. The selection is the span
 * between the character indexes caret and anchor, and scrollY is the vertical offset that painting
 * and mouse hits share.
 */
#include "tools/jed/jed_editor.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_object.h"
#include "kernel/text/utf8_append.h"
#include "platform/display/plat_clipboard.h"
#include "tools/jed/jed_internal.h"

namespace rux {

namespace {

constexpr float kBorder = 5;  // between the edge and the text, as the toolkit's editor keeps it
constexpr juce::uint32 kTypingPause = 350;  // typing after a pause this long is a new undo step

// Characters from UTF-8, a CR LF pair as one line end (LF), as the editor shows them. A byte that
// starts no whole character reads as the replacement character; nothing past the end is read.
std::u32string to_chars(const char *utf8, size_t n) {
    const auto *s = reinterpret_cast<const unsigned char *>(utf8);
    std::u32string out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        // The lead byte gives the length and the first bits, and each following byte adds six
        // more. For E2 82 AC, E2 gives length 3 and value 2, 82 makes it 130, and AC makes it
        // 8364, which is U+20AC.
        const unsigned char b = s[i];
        size_t len = 1;
        char32_t c = 0xFFFD;
        if (b < 0x80) c = b;
        else if ((b >> 5) == 6) len = 2, c = b & 0x1F;
        else if ((b >> 4) == 14) len = 3, c = b & 0x0F;
        else if ((b >> 3) == 30) len = 4, c = b & 0x07;
        // Tested before any following byte is read, and again on each round, so a sequence cut off
        // by the end never reads s[n].
        bool whole = i + len <= n;
        for (size_t k = 1; whole && k < len; ++k) {
            whole = (s[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Only the lead byte is used up, so the next byte gets its own chance: E2 41 reads as
        // U+FFFD and then "A".
        if (!whole) len = 1, c = 0xFFFD;
        i += len;
        // i already stands on the next byte here. The CR is dropped and the LF is added on the
        // next round; a CR without an LF after it is kept.
        if (c == U'\r' && i < n && s[i] == '\n') continue;
        out.push_back(c);
    }
    return out;
}

std::u32string to_chars(const juce::String &text) { return to_chars(text.toRawUTF8(), text.getNumBytesAsUTF8()); }

std::string utf8_of(const char32_t *p, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) utf8_append(out, p[i]);
    return out;
}

juce::String string_of(const char32_t *p, size_t n) {
    const std::string utf8 = utf8_of(p, n);
    return juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size()));
}

// Word classes for word-wise moves and double clicks: blanks, letters and digits, the rest.
int char_class(char32_t c) {
    // Line ends count as blanks, so word-wise moves and deletions run across rows.
    if (JedLayout::isBlank(c) || JedLayout::isLineEnd(c)) return 0;
    // Characters above 127 join words without asking iswalnum, whose answer for them depends on
    // the locale.
    if (c == U'_' || c > 127 || std::iswalnum(static_cast<wint_t>(c))) return 1;
    return 2;
}

}  // namespace

// One change of the text: the characters removed at a place and those put there.
struct JedTextEditor::Edit : juce::UndoableAction {
    // The removed text must be exactly what stands at that place, since undo puts it back and
    // perform takes its length as the range to replace. The action keeps a reference to the editor
    // and must not outlive it.
    Edit(JedTextEditor &ed, int at, std::u32string removed, std::u32string inserted, int caretBefore)
        : ed(ed), at(at), removed(std::move(removed)), inserted(std::move(inserted)), caretBefore(caretBefore) {}
    bool perform() override {
        // Putting "do" over "cat" at 4 replaces 4 to 7 and leaves the caret at 6. Undo then
        // replaces 4 to 6 with "cat" and returns the caret to where it was before the edit.
        ed.replaceRange(at, at + static_cast<int>(removed.size()), inserted, at + static_cast<int>(inserted.size()));
        return true;
    }
    bool undo() override {
        ed.replaceRange(at, at + static_cast<int>(inserted.size()), removed, caretBefore);
        return true;
    }
    // The undo manager limits its history by these units; the fixed 16 gives even one-character
    // edits some weight.
    int getSizeInUnits() override { return static_cast<int>(removed.size() + inserted.size()) + 16; }
    // Typing on where the last insertion ended makes one step of both.
    juce::UndoableAction *createCoalescedAction(juce::UndoableAction *next) override {
        auto *e = dynamic_cast<Edit *>(next);
        // "ab" put in at 3 ends at 5, so a "c" at 5 joins it as "abc" at 3. The first edit may
        // have removed a selection, but the next must remove nothing, or the joined step could not
        // restore it.
        if (!e || !e->removed.empty() || e->at != at + static_cast<int>(inserted.size())) return nullptr;
        return new Edit(ed, at, removed, inserted + e->inserted, caretBefore);
    }
    JedTextEditor &ed;
    int at;
    std::u32string removed, inserted;
    int caretBefore;
};

JedTextEditor::JedTextEditor(t_jed *jed) : jed(jed), layout([this](char32_t c) { return glyph(c).advance; }) {
    // An index of -2 marks a character not measured yet; -1 means it was measured and has no
    // glyph.
    for (auto &g : asciiGlyphs) g = {-2, 0};
    setWantsKeyboardFocus(true);
    setMouseCursor(juce::MouseCursor::IBeamCursor);
    scrollBar.addListener(this);
    scrollBar.setAutoHide(true);
    addAndMakeVisible(scrollBar);
}

JedTextEditor::~JedTextEditor() { scrollBar.removeListener(this); }

// Measures a character on first use and answers from the caches afterwards. The layout's advance
// function and paint both come here, so row breaks and drawing agree on widths. The caches hold
// for one font, and setFont empties them.
const JedTextEditor::Glyph &JedTextEditor::glyph(char32_t c) const {
    Glyph *g = nullptr;
    if (c < 128) {
        g = &asciiGlyphs[c];
        if (g->index != -2) return *g;
    } else {
        auto it = glyphs.find(c);
        if (it != glyphs.end()) return it->second;
        g = &glyphs[c];
    }
    juce::Array<int> indexes;
    juce::Array<float> xs;
    // The offsets hold one entry more than the glyphs, so last minus first is the advance: 0 and
    // 7.5 give 7.5. NUL would end the string, so it is not measured and gets no glyph and no
    // width.
    if (c != 0) font.getGlyphPositions(juce::String::charToString(static_cast<juce::juce_wchar>(c)), indexes, xs);
    *g = {indexes.isEmpty() ? -1 : indexes[0], xs.size() > 1 ? xs[xs.size() - 1] - xs[0] : 0.0f};
    return *g;
}

// ---- text in and out ----

juce::String JedTextEditor::getText() const { return string_of(layout.text().data(), layout.text().size()); }

std::string JedTextEditor::getTextUtf8() const { return utf8_of(layout.text().data(), layout.text().size()); }

void JedTextEditor::setText(const juce::String &text) {
    // The stored edits hold indexes into the old text and would damage the new one, so they go
    // first. textChanged is not called on this path, so loading text does not set the dirty flag.
    undoManager.clearUndoHistory();
    layout.setText(to_chars(text));
    // The caret keeps its index where it can: from 50 in a new text of 20 characters it goes to
    // 20. Any selection collapses.
    caret = anchor = std::min(caret, layout.size());
    updateScrollBar();
    repaint();
}

void JedTextEditor::setTextUtf8(const char *utf8, size_t length) {
    undoManager.clearUndoHistory();
    layout.setText(to_chars(utf8, length));
    caret = anchor = std::min(caret, layout.size());
    updateScrollBar();
    repaint();
}

void JedTextEditor::insertTextAtCaret(const juce::String &text) {
    newTransaction();
    const auto r = getHighlightedRegion();
    edit(r.getStart(), r.getEnd(), to_chars(text));
}

// Every change that can be undone starts here. The range must satisfy 0 <= start <= end <= size;
// callers take it from the selection or from tested caret positions.
void JedTextEditor::edit(int start, int end, std::u32string with, bool typed) {
    if (start == end && with.empty()) return;
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    // Keys typed at 1000, 1300 and 1700 ms make two steps: the second comes 300 ms after the first
    // and joins it, the third comes after 400 and starts anew. The unsigned difference stays right
    // when the millisecond counter wraps.
    if (!typed || !typing || now - lastTyped > kTypingPause) newTransaction();
    // Set after the test above, because newTransaction clears it.
    typing = typed;
    lastTyped = now;
    const int before = caret;
    std::u32string removed = layout.text().substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    // The undo manager takes ownership of the Edit and performs it at once, which moves the caret;
    // that is why the old caret and the removed text are copied beforehand.
    undoManager.perform(new Edit(*this, start, std::move(removed), std::move(with), before));
}

void JedTextEditor::newTransaction() {
    // Calls that move the caret or change the focus come through here, so text typed afterwards
    // becomes a step of its own. A transaction that gets no edit leaves no empty undo step.
    typing = false;
    undoManager.beginNewTransaction();
}

void JedTextEditor::replaceRange(int start, int end, const std::u32string &with, int caretAfter) {
    // The text changes first, since the caret's clamp and the scrolling below depend on the new
    // size and rows.
    layout.replace(start, end, with);
    caret = anchor = std::clamp(caretAfter, 0, layout.size());
    wantedX = -1;
    // Needed even though scrollToCaret may update the bar too: that does nothing while the caret
    // is in view, yet the number of rows may have changed.
    updateScrollBar();
    scrollToCaret();
    repaint();
    textChanged();
}

void JedTextEditor::textChanged() {
    // Set through the attribute and not the field, and skipped while the flag is already up, so a
    // run of typing sets it once.
    if (jed && !jed->dirty) object_attr_setchar(&jed->ob, gensym("dirty"), 1);
}

void JedTextEditor::setFont(const juce::Font &f) {
    if (f == font) return;
    font = f;
    // Both caches must be emptied before the layout gets its advance function again, or rows would
    // be measured with the old font's widths.
    for (auto &g : asciiGlyphs) g = {-2, 0};
    glyphs.clear();
    layout.setAdvance([this](char32_t c) { return glyph(c).advance; });
    scrollBar.setSingleStepSize(rowHeight());
    updateScrollBar();
    repaint();
}

// ---- the caret and the selection ----

juce::Range<int> JedTextEditor::getHighlightedRegion() const { return {std::min(caret, anchor), std::max(caret, anchor)}; }

void JedTextEditor::moveCaretTo(int index, bool selecting) {
    // Callers may pass an index outside the text: a step left from 0 asks for -1 and stays at 0.
    // While selecting, the anchor stays put and the selection grows or shrinks from it.
    caret = std::clamp(index, 0, layout.size());
    if (!selecting) anchor = caret;
    wantedX = -1;
    scrollToCaret();
    repaint();
}

void JedTextEditor::setCaretPosition(int index) {
    newTransaction();
    moveCaretTo(index, false);
}

void JedTextEditor::setHighlightedRegion(juce::Range<int> range) {
    newTransaction();
    // The first move sets both ends to the start, the second carries the caret alone to the end.
    moveCaretTo(range.getStart(), false);
    moveCaretTo(range.getEnd(), true);
}

int JedTextEditor::wordStart(int index) const {
    const auto &t = layout.text();
    if (index <= 0) return 0;
    // Looks at the character before the index and runs back over its class. In "foo  bar", 8 gives
    // 5, while 5 gives 3, the start of the two blanks.
    const int kind = char_class(t[static_cast<size_t>(index - 1)]);
    while (index > 0 && char_class(t[static_cast<size_t>(index - 1)]) == kind) --index;
    return index;
}

int JedTextEditor::wordEnd(int index) const {
    const auto &t = layout.text();
    const int n = layout.size();
    if (index >= n) return n;
    const int kind = char_class(t[static_cast<size_t>(index)]);
    while (index < n && char_class(t[static_cast<size_t>(index)]) == kind) ++index;
    return index;
}

int JedTextEditor::wordBefore(int index) const {
    while (index > 0 && char_class(layout.text()[static_cast<size_t>(index - 1)]) == 0) --index;
    // With the blanks skipped first, 5 in "foo  bar" goes to 3 and then to 0.
    return wordStart(index);
}

int JedTextEditor::wordAfter(int index) const {
    // Runs over the current class and then the blanks behind it, so 0 in "foo  bar" gives 5.
    // Deleting a word forwards therefore takes the blanks after it as well.
    index = wordEnd(index);
    while (index < layout.size() && char_class(layout.text()[static_cast<size_t>(index)]) == 0) ++index;
    return index;
}

// A plain step sideways with a selection ends at the selection's edge on that side.
bool JedTextEditor::moveCaretSideways(int to, int edge, bool wholeWords, bool selecting) {
    newTransaction();
    moveCaretTo(!selecting && !wholeWords && !getHighlightedRegion().isEmpty() ? edge : to, selecting);
    return true;
}

bool JedTextEditor::moveCaretLeft(bool wholeWords, bool selecting) {
    return moveCaretSideways(wholeWords ? wordBefore(caret) : caret - 1, getHighlightedRegion().getStart(), wholeWords, selecting);
}

bool JedTextEditor::moveCaretRight(bool wholeWords, bool selecting) {
    return moveCaretSideways(wholeWords ? wordAfter(caret) : caret + 1, getHighlightedRegion().getEnd(), wholeWords, selecting);
}

// Up and down keep to the x where they started, across short rows.
bool JedTextEditor::moveRows(int rows, bool selecting) {
    // No transaction is begun here; the next edit sees typing cleared and begins one itself.
    typing = false;
    const float x = wantedX >= 0 ? wantedX : layout.xOf(caret);
    const int row = layout.rowOf(caret) + rows;
    if (row < 0) moveCaretTo(0, selecting);
    else if (row >= layout.rows()) moveCaretTo(layout.size(), selecting);
    else moveCaretTo(layout.indexAt(row, x), selecting);
    // moveCaretTo resets wantedX to -1, so it is put back afterwards. It is kept at the top and
    // bottom of the text too, so the way back returns to the same x.
    wantedX = x;
    return true;
}

// One row less than fit, so a row of the old page stays in view: 205 high with rows of 20 gives 9.
// The minimum of 1 keeps paging moving in a very low view.
int JedTextEditor::rowsPerPage() const { return std::max(1, static_cast<int>(textArea().getHeight() / rowHeight()) - 1); }

bool JedTextEditor::moveCaretUp(bool selecting) { return moveRows(-1, selecting); }
bool JedTextEditor::moveCaretDown(bool selecting) { return moveRows(1, selecting); }
bool JedTextEditor::pageUp(bool selecting) { return moveRows(-rowsPerPage(), selecting); }
bool JedTextEditor::pageDown(bool selecting) { return moveRows(rowsPerPage(), selecting); }

bool JedTextEditor::scrollUp() {
    // Up and down name the way the text moves, so scrolling up raises the offset. scrollTo clamps
    // it at either end.
    scrollTo(scrollY + rowHeight());
    return true;
}

bool JedTextEditor::scrollDown() {
    scrollTo(scrollY - rowHeight());
    return true;
}

bool JedTextEditor::moveCaretToTop(bool selecting) {
    newTransaction();
    moveCaretTo(0, selecting);
    return true;
}

bool JedTextEditor::moveCaretToEnd(bool selecting) {
    newTransaction();
    moveCaretTo(layout.size(), selecting);
    return true;
}

bool JedTextEditor::moveCaretToStartOfLine(bool selecting) {
    newTransaction();
    moveCaretTo(layout.rowStart(layout.rowOf(caret)), selecting);
    return true;
}

bool JedTextEditor::moveCaretToEndOfLine(bool selecting) {
    newTransaction();
    // An x beyond any character asks the layout for the last place in the caret's row.
    moveCaretTo(layout.indexAt(layout.rowOf(caret), std::numeric_limits<float>::max()), selecting);
    return true;
}

// ---- editing ----

bool JedTextEditor::deleteBackwards(bool wholeWords) {
    const auto sel = getHighlightedRegion();
    if (!sel.isEmpty()) edit(sel.getStart(), sel.getEnd(), {});
    else if (caret > 0) edit(wholeWords ? wordBefore(caret) : caret - 1, caret, {});
    return true;
}

bool JedTextEditor::deleteForwards(bool wholeWords) {
    const auto sel = getHighlightedRegion();
    if (!sel.isEmpty()) edit(sel.getStart(), sel.getEnd(), {});
    else if (caret < layout.size()) edit(caret, wholeWords ? wordAfter(caret) : caret + 1, {});
    return true;
}

// The clipboard is the platform's backend: tests replace it, and without a display the
// toolkit's own would reach no clipboard at all.
bool JedTextEditor::copyToClipboard() {
    newTransaction();
    const auto sel = getHighlightedRegion();
    // With nothing selected the clipboard keeps what it had.
    if (!sel.isEmpty()) plat::clipboard_settext(utf8_of(layout.text().data() + sel.getStart(), static_cast<size_t>(sel.getLength())));
    return true;
}

bool JedTextEditor::cutToClipboard() {
    // Copying has to come first, as the edit below removes the text and collapses the selection.
    copyToClipboard();
    const auto sel = getHighlightedRegion();
    if (!sel.isEmpty()) edit(sel.getStart(), sel.getEnd(), {});
    newTransaction();
    return true;
}

// Pasting goes through the editor object, so that an owner can take it over.
bool JedTextEditor::pasteFromClipboard() {
    if (jed) {
        t_atom rv;
        object_method_typed(&jed->ob, gensym("paste"), 0, nullptr, &rv);
    }
    return true;
}

bool JedTextEditor::selectAll() {
    newTransaction();
    moveCaretTo(0, false);
    moveCaretTo(layout.size(), true);
    return true;
}

bool JedTextEditor::undo() {
    newTransaction();
    undoManager.undo();
    return true;
}

bool JedTextEditor::redo() {
    newTransaction();
    undoManager.redo();
    return true;
}

// ---- keys ----

bool JedTextEditor::keyPressed(const juce::KeyPress &key) {
    using juce::KeyPress;
    if (key == KeyPress('v', juce::ModifierKeys::commandModifier, 0) ||
        key == KeyPress(KeyPress::insertKey, juce::ModifierKeys::shiftModifier, 0))
        return pasteFromClipboard();
    // The mapper calls this class's caret, deletion, clipboard and undo methods by name, so their
    // names and parameters must stay as it expects. It runs before the text test below, so a
    // mapped key is not also typed.
    if (juce::TextEditorKeyMapper<JedTextEditor>::invokeKeyFunction(*this, key)) return true;
    if (key == KeyPress::returnKey) {
        newTransaction();
        // Not marked as typed, so Return is an undo step of its own and the next character starts
        // another.
        edit(getHighlightedRegion().getStart(), getHighlightedRegion().getEnd(), U"\n");
        return true;
    }
    if (key.isKeyCode(KeyPress::escapeKey)) {
        newTransaction();
        moveCaretTo(caret, false);
        if (jed) object_method(&jed->ob, gensym("finddoneclicked"));
        return true;
    }
    const juce::juce_wchar c = key.getTextCharacter();
    // Control characters other than the tab are refused, which leaves the key to other handlers.
    if (c >= ' ' || c == '\t') {
        edit(getHighlightedRegion().getStart(), getHighlightedRegion().getEnd(), std::u32string(1, static_cast<char32_t>(c)), true);
        return true;
    }
    return false;
}

// Key changes stay here, as with the toolkit's editor, except with the command key held.
bool JedTextEditor::keyStateChanged(bool isKeyDown) {
    return isKeyDown && !juce::ModifierKeys::currentModifiers.isCommandDown();
}

// ---- the view ----

juce::Rectangle<float> JedTextEditor::textArea() const {
    const float bar = static_cast<float>(getLookAndFeel().getDefaultScrollbarWidth());
    // Room for the scroll bar is taken even while it is hidden, so the rows do not break anew when
    // it appears. A width of 300 with a bar of 10 leaves 280 for text.
    return juce::Rectangle<float>(0, 0, static_cast<float>(getWidth()) - bar, static_cast<float>(getHeight())).reduced(kBorder);
}

int JedTextEditor::firstVisibleRow() const { return static_cast<int>(scrollY / rowHeight()); }

void JedTextEditor::resized() {
    const int bar = getLookAndFeel().getDefaultScrollbarWidth();
    scrollBar.setBounds(getWidth() - bar, 0, bar, getHeight());
    // The width goes to the layout before the scroll bar is updated, because the bar's range
    // depends on the new number of rows. The minimum of 1 covers a component narrower than its
    // borders.
    layout.setWidth(std::max(1.0f, textArea().getWidth()));
    updateScrollBar();
    scrollToCaret();
}

void JedTextEditor::updateScrollBar() {
    const double view = std::max(1.0f, textArea().getHeight());
    const double content = layout.rows() * static_cast<double>(rowHeight());
    scrollBar.setRangeLimits(0, std::max(content, view), juce::dontSendNotification);
    // With 100 rows of 20 and a view of 400 the offset stays within 0 to 1600; text shorter than
    // the view pins it to 0. The bar is set without notification, so it does not call back into
    // scrollBarMoved.
    scrollY = std::clamp(scrollY, 0.0, std::max(0.0, content - view));
    scrollBar.setCurrentRange(scrollY, view, juce::dontSendNotification);
}

void JedTextEditor::scrollTo(double y) {
    scrollY = y;
    updateScrollBar();
    repaint();
}

void JedTextEditor::scrollToCaret() {
    const double top = layout.rowOf(caret) * static_cast<double>(rowHeight());
    const double view = textArea().getHeight();
    // Scrolls no further than needed. With rows of 20, a view of 100 and no offset, a caret in row
    // 7 spans 140 to 160, so the offset becomes 60.
    if (top < scrollY) scrollTo(top);
    else if (top + rowHeight() > scrollY + view) scrollTo(top + rowHeight() - view);
}

void JedTextEditor::scrollBarMoved(juce::ScrollBar *, double start) {
    scrollY = start;
    repaint();
}

void JedTextEditor::paint(juce::Graphics &g) {
    g.fillAll(findColour(juce::TextEditor::backgroundColourId));
    const auto area = textArea();
    // The clip is widened sideways but not up or down: the caret at x 0 is drawn one unit left of
    // the text area and would otherwise be cut.
    g.reduceClipRegion(area.expanded(kBorder, 0).toNearestInt());
    const float rh = rowHeight();
    const auto &text = layout.text();
    const auto sel = getHighlightedRegion();
    const bool focused = hasKeyboardFocus(false);
    // Glyphs are gathered in two lists and drawn after the loop, so each list needs one colour and
    // no selection fill paints over a glyph.
    juce::GlyphArrangement plain, selected;
    const int first = firstVisibleRow();
    const int last = std::min(layout.rows() - 1, static_cast<int>((scrollY + area.getHeight()) / rh));
    g.setColour(findColour(juce::TextEditor::highlightColourId).withMultipliedAlpha(focused ? 1.0f : 0.5f));
    for (int row = first; row <= last; ++row) {
        const float top = area.getY() + row * rh - static_cast<float>(scrollY);
        const float baseline = top + font.getAscent();
        const int start = layout.rowStart(row), end = layout.rowEnd(row);
        float x = 0;
        for (int i = start; i < end; ++i) {
            const char32_t c = text[static_cast<size_t>(i)];
            // The advance depends on x as well as on the character, so x must be summed from the
            // row's start.
            const float w = layout.advanceAt(c, x);
            const bool inSelection = i >= sel.getStart() && i < sel.getEnd();
            if (inSelection) g.fillRect(area.getX() + x, top, w, rh);
            const Glyph &gl = glyph(c);
            // A character without a glyph is not drawn but still takes up its width, which keeps
            // the caret and mouse positions in line.
            if (gl.index >= 0 && !JedLayout::isBlank(c))
                (inSelection ? selected : plain)
                    .addGlyph(juce::PositionedGlyph(font, static_cast<juce::juce_wchar>(c), gl.index, area.getX() + x, baseline, w, false));
            x += w;
        }
        // A selected line end shows as a blank's width of selection.
        if (end < layout.size() && end >= sel.getStart() && end < sel.getEnd() && JedLayout::isLineEnd(text[static_cast<size_t>(end)]))
            g.fillRect(area.getX() + x, top, glyph(U' ').advance, rh);
    }
    g.setColour(findColour(juce::TextEditor::textColourId));
    plain.draw(g);
    g.setColour(findColour(juce::TextEditor::highlightedTextColourId));
    selected.draw(g);
    if (focused) {
        const int row = layout.rowOf(caret);
        const float top = area.getY() + row * rh - static_cast<float>(scrollY);
        g.setColour(findColour(juce::CaretComponent::caretColourId));
        g.fillRect(area.getX() + layout.xOf(caret) - 1.0f, top, 2.0f, rh);
    }
}

// ---- the mouse and the focus ----

int JedTextEditor::indexAtPoint(juce::Point<float> p) const {
    const auto area = textArea();
    const double y = p.y - area.getY() + scrollY;
    // Tested before the division, since the cast rounds towards zero and would turn a point just
    // above the text into row 0.
    if (y < 0) return 0;
    const int row = static_cast<int>(y / rowHeight());
    if (row >= layout.rows()) return layout.size();
    return layout.indexAt(row, p.x - area.getX());
}

void JedTextEditor::mouseDown(const juce::MouseEvent &e) {
    if (e.mods.isPopupMenu()) {
        // The caret and selection are left alone, so the menu's commands act on what was selected
        // before the click.
        showPopupMenu();
        return;
    }
    newTransaction();
    moveCaretTo(indexAtPoint(e.position), e.mods.isShiftDown());
}

void JedTextEditor::mouseDrag(const juce::MouseEvent &e) {
    if (!e.mods.isPopupMenu()) moveCaretTo(indexAtPoint(e.position), true);
}

void JedTextEditor::mouseDoubleClick(const juce::MouseEvent &e) {
    if (e.mods.isPopupMenu()) return;
    const int at = indexAtPoint(e.position);
    // wordStart looks at the character before its index, hence the + 1. A double click at 4 in
    // "foo bar" asks for 5 and gets 4; wordEnd then gives 7, which selects "bar".
    moveCaretTo(wordStart(at < layout.size() ? at + 1 : at), false);
    moveCaretTo(wordEnd(caret), true);
}

void JedTextEditor::mouseWheelMove(const juce::MouseEvent &, const juce::MouseWheelDetails &wheel) {
    // A positive delta lowers the offset: 0.5 with rows of 20 moves the view up by 140.
    scrollTo(scrollY - wheel.deltaY * 14 * rowHeight());
}

void JedTextEditor::focusGained(FocusChangeType) {
    newTransaction();
    // Painting depends on the focus: the caret shows only with it, and the selection is drawn at
    // half strength without it.
    repaint();
}

void JedTextEditor::focusLost(FocusChangeType) {
    newTransaction();
    repaint();
}

void JedTextEditor::showPopupMenu() {
    namespace Ids = juce::StandardApplicationCommandIDs;
    const bool selection = !getHighlightedRegion().isEmpty();
    juce::PopupMenu m;
    m.addItem(Ids::cut, TRANS("Cut"), selection);
    m.addItem(Ids::copy, TRANS("Copy"), selection);
    m.addItem(Ids::paste, TRANS("Paste"));
    m.addItem(Ids::del, TRANS("Delete"), selection);
    m.addSeparator();
    m.addItem(Ids::selectAll, TRANS("Select All"));
    m.addSeparator();
    m.addItem(Ids::undo, TRANS("Undo"), canUndo());
    m.addItem(Ids::redo, TRANS("Redo"), canRedo());
    // The menu answers later, when the editor may already be deleted; the pointer is then null and
    // the choice is dropped.
    juce::Component::SafePointer<JedTextEditor> self(this);
    m.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), [self](int id) {
        if (!self) return;
        switch (id) {
            case Ids::cut: self->cutToClipboard(); break;
            case Ids::copy: self->copyToClipboard(); break;
            case Ids::paste: self->pasteFromClipboard(); break;
            // The item is enabled only with a selection, and deleteForwards then removes that
            // selection and not the next character.
            case Ids::del: self->deleteForwards(false); break;
            case Ids::selectAll: self->selectAll(); break;
            case Ids::undo: self->undo(); break;
            case Ids::redo: self->redo(); break;
            default: break;
        }
    });
}

}  // namespace rux
