// Picture files written by the formats' own libraries for the tests: TIFFs through libtiff (any
// orientation, alpha, compression, strips or tiles) and GIFs through giflib.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gif_lib.h>
#include <tiffio.h>

namespace picturewriters {

// A TIFF written by libtiff of 8-bit samples (1 grey, 3 RGB, 4 RGB and an extra sample of the
// kind given), compressed as asked, in strips of `rows` rows (0: one strip) or in tiles of
// `tile` x `tile` pixels; `pixel` gives the samples of stored pixel (x, y). Written through a
// file, which is removed; empty when libtiff refuses.
struct TiffWritten {
    uint32_t width = 8, height = 8;
    uint16_t samples = 3, extra = EXTRASAMPLE_UNASSALPHA;
    uint16_t compression = COMPRESSION_NONE, orientation = ORIENTATION_TOPLEFT;
    uint32_t rows = 0, tile = 0;
    std::function<void(uint32_t x, uint32_t y, unsigned char *samples)> pixel;
    std::string bytes() const {
        char path[] = "/tmp/picture_files_XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd < 0) return std::string();
        ::close(fd);
        TIFF *tif = TIFFOpen(path, "w");
        bool ok = tif != nullptr;
        if (ok) {
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
            TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
            if (samples == 4 || samples == 2) TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
            const size_t pixel_bytes = samples;
            if (tile) {
                TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
                TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
                std::vector<unsigned char> block(size_t{tile} * tile * pixel_bytes);
                for (uint32_t ty = 0; ok && ty < height; ty += tile)
                    for (uint32_t tx = 0; ok && tx < width; tx += tile) {
                        std::fill(block.begin(), block.end(), 0);
                        for (uint32_t y = ty; y < std::min(height, ty + tile); ++y)
                            for (uint32_t x = tx; x < std::min(width, tx + tile); ++x)
                                pixel(x, y, block.data() + ((y - ty) * size_t{tile} + (x - tx)) * pixel_bytes);
                        ok = TIFFWriteTile(tif, block.data(), tx, ty, 0, 0) >= 0;
                    }
            } else {
                TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows ? rows : height);
                std::vector<unsigned char> line(size_t{width} * pixel_bytes);
                for (uint32_t y = 0; ok && y < height; ++y) {
                    for (uint32_t x = 0; x < width; ++x) pixel(x, y, line.data() + x * pixel_bytes);
                    ok = TIFFWriteScanline(tif, line.data(), y, 0) >= 0;
                }
            }
            TIFFClose(tif);
        }
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ::unlink(path);
        return ok ? bytes : std::string();
    }
};

// A GIF written by giflib: a screen of the size with a colour table of 256 entries (entry i is
// `colour(i)`) and background entry `background`, holding one picture placed at (left, top) of
// its own size, interlaced or not, of the indexes `index` gives, with a transparent entry
// (-1: none) given by a control block before it.
struct GifWritten {
    int width = 8, height = 8;
    int left = 0, top = 0, frame_width = 0, frame_height = 0;  // 0: the screen's
    bool interlaced = false;
    int transparent = -1, background = 0;
    std::function<GifColorType(int)> colour = [](int i) { return GifColorType{static_cast<GifByteType>(i), 0, 0}; };
    std::function<int(int x, int y)> index;
    std::string bytes() const {
        std::string out;
        int error = 0;
        GifFileType *gif = EGifOpen(&out, [](GifFileType *g, const GifByteType *data, int n) {
            static_cast<std::string *>(g->UserData)->append(reinterpret_cast<const char *>(data), static_cast<size_t>(n));
            return n;
        }, &error);
        if (!gif) return std::string();
        GifColorType table[256];
        for (int i = 0; i < 256; ++i) table[i] = colour(i);
        ColorMapObject *map = GifMakeMapObject(256, table);
        EGifSetGifVersion(gif, true);
        const int fw = frame_width ? frame_width : width, fh = frame_height ? frame_height : height;
        bool ok = EGifPutScreenDesc(gif, width, height, 8, background, map) == GIF_OK;
        if (ok && transparent >= 0) {
            GraphicsControlBlock control{};
            control.DisposalMode = DISPOSAL_UNSPECIFIED;
            control.TransparentColor = transparent;
            GifByteType block[4];
            const size_t n = EGifGCBToExtension(&control, block);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), block) == GIF_OK;
        }
        ok = ok && EGifPutImageDesc(gif, left, top, fw, fh, interlaced, nullptr) == GIF_OK;
        std::vector<GifPixelType> line(static_cast<size_t>(fw));
        // Interlaced lines go in the order of their passes.
        std::vector<int> order;
        if (interlaced) {
            for (const auto &[first, step] : std::vector<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = first; y < fh; y += step) order.push_back(y);
        } else {
            for (int y = 0; y < fh; ++y) order.push_back(y);
        }
        for (const int y : order) {
            if (!ok) break;
            for (int x = 0; x < fw; ++x) line[static_cast<size_t>(x)] = static_cast<GifPixelType>(index(x, y));
            ok = EGifPutLine(gif, line.data(), fw) == GIF_OK;
        }
        GifFreeMapObject(map);
        ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
        return ok ? out : std::string();
    }
};

}  // namespace picturewriters
