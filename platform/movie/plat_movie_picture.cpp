// Still pictures told by their first bytes, and their sizes from their headers, read with
// positioned reads of a few bytes each.
#include "platform/movie/plat_movie_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace plat::movie {

namespace {

// A JPEG whose frame header is not found within this many markers is taken as damaged: real
// files put it after a handful of tables and application segments.
constexpr int kMostJpegMarkers = 65536;
// A TIFF's first directory is looked through for its size within this many entries.
constexpr uint32_t kMostTiffEntries = 4096;

uint32_t be16(const unsigned char *p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t be32(const unsigned char *p) { return (be16(p) << 16) | be16(p + 2); }
uint32_t le16(const unsigned char *p) { return (uint32_t{p[1]} << 8) | p[0]; }
uint32_t le32(const unsigned char *p) { return (le16(p + 2) << 16) | le16(p); }

PictureHeader damaged() {
    PictureHeader h;
    h.kind = PictureHeader::kDamaged;
    return h;
}

PictureHeader sized(int64_t width, int64_t height) {
    PictureHeader h;
    h.kind = PictureHeader::kPicture;
    h.width = width;
    h.height = height;
    return h;
}

// A BMP's info header is one a decoder reads when its size is one of these.
bool bmp_info_size(uint32_t size) { return size >= 12 && size <= 255; }

// After the signature: the first chunk, which must be the image header, with width and height.
PictureHeader png(const PictureBytes &f) {
    unsigned char h[16];
    if (!f.at(8, h, sizeof h) || std::memcmp(h + 4, "IHDR", 4) != 0) return damaged();
    return sized(be32(h + 8), be32(h + 12));
}

// The logical screen the frames are placed on.
PictureHeader gif(const PictureBytes &f) {
    unsigned char h[4];
    if (!f.at(6, h, sizeof h)) return damaged();
    return sized(le16(h), le16(h + 2));
}

// The info header after the 14 bytes of the file header: a 12-byte one of 16-bit sizes, or a
// longer one of signed 32-bit sizes (a negative height stores the rows top down).
PictureHeader bmp(const PictureBytes &f) {
    unsigned char h[12];
    if (!f.at(14, h, 4)) return damaged();
    const uint32_t size = le32(h);
    if (!f.at(14, h, size == 12 ? 8 : 12)) return damaged();
    if (size == 12) return sized(le16(h + 4), le16(h + 6));
    const auto width = static_cast<int32_t>(le32(h + 4)), height = static_cast<int32_t>(le32(h + 8));
    return sized(width, std::llabs(int64_t{height}));
}

bool frame_header(unsigned char code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// The markers up to the first frame header, which holds the height and width.
PictureHeader jpeg(const PictureBytes &f) {
    uint64_t at = 2;
    for (int n = 0; n < kMostJpegMarkers; ++n) {
        unsigned char m[2];
        if (!f.at(at, m, sizeof m) || m[0] != 0xFF) return damaged();
        if (m[1] == 0xFF) {  // a fill byte before the marker
            ++at;
            continue;
        }
        at += 2;
        if (m[1] == 0x01 || (m[1] >= 0xD0 && m[1] <= 0xD7)) continue;  // markers without a segment
        if (m[1] == 0xD8 || m[1] == 0xD9 || m[1] == 0xDA) return damaged();  // pixels or the end before a frame
        unsigned char s[7];
        if (!f.at(at, s, 2) || be16(s) < 2) return damaged();
        if (frame_header(m[1])) {
            if (!f.at(at, s, sizeof s)) return damaged();
            return sized(be16(s + 5), be16(s + 3));
        }
        at += be16(s);
    }
    return damaged();
}

// The first directory's image width and length, each a short or a long, as the picture shows:
// exchanged when its orientation stores its rows as columns.
PictureHeader tiff(const PictureBytes &f, bool big_endian) {
    auto u16 = [&](const unsigned char *p) { return big_endian ? be16(p) : le16(p); };
    auto u32 = [&](const unsigned char *p) { return big_endian ? be32(p) : le32(p); };
    unsigned char h[12];
    if (!f.at(4, h, 4)) return damaged();
    const uint64_t directory = u32(h);
    if (!f.at(directory, h, 2)) return damaged();
    const uint32_t entries = u16(h);
    int64_t width = -1, height = -1, orientation = 1;
    for (uint32_t i = 0; i < entries && i < kMostTiffEntries; ++i) {
        if (!f.at(directory + 2 + 12 * uint64_t{i}, h, sizeof h)) return damaged();
        const uint32_t tag = u16(h), type = u16(h + 2);
        if ((tag != 256 && tag != 257 && tag != 274) || (type != 3 && type != 4)) continue;
        (tag == 256 ? width : tag == 257 ? height : orientation) = type == 3 ? u16(h + 8) : u32(h + 8);
    }
    if (width < 0 || height < 0) return damaged();
    if (orientation >= 5 && orientation <= 8) std::swap(width, height);
    return sized(width, height);
}

}  // namespace

PictureBytes::PictureBytes(const std::string &path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
}

PictureBytes::PictureBytes(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}

PictureBytes::~PictureBytes() {
    if (fd_ >= 0) ::close(fd_);
}

size_t PictureBytes::read(uint64_t offset, void *out, size_t n) const {
    if (bytes_) {
        if (offset >= bytes_->size()) return 0;
        n = static_cast<size_t>(std::min<uint64_t>(n, bytes_->size() - offset));
        std::memcpy(out, bytes_->data() + offset, n);
        return n;
    }
    size_t got = 0;
    while (got < n && fd_ >= 0) {
        const ssize_t r = ::pread(fd_, static_cast<char *>(out) + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

uint64_t PictureBytes::size() const {
    if (bytes_) return bytes_->size();
    struct stat st;
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

PictureFormat picture_format(const PictureBytes &f) {
    unsigned char mark[8] = {};
    const size_t n = f.read(0, mark, sizeof mark);
    if (n >= 2 && mark[0] == 0xFF && mark[1] == 0xD8) return PictureFormat::kJpeg;
    if (n >= 2 && mark[0] == 'B' && mark[1] == 'M') {
        unsigned char info[4];
        return f.at(14, info, sizeof info) && !bmp_info_size(le32(info)) ? PictureFormat::kNone : PictureFormat::kBmp;
    }
    // A file of fewer bytes than a PNG's signature that begins as one is a PNG cut short.
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n >= 2 && std::memcmp(mark, kPng, std::min<size_t>(n, sizeof kPng)) == 0) return PictureFormat::kPng;
    if (n >= 6 && (std::memcmp(mark, "GIF87a", 6) == 0 || std::memcmp(mark, "GIF89a", 6) == 0)) return PictureFormat::kGif;
    if (n >= 4 && (std::memcmp(mark, "II*\0", 4) == 0 || std::memcmp(mark, "MM\0*", 4) == 0)) return PictureFormat::kTiff;
    return PictureFormat::kNone;
}

PictureHeader picture_header(const PictureBytes &f) {
    const PictureFormat format = picture_format(f);
    PictureHeader h;
    switch (format) {
    case PictureFormat::kNone: return h;
    case PictureFormat::kJpeg: h = jpeg(f); break;
    case PictureFormat::kBmp: h = bmp(f); break;
    case PictureFormat::kPng: h = png(f); break;
    case PictureFormat::kGif: h = gif(f); break;
    case PictureFormat::kTiff: {
        unsigned char mark[2];
        h = f.at(0, mark, sizeof mark) ? tiff(f, mark[0] == 'M') : damaged();
        break;
    }
    }
    h.format = format;
    return h;
}

PictureHeader picture_header(const std::string &path) { return picture_header(PictureBytes(path)); }

const char *picture_reader(PictureFormat format) {
    switch (format) {
    case PictureFormat::kPng: return "png_pipe";
    case PictureFormat::kJpeg: return "jpeg_pipe";
    case PictureFormat::kBmp: return "bmp_pipe";
    case PictureFormat::kTiff: return "tiff_pipe";
    case PictureFormat::kGif: return "gif";
    case PictureFormat::kNone: break;
    }
    return nullptr;
}

}  // namespace plat::movie
