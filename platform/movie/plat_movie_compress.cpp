// Image compression of the FFmpeg back end: a compressor's codec type names an FFmpeg encoder
// (the component tables); a sequence keeps one encoder open so that frames may refer to the
// frames before them and the encoder is not made again for every frame. Pictures come from
// offscreen worlds (32-bit ARGB or 2vuy) and are converted with libswscale when the encoder
// takes another pixel format.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_internal.h"
#include "platform/movie/plat_movie_samples.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace plat::movie {

// Turns pixels of a PixMap into coded bytes through FFmpeg, and such bytes back into pixels of a
// world. cseq_begin checks the picture and opens the encoder, cseq_frame is then called once for
// each picture, and cseq_end frees what the sequence holds; compress_image runs these three for a
// single picture. The sequence record carries the encoder, the scaler, the converted picture and
// the picture count from one call to the next. After each coded picture the image description is
// rewritten with the encoder's header bytes, which decompress_image later needs to open a decoder.
struct SequenceRec {
    const ComponentRec *compressor = nullptr;
    AVCodecContext *ctx = nullptr;
    SwsContext *sws = nullptr;
    AVFrame *frame = nullptr;  // the converted picture, when the encoder needs another format
    AVPacket *pkt = nullptr;
    AVPixelFormat source = AV_PIX_FMT_NONE;
    int width = 0, height = 0;
    int32_t spatial = 0;
    int32_t keyrate = 0;
    DataRateParams rate;
    int32_t opened_rate = 0;  // the data rate the encoder was opened with
    int64_t pts = 0;
    // Borrowed from the caller and not freed with the sequence, so it must stay alive until the
    // last frame is compressed. Null means that no description is wanted.
    Handle desc = nullptr;

    // Each of these calls accepts null, so a sequence that cseq_begin could only partly build is
    // freed the same way as a complete one.
    ~SequenceRec() {
        avcodec_free_context(&ctx);
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
};

namespace {

AVPixelFormat pixel_format_of(FourCC format) {
    if (format == k32ARGB) return AV_PIX_FMT_ARGB;
    if (format == k2vuy) return AV_PIX_FMT_UYVY422;
    return AV_PIX_FMT_NONE;
}

// The rectangle is in the coordinates of the PixMap's bounds. Its edges may touch the bounds, but
// an empty or inverted rectangle fails, so callers can rely on a width and height of at least 1.
bool rect_inside(const PixMap &pm, const Rect16 &r) {
    return r.left >= pm.bounds.left && r.top >= pm.bounds.top && r.right <= pm.bounds.right &&
           r.bottom <= pm.bounds.bottom && r.right > r.left && r.bottom > r.top;
}

// Stays with the source format when the encoder lists it or has no list, which spares cseq_frame
// the conversion. Otherwise FFmpeg picks the listed format that loses least, with alpha counted as
// part of the picture.
AVPixelFormat encoder_format(const AVCodec *c, AVPixelFormat source) {
    if (!c->pix_fmts) return source;
    for (const AVPixelFormat *p = c->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == source) return source;
    return avcodec_find_best_pix_fmt_of_list(c->pix_fmts, source, 1, nullptr);
}

// Runs from cseq_begin and again from cseq_frame when the data rate has changed. Any earlier
// encoder is freed first, so the new one starts with no frames to refer to.
Err open_encoder(SequenceRec &s) {
    avcodec_free_context(&s.ctx);
    const AVCodec *c = avcodec_find_encoder_by_name(s.compressor->encoder.c_str());
    if (!c || c->type != AVMEDIA_TYPE_VIDEO) return kErrNoComponent;
    AVCodecContext *ctx = avcodec_alloc_context3(c);
    if (!ctx) return kErrMemory;
    // The sequence owns the context from here on, so the error returns below need not free it.
    s.ctx = ctx;
    ctx->width = s.width;
    ctx->height = s.height;
    ctx->pix_fmt = encoder_format(c, s.source);
    if (ctx->pix_fmt == AV_PIX_FMT_NONE) return kErrCodec;
    ctx->time_base = AVRational{1, 30};
    ctx->framerate = AVRational{30, 1};
    if (c->id == AV_CODEC_ID_DVVIDEO) {
        // DV's profiles go by size, frame rate and sampling: 480 lines are NTSC's 29.97 frames,
        // others PAL's 25; DV PAL samples colour 4:2:0, NTSC and DVCPRO 4:1:1.
        ctx->framerate = s.height == 480 ? AVRational{30000, 1001} : AVRational{25, 1};
        // One tick of the encoder's time must be one frame, because cseq_frame raises pts by 1 for
        // each picture.
        ctx->time_base = av_inv_q(ctx->framerate);
        ctx->pix_fmt = s.compressor->description.subtype == fourcc('d', 'v', 'c', 'p') ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
    }
    // A key rate of 0 or less gives 1, which makes each picture a key frame.
    ctx->gop_size = s.keyrate > 0 ? s.keyrate : 1;
    // B-frames would hold pictures back until later ones arrive, and so would frame threads.
    // cseq_frame expects a packet straight after each picture it sends.
    ctx->max_b_frames = 0;
    ctx->thread_count = 1;
    // Puts the codec's headers into extradata instead of the packets; write_description stores
    // them from there.
    ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const AVPixFmtDescriptor *fd = av_pix_fmt_desc_get(ctx->pix_fmt);
    // The yuvj formats hold full-range samples. cseq_frame copies this range onto each picture, so
    // encoder and picture agree.
    if (fd && std::strncmp(fd->name, "yuvj", 4) == 0) ctx->color_range = AVCOL_RANGE_JPEG;
    s.opened_rate = s.rate.datarate;
    if (c->id == AV_CODEC_ID_H264 && ctx->priv_data) av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    if (!s.rate.datarate) encoder_quality(ctx, s.spatial);
    // The data rate is in bytes a second: 250000 gives a bit rate of 2000000. With the peak rate
    // equal to it, the buffer holds one second of data. The product is made in 64 bits and cut to
    // INT_MAX only for the buffer size, which is an int.
    if (s.rate.datarate > 0) {
        ctx->bit_rate = static_cast<int64_t>(s.rate.datarate) * 8;
        ctx->rc_max_rate = ctx->bit_rate;
        ctx->rc_buffer_size = static_cast<int>(std::min<int64_t>(ctx->bit_rate, INT_MAX));
    }
    if (avcodec_open2(ctx, c, nullptr) < 0) return kErrCodec;
    return kOk;
}

// Writes the fixed record followed directly by extrasize bytes of the encoder's extradata. It
// needs an open encoder, since the depth and the extradata come from its context.
Err write_description(SequenceRec &s, int32_t datasize, FourCC format) {
    if (!s.desc) return kOk;
    ImageDescription d;
    d.codec = s.compressor->description.subtype;
    d.width = static_cast<int16_t>(s.width);
    d.height = static_cast<int16_t>(s.height);
    // The bits a pixel of the coded picture takes, where the codec says (a run-length codec's
    // pixels are of its input's kind), else those of the input.
    d.depth = static_cast<int16_t>(s.ctx->bits_per_coded_sample > 0 ? s.ctx->bits_per_coded_sample : format == k2vuy ? 16 : 32);
    d.datasize = datasize;
    d.pixelformat = format;
    d.extrasize = s.ctx->extradata_size > 0 ? s.ctx->extradata_size : 0;
    try {
        std::string bytes(reinterpret_cast<const char *>(&d), sizeof d);
        if (d.extrasize) bytes.append(reinterpret_cast<const char *>(s.ctx->extradata), static_cast<size_t>(d.extrasize));
        // A new string replaces the old one, so whoever still shares the earlier bytes keeps them
        // unchanged.
        s.desc->bytes = std::make_shared<const std::string>(std::move(bytes));
    } catch (const std::bad_alloc &) {
        return kErrMemory;
    }
    return kOk;
}

}  // namespace

// Maps a quality of 0 to 1023, clamped, to the encoder's own scale, where smaller numbers mean
// better pictures. It must run before avcodec_open2, which reads these settings.
void encoder_quality(AVCodecContext *ctx, int32_t quality) {
    quality = std::clamp<int32_t>(quality, 0, 1023);
    if (ctx->codec_id == AV_CODEC_ID_H264) {
        // Quality 1023 gives 0, quality 0 gives 51, and 512 gives about 25.5.
        if (ctx->priv_data) av_opt_set_double(ctx->priv_data, "crf", (1023 - quality) * 51.0 / 1023, 0);
        return;
    }
    // Quantiser scales: 31 for the least quality .. 1 for the best.
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    // The integer division rounds down: quality 512 gives 1 + 15330 / 1023 = 15. FFmpeg wants the
    // scale in lambda units, hence the factor.
    ctx->global_quality = FF_QP2LAMBDA * (1 + (1023 - quality) * 30 / 1023);
}

// The answer depends on the rectangle alone; the codec is looked up only to report one that does
// not exist. A rectangle of 640 by 480 needs 640 * 480 * 8 + 65536 = 2523136 bytes.
Err FfmpegFramework::compress_max_size(PixMap *pm, const Rect16 &r, int16_t, int32_t, FourCC codec, Component compressor,
                                       int32_t *size) {
    if (!pm || !size) return kErrParam;
    *size = 0;
    if (!compressor && codec_find(codec, &compressor) != kOk) return kErrNoComponent;
    if (!rect_inside(*pm, r)) return kErrParam;
    // Room for the worst a lossy codec does with noise, twice the raw picture, and headers.
    const int64_t bytes = int64_t{r.right - r.left} * (r.bottom - r.top) * 8 + 65536;
    if (bytes > INT32_MAX) return kErrParam;
    *size = static_cast<int32_t>(bytes);
    return kOk;
}

// On success the caller owns the sequence and must pass it to cseq_end; on failure the result is
// null. The size and pixel format seen here hold for the whole sequence.
Err FfmpegFramework::cseq_begin(CompressionSequence *out, PixMap *pm, const Rect16 &r, FourCC codec,
                                Component compressor, int32_t spatial, int32_t, int32_t keyrate, int32_t, Handle desc) {
    if (!out) return kErrParam;
    *out = nullptr;
    if (!pm || !rect_inside(*pm, r)) return kErrParam;
    if (!compressor && codec_find(codec, &compressor) != kOk) return kErrNoComponent;
    // The caller may pass a component of another kind, which names no encoder to open.
    if (compressor->kind != ComponentKind::Compressor) return kErrNoComponent;
    auto *s = new (std::nothrow) SequenceRec;
    if (!s) return kErrMemory;
    s->compressor = compressor;
    s->source = pixel_format_of(pm->pixelformat);
    s->width = r.right - r.left;
    s->height = r.bottom - r.top;
    s->spatial = spatial;
    s->keyrate = keyrate;
    s->rate.keyframe_rate = keyrate;
    s->desc = desc;
    Err err = s->source == AV_PIX_FMT_NONE ? kErrParam : open_encoder(*s);
    if (!err && !(s->pkt = av_packet_alloc())) err = kErrMemory;
    if (err) {
        delete s;
        return err;
    }
    *out = s;
    return kOk;
}

// The size is 0 unless a picture was delivered, while sync is left untouched on failure.
Err FfmpegFramework::cseq_frame(CompressionSequence s, PixMap *pm, const Rect16 &r, int32_t, void *data,
                                size_t capacity, int32_t *size, bool *sync) {
    if (size) *size = 0;
    if (!s || !pm || !data || !rect_inside(*pm, r)) return kErrParam;
    // The rectangle may move between frames, but its size and pixel format may not: the encoder,
    // the scaler and the converted picture were made for them.
    if (r.right - r.left != s->width || r.bottom - r.top != s->height || pixel_format_of(pm->pixelformat) != s->source)
        return kErrParam;
    // A rate set by cseq_set_datarate takes effect here. This comes before ctx is read below,
    // because reopening replaces the context.
    if (s->rate.datarate != s->opened_rate) {
        if (Err err = open_encoder(*s)) return err;
    }
    // Bits outside the mask are not part of the row's length.
    const int rowbytes = pm->rowbytes & kRowBytesMask;
    uint8_t *base = static_cast<uint8_t *>(pm->base);
    if (!base) return kErrParam;
    const int bpp = s->source == AV_PIX_FMT_ARGB ? 4 : 2;
    // Steps from the first pixel of the bounds to the rectangle's corner. With bounds starting at
    // 0,0, rows of 2560 bytes and an ARGB rectangle at top 10, left 16, that is 10 * 2560 + 16 * 4
    // = 25664 bytes.
    base += static_cast<ptrdiff_t>(r.top - pm->bounds.top) * rowbytes + (r.left - pm->bounds.left) * bpp;
    AVCodecContext *ctx = s->ctx;
    AVFrame *pic = nullptr;
    AVFrame wrap{};
    // Without a conversion the frame only points at the caller's pixels. It owns no buffer, so
    // FFmpeg copies them when the frame is sent.
    if (ctx->pix_fmt == s->source) {
        wrap.data[0] = base;
        wrap.linesize[0] = rowbytes;
        wrap.width = s->width;
        wrap.height = s->height;
        wrap.format = s->source;
        pic = &wrap;
    } else {
        if (!s->frame) {
            s->frame = av_frame_alloc();
            if (!s->frame) return kErrMemory;
            s->frame->format = ctx->pix_fmt;
            s->frame->width = s->width;
            s->frame->height = s->height;
            if (av_frame_get_buffer(s->frame, 0) < 0) return kErrMemory;
        }
        s->sws = sws_getCachedContext(s->sws, s->width, s->height, s->source, s->width, s->height, ctx->pix_fmt,
                                      SWS_BICUBIC, nullptr, nullptr, nullptr);
        // The encoder may still hold the previous picture as a reference; this gives the frame a
        // fresh buffer in that case, so that scaling does not overwrite it.
        if (!s->sws || av_frame_make_writable(s->frame) < 0) return kErrMemory;
        const uint8_t *src[4] = {base, nullptr, nullptr, nullptr};
        const int stride[4] = {rowbytes, 0, 0, 0};
        sws_scale(s->sws, src, stride, 0, s->height, s->frame->data, s->frame->linesize);
        pic = s->frame;
    }
    pic->pts = s->pts++;
    pic->color_range = ctx->color_range;
    if (avcodec_send_frame(ctx, pic) < 0) return kErrCodec;
    // Without B-frames and with one thread every frame comes straight back.
    if (avcodec_receive_packet(ctx, s->pkt) < 0) return kErrCodec;
    Err err = kOk;
    // The caller's buffer is too small: nothing is copied and the size stays 0, though the encoder
    // has already taken the picture.
    if (static_cast<size_t>(s->pkt->size) > capacity) {
        err = kErrParam;
    } else {
        std::memcpy(data, s->pkt->data, static_cast<size_t>(s->pkt->size));
        if (size) *size = s->pkt->size;
        if (sync) *sync = (s->pkt->flags & AV_PKT_FLAG_KEY) != 0;
        err = write_description(*s, s->pkt->size, pm->pixelformat);
    }
    // The packet is used again for the next frame, so its data is released on both paths.
    av_packet_unref(s->pkt);
    return err;
}

void FfmpegFramework::cseq_end(CompressionSequence s) { delete s; }

Err FfmpegFramework::cseq_datarate(CompressionSequence s, DataRateParams *p) {
    if (!s || !p) return kErrParam;
    *p = s->rate;
    return kOk;
}

// Only stores the rate; cseq_frame reopens the encoder when it differs from the one in use. A rate
// of 0 goes back to coding by quality.
Err FfmpegFramework::cseq_set_datarate(CompressionSequence s, const DataRateParams &p) {
    if (!s || p.datarate < 0) return kErrParam;
    s->rate = p;
    return kOk;
}

// A sequence of one key frame. The coded size is not returned directly; it reaches the caller as
// the description's datasize.
Err FfmpegFramework::compress_image(PixMap *pm, const Rect16 &r, int32_t quality, FourCC codec, Handle desc,
                                    void *data, size_t capacity) {
    CompressionSequence s = nullptr;
    if (Err err = cseq_begin(&s, pm, r, codec, nullptr, quality, quality, 1, 0, desc)) return err;
    const Err err = cseq_frame(s, pm, r, 0, data, capacity, nullptr, nullptr);
    cseq_end(s);
    return err;
}

// The picture is scaled to fill the whole world, whatever its own size.
Err FfmpegFramework::decompress_image(const std::string &data, Handle desc, World w) {
    ImageDescription d;
    std::string extra;
    if (!desc || !desc->bytes || !w || !description_parse(*desc->bytes, &d, &extra)) return kErrParam;
    PixMap *pm = world_pixmap(w);
    const AVPixelFormat to = pixel_format_of(pm->pixelformat);
    if (!pm->base || to == AV_PIX_FMT_NONE) return kErrParam;
    Component compressor = nullptr;
    if (codec_find(d.codec, &compressor) != kOk) return kErrNoComponent;
    // Components name encoders only, so the decoder is found through the encoder's codec id.
    const AVCodec *enc = avcodec_find_encoder_by_name(compressor->encoder.c_str());
    const AVCodec *dec = enc ? avcodec_find_decoder(enc->id) : nullptr;
    if (!dec) return kErrNoComponent;
    AVCodecContext *ctx = avcodec_alloc_context3(dec);
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    Err err = kErrCodec;
    if (ctx && pkt && frame) {
        ctx->width = d.width;
        ctx->height = d.height;
        ctx->thread_count = 1;
        // Raw video has no header of its own, so its layout must come from the description.
        if (dec->id == AV_CODEC_ID_RAWVIDEO) {
            ctx->pix_fmt = d.pixelformat == k2vuy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_ARGB;
            ctx->bits_per_coded_sample = d.depth;
        }
        if (!extra.empty()) {
            // FFmpeg's readers may run past the end of the extradata, so zeroed padding follows
            // it. The context owns the block and frees it.
            ctx->extradata = static_cast<uint8_t *>(av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (ctx->extradata) {
                std::memcpy(ctx->extradata, extra.data(), extra.size());
                ctx->extradata_size = static_cast<int>(extra.size());
            }
        }
        if (avcodec_open2(ctx, dec, nullptr) >= 0 && av_new_packet(pkt, static_cast<int>(data.size())) >= 0) {
            std::memcpy(pkt->data, data.data(), data.size());
            pkt->flags |= AV_PKT_FLAG_KEY;
            // The null packet ends the stream, so that a decoder that holds pictures back gives up
            // this one. Its result is ignored; only receiving a frame counts.
            if (avcodec_send_packet(ctx, pkt) >= 0 && (avcodec_send_packet(ctx, nullptr), true) &&
                avcodec_receive_frame(ctx, frame) >= 0) {
                const Rect16 &port = pm->bounds;
                const int dw = port.right - port.left, dh = port.bottom - port.top;
                SwsContext *sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                                 dw, dh, to, SWS_BICUBIC, nullptr, nullptr, nullptr);
                if (sws) {
                    uint8_t *dst[4] = {static_cast<uint8_t *>(pm->base), nullptr, nullptr, nullptr};
                    const int stride[4] = {pm->rowbytes & kRowBytesMask, 0, 0, 0};
                    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
                    sws_freeContext(sws);
                    err = kOk;
                }
            }
        }
    }
    // Reached from each failure above as well; err stays kErrCodec until the picture has been
    // drawn.
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return err;
}

}  // namespace plat::movie
