// Copies of movies (of a range of their time, sharing the file's reader), the scrap that holds
// one movie, and converting a file of another format into a movie file: the file's streams are
// copied as they are into a "mov" file written beside the destination and renamed over it only
// when the whole conversion succeeded.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <new>

#include "platform/plat_file_beside.h"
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

// Works on movie records and on whole files. movie_copy_range does the copying for movie_copy and
// for the scrap, so the scrap's own record is not handed to callers. File conversion takes packets
// from a demuxer to the mov muxer without decoding them, in the order temp_beside, remux,
// put_in_place. The reason a file step failed is kept for each thread until movie_take_file_error
// collects it. The scrap is shared by all threads under its mutex, and the write check is an
// atomic.
std::atomic<WriteTargetCheck> g_write_check{nullptr};
// Why a file of this thread last failed to be made, written or put in place.
thread_local int t_file_error = 0;
// Held for the whole of a copy or paste from the scrap, so that scrap_put_movie cannot delete the
// movie while another thread reads it.
std::mutex g_scrap_mutex;
MovieRec *g_scrap = nullptr;  // the scrap's movie, owned

// Copies the source's video and sound streams into a "mov" file at `path` (with the muxer's
// "movflags" when given). A read that fails before the end fails the copy.
Err remux(AVFormatContext *in, const std::string &path, ProgressFn fn, void *refcon, const char *movflags = nullptr) {
    AVFormatContext *out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mov", path.c_str()) < 0 || !out) return kErrOpenForWrite;
    // The output stream for each input stream, -1 for those left out.
    std::vector<int> map(in->nb_streams, -1);
    std::vector<int64_t> counted(in->nb_streams, 0);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream *st = in->streams[i];
        const AVCodecParameters *par = st->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && (par->width <= 0 || par->height <= 0)) continue;
        // Only a clear yes from the muxer counts; 0 and the negative answer for "not known" both
        // leave the stream out.
        if (avformat_query_codec(out->oformat, par->codec_id, FF_COMPLIANCE_NORMAL) != 1) continue;
        AVStream *os = avformat_new_stream(out, nullptr);
        if (!os || avcodec_parameters_copy(os->codecpar, par) < 0) {
            avformat_free_context(out);
            return kErrMemory;
        }
        // The tag belongs to the input's container and may mean nothing in a mov file; 0 lets the
        // muxer choose its own.
        os->codecpar->codec_tag = 0;
        os->time_base = st->time_base.num > 0 ? st->time_base : AVRational{1, 600};
        map[i] = os->index;
    }
    Err err = kOk;
    // Checked before the output is opened, so an input with nothing to copy leaves the file at the
    // path untouched.
    if (out->nb_streams == 0) err = kErrNoMovieFound;
    if (!err && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) err = kErrOpenForWrite;
    // The trailer may be written only after the header succeeded.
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
        // A demuxer can add streams while it reads; those have no place in the map and are dropped
        // like the ones left out.
        if (i < 0 || static_cast<unsigned>(i) >= map.size() || map[static_cast<size_t>(i)] < 0) {
            av_packet_unref(pkt);
            continue;
        }
        const AVStream *st = in->streams[i];
        AVStream *os = out->streams[map[static_cast<size_t>(i)]];
        // Pictures of an image file carry no time: one after the other, a frame each.
        if (pkt->pts == AV_NOPTS_VALUE && pkt->dts == AV_NOPTS_VALUE) {
            // The third packet of such a stream gets time 2, in ticks of its own time base.
            pkt->pts = pkt->dts = counted[static_cast<size_t>(i)];
            if (pkt->duration <= 0) pkt->duration = 1;
        }
        ++counted[static_cast<size_t>(i)];
        // Writing the header may have changed the output stream's time base, so it is read here
        // and not remembered from the setup.
        av_packet_rescale_ts(pkt, st->time_base.num > 0 ? st->time_base : AVRational{1, 600}, os->time_base);
        pkt->stream_index = os->index;
        pkt->pos = -1;
        // The muxer takes over the packet's data even when it fails, so the unref below finds an
        // empty packet.
        if (av_interleaved_write_frame(out, pkt) < 0) err = kErrIO;
        av_packet_unref(pkt);
        // Called after packets 64, 128 and so on; a result other than 0 cancels.
        if (!err && fn && (++packets % 64) == 0 && fn(nullptr, 0, 0, 0, refcon) != 0) err = kErrCanceled;
    }
    // The loop also ends on a read error, which must not pass for the end of the file.
    if (!err && read < 0 && read != AVERROR_EOF) err = kErrIO;
    av_packet_free(&pkt);
    // Runs even after an error, to finish what the header began. Here and at the close the first
    // error is the one kept.
    if (header && av_write_trailer(out) < 0 && !err) err = kErrIO;
    // Closing flushes the last buffered bytes, so a full disk may show up only now.
    if (out->pb && avio_closep(&out->pb) < 0 && !err) err = kErrIO;
    avformat_free_context(out);
    // The last progress call can still cancel, and movie_convert_file then removes the finished
    // copy.
    if (!err && fn && fn(nullptr, 0, 0, kFixedOne, refcon) != 0) err = kErrCanceled;
    return err;
}

}  // namespace

// Returns the check that was set before, so that a caller can put it back; null turns checking
// off.
WriteTargetCheck movie_set_write_check(WriteTargetCheck check) { return g_write_check.exchange(check); }

// Returns the path of a new file, or an empty string on failure. The file is closed at once but
// left in place, because the muxer opens it by its path.
std::string temp_beside(std::string &target) {
    if (WriteTargetCheck check = g_write_check.load())
        if (!check(target)) return std::string();
    std::string temp;
    int err = 0;
    const int fd = plat::file_create_beside(target, temp, err);
    if (fd < 0) {
        note_file_error(err);
        return std::string();
    }
    ::close(fd);
    return temp;
}

// The temporary file is gone from its old path afterwards, renamed on success and unlinked on
// failure, so callers need not clean up.
Err put_in_place(const std::string &temp, const std::string &target) {
    if (const int err = plat::file_put_in_place(temp, target)) {
        note_file_error(err);
        ::unlink(temp.c_str());
        return kErrIO;
    }
    return kOk;
}

// An error of 0 is ignored, so a later success does not wipe out a failure not yet collected.
void note_file_error(int err) {
    if (err) t_file_error = err;
}

// Reading clears the error: a second call gives 0. It must be made on the thread where the failure
// happened.
int movie_take_file_error() {
    const int err = t_file_error;
    t_file_error = 0;
    return err;
}

// Writes straight to the path, with no temporary file and no progress calls, so after a failure
// the caller has to deal with a partial file.
Err remux_file(const HandleRec &input, const std::string &path, int32_t flags) {
    AVFormatContext *in = nullptr;
    const int r = open_format(input, &in);
    if (r == AVERROR(ENOENT)) return kErrFileNotFound;
    if (r < 0) return kErrNoMovieFound;
    const Err err = remux(in, path, nullptr, nullptr, (flags & kFlattenFastStart) ? "+faststart" : nullptr);
    close_format(&in);
    return err;
}

// The caller owns the result; null means memory ran out.
MovieRec *movie_copy_range(const MovieRec &m, TimeValue start, TimeValue duration) {
    std::unique_ptr<MovieRec> c(new (std::nothrow) MovieRec);
    if (!c) return nullptr;
    start = std::clamp<TimeValue>(start, 0, m.duration);
    // The range is cut to the movie: with a duration of 1000, start 800 and length 500 give an end
    // of 1000 and a copy 200 long. The sum is made in 64 bits so that it cannot overflow, and a
    // negative length counts as 0.
    const TimeValue end =
        static_cast<TimeValue>(std::min<int64_t>(int64_t{start} + std::max<TimeValue>(0, duration), m.duration));
    try {
        c->timescale = m.timescale;
        c->volume = m.volume;
        c->active = m.active;
        c->box = m.box;
        c->matrix = m.matrix;
        c->source = m.source;
        c->dataref = m.dataref;
        c->userdata = m.userdata;
        c->hints = m.hints;
        c->next_id = m.next_id;
        c->since_ns = now_ns();
        for (const auto &t : m.tracks) {
            std::unique_ptr<TrackRec> copy = track_clone(*t, *c);
            copy->segments = track_extract(*t, start, end);
            track_refresh(*copy);
            if (copy->media && copy->media->data) {
                // The copy's media holds the samples its segments play.
                int64_t samples = 0, length = 0;
                for (const Segment &s : copy->segments) {
                    // Segments without samples of this media add nothing to the totals.
                    if (s.data != copy->media->data || s.medialength <= 0) continue;
                    const long a = std::max(0L, data_sample_at(*s.data, s.mediatime));
                    // The segment's end is exclusive: media time 100 with length 20 plays up to
                    // 119, so a sample starting at 120 is not counted. If a is 4 and b is 6, that
                    // is 3 samples. Samples played by two segments count twice.
                    const long b = data_sample_at(*s.data, s.mediatime + s.medialength - 1);
                    samples += std::max(0L, b - a + 1);
                    length += s.medialength;
                }
                copy->media->samples = static_cast<int32_t>(std::min<int64_t>(samples, INT32_MAX));
                copy->media->duration = static_cast<TimeValue>(std::min<int64_t>(length, INT32_MAX));
            }
            c->tracks.push_back(std::move(copy));
        }
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    c->duration = end - start;
    return c.release();
}

Err FfmpegFramework::movie_copy(Movie m, TimeValue start, TimeValue duration, Movie *out) {
    if (!out) return kErrParam;
    *out = nullptr;
    if (!m) return kErrInvalidMovie;
    *out = movie_copy_range(*m, start, duration);
    return *out ? kOk : kErrMemory;
}

void FfmpegFramework::movie_copy_settings(Movie from, Movie to) {
    if (!from || !to) return;
    to->box = from->box;
    to->volume = from->volume;
    to->hints = from->hints;
    to->dataref = from->dataref;
    // The destination may be shorter, and its poster time must not lie past its end.
    to->poster = std::min(from->poster, to->duration);
}

Err FfmpegFramework::scrap_put_movie(Movie m) {
    if (!m) return kErrInvalidMovie;
    // Copied before the lock is taken, so a failed copy leaves the old scrap as it was and other
    // threads do not wait for the copying.
    MovieRec *c = movie_copy_range(*m, 0, m->duration);
    if (!c) return kErrMemory;
    std::lock_guard<std::mutex> lock(g_scrap_mutex);
    delete g_scrap;
    g_scrap = c;
    return kOk;
}

// Gives out a fresh copy each time, so the scrap can be taken again. Whether the copy is active
// comes from the flags, not from the movie that was put in.
Err FfmpegFramework::movie_from_scrap(int32_t flags, Movie *out) {
    if (!out) return kErrParam;
    *out = nullptr;
    std::lock_guard<std::mutex> lock(g_scrap_mutex);
    if (!g_scrap) return kErrNoScrap;
    *out = movie_copy_range(*g_scrap, 0, g_scrap->duration);
    if (!*out) return kErrMemory;
    (*out)->active = (flags & kMovieActive) != 0;
    return kOk;
}

Err FfmpegFramework::movie_paste_scrap(Movie m) {
    if (!m) return kErrInvalidMovie;
    std::lock_guard<std::mutex> lock(g_scrap_mutex);
    if (!g_scrap) return kErrNoScrap;
    if (m->tracks.empty()) {
        // An empty movie takes the scrap's time scale and box.
        m->timescale = g_scrap->timescale;
        m->box = g_scrap->box;
    }
    // Appends at the movie's end and leaves the scrap in place for further pastes.
    return movie_insert_segment(g_scrap, 0, g_scrap->duration, m, m->duration);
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
    // Made only after the source has opened, so an unreadable source leaves no temporary file
    // behind.
    const std::string temp = temp_beside(target);
    if (temp.empty()) {
        close_format(&in);
        return kErrOpenForWrite;
    }
    Err err = remux(in, temp, fn, refcon);
    close_format(&in);
    // put_in_place removes the temporary file itself if it fails; the unlink below is for a failed
    // or cancelled copy.
    if (!err) return put_in_place(temp, target);
    ::unlink(temp.c_str());
    return err;
}

}  // namespace plat::movie
