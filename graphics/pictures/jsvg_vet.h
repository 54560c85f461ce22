// The look a vector picture gets before it reaches the renderer. The renderer lays text out in
// 32-bit units of 1/1024 pixel and ends the process when a text's height overflows them, and it
// spends many milliseconds on each font it has not met yet; it also reads the files a document
// names (pictures, other documents, style sheets). So a document is read once here first, and
// refused when its text could be laid out taller than the renderer can measure, when it would
// cost more work than any real picture, or when it names files that would escape this look.
#pragma once

#include <cstddef>
#include <string>

namespace rux::graphics {

// How tall, in pixels of the device, a text may be laid out (its font size times its lines):
// an eighth of what the renderer's units can measure, for the fonts whose lines are taller than
// their size.
constexpr double kSvgMaxTextExtent = 262144;

// What one picture may hold.
constexpr long kSvgMaxElements = 200000;
constexpr long kSvgMaxTextElements = 5000;
constexpr long kSvgMaxTextBytes = 256 * 1024;
constexpr long kSvgMaxFonts = 64;

struct SvgVetting {
    bool picture = true;      // false: the text is no XML document at all (nothing to tell)
    std::string why;          // why the picture is refused; empty when it is not
    double textextent = 0;    // the tallest its text can be laid out, in its own pixels
};

// Looks at the document's bytes; `folder` is the folder its references are read from (null: it
// reads no file). True when it may be handed to the renderer.
bool svg_vet(const char *data, size_t size, const char *folder, SvgVetting &out);

}  // namespace rux::graphics
