// The text of a cell: an editable label with its optional side button, icon, unit menu, value
// menu and drag-to-change numbers.
#include <cmath>
#include <vector>

#include "rux_atom.h"
#include "rux_jgraphics.h"
#include "rux_sysmem.h"
#include "rux_typedcall.h"
#include "graphics/dataview/cell_controls.h"
#include "graphics/dataview/cell_runners.h"
#include "graphics/dataview/dataview_component.h"
#include "graphics/dataview/jdataview.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "kernel/objects/displayname.h"
#include "platform/plat_text.h"

using namespace rux;

namespace {

// The room used when the client gives no usable length: updateValue() falls back on it when the
// length call fails, or when the length is negative or not below kLongestText.
constexpr long kDefaultTextSize = 2048;
// A text length beyond this is not believed: the default buffer serves.
constexpr long kLongestText = 1 << 20;

// With no display there is no pointer to move and no work area to look up, so the drag code asks
// here before doing either.
bool has_display() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

// Whether the client lets the cell be edited: a client without the method lets every cell.
bool cell_editable(DataViewComponent &view, int row, int columnId) {
    // A missing view object, client, column name or row id refuses the editing, ahead of the calls
    // that need them.
    t_jdataview *x = view.getDataView();
    t_symbol *name = view.columnName(columnId);
    void *id = view.rowId(row);
    if (!x || !x->client || !name || !id) return false;
    if (!jdataview_clienthas(x, DV_SYM("getcelleditable"))) return true;
    // The result comes back as a pointer but serves as a yes or no: whatever is not zero means
    // editable.
    return object_method(x->client, DV_SYM("getcelleditable"), name, id) != nullptr;
}

}  // namespace

// ---- the label

BoxyLabel::BoxyLabel(LabelCustomComponent &owner) : owner(owner) { setEditable(false, false, false); }

// This runs ahead of juce::Label's own destructor, so isBeingEdited() can still tell whether an
// editor is open.
BoxyLabel::~BoxyLabel() {
    // Destroying the label while it edits ends the editing of the cell.
    if (isBeingEdited()) owner.getView().setEditingCell(-1, -1);
}

// The result says whether an editor is open on return, not whether this call opened it: a label
// already being edited gives true at once. Otherwise the client is asked afresh, so a cell it
// refuses stays closed by whichever way the call came.
bool BoxyLabel::startEditor() {
    if (isBeingEdited()) return true;
    if (!cell_editable(owner.getView(), owner.getRow(), owner.getColumnId())) return false;
    // The view is told the column first and then the row, before the editor appears;
    // editorAboutToBeHidden() sets both back to -1.
    owner.getView().setEditingCell(owner.getColumnId(), owner.getRow());
    showEditor();
    return isBeingEdited();
}

// showEditor() calls this to make the text field, and the label owns what is returned. The field
// takes over the label's font and text colour, which updateValue() has set for this cell.
juce::TextEditor *BoxyLabel::createEditorComponent() {
    juce::TextEditor *editor = juce::Label::createEditorComponent();
    editor->setFont(getFont());
    editor->setColour(juce::TextEditor::backgroundColourId, juce::Colours::white);
    editor->setColour(juce::TextEditor::textColourId, findColour(juce::Label::textColourId));
    // Option 0x2000 lets the client name the characters that may be typed. The 0 sets no limit on
    // the length, and an empty string restricts nothing, so a null answer leaves the field open to
    // every character.
    if (owner.getOptions() & 0x2000) {
        t_jdataview *x = owner.getView().getDataView();
        t_symbol *name = owner.getView().columnName(owner.getColumnId());
        void *id = owner.getView().rowId(owner.getRow());
        if (x && x->client && name && id && jdataview_clienthas(x, DV_SYM("getcellfilterval"))) {
            auto *allowed = static_cast<t_symbol *>(object_method(x->client, DV_SYM("getcellfilterval"), name, id));
            editor->setInputRestrictions(0, allowed ? plat::juce_text(allowed->name) : juce::String());
        }
    }
    return editor;
}

void BoxyLabel::editorAboutToBeHidden(juce::TextEditor *) { owner.getView().setEditingCell(-1, -1); }

// The label covers much of the cell, so its presses are passed on in the owner's coordinates and
// meet the same handlers as presses on the bare cell. The handlers of juce::Label are not called.
void BoxyLabel::mouseDown(const juce::MouseEvent &e) { owner.labelMouseDown(e.getEventRelativeTo(&owner)); }
void BoxyLabel::mouseDrag(const juce::MouseEvent &e) { owner.labelMouseDrag(e.getEventRelativeTo(&owner)); }
void BoxyLabel::mouseUp(const juce::MouseEvent &e) { owner.labelMouseUp(e.getEventRelativeTo(&owner)); }

// The constructor switches off the label's own click-to-edit, so a double click opens the editor
// here, unless option 0x400 forbids it or the label is disabled.
void BoxyLabel::mouseDoubleClick(const juce::MouseEvent &) {
    if (!(owner.getOptions() & 0x400) && isEnabled()) startEditor();
}

// In a column with a custom paint message the owner draws the whole cell; the label, lying on top,
// must then draw nothing.
void BoxyLabel::paint(juce::Graphics &g) {
    if (!owner.hasCustomPaint()) juce::Label::paint(g);
}

// Arial, bold, 0.6 of the button's height but at most 15.
void BoxyTextButton::paintButton(juce::Graphics &g, bool over, bool down) {
    getLookAndFeel().drawButtonBackground(g, *this, findColour(juce::TextButton::buttonColourId), over, down);
    // A button 20 high gets text of size 12; from a height of 25 on, the limit of 15 holds.
    g.setFont(juce::Font(rux::graphics::toolkit_face("Arial"), juce::jmin(15.0f, getHeight() * 0.6f), juce::Font::bold));
    g.setColour(findColour(juce::TextButton::textColourOffId).withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f));
    g.drawFittedText(getButtonText(), getLocalBounds().reduced(2), juce::Justification::centred, 1);
}

// ---- the cell

LabelCustomComponent::LabelCustomComponent(DataViewComponent &view, int row, int columnId, long options)
    : DataTableComponent(view, row, columnId, options), label(*this) {
    // This only gives the atom a defined content. hasUnit tells whether there is a unit, not this
    // zero.
    atom_setlong(&unit, 0);
    label.setFont(view.getFont());
    // As a listener the cell gets labelTextChanged() when an edit is finished, which is how typed
    // text reaches the client.
    label.addListener(this);
    addAndMakeVisible(label);
    // Option 0x8 asks for the side button. Its word is picked in order: 0x10 wins over 0x20, and
    // with neither it is "edit".
    if (options & 0x8) {
        const char *word = (options & 0x10) ? "choose" : (options & 0x20) ? "view" : "edit";
        const char *text = word;
        // text starts as the plain word, which stands if the lookup leaves it alone; the test on
        // the next line covers a null.
        ruxelements_lookup(gensym("dataview"), &text, gensym(word));
        sideButton = std::make_unique<BoxyTextButton>(plat::juce_text(text ? text : word));
        sideButton->setWantsKeyboardFocus(false);
        sideButton->addListener(this);
        addAndMakeVisible(*sideButton);
    }
}

LabelCustomComponent::~LabelCustomComponent() {
    if (sideButton) sideButton->removeListener(this);
    label.removeListener(this);
    // A control deleted in the middle of a drag gets no mouse up, so the pointer hidden by
    // labelMouseDown() is brought back here.
    if (dragging) label.setMouseCursor(juce::MouseCursor::NormalCursor);
}

// The strips are cut from the left in a fixed order, icon and then button, and the label gets the
// rest. With 0x4 and 0x8 set and 0x10 clear, the label starts at 2 + 20 + 35 = 57.
void LabelCustomComponent::resized() {
    juce::Rectangle<int> area = getLocalBounds().reduced(2);
    if (options & 0x4) area.removeFromLeft(20);
    if (sideButton) sideButton->setBounds(area.removeFromLeft((options & 0x10) ? 60 : 35));
    // The unit or drop mark needs the right part of the cell, so the label is held to 0.6 of the
    // full width: a cell 200 wide leaves 196 after the margin, and the label gets 120.
    if (options & 0x880) area.setWidth(juce::jmin(area.getWidth(), static_cast<int>(getWidth() * 0.6)));
    label.setBounds(area);
}

void LabelCustomComponent::lookAndFeelChanged() {
    label.setFont(view.getFont());
    repaint();
}

// The column is looked up anew at each call. Both paint() methods ask here, so the label's text
// and the custom drawing never both appear; an unknown column counts as not custom.
bool LabelCustomComponent::hasCustomPaint() {
    t_jdataview *x = view.getDataView();
    t_jcolumn *c = x ? jdataview_columnbyid(x, columnId) : nullptr;
    return c && c->custompaintmsg;
}

juce::String LabelCustomComponent::getUnitText() const {
    return hasUnit ? cell_atomstext(1, &unit) : juce::String();
}

// Pulls colour, style and text through the view into the label. The text is set without
// notification, since a refresh would otherwise come back through labelTextChanged() as an edit
// and be written to the client.
void LabelCustomComponent::updateValue() {
    // The colour and style come with the value, so that painting changes nothing.
    t_jrgba colour{0, 0, 0, 1};
    view.getCellTextColour(row, columnId, &colour);
    label.setColour(juce::Label::textColourId, cell_colour(colour));
    long style = 0;
    view.getCellTextStyle(row, columnId, &style);
    // Starting from the view's font each time keeps a style set by an earlier update from
    // lingering; a style of 0 leaves that font as it is.
    juce::Font f = view.getFont();
    if (style != 0 && style != f.getStyleFlags()) f.setStyleFlags(static_cast<int>(style));
    label.setFont(f);
    // In unit mode the last atom is the unit and those before it are the text. For the atoms 12
    // and px, n is 2, unit becomes px and the label shows 12; paint() draws the unit separately.
    if (unitMode()) {
        t_atom atoms[16];
        const long n = readAtoms(atoms);
        hasUnit = n > 0;
        if (hasUnit) unit = atoms[n - 1];
        label.setText(cell_atomstext(n - 1, atoms), juce::dontSendNotification);
        return;
    }
    long length = -1;
    // A return of 0 means the length was given. Only a given length of 0 skips fetching the text;
    // a failed call still tries with the default room.
    const bool answered = view.getCellTextLength(row, columnId, &length) == 0;
    if (answered && length == 0) {
        label.setText({}, juce::dontSendNotification);
        return;
    }
    // A length of 5 gives a size of 6 and a buffer of 7 bytes. The call is told 6, so the last
    // byte lies outside its room and the string has an end even when all 6 are filled.
    const long size = answered && length > 0 && length < kLongestText ? length + 1 : kDefaultTextSize;
    std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
    view.getCellText(row, columnId, buffer.data(), size);
    buffer.back() = 0;
    label.setText(plat::juce_text(buffer.data()), juce::dontSendNotification);
}

// A custom painted cell leaves early, without icon, unit or drop mark, but the grid line is drawn
// on both ways out.
void LabelCustomComponent::paint(juce::Graphics &g) {
    const int w = getWidth(), h = getHeight();
    if (hasCustomPaint()) {
        view.paintCell(g, row, columnId, w, h, false);
        paintGridLine(g, w, h);
        return;
    }
    if (options & 0x4) {
        t_jdataview *x = view.getDataView();
        t_symbol *name = view.columnName(columnId);
        void *id = view.rowId(row);
        // The client fills this in through its address; it stays null, and no icon is drawn, when
        // the method is absent or sets nothing.
        t_jsurface *icon = nullptr;
        if (x && x->client && name && id && jdataview_clienthas(x, DV_SYM("getcellicon")))
            object_method(x->client, DV_SYM("getcellicon"), name, id, &icon);
        if (icon) {
            const double iw = jgraphics_image_surface_get_width(icon), ih = jgraphics_image_surface_get_height(icon);
            t_jgraphics *context = jgraphics_create_for_graphics(g, juce::AffineTransform(), w, h);
            // Source and target rectangles are equal, so the icon is drawn at its own size from
            // the top left corner and is not scaled to the cell.
            jgraphics_image_surface_draw(context, icon, {0, 0, iw, ih}, {0, 0, iw, ih});
            jgraphics_free(context);
        }
    }
    const float alpha = isEnabled() ? 1.0f : 0.5f;
    // The unit begins where the label's share ends. In a cell 200 wide it starts at 120 and has 80
    // - 10 = 70, which keeps the last 10 clear of text.
    if (unitMode()) {
        g.setFont(label.getFont());
        g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
        const int x = static_cast<int>(w * 0.6);
        g.drawText(getUnitText(), x, 0, static_cast<int>(w * 0.4) - 10, h, juce::Justification::centredLeft, true);
        cell_paintdropmark(g, w, h, isEnabled());
    } else if (options & 0x800) {
        cell_paintdropmark(g, w, h, isEnabled());
    }
    paintGridLine(g, w, h);
}

// Gives 0 only when an editor was already open. The 1 means that editing was attempted:
// startEditor() may still have been refused by the client.
long LabelCustomComponent::activate() {
    if (label.isBeingEdited()) return 0;
    label.startEditor();
    return 1;
}

void LabelCustomComponent::startEditing() { label.startEditor(); }

void LabelCustomComponent::labelTextChanged(juce::Label *) { textEdited(label.getText()); }

// Typed text, the modal editor and the file chooser all end here. The control may be deleted
// during beginChange(), hence the check before any member is used; change is a local, so it can be
// ended without asking whether the control survived the write.
void LabelCustomComponent::textEdited(const juce::String &text) {
    juce::Component::SafePointer<LabelCustomComponent> alive(this);
    CellChange change(view, columnId, rowId);
    beginChange();
    if (!alive) return;
    // The label shows only the part before the unit, so the unit is put back before writing: 12 px
    // edited to 15 is written as the atoms 15 and px. The parsed atoms are copied, so their memory
    // can be freed ahead of the write.
    if (unitMode()) {
        long count = 0;
        t_atom *parsed = nullptr;
        atom_setparse(&count, &parsed, text.toRawUTF8());
        std::vector<t_atom> atoms(parsed, parsed + (parsed ? count : 0));
        if (hasUnit) atoms.push_back(unit);
        sysmem_freeptr(parsed);
        writeAtoms(static_cast<long>(atoms.size()), atoms.data());
    } else {
        writeText(text.toRawUTF8());
    }
    change.end();
}

void LabelCustomComponent::mouseDown(const juce::MouseEvent &e) { labelMouseDown(e); }

// Three kinds of press are told apart in order: a cell with a menu opens it, a popup press asks
// for the context menu, and only then may a number drag begin.
void LabelCustomComponent::labelMouseDown(const juce::MouseEvent &e) {
    juce::Component::SafePointer<LabelCustomComponent> alive(this);
    if (options & 0x880) {
        // The second press of a double click belongs to the text field that the double click
        // opens: the list its first press opened has closed on it, and no other opens.
        if (e.getNumberOfClicks() > 1 && !(options & 0x400)) return;
        clicked();
        if (alive) showMenu();
        return;
    }
    if (e.mods.isPopupMenu()) {
        contextClicked();
        return;
    }
    if (!dragsNumber() || !isEnabled()) return;
    clicked();
    if (!alive) return;
    // The change opened here stays open until labelMouseUp() ends it, so the many writes of one
    // drag lie in a single bracket. dragging is set only once the control has survived both calls,
    // and the drag and release handlers do nothing without it.
    beginChange();
    if (!alive) return;
    dragging = true;
    // dragStart keeps the place of the press for the release, while dragLast follows each move.
    dragStart = dragLast = e.getScreenPosition();
    dragValue = (options & 0x200) ? static_cast<double>(readLong()) : readFloat();
    label.setMouseCursor(juce::MouseCursor::NoCursor);
}

void LabelCustomComponent::labelMouseDrag(const juce::MouseEvent &e) {
    if (!dragging) return;
    const juce::Point<int> now = e.getScreenPosition();
    const int dy = dragLast.y - now.y;  // upwards is positive
    dragLast = now;
    if (dy == 0) return;
    juce::Component::SafePointer<LabelCustomComponent> alive(this);
    if (options & 0x200) {
        // Whole numbers change by 1 a pixel: from 10, a move from y = 100 to y = 97 gives dy = 3
        // and writes 13. Other numbers change by 0.01 a pixel, so the same move adds 0.03.
        writeLong(static_cast<long>(std::lround(dragValue)) + dy);
        if (!alive) return;
        // The value is read back because the client may have changed or limited it. If it stops at
        // 10, the next downward move counts from 10 and not from an overshoot.
        dragValue = static_cast<double>(readLong());
    } else {
        writeFloat(dragValue + dy * 0.01);
        if (!alive) return;
        dragValue = readFloat();
    }
    updateValue();
    // Keep the hidden pointer inside the work area, so the drag can go on as far as it likes.
    if (!has_display()) return;
    const auto *display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(now);
    if (!display) return;
    const juce::Rectangle<int> area = display->userArea.reduced(10);
    if (!area.contains(now)) {
        // dragLast jumps along with the pointer; otherwise the next event would count the jump to
        // the centre as a movement and the number would leap.
        dragLast = area.getCentre();
        juce::Desktop::setMousePosition(dragLast);
    }
}

// Clearing dragging first makes a second release do nothing. The pointer returns to where the
// press was, and endChange() comes last, after which no member is touched.
void LabelCustomComponent::labelMouseUp(const juce::MouseEvent &) {
    if (!dragging) return;
    dragging = false;
    if (has_display()) juce::Desktop::setMousePosition(dragStart);
    label.setMouseCursor(juce::MouseCursor::NormalCursor);
    endChange();
}

void LabelCustomComponent::showMenu() {
    juce::Component::SafePointer<LabelCustomComponent> alive(this);
    std::vector<t_atom> items;
    // The list comes from the unit symbols or from the cell's menu. Either way it is copied into
    // items and the returned memory is freed before the menu runs.
    if (unitMode()) {
        long count = 0;
        t_atom *syms = nullptr;
        view.getCellUnitSyms(row, columnId, &count, &syms);
        if (syms && count > 0) items.assign(syms, syms + count);
        sysmem_freeptr(syms);
    } else {
        t_atom room[256];
        char *enabled = nullptr;
        const long n = cell_getmenu(view, row, columnId, room, 256, &enabled);
        sysmem_freeptr(enabled);
        items.assign(room, room + n);
    }
    if (items.empty()) return;
    juce::PopupMenu menu;
    // Item ids start at 1 because the popup gives 0 when nothing is chosen; the id 3 therefore
    // means items[2].
    for (size_t i = 0; i < items.size(); ++i) menu.addItem(static_cast<int>(i + 1), cell_itemtext(items[i]));
    const juce::Point<int> at = getScreenPosition().translated(static_cast<int>(getWidth() * 0.6), getHeight());
    const int chosen = cell_runpopup(menu, at);
    if (!alive || chosen <= 0 || chosen > static_cast<int>(items.size())) return;
    // The value is read after the menu has closed, so the choice is applied to what the cell holds
    // now. With 12 px and the choice cm, n is 2 and value[1] is replaced, giving 12 cm.
    t_atom value[16];
    long n = readAtoms(value);
    // The choice replaces the last atom; a value of no atoms becomes the choice alone.
    if (n <= 0) n = 1;
    value[n - 1] = items[static_cast<size_t>(chosen - 1)];
    CellChange change(view, columnId, rowId);
    beginChange();
    if (alive) writeAtoms(n, value);
    change.end();
    if (!alive) return;
    updateValue();
    repaint();
}

// Option 0x10 goes to the file chooser. Otherwise only 0x40 without 0x20 opens the modal editor,
// and in the remaining cases the press does nothing here.
void LabelCustomComponent::buttonClicked(juce::Button *) {
    juce::Component::SafePointer<LabelCustomComponent> alive(this);
    if (options & 0x10) {
        chooseFile();
        return;
    }
    if ((options & 0x40) && !(options & 0x20)) {
        char description[512];
        view.getCellDescription(row, columnId, description);
        // text goes in as the shown text and comes back edited.
        juce::String text = label.getText();
        const bool done = cell_runeditor(this, plat::juce_text(description), text);
        // The control may be gone after the modal run: nothing of it is touched then.
        if (!alive || !done) return;
        // Setting the label silently keeps labelTextChanged() from running, so the direct call to
        // textEdited() writes the text just once.
        label.setText(text, juce::dontSendNotification);
        textEdited(text);
    }
}

void LabelCustomComponent::chooseFile() {
    juce::Component::SafePointer<LabelCustomComponent> alive(this);
    t_jdataview *x = view.getDataView();
    t_symbol *name = view.columnName(columnId);
    void *id = view.rowId(row);
    long count = 0;
    t_fourcc *types = nullptr;
    // The client sets owned when the list of types is to be freed here. The types are copied
    // first, so the copy serves the modal run whoever owns the list.
    char owned = 0;
    if (x && x->client && name && id && jdataview_clienthas(x, DV_SYM("getcellfiletypes")))
        object_method(x->client, DV_SYM("getcellfiletypes"), name, id, &count, &types, &owned);
    std::vector<t_fourcc> list(types, types + (types && count > 0 ? count : 0));
    if (owned) sysmem_freeptr(types);
    // Exactly one type, fold, asks for a folder; with several types, or none, a file is chosen.
    const bool wantsFolder = list.size() == 1 && list[0] == FOURCC('f', 'o', 'l', 'd');
    juce::String chosen;
    const bool done = cell_runfile(wantsFolder, list.data(), static_cast<long>(list.size()), chosen);
    if (!alive || !done) return;
    label.setText(chosen, juce::dontSendNotification);
    textEdited(chosen);
}
