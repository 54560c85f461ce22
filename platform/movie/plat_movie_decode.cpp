// Decoders of pictures: of a file's stream through a demuxer of its own, and of samples added to
// a media from their spool; pictures drawn through libswscale.
#include "platform/movie/plat_movie_decode.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_samples.h"
#include "platform/movie/plat_movie_source.h"
#include "platform/movie/plat_movie_still.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace plat::movie {

namespace {

// The full-range formats that the scaler knows by their own names, and their plain twins.
AVPixelFormat plain_format(AVPixelFormat f, bool *full) {
    switch (f) {
    case AV_PIX_FMT_YUVJ420P: *full = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: *full = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: *full = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: *full = true; return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: *full = true; return AV_PIX_FMT_YUV411P;
    default: return f;
    }
}

// Decodes samples by index: the subclass gives the packets from a sample on, in decoding order.
class SampleDecoder : public FrameDecoder {
public:
    SampleDecoder(std::shared_ptr<MediaData> data, AVCodecContext *dec, bool strict)
        : FrameDecoder(std::move(data)), dec_(dec), strict_(strict) {
        pkt_ = av_packet_alloc();
        work_ = av_frame_alloc();
        cur_ = av_frame_alloc();
    }
    ~SampleDecoder() override {
        av_frame_free(&cur_);
        av_frame_free(&work_);
        av_packet_free(&pkt_);
        avcodec_free_context(&dec_);
    }
    bool ready() const { return dec_ && pkt_ && work_ && cur_; }

    const AVFrame *frame_at(size_t index) override {
        const size_t count = data_samples(*data_);
        if (!dec_ || count == 0) return nullptr;
        index = std::min(index, count - 1);
        if (cur_index_ == static_cast<long>(index)) return cur_;
        if (cur_index_ >= 0 && static_cast<long>(index) > cur_index_) {
            if (ended_) return cur_;
            // Forward from the picture we have, unless a key frame further on is nearer.
            if (static_cast<long>(key_before(index)) <= cur_index_ + 1) {
                decode_forward(index);
                return cur_;
            }
        }
        if (!seek_to(index)) return nullptr;
        return decode_forward(index) ? cur_ : nullptr;
    }

protected:
    // Positions the packets at the sample (a key frame); false when that fails.
    virtual bool position(size_t index) = 0;
    // The next packet of the stream into pkt; false at the end.
    virtual bool next_packet(AVPacket *pkt) = 0;
    // The sample a decoded picture is of, -1 when it does not say.
    virtual long index_of(const AVFrame *f) const = 0;

private:
    size_t key_before(size_t index) const {
        while (index > 0 && !data_sync(*data_, index)) --index;
        return index;
    }
    bool seek_to(size_t index) {
        av_frame_unref(cur_);
        cur_index_ = -1;
        flushed_ = ended_ = false;
        avcodec_flush_buffers(dec_);
        return position(key_before(index));
    }
    void keep(AVFrame *f) {
        const long i = index_of(f);
        av_frame_unref(cur_);
        av_frame_move_ref(cur_, f);
        cur_index_ = i >= 0 ? i : cur_index_ + 1;
    }
    bool decode_forward(size_t index) {
        int errors = 0;
        for (;;) {
            int r = avcodec_receive_frame(dec_, work_);
            if (r == 0 && strict_ && damaged(work_)) {
                av_frame_unref(work_);
                r = AVERROR_INVALIDDATA;
            }
            if (r == 0) {
                keep(work_);
                if (cur_index_ >= static_cast<long>(index)) return true;
                continue;
            }
            if (r == AVERROR_EOF) {
                ended_ = true;
                return cur_index_ >= 0;
            }
            if (r != AVERROR(EAGAIN)) {
                // A damaged picture (a packet the file ends inside of): the pictures the decoder
                // still holds come after it.
                if (++errors > 8) return cur_index_ >= 0;
                continue;
            }
            if (flushed_) {
                ended_ = true;
                return cur_index_ >= 0;
            }
            if (!next_packet(pkt_)) {
                avcodec_send_packet(dec_, nullptr);
                flushed_ = true;
                continue;
            }
            avcodec_send_packet(dec_, pkt_);  // a damaged packet is skipped
            av_packet_unref(pkt_);
        }
    }

    // A picture the decoder made of damaged data, concealing what it could not read.
    static bool damaged(const AVFrame *f) { return (f->flags & AV_FRAME_FLAG_CORRUPT) || f->decode_error_flags; }

    AVCodecContext *dec_ = nullptr;
    bool strict_ = false;   // a damaged picture is none
    AVPacket *pkt_ = nullptr;
    AVFrame *work_ = nullptr;
    AVFrame *cur_ = nullptr;
    long cur_index_ = -1;   // sample of the picture in cur_, -1 for none
    bool flushed_ = false;  // the decoder was told the stream ended
    bool ended_ = false;    // and gave everything back
};

// A stream of a movie file, read through a demuxer of its own.
class FileDecoder : public SampleDecoder {
public:
    FileDecoder(std::shared_ptr<MediaData> data, AVCodecContext *dec, AVFormatContext *fmt, bool strict)
        : SampleDecoder(std::move(data), dec, strict), fmt_(fmt) {}
    ~FileDecoder() override { close_format(&fmt_); }

protected:
    bool position(size_t index) override {
        const StreamInfo &s = info();
        const int stream = data_->stream;
        if (av_seek_frame(fmt_, stream, s.first + s.times[index], AVSEEK_FLAG_BACKWARD) >= 0 ||
            av_seek_frame(fmt_, stream, s.first, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0)
            return true;
        // Read from the start again.
        AVFormatContext *again = nullptr;
        if (open_format(data_->source->input(), &again) < 0) return false;
        if (again->nb_streams != fmt_->nb_streams) {
            close_format(&again);
            return false;
        }
        close_format(&fmt_);
        fmt_ = again;
        return true;
    }
    bool next_packet(AVPacket *pkt) override {
        for (;;) {
            if (av_read_frame(fmt_, pkt) < 0) return false;
            if (pkt->stream_index == data_->stream) return true;
            av_packet_unref(pkt);
        }
    }
    long index_of(const AVFrame *f) const override {
        const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (pts == AV_NOPTS_VALUE) return -1;
        const StreamInfo &s = info();
        auto it = std::upper_bound(s.times.begin(), s.times.end(), pts - s.origin);
        const long i = static_cast<long>(it - s.times.begin()) - 1;
        return i < 0 ? 0 : i;
    }

private:
    const StreamInfo &info() const { return data_->source->streams()[static_cast<size_t>(data_->stream)]; }
    AVFormatContext *fmt_ = nullptr;
};

// Samples added to a media, read back from their spool; each carries its index as its time.
class SpoolDecoder : public SampleDecoder {
public:
    SpoolDecoder(std::shared_ptr<MediaData> data, AVCodecContext *dec) : SampleDecoder(std::move(data), dec, false) {}

protected:
    bool position(size_t index) override {
        next_ = index;
        return true;
    }
    bool next_packet(AVPacket *pkt) override {
        const SampleSpool &sp = *data_->spool;
        if (next_ >= sp.samples.size()) return false;
        const SpooledSample &s = sp.samples[next_];
        if (!sp.read(s, &bytes_) || av_new_packet(pkt, s.size) < 0) return false;
        if (s.size) std::memcpy(pkt->data, bytes_.data(), bytes_.size());
        pkt->pts = pkt->dts = static_cast<int64_t>(next_);
        if (s.sync) pkt->flags |= AV_PKT_FLAG_KEY;
        ++next_;
        return true;
    }
    long index_of(const AVFrame *f) const override {
        const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        return pts == AV_NOPTS_VALUE ? -1 : static_cast<long>(pts);
    }

private:
    size_t next_ = 0;
    std::string bytes_;
};

// The one picture of a PNG, JPEG or TIFF file, decoded by its format's own library (which tells
// data cut short or broken, where the movie framework's decoders show the missing part black) into
// A,R,G,B once, and kept.
class StillDecoder : public FrameDecoder {
public:
    StillDecoder(std::shared_ptr<MediaData> data, const PictureHeader &header)
        : FrameDecoder(std::move(data)), header_(header) {}
    ~StillDecoder() override { av_frame_free(&frame_); }

    const AVFrame *frame_at(size_t) override {
        if (tried_) return frame_;
        tried_ = true;
        const HandleRec &in = data_->source->input();
        const PictureBytes bytes = in.bytes ? PictureBytes(in.bytes) : PictureBytes(in.path);
        frame_ = av_frame_alloc();
        if (!frame_) return nullptr;
        frame_->format = AV_PIX_FMT_ARGB;
        frame_->width = static_cast<int>(header_.width);
        frame_->height = static_cast<int>(header_.height);
        StillTarget target;
        target.width = frame_->width;
        target.height = frame_->height;
        if (av_frame_get_buffer(frame_, 0) == 0) {
            target.base = frame_->data[0];
            target.rowbytes = frame_->linesize[0];
            if (still_decode(bytes, header_, target, [] { return false; }) == StillResult::kOk) return frame_;
        }
        av_frame_free(&frame_);
        return nullptr;
    }

private:
    PictureHeader header_;
    AVFrame *frame_ = nullptr;
    bool tried_ = false;
};

// The header of a file holding one picture its format's own library decodes; kNotPicture for
// any other.
PictureHeader still_header(const MediaData &data) {
    const StreamInfo &s = data.source->streams()[static_cast<size_t>(data.stream)];
    if (!data.source->picture() || s.times.size() != 1) return PictureHeader{};
    const HandleRec &in = data.source->input();
    PictureHeader h = picture_header(in.bytes ? PictureBytes(in.bytes) : PictureBytes(in.path));
    const bool own = h.format == PictureFormat::kPng || h.format == PictureFormat::kJpeg || h.format == PictureFormat::kTiff;
    if (!own || h.kind != PictureHeader::kPicture || h.width > INT_MAX / 4 || h.height > INT_MAX) return PictureHeader{};
    return h;
}

}  // namespace

AVCodecContext *open_decoder(const AVCodecParameters *par, int threads, int num, int den, bool strict) {
    const AVCodec *codec = par ? avcodec_find_decoder(par->codec_id) : nullptr;
    if (!codec) return nullptr;
    AVCodecContext *dec = avcodec_alloc_context3(codec);
    if (!dec || avcodec_parameters_to_context(dec, par) < 0) {
        avcodec_free_context(&dec);
        return nullptr;
    }
    dec->thread_count = threads;
    dec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    dec->pkt_timebase = AVRational{num, den};
    // The JPEG decoder conceals a damaged scan unless told to fail on it; the other picture
    // decoders fail by themselves (and would refuse sound pictures for tags they do not know).
    if (strict && par->codec_id == AV_CODEC_ID_MJPEG) dec->err_recognition |= AV_EF_EXPLODE;
    if (avcodec_open2(dec, codec, nullptr) < 0) avcodec_free_context(&dec);
    return dec;
}

FrameDecoder::~FrameDecoder() { sws_freeContext(sws_); }

std::unique_ptr<FrameDecoder> FrameDecoder::make(const std::shared_ptr<MediaData> &data, int threads) {
    if (!data) return nullptr;
    if (data->source && data->stream >= 0) {
        const AVCodecParameters *par = data->source->codecpar(data->stream);
        if (!par || par->codec_type != AVMEDIA_TYPE_VIDEO || par->width <= 0 || par->height <= 0) return nullptr;
        const PictureHeader still = still_header(*data);
        if (still.kind == PictureHeader::kPicture) return std::make_unique<StillDecoder>(data, still);
        AVFormatContext *fmt = nullptr;
        if (open_format(data->source->input(), &fmt) < 0) return nullptr;
        const AVRational tb = fmt->streams[data->stream]->time_base;
        const bool strict = data->source->picture();
        AVCodecContext *dec = open_decoder(par, threads, tb.num, tb.den, strict);
        std::unique_ptr<SampleDecoder> d(dec ? new (std::nothrow) FileDecoder(data, dec, fmt, strict) : nullptr);
        if (!d) {
            if (dec) avcodec_free_context(&dec);
            close_format(&fmt);
            return nullptr;
        }
        return d->ready() ? std::move(d) : nullptr;
    }
    if (!data->spool || data->spool->descriptions.empty()) return nullptr;
    AVCodecParameters *par = avcodec_parameters_alloc();
    if (!par) return nullptr;
    AVCodecContext *dec = describe_samples(*data->spool, par) ? open_decoder(par, threads, 1, 1) : nullptr;
    avcodec_parameters_free(&par);
    if (!dec) return nullptr;
    std::unique_ptr<SampleDecoder> d(new (std::nothrow) SpoolDecoder(data, dec));
    if (!d) {
        avcodec_free_context(&dec);
        return nullptr;
    }
    return d->ready() ? std::move(d) : nullptr;
}

bool FrameDecoder::make_scaler(const ScalerKey &key) {
    sws_freeContext(sws_);
    scaler_ = ScalerKey();
    sws_ = sws_alloc_context();
    if (!sws_) return false;
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(key.src_format));
    const bool yuv = desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
    const bool dst_full = key.dst_format == AV_PIX_FMT_ARGB;
    // The range goes in with the sizes, so that the scaler is built for it from the start; the
    // chroma samples stay where the scaler puts them by default, centred between the pixels as
    // Motion JPEG has them, which is also where ffmpeg's own conversion takes them from.
    av_opt_set_int(sws_, "srcw", key.src_w, 0);
    av_opt_set_int(sws_, "srch", key.src_h, 0);
    av_opt_set_int(sws_, "src_format", key.src_format, 0);
    av_opt_set_int(sws_, "dstw", key.dst_w, 0);
    av_opt_set_int(sws_, "dsth", key.dst_h, 0);
    av_opt_set_int(sws_, "dst_format", key.dst_format, 0);
    av_opt_set_int(sws_, "sws_flags", SWS_BICUBIC, 0);
    av_opt_set_int(sws_, "src_range", yuv && key.full ? 1 : 0, 0);
    av_opt_set_int(sws_, "dst_range", dst_full ? 1 : 0, 0);
    if (sws_init_context(sws_, nullptr, nullptr) < 0) {
        sws_freeContext(sws_);
        sws_ = nullptr;
        return false;
    }
    if (yuv)
        sws_setColorspaceDetails(sws_, sws_getCoefficients(key.space), key.full ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), dst_full ? 1 : 0, 0, 1 << 16, 1 << 16);
    scaler_ = key;
    return true;
}

Err FrameDecoder::draw(const AVFrame *frame, uint8_t *dst, int stride, int width, int height, FourCC format) {
    if (!frame || !dst || width <= 0 || height <= 0 || frame->width <= 0 || frame->height <= 0) return kErrParam;
    ScalerKey key;
    key.full = frame->color_range == AVCOL_RANGE_JPEG;
    key.src_format = plain_format(static_cast<AVPixelFormat>(frame->format), &key.full);
    key.src_w = frame->width;
    key.src_h = frame->height;
    key.dst_format = format == k2vuy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_ARGB;
    key.dst_w = width;
    key.dst_h = height;
    key.space = frame->colorspace;
    if ((!sws_ || !(key == scaler_)) && !make_scaler(key)) return kErrBadMovieData;
    uint8_t *planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    if (sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0) return kErrBadMovieData;
    return kOk;
}

}  // namespace plat::movie
