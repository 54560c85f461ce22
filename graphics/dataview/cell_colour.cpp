// The colour swatch of a cell and the selector it opens.
#include "graphics/colour/colour_selector.h"
#include "graphics/dataview/cell_controls.h"
#include "graphics/dataview/cell_runners.h"
#include "graphics/dataview/dataview_component.h"

using namespace rux;

// Shows a cell's colour as a swatch and runs a selector for it, sending each colour it reports to
// the client while it is open. openSelector() keeps a Run on its stack and points running at it
// for as long as cell_runcolour() lasts. Meanwhile changeListenerCallback() opens the change at
// the first colour and notes that in the Run. The Run then ends the change even when the control
// is gone, so members are used after a client call only once the safe pointer has been checked.
struct ColorCustomComponent::Run {
    Run(DataViewComponent &view, int columnId, void *rowId) : change(view, columnId, rowId) {}
    ColourSelectorWithSwatches selector;
    CellChange change;
    bool begun = false;
};

ColorCustomComponent::ColorCustomComponent(DataViewComponent &view, int row, int columnId, long options)
    : DataTableComponent(view, row, columnId, options) {}

ColorCustomComponent::~ColorCustomComponent() {
    // Deleted while its selector runs: the selector must not call back into it.
    if (running) running->selector.removeChangeListener(this);
}

void ColorCustomComponent::updateValue() {
    t_atom atoms[16];
    const long n = readAtoms(atoms);
    if (n < 3) return;  // fewer than three numbers: ignored
    // Three numbers give an opaque colour; a fourth is its alpha, and further ones are ignored.
    colour = juce::Colour::fromFloatRGBA(static_cast<float>(atom_getfloat(&atoms[0])),
                                         static_cast<float>(atom_getfloat(&atoms[1])),
                                         static_cast<float>(atom_getfloat(&atoms[2])),
                                         n >= 4 ? static_cast<float>(atom_getfloat(&atoms[3])) : 1.0f);
}

void ColorCustomComponent::paint(juce::Graphics &g) {
    const int w = getWidth(), h = getHeight();
    g.setColour(juce::Colour(0xff808080));
    g.drawRect(0, 0, w, h, 1);
    const juce::Rectangle<int> inner = getLocalBounds().reduced(3);
    g.saveState();
    // The 10 pixel squares can overshoot the inner area: at a width of 25 the third one runs to 30
    // and is cut at 25.
    g.reduceClipRegion(inner);
    for (int y = inner.getY(), j = 0; y < inner.getBottom(); y += 10, ++j)
        for (int x = inner.getX(), i = 0; x < inner.getRight(); x += 10, ++i) {
            g.setColour((i + j) % 2 == 0 ? juce::Colours::white : juce::Colour(0xffdddddd));
            g.fillRect(x, y, 10, 10);
            // Painted over the check square, so a translucent colour lets the pattern show
            // through.
            g.setColour(colour);
            g.fillRect(x, y, 10, 10);
        }
    g.restoreState();
    paintGridLine(g, w, h);
}

void ColorCustomComponent::mouseDown(const juce::MouseEvent &) { openSelector(); }

long ColorCustomComponent::activate() {
    openSelector();
    return 1;
}

void ColorCustomComponent::openSelector() {
    // Keeps to one selector at a time, across cells and for this cell, as running can point at
    // only one Run.
    if (cell_colourselectoropen() || running) return;
    juce::Component::SafePointer<ColorCustomComponent> alive(this);
    // The run's state lives here, not in the control: the control may be deleted while the
    // selector runs (the client changed its rows), and an open change must still end.
    Run run(view, columnId, rowId);
    // Set silently and before the listener is added, so opening the selector does not count as a
    // change.
    run.selector.setCurrentColour(colour, juce::dontSendNotification);
    run.selector.addChangeListener(this);
    running = &run;
    cell_runcolour(run.selector, *this);
    if (alive) {
        // run is a local, so the pointer and the listener must both go before this function
        // returns. If the control is already deleted, its destructor has removed the listener.
        running = nullptr;
        run.selector.removeChangeListener(this);
        // Lets the next run open a change of its own.
        noChangeSentYet = 1;
    }
    if (run.begun) run.change.end();
}

void ColorCustomComponent::changeListenerCallback(juce::ChangeBroadcaster *source) {
    auto *selector = dynamic_cast<JColourSelector *>(source);
    if (!selector) return;
    colour = selector->getCurrentColour();
    juce::Component::SafePointer<ColorCustomComponent> alive(this);
    // Only the first colour of a run begins the change: three colours make one begin, three writes
    // and one end.
    if (noChangeSentYet) {
        noChangeSentYet = 0;
        // Noted before beginChange(), because the client may delete this control during that call
        // and openSelector() must still know to end the change.
        if (running) running->begun = true;
        beginChange();
        if (!alive) return;
    }
    t_atom atoms[4];
    atom_setfloat(&atoms[0], colour.getFloatRed());
    atom_setfloat(&atoms[1], colour.getFloatGreen());
    atom_setfloat(&atoms[2], colour.getFloatBlue());
    atom_setfloat(&atoms[3], colour.getFloatAlpha());
    writeAtoms(4, atoms);
    // The write calls the client as well, so the control may be gone by now.
    if (alive) repaint();
}
