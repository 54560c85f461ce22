// The size a still picture's header claims (PNG, GIF, JPEG, BMP, TIFF), read before anything
// decodes the picture: a reader can refuse a picture it could not hold instead of having the
// decoder allocate whatever a few bytes of header ask for.
#pragma once

#include <cstdint>
#include <string>

namespace plat::movie {

struct PictureHeader {
    enum Kind {
        kNotPicture,  // none of the picture formats (or no plain file): a movie's reader decides
        kPicture,     // width and height are what the header says
        kDamaged      // a picture's mark, but its header ends or breaks off before its size
    };
    Kind kind = kNotPicture;
    int64_t width = 0, height = 0;
};

// The header of the picture file at the native path. Opens nothing that could wait (a pipe or a
// device is no picture here) and reads only the header.
PictureHeader picture_header(const std::string &path);

}  // namespace plat::movie
