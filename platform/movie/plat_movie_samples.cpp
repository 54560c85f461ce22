// Samples added to media made in a movie, and the image descriptions that come with them.
#include "platform/movie/plat_movie_samples.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_internal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace plat::movie {

// Moves the file position of the spool although it is const, which is why media_add_sample seeks
// to the end before each write. A sample of size 0 succeeds without a read; a short read gives
// false, with the contents of out then unspecified.
bool SampleSpool::read(const SpooledSample &s, std::string *out) const {
    if (!file || !out) return false;
    out->resize(static_cast<size_t>(s.size));
    if (std::fseek(file, static_cast<long>(s.offset), SEEK_SET) != 0) return false;
    return s.size == 0 || std::fread(&(*out)[0], 1, out->size(), file) == out->size();
}

// The outputs are written only after every check has passed, and either may be null, so a call
// with both null just validates. Bytes beyond the private data are ignored.
bool description_parse(const std::string &bytes, ImageDescription *d, std::string *extra) {
    if (bytes.size() < sizeof(ImageDescription)) return false;
    ImageDescription rec;
    // Copied out rather than cast, because the string's bytes need not be aligned for the record.
    std::memcpy(&rec, bytes.data(), sizeof rec);
    // The negative test must come before the cast, which would turn -1 into a huge size. The
    // subtraction cannot wrap, as the size was checked above. With 10 bytes after the record, an
    // extrasize of 10 passes and 11 fails.
    if (rec.extrasize < 0 || bytes.size() - sizeof rec < static_cast<size_t>(rec.extrasize)) return false;
    if (d) *d = rec;
    if (extra) extra->assign(bytes, sizeof rec, static_cast<size_t>(rec.extrasize));
    return true;
}

Err FfmpegFramework::image_description(Handle desc, ImageDescription *out) {
    if (!desc || !desc->bytes || !out) return kErrParam;
    return description_parse(*desc->bytes, out, nullptr) ? kOk : kErrParam;
}

Err FfmpegFramework::media_begin_edits(Media md) {
    if (!md) return kErrInvalidMedia;
    // Only media made in the movie take samples: a file's media are read from the file.
    if (md->data && md->data->source) return kErrUnsupported;
    md->editing = true;
    return kOk;
}

Err FfmpegFramework::media_end_edits(Media md) {
    if (!md) return kErrInvalidMedia;
    md->editing = false;
    const SampleSpool *sp = md->data ? md->data->spool.get() : nullptr;
    // Buffered writes may fail only when they reach the file, so a full disk can first show here.
    // Editing has ended by then, even when this returns an error.
    if (sp && sp->file && std::fflush(sp->file) != 0) return kErrIO;
    return kOk;
}

// Appends count samples that share one stored copy of the bytes. With a media duration of 100, a
// sample duration of 20 and a count of 3, the samples start at 100, 120 and 140, sampletime gets
// 100 and the media ends at 160.
Err FfmpegFramework::media_add_sample(Media md, const void *data, size_t size, TimeValue duration, Handle desc,
                                      int32_t count, int16_t flags, TimeValue *sampletime) {
    if (!md) return kErrInvalidMedia;
    if (!md->editing) return kErrInvalidMedia;
    if ((!data && size) || size > INT32_MAX || duration <= 0 || count <= 0 || !desc || !desc->bytes) return kErrParam;
    if (!description_parse(*desc->bytes, nullptr, nullptr)) return kErrParam;
    // Worked out in 64 bits, where the largest product still fits. Sample times are 32-bit, so a
    // run that would pass INT32_MAX is refused before anything is stored.
    if (static_cast<int64_t>(md->duration) + static_cast<int64_t>(duration) * count > INT32_MAX) return kErrParam;
    try {
        if (!md->data) {
            md->data = std::make_shared<MediaData>();
            md->data->type = md->type;
            md->data->scale = md->timescale;
        }
        if (!md->data->spool) md->data->spool = std::make_shared<SampleSpool>();
        SampleSpool &sp = *md->data->spool;
        // The temporary file is made with the first sample and goes away when the spool closes it.
        if (!sp.file && !(sp.file = std::tmpfile())) return kErrIO;
        // Compared only with the latest description, so a run of samples in one format stores it
        // once, while formats A, B, A store three entries.
        if (sp.descriptions.empty() || sp.descriptions.back() != *desc->bytes) sp.descriptions.push_back(*desc->bytes);
        // media_sample may have moved the position, and C requires a seek between reading and
        // writing the same stream.
        if (std::fseek(sp.file, static_cast<long>(sp.end), SEEK_SET) != 0) return kErrIO;
        if (size && std::fwrite(data, 1, size, sp.file) != size) return kErrIO;
        SpooledSample s;
        s.offset = sp.end;
        s.size = static_cast<int32_t>(size);
        s.duration = duration;
        s.description = static_cast<int32_t>(sp.descriptions.size() - 1);
        s.sync = !(flags & kSampleNotSync);
        // Advanced only after a full write, so the next sample overwrites what a failed one left
        // behind.
        sp.end += static_cast<int64_t>(size);
        if (sampletime) *sampletime = md->duration;
        // Reserving up front means that the loop cannot run out of memory halfway, which keeps the
        // sample list, the duration and the count in step.
        sp.samples.reserve(sp.samples.size() + static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            s.time = md->duration;
            sp.samples.push_back(s);
            md->duration += duration;
            ++md->samples;
        }
    } catch (const std::bad_alloc &) {
        return kErrMemory;
    }
    return kOk;
}

Err FfmpegFramework::media_sample(Media md, TimeValue t, std::string *data, Handle desc) {
    if (!md || !md->data) return kErrInvalidMedia;
    const MediaData &d = *md->data;
    if (t < 0 || t >= data_duration(d) || data_samples(d) == 0) return kErrParam;
    // A stream's first sample may start after 0; a time before it answers that first sample.
    const long i = std::max(0L, data_sample_at(d, t));
    try {
        if (d.source) {
            if (data && !read_file_sample(d, static_cast<size_t>(i), data)) return kErrIO;
            // A file's samples carry no description of their own.
            if (desc) desc->bytes = std::make_shared<const std::string>();
            return kOk;
        }
        const SpooledSample &s = d.spool->samples[static_cast<size_t>(i)];
        if (data && !d.spool->read(s, data)) return kErrIO;
        if (desc) desc->bytes = std::make_shared<const std::string>(d.spool->descriptions[static_cast<size_t>(s.description)]);
    } catch (const std::bad_alloc &) {
        return kErrMemory;
    }
    return kOk;
}

// Walks from the sample playing at t, forwards for a rate of 0 or more, else backwards. With
// samples at 0, 10 and 20 and t at 10, forwards finds 20 and backwards finds 0; with kNextEdgeOK
// both find 10. When nothing fits, next stays -1 and the result is still kOk.
Err FfmpegFramework::media_next_time(Media md, int16_t flags, TimeValue t, Fixed rate, TimeValue *next) {
    if (!next) return kErrParam;
    *next = -1;
    if (!md || !md->data) return kErrInvalidMedia;
    if (t < 0) return kErrParam;
    const MediaData &d = *md->data;
    const bool edge = (flags & kNextEdgeOK) != 0, sync = (flags & kNextSyncSample) != 0;
    const long count = static_cast<long>(data_samples(d));
    for (long i = rate >= 0 ? std::max(0L, data_sample_at(d, t)) : data_sample_at(d, t); i >= 0 && i < count;
         i += rate >= 0 ? 1 : -1) {
        const int64_t at = data_time(d, static_cast<size_t>(i));
        const bool fits = rate >= 0 ? (edge ? at >= t : at > t) : (edge ? at <= t : at < t);
        if (fits && (!sync || data_sync(d, static_cast<size_t>(i)))) {
            *next = static_cast<TimeValue>(std::min<int64_t>(at, INT32_MAX));
            break;
        }
    }
    return kOk;
}

// Opens the file afresh for each call, so the read position of another reader is not disturbed,
// and returns the first packet of the stream stamped with the sample's time.
bool read_file_sample(const MediaData &d, size_t i, std::string *out) {
    const StreamInfo &s = d.source->streams()[static_cast<size_t>(d.stream)];
    if (i >= s.times.size()) return false;
    AVFormatContext *fmt = nullptr;
    if (open_format(d.source->input(), &fmt) < 0) return false;
    AVPacket *pkt = av_packet_alloc();
    bool found = false;
    // The table's times count from the stream's first time stamp, while packets carry the absolute
    // one.
    const int64_t want = s.first + s.times[i];
    // Lands at or before the wanted time, on any frame and not just a key frame, because the
    // packet is only copied and not decoded.
    if (pkt && av_seek_frame(fmt, d.stream, want, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0) {
        while (!found && av_read_frame(fmt, pkt) >= 0) {
            const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if (pkt->stream_index == d.stream && ts == want) {
                out->assign(reinterpret_cast<const char *>(pkt->data), static_cast<size_t>(pkt->size));
                found = true;
            } else if (pkt->stream_index == d.stream && ts != AV_NOPTS_VALUE && ts > want && !data_reordered(d)) {
                av_packet_unref(pkt);
                break;
            }
            av_packet_unref(pkt);
        }
    }
    av_packet_free(&pkt);
    close_format(&fmt);
    return found;
}

bool describe_samples(const SampleSpool &sp, AVCodecParameters *par) {
    if (sp.descriptions.empty()) return false;
    ImageDescription d;
    std::string extra;
    // A stream has one set of parameters, so the first description stands for all the samples.
    if (!description_parse(sp.descriptions.front(), &d, &extra)) return false;
    Component compressor = nullptr;
    if (movie_framework().codec_find(d.codec, &compressor) != kOk || !compressor) return false;
    const AVCodec *c = avcodec_find_encoder_by_name(compressor->encoder.c_str());
    if (!c) return false;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = c->id;
    par->width = d.width;
    par->height = d.height;
    par->bits_per_coded_sample = d.depth;
    // Raw video has no header to tell its pixel layout, so it must be given here.
    if (c->id == AV_CODEC_ID_RAWVIDEO) par->format = d.pixelformat == k2vuy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_ARGB;
    if (!extra.empty()) {
        // FFmpeg's parsers may read past the end of the private data, hence the zeroed padding,
        // which extradata_size leaves out. The block then belongs to par and is freed with it.
        par->extradata = static_cast<uint8_t *>(av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!par->extradata) return false;
        std::memcpy(par->extradata, extra.data(), extra.size());
        par->extradata_size = static_cast<int>(extra.size());
    }
    return true;
}

}  // namespace plat::movie
