// The movie utilities' tables, codes and byte order, tracks with their media, names and types,
// and the listing of atoms.
#include <cstring>
#include <string>
#include <vector>

#include "movie_test_util.h"
#include "qt_double.h"

#include "pxm_qt_utils.h"
#include "matrix/movie/pxm_qt_framework.h"
#include "matrix/movie/pxm_qt_utils_internal.h"
#include "rux_symbol.h"

namespace {

using qttest::Started;
namespace mv = plat::movie;

// Takes a reference to an array of five chars, so a literal that is not four characters long does
// not compile; shorter codes are written with their spaces, as in "ab  ".
constexpr uint32_t fcc(const char (&s)[5]) { return mv::fourcc(s[0], s[1], s[2], s[3]); }

using MovieUtils = Started;

// The two tables treat a name they do not list differently: a media type is built from the name's
// own characters, while a file type comes out as 0. Going back from a code, both answer "unknown"
// for one they cannot name.
TEST_F(MovieUtils, TypeTablesAnswerBothWays) {
    struct {
        const char *sym;
        uint32_t code;
    } media[] = {
        {"qtvr_panorama", fcc("pano")}, {"base", fcc("gnrc")}, {"video", fcc("vide")}, {"3d", fcc("qd3d")},
        {"ab", fcc("ab  ")},            {"abcdef", fcc("abcd")}, {"", fcc("    ")},  {"xyz", fcc("xyz ")},
    };
    // The last four rows exercise the fallback: "ab" is filled up with spaces to four characters,
    // "abcdef" is cut to "abcd", and the empty name becomes four spaces, not 0.
    for (const auto &c : media) EXPECT_EQ(pxm_qt_utils_sym2mediatype(gensym(c.sym)), c.code) << c.sym;
    EXPECT_EQ(pxm_qt_utils_mediatype2sym(fcc("gnrc")), gensym("base"));
    EXPECT_EQ(pxm_qt_utils_mediatype2sym(fcc("obje")), gensym("qtvr_object"));
    EXPECT_EQ(pxm_qt_utils_mediatype2sym(fcc("xxxx")), gensym("unknown"));

    struct {
        const char *sym;
        uint32_t code;
    } files[] = {
        {"avi", fcc("VfW ")}, {"movie", fcc("MooV")}, {"sgi", fcc(".SGI")}, {"mpeg4", fcc("mpg4")},
        {"flash", fcc("SWFL")}, {"text", fcc("TEXT")}, {"nonesuch", 0},
    };
    for (const auto &c : files) EXPECT_EQ(pxm_qt_utils_sym2filetype(gensym(c.sym)), c.code) << c.sym;
    EXPECT_EQ(pxm_qt_utils_filetype2sym(fcc("MooV")), gensym("movie"));
    EXPECT_EQ(pxm_qt_utils_filetype2sym(fcc("3DMF")), gensym("3dmf"));
    // 0 is also what an unlisted file name gives, so such a name comes back as "unknown" and not
    // as itself.
    EXPECT_EQ(pxm_qt_utils_filetype2sym(0), gensym("unknown"));
    // "movie", "text" and "flash" name one symbol in both tables.
    EXPECT_EQ(pxm_qt_utils_mediatype2sym(fcc("moov")), pxm_qt_utils_filetype2sym(fcc("MooV")));
}

TEST_F(MovieUtils, CodesAndStringsAndByteOrder) {
    // 'a' is 0x61 and 'b' is 0x62, and the first character takes the highest byte. The filling
    // differs from that of pxm_qt_utils_sym2mediatype, which uses spaces, so the two must not be
    // swapped for short names.
    EXPECT_EQ(pxm_qt_utils_str2type("ab"), 0x61620000u) << "missing characters are zero bytes";
    EXPECT_EQ(pxm_qt_utils_str2type("soundtrack"), fcc("soun"));
    EXPECT_EQ(pxm_qt_utils_str2type(""), 0u);
    // Where char is signed, 0x80 would widen to 0xffffff80 and spoil the byte above it; 'x' and
    // 'y' give the 0x78 and 0x79.
    EXPECT_EQ(pxm_qt_utils_str2type("\xff\x80xy"), 0xff807879u) << "unsigned bytes";
    char text[8];
    // Filling the buffer first makes the comparison below hold only if pxm_qt_utils_type2str
    // writes the terminating zero itself, as a fifth byte.
    std::memset(text, 'x', sizeof text);
    pxm_qt_utils_type2str(fcc("soun"), text);
    EXPECT_STREQ(text, "soun");

    const double d = 1.0;  // in memory 00 00 00 00 00 00 f0 3f
    const double swapped = pxm_qt_utils_double_NtoB(d);
    unsigned char b[8];
    // The swapped value is a double only as a container, so its bytes are copied out and checked
    // by position; in big-endian order 1.0 is 3f f0 followed by six zero bytes.
    std::memcpy(b, &swapped, 8);
    EXPECT_EQ(b[0], 0x3f);
    EXPECT_EQ(b[1], 0xf0);
    EXPECT_EQ(b[7], 0x00);
    EXPECT_EQ(pxm_qt_utils_double_BtoN(swapped), d);
}

// Each older name is compared with its current twin instead of with fixed values. "xy" and "zzzz"
// take both through the unlisted cases as well.
TEST_F(MovieUtils, TheOlderNamesAnswerAsTheCurrentOnes) {
    for (const char *s : {"avi", "video", "qtvr_panorama", "xy"}) {
        EXPECT_EQ(pxm_qtutils_sym2filetype(gensym(s)), pxm_qt_utils_sym2filetype(gensym(s))) << s;
        EXPECT_EQ(pxm_qtutils_sym2mediatype(gensym(s)), pxm_qt_utils_sym2mediatype(gensym(s))) << s;
        EXPECT_EQ(pxm_qtutils_str2type(s), pxm_qt_utils_str2type(s)) << s;
    }
    for (uint32_t code : {fcc("VfW "), fcc("vide"), fcc("zzzz")}) {
        EXPECT_EQ(pxm_qtutils_filetype2sym(code), pxm_qt_utils_filetype2sym(code));
        EXPECT_EQ(pxm_qtutils_mediatype2sym(code), pxm_qt_utils_mediatype2sym(code));
    }
    // Comparing swapped doubles with EXPECT_EQ works only while the swapped bytes are not a NaN,
    // which never equals itself. 2.5 is 0x4004000000000000 and swaps to 0x0440, a tiny ordinary
    // number.
    EXPECT_EQ(pxm_qtutils_double_NtoB(2.5), pxm_qt_utils_double_NtoB(2.5));
    EXPECT_EQ(pxm_qtutils_double_BtoN(2.5), pxm_qt_utils_double_BtoN(2.5));
    char a[5], b[5];
    pxm_qtutils_type2str(fcc("tmcd"), a);
    pxm_qt_utils_type2str(fcc("tmcd"), b);
    EXPECT_STREQ(a, b);
}

// A new empty movie, disposed at the end.
struct EmptyMovie {
    mv::Movie movie = nullptr;
    // gtest's ASSERT macros cannot be used in a constructor, so a failure here is recorded and the
    // test runs on.
    EmptyMovie() { EXPECT_EQ(pxm::qt().movie_new(mv::kMovieActive, &movie), mv::kOk); }
    ~EmptyMovie() { pxm::qt().movie_dispose(movie); }
    t_pxm_qt_movie get() const { return pxm::pxm_of(movie); }
};

TEST_F(MovieUtils, TracksAreMadeWithTheirMedia) {
    EmptyMovie m;
    // The order is top, left, bottom, right, so this is 320 wide and 240 high.
    const t_pxm_qt_rect video_rect = {0, 0, 240, 320};
    struct Case {
        const char *type;
        int16_t volume;
        long width, height, expected_volume;
    } cases[] = {
        {"soun", 256, 0, 0, 256},   // not visual: no size, the volume given
        {"vide", 256, 320, 240, 0}, // visual: the rectangle's size, no volume
        {"text", 100, 320, 240, 0},
    };
    for (const Case &c : cases) {
        t_pxm_qt_track t = pxm_qt_utils_trackmedia_add(m.get(), pxm_qt_utils_str2type(c.type), &video_rect, c.volume, 600);
        ASSERT_NE(t, nullptr) << c.type;
        mv::Fixed w = 0, h = 0;
        pxm::qt().track_dimensions(pxm::qt_of(t), &w, &h);
        // Dimensions are 16.16 fixed point: a width of 320 is expected as 320 * 65536 = 20971520.
        EXPECT_EQ(w, c.width << 16) << c.type;
        EXPECT_EQ(h, c.height << 16) << c.type;
        EXPECT_EQ(pxm::qt().track_volume(pxm::qt_of(t)), c.expected_volume) << c.type;
        t_pxm_qt_media md = pxm_qt_utils_trackmedia_get(t);
        ASSERT_NE(md, nullptr);
        EXPECT_EQ(pxm::qt().media_type(pxm::qt_of(md)), pxm_qt_utils_str2type(c.type));
        EXPECT_EQ(pxm::qt().media_timescale(pxm::qt_of(md)), 600);
    }
    EXPECT_EQ(pxm::qt().movie_track_count(m.movie), 3);
    EXPECT_EQ(pxm_qt_utils_trackmedia_add(m.get(), fcc("zzzz"), &video_rect, 0, 600), nullptr) << "no handler";
    EXPECT_EQ(pxm_qt_utils_trackmedia_add(m.get(), fcc("vide"), &video_rect, 0, 0), nullptr) << "no media made";
    // Both refused calls leave the count at 3, so a failed add has to take back any track it had
    // already made.
    EXPECT_EQ(pxm::qt().movie_track_count(m.movie), 3) << "a track without media is not kept";
    EXPECT_EQ(pxm_qtutils_trackmedia_add(m.get(), fcc("soun"), nullptr, 256, 44100) != nullptr, true);
}

TEST_F(MovieUtils, MediaPutIntoTheTrackAndTracksDisposedWithIt) {
    EmptyMovie m;
    t_pxm_qt_track t = pxm_qt_utils_trackmedia_add(m.get(), fcc("soun"), nullptr, 256, 600);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(pxm_qt_utils_trackmedia_close(t, 300, 0), 0);
    // With 600 units to the second, 300 is half a second. No samples were added, so the offset
    // alone makes up the duration.
    EXPECT_EQ(pxm::qt().movie_duration(m.movie), 300) << "the media starts half a second in";
    EXPECT_EQ(pxm_qt_utils_trackmedia_close(nullptr, 0, 0), 0);
    EXPECT_EQ(pxm_qtutils_trackmedia_close(t, -1, 0), mv::kErrParam) << "the framework's result";
    EXPECT_EQ(pxm_qt_utils_trackmedia_dispose(t), 0);
    EXPECT_EQ(pxm::qt().movie_track_count(m.movie), 0);
    EXPECT_EQ(pxm_qt_utils_trackmedia_dispose(nullptr), 0);
    t_pxm_qt_track bare = nullptr;
    mv::Track made = nullptr;
    // Made directly through the framework, because pxm_qt_utils_trackmedia_add never hands back a
    // track without media.
    ASSERT_EQ(pxm::qt().track_new(m.movie, 0, 0, 0, &made), mv::kOk);
    bare = pxm::pxm_of(made);
    EXPECT_EQ(pxm_qt_utils_trackmedia_close(bare, 0, 0), 0) << "no media: nothing inserted";
    EXPECT_EQ(pxm_qtutils_trackmedia_dispose(bare), 0) << "a track without media is disposed too";
    EXPECT_EQ(pxm::qt().movie_track_count(m.movie), 0);
}

TEST_F(MovieUtils, ATrackHasOneNameHoweverOftenItIsNamed) {
    EmptyMovie m;
    t_pxm_qt_track t = pxm_qt_utils_trackmedia_add(m.get(), fcc("vide"), nullptr, 0, 600);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(pxm_qt_utils_trackname_get(t), gensym(""));
    // A name item put there by someone else, then two names set: one name item remains.
    mv::UserData ud = pxm::qt().track_userdata(pxm::qt_of(t));
    // Goes around pxm_qt_utils_trackname_set, so the first set meets an item it did not write.
    // Setting a name has to replace what is there, or the count below would be 2 or 3.
    ASSERT_EQ(pxm::qt().userdata_add(ud, "old", 3, fcc("name")), mv::kOk);
    EXPECT_EQ(pxm_qt_utils_trackname_set(t, gensym("first")), 0);
    EXPECT_EQ(pxm_qtutils_trackname_set(t, gensym("second")), 0);
    EXPECT_EQ(pxm::qt().userdata_count(ud, fcc("name")), 1);
    EXPECT_EQ(pxm_qt_utils_trackname_get(t), gensym("second"));
    EXPECT_EQ(pxm_qtutils_trackname_get(t), gensym("second"));
    std::string stored;
    // Items are counted from 1. The raw bytes are read because a stored terminating zero would
    // make the string seven characters long and unequal to "second".
    ASSERT_EQ(pxm::qt().userdata_get(ud, fcc("name"), 1, &stored), mv::kOk);
    EXPECT_EQ(stored, "second") << "the characters without a terminating zero";
    const std::string long_name(300, 'n');
    EXPECT_EQ(pxm_qt_utils_trackname_set(t, gensym(long_name.c_str())), 0);
    // Of 300 characters the first 255 come back. The set still answers 0, so a caller is not told
    // of the cut.
    EXPECT_EQ(pxm_qt_utils_trackname_get(t), gensym(long_name.substr(0, 255).c_str()));
    EXPECT_EQ(pxm_qt_utils_trackname_get(nullptr), gensym(""));
}

TEST_F(MovieUtils, ATrackTypeIsItsMediaTypeOrElseItsHandlersName) {
    qttest::Double dbl;
    // Declared before the movie so that it outlives it: locals are destroyed in reverse order, and
    // the movie with its odd track is disposed while the double is still in use.
    qttest::Use use(dbl);
    EmptyMovie m;
    t_pxm_qt_track video = pxm_qt_utils_trackmedia_add(m.get(), fcc("vide"), nullptr, 0, 600);
    t_pxm_qt_track odd = pxm_qt_utils_trackmedia_add(m.get(), dbl.odd_type, nullptr, 0, 600);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(pxm_qt_utils_tracktype_get(video), gensym("video"));
    EXPECT_EQ(pxm_qt_utils_tracktype_get(odd), gensym("Zany Media Handler"));
    EXPECT_EQ(pxm_qtutils_tracktype_get(odd), gensym("Zany Media Handler"));
    // The code getter gives the four characters as a symbol, even for a type whose tracktype is
    // the handler's name.
    EXPECT_EQ(pxm_qt_utils_mediatypecode_get(odd), gensym("zany"));
}

// Atoms: a parent with children, listed level by level.
struct Atoms {
    t_pxm_qt_atomcontainer c = nullptr;
    Atoms() { EXPECT_EQ(pxm_qt_utils_atomcontainer_new(&c), 0); }
    ~Atoms() { EXPECT_EQ(pxm_qt_utils_atomcontainer_dispose(c), 0); }
    // Inserts an atom without data under the parent, 0 standing for the container itself, and
    // returns it so that it can be the parent of the next level.
    t_pxm_qt_atom add(t_pxm_qt_atom parent, const char (&type)[5], int32_t id) {
        mv::Atom a = 0;
        EXPECT_EQ(pxm::qt().atoms_insert(pxm::qt_of(c), parent, fcc(type), id, 0, nullptr, 0, &a), mv::kOk);
        return a;
    }
};

// Each child is numbered by how many are left, itself included, so three children read 3, 2, 1 and
// the last is always 1.
TEST_F(MovieUtils, TheAtomListingCountsDownTheChildrenOfEachLevel) {
    Atoms a;
    t_pxm_qt_atom parent = a.add(0, "prnt", 7);
    a.add(parent, "leaf", 1);
    a.add(parent, "leaf", 2);
    a.add(parent, "leaf", 3);
    EXPECT_EQ(pxmtest::posts_of([&] { pxm_qt_utils_iter_atom(a.c, parent); }),
              (std::vector<std::string>{"Iterating QTAtom prnt, id 7", "ct 3", "-3: leaf, id 1", "-2: leaf, id 2",
                                        "-1: leaf, id 3", "Iteration Done."}));

    Atoms nested;
    t_pxm_qt_atom top = nested.add(0, "top ", 1);
    t_pxm_qt_atom mid = nested.add(top, "mid ", 2);
    nested.add(mid, "low ", 3);
    // Only an atom with children gets a push and pop pair around its own count and list, and each
    // level down puts one more dash in front: "-1" for mid, "--1" for low.
    EXPECT_EQ(pxmtest::posts_of([&] { pxm_qt_utils_iter_atom(nested.c, top); }),
              (std::vector<std::string>{"Iterating QTAtom top , id 1", "ct 1", "-1: mid , id 2", "-push", "ct 1",
                                        "--1: low , id 3", "-pop", "Iteration Done."}));
    EXPECT_TRUE(pxmtest::posts_of([&] { pxm_qt_utils_iter_atom(nested.c, 0); }).empty())
        << "the container itself has no type to name";
    EXPECT_EQ(pxm_qt_utils_atomcontainer_new(nullptr), 0);
    EXPECT_EQ(pxm_qt_utils_atomcontainer_dispose(nullptr), 0);
}

TEST_F(MovieUtils, RectanglesOfPortsPixelMapsAndRegions) {
    mv::World w = nullptr;
    ASSERT_EQ(pxm::qt().world_new(&w, mv::k32ARGB, mv::Rect16{10, 20, 250, 340}), mv::kOk);
    t_pxm_qt_rect out = {};
    // The port comes first here and the rectangle second; the pixel map and region calls below
    // take the rectangle first.
    t_pxm_qt_rect *r = pxm_qt_port_getbounds(pxm::pxm_of(w), &out);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->top, 10);
    EXPECT_EQ(out.right, 340);
    t_pxm_qt_pixmap *pm = pxm::pxm_of(pxm::qt().world_pixmap(w));
    // The result points at the pixel map's own bounds, not at the copy in out, so it must not be
    // used after the world is disposed.
    EXPECT_EQ(pxm_qt_pixmap_getbounds(&out, pm), &pm->bounds);
    EXPECT_EQ(out.bottom, 250);
    EXPECT_EQ(pxm_qt_port_getbounds(nullptr, &out), nullptr);
    plat::movie::Region region;
    region.bounds = {1, 2, 3, 4};
    EXPECT_EQ(pxm_qt_region_getbounds(&out, &region)->right, 4);
    EXPECT_EQ(out.left, 2);
    EXPECT_EQ(pxm_qt_region_getbounds(&out, nullptr), nullptr);
    pxm::qt().world_dispose(w);

    // The first byte is the length, so 'd' lies past the end of the string and must not be copied.
    const unsigned char pascal[] = {3, 'a', 'b', 'c', 'd'};
    char c[8];
    pxm_qt_pstrtocstr(c, pascal);
    EXPECT_STREQ(c, "abc");
    unsigned char p[300];
    pxm_qt_cstrtopstr(p, std::string(280, 'x').c_str());
    // One byte holds the length, so 280 characters are cut to 255, and the target needs room for
    // 256 bytes.
    EXPECT_EQ(p[0], 255);
}

}  // namespace
