// The movie framework's FFmpeg back end beside playback: offscreen worlds, data references to
// new files, movie files (written beside their target, taking its place only when closed with
// their movie), tracks with media and user data, components and atom containers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "common/movie_files.h"
#include "platform/movie/plat_movie.h"

namespace {

using namespace plat::movie;

// Each call asks movie_framework() again, so the set-up done once for the suite serves a later
// test only because both calls reach the same framework.
MovieFramework &fw() { return movie_framework(); }

// Every test gets a folder of its own, because several of them count the names left in it; the
// framework itself is set up once for the suite.
class MovieParts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(fw().initialize(2), kOk); }
    void SetUp() override {
        folder = plat::private_temp_folder("rux-movie-parts");
        ASSERT_FALSE(folder.empty());
    }
    // GoogleTest calls this after a failed ASSERT in the test body too, so a test that stops
    // halfway still has its folder removed.
    void TearDown() override { plat::folder_remove_all(folder); }
    std::string folder;

    // Names in the folder other than `except`.
    std::vector<std::string> others(const std::string &except) {
        std::vector<std::string> names, out;
        plat::folder_list(folder, names);
        // A missing `except` does not show in the result, so callers check that file's content
        // separately.
        for (const std::string &n : names)
            if (n != except) out.push_back(n);
        return out;
    }
};

TEST_F(MovieParts, WorldsDescribeTheirPixels) {
    // Rect16 runs top, left, bottom, right. The first case is 320 pixels of 4 bytes, the second
    // 660 - 20 = 640 pixels of 2 bytes, so both need at least 1280 bytes a row. The second starts
    // away from 0, 0 to show that the origin is kept.
    struct Case {
        FourCC format;
        Rect16 bounds;
        int pixelsize;
        int min_rowbytes;
    } cases[] = {
        {k32ARGB, {0, 0, 240, 320}, 32, 1280},
        {k2vuy, {10, 20, 250, 660}, 16, 1280},
    };
    for (const Case &c : cases) {
        World w = nullptr;
        ASSERT_EQ(fw().world_new(&w, c.format, c.bounds), kOk);
        PixMap *pm = fw().world_pixmap(w);
        ASSERT_NE(pm, nullptr);
        // The row length shares its field with a flag bit, so it has to be masked with
        // kRowBytesMask before it serves as a stride.
        EXPECT_NE(pm->rowbytes & kPixMapFlag, 0);
        // Only a lower bound is checked, since rows may be padded beyond their pixels.
        EXPECT_GE(pm->rowbytes & kRowBytesMask, c.min_rowbytes);
        EXPECT_EQ(pm->pixelsize, c.pixelsize);
        EXPECT_EQ(pm->pixelformat, c.format);
        EXPECT_EQ(pm->bounds.right, c.bounds.right);
        const Rect16 *port = fw().world_port_rect(w);
        EXPECT_EQ(port->top, c.bounds.top);
        EXPECT_EQ(port->bottom, c.bounds.bottom);
        // The base address is asked for between lock and unlock, and has to agree with the one in
        // the pixel map.
        EXPECT_TRUE(fw().pixels_lock(pm));
        EXPECT_EQ(fw().pixels_base(pm), pm->base);
        fw().pixels_unlock(pm);
        fw().world_dispose(w);
    }
    World w = nullptr;
    // 4096 pixels of 4 bytes make 16384 bytes a row, one more than the 16383 that 14 bits can
    // hold.
    EXPECT_EQ(fw().world_new(&w, k32ARGB, Rect16{0, 0, 10, 4096}), kErrParam) << "row bytes past 14 bits";
    EXPECT_EQ(fw().world_new(&w, k32ARGB, Rect16{0, 0, 0, 10}), kErrParam) << "empty";
    EXPECT_EQ(fw().world_new(&w, fourcc('y', 'u', 'v', '2'), Rect16{0, 0, 10, 10}), kErrParam) << "unknown format";
    // None of the three refused calls wrote to the caller's pointer, which was null before them.
    EXPECT_EQ(w, nullptr);
    // Three rows of four 4-byte pixels: 3 × 16 = 48 bytes, exactly the twelve words of the array.
    uint32_t pixels[4 * 3] = {};
    ASSERT_EQ(fw().world_new_on(&w, k32ARGB, Rect16{0, 0, 3, 4}, pixels, 16), kOk);
    // The world draws straight into the caller's memory, so that memory has to outlive it, and
    // disposing of the world must not free it: here it is an array on the stack.
    EXPECT_EQ(fw().world_pixmap(w)->base, pixels);
    fw().world_dispose(w);
    // Four pixels need 16 bytes, while 12 hold only three.
    EXPECT_EQ(fw().world_new_on(&w, k32ARGB, Rect16{0, 0, 3, 4}, pixels, 12), kErrParam) << "rows too short";
}

TEST_F(MovieParts, AReferenceToANewFileMakesItExclusively) {
    const std::string name = folder + "/new.tmp";
    Handle ref = nullptr;
    FourCC type = 0;
    // Making the reference also creates the file on disk; disposing of the reference further down
    // leaves that file in place.
    ASSERT_EQ(fw().dataref_new_file(name, &ref, &type), kOk);
    EXPECT_EQ(type, kAliasRef);
    std::string path;
    EXPECT_EQ(fw().dataref_path(ref, type, &path), kOk);
    EXPECT_EQ(path, name);
    fw().handle_dispose(ref);
    EXPECT_TRUE(plat::file_stat(name).exists);
    EXPECT_EQ(fw().dataref_new_file(name, &ref, &type), kErrDuplicateFile);
    // The link points at a name that does not exist. A create that followed it would make
    // `elsewhere`, so the test checks both the error and that this file is still absent.
    ASSERT_EQ(symlink((folder + "/elsewhere").c_str(), (folder + "/link.tmp").c_str()), 0);
    EXPECT_EQ(fw().dataref_new_file(folder + "/link.tmp", &ref, &type), kErrDuplicateFile) << "a link is not followed";
    EXPECT_FALSE(plat::file_stat(folder + "/elsewhere").exists);
    // A missing parent folder is told apart from a name already taken by its own error.
    EXPECT_EQ(fw().dataref_new_file(folder + "/no/such/folder.tmp", &ref, &type), kErrOpenForWrite);
}

TEST_F(MovieParts, AMovieFileTakesItsPlaceOnlyWhenClosedWithItsMovie) {
    const std::string target = folder + "/kept.mov";
    // The temporary stream is destroyed at the end of the statement, so the text is on disk before
    // the next call looks at the file.
    std::ofstream(target) << "precious";
    Handle ref = nullptr;
    FourCC type = 0;
    ASSERT_EQ(fw().dataref_from_path(target, &ref, &type), kOk);

    Storage storage = 0;
    Movie movie = nullptr;
    EXPECT_EQ(fw().moviefile_create(ref, type, 0, -2, 0, &storage, &movie), kErrDuplicateFile)
        << "an existing file needs the delete flag";

    // Made and closed without its movie: the file stays as it was and nothing is left beside it.
    ASSERT_EQ(fw().moviefile_create(ref, type, 0, -2, kCreateDeleteCurrentFile, &storage, &movie), kOk);
    // The storage number has to be positive and fit a signed 16-bit integer.
    EXPECT_GT(storage, 0);
    EXPECT_LE(storage, 32767);
    EXPECT_EQ(movietest::read_file(target), "precious") << "creating leaves the file alone";
    EXPECT_EQ(others("kept.mov").size(), 1u) << "the new file is written beside it";
    // No moviefile_add came before this close, so closing discards the new file instead of moving
    // it over the target.
    EXPECT_EQ(fw().moviefile_close(storage), kOk);
    // Closing the storage does not dispose of the movie; the caller does that separately.
    fw().movie_dispose(movie);
    EXPECT_EQ(movietest::read_file(target), "precious");
    EXPECT_TRUE(others("kept.mov").empty());

    // Made, given a 320 × 240 video track, added and closed: ffprobe reads it.
    ASSERT_EQ(fw().moviefile_create(ref, type, 0, -2, kCreateDeleteCurrentFile, &storage, &movie), kOk);
    Track track = nullptr;
    // Width and height are 16.16 fixed point, hence the shift: 320 << 16 is 320.0.
    ASSERT_EQ(fw().track_new(movie, 320 << 16, 240 << 16, 0, &track), kOk);
    Media media = nullptr;
    ASSERT_EQ(fw().media_new(track, kVideoMedia, 600, nullptr, 0, &media), kOk);
    // Adding ties the movie to the storage, but the target changes only at the close that follows.
    // Without this step the close would drop the new file, as in the first half of the test.
    ASSERT_EQ(fw().moviefile_add(storage, movie), kOk);
    EXPECT_EQ(movietest::read_file(target), "precious") << "still untouched until closed";
    ASSERT_EQ(fw().moviefile_close(storage), kOk);
    fw().movie_dispose(movie);
    fw().handle_dispose(ref);
    const std::string probe = movietest::ffprobe(target);
    EXPECT_NE(probe.find("codec_type=video"), std::string::npos) << probe;
    EXPECT_NE(probe.find("width=320"), std::string::npos) << probe;
    EXPECT_NE(probe.find("height=240"), std::string::npos) << probe;
    EXPECT_NE(probe.find("format_name=mov"), std::string::npos) << probe;
    EXPECT_TRUE(others("kept.mov").empty());
    // The number stops being valid with the first close, so a second one is refused and cannot
    // disturb the finished file.
    EXPECT_EQ(fw().moviefile_close(storage), kErrParam) << "closed once";
}

TEST_F(MovieParts, TracksKeepTheirMediaEditsAndUserData) {
    Movie movie = nullptr;
    ASSERT_EQ(fw().movie_new(kMovieActive, &movie), kOk);
    EXPECT_EQ(fw().movie_timescale(movie), 600);
    Track track = nullptr;
    ASSERT_EQ(fw().track_new(movie, 0, 0, 256, &track), kOk);
    EXPECT_EQ(fw().track_volume(track), 256);
    Media media = nullptr;
    // The refused media type leaves the track without media, so the sound media can still be made
    // on the same track just below.
    EXPECT_EQ(fw().media_new(track, fourcc('z', 'z', 'z', 'z'), 600, nullptr, 0, &media), kErrNoComponent);
    ASSERT_EQ(fw().media_new(track, kSoundMedia, 44100, nullptr, 0, &media), kOk);
    EXPECT_EQ(fw().media_handler_name(media), "Sound Media Handler");
    // The start, 300, counts in the movie's scale of 600, but the length, 44100, counts in the
    // media's own scale. One second of media is 600 movie units, so the movie ends at 300 + 600 =
    // 900.
    EXPECT_EQ(fw().track_insert_media(track, 300, 0, 44100, kFixedOne), kOk);
    EXPECT_EQ(fw().movie_duration(movie), 900) << "half a second in, one second long";
    // Changing the scale converts the times already stored: 900 × 1200 / 600 = 1800, still one and
    // a half seconds.
    fw().movie_set_timescale(movie, 1200);
    EXPECT_EQ(fw().movie_duration(movie), 1800);

    UserData ud = fw().track_userdata(track);
    const FourCC name = fourcc('n', 'a', 'm', 'e');
    // Adding under a type already present appends a second item and does not replace the first.
    EXPECT_EQ(fw().userdata_add(ud, "one", 3, name), kOk);
    EXPECT_EQ(fw().userdata_add(ud, "two", 3, name), kOk);
    EXPECT_EQ(fw().userdata_count(ud, name), 2);
    std::string data;
    EXPECT_EQ(fw().userdata_get(ud, name, 2, &data), kOk);
    EXPECT_EQ(data, "two");
    // Items count from 1 and close up after a removal: \"two\" moves from index 2 to index 1, and
    // index 2 no longer exists.
    EXPECT_EQ(fw().userdata_remove(ud, name, 1), kOk);
    EXPECT_EQ(fw().userdata_get(ud, name, 1, &data), kOk);
    EXPECT_EQ(data, "two");
    EXPECT_EQ(fw().userdata_get(ud, name, 2, &data), kErrUserDataItem);

    // Disposing of the media leaves the track alive but empty, so inserting media into it fails
    // until it is given a new one.
    EXPECT_EQ(fw().media_dispose(media), kOk);
    EXPECT_EQ(fw().track_media(track), nullptr);
    EXPECT_EQ(fw().track_insert_media(track, 0, 0, 1, kFixedOne), kErrInvalidMedia);
    fw().track_dispose(track);
    EXPECT_EQ(fw().movie_track_count(movie), 0);
    fw().movie_dispose(movie);
}

TEST_F(MovieParts, ComponentsAreFoundByDescription) {
    Component video = fw().component_next(nullptr, ComponentDescription{kMediaHandler, kVideoMedia, 0, 0, 0});
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(fw().component_has_characteristic(video, kVisual));
    EXPECT_FALSE(fw().component_has_characteristic(video, kAudible));
    // Passing the last component found continues the search after it; null here means that there
    // is just one video media handler.
    EXPECT_EQ(fw().component_next(video, ComponentDescription{kMediaHandler, kVideoMedia, 0, 0, 0}), nullptr);
    EXPECT_EQ(fw().component_next(nullptr, ComponentDescription{kMediaHandler, fourcc('z', 'z', 'z', 'z'), 0, 0, 0}),
              nullptr);

    // Every compressor listed is found by its type, and its encoder is there.
    std::vector<CodecName> names;
    ASSERT_EQ(fw().codec_names(&names), kOk);
    ASSERT_FALSE(names.empty());
    bool jpeg = false;
    for (const CodecName &n : names) {
        Component c = nullptr;
        EXPECT_EQ(fw().codec_find(n.type, &c), kOk) << n.name;
        CodecInfo info;
        EXPECT_EQ(fw().codec_info(n.type, c, &info), kOk);
        // A codec that can only decompress would carry this flag and has no place in the list of
        // compressors.
        EXPECT_EQ(info.flags & kCodecCannotCompress, 0u);
        jpeg |= n.name == "Photo - JPEG";
    }
    EXPECT_TRUE(jpeg);
    Component none = nullptr;
    EXPECT_EQ(fw().codec_find(fourcc('z', 'z', 'z', 'z'), &none), kErrNoComponent);

    // The video output answers its world, the same one until it is closed.
    Component out = fw().component_next(nullptr, ComponentDescription{kVideoOutput, 0, 0, 0, 0});
    ASSERT_NE(out, nullptr);
    Instance inst = nullptr;
    ASSERT_EQ(fw().component_open(out, &inst), kOk);
    World w1 = nullptr, w2 = nullptr;
    EXPECT_EQ(fw().component_call(inst, kCallGetWorld, &w1), kOk);
    EXPECT_EQ(fw().component_call(inst, kCallGetWorld, &w2), kOk);
    ASSERT_NE(w1, nullptr);
    EXPECT_EQ(w1, w2);
    // An unknown selector returns an error of its own.
    EXPECT_EQ(fw().component_call(inst, 99, &w2), kErrUnknownSelector);
    // The world belongs to the open instance, so the test closes the instance and does not dispose
    // of w1 or w2.
    fw().component_close(inst);
    std::string name;
    EXPECT_EQ(fw().component_info(video, nullptr, &name), kOk);
    EXPECT_EQ(name, "Video Media Handler");
}

TEST_F(MovieParts, AtomContainersHoldTreesOfAtoms) {
    AtomContainer c = nullptr;
    ASSERT_EQ(fw().atoms_new(&c), kOk);
    Atom parent = 0, a = 0, b = 0, d = 0;
    // Parent 0 stands for the container itself, so this atom sits at the top of the tree.
    ASSERT_EQ(fw().atoms_insert(c, 0, fourcc('p', 'a', 'r', 'e'), 1, 0, nullptr, 0, &parent), kOk);
    ASSERT_EQ(fw().atoms_insert(c, parent, fourcc('l', 'e', 'a', 'f'), 10, 0, "x", 1, &a), kOk);
    ASSERT_EQ(fw().atoms_insert(c, parent, fourcc('l', 'e', 'a', 'f'), 11, 0, nullptr, 0, &b), kOk);
    // Index 0 appended the two leaves in order, while index 1 puts this atom in front of them: the
    // children are now d, a, b.
    ASSERT_EQ(fw().atoms_insert(c, parent, fourcc('o', 't', 'h', 'r'), 12, 1, nullptr, 0, &d), kOk);
    // Type 0 counts children of every type. Only direct children count, which is why the container
    // itself answers 1 although it holds four atoms.
    EXPECT_EQ(fw().atoms_count(c, parent, 0), 3);
    EXPECT_EQ(fw().atoms_count(c, parent, fourcc('l', 'e', 'a', 'f')), 2);
    EXPECT_EQ(fw().atoms_count(c, 0, 0), 1);
    Atom next = 0;
    // A previous atom of 0 starts at the first child.
    ASSERT_EQ(fw().atoms_next(c, parent, 0, 0, &next), kOk);
    EXPECT_EQ(next, d) << "inserted first";
    ASSERT_EQ(fw().atoms_next(c, parent, fourcc('l', 'e', 'a', 'f'), a, &next), kOk);
    EXPECT_EQ(next, b);
    // Running off the end is no error: the call succeeds and gives atom 0, which is how a walk
    // knows to stop.
    ASSERT_EQ(fw().atoms_next(c, parent, 0, b, &next), kOk);
    EXPECT_EQ(next, 0);
    FourCC type = 0;
    int32_t id = 0;
    ASSERT_EQ(fw().atoms_type_id(c, a, &type, &id), kOk);
    EXPECT_EQ(type, fourcc('l', 'e', 'a', 'f'));
    EXPECT_EQ(id, 10);
    EXPECT_EQ(fw().atoms_type_id(c, 0, &type, &id), kErrAtom) << "the container is no atom";
    std::string data;
    EXPECT_EQ(fw().atoms_data(c, a, &data), kOk);
    EXPECT_EQ(data, "x");
    // 99 is no atom of this container, so there is no parent to insert under.
    EXPECT_EQ(fw().atoms_insert(c, 99, fourcc('l', 'e', 'a', 'f'), 1, 0, nullptr, 0, &a), kErrParam);
    EXPECT_EQ(fw().atoms_dispose(c), kOk);
}

}  // namespace
