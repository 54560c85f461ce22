// The movie framework: the client layer and its services, data references, movies (opening,
// time, rate, drawing into an offscreen world, interesting times, extracting their sound),
// tracks, media and user data,
// movie files, components (media handlers, compressors, sound compressors, graphics exporters,
// the offscreen video output), offscreen pixel worlds and atom containers, behind one C++
// interface. Results are 16-bit codes, 0 for success. Times are 32-bit values in a time scale
// (units per second), rates 16.16 fixed point, volumes 8.8 (256 = full).
//
// The library uses the FFmpeg back end (plat_movie_ffmpeg.h); tests put a double in its place
// with movie_framework_set. Records are opaque to callers and belong to the back end that made
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::movie {

using Err = int16_t;
using FourCC = uint32_t;
using Fixed = int32_t;
using TimeValue = int32_t;
using TimeScale = int32_t;

constexpr FourCC fourcc(char a, char b, char c, char d) {
    return (static_cast<FourCC>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<FourCC>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<FourCC>(static_cast<unsigned char>(c)) << 8) | static_cast<FourCC>(static_cast<unsigned char>(d));
}

constexpr Fixed kFixedOne = 0x10000;

// Result codes.
enum : Err {
    kOk = 0,
    kErrIO = -36,
    kErrFileNotFound = -43,
    kErrDuplicateFile = -48,    // a file that had to be new exists
    kErrOpenForWrite = -49,     // a file could not be made or written
    kErrParam = -50,
    kErrNoScrap = -102,         // the scrap holds no movie
    kErrMemory = -108,
    kErrCanceled = -128,        // a progress function asked to stop
    kErrUnsupported = -2003,    // not offered by this framework (yet)
    kErrInvalidMedia = -2008,
    kErrInvalidTrack = -2009,
    kErrInvalidMovie = -2010,
    kErrInvalidDataRef = -2012,
    kErrNotInitialized = -2020, // the client layer is not initialised
    kErrUserDataItem = -2026,   // no such user-data item
    kErrNoMovieFound = -2048,   // the file holds no movie this framework can read
    kErrBadMovieData = -2049,   // the movie's data cannot be read or decoded
    kErrNoComponent = -2050,    // no component (compressor, handler) of that kind
    kErrAtom = -2052,           // no such atom, or an atom of the wrong place
    kErrCodec = -8960,          // the codec failed on the picture
    kErrUnknownSelector = -5551
};

// The version query's selector and the packed version of this framework (major version in the
// top byte, minor and bug-fix digits in the next, release stage in the low 16 bits).
constexpr FourCC kVersionSelector = fourcc('q', 't', 'i', 'm');
constexpr int32_t kFrameworkVersion = 0x07608000;

// Flags of movie_open and movie_new.
constexpr int32_t kMovieActive = 1;
// Flags of movie_convert_file: show the settings dialog.
constexpr int32_t kConvertShowDialog = 10;
// Flags of moviefile_add_flattened: into the data fork, a compressed movie resource (kept
// uncompressed here), active tracks only, the movie resource before the data; hint tracks.
constexpr int32_t kFlattenDataFork = 1;
constexpr int32_t kFlattenCompress = 0x20;
constexpr int32_t kFlattenActiveOnly = 4;
constexpr int32_t kFlattenFastStart = 0x40;
constexpr int32_t kFlattenHint = 0x10000000;

// Flags of moviefile_create.
constexpr uint32_t kCreateDeleteCurrentFile = 0x80000000u;
constexpr uint32_t kCreateDontCreateMovie = 0x40000000u;
// Flags of movie_next_time.
constexpr int16_t kNextMediaSample = 1;
constexpr int16_t kNextMediaEdit = 2;
constexpr int16_t kNextTrackEdit = 4;
constexpr int16_t kNextSyncSample = 8;
constexpr int16_t kNextEdgeOK = 0x4000;

// Media types and characteristics.
constexpr FourCC kVideoMedia = fourcc('v', 'i', 'd', 'e');
constexpr FourCC kSoundMedia = fourcc('s', 'o', 'u', 'n');
constexpr FourCC kTextMedia = fourcc('t', 'e', 'x', 't');
constexpr FourCC kTimecodeMedia = fourcc('t', 'm', 'c', 'd');
constexpr FourCC kVisual = fourcc('e', 'y', 'e', 's');
constexpr FourCC kAudible = fourcc('e', 'a', 'r', 's');

// Data reference kinds: a file by its absolute path, bytes held in a handle, an address.
constexpr FourCC kAliasRef = fourcc('a', 'l', 'i', 's');
constexpr FourCC kHandleRef = fourcc('h', 'n', 'd', 'l');
constexpr FourCC kURLRef = fourcc('u', 'r', 'l', ' ');

// Load states: from this one on a movie plays through; the last one, all of it is there.
constexpr int32_t kLoadStatePlaythrough = 20000;
constexpr int32_t kLoadStateComplete = 100000;
// Flags of loading into memory.
constexpr int32_t kKeepInRam = 1;
constexpr int32_t kUnkeepInRam = 2;

// Time base flags.
constexpr int32_t kLoopTimeBase = 1;
constexpr int32_t kPalindromeLoopTimeBase = 2;
// The callback kind called at the extremes of a time base, and when it triggers.
constexpr int16_t kCallbackAtExtremes = 4;
constexpr int32_t kTriggerAtStart = 1;
constexpr int32_t kTriggerAtStop = 2;

// Media characteristics beside 'eyes' and 'ears'.
constexpr FourCC kVideoFrameRateCharacteristic = fourcc('v', 'f', 'r', 'r');
constexpr FourCC kMpegCharacteristic = fourcc('m', 'p', 'e', 'g');

// A time code track's definition: its flags, the frame rate as time scale / frame duration and
// the whole frames a second; and a time code as hours, minutes (bit 0x80: negative when the
// definition allows it), seconds and frames, or as a counter.
constexpr int32_t kTimeCodeDropFrame = 1;
constexpr int32_t kTimeCodeNegativeOK = 4;
constexpr int32_t kTimeCodeCounter = 8;
struct TimeCodeDef {
    int32_t flags = 0;
    TimeScale scale = 0;
    TimeValue frame_duration = 0;
    uint8_t frames_per_second = 0;
};
struct TimeCodeRecord {
    uint8_t hours = 0, minutes = 0, seconds = 0, frames = 0;
    int32_t counter = 0;
};

// Graphics modes of visual media: copied over what lies behind, blended with it by the op colour,
// left out where the picture has the op colour, copied (the default), and by the picture's own
// alpha.
constexpr int16_t kGraphicsModeCopy = 0;
constexpr int16_t kGraphicsModeBlend = 32;
constexpr int16_t kGraphicsModeTransparent = 36;
constexpr int16_t kGraphicsModeDitherCopy = 64;
constexpr int16_t kGraphicsModeStraightAlpha = 256;

// Pixel formats of offscreen worlds: 32-bit A,R,G,B and 16-bit U,Y,V,Y (4:2:2).
constexpr FourCC k32ARGB = 0x20;
constexpr FourCC k2vuy = fourcc('2', 'v', 'u', 'y');

// Component kinds.
constexpr FourCC kMediaHandler = fourcc('m', 'h', 'l', 'r');
constexpr FourCC kCompressor = fourcc('i', 'm', 'c', 'o');
constexpr FourCC kSoundCompressor = fourcc('s', 'c', 'o', 'm');
constexpr FourCC kGraphicsExporter = fourcc('g', 'r', 'e', 'x');
constexpr FourCC kVideoOutput = fourcc('v', 'o', 'u', 't');
// Movie exporters, the flag of those that export whole movies, and the subtype of the one that
// writes a movie's frame as an image (its settings' 'ftyp' atom names the image file type).
constexpr FourCC kMovieExporter = fourcc('s', 'p', 'i', 't');
constexpr uint32_t kCanMovieExport = 0x10;
constexpr FourCC kFrameExporter = fourcc('g', 'r', 'e', 'x');
// Exporter settings: the video atom 'vide' holding 'sptl' (codec type, codec, depth, quality,
// 14 bytes big-endian) and the sound atom 'soun' holding 'ssct' (sound format, 4 bytes).
constexpr FourCC kSettingsVideo = fourcc('v', 'i', 'd', 'e');
constexpr FourCC kSettingsSpatial = fourcc('s', 'p', 't', 'l');
constexpr FourCC kSettingsSound = fourcc('s', 'o', 'u', 'n');
constexpr FourCC kSettingsSoundFormat = fourcc('s', 's', 'c', 't');
constexpr FourCC kSettingsFileType = fourcc('f', 't', 'y', 'p');
// The component call that answers an instance's offscreen world (into a World*).
constexpr int16_t kCallGetWorld = 12;
// Bit of a compressor's capability flags: it cannot compress.
constexpr uint32_t kCodecCannotCompress = 0x80000;

// Rows are the vertical coordinate.
struct Rect16 {
    int16_t top = 0, left = 0, bottom = 0, right = 0;
};

// The description of an offscreen world's pixels. Row bytes: the low 14 bits, with 0x8000
// marking a pixel map.
struct PixMap {
    void *base = nullptr;
    int16_t rowbytes = 0;
    Rect16 bounds;
    int16_t version = 0;
    int16_t packtype = 0;
    int32_t packsize = 0;
    Fixed hres = 0;
    Fixed vres = 0;
    int16_t pixeltype = 0;
    int16_t pixelsize = 0;
    int16_t cmpcount = 0;
    int16_t cmpsize = 0;
    FourCC pixelformat = 0;
    void *ctable = nullptr;
    void *ext = nullptr;
};
constexpr int16_t kRowBytesMask = 0x3fff;
constexpr int16_t kPixMapFlag = static_cast<int16_t>(0x8000);

// Whether an offscreen world of the format (k32ARGB or k2vuy) can be width × height pixels: its
// sides within a rectangle's 16-bit numbers, its rows (padded to 16 bytes) within the row bytes
// a pixel map holds.
bool world_holds(FourCC format, int64_t width, int64_t height);

// A region: its size in bytes and its bounding box.
struct Region {
    int16_t size = 10;
    Rect16 bounds;
};

struct ComponentDescription {
    FourCC type = 0;
    FourCC subtype = 0;
    FourCC manufacturer = 0;
    uint32_t flags = 0;
    uint32_t mask = 0;
};

struct CodecInfo {
    std::string name;
    uint32_t flags = 0;  // capability flags (kCodecCannotCompress)
};

// Bit of a compressor's capability flags: it takes data-rate parameters.
constexpr uint32_t kCodecRateControl = 0x800000;

// What a compressor wrote into an image description: its codec, the picture's size and depth,
// the byte size of the last compressed frame, the pixel format it was compressed from and the
// byte count of the codec's private data that follows the record in the handle.
struct ImageDescription {
    FourCC codec = 0;
    int16_t width = 0;
    int16_t height = 0;
    int16_t depth = 0;
    int32_t datasize = 0;
    FourCC pixelformat = 0;
    int32_t extrasize = 0;
};

// Data-rate parameters of a compression sequence: bytes a second (0: the codec's default),
// the duration of a frame in milliseconds, the key-frame rate and the least qualities.
struct DataRateParams {
    int32_t datarate = 0;
    int32_t overrun = 0;
    int32_t frame_ms = 0;
    int32_t keyframe_rate = 0;
    int32_t min_spatial = 0;
    int32_t min_temporal = 0;
};

// A sample's flag: it does not decode on its own.
constexpr int16_t kSampleNotSync = 1;

struct CodecName {
    FourCC type = 0;
    std::string name;
};

struct HandleRec;
struct MovieRec;
struct EditStateRec;
struct VRRec;
struct CallbackRec;
struct ControllerRec;
struct TrackRec;
struct MediaRec;
struct UserDataRec;
struct WorldRec;
struct ComponentRec;
struct InstanceRec;
struct AtomContainerRec;
struct SequenceRec;

using Handle = HandleRec *;
using Movie = MovieRec *;
using Track = TrackRec *;
using Media = MediaRec *;
using UserData = UserDataRec *;
using World = WorldRec *;
using Component = const ComponentRec *;
using Instance = InstanceRec *;
using AtomContainer = AtomContainerRec *;
using Callback = CallbackRec *;
using Controller = ControllerRec *;
using CompressionSequence = SequenceRec *;
using EditState = EditStateRec *;
// The viewer of a panorama or object movie's track.
using VRInstance = VRRec *;


// Called when an asynchronous preroll ends, with its result.
using PrerollFn = void (*)(Movie m, Err result, void *refcon);
// Called at an extreme of the time base.
using CallbackFn = void (*)(Callback cb, void *refcon);
// Called while a file is converted into a movie: a result other than 0 cancels.
using ProgressFn = Err (*)(Movie m, int16_t message, int16_t operation, Fixed percent, void *refcon);
// Called for a controller's actions: true when it has handled the action.
using ControllerFilterFn = bool (*)(Controller c, int16_t action, void *params, void *refcon);
// A controller's action: the movie's box changed.
constexpr int16_t kControllerSizeChanged = 26;
// An X11 window, as a number.
using NativeWindow = uintptr_t;
// An atom of a container; 0 names the container itself as a parent.
using Atom = int32_t;
// An open movie file: a small positive number (at most 32767), 0 for none.
using Storage = intptr_t;

// An event given to a flash media: its kind ('clik', 'cend', 'move', 'key '), a point (vertical
// then horizontal) and four words of payload.
struct FlashEvent {
    int32_t version = 2;
    FourCC kind = 0;
    int16_t v = 0, h = 0;
    int32_t flags = 0;
    int32_t payload[4] = {};
};
// The controller action that runs the actions a flash media answered for an event: its
// parameters are the container, the atom, the flash track and a reference.
constexpr int16_t kControllerExecuteActions = 63;
struct ControllerActions {
    AtomContainer container = nullptr;
    Atom atom = 0;
    Track track = nullptr;
    void *refcon = nullptr;
};

// ---- audio extraction ----
// A movie's sound decoded into interleaved linear samples of the format, rate and channel count
// asked for, from the time asked for, a buffer at a time.

// Property classes: the sound given out, and the movie it comes from.
constexpr FourCC kExtractionAudio = fourcc('x', 'a', 'u', 'd');
constexpr FourCC kExtractionMovie = fourcc('x', 'm', 'o', 'v');
// Properties: of the sound, its stream description and channel layout; of the movie, the time
// the next buffer starts at (a TimeRecord).
constexpr FourCC kPropStreamDescription = fourcc('a', 's', 'b', 'd');
constexpr FourCC kPropChannelLayout = fourcc('c', 'l', 'a', 'y');
constexpr FourCC kPropCurrentTime = fourcc('c', 'u', 'r', 't');
// Flags of a property's description: it can be set, it can be read.
constexpr uint32_t kPropCanSet = 1;
constexpr uint32_t kPropCanGet = 2;

constexpr FourCC kLinearPCM = fourcc('l', 'p', 'c', 'm');
// Sample format flags of a stream description.
constexpr uint32_t kAudioFloat = 1;
constexpr uint32_t kAudioBigEndian = 2;
constexpr uint32_t kAudioSignedInteger = 4;
constexpr uint32_t kAudioPacked = 8;
constexpr uint32_t kAudioNonInterleaved = 0x20;
// The fill's flag: the sound has ended (the buffer holds its last frames, or none).
constexpr uint32_t kExtractionComplete = 1;

struct AudioStreamDescription {
    double sample_rate = 0;
    FourCC format = kLinearPCM;
    uint32_t flags = 0;
    uint32_t bytes_per_packet = 0;
    uint32_t frames_per_packet = 1;
    uint32_t bytes_per_frame = 0;
    uint32_t channels = 0;
    uint32_t bits = 0;
    uint32_t reserved = 0;
};
static_assert(sizeof(AudioStreamDescription) == 40, "a stream description is 40 bytes");

// A channel layout: its tag carries the channel count in the low 16 bits.
struct AudioChannelLayout {
    uint32_t tag = 0;
    uint32_t bitmap = 0;
    uint32_t descriptions = 0;
    uint8_t description[20] = {};
};
static_assert(sizeof(AudioChannelLayout) == 32, "a channel layout is 32 bytes");

struct AudioBuffer {
    uint32_t channels = 0;
    uint32_t size = 0;  // bytes: the room on the way in, what was written on the way out
    void *data = nullptr;
};
struct AudioBufferList {
    uint32_t count = 0;
    AudioBuffer buffers[1];
};

struct TimeRecord {
    int64_t value = 0;
    TimeScale scale = 0;
    void *base = nullptr;
};

struct AudioExtractionRec;
using AudioExtraction = AudioExtractionRec *;

// The optional entry points of the newer client layer, bound by name through extension().
using MediaContainsDisplayOffsetsFn = uint8_t (*)(Media);
using GetMediaDisplayDurationFn = TimeValue (*)(Media);
using AudioExtractionBeginFn = Err (*)(Movie, uint32_t flags, AudioExtraction *out);
using AudioExtractionEndFn = Err (*)(AudioExtraction);
// `frames` in: at most this many; out: how many were written into the first buffer.
using AudioExtractionFillBufferFn = Err (*)(AudioExtraction, uint32_t *frames, AudioBufferList *list, uint32_t *flags);
using AudioExtractionGetPropertyFn = Err (*)(AudioExtraction, FourCC cls, FourCC id, size_t size, void *value,
                                             size_t *used);
using AudioExtractionGetPropertyInfoFn = Err (*)(AudioExtraction, FourCC cls, FourCC id, FourCC *type, size_t *size,
                                                 uint32_t *flags);
using AudioExtractionSetPropertyFn = Err (*)(AudioExtraction, FourCC cls, FourCC id, size_t size, const void *value);

class MovieFramework {
public:
    virtual ~MovieFramework() = default;

    // ---- client layer and services ----
    // Non-zero: the framework is missing or unusable.
    virtual Err initialize(int32_t flags) = 0;
    virtual void terminate() = 0;
    virtual Err enter_movies() = 0;
    virtual void exit_movies() = 0;
    virtual Err version(FourCC selector, int32_t *value) = 0;
    // An optional entry point of the newer client layer by name, or null.
    virtual void *extension(const char *name) = 0;
    // A clock that changes often enough to name files (microseconds, wrapping).
    virtual uint32_t clock_value() = 0;

    // ---- data references ----
    // A reference to the file at an absolute path.
    virtual Err dataref_from_path(const std::string &path, Handle *ref, FourCC *type) = 0;
    // A reference to a new file at an absolute path, made now and exclusively:
    // kErrDuplicateFile when it exists, kErrOpenForWrite when it cannot be made.
    virtual Err dataref_new_file(const std::string &path, Handle *ref, FourCC *type) = 0;
    virtual Err dataref_path(Handle ref, FourCC type, std::string *path) = 0;
    virtual void handle_dispose(Handle h) = 0;

    // A handle holding a copy of the bytes.
    virtual Err handle_new(const void *data, size_t size, Handle *out) = 0;
    virtual size_t handle_size(Handle h) = 0;
    // A reference to the bytes of a handle (kHandleRef), and to an address (kURLRef).
    virtual Err dataref_from_handle(Handle data, Handle *ref, FourCC *type) = 0;
    virtual Err dataref_from_url(const std::string &url, Handle *ref, FourCC *type) = 0;
    // Deletes the file a kAliasRef reference names.
    virtual Err dataref_delete(Handle ref, FourCC type) = 0;

    // ---- movies ----
    // A movie from any kind of reference. A file is read as a plain file only; bytes in a
    // handle with no protocol at all; an address through its own scheme's protocols only.
    virtual Err movie_open(Handle ref, FourCC type, int32_t flags, Movie *out, int16_t *resid) = 0;
    virtual Err movie_new(int32_t flags, Movie *out) = 0;
    virtual void movie_dispose(Movie m) = 0;
    // Draws the movie's frame of the current time into its world and box when it changed.
    virtual Err movie_task(Movie m, int32_t maxms) = 0;
    virtual TimeScale movie_timescale(Movie m) = 0;
    virtual void movie_set_timescale(Movie m, TimeScale scale) = 0;
    virtual TimeValue movie_duration(Movie m) = 0;
    virtual TimeValue movie_time(Movie m) = 0;
    virtual void movie_set_time(Movie m, TimeValue t) = 0;
    virtual Fixed movie_rate(Movie m) = 0;
    virtual void movie_set_rate(Movie m, Fixed rate) = 0;
    virtual int16_t movie_volume(Movie m) = 0;
    virtual void movie_set_volume(Movie m, int16_t volume) = 0;
    virtual void movie_box(Movie m, Rect16 *box) = 0;
    virtual void movie_set_box(Movie m, const Rect16 &box) = 0;
    virtual void movie_set_world(Movie m, World w) = 0;
    // The next (rate > 0) or previous (rate < 0) interesting time of the tracks whose media
    // type or characteristic is one of `types` (all tracks when none); -1 when there is none.
    // kErrParam for a time before 0.
    virtual Err movie_next_time(Movie m, int16_t flags, const FourCC *types, int ntypes, TimeValue t, Fixed rate,
                                TimeValue *next, TimeValue *duration) = 0;
    virtual int32_t movie_track_count(Movie m) = 0;
    // 1-based; null when there is no such track.
    virtual Track movie_track(Movie m, int32_t index) = 0;
    // The reference the movie's data comes from (a new handle the caller disposes);
    // kErrInvalidDataRef when it has none.
    virtual Err movie_default_dataref(Movie m, Handle *ref, FourCC *type) = 0;
    virtual Err movie_set_default_dataref(Movie m, Handle ref, FourCC type) = 0;
    virtual UserData movie_userdata(Movie m) = 0;
    virtual TimeValue movie_poster_time(Movie m) = 0;
    virtual void movie_set_poster_time(Movie m, TimeValue t) = 0;
    virtual int32_t movie_play_hints(Movie m) = 0;
    // The bits of `mask` take their values from `hints`.
    virtual void movie_set_play_hints(Movie m, int32_t hints, int32_t mask) = 0;
    // Readies the movie to play from the time at the rate: at once, or in the background with
    // the function called when done.
    virtual Err movie_preroll(Movie m, TimeValue t, Fixed rate) = 0;
    virtual Err movie_preroll_async(Movie m, TimeValue t, Fixed rate, PrerollFn fn, void *refcon) = 0;
    virtual void movie_abort_preroll(Movie m) = 0;
    virtual int32_t movie_load_state(Movie m) = 0;
    virtual TimeValue movie_max_loaded_time(Movie m) = 0;
    // Whether the movie's time table must be built as it loads.
    virtual bool movie_needs_timetable(Movie m) = 0;
    // Keeps the range (the whole movie when both are 0) in memory, or lets it go (kKeepInRam,
    // kUnkeepInRam).
    virtual Err movie_load_into_ram(Movie m, TimeValue start, TimeValue duration, int32_t flags) = 0;
    virtual Err track_load_into_ram(Track t, TimeValue start, TimeValue duration, int32_t flags) = 0;

    // ---- time base: where the clock turns (loop), turns back (palindrome) or stops ----
    virtual int32_t timebase_flags(Movie m) = 0;
    virtual void timebase_set_flags(Movie m, int32_t flags) = 0;
    virtual TimeValue timebase_start(Movie m) = 0;
    virtual TimeValue timebase_stop(Movie m) = 0;
    virtual void timebase_set_start(Movie m, TimeValue t) = 0;
    virtual void timebase_set_stop(Movie m, TimeValue t) = 0;
    // A callback of the movie's time base; armed with call_me, it runs inside movie_task when
    // the clock reaches an extreme named by the trigger flags.
    virtual Err callback_new(Movie m, int16_t kind, Callback *out) = 0;
    virtual Err callback_call_me(Callback cb, CallbackFn fn, void *refcon, int32_t flags) = 0;
    virtual void callback_cancel(Callback cb) = 0;
    virtual void callback_dispose(Callback cb) = 0;

    // ---- selection, copies and the scrap ----
    virtual void movie_selection(Movie m, TimeValue *start, TimeValue *duration) = 0;
    virtual void movie_set_selection(Movie m, TimeValue start, TimeValue duration) = 0;
    // Playing stays within the segment (the time base's start and stop).
    virtual void movie_set_active_segment(Movie m, TimeValue start, TimeValue duration) = 0;
    // A new movie of the range of the movie's tracks, starting at time 0.
    virtual Err movie_copy(Movie m, TimeValue start, TimeValue duration, Movie *out) = 0;
    // The box, volume, play hints, time scale and default reference.
    virtual void movie_copy_settings(Movie from, Movie to) = 0;
    // The scrap holds one movie (a copy of the one put there).
    virtual Err scrap_put_movie(Movie m) = 0;
    virtual Err movie_from_scrap(int32_t flags, Movie *out) = 0;
    // Pastes the scrap's movie at the movie's end.
    virtual Err movie_paste_scrap(Movie m) = 0;
    // Converts a file of another format into a movie file at the destination, which it takes
    // only when the conversion succeeds. flags: kConvertShowDialog asks for settings.
    virtual Err movie_convert_file(Handle src, FourCC srctype, Handle dst, FourCC dsttype, FourCC creator,
                                   int32_t flags, ProgressFn fn, void *refcon) = 0;

    // ---- tracks and media beside their times ----
    virtual bool track_enabled(Track t) = 0;
    virtual void track_set_enabled(Track t, bool on) = 0;
    virtual bool media_has_characteristic(Media md, FourCC characteristic) = 0;
    // The frame rate an MPEG media's handler publishes (16.16), 0 for other media.
    virtual Fixed media_published_rate(Media md) = 0;
    virtual int32_t media_play_hints(Media md) = 0;
    virtual void media_set_play_hints(Media md, int32_t hints, int32_t mask) = 0;
    // The time code a time code track shows at the movie's time.
    virtual Err track_timecode(Track t, TimeValue movietime, TimeCodeDef *def, TimeCodeRecord *rec) = 0;

    // ---- controllers ----
    virtual Err controller_new(Movie m, const Rect16 &box, int32_t flags, Controller *out) = 0;
    virtual void controller_dispose(Controller c) = 0;
    virtual void controller_movie_changed(Controller c) = 0;
    virtual void controller_set_filter(Controller c, ControllerFilterFn fn, void *refcon) = 0;

    // ---- window ports: a world whose pixels are shown in an X11 window when a movie is drawn
    // into it ----
    // The port of the window, made on first use; kErrParam when the window cannot be shown to.
    virtual Err port_for_window(NativeWindow window, World *out) = 0;
    // The port already made for the window, or null.
    virtual World port_find(NativeWindow window) = 0;
    virtual void port_dispose(NativeWindow window) = 0;

    // ---- tracks, media, user data ----
    virtual Err track_new(Movie m, Fixed width, Fixed height, int16_t volume, Track *out) = 0;
    virtual void track_dispose(Track t) = 0;
    virtual void track_dimensions(Track t, Fixed *width, Fixed *height) = 0;
    virtual int16_t track_volume(Track t) = 0;
    virtual Media track_media(Track t) = 0;
    virtual Err track_insert_media(Track t, TimeValue trackstart, TimeValue mediatime, TimeValue mediaduration,
                                   Fixed rate) = 0;
    virtual UserData track_userdata(Track t) = 0;
    virtual Err media_new(Track t, FourCC type, TimeScale scale, Handle ref, FourCC reftype, Media *out) = 0;
    virtual Err media_dispose(Media md) = 0;
    virtual FourCC media_type(Media md) = 0;
    virtual std::string media_handler_name(Media md) = 0;
    virtual int32_t media_sample_count(Media md) = 0;
    virtual TimeScale media_timescale(Media md) = 0;
    virtual TimeValue media_duration(Media md) = 0;
    virtual int32_t userdata_count(UserData u, FourCC type) = 0;
    // Item `index` (1-based) of the type.
    virtual Err userdata_get(UserData u, FourCC type, int32_t index, std::string *data) = 0;
    virtual Err userdata_add(UserData u, const void *data, size_t size, FourCC type) = 0;
    virtual Err userdata_remove(UserData u, FourCC type, int32_t index) = 0;

    // ---- movie files ----
    // The file is written beside its target and takes the target's place only when it is
    // closed with the movie added, so an existing file is never lost to a failed recording.
    virtual Err moviefile_create(Handle ref, FourCC reftype, FourCC creator, int16_t script, uint32_t flags,
                                 Storage *storage, Movie *movie) = 0;
    virtual Err moviefile_add(Storage storage, Movie m) = 0;
    // Adds the movie flattened (the flattening flags below), and with kFlattenHint its video
    // passed through the hint exporter when the packetiser takes its codec.
    virtual Err moviefile_add_flattened(Storage storage, Movie m, int32_t flags) {
        (void)flags;
        return moviefile_add(storage, m);
    }
    virtual Err moviefile_close(Storage storage) = 0;

    // ---- components ----
    // The next component after `previous` (null: the first) whose description matches the
    // non-zero fields of `d` (flags under the mask).
    virtual Component component_next(Component previous, const ComponentDescription &d) = 0;
    virtual Err component_info(Component c, ComponentDescription *d, std::string *name) = 0;
    virtual Err component_open(Component c, Instance *out) = 0;
    virtual void component_close(Instance i) = 0;
    virtual int32_t component_call(Instance i, int16_t selector, void *param) = 0;
    virtual bool component_has_characteristic(Component c, FourCC characteristic) = 0;
    // The compressor for a codec type (any one).
    virtual Err codec_find(FourCC type, Component *compressor) = 0;
    virtual Err codec_info(FourCC type, Component compressor, CodecInfo *info) = 0;
    // The installed codecs, every one shown.
    virtual Err codec_names(std::vector<CodecName> *names) = 0;

    // ---- movie exporters ('spit' components; kCanMovieExport marks those that write whole
    // movies) and graphics exporters ('grex') ----
    // Whether the exporter can write this movie in its format.
    virtual Err exporter_validate(Instance i, Movie m, bool *valid) {
        (void)i, (void)m, (void)valid;
        return kErrUnsupported;
    }
    // The file name extension of the exporter's files as four characters ("mov "); 0 for none.
    virtual Err exporter_extension(Instance i, FourCC *ext) {
        (void)i, (void)ext;
        return kErrUnsupported;
    }
    // The exporter's settings as a new container the caller disposes, and settings given to it
    // (copied).
    virtual Err exporter_get_settings(Instance i, AtomContainer *out) {
        (void)i, (void)out;
        return kErrUnsupported;
    }
    virtual Err exporter_set_settings(Instance i, AtomContainer c) {
        (void)i, (void)c;
        return kErrUnsupported;
    }
    // Shows the exporter's settings dialog for the range of the movie (null for a graphics
    // exporter): kErrCanceled when nothing was chosen. There are no settings dialogs here:
    // every one answers cancelled.
    virtual Err exporter_dialog(Instance i, Movie m, TimeValue start, TimeValue duration) {
        (void)i, (void)m, (void)start, (void)duration;
        return kErrCanceled;
    }
    // Writes the range of the movie into the file through the exporter (for a movie exporter the
    // whole movie; for the frame exporter the frame at `start`). The file is written beside its
    // target and renamed over it only when complete.
    virtual Err movie_export(Movie m, Handle dst, FourCC dsttype, Instance exporter, TimeValue start,
                             TimeValue duration, int32_t flags) {
        (void)m, (void)dst, (void)dsttype, (void)exporter, (void)start, (void)duration, (void)flags;
        return kErrUnsupported;
    }
    // A graphics exporter's input (a world, used while it exports) and output file.
    virtual Err grex_set_input(Instance i, World w) {
        (void)i, (void)w;
        return kErrUnsupported;
    }
    virtual Err grex_set_output(Instance i, Handle ref, FourCC type) {
        (void)i, (void)ref, (void)type;
        return kErrUnsupported;
    }
    virtual Err grex_export(Instance i) {
        (void)i;
        return kErrUnsupported;
    }

    // ---- image compression ----
    // The most bytes one frame of the pixel map's rectangle can take in the codec.
    virtual Err compress_max_size(PixMap *pm, const Rect16 &r, int16_t depth, int32_t quality, FourCC codec,
                                  Component compressor, int32_t *size) {
        (void)pm, (void)r, (void)depth, (void)quality, (void)codec, (void)compressor, (void)size;
        return kErrUnsupported;
    }
    // Compresses the rectangle into `data` (of `capacity` bytes) and fills the description
    // (its data size is the frame's byte count).
    virtual Err compress_image(PixMap *pm, const Rect16 &r, int32_t quality, FourCC codec, Handle desc, void *data,
                               size_t capacity) {
        (void)pm, (void)r, (void)quality, (void)codec, (void)desc, (void)data, (void)capacity;
        return kErrUnsupported;
    }
    // A sequence compressing frames of one size in turn, each key frame `keyrate` frames apart.
    virtual Err cseq_begin(CompressionSequence *out, PixMap *pm, const Rect16 &r, FourCC codec, Component compressor,
                           int32_t spatial, int32_t temporal, int32_t keyrate, int32_t flags, Handle desc) {
        (void)out, (void)pm, (void)r, (void)codec, (void)compressor, (void)spatial, (void)temporal, (void)keyrate,
            (void)flags, (void)desc;
        return kErrUnsupported;
    }
    // Compresses the next frame into `data`; its byte count and whether it decodes on its own.
    virtual Err cseq_frame(CompressionSequence s, PixMap *pm, const Rect16 &r, int32_t flags, void *data,
                           size_t capacity, int32_t *size, bool *sync) {
        (void)s, (void)pm, (void)r, (void)flags, (void)data, (void)capacity, (void)size, (void)sync;
        return kErrUnsupported;
    }
    virtual void cseq_end(CompressionSequence s) { (void)s; }
    virtual Err cseq_datarate(CompressionSequence s, DataRateParams *p) {
        (void)s, (void)p;
        return kErrUnsupported;
    }
    virtual Err cseq_set_datarate(CompressionSequence s, const DataRateParams &p) {
        (void)s, (void)p;
        return kErrUnsupported;
    }
    // Decodes one compressed frame of the description into the world (scaled to its port).
    virtual Err decompress_image(const std::string &data, Handle desc, World w) {
        (void)data, (void)desc, (void)w;
        return kErrUnsupported;
    }
    // The record of an image description handle; kErrParam when it holds none.
    virtual Err image_description(Handle desc, ImageDescription *out) {
        (void)desc, (void)out;
        return kErrUnsupported;
    }

    // ---- media samples ----
    virtual Err media_begin_edits(Media md) {
        (void)md;
        return kErrUnsupported;
    }
    virtual Err media_end_edits(Media md) {
        (void)md;
        return kErrUnsupported;
    }
    // Adds `count` samples of the same bytes, each lasting `duration` media units; the media
    // time of the first. Only between the media's begin and end of edits.
    virtual Err media_add_sample(Media md, const void *data, size_t size, TimeValue duration, Handle desc,
                                 int32_t count, int16_t flags, TimeValue *sampletime) {
        (void)md, (void)data, (void)size, (void)duration, (void)desc, (void)count, (void)flags, (void)sampletime;
        return kErrUnsupported;
    }
    // The next (rate > 0) or previous interesting time of a media's own samples, in its units;
    // -1 when there is none.
    virtual Err media_next_time(Media md, int16_t flags, TimeValue t, Fixed rate, TimeValue *next) {
        (void)md, (void)flags, (void)t, (void)rate, (void)next;
        return kErrUnsupported;
    }
    // The bytes and description of the sample playing at the media time.
    virtual Err media_sample(Media md, TimeValue t, std::string *data, Handle desc) {
        (void)md, (void)t, (void)data, (void)desc;
        return kErrUnsupported;
    }

    // ---- offscreen worlds ----
    virtual Err world_new(World *out, FourCC format, const Rect16 &bounds) = 0;
    // A world on the caller's pixels (kept by the caller).
    virtual Err world_new_on(World *out, FourCC format, const Rect16 &bounds, void *base, int32_t rowbytes) = 0;
    virtual void world_dispose(World w) = 0;
    virtual PixMap *world_pixmap(World w) = 0;
    virtual Rect16 *world_port_rect(World w) = 0;
    virtual bool pixels_lock(PixMap *pm) = 0;
    virtual void pixels_unlock(PixMap *pm) = 0;
    virtual void *pixels_base(PixMap *pm) = 0;

    // ---- audio extraction (the entry points of extension() call these) ----
    // The movie's first sound track, from time 0, as interleaved 32-bit floats of the track's
    // rate and channel count until other properties are set. kErrInvalidMedia without sound.
    virtual Err audio_begin(Movie m, uint32_t flags, AudioExtraction *out) = 0;
    virtual Err audio_end(AudioExtraction x) = 0;
    virtual Err audio_fill(AudioExtraction x, uint32_t *frames, AudioBufferList *list, uint32_t *flags) = 0;
    virtual Err audio_get_property(AudioExtraction x, FourCC cls, FourCC id, size_t size, void *value,
                                   size_t *used) = 0;
    virtual Err audio_get_property_info(AudioExtraction x, FourCC cls, FourCC id, FourCC *type, size_t *size,
                                        uint32_t *flags) = 0;
    virtual Err audio_set_property(AudioExtraction x, FourCC cls, FourCC id, size_t size, const void *value) = 0;

    // ---- atom containers ----
    virtual Err atoms_new(AtomContainer *out) = 0;
    virtual Err atoms_dispose(AtomContainer c) = 0;
    // Inserts a child of `parent` at `index` (1-based; 0 appends).
    virtual Err atoms_insert(AtomContainer c, Atom parent, FourCC type, int32_t id, int16_t index, const void *data,
                             size_t size, Atom *out) = 0;
    // Children of `parent` of the type (0: of every type).
    virtual int16_t atoms_count(AtomContainer c, Atom parent, FourCC type) = 0;
    // The child of `parent` after `previous` (0: the first) of the type (0: any); 0 when none.
    virtual Err atoms_next(AtomContainer c, Atom parent, FourCC type, Atom previous, Atom *out) = 0;
    virtual Err atoms_type_id(AtomContainer c, Atom atom, FourCC *type, int32_t *id) = 0;
    virtual Err atoms_data(AtomContainer c, Atom atom, std::string *data) = 0;
    // Replaces the atom's data.
    virtual Err atoms_set_data(AtomContainer c, Atom atom, const void *data, size_t size) {
        (void)c, (void)atom, (void)data, (void)size;
        return kErrUnsupported;
    }
    // Removes the atom and everything below it.
    virtual Err atoms_remove(AtomContainer c, Atom atom) {
        (void)c, (void)atom;
        return kErrUnsupported;
    }
    // A new container holding a copy of the atom's data as its own atoms (the atom's data holds
    // a container, as an effect's description does), and a container's atoms flattened into
    // bytes that such an atom can hold.
    virtual Err atoms_from_bytes(const std::string &bytes, AtomContainer *out) {
        (void)bytes, (void)out;
        return kErrUnsupported;
    }
    virtual Err atoms_to_bytes(AtomContainer c, std::string *out) {
        (void)c, (void)out;
        return kErrUnsupported;
    }

    // ---- editing: ranges of time cut, inserted and scaled, in the movie's time units ----
    // The range of the source movie put into the destination at a time (the source may be the
    // destination): each source track's material goes into the destination track of the same
    // kind in the same order, or a new track; the destination's other tracks get an empty range
    // there, so that everything after it moves on.
    virtual Err movie_insert_segment(Movie src, TimeValue start, TimeValue duration, Movie dst, TimeValue at) {
        (void)src, (void)start, (void)duration, (void)dst, (void)at;
        return kErrUnsupported;
    }
    virtual Err movie_insert_empty(Movie m, TimeValue at, TimeValue duration) {
        (void)m, (void)at, (void)duration;
        return kErrUnsupported;
    }
    virtual Err movie_delete_segment(Movie m, TimeValue start, TimeValue duration) {
        (void)m, (void)start, (void)duration;
        return kErrUnsupported;
    }
    // The range played over a new length.
    virtual Err movie_scale_segment(Movie m, TimeValue start, TimeValue duration, TimeValue length) {
        (void)m, (void)start, (void)duration, (void)length;
        return kErrUnsupported;
    }
    // The same on one track (times of the movie the track is in).
    virtual Err track_insert_segment(Track src, TimeValue start, TimeValue duration, Track dst, TimeValue at) {
        (void)src, (void)start, (void)duration, (void)dst, (void)at;
        return kErrUnsupported;
    }
    virtual Err track_insert_empty(Track t, TimeValue at, TimeValue duration) {
        (void)t, (void)at, (void)duration;
        return kErrUnsupported;
    }
    virtual Err track_delete_segment(Track t, TimeValue start, TimeValue duration) {
        (void)t, (void)start, (void)duration;
        return kErrUnsupported;
    }
    virtual Err track_scale_segment(Track t, TimeValue start, TimeValue duration, TimeValue length) {
        (void)t, (void)start, (void)duration, (void)length;
        return kErrUnsupported;
    }
    // The next (rate > 0) or previous interesting time of one track, as movie_next_time.
    virtual Err track_next_time(Track t, int16_t flags, TimeValue from, Fixed rate, TimeValue *next) {
        (void)t, (void)flags, (void)from, (void)rate, (void)next;
        return kErrUnsupported;
    }
    virtual TimeValue track_duration(Track t) {
        (void)t;
        return 0;
    }
    // The time before the track's first material, and setting it.
    virtual TimeValue track_offset(Track t) {
        (void)t;
        return 0;
    }
    virtual void track_set_offset(Track t, TimeValue offset) { (void)t, (void)offset; }
    // The track's size, volume, layer, matrix, clipping and the drawing of its media, from one
    // track to another.
    virtual Err track_copy_settings(Track from, Track to) {
        (void)from, (void)to;
        return kErrUnsupported;
    }
    virtual Err media_set_timescale(Media md, TimeScale scale) {
        (void)md, (void)scale;
        return kErrUnsupported;
    }
    // The movie's tracks, their segments and settings and the movie's own, kept to go back to:
    // going back removes tracks made since and brings back those disposed of.
    virtual EditState movie_new_edit_state(Movie m) {
        (void)m;
        return nullptr;
    }
    virtual Err movie_use_edit_state(Movie m, EditState state) {
        (void)m, (void)state;
        return kErrUnsupported;
    }
    virtual void edit_state_dispose(EditState state) { (void)state; }

    // ---- track and movie settings ----
    virtual void movie_matrix(Movie m, int32_t out[9]) { (void)m, (void)out; }
    virtual void movie_set_matrix(Movie m, const int32_t matrix[9]) { (void)m, (void)matrix; }
    virtual void track_matrix(Track t, int32_t out[9]) { (void)t, (void)out; }
    virtual void track_set_matrix(Track t, const int32_t matrix[9]) { (void)t, (void)matrix; }
    virtual int16_t track_layer(Track t) {
        (void)t;
        return 0;
    }
    virtual void track_set_layer(Track t, int16_t layer) { (void)t, (void)layer; }
    virtual void track_set_dimensions(Track t, Fixed width, Fixed height) { (void)t, (void)width, (void)height; }
    virtual void track_set_volume(Track t, int16_t volume) { (void)t, (void)volume; }
    // The track's clipping region as a new region the caller disposes (null: none), and setting
    // one (null removes it).
    virtual Region *track_clip_region(Track t) {
        (void)t;
        return nullptr;
    }
    virtual void track_set_clip_region(Track t, const Region *r) { (void)t, (void)r; }
    virtual Region *region_new(const Rect16 &r) {
        (void)r;
        return nullptr;
    }
    virtual void region_dispose(Region *r) { (void)r; }
    // A track's reference to another track of its movie, of a type: its index among that
    // type's references (from 1).
    virtual Err track_add_reference(Track t, Track to, FourCC type, int32_t *index) {
        (void)t, (void)to, (void)type, (void)index;
        return kErrUnsupported;
    }
    virtual Track track_reference(Track t, FourCC type, int32_t index) {
        (void)t, (void)type, (void)index;
        return nullptr;
    }
    // The format of a media's sample description (from 1): its codec or sound format.
    virtual Err media_sample_format(Media md, int32_t index, FourCC *format) {
        (void)md, (void)index, (void)format;
        return kErrUnsupported;
    }
    // The name of a sound format ("16-bit Big Endian").
    virtual Err sound_format_name(FourCC format, std::string *name) {
        (void)format, (void)name;
        return kErrUnsupported;
    }

    // ---- media handlers: drawing and sound ----
    virtual int16_t media_graphics_mode(Media md, uint16_t opcolor[3]) {
        (void)md, (void)opcolor;
        return 0;
    }
    virtual Err media_set_graphics_mode(Media md, int16_t mode, const uint16_t opcolor[3]) {
        (void)md, (void)mode, (void)opcolor;
        return kErrUnsupported;
    }
    // Balance, bass and treble of a sound media (signed 16-bit).
    virtual Err media_balance(Media md, int16_t *balance) {
        (void)md, (void)balance;
        return kErrUnsupported;
    }
    virtual Err media_set_balance(Media md, int16_t balance) {
        (void)md, (void)balance;
        return kErrUnsupported;
    }
    virtual Err media_bass_treble(Media md, int16_t *bass, int16_t *treble) {
        (void)md, (void)bass, (void)treble;
        return kErrUnsupported;
    }
    virtual Err media_set_bass_treble(Media md, int16_t bass, int16_t treble) {
        (void)md, (void)bass, (void)treble;
        return kErrUnsupported;
    }
    // The sound output component a sound media plays through (one the audio engine publishes);
    // null for the framework's own output.
    virtual Err media_set_sound_output(Media md, void *output) {
        (void)md, (void)output;
        return kErrUnsupported;
    }

    // ---- effects: tracks whose samples describe a video effect over source tracks ----
    // An image description for an effect (the subtype of its component); there are no effects
    // in this framework.
    virtual Err effect_description(FourCC effect, Handle *desc) {
        (void)effect, (void)desc;
        return kErrUnsupported;
    }
    // The parameter description of an effect component's instance.
    virtual Err effect_parameters(Instance i, AtomContainer *out) {
        (void)i, (void)out;
        return kErrUnsupported;
    }
    // The inputs of an effect track's media (a copy the caller disposes; kErrAtom: none).
    virtual Err media_set_input_map(Media md, AtomContainer map) {
        (void)md, (void)map;
        return kErrUnsupported;
    }
    virtual Err media_input_map(Media md, AtomContainer *out) {
        (void)md, (void)out;
        return kErrUnsupported;
    }

    // ---- flash media ----
    virtual Err flash_set_variable(Media md, const char *path, const char *name, const char *value, bool final) {
        (void)md, (void)path, (void)name, (void)value, (void)final;
        return kErrUnsupported;
    }
    virtual Err flash_get_variable(Media md, const char *path, const char *name, std::string *value) {
        (void)md, (void)path, (void)name, (void)value;
        return kErrUnsupported;
    }
    // The actions the flash content holds for the event (a new container the caller disposes).
    virtual Err flash_event_actions(Media md, const FlashEvent &event, AtomContainer *out, Atom *atom) {
        (void)md, (void)event, (void)out, (void)atom;
        return kErrUnsupported;
    }
    virtual Err controller_action(Controller c, int16_t action, void *params) {
        (void)c, (void)action, (void)params;
        return kErrUnsupported;
    }

    // ---- panoramas and object movies (VR) ----
    // The movie's VR track of that index (from 1), and its viewer through the controller; this
    // framework plays none.
    virtual Track vr_track(Movie m, int32_t index) {
        (void)m, (void)index;
        return nullptr;
    }
    virtual Err vr_instance(Track t, Controller c, VRInstance *out) {
        (void)t, (void)c, (void)out;
        return kErrUnsupported;
    }
    // Angles in the units set (0 degrees, 1 radians).
    virtual Err vr_set_angular_units(VRInstance v, int16_t units) {
        (void)v, (void)units;
        return kErrUnsupported;
    }
    // What: 0 pan, 1 tilt, 2 field of view.
    virtual float vr_angle(VRInstance v, int what) {
        (void)v, (void)what;
        return 0;
    }
    virtual Err vr_set_angle(VRInstance v, int what, float value) {
        (void)v, (void)what, (void)value;
        return kErrUnsupported;
    }
    virtual uint32_t vr_current_node(VRInstance v) {
        (void)v;
        return 0;
    }
    virtual Err vr_go_to_node(VRInstance v, uint32_t node) {
        (void)v, (void)node;
        return kErrUnsupported;
    }
    virtual Err vr_node_type(VRInstance v, uint32_t node, FourCC *type) {
        (void)v, (void)node, (void)type;
        return kErrUnsupported;
    }
    // Imaging properties (1 correction, 2 quality) of an imaging mode.
    virtual Err vr_imaging_property(VRInstance v, int16_t mode, uint32_t property, int32_t *value) {
        (void)v, (void)mode, (void)property, (void)value;
        return kErrUnsupported;
    }
    virtual Err vr_set_imaging_property(VRInstance v, int16_t mode, uint32_t property, int32_t value) {
        (void)v, (void)mode, (void)property, (void)value;
        return kErrUnsupported;
    }
    // The VR world: a new container the caller disposes.
    virtual Err vr_world(VRInstance v, AtomContainer *out) {
        (void)v, (void)out;
        return kErrUnsupported;
    }
};

// Asked before a file is written in the place of `target` (into a temporary file that is then
// renamed over it): it may follow a symbolic link, setting `target` to the file the link names,
// and answers false when the target must not be replaced (a pipe or a device, which the rename
// would swap for a plain file), having told why. Without one, every target is replaced.
using WriteTargetCheck = bool (*)(std::string &target);
// Sets the check of the files the framework writes (null: none); answers the one it replaces.
WriteTargetCheck movie_set_write_check(WriteTargetCheck check);
// Why a file the framework writes on this thread last could not be made, written or put in its
// target's place: the platform's error number (a full disk, a missing folder), or 0 when none
// failed since the last call, which clears it.
int movie_take_file_error();

// The framework in use: the FFmpeg back end unless a double was set.
MovieFramework &movie_framework();
// Puts a framework in place of the back end (null restores it); answers the one it replaces.
// The caller keeps the framework alive while it is in use.
MovieFramework *movie_framework_set(MovieFramework *f);

}  // namespace plat::movie
