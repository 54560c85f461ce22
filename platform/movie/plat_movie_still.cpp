// Still pictures decoded into A,R,G,B rows: libpng, libjpeg and libtiff read the picture's bytes a
// block at a time and hand over a few rows at a time (BMP and GIF have files of their own).
#include "platform/movie/plat_movie_still.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>

#include "platform/movie/plat_movie_still_internal.h"

namespace plat::movie {

namespace {

// The most a decoder may hold besides the pixels (a progressive JPEG's coefficients, a TIFF's
// strip): as much as the largest matrix of pixels.
constexpr long kMostDecoderMemory = 1L << 30;

using still::kRowsBetweenStops;
using still::row_of;
using still::Stream;

// ---- PNG ----------------------------------------------------------------------------------------

struct PngRead {
    Stream stream;
    bool stopped = false;
};

// libpng's errors jump back to the decode (its messages are not for the console: the caller
// names the file and says what went wrong).
void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}

void png_bytes(png_structp png, png_bytep out, size_t n) {
    if (!static_cast<PngRead *>(png_get_io_ptr(png))->stream.take(out, n)) png_error(png, "the data ends");
}

StillResult decode_png(const PictureBytes &bytes, const StillTarget &t, const std::function<bool()> &stop) {
    // Apart from the function's own variables: errors jump back here.
    const auto state = std::make_unique<PngRead>(PngRead{Stream(bytes)});
    PngRead &read = *state;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, png_fail, png_quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return StillResult::kMemory;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return read.stopped ? StillResult::kStopped : StillResult::kDamaged;
    }
    png_set_read_fn(png, &read, png_bytes);
    // The size was checked against what a matrix holds before; libpng's own limit is lower.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != static_cast<png_uint_32>(t.width) ||
        png_get_image_height(png, info) != static_cast<png_uint_32>(t.height))
        png_error(png, "another size than the header's");
    // Every kind of pixel becomes 8-bit A,R,G,B: palettes, grey and transparent colours expanded,
    // 16-bit samples scaled, opaque where the picture has no alpha.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (!(png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
    else
        png_set_swap_alpha(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(t.width) * 4) png_error(png, "not 4 bytes a pixel");
    // An interlaced picture comes in passes, each adding its pixels to the rows.
    for (int pass = 0; pass < passes; ++pass)
        for (int32_t y = 0; y < t.height; ++y) {
            if (y % kRowsBetweenStops == 0 && stop()) {
                read.stopped = true;
                png_error(png, "stopped");
            }
            png_read_row(png, row_of(t, y), nullptr);
        }
    // The rest up to the end, its checksums checked.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return StillResult::kOk;
}

// ---- JPEG ---------------------------------------------------------------------------------------

// Everything the decode changes after it marks where errors jump back to lives here, apart from
// the function's own variables.
struct JpegRead {
    JpegRead(const PictureBytes &bytes, const std::function<bool()> &stop) : stream(bytes), stop(&stop) {}
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    Stream stream;
    const std::function<bool()> *stop;
    std::vector<JSAMPLE> cmyk;
    bool damaged = false, stopped = false, memory = false;
    JOCTET end[2] = {0xFF, JPEG_EOI};
};

JpegRead &jpeg_state(j_common_ptr info) { return *static_cast<JpegRead *>(info->client_data); }

void jpeg_fail(j_common_ptr info) {
    JpegRead &r = jpeg_state(info);
    const int code = info->err->msg_code;
    r.memory = code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE;
    std::longjmp(r.jump, 1);
}

// Warnings that tell of data cut short or broken, which the decoder would conceal.
void jpeg_message(j_common_ptr info, int level) {
    if (level >= 0) return;  // traces
    const int code = info->err->msg_code;
    if (code == JWRN_HUFF_BAD_CODE || code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF || code == JWRN_MUST_RESYNC)
        jpeg_state(info).damaged = true;
}

void jpeg_progress(j_common_ptr info) {
    JpegRead &r = jpeg_state(info);
    if ((*r.stop)()) {
        r.stopped = true;
        std::longjmp(r.jump, 1);
    }
}

void jpeg_source_start(j_decompress_ptr) {}
void jpeg_source_end(j_decompress_ptr) {}

boolean jpeg_source_fill(j_decompress_ptr info) {
    JpegRead &r = jpeg_state(reinterpret_cast<j_common_ptr>(info));
    const size_t n = r.stream.fill();
    if (n == 0) {
        // The data ends before the picture does: told as a warning, and the end marker given.
        WARNMS(info, JWRN_JPEG_EOF);
        r.source.next_input_byte = r.end;
        r.source.bytes_in_buffer = sizeof r.end;
        return TRUE;
    }
    r.source.next_input_byte = r.stream.data();
    r.source.bytes_in_buffer = n;
    r.stream.consume(n);
    return TRUE;
}

void jpeg_source_skip(j_decompress_ptr info, long count) {
    JpegRead &r = jpeg_state(reinterpret_cast<j_common_ptr>(info));
    if (count <= 0) return;
    const auto n = static_cast<size_t>(count);
    if (n <= r.source.bytes_in_buffer) {
        r.source.next_input_byte += n;
        r.source.bytes_in_buffer -= n;
        return;
    }
    r.stream.skip(n - r.source.bytes_in_buffer);
    r.source.bytes_in_buffer = 0;
}

// A row of C,M,Y,K (stored inverted, as the files with an Adobe marker have it, or not) as
// A,R,G,B.
void cmyk_to_argb(const JSAMPLE *in, uint8_t *out, int32_t width, bool inverted) {
    for (int32_t x = 0; x < width; ++x, in += 4, out += 4) {
        const unsigned k = inverted ? in[3] : 255u - in[3];
        out[0] = 0xff;
        for (int c = 0; c < 3; ++c) out[1 + c] = static_cast<uint8_t>(((inverted ? in[c] : 255u - in[c]) * k + 127) / 255);
    }
}

StillResult decode_jpeg(const PictureBytes &bytes, const StillTarget &t, const std::function<bool()> &stop) {
    const auto read = std::make_unique<JpegRead>(bytes, stop);
    jpeg_decompress_struct &info = read->info;
    info.err = jpeg_std_error(&read->errors);
    read->errors.error_exit = jpeg_fail;
    read->errors.emit_message = jpeg_message;
    read->errors.output_message = [](j_common_ptr) {};
    if (setjmp(read->jump)) {
        jpeg_destroy_decompress(&read->info);
        if (read->stopped) return StillResult::kStopped;
        return read->memory ? StillResult::kMemory : StillResult::kDamaged;
    }
    jpeg_create_decompress(&info);
    info.client_data = read.get();
    info.mem->max_memory_to_use = kMostDecoderMemory;
    read->source.init_source = jpeg_source_start;
    read->source.fill_input_buffer = jpeg_source_fill;
    read->source.skip_input_data = jpeg_source_skip;
    read->source.resync_to_restart = jpeg_resync_to_restart;
    read->source.term_source = jpeg_source_end;
    info.src = &read->source;
    read->progress.progress_monitor = jpeg_progress;
    info.progress = &read->progress;
    jpeg_read_header(&info, TRUE);
    if (info.image_width != static_cast<JDIMENSION>(t.width) || info.image_height != static_cast<JDIMENSION>(t.height))
        ERREXIT(&info, JERR_IMAGE_TOO_BIG);
    const bool four = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = four ? JCS_CMYK : JCS_EXT_ARGB;
    jpeg_start_decompress(&info);
    if (four) read->cmyk.resize(static_cast<size_t>(t.width) * 4);
    while (info.output_scanline < info.output_height) {
        // The progress monitor asks whether to stop at each row.
        const int64_t y = info.output_scanline;
        JSAMPROW row = four ? read->cmyk.data() : row_of(t, y);
        if (jpeg_read_scanlines(&info, &row, 1) != 1) ERREXIT(&info, JERR_BAD_STATE);
        if (four) cmyk_to_argb(read->cmyk.data(), row_of(t, y), t.width, info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return read->damaged ? StillResult::kDamaged : StillResult::kOk;
}

// ---- TIFF ---------------------------------------------------------------------------------------

struct TiffRead {
    const PictureBytes &bytes;
    uint64_t at = 0;
    bool failed = false;
};

tmsize_t tiff_read(thandle_t h, void *out, tmsize_t n) {
    auto *r = static_cast<TiffRead *>(h);
    if (n <= 0) return 0;
    const size_t got = r->bytes.read(r->at, out, static_cast<size_t>(n));
    r->at += got;
    return static_cast<tmsize_t>(got);
}

tmsize_t tiff_write(thandle_t, void *, tmsize_t) { return 0; }

toff_t tiff_seek(thandle_t h, toff_t offset, int whence) {
    auto *r = static_cast<TiffRead *>(h);
    if (whence == SEEK_CUR) r->at += offset;
    else if (whence == SEEK_END) r->at = r->bytes.size() + offset;
    else r->at = offset;
    return r->at;
}

int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<TiffRead *>(h)->bytes.size(); }
int tiff_map(thandle_t, void **, toff_t *) { return 0; }
void tiff_unmap(thandle_t, void *, toff_t) {}

// libtiff's errors mark the read failed; neither they nor its warnings reach the console.
int tiff_error(TIFF *, void *read, const char *, const char *, va_list) {
    static_cast<TiffRead *>(read)->failed = true;
    return 1;
}
int tiff_warning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// A handle on the picture's first directory, read through `read`; null when libtiff cannot open it.
TIFF *tiff_open(TiffRead &read) {
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiff_error, &read);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_warning, &read);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMostDecoderMemory);
    TIFF *tif = TIFFClientOpenExt("picture", "rm", &read, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size, tiff_map,
                                  tiff_unmap, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

// Where the stored pixels of a picture show, by its orientation: the stored columns from the
// right, the stored rows from the bottom, and the stored rows shown as columns.
struct TiffLayout {
    TiffLayout(uint16_t orientation, uint32_t width, uint32_t height) : width(width), height(height) {
        across = orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT ||
                 orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
        down = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT ||
               orientation == ORIENTATION_RIGHTTOP || orientation == ORIENTATION_RIGHTBOT;
        transposed = orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT;
    }
    uint32_t shown_width() const { return transposed ? height : width; }
    uint32_t shown_height() const { return transposed ? width : height; }
    uint32_t width, height;  // as stored
    bool across = false, down = false, transposed = false;
};

// A pixel of libtiff's (R in the low byte, then G, B and A) as A,R,G,B; colours premultiplied by
// their alpha made straight again.
inline void tiff_pixel(uint8_t *out, uint32_t p, bool straighten) {
    const unsigned a = TIFFGetA(p);
    unsigned r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
    if (straighten && a != 0 && a != 255) {
        r = std::min(255u, (r * 255 + a / 2) / a);
        g = std::min(255u, (g * 255 + a / 2) / a);
        b = std::min(255u, (b * 255 + a / 2) / a);
    }
    out[0] = static_cast<uint8_t>(a);
    out[1] = static_cast<uint8_t>(r);
    out[2] = static_cast<uint8_t>(g);
    out[3] = static_cast<uint8_t>(b);
}

// Stored rows `first` on (`n` of them, each of the stored width) put where the layout shows them.
void tiff_place(const uint32_t *raster, uint32_t first, uint32_t n, const TiffLayout &l, bool straighten,
                const StillTarget &t) {
    const auto shown = [](bool reversed, uint32_t at, uint32_t side) { return reversed ? side - 1 - at : at; };
    if (!l.transposed) {
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t *in = raster + static_cast<size_t>(k) * l.width;
            uint8_t *out = row_of(t, shown(l.down, first + k, l.height));
            if (l.across)
                for (uint32_t x = 0; x < l.width; ++x) tiff_pixel(out + 4 * static_cast<size_t>(x), in[l.width - 1 - x], straighten);
            else
                for (uint32_t x = 0; x < l.width; ++x) tiff_pixel(out + 4 * static_cast<size_t>(x), in[x], straighten);
        }
        return;
    }
    // Each stored row a column: the rows' pixels of one stored column lie side by side in a row.
    for (uint32_t x = 0; x < l.width; ++x) {
        uint8_t *out = row_of(t, shown(l.across, x, l.width));
        for (uint32_t k = 0; k < n; ++k)
            tiff_pixel(out + 4 * static_cast<size_t>(shown(l.down, first + k, l.height)),
                       raster[static_cast<size_t>(k) * l.width + x], straighten);
    }
}

// The sample planes libtiff's reader takes a separate picture's colour and alpha from.
int tiff_colour_planes(uint16_t photometric) {
    return photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ||
                   photometric == PHOTOMETRIC_PALETTE
               ? 1
               : 3;
}

// Strips read a row at a time, each plane's through a handle of its own so that every strip is
// decoded once, in order: a strip of the whole picture is never decoded whole. libtiff's reader
// turns each row into pixels.
StillResult tiff_by_rows(const PictureBytes &bytes, TIFF *tif, TIFFRGBAImage &image, const TiffLayout &l, bool straighten,
                         const StillTarget &t, const std::function<bool()> &stop, bool &failed) {
    const int colours = image.isContig ? 1 : tiff_colour_planes(image.photometric);
    const int planes = image.isContig ? 1 : colours + (image.alpha ? 1 : 0);
    std::vector<std::unique_ptr<TiffRead>> reads;
    std::vector<TIFF *> handles = {tif};
    const auto close_others = [&] {
        for (size_t i = 1; i < handles.size(); ++i)
            if (handles[i]) TIFFClose(handles[i]);
    };
    for (int p = 1; p < planes; ++p) {
        reads.push_back(std::make_unique<TiffRead>(TiffRead{bytes}));
        handles.push_back(tiff_open(*reads.back()));
        if (!handles.back()) {
            close_others();
            return StillResult::kDamaged;
        }
    }
    const tmsize_t scanline = TIFFScanlineSize(tif);
    StillResult result = StillResult::kOk;
    std::vector<uint32_t> raster;
    std::vector<unsigned char> rows;
    try {
        raster.resize(static_cast<size_t>(l.width) * kRowsBetweenStops);
        rows.resize(static_cast<size_t>(scanline) * kRowsBetweenStops * planes);
    } catch (const std::bad_alloc &) {
        result = StillResult::kMemory;
    }
    const auto others_failed = [&] {
        return std::any_of(reads.begin(), reads.end(), [](const std::unique_ptr<TiffRead> &r) { return r->failed; });
    };
    for (uint32_t y = 0; y < l.height && result == StillResult::kOk; y += kRowsBetweenStops) {
        if (stop()) {
            result = StillResult::kStopped;
            break;
        }
        const uint32_t n = std::min<uint32_t>(kRowsBetweenStops, l.height - y);
        for (uint32_t k = 0; k < n && result == StillResult::kOk; ++k) {
            unsigned char *plane[4] = {};
            for (int p = 0; p < planes; ++p) {
                plane[p] = rows.data() + (static_cast<size_t>(p) * kRowsBetweenStops + k) * scanline;
                if (TIFFReadScanline(handles[static_cast<size_t>(p)], plane[p], y + k, static_cast<uint16_t>(p)) < 0)
                    result = StillResult::kDamaged;
            }
            if (result != StillResult::kOk || failed || others_failed()) {
                result = StillResult::kDamaged;
                break;
            }
            uint32_t *out = raster.data() + static_cast<size_t>(k) * l.width;
            if (image.isContig) {
                image.put.contig(&image, out, 0, y + k, l.width, 1, 0, 0, plane[0]);
            } else {
                unsigned char *alpha = image.alpha ? plane[colours] : nullptr;
                if (colours == 1) image.put.separate(&image, out, 0, y + k, l.width, 1, 0, 0, plane[0], plane[0], plane[0], alpha);
                else image.put.separate(&image, out, 0, y + k, l.width, 1, 0, 0, plane[0], plane[1], plane[2], alpha);
            }
        }
        if (result == StillResult::kOk) tiff_place(raster.data(), y, n, l, straighten, t);
    }
    close_others();
    return result;
}

// Tiles, and pictures whose rows libtiff's reader takes only by strips: whole strips (or rows of
// tiles) at a time, so that none is decoded twice.
StillResult tiff_by_blocks(TIFF *tif, TIFFRGBAImage &image, const TiffLayout &l, bool straighten, const StillTarget &t,
                           const std::function<bool()> &stop, bool &failed) {
    uint32_t step = 1;
    if (TIFFIsTiled(tif)) TIFFGetField(tif, TIFFTAG_TILELENGTH, &step);
    else TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &step);
    step = std::clamp<uint32_t>(step, 1, l.height);
    const uint32_t rows = std::min(l.height, std::max<uint32_t>(1, kRowsBetweenStops / step) * step);
    std::vector<uint32_t> raster;
    try {
        raster.resize(static_cast<size_t>(l.width) * rows);
    } catch (const std::bad_alloc &) {
        return StillResult::kMemory;
    }
    for (uint32_t y = 0; y < l.height; y += rows) {
        if (stop()) return StillResult::kStopped;
        const uint32_t n = std::min(rows, l.height - y);
        image.row_offset = static_cast<int>(y);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, raster.data(), l.width, n) || failed) return StillResult::kDamaged;
        tiff_place(raster.data(), y, n, l, straighten, t);
    }
    return StillResult::kOk;
}

// Tells libtiff's reader that unassociated alpha is associated, so that it hands the colours
// over as they are stored instead of multiplying them by their alpha; true when it did.
bool tiff_keep_straight_colours(TIFF *tif) {
    uint16_t count = 0;
    uint16_t *kinds = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 || !kinds ||
        kinds[0] != EXTRASAMPLE_UNASSALPHA)
        return false;
    std::vector<uint16_t> told(kinds, kinds + count);
    told[0] = EXTRASAMPLE_ASSOCALPHA;
    return TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, count, told.data()) == 1;
}

StillResult decode_tiff(const PictureBytes &bytes, const StillTarget &t, const std::function<bool()> &stop) {
    TiffRead read{bytes};
    TIFF *tif = tiff_open(read);
    if (!tif) return StillResult::kDamaged;
    char why[1024];
    TIFFRGBAImage image;
    uint32_t width = 0, height = 0;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    const TiffLayout layout(orientation, width, height);
    const bool unassociated = tiff_keep_straight_colours(tif);
    if (layout.shown_width() != static_cast<uint32_t>(t.width) || layout.shown_height() != static_cast<uint32_t>(t.height) ||
        read.failed || !TIFFRGBAImageOK(tif, why) || !TIFFRGBAImageBegin(&image, tif, 1, why)) {
        TIFFClose(tif);
        return StillResult::kDamaged;
    }
    // The rows and columns as they are stored: they are put where they show here.
    image.req_orientation = image.orientation;
    // Colours the file holds multiplied by their alpha come out straight, as every other picture's.
    const bool straighten = image.alpha == EXTRASAMPLE_ASSOCALPHA && !unassociated;
    const bool by_rows = !TIFFIsTiled(tif) && image.photometric != PHOTOMETRIC_YCBCR &&
                         (image.isContig || image.photometric == PHOTOMETRIC_MINISWHITE ||
                          image.photometric == PHOTOMETRIC_MINISBLACK || image.photometric == PHOTOMETRIC_PALETTE ||
                          image.photometric == PHOTOMETRIC_RGB);
    const StillResult result = by_rows ? tiff_by_rows(bytes, tif, image, layout, straighten, t, stop, read.failed)
                                       : tiff_by_blocks(tif, image, layout, straighten, t, stop, read.failed);
    TIFFRGBAImageEnd(&image);
    TIFFClose(tif);
    return result;
}

}  // namespace

StillResult still_decode(const PictureBytes &bytes, const PictureHeader &header, const StillTarget &target,
                         const std::function<bool()> &stop) {
    if (header.kind != PictureHeader::kPicture || !target.base || target.width < 1 || target.height < 1 ||
        target.rowbytes < int64_t{target.width} * 4)
        return StillResult::kDamaged;
    if (stop()) return StillResult::kStopped;
    switch (header.format) {
    case PictureFormat::kPng: return decode_png(bytes, target, stop);
    case PictureFormat::kJpeg: return decode_jpeg(bytes, target, stop);
    case PictureFormat::kTiff: return decode_tiff(bytes, target, stop);
    case PictureFormat::kBmp: return still::decode_bmp(bytes, target, stop);
    case PictureFormat::kGif: return still::decode_gif(bytes, target, stop);
    case PictureFormat::kNone: break;
    }
    return StillResult::kDamaged;
}

}  // namespace plat::movie
