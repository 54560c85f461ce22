// The recorder's offscreen world and compression: the buffers and the sequence are kept between
// frames and made again only when the world changes.
#include <algorithm>
#include <cstdlib>

#include "pxm_gworld.h"
#include "pxm_object.h"
#include "matrix/movie/recorder/pxm_qt_record.h"
#include "rux_classic.h"
#include "rux_object.h"

namespace pxm {

// Keeps the offscreen world and everything needed to compress it, and turns the world's present
// picture into samples of the media. Building a world lets go of any matrix it was laid over,
// clears the new pixels to black in the current colour mode and then prepares the buffer, image
// description and sequence to match. Compressing a frame uses that state, so a world must have
// been prepared first. The functions take no lock themselves; callers on a live recorder hold it.
void pxm_qt_record_offscreen_clear(pxm_qt_record *x) {
    pxm_gworld_clear(pxm_of(x->offscreen), x->colormode == gensym("uyvy") ? 0x80108010u : 0xff000000u);
    x->clear_pending = 0;
}

// May be called at any time and more than once, as each pointer is reset after its release. The
// sequence ends first because it was begun with the image description that is disposed of below.
void pxm_qt_record_compress_free(pxm_qt_record *x) {
    if (x->sequence) qt().cseq_end(x->sequence);
    x->sequence = nullptr;
    std::free(x->compressed_data);
    x->compressed_data = nullptr;
    x->compressed_size = 0;
    if (x->image_description) qt().handle_dispose(x->image_description);
    x->image_description = nullptr;
}

// Detaches from the input matrix before the world goes, so that later notifications from that
// matrix no longer match. A failure to make the world leaves offscreen null, which the frame step
// and the tick test for.
t_pxm_result pxm_qt_record_offscreen_new(pxm_qt_record *x) {
    if (x->attached_name && x->attached_name->name[0]) pxm_object_detach(x->attached_name, x);
    x->attached_name = gensym("");
    x->direct = 0;
    if (x->offscreen) qt().world_dispose(x->offscreen);
    x->offscreen = nullptr;
    if (mv::Err err = qt().world_new(&x->offscreen, static_cast<mv::FourCC>(x->pixel_format), x->bounds)) {
        x->offscreen = nullptr;
        return static_cast<t_pxm_result>(err);
    }
    pxm_qt_record_offscreen_clear(x);
    return pxm_qt_record_compress_prepare(x);
}

t_pxm_result pxm_qt_record_compress_prepare(pxm_qt_record *x) {
    if (!x->offscreen) {
        pxm_object_error(x, "pxm.qt.record: no offscreen for calculating compression size");
        return static_cast<t_pxm_result>(-1);
    }
    // Releasing the old state first lets this be called again whenever the world or the codec
    // settings change.
    pxm_qt_record_compress_free(x);
    x->rate_control = 0;
    mv::PixMap *pm = qt().world_pixmap(x->offscreen);
    qt().pixels_lock(pm);
    int32_t most = 0;
    // Asks for the worst case at this size, quality and codec, so that one buffer serves every
    // frame until the next prepare.
    if (mv::Err err = qt().compress_max_size(pm, pm->bounds, 0, x->spatial_quality, x->codec_type, nullptr, &most)) {
        qt().pixels_unlock(pm);
        pxm_object_error(x, "pxm.qt.record: error getting compression size, %d", static_cast<int>(err));
        return static_cast<t_pxm_result>(err);
    }
    x->compressed_data = static_cast<char *>(std::malloc(static_cast<size_t>(most)));
    x->compressed_size = x->compressed_data ? static_cast<size_t>(most) : 0;
    if (qt().handle_new(nullptr, 0, &x->image_description) != mv::kOk) x->image_description = nullptr;
    // Without a sequence frames are compressed one picture at a time.
    if (qt().cseq_begin(&x->sequence, pm, pm->bounds, x->codec_type, nullptr, x->spatial_quality, x->temporal_quality,
                        x->kframe, 4, x->image_description) != mv::kOk)
        x->sequence = nullptr;
    mv::CodecInfo info;
    if (qt().codec_info(x->codec_type, nullptr, &info) == mv::kOk && (info.flags & mv::kCodecRateControl))
        x->rate_control = 1;
    qt().pixels_unlock(pm);
    return PXM_ERR_NONE;
}

namespace {

// Reads the sequence's parameters, changes the ones the recorder controls and writes them back.
// Plain mode gives the nominal frame length; realtime gives the time since the last call, at most
// 50 ms, so a gap of 200 ms counts as 50.
void pxm_qt_record_datarate_apply(pxm_qt_record *x) {
    mv::DataRateParams p;
    if (qt().cseq_datarate(x->sequence, &p) != mv::kOk) {
        pxm_object_error(x, "pxm.qt.record: could not set datarate");
        return;
    }
    int32_t ms = static_cast<int32_t>(x->frame_interval);
    if (x->realtime) {
        const long now = gettime();
        ms = static_cast<int32_t>(std::min<long>(50, now - x->rate_time));
        x->rate_time = static_cast<int32_t>(now);
    }
    x->rate_frame_ms = ms;
    p.datarate = x->datarate * 100;
    p.overrun = 0;
    p.frame_ms = ms;
    p.keyframe_rate = x->kframe;
    p.min_spatial = 0;
    p.min_temporal = 0;
    qt().cseq_set_datarate(x->sequence, p);
}

}  // namespace

// Adds the world's present picture to the media as count frames. The world's pixels stay locked
// from before the compression until after the sample is added.
t_pxm_result pxm_qt_record_compress_frame(pxm_qt_record *x, long count) {
    if (!x->offscreen) {
        pxm_object_error(x, "pxm.qt.record: no offscreen for calculating compression size");
        return static_cast<t_pxm_result>(-1);
    }
    if (!x->compressed_data || !x->image_description || !x->media) return PXM_ERR_NONE;
    mv::PixMap *pm = qt().world_pixmap(x->offscreen);
    qt().pixels_lock(pm);
    mv::Err err = mv::kOk;
    // Stays true for single pictures, which do not depend on another frame and can therefore be
    // repeated.
    bool sync = true;
    if (x->sequence) {
        if (x->rate_control) pxm_qt_record_datarate_apply(x);
        int32_t size = 0;
        err = qt().cseq_frame(x->sequence, pm, pm->bounds, 4, x->compressed_data, x->compressed_size, &size, &sync);
        x->frame_size = size;
    } else {
        err = qt().compress_image(pm, pm->bounds, x->spatial_quality, x->codec_type, x->image_description,
                                  x->compressed_data, x->compressed_size);
        // Single-picture compression gives no size directly; it is read from the image description
        // just filled in.
        mv::ImageDescription d;
        x->frame_size = !err && qt().image_description(x->image_description, &d) == mv::kOk ? d.datasize : 0;
    }
    if (err) {
        pxm_object_error(x, "pxm.qt.record: error compressing image, %d", static_cast<int>(err));
    } else {
        // A frame that depends on the one before cannot be shown twice in a row: it lasts the
        // frames it stands for instead.
        const long samples = sync ? count : 1;
        // With a frame duration of 20 and a count of 3, a sync frame becomes three samples of 20
        // and a dependent one a single sample of 60; either way the track grows by 60.
        const long duration = sync ? x->frame_duration : x->frame_duration * count;
        err = qt().media_add_sample(x->media, x->compressed_data, static_cast<size_t>(x->frame_size),
                                    static_cast<mv::TimeValue>(duration), x->image_description,
                                    static_cast<int32_t>(samples), sync ? 0 : mv::kSampleNotSync, nullptr);
        if (err) pxm_object_error(x, "pxm.qt.record: error adding media sample, %d", static_cast<int>(err));
    }
    qt().pixels_unlock(pm);
    return static_cast<t_pxm_result>(err);
}

}  // namespace pxm
