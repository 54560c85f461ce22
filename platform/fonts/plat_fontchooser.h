// A font chooser that stays open while the user works: a floating, always-on-top window with
// three boxes side by side — the font name, the style and the size — each an editable field over
// a list. It changes nothing itself: every choice goes to its client, which decides what to do
// with it (the font panel writes the control object's font attributes). Main thread; without a
// display nothing opens.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace plat {

// What the chooser shows. A value that is not known (the targets differ) leaves its box without
// a selection and its field empty.
struct FontChooserState {
    std::string name;
    bool nameKnown = true;
    double size = 12;
    bool sizeKnown = true;
    int face = 0;  // 1 bold, 2 italic, 3 both
    bool faceKnown = true;
};

class FontChooserClient {
public:
    virtual ~FontChooserClient() = default;
    // A name chosen in the list, or the text of the name field when it loses the focus or the
    // user presses Enter in it (possibly empty).
    virtual void fontChooserName(const std::string &name) = 0;
    // The same for the size field: its text as typed or chosen.
    virtual void fontChooserSize(const std::string &text) = 0;
    // A style chosen: its face (1 for a style that names "Bold", plus 2 for "Italic" or
    // "Oblique").
    virtual void fontChooserFace(int face) = 0;
    // A key the chooser did not use: true when the client used it.
    virtual bool fontChooserKey(const juce::KeyPress &key) = 0;
    // The window closed (close button or Escape).
    virtual void fontChooserClosed() = 0;
};

// Whether a chooser window can open (the toolkit has a display).
bool fontchooser_canopen();
// Opens the window for the client (or brings the open one to the front) showing the state; false
// without a display.
bool fontchooser_open(FontChooserClient *client, const FontChooserState &state);
bool fontchooser_isopen();
// Shows the state in the open window.
void fontchooser_update(const FontChooserState &state);
// Closes the window; the client hears fontChooserClosed.
void fontchooser_close();

// The face a style name stands for.
int fontchooser_styleface(const juce::String &style);

// The open window's parts (tests): 0 the name, 1 the style, 2 the size; null when closed.
juce::Component *fontchooser_window();
juce::TextEditor *fontchooser_field(int which);
juce::ListBox *fontchooser_list(int which);

}  // namespace plat
