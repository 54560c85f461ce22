/*
 * Runs one floating window, held in g_window, whose three boxes report picks and typed text to a
 * client and show the state the client hands back. Choices flow from a ChoiceBox through
 * ChooserWindow::chosen to the client; state flows the other way through ChooserWindow::show into
 * ChoiceBox::show. Each box's silent flag keeps the second path from setting off the first. Until
 * fontchooser_open has made the window, the update does nothing and the accessors answer null.
 */
#include "plat_fontchooser.h"
#include "platform/plat_text.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace plat {

namespace {

enum { kName = 0, kStyle = 1, kSize = 2 };

// Asks for the installed names on the first call and keeps the sorted list until the program ends,
// so a font installed later does not appear in the name box.
const juce::StringArray &all_names() {
    static const juce::StringArray names = [] {
        juce::StringArray n = juce::Font::findAllTypefaceNames();
        n.sort(true);
        return n;
    }();
    return names;
}

// Trimming stops at the point, so zeros of the whole part survive: 100 becomes 100.000000, loses
// its six decimals, then the point, and gives 100. The format rounds to six decimals.
juce::String size_text(double size) {
    // "%f" with the trailing zeros, then a trailing point, removed: 12 and 10.5.
    juce::String t(juce::String::formatted("%f", size));
    while (t.endsWithChar('0')) t = t.dropLastCharacters(1);
    if (t.endsWithChar('.')) t = t.dropLastCharacters(1);
    return t;
}

class ChooserWindow;

// A box's text field, which tells when it takes the keyboard.
class ChoiceField : public juce::TextEditor {
public:
    std::function<void()> onFocusGained;

private:
    void focusGained(FocusChangeType cause) override {
        juce::TextEditor::focusGained(cause);
        if (onFocusGained) onFocusGained();
    }
};

// One box: an editable field over a list of choices.
class ChoiceBox : public juce::Component, private juce::ListBoxModel {
public:
    ChoiceBox(ChooserWindow &owner, int which, const juce::String &title, bool editable);

    void setItems(const juce::StringArray &newItems) {
        items = newItems;
        list.updateContent();
        list.repaint();
    }
    const juce::StringArray &getItems() const { return items; }
    // Shows the text: selects it in the list when it is there, else only types it.
    void show(const juce::String &text, bool known) {
        // Selecting a row calls selectedRowsChanged; without the flag, state coming from the
        // client would go straight back to it as a user's choice.
        const juce::ScopedValueSetter<bool> quiet(silent, true);
        field.setText(known ? text : juce::String(), false);
        // The search ignores case, so a name spelt "arial" still selects "Arial". A text outside
        // the list, such as size 13, gives -1: it stays in the field and the old selection is
        // cleared.
        const int row = known ? items.indexOf(text, true) : -1;
        if (row >= 0) {
            list.selectRow(row);
        } else {
            list.deselectAllRows();
        }
    }
    juce::String selected() const {
        // The range is checked because the items can be replaced by a shorter list while the old
        // row is still selected.
        const int row = list.getSelectedRow();
        return row >= 0 && row < items.size() ? items[row] : juce::String();
    }

    ChoiceField field;
    juce::ListBox list;

private:
    int getNumRows() override { return items.size(); }
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override {
        if (selected) g.fillAll(findColour(juce::TextEditor::highlightColourId));
        g.setColour(findColour(juce::ListBox::textColourId));
        g.drawText(items[row], 4, 0, width - 4, height, juce::Justification::centredLeft, true);
    }
    void selectedRowsChanged(int row) override;
    void resized() override {
        auto r = getLocalBounds();
        caption.setBounds(r.removeFromTop(18));
        field.setBounds(r.removeFromTop(24));
        list.setBounds(r.withTrimmedTop(2));
    }

    ChooserWindow &owner;
    int which;
    juce::Label caption;
    juce::StringArray items;
    // True while code rather than the user changes the field or the list; selectedRowsChanged and
    // the focus-lost handler then report nothing.
    bool silent = false;
    friend class ChooserWindow;
};

class ChooserContent : public juce::Component {
public:
    explicit ChooserContent(ChooserWindow &owner);
    void resized() override {
        auto r = getLocalBounds().reduced(8);
        const int w = r.getWidth();
        // A content 460 wide leaves 444 after the margins: 222 for the name, 133 for the style and
        // the remaining 89 for the size, with a gap of 6 taken from the first two.
        boxes[kName]->setBounds(r.removeFromLeft(w * 5 / 10).withTrimmedRight(6));
        boxes[kStyle]->setBounds(r.removeFromLeft(w * 3 / 10).withTrimmedRight(6));
        boxes[kSize]->setBounds(r);
    }
    std::unique_ptr<ChoiceBox> boxes[3];
};

class ChooserWindow : public juce::DocumentWindow {
public:
    explicit ChooserWindow(FontChooserClient *c)
        : juce::DocumentWindow("Font", juce::Colours::lightgrey, juce::DocumentWindow::closeButton, true),
          client(c) {
        setUsingNativeTitleBar(true);
        setContentOwned(new ChooserContent(*this), false);
        content()->boxes[kName]->setItems(all_names());
        juce::StringArray sizes;
        for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) sizes.add(juce::String(s));
        content()->boxes[kSize]->setItems(sizes);
        setResizable(false, false);
        centreWithSize(460, 280);
        setAlwaysOnTop(true);
    }

    ChooserContent *content() { return static_cast<ChooserContent *>(getContentComponent()); }

    void show(const FontChooserState &s) {
        state = s;
        ChooserContent *c = content();
        const juce::String name = plat::juce_text(s.name.c_str());
        c->boxes[kName]->show(name, s.nameKnown);
        // Styles belong to a family, so the list is refilled before a style is selected in it;
        // without a known name it is empty.
        juce::StringArray styles = s.nameKnown ? juce::Font::findAllTypefaceStyles(name) : juce::StringArray();
        c->boxes[kStyle]->setItems(styles);
        juce::String style;
        // The first style with the same face wins. Several can share one: "SemiBold" and "Bold"
        // both give 1, so the style shown may differ from the one the user picked.
        for (const juce::String &candidate : styles)
            if (fontchooser_styleface(candidate) == s.face) {
                style = candidate;
                break;
            }
        c->boxes[kStyle]->show(style, s.faceKnown && style.isNotEmpty());
        c->boxes[kSize]->show(size_text(s.size), s.sizeKnown);
    }

    // A box's choice reaches the client.
    void chosen(int which, const juce::String &text) {
        // The client is null while the window closes, when a field losing the focus can still
        // report here.
        if (!client) return;
        if (which == kName) {
            client->fontChooserName(text.toStdString());
        } else if (which == kSize) {
            client->fontChooserSize(text.toStdString());
        } else if (text.isNotEmpty()) {
            // Just the bold and italic bits go out: "Light Italic" arrives as 2, as plain "Italic"
            // does.
            client->fontChooserFace(fontchooser_styleface(text));
        }
    }

    // Enter in a field keeps the window open and moves on to the next box.
    void next(int which) {
        ChooserContent *c = content();
        // The remainder wraps from the size back to the name. Moving the focus also runs the old
        // field's focus-lost handler, so after Enter the client can receive the same text twice
        // and must accept repeats.
        c->boxes[(which + 1) % 3]->field.grabKeyboardFocus();
    }

    // The window itself takes the keyboard whenever the display activates it, which may happen
    // a moment after a field took it: the caret goes back to the field that had it last.
    void focusGained(FocusChangeType) override {
        ChooserContent *c = content();
        if (c && c->isShowing()) c->boxes[lastfield]->field.grabKeyboardFocus();
    }

    // Closing waits for the message loop: the window is not deleted inside its own callbacks.
    static void closeLater() { juce::MessageManager::callAsync([] { fontchooser_close(); }); }

    void closeButtonPressed() override { closeLater(); }

    bool keyPressed(const juce::KeyPress &key) override {
        if (key == juce::KeyPress::escapeKey) {
            closeLater();
            return true;
        }
        // Keys reach the window when the focused field left them unused; the client's answer
        // decides whether they count as handled.
        return client && client->fontChooserKey(key);
    }

    // Borrowed, not owned: the client has to stay alive until the window closes or another client
    // takes its place.
    FontChooserClient *client;
    FontChooserState state;
    // The field that had the keyboard last.
    int lastfield = kName;
};

ChoiceBox::ChoiceBox(ChooserWindow &o, int w, const juce::String &title, bool editable)
    : owner(o), which(w), caption({}, title) {
    addAndMakeVisible(caption);
    addAndMakeVisible(field);
    addAndMakeVisible(list);
    field.setReadOnly(!editable);
    field.setCaretVisible(editable);
    list.setModel(this);
    list.setRowHeight(18);
    field.onReturnKey = [this] {
        if (!field.isReadOnly()) owner.chosen(which, field.getText());
        owner.next(which);
    };
    field.onEscapeKey = [] { ChooserWindow::closeLater(); };
    field.onFocusGained = [this] { owner.lastfield = which; };
    field.onFocusLost = [this] {
        if (silent) return;
        // An editable field reports its text at each focus loss, changed or not. The read-only
        // style field reports the selected row instead, and nothing without one.
        if (!field.isReadOnly())
            owner.chosen(which, field.getText());
        else if (selected().isNotEmpty())
            owner.chosen(which, selected());
    };
}

void ChoiceBox::selectedRowsChanged(int row) {
    // Clearing the selection arrives as row -1, which is no choice.
    if (silent || row < 0 || row >= items.size()) return;
    {
        const juce::ScopedValueSetter<bool> quiet(silent, true);
        field.setText(items[row], false);
    }
    // Reported after the quiet block ends, so the flag is already restored if the client answers
    // by updating the window.
    owner.chosen(which, items[row]);
}

ChooserContent::ChooserContent(ChooserWindow &owner) {
    boxes[kName] = std::make_unique<ChoiceBox>(owner, kName, "Font:", true);
    boxes[kStyle] = std::make_unique<ChoiceBox>(owner, kStyle, "Font style:", false);
    boxes[kSize] = std::make_unique<ChoiceBox>(owner, kSize, "Size:", true);
    for (auto &b : boxes) addAndMakeVisible(*b);
    setSize(460, 250);
}

std::unique_ptr<ChooserWindow> g_window;

}  // namespace

int fontchooser_styleface(const juce::String &style) {
    // Bold counts 1 and either slant word adds 2 once: "Bold Oblique" gives 3, "Regular" 0.
    int face = style.containsIgnoreCase("Bold") ? 1 : 0;
    if (style.containsIgnoreCase("Italic") || style.containsIgnoreCase("Oblique")) face += 2;
    return face;
}

bool fontchooser_canopen() {
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    // Asking must not create a message manager as a side effect, and the desktop is consulted only
    // once this is known to be the message thread.
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm && mm->isThisTheMessageThread() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
}

bool fontchooser_open(FontChooserClient *client, const FontChooserState &state) {
    if (!fontchooser_canopen()) return false;
    if (!g_window) g_window = std::make_unique<ChooserWindow>(client);
    // An open window passes to the new client; the previous one is not sent fontChooserClosed.
    g_window->client = client;
    g_window->show(state);
    g_window->setVisible(true);
    // It takes the keyboard, as a dialog does: the user types a name or a size at once.
    g_window->toFront(true);
    return true;
}

bool fontchooser_isopen() { return g_window != nullptr; }

void fontchooser_update(const FontChooserState &state) {
    if (g_window) g_window->show(state);
}

void fontchooser_close() {
    if (!g_window) return;
    // The order matters. Emptying g_window first makes the chooser count as closed and turns a
    // second queued close into a no-op. Clearing the client before hiding keeps focus changes from
    // reporting choices. The client is told last, when the window is gone, so it may open a new
    // one from that call.
    std::unique_ptr<ChooserWindow> closing = std::move(g_window);
    FontChooserClient *client = closing->client;
    closing->client = nullptr;
    closing->setVisible(false);
    closing.reset();
    if (client) client->fontChooserClosed();
}

juce::Component *fontchooser_window() { return g_window.get(); }

juce::TextEditor *fontchooser_field(int which) {
    // The pointer belongs to the window and dies with it, so it must not be kept across a close.
    return g_window && which >= 0 && which < 3 ? &g_window->content()->boxes[which]->field : nullptr;
}

juce::ListBox *fontchooser_list(int which) {
    return g_window && which >= 0 && which < 3 ? &g_window->content()->boxes[which]->list : nullptr;
}

}  // namespace plat
