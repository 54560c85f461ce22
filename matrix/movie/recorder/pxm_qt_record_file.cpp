// The recorder's movie file: "write" makes the file, its video track and media and the
// compression state; "stop" closes the track and the file, which takes the place of an existing
// one only when everything was written.
#include <cmath>
#include <cstring>

#include "pxm_atom.h"
#include "pxm_object.h"
#include "pxm_qt_codec.h"
#include "pxm_qt_utils.h"
#include "matrix/movie/recorder/pxm_qt_record.h"
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_qelem.h"

namespace pxm {

namespace {

constexpr uint32_t kVideo = mv::fourcc('v', 'i', 'd', 'e');

bool nonempty_symbol(const t_atom *a) { return atom_gettype(a) == A_SYM && a->a_w.w_sym && a->a_w.w_sym->name[0]; }

t_symbol *symbol_at(long ac, t_atom *av, long i) {
    return i < ac && atom_gettype(av + i) == A_SYM ? av[i].a_w.w_sym : gensym("");
}

// Ends the media's edits, closes the track and the file; the partial file never takes the
// target's place. Clears the recording state.
void abandon(pxm_qt_record *x) {
    if (x->media) qt().media_end_edits(x->media);
    if (x->movie) {
        const long err = pxm_qt_utils_moviefile_close(pxm_of(x->movie), x->storage);
        if (err) pxm_object_error(x, "pxm.qt.record: error %ld closing movie file", err);
    }
    x->movie = nullptr;
    x->track = nullptr;
    x->media = nullptr;
    x->storage = 0;
    x->writing = 0;
    x->hint = 0;
}

}  // namespace

void pxm_qt_record_write(pxm_qt_record *x, t_symbol *, long ac, t_atom *av) {
    if (x->writing) {
        pxm_object_error(x, "pxm.qt.record: record in progress");
        return;
    }
    long at = 0;
    t_symbol *file = gensym("");
    if (ac > 0 && nonempty_symbol(av)) {
        file = av[0].a_w.w_sym;
        at = 1;
    }
    const double fps = at < ac ? pxm_atom_getfloat(av + at) : 30.0;
    t_symbol *codec = symbol_at(ac, av, at + 1);
    t_symbol *quality = symbol_at(ac, av, at + 2);
    t_symbol *temporal = gensym("");
    long timescale = at + 3 < ac ? pxm_atom_getlong(av + at + 3) : 0;
    if (timescale != 0) {
        temporal = symbol_at(ac, av, at + 4);
        if (at + 5 < ac) timescale = pxm_atom_getlong(av + at + 5);
    }
    if (timescale <= 0) timescale = 600;
    // A frame rate of 0, below 0 or not a number would make frames of no length.
    if (!(fps > 0.0) || !std::isfinite(fps)) {
        pxm_object_error(x, "pxm.qt.record: bad frame rate specified");
        return;
    }
    if (!codec->name[0]) codec = gensym("raw");
    const uint32_t type = pxm_qt_codec_sym2type_valid(codec);
    if (!type) {
        pxm_object_error(x, "pxm.qt.record: bad codec specified");
        return;
    }
    std::lock_guard<std::mutex> hold(*x->lock);
    x->frame_duration = static_cast<int32_t>(std::max(1.0, std::trunc(static_cast<double>(timescale) / fps)));
    x->frame_interval = 1000.0 / fps;
    x->fps = static_cast<float>(fps);
    x->codec_type = type;
    x->spatial_quality = pxm_qt_codec_sym2qual(quality);
    x->temporal_quality = pxm_qt_codec_sym2qual(temporal);
    x->timescale = static_cast<int32_t>(std::min<long>(timescale, INT32_MAX));

    short path = 0;
    t_pxm_qt_storage storage = 0;
    t_pxm_qt_movie movie = pxm_qt_utils_moviefile_create(&file, &path, 0, &storage);
    bool failed = !movie;
    if (!failed) {
        x->movie = qt_of(movie);
        x->storage = storage;
        x->name = file;
        x->bounds = mv::Rect16{0, 0, static_cast<int16_t>(x->dim[1]), static_cast<int16_t>(x->dim[0])};
        t_pxm_qt_rect rect;
        std::memcpy(&rect, &x->bounds, sizeof rect);
        t_pxm_qt_track track = pxm_qt_utils_trackmedia_add(movie, kVideo, &rect, 0, x->timescale);
        x->track = qt_of(track);
        x->media = track ? qt_of(pxm_qt_utils_trackmedia_get(track)) : nullptr;
        failed = !x->media || qt().media_begin_edits(x->media) != mv::kOk;
    }
    if (failed) record_notify(x, gensym("write"));
    if (!failed) failed = (x->realtime ? pxm_qt_record_offscreen_new(x) : pxm_qt_record_compress_prepare(x)) != PXM_ERR_NONE;
    if (failed) {
        abandon(x);
        record_notify(x, gensym("write"));
        x->name = gensym("");
        return;
    }
    x->vcr_ct = 0;
    x->writing = 1;
    x->first_frame = 1;
    x->frame_shown = -1;
}

void pxm_qt_record_stop(pxm_qt_record *x, t_atom *result) {
    atom_setsym(result, gensym(""));
    result->a_type = A_NOTHING;
    if (!x->writing || !x->movie) return;
    if (x->realtime && x->tick) qelem_unset(x->tick);
    std::lock_guard<std::mutex> hold(*x->lock);
    x->frame_interval = 0;
    x->vcr_ct = 0;
    x->fps = 0;
    pxm_qt_record_compress_free(x);
    qt().media_end_edits(x->media);
    bool ok = true;
    // A track without samples would make a movie of nothing.
    const long closed = qt().media_sample_count(x->media) == 0 ? -2014
                                                                : pxm_qt_utils_trackmedia_close(pxm_of(x->track), 0, 0);
    if (closed == -2014) {
        pxm_object_error(x, "pxm.qt.record: attempted to close track with no media");
        ok = false;
    } else if (closed) {
        pxm_object_error(x, "pxm.qt.record: error %ld closing track", closed);
        ok = false;
    }
    if (ok) {
        // Flattening and hinting happen as the file is written, beside its target; the hint
        // exporter's settings dialog (hint 2) answers cancelled here, so nothing is hinted then.
        int32_t flags = x->flatten ? (x->flatten_flags | mv::kFlattenDataFork) : 0;
        if (x->hint == 1) flags |= mv::kFlattenHint;
        mv::Err err = qt().moviefile_add_flattened(x->storage, x->movie, flags);
        if (err) {
            pxm_object_error(x, "pxm.qt.record: error %ld adding movie resource", static_cast<long>(err));
            ok = false;
        }
    }
    // Closing without the movie added removes the partial file and leaves the target as it was.
    const mv::Err closeerr = qt().moviefile_close(x->storage);
    if (ok && closeerr) {
        pxm_object_error(x, "pxm.qt.record: error %ld closing movie file", static_cast<long>(closeerr));
        ok = false;
    }
    qt().movie_dispose(x->movie);
    x->movie = nullptr;
    x->track = nullptr;
    x->media = nullptr;
    x->storage = 0;
    x->writing = 0;
    t_atom list[2];
    atom_setsym(list, x->name);
    atom_setlong(list + 1, ok ? 1 : 0);
    atom_setobj(result, reinterpret_cast<t_object *>(atomarray_new(2, list)));
}

}  // namespace pxm
