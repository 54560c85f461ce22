// The sound of a sound track as it plays: its segments in order, each file's sound decoded from
// the media time the segment plays, sped up or slowed down as the segment is scaled, silence
// where nothing plays; given out as interleaved 32-bit floats of one rate and channel count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/movie/plat_movie.h"
#include "platform/movie/plat_movie_records.h"

namespace plat::movie {

class MediaSound;

class TrackSound {
public:
    // The segments (a copy of the track's) of a movie of that time scale, given at `rate`
    // frames a second in `channels` channels.
    TrackSound(std::vector<Segment> segments, TimeScale movie_scale, int rate, int channels);
    ~TrackSound();
    TrackSound(const TrackSound &) = delete;
    TrackSound &operator=(const TrackSound &) = delete;

    // The next frame given out is the one of that movie time (seconds).
    void seek(double seconds);
    // Up to n frames; fewer only at the track's end. False when a file's sound cannot be read.
    bool read(float *out, size_t n, size_t *got);
    // The frame the next read starts at, counted from the track's start.
    int64_t position() const { return next_; }
    // The frames of the whole track.
    int64_t length() const;

private:
    // The first frame of segment i (the count of segments: the end).
    int64_t frame_of(size_t i) const;
    bool open(size_t segment);

    std::vector<Segment> segments_;
    TimeScale scale_;
    int rate_;
    int channels_;
    int64_t next_ = 0;
    size_t segment_ = 0;               // the segment of next_
    std::unique_ptr<MediaSound> sound_;  // the segment's sound, open at its next frame
    bool failed_ = false;
};

// The sample rate and channel count of the first sound a track's segments play (0 when none).
void track_sound_format(const std::vector<Segment> &segments, int *rate, int *channels);

}  // namespace plat::movie
