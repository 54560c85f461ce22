// The typefaces fonts are drawn and measured with. The toolkit's own FreeType typeface loads
// each glyph the first time with its kerning against every character of the face, a few
// thousand kerning look-ups a glyph (about a third of a millisecond): the first window of a
// start loads some fifty glyphs that way on the main thread. Ours reads the face file the
// toolkit chose and gives the same glyphs and the same kerning, but looks each new glyph's
// kerning up only against the glyphs loaded so far, and loads every character of a text before
// the text is measured, so that no pair is missing when it is asked for.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace rux::graphics {

// Puts our typefaces in place of the toolkit's for every font whose typeface is made from now
// on. Each look-and-feel the toolkit makes takes the toolkit's hook back; installing again after
// that is cheap and keeps the look-and-feel's choice of face (called when the font threads
// start, after the window's look-and-feels are made, after each typeface and in make_font).
void typefaces_install();

// The typeface the toolkit would give the font, read through ours when it is read from a face
// file (tests compare the two).
juce::Typeface::Ptr kerned_typeface_for(const juce::Font &font);
// The same from the typeface `choose` makes the toolkit's way: the default look-and-feel, to
// which every look-and-feel sends the toolkit's typeface requests, makes its typefaces here.
juce::Typeface::Ptr kerned_typeface_from(const std::function<juce::Typeface::Ptr()> &choose);

}  // namespace rux::graphics
