// The FFmpeg back end's client layer: initialisation, services, version, the optional entry
// points, the clock and data references; and the framework in use.
#include "platform/movie/plat_movie_ffmpeg.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <type_traits>

extern "C" {
#include <libavutil/log.h>
}

namespace plat::movie {

namespace {

// Answers the process-wide requests of the movie layer and decides which framework serves them.
// movie_framework() gives whatever movie_framework_set() installed last, or one FfmpegFramework
// made on first need. extension() hands out plain functions from a name table; the extraction
// functions ask movie_framework() again at each call, so a pointer fetched earlier follows a later
// change of framework, while the two media functions read the media record directly. File
// references are HandleRec objects of kind kAliasRef that hold an absolute path: dataref_from_path
// makes them, dataref_path reads them back and handle_dispose frees them.
uint8_t contains_display_offsets(Media md) { return md && md->display_offsets ? 1 : 0; }

// Reads the record itself and does not go through media_duration(), so a framework that overrides
// that method has no effect on this answer. A null media gives 0.
TimeValue display_duration(Media md) { return md ? md->duration : 0; }

// The audio-extraction entry points reach the framework in use.
Err extraction_begin(Movie m, uint32_t flags, AudioExtraction *out) { return movie_framework().audio_begin(m, flags, out); }
Err extraction_end(AudioExtraction x) { return movie_framework().audio_end(x); }
Err extraction_fill(AudioExtraction x, uint32_t *frames, AudioBufferList *list, uint32_t *flags) {
    return movie_framework().audio_fill(x, frames, list, flags);
}
Err extraction_get(AudioExtraction x, FourCC cls, FourCC id, size_t size, void *value, size_t *used) {
    return movie_framework().audio_get_property(x, cls, id, size, value, used);
}
Err extraction_info(AudioExtraction x, FourCC cls, FourCC id, FourCC *type, size_t *size, uint32_t *flags) {
    return movie_framework().audio_get_property_info(x, cls, id, type, size, flags);
}
Err extraction_set(AudioExtraction x, FourCC cls, FourCC id, size_t size, const void *value) {
    return movie_framework().audio_set_property(x, cls, id, size, value);
}

// Each entry point has the type its name's declaration in plat_movie.h gives.
static_assert(std::is_same_v<decltype(&extraction_begin), AudioExtractionBeginFn> &&
                  std::is_same_v<decltype(&extraction_end), AudioExtractionEndFn> &&
                  std::is_same_v<decltype(&extraction_fill), AudioExtractionFillBufferFn> &&
                  std::is_same_v<decltype(&extraction_get), AudioExtractionGetPropertyFn> &&
                  std::is_same_v<decltype(&extraction_info), AudioExtractionGetPropertyInfoFn> &&
                  std::is_same_v<decltype(&extraction_set), AudioExtractionSetPropertyFn> &&
                  std::is_same_v<decltype(&contains_display_offsets), MediaContainsDisplayOffsetsFn> &&
                  std::is_same_v<decltype(&display_duration), GetMediaDisplayDurationFn>,
              "entry point types");

struct Entry {
    const char *name;
    // The function's type is lost here; a caller has to cast the pointer back to the exact type
    // before calling it.
    void *fn;
};

// reinterpret_cast accepts any function, so a wrong signature would compile. A new row therefore
// needs its own line in the static_assert above.
const Entry kEntries[] = {
    {"MediaContainsDisplayOffsets", reinterpret_cast<void *>(&contains_display_offsets)},
    {"MovieAudioExtractionBegin", reinterpret_cast<void *>(&extraction_begin)},
    {"MovieAudioExtractionEnd", reinterpret_cast<void *>(&extraction_end)},
    {"MovieAudioExtractionFillBuffer", reinterpret_cast<void *>(&extraction_fill)},
    {"MovieAudioExtractionGetProperty", reinterpret_cast<void *>(&extraction_get)},
    {"MovieAudioExtractionGetPropertyInfo", reinterpret_cast<void *>(&extraction_info)},
    {"MovieAudioExtractionSetProperty", reinterpret_cast<void *>(&extraction_set)},
    {"GetMediaDisplayDuration", reinterpret_cast<void *>(&display_duration)},
};

// Null means that nothing is installed. The pointer is borrowed: nothing here deletes it, so an
// installed framework must outlive its use.
std::atomic<MovieFramework *> g_current{nullptr};

FfmpegFramework &backend() {
    // A local static is initialised once even when threads arrive together. As the object is not
    // deleted, code that runs during static destruction can still reach it.
    static FfmpegFramework *const f = new FfmpegFramework;  // lives as long as the process
    return *f;
}

}  // namespace

FfmpegFramework::FfmpegFramework() = default;
FfmpegFramework::~FfmpegFramework() = default;

Err FfmpegFramework::initialize(int32_t) {
    // The libraries' own messages would reach the console of every damaged file; errors come
    // back as results instead.
    av_log_set_level(AV_LOG_QUIET);
    // The flags are ignored and nothing is counted, so a repeated call changes nothing. The log
    // level belongs to the whole process and also silences other users of libavutil in it.
    return kOk;
}

// Nothing is undone here: the log level stays quiet.
void FfmpegFramework::terminate() {}

Err FfmpegFramework::enter_movies() { return kOk; }

void FfmpegFramework::exit_movies() {}

Err FfmpegFramework::version(FourCC selector, int32_t *value) {
    // The pointer is checked before the selector, so a null value with an unknown selector gives
    // kErrParam. Neither error writes to *value.
    if (!value) return kErrParam;
    if (selector != kVersionSelector) return kErrUnknownSelector;
    *value = kFrameworkVersion;
    return kOk;
}

void *FfmpegFramework::extension(const char *name) {
    if (!name) return nullptr;
    // The match is exact and case-sensitive. An unknown name ends in null, which the caller must
    // test for before calling.
    for (const Entry &e : kEntries)
        if (std::strcmp(e.name, name) == 0) return e.fn;
    return nullptr;
}

uint32_t FfmpegFramework::clock_value() {
    timespec ts{};
    // The monotonic clock does not jump when the wall clock is set. ts starts at zero, so a failed
    // call would yield 0 and not stray memory.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds are widened before the multiplication, and the sum is then cut to 32 bits, so the
    // value wraps about every 71.6 minutes. At 5000 s the sum is 5000000000 and the result
    // 705032704.
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u);
}

Err FfmpegFramework::dataref_from_path(const std::string &path, Handle *ref, FourCC *type) {
    if (!ref || path.empty() || path[0] != '/') return kErrParam;
    auto *h = new (std::nothrow) HandleRec;
    if (!h) return kErrMemory;
    // The kind is kept in the record as well as handed out through type, so that dataref_path can
    // check one against the other.
    h->kind = kAliasRef;
    h->path = path;
    *ref = h;
    if (type) *type = kAliasRef;
    return kOk;
}

Err FfmpegFramework::dataref_new_file(const std::string &path, Handle *ref, FourCC *type) {
    // Checked here, before the open, although dataref_from_path checks again: otherwise a null ref
    // would be noticed only after the file had been made.
    if (!ref || path.empty() || path[0] != '/') return kErrParam;
    // O_EXCL makes the test for an existing file and the creation one step, so two callers cannot
    // both create the same path. The mode 0666 is narrowed by the process umask.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // A path that exists gives kErrDuplicateFile; other failures, such as a missing directory,
    // give kErrOpenForWrite.
    if (fd < 0) return errno == EEXIST ? kErrDuplicateFile : kErrOpenForWrite;
    ::close(fd);
    Err err = dataref_from_path(path, ref, type);
    // Takes back the empty file made above, so that a failed call does not leave it behind.
    if (err) ::unlink(path.c_str());
    return err;
}

Err FfmpegFramework::dataref_path(Handle ref, FourCC type, std::string *path) {
    if (!ref || !path) return kErrParam;
    // Both the type passed in and the kind in the record must be kAliasRef; a mismatch on either
    // side is refused and *path keeps its old value.
    if (type != kAliasRef || ref->kind != kAliasRef) return kErrInvalidDataRef;
    *path = ref->path;
    return kOk;
}

// Deleting null does nothing. The caller's own pointer is not cleared.
void FfmpegFramework::handle_dispose(Handle h) { delete h; }

MovieFramework &movie_framework() {
    // Acquire pairs with the release half of the exchange below, so a thread that sees a newly
    // installed pointer also sees the object fully built.
    MovieFramework *f = g_current.load(std::memory_order_acquire);
    return f ? *f : backend();
}

MovieFramework *movie_framework_set(MovieFramework *f) {
    MovieFramework *old = g_current.exchange(f, std::memory_order_acq_rel);
    // Gives the built-in back end, not null, when nothing was installed, so the result can be used
    // at once or passed back later to restore it. Passing null to this function also returns to
    // the back end.
    return old ? old : &backend();
}

}  // namespace plat::movie
