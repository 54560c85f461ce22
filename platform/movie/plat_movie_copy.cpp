// Copies of movies (of a range of their time, sharing the file's reader), the scrap that holds
// one movie, and converting a file of another format into a movie file: the file's streams are
// copied as they are into a "mov" file written beside the destination and renamed over it only
// when the whole conversion succeeded.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <new>
#include <random>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_internal.h"
#include "platform/movie/plat_movie_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace plat::movie {

namespace {

std::mutex g_scrap_mutex;
MovieRec *g_scrap = nullptr;  // the scrap's movie, owned

// The part of a track within [start, end), moved to start at 0.
std::unique_ptr<TrackRec> copy_track(const TrackRec &t, MovieRec &to, TimeValue start, TimeValue end) {
    auto c = std::make_unique<TrackRec>();
    c->movie = &to;
    c->stream = t.stream;
    c->width = t.width;
    c->height = t.height;
    c->volume = t.volume;
    c->userdata = t.userdata;
    c->enabled = t.enabled;
    if (t.media) {
        c->media = std::make_unique<MediaRec>(*t.media);
        c->media->track = c.get();
    }
    // The sample that holds `start` is the copy's first.
    auto first = std::upper_bound(t.times.begin(), t.times.end(), start);
    if (first != t.times.begin()) --first;
    const size_t from = static_cast<size_t>(first - t.times.begin());
    for (size_t i = from; i < t.times.size() && t.times[i] < end; ++i) {
        c->times.push_back(std::max<TimeValue>(0, t.times[i] - start));
        c->sync.push_back(i < t.sync.size() ? t.sync[i] : 1);
    }
    c->sample_base = t.sample_base + from;
    if (c->media && t.media && !t.times.empty())
        c->media->samples = static_cast<int32_t>(std::min<size_t>(c->times.size(), INT32_MAX));
    const TimeValue track_end = std::min(t.duration, end);
    c->duration = std::max<TimeValue>(0, track_end - start);
    for (const Edit &e : t.edits) {
        if (e.trackstart >= end || int64_t{e.trackstart} + e.mediaduration <= start) continue;
        Edit moved = e;
        moved.trackstart = std::max<TimeValue>(0, e.trackstart - start);
        c->edits.push_back(moved);
    }
    if (t.timecode) {
        c->timecode = std::make_unique<TimeCodeInfo>(*t.timecode);
        const TimeCodeDef &d = t.timecode->def;
        if (d.scale > 0 && d.frame_duration > 0 && t.movie)
            c->timecode->start_frame += av_rescale(start, d.scale, int64_t{t.movie->timescale} * d.frame_duration);
    }
    return c;
}

// A copy of the range of the movie, its clock at 0 and stopped.
MovieRec *copy_range(const MovieRec &m, TimeValue start, TimeValue duration) {
    auto *c = new (std::nothrow) MovieRec;
    if (!c) return nullptr;
    start = std::clamp<TimeValue>(start, 0, m.duration);
    const TimeValue end = static_cast<TimeValue>(std::min<int64_t>(int64_t{start} + std::max<TimeValue>(0, duration), m.duration));
    c->timescale = m.timescale;
    c->duration = end - start;
    c->volume = m.volume;
    c->active = m.active;
    c->box = m.box;
    c->source = m.source;
    c->dataref = m.dataref;
    c->userdata = m.userdata;
    c->hints = m.hints;
    c->video_track = m.video_track;
    c->since_ns = now_ns();
    for (const auto &t : m.tracks) c->tracks.push_back(copy_track(*t, *c, start, end));
    return c;
}

// Copies the source's video and sound streams into a "mov" file at `path` (with the muxer's
// "movflags" when given). A read that fails before the end fails the copy.
Err remux(AVFormatContext *in, const std::string &path, ProgressFn fn, void *refcon, const char *movflags = nullptr) {
    AVFormatContext *out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mov", path.c_str()) < 0 || !out) return kErrOpenForWrite;
    std::vector<int> map(in->nb_streams, -1);
    std::vector<int64_t> counted(in->nb_streams, 0);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream *st = in->streams[i];
        const AVCodecParameters *par = st->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && (par->width <= 0 || par->height <= 0)) continue;
        if (avformat_query_codec(out->oformat, par->codec_id, FF_COMPLIANCE_NORMAL) != 1) continue;
        AVStream *os = avformat_new_stream(out, nullptr);
        if (!os || avcodec_parameters_copy(os->codecpar, par) < 0) {
            avformat_free_context(out);
            return kErrMemory;
        }
        os->codecpar->codec_tag = 0;
        os->time_base = st->time_base.num > 0 ? st->time_base : AVRational{1, 600};
        map[i] = os->index;
    }
    Err err = kOk;
    if (out->nb_streams == 0) err = kErrNoMovieFound;
    if (!err && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) err = kErrOpenForWrite;
    bool header = false;
    if (!err) {
        AVDictionary *opts = nullptr;
        if (movflags) av_dict_set(&opts, "movflags", movflags, 0);
        header = avformat_write_header(out, &opts) >= 0;
        av_dict_free(&opts);
        if (!header) err = kErrNoMovieFound;
    }
    AVPacket *pkt = err ? nullptr : av_packet_alloc();
    if (!err && !pkt) err = kErrMemory;
    int64_t packets = 0;
    int read = 0;
    while (!err && (read = av_read_frame(in, pkt)) >= 0) {
        const int i = pkt->stream_index;
        if (i < 0 || static_cast<unsigned>(i) >= map.size() || map[static_cast<size_t>(i)] < 0) {
            av_packet_unref(pkt);
            continue;
        }
        const AVStream *st = in->streams[i];
        AVStream *os = out->streams[map[static_cast<size_t>(i)]];
        // Pictures of an image file carry no time: one after the other, a frame each.
        if (pkt->pts == AV_NOPTS_VALUE && pkt->dts == AV_NOPTS_VALUE) {
            pkt->pts = pkt->dts = counted[static_cast<size_t>(i)];
            if (pkt->duration <= 0) pkt->duration = 1;
        }
        ++counted[static_cast<size_t>(i)];
        av_packet_rescale_ts(pkt, st->time_base.num > 0 ? st->time_base : AVRational{1, 600}, os->time_base);
        pkt->stream_index = os->index;
        pkt->pos = -1;
        if (av_interleaved_write_frame(out, pkt) < 0) err = kErrIO;
        av_packet_unref(pkt);
        if (!err && fn && (++packets % 64) == 0 && fn(nullptr, 0, 0, 0, refcon) != 0) err = kErrCanceled;
    }
    if (!err && read < 0 && read != AVERROR_EOF) err = kErrIO;
    av_packet_free(&pkt);
    if (header && av_write_trailer(out) < 0 && !err) err = kErrIO;
    if (out->pb && avio_closep(&out->pb) < 0 && !err) err = kErrIO;
    avformat_free_context(out);
    if (!err && fn && fn(nullptr, 0, 0, kFixedOne, refcon) != 0) err = kErrCanceled;
    return err;
}

}  // namespace

std::string temp_beside(const std::string &target) {
    const size_t slash = target.find_last_of('/');
    std::random_device rd;
    for (int attempt = 0; attempt < 64; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(rd()));
        std::string name = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) break;
    }
    return std::string();
}

Err remux_file(const HandleRec &input, const std::string &path, int32_t flags) {
    AVFormatContext *in = nullptr;
    const int r = open_format(input, &in);
    if (r == AVERROR(ENOENT)) return kErrFileNotFound;
    if (r < 0) return kErrNoMovieFound;
    const Err err = remux(in, path, nullptr, nullptr, (flags & kFlattenFastStart) ? "+faststart" : nullptr);
    close_format(&in);
    return err;
}

Err FfmpegFramework::movie_copy(Movie m, TimeValue start, TimeValue duration, Movie *out) {
    if (!out) return kErrParam;
    *out = nullptr;
    if (!m) return kErrInvalidMovie;
    *out = copy_range(*m, start, duration);
    return *out ? kOk : kErrMemory;
}

void FfmpegFramework::movie_copy_settings(Movie from, Movie to) {
    if (!from || !to) return;
    to->box = from->box;
    to->volume = from->volume;
    to->hints = from->hints;
    to->dataref = from->dataref;
    to->poster = std::min(from->poster, to->duration);
}

Err FfmpegFramework::scrap_put_movie(Movie m) {
    if (!m) return kErrInvalidMovie;
    MovieRec *c = copy_range(*m, 0, m->duration);
    if (!c) return kErrMemory;
    std::lock_guard<std::mutex> lock(g_scrap_mutex);
    delete g_scrap;
    g_scrap = c;
    return kOk;
}

Err FfmpegFramework::movie_from_scrap(int32_t flags, Movie *out) {
    if (!out) return kErrParam;
    *out = nullptr;
    std::lock_guard<std::mutex> lock(g_scrap_mutex);
    if (!g_scrap) return kErrNoScrap;
    *out = copy_range(*g_scrap, 0, g_scrap->duration);
    if (!*out) return kErrMemory;
    (*out)->active = (flags & kMovieActive) != 0;
    return kOk;
}

Err FfmpegFramework::movie_paste_scrap(Movie m) {
    if (!m) return kErrInvalidMovie;
    std::lock_guard<std::mutex> lock(g_scrap_mutex);
    if (!g_scrap) return kErrNoScrap;
    // A movie reads one file: only an empty movie can take the scrap's tracks.
    if (!m->tracks.empty()) return kErrUnsupported;
    std::unique_ptr<MovieRec> c(copy_range(*g_scrap, 0, g_scrap->duration));
    if (!c) return kErrMemory;
    m->timescale = c->timescale;
    m->duration = c->duration;
    m->source = c->source;
    m->video_track = c->video_track;
    m->box = c->box;
    m->tracks = std::move(c->tracks);
    for (auto &t : m->tracks) t->movie = m;
    m->drawn = -1;
    return kOk;
}

Err FfmpegFramework::movie_convert_file(Handle src, FourCC srctype, Handle dst, FourCC dsttype, FourCC, int32_t,
                                        ProgressFn fn, void *refcon) {
    if (!src || !dst || src->kind != srctype) return kErrParam;
    std::string target;
    if (Err err = dataref_path(dst, dsttype, &target)) return err;
    AVFormatContext *in = nullptr;
    const int r = open_format(*src, &in);
    if (r == AVERROR(ENOENT)) return kErrFileNotFound;
    if (r < 0) return kErrNoMovieFound;
    const std::string temp = temp_beside(target);
    if (temp.empty()) {
        close_format(&in);
        return kErrOpenForWrite;
    }
    Err err = remux(in, temp, fn, refcon);
    close_format(&in);
    if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = kErrIO;
    if (err) ::unlink(temp.c_str());
    return err;
}

}  // namespace plat::movie
