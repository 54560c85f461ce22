// A movie file opened through libavformat: its streams with their sample times (from the
// file's index when it lists every sample, else from one pass over its packets). Decoders of
// its streams are made apart (plat_movie_decode.h), each reading the file on its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/movie/plat_movie.h"
#include "platform/movie/plat_movie_records.h"

struct AVFormatContext;
struct AVCodecParameters;

namespace plat::movie {

struct StreamInfo {
    int kind = 0;                  // AVMediaType
    int codec = 0;                 // AVCodecID
    uint32_t tag = 0;              // the codec tag the file gives
    int width = 0, height = 0;
    int num = 1, den = 1;          // time base
    int64_t first = 0;             // the first sample's time as the file's index gives it
    int64_t origin = 0;            // presentation time of the first sample (time base units)
    std::vector<int64_t> times;    // sample start times from `origin`, ascending (time base units)
    std::vector<uint8_t> sync;
    int64_t duration = 0;          // time base units, 0 when unknown
    bool cut = false;              // the file ends before the stream's last samples
    bool display_offsets = false;  // presentation order differs from decoding order
    std::string handler;           // the file's name for the stream's handler, or empty
    int rate_num = 0, rate_den = 0; // the frame rate the stream declares, 0 when none
    std::string timecode;          // the time code at the stream's start ("01:02:03:04"), or empty
    std::vector<uint8_t> extradata;
    Matrix matrix;                 // the display matrix the file gives the stream
    std::string title;             // the stream's own name, or empty
};

// Opens what a data reference names with the containers a movie may come in, and finds its
// streams; libavformat's result. A file is read as a plain file only and bytes in memory with no
// protocol (neither may lead the libraries to other files or addresses); an address only
// through the protocols of its own scheme. close_format ends what open_format made.
int open_format(const HandleRec &input, AVFormatContext **out);
void close_format(AVFormatContext **fmt);
// The video and sound streams of the input copied as they are into a "mov" file at `path`, with
// the movie resource first for kFlattenFastStart.
Err remux_file(const HandleRec &input, const std::string &path, int32_t flags);

class Source {
public:
    ~Source();

    // Opens the file and reads its sample tables; kErrFileNotFound, kErrNoMovieFound (not a
    // movie this back end reads, or damaged beyond reading) or kErrMemory on failure. The file
    // stays open while the source lives.
    static Err open(const HandleRec &input, std::unique_ptr<Source> &out);

    const std::vector<StreamInfo> &streams() const { return streams_; }
    const HandleRec &input() const { return input_; }
    // The codec parameters of a stream.
    const AVCodecParameters *codecpar(int stream) const;
    // The start of the file's time line in seconds.
    double start_seconds() const { return start_seconds_; }
    // Seconds, 0 when unknown.
    double duration_seconds() const { return duration_seconds_; }
    // The first video stream with pictures, -1 for none.
    int video_stream() const { return video_; }
    // The file is a picture (or a GIF's pictures), read by a picture format's reader: its
    // pictures are all it holds, so one its decoder complains of is damaged, not concealed.
    bool picture() const { return picture_; }
    // The file's own metadata ("artist", "title" ...).
    const std::vector<std::pair<std::string, std::string>> &metadata() const { return metadata_; }

private:
    Source() = default;
    bool read_index();
    bool scan_packets();

    HandleRec input_;
    AVFormatContext *fmt_ = nullptr;
    std::vector<StreamInfo> streams_;
    std::vector<std::pair<std::string, std::string>> metadata_;
    double start_seconds_ = 0;
    double duration_seconds_ = 0;
    int video_ = -1;
    bool picture_ = false;
};

}  // namespace plat::movie
