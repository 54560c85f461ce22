// Compressing offscreen worlds with the FFmpeg back end and adding the frames as samples of a
// media made in a movie: the movie file written holds them as the codec made them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/movie_files.h"
#include "platform/movie/plat_movie.h"

namespace {

using namespace plat::movie;

// Drives the movie framework's compression calls on a small offscreen picture and checks the
// results from outside with ffprobe and ffmpeg, or by reading the samples back. The fixture holds
// a world as the picture source and one image description handle, which the compressing calls take
// and which then goes with each sample added. The two tests that write files go through record(),
// which paints, compresses and stores frame by frame, then inserts the media into its track and
// adds the movie to the file. The other two work in memory: one on the editing rules of a media,
// the other on rate control in a running sequence.
MovieFramework &fw() { return movie_framework(); }

constexpr int kW = 64, kH = 48;

class MovieCompress : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(fw().initialize(2), kOk); }
    void SetUp() override {
        folder = plat::private_temp_folder("rux-movie-compress");
        ASSERT_FALSE(folder.empty());
        // The rectangle is given top, left, bottom, right, so the height comes before the width.
        ASSERT_EQ(fw().world_new(&world, k32ARGB, Rect16{0, 0, kH, kW}), kOk);
        ASSERT_EQ(fw().handle_new(nullptr, 0, &desc), kOk);
    }
    void TearDown() override {
        fw().handle_dispose(desc);
        fw().world_dispose(world);
        plat::folder_remove_all(folder);
    }
    // Frame n: a gradient moving with n, opaque.
    std::string paint(int n) {
        PixMap *pm = fw().world_pixmap(world);
        // The field holds other bits beside the stride, so it is masked before use. The stride may
        // be larger than the 256 bytes of a row's pixels, which is why the packed copy is built
        // pixel by pixel instead of copied from the world whole.
        const int rowbytes = pm->rowbytes & kRowBytesMask;
        std::string packed;
        for (int y = 0; y < kH; ++y) {
            auto *row = static_cast<uint8_t *>(pm->base) + y * rowbytes;
            for (int x = 0; x < kW; ++x) {
                // Bytes in the order alpha, red, green, blue. The casts let values wrap: at x =
                // 63, n = 1 the red is 252 + 8 = 260, stored as 4. Since n enters red and blue,
                // successive frames differ.
                uint8_t px[4] = {255, static_cast<uint8_t>(x * 4 + n * 8), static_cast<uint8_t>(y * 5),
                                 static_cast<uint8_t>((x + y + n) * 3)};
                std::memcpy(row + x * 4, px, 4);
                packed.append(reinterpret_cast<char *>(px), 4);
            }
        }
        return packed;
    }
    // Records `frames` frames through a sequence of the codec into `name`; the packed pictures.
    std::vector<std::string> record(const std::string &name, FourCC codec, int frames, TimeValue duration) {
        std::vector<std::string> pictures;
        Handle ref = nullptr;
        FourCC type = 0;
        // The checks here are EXPECT, not ASSERT, because a fatal assertion can't be used in a
        // function that returns a value; a failed step is recorded and the function runs on.
        EXPECT_EQ(fw().dataref_new_file(folder + "/" + name, &ref, &type), kOk);
        Storage storage = 0;
        Movie movie = nullptr;
        EXPECT_EQ(fw().moviefile_create(ref, type, 0, -2, kCreateDeleteCurrentFile, &storage, &movie), kOk);
        fw().handle_dispose(ref);
        Track track = nullptr;
        Media media = nullptr;
        // Track dimensions are 16.16 fixed point, so 64 pixels is passed as 64 << 16.
        EXPECT_EQ(fw().track_new(movie, kW << 16, kH << 16, 0, &track), kOk);
        EXPECT_EQ(fw().media_new(track, kVideoMedia, 600, nullptr, 0, &media), kOk);
        EXPECT_EQ(fw().media_begin_edits(media), kOk);
        PixMap *pm = fw().world_pixmap(world);
        int32_t most = 0;
        // Asks for the largest size a frame can take, so that one buffer serves the whole
        // sequence; a frame that doesn't fit its buffer is refused with kErrParam.
        EXPECT_EQ(fw().compress_max_size(pm, pm->bounds, 0, 512, codec, nullptr, &most), kOk);
        std::vector<char> buffer(static_cast<size_t>(most));
        CompressionSequence seq = nullptr;
        EXPECT_EQ(fw().cseq_begin(&seq, pm, pm->bounds, codec, nullptr, 512, 512, 5, 4, desc), kOk);
        // Without a sequence no frame is painted and the returned list stays empty.
        for (int n = 0; n < frames && seq; ++n) {
            pictures.push_back(paint(n));
            int32_t size = 0;
            bool sync = false;
            EXPECT_EQ(fw().cseq_frame(seq, pm, pm->bounds, 4, buffer.data(), buffer.size(), &size, &sync), kOk);
            // Each call must give its frame's data at once, because the sample is added with this
            // size before the next picture is painted.
            EXPECT_GT(size, 0);
            // A frame that depends on others is marked as not sync, so the file can tell it from a
            // key frame.
            EXPECT_EQ(fw().media_add_sample(media, buffer.data(), static_cast<size_t>(size), duration, desc, 1,
                                            sync ? 0 : kSampleNotSync, nullptr),
                      kOk);
        }
        fw().cseq_end(seq);
        EXPECT_EQ(fw().media_end_edits(media), kOk);
        // Puts the whole media, from its time 0, at the start of the track at normal speed. The
        // duration is read after the samples are in, so it covers them all: 10 frames of 24 units
        // give 240.
        EXPECT_EQ(fw().track_insert_media(track, 0, 0, fw().media_duration(media), kFixedOne), kOk);
        EXPECT_EQ(fw().moviefile_add(storage, movie), kOk);
        EXPECT_EQ(fw().moviefile_close(storage), kOk);
        fw().movie_dispose(movie);
        return pictures;
    }
    std::string folder;
    World world = nullptr;
    // Made empty in SetUp and passed to each compressing call in turn, so it describes the latest
    // one.
    Handle desc = nullptr;
};

TEST_F(MovieCompress, EachCodecWritesItsFramesAtTheMediaTimeScale) {
    struct Case {
        FourCC codec;
        const char *name;
    };
    // The names are those ffprobe reports as codec_name, and also serve as file names.
    const Case cases[] = {{fourcc('r', 'a', 'w', ' '), "rawvideo"},
                          {fourcc('j', 'p', 'e', 'g'), "mjpeg"},
                          {fourcc('p', 'n', 'g', ' '), "png"},
                          {fourcc('m', 'p', '4', 'v'), "mpeg4"},
                          {fourcc('r', 'l', 'e', ' '), "qtrle"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder + "/" + c.name + ".mov";
        record(std::string(c.name) + ".mov", c.codec, 10, 24);
        const std::string probe = movietest::ffprobe(file);
        EXPECT_NE(probe.find(std::string("codec_name=") + c.name), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_frames=10"), std::string::npos) << probe;
        EXPECT_NE(probe.find("time_base=1/600"), std::string::npos) << probe;
        EXPECT_NE(probe.find("duration_ts=240"), std::string::npos) << probe;
        EXPECT_NE(probe.find("width=64"), std::string::npos) << probe;
        const std::vector<long> times = movietest::ffprobe_packet_times(file, "v");
        ASSERT_EQ(times.size(), 10u);
        // Frame n starts at n * 24 in units of 1/600 second, so the tenth starts at 216 and ends
        // at the 240 checked above.
        EXPECT_EQ(times.back(), 9 * 24);
    }
}

TEST_F(MovieCompress, RawFramesDecodeEqualToTheirPictures) {
    const std::vector<std::string> pictures = record("raw.mov", fourcc('r', 'a', 'w', ' '), 4, 20);
    const std::string out = folder + "/raw.argb";
    // The argb output has the byte order paint() packs, without row padding, so the two can be
    // compared directly: four frames of 64 * 48 * 4 = 12288 bytes, 49152 in all.
    ASSERT_EQ(movietest::run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", folder + "/raw.mov", "-f", "rawvideo",
                              "-pix_fmt", "argb", out}),
              0);
    std::string all;
    for (const std::string &p : pictures) all += p;
    const std::string decoded = movietest::read_file(out);
    ASSERT_EQ(decoded.size(), all.size());
    // Compared as a plain condition so that a failure doesn't print the binary contents.
    EXPECT_TRUE(decoded == all);
}

TEST_F(MovieCompress, SamplesAreAddedOnlyWhileEditingAndReadBack) {
    Movie movie = nullptr;
    ASSERT_EQ(fw().movie_new(kMovieActive, &movie), kOk);
    Track track = nullptr;
    Media media = nullptr;
    ASSERT_EQ(fw().track_new(movie, kW << 16, kH << 16, 0, &track), kOk);
    ASSERT_EQ(fw().media_new(track, kVideoMedia, 600, nullptr, 0, &media), kOk);
    PixMap *pm = fw().world_pixmap(world);
    paint(1);
    // Twice the raw size of the picture plus 64 KB, 90112 bytes, since PNG can come out larger
    // than its input.
    std::vector<char> buffer(kW * kH * 8 + 65536);
    ASSERT_EQ(fw().compress_image(pm, pm->bounds, 1023, fourcc('p', 'n', 'g', ' '), desc, buffer.data(), buffer.size()),
              kOk);
    ImageDescription d;
    ASSERT_EQ(fw().image_description(desc, &d), kOk);
    EXPECT_EQ(d.codec, fourcc('p', 'n', 'g', ' '));
    EXPECT_EQ(d.width, kW);
    EXPECT_EQ(d.height, kH);
    ASSERT_GT(d.datasize, 0);
    const std::string png(buffer.data(), static_cast<size_t>(d.datasize));
    // A PNG file begins with one non-ASCII byte, and the letters follow it.
    EXPECT_EQ(png.substr(1, 3), "PNG");

    EXPECT_EQ(fw().media_add_sample(media, png.data(), png.size(), 20, desc, 1, 0, nullptr), kErrInvalidMedia)
        << "not editing";
    ASSERT_EQ(fw().media_begin_edits(media), kOk);
    TimeValue at = -1;
    // These three bytes are no PNG picture: adding a sample stores the bytes without decoding
    // them, and makes the first sample easy to tell from the later ones.
    ASSERT_EQ(fw().media_add_sample(media, "abc", 3, 20, desc, 1, 0, &at), kOk);
    EXPECT_EQ(at, 0);
    // Adds three samples of 20 units each with the same data; the time returned is the start of
    // the first, right after the sample before it.
    ASSERT_EQ(fw().media_add_sample(media, png.data(), png.size(), 20, desc, 3, 0, &at), kOk);
    EXPECT_EQ(at, 20);
    EXPECT_EQ(fw().media_add_sample(media, png.data(), png.size(), 0, desc, 1, 0, nullptr), kErrParam) << "no duration";
    // One sample and then three make 4, lasting 20 + 3 * 20 = 80; the refused one with no duration
    // has added nothing.
    EXPECT_EQ(fw().media_sample_count(media), 4);
    EXPECT_EQ(fw().media_duration(media), 80);
    ASSERT_EQ(fw().media_end_edits(media), kOk);

    Handle got = nullptr;
    ASSERT_EQ(fw().handle_new(nullptr, 0, &got), kOk);
    std::string bytes;
    // A sample covers its start but not its end: 19 is the last unit of the first sample (0 to
    // 20), 79 the last of the fourth (60 to 80), and 80 belongs to none.
    ASSERT_EQ(fw().media_sample(media, 19, &bytes, got), kOk);
    EXPECT_EQ(bytes, "abc");
    ASSERT_EQ(fw().media_sample(media, 79, &bytes, got), kOk);
    EXPECT_TRUE(bytes == png);
    ImageDescription back;
    ASSERT_EQ(fw().image_description(got, &back), kOk);
    EXPECT_EQ(back.codec, d.codec);
    EXPECT_EQ(fw().media_sample(media, 80, &bytes, got), kErrParam) << "past the end";
    fw().handle_dispose(got);
    fw().movie_dispose(movie);
}

TEST_F(MovieCompress, RateControlIsMarkedAndADataRateReopensTheEncoder) {
    CodecInfo info;
    ASSERT_EQ(fw().codec_info(fourcc('j', 'p', 'e', 'g'), nullptr, &info), kOk);
    EXPECT_TRUE(info.flags & kCodecRateControl);
    ASSERT_EQ(fw().codec_info(fourcc('p', 'n', 'g', ' '), nullptr, &info), kOk);
    EXPECT_FALSE(info.flags & kCodecRateControl);

    PixMap *pm = fw().world_pixmap(world);
    CompressionSequence seq = nullptr;
    ASSERT_EQ(fw().cseq_begin(&seq, pm, pm->bounds, fourcc('j', 'p', 'e', 'g'), nullptr, 1023, 1023, 1, 4, desc), kOk);
    std::vector<char> buffer(kW * kH * 8 + 65536);
    // Noise, which a low data rate must coarsen.
    uint32_t seed = 12345;
    auto *bytes = static_cast<uint8_t *>(pm->base);
    for (int i = 0; i < (pm->rowbytes & kRowBytesMask) * kH; ++i) {
        // A linear congruential generator with a fixed seed, so each run compresses the same
        // noise. Unsigned arithmetic wraps by definition, and the byte is taken from bits 16 to 23
        // because the low bits of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>(seed >> 16);
    }
    int32_t best = 0, rated = 0;
    ASSERT_EQ(fw().cseq_frame(seq, pm, pm->bounds, 4, buffer.data(), buffer.size(), &best, nullptr), kOk);
    DataRateParams p;
    ASSERT_EQ(fw().cseq_datarate(seq, &p), kOk);
    // A rate of zero means none has been set, so the first frame was sized by quality alone.
    EXPECT_EQ(p.datarate, 0);
    p.datarate = 2000;
    p.frame_ms = 33;
    ASSERT_EQ(fw().cseq_set_datarate(seq, p), kOk);
    // The world isn't repainted between the two frames, so the difference in size comes from the
    // data rate and not from the picture.
    ASSERT_EQ(fw().cseq_frame(seq, pm, pm->bounds, 4, buffer.data(), buffer.size(), &rated, nullptr), kOk);
    EXPECT_LT(rated, best) << "a low data rate makes smaller frames than the best quality";
    ASSERT_EQ(fw().cseq_datarate(seq, &p), kOk);
    EXPECT_EQ(p.datarate, 2000);
    EXPECT_EQ(fw().cseq_frame(seq, pm, pm->bounds, 4, buffer.data(), 4, &rated, nullptr), kErrParam) << "no room";
    fw().cseq_end(seq);
    // An unknown codec is refused when the sequence begins, before any frame is offered.
    EXPECT_EQ(fw().cseq_begin(&seq, pm, pm->bounds, fourcc('x', 'x', 'x', 'x'), nullptr, 512, 512, 1, 4, desc),
              kErrNoComponent);
}

}  // namespace
