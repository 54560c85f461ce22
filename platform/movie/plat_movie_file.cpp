// Movie files of the FFmpeg back end. A movie file is written under a new name beside its
// target and renamed over the target when it is closed with its movie added, so neither a
// failed nor an unfinished recording touches an existing file. The movie is written with
// libavformat's "mov" muxer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_samples.h"
#include "platform/movie/plat_movie_source.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace plat::movie {

namespace {

struct StorageRec {
    std::string target;
    std::string temp;
    bool added = false;
};

std::mutex g_mutex;
std::map<Storage, StorageRec> g_storages;
Storage g_next = 1;

// Takes a number no open storage has: 1 .. 32767.
Storage storage_put(StorageRec rec) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_storages.size() >= 32767) return 0;
    while (g_storages.count(g_next)) g_next = g_next % 32767 + 1;
    Storage id = g_next;
    g_next = g_next % 32767 + 1;
    g_storages.emplace(id, std::move(rec));
    return id;
}

bool storage_take(Storage id, StorageRec *out, bool remove) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_storages.find(id);
    if (it == g_storages.end()) return false;
    if (out) *out = it->second;
    if (remove) g_storages.erase(it);
    return true;
}

void storage_mark_added(Storage id) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_storages.find(id);
    if (it != g_storages.end()) it->second.added = true;
}

// A new empty file beside `target`, made exclusively; empty when none can be made.
std::string make_beside(const std::string &target, Err *err) {
    const size_t slash = target.find_last_of('/');
    const std::string folder = target.substr(0, slash + 1);
    const std::string leaf = target.substr(slash + 1);
    std::random_device rd;
    for (int attempt = 0; attempt < 64; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(rd()));
        std::string name = folder + "." + leaf + suffix;
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) break;
    }
    *err = kErrOpenForWrite;
    return std::string();
}

bool has_samples(const TrackRec &t) { return t.media && t.media->spool && !t.media->spool->samples.empty(); }

// The codec the samples of a video media were compressed with, from their first description.
bool describe_samples(const TrackRec &t, AVCodecParameters *par) {
    ImageDescription d;
    std::string extra;
    if (!description_parse(t.media->spool->descriptions.front(), &d, &extra)) return false;
    Component compressor = nullptr;
    if (movie_framework().codec_find(d.codec, &compressor) != kOk || !compressor) return false;
    const AVCodec *c = avcodec_find_encoder_by_name(compressor->encoder.c_str());
    if (!c) return false;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = c->id;
    par->width = d.width;
    par->height = d.height;
    if (c->id == AV_CODEC_ID_RAWVIDEO) {
        par->format = d.pixelformat == k2vuy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_ARGB;
        par->bits_per_coded_sample = d.depth;
    }
    if (!extra.empty()) {
        par->extradata = static_cast<uint8_t *>(av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!par->extradata) return false;
        std::memcpy(par->extradata, extra.data(), extra.size());
        par->extradata_size = static_cast<int>(extra.size());
    }
    return true;
}

// Writes every spooled sample of the tracks as packets of their streams.
bool write_samples(AVFormatContext *oc, const std::vector<std::pair<const TrackRec *, AVStream *>> &streams) {
    AVPacket *pkt = av_packet_alloc();
    if (!pkt) return false;
    std::string bytes;
    bool ok = true;
    for (const auto &[t, st] : streams) {
        if (!has_samples(*t)) continue;
        const SampleSpool &sp = *t->media->spool;
        const AVRational from{1, t->media->timescale};
        for (const SpooledSample &s : sp.samples) {
            if (!sp.read(s, &bytes)) {
                ok = false;
                break;
            }
            av_packet_unref(pkt);
            if (av_new_packet(pkt, s.size) < 0) {
                ok = false;
                break;
            }
            std::memcpy(pkt->data, bytes.data(), bytes.size());
            pkt->pts = pkt->dts = s.time;
            pkt->duration = s.duration;
            pkt->stream_index = st->index;
            if (s.sync) pkt->flags |= AV_PKT_FLAG_KEY;
            av_packet_rescale_ts(pkt, from, st->time_base);
            if (av_write_frame(oc, pkt) < 0) {
                ok = false;
                break;
            }
        }
        if (!ok) break;
    }
    av_packet_free(&pkt);
    return ok;
}

bool hintable(const std::vector<std::pair<const TrackRec *, AVStream *>> &streams) {
    for (const auto &ts : streams) {
        const AVCodecID id = ts.second->codecpar->codec_id;
        if (id != AV_CODEC_ID_MPEG4 && id != AV_CODEC_ID_H264 && id != AV_CODEC_ID_H263) return false;
    }
    return true;
}

AVStream *add_stream(AVFormatContext *oc, const TrackRec &t) {
    const MediaRec &md = *t.media;
    if (md.type != kVideoMedia && md.type != kSoundMedia) return nullptr;
    const int width = t.width >> 16, height = t.height >> 16;
    if (md.type == kVideoMedia && (width <= 0 || height <= 0)) return nullptr;
    AVStream *st = avformat_new_stream(oc, nullptr);
    if (!st) return nullptr;
    AVCodecParameters *par = st->codecpar;
    if (md.type == kVideoMedia && has_samples(t)) {
        if (!describe_samples(t, par)) return nullptr;
    } else if (md.type == kVideoMedia) {
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = AV_CODEC_ID_MJPEG;
        par->width = width;
        par->height = height;
    } else {
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_id = AV_CODEC_ID_PCM_S16BE;
        par->sample_rate = md.timescale >= 8000 && md.timescale <= 192000 ? md.timescale : 44100;
        av_channel_layout_default(&par->ch_layout, 2);
    }
    st->time_base = AVRational{1, md.timescale};
    if (!md.handler.empty()) av_dict_set(&st->metadata, "handler_name", md.handler.c_str(), 0);
    return st;
}

void put32(std::string &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

// A movie without tracks the muxer could write: the file type and a movie header alone.
Err write_empty_movie(const MovieRec &m, const std::string &path) {
    std::string out;
    put32(out, 20);
    out += "ftypqt  ";
    put32(out, 0x20050300);
    out += "qt  ";
    put32(out, 8 + 108);
    out += "moov";
    put32(out, 108);
    out += "mvhd";
    put32(out, 0);                                  // version, flags
    put32(out, 0);                                  // created
    put32(out, 0);                                  // modified
    put32(out, static_cast<uint32_t>(m.timescale));
    put32(out, static_cast<uint32_t>(m.duration));
    put32(out, 0x00010000);                         // preferred rate
    out += std::string("\x01\x00", 2);              // preferred volume
    out += std::string(10, '\0');
    const uint32_t matrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (uint32_t v : matrix) put32(out, v);
    for (int i = 0; i < 6; ++i) put32(out, 0);      // preview, poster, selection, current time
    put32(out, 1);                                  // next track id
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return kErrOpenForWrite;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && written ? kOk : kErrIO;
}

Err write_movie(const MovieRec &m, const std::string &path, int32_t flags) {
    AVFormatContext *oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "mov", path.c_str()) < 0 || !oc) return kErrIO;
    bool sampled = false;
    for (const auto &t : m.tracks) sampled = sampled || has_samples(*t);
    // A movie read from a file takes its samples from there, as they are.
    if (!sampled && m.source) {
        avformat_free_context(oc);
        return remux_file(m.source->input(), path, flags);
    }
    // Once a track has samples only tracks with samples are written: the muxer leaves empty
    // tracks out of a movie that has any data.
    std::vector<std::pair<const TrackRec *, AVStream *>> streams;
    for (const auto &t : m.tracks) {
        if (!t->media || (sampled && !has_samples(*t))) continue;
        if ((flags & kFlattenActiveOnly) && !t->enabled) continue;
        AVStream *st = add_stream(oc, *t);
        if (!st && sampled) {
            avformat_free_context(oc);
            return kErrBadMovieData;
        }
        if (st) streams.emplace_back(t.get(), st);
    }
    if (oc->nb_streams == 0) {
        avformat_free_context(oc);
        return write_empty_movie(m, path);
    }
    Err err = kErrIO;
    AVDictionary *opts = nullptr;
    if (!sampled) {
        // The tracks have no samples yet: their description goes into the header the muxer
        // writes first, or the muxer would leave them out.
        av_dict_set(&opts, "movflags", "empty_moov", 0);
    } else {
        // Video tracks keep the time scale of their media, the movie its own.
        const TrackRec *first = streams.front().first;
        av_dict_set_int(&opts, "video_track_timescale", first->media->timescale, 0);
        av_dict_set_int(&opts, "movie_timescale", m.timescale > 0 ? m.timescale : 600, 0);
        std::string movflags;
        if (flags & kFlattenFastStart) movflags += "+faststart";
        // The packetiser refuses some codecs, which would fail the whole file: those stay unhinted.
        if ((flags & kFlattenHint) && hintable(streams)) movflags += "+rtphint";
        if (!movflags.empty()) av_dict_set(&opts, "movflags", movflags.c_str(), 0);
    }
    if (avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0) {
        if (avformat_write_header(oc, &opts) >= 0 && write_samples(oc, streams) && av_write_trailer(oc) >= 0) err = kOk;
        if (avio_closep(&oc->pb) < 0) err = kErrIO;
    }
    av_dict_free(&opts);
    avformat_free_context(oc);
    return err;
}

}  // namespace

Err FfmpegFramework::moviefile_create(Handle ref, FourCC reftype, FourCC, int16_t, uint32_t flags, Storage *storage,
                                      Movie *movie) {
    if (!storage) return kErrParam;
    *storage = 0;
    if (movie) *movie = nullptr;
    std::string target;
    if (Err err = dataref_path(ref, reftype, &target)) return err;
    struct stat st;
    if (!(flags & kCreateDeleteCurrentFile) && ::stat(target.c_str(), &st) == 0) return kErrDuplicateFile;
    Err err = kOk;
    StorageRec rec;
    rec.target = target;
    rec.temp = make_beside(target, &err);
    if (rec.temp.empty()) return err;
    Movie made = nullptr;
    if (movie && !(flags & kCreateDontCreateMovie)) {
        if ((err = movie_new(kMovieActive, &made))) {
            ::unlink(rec.temp.c_str());
            return err;
        }
    }
    const std::string temp = rec.temp;
    Storage id = storage_put(std::move(rec));
    if (!id) {
        movie_dispose(made);
        ::unlink(temp.c_str());
        return kErrMemory;
    }
    *storage = id;
    if (movie) *movie = made;
    return kOk;
}

Err FfmpegFramework::moviefile_add(Storage storage, Movie m) { return moviefile_add_flattened(storage, m, 0); }

Err FfmpegFramework::moviefile_add_flattened(Storage storage, Movie m, int32_t flags) {
    if (!m) return kErrInvalidMovie;
    StorageRec rec;
    if (!storage_take(storage, &rec, false)) return kErrParam;
    if (Err err = write_movie(*m, rec.temp, flags)) return err;
    storage_mark_added(storage);
    return kOk;
}

Err FfmpegFramework::moviefile_close(Storage storage) {
    StorageRec rec;
    if (!storage_take(storage, &rec, true)) return kErrParam;
    if (!rec.added) {
        ::unlink(rec.temp.c_str());
        return kOk;
    }
    if (::rename(rec.temp.c_str(), rec.target.c_str()) != 0) {
        ::unlink(rec.temp.c_str());
        return kErrIO;
    }
    return kOk;
}

}  // namespace plat::movie
