// Still pictures told by their first bytes (PNG, JPEG, BMP, TIFF, GIF), whatever their names,
// and the size a picture's header claims, read before anything decodes the picture: a reader can
// refuse a picture it could not hold instead of having the decoder allocate whatever a few bytes
// of header ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat::movie {

enum class PictureFormat { kNone, kPng, kJpeg, kBmp, kTiff, kGif };

struct PictureHeader {
    enum Kind {
        kNotPicture,  // none of the picture formats (or no plain file): a movie's reader decides
        kPicture,     // width and height are what the header says
        kDamaged      // a picture's mark, but its header ends or breaks off before its size
    };
    Kind kind = kNotPicture;
    PictureFormat format = PictureFormat::kNone;
    int64_t width = 0, height = 0;
};

// The bytes of a picture: a plain file read at offsets as it is decoded (never mapped, so that a
// file cut short meanwhile reads as cut short), or bytes in memory (a file of a collective).
class PictureBytes {
public:
    // A plain file only: a pipe or a device is no picture here, and opening one waits for nothing.
    explicit PictureBytes(const std::string &path);
    explicit PictureBytes(std::shared_ptr<const std::string> bytes);
    ~PictureBytes();
    PictureBytes(const PictureBytes &) = delete;
    PictureBytes &operator=(const PictureBytes &) = delete;

    bool readable() const { return fd_ >= 0 || bytes_; }
    const std::string &path() const { return path_; }
    const std::shared_ptr<const std::string> &bytes() const { return bytes_; }
    // The bytes from the offset on, `n` of them unless they end first: how many were read (fewer
    // at the end, or where the file cannot be read).
    size_t read(uint64_t offset, void *out, size_t n) const;
    // Exactly `n` bytes at the offset; false when the bytes end first.
    bool at(uint64_t offset, void *out, size_t n) const { return read(offset, out, n) == n; }
    // The number of bytes, as the file is now.
    uint64_t size() const;

private:
    std::string path_;
    std::shared_ptr<const std::string> bytes_;
    int fd_ = -1;
};

// The picture format the bytes begin with; kNone for any other file.
PictureFormat picture_format(const PictureBytes &bytes);
// The header of the picture the bytes hold; of the picture file at the native path.
PictureHeader picture_header(const PictureBytes &bytes);
PictureHeader picture_header(const std::string &path);
// The name of the movie framework's reader of the format ("png_pipe", ...); null for kNone.
const char *picture_reader(PictureFormat format);

}  // namespace plat::movie
