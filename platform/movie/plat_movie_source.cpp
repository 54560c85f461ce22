// Movie files read through libavformat: their streams and sample tables.
#include "platform/movie/plat_movie_source.h"

#include "platform/movie/plat_movie_picture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace plat::movie {

namespace {

// Containers of movies and sound. Demuxers that follow names written inside a file (play lists,
// concatenation lists, image sequences by name pattern) are left out, and only plain files are
// read, so a movie file cannot make the framework open other files or addresses.
const char kFormats[] =
    "mov,avi,dv,mpeg,mpegts,mpegvideo,matroska,asf,flv,ogg,wav,aiff,mp3,aac,flac,gif,mjpeg,h264,hevc,m4v,"
    "png_pipe,jpeg_pipe,bmp_pipe,tiff_pipe";

// The readers of picture files among them.
bool picture_reader_name(const char *name) {
    for (const PictureFormat f :
         {PictureFormat::kPng, PictureFormat::kJpeg, PictureFormat::kBmp, PictureFormat::kTiff, PictureFormat::kGif})
        if (name && std::strcmp(name, picture_reader(f)) == 0) return true;
    return false;
}

// The reading buffer of bytes held in memory.
constexpr int kMemoryBuffer = 32768;

// A pass over the packets of a file without an index stops after this many.
constexpr long kMaxScannedPackets = 4L << 20;

bool is_track(int kind) {
    return kind == AVMEDIA_TYPE_VIDEO || kind == AVMEDIA_TYPE_AUDIO || kind == AVMEDIA_TYPE_SUBTITLE ||
           kind == AVMEDIA_TYPE_DATA;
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

// The length of one frame at the rate the stream declares, in its time base; 0 when it declares
// none.
int64_t frame_length(const StreamInfo &s) {
    if (s.rate_num <= 0 || s.rate_den <= 0) return 0;
    return av_rescale(1, int64_t{s.den} * s.rate_den, int64_t{s.num} * s.rate_num);
}

// A file cut short (a download or a copy that stopped) ends inside the stream: its samples are
// those whose data is all there, up to the first one missing (pictures that are shown before
// others they follow in the file leave holes), and it lasts as long as they do, not as long as
// its header says.
void keep_what_is_there(StreamInfo &s) {
    const int64_t frame = frame_length(s);
    if (frame > 0)
        for (size_t k = 1; k < s.times.size(); ++k)
            if (s.times[k] - s.times[k - 1] > frame + frame / 2) {
                s.times.resize(k);
                s.sync.resize(k);
                break;
            }
    const size_t n = s.times.size();
    if (n > 0 && frame > 0) s.duration = s.times.back() + frame;
    else if (n > 1) s.duration = s.times.back() + s.times.back() / static_cast<int64_t>(n - 1);
    else s.duration = 0;
}

// Where the data of each sample of a stream's index ends, by where it starts; empty when the
// index gives no sizes.
std::vector<std::pair<int64_t, int64_t>> sample_extents(AVStream *st) {
    std::vector<std::pair<int64_t, int64_t>> out;
    const int n = avformat_index_get_entries_count(st);
    for (int k = 0; k < n; ++k)
        if (const AVIndexEntry *e = avformat_index_get_entry(st, k))
            if (e->pos >= 0 && e->size > 0) out.emplace_back(e->pos, e->pos + e->size);
    std::sort(out.begin(), out.end());
    return out;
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
        // The decoder opens the file itself: a named pipe would keep it waiting for ever, and a
        // device such as /dev/zero never ends.
        struct stat st;
        if (::stat(in.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            av_dict_free(&opts);
            return AVERROR(ENODEV);
        }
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
    // A picture is read by its format's reader, whatever its name says: probing weighs the name's
    // suffix too, and for a JPEG whose end lies past the bytes probed (or an animated PNG) it
    // chooses a reader the allowed ones leave out, and the file would not open.
    const AVInputFormat *reader = nullptr;
    if (in.kind != kURLRef) {
        const PictureBytes bytes = in.bytes ? PictureBytes(in.bytes) : PictureBytes(in.path);
        if (const char *format = picture_reader(picture_format(bytes))) reader = av_find_input_format(format);
    }
    int r = avformat_open_input(out, name.c_str(), reader, &opts);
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

Source::~Source() { close_format(&fmt_); }

Err Source::open(const HandleRec &input, std::unique_ptr<Source> &out) {
    std::unique_ptr<Source> s(new (std::nothrow) Source);
    if (!s) return kErrMemory;
    s->input_ = input;
    int r = open_format(input, &s->fmt_);
    if (r == AVERROR(ENOENT)) return kErrFileNotFound;
    if (r < 0) return kErrNoMovieFound;
    s->picture_ = s->fmt_->iformat && picture_reader_name(s->fmt_->iformat->name);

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
        if (const AVDictionaryEntry *e = av_dict_get(st->metadata, "title", nullptr, 0)) info.title = e->value;
        if (const uint8_t *m = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr))
            std::memcpy(info.matrix.m, m, sizeof info.matrix.m);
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
        // Pictures count only when they have a size: a picture whose decoder refused it (a
        // damaged file, or a size no frame could be made of) leaves its stream without one.
        if ((info.kind == AVMEDIA_TYPE_VIDEO && par->width > 0 && par->height > 0) || info.kind == AVMEDIA_TYPE_AUDIO)
            playable = true;
        s->streams_.push_back(std::move(info));
    }
    if (!playable) return kErrNoMovieFound;
    if (s->fmt_->start_time != AV_NOPTS_VALUE) s->start_seconds_ = static_cast<double>(s->fmt_->start_time) / AV_TIME_BASE;
    if (s->fmt_->duration != AV_NOPTS_VALUE && s->fmt_->duration > 0)
        s->duration_seconds_ = static_cast<double>(s->fmt_->duration) / AV_TIME_BASE;
    for (const AVDictionaryEntry *e = nullptr; (e = av_dict_get(s->fmt_->metadata, "", e, AV_DICT_IGNORE_SUFFIX));)
        s->metadata_.emplace_back(e->key, e->value);
    // An index gives decoding times: a stream whose pictures come in another order than they are
    // shown has its presentation times read from the packets.
    const bool reordered = std::any_of(s->streams_.begin(), s->streams_.end(), [](const StreamInfo &i) { return i.display_offsets; });
    if ((reordered || !s->read_index()) && !s->scan_packets()) return kErrNoMovieFound;
    // Reading packets may find streams the header did not announce: the movie's tracks are the
    // streams known at open.
    for (unsigned i = 0; i < s->streams_.size(); ++i) {
        const AVStream *st = s->fmt_->streams[i];
        StreamInfo &info = s->streams_[i];
        info.origin = st->start_time != AV_NOPTS_VALUE ? st->start_time : info.first;
        const int64_t count = static_cast<int64_t>(info.times.size());
        if (info.cut) {
            keep_what_is_there(info);
        } else if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
            info.duration = st->duration;
        } else if (count > 1 && info.rate_num > 0 && info.rate_den > 0 &&
                   std::llabs(info.times.back() - av_rescale(count - 1, int64_t{info.den} * info.rate_den,
                                                             int64_t{info.num} * info.rate_num)) <= 1) {
            // Frames at the rate the stream declares (a container that rounds its times to a
            // coarse unit would make the length, and so the rate, of its times drift): as many
            // frames as there are, each of the declared length.
            info.duration = av_rescale(count, int64_t{info.den} * info.rate_den, int64_t{info.num} * info.rate_num);
        } else if (count > 1) {
            // One more sample of the mean length.
            int64_t span = info.times.back();
            info.duration = span + span / static_cast<int64_t>(info.times.size() - 1);
        } else if (s->duration_seconds_ > 0) {
            info.duration = static_cast<int64_t>(s->duration_seconds_ * info.den / info.num);
        }
    }
    out = std::move(s);
    return kOk;
}

bool Source::read_index() {
    const int64_t size = fmt_->pb ? avio_size(fmt_->pb) : -1;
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
            if (size > 0 && e->pos >= 0 && e->pos + e->size > size) {
                info.cut = true;
                continue;
            }
            raw.emplace_back(e->timestamp, (e->flags & AVINDEX_KEYFRAME) ? 1 : 0);
        }
        sort_samples(info, raw);
    }
    return true;
}

bool Source::scan_packets() {
    std::vector<std::vector<std::pair<int64_t, uint8_t>>> raw(fmt_->nb_streams);
    const int64_t size = fmt_->pb ? avio_size(fmt_->pb) : -1;
    std::vector<std::vector<std::pair<int64_t, int64_t>>> extents(fmt_->nb_streams);
    for (unsigned i = 0; i < fmt_->nb_streams && size > 0; ++i) {
        extents[i] = sample_extents(fmt_->streams[i]);
        if (!extents[i].empty() && extents[i].back().second > size) streams_[i].cut = true;
    }
    AVPacket *pkt = av_packet_alloc();
    if (!pkt) return false;
    long count = 0;
    while (count++ < kMaxScannedPackets && av_read_frame(fmt_, pkt) >= 0) {
        int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        unsigned i = static_cast<unsigned>(pkt->stream_index);
        if (i < raw.size() && streams_[i].cut) {
            // A sample the file ends inside of comes short of the size its index gives.
            const auto &ext = extents[i];
            auto at = std::lower_bound(ext.begin(), ext.end(), std::make_pair(pkt->pos, int64_t{0}));
            if (at != ext.end() && at->first == pkt->pos && pkt->pos + pkt->size < at->second) ts = AV_NOPTS_VALUE;
        }
        if (ts != AV_NOPTS_VALUE && i < raw.size())
            raw[i].emplace_back(ts, (pkt->flags & AV_PKT_FLAG_KEY) ? 1 : 0);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    for (size_t i = 0; i < raw.size(); ++i) sort_samples(streams_[i], raw[i]);
    // Back to the start: a file that cannot seek there is opened again.
    if (av_seek_frame(fmt_, -1, fmt_->start_time != AV_NOPTS_VALUE ? fmt_->start_time : 0, AVSEEK_FLAG_BACKWARD) < 0) {
        close_format(&fmt_);
        if (open_format(input_, &fmt_) < 0 || fmt_->nb_streams != streams_.size()) return false;
    }
    return true;
}

const AVCodecParameters *Source::codecpar(int stream) const {
    if (stream < 0 || static_cast<unsigned>(stream) >= fmt_->nb_streams) return nullptr;
    return fmt_->streams[stream]->codecpar;
}

}  // namespace plat::movie
