// The floating list of names that completes the word typed into an object box.
#include <cmath>

#include "rux_object.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "graphics/input/jview_services.h"
#include "platform/plat_text.h"
#include "tools/clue/jclue.h"
#include "box_edit_fit.h"
#include "textfield_component.h"

namespace {

void clearClue() { jclue_show("", -1, ""); }

juce::String systemFontName() {
    t_symbol *name = preferences_getsym("system_fontname");
    return name && name->name[0] ? plat::juce_text(name->name) : juce::Font::getDefaultSansSerifFontName();
}

}  // namespace

AutoCompletionComponent::AutoCompletionComponent(juce::TextEditor *e, t_object *s)
    : editor(e), source(s), font(systemFontName(), 12.0f, juce::Font::plain) {
    if (editor) editor->addListener(this);
}

// The list box goes before the names, because its rows are drawn from them through getName().
AutoCompletionComponent::~AutoCompletionComponent() {
    if (editor) editor->removeListener(this);
    listBox.reset();
    freeNames();
}

// Frees the array the source object handed over, not the symbols in it. With count back at 0,
// getName() answers an empty string for every row.
void AutoCompletionComponent::freeNames() {
    if (names) sysmem_freeptr(names);
    names = nullptr;
    count = 0;
}

juce::String AutoCompletionComponent::getName(int row) const {
    if (row < 0 || row >= count || !names || !names[row]) return {};
    return plat::juce_text(names[row]->name);
}

int AutoCompletionComponent::getRowHeight() const { return static_cast<int>(font.getHeight() + 3.0); }

// Looks up the editor's whole text as it stands now, so a character not yet inserted takes no
// part. Empty text, no source or no match closes the list.
void AutoCompletionComponent::query() {
    const juce::String text = editor ? editor->getText() : juce::String();
    if (text.isEmpty() || !source) {
        close();
        return;
    }
    long found = 0;
    t_symbol **got = nullptr;
    object_method(source, gensym("autocompletion_query"), const_cast<char *>(text.toRawUTF8()), &found, &got);
    if (found <= 0 || !got) {
        // An array that comes with a count of 0 still has to be freed here.
        if (got) sysmem_freeptr(got);
        close();
        return;
    }
    if (!isOnDesktop() && rux::graphics::have_display()) {
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow);
        setAlwaysOnTop(true);
    }
    setVisible(true);
    const int rowHeight = getRowHeight();
    if (!listBox) {
        listBox = std::make_unique<juce::ListBox>("completions", this);
        listBox->setWantsKeyboardFocus(false);
        listBox->setMouseClickGrabsKeyboardFocus(false);
        addAndMakeVisible(listBox.get());
    }
    listBox->setRowHeight(rowHeight);
    // The old array is released before the new one is taken over, and count and prefix are set
    // before updateContent() and complete() need them.
    freeNames();
    names = got;
    count = found;
    prefix = text;
    listBox->updateContent();
    const int rows = static_cast<int>(std::min<long>(count, kMaxRows));
    setSize(kWidth, rows * rowHeight + 2);
    // setSize() skips resized() when the size is unchanged, which would leave a newly made list
    // box without bounds.
    resized();
    {
        // Selecting a row reaches complete() through selectedRowsChanged(), but not if the row was
        // selected already. The flag mutes that path, so the call below completes the first name
        // once in either case.
        const juce::ScopedValueSetter<bool> quiet(completing, true);
        listBox->selectRow(0);
    }
    complete(getName(0));
}

// Inserts the untyped part and leaves it selected, so that the next typed character replaces it.
// With "met" typed and "metro" chosen, "ro" goes in at 3 and 3 to 5 is highlighted; choosing
// "metronome" next replaces that range with "ronome".
void AutoCompletionComponent::complete(const juce::String &name) {
    juce::String rest;
    // Only a name that begins with what was typed extends it.
    if (!editor || completing || !completionRest(prefix, name, &rest)) return;
    const juce::ScopedValueSetter<bool> once(completing, true);
    const int p = prefix.length();
    const int end = editor->getTotalNumChars();
    editor->setHighlightedRegion(juce::Range<int>(p, std::max(p, end)));
    editor->insertTextAtCaret(rest);
    // The name equals the typed text: inserting nothing has removed any earlier completion, and a
    // sole match leaves nothing to choose.
    if (rest.isEmpty()) {
        if (count == 1) close();
        return;
    }
    editor->setHighlightedRegion(juce::Range<int>(p, p + rest.length()));
    clearClue();
}

void AutoCompletionComponent::handleKey(const juce::KeyPress &key) {
    using juce::KeyPress;
    const int code = key.getKeyCode();
    if (code == KeyPress::backspaceKey || code == KeyPress::escapeKey) {
        // Escape closes the list without setting this flag, so typing on opens it again; after a
        // backspace the polite preference holds the query back.
        if (code == KeyPress::backspaceKey) suppressed = true;
        close();
        return;
    }
    if (code == KeyPress::upKey || code == KeyPress::downKey) {
        if (!listBox) return;
        // Moving the selection is enough, as selectedRowsChanged() then writes the name. The ends
        // do not wrap.
        const int row = listBox->getSelectedRow();
        if (code == KeyPress::upKey && row > 0) listBox->selectRow(row - 1);
        if (code == KeyPress::downKey && row + 1 < count) listBox->selectRow(row + 1);
        return;
    }
    if (code == KeyPress::leftKey || code == KeyPress::rightKey) return;
    if (key.getModifiers().isCtrlDown() || key.getTextCharacter() == 0) return;
    if (preferences_getchar("politeautocompletion") && suppressed) return;
    query();
}

void AutoCompletionComponent::close() {
    if (isOnDesktop()) removeFromDesktop();
    setVisible(false);
    freeNames();
    // The list box is kept for the next query, so it must learn that its rows are gone.
    if (listBox) listBox->updateContent();
    hoverRow = -1;
}

void AutoCompletionComponent::mouseMove(const juce::MouseEvent &e) {
    if (!listBox) return;
    const int row = listBox->getRowContainingPosition(e.x, e.y);
    if (row != hoverRow) {
        hoverRow = row;
        clearClue();
    }
}

void AutoCompletionComponent::paint(juce::Graphics &g) {
    g.setColour(juce::Colour(0xffd3d3d3));
    g.drawRect(getLocalBounds(), 1);
}

void AutoCompletionComponent::resized() {
    // One pixel on each side stays free for the border that paint() draws.
    if (listBox) listBox->setBounds(getLocalBounds().reduced(1));
}

void AutoCompletionComponent::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) {
    if (selected) g.fillAll(juce::Colour(0xffadd8e6));
    g.setColour(juce::Colours::black);
    g.setFont(font);
    g.drawText(getName(row), 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

void AutoCompletionComponent::listBoxItemClicked(int row, const juce::MouseEvent &) { complete(getName(row)); }

void AutoCompletionComponent::listBoxItemDoubleClicked(int row, const juce::MouseEvent &) {
    complete(getName(row));
    close();
}

void AutoCompletionComponent::selectedRowsChanged(int lastRowSelected) {
    // A negative row means the selection was cleared, which leaves the text alone.
    if (lastRowSelected >= 0) complete(getName(lastRowSelected));
}
