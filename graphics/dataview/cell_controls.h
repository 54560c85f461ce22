// The live controls of data view cells: check box (kind 1), text (2), slider (3), colour (4) and
// menu (5), each reading its value from the client and sending changes with the column's value
// message between the begin and end change messages.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "rux_atom.h"
#include "rux_jrgba.h"
#include "graphics/dataview/datatable_component.h"

class DataViewComponent;
class LabelCustomComponent;

namespace rux {

// An open change of a cell that can still be ended after the control is gone (a modal run
// during which the client changed rows): it remembers the view, the column and the row id.
class CellChange {
public:
    CellChange(DataViewComponent &view, int columnId, void *rowId);
    // Ends the change unless the view has gone or is being freed.
    void end();

private:
    juce::Component::SafePointer<juce::Component> view;
    int columnId;
    void *rowId;
};

// The atoms as text (empty for none).
juce::String cell_atomstext(long count, const t_atom *atoms);
// A menu item's text: a symbol as it reads, without the quotes its text form would give it.
juce::String cell_itemtext(const t_atom &item);
// A colour of the drawing interface as a toolkit colour.
juce::Colour cell_colour(const t_jrgba &c);

// The two small grey triangles at the right of a cell that opens a menu.
void cell_paintdropmark(juce::Graphics &g, int width, int height, bool enabled);

}  // namespace rux

class CheckBoxCustomComponent : public DataTableComponent, public juce::Button::Listener {
public:
    CheckBoxCustomComponent(DataViewComponent &view, int row, int columnId, long options);
    ~CheckBoxCustomComponent() override;
    void resized() override;
    void updateValue() override;
    long activate() override;
    void buttonClicked(juce::Button *) override {}
    void buttonStateChanged(juce::Button *b) override;
    juce::ToggleButton &getButton() { return button; }

private:
    juce::ToggleButton button;
    bool state = false;
};

// The label of a text cell: every way into its editor asks the client first.
class BoxyLabel : public juce::Label {
public:
    explicit BoxyLabel(LabelCustomComponent &owner);
    ~BoxyLabel() override;
    // Opens the editor unless the client says the cell cannot be edited; true when open.
    bool startEditor();
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;

protected:
    juce::TextEditor *createEditorComponent() override;
    void editorAboutToBeHidden(juce::TextEditor *) override;

private:
    LabelCustomComponent &owner;
};

class BoxyTextButton : public juce::TextButton {
public:
    explicit BoxyTextButton(const juce::String &text) : juce::TextButton(text) {}
    void paintButton(juce::Graphics &g, bool over, bool down) override;
};

class LabelCustomComponent : public DataTableComponent, public juce::Label::Listener, public juce::Button::Listener {
public:
    LabelCustomComponent(DataViewComponent &view, int row, int columnId, long options);
    ~LabelCustomComponent() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void lookAndFeelChanged() override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void updateValue() override;
    long activate() override;
    void startEditing() override;
    bool hasCustomPaint() override;
    void labelTextChanged(juce::Label *) override;
    void buttonClicked(juce::Button *) override;

    BoxyLabel &getLabel() { return label; }
    juce::TextButton *getSideButton() { return sideButton.get(); }
    juce::String getUnitText() const;
    // The label's mouse: menus, drags to change the number, context clicks.
    void labelMouseDown(const juce::MouseEvent &e);
    void labelMouseDrag(const juce::MouseEvent &e);
    void labelMouseUp(const juce::MouseEvent &e);
    // The user's text as an edit of the cell.
    void textEdited(const juce::String &text);
    DataViewComponent &getView() { return view; }

private:
    bool unitMode() const { return (options & 0x80) != 0; }
    bool dragsNumber() const { return (options & 0x300) != 0; }
    void showMenu();
    void chooseFile();

    BoxyLabel label;
    std::unique_ptr<BoxyTextButton> sideButton;
    t_atom unit;
    bool hasUnit = false;
    // The drag that changes the number.
    bool dragging = false;
    juce::Point<int> dragStart;
    juce::Point<int> dragLast;
    double dragValue = 0;
};

class SliderCustomComponent : public DataTableComponent, public juce::Slider::Listener {
public:
    SliderCustomComponent(DataViewComponent &view, int row, int columnId, long options);
    ~SliderCustomComponent() override;
    void resized() override;
    void updateValue() override;
    void sliderValueChanged(juce::Slider *) override;
    juce::Slider &getSlider() { return slider; }

private:
    juce::Slider slider;
};

class ColorCustomComponent : public DataTableComponent, public juce::ChangeListener {
public:
    ColorCustomComponent(DataViewComponent &view, int row, int columnId, long options);
    ~ColorCustomComponent() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void updateValue() override;
    long activate() override;
    void changeListenerCallback(juce::ChangeBroadcaster *source) override;
    juce::Colour getColour() const { return colour; }

private:
    void openSelector();
    struct Run;
    juce::Colour colour = juce::Colours::black;
    Run *running = nullptr;  // the selector's run while it lasts
};

class MenuCustomComponent : public DataTableComponent {
public:
    MenuCustomComponent(DataViewComponent &view, int row, int columnId, long options);
    ~MenuCustomComponent() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void updateValue() override;
    long activate() override;
    // The text the cell shows.
    juce::String shownText();

private:
    void openMenu();
    void fontMenu(juce::PopupMenu &menu, t_symbol *current, std::vector<t_symbol *> &ids);
    long index = 0;
};

namespace rux {

// The "getcellmenu" items of a cell: up to `room` atoms and, when the client gave them, the
// enable bytes (freed by the caller with sysmem_freeptr). The count is clamped to the room.
long cell_getmenu(DataViewComponent &view, int row, int columnId, t_atom *items, long room, char **enabled);

}  // namespace rux
