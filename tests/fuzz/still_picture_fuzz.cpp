// Fuzz target: still pictures (PNG, JPEG, BMP, TIFF, GIF) told by their first bytes, decoded
// into pixels of the size their header states. The BMP reader and the placing of a TIFF's rows
// by its orientation are this program's own code; the others meet the formats' libraries.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/movie/plat_movie_picture.h"
#include "platform/movie/plat_movie_still.h"

namespace {

using namespace plat::movie;

// Pictures the decoders accept may be thousands of pixels a side, which only slows the search.
constexpr int64_t kMostPixels = int64_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char *>(data), size);
    const PictureBytes picture(bytes);
    const PictureHeader header = picture_header(picture);
    if (header.kind != PictureHeader::kPicture || header.width <= 0 || header.height <= 0 ||
        header.width > kMostPixels || header.width * header.height > kMostPixels)
        return 0;
    std::vector<uint8_t> pixels(static_cast<size_t>(header.width * header.height) * 4);
    StillTarget target;
    target.base = pixels.data();
    target.rowbytes = static_cast<ptrdiff_t>(header.width) * 4;
    target.width = static_cast<int32_t>(header.width);
    target.height = static_cast<int32_t>(header.height);
    // Stopping part way must leave nothing behind either.
    int asked = 0;
    const bool stop_early = size > 0 && (data[size - 1] & 1);
    still_decode(picture, header, target, [&] { return stop_early && ++asked > 2; });
    return 0;
}
