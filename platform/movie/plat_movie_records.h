// The records behind the movie framework's opaque references, as the FFmpeg back end keeps them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/movie/plat_movie.h"

namespace plat::movie {

class Source;
class FrameDecoder;
struct SampleSpool;
struct AtomContainerRec;

// A handle holding bytes, or a data reference: to a file (kAliasRef: `path`), to the bytes of
// a handle (kHandleRef: `bytes`) or to an address (kURLRef: `path`).
struct HandleRec {
    FourCC kind = 0;
    std::string path;  // absolute UTF-8 name of the file referred to, or the address
    std::shared_ptr<const std::string> bytes;
};

struct UserDataRec {
    std::vector<std::pair<FourCC, std::string>> items;
};

// A transformation: three rows, the first two columns 16.16, the third 2.30.
struct Matrix {
    int32_t m[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    bool operator==(const Matrix &o) const {
        for (int i = 0; i < 9; ++i)
            if (m[i] != o.m[i]) return false;
        return true;
    }
    bool identity() const { return *this == Matrix(); }
};

// The samples of one stream of media: a stream of a movie file, or the samples added to a media
// made in a movie (spooled). Every segment that plays them shares them, and a file stays open
// while any segment of any movie refers to it.
struct MediaData {
    FourCC type = 0;
    TimeScale scale = 600;                 // units of the sample times
    std::shared_ptr<const Source> source;  // a file's stream, with its sample table
    int stream = -1;
    int64_t unit = 1;                      // media units in one unit of the stream's time base
    std::shared_ptr<SampleSpool> spool;    // added samples
};

// The samples of media data: their count, a sample's start (media units from 0), whether it
// decodes on its own, the sample playing at a media time (-1 before the first), the length, and
// whether presentation and decoding order differ.
size_t data_samples(const MediaData &d);
int64_t data_time(const MediaData &d, size_t i);
bool data_sync(const MediaData &d, size_t i);
long data_sample_at(const MediaData &d, int64_t t);
int64_t data_duration(const MediaData &d);
bool data_reordered(const MediaData &d);

struct MediaRec {
    TrackRec *track = nullptr;
    FourCC type = 0;
    TimeScale timescale = 600;
    TimeValue duration = 0;  // media units
    int32_t samples = 0;
    std::string handler;     // the media handler's name
    bool display_offsets = false;
    bool mpeg = false;       // MPEG-1 or MPEG-2 video, whose handler publishes its frame rate
    Fixed published_rate = 0;
    int32_t hints = 0;
    bool editing = false;    // between the begin and end of edits
    std::shared_ptr<MediaData> data;  // the media's own samples
    // The media handler's settings: how a visual media is drawn over what lies behind it, and
    // the sound's balance, bass and treble.
    int16_t gmode = kGraphicsModeDitherCopy;
    uint16_t opcolor[3] = {0x8000, 0x8000, 0x8000};
    int16_t balance = 0;
    int16_t bass = 0, treble = 0;
    void *soundoutput = nullptr;  // the sound output component handed to a sound media
    std::shared_ptr<AtomContainerRec> inputmap;  // an effect's inputs
};

// A time code track's start and rate.
struct TimeCodeInfo {
    TimeCodeDef def;
    int64_t start_frame = 0;  // the frame number of the code at the media's start
};

// A piece of a track's time: `duration` movie units from `start` play `medialength` units of the
// data from `mediatime` (scaled when the two lengths differ), or nothing when there is no data.
struct Segment {
    TimeValue start = 0;
    TimeValue duration = 0;
    std::shared_ptr<MediaData> data;
    int64_t mediatime = 0;
    int64_t medialength = 0;
};

struct TrackRec {
    MovieRec *movie = nullptr;
    int32_t id = 0;  // unique in its movie; copies and saved edit states keep it
    Fixed width = 0;
    Fixed height = 0;
    int16_t volume = 0;
    int16_t layer = 0;  // lower layers lie in front
    std::unique_ptr<MediaRec> media;
    UserDataRec userdata;
    std::vector<Segment> segments;  // from time 0, one after the other
    TimeValue duration = 0;         // movie units: the sum of the segments
    bool enabled = true;
    Matrix matrix;
    bool clipped = false;  // the clipping rectangle applies
    Rect16 clip;
    std::vector<std::pair<FourCC, int32_t>> references;  // (type, id of the track referred to)
    std::unique_ptr<TimeCodeInfo> timecode;
};

struct CallbackRec {
    MovieRec *movie = nullptr;
    CallbackFn fn = nullptr;
    void *refcon = nullptr;
    int32_t flags = 0;  // the extremes it is armed for, 0 while not armed
};

struct MovieRec {
    std::vector<std::unique_ptr<TrackRec>> tracks;
    TimeScale timescale = 600;
    TimeValue duration = 0;
    // The clock: `time` at the monotonic instant `since_ns`, moving at `rate`, within the time
    // base's start and stop (-1: the duration), where it turns as the flags say.
    TimeValue time = 0;
    Fixed rate = 0;
    int64_t since_ns = 0;
    TimeValue tb_start = 0;
    TimeValue tb_stop = -1;
    int32_t tb_flags = 0;
    int32_t reached = 0;  // extremes reached since the last task (trigger flags)
    std::vector<CallbackRec *> callbacks;
    int16_t volume = 256;
    bool active = false;
    Rect16 box;
    World world = nullptr;
    // The file the movie was read from, shared with its copies; null for a movie made here.
    std::shared_ptr<const Source> source;
    HandleRec dataref;  // kind 0: none
    UserDataRec userdata;
    TimeValue poster = 0;
    int32_t hints = 0;
    TimeValue sel_start = 0;
    TimeValue sel_duration = 0;
    Matrix matrix;
    int32_t next_id = 1;  // the id of the next track made
    // The decoders of the samples drawn, one per media data, made when first needed (a copy of
    // the movie makes its own); and what the last task drew, so that an unchanged picture is not
    // drawn again.
    std::vector<std::unique_ptr<FrameDecoder>> decoders;
    std::string drawn;
    World drawn_world = nullptr;
    Rect16 drawn_box;

    MovieRec();
    ~MovieRec();
};

struct WorldRec {
    PixMap pixmap;
    Rect16 port;
    FourCC format = k32ARGB;
    uint8_t *own = nullptr;  // pixels the world allocated, else null
    int locks = 0;
    NativeWindow window = 0;  // a window port's window: drawn pixels are shown there
};

struct ControllerRec {
    Movie movie = nullptr;
    Rect16 box;
    ControllerFilterFn filter = nullptr;
    void *refcon = nullptr;
};

enum class ComponentKind { MediaHandler, Compressor, SoundCompressor, GraphicsExporter, VideoOutput, MovieExporter };

struct ComponentRec {
    ComponentDescription description;
    std::string name;
    ComponentKind kind = ComponentKind::MediaHandler;
    FourCC characteristic = 0;  // media handlers: 'eyes' or 'ears'
    std::string encoder;        // compressors and graphics exporters: the FFmpeg encoder;
                                // movie exporters: the FFmpeg muxer
    FourCC extension = 0;       // exporters: the file name extension ("mov ")
    // Movie exporters: the muxer's flags, and the encoders used where a stream cannot be copied
    // into the format and no codec is asked for.
    std::string movflags;
    std::string video_encoder;
    std::string audio_encoder;
};

struct InstanceRec {
    Component component = nullptr;
    World world = nullptr;  // the video output's world, made when first asked for
    // Exporters: their settings, a graphics exporter's input world (the caller's) and output.
    std::shared_ptr<AtomContainerRec> settings;
    World input = nullptr;
    std::string output;
};

struct AtomNode {
    FourCC type = 0;
    int32_t id = 0;
    Atom parent = 0;
    std::string data;
    std::vector<Atom> children;
};

struct AtomContainerRec {
    std::vector<AtomNode> nodes;  // node 0 is the container itself
    AtomContainerRec() { nodes.emplace_back(); }
};

}  // namespace plat::movie
