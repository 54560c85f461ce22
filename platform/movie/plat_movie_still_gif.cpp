// A GIF's first picture, decoded by giflib a line at a time into the rows of its screen: the
// screen shows the background colour around the picture (transparent when the picture has a
// transparent colour, or the file no colour table of its own), and the picture's transparent
// pixels show what is under them.
#include <gif_lib.h>

#include <array>
#include <memory>
#include <new>

#include "platform/movie/plat_movie_still_internal.h"

namespace plat::movie::still {

namespace {

// The bytes giflib reads, and the last of them: a picture's description ends with the smallest
// size of its codes, which giflib takes as it is.
struct GifInput {
    explicit GifInput(const PictureBytes &bytes) : stream(bytes) {}
    Stream stream;
    unsigned char last = 0;
};

int gif_input(GifFileType *gif, GifByteType *out, int n) {
    auto *in = static_cast<GifInput *>(gif->UserData);
    const size_t got = n > 0 ? in->stream.some(out, static_cast<size_t>(n)) : 0;
    if (got > 0) in->last = out[got - 1];
    return static_cast<int>(got);
}

uint32_t argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t bytes[4] = {a, r, g, b};
    uint32_t p;
    std::memcpy(&p, bytes, 4);
    return p;
}

void fill(uint8_t *out, int64_t count, uint32_t pixel) {
    for (int64_t i = 0; i < count; ++i) std::memcpy(out + 4 * i, &pixel, 4);
}

struct GifClose {
    void operator()(GifFileType *gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// The records up to the first picture's description, its transparent colour taken from the
// control block before it; false when the file ends or breaks off first.
bool first_picture(GifFileType *gif, int &transparent) {
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) == GIF_OK;
        if (type != EXTENSION_RECORD_TYPE) return false;  // the end, before any picture
        int code = 0;
        GifByteType *block = nullptr;
        if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
            GraphicsControlBlock control{};
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
        }
        while (block)
            if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    }
}

}  // namespace

StillResult decode_gif(const PictureBytes &bytes, const StillTarget &t, const std::function<bool()> &stop) {
    GifInput input(bytes);
    int error = 0;
    const std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&input, gif_input, &error));
    if (!gif) return error == D_GIF_ERR_NOT_ENOUGH_MEM ? StillResult::kMemory : StillResult::kDamaged;
    int transparent = NO_TRANSPARENT_COLOR;
    // Codes of no bits code nothing.
    if (gif->SWidth != t.width || gif->SHeight != t.height || !first_picture(gif.get(), transparent) || input.last == 0)
        return StillResult::kDamaged;
    const GifImageDesc desc = gif->Image;
    const ColorMapObject *colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!colours || desc.Width <= 0 || desc.Height <= 0) return StillResult::kDamaged;
    // Around the picture and under its transparent pixels: transparent white, or the background.
    uint32_t under = argb(0, 255, 255, 255);
    if (transparent == NO_TRANSPARENT_COLOR && gif->SColorMap) {
        const ColorMapObject *screen = gif->SColorMap;
        const int i = gif->SBackGroundColor;
        under = i < screen->ColorCount ? argb(255, screen->Colors[i].Red, screen->Colors[i].Green, screen->Colors[i].Blue)
                                       : argb(255, 0, 0, 0);
    }
    // Colours past the table show black.
    std::array<uint32_t, 256> lookup;
    lookup.fill(argb(255, 0, 0, 0));
    for (int i = 0; i < colours->ColorCount && i < 256; ++i)
        lookup[static_cast<size_t>(i)] = argb(255, colours->Colors[i].Red, colours->Colors[i].Green, colours->Colors[i].Blue);
    if (transparent >= 0 && transparent < 256) lookup[static_cast<size_t>(transparent)] = under;

    // The part of the screen the picture covers.
    const int64_t left = std::clamp<int64_t>(desc.Left, 0, t.width), right = std::clamp<int64_t>(int64_t{desc.Left} + desc.Width, 0, t.width);
    const int64_t top = std::clamp<int64_t>(desc.Top, 0, t.height), bottom = std::clamp<int64_t>(int64_t{desc.Top} + desc.Height, 0, t.height);
    for (int64_t y = 0; y < t.height; ++y) {
        uint8_t *row = row_of(t, y);
        if (y < top || y >= bottom || right <= left) {
            fill(row, t.width, under);
        } else {
            fill(row, left, under);
            fill(row + 4 * right, t.width - right, under);
        }
    }
    std::vector<GifPixelType> line;
    try {
        line.resize(static_cast<size_t>(desc.Width));
    } catch (const std::bad_alloc &) {
        return StillResult::kMemory;
    }
    // Lines come in the order stored, interlaced ones in four passes; those off the screen are
    // decoded and dropped, and the decoding ends once every line on the screen is in. Where the
    // picture's codes end before its last pixel, the lines from there on show what is under them.
    static const int kFirst[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    int64_t shown = 0, decoded = 0;
    bool ended = false;
    for (int pass = 0; pass < passes && shown < bottom - top; ++pass)
        for (int64_t y = desc.Interlace ? kFirst[pass] : 0; y < desc.Height && shown < bottom - top;
             y += desc.Interlace ? kStep[pass] : 1) {
            if (decoded++ % kRowsBetweenStops == 0 && stop()) return StillResult::kStopped;
            if (!ended && DGifGetLine(gif.get(), line.data(), desc.Width) != GIF_OK) {
                if (gif->Error != D_GIF_ERR_EOF_TOO_SOON) return StillResult::kDamaged;
                ended = true;
            }
            const int64_t on_screen = desc.Top + y;
            if (on_screen < top || on_screen >= bottom) continue;
            ++shown;
            uint8_t *out = row_of(t, on_screen) + 4 * left;
            const GifPixelType *in = line.data() + (left - desc.Left);
            if (ended) fill(out, right - left, under);
            else
                for (int64_t x = 0; x < right - left; ++x) std::memcpy(out + 4 * x, &lookup[in[x]], 4);
        }
    return StillResult::kOk;
}

}  // namespace plat::movie::still
