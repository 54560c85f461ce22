// Exporters of the FFmpeg back end. A movie exporter writes the movie's file again in its own
// format: streams the format takes and no codec was asked for are copied as they are, the
// others are decoded and encoded again (the video codec and quality, the sound format of the
// exporter's settings). The frame exporter and the graphics exporters write one picture as an
// image file. Every file is written beside its target and renamed over it only when complete.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_internal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace plat::movie {

namespace {

// Reads a big-endian 32-bit value at byte `at`. Data that is too short gives 0, so a missing
// setting reads the same as one stored as 0, which the callers take as "nothing asked for".
uint32_t be32(const std::string &d, size_t at) {
    if (d.size() < at + 4) return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(d.data()) + at;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The data of the first child `child` of the first child `parent` of the container's root.
std::string setting(const AtomContainerRec *c, FourCC parent, FourCC child) {
    if (!c) return std::string();
    // Atom 0 is the root, which is nobody's child, so 0 can also stand for "not found".
    auto find = [&](Atom under, FourCC type) -> Atom {
        for (Atom a : c->nodes[static_cast<size_t>(under)].children)
            if (c->nodes[static_cast<size_t>(a)].type == type) return a;
        return 0;
    };
    const Atom p = parent ? find(0, parent) : 0;
    if (parent && !p) return std::string();
    const Atom a = find(p, child);
    return a ? c->nodes[static_cast<size_t>(a)].data : std::string();
}

// What an exporter's settings ask for.
struct Wanted {
    FourCC video = 0;       // codec type, 0: copy where the format takes the stream
    int32_t quality = 512;  // 0 .. 1023
    FourCC sound = 0;       // sound format, 0: copy where the format takes the stream
};

// Settings that are missing or too short leave the defaults of Wanted in place, so a null
// container asks for plain copying.
Wanted wanted_of(const AtomContainerRec *c) {
    Wanted w;
    const std::string v = setting(c, kSettingsVideo, kSettingsSpatial);
    // The codec type lies in bytes 0 to 3 and the quality in bytes 10 to 13, so 14 bytes are the
    // least that hold both. Bytes 10 to 13 of 0, 0, 2, 0 give 0x200, which is 512.
    if (v.size() >= 14) {
        w.video = be32(v, 0);
        w.quality = static_cast<int32_t>(be32(v, 10));
    }
    w.sound = be32(setting(c, kSettingsSound, kSettingsSoundFormat), 0);
    return w;
}

// The FFmpeg encoder of a codec type or sound format of the component tables; empty for none.
std::string encoder_of(FfmpegFramework &f, FourCC kind, FourCC type) {
    if (!type) return std::string();
    Component c = f.component_next(nullptr, ComponentDescription{kind, type, 0, 0, 0});
    return c ? c->encoder : std::string();
}

// The video codecs that an exporter with movflags set takes. add_stream encodes any other codec
// again instead of copying it, and exporter_validate answers no for it.
bool packetised(AVCodecID id) { return id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_H263; }

// A stream that is decoded and encoded again.
struct Recode {
    AVCodecContext *dec = nullptr;
    AVCodecContext *enc = nullptr;
    SwsContext *sws = nullptr;
    SwrContext *swr = nullptr;
    AVAudioFifo *fifo = nullptr;
    AVFrame *frame = nullptr;  // decoded
    AVFrame *out = nullptr;    // converted for the encoder
    int64_t next_pts = 0;      // audio: samples written
    AVRational from{1, 600};   // the time base of the decoded frames
    // The lengths of the pictures given to the encoder, by time, for its packets: a packet
    // without one would make the last picture last nothing, and the file leave it out.
    std::map<int64_t, int64_t> durations;
    ~Recode() {
        avcodec_free_context(&dec);
        avcodec_free_context(&enc);
        sws_freeContext(sws);
        swr_free(&swr);
        if (fifo) av_audio_fifo_free(fifo);
        av_frame_free(&frame);
        av_frame_free(&out);
    }
};

// A copied H.264 or HEVC stream of length-prefixed units goes into a format that takes them behind
// start codes.
struct Filter {
    AVBSFContext *bsf = nullptr;
    ~Filter() { av_bsf_free(&bsf); }
};

// What happens to one input stream; the index in routes_ is the input stream's index. `filter` is
// looked at only when `recode` is null.
struct Route {
    int out = -1;                 // output stream, -1: left out
    std::unique_ptr<Recode> recode;  // null: copied
    std::unique_ptr<Filter> filter;  // copied through a bitstream filter
};

// The filter a copied stream needs in the format, or none.
const char *annexb_filter(const AVOutputFormat *format, const AVCodecParameters *par) {
    if (std::strstr(format->name, "mov") || std::strstr(format->name, "mp4")) return nullptr;
    // Extradata whose first byte is 1 is the configuration record that goes with length-prefixed
    // units. Extradata with start codes begins with 0, so such a stream needs no filter. MOV and
    // MP4 store length-prefixed units themselves and were dealt with above.
    if (!par->extradata || par->extradata_size < 1 || par->extradata[0] != 1) return nullptr;
    if (par->codec_id == AV_CODEC_ID_H264) return "h264_mp4toannexb";
    if (par->codec_id == AV_CODEC_ID_HEVC) return "hevc_mp4toannexb";
    return nullptr;
}

// Does one export: run() may be called once per object, since it fills in_, out_ and routes_ and
// nothing resets them. The framework and the component are held by reference and must outlive it.
class Exporter {
public:
    Exporter(FfmpegFramework &f, const ComponentRec &c, const Wanted &w) : f_(f), c_(c), w_(w) {}
    ~Exporter() {
        av_packet_free(&pkt_);
        av_packet_free(&encoded_);
        if (out_) {
            // Still open only when run() left early. A finished run has closed it, and avio_closep
            // set it to null, so it isn't closed twice.
            if (out_->pb) avio_closep(&out_->pb);
            avformat_free_context(out_);
        }
        close_format(&in_);
    }

    // The order is fixed by the muxer: every output stream must exist before the header, packets
    // come after it, and the trailer comes last, once each encoder has been emptied. On failure
    // the file at `path` may be left half written, and the caller removes it.
    Err run(const HandleRec &input, const std::string &path) {
        const int r = open_format(input, &in_);
        if (r == AVERROR(ENOENT)) return kErrFileNotFound;
        if (r < 0) return kErrNoMovieFound;
        // For a movie exporter the component's `encoder` is the name of the output format, not of
        // a codec.
        if (avformat_alloc_output_context2(&out_, nullptr, c_.encoder.c_str(), path.c_str()) < 0 || !out_)
            return kErrOpenForWrite;
        routes_.resize(in_->nb_streams);
        for (unsigned i = 0; i < in_->nb_streams; ++i)
            if (Err err = add_stream(i)) return err;
        // Nothing was taken over, for instance because the input has neither sound nor pictures
        // with a size.
        if (out_->nb_streams == 0) return kErrNoMovieFound;
        if (avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return kErrOpenForWrite;
        AVDictionary *opts = nullptr;
        if (!c_.movflags.empty()) av_dict_set(&opts, "movflags", c_.movflags.c_str(), 0);
        // Writing the header may change the time bases of the output streams. That is why copy()
        // and encode() read os->time_base for each packet and don't keep the value set in
        // add_stream.
        const int header = avformat_write_header(out_, &opts);
        av_dict_free(&opts);
        if (header < 0) return kErrNoMovieFound;
        pkt_ = av_packet_alloc();
        encoded_ = av_packet_alloc();
        if (!pkt_ || !encoded_) return kErrMemory;
        Err err = kOk;
        int read = 0;
        while (!err && (read = av_read_frame(in_, pkt_)) >= 0) {
            // The packet may come back blank, because the muxer and the bitstream filter take over
            // its contents. Unreferencing a blank packet does nothing, so the next line fits every
            // path.
            err = packet(pkt_);
            av_packet_unref(pkt_);
        }
        // The end of the file is the only normal way out of the loop; any other read error fails
        // the export instead of giving a shortened movie.
        if (!err && read != AVERROR_EOF) err = kErrIO;
        // Decoders, the sound fifo and encoders may still hold the last frames, which have to be
        // written before the trailer.
        for (unsigned i = 0; !err && i < routes_.size(); ++i)
            if (routes_[i].recode) err = drain(i);
        // The trailer is written even after an error, but the first error is the one returned.
        if (av_write_trailer(out_) < 0 && !err) err = kErrIO;
        // Closing writes out the buffered bytes, so a failed write may show only here.
        if (avio_closep(&out_->pb) < 0 && !err) err = kErrIO;
        return err;
    }

private:
    // Decides whether input stream i is left out, copied or encoded again, and sets up its route.
    // Returning kOk before `out` is set leaves the stream out, and packet() then drops its
    // packets.
    Err add_stream(unsigned i) {
        const AVStream *st = in_->streams[i];
        const AVCodecParameters *par = st->codecpar;
        const bool video = par->codec_type == AVMEDIA_TYPE_VIDEO;
        if (!video && par->codec_type != AVMEDIA_TYPE_AUDIO) return kOk;
        if (video && (par->width <= 0 || par->height <= 0)) return kOk;
        const FourCC asked = video ? w_.video : w_.sound;
        std::string encoder = encoder_of(f_, video ? kCompressor : kSoundCompressor, asked);
        // A codec that was asked for but isn't in the tables fails the export; it is not replaced
        // by the format's default.
        if (asked && encoder.empty()) return kErrNoComponent;
        // The query gives 1 for yes, 0 for no and a negative value when the format can't tell.
        // Only a clear yes lets the stream be copied.
        const bool fits = avformat_query_codec(out_->oformat, par->codec_id, FF_COMPLIANCE_NORMAL) == 1;
        const bool hint = !c_.movflags.empty();
        // No codec was asked for, but the stream can't be copied, so the component's default
        // encoder takes it. With movflags set this also holds for video that fits the format but
        // isn't one of the packetised codecs.
        if (encoder.empty() && (!fits || (hint && video && !packetised(par->codec_id))))
            encoder = video ? c_.video_encoder : c_.audio_encoder;
        AVStream *os = avformat_new_stream(out_, nullptr);
        if (!os) return kErrMemory;
        routes_[i].out = os->index;
        AVRational tb = st->time_base.num > 0 ? st->time_base : AVRational{1, 600};
        // A file of frames at a fixed rate counts time in frames.
        const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        // At 25 frames a second the time base becomes 1/25, so successive frames are numbered 0,
        // 1, 2. At 30000/1001 it becomes 1001/30000.
        if (video && c_.encoder == "avi" && rate.num > 0 && rate.den > 0) tb = av_inv_q(rate);
        if (encoder.empty()) {
            if (const char *name = annexb_filter(out_->oformat, par)) {
                auto f = std::make_unique<Filter>();
                const AVBitStreamFilter *bsf = av_bsf_get_by_name(name);
                if (!bsf || av_bsf_alloc(bsf, &f->bsf) < 0 || avcodec_parameters_copy(f->bsf->par_in, par) < 0)
                    return kErrMemory;
                // The filter must know the time base before it is initialised. It is the same
                // fallback of 1/600 that packet() uses for the copied timestamps.
                f->bsf->time_base_in = st->time_base.num > 0 ? st->time_base : AVRational{1, 600};
                if (av_bsf_init(f->bsf) < 0) return kErrBadMovieData;
                // The filter changes the extradata along with the packets, so the output stream
                // has to be described by the filter's output. `par_out` is valid only after
                // av_bsf_init.
                par = f->bsf->par_out;
                routes_[i].filter = std::move(f);
            }
            if (avcodec_parameters_copy(os->codecpar, par) < 0) return kErrMemory;
            // A tag from the source container may mean nothing in the target format; with 0 the
            // muxer picks its own.
            os->codecpar->codec_tag = 0;
            os->time_base = tb;
            return kOk;
        }
        // From here on the stream is encoded again. `rc` owns everything until it is moved into
        // the route at the end, so each early return frees what was set up so far.
        auto rc = std::make_unique<Recode>();
        const AVCodec *dc = avcodec_find_decoder(par->codec_id);
        const AVCodec *ec = avcodec_find_encoder_by_name(encoder.c_str());
        if (!dc || !ec) return kErrNoComponent;
        rc->dec = avcodec_alloc_context3(dc);
        rc->enc = avcodec_alloc_context3(ec);
        rc->frame = av_frame_alloc();
        rc->out = av_frame_alloc();
        if (!rc->dec || !rc->enc || !rc->frame || !rc->out) return kErrMemory;
        if (avcodec_parameters_to_context(rc->dec, par) < 0) return kErrMemory;
        rc->from = st->time_base.num > 0 ? st->time_base : AVRational{1, 600};
        rc->dec->pkt_timebase = rc->from;
        rc->dec->thread_count = 1;
        if (avcodec_open2(rc->dec, dc, nullptr) < 0) return kErrBadMovieData;
        AVCodecContext *enc = rc->enc;
        enc->thread_count = 1;
        // Formats with this flag keep the codec's header data in the file header and not in the
        // packets. The encoder must be told before it is opened, as it makes that data while
        // opening.
        if (out_->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (video) {
            enc->width = par->width;
            enc->height = par->height;
            // A decoder may not know its pixel format before the first frame. The guess only
            // steers the choice of the encoder's format, since picture() converts from the format
            // each frame really has.
            const AVPixelFormat src = rc->dec->pix_fmt != AV_PIX_FMT_NONE ? rc->dec->pix_fmt : AV_PIX_FMT_YUV420P;
            enc->pix_fmt = ec->pix_fmts ? avcodec_find_best_pix_fmt_of_list(ec->pix_fmts, src, 0, nullptr) : src;
            const AVPixFmtDescriptor *fd = av_pix_fmt_desc_get(enc->pix_fmt);
            // The yuvj formats are the full-range variants of yuv, and the encoder is told the
            // range to match.
            if (fd && std::strncmp(fd->name, "yuvj", 4) == 0) enc->color_range = AVCOL_RANGE_JPEG;
            enc->time_base = tb;
            enc->framerate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : AVRational{30, 1};
            enc->sample_aspect_ratio = par->sample_aspect_ratio;
            // Without B-frames the packets leave the encoder in the order in which the pictures
            // are shown.
            enc->max_b_frames = 0;
            enc->gop_size = 12;
            encoder_quality(enc, w_.quality);
            enc->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
            rc->out->format = enc->pix_fmt;
            rc->out->width = enc->width;
            rc->out->height = enc->height;
            // One buffer serves all pictures of the stream; picture() makes it writable before
            // each use.
            if (av_frame_get_buffer(rc->out, 0) < 0) return kErrMemory;
        } else {
            enc->sample_rate = par->sample_rate > 0 ? par->sample_rate : 48000;
            if (ec->supported_samplerates) {
                // The list ends with 0. The source's rate is kept if the encoder offers it,
                // otherwise the first entry is taken: 22050 against 48000, 44100, 32000 gives
                // 48000, and the resampler does the rest.
                int best = ec->supported_samplerates[0];
                for (const int *r = ec->supported_samplerates; *r; ++r)
                    if (*r == enc->sample_rate) best = *r;
                enc->sample_rate = best;
            }
            // A layout without channels can't be encoded, so stereo stands in for it.
            if (av_channel_layout_copy(&enc->ch_layout, &rc->dec->ch_layout) < 0 || enc->ch_layout.nb_channels <= 0)
                av_channel_layout_default(&enc->ch_layout, 2);
            enc->sample_fmt = ec->sample_fmts ? ec->sample_fmts[0] : rc->dec->sample_fmt;
            // One tick is one sample, which lets sound() use its count of samples as the
            // timestamp.
            enc->time_base = AVRational{1, enc->sample_rate};
            if (swr_alloc_set_opts2(&rc->swr, &enc->ch_layout, enc->sample_fmt, enc->sample_rate, &rc->dec->ch_layout,
                                    rc->dec->sample_fmt, rc->dec->sample_rate, 0, nullptr) < 0 ||
                swr_init(rc->swr) < 0)
                return kErrCodec;
        }
        if (avcodec_open2(enc, ec, nullptr) < 0) return kErrCodec;
        if (!video) {
            // 4096 samples is only the starting size, because the fifo grows when more is written.
            rc->fifo = av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, 4096);
            if (!rc->fifo) return kErrMemory;
        }
        // Done after the encoder is opened, because only then are its extradata and frame size
        // known.
        if (avcodec_parameters_from_context(os->codecpar, enc) < 0) return kErrMemory;
        os->time_base = enc->time_base;
        routes_[i].recode = std::move(rc);
        return kOk;
    }

    // Sends one input packet down its stream's route. `p` is also used as the receiving packet for
    // the filter's output, so the caller must not count on its contents afterwards.
    Err packet(AVPacket *p) {
        const int i = p->stream_index;
        // Some demuxers add streams while reading, so the index may lie beyond the routes that
        // were set up at the start.
        if (i < 0 || static_cast<size_t>(i) >= routes_.size() || routes_[static_cast<size_t>(i)].out < 0) return kOk;
        Route &route = routes_[static_cast<size_t>(i)];
        const AVStream *st = in_->streams[i];
        if (!route.recode) {
            AVStream *os = out_->streams[route.out];
            const AVRational from = st->time_base.num > 0 ? st->time_base : AVRational{1, 600};
            if (!route.filter) return copy(p, from, os);
            // On success the filter takes over the contents and leaves `p` blank, ready to
            // receive. The filter may give none, one or several packets for it, hence the loop.
            if (av_bsf_send_packet(route.filter->bsf, p) < 0) return kErrBadMovieData;
            for (;;) {
                const int r = av_bsf_receive_packet(route.filter->bsf, p);
                if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return kOk;
                if (r < 0) return kErrBadMovieData;
                if (Err err = copy(p, from, os)) return err;
            }
        }
        if (avcodec_send_packet(route.recode->dec, p) < 0) return kErrBadMovieData;
        return decoded(static_cast<unsigned>(i));
    }

    // Moves the timestamps into the output's time base: a pts of 20 at 1/600 becomes 3000 at
    // 1/90000. The muxer takes over the packet and leaves `p` blank.
    Err copy(AVPacket *p, AVRational from, AVStream *os) {
        av_packet_rescale_ts(p, from, os->time_base);
        p->stream_index = os->index;
        // The byte position in the source file has no meaning in the new one; -1 stands for
        // unknown.
        p->pos = -1;
        return av_interleaved_write_frame(out_, p) < 0 ? kErrIO : kOk;
    }

    // Encodes what the stream's decoder has given out.
    Err decoded(unsigned i) {
        Recode &rc = *routes_[i].recode;
        for (;;) {
            const int r = avcodec_receive_frame(rc.dec, rc.frame);
            // EAGAIN means the decoder wants another packet, and EOF comes after drain() has sent
            // it the null packet. Both mean there is nothing more to take for now.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return kOk;
            if (r < 0) return kErrBadMovieData;
            Err err = rc.enc->codec_type == AVMEDIA_TYPE_VIDEO ? picture(i) : sound(i, rc.frame);
            av_frame_unref(rc.frame);
            if (err) return err;
        }
    }

    // Converts the decoded picture to the encoder's size and pixel format, gives it its time and
    // length in the encoder's time base and encodes it.
    Err picture(unsigned i) {
        Recode &rc = *routes_[i].recode;
        AVFrame *src = rc.frame;
        // The converter is kept from picture to picture and made anew only if the size or format
        // of the source changes midway. The output size stays the encoder's.
        rc.sws = sws_getCachedContext(rc.sws, src->width, src->height, static_cast<AVPixelFormat>(src->format),
                                      rc.enc->width, rc.enc->height, rc.enc->pix_fmt, SWS_BICUBIC, nullptr, nullptr,
                                      nullptr);
        // The encoder may still hold a reference to the buffer of the last picture. Making the
        // frame writable then gives it a new buffer, so that picture isn't drawn over.
        if (!rc.sws || av_frame_make_writable(rc.out) < 0) return kErrCodec;
        sws_scale(rc.sws, src->data, src->linesize, 0, src->height, rc.out->data, rc.out->linesize);
        const int64_t pts = src->best_effort_timestamp != AV_NOPTS_VALUE ? src->best_effort_timestamp : src->pts;
        // With frames timed at 1/600 and an encoder at 1/15, a pts of 40 becomes 1.
        rc.out->pts = pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(pts, rc.from, rc.enc->time_base);
        int64_t length = src->pkt_duration > 0 ? av_rescale_q(src->pkt_duration, rc.from, rc.enc->time_base) : 0;
        // With no length from the source, one frame at the encoder's rate is used: at 30 frames a
        // second and a time base of 1/600 that is 20. The length stored below is at least 1, since
        // rounding may give 0.
        if (length <= 0 && rc.enc->framerate.num > 0)
            length = av_rescale_q(1, av_inv_q(rc.enc->framerate), rc.enc->time_base);
        if (rc.out->pts != AV_NOPTS_VALUE) rc.durations[rc.out->pts] = std::max<int64_t>(1, length);
        return encode(i, rc.out);
    }

    // Converts the sound into the fifo and encodes whole frames of the encoder's size.
    Err sound(unsigned i, const AVFrame *src) {
        Recode &rc = *routes_[i].recode;
        if (src) {
            // An upper bound that also counts the samples the resampler still holds from earlier
            // calls, so the buffer can take all of its output.
            const int room = swr_get_out_samples(rc.swr, src->nb_samples);
            if (room < 0) return kErrCodec;
            uint8_t **planes = nullptr;
            if (av_samples_alloc_array_and_samples(&planes, nullptr, rc.enc->ch_layout.nb_channels, room + 1,
                                                   rc.enc->sample_fmt, 0) < 0)
                return kErrMemory;
            const int n = swr_convert(rc.swr, planes, room + 1, const_cast<const uint8_t **>(src->extended_data),
                                      src->nb_samples);
            const bool ok = n >= 0 && av_audio_fifo_write(rc.fifo, reinterpret_cast<void **>(planes), n) == n;
            // The samples of all planes lie in one block that starts at planes[0], and the array
            // of pointers is a block of its own, so two frees are needed, in this order.
            av_freep(&planes[0]);
            av_freep(&planes);
            if (!ok) return kErrCodec;
        }
        // Encoders that take frames of any length, such as PCM, report a frame size of 0; they are
        // given 1024 samples at a time.
        const int size = rc.enc->frame_size > 0 ? rc.enc->frame_size : 1024;
        // With a size of 1024 and 2500 samples waiting, two frames are encoded and 452 samples
        // stay for the next call. At the end of the sound those 452 go out as a last, short frame.
        while (av_audio_fifo_size(rc.fifo) >= size || (!src && av_audio_fifo_size(rc.fifo) > 0)) {
            const int n = std::min(size, av_audio_fifo_size(rc.fifo));
            AVFrame *f = av_frame_alloc();
            if (!f) return kErrMemory;
            f->nb_samples = n;
            f->format = rc.enc->sample_fmt;
            f->sample_rate = rc.enc->sample_rate;
            Err err = av_channel_layout_copy(&f->ch_layout, &rc.enc->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0
                          ? kErrMemory
                          : kOk;
            if (!err && av_audio_fifo_read(rc.fifo, reinterpret_cast<void **>(f->data), n) != n) err = kErrCodec;
            if (!err) {
                f->pts = rc.next_pts;
                rc.next_pts += n;
                err = encode(i, f);
            }
            av_frame_free(&f);
            if (err) return err;
        }
        return kOk;
    }

    // Gives one frame to the encoder and writes each packet that is ready. A null frame tells the
    // encoder that no more will come, and the loop then empties it up to EOF.
    Err encode(unsigned i, AVFrame *f) {
        Recode &rc = *routes_[i].recode;
        if (avcodec_send_frame(rc.enc, f) < 0) return kErrCodec;
        AVStream *os = out_->streams[routes_[i].out];
        for (;;) {
            const int r = avcodec_receive_packet(rc.enc, encoded_);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return kOk;
            if (r < 0) return kErrCodec;
            // The lengths are filed under timestamps in the encoder's time base, so this lookup
            // has to come before the packet is rescaled. Used entries are erased, which keeps the
            // map small. For sound the map is empty and nothing is found.
            auto d = rc.durations.find(encoded_->pts);
            if (d != rc.durations.end()) {
                if (encoded_->duration <= 0) encoded_->duration = d->second;
                rc.durations.erase(d);
            }
            av_packet_rescale_ts(encoded_, rc.enc->time_base, os->time_base);
            encoded_->stream_index = os->index;
            if (av_interleaved_write_frame(out_, encoded_) < 0) return kErrIO;
        }
    }

    // Empties one stream from front to back: decoder, then the sound fifo, then encoder. Each step
    // feeds the next, so another order would lose the last frames. Call it once, after the last
    // input packet, as neither codec takes more input afterwards.
    Err drain(unsigned i) {
        Recode &rc = *routes_[i].recode;
        if (avcodec_send_packet(rc.dec, nullptr) < 0) return kErrBadMovieData;
        if (Err err = decoded(i)) return err;
        if (rc.enc->codec_type == AVMEDIA_TYPE_AUDIO)
            if (Err err = sound(i, nullptr)) return err;
        return encode(i, nullptr);
    }

    FfmpegFramework &f_;
    const ComponentRec &c_;
    Wanted w_;
    AVFormatContext *in_ = nullptr;
    AVFormatContext *out_ = nullptr;
    AVPacket *pkt_ = nullptr;
    // Separate from pkt_, because encoding happens while run() still holds the input packet.
    AVPacket *encoded_ = nullptr;
    std::vector<Route> routes_;
};

// Writes bytes into a new file beside the path and renames it over the path.
Err write_file(std::string path, const uint8_t *data, size_t size) {
    const std::string temp = temp_beside(path);
    if (temp.empty()) return kErrOpenForWrite;
    FILE *f = std::fopen(temp.c_str(), "wb");
    // A short write counts as a failure, and the temporary file is then removed, so the target is
    // never replaced by a partial image.
    bool ok = f && std::fwrite(data, 1, size, f) == size;
    // A full disk may be told only when the buffer is written out.
    if (!ok) note_file_error(errno ? errno : EIO);
    // The file is closed on failure too, but an error on closing is noted only if no earlier one
    // was.
    if (f && std::fclose(f) != 0 && ok) {
        note_file_error(errno ? errno : EIO);
        ok = false;
    }
    if (ok) return put_in_place(temp, path);
    ::unlink(temp.c_str());
    return kErrIO;
}

// Encodes the world's pixels (32-bit ARGB or 2vuy) with an image encoder into the file.
Err export_picture(const std::string &encoder, WorldRec &w, const std::string &path) {
    const AVCodec *c = avcodec_find_encoder_by_name(encoder.c_str());
    if (!c) return kErrNoComponent;
    const PixMap &pm = w.pixmap;
    const int width = pm.bounds.right - pm.bounds.left, height = pm.bounds.bottom - pm.bounds.top;
    // An empty picture or a world without pixels is refused before anything is allocated.
    if (width <= 0 || height <= 0 || !pm.base) return kErrParam;
    const AVPixelFormat src = w.format == k2vuy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_ARGB;
    AVCodecContext *ctx = avcodec_alloc_context3(c);
    AVFrame *frame = av_frame_alloc();
    AVPacket *pkt = av_packet_alloc();
    SwsContext *sws = nullptr;
    // From here on errors are carried in `err` and not returned, so that every path reaches the
    // frees at the end, which all accept null.
    Err err = ctx && frame && pkt ? kOk : kErrMemory;
    if (!err) {
        ctx->width = width;
        ctx->height = height;
        // The 1 says that alpha matters, so a format that keeps it is preferred where the encoder
        // has one. The movie encoders in add_stream are chosen with 0.
        ctx->pix_fmt = c->pix_fmts ? avcodec_find_best_pix_fmt_of_list(c->pix_fmts, src, 1, nullptr) : src;
        const AVPixFmtDescriptor *fd = av_pix_fmt_desc_get(ctx->pix_fmt);
        if (fd && std::strncmp(fd->name, "yuvj", 4) == 0) ctx->color_range = AVCOL_RANGE_JPEG;
        // An encoder wants a time base even for a single picture; the value has no effect on the
        // image.
        ctx->time_base = AVRational{1, 25};
        ctx->thread_count = 1;
        ctx->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
        if (c->id == AV_CODEC_ID_MJPEG) encoder_quality(ctx, 768);
        frame->format = ctx->pix_fmt;
        frame->width = width;
        frame->height = height;
        if (avcodec_open2(ctx, c, nullptr) < 0 || av_frame_get_buffer(frame, 0) < 0) err = kErrCodec;
    }
    if (!err) {
        // Source and target have the same size, so only the pixel format changes and no smoothing
        // filter is needed.
        sws = sws_getContext(width, height, src, width, height, ctx->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
        if (!sws) err = kErrCodec;
    }
    if (!err) {
        const uint8_t *planes[4] = {static_cast<const uint8_t *>(pm.base), nullptr, nullptr, nullptr};
        // Only the bits within kRowBytesMask are the length of a row.
        const int strides[4] = {pm.rowbytes & kRowBytesMask, 0, 0, 0};
        sws_scale(sws, planes, strides, 0, height, frame->data, frame->linesize);
        frame->pts = 0;
        // The null frame straight after the picture makes an encoder that holds frames back give
        // out its packet at once.
        if (avcodec_send_frame(ctx, frame) < 0 || avcodec_send_frame(ctx, nullptr) < 0 ||
            avcodec_receive_packet(ctx, pkt) < 0)
            err = kErrCodec;
    }
    if (!err) err = write_file(path, pkt->data, static_cast<size_t>(pkt->size));
    sws_freeContext(sws);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return err;
}

bool is_movie_exporter(Instance i) { return i && i->component && i->component->kind == ComponentKind::MovieExporter; }
bool is_exporter(Instance i) {
    return is_movie_exporter(i) || (i && i->component && i->component->kind == ComponentKind::GraphicsExporter);
}

}  // namespace

// Sets `valid` to whether the movie has something this exporter can write. A "no" is still kOk;
// errors are for bad arguments only, and `valid` is false then as well.
Err FfmpegFramework::exporter_validate(Instance i, Movie m, bool *valid) {
    if (!valid) return kErrParam;
    *valid = false;
    if (!is_movie_exporter(i) || !m) return kErrParam;
    const ComponentRec &c = *i->component;
    bool any = false;
    const Wanted w = wanted_of(i->settings.get());
    for (const auto &t : m->tracks) {
        if (!t->media || (t->media->type != kVideoMedia && t->media->type != kSoundMedia)) continue;
        const Segment *first = nullptr;
        // Segments without data or samples are passed over. A track made up only of such segments
        // doesn't count.
        for (const Segment &seg : t->segments)
            if (seg.data && data_samples(*seg.data) > 0) {
                first = &seg;
                break;
            }
        if (!first) continue;
        const bool video = t->media->type == kVideoMedia;
        // The frame exporter needs an enabled video track, and sound alone is not enough for it.
        // The other exporters take a video or sound track whether it is enabled or not.
        if (c.description.subtype == kFrameExporter) {
            if (video && t->enabled) any = true;
            continue;
        }
        any = true;
        // The packetiser refuses some codecs, which would fail the whole file.
        if (!c.movflags.empty() && video) {
            const AVCodec *enc = w.video ? avcodec_find_encoder_by_name(encoder_of(*this, kCompressor, w.video).c_str())
                                         : nullptr;
            AVCodecID id = AV_CODEC_ID_NONE;
            // Without a source the id stays AV_CODEC_ID_NONE, which packetised() refuses.
            if (first->data->source) id = first->data->source->codecpar(first->data->stream)->codec_id;
            if (!packetised(enc ? enc->id : id)) return kOk;
        }
    }
    *valid = any;
    return kOk;
}

Err FfmpegFramework::exporter_extension(Instance i, FourCC *ext) {
    if (!ext) return kErrParam;
    *ext = 0;
    if (!is_exporter(i)) return kErrParam;
    // The frame exporter has no extension of its own: it is that of the graphics exporter for the
    // file type in the settings, PNG if none is set. movie_export picks the component in the same
    // way, so the two must stay in step.
    if (i->component->description.subtype == kFrameExporter && is_movie_exporter(i)) {
        const FourCC type = be32(setting(i->settings.get(), 0, kSettingsFileType), 0);
        Component g = component_next(nullptr, ComponentDescription{kGraphicsExporter, type ? type : fourcc('P', 'N', 'G', 'f'), 0, 0, 0});
        *ext = g ? g->extension : 0;
        return kOk;
    }
    *ext = i->component->extension;
    return kOk;
}

// Gives the caller a new container of its own. Changes to it reach the exporter only through
// exporter_set_settings.
Err FfmpegFramework::exporter_get_settings(Instance i, AtomContainer *out) {
    if (!out) return kErrParam;
    *out = nullptr;
    if (!is_exporter(i)) return kErrParam;
    auto *c = new (std::nothrow) AtomContainerRec;
    if (!c) return kErrMemory;
    if (i->settings) {
        *c = *i->settings;
    } else if (is_movie_exporter(i)) {
        // The defaults: no codec asked for (streams are copied where they fit), normal quality,
        // and for the frame exporter PNG files.
        if (i->component->description.subtype == kFrameExporter) {
            const unsigned char png[4] = {'P', 'N', 'G', 'f'};
            atoms_insert(c, 0, kSettingsFileType, 1, 0, png, 4, nullptr);
        } else {
            // The layout that wanted_of reads: codec type 0, and 0, 0, 2, 0 in the last four bytes
            // for a quality of 512.
            const unsigned char spatial[14] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0};
            const unsigned char format[4] = {0, 0, 0, 0};
            Atom v = 0, s = 0;
            atoms_insert(c, 0, kSettingsVideo, 1, 0, nullptr, 0, &v);
            atoms_insert(c, v, kSettingsSpatial, 1, 0, spatial, sizeof spatial, nullptr);
            atoms_insert(c, 0, kSettingsSound, 1, 0, nullptr, 0, &s);
            atoms_insert(c, s, kSettingsSoundFormat, 1, 0, format, sizeof format, nullptr);
        }
    }
    *out = c;
    return kOk;
}

Err FfmpegFramework::exporter_set_settings(Instance i, AtomContainer c) {
    if (!is_exporter(i) || !c) return kErrParam;
    try {
        // Stores a copy, so the caller keeps its container and may change or free it. If the copy
        // fails, the old settings stay.
        i->settings = std::make_shared<AtomContainerRec>(*c);
    } catch (const std::bad_alloc &) {
        return kErrMemory;
    }
    return kOk;
}

// `start` matters only to the frame exporter; the others write the whole movie. The two unnamed
// arguments are ignored.
Err FfmpegFramework::movie_export(Movie m, Handle dst, FourCC dsttype, Instance exporter, TimeValue start,
                                  TimeValue, int32_t) {
    if (!m) return kErrInvalidMovie;
    if (!is_movie_exporter(exporter) || !dst) return kErrParam;
    std::string target;
    if (Err err = dataref_path(dst, dsttype, &target)) return err;
    if (target.empty()) return kErrInvalidDataRef;
    const ComponentRec &c = *exporter->component;
    if (c.description.subtype == kFrameExporter) {
        // The frame at `start`, drawn into a world of the movie's box (320 × 240 when empty).
        bool pictures = false;
        for (const auto &t : m->tracks) pictures = pictures || (t->media && t->media->type == kVideoMedia && t->enabled);
        if (!pictures) return kErrInvalidMovie;
        const FourCC type = be32(setting(exporter->settings.get(), 0, kSettingsFileType), 0);
        Component g = component_next(nullptr, ComponentDescription{kGraphicsExporter, type ? type : fourcc('P', 'N', 'G', 'f'), 0, 0, 0});
        if (!g) return kErrNoComponent;
        Movie frame = nullptr;
        // The copy holds just the one time unit at `start`, so its time 0 below is the wanted
        // frame. Working on a copy leaves the box, world and time of the caller's movie alone.
        if (Err err = movie_copy(m, start, 1, &frame)) return err;
        Rect16 box = m->box;
        if (box.right <= box.left || box.bottom <= box.top) box = Rect16{0, 0, 240, 320};
        // Moves the box to the origin, keeping its size: top 10, left 20, bottom 250, right 340
        // becomes 0, 0, 240, 320.
        box = Rect16{0, 0, static_cast<int16_t>(box.bottom - box.top), static_cast<int16_t>(box.right - box.left)};
        World w = nullptr;
        Err err = world_new(&w, k32ARGB, box);
        if (!err) {
            movie_set_box(frame, box);
            movie_set_world(frame, w);
            movie_set_time(frame, 0);
            err = movie_task(frame, 0);
        }
        // The target is passed directly, because write_file makes the temporary file and the
        // rename itself.
        if (!err) err = export_picture(g->encoder, *w, target);
        movie_dispose(frame);
        world_dispose(w);
        return err;
    }
    const std::string temp = temp_beside(target);
    if (temp.empty()) return kErrOpenForWrite;
    Err err = kOk;
    // An edited movie is written as it plays first, then exported from there.
    HandleRec input;
    std::string written;
    // A movie that still is just its file can be read from that file, which saves writing it out
    // first.
    if (m->source && movie_is_file(*m)) {
        input = m->source->input();
    } else {
        written = temp_beside(target);
        err = written.empty() ? kErrOpenForWrite : write_movie(*m, written, 0);
        input.kind = kAliasRef;
        input.path = written;
    }
    if (!err) {
        // The block ends the exporter's life, and with it closes both files, before they are
        // renamed or removed below.
        Exporter x(*this, c, wanted_of(exporter->settings.get()));
        err = x.run(input, temp);
    }
    // The intermediate movie goes away whether or not the export worked.
    if (!written.empty()) ::unlink(written.c_str());
    if (!err) return put_in_place(temp, target);
    ::unlink(temp.c_str());
    return err;
}

Err FfmpegFramework::grex_set_input(Instance i, World w) {
    if (!i || !i->component || i->component->kind != ComponentKind::GraphicsExporter) return kErrParam;
    // Keeps the world itself, not a copy of its pixels, so it must live until grex_export, which
    // encodes what it holds by then. A null world clears the input, and grex_export then refuses.
    i->input = w;
    return kOk;
}

Err FfmpegFramework::grex_set_output(Instance i, Handle ref, FourCC type) {
    if (!i || !i->component || i->component->kind != ComponentKind::GraphicsExporter || !ref) return kErrParam;
    std::string path;
    // The reference is turned into a path now, so the handle isn't needed for the export. On
    // failure the earlier output stays set.
    if (Err err = dataref_path(ref, type, &path)) return err;
    if (path.empty()) return kErrInvalidDataRef;
    i->output = path;
    return kOk;
}

// Needs both grex_set_input and grex_set_output to have been called, in either order. Input and
// output stay set, so the same instance can export again.
Err FfmpegFramework::grex_export(Instance i) {
    if (!i || !i->component || i->component->kind != ComponentKind::GraphicsExporter) return kErrParam;
    if (!i->input || i->output.empty()) return kErrParam;
    return export_picture(i->component->encoder, *i->input, i->output);
}

}  // namespace plat::movie
