// Which face file the toolkit chose for a font: the toolkit opens the face it picks through
// FT_New_Face (sent to our stream, see plat_font_stream.cpp) and keeps it open for as long as
// its typeface lives. While a watch is open on a thread, the last face that thread opened and
// has not closed since is remembered; listing the installed faces opens and closes every face,
// so what is left at the end is the face the toolkit kept.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

namespace plat {

class FontOpenWatch {
public:
    FontOpenWatch();
    ~FontOpenWatch();
    FontOpenWatch(const FontOpenWatch &) = delete;
    FontOpenWatch &operator=(const FontOpenWatch &) = delete;
    // The face opened last on this thread since the watch began and still open, or null.
    FT_Face face() const;

private:
    bool outer_;
};

// For the FT_Done_Face wrapper.
void font_watch_closed(FT_Face face);

}  // namespace plat
