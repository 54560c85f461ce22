// The font record of the drawing interface: a reference count and a toolkit font. A drawing
// state embeds one, so the state's font can be passed wherever a t_jfont is expected. Sizes
// given to the interface name the em, as sizes do everywhere (a 12-point font's advances are the
// font file's at a 12-pixel em); the toolkit's height is the height of a line.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>

#include "rux_jgraphics.h"

struct t_jfont {
    int32_t refcount = 1;
    juce::Font font;   // the toolkit's default font until one is set
    // A font made while the installed faces are still being read, in a program that does not
    // wait for them at the end of its start-up: its face is looked up when it is first used,
    // from what it was made with (read through rux::graphics::font_of).
    std::atomic<bool> deferred{false};
    juce::String family;
    bool italic = false, bold = false, underline = false;
    double size = 0;
};

namespace rux::graphics {

// The process-wide font scale: every size is multiplied by it. Always 1.
constexpr double kFontScale = 1.0;

// The face the toolkit is given for a face name: the faces absent on this system map to
// metric-compatible ones; every other name passes unchanged.
juce::String toolkit_face(const juce::String &name);
// The toolkit font of a font record, its face looked up first where that was deferred (waiting
// for the installed faces then). Every reader of a record's font goes through here.
const juce::Font &font_of(t_jfont *font);
// A toolkit font of the face, style and character size.
juce::Font make_font(const juce::String &name, bool italic, bool bold, double size);
// The font at another character size.
juce::Font with_size(const juce::Font &font, double size);
// The character size of a font (the size it was made with).
double font_size(const juce::Font &font);
// The ratio of the line height (ascender less descender) to the em of the font's typeface, read
// from its font file; the toolkit's own ratio for a typeface without a file.
double line_height_in_ems(const juce::Font &font);

// Starts reading the installed faces on a thread of its own (once per process); fonts_wait
// waits until it is done. Every function here that reaches the toolkit's fonts waits first.
void fonts_prewarm();
void fonts_wait();
// Lets fonts made while the faces are still being read look their face up at first use, so
// that start-up need not wait for the faces (set once, by the program before its start-up).
void fonts_allow_deferred();
// Whether a font made now may defer its face: allowed, and the faces are still being read.
bool fonts_deferrable();
// Counts the faces as being read until the next fonts_wait, as during start-up (for tests, in
// programs whose start-up has already read them).
void fonts_mark_reading();
// Reads the toolkit's list of installed families (once; later calls do nothing).
void installed_faces_read();
// Reads the line heights of the installed faces from their files (once; later calls wait for
// the first to end). It shares nothing with the toolkit's fonts and may run beside them.
void installed_line_heights_read();

// Hands the fallback face (for characters the chosen face lacks) to the toolkit; empty gives the
// toolkit's own choice back.
void set_fallback_face(const juce::String &name);
// Sets the toolkit's default sans-serif face (given name; the toolkit gets its substitute).
void set_default_sans_serif(const juce::String &name);

}  // namespace rux::graphics

extern "C" {
// Not exported: the look-and-feel start-up calls it after setting the default sans-serif face.
void jfont_init_defaultface(void);
// The default face buffer (at most 127 characters).
const char *jfont_get_defaultface(void);
// 1 when the name is exactly "Arial".
long jfont_name_is_arial(const char *name);
}
