// Decoding picture files that come from outside: PNG through libpng, JPEG through libjpeg and
// GIF through giflib, each with its library's own error handling, so that a damaged file is
// refused instead of taking the process down.
#pragma once

#include <cstddef>

#include <juce_graphics/juce_graphics.h>

namespace rux::graphics {

// Pictures larger than this (either side, or in all) are refused: their header alone would
// make us allocate whatever it claims.
constexpr int kMaxDecodedSide = 32768;
constexpr long long kMaxDecodedPixels = 1LL << 26;

// The picture in the bytes as a premultiplied ARGB image (the first frame of a GIF); an invalid
// image when the bytes are no PNG, JPEG or GIF picture we can read.
juce::Image image_decode(const void *data, size_t size);
// The same for a whole file.
juce::Image image_decode_file(const juce::File &file);

}  // namespace rux::graphics
