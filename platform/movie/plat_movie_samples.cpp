// Samples added to media made in a movie, and the image descriptions that come with them.
#include "platform/movie/plat_movie_samples.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "platform/movie/plat_movie_ffmpeg.h"

namespace plat::movie {

bool SampleSpool::read(const SpooledSample &s, std::string *out) const {
    if (!file || !out) return false;
    out->resize(static_cast<size_t>(s.size));
    if (std::fseek(file, static_cast<long>(s.offset), SEEK_SET) != 0) return false;
    return s.size == 0 || std::fread(&(*out)[0], 1, out->size(), file) == out->size();
}

bool description_parse(const std::string &bytes, ImageDescription *d, std::string *extra) {
    if (bytes.size() < sizeof(ImageDescription)) return false;
    ImageDescription rec;
    std::memcpy(&rec, bytes.data(), sizeof rec);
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
    if (md->track && md->track->stream >= 0) return kErrUnsupported;
    md->editing = true;
    return kOk;
}

Err FfmpegFramework::media_end_edits(Media md) {
    if (!md) return kErrInvalidMedia;
    md->editing = false;
    if (md->spool && md->spool->file && std::fflush(md->spool->file) != 0) return kErrIO;
    return kOk;
}

Err FfmpegFramework::media_add_sample(Media md, const void *data, size_t size, TimeValue duration, Handle desc,
                                      int32_t count, int16_t flags, TimeValue *sampletime) {
    if (!md) return kErrInvalidMedia;
    if (!md->editing) return kErrInvalidMedia;
    if ((!data && size) || size > INT32_MAX || duration <= 0 || count <= 0 || !desc || !desc->bytes) return kErrParam;
    if (!description_parse(*desc->bytes, nullptr, nullptr)) return kErrParam;
    if (static_cast<int64_t>(md->duration) + static_cast<int64_t>(duration) * count > INT32_MAX) return kErrParam;
    try {
        if (!md->spool) md->spool = std::make_shared<SampleSpool>();
        SampleSpool &sp = *md->spool;
        if (!sp.file && !(sp.file = std::tmpfile())) return kErrIO;
        if (sp.descriptions.empty() || sp.descriptions.back() != *desc->bytes) sp.descriptions.push_back(*desc->bytes);
        if (std::fseek(sp.file, static_cast<long>(sp.end), SEEK_SET) != 0) return kErrIO;
        if (size && std::fwrite(data, 1, size, sp.file) != size) return kErrIO;
        SpooledSample s;
        s.offset = sp.end;
        s.size = static_cast<int32_t>(size);
        s.duration = duration;
        s.description = static_cast<int32_t>(sp.descriptions.size() - 1);
        s.sync = !(flags & kSampleNotSync);
        sp.end += static_cast<int64_t>(size);
        if (sampletime) *sampletime = md->duration;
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
    if (!md) return kErrInvalidMedia;
    if (!md->spool || md->spool->samples.empty() || t < 0 || t >= md->duration) return kErrParam;
    const auto &all = md->spool->samples;
    auto it = std::upper_bound(all.begin(), all.end(), t,
                               [](TimeValue v, const SpooledSample &s) { return v < s.time; });
    const SpooledSample &s = *(it - 1);
    try {
        if (data && !md->spool->read(s, data)) return kErrIO;
        if (desc) desc->bytes = std::make_shared<const std::string>(md->spool->descriptions[static_cast<size_t>(s.description)]);
    } catch (const std::bad_alloc &) {
        return kErrMemory;
    }
    return kOk;
}

}  // namespace plat::movie
