// Audio extraction in the FFmpeg back end: the movie's first sound track is read from its file
// through a demuxer and decoder of its own (the drawing of frames keeps its place), converted by
// libswresample to interleaved 32-bit float or 16-bit integer samples of the rate and channel
// count asked for, and handed out a buffer at a time from the time asked for.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_records.h"
#include "platform/movie/plat_movie_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace plat::movie {

struct AudioExtractionRec {
    AVFormatContext *fmt = nullptr;
    AVCodecContext *dec = nullptr;
    SwrContext *swr = nullptr;
    AVPacket *pkt = nullptr;
    AVFrame *frame = nullptr;
    int stream = -1;
    double file_start = 0;     // seconds of the file's time line at movie time 0
    TimeScale movie_scale = 600;
    AudioStreamDescription out;
    AudioChannelLayout layout;
    bool layout_set = false;
    // Where the next frame handed out lies: `next` frames of the output rate after `from`
    // (seconds of movie time).
    double from = 0;
    int64_t next = 0;
    // The conversion is set up at the first fill after a property changed; a seek is pending
    // until then too.
    bool ready = false;
    bool sought = false;
    bool first_frame = true;   // the first decoded frame since the seek: silence fills any gap
    bool drained = false;      // the decoder gave back everything
    bool ended = false;        // and the converter too
    std::vector<uint8_t> pending;  // converted bytes not yet handed out
    size_t pending_at = 0;

    ~AudioExtractionRec() {
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
        close_format(&fmt);
    }
};

namespace {

bool supported(const AudioStreamDescription &d) {
    if (d.format != kLinearPCM || (d.flags & kAudioNonInterleaved) || d.frames_per_packet != 1) return false;
    if (d.channels < 1 || d.channels > 16 || !(d.sample_rate >= 1000 && d.sample_rate <= 384000)) return false;
    const bool is_float = (d.flags & kAudioFloat) != 0;
    if (is_float ? d.bits != 32 : (d.bits != 16 || !(d.flags & kAudioSignedInteger))) return false;
    const uint32_t frame = d.channels * d.bits / 8;
    return d.bytes_per_frame == frame && d.bytes_per_packet == frame;
}

AudioStreamDescription float_description(double rate, uint32_t channels) {
    AudioStreamDescription d;
    d.sample_rate = rate;
    d.format = kLinearPCM;
    d.flags = kAudioFloat | kAudioPacked;
    d.channels = channels;
    d.bits = 32;
    d.bytes_per_frame = d.bytes_per_packet = channels * 4;
    d.frames_per_packet = 1;
    return d;
}

int output_rate(const AudioExtractionRec &x) { return static_cast<int>(std::lround(x.out.sample_rate)); }

// Builds the converter for the decoder's sound and the description asked for.
bool configure(AudioExtractionRec &x) {
    swr_free(&x.swr);
    AVChannelLayout in{}, out{};
    if (x.dec->ch_layout.nb_channels <= 0) return false;
    if (av_channel_layout_copy(&in, &x.dec->ch_layout) < 0) return false;
    if (in.order == AV_CHANNEL_ORDER_UNSPEC) {
        const int n = in.nb_channels;
        av_channel_layout_uninit(&in);
        av_channel_layout_default(&in, n);
    }
    av_channel_layout_default(&out, static_cast<int>(x.out.channels));
    const AVSampleFormat fmt = (x.out.flags & kAudioFloat) ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
    const int r = swr_alloc_set_opts2(&x.swr, &out, fmt, output_rate(x), &in, x.dec->sample_fmt, x.dec->sample_rate, 0,
                                      nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (r < 0 || !x.swr || swr_init(x.swr) < 0) {
        swr_free(&x.swr);
        return false;
    }
    return true;
}

// Moves the reading to `from` (seconds of movie time): the demuxer to a point at or before it,
// the decoder and converter emptied.
void seek(AudioExtractionRec &x) {
    const AVStream *st = x.fmt->streams[x.stream];
    const double at = x.file_start + x.from;
    const int64_t ts = static_cast<int64_t>(std::floor(at * st->time_base.den / st->time_base.num));
    if (av_seek_frame(x.fmt, x.stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(x.fmt, -1, x.fmt->start_time != AV_NOPTS_VALUE ? x.fmt->start_time : 0, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(x.dec);
    x.pending.clear();
    x.pending_at = 0;
    x.first_frame = true;
    x.drained = x.ended = false;
    x.next = 0;
}

void append_silence(AudioExtractionRec &x, int64_t frames) {
    if (frames <= 0) return;
    x.pending.resize(x.pending.size() + static_cast<size_t>(frames) * x.out.bytes_per_frame, 0);
}

// Converts `count` input samples from sample `skip` of the frame (all that is left at the end:
// null input) and appends them.
bool convert(AudioExtractionRec &x, const AVFrame *f, int skip) {
    const uint8_t *in[AV_NUM_DATA_POINTERS] = {};
    int count = 0;
    if (f) {
        const int bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(f->format));
        const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format));
        const int channels = f->ch_layout.nb_channels;
        for (int p = 0; p < (planar ? channels : 1) && p < AV_NUM_DATA_POINTERS; ++p)
            in[p] = f->extended_data[p] + static_cast<ptrdiff_t>(skip) * bytes * (planar ? 1 : channels);
        count = f->nb_samples - skip;
    }
    const int room = swr_get_out_samples(x.swr, count);
    if (room < 0) return false;
    if (room == 0) return true;
    const size_t at = x.pending.size();
    x.pending.resize(at + static_cast<size_t>(room) * x.out.bytes_per_frame);
    uint8_t *dst = x.pending.data() + at;
    const int made = swr_convert(x.swr, &dst, room, f ? in : nullptr, count);
    if (made < 0) {
        x.pending.resize(at);
        return false;
    }
    x.pending.resize(at + static_cast<size_t>(made) * x.out.bytes_per_frame);
    return true;
}

// A decoded frame: the part before the time asked for is dropped (the first frame after a seek
// that starts later is preceded by silence), the rest converted.
bool take(AudioExtractionRec &x, const AVFrame *f) {
    const AVStream *st = x.fmt->streams[x.stream];
    const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    int skip = 0;
    if (pts != AV_NOPTS_VALUE && x.first_frame) {
        const double start = static_cast<double>(pts) * st->time_base.num / st->time_base.den - x.file_start;
        if (start + static_cast<double>(f->nb_samples) / f->sample_rate <= x.from) return true;  // all before it
        if (start < x.from) {
            skip = static_cast<int>(std::lround((x.from - start) * f->sample_rate));
            skip = std::clamp(skip, 0, f->nb_samples);
        } else {
            append_silence(x, std::lround((start - x.from) * output_rate(x)));
        }
    }
    x.first_frame = false;
    if (skip >= f->nb_samples) return true;
    return convert(x, f, skip);
}

// Decodes until some converted bytes are added or the sound ends.
void decode_more(AudioExtractionRec &x) {
    const size_t before = x.pending.size();
    int errors = 0;
    while (!x.ended && x.pending.size() == before) {
        const int r = avcodec_receive_frame(x.dec, x.frame);
        if (r == 0) {
            if (!take(x, x.frame)) x.ended = true;
            av_frame_unref(x.frame);
            continue;
        }
        if (r == AVERROR_EOF || (r != AVERROR(EAGAIN) && ++errors > 8)) {
            // What the converter still holds ends the sound.
            if (!x.first_frame) convert(x, nullptr, 0);
            x.ended = true;
            break;
        }
        if (x.drained) {
            avcodec_send_packet(x.dec, nullptr);
            continue;
        }
        if (av_read_frame(x.fmt, x.pkt) < 0) {
            x.drained = true;
            avcodec_send_packet(x.dec, nullptr);
            continue;
        }
        if (x.pkt->stream_index == x.stream) avcodec_send_packet(x.dec, x.pkt);  // a damaged packet is skipped
        av_packet_unref(x.pkt);
    }
}

void to_big_endian(uint8_t *data, size_t bytes, uint32_t bits) {
    const size_t width = bits / 8;
    for (size_t i = 0; i + width <= bytes; i += width) std::reverse(data + i, data + i + width);
}

}  // namespace

Err FfmpegFramework::audio_begin(Movie m, uint32_t, AudioExtraction *out) {
    if (!out) return kErrParam;
    *out = nullptr;
    if (!m) return kErrInvalidMovie;
    if (!m->source) return kErrInvalidMedia;
    int stream = -1;
    const std::vector<StreamInfo> &streams = m->source->streams();
    for (size_t i = 0; i < streams.size() && stream < 0; ++i)
        if (streams[i].kind == AVMEDIA_TYPE_AUDIO) stream = static_cast<int>(i);
    if (stream < 0) return kErrInvalidMedia;
    std::unique_ptr<AudioExtractionRec> x(new (std::nothrow) AudioExtractionRec);
    if (!x) return kErrMemory;
    if (open_format(m->source->input(), &x->fmt) < 0 || static_cast<int>(x->fmt->nb_streams) <= stream)
        return kErrBadMovieData;
    const AVStream *st = x->fmt->streams[stream];
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return kErrBadMovieData;
    x->dec = avcodec_alloc_context3(codec);
    x->pkt = av_packet_alloc();
    x->frame = av_frame_alloc();
    if (!x->dec || !x->pkt || !x->frame) return kErrMemory;
    if (avcodec_parameters_to_context(x->dec, st->codecpar) < 0) return kErrBadMovieData;
    x->dec->pkt_timebase = st->time_base;
    x->dec->thread_count = 1;
    if (avcodec_open2(x->dec, codec, nullptr) < 0 || x->dec->sample_rate <= 0 || x->dec->ch_layout.nb_channels <= 0)
        return kErrBadMovieData;
    // Only the sound is read.
    for (unsigned i = 0; i < x->fmt->nb_streams; ++i)
        if (static_cast<int>(i) != stream) x->fmt->streams[i]->discard = AVDISCARD_ALL;
    x->stream = stream;
    x->file_start = m->source->start_seconds();
    x->movie_scale = m->timescale > 0 ? m->timescale : 600;
    x->out = float_description(x->dec->sample_rate, static_cast<uint32_t>(x->dec->ch_layout.nb_channels));
    *out = x.release();
    return kOk;
}

Err FfmpegFramework::audio_end(AudioExtraction x) {
    if (!x) return kErrParam;
    delete x;
    return kOk;
}

Err FfmpegFramework::audio_fill(AudioExtraction x, uint32_t *frames, AudioBufferList *list, uint32_t *flags) {
    if (!x || !frames || !list || list->count < 1 || (!list->buffers[0].data && list->buffers[0].size)) return kErrParam;
    if (flags) *flags = 0;
    if (!x->ready) {
        if (!configure(*x)) return kErrBadMovieData;
        x->ready = true;
        x->sought = false;
    }
    if (!x->sought) {
        seek(*x);
        x->sought = true;
    }
    const size_t frame = x->out.bytes_per_frame;
    const size_t want = std::min<size_t>(*frames, list->buffers[0].size / frame);
    while (x->pending.size() - x->pending_at < want * frame && !x->ended) decode_more(*x);
    const size_t n = std::min(want, (x->pending.size() - x->pending_at) / frame);
    auto *dst = static_cast<uint8_t *>(list->buffers[0].data);
    if (n) {
        std::memcpy(dst, x->pending.data() + x->pending_at, n * frame);
        if (x->out.flags & kAudioBigEndian) to_big_endian(dst, n * frame, x->out.bits);
    }
    x->pending_at += n * frame;
    if (x->pending_at > x->pending.size() / 2) {
        x->pending.erase(x->pending.begin(), x->pending.begin() + static_cast<ptrdiff_t>(x->pending_at));
        x->pending_at = 0;
    }
    x->next += static_cast<int64_t>(n);
    *frames = static_cast<uint32_t>(n);
    list->buffers[0].size = static_cast<uint32_t>(n * frame);
    list->buffers[0].channels = x->out.channels;
    if (flags && x->ended && x->pending_at == x->pending.size()) *flags |= kExtractionComplete;
    return kOk;
}

Err FfmpegFramework::audio_get_property(AudioExtraction x, FourCC cls, FourCC id, size_t size, void *value,
                                        size_t *used) {
    if (!x || !value) return kErrParam;
    if (cls == kExtractionAudio && id == kPropStreamDescription) {
        if (size < sizeof(AudioStreamDescription)) return kErrParam;
        std::memcpy(value, &x->out, sizeof x->out);
        if (used) *used = sizeof x->out;
        return kOk;
    }
    if (cls == kExtractionAudio && id == kPropChannelLayout) {
        if (size < sizeof(AudioChannelLayout)) return kErrParam;
        AudioChannelLayout l = x->layout;
        if (!x->layout_set) l.tag = (101u << 16) | x->out.channels;  // a layout of that many channels
        std::memcpy(value, &l, sizeof l);
        if (used) *used = sizeof l;
        return kOk;
    }
    if (cls == kExtractionMovie && id == kPropCurrentTime) {
        if (size < sizeof(TimeRecord)) return kErrParam;
        TimeRecord t;
        t.scale = x->movie_scale;
        t.value = std::llround((x->from + static_cast<double>(x->next) / x->out.sample_rate) * x->movie_scale);
        std::memcpy(value, &t, sizeof t);
        if (used) *used = sizeof t;
        return kOk;
    }
    return kErrUnknownSelector;
}

Err FfmpegFramework::audio_get_property_info(AudioExtraction x, FourCC cls, FourCC id, FourCC *type, size_t *size,
                                             uint32_t *flags) {
    if (!x) return kErrParam;
    size_t bytes = 0;
    if (cls == kExtractionAudio && id == kPropStreamDescription) bytes = sizeof(AudioStreamDescription);
    else if (cls == kExtractionAudio && id == kPropChannelLayout) bytes = sizeof(AudioChannelLayout);
    else if (cls == kExtractionMovie && id == kPropCurrentTime) bytes = sizeof(TimeRecord);
    else return kErrUnknownSelector;
    if (type) *type = id;
    if (size) *size = bytes;
    if (flags) *flags = kPropCanSet | kPropCanGet;
    return kOk;
}

Err FfmpegFramework::audio_set_property(AudioExtraction x, FourCC cls, FourCC id, size_t size, const void *value) {
    if (!x || !value) return kErrParam;
    if (cls == kExtractionAudio && id == kPropStreamDescription) {
        if (size < sizeof(AudioStreamDescription)) return kErrParam;
        AudioStreamDescription d;
        std::memcpy(&d, value, sizeof d);
        if (!supported(d)) return kErrParam;
        // The time handed out so far stays: the new format starts where the old one stopped.
        x->from += static_cast<double>(x->next) / x->out.sample_rate;
        x->next = 0;
        x->out = d;
        x->ready = false;
        return kOk;
    }
    if (cls == kExtractionAudio && id == kPropChannelLayout) {
        if (size < sizeof(AudioChannelLayout)) return kErrParam;
        AudioChannelLayout l;
        std::memcpy(&l, value, sizeof l);
        const uint32_t channels = l.tag & 0xffff;
        if (channels < 1 || channels > 16) return kErrParam;
        x->layout = l;
        x->layout_set = true;
        if (channels != x->out.channels) {
            AudioStreamDescription d = x->out;
            d.channels = channels;
            d.bytes_per_frame = d.bytes_per_packet = channels * d.bits / 8;
            x->from += static_cast<double>(x->next) / x->out.sample_rate;
            x->next = 0;
            x->out = d;
            x->ready = false;
        }
        return kOk;
    }
    if (cls == kExtractionMovie && id == kPropCurrentTime) {
        if (size < sizeof(TimeRecord)) return kErrParam;
        TimeRecord t;
        std::memcpy(&t, value, sizeof t);
        const TimeScale scale = t.scale > 0 ? t.scale : x->movie_scale;
        if (t.value < 0) return kErrParam;
        x->from = static_cast<double>(t.value) / scale;
        x->next = 0;
        x->sought = false;
        return kOk;
    }
    return kErrUnknownSelector;
}

}  // namespace plat::movie
