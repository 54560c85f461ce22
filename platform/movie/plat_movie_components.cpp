// The FFmpeg back end's components: media handlers, the compressors, sound compressors and
// graphics exporters of the codec table whose FFmpeg encoders are present, and the offscreen
// video output.
#include <cstring>
#include <new>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_internal.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace plat::movie {

namespace {

// Presents fixed tables of media handlers, encoders, exporters and a video output as one list of
// components that callers search, open and call. components() builds the list on first use,
// leaving out codecs and image exporters whose encoder this FFmpeg does not have, and the searches
// and codec queries here go through it. A Component is a plain pointer into that list, while an
// Instance is allocated by component_open and must go back through component_close. Table order
// matters, since searches return the first match.
constexpr FourCC kMaker = fourcc('r', 'u', 'x', ' ');

struct Handler {
    FourCC type;
    const char *name;
    // 0 for a handler with no characteristic; component_has_characteristic never matches that
    // value.
    FourCC characteristic;
};

const Handler kHandlers[] = {
    {kVideoMedia, "Video Media Handler", kVisual},
    {kSoundMedia, "Sound Media Handler", kAudible},
    {kTextMedia, "Text Media Handler", kVisual},
    {kTimecodeMedia, "Timecode Media Handler", 0},
};

// The codec table: display name, codec type (or sound format, or file type), FFmpeg encoder.
// ("Graphics" is left out: its encoder takes only 8-bit palette pictures, which frames of
// millions of colours do not become.)
struct Codec {
    const char *name;
    FourCC type;
    // The name of one particular encoder, looked up as such. Several types may share one: "mjpeg"
    // serves both Photo - JPEG and Motion JPEG A.
    const char *encoder;
};

const Codec kVideoCodecs[] = {
    {"None", fourcc('r', 'a', 'w', ' '), "rawvideo"},
    {"Animation", fourcc('r', 'l', 'e', ' '), "qtrle"},
    {"Video", fourcc('r', 'p', 'z', 'a'), "rpza"},
    {"Cinepak", fourcc('c', 'v', 'i', 'd'), "cinepak"},
    {"Photo - JPEG", fourcc('j', 'p', 'e', 'g'), "mjpeg"},
    {"Motion JPEG A", fourcc('m', 'j', 'p', 'a'), "mjpeg"},
    {"PNG", fourcc('p', 'n', 'g', ' '), "png"},
    {"TIFF", fourcc('t', 'i', 'f', 'f'), "tiff"},
    {"TGA", fourcc('t', 'g', 'a', ' '), "targa"},
    {"H.263", fourcc('h', '2', '6', '3'), "h263"},
    {"H.264", fourcc('a', 'v', 'c', '1'), "libx264"},
    {"MPEG-4 Video", fourcc('m', 'p', '4', 'v'), "mpeg4"},
    {"DV - NTSC", fourcc('d', 'v', 'c', ' '), "dvvideo"},
    {"DV - PAL", fourcc('d', 'v', 'c', 'p'), "dvvideo"},
    {"DVCPRO - PAL", fourcc('d', 'v', 'p', 'p'), "dvvideo"},
    {"JPEG 2000", fourcc('m', 'j', 'p', '2'), "jpeg2000"},
    {"Uncompressed 8-bit 4:4:4", fourcc('v', '3', '0', '8'), "v308"},
    {"Uncompressed 8-bit 4:4:4:4", fourcc('v', '4', '0', '8'), "v408"},
    {"Uncompressed 10-bit 4:2:2", fourcc('v', '2', '1', '0'), "v210"},
    {"Uncompressed 10-bit 4:4:4", fourcc('v', '4', '1', '0'), "v410"},
};

// Serves two purposes: components() lists only the rows whose encoder is present, while
// sound_format_name uses the names of the whole table, so a format can be named even when it
// cannot be encoded.
const Codec kSoundCodecs[] = {
    {"16-bit Big Endian", fourcc('t', 'w', 'o', 's'), "pcm_s16be"},
    {"16-bit Little Endian", fourcc('s', 'o', 'w', 't'), "pcm_s16le"},
    {"24-bit Integer", fourcc('i', 'n', '2', '4'), "pcm_s24be"},
    {"32-bit Integer", fourcc('i', 'n', '3', '2'), "pcm_s32be"},
    {"32-bit Floating Point", fourcc('f', 'l', '3', '2'), "pcm_f32be"},
    {"64-bit Floating Point", fourcc('f', 'l', '6', '4'), "pcm_f64be"},
    {"IMA 4:1", fourcc('i', 'm', 'a', '4'), "adpcm_ima_qt"},
    {"uLaw 2:1", fourcc('u', 'l', 'a', 'w'), "pcm_mulaw"},
    {"ALaw 2:1", fourcc('a', 'l', 'a', 'w'), "pcm_alaw"},
    {"AAC", fourcc('a', 'a', 'c', ' '), "aac"},
    {"MP3", fourcc('.', 'm', 'p', '3'), "libmp3lame"},
};

// Graphics exporters: display name, file type, FFmpeg encoder and file name extension.
struct ImageExporter {
    const char *name;
    FourCC type;
    const char *encoder;
    // A file name extension packed into four characters, padded with a space as in 'jpg '.
    FourCC extension;
};

const ImageExporter kImageExporters[] = {
    {"BMP", fourcc('B', 'M', 'P', 'f'), "bmp", fourcc('b', 'm', 'p', ' ')},
    {"JPEG", fourcc('J', 'P', 'E', 'G'), "mjpeg", fourcc('j', 'p', 'g', ' ')},
    {"JPEG 2000", fourcc('j', 'p', '2', ' '), "jpeg2000", fourcc('j', 'p', '2', ' ')},
    {"PNG", fourcc('P', 'N', 'G', 'f'), "png", fourcc('p', 'n', 'g', ' ')},
    {"SGI", fourcc('.', 'S', 'G', 'I'), "sgi", fourcc('s', 'g', 'i', ' ')},
    {"TGA", fourcc('T', 'P', 'I', 'C'), "targa", fourcc('t', 'g', 'a', ' ')},
    {"TIFF", fourcc('T', 'I', 'F', 'F'), "tiff", fourcc('t', 'i', 'f', ' ')},
};

// Movie exporters: name, subtype, maker, muxer, extension, muxer flags, the encoders used where a
// stream cannot be copied into the format. The hint exporter writes a movie with RTP hint tracks.
struct MovieExporter {
    const char *name;
    FourCC subtype;
    FourCC maker;
    // Ends up in ComponentRec::encoder, so for movie exporters that field names a muxer and not an
    // encoder.
    const char *muxer;
    FourCC extension;
    const char *movflags;
    const char *video;
    const char *audio;
};

constexpr FourCC kSystemMaker = fourcc('a', 'p', 'p', 'l');

// These rows are listed without a look at their video and audio encoders, unlike the codec tables.
const MovieExporter kMovieExporters[] = {
    {"Movie", fourcc('M', 'o', 'o', 'V'), kSystemMaker, "mov", fourcc('m', 'o', 'v', ' '), "", "mjpeg", "pcm_s16be"},
    {"MPEG-4", fourcc('m', 'p', 'g', '4'), kSystemMaker, "mp4", fourcc('m', 'p', '4', ' '), "", "mpeg4", "aac"},
    {"AVI", fourcc('V', 'f', 'W', ' '), kSystemMaker, "avi", fourcc('a', 'v', 'i', ' '), "", "mjpeg", "pcm_s16le"},
    {"Hinted Movie", fourcc('h', 'n', 't', ' '), kSystemMaker, "mov", fourcc('m', 'o', 'v', ' '), "+rtphint", "mpeg4",
     "pcm_s16be"},
};

// A zero type, subtype or manufacturer in `d` matches anything. Flags are compared only in the
// bits that d.mask selects, so a mask of 0 ignores them; to find the exporters marked
// kCanMovieExport, that bit must be set in both d.flags and d.mask.
bool matches(const ComponentRec &c, const ComponentDescription &d) {
    const ComponentDescription &o = c.description;
    return (!d.type || d.type == o.type) && (!d.subtype || d.subtype == o.subtype) &&
           (!d.manufacturer || d.manufacturer == o.manufacturer) && ((o.flags & d.mask) == (d.flags & d.mask));
}

}  // namespace

// Gives an empty string for a type that is not in the table.
std::string handler_name(FourCC type) {
    for (const Handler &h : kHandlers)
        if (h.type == type) return h.name;
    return std::string();
}

Err FfmpegFramework::sound_format_name(FourCC format, std::string *name) {
    if (!name) return kErrParam;
    for (const Codec &c : kSoundCodecs)
        if (c.type == format) {
            *name = c.name;
            return kOk;
        }
    return kErrNoComponent;
}

// Asks by encoder name and not by codec id, because FFmpeg may have another encoder for the same
// codec, and external ones such as libx264 and libmp3lame depend on how it was built.
bool FfmpegFramework::encoder_present(const char *name) { return avcodec_find_encoder_by_name(name) != nullptr; }

const std::vector<std::unique_ptr<ComponentRec>> &FfmpegFramework::components() {
    // call_once lets several threads ask at the same time: one builds the list and the others wait
    // for it. Within this code the list is not changed afterwards, and its records are held by
    // unique_ptr, so the pointers handed out stay good as long as the framework lives.
    std::call_once(components_once_, [this] {
        auto add = [this](FourCC type, FourCC subtype, const char *name, ComponentKind kind, FourCC ch, const char *enc) {
            auto c = std::make_unique<ComponentRec>();
            // kMaker is the default manufacturer; the movie exporters replace it after add()
            // returns.
            c->description = ComponentDescription{type, subtype, kMaker, 0, 0};
            c->name = name;
            c->kind = kind;
            c->characteristic = ch;
            // A std::string must not be made from a null pointer, so a component without an
            // encoder gets an empty name.
            c->encoder = enc ? enc : "";
            components_.push_back(std::move(c));
        };
        for (const Handler &h : kHandlers) add(kMediaHandler, h.type, h.name, ComponentKind::MediaHandler, h.characteristic, nullptr);
        for (const Codec &c : kVideoCodecs)
            if (encoder_present(c.encoder)) add(kCompressor, c.type, c.name, ComponentKind::Compressor, 0, c.encoder);
        for (const Codec &c : kSoundCodecs)
            if (encoder_present(c.encoder))
                add(kSoundCompressor, c.type, c.name, ComponentKind::SoundCompressor, 0, c.encoder);
        for (const ImageExporter &c : kImageExporters)
            if (encoder_present(c.encoder)) {
                add(kGraphicsExporter, c.type, c.name, ComponentKind::GraphicsExporter, 0, c.encoder);
                // Relies on add() having just appended the record, and so has to stay inside the
                // same condition; outside it, a missing encoder would put the extension on the
                // component before.
                components_.back()->extension = c.extension;
            }
        for (const MovieExporter &e : kMovieExporters) {
            add(kMovieExporter, e.subtype, e.name, ComponentKind::MovieExporter, 0, e.muxer);
            ComponentRec &c = *components_.back();
            c.description.manufacturer = e.maker;
            // Set only for exporters from the table. "Movie to Image" below keeps flags of 0, so a
            // search for this flag passes it by.
            c.description.flags = kCanMovieExport;
            c.extension = e.extension;
            c.movflags = e.movflags;
            c.video_encoder = e.video;
            c.audio_encoder = e.audio;
        }
        add(kMovieExporter, kFrameExporter, "Movie to Image", ComponentKind::MovieExporter, 0, nullptr);
        components_.back()->description.manufacturer = kSystemMaker;
        // The one component that component_call answers.
        add(kVideoOutput, fourcc('o', 'f', 'f', 's'), "Offscreen Video Output", ComponentKind::VideoOutput, 0, nullptr);
    });
    return components_;
}

// Resumes just after `previous`, or starts at the front when it is null. A caller lists the
// matches by passing back each result until null comes. `previous` is only compared, not followed,
// so a pointer that is not in the list simply ends the search.
Component FfmpegFramework::component_next(Component previous, const ComponentDescription &d) {
    const auto &all = components();
    size_t i = 0;
    if (previous) {
        while (i < all.size() && all[i].get() != previous) ++i;
        if (i == all.size()) return nullptr;
        ++i;
    }
    for (; i < all.size(); ++i)
        if (matches(*all[i], d)) return all[i].get();
    return nullptr;
}

Err FfmpegFramework::component_info(Component c, ComponentDescription *d, std::string *name) {
    if (!c) return kErrParam;
    // Either output may be null when the caller wants only the other.
    if (d) *d = c->description;
    if (name) *name = c->name;
    return kOk;
}

// Makes a bare instance that points at its component; anything heavier waits until a call needs
// it.
Err FfmpegFramework::component_open(Component c, Instance *out) {
    if (!out) return kErrParam;
    *out = nullptr;
    if (!c) return kErrNoComponent;
    auto *i = new (std::nothrow) InstanceRec;
    if (!i) return kErrMemory;
    i->component = c;
    *out = i;
    return kOk;
}

void FfmpegFramework::component_close(Instance i) {
    if (!i) return;
    // The instance owns the world made by component_call, so a World obtained from it must not be
    // used after closing.
    world_dispose(i->world);
    delete i;
}

int32_t FfmpegFramework::component_call(Instance i, int16_t selector, void *param) {
    if (!i || !i->component) return kErrParam;
    // Only kCallGetWorld on a video output is known; other components can be opened, but their
    // calls end here.
    if (i->component->kind != ComponentKind::VideoOutput || selector != kCallGetWorld) return kErrUnknownSelector;
    if (!param) return kErrParam;
    // The world is made at the first request and kept, so later calls on the same instance give
    // the same one and what was drawn in it remains.
    if (!i->world) {
        if (Err err = world_new(&i->world, k32ARGB, Rect16{0, 0, 480, 640})) return err;
    }
    *static_cast<World *>(param) = i->world;
    return kOk;
}

bool FfmpegFramework::component_has_characteristic(Component c, FourCC characteristic) {
    // The test for a non-zero characteristic matters: the timecode handler stores 0 and would
    // otherwise match a question for 0.
    return c && c->kind == ComponentKind::MediaHandler && characteristic && c->characteristic == characteristic;
}

Err FfmpegFramework::codec_find(FourCC type, Component *compressor) {
    if (!compressor) return kErrParam;
    *compressor = component_next(nullptr, ComponentDescription{kCompressor, type, 0, 0, 0});
    return *compressor ? kOk : kErrNoComponent;
}

Err FfmpegFramework::codec_info(FourCC type, Component compressor, CodecInfo *info) {
    if (!info) return kErrParam;
    // Without a compressor the one for `type` is looked up. It goes into the local parameter only,
    // so the caller does not get it back.
    if (!compressor && codec_find(type, &compressor) != kOk) return kErrNoComponent;
    // A compressor passed in must really be one and be for this very type, or the name and flags
    // would describe another codec.
    if (compressor->kind != ComponentKind::Compressor || compressor->description.subtype != type) return kErrParam;
    info->name = compressor->name;
    info->flags = 0;
    const std::string &enc = compressor->encoder;
    // Decided by encoder and not by type, so 'jpeg' and 'mjpa' both get the flag through "mjpeg".
    if (enc == "mjpeg" || enc == "mpeg4" || enc == "libx264") info->flags |= kCodecRateControl;
    return kOk;
}

Err FfmpegFramework::codec_names(std::vector<CodecName> *names) {
    if (!names) return kErrParam;
    // Cleared first, so the result replaces what the caller's vector held.
    names->clear();
    for (const auto &c : components())
        if (c->kind == ComponentKind::Compressor) names->push_back(CodecName{c->description.subtype, c->name});
    return kOk;
}

}  // namespace plat::movie
