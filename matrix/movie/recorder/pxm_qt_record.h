// The recorder: matrices in, frames of a movie file's video track out. Plain mode makes every
// incoming matrix one frame of a fixed duration; realtime mode lets the matrices refresh the
// offscreen world while a main-thread tick samples it by wall-clock time.
#pragma once

#include <cstdint>
#include <mutex>

#include "pxm_qt_types.h"
#include "matrix/movie/pxm_qt_framework.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_qelem.h"

namespace pxm {

struct pxm_qt_record {
    t_object ob;
    t_symbol *name;
    int32_t writing;
    mv::Movie movie;
    mv::Track track;
    mv::Media media;
    mv::Storage storage;
    mv::Rect16 bounds;
    int32_t frame_duration;
    int32_t timescale;
    uint32_t codec_type;
    int32_t spatial_quality;
    char *compressed_data;
    size_t compressed_size;
    mv::Handle image_description;
    mv::World offscreen;
    int32_t dim[2];
    int32_t planemap[4];
    char interp, usesrcrect, usedstrect;
    int32_t srcrect[4];
    int32_t dstrect[4];
    char realtime;
    double frame_interval;
    char first_frame;
    char hint;
    t_symbol *attached_name;
    int32_t direct;
    char flatten;
    int32_t flatten_flags;
    mv::CompressionSequence sequence;
    int32_t kframe;
    int32_t temporal_quality;
    int32_t frame_size;
    char optimize;
    t_qelem *tick;
    uint32_t clock_ref;
    double carry;
    char vcr;
    int32_t vcr_ct;
    float fps;
    int32_t datarate;
    int32_t rate_time;
    int32_t rate_frame_ms;
    char rate_control;
    t_symbol *colormode;
    int32_t pixel_format;
    int32_t mode_change;
    char clear_pending;
    char preview;
    int32_t frame;
    int32_t frame_shown;
    // The 4:2:2 copy: scratch matrices (one cell a pixel, then back to two pixels a cell) and
    // the colour converters, made on first use.
    void *yuv_in;
    void *yuv_scaled;
    void *yuv_out;
    void *to_ayuv;
    void *to_uyvy;
    // The frame step (on the thread that delivers matrices) and the tick (on the main thread)
    // both use the offscreen world and the compression state.
    std::mutex *lock;
};

// What the frame step and the tick share with the class.
t_pxm_result pxm_qt_record_compress_prepare(pxm_qt_record *x);
void pxm_qt_record_compress_free(pxm_qt_record *x);
t_pxm_result pxm_qt_record_compress_frame(pxm_qt_record *x, long count);
t_pxm_result pxm_qt_record_offscreen_new(pxm_qt_record *x);
void pxm_qt_record_offscreen_clear(pxm_qt_record *x);
void pxm_qt_record_tick(pxm_qt_record *x);
t_pxm_result pxm_qt_record_matrix_calc(pxm_qt_record *x, void *inputs, void *outputs);
void pxm_qt_record_write(pxm_qt_record *x, t_symbol *s, long ac, t_atom *av);
void pxm_qt_record_stop(pxm_qt_record *x, t_atom *result);
// The notifications of the matrix whose memory the offscreen world uses ("optimize").
void record_matrix_notify(pxm_qt_record *x, t_symbol *sender, t_symbol *msg);
// Frees the 4:2:2 copy's matrices and converters.
void record_yuv_free(pxm_qt_record *x);
// Sends the notification to the object's clients.
void record_notify(pxm_qt_record *x, t_symbol *what);

}  // namespace pxm

extern "C" {
// Registers the class "pxm_qt_record" (called by the library's class registration); 0.
long pxm_qt_record_init(void);
}
