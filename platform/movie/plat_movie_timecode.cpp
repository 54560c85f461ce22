// Time code tracks: their definition (flags, frame rate as time scale and frame duration, whole
// frames a second) from the track's sample description, the code at the track's start from the
// file, and the code shown at any time of the movie.
#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_internal.h"

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/timecode.h>
}

namespace plat::movie {

namespace {

uint32_t be32(const std::vector<uint8_t> &b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | uint32_t{b[at + 3]};
}

}  // namespace

std::unique_ptr<TimeCodeInfo> timecode_of(const StreamInfo &s) {
    auto info = std::unique_ptr<TimeCodeInfo>(new (std::nothrow) TimeCodeInfo);
    if (!info) return nullptr;
    TimeCodeDef &def = info->def;
    // The sample description: reserved word, flags, time scale, frame duration, frames a second.
    if (s.extradata.size() >= 17) {
        def.flags = static_cast<int32_t>(be32(s.extradata, 4));
        def.scale = static_cast<TimeScale>(be32(s.extradata, 8));
        def.frame_duration = static_cast<TimeValue>(be32(s.extradata, 12));
        def.frames_per_second = s.extradata[16];
    }
    if (def.scale <= 0 || def.frame_duration <= 0) {
        def.scale = s.rate_num > 0 ? s.rate_num : 30;
        def.frame_duration = s.rate_den > 0 ? s.rate_den : 1;
    }
    if (def.frames_per_second == 0)
        def.frames_per_second = static_cast<uint8_t>(
            std::clamp<int64_t>((def.scale + def.frame_duration - 1) / def.frame_duration, 1, 255));
    if (!s.timecode.empty()) {
        AVTimecode tc{};
        const AVRational rate{def.scale, def.frame_duration};
        if (av_timecode_init_from_string(&tc, rate, s.timecode.c_str(), nullptr) == 0) {
            info->start_frame = tc.start;
            if (tc.flags & AV_TIMECODE_FLAG_DROPFRAME) def.flags |= kTimeCodeDropFrame;
        }
    }
    return info;
}

Err FfmpegFramework::track_timecode(Track t, TimeValue movietime, TimeCodeDef *def, TimeCodeRecord *rec) {
    if (!t) return kErrInvalidTrack;
    if (!t->timecode || !t->movie) return kErrInvalidMedia;
    const TimeCodeInfo &info = *t->timecode;
    if (def) *def = info.def;
    if (!rec) return kOk;
    *rec = TimeCodeRecord();
    // Frames since the media's start, at the code's own rate: the media time the movie time
    // plays (a time outside the track's material counts from the track's start).
    int64_t frames = 0;
    const Segment *s = segment_at(*t, std::max<TimeValue>(0, movietime));
    if (s && s->data && s->data->scale > 0) {
        frames = av_rescale(segment_media_time(*s, movietime), info.def.scale, int64_t{s->data->scale} * info.def.frame_duration);
    } else {
        const int64_t since = std::max<int64_t>(0, movietime);
        frames = av_rescale(since, info.def.scale, int64_t{t->movie->timescale} * info.def.frame_duration);
    }
    int64_t number = info.start_frame + frames;
    if (info.def.flags & kTimeCodeCounter) {
        rec->counter = static_cast<int32_t>(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX));
        return kOk;
    }
    const int fps = info.def.frames_per_second;
    if (info.def.flags & kTimeCodeDropFrame) number = av_timecode_adjust_ntsc_framenum2(static_cast<int>(number), fps);
    rec->frames = static_cast<uint8_t>(number % fps);
    rec->seconds = static_cast<uint8_t>(number / fps % 60);
    rec->minutes = static_cast<uint8_t>(number / (int64_t{fps} * 60) % 60);
    rec->hours = static_cast<uint8_t>(number / (int64_t{fps} * 3600) % 24);
    return kOk;
}

}  // namespace plat::movie
