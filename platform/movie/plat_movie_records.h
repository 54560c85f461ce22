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
struct SampleSpool;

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
    bool editing = false;                // between the begin and end of edits
    std::shared_ptr<SampleSpool> spool;  // the samples added to a media made in the movie
};

// A time code track's start and rate.
struct TimeCodeInfo {
    TimeCodeDef def;
    int64_t start_frame = 0;  // the frame number of the code at the track's start
};

// A piece of media placed into its track.
struct Edit {
    TimeValue trackstart = 0;  // movie units
    TimeValue mediatime = 0;   // media units
    TimeValue mediaduration = 0;
    Fixed rate = kFixedOne;
};

struct TrackRec {
    MovieRec *movie = nullptr;
    int stream = -1;  // the stream of the source file, -1 for a track made in the movie
    Fixed width = 0;
    Fixed height = 0;
    int16_t volume = 0;
    std::unique_ptr<MediaRec> media;
    UserDataRec userdata;
    std::vector<TimeValue> times;  // sample start times in movie units, ascending
    std::vector<uint8_t> sync;     // 1 for a sample that decodes on its own
    std::vector<Edit> edits;
    TimeValue duration = 0;        // movie units
    bool enabled = true;
    // The source's sample number of this track's first sample (a copy of part of a movie).
    size_t sample_base = 0;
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
    // The file's reader, shared by the copies of the movie.
    std::shared_ptr<Source> source;
    HandleRec dataref;  // kind 0: none
    UserDataRec userdata;
    TimeValue poster = 0;
    int32_t hints = 0;
    TimeValue sel_start = 0;
    TimeValue sel_duration = 0;
    int video_track = -1;  // index into `tracks` of the track drawn, -1 for none
    // What the last task drew, so that an unchanged frame is not drawn again.
    long drawn = -1;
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

struct AtomContainerRec;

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
