// The records behind the movie framework's opaque references, as the FFmpeg back end keeps them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/plat_movie.h"

namespace plat::movie {

class Source;

struct HandleRec {
    FourCC kind = 0;
    std::string path;  // absolute UTF-8 name of the file referred to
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
};

struct MovieRec {
    std::vector<std::unique_ptr<TrackRec>> tracks;
    TimeScale timescale = 600;
    TimeValue duration = 0;
    // The clock: `time` at the monotonic instant `since_ns`, moving at `rate`.
    TimeValue time = 0;
    Fixed rate = 0;
    int64_t since_ns = 0;
    int16_t volume = 256;
    bool active = false;
    Rect16 box;
    World world = nullptr;
    std::unique_ptr<Source> source;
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
};

enum class ComponentKind { MediaHandler, Compressor, SoundCompressor, GraphicsExporter, VideoOutput };

struct ComponentRec {
    ComponentDescription description;
    std::string name;
    ComponentKind kind = ComponentKind::MediaHandler;
    FourCC characteristic = 0;  // media handlers: 'eyes' or 'ears'
    std::string encoder;        // compressors and exporters: the FFmpeg encoder
};

struct InstanceRec {
    Component component = nullptr;
    World world = nullptr;  // the video output's world, made when first asked for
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
