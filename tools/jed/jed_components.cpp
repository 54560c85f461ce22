// The editor's two components: the text editor and the frame that puts the find bar above it.
#include "rux_attr.h"
#include "rux_object.h"
#include "tools/jed/jed_internal.h"

namespace rux {

JedTextEditor::JedTextEditor(t_jed *jed) : RuxTextEditor(juce::String()), jed(jed) {
    setMultiLine(true, true);
    setReturnKeyStartsNewLine(true);
    setTabKeyUsedAsCharacter(true);
    setScrollbarsShown(true);
    setCaretVisible(true);
    setPopupMenuEnabled(true);
    addListener(this);
}

JedTextEditor::~JedTextEditor() { removeListener(this); }

bool JedTextEditor::keyPressed(const juce::KeyPress &key) {
    using juce::KeyPress;
    using juce::ModifierKeys;
    if (key == KeyPress('v', ModifierKeys::commandModifier, 0) ||
        key == KeyPress(KeyPress::insertKey, ModifierKeys::shiftModifier, 0)) {
        t_atom rv;
        object_method_typed(&jed->ob, gensym("paste"), 0, nullptr, &rv);
        return true;
    }
    return RuxTextEditor::keyPressed(key);
}

// The toolkit keeps its undo history to itself; the enabled states of the items it puts into its
// own popup menu tell what the history holds.
namespace {
bool popup_item_enabled(juce::TextEditor &editor, int id) {
    juce::PopupMenu menu;
    editor.addPopupMenuItems(menu, nullptr);
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().itemID == id) return it.getItem().isEnabled;
    return false;
}
}  // namespace

bool JedTextEditor::canUndo() { return popup_item_enabled(*this, juce::StandardApplicationCommandIDs::undo); }
bool JedTextEditor::canRedo() { return popup_item_enabled(*this, juce::StandardApplicationCommandIDs::redo); }

void JedTextEditor::textEditorTextChanged(juce::TextEditor &) {
    if (!jed->dirty) object_attr_setchar(&jed->ob, gensym("dirty"), 1);
}

void JedTextEditor::textEditorEscapeKeyPressed(juce::TextEditor &) { object_method(&jed->ob, gensym("finddoneclicked")); }

JedFrameComponent::JedFrameComponent(t_jed *jed)
    : text(std::make_unique<JedTextEditor>(jed)), find(std::make_unique<FindComponent>(false)) {
    find->setOwner(&jed->ob);
    find->setVisible(false);
    addChildComponent(*find);
    addAndMakeVisible(*text);
    setSize(640, 480);
}

JedFrameComponent::~JedFrameComponent() {
    find->setOwner(nullptr);
    removeAllChildren();
}

void JedFrameComponent::resized() {
    const int w = getWidth(), h = getHeight();
    if (find->isVisible()) {
        find->setBounds(0, 0, w, FindComponent::kHeight);
        text->setBounds(0, FindComponent::kHeight, w, juce::jmax(0, h - FindComponent::kHeight));
    } else {
        text->setBounds(0, 0, w, h);
    }
}

}  // namespace rux
