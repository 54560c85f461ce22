// Audio extraction in the FFmpeg back end: the sound of the movie's first sound track as it plays
// (its segments, a copy taken when the extraction begins), converted to interleaved 32-bit float
// or 16-bit integer samples of the rate and channel count asked for, and handed out a buffer at a
// time from the time asked for.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_records.h"
#include "platform/movie/plat_movie_sound.h"

namespace plat::movie {

// Hands out a track's sound in pieces while the caller may change format or position between them.
// audio_begin copies the segments and picks a default float format; the first audio_fill builds
// the TrackSound that does the decoding and conversion, and later fills read on from it. The
// position is the sum of `from` in seconds and `next` in output frames. Whatever changes the rate
// or channels must first fold `next` into `from` and then drop `sound`, so that the next fill
// rebuilds it and seeks to the same moment.
struct AudioExtractionRec {
    std::vector<Segment> segments;
    TimeScale movie_scale = 600;
    AudioStreamDescription out;
    AudioChannelLayout layout;
    bool layout_set = false;
    // Where the next frame handed out lies: `next` frames of the output rate after `from`
    // (seconds of movie time).
    double from = 0;
    int64_t next = 0;
    // The track's sound in the format asked for, made at the first fill after a property
    // changed; a seek is pending until then too.
    std::unique_ptr<TrackSound> sound;
    // False means that `sound` does not yet stand at the position above, and audio_fill must seek
    // before it reads.
    bool sought = false;
    // Float samples on their way to the caller's format, kept between fills to reuse the memory.
    std::vector<float> buffer;
};

namespace {

// Accepts only formats audio_fill can write: packed, interleaved 32-bit float or signed 16-bit
// samples. The rate test is written as a negated range so that a NaN fails too. The byte counts
// must agree with the rest, for example 4 bytes a frame for 16-bit stereo; audio_fill divides by
// them.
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

// Reverses the bytes of each sample in place, which gives big-endian samples where the machine
// itself is little-endian.
void to_big_endian(uint8_t *data, size_t bytes, uint32_t bits) {
    const size_t width = bits / 8;
    for (size_t i = 0; i + width <= bytes; i += width) std::reverse(data + i, data + i + width);
}

// The track whose sound is extracted: the first enabled sound track, else the first sound track.
const TrackRec *sound_track(const MovieRec &m) {
    const TrackRec *first = nullptr;
    for (const auto &t : m.tracks) {
        if (!t->media || t->media->type != kSoundMedia) continue;
        int rate = 0, channels = 0;
        track_sound_format(t->segments, &rate, &channels);
        // A track without a usable sound format is passed over, even if enabled, so audio_begin
        // can rely on a rate above 0.
        if (rate <= 0) continue;
        if (t->enabled) return t.get();
        if (!first) first = t.get();
    }
    return first;
}

}  // namespace

Err FfmpegFramework::audio_begin(Movie m, uint32_t, AudioExtraction *out) {
    if (!out) return kErrParam;
    *out = nullptr;
    if (!m) return kErrInvalidMovie;
    const TrackRec *t = sound_track(*m);
    if (!t) return kErrInvalidMedia;
    std::unique_ptr<AudioExtractionRec> x(new (std::nothrow) AudioExtractionRec);
    if (!x) return kErrMemory;
    int rate = 0, channels = 0;
    track_sound_format(t->segments, &rate, &channels);
    try {
        x->segments = t->segments;
    } catch (const std::bad_alloc &) {
        return kErrMemory;
    }
    x->movie_scale = m->timescale > 0 ? m->timescale : 600;
    // The track's own rate is kept, while the channels are clamped to the 1 to 16 that supported()
    // allows.
    x->out = float_description(rate, static_cast<uint32_t>(std::clamp(channels, 1, 16)));
    *out = x.release();
    return kOk;
}

Err FfmpegFramework::audio_end(AudioExtraction x) {
    if (!x) return kErrParam;
    delete x;
    return kOk;
}

// Fills only the first buffer of the list. *frames and the buffer's size are read as the room
// available and overwritten with what was delivered, so a caller that reuses the list must restore
// both before the next call.
Err FfmpegFramework::audio_fill(AudioExtraction x, uint32_t *frames, AudioBufferList *list, uint32_t *flags) {
    if (!x || !frames || !list || list->count < 1 || (!list->buffers[0].data && list->buffers[0].size)) return kErrParam;
    if (flags) *flags = 0;
    if (!x->sound) {
        try {
            x->sound = std::make_unique<TrackSound>(x->segments, x->movie_scale, output_rate(*x),
                                                    static_cast<int>(x->out.channels));
        } catch (const std::bad_alloc &) {
            return kErrMemory;
        }
        x->sought = false;
    }
    if (!x->sought) {
        x->sound->seek(x->from + static_cast<double>(x->next) / x->out.sample_rate);
        // Moves the frames already counted into `from`. The sum is the same as the one just
        // sought, only its split changes.
        x->from += static_cast<double>(x->next) / x->out.sample_rate;
        x->next = 0;
        x->sought = true;
    }
    const size_t frame = x->out.bytes_per_frame;
    // The smaller of the two limits wins: 1000 frames asked for with 4096 bytes of stereo float, 8
    // bytes a frame, gives 512.
    const size_t want = std::min<size_t>(*frames, list->buffers[0].size / frame);
    size_t got = 0;
    try {
        x->buffer.resize(want * x->out.channels);
    } catch (const std::bad_alloc &) {
        return kErrMemory;
    }
    if (want && !x->sound->read(x->buffer.data(), want, &got)) return kErrBadMovieData;
    auto *dst = static_cast<uint8_t *>(list->buffers[0].data);
    const size_t samples = got * x->out.channels;
    if (x->out.flags & kAudioFloat) {
        std::memcpy(dst, x->buffer.data(), samples * sizeof(float));
    } else {
        auto *s16 = reinterpret_cast<int16_t *>(dst);
        // Clamping comes before scaling so that loud samples do not overflow 16 bits. 1.0 becomes
        // 32767, -1.0 becomes -32767 and 0.5 becomes 16384.
        for (size_t i = 0; i < samples; ++i)
            s16[i] = static_cast<int16_t>(std::lround(std::clamp(x->buffer[i], -1.0f, 1.0f) * 32767.0f));
    }
    if (x->out.flags & kAudioBigEndian) to_big_endian(dst, got * frame, x->out.bits);
    x->next += static_cast<int64_t>(got);
    *frames = static_cast<uint32_t>(got);
    list->buffers[0].size = static_cast<uint32_t>(got * frame);
    list->buffers[0].channels = x->out.channels;
    // A short read means the end of the sound.
    if (flags && got < want) *flags |= kExtractionComplete;
    // Catches a sound that ends exactly with a full buffer, which the test above would miss, and
    // saves the caller one more empty fill.
    if (flags && x->sound->position() >= x->sound->length()) *flags |= kExtractionComplete;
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
        // The low 16 bits carry the channel count, the part audio_set_property reads back; stereo
        // gives 0x00650002.
        if (!x->layout_set) l.tag = (101u << 16) | x->out.channels;  // a layout of that many channels
        std::memcpy(value, &l, sizeof l);
        if (used) *used = sizeof l;
        return kOk;
    }
    if (cls == kExtractionMovie && id == kPropCurrentTime) {
        if (size < sizeof(TimeRecord)) return kErrParam;
        TimeRecord t;
        t.scale = x->movie_scale;
        // With `from` 1.5, 22050 frames handed out at 44100 and a scale of 600, this is 2.0
        // seconds, or 1200.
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
    // The property's own id doubles as its value type.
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
        // `next` was counted at the old rate, so it has to be folded in before x->out changes:
        // 48000 frames at 48000 stay one second even if the new rate is 44100.
        x->next = 0;
        x->out = d;
        x->sound.reset();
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
        // With the same count only the layout is stored, and the running sound goes on without a
        // rebuild.
        if (channels != x->out.channels) {
            AudioStreamDescription d = x->out;
            d.channels = channels;
            d.bytes_per_frame = d.bytes_per_packet = channels * d.bits / 8;
            x->from += static_cast<double>(x->next) / x->out.sample_rate;
            x->next = 0;
            x->out = d;
            x->sound.reset();
        }
        return kOk;
    }
    if (cls == kExtractionMovie && id == kPropCurrentTime) {
        if (size < sizeof(TimeRecord)) return kErrParam;
        TimeRecord t;
        std::memcpy(&t, value, sizeof t);
        // A record without a usable scale is taken in the movie's own; 900 at a scale of 600 means
        // 1.5 seconds.
        const TimeScale scale = t.scale > 0 ? t.scale : x->movie_scale;
        if (t.value < 0) return kErrParam;
        x->from = static_cast<double>(t.value) / scale;
        x->next = 0;
        // The format has not changed, so the existing sound is kept and only sought at the next
        // fill.
        x->sought = false;
        return kOk;
    }
    return kErrUnknownSelector;
}

}  // namespace plat::movie
