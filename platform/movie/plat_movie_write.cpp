// Writing a movie into a "mov" file through libavformat, following its tracks' segments: each
// video or sound track with material becomes a stream. Pictures that decode on their own are
// copied as they are; pictures that depend on others are copied a run from key sample to key
// sample, and a segment that starts or ends between key samples has that part decoded and
// encoded again (H.264; other such codecs are encoded again whole). Sound is decoded, resampled
// where a segment is scaled, and encoded again in its own format. Empty segments leave a gap (the
// sample before it lasts until the next, or the muxer's empty edit at the start; silence in
// sound). The movie's matrix is composed into each track's, and the movie's text items become
// the file's metadata.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/movie/plat_movie_decode.h"
#include "platform/movie/plat_movie_internal.h"
#include "platform/movie/plat_movie_samples.h"
#include "platform/movie/plat_movie_sound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace plat::movie {

namespace {

// Appends the value with its highest byte first, the order in which this container stores numbers.
void put32(std::string &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

// A movie without tracks the muxer could write: the file type and a movie header alone.
Err write_empty_movie(const MovieRec &m, const std::string &path) {
    std::string out;
    // The file type atom: 4 bytes of size, 8 of type and brand, 4 of version and 4 of compatible
    // brand make 20.
    put32(out, 20);
    out += "ftypqt  ";
    put32(out, 0x20050300);
    out += "qt  ";
    // The movie atom holds nothing but the header, so its size is its own 8 bytes plus the
    // header's 108.
    put32(out, 8 + 108);
    out += "moov";
    // 8 bytes of size and type, 20 up to the duration, 4 of rate, 2 of volume, 10 reserved, 36 of
    // matrix, 24 of times and 4 of track id add up to 108. A field added or dropped below has to
    // change both sizes.
    put32(out, 108);
    out += "mvhd";
    put32(out, 0);                                  // version, flags
    put32(out, 0);                                  // created
    put32(out, 0);                                  // modified
    put32(out, static_cast<uint32_t>(m.timescale));
    put32(out, static_cast<uint32_t>(m.duration));
    put32(out, 0x00010000);                         // preferred rate
    out += std::string("\x01\x00", 2);              // preferred volume
    out += std::string(10, '\0');
    for (int32_t v : m.matrix.m) put32(out, static_cast<uint32_t>(v));
    for (int i = 0; i < 6; ++i) put32(out, 0);      // preview, poster, selection, current time
    put32(out, 1);                                  // next track id
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return kErrOpenForWrite;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The file is closed whether or not the write succeeded, and a failing close counts as an
    // error because buffered bytes may be written just then.
    return std::fclose(f) == 0 && written ? kOk : kErrIO;
}

// Media data lies either in a stream of a source file or in a spool of samples in memory or on
// disk terms that the spool itself handles; the branches below choose by this test.
bool file_data(const MediaData &d) { return d.source && d.stream >= 0; }

// Null for spooled data, whose parameters come from describe_samples instead.
const AVCodecParameters *par_of(const MediaData &d) { return file_data(d) ? d.source->codecpar(d.stream) : nullptr; }

// The packets of media data by sample: sought to a sample, then read on in decoding order.
class PacketReader {
public:
    explicit PacketReader(std::shared_ptr<MediaData> data) : data_(std::move(data)) {}
    ~PacketReader() {
        av_packet_free(&held_);
        close_format(&fmt_);
    }
    PacketReader(const PacketReader &) = delete;
    PacketReader &operator=(const PacketReader &) = delete;
    // Places the reader so that next() reaches sample `index`. In a file it may land on an earlier
    // key packet, so the caller must skip packets until the wanted index appears; spooled samples
    // are hit exactly. The index must be a valid sample, as it is looked up in the stream's times.
    bool seek(size_t index) {
        // A packet given back before the seek belongs to the old position and must not come out of
        // next().
        lookahead_ = false;
        if (!file_data(*data_)) {
            next_ = index;
            return true;
        }
        // The file is opened on the first seek and stays open for later ones, so next() on file
        // data needs a successful seek before it.
        if (!fmt_ && open_format(data_->source->input(), &fmt_) < 0) return false;
        for (unsigned i = 0; i < fmt_->nb_streams; ++i)
            fmt_->streams[i]->discard = static_cast<int>(i) == data_->stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        const StreamInfo &s = info();
        // When no key packet is found at or before the sample, reading starts from the stream's
        // first time, whether or not a key packet is there.
        return av_seek_frame(fmt_, data_->stream, s.first + s.times[index], AVSEEK_FLAG_BACKWARD) >= 0 ||
               av_seek_frame(fmt_, data_->stream, s.first, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0;
    }
    // The next packet and the sample it holds; false at the end.
    bool next(AVPacket *pkt, long *index) {
        // A packet given back by unread() goes out first, with the index it had.
        if (lookahead_) {
            lookahead_ = false;
            av_packet_move_ref(pkt, held_);
            *index = held_index_;
            return true;
        }
        if (!file_data(*data_)) {
            const SampleSpool &sp = *data_->spool;
            if (next_ >= sp.samples.size()) return false;
            const SpooledSample &s = sp.samples[next_];
            if (!sp.read(s, &bytes_) || av_new_packet(pkt, s.size) < 0) return false;
            if (s.size) std::memcpy(pkt->data, bytes_.data(), bytes_.size());
            // Spooled samples have one time each, so decoding and presentation order are the same
            // for them.
            pkt->pts = pkt->dts = s.time;
            pkt->flags = s.sync ? AV_PKT_FLAG_KEY : 0;
            *index = static_cast<long>(next_++);
            return true;
        }
        for (;;) {
            if (av_read_frame(fmt_, pkt) < 0) return false;
            // Packets without a presentation time cannot be matched to a sample and are passed
            // over.
            if (pkt->stream_index != data_->stream || pkt->pts == AV_NOPTS_VALUE) {
                av_packet_unref(pkt);
                continue;
            }
            const StreamInfo &s = info();
            *index = data_sample_at(*data_, (pkt->pts - s.first) * data_->unit);
            // The media times of packets: pts and dts in media units from the first sample.
            pkt->pts = (pkt->pts - s.first) * data_->unit;
            // Without a decoding time the presentation time stands in; that yields a reorder
            // offset of zero in copy().
            pkt->dts = pkt->dts == AV_NOPTS_VALUE ? pkt->pts : (pkt->dts - s.first) * data_->unit;
            return true;
        }
    }
    // Gives the packet back, to be read again next.
    void unread(AVPacket *pkt, long index) {
        // There is room for one packet: giving back a second before the next read drops the first.
        // The caller's packet is left blank, though its shell is still the caller's to free.
        if (!held_) held_ = av_packet_alloc();
        if (!held_) return;
        av_packet_unref(held_);
        av_packet_move_ref(held_, pkt);
        held_index_ = index;
        lookahead_ = true;
    }

private:
    const StreamInfo &info() const { return data_->source->streams()[static_cast<size_t>(data_->stream)]; }
    std::shared_ptr<MediaData> data_;
    AVFormatContext *fmt_ = nullptr;
    size_t next_ = 0;
    std::string bytes_;
    // Owned by the reader and reused between calls; its content counts only while lookahead_ is
    // set.
    AVPacket *held_ = nullptr;
    long held_index_ = 0;
    bool lookahead_ = false;
};

// The packets of one output stream, in decoding order.
class Producer {
public:
    // write_movie holds producers by this base class, so the derived destructors must be reached
    // through it.
    virtual ~Producer() = default;
    // The next packet (its times in `tb`); false with *err 0 at the end.
    virtual bool pull(AVPacket *pkt, Err *err) = 0;
    // Belongs to the format context; set by write_movie once the stream exists.
    AVStream *stream = nullptr;
    AVRational tb{1, 600};
};

// At most this many packets wait in a stream's queue: a long step is taken in parts.
constexpr size_t kQueued = 8;

// ---- video ----

// The parameter sets of an H.264 stream's avcC record as NAL units, each behind a length of
// `size` bytes; the length size of the record.
int avcc_length_size(const uint8_t *extra, int size) { return size >= 7 && extra[0] == 1 ? (extra[4] & 3) + 1 : 0; }

std::string avcc_parameter_sets(const uint8_t *extra, int size, int lensize) {
    std::string out;
    // An avcC record starts with version 1 and has at least 7 bytes; otherwise no parameter sets
    // are returned.
    if (size < 7 || extra[0] != 1) return out;
    int at = 5;
    for (int kind = 0; kind < 2; ++kind) {
        if (at >= size) break;
        // Two lists follow each other: sequence sets, whose count sits in the low five bits, then
        // picture sets, whose count takes the whole byte.
        int count = kind == 0 ? (extra[at] & 31) : extra[at];
        ++at;
        for (; count > 0 && at + 2 <= size; --count) {
            const int n = (extra[at] << 8) | extra[at + 1];
            at += 2;
            // A unit that claims to run past the record ends the walk, and the units gathered so
            // far are kept.
            if (at + n > size) return out;
            // The record's 16-bit length is written anew in `lensize` bytes, high byte first: 25
            // in 4 bytes is 00 00 00 19.
            for (int b = lensize - 1; b >= 0; --b) out += static_cast<char>((n >> (8 * b)) & 0xff);
            out.append(reinterpret_cast<const char *>(extra + at), static_cast<size_t>(n));
            at += n;
        }
    }
    return out;
}

// Annex B units (behind start codes) as units behind lengths of `lensize` bytes.
std::string annexb_to_lengths(const uint8_t *p, int size, int lensize) {
    // With 4-byte lengths, 00 00 00 01 67 AA 00 00 01 68 becomes 00 00 00 02 67 AA 00 00 00 01 68.
    // Bytes before the first start code are dropped.
    std::string out;
    int i = 0;
    auto start_code = [&](int at) { return at + 3 <= size && p[at] == 0 && p[at + 1] == 0 && p[at + 2] == 1; };
    while (i < size && !start_code(i)) ++i;
    while (i < size) {
        i += 3;
        int end = i;
        while (end < size && !start_code(end)) ++end;
        int n = end;
        while (n > i && p[n - 1] == 0) --n;  // the zero before a four-byte start code
        const int len = n - i;
        // Two start codes in a row enclose nothing, and no zero-length unit is written for that.
        if (len > 0) {
            for (int b = lensize - 1; b >= 0; --b) out += static_cast<char>((len >> (8 * b)) & 0xff);
            out.append(reinterpret_cast<const char *>(p + i), static_cast<size_t>(len));
        }
        i = end;
    }
    return out;
}

// Swaps the packet's bytes and keeps its times, flags and side data. The new packet is complete
// before the old one is released, so on failure `pkt` is unchanged.
bool replace_data(AVPacket *pkt, const std::string &bytes) {
    AVPacket *tmp = av_packet_alloc();
    if (!tmp || av_new_packet(tmp, static_cast<int>(bytes.size())) < 0) {
        av_packet_free(&tmp);
        return false;
    }
    std::memcpy(tmp->data, bytes.data(), bytes.size());
    if (av_packet_copy_props(tmp, pkt) < 0) {
        av_packet_free(&tmp);
        return false;
    }
    av_packet_unref(pkt);
    av_packet_move_ref(pkt, tmp);
    av_packet_free(&tmp);
    return true;
}

// Turns a video track's segments into packets. plan() must come first: it settles the codec, the
// time base and a list of steps. pull() then works through the steps in order, with copy() or
// recode() filling a short queue from which one packet at a time goes out. Either all steps are
// encoded by a single encoder (whole_), or H.264 parts are encoded between copied runs.
class VideoProducer : public Producer {
public:
    // Which part of a segment's samples a step writes: copied, or decoded and encoded again.
    struct Step {
        bool copy = true;
        size_t segment = 0;
        size_t first = 0, last = 0;  // samples, both included
    };

    // The segments are copied, so the producer does not depend on the track record afterwards;
    // `scale` is the movie's time scale, in which segment starts and durations are given.
    VideoProducer(const TrackRec &t, TimeScale scale) : segments_(t.segments), scale_(scale) {}
    ~VideoProducer() override {
        // Packets that were queued but not pulled, as after an error, are still owned here.
        for (AVPacket *p : queue_) av_packet_free(&p);
        av_frame_free(&scaled_);
        sws_freeContext(sws_);
        avcodec_free_context(&enc_);
        avcodec_parameters_free(&par_);
    }
    VideoProducer(const VideoProducer &) = delete;
    VideoProducer &operator=(const VideoProducer &) = delete;

    // Chooses the stream's codec and the steps; false when the track cannot be written.
    bool plan(AVFormatContext *oc) {
        // The first segment with samples sets the stream's codec, picture size and, for copying,
        // its time base.
        const MediaData *ref = nullptr;
        for (const Segment &s : segments_)
            if (s.data && data_samples(*s.data) > 0) {
                ref = s.data.get();
                break;
            }
        if (!ref) return false;
        par_ = avcodec_parameters_alloc();
        if (!par_) return false;
        if (file_data(*ref)) {
            if (avcodec_parameters_copy(par_, par_of(*ref)) < 0) return false;
        } else if (!ref->spool || !describe_samples(*ref->spool, par_)) {
            return false;
        }
        // The tag of the source container is cleared, so that the muxer can choose one that suits
        // the new file.
        par_->codec_tag = 0;
        if (par_->width <= 0 || par_->height <= 0) return false;
        const AVCodecDescriptor *desc = avcodec_descriptor_get(par_->codec_id);
        const bool intra_codec = desc && (desc->props & AV_CODEC_PROP_INTRA_ONLY);
        // H.264 counts as such here only with an avcC record, because joining copied and encoded
        // parts needs its parameter sets and length size.
        h264_ = par_->codec_id == AV_CODEC_ID_H264 && avcc_length_size(par_->extradata, par_->extradata_size) > 0;
        // Every segment's samples must be of that stream's kind to be copied.
        bool same = avformat_query_codec(oc->oformat, par_->codec_id, FF_COMPLIANCE_NORMAL) == 1;
        for (const Segment &s : segments_) {
            if (!s.data || !same) continue;
            AVCodecParameters *p = avcodec_parameters_alloc();
            bool match = p != nullptr;
            if (match && file_data(*s.data)) match = avcodec_parameters_copy(p, par_of(*s.data)) >= 0;
            else if (match) match = s.data->spool && describe_samples(*s.data->spool, p);
            // Codec and picture size must agree. Differing extradata is accepted for H.264, whose
            // parameter sets can be repeated in the key samples; for other codecs one description
            // serves the whole stream, so it must match byte for byte.
            same = match && p->codec_id == par_->codec_id && p->width == par_->width && p->height == par_->height &&
                   (h264_ || (p->extradata_size == par_->extradata_size &&
                              (p->extradata_size == 0 || std::memcmp(p->extradata, par_->extradata, static_cast<size_t>(p->extradata_size)) == 0)));
            avcodec_parameters_free(&p);
        }
        // Copied samples keep the resolution of their media's clock. open_whole() replaces this by
        // the movie's scale.
        tb_ = AVRational{1, ref->scale > 0 ? ref->scale : scale_};
        for (size_t i = 0; i < segments_.size(); ++i) {
            const Segment &s = segments_[i];
            // Empty segments produce no step; the gap shows in the later start of the segment
            // after them.
            if (!s.data || s.medialength <= 0) continue;
            const MediaData &d = *s.data;
            const size_t count = data_samples(d);
            if (count == 0) continue;
            // Times before the first sample give a negative index, which is taken as sample 0.
            const size_t first = static_cast<size_t>(std::max(0L, data_sample_at(d, s.mediatime)));
            // One unit before the segment's end, so a sample that begins exactly there is not
            // included.
            const long lastl = data_sample_at(d, s.mediatime + s.medialength - 1);
            if (lastl < static_cast<long>(first)) continue;
            const size_t last = static_cast<size_t>(lastl);
            // When each sample in the run decodes on its own and nothing is reordered, any cut is
            // possible and the run is copied as it is.
            bool intra = intra_codec || !data_reordered(d);
            for (size_t k = first; intra && k <= last; ++k) intra = data_sync(d, k);
            if (intra) {
                steps_.push_back(Step{true, i, first, last});
                continue;
            }
            // A run that starts at a key sample copies as it is, unless its end cuts into
            // pictures that come before others in decoding order.
            const bool head = !data_sync(d, first);
            const bool tail = data_reordered(d) && last + 1 < count && !data_sync(d, last + 1);
            if (!head && !tail) {
                steps_.push_back(Step{true, i, first, last});
                continue;
            }
            // Without H.264 of one kind throughout, encoded parts cannot be joined to copied ones,
            // so the whole stream has to be encoded.
            if (!h264_ || !same) {
                whole_ = true;
                break;
            }
            // Key sample to key sample; the parts before the first and after the last encoded.
            size_t k = first;
            // Take key samples 0, 12 and 24 in reordered data and a segment showing 5 to 27, with
            // 28 not a key. The head 5 to 11 is encoded, 12 to 23 is copied, and the tail 24 to 27
            // is encoded.
            if (head) {
                while (k <= last && !data_sync(d, k)) ++k;
                steps_.push_back(Step{false, i, first, k - 1});
            }
            // No key sample in the run: the step just added already covers it to its end.
            if (k > last) continue;
            size_t end = last;
            if (tail) {
                end = last;
                while (end > k && !data_sync(d, end)) --end;  // the last key sample of the run
                // If the last key sample is also the first, nothing lies between them to copy, and
                // the tail step takes all that is left.
                if (end > k) steps_.push_back(Step{true, i, k, end - 1});
                steps_.push_back(Step{false, i, end, last});
            } else {
                steps_.push_back(Step{true, i, k, last});
            }
        }
        if (!same) whole_ = true;
        // Steps planned for copying are thrown away and each segment becomes one encoding step,
        // all of them going through the same encoder.
        if (whole_) {
            steps_.clear();
            for (size_t i = 0; i < segments_.size(); ++i) {
                const Segment &s = segments_[i];
                if (!s.data || s.medialength <= 0 || data_samples(*s.data) == 0) continue;
                const size_t first = static_cast<size_t>(std::max(0L, data_sample_at(*s.data, s.mediatime)));
                const long last = data_sample_at(*s.data, s.mediatime + s.medialength - 1);
                if (last >= static_cast<long>(first)) steps_.push_back(Step{false, i, first, static_cast<size_t>(last)});
            }
            return open_whole(oc);
        }
        // The stream mixes sources when a part is encoded or when segments use different data. A
        // decoder then needs the matching parameter sets at each change, which copy() puts in
        // front of key samples.
        mixed_ = h264_ && (std::any_of(steps_.begin(), steps_.end(), [](const Step &s) { return !s.copy; }) ||
                           std::any_of(segments_.begin(), segments_.end(), [&](const Segment &s) {
                               return s.data && s.data.get() != ref;
                           }));
        // Encoded units are written with the length size that the stream's own record announces,
        // as one record describes them all.
        lensize_ = h264_ ? avcc_length_size(par_->extradata, par_->extradata_size) : 0;
        if (!probe_delays()) return false;
        return !steps_.empty();
    }

    AVCodecParameters *codecpar() const { return par_; }
    AVRational time_base() const { return tb_; }

    bool pull(AVPacket *out, Err *err) override {
        *err = kOk;
        for (;;) {
            // Queued packets go out before any new work; the queue is refilled once it has run
            // empty.
            if (!queue_.empty()) {
                av_packet_move_ref(out, queue_.front());
                av_packet_free(&queue_.front());
                queue_.erase(queue_.begin());
                fix_dts(out);
                return true;
            }
            if (step_ >= steps_.size()) {
                // A single encoder may still hold pictures after the last step. It is flushed
                // once, and the packets it gives up are then served from the queue.
                if (whole_ && enc_ && !flushed_) {
                    flushed_ = true;
                    if ((*err = encode(nullptr))) return false;
                    continue;
                }
                return false;
            }
            bool done = false;
            // A step that stops because the queue is full leaves `done` false and is resumed from
            // its saved position on a later call.
            if ((*err = steps_[step_].copy ? copy(steps_[step_], &done) : recode(steps_[step_], &done))) return false;
            if (done) ++step_;
        }
    }

private:
    // Time of a media time of the segment in the stream's time base.
    int64_t out_time(const Segment &s, int64_t mt) const {
        // The segment's start, converted from the movie's scale to the stream's time base.
        const int64_t base = av_rescale(s.start, tb_.den, int64_t{scale_} * tb_.num);
        if (s.medialength <= 0) return base;
        // Scales the offset within the segment by duration over media length; 128 bits hold the
        // triple product. With start 600, duration 600, movie scale 600, media length 30000 and a
        // base of 1/30000, media time 1001 past the start gives 30000 + 1001 = 31001.
        const __int128 num = static_cast<__int128>(mt - s.mediatime) * s.duration * tb_.den;
        const __int128 den = static_cast<__int128>(s.medialength) * scale_ * tb_.num;
        return base + static_cast<int64_t>(num / den);
    }
    int64_t segment_end(const Segment &s) const { return out_time(s, s.mediatime + s.medialength); }

    // The reorder delay of each copied data, and of the stream: decoding times lie this far
    // before presentation times.
    bool probe_delays() {
        for (const Step &st : steps_) {
            if (!st.copy) continue;
            const auto &data = segments_[st.segment].data;
            if (!data_reordered(*data) || delays_.count(data.get())) continue;
            PacketReader r(data);
            AVPacket *p = av_packet_alloc();
            long idx = 0;
            int64_t delay = 0;
            // The first packet of a run shows how far decoding runs ahead of presentation in this
            // data.
            if (p && r.seek(st.first) && r.next(p, &idx)) delay = std::max<int64_t>(0, p->pts - p->dts);
            av_packet_free(&p);
            delays_[data.get()] = av_rescale(delay, tb_.den, int64_t{data->scale} * tb_.num);
            // The largest delay is used for the whole stream, so that parts with different delays
            // share one decoding clock.
            delay_ = std::max(delay_, delays_[data.get()]);
        }
        return true;
    }

    // One reader for each media data, kept between steps so that a following run of the same data
    // can read on without a seek.
    PacketReader &reader(const std::shared_ptr<MediaData> &data) {
        auto it = readers_.find(data.get());
        if (it != readers_.end()) return *it->second;
        return *readers_.emplace(data.get(), std::make_unique<PacketReader>(data)).first->second;
    }

    // Reads on in the step's run of samples; *done once it is all queued.
    Err copy(const Step &st, bool *done) {
        const Segment &seg = segments_[st.segment];
        const MediaData &d = *seg.data;
        PacketReader &r = reader(seg.data);
        // Entered once for each step; later calls for the same step go on with the state set here.
        if (!in_step_) {
            // On from where the previous step stopped, else sought.
            if (!(continuing_ == &r && next_index_ == static_cast<long>(st.first)) && !r.seek(st.first))
                return kErrBadMovieData;
            continuing_ = nullptr;
            in_step_ = true;
            started_ = false;
            // Spooled data and unmixed streams get no parameter sets in their samples.
            params_ = mixed_ && file_data(d) ? avcc_parameter_sets(par_of(d)->extradata, par_of(d)->extradata_size, lensize_)
                                             : std::string();
        }
        const int64_t reorder = delays_.count(seg.data.get()) ? delays_[seg.data.get()] : 0;
        const int64_t seg_end_mt = seg.mediatime + seg.medialength;
        long index = 0;
        while (queue_.size() < kQueued) {
            AVPacket *p = av_packet_alloc();
            if (!p) return kErrMemory;
            // The end of the data also ends the step. continuing_ stays null, so the next step
            // seeks.
            if (!r.next(p, &index)) {
                av_packet_free(&p);
                in_step_ = false;
                *done = true;
                return kOk;
            }
            const bool key = (p->flags & AV_PKT_FLAG_KEY) != 0;
            if (!started_) {
                // After a seek the reader may stand at an earlier key sample; packets are dropped
                // until the run's first sample comes.
                if (index != static_cast<long>(st.first)) {
                    av_packet_free(&p);
                    continue;
                }
                started_ = true;
            } else if (index > static_cast<long>(st.last) && (key || !data_reordered(d))) {
                // Past the run. In reordered data this waits for a key sample, since a later
                // picture may be decoded before one that still belongs to the run. The packet is
                // given back, as the next step may begin with it.
                r.unread(p, index);
                av_packet_free(&p);
                continuing_ = &r;
                next_index_ = index;
                in_step_ = false;
                *done = true;
                return kOk;
            }
            // Drops reordered pictures from outside the run, such as those shown before its key
            // sample but stored after it.
            if (index > static_cast<long>(st.last) || index < static_cast<long>(st.first)) {
                av_packet_free(&p);
                continue;
            }
            // Times come from the sample table and not from the packet; a sample lasts until the
            // next one begins, and the final one until the data ends.
            const int64_t mt = data_time(d, static_cast<size_t>(index));
            const int64_t next_mt = static_cast<size_t>(index) + 1 < data_samples(d) ? data_time(d, static_cast<size_t>(index) + 1)
                                                                                     : data_duration(d);
            // Clipped to the segment: with samples of 100 units and a segment from media time 150,
            // the sample at 100 is written from 150 and lasts 50 units.
            const int64_t from = out_time(seg, std::max(mt, seg.mediatime));
            const int64_t until = out_time(seg, std::min(next_mt, seg_end_mt));
            const int64_t offset = av_rescale(p->pts - p->dts, tb_.den, int64_t{d.scale} * tb_.num);
            p->pts = from;
            // Adds what this data's delay falls short of the stream's. With delay_ 2000, reorder
            // 1000, offset 1000 and a presentation time of 5000, the packet decodes at 3000, as an
            // encoded picture at 5000 would.
            p->dts = from - offset - (delay_ - reorder);
            // Clipping or scaling down may leave no length at all; one tick is the least a packet
            // gets.
            p->duration = std::max<int64_t>(1, until - from);
            p->pos = -1;
            // After an encoded part the decoder holds that part's parameter sets, so a copied key
            // sample brings its own in front of its data.
            if (key && !params_.empty() &&
                !replace_data(p, params_ + std::string(reinterpret_cast<const char *>(p->data), static_cast<size_t>(p->size)))) {
                av_packet_free(&p);
                return kErrMemory;
            }
            queue_.push_back(p);
        }
        return kOk;
    }

    // Decodes the step's samples and encodes them: a fresh encoder for each part, or one for
    // the whole stream.
    Err recode(const Step &st, bool *done) {
        const Segment &seg = segments_[st.segment];
        if (!in_step_) {
            // Between copied runs each part gets a new encoder, whose first picture is a key
            // picture, so the part does not lean on what precedes it. For a whole stream the
            // encoder from plan() goes on.
            if (!whole_ || !enc_) {
                if (Err err = open_encoder()) return err;
            }
            in_step_ = true;
            at_ = st.first;
        }
        FrameDecoder *dec = decoder(seg.data);
        // A decoder that could not be made is reported as bad data, as is a picture that cannot be
        // decoded.
        if (!dec) return kErrBadMovieData;
        const int64_t seg_end_mt = seg.mediatime + seg.medialength;
        for (; at_ <= st.last && queue_.size() < kQueued; ++at_) {
            const AVFrame *f = dec->frame_at(at_);
            if (!f) return kErrBadMovieData;
            // The context is reused while size and format stay the same and rebuilt when a segment
            // brings other pictures; all are scaled to the stream's size.
            sws_ = sws_getCachedContext(sws_, f->width, f->height, static_cast<AVPixelFormat>(f->format), enc_->width,
                                        enc_->height, enc_->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
            // The encoder may still refer to the buffer of the previous picture, which must not be
            // overwritten.
            if (!sws_ || av_frame_make_writable(scaled_) < 0) return kErrCodec;
            sws_scale(sws_, f->data, f->linesize, 0, f->height, scaled_->data, scaled_->linesize);
            const int64_t mt = data_time(*seg.data, at_);
            const int64_t from = out_time(seg, std::max(mt, seg.mediatime));
            const int64_t next_mt = at_ + 1 < data_samples(*seg.data) ? data_time(*seg.data, at_ + 1) : data_duration(*seg.data);
            const int64_t until = out_time(seg, std::min(next_mt, seg_end_mt));
            scaled_->pts = from;
            // The encoder hands back packets by time, so encode() looks the length up under the
            // same time.
            durations_[from] = std::max<int64_t>(1, until - from);
            if (Err err = encode(scaled_)) return err;
        }
        // The queue is full but the step is not finished; at_ remembers where to go on.
        if (at_ <= st.last) return kOk;
        // A part's encoder is drained before the next step starts, or its last pictures would be
        // queued behind copied ones or lost.
        if (!whole_) {
            if (Err err = encode(nullptr)) return err;
            avcodec_free_context(&enc_);
        }
        in_step_ = false;
        *done = true;
        return kOk;
    }

    // Decoders are kept for each media data. A failed attempt is stored as null as well, so it is
    // not repeated for later steps.
    FrameDecoder *decoder(const std::shared_ptr<MediaData> &data) {
        auto it = decoders_.find(data.get());
        if (it != decoders_.end()) return it->second.get();
        std::unique_ptr<FrameDecoder> d = FrameDecoder::make(data, 1);
        FrameDecoder *raw = d.get();
        decoders_.emplace(data.get(), std::move(d));
        return raw;
    }

    // libx264 is preferred for H.264, then any encoder of the stream's codec, then Motion JPEG.
    // When the whole stream is encoded, open_whole() reads the parameters back, so a change of
    // codec reaches the file's description.
    const AVCodec *encoder_codec() const {
        if (par_->codec_id == AV_CODEC_ID_H264) {
            if (const AVCodec *c = avcodec_find_encoder_by_name("libx264")) return c;
        }
        if (const AVCodec *c = avcodec_find_encoder(par_->codec_id)) return c;
        return avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    }

    // Sets up enc_ from par_ and tb_, together with a picture buffer of the encoder's size and
    // format. Any earlier encoder is freed, so its packets must have been taken out before.
    Err open_encoder() {
        const AVCodec *ec = encoder_codec();
        if (!ec) return kErrNoComponent;
        avcodec_free_context(&enc_);
        enc_ = avcodec_alloc_context3(ec);
        if (!enc_) return kErrMemory;
        enc_->width = par_->width;
        enc_->height = par_->height;
        const AVPixelFormat src = par_->format >= 0 ? static_cast<AVPixelFormat>(par_->format) : AV_PIX_FMT_YUV420P;
        // Picks the format the encoder supports that loses least against the source's; an encoder
        // without a list gets the source's format.
        enc_->pix_fmt = ec->pix_fmts ? avcodec_find_best_pix_fmt_of_list(ec->pix_fmts, src, 0, nullptr) : src;
        const AVPixFmtDescriptor *fd = av_pix_fmt_desc_get(enc_->pix_fmt);
        // The yuvj formats carry full-range samples, and the encoder is told so.
        if (fd && std::strncmp(fd->name, "yuvj", 4) == 0) enc_->color_range = AVCOL_RANGE_JPEG;
        enc_->time_base = tb_;
        enc_->sample_aspect_ratio = par_->sample_aspect_ratio;
        // Without B-pictures packets leave in presentation order, on which the decoding times and
        // the length lookup in encode() rely.
        enc_->max_b_frames = 0;
        // A whole stream gets a key picture at least every 12 pictures; a short part makes do with
        // its first.
        enc_->gop_size = whole_ ? 12 : 1 << 20;
        enc_->thread_count = 1;
        // Lets encoders accept what strict conformance refuses, such as limited-range pictures in
        // Motion JPEG.
        enc_->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
        // The whole stream's header goes into the file; parts of a copied H.264 stream carry
        // theirs in each key frame.
        if (whole_ && (oc_flags_ & AVFMT_GLOBALHEADER)) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        encoder_quality(enc_, 820);
        if (avcodec_open2(enc_, ec, nullptr) < 0) return kErrCodec;
        av_frame_free(&scaled_);
        scaled_ = av_frame_alloc();
        if (!scaled_) return kErrMemory;
        scaled_->format = enc_->pix_fmt;
        scaled_->width = enc_->width;
        scaled_->height = enc_->height;
        if (av_frame_get_buffer(scaled_, 0) < 0) return kErrMemory;
        return kOk;
    }

    // Prepares encoding of the entire track with one encoder, in the movie's time scale. The
    // delays are not probed on this path, so delay_ stays 0 and decoding times equal presentation
    // times.
    bool open_whole(AVFormatContext *oc) {
        // Has to be stored first, as open_encoder() looks at it for the global header flag.
        oc_flags_ = oc->oformat->flags;
        tb_ = AVRational{1, scale_};
        if (open_encoder() != kOk) return false;
        // The stream is described by what the encoder produces from here on, no longer by the
        // source.
        if (avcodec_parameters_from_context(par_, enc_) < 0) return false;
        return !steps_.empty();
    }

    Err encode(AVFrame *f) {
        // A null frame starts the flush; the loop below then runs until the encoder reports its
        // end.
        if (avcodec_send_frame(enc_, f) < 0) return kErrCodec;
        for (;;) {
            AVPacket *p = av_packet_alloc();
            if (!p) return kErrMemory;
            const int r = avcodec_receive_packet(enc_, p);
            // Either the encoder wants another picture or it is drained; both are a normal end
            // here.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
                av_packet_free(&p);
                return kOk;
            }
            if (r < 0) {
                av_packet_free(&p);
                return kErrCodec;
            }
            auto d = durations_.find(p->pts);
            if (d != durations_.end()) {
                p->duration = d->second;
                // Packets come in time order, so entries up to this one are no longer needed.
                durations_.erase(durations_.begin(), std::next(d));
            }
            // Shifted by the stream's delay, which keeps encoded parts on the same decoding clock
            // as the copied ones.
            p->dts = p->pts - delay_;
            // Encoders without a global header write start codes, while the copied samples around
            // this part use lengths. A whole stream is passed to the muxer as the encoder wrote
            // it.
            if (!whole_ && h264_ && !replace_data(p, annexb_to_lengths(p->data, p->size, lensize_))) {
                av_packet_free(&p);
                return kErrMemory;
            }
            queue_.push_back(p);
        }
    }

    // Makes decoding times strictly increasing across the joins between steps, as the muxer
    // demands: a packet at 500 after one at 500 becomes 501.
    void fix_dts(AVPacket *p) {
        if (have_dts_ && p->dts <= last_dts_) p->dts = last_dts_ + 1;
        last_dts_ = p->dts;
        have_dts_ = true;
    }

    std::vector<Segment> segments_;
    TimeScale scale_;
    AVCodecParameters *par_ = nullptr;
    AVRational tb_{1, 600};
    bool h264_ = false;
    bool mixed_ = false;
    bool whole_ = false;
    int lensize_ = 4;
    int oc_flags_ = 0;
    std::vector<Step> steps_;
    size_t step_ = 0;
    std::map<const MediaData *, std::unique_ptr<PacketReader>> readers_;
    std::map<const MediaData *, std::unique_ptr<FrameDecoder>> decoders_;
    std::map<const MediaData *, int64_t> delays_;
    int64_t delay_ = 0;
    // Set while a reader stands just behind a finished run, with next_index_ the sample it will
    // deliver; copy() compares both to save a seek.
    PacketReader *continuing_ = nullptr;
    long next_index_ = -1;
    std::vector<AVPacket *> queue_;
    bool in_step_ = false;  // a step is under way
    bool started_ = false;  // its first sample was found
    size_t at_ = 0;         // the next sample a step encodes
    std::string params_;    // parameter sets put before each copied key sample
    AVCodecContext *enc_ = nullptr;
    SwsContext *sws_ = nullptr;
    AVFrame *scaled_ = nullptr;
    std::map<int64_t, int64_t> durations_;  // of pictures given to the encoder, by time
    bool flushed_ = false;
    bool have_dts_ = false;
    int64_t last_dts_ = 0;
};

// ---- sound ----

class SoundProducer : public Producer {
public:
    // Encodes the track's sound from start to end. plan() opens the encoder and a TrackSound that
    // mixes segments and silence into floats; pull() takes packets out of the encoder and feeds it
    // further frames when it asks for more.
    SoundProducer(const TrackRec &t, TimeScale scale) : segments_(t.segments), scale_(scale) {}
    ~SoundProducer() override {
        swr_free(&swr_);
        av_frame_free(&frame_);
        avcodec_free_context(&enc_);
        avcodec_parameters_free(&par_);
    }

    bool plan(AVFormatContext *oc) {
        int rate = 0, channels = 0;
        track_sound_format(segments_, &rate, &channels);
        if (rate <= 0 || channels <= 0) return false;
        // Big-endian 16-bit samples are the default for spooled sound; otherwise the first segment
        // that comes from a file decides.
        AVCodecID id = AV_CODEC_ID_PCM_S16BE;
        for (const Segment &s : segments_) {
            if (!s.data || !file_data(*s.data)) continue;
            id = par_of(*s.data)->codec_id;
            break;
        }
        const AVCodec *ec = avcodec_find_encoder(id);
        // The source's codec is replaced by plain samples when it has no encoder or the container
        // does not take it.
        if (!ec || avformat_query_codec(oc->oformat, id, FF_COMPLIANCE_NORMAL) != 1) ec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16BE);
        if (!ec) return false;
        enc_ = avcodec_alloc_context3(ec);
        if (!enc_) return false;
        enc_->sample_rate = rate;
        if (ec->supported_samplerates) {
            // The track's own rate is kept if the encoder lists it, otherwise the first rate of
            // the list is used. The list ends with a zero.
            int best = ec->supported_samplerates[0];
            for (const int *r = ec->supported_samplerates; *r; ++r)
                if (*r == rate) best = *r;
            enc_->sample_rate = best;
        }
        av_channel_layout_default(&enc_->ch_layout, channels);
        enc_->sample_fmt = ec->sample_fmts ? ec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        enc_->time_base = AVRational{1, enc_->sample_rate};
        enc_->thread_count = 1;
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(enc_, ec, nullptr) < 0) return false;
        par_ = avcodec_parameters_alloc();
        if (!par_ || avcodec_parameters_from_context(par_, enc_) < 0) return false;
        // Converts interleaved floats into the encoder's sample format. Rate and channels are the
        // same on both sides, so as many samples come out as go in, which feed() checks.
        if (swr_alloc_set_opts2(&swr_, &enc_->ch_layout, enc_->sample_fmt, enc_->sample_rate, &enc_->ch_layout,
                                AV_SAMPLE_FMT_FLT, enc_->sample_rate, 0, nullptr) < 0 ||
            swr_init(swr_) < 0)
            return false;
        // Reads at the encoder's rate, which may differ from the track's, so lengths and positions
        // below count samples of that rate.
        sound_ = std::make_unique<TrackSound>(segments_, scale_, enc_->sample_rate, channels);
        total_ = sound_->length();
        // Encoders of plain samples report no frame size; they are fed 1024 samples at a time.
        frame_size_ = enc_->frame_size > 0 ? enc_->frame_size : 1024;
        frame_ = av_frame_alloc();
        return frame_ != nullptr;
    }
    AVCodecParameters *codecpar() const { return par_; }
    AVRational time_base() const { return enc_->time_base; }

    bool pull(AVPacket *out, Err *err) override {
        *err = kOk;
        for (;;) {
            const int r = avcodec_receive_packet(enc_, out);
            if (r == 0) return true;
            // Reached after feed() has sent the null frame and the last packets are out.
            if (r == AVERROR_EOF) return false;
            if (r != AVERROR(EAGAIN)) {
                *err = kErrCodec;
                return false;
            }
            if ((*err = feed())) return false;
        }
    }

private:
    // Gives the encoder one more frame, or the end of the sound once. Calls after that do nothing.
    Err feed() {
        if (done_) return kOk;
        const int64_t left = total_ - sound_->position();
        if (left <= 0) {
            done_ = true;
            return avcodec_send_frame(enc_, nullptr) < 0 ? kErrCodec : kOk;
        }
        // The last frame may be short: 2500 samples at 1024 a frame go in as 1024, 1024 and 452.
        const int n = static_cast<int>(std::min<int64_t>(left, frame_size_));
        buffer_.resize(static_cast<size_t>(n) * static_cast<size_t>(enc_->ch_layout.nb_channels));
        size_t got = 0;
        if (!sound_->read(buffer_.data(), static_cast<size_t>(n), &got)) return kErrBadMovieData;
        // Sound that runs out before its computed length ends the stream in the usual way, with a
        // flush.
        if (got == 0) {
            done_ = true;
            return avcodec_send_frame(enc_, nullptr) < 0 ? kErrCodec : kOk;
        }
        // The encoder may hold on to the previous buffer, so each frame gets a new one.
        av_frame_unref(frame_);
        frame_->nb_samples = static_cast<int>(got);
        frame_->format = enc_->sample_fmt;
        frame_->sample_rate = enc_->sample_rate;
        if (av_channel_layout_copy(&frame_->ch_layout, &enc_->ch_layout) < 0 || av_frame_get_buffer(frame_, 0) < 0)
            return kErrMemory;
        const uint8_t *in[1] = {reinterpret_cast<const uint8_t *>(buffer_.data())};
        if (swr_convert(swr_, frame_->extended_data, frame_->nb_samples, in, static_cast<int>(got)) != static_cast<int>(got))
            return kErrCodec;
        // The time base is one sample, so the count of samples written so far is the time of the
        // next frame.
        frame_->pts = written_;
        written_ += static_cast<int64_t>(got);
        return avcodec_send_frame(enc_, frame_) < 0 ? kErrCodec : kOk;
    }

    std::vector<Segment> segments_;
    TimeScale scale_;
    AVCodecContext *enc_ = nullptr;
    AVCodecParameters *par_ = nullptr;
    SwrContext *swr_ = nullptr;
    AVFrame *frame_ = nullptr;
    std::unique_ptr<TrackSound> sound_;
    std::vector<float> buffer_;
    int64_t total_ = 0;
    int64_t written_ = 0;
    int frame_size_ = 1024;
    bool done_ = false;
};

// ---- the file ----

// The product of two matrices (a point is a row: first `a`, then `b`).
Matrix compose(const Matrix &a, const Matrix &b) {
    double x[3][3], y[3][3], z[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // The third column is stored as 2.30 fixed point, the other two as 16.16.
            const double unit = c == 2 ? 1073741824.0 : 65536.0;
            x[r][c] = a.m[r * 3 + c] / unit;
            y[r][c] = b.m[r * 3 + c] / unit;
        }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) z[r][c] = x[r][0] * y[0][c] + x[r][1] * y[1][c] + x[r][2] * y[2][c];
    Matrix out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const double unit = c == 2 ? 1073741824.0 : 65536.0;
            // Clamped first, because converting a double outside the range of int32_t is
            // undefined. Doubling x and then moving by 10 stores 10 * 65536 as the x offset;
            // moving first and doubling afterwards stores 20 * 65536.
            out.m[r * 3 + c] = static_cast<int32_t>(std::clamp(z[r][c] * unit, -2147483648.0, 2147483647.0));
        }
    return out;
}

// A movie whose tracks have no samples yet: their description goes into the header the muxer
// writes first (or the muxer would leave them out), video as Motion JPEG of the track's size and
// sound as 16-bit samples of the media's rate.
Err write_without_samples(const MovieRec &m, const std::string &path) {
    AVFormatContext *oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "mov", path.c_str()) < 0 || !oc) return kErrIO;
    for (const auto &t : m.tracks) {
        if (!t->media) continue;
        const MediaRec &md = *t->media;
        // Track sizes are 16.16 fixed point: 640 is stored as 41943040. Video whose whole-pixel
        // size is zero is skipped.
        const int width = t->width >> 16, height = t->height >> 16;
        if (md.type != kSoundMedia && (md.type != kVideoMedia || width <= 0 || height <= 0)) continue;
        AVStream *st = avformat_new_stream(oc, nullptr);
        if (!st) {
            avformat_free_context(oc);
            return kErrMemory;
        }
        AVCodecParameters *par = st->codecpar;
        if (md.type == kVideoMedia) {
            par->codec_type = AVMEDIA_TYPE_VIDEO;
            par->codec_id = AV_CODEC_ID_MJPEG;
            par->width = width;
            par->height = height;
        } else {
            par->codec_type = AVMEDIA_TYPE_AUDIO;
            par->codec_id = AV_CODEC_ID_PCM_S16BE;
            // A media time scale from 8000 to 192000 is taken as the sample rate; a scale of 600,
            // say, gives 44100.
            par->sample_rate = md.timescale >= 8000 && md.timescale <= 192000 ? md.timescale : 44100;
            av_channel_layout_default(&par->ch_layout, 2);
        }
        st->time_base = AVRational{1, md.timescale};
        if (!md.handler.empty()) av_dict_set(&st->metadata, "handler_name", md.handler.c_str(), 0);
    }
    // Tracks of other media types leave no stream, and then the bare movie header is written by
    // hand.
    if (oc->nb_streams == 0) {
        avformat_free_context(oc);
        return write_empty_movie(m, path);
    }
    // Stays an error until both header and trailer are written; a failing close turns success back
    // into an error.
    Err err = kErrIO;
    AVDictionary *opts = nullptr;
    // Has the muxer write the movie resource with the header, before any packet.
    av_dict_set(&opts, "movflags", "empty_moov", 0);
    if (avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0) {
        if (avformat_write_header(oc, &opts) >= 0 && av_write_trailer(oc) >= 0) err = kOk;
        if (avio_closep(&oc->pb) < 0) err = kErrIO;
    }
    av_dict_free(&opts);
    avformat_free_context(oc);
    return err;
}

// True when at least one segment has samples to play; write_movie passes over tracks made of empty
// segments alone.
bool has_material(const TrackRec &t) {
    return std::any_of(t.segments.begin(), t.segments.end(), [](const Segment &s) {
        return s.data && s.medialength > 0 && data_samples(*s.data) > 0;
    });
}

// Looks at video streams alone: one outside these three codecs rules hinting out for the whole
// file, while sound does not matter.
bool hintable(AVFormatContext *oc) {
    for (unsigned i = 0; i < oc->nb_streams; ++i) {
        const AVCodecID id = oc->streams[i]->codecpar->codec_id;
        if (oc->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (id != AV_CODEC_ID_MPEG4 && id != AV_CODEC_ID_H264 && id != AV_CODEC_ID_H263) return false;
    }
    return true;
}

// The text items that the muxer leaves out, appended to the movie resource at the file's end.
void append_items(const std::string &path, const UserDataRec &items) {
    // Entries are gathered first, so a movie without such items leaves the file unopened.
    std::string udta;
    for (const auto &[type, text] : items.items) {
        const char *key = metadata_of_userdata(type);
        if (!key || (std::strcmp(key, "track") != 0 && std::strcmp(key, "url") != 0 && std::strcmp(key, "encoder") != 0))
            continue;
        // 8 bytes of size and type, 2 of text length, 2 of language, then the text: five
        // characters make an entry of 17 bytes.
        put32(udta, static_cast<uint32_t>(8 + 4 + text.size()));
        put32(udta, type);
        udta += static_cast<char>((text.size() >> 8) & 0xff);
        udta += static_cast<char>(text.size() & 0xff);
        udta += std::string("\x55\xc4", 2);  // the language: undetermined
        udta += text;
    }
    if (udta.empty()) return;
    FILE *f = std::fopen(path.c_str(), "r+b");
    if (!f) return;
    // The last top-level atom must be the movie resource.
    long at = 0, moov = -1;
    uint32_t moov_size = 0;
    unsigned char head[8];
    // Walks the top-level atoms by their sizes until a header can no longer be read.
    while (std::fseek(f, at, SEEK_SET) == 0 && std::fread(head, 1, 8, f) == 8) {
        const uint32_t size = (uint32_t{head[0]} << 24) | (uint32_t{head[1]} << 16) | (uint32_t{head[2]} << 8) | head[3];
        // Sizes 0 and 1 have special meanings in this format and end the walk. The position then
        // lies before the file's end, so nothing is appended.
        if (size < 8) break;
        // Reset by each atom that is not the movie resource, so at the end it is set only if the
        // last one was.
        moov = std::memcmp(head + 4, "moov", 4) == 0 ? at : -1;
        moov_size = size;
        at += static_cast<long>(size);
    }
    std::fseek(f, 0, SEEK_END);
    // Appending enlarges the last atom alone, so sample offsets elsewhere in the file stay valid.
    // It must also end exactly where the file does.
    if (moov >= 0 && std::ftell(f) == at) {
        std::string atom;
        put32(atom, static_cast<uint32_t>(8 + udta.size()));
        atom += "udta";
        atom += udta;
        std::string size;
        // The movie resource's size field has to grow by the added atom, or readers would take
        // that for a separate top-level atom.
        put32(size, moov_size + static_cast<uint32_t>(atom.size()));
        std::fwrite(atom.data(), 1, atom.size(), f);
        std::fseek(f, moov, SEEK_SET);
        std::fwrite(size.data(), 1, 4, f);
    }
    std::fclose(f);
}

}  // namespace

// True when no track shows an edit of the source file's media: a track has at most one segment
// with data, which belongs to the movie's own source and covers its data from 0 to the end. Empty
// segments are ignored.
bool movie_is_file(const MovieRec &m) {
    if (!m.source) return false;
    for (const auto &t : m.tracks) {
        const Segment *play = nullptr;
        for (const Segment &s : t->segments) {
            if (!s.data) continue;
            if (play || s.data->source != m.source || s.mediatime != 0 || s.medialength != data_duration(*s.data)) return false;
            play = &s;
        }
    }
    return true;
}

// Builds a producer and a stream for each track with material, writes the header, then merges the
// producers' packets by decoding time. A single exit path below frees everything, so errors are
// carried in `err` and stop the later stages.
Err write_movie(const MovieRec &m, const std::string &path, int32_t flags) {
    AVFormatContext *oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "mov", path.c_str()) < 0 || !oc) return kErrIO;
    std::vector<std::unique_ptr<Producer>> producers;
    Err err = kOk;
    int video_scale = 0;
    bool one_scale = true;
    for (const auto &t : m.tracks) {
        if (!t->media || !has_material(*t)) continue;
        if ((flags & kFlattenActiveOnly) && !t->enabled) continue;
        AVCodecParameters *par = nullptr;
        AVRational tb{1, 600};
        std::unique_ptr<Producer> p;
        if (t->media->type == kVideoMedia) {
            auto v = std::make_unique<VideoProducer>(*t, m.timescale);
            // Video that cannot be planned fails the whole movie, unlike sound.
            if (!v->plan(oc)) {
                err = kErrBadMovieData;
                break;
            }
            par = v->codecpar();
            tb = v->time_base();
            // Remembers whether the video streams agree on a time scale, as the muxer option set
            // below applies to all of them.
            if (video_scale && video_scale != tb.den) one_scale = false;
            video_scale = tb.den;
            p = std::move(v);
        } else if (t->media->type == kSoundMedia) {
            auto s = std::make_unique<SoundProducer>(*t, m.timescale);
            if (!s->plan(oc)) continue;  // no sound to be had: the track is left out
            par = s->codecpar();
            tb = s->time_base();
            p = std::move(s);
        } else {
            continue;
        }
        AVStream *st = avformat_new_stream(oc, nullptr);
        if (!st || avcodec_parameters_copy(st->codecpar, par) < 0) {
            err = kErrMemory;
            break;
        }
        // Leaves the choice of the codec tag to the muxer.
        st->codecpar->codec_tag = 0;
        st->time_base = tb;
        if (!t->media->handler.empty()) av_dict_set(&st->metadata, "handler_name", t->media->handler.c_str(), 0);
        for (const auto &[type, text] : t->userdata.items)
            if (type == fourcc('n', 'a', 'm', 'e')) av_dict_set(&st->metadata, "title", text.c_str(), 0);
        // The track's matrix applies first, then the movie's; an identity result needs no side
        // data.
        const Matrix display = compose(t->matrix, m.matrix);
        if (!display.identity()) {
            if (uint8_t *side = av_stream_new_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, sizeof display.m))
                std::memcpy(side, display.m, sizeof display.m);
        }
        if (!t->enabled) st->disposition &= ~AV_DISPOSITION_DEFAULT;
        p->stream = st;
        p->tb = tb;
        producers.push_back(std::move(p));
    }
    // No track gave a stream, so the header-only path takes over with a context of its own.
    if (!err && producers.empty()) {
        avformat_free_context(oc);
        return write_without_samples(m, path);
    }
    for (const auto &[type, text] : m.userdata.items)
        if (const char *key = metadata_of_userdata(type)) av_dict_set(&oc->metadata, key, text.c_str(), 0);
    AVDictionary *opts = nullptr;
    // The movie's own scale is kept in the header; 600 replaces one that is not positive.
    av_dict_set_int(&opts, "movie_timescale", m.timescale > 0 ? m.timescale : 600, 0);
    // With tracks at 30000 and 25 no single scale fits, and the muxer is left to choose.
    if (video_scale && one_scale) av_dict_set_int(&opts, "video_track_timescale", video_scale, 0);
    std::string movflags;
    if (flags & kFlattenFastStart) movflags += "+faststart";
    // The packetiser refuses some codecs, which would fail the whole file: those stay unhinted.
    if ((flags & kFlattenHint) && hintable(oc)) movflags += "+rtphint";
    if (!movflags.empty()) av_dict_set(&opts, "movflags", movflags.c_str(), 0);
    bool header = false;
    if (!err && avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) err = kErrOpenForWrite;
    if (!err) {
        // Remembered apart from `err`, because a trailer may be written only after a successful
        // header, even when a later packet fails.
        header = avformat_write_header(oc, &opts) >= 0;
        if (!header) err = kErrBadMovieData;
    }
    av_dict_free(&opts);
    // Each stream's next packet; the earliest is written first.
    std::vector<AVPacket *> next(producers.size(), nullptr);
    // Fetches the first packet of each stream. A null entry marks a stream that has ended.
    for (size_t i = 0; !err && i < producers.size(); ++i) {
        next[i] = av_packet_alloc();
        if (!next[i]) err = kErrMemory;
        else if (!producers[i]->pull(next[i], &err)) av_packet_free(&next[i]);
    }
    while (!err) {
        long pick = -1;
        for (size_t i = 0; i < next.size(); ++i) {
            if (!next[i]) continue;
            // Compares times in different bases: 1001 at 1/30000 is about 33 ms and 1024 at
            // 1/44100 about 23 ms, so the second goes first. On a tie the earlier stream is kept.
            if (pick < 0 || av_compare_ts(next[i]->dts, producers[i]->tb, next[static_cast<size_t>(pick)]->dts,
                                          producers[static_cast<size_t>(pick)]->tb) < 0)
                pick = static_cast<long>(i);
        }
        if (pick < 0) break;
        AVPacket *p = next[static_cast<size_t>(pick)];
        const Producer &from = *producers[static_cast<size_t>(pick)];
        p->stream_index = from.stream->index;
        // The muxer may have changed the stream's time base while writing the header, so times are
        // converted from the producer's.
        av_packet_rescale_ts(p, from.tb, from.stream->time_base);
        if (av_interleaved_write_frame(oc, p) < 0) err = kErrIO;
        av_packet_unref(p);
        // Only the stream just written is advanced; when it has no more packets, its entry becomes
        // null and drops out of the merge.
        if (!err && !producers[static_cast<size_t>(pick)]->pull(p, &err)) av_packet_free(&next[static_cast<size_t>(pick)]);
    }
    for (AVPacket *&p : next) av_packet_free(&p);
    // An earlier error is kept over one from the trailer or the close.
    if (header && av_write_trailer(oc) < 0 && !err) err = kErrIO;
    if (oc->pb && avio_closep(&oc->pb) < 0 && !err) err = kErrIO;
    producers.clear();
    avformat_free_context(oc);
    // With fast start the movie resource is moved to the front, where append_items could not
    // extend it.
    if (!err && !(flags & kFlattenFastStart)) append_items(path, m.userdata);
    return err;
}

}  // namespace plat::movie
