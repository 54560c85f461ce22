// Font files opened through FT_New_Face are read through our pread stream: a face answers what
// FreeType's own opening of the file answers, no mapping of the file is made, and every
// failure and every closed face leaves no file open.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/unique_name.h"

namespace {

// Installed with the test dependencies.
const char *const kFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf"};

// Counts directory entries, so ".", ".." and the descriptor that opendir itself holds are
// included. They add the same amount to each call, so only the difference between two counts means
// anything.
int open_files() {
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// Each line of the maps file ends with the path of the mapped file, if it has one, so a substring
// search is enough.
bool mapped(const std::string &path) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(path) != std::string::npos) return true;
    return false;
}

struct Library {
    FT_Library lib = nullptr;
    Library() { EXPECT_EQ(FT_Init_FreeType(&lib), 0); }
    ~Library() { FT_Done_FreeType(lib); }
};

// What a face says of itself and of one glyph's outline at one size.
std::vector<long> describe(FT_Face face) {
    // The external-stream flag tells how the face was opened, not what the font holds, so it is
    // masked out before two openings are compared.
    std::vector<long> d = {face->num_faces, face->num_glyphs, face->units_per_EM, face->ascender, face->descender,
                           static_cast<long>(face->face_flags & ~FT_FACE_FLAG_EXTERNAL_STREAM)};
    for (const char *text : {face->family_name, face->style_name})
        for (const char *c = text ? text : ""; *c; ++c) d.push_back(*c);
    // Sizes are in 1/64 point: 48 * 64 at 72 dpi gives 48 pixels to the em. A failure here or in
    // the load returns only the face's own values.
    if (FT_Set_Char_Size(face, 0, 48 * 64, 72, 72) != 0) return d;
    if (FT_Load_Char(face, 'g', FT_LOAD_NO_HINTING) != 0) return d;
    const FT_Outline &o = face->glyph->outline;
    d.push_back(face->glyph->advance.x);
    d.push_back(o.n_points);
    for (int i = 0; i < o.n_points; ++i) {
        d.push_back(o.points[i].x);
        d.push_back(o.points[i].y);
    }
    return d;
}

TEST(FontStream, AFaceAnswersAsFreeTypesOwnOpeningWithNoMappingOfTheFile) {
    Library l;
    for (const char *path : kFonts) {
        const int files = open_files();
        FT_Face ours = nullptr;
        ASSERT_EQ(FT_New_Face(l.lib, path, 0, &ours), 0) << path;
        // Checked before the second opening below, because FreeType's own stream may map the same
        // file and the path would then be found.
        EXPECT_FALSE(mapped(path)) << path;
        FT_Open_Args args{};
        args.flags = FT_OPEN_PATHNAME;
        args.pathname = const_cast<char *>(path);
        FT_Face theirs = nullptr;
        ASSERT_EQ(FT_Open_Face(l.lib, &args, 0, &theirs), 0) << path;
        EXPECT_EQ(describe(ours), describe(theirs)) << path;
        EXPECT_GT(describe(ours).size(), 20u) << path;  // the glyph was read
        FT_Done_Face(theirs);
        FT_Done_Face(ours);
        // Compared while the library is still alive, so a file left open cannot be hidden by the
        // library's own clean-up.
        EXPECT_EQ(open_files(), files) << path;
    }
}

TEST(FontStream, AFailedOpeningReportsItsErrorAndLeavesNoFileOpen) {
    Library l;
    const std::string text = ruxtest::unique_name("/tmp/font_stream_") + ".ttf";
    std::ofstream(text) << "not a font at all";
    // A missing file, a folder, a file that is no font, and face 7 of a one-face font, which fails
    // only after the file has been opened and read.
    struct Case {
        std::string path;
        long index;
    } cases[] = {{"/nonexistent/font.ttf", 0}, {"/usr/share/fonts", 0}, {text, 0}, {kFonts[0], 7}};
    for (const Case &c : cases) {
        const int files = open_files();
        FT_Face face = nullptr;
        EXPECT_NE(FT_New_Face(l.lib, c.path.c_str(), c.index, &face), 0) << c.path << " " << c.index;
        EXPECT_EQ(face, nullptr) << c.path;
        EXPECT_EQ(open_files(), files) << c.path;
    }
    std::remove(text.c_str());
    // A null path must come back as an error, not a crash.
    FT_Face face = nullptr;
    EXPECT_NE(FT_New_Face(l.lib, nullptr, 0, &face), 0);
}

}  // namespace
