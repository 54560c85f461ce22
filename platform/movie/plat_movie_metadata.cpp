// The movie's user-data text items that files carry as metadata (0xA9 followed by three letters).
#include <cstring>

#include "platform/movie/plat_movie_internal.h"

namespace plat::movie {

namespace {

struct Item {
    const char *key;
    char letters[4];
};

// The items of the movie's file, as libavformat names them.
const Item kItems[] = {
    {"artist", "ART"}, {"album", "alb"}, {"title", "nam"}, {"comment", "cmt"},
    {"date", "day"},   {"track", "trk"}, {"url", "url"},   {"encoder", "enc"},
};

FourCC item_of(const Item &i) { return fourcc('\xa9', i.letters[0], i.letters[1], i.letters[2]); }

}  // namespace

FourCC userdata_of_metadata(const std::string &key) {
    for (const Item &i : kItems)
        if (key == i.key) return item_of(i);
    return 0;
}

const char *metadata_of_userdata(FourCC item) {
    for (const Item &i : kItems)
        if (item == item_of(i)) return i.key;
    return nullptr;
}

}  // namespace plat::movie
