// The recorder's frame step (on the thread that delivers the matrix) and its realtime tick (on
// the main thread). Both hold the recorder's lock while they use the offscreen world.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "pxm_gworld.h"
#include "pxm_linklist.h"
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "matrix/movie/recorder/pxm_qt_record.h"
#include "rux_object.h"
#include "rux_qelem.h"

namespace pxm {

namespace {

void transfer_of(const pxm_qt_record *x, t_pxm_matrix_gworld_info *info) {
    std::memset(info, 0, sizeof *info);
    if (x->interp) info->flags |= PXM_GWORLD_INTERP;
    if (x->usesrcrect) info->flags |= PXM_GWORLD_USESRCRECT;
    if (x->usedstrect) info->flags |= PXM_GWORLD_USEDSTRECT;
    std::memcpy(info->planemap, x->planemap, sizeof info->planemap);
    // The records' rectangles are x1, y1, x2, y2; the transfer's top, left, bottom, right.
    const int32_t *s = x->srcrect, *d = x->dstrect;
    const int16_t src[4] = {static_cast<int16_t>(s[1]), static_cast<int16_t>(s[0]), static_cast<int16_t>(s[3]),
                            static_cast<int16_t>(s[2])};
    const int16_t dst[4] = {static_cast<int16_t>(d[1]), static_cast<int16_t>(d[0]), static_cast<int16_t>(d[3]),
                            static_cast<int16_t>(d[2])};
    std::memcpy(info->srcrect, src, sizeof src);
    std::memcpy(info->dstrect, dst, sizeof dst);
}

void copy_in(pxm_qt_record *x, void *in, t_pxm_matrix_gworld_info *info) {
    if (x->clear_pending) record_offscreen_clear(x);
    pxm_object_method(in, gensym("togworld"), pxm_of(x->offscreen), info);
}

// Decodes the recorded frame `frame` into the output's memory.
void show_recorded(pxm_qt_record *x, void *out, const pxm_matrix_info &info) {
    if (x->frame == x->frame_shown || !x->media) return;
    char *data = nullptr;
    pxm_object_method(out, gensym("getdata"), &data);
    mv::World w = nullptr;
    if (!data || qt().world_new_on(&w, static_cast<mv::FourCC>(x->pixel_format), x->bounds, data,
                                   info.dimstride[1]) != mv::kOk) {
        pxm_object_error(x, "pxm.qt.record: could not create frame wrapper");
        return;
    }
    mv::Handle desc = nullptr;
    std::string sample;
    const int64_t at = int64_t{x->frame_duration} * x->frame;
    if (at <= INT32_MAX && qt().handle_new(nullptr, 0, &desc) == mv::kOk &&
        qt().media_sample(x->media, static_cast<mv::TimeValue>(at), &sample, desc) == mv::kOk &&
        qt().decompress_image(sample, desc, w) == mv::kOk)
        x->frame_shown = x->frame;
    if (desc) qt().handle_dispose(desc);
    qt().world_dispose(w);
}

void show(pxm_qt_record *x, void *out) {
    pxm_matrix_info info;
    pxm_object_method(out, gensym("getinfo"), &info);
    const int32_t width = x->bounds.right - x->bounds.left, height = x->bounds.bottom - x->bounds.top;
    const int32_t cells = x->colormode == gensym("uyvy") ? width / 2 : width;
    if (info.dim[0] != cells || info.dim[1] != height) {
        info.dim[0] = cells;
        info.dim[1] = height;
        pxm_object_method(out, gensym("setinfo"), &info);
        pxm_object_method(out, gensym("getinfo"), &info);
        x->frame_shown = -1;
    }
    const long was = reinterpret_cast<long>(pxm_object_method(out, gensym("lock"), 1L));
    if (x->frame < 0)
        pxm_object_method(out, gensym("fromgworld"), pxm_of(x->offscreen), nullptr);
    else
        show_recorded(x, out, info);
    pxm_object_method(out, gensym("lock"), was);
}

}  // namespace

t_pxm_result record_matrix_calc(pxm_qt_record *x, void *inputs, void *outputs) {
    void *in = inputs ? pxm_linklist_getindex(static_cast<t_pxm_linklist *>(inputs), 0) : nullptr;
    if (!in) return PXM_ERR_NONE;
    if (!x->writing && !x->preview) return PXM_ERR_NONE;
    std::unique_lock<std::mutex> hold(*x->lock);
    const bool adding = x->writing != 0;
    t_pxm_matrix_gworld_info info;
    transfer_of(x, &info);
    if (x->mode_change) {
        record_offscreen_new(x);
        x->mode_change = 0;
    }
    if (!x->offscreen) return PXM_ERR_NONE;
    if (!x->realtime) {
        const long was = reinterpret_cast<long>(pxm_object_method(in, gensym("lock"), 1L));
        copy_in(x, in, &info);
        pxm_object_method(in, gensym("lock"), was);
        if (adding && x->compressed_data && x->image_description) record_compress_frame(x, 1);
    } else {
        copy_in(x, in, &info);
        if (x->first_frame && adding) {
            x->clock_ref = qt().clock_value();
            x->carry = 0;
            if (x->compressed_data && x->image_description) record_compress_frame(x, 1);
            x->first_frame = 0;
            hold.unlock();
            record_notify(x, gensym("realtime_started"));
            if (x->tick) qelem_set(x->tick);
            hold.lock();
        }
    }
    void *out = outputs ? pxm_linklist_getindex(static_cast<t_pxm_linklist *>(outputs), 0) : nullptr;
    if (out && (x->preview || x->frame >= 0) && x->offscreen) show(x, out);
    return PXM_ERR_NONE;
}

void record_tick(pxm_qt_record *x) {
    std::unique_lock<std::mutex> hold(*x->lock);
    if (!x->image_description || !x->compressed_data || !x->offscreen) return;
    if (x->writing) {
        if (x->realtime && x->vcr) {
            if (x->vcr_ct) {
                const long n = x->vcr_ct;
                x->vcr_ct = 0;
                record_compress_frame(x, n);
            }
        } else if (x->frame_interval > 0) {
            const uint32_t now = qt().clock_value();
            uint32_t elapsed = 0;
            bool due = true;
            if (now < x->clock_ref) {
                if (x->clock_ref - now < 0x7fffffffu)
                    due = false;  // the clock has not passed the reference
                else
                    elapsed = (4294967295u - x->clock_ref) + now;
            } else {
                elapsed = now - x->clock_ref;
            }
            if (due) {
                const double elapsed_ms = elapsed * 0.001;
                const double lateness = std::max(0.0, elapsed_ms - x->frame_interval);
                long n = static_cast<long>((elapsed_ms + x->carry) / x->frame_interval);
                if (n > 0) {
                    n = std::min(n, 5L);
                    x->clock_ref += static_cast<uint32_t>(n) * static_cast<uint32_t>(static_cast<int64_t>(x->frame_interval * 1000));
                    x->carry = lateness * 0.5;
                    record_compress_frame(x, n);
                }
            }
        }
    }
    hold.unlock();
    if (x->tick) qelem_set(x->tick);
}

}  // namespace pxm
