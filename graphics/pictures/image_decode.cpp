// Pictures are decoded here rather than by the toolkit: its PNG and JPEG readers hand errors
// back to libpng and libjpeg in ways those libraries do not allow (an error callback that
// returns), and its GIF reader writes past its picture for frames placed off the screen, so
// one damaged file would crash the program.
#include "graphics/pictures/image_decode.h"
#include "system/files/fileread.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace rux::graphics {

namespace {

bool size_allowed(long long width, long long height) {
    return width > 0 && height > 0 && width <= kMaxDecodedSide && height <= kMaxDecodedSide &&
           width * height <= kMaxDecodedPixels;
}

// Straight BGRA rows, as the libraries give them, become the toolkit's premultiplied pixels.
void premultiply(juce::Image::BitmapData &data) {
    for (int y = 0; y < data.height; ++y) {
        uint8_t *p = data.getLinePointer(y);
        for (int x = 0; x < data.width; ++x, p += 4) {
            const unsigned a = p[3];
            if (a == 255) continue;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
        }
    }
}

juce::Image decode_png(const unsigned char *bytes, size_t size) {
    png_image header;
    std::memset(&header, 0, sizeof header);
    header.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&header, bytes, size)) return {};
    if (!size_allowed(header.width, header.height)) {
        png_image_free(&header);
        return {};
    }
    header.format = PNG_FORMAT_BGRA;
    juce::Image picture(juce::Image::ARGB, static_cast<int>(header.width), static_cast<int>(header.height), false,
                        juce::SoftwareImageType());
    juce::Image::BitmapData data(picture, juce::Image::BitmapData::writeOnly);
    if (data.pixelStride != 4 || !png_image_finish_read(&header, nullptr, data.data, data.lineStride, nullptr)) {
        png_image_free(&header);
        return {};
    }
    premultiply(data);
    return picture;
}

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the function that started the work. Only plain records live between the jump and its target.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1); }
void jpeg_quiet(j_common_ptr) {}

// Reads the header and, given rows to fill, the pixels: false on any error, and when the
// picture is not of the size expected. The size is set from the header.
bool jpeg_read(const unsigned char *bytes, size_t size, int *width, int *height, unsigned char *pixels, int stride) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_fail;
    error.manager.output_message = jpeg_quiet;
    jpeg_create_decompress(&info);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_calc_output_dimensions(&info);
    if (!pixels) {
        *width = static_cast<int>(info.output_width);
        *height = static_cast<int>(info.output_height);
        jpeg_destroy_decompress(&info);
        return true;
    }
    jpeg_start_decompress(&info);
    if (static_cast<int>(info.output_width) != *width || static_cast<int>(info.output_height) != *height ||
        info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + static_cast<size_t>(info.output_scanline) * static_cast<size_t>(stride);
        if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
    }
    const bool complete = info.output_scanline == info.output_height;
    if (complete) jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return complete;
}

juce::Image decode_jpeg(const unsigned char *bytes, size_t size) {
    int width = 0, height = 0;
    if (!jpeg_read(bytes, size, &width, &height, nullptr, 0) || !size_allowed(width, height)) return {};
    juce::Image picture(juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    juce::Image::BitmapData data(picture, juce::Image::BitmapData::writeOnly);
    if (data.pixelStride != 4 || !jpeg_read(bytes, size, &width, &height, data.data, data.lineStride)) return {};
    return picture;  // opaque: nothing to premultiply
}

// giflib reads through this: the bytes and how far it has come.
struct GifSource {
    const unsigned char *bytes;
    size_t size;
    size_t at;
};

int gif_read(GifFileType *gif, GifByteType *out, int wanted) {
    auto *src = static_cast<GifSource *>(gif->UserData);
    if (wanted <= 0) return 0;
    size_t n = std::min(static_cast<size_t>(wanted), src->size - src->at);
    std::memcpy(out, src->bytes + src->at, n);
    src->at += n;
    return static_cast<int>(n);
}

// Reads the lines of a frame into `raster` (width x height), de-interlacing as it goes.
bool gif_read_frame(GifFileType *gif, const GifImageDesc &desc, std::vector<GifPixelType> &raster) {
    const size_t width = static_cast<size_t>(desc.Width);
    raster.assign(width * static_cast<size_t>(desc.Height), 0);
    auto read_row = [&](int y) { return DGifGetLine(gif, raster.data() + y * width, desc.Width) == GIF_OK; };
    if (desc.Interlace) {
        static const int first[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = first[pass]; y < desc.Height; y += step[pass])
                if (!read_row(y)) return false;
    } else {
        for (int y = 0; y < desc.Height; ++y)
            if (!read_row(y)) return false;
    }
    return true;
}

// The first frame, placed on the logical screen (clipped to it), transparent elsewhere. The file is
// read record by record up to that frame, and the frame's size is checked before its lines are
// read, so that a small file cannot ask for a frame of billions of pixels, nor for the decoding of
// frames that are never shown.
juce::Image decode_gif(const unsigned char *bytes, size_t size) {
    GifSource src{bytes, size, 0};
    int error = 0;
    GifFileType *gif = DGifOpen(&src, gif_read, &error);
    if (!gif) return {};
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    juce::Image picture;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) break;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                DGifExtensionToGCB(block[0], block + 1, &control);
            bool read = true;
            while (block && read) read = DGifGetExtensionNext(gif, &block) == GIF_OK;
            if (!read) break;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) break;  // the end, or a record no GIF has
        if (DGifGetImageDesc(gif) != GIF_OK) break;
        const GifImageDesc desc = gif->Image;
        const ColorMapObject *colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        const int width = gif->SWidth > 0 ? gif->SWidth : desc.Width;
        const int height = gif->SHeight > 0 ? gif->SHeight : desc.Height;
        std::vector<GifPixelType> raster;
        if (!colours || !size_allowed(width, height) || !size_allowed(desc.Width, desc.Height) ||
            !gif_read_frame(gif, desc, raster))
            break;
        picture = juce::Image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Image::BitmapData data(picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < desc.Height; ++y) {
            const int row = desc.Top + y;
            if (row < 0 || row >= height) continue;
            uint8_t *line = data.getLinePointer(row);
            for (int x = 0; x < desc.Width; ++x) {
                const int column = desc.Left + x;
                if (column < 0 || column >= width) continue;
                const int index = raster[static_cast<size_t>(y) * desc.Width + x];
                if (index == control.TransparentColor || index >= colours->ColorCount) continue;
                const GifColorType &c = colours->Colors[index];
                uint8_t *p = line + column * 4;
                p[0] = c.Blue;
                p[1] = c.Green;
                p[2] = c.Red;
                p[3] = 255;
            }
        }
        break;
    }
    DGifCloseFile(gif, &error);
    return picture;
}

}  // namespace

juce::Image image_decode(const void *data, size_t size) {
    if (!data || size == 0) return {};
    const auto *bytes = static_cast<const unsigned char *>(data);
    if (size >= 8 && png_sig_cmp(bytes, 0, 8) == 0) return decode_png(bytes, size);
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return decode_jpeg(bytes, size);
    if (size >= 6 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0))
        return decode_gif(bytes, size);
    return {};
}

juce::Image image_decode_file(const juce::File &file) {
    std::vector<char> bytes;
    if (!file_readwhole(file.getFullPathName().toStdString(), kPictureFile, bytes)) return {};
    return image_decode(bytes.data(), bytes.size());
}

}  // namespace rux::graphics
