// Decoders of the pictures of media data: of a movie file's stream (read through a demuxer of
// its own, reaching any sample by seeking to the key frame before it and decoding forward) or of
// samples added to a media (read from their spool). Each belongs to one movie and one thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/movie/plat_movie.h"
#include "platform/movie/plat_movie_records.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct AVCodecParameters;

namespace plat::movie {

class FrameDecoder {
public:
    virtual ~FrameDecoder();
    // A decoder of the data's pictures (threads: of the codec, 0 as many as it likes); null
    // when the data has no decodable pictures.
    static std::unique_ptr<FrameDecoder> make(const std::shared_ptr<MediaData> &data, int threads);

    const MediaData &data() const { return *data_; }
    // The decoded picture of sample `index`, or the nearest one that could be decoded; null when
    // none can. The decoder of a picture file takes no picture that its codec reports damaged.
    virtual const AVFrame *frame_at(size_t index) = 0;
    // Draws a picture into pixels of the format (k32ARGB or k2vuy), scaled to width × height.
    Err draw(const AVFrame *frame, uint8_t *dst, int stride, int width, int height, FourCC format);

protected:
    explicit FrameDecoder(std::shared_ptr<MediaData> data) : data_(std::move(data)) {}
    std::shared_ptr<MediaData> data_;

private:
    // What the scaler was made for; another picture, size, colour matrix or range makes a new
    // one, told all of them before it is first used.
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
    SwsContext *sws_ = nullptr;
    ScalerKey scaler_;
};

// Opens a decoder for a stream of codec parameters whose packets count time in `num`/`den`
// (threads as above); null when none opens. A strict decoder of JPEG pictures fails on a damaged
// scan instead of concealing it.
AVCodecContext *open_decoder(const AVCodecParameters *par, int threads, int num, int den, bool strict = false);

}  // namespace plat::movie
