// A movie file opened through libavformat: its streams with their sample times (from the
// file's index when it lists every sample, else from one pass over its packets), and the decoder of the stream that is
// drawn, which reaches any sample by seeking to the key frame before it and decoding forward.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/movie/plat_movie.h"
#include "platform/movie/plat_movie_records.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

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
    bool display_offsets = false;  // presentation order differs from decoding order
    std::string handler;           // the file's name for the stream's handler, or empty
    int rate_num = 0, rate_den = 0; // the frame rate the stream declares, 0 when none
    std::string timecode;          // the time code at the stream's start ("01:02:03:04"), or empty
    std::vector<uint8_t> extradata;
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

    // Opens the file; kErrFileNotFound, kErrNoMovieFound (not a movie this back end reads, or
    // damaged beyond reading) or kErrMemory on failure.
    static Err open(const HandleRec &input, int threads, std::unique_ptr<Source> &out);

    const std::vector<StreamInfo> &streams() const { return streams_; }
    const HandleRec &input() const { return input_; }
    // The start of the file's time line in seconds.
    double start_seconds() const { return start_seconds_; }
    // Seconds, 0 when unknown.
    double duration_seconds() const { return duration_seconds_; }
    // The stream drawn (the first video stream), -1 for none.
    int video_stream() const { return video_; }

    // The decoded frame of sample `index` of the drawn stream, or the nearest one that could be
    // decoded; null when none can.
    const AVFrame *frame_at(size_t index);
    // Draws a frame into pixels of the format (k32ARGB or k2vuy), scaled to width × height.
    Err draw(const AVFrame *frame, uint8_t *dst, int stride, int width, int height, FourCC format);

private:
    Source() = default;
    bool read_index();
    bool scan_packets();
    bool open_decoder(int threads);
    bool seek_to(size_t index);
    long index_of(const AVFrame *f) const;
    // Decodes until a frame of sample `index` or later comes out (or the stream ends).
    bool decode_forward(size_t index);
    bool keep(AVFrame *f);

    HandleRec input_;
    AVFormatContext *fmt_ = nullptr;
    AVCodecContext *dec_ = nullptr;
    AVPacket *pkt_ = nullptr;
    AVFrame *work_ = nullptr;
    AVFrame *cur_ = nullptr;
    SwsContext *sws_ = nullptr;
    std::vector<StreamInfo> streams_;
    double start_seconds_ = 0;
    double duration_seconds_ = 0;
    int video_ = -1;
    long cur_index_ = -1;  // sample of the frame in cur_, -1 for none
    bool flushed_ = false; // the decoder was told the stream ended
    bool ended_ = false;   // and gave everything back
    // What the scaler in sws_ was made for; another picture, size, colour matrix or range makes
    // a new one, told all of them before it is first used.
    struct ScalerKey {
        int src_w = 0, src_h = 0, src_format = -1;
        int dst_w = 0, dst_h = 0, dst_format = -1;
        int space = -1;
        bool full = false;
        bool operator==(const ScalerKey &o) const {
            return src_w == o.src_w && src_h == o.src_h && src_format == o.src_format && dst_w == o.dst_w &&
                   dst_h == o.dst_h && dst_format == o.dst_format && space == o.space && full == o.full;
        }
    };
    bool make_scaler(const ScalerKey &key);
    ScalerKey scaler_;
};

}  // namespace plat::movie
