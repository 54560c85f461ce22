// A movie of the framework in use opened from a file for a test, with a world of its own, and
// the comparison of pictures byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/movie/plat_movie.h"

namespace movietest {

inline plat::movie::MovieFramework &fw() { return plat::movie::movie_framework(); }

// A movie opened from a file, disposed with its world at the end.
struct Opened {
    plat::movie::Movie movie = nullptr;
    plat::movie::World world = nullptr;
    plat::movie::Err err = plat::movie::kOk;
    explicit Opened(const std::string &path) {
        using namespace plat::movie;
        Handle ref = nullptr;
        FourCC type = 0;
        err = fw().dataref_from_path(path, &ref, &type);
        if (err) return;
        int16_t resid = 0;
        err = fw().movie_open(ref, type, kMovieActive, &movie, &resid);
        fw().handle_dispose(ref);
    }
    ~Opened() {
        fw().movie_dispose(movie);
        fw().world_dispose(world);
    }
    Opened(const Opened &) = delete;
    Opened &operator=(const Opened &) = delete;
    // Gives the movie a world of the format covering its box.
    void world_for_box(plat::movie::FourCC format) {
        plat::movie::Rect16 box;
        fw().movie_box(movie, &box);
        ASSERT_EQ(fw().world_new(&world, format, box), plat::movie::kOk);
        fw().movie_set_world(movie, world);
    }
    // The world's pixels, row by row without padding.
    std::string pixels(int bytes_per_pixel) {
        plat::movie::PixMap *pm = fw().world_pixmap(world);
        const plat::movie::Rect16 &r = *fw().world_port_rect(world);
        const int row = (r.right - r.left) * bytes_per_pixel;
        std::string out;
        for (int y = 0; y < r.bottom - r.top; ++y)
            out.append(static_cast<const char *>(pm->base) + y * (pm->rowbytes & plat::movie::kRowBytesMask),
                       static_cast<size_t>(row));
        return out;
    }
};

// The largest difference of two pictures byte for byte (256 when their sizes differ).
inline int max_difference(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return 256;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i])));
    return most;
}

}  // namespace movietest
