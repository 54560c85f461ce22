// Still pictures decoded into A,R,G,B rows: libpng, libjpeg and libtiff read the picture's bytes a
// block at a time and hand over a few rows at a time; BMP and GIF go through the movie
// framework's own readers and decoders (their first picture, drawn into the rows).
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

#include "platform/movie/plat_movie_decode.h"
#include "platform/movie/plat_movie_source.h"

namespace plat::movie {

namespace {

// Rows decoded between two questions whether to stop: a few milliseconds of work at most.
constexpr int32_t kRowsBetweenStops = 32;
// Bytes read from the picture at a time.
constexpr size_t kReadBlock = size_t{1} << 16;
// The most a decoder may hold besides the pixels (a progressive JPEG's coefficients, a TIFF's
// strip): as much as the largest matrix of pixels.
constexpr long kMostDecoderMemory = 1L << 30;

uint8_t *row_of(const StillTarget &t, int64_t y) { return t.base + y * t.rowbytes; }

// The picture's bytes in order, read a block at a time.
class Stream {
public:
    explicit Stream(const PictureBytes &bytes) : bytes_(bytes), buffer_(kReadBlock) {}
    // The bytes not yet taken of the current block, a new block read when it is used up: their
    // count, 0 at the end.
    size_t fill() {
        if (pos_ == end_) {
            end_ = bytes_.read(at_, buffer_.data(), buffer_.size());
            at_ += end_;
            pos_ = 0;
        }
        return end_ - pos_;
    }
    const unsigned char *data() const { return buffer_.data() + pos_; }
    void consume(size_t n) { pos_ += std::min(n, end_ - pos_); }
    void skip(uint64_t n) {
        const size_t here = std::min<uint64_t>(n, end_ - pos_);
        pos_ += here;
        at_ += n - here;
    }
    // Exactly `n` bytes; false when the bytes end first.
    bool take(void *out, size_t n) {
        auto *o = static_cast<unsigned char *>(out);
        while (n > 0) {
            const size_t have = fill();
            if (have == 0) return false;
            const size_t k = std::min(have, n);
            std::memcpy(o, data(), k);
            consume(k);
            o += k;
            n -= k;
        }
        return true;
    }

private:
    const PictureBytes &bytes_;
    std::vector<unsigned char> buffer_;
    uint64_t at_ = 0;
    size_t pos_ = 0, end_ = 0;
};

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

StillResult decode_tiff(const PictureBytes &bytes, const StillTarget &t, const std::function<bool()> &stop) {
    TiffRead read{bytes};
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options) return StillResult::kMemory;
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiff_error, &read);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_warning, &read);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMostDecoderMemory);
    TIFF *tif = TIFFClientOpenExt("picture", "rm", &read, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size, tiff_map,
                                  tiff_unmap, options);
    TIFFOpenOptionsFree(options);
    if (!tif) return StillResult::kDamaged;
    char why[1024];
    TIFFRGBAImage image;
    uint32_t width = 0, height = 0, step = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (width != static_cast<uint32_t>(t.width) || height != static_cast<uint32_t>(t.height) || read.failed ||
        !TIFFRGBAImageOK(tif, why) || !TIFFRGBAImageBegin(&image, tif, 1, why)) {
        TIFFClose(tif);
        return StillResult::kDamaged;
    }
    image.req_orientation = ORIENTATION_TOPLEFT;
    // Whole strips (or rows of tiles) at a time, so that none is decoded twice.
    if (TIFFIsTiled(tif)) TIFFGetField(tif, TIFFTAG_TILELENGTH, &step);
    else TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &step);
    step = std::clamp<uint32_t>(step, 1, height);
    const uint32_t rows = std::min(height, std::max<uint32_t>(1, kRowsBetweenStops / step) * step);
    StillResult result = StillResult::kOk;
    std::vector<uint32_t> raster;
    try {
        raster.resize(static_cast<size_t>(width) * rows);
    } catch (const std::bad_alloc &) {
        result = StillResult::kMemory;
    }
    for (uint32_t y = 0; y < height && result == StillResult::kOk; y += rows) {
        if (stop()) {
            result = StillResult::kStopped;
            break;
        }
        const uint32_t n = std::min(rows, height - y);
        image.row_offset = static_cast<int>(y);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, raster.data(), width, n) || read.failed) {
            result = StillResult::kDamaged;
            break;
        }
        // Each pixel a word of R in its low byte, then G, B and A.
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t *in = raster.data() + static_cast<size_t>(k) * width;
            uint8_t *out = row_of(t, y + k);
            for (uint32_t x = 0; x < width; ++x, out += 4) {
                const uint32_t p = in[x];
                out[0] = static_cast<uint8_t>(TIFFGetA(p));
                out[1] = static_cast<uint8_t>(TIFFGetR(p));
                out[2] = static_cast<uint8_t>(TIFFGetG(p));
                out[3] = static_cast<uint8_t>(TIFFGetB(p));
            }
        }
    }
    TIFFRGBAImageEnd(&image);
    TIFFClose(tif);
    return result;
}

// ---- BMP and GIF ----------------------------------------------------------------------------------

// The first picture through the movie framework's reader of the format and its decoder, which
// refuses a picture it finds damaged.
StillResult decode_first_picture(const PictureBytes &bytes, const StillTarget &t, const std::function<bool()> &stop) {
    HandleRec input;
    input.kind = bytes.bytes() ? kHandleRef : kAliasRef;
    input.bytes = bytes.bytes();
    input.path = bytes.path();
    std::unique_ptr<Source> opened;
    if (const Err err = Source::open(input, opened)) return err == kErrMemory ? StillResult::kMemory : StillResult::kDamaged;
    auto data = std::make_shared<MediaData>();
    data->stream = opened->video_stream();
    data->source = std::move(opened);
    std::unique_ptr<FrameDecoder> decoder = data->stream >= 0 ? FrameDecoder::make(data, 0) : nullptr;
    if (stop()) return StillResult::kStopped;
    const AVFrame *frame = decoder ? decoder->frame_at(0) : nullptr;
    if (!frame) return StillResult::kDamaged;
    if (t.rowbytes > INT_MAX) return StillResult::kMemory;
    const Err err = decoder->draw(frame, t.base, static_cast<int>(t.rowbytes), t.width, t.height, k32ARGB);
    return err == kOk ? StillResult::kOk : err == kErrMemory ? StillResult::kMemory : StillResult::kDamaged;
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
    case PictureFormat::kBmp:
    case PictureFormat::kGif: return decode_first_picture(bytes, target, stop);
    case PictureFormat::kNone: break;
    }
    return StillResult::kDamaged;
}

}  // namespace plat::movie
