// Picture files made byte by byte for the tests: PNG (stored or deflated rows), GIF, TIFF (one
// strip or many), JPEG headers and whole JPEGs through libjpeg, BMP; damaged ones are made from
// sound ones by cutting or changing their bytes.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace picturefiles {

inline uint32_t crc32_of(const std::string &bytes) {
    return static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size())));
}

inline std::string be16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
inline std::string be32(uint32_t v) { return be16(v >> 16) + be16(v); }
inline std::string le16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string le32(uint32_t v) { return le16(v) + le16(v >> 16); }

inline std::string png_chunk(const std::string &type, const std::string &data) {
    return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc32_of(type + data));
}

// Bytes in a zlib stream of one stored (not deflated) block.
inline std::string zlib_stored(const std::string &bytes) {
    const auto n = static_cast<uint32_t>(bytes.size());
    const auto sum = static_cast<uint32_t>(::adler32(1, reinterpret_cast<const Bytef *>(bytes.data()), n));
    return std::string("\x78\x01\x01", 3) + le16(n) + le16(~n) + bytes + be32(sum);
}

// A PNG of 8-bit samples of the colour type (0 grey, 2 RGB, 6 RGBA) whose header gives the size,
// with `idat` as its data.
inline std::string png_with(uint32_t width, uint32_t height, uint8_t colour, const std::string &idat) {
    return std::string("\x89PNG\r\n\x1A\n", 8) +
           png_chunk("IHDR", be32(width) + be32(height) + std::string{8, static_cast<char>(colour), 0, 0, 0}) +
           png_chunk("IDAT", idat) + png_chunk("IEND", "");
}

// A PNG of RGBA pixels whose header gives the size, with `idat` as its data: by default one row
// of one pixel.
inline std::string png(uint32_t width, uint32_t height, const std::string &idat = zlib_stored(std::string(5, '\0'))) {
    return png_with(width, height, 6, idat);
}

// The deflated rows of a picture of `channels` bytes a pixel: row y's bytes from `row` (each
// after its filter byte 0), made a row at a time, so that a large picture is never held whole.
inline std::string deflated_rows(uint32_t width, uint32_t height, int channels,
                                 const std::function<void(uint32_t, std::string &)> &row) {
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    std::string out, line;
    std::vector<unsigned char> buffer(1 << 16);
    for (uint32_t y = 0; y <= height; ++y) {
        line.assign(1, '\0');
        if (y < height) {
            line.resize(1 + static_cast<size_t>(width) * channels);
            std::string pixels;
            row(y, pixels);
            line.replace(1, pixels.size(), pixels);
        }
        z.next_in = reinterpret_cast<Bytef *>(line.data());
        z.avail_in = y < height ? static_cast<uInt>(line.size()) : 0;
        int r = Z_OK;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            r = deflate(&z, y < height ? Z_NO_FLUSH : Z_FINISH);
            out.append(reinterpret_cast<char *>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0 || (y == height && r != Z_STREAM_END));
    }
    deflateEnd(&z);
    return out;
}

// A PNG of one grey level (colour 0) or one RGB colour (colour 2, the level in each sample).
inline std::string png_plain(uint32_t width, uint32_t height, uint8_t colour, uint8_t level) {
    const int channels = colour == 2 ? 3 : 1;
    return png_with(width, height, colour, deflated_rows(width, height, channels, [&](uint32_t, std::string &p) {
                        p.assign(static_cast<size_t>(width) * channels, static_cast<char>(level));
                    }));
}

// A GIF whose screen and frame have the size, with a two-colour table and a tiny raster whose
// codes start at the LZW minimum code size given.
inline std::string gif(uint16_t width, uint16_t height, unsigned char lzw_minimum = 2) {
    return "GIF89a" + le16(width) + le16(height) + std::string("\x80\0\0\0\0\0\xFF\xFF\xFF,", 10) + le16(0) + le16(0) +
           le16(width) + le16(height) + std::string(1, '\0') + std::string(1, static_cast<char>(lzw_minimum)) +
           std::string("\x02\x44\x01\0;", 5);
}

// A little-endian TIFF of 8-bit samples (1 grey, 3 RGB) whose pixels follow its directory:
// `strips` strips of `rows` rows each (the last may be shorter), whose offsets and byte counts its
// directory gives, unless `offset` moves the first or `counts` replaces the byte counts. The
// pixels are `pixels` (all 0x80 by default); `omit_strips` leaves the strip tags with no entries.
struct Tiff {
    uint16_t width = 2, height = 2, samples = 1;
    uint32_t rows = 0;  // rows a strip; 0: one strip
    long offset = -1;
    std::vector<uint32_t> counts;
    std::string pixels;
    bool omit_strips = false;
    std::string bytes() const {
        const uint32_t per_strip = rows ? rows : height;
        const uint32_t row_bytes = uint32_t{width} * samples;
        const uint32_t strips = omit_strips ? 0 : (height + per_strip - 1) / per_strip;
        struct Entry {
            uint16_t tag, type;
            uint32_t count;
            std::string value;  // held in the entry when 4 bytes or fewer, else after the directory
        };
        auto shorts = [](std::vector<uint32_t> v) {
            std::string s;
            for (uint32_t x : v) s += le16(x);
            return s;
        };
        auto longs = [](std::vector<uint32_t> v) {
            std::string s;
            for (uint32_t x : v) s += le32(x);
            return s;
        };
        std::vector<uint32_t> offsets(strips), sizes(strips);
        std::vector<Entry> entries = {
            {256, 3, 1, shorts({width})},
            {257, 3, 1, shorts({height})},
            {258, 3, samples, shorts(std::vector<uint32_t>(samples, 8))},
            {259, 3, 1, shorts({1})},
            {262, 3, 1, shorts({samples == 3 ? 2u : 1u})},
            {273, 4, strips, ""},
            {277, 3, 1, shorts({samples})},
            {278, 4, 1, longs({per_strip})},
            {279, 4, strips, ""},
        };
        const uint32_t directory_end = 8 + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
        // Out-of-line values: bits per sample, then the strip offsets and counts.
        uint32_t after = directory_end + (samples > 2 ? 2u * samples : 0u) + (strips > 1 ? 8 * strips : 0);
        const std::string data = pixels.empty() ? std::string(size_t{row_bytes} * height, '\x80') : pixels;
        for (uint32_t i = 0; i < strips; ++i) {
            offsets[i] = after + i * per_strip * row_bytes;
            sizes[i] = std::min(per_strip, height - i * per_strip) * row_bytes;
        }
        if (offset >= 0 && strips > 0) offsets[0] = static_cast<uint32_t>(offset);
        if (!counts.empty()) sizes = counts;
        entries[5].value = longs(offsets);
        entries[8].value = longs(sizes);
        std::string directory = le16(static_cast<uint32_t>(entries.size())), extra;
        for (const Entry &e : entries) {
            directory += le16(e.tag) + le16(e.type) + le32(e.count);
            if (e.value.size() <= 4) {
                directory += e.value + std::string(4 - e.value.size(), '\0');
            } else {
                directory += le32(directory_end + static_cast<uint32_t>(extra.size()));
                extra += e.value;
            }
        }
        return std::string("II*\0", 4) + le32(8) + directory + le32(0) + extra + data;
    }
};

// A TIFF of grey bytes in one strip that its directory places at `offset` (the pixels follow the
// directory, at byte 122).
inline std::string tiff(uint16_t width, uint16_t height, uint32_t offset) {
    Tiff t;
    t.width = width;
    t.height = height;
    t.offset = offset;
    return t.bytes();
}

// A JPEG whose frame header gives the size, ending before any table or scan.
inline std::string jpeg_header(uint16_t width, uint16_t height) {
    const std::string app0 = std::string("\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 18);
    const std::string frame = std::string("\xFF\xC0\0\x0B\x08", 5) + be16(height) + be16(width) + std::string("\x01\x01\x11\0", 4);
    return std::string("\xFF\xD8", 2) + app0 + frame + std::string("\xFF\xD9", 2);
}

// A PNG written by libpng: the rows' bytes as the bit depth and colour type have them (16-bit
// samples most significant byte first), interlaced or not, with a palette and its transparency.
inline std::string png_written(uint32_t width, uint32_t height, int depth, int colour, bool interlaced,
                               const std::vector<std::string> &rows, const std::vector<png_color> &palette = {},
                               const std::string &transparency = std::string()) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            static_cast<std::string *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(data), n);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, depth, colour, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, reinterpret_cast<png_const_bytep>(transparency.data()), static_cast<int>(transparency.size()),
                     nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (const std::string &r : rows) pointers.push_back(reinterpret_cast<png_bytep>(const_cast<char *>(r.data())));
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A JPEG made by libjpeg of the rows `row` gives (3 bytes a pixel of RGB; 1 of grey, 4 of C,M,Y,K
// for those colour spaces), baseline or progressive.
inline std::string jpeg(uint32_t width, uint32_t height, int quality, bool progressive,
                        const std::function<void(uint32_t, std::string &)> &row, J_COLOR_SPACE space = JCS_RGB) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::string line;
    while (info.next_scanline < info.image_height) {
        row(info.next_scanline, line);
        JSAMPROW r = reinterpret_cast<JSAMPROW>(line.data());
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char *>(out), size);
    free(out);
    return bytes;
}

// A BMP of 24-bit pixels whose info header gives the size (a negative height is top down),
// with `pixels` bytes of pixels: by default 4.
inline std::string bmp(int32_t width, int32_t height, uint32_t pixels = 4) {
    return "BM" + le32(54 + pixels) + le32(0) + le32(54) + le32(40) + le32(static_cast<uint32_t>(width)) +
           le32(static_cast<uint32_t>(height)) + le16(1) + le16(24) + le32(0) + le32(pixels) + le32(2835) + le32(2835) +
           le32(0) + le32(0) + std::string(pixels, '\0');
}

}  // namespace picturefiles
