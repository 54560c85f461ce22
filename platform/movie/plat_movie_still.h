// Still pictures decoded into 32-bit A,R,G,B pixels of their own size, a few rows at a time, so
// that the decoding stops between rows when it is asked to (a quit) and goes straight into the
// memory it is given: PNG, JPEG, TIFF and a GIF's first picture with their formats' own libraries,
// BMP read here. Colours come out straight (not multiplied by their alpha), and the picture as
// its orientation shows it. A picture its decoder finds damaged (data cut short or broken, as
// each library tells it) is refused whole, never shown part black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/movie/plat_movie_picture.h"

namespace plat::movie {

enum class StillResult {
    kOk,
    kDamaged,  // the decoder cannot read the picture's data
    kStopped,  // `stop` answered true
    kMemory    // the decoder could not have the memory it needs
};

// Where the pixels go: `height` rows of `width` pixels, the rows `rowbytes` apart.
struct StillTarget {
    uint8_t *base = nullptr;
    ptrdiff_t rowbytes = 0;
    int32_t width = 0, height = 0;
};

// Decodes the picture of the bytes, whose header is `header` (a kPicture of the target's size),
// into the target. `stop` is asked between rows, and whenever a decoder reports progress.
StillResult still_decode(const PictureBytes &bytes, const PictureHeader &header, const StillTarget &target,
                         const std::function<bool()> &stop);

}  // namespace plat::movie
