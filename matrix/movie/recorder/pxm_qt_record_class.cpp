// The recorder class: registration, attributes with their own accessors, the constructor and
// the destructor.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "pxm_atom.h"
#include "pxm_attr.h"
#include "pxm_gworld.h"
#include "pxm_library.h"
#include "pxm_memory.h"
#include "pxm_mop.h"
#include "pxm_object.h"
#include "pxm_qt_codec.h"
#include "matrix/movie/recorder/pxm_qt_record.h"
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_qelem.h"

namespace pxm {

namespace {

// Registers the recorder class with the object system and supplies its attribute accessors,
// message entry points, constructor and destructor. Plain attributes are read and written straight
// through their field offsets, while those whose change reaches the offscreen world have setters.
// A setter that touches the world takes the recorder's lock, because the frame step and the tick
// use the same world and compression state. Messages are passed on to the frame and file
// functions. The init function must run before an object can be made, since the constructor
// allocates from the class pointer it fills in.
t_class *g_class = nullptr;

constexpr long kUser = 0x8040000;
constexpr long kReadOnly = 0x40202;
constexpr long kPrivate = 0x303;
constexpr long kCodeOnly = 0x300;
constexpr long kCodeRead = 0x302;

typedef void *(*t_getter)(pxm_qt_record *x, void *attr, long *ac, t_atom **av);
typedef void *(*t_setter)(pxm_qt_record *x, void *attr, long ac, t_atom *av);

// Accessors return a pointer-sized value, so the result code is widened into the pointer itself
// and must not be dereferenced.
void *word(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

// The offset stays 0 for an attribute without a field of its own, such as time, whose getter works
// the value out.
t_object *attr(const char *name, t_symbol *type, long flags, t_getter get, t_setter set, size_t offset = 0) {
    return static_cast<t_object *>(pxm_object_new(_pxm_sym_pxm_attr_offset, name, type, flags,
                                                  reinterpret_cast<t_method>(get), reinterpret_cast<t_method>(set),
                                                  static_cast<long>(offset)));
}

// Passes no getter, so a read gives the array field as it stands; only the write can be special,
// as it is for dim.
t_object *attr_array(const char *name, t_symbol *type, long size, long flags, t_setter set, size_t offset) {
    return static_cast<t_object *>(pxm_object_new(_pxm_sym_pxm_attr_offset_array, name, type, size, flags, nullptr,
                                                  reinterpret_cast<t_method>(set), 0L,
                                                  static_cast<long>(offset)));
}

// Room for `count` atoms: the caller's when it gave enough, else new ('OMEM' when none).
bool answer(long *ac, t_atom **av, long count) {
    // The caller's buffer is used only if it holds all the atoms; *ac then shrinks to the number
    // that will be filled.
    if (*ac >= count && *av) {
        *ac = count;
        return true;
    }
    *av = static_cast<t_atom *>(pxm_getbytes(count * static_cast<long>(sizeof(t_atom))));
    *ac = *av ? count : 0;
    return *av != nullptr;
}

// A symbol or other non-number gives 0, so a word where a switch value belongs reads as off.
long int_of(const t_atom *a) {
    if (atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT) return static_cast<long>(pxm_atom_getlong(a));
    return 0;
}

// Refused while recording, since the track was made with the current size. Otherwise the world and
// the compression buffers are built again for the new one. A missing number counts as 1 and both
// are held to 1 to 32767: a lone 40000 gives a frame 32767 wide and 1 high.
void *pxm_qt_record_dim_set(pxm_qt_record *x, void *, long ac, t_atom *av) {
    if (x->writing) {
        pxm_object_error(x, "pxm.qt.record: record in progress");
        return word(PXM_ERR_GENERIC);
    }
    // The frame rectangle is kept in 16-bit coordinates.
    const long w = std::clamp<long>(ac > 0 ? static_cast<long>(pxm_atom_getlong(av)) : 1, 1, 32767);
    const long h = std::clamp<long>(ac > 1 ? static_cast<long>(pxm_atom_getlong(av + 1)) : 1, 1, 32767);
    // Size, bounds and world change under one hold of the lock, so that a frame step cannot meet a
    // new size with an old world.
    std::lock_guard<std::mutex> hold(*x->lock);
    x->dim[0] = static_cast<int32_t>(w);
    x->dim[1] = static_cast<int32_t>(h);
    // Rect16 is top, left, bottom, right, so the height comes before the width.
    x->bounds = mv::Rect16{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
    pxm_qt_record_offscreen_new(x);
    return word(PXM_ERR_NONE);
}

void *pxm_qt_record_flatten_set(pxm_qt_record *x, void *, long ac, t_atom *av) {
    if (ac < 1) return nullptr;
    // Switching off leaves flatten_flags alone, so the getter still lists the earlier options
    // after its leading 0.
    if (int_of(av) == 0) {
        x->flatten = 0;
        return nullptr;
    }
    x->flatten = 1;
    // Options are gathered from scratch each time, and words that are not known are skipped: "1
    // compress faststart" gives 1 | 0x20 | 0x40 = 0x61.
    int32_t flags = 1;
    for (long i = 1; i < ac; ++i) {
        if (atom_gettype(av + i) != A_SYM) continue;
        t_symbol *s = av[i].a_w.w_sym;
        if (s == gensym("compress")) flags |= 0x20;
        if (s == gensym("activeonly")) flags |= 4;
        if (s == gensym("faststart")) flags |= 0x40;
    }
    x->flatten_flags = flags;
    return nullptr;
}

// Counts the set options first, to ask for room for the switch value and one name for each. Flags
// of 0x61 need three atoms: the switch, compress and faststart. The lowest bit has no name and is
// not reported.
void *pxm_qt_record_flatten_get(pxm_qt_record *x, void *, long *ac, t_atom **av) {
    const std::pair<int32_t, const char *> names[] = {{0x20, "compress"}, {4, "activeonly"}, {0x40, "faststart"}};
    long count = 1;
    for (const auto &n : names) count += (x->flatten_flags & n.first) ? 1 : 0;
    if (!answer(ac, av, count)) return word(PXM_ERR_OUT_OF_MEM);
    atom_setlong(*av, x->flatten);
    long i = 1;
    for (const auto &n : names)
        if (x->flatten_flags & n.first) atom_setsym(*av + i++, gensym(n.second));
    return word(PXM_ERR_NONE);
}

// The value is multiplied by 100 when it is handed to the compressor, hence the ceiling of
// INT32_MAX / 100: 21474836 becomes 2147483600, which still fits in 32 bits. The word "default", 0
// and negative numbers all store 0.
void *pxm_qt_record_datarate_set(pxm_qt_record *x, void *, long ac, t_atom *av) {
    if (ac < 1) return nullptr;
    if (atom_gettype(av) == A_SYM && av->a_w.w_sym == gensym("default"))
        x->datarate = 0;
    else
        x->datarate = static_cast<int32_t>(std::clamp<long>(static_cast<long>(pxm_atom_getlong(av)), 0, INT32_MAX / 100));
    return nullptr;
}

// During a recording with a sequence the answer is the rate the sequence reports, scaled back by
// 100, rather than the stored setting. A stored 0 or a failed query is answered with the word
// "default".
void *pxm_qt_record_datarate_get(pxm_qt_record *x, void *, long *ac, t_atom **av) {
    long rate = x->datarate;
    bool known = true;
    if (x->writing && x->sequence) {
        std::lock_guard<std::mutex> hold(*x->lock);
        mv::DataRateParams p;
        // The sequence is tested again under the lock, because it may have been ended after the
        // first test.
        if (x->sequence && qt().cseq_datarate(x->sequence, &p) == mv::kOk)
            rate = p.datarate / 100;
        else
            known = false;
    }
    if (!answer(ac, av, 1)) return word(PXM_ERR_OUT_OF_MEM);
    if (known && rate)
        atom_setlong(*av, rate);
    else
        atom_setsym(*av, gensym("default"));
    return word(PXM_ERR_NONE);
}

// Only notes the new format; the world keeps its old pixels until the next frame step finds
// mode_change set and builds it again. Words other than uyvy and argb leave the mode as it is.
void *pxm_qt_record_colormode_set(pxm_qt_record *x, void *, long ac, t_atom *av) {
    x->mode_change = 0;
    if (ac < 1 || atom_gettype(av) != A_SYM) return nullptr;
    t_symbol *mode = av->a_w.w_sym;
    if (mode == x->colormode) return nullptr;
    std::lock_guard<std::mutex> hold(*x->lock);
    if (mode == gensym("uyvy")) {
        x->colormode = mode;
        x->pixel_format = static_cast<int32_t>(mv::k2vuy);
        x->mode_change = 1;
    } else if (mode == gensym("argb")) {
        x->colormode = mode;
        x->pixel_format = 32;
        x->mode_change = 2;
    }
    return nullptr;
}

// Goes back to the live picture by setting frame to -1, then starts with a fresh, cleared world.
void *pxm_qt_record_preview_set(pxm_qt_record *x, void *, long ac, t_atom *av) {
    x->preview = ac > 0 && int_of(av) ? 1 : 0;
    x->frame = -1;
    // Sent before the lock is taken: a client that answers by setting dim, for example, would
    // otherwise wait on a mutex this thread already holds.
    record_notify(x, gensym("preview"));
    std::lock_guard<std::mutex> hold(*x->lock);
    pxm_qt_record_offscreen_new(x);
    return nullptr;
}

// Picks a recorded frame to show, which needs an open movie. A negative number is ignored; setting
// preview is what returns to the live picture.
void *pxm_qt_record_frame_set(pxm_qt_record *x, void *, long ac, t_atom *av) {
    if (!x->movie || ac < 1) return nullptr;
    const long f = int_of(av);
    if (f >= 0) x->frame = static_cast<int32_t>(std::min<long>(f, INT32_MAX));
    return nullptr;
}

// Outside a recording the answer is zero atoms without an error. Otherwise it is the media's
// duration so far, in the media's time units.
void *pxm_qt_record_time_get(pxm_qt_record *x, void *, long *ac, t_atom **av) {
    if (!x->writing || !x->media) {
        *ac = 0;
        return word(PXM_ERR_NONE);
    }
    if (!answer(ac, av, 1)) return word(PXM_ERR_OUT_OF_MEM);
    atom_setlong(*av, qt().media_duration(x->media));
    return word(PXM_ERR_NONE);
}

void *codeclist_get(pxm_qt_record *x, void *a, long *ac, t_atom **av) {
    return word(pxm_qt_codec_getcodeclist_video(x, a, ac, av));
}

// The object system reads and writes the fields directly through these offsets, so a field's type
// has to agree with the type symbol given here: char with chr, int32_t with lng. Change both
// together.
void add_attributes(t_class *c) {
    t_symbol *chr = _pxm_sym_char, *lng = _pxm_sym_long, *sym = _pxm_sym_symbol;
    pxm_class_addattr(c, attr_array("dim", lng, 2, kUser, pxm_qt_record_dim_set, offsetof(pxm_qt_record, dim)));
    pxm_class_addattr(c, attr("interp", chr, kUser, nullptr, nullptr, offsetof(pxm_qt_record, interp)));
    pxm_class_addattr(c, attr_array("srcrect", lng, 4, kUser, nullptr, offsetof(pxm_qt_record, srcrect)));
    pxm_class_addattr(c, attr_array("dstrect", lng, 4, kUser, nullptr, offsetof(pxm_qt_record, dstrect)));
    pxm_class_addattr(c, attr("usesrcrect", chr, kUser, nullptr, nullptr, offsetof(pxm_qt_record, usesrcrect)));
    pxm_class_addattr(c, attr("usedstrect", chr, kUser, nullptr, nullptr, offsetof(pxm_qt_record, usedstrect)));
    pxm_class_addattr(c, attr_array("planemap", lng, 4, kUser, nullptr, offsetof(pxm_qt_record, planemap)));
    pxm_class_addattr(c, attr("realtime", chr, kUser, nullptr, nullptr, offsetof(pxm_qt_record, realtime)));
    pxm_class_addattr(c, attr("hint", chr, kUser, nullptr, nullptr, offsetof(pxm_qt_record, hint)));
    pxm_class_addattr(c, attr("flatten", chr, kUser, pxm_qt_record_flatten_get, pxm_qt_record_flatten_set, offsetof(pxm_qt_record, flatten)));
    pxm_class_addattr(c, attr("kframe", lng, kUser, nullptr, nullptr, offsetof(pxm_qt_record, kframe)));
    pxm_class_addattr(c, attr("datarate", lng, kUser, pxm_qt_record_datarate_get, pxm_qt_record_datarate_set, offsetof(pxm_qt_record, datarate)));
    pxm_class_addattr(c, attr("colormode", sym, kUser, nullptr, pxm_qt_record_colormode_set, offsetof(pxm_qt_record, colormode)));
    pxm_class_addattr(c, attr("preview", chr, kUser, nullptr, pxm_qt_record_preview_set, offsetof(pxm_qt_record, preview)));
    pxm_class_addattr(c, attr("frame", lng, kUser, nullptr, pxm_qt_record_frame_set, offsetof(pxm_qt_record, frame)));
    pxm_class_addattr(c, attr("name", sym, kPrivate, nullptr, nullptr, offsetof(pxm_qt_record, name)));
    pxm_class_addattr(c, attr("writing", lng, kPrivate, nullptr, nullptr, offsetof(pxm_qt_record, writing)));
    pxm_class_addattr(c, attr("time", lng, kReadOnly, pxm_qt_record_time_get, nullptr));
    pxm_class_addattr(c, attr("codeclist", sym, kReadOnly, codeclist_get, nullptr));
    pxm_class_addattr(c, attr("optimize", chr, kPrivate, nullptr, nullptr, offsetof(pxm_qt_record, optimize)));
    pxm_class_addattr(c, attr("vcr", chr, kCodeOnly, nullptr, nullptr, offsetof(pxm_qt_record, vcr)));
    pxm_class_addattr(c, attr("vcr_ct", lng, kCodeOnly, nullptr, nullptr, offsetof(pxm_qt_record, vcr_ct)));
    pxm_class_addattr(c, attr("fps", _pxm_sym_float32, kCodeRead, nullptr, nullptr, offsetof(pxm_qt_record, fps)));
}

void *m_write(pxm_qt_record *x, t_symbol *s, long ac, t_atom *av) {
    pxm_qt_record_write(x, s, ac, av);
    return nullptr;
}

// The result is an atom array naming the file and telling whether it was written, or nothing when
// no recording was running. With rv the caller receives the array; without it the array is freed
// here, or it would leak.
long m_stop(pxm_qt_record *x, t_symbol *, long, t_atom *, t_atom *rv) {
    t_atom result;
    pxm_qt_record_stop(x, &result);
    if (rv)
        *rv = result;
    else if (result.a_type == A_OBJ && result.a_w.w_obj)
        object_free(result.a_w.w_obj);
    return 0;
}

void *m_matrix_calc(pxm_qt_record *x, void *inputs, void *outputs) {
    return word(pxm_qt_record_matrix_calc(x, inputs, outputs));
}

void *m_notify(pxm_qt_record *x, t_symbol *sender, t_symbol *msg, void *, void *) {
    record_matrix_notify(x, sender, msg);
    return nullptr;
}

// Only raises a flag. The world is cleared under the lock just before the next copy into it, so
// the clear cannot cut into a frame being compressed.
void *m_clear(pxm_qt_record *x) {
    x->clear_pending = 1;
    return nullptr;
}

// Sets the defaults and makes the world, but no compression state: that follows when a recording
// starts or the world is built again. With the timescale of 600, a rate of 30 frames a second
// gives frames 20 units long.
void *pxm_qt_record_new(long width, long height) {
    width = std::clamp(width, 1L, 32767L);
    height = std::clamp(height, 1L, 32767L);
    auto *x = g_class ? static_cast<pxm_qt_record *>(pxm_object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    // Balanced by exit_movies in the destructor, so it must come after the early return for a
    // failed allocation.
    qt().enter_movies();
    x->lock = new (std::nothrow) std::mutex;
    x->name = x->attached_name = gensym("");
    x->bounds = mv::Rect16{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
    x->timescale = 600;
    x->codec_type = mv::fourcc('r', 'a', 'w', ' ');
    x->spatial_quality = x->temporal_quality = 1023;
    x->dim[0] = static_cast<int32_t>(width);
    x->dim[1] = static_cast<int32_t>(height);
    for (int i = 0; i < 4; ++i) x->planemap[i] = i;
    const int32_t r[4] = {0, 0, x->dim[0], x->dim[1]};
    std::memcpy(x->srcrect, r, sizeof r);
    std::memcpy(x->dstrect, r, sizeof r);
    x->first_frame = 1;
    x->kframe = 50;
    x->colormode = gensym("argb");
    x->pixel_format = 32;
    // -1 stands for no recorded frame: the output shows the live world, and no frame has been
    // decoded yet.
    x->frame = -1;
    x->frame_shown = -1;
    // The destructor tests the lock and the world before using them, so a half-made object can be
    // handed to it.
    if (!x->lock || qt().world_new(&x->offscreen, mv::k32ARGB, x->bounds) != mv::kOk) {
        x->offscreen = nullptr;
        pxm_object_error(x, "pxm.qt.record: couldn't create new gworld");
        object_free(x);
        return nullptr;
    }
    pxm_qt_record_offscreen_clear(x);
    x->tick = qelem_new(x, reinterpret_cast<t_qelem_fun>(pxm_qt_record_tick));
    return x;
}

// The order matters: the tick goes first so that it cannot run on a dying object, then the
// recording is closed while lock, media and buffers still exist, and the lock is deleted after its
// last user.
void pxm_qt_record_free(pxm_qt_record *x) {
    if (x->tick) qelem_free(x->tick);
    x->tick = nullptr;
    // A recording in progress is closed, so that the frames written so far are kept.
    if (x->writing) {
        t_atom result;
        pxm_qt_record_stop(x, &result);
        if (result.a_type == A_OBJ && result.a_w.w_obj) object_free(result.a_w.w_obj);
    }
    // Without a lock the constructor failed early, so there is no compression state and no
    // attached matrix to let go.
    if (x->lock) {
        pxm_qt_record_compress_free(x);
        if (x->attached_name && x->attached_name->name[0]) pxm_object_detach(x->attached_name, x);
    }
    if (x->offscreen) qt().world_dispose(x->offscreen);
    x->offscreen = nullptr;
    record_yuv_free(x);
    delete x->lock;
    x->lock = nullptr;
    qt().exit_movies();
}

}  // namespace

void record_notify(pxm_qt_record *x, t_symbol *what) { pxm_object_notify(x, what, nullptr); }

}  // namespace pxm

using namespace pxm;

extern "C" long pxm_qt_record_init(void) {
    // A second call finds the class and does nothing, so the class is registered once.
    if (g_class) return 0;
    t_class *c = pxm_class_new("pxm_qt_record", reinterpret_cast<t_method>(pxm_qt_record_new),
                               reinterpret_cast<t_method>(pxm_qt_record_free), sizeof(pxm_qt_record), A_DEFLONG, A_DEFLONG, 0);
    if (!c) {
        post("couldn't allocate memory for class pxm_qt_record");
        return 0;
    }
    // One matrix input and one output, both fixed to four char planes: one ARGB pixel a cell, or
    // two pixels a cell in uyvy mode.
    if (auto *mop = static_cast<pxm_mop *>(pxm_object_new(_pxm_sym_pxm_mop, 1L, 1L))) {
        pxm_mop_single_type(mop, _pxm_sym_char);
        pxm_mop_single_planecount(mop, 4);
        pxm_class_addadornment(c, &mop->ob);
    }
    add_attributes(c);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_matrix_calc), "matrix_calc", A_CANT, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_write), "write", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_stop), "stop", A_CANT, 0);
    pxm_class_addtypedwrapper(c, reinterpret_cast<t_method>(m_stop), "stop", A_GIMMEBACK, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_clear), "clear", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_notify), "notify", A_CANT, 0);
    g_class = c;
    pxm_class_register(c);
    return 0;
}
