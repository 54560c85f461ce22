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

// Takes each incoming matrix into the offscreen world, adds frames to the recording and shows the
// result at the output. In plain mode the matrix step copies the input, or lays the world over the
// input's memory, and compresses one frame at once. In realtime mode the step only refreshes the
// world; its first frame sets the clock reference and starts the tick, which then decides by
// elapsed time how many frames to add. Both threads share the world, the compression state and the
// clock fields under the recorder's lock, which is dropped before clients are notified.
void transfer_of(const pxm_qt_record *x, t_pxm_matrix_gworld_info *info) {
    std::memset(info, 0, sizeof *info);
    if (x->interp) info->flags |= PXM_GWORLD_INTERP;
    if (x->usesrcrect) info->flags |= PXM_GWORLD_USESRCRECT;
    if (x->usedstrect) info->flags |= PXM_GWORLD_USEDSTRECT;
    std::memcpy(info->planemap, x->planemap, sizeof info->planemap);
    // The records' rectangles are x1, y1, x2, y2; the transfer's top, left, bottom, right.
    const int32_t *s = x->srcrect, *d = x->dstrect;
    // A srcrect of 10 20 110 220 becomes top 20, left 10, bottom 220, right 110.
    const int16_t src[4] = {static_cast<int16_t>(s[1]), static_cast<int16_t>(s[0]), static_cast<int16_t>(s[3]),
                            static_cast<int16_t>(s[2])};
    const int16_t dst[4] = {static_cast<int16_t>(d[1]), static_cast<int16_t>(d[0]), static_cast<int16_t>(d[3]),
                            static_cast<int16_t>(d[2])};
    std::memcpy(info->srcrect, src, sizeof src);
    std::memcpy(info->dstrect, dst, sizeof dst);
}

bool uyvy(const pxm_qt_record *x) { return x->pixel_format == static_cast<int32_t>(mv::k2vuy); }

// Defaults come first, so the result has defined values even if the object fills in nothing.
pxm_matrix_info info_of(void *m) {
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    pxm_object_method(m, gensym("getinfo"), &info);
    return info;
}

void *new_matrix() {
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    info.type = gensym("char");
    info.planecount = 4;
    info.dimcount = 2;
    info.dim[0] = info.dim[1] = 1;
    return pxm_object_new(gensym("pxm_matrix"), &info);
}

// Fills a char matrix with a 4-byte colour, most significant byte first.
void fill(void *m, uint32_t colour) {
    const pxm_matrix_info info = info_of(m);
    char *data = nullptr;
    pxm_object_method(m, gensym("getdata"), &data);
    if (!data || info.planecount != 4) return;
    // Taking the bytes by shifts keeps their order the same on any processor: 0xff108080 is stored
    // as ff, 10, 80, 80.
    const unsigned char bytes[4] = {static_cast<unsigned char>(colour >> 24), static_cast<unsigned char>(colour >> 16),
                                    static_cast<unsigned char>(colour >> 8), static_cast<unsigned char>(colour)};
    // Rows are found through the stride, since a row may be longer than its cells; the 64-bit
    // products keep large offsets from overflowing.
    for (int32_t y = 0; y < std::max(1, info.dim[1]); ++y)
        for (int32_t c = 0; c < info.dim[0]; ++c) std::memcpy(data + int64_t{y} * info.dimstride[1] + int64_t{c} * 4, bytes, 4);
}

// Makes only what is still missing, so a partial failure keeps the finished pieces and the next
// frame tries the rest again.
bool yuv_ready(pxm_qt_record *x) {
    if (!x->yuv_in) x->yuv_in = new_matrix();
    if (!x->yuv_scaled) x->yuv_scaled = new_matrix();
    if (!x->yuv_out) x->yuv_out = new_matrix();
    if (!x->to_ayuv) x->to_ayuv = pxm_object_new(gensym("pxm_uyvy2ayuv"));
    if (!x->to_uyvy) x->to_uyvy = pxm_object_new(gensym("pxm_ayuv2uyvy"));
    return x->yuv_in && x->yuv_scaled && x->yuv_out && x->to_ayuv && x->to_uyvy;
}

// A 4:2:2 input (two pixels a cell) into the 4:2:2 world: an input of the world's size with no
// transfer options goes as it is; otherwise it is taken apart into one pixel a cell, scaled or
// cropped by the options into the world's size, and put together again.
void pxm_qt_record_uyvy_copy(pxm_qt_record *x, void *in, const t_pxm_matrix_gworld_info &gw) {
    const pxm_matrix_info info = info_of(in);
    const int32_t width = x->bounds.right - x->bounds.left, height = x->bounds.bottom - x->bounds.top;
    void *source = in;
    // A world 320 by 240 takes an input of 160 by 240 cells directly, provided no transfer flag is
    // set.
    if (gw.flags || info.dim[0] != width / 2 || info.dim[1] != height) {
        if (!yuv_ready(x)) {
            pxm_object_error(x, "pxm.qt.record: could not create gworld wrapper");
            return;
        }
        pxm_object_method(x->to_ayuv, gensym("matrix_calc"), in, x->yuv_in);
        pxm_matrix_info scaled = info_of(x->yuv_scaled);
        if (scaled.dim[0] != width || scaled.dim[1] != height) {
            scaled.dim[0] = width;
            scaled.dim[1] = height;
            pxm_object_method(x->yuv_scaled, gensym("setinfo"), &scaled);
            // The resized matrix holds no picture yet, so both it and the world are cleared before
            // the copy.
            x->clear_pending = 1;
        }
        // With a destination rectangle the transfer leaves the outside untouched, so old pixels
        // there must be painted over with black. This has to come before the world is cleared
        // below, which resets the flag.
        if (x->clear_pending) fill(x->yuv_scaled, 0xff108080u);
        t_pxm_matrix_conv_info conv;
        std::memset(&conv, 0, sizeof conv);
        if (gw.flags & PXM_GWORLD_INTERP) conv.flags |= PXM_MATRIX_CONVERT_INTERP;
        if (gw.flags & PXM_GWORLD_USESRCRECT) conv.flags |= PXM_MATRIX_CONVERT_SRCDIM;
        if (gw.flags & PXM_GWORLD_USEDSTRECT) conv.flags |= PXM_MATRIX_CONVERT_DSTDIM;
        for (int i = 0; i < 4; ++i) conv.planemap[i] = i;
        // The rectangles are x1, y1, x2, y2 with the end outside; the ranges are inclusive.
        conv.srcdimstart[0] = x->srcrect[0], conv.srcdimstart[1] = x->srcrect[1];
        // For example, 0 0 320 240 ends at column 319 and row 239.
        conv.srcdimend[0] = x->srcrect[2] - 1, conv.srcdimend[1] = x->srcrect[3] - 1;
        conv.dstdimstart[0] = x->dstrect[0], conv.dstdimstart[1] = x->dstrect[1];
        conv.dstdimend[0] = x->dstrect[2] - 1, conv.dstdimend[1] = x->dstrect[3] - 1;
        pxm_object_method(x->yuv_scaled, gensym("frommatrix"), x->yuv_in, &conv);
        pxm_object_method(x->to_uyvy, gensym("matrix_calc"), x->yuv_scaled, x->yuv_out);
        source = x->yuv_out;
    }
    if (x->clear_pending) pxm_qt_record_offscreen_clear(x);
    pxm_object_method(source, gensym("togworld"), pxm_of(x->offscreen), nullptr);
}

void copy_in(pxm_qt_record *x, void *in, t_pxm_matrix_gworld_info *info) {
    if (uyvy(x)) {
        pxm_qt_record_uyvy_copy(x, in, *info);
        return;
    }
    if (x->clear_pending) pxm_qt_record_offscreen_clear(x);
    pxm_object_method(in, gensym("togworld"), pxm_of(x->offscreen), info);
}

// The input may be a wrapper that is not registered itself; then the matrix inside it is asked
// for. An empty symbol means that there is no name to attach to.
t_symbol *registered_name(void *in) {
    t_symbol *name = pxm_object_findregisteredbyptr(in);
    if (!name) {
        if (void *inner = pxm_object_method(in, gensym("getmatrix"))) name = pxm_object_findregisteredbyptr(inner);
    }
    return name ? name : gensym("");
}

// "optimize": the offscreen world is built over the input matrix's memory when the input has its
// size and needs no conversion, so that no frame is copied. False when the step must end.
bool follow_input(pxm_qt_record *x, void *in, t_pxm_matrix_gworld_info *info) {
    const bool copy = !x->optimize || x->interp || x->usesrcrect || x->usedstrect;
    t_symbol *name = registered_name(in);
    // The input is a different matrix now: the world over the old one's memory is replaced by an
    // own world, which also detaches and clears direct.
    if (x->attached_name->name[0] && x->attached_name != name) pxm_qt_record_offscreen_new(x);
    if (copy) {
        // The options now call for a copy, so a world still lying over the input's memory has to
        // go; otherwise later frames would bypass them.
        if (name == x->attached_name && x->direct) pxm_qt_record_offscreen_new(x);
        return true;
    }
    // This matrix was already judged when it was attached, so the checks are not repeated for each
    // frame. An input without a name also ends here when nothing is attached, and is copied.
    if (name == x->attached_name) return true;
    // Attaching comes before the fitness checks, so even a matrix that is copied is watched: its
    // "modified" message resets the name and the checks run again on the next frame.
    if (name->name[0]) pxm_object_attach(name, x);
    x->attached_name = name;
    if (!pxm_gworld_matrix_equal_dim(pxm_of(x->offscreen), in) || !pxm_gworld_can_coerce_matrix(info, in)) return true;
    char *data = nullptr;
    pxm_object_method(in, gensym("getdata"), &data);
    if (!data) {
        pxm_object_error(x, "pxm.qt.record: could not get data pointer for incoming matrix");
        return false;
    }
    const pxm_matrix_info mi = info_of(in);
    mv::World w = nullptr;
    // The matrix's own row stride is passed on, so that the world's rows fall exactly on the
    // matrix's rows.
    if (qt().world_new_on(&w, static_cast<mv::FourCC>(x->pixel_format), x->bounds, data, mi.dimstride[1]) != mv::kOk) {
        pxm_object_error(x, "pxm.qt.record: could not create gworld wrapper");
        return false;
    }
    qt().world_dispose(x->offscreen);
    x->offscreen = w;
    // The sequence was begun on the old world's pixels, so it is begun again on the new one.
    pxm_qt_record_compress_prepare(x);
    x->direct = 1;
    return true;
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
    // Plain frames have equal length, so the start time is a product: frame 12 at 20 units each
    // starts at 240. It is computed in 64 bits and checked before it is narrowed.
    const int64_t at = int64_t{x->frame_duration} * x->frame;
    if (at <= INT32_MAX && qt().handle_new(nullptr, 0, &desc) == mv::kOk &&
        qt().media_sample(x->media, static_cast<mv::TimeValue>(at), &sample, desc) == mv::kOk &&
        qt().decompress_image(sample, desc, w) == mv::kOk)
        x->frame_shown = x->frame;
    if (desc) qt().handle_dispose(desc);
    qt().world_dispose(w);
}

// Resizes the output to the frame if needed, then fills it from the live world or, when a frame is
// picked, from the recording.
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
        // Resizing discards what had been decoded into the output, so the picked frame must be
        // decoded again.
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

// Does nothing unless a recording or the preview needs the picture. Problems found on the way end
// the step quietly here, as the helpers have already posted their messages.
t_pxm_result pxm_qt_record_matrix_calc(pxm_qt_record *x, void *inputs, void *outputs) {
    void *in = inputs ? pxm_linklist_getindex(static_cast<t_pxm_linklist *>(inputs), 0) : nullptr;
    if (!in) return PXM_ERR_NONE;
    if (!x->writing && !x->preview) return PXM_ERR_NONE;
    std::unique_lock<std::mutex> hold(*x->lock);
    const bool adding = x->writing != 0;
    t_pxm_matrix_gworld_info info;
    transfer_of(x, &info);
    // A colour mode change made by the attribute takes effect here, before the input is copied
    // into the world.
    if (x->mode_change) {
        pxm_qt_record_offscreen_new(x);
        x->mode_change = 0;
    }
    if (!x->offscreen) return PXM_ERR_NONE;
    if (!x->realtime) {
        const long was = reinterpret_cast<long>(pxm_object_method(in, gensym("lock"), 1L));
        const bool go = follow_input(x, in, &info);
        // A direct world already shows the input's memory, so there is nothing to copy. The input
        // stays locked meanwhile.
        if (go && !x->direct) copy_in(x, in, &info);
        pxm_object_method(in, gensym("lock"), was);
        if (!go || !x->offscreen) return PXM_ERR_NONE;
        if (adding && x->compressed_data && x->image_description) pxm_qt_record_compress_frame(x, 1);
    } else {
        copy_in(x, in, &info);
        if (x->first_frame && adding) {
            x->clock_ref = qt().clock_value();
            x->carry = 0;
            if (x->compressed_data && x->image_description) pxm_qt_record_compress_frame(x, 1);
            x->first_frame = 0;
            // Clients may answer the notification with calls that take this lock, which is not
            // recursive. The world may change in the gap, hence the new test of offscreen before
            // showing.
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

void record_matrix_notify(pxm_qt_record *x, t_symbol *sender, t_symbol *msg) {
    // Messages from a matrix that is no longer attached are ignored, as they say nothing about the
    // present world.
    if (!sender || sender != x->attached_name || !sender->name[0]) return;
    if (msg != gensym("modified") && msg != gensym("free")) return;
    // The input's memory may move or go: the world becomes the recorder's own again.
    std::lock_guard<std::mutex> hold(*x->lock);
    pxm_qt_record_offscreen_new(x);
}

void record_yuv_free(pxm_qt_record *x) {
    for (void **m : {&x->yuv_in, &x->yuv_scaled, &x->yuv_out, &x->to_ayuv, &x->to_uyvy}) {
        if (*m) object_free(*m);
        *m = nullptr;
    }
}

// Adds as many frames as the time since clock_ref calls for, then queues itself again.
void pxm_qt_record_tick(pxm_qt_record *x) {
    std::unique_lock<std::mutex> hold(*x->lock);
    // Returning here does not queue the tick again, so sampling ends once the compression state is
    // gone.
    if (!x->image_description || !x->compressed_data || !x->offscreen) return;
    if (x->writing) {
        if (x->realtime && x->vcr) {
            // Here the frame count comes from vcr_ct instead of the clock; it is taken and zeroed
            // so that the same frames are not added twice.
            if (x->vcr_ct) {
                const long n = x->vcr_ct;
                x->vcr_ct = 0;
                pxm_qt_record_compress_frame(x, n);
            }
        } else if (x->frame_interval > 0) {
            const uint32_t now = qt().clock_value();
            uint32_t elapsed = 0;
            bool due = true;
            // The reference can run ahead of the clock: at an interval of 40 ms, 38 elapsed and 3
            // carried give one frame and move it 40 ms on, 2 ms past now. A small lead like this
            // means wait; a very large one means that the 32-bit clock has wrapped.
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
                    // At most five frames are added in one tick. The reference moves only by the
                    // frames added, so the time left over counts towards the next ticks.
                    n = std::min(n, 5L);
                    x->clock_ref += static_cast<uint32_t>(n) * static_cast<uint32_t>(static_cast<int64_t>(x->frame_interval * 1000));
                    // Half of the lateness is carried so that the next frame comes a little early:
                    // with an interval of 40 ms and 50 elapsed, 10 ms late leaves a carry of 5,
                    // and the next frame is due 35 ms after the new reference.
                    x->carry = lateness * 0.5;
                    pxm_qt_record_compress_frame(x, n);
                }
            }
        }
    }
    hold.unlock();
    if (x->tick) qelem_set(x->tick);
}

}  // namespace pxm
