// The sound of a track's segments: each file's sound read through a demuxer and decoder of its
// own from the media time a segment plays, converted by libswresample (its input rate declared
// faster or slower by the segment's scale, which resamples the sound to the new length).
#include "platform/movie/plat_movie_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "platform/movie/plat_movie_decode.h"
#include "platform/movie/plat_movie_internal.h"
#include "platform/movie/plat_movie_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace plat::movie {

// A file's sound from a media time, at a speed, converted to the rate and channels asked for.
class MediaSound {
public:
    ~MediaSound() {
        swr_free(&swr_);
        av_frame_free(&frame_);
        av_packet_free(&pkt_);
        avcodec_free_context(&dec_);
        close_format(&fmt_);
    }

    static std::unique_ptr<MediaSound> open(const std::shared_ptr<MediaData> &data, int64_t mt, double speed, int rate,
                                            int channels) {
        if (!data || !data->source || data->stream < 0) return nullptr;
        std::unique_ptr<MediaSound> s(new MediaSound);
        s->data_ = data;
        s->channels_ = channels;
        s->rate_ = rate;
        s->speed_ = speed > 0 ? speed : 1;
        if (open_format(data->source->input(), &s->fmt_) < 0) return nullptr;
        const AVStream *st = s->fmt_->streams[data->stream];
        s->dec_ = open_decoder(st->codecpar, 1, st->time_base.num, st->time_base.den);
        s->pkt_ = av_packet_alloc();
        s->frame_ = av_frame_alloc();
        if (!s->dec_ || !s->pkt_ || !s->frame_ || s->dec_->sample_rate <= 0 || s->dec_->ch_layout.nb_channels <= 0)
            return nullptr;
        for (unsigned i = 0; i < s->fmt_->nb_streams; ++i)
            if (static_cast<int>(i) != data->stream) s->fmt_->streams[i]->discard = AVDISCARD_ALL;
        AVChannelLayout in{}, out{};
        if (av_channel_layout_copy(&in, &s->dec_->ch_layout) < 0) return nullptr;
        if (in.order == AV_CHANNEL_ORDER_UNSPEC) {
            const int n = in.nb_channels;
            av_channel_layout_uninit(&in);
            av_channel_layout_default(&in, n);
        }
        av_channel_layout_default(&out, channels);
        // The input rate declared by the speed: sound played faster is read as if it were slower.
        const int declared = static_cast<int>(std::lround(s->dec_->sample_rate * speed));
        const int r = swr_alloc_set_opts2(&s->swr_, &out, AV_SAMPLE_FMT_FLT, rate, &in, s->dec_->sample_fmt,
                                          std::max(1, declared), 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        // Channels mixed down stay within full scale, as they would into integer samples.
        if (r >= 0) av_opt_set_double(s->swr_, "rematrix_maxval", 1.0, 0);
        if (r < 0 || swr_init(s->swr_) < 0) return nullptr;
        s->from_ = mt;
        // From the start the file is read as it is (a coder's first packets prime its decoder);
        // elsewhere from a little before the time, so that the decoder is primed by then.
        if (mt > 0) {
            const StreamInfo &info = data->source->streams()[static_cast<size_t>(data->stream)];
            const int64_t preroll = data->scale / 5;
            const int64_t ts = info.origin + std::max<int64_t>(0, mt - preroll) / std::max<int64_t>(1, data->unit);
            if (av_seek_frame(s->fmt_, data->stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
                av_seek_frame(s->fmt_, data->stream, info.first, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        }
        return s;
    }

    // Up to n frames into out; fewer at the end of the sound.
    bool read(float *out, size_t n, size_t *got) {
        *got = 0;
        while (*got < n) {
            size_t have = (pending_.size() - at_) / static_cast<size_t>(channels_);
            if (drop_ > 0 && have > 0) {
                const size_t dropped = static_cast<size_t>(std::min<int64_t>(drop_, static_cast<int64_t>(have)));
                at_ += dropped * static_cast<size_t>(channels_);
                drop_ -= static_cast<int64_t>(dropped);
                continue;
            }
            if (have > 0) {
                const size_t take = std::min(have, n - *got);
                std::memcpy(out + *got * static_cast<size_t>(channels_), pending_.data() + at_,
                            take * static_cast<size_t>(channels_) * sizeof(float));
                at_ += take * static_cast<size_t>(channels_);
                *got += take;
                continue;
            }
            pending_.clear();
            at_ = 0;
            if (ended_) break;
            if (!more()) return false;
        }
        return true;
    }

private:
    MediaSound() = default;

    // Decodes until some converted frames are pending or the sound ends.
    bool more() {
        int errors = 0;
        while (pending_.empty() && !ended_) {
            const int r = avcodec_receive_frame(dec_, frame_);
            if (r == 0) {
                const bool ok = take(frame_);
                av_frame_unref(frame_);
                if (!ok) return false;
                continue;
            }
            if (r == AVERROR_EOF || (r != AVERROR(EAGAIN) && ++errors > 8)) {
                convert(nullptr, 0, 0);  // what the converter still holds
                ended_ = true;
                break;
            }
            if (drained_) {
                avcodec_send_packet(dec_, nullptr);
                continue;
            }
            if (av_read_frame(fmt_, pkt_) < 0) {
                drained_ = true;
                avcodec_send_packet(dec_, nullptr);
                continue;
            }
            if (pkt_->stream_index == data_->stream) avcodec_send_packet(dec_, pkt_);  // a damaged packet is skipped
            av_packet_unref(pkt_);
        }
        return true;
    }

    // A decoded frame. Media time 0 is where the sound starts in the file (after the frames a
    // coder primes itself with). Before the time asked for, a little sound goes through the
    // converter, whose output of it is then dropped: the decoder and resampler are primed when
    // the time asked for comes. What lies before that is dropped whole.
    bool take(const AVFrame *f) {
        if (started_) return convert(f, 0, f->nb_samples);
        const StreamInfo &info = data_->source->streams()[static_cast<size_t>(data_->stream)];
        const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (pts == AV_NOPTS_VALUE) {
            started_ = true;
            return convert(f, 0, f->nb_samples);
        }
        // In the frame's samples: its first one, and the one asked for.
        const int rate = f->sample_rate;
        const int64_t first = av_rescale((pts - info.origin) * data_->unit, rate, data_->scale);
        const int64_t from = av_rescale(from_, rate, data_->scale);
        if (first > from) {
            // The sound starts after the time asked for: silence until it does.
            const double seconds = static_cast<double>(first - from) / (rate * speed_);
            pending_.resize(pending_.size() + static_cast<size_t>(std::llround(seconds * rate_)) * static_cast<size_t>(channels_),
                            0.0f);
            started_ = true;
            return convert(f, 0, f->nb_samples);
        }
        // The primed part starts on a sample whose converted place is a whole output frame.
        const int64_t declared = std::max<int64_t>(1, std::llround(rate * speed_));
        const int64_t step = declared / std::gcd(declared, static_cast<int64_t>(rate_));
        const int64_t keep = std::min<int64_t>(from - first, kPrimed) / step * step;
        if (first + f->nb_samples <= from - keep) return true;
        started_ = true;
        const int64_t at = from - keep;
        drop_ = keep / step * (rate_ * step / declared);
        const int skip = static_cast<int>(at - first);
        return convert(f, skip, f->nb_samples - skip);
    }

    bool convert(const AVFrame *f, int skip, int count) {
        const uint8_t *in[AV_NUM_DATA_POINTERS] = {};
        if (f) {
            const int bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(f->format));
            const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format));
            const int ch = f->ch_layout.nb_channels;
            for (int p = 0; p < (planar ? ch : 1) && p < AV_NUM_DATA_POINTERS; ++p)
                in[p] = f->extended_data[p] + static_cast<ptrdiff_t>(skip) * bytes * (planar ? 1 : ch);
        }
        const int room = swr_get_out_samples(swr_, f ? count : 0);
        if (room < 0) return false;
        if (room == 0) return true;
        const size_t at = pending_.size();
        pending_.resize(at + static_cast<size_t>(room) * static_cast<size_t>(channels_));
        auto *dst = reinterpret_cast<uint8_t *>(pending_.data() + at);
        const int made = swr_convert(swr_, &dst, room, f ? in : nullptr, f ? count : 0);
        if (made < 0) {
            pending_.resize(at);
            return false;
        }
        pending_.resize(at + static_cast<size_t>(made) * static_cast<size_t>(channels_));
        return true;
    }

    std::shared_ptr<MediaData> data_;
    AVFormatContext *fmt_ = nullptr;
    AVCodecContext *dec_ = nullptr;
    SwrContext *swr_ = nullptr;
    AVPacket *pkt_ = nullptr;
    AVFrame *frame_ = nullptr;
    int channels_ = 2;
    // Samples that prime the decoder and converter before the time asked for.
    static constexpr int64_t kPrimed = 4096;
    int rate_ = 48000;
    double speed_ = 1;
    int64_t from_ = 0;
    int64_t drop_ = 0;  // converted frames still to be dropped
    bool started_ = false;
    bool drained_ = false;
    bool ended_ = false;
    std::vector<float> pending_;
    size_t at_ = 0;
};

TrackSound::TrackSound(std::vector<Segment> segments, TimeScale movie_scale, int rate, int channels)
    : segments_(std::move(segments)), scale_(movie_scale > 0 ? movie_scale : 600), rate_(std::max(1, rate)),
      channels_(std::max(1, channels)) {}

TrackSound::~TrackSound() = default;

int64_t TrackSound::frame_of(size_t i) const {
    const int64_t t = i < segments_.size() ? segments_[i].start
                                            : (segments_.empty() ? 0 : int64_t{segments_.back().start} + segments_.back().duration);
    return av_rescale(t, rate_, scale_);
}

int64_t TrackSound::length() const { return frame_of(segments_.size()); }

void TrackSound::seek(double seconds) {
    next_ = std::max<int64_t>(0, std::llround(seconds * rate_));
    segment_ = 0;
    while (segment_ < segments_.size() && frame_of(segment_ + 1) <= next_) ++segment_;
    sound_.reset();
    failed_ = false;
}

bool TrackSound::open(size_t i) {
    sound_.reset();
    const Segment &s = segments_[i];
    if (!s.data || s.duration <= 0 || s.medialength <= 0) return true;
    // The media time of the next frame, and how much faster than written the segment plays.
    const int64_t movie_at = av_rescale(next_, scale_, rate_);
    const int64_t mt = segment_media_time(s, static_cast<TimeValue>(std::clamp<int64_t>(movie_at, s.start, int64_t{s.start} + s.duration - 1)));
    const double speed = (static_cast<double>(s.medialength) / s.data->scale) / (static_cast<double>(s.duration) / scale_);
    sound_ = MediaSound::open(s.data, mt, speed, rate_, channels_);
    return sound_ != nullptr;
}

bool TrackSound::read(float *out, size_t n, size_t *got) {
    *got = 0;
    while (*got < n && segment_ < segments_.size()) {
        const int64_t end = frame_of(segment_ + 1);
        if (next_ >= end) {
            ++segment_;
            sound_.reset();
            continue;
        }
        const size_t want = static_cast<size_t>(std::min<int64_t>(end - next_, static_cast<int64_t>(n - *got)));
        float *dst = out + *got * static_cast<size_t>(channels_);
        size_t made = 0;
        if (segments_[segment_].data && !sound_ && !failed_ && !open(segment_)) failed_ = true;
        if (failed_) return false;
        if (sound_ && !sound_->read(dst, want, &made)) return false;
        // Silence where nothing plays, or where the file's sound ended early.
        std::fill(dst + made * static_cast<size_t>(channels_), dst + want * static_cast<size_t>(channels_), 0.0f);
        *got += want;
        next_ += static_cast<int64_t>(want);
    }
    return true;
}

void track_sound_format(const std::vector<Segment> &segments, int *rate, int *channels) {
    *rate = *channels = 0;
    for (const Segment &s : segments) {
        if (!s.data || !s.data->source || s.data->stream < 0) continue;
        const AVCodecParameters *par = s.data->source->codecpar(s.data->stream);
        if (!par || par->sample_rate <= 0) continue;
        *rate = par->sample_rate;
        *channels = par->ch_layout.nb_channels;
        return;
    }
}

}  // namespace plat::movie
