// Movie files read through libavformat and decoded through libavcodec; frames drawn through
// libswscale.
#include "platform/movie/plat_movie_source.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace plat::movie {

namespace {

// Containers of movies and sound. Demuxers that follow names written inside a file (play lists,
// concatenation lists, image sequences by name pattern) are left out, and only plain files are
// read, so a movie file cannot make the framework open other files or addresses.
const char kFormats[] =
    "mov,avi,dv,mpeg,mpegts,mpegvideo,matroska,asf,flv,ogg,wav,aiff,mp3,aac,flac,gif,mjpeg,h264,hevc,m4v,"
    "png_pipe,jpeg_pipe,bmp_pipe,tiff_pipe";

// The reading buffer of bytes held in memory.
constexpr int kMemoryBuffer = 32768;

// A pass over the packets of a file without an index stops after this many.
constexpr long kMaxScannedPackets = 4L << 20;

bool is_track(int kind) {
    return kind == AVMEDIA_TYPE_VIDEO || kind == AVMEDIA_TYPE_AUDIO || kind == AVMEDIA_TYPE_SUBTITLE ||
           kind == AVMEDIA_TYPE_DATA;
}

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

void sort_samples(StreamInfo &s, std::vector<std::pair<int64_t, uint8_t>> &raw) {
    std::stable_sort(raw.begin(), raw.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    raw.erase(std::unique(raw.begin(), raw.end(), [](const auto &a, const auto &b) { return a.first == b.first; }),
              raw.end());
    s.times.clear();
    s.sync.clear();
    if (raw.empty()) return;
    s.first = raw.front().first;
    for (const auto &p : raw) {
        s.times.push_back(p.first - s.first);
        s.sync.push_back(p.second);
    }
}

}  // namespace

namespace {

// Bytes held in memory, read through an I/O context of their own.
struct MemoryReader {
    std::shared_ptr<const std::string> bytes;
    int64_t pos = 0;
};

int memory_read(void *opaque, uint8_t *buf, int size) {
    auto *r = static_cast<MemoryReader *>(opaque);
    const int64_t left = static_cast<int64_t>(r->bytes->size()) - r->pos;
    if (left <= 0) return AVERROR_EOF;
    const int n = static_cast<int>(std::min<int64_t>(left, size));
    std::memcpy(buf, r->bytes->data() + r->pos, static_cast<size_t>(n));
    r->pos += n;
    return n;
}

int64_t memory_seek(void *opaque, int64_t offset, int whence) {
    auto *r = static_cast<MemoryReader *>(opaque);
    const int64_t size = static_cast<int64_t>(r->bytes->size());
    if (whence == AVSEEK_SIZE) return size;
    int64_t to = offset;
    if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) to = r->pos + offset;
    else if ((whence & ~AVSEEK_FORCE) == SEEK_END) to = size + offset;
    if (to < 0 || to > size) return AVERROR(EINVAL);
    r->pos = to;
    return to;
}

// The protocols an address of this scheme may use: its own and the transports under it.
const char *url_protocols(const std::string &url) {
    const size_t colon = url.find("://");
    if (colon == std::string::npos) return nullptr;
    std::string scheme = url.substr(0, colon);
    for (char &c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "http") return "http,tcp";
    if (scheme == "https") return "https,tls,tcp";
    if (scheme == "ftp") return "ftp,tcp";
    if (scheme == "rtsp") return "rtsp,rtp,udp,tcp";
    if (scheme == "file") return "file";
    return nullptr;
}

}  // namespace

int open_format(const HandleRec &in, AVFormatContext **out) {
    *out = nullptr;
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "format_whitelist", kFormats, 0);
    std::string name;
    if (in.kind == kAliasRef) {
        av_dict_set(&opts, "protocol_whitelist", "file", 0);
        name = in.path;
    } else if (in.kind == kURLRef) {
        const char *protocols = url_protocols(in.path);
        if (!protocols) {
            av_dict_free(&opts);
            return AVERROR(EPROTONOSUPPORT);
        }
        av_dict_set(&opts, "protocol_whitelist", protocols, 0);
        name = in.path;
    } else if (in.kind == kHandleRef && in.bytes) {
        // No protocol at all: the bytes are all there is.
        av_dict_set(&opts, "protocol_whitelist", "", 0);
        AVFormatContext *fmt = avformat_alloc_context();
        auto *reader = new (std::nothrow) MemoryReader{in.bytes, 0};
        auto *buffer = static_cast<uint8_t *>(av_malloc(kMemoryBuffer));
        AVIOContext *io = fmt && reader && buffer
                              ? avio_alloc_context(buffer, kMemoryBuffer, 0, reader, memory_read, nullptr, memory_seek)
                              : nullptr;
        if (!io) {
            av_free(buffer);
            delete reader;
            avformat_free_context(fmt);
            av_dict_free(&opts);
            return AVERROR(ENOMEM);
        }
        fmt->pb = io;
        fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
        *out = fmt;
    } else {
        av_dict_free(&opts);
        return AVERROR(EINVAL);
    }
    AVIOContext *custom = *out ? (*out)->pb : nullptr;
    int r = avformat_open_input(out, name.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (r < 0) {
        // A failed open frees the context but leaves its I/O to the caller.
        if (custom) {
            delete static_cast<MemoryReader *>(custom->opaque);
            av_freep(&custom->buffer);
            avio_context_free(&custom);
        }
        *out = nullptr;
        return r;
    }
    r = avformat_find_stream_info(*out, nullptr);
    if (r < 0) close_format(out);
    return r;
}

void close_format(AVFormatContext **fmt) {
    if (!fmt || !*fmt) return;
    AVIOContext *custom = ((*fmt)->flags & AVFMT_FLAG_CUSTOM_IO) ? (*fmt)->pb : nullptr;
    avformat_close_input(fmt);
    if (custom) {
        delete static_cast<MemoryReader *>(custom->opaque);
        av_freep(&custom->buffer);
        avio_context_free(&custom);
    }
}

Source::~Source() {
    sws_freeContext(sws_);
    av_frame_free(&cur_);
    av_frame_free(&work_);
    av_packet_free(&pkt_);
    avcodec_free_context(&dec_);
    close_format(&fmt_);
}

Err Source::open(const HandleRec &input, int threads, std::unique_ptr<Source> &out) {
    std::unique_ptr<Source> s(new (std::nothrow) Source);
    if (!s) return kErrMemory;
    s->input_ = input;
    int r = open_format(input, &s->fmt_);
    if (r == AVERROR(ENOENT)) return kErrFileNotFound;
    if (r < 0) return kErrNoMovieFound;
    s->pkt_ = av_packet_alloc();
    s->work_ = av_frame_alloc();
    s->cur_ = av_frame_alloc();
    if (!s->pkt_ || !s->work_ || !s->cur_) return kErrMemory;

    bool playable = false;
    for (unsigned i = 0; i < s->fmt_->nb_streams; ++i) {
        const AVStream *st = s->fmt_->streams[i];
        const AVCodecParameters *par = st->codecpar;
        StreamInfo info;
        info.kind = par->codec_type;
        info.codec = par->codec_id;
        info.tag = par->codec_tag;
        info.width = par->width;
        info.height = par->height;
        info.num = st->time_base.num > 0 ? st->time_base.num : 1;
        info.den = st->time_base.den > 0 ? st->time_base.den : 1;
        info.display_offsets = par->video_delay > 0;
        if (const AVDictionaryEntry *e = av_dict_get(st->metadata, "handler_name", nullptr, 0)) info.handler = e->value;
        if (const AVDictionaryEntry *e = av_dict_get(st->metadata, "timecode", nullptr, 0)) info.timecode = e->value;
        const AVRational rate = st->r_frame_rate.num > 0 ? st->r_frame_rate : st->avg_frame_rate;
        if (rate.num > 0 && rate.den > 0) {
            info.rate_num = rate.num;
            info.rate_den = rate.den;
        }
        if (par->extradata && par->extradata_size > 0 && par->extradata_size <= 4096)
            info.extradata.assign(par->extradata, par->extradata + par->extradata_size);
        if (info.kind == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) && s->video_ < 0 &&
            par->width > 0 && par->height > 0)
            s->video_ = static_cast<int>(i);
        if (info.kind == AVMEDIA_TYPE_VIDEO || info.kind == AVMEDIA_TYPE_AUDIO) playable = true;
        s->streams_.push_back(std::move(info));
    }
    if (!playable) return kErrNoMovieFound;
    if (s->fmt_->start_time != AV_NOPTS_VALUE) s->start_seconds_ = static_cast<double>(s->fmt_->start_time) / AV_TIME_BASE;
    if (s->fmt_->duration != AV_NOPTS_VALUE && s->fmt_->duration > 0)
        s->duration_seconds_ = static_cast<double>(s->fmt_->duration) / AV_TIME_BASE;
    if (!s->read_index() && !s->scan_packets()) return kErrNoMovieFound;
    // Reading packets may find streams the header did not announce: the movie's tracks are the
    // streams known at open.
    for (unsigned i = 0; i < s->streams_.size(); ++i) {
        const AVStream *st = s->fmt_->streams[i];
        StreamInfo &info = s->streams_[i];
        info.origin = st->start_time != AV_NOPTS_VALUE ? st->start_time : info.first;
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
            info.duration = st->duration;
        } else if (info.times.size() > 1) {
            // One more sample of the mean length.
            int64_t span = info.times.back();
            info.duration = span + span / static_cast<int64_t>(info.times.size() - 1);
        } else if (s->duration_seconds_ > 0) {
            info.duration = static_cast<int64_t>(s->duration_seconds_ * info.den / info.num);
        }
    }
    if (s->video_ >= 0) s->open_decoder(threads);
    out = std::move(s);
    return kOk;
}

bool Source::read_index() {
    for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
        AVStream *st = fmt_->streams[i];
        StreamInfo &info = streams_[i];
        if (!is_track(info.kind)) continue;
        int n = avformat_index_get_entries_count(st);
        const bool timed = info.kind == AVMEDIA_TYPE_VIDEO || info.kind == AVMEDIA_TYPE_AUDIO;
        // Only an index with an entry for every sample the stream says it has is a sample table:
        // many containers index just their cue points or key frames and do not count samples.
        if (timed && (n <= 0 || st->nb_frames <= 0 || n < st->nb_frames)) return false;
        if (n <= 0) continue;
        std::vector<std::pair<int64_t, uint8_t>> raw;
        raw.reserve(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            const AVIndexEntry *e = avformat_index_get_entry(st, k);
            if (!e || (e->flags & AVINDEX_DISCARD_FRAME) || e->timestamp == AV_NOPTS_VALUE) continue;
            raw.emplace_back(e->timestamp, (e->flags & AVINDEX_KEYFRAME) ? 1 : 0);
        }
        sort_samples(info, raw);
    }
    return true;
}

bool Source::scan_packets() {
    std::vector<std::vector<std::pair<int64_t, uint8_t>>> raw(fmt_->nb_streams);
    long count = 0;
    while (count++ < kMaxScannedPackets && av_read_frame(fmt_, pkt_) >= 0) {
        int64_t ts = pkt_->pts != AV_NOPTS_VALUE ? pkt_->pts : pkt_->dts;
        unsigned i = static_cast<unsigned>(pkt_->stream_index);
        if (ts != AV_NOPTS_VALUE && i < raw.size())
            raw[i].emplace_back(ts, (pkt_->flags & AV_PKT_FLAG_KEY) ? 1 : 0);
        av_packet_unref(pkt_);
    }
    for (size_t i = 0; i < raw.size(); ++i) sort_samples(streams_[i], raw[i]);
    // Back to the start: a file that cannot seek there is opened again.
    if (av_seek_frame(fmt_, -1, fmt_->start_time != AV_NOPTS_VALUE ? fmt_->start_time : 0, AVSEEK_FLAG_BACKWARD) < 0) {
        close_format(&fmt_);
        if (open_format(input_, &fmt_) < 0 || fmt_->nb_streams != streams_.size()) return false;
    }
    return true;
}

bool Source::open_decoder(int threads) {
    const AVStream *st = fmt_->streams[video_];
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return false;
    dec_ = avcodec_alloc_context3(codec);
    if (!dec_ || avcodec_parameters_to_context(dec_, st->codecpar) < 0) {
        avcodec_free_context(&dec_);
        return false;
    }
    dec_->thread_count = threads;
    dec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    dec_->pkt_timebase = st->time_base;
    if (avcodec_open2(dec_, codec, nullptr) < 0) {
        avcodec_free_context(&dec_);
        return false;
    }
    return true;
}

long Source::index_of(const AVFrame *f) const {
    int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (pts == AV_NOPTS_VALUE) return -1;
    const StreamInfo &s = streams_[static_cast<size_t>(video_)];
    auto it = std::upper_bound(s.times.begin(), s.times.end(), pts - s.origin);
    long i = static_cast<long>(it - s.times.begin()) - 1;
    return i < 0 ? 0 : i;
}

bool Source::keep(AVFrame *f) {
    long i = index_of(f);
    av_frame_unref(cur_);
    av_frame_move_ref(cur_, f);
    cur_index_ = i >= 0 ? i : cur_index_ + 1;
    return true;
}

bool Source::seek_to(size_t index) {
    const StreamInfo &s = streams_[static_cast<size_t>(video_)];
    size_t key = index;
    while (key > 0 && !s.sync[key]) --key;
    av_frame_unref(cur_);
    cur_index_ = -1;
    flushed_ = ended_ = false;
    if (av_seek_frame(fmt_, video_, s.first + s.times[key], AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(fmt_, video_, s.first, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0) {
        // Read from the start again.
        AVFormatContext *again = nullptr;
        if (open_format(input_, &again) < 0) return false;
        if (again->nb_streams != streams_.size()) {
            close_format(&again);
            return false;
        }
        close_format(&fmt_);
        fmt_ = again;
    }
    avcodec_flush_buffers(dec_);
    return true;
}

bool Source::decode_forward(size_t index) {
    int errors = 0;
    for (;;) {
        int r = avcodec_receive_frame(dec_, work_);
        if (r == 0) {
            keep(work_);
            if (cur_index_ >= static_cast<long>(index)) return true;
            continue;
        }
        if (r == AVERROR_EOF) {
            ended_ = true;
            return cur_index_ >= 0;
        }
        if (r != AVERROR(EAGAIN) && ++errors > 8) return cur_index_ >= 0;
        if (flushed_) {
            ended_ = true;
            return cur_index_ >= 0;
        }
        if (av_read_frame(fmt_, pkt_) < 0) {
            avcodec_send_packet(dec_, nullptr);
            flushed_ = true;
            continue;
        }
        if (pkt_->stream_index == video_) avcodec_send_packet(dec_, pkt_);  // a damaged packet is skipped
        av_packet_unref(pkt_);
    }
}

const AVFrame *Source::frame_at(size_t index) {
    if (!dec_ || video_ < 0) return nullptr;
    const StreamInfo &s = streams_[static_cast<size_t>(video_)];
    if (s.times.empty()) return nullptr;
    index = std::min(index, s.times.size() - 1);
    if (cur_index_ == static_cast<long>(index)) return cur_;
    if (cur_index_ >= 0 && static_cast<long>(index) > cur_index_) {
        if (ended_) return cur_;
        size_t key = index;
        while (key > 0 && !s.sync[key]) --key;
        // Forward from the frame we have, unless a key frame further on is nearer.
        if (static_cast<long>(key) <= cur_index_ + 1) {
            decode_forward(index);
            return cur_;
        }
    }
    if (!seek_to(index)) return nullptr;
    return decode_forward(index) ? cur_ : nullptr;
}

bool Source::make_scaler(const ScalerKey &key) {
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

Err Source::draw(const AVFrame *frame, uint8_t *dst, int stride, int width, int height, FourCC format) {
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
