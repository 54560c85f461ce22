/*
 * Assembles the find bar from toolkit widgets and funnels their callbacks into messages sent to
 * the owner by name. Buttons, keys and text changes end in send(), while a label press goes
 * through labelPressed() because it also carries a screen point. Layout is split in two: resized()
 * measures the buttons and label texts, findbar_layout() does the arithmetic, and resized()
 * applies the rectangles. A new result text runs resized() again, since the label widths follow
 * from the text.
 */
#include "graphics/findbar/find_component.h"

#include <algorithm>
#include <cmath>

#include "rux_mess.h"
#include "rux_symbol.h"
#include "graphics/text/jfont.h"
#include "kernel/objects/displayname.h"

namespace {

// Arial, or the installed face that stands for it: a face the toolkit does not find gives a
// font without metrics, whose text the field places too low and cuts.
juce::Font bar_font() { return juce::Font(rux::graphics::toolkit_face("Arial"), 14.0f, juce::Font::plain); }

// A text of the "find" table of the interface element file (its key when it has none).
juce::String element_text(const char *key) {
    // Starts out as the key, so a lookup that leaves it alone yields the key; the test below
    // covers a lookup that sets it to null.
    const char *text = key;
    rux::ruxelements_lookup(gensym("find"), &text, gensym(key));
    return juce::String::fromUTF8(text ? text : key);
}

// Rounded up, so a text 40.2 pixels wide gets 41 and its last letter is not cut. The label's own
// font is used, as the two labels differ in style.
int text_width(const juce::Label &label) {
    return static_cast<int>(std::ceil(label.getFont().getStringWidthFloat(label.getText())));
}

}  // namespace

// ---- the parts ----

FindComponentLabel::FindComponentLabel(FindComponent *owner) : bar(owner) {
    setFont(bar_font());
    setJustificationType(juce::Justification::centredLeft);
}

void FindComponentLabel::mouseDown(const juce::MouseEvent &) {
    if (bar) bar->labelPressed(this);
}

FindComponentTextEditor::FindComponentTextEditor() {
    setFont(bar_font());
    setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    // Both outline colours are cleared, or the toolkit would draw its square frame over the
    // rounded one, with or without focus.
    setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    // Keeps the text clear of the rounded end: in a field 22 high the corner curve runs from x = 2
    // to 11.
    setIndents(15, 0);
    // The line stands in the middle of the field's height, clear of its frame.
    setJustification(juce::Justification::centredLeft);
    setMultiLine(false);
    setReturnKeyStartsNewLine(false);
    // Return and escape stop here after the listener has heard them, instead of travelling on to
    // the parent components.
    setEscapeAndReturnKeysConsumed(true);
}

void FindComponentTextEditor::paint(juce::Graphics &g) {
    const int w = getWidth(), h = getHeight();
    // The radius is 0.4 of the shorter side, so 9 for a field 22 high.
    const float corner = static_cast<float>(std::min(std::lround(0.4 * h), std::lround(0.4 * w)));
    const juce::Rectangle<float> r(2.0f, 2.0f, static_cast<float>(w - 4), static_cast<float>(h - 4));
    g.setColour(juce::Colours::white);
    g.fillRoundedRectangle(r, corner);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawRoundedRectangle(r, corner, 1.4f);
    // The base class paints last so that text, selection and caret lie on top of the white shape.
    juce::TextEditor::paint(g);
}

// ---- layout ----

FindBarLayout findbar_layout(int w, int h, const std::array<int, 4> &bw, int label1TextWidth, int label2TextWidth) {
    FindBarLayout l;
    // A third of the space left by the buttons and gaps, held between 100 and 250. With w = 800
    // and buttons of 80, 60, 60 and 50 it is (800 - 250 - 32) / 3 = 172.
    const int fieldWidth = std::clamp((w - bw[0] - bw[1] - bw[2] - bw[3] - 32) / 3, 100, 250);
    const int bh = h - 6, fh = h - 4;
    // Placed from the right edge inwards, x being the left edge of the latest part. With the
    // numbers above, done starts at 746, the field at 570, next at 506, previous at 442 and select
    // all at 358.
    int x = w - bw[3] - 4;
    l.done = {x, 3, bw[3], bh};
    x -= fieldWidth + 4;
    l.field = {x, 2, fieldWidth, fh};
    x -= bw[2] + 4;
    l.next = {x, 3, bw[2], bh};
    x -= bw[1] + 4;
    l.prev = {x, 3, bw[1], bh};
    x -= bw[0] + 4;
    l.selectAll = {x, 3, bw[0], bh};
    // Each label is wider than its text by its height plus 6; the second begins where the first
    // ends.
    const int w1 = label1TextWidth + fh + 6, w2 = label2TextWidth + fh + 6;
    l.label1 = {4, 2, w1, fh};
    l.label2 = {w1 + 4, 2, w2, fh};
    return l;
}

// ---- the bar ----

FindComponent::FindComponent(bool shown)
    : field(std::make_unique<FindComponentTextEditor>()),
      selectAll(std::make_unique<juce::TextButton>(element_text("selectall"))),
      prev(std::make_unique<juce::TextButton>(element_text("prev"))),
      next(std::make_unique<juce::TextButton>(element_text("next"))),
      done(std::make_unique<juce::TextButton>(element_text("done"))),
      label1(std::make_unique<FindComponentLabel>(this)),
      label2(std::make_unique<FindComponentLabel>(this)),
      selectAllShown(shown) {
    label1->setText(element_text("topresults"), juce::dontSendNotification);
    label2->setText(element_text("subpatcherresults"), juce::dontSendNotification);
    label2->setFont(bar_font().withStyle(juce::Font::underlined));
    addAndMakeVisible(*label1);
    addAndMakeVisible(*label2);
    addAndMakeVisible(*field);
    if (selectAllShown) addAndMakeVisible(*selectAll);
    addAndMakeVisible(*prev);
    addAndMakeVisible(*next);
    addAndMakeVisible(*done);
    field->addListener(this);
    // The select-all button gets its listener even while hidden, so setShown() only has to add it
    // to the bar.
    for (juce::TextButton *b : {selectAll.get(), prev.get(), next.get(), done.get()}) b->addListener(this);
}

FindComponent::~FindComponent() {
    // The members are still alive in the destructor's body, so the listeners can be taken off
    // before the widgets go.
    field->removeListener(this);
    for (juce::TextButton *b : {selectAll.get(), prev.get(), next.get(), done.get()}) b->removeListener(this);
}

// Acts only on a real change. No new layout is needed, because resized() places the select-all
// button, and reserves its room, even while it is hidden.
void FindComponent::setShown(bool shown) {
    if (shown && !selectAllShown)
        addAndMakeVisible(*selectAll);
    else if (!shown && selectAllShown)
        removeChildComponent(selectAll.get());
    selectAllShown = shown;
}

juce::String FindComponent::getText() const { return field->getText(); }

void FindComponent::setText(const juce::String &text) { field->setText(text, false); }

void FindComponent::setResultText(int which, const juce::String &text) {
    getResultLabel(which).setText(text, juce::dontSendNotification);
    resized();
}

// Any number other than 2 means the first label, as in getResultLabel().
juce::String FindComponent::getResultText(int which) const { return (which == 2 ? label2 : label1)->getText(); }

void FindComponent::setStepButtonsEnabled(bool on) {
    // Done is left out, so the bar can be closed at any time.
    for (juce::TextButton *b : {selectAll.get(), next.get(), prev.get()}) b->setEnabled(on);
}

void FindComponent::focusSearchField() {
    field->selectAll();
    // The toolkit expects a component to be on screen when it takes the focus; the text is
    // selected either way.
    if (field->isShowing()) field->grabKeyboardFocus();
}

void FindComponent::send(const char *selector) {
    if (owner) object_method(owner, gensym(selector));
}

void FindComponent::labelPressed(FindComponentLabel *label) {
    if (!owner) return;
    // Where a menu of results would open: under the label's lower-left corner.
    const juce::Point<int> at = label->getScreenPosition();
    // A label at screen point (100, 50) with height 22 reports (100, 72).
    const double x = at.x, y = at.y + label->getHeight();
    object_method(owner, gensym(label == label2.get() ? "findresults2clicked" : "findresults1clicked"), x, y);
}

void FindComponent::textEditorTextChanged(juce::TextEditor &) { send("findtextchanged"); }
void FindComponent::textEditorReturnKeyPressed(juce::TextEditor &) { send("findreturnkeypressed"); }
// Escape in the field sends the same message as the done button.
void FindComponent::textEditorEscapeKeyPressed(juce::TextEditor &) { send("finddoneclicked"); }

void FindComponent::buttonClicked(juce::Button *b) {
    if (b == done.get())
        send("finddoneclicked");
    else if (b == selectAll.get())
        send("findselectallclicked");
    else if (b == next.get())
        send("findnextclicked");
    else if (b == prev.get())
        send("findprevclicked");
}

void FindComponent::paint(juce::Graphics &g) {
    const int w = getWidth(), h = getHeight();
    g.setGradientFill(juce::ColourGradient(juce::Colour(231, 213, 220), 0.0f, 0.0f, juce::Colour(218, 190, 200), 0.0f,
                                           static_cast<float>(h), false));
    g.fillAll();
    g.setColour(juce::Colour(85, 85, 85));
    // A one-pixel line along the bottom edge, drawn after the gradient so that it stays visible.
    g.fillRect(0, h - 1, w, 1);
}

void FindComponent::resized() {
    const int h = getHeight();
    std::array<int, 4> widths{};
    juce::TextButton *buttons[] = {selectAll.get(), prev.get(), next.get(), done.get()};
    for (size_t i = 0; i < 4; ++i) {
        // The button takes the given height and sizes itself to its text, so its width can be read
        // only afterwards. The order of the array must match the one findbar_layout() expects.
        buttons[i]->changeWidthToFitText(h - 6);
        widths[i] = buttons[i]->getWidth();
    }
    const FindBarLayout l = findbar_layout(getWidth(), h, widths, text_width(*label1), text_width(*label2));
    done->setBounds(l.done);
    field->setBounds(l.field);
    next->setBounds(l.next);
    prev->setBounds(l.prev);
    selectAll->setBounds(l.selectAll);
    label1->setBounds(l.label1);
    label2->setBounds(l.label2);
}
