// Frame output: the movie draws its current frame into its offscreen world, which is copied into
// the output matrix (resized, planes re-mapped, rectangles cut, converted through AYUV in "uyvy"
// mode), or draws straight into the output matrix's own memory when it has the movie's size
// (direct mode). Also the world itself, clearing, the colour mode and the frame report.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "pxm_atom.h"
#include "pxm_gworld.h"
#include "pxm_kernel.h"
#include "pxm_library.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/ops/pxm_matrix_hold.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Each frame starts in matrix_calc, which holds the worker, lets calc choose between a window, a
// component and the output matrix, and releases the worker afterwards. On the matrix path the
// movie draws into its world, and a reference matrix over that world's memory feeds the copy.
// outputstate, directdata and outputpending record whose memory the world stands on and whether
// its pixel format is stale. Whatever replaces the world must detach the movie first, and a copy
// needs mreset after direct mode or a format change. Clears are only flagged, then carried out
// after the next frame is drawn.
constexpr uint32_t kBlackArgb = 0xff000000u;
// One cell holds two pixels as U, Y, V, Y, so black is chroma 128 and luma 16, not zero bytes.
constexpr uint32_t kBlackUyvy = 0x80108010u;
// Alpha 255, luma 16, both chroma planes 128: the same black, with one pixel to a cell.
constexpr uint32_t kBlackAyuv = 0xff108080u;

void *word(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

bool uyvy(const pxm_qt_movie *x) { return x->pixelformat == mv::k2vuy; }

int32_t movie_width(const pxm_qt_movie *x) { return x->rect.right - x->rect.left; }
int32_t movie_height(const pxm_qt_movie *x) { return x->rect.bottom - x->rect.top; }

t_pxm_result method_result(void *answer) { return static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(answer)); }

bool getinfo(void *matrix, pxm_matrix_info *info) {
    return method_result(pxm_object_method(matrix, movie_syms().getinfo, info)) == PXM_ERR_NONE;
}

char *getdata(void *matrix) {
    char *data = nullptr;
    pxm_object_method(matrix, movie_syms().getdata, &data);
    return data;
}

// Gives the matrix char cells of 4 planes of the size when it has another.
void resize(void *matrix, int32_t width, int32_t height) {
    pxm_matrix_info info;
    if (!getinfo(matrix, &info)) return;
    if (info.dimcount >= 2 && info.dim[0] == width && info.dim[1] == height) return;
    // Only the first two dimensions change. Type, plane count and any higher dimensions go back as
    // getinfo gave them, and a side below 1 becomes 1.
    info.dimcount = std::max(2, info.dimcount);
    info.dim[0] = std::max(1, width);
    info.dim[1] = std::max(1, height);
    pxm_object_method(matrix, movie_syms().setinfo, &info);
}

// Fills every cell: plane p takes byte p (modulo 4) of the colour, most significant first.
void fill(void *matrix, uint32_t colour) {
    pxm_matrix_info info;
    if (!matrix || !getinfo(matrix, &info)) return;
    // The lock method answers the earlier lock value, which the last line puts back, so a caller
    // that already holds the lock keeps it.
    const intptr_t was = reinterpret_cast<intptr_t>(pxm_object_method(matrix, movie_syms().lock, 1L));
    char *data = getdata(matrix);
    if (data && info.type == _pxm_sym_char && info.dimcount >= 1) {
        uint8_t bytes[4] = {static_cast<uint8_t>(colour >> 24), static_cast<uint8_t>(colour >> 16),
                            static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)};
        const int32_t width = info.dim[0], planes = info.planecount;
        int64_t rows = 1;
        for (int32_t d = 1; d < info.dimcount; ++d) rows *= std::max(1, info.dim[d]);
        // One row is built once and copied to each row of the matrix. Stride padding past width *
        // planes is left untouched.
        std::vector<uint8_t> row(static_cast<size_t>(width) * static_cast<size_t>(planes));
        for (int32_t i = 0; i < width; ++i)
            for (int32_t p = 0; p < planes; ++p) row[static_cast<size_t>(i * planes + p)] = bytes[p % 4];
        // Rows of dimension 1; higher dimensions step by their strides.
        for (int64_t r = 0; r < rows; ++r) {
            // The row number is split into one index per higher dimension, dimension 1 fastest.
            // With dims 4 x 3 x 2 there are 6 rows; row 4 gives 4 % 3 = 1 in dimension 1 and 4 / 3
            // = 1 in dimension 2, so it starts at dimstride[1] + dimstride[2].
            int64_t at = 0, rest = r;
            for (int32_t d = 1; d < info.dimcount; ++d) {
                const int32_t n = std::max(1, info.dim[d]);
                at += (rest % n) * info.dimstride[d];
                rest /= n;
            }
            std::memcpy(data + at, row.data(), row.size());
        }
    } else if (data) {
        // The colour bytes only make sense in char cells; other types get the matrix's own clear
        // instead.
        pxm_object_method(matrix, movie_syms().clear);
    }
    pxm_object_method(matrix, movie_syms().lock, was);
}

void matrix_calc_of(void *converter, void *in, void *out) {
    if (converter) pxm_object_method(converter, movie_syms().matrix_calc, in, out);
}

// Builds the world on the output matrix's memory (direct mode); false when it cannot be.
bool go_direct(pxm_qt_movie *x, void *matrix, const pxm_matrix_info &info) {
    char *data = getdata(matrix);
    if (!data) {
        pxm_object_error(x, "pxm.qt.movie: could not get matrix data pointer");
        return false;
    }
    mv::World w = nullptr;
    // The matrix's row stride becomes the world's row length, so padded rows line up. On failure
    // the old world and the movie's link to it are still intact.
    const mv::Err err = qt().world_new_on(&w, x->pixelformat, x->rect, data, info.dimstride[1]);
    if (err != mv::kOk) {
        pxm_object_error(x, "pxm.qt.movie: could not optimize gworld (%d)", static_cast<int>(err));
        x->outputstate = 0;
        return false;
    }
    // The movie lets go of the old world before it is disposed, so it has no freed world as its
    // target. refmatrix is not updated here and still describes the old memory; mreset has to run
    // before it is copied from again.
    qt().movie_set_world(x->movie, nullptr);
    if (x->gworld) qt().world_dispose(x->gworld);
    x->gworld = w;
    qt().movie_set_world(x->movie, w);
    qt().movie_set_box(x->movie, x->rect);
    x->outputstate = 1;
    // Kept so that the next frame can tell whether the matrix still has the same memory.
    x->directdata = data;
    if (x->controller) qt().controller_movie_changed(x->controller);
    return true;
}

// The pixels stay locked while the movie task writes them. Without a movie the world keeps what it
// holds.
void draw(pxm_qt_movie *x) {
    mv::PixMap *pm = qt().world_pixmap(x->gworld);
    qt().pixels_lock(pm);
    if (x->movie) qt().movie_task(x->movie, 0);
    qt().pixels_unlock(pm);
}

void pxm_qt_movie_output(pxm_qt_movie *x, void *matrix, t_pxm_matrix_conv_info *opts) {
    // A pending format change rules direct mode out, because the present world still has the old
    // pixel format.
    const bool allowed = __atomic_load_n(&_pxm_qt_optimize, __ATOMIC_RELAXED) != 0 && x->optimize &&
                         x->outputpending == 0 && x->outputstate != 2;
    if (x->opening) return;
    // Raised for the whole output; each return below must lower it again.
    x->outputting = 1;
    pxm_matrix_info info;
    if (!getinfo(matrix, &info)) {
        x->outputting = 0;
        return;
    }
    const int32_t mw = movie_width(x), mh = movie_height(x);
    // In uyvy mode a cell covers two pixels, so a movie 320 wide needs 160 cells. x->width and
    // info.dim count cells, while ow and mw count pixels.
    const int32_t cellw = uyvy(x) ? mw / 2 : mw;
    bool direct = allowed;
    int32_t ow = 0, oh = 0;  // the output size in pixels
    if (x->adapt) {
        ow = mw;
        oh = mh;
        // The matrix is about to be resized, which can change its memory, so this frame is copied.
        // A later frame that finds the size right may go direct.
        if (info.dim[0] != cellw || info.dimcount < 2 || info.dim[1] != mh) {
            x->width = cellw;
            x->height = mh;
            direct = false;
        }
    } else if (x->optimize) {
        ow = uyvy(x) ? x->width * 2 : x->width;
        oh = x->height;
    } else {
        ow = uyvy(x) ? info.dim[0] * 2 : info.dim[0];
        oh = info.dimcount >= 2 ? info.dim[1] : 1;
    }
    // Direct drawing cannot scale, cut or re-map, so it needs no options, the movie's exact size
    // and four char planes.
    if (direct && !opts && ow == mw && oh == mh && info.type == _pxm_sym_char && info.planecount == 4) {
        // Direct mode belongs to one output memory: another one goes through the world once.
        if (x->outputstate == 1 && getdata(matrix) != x->directdata) {
            // This value does not outlast the call: directdata is still set, so the reset below
            // gives the movie its own world, and the state returns to 0. The next call may then go
            // direct on the new memory.
            x->outputstate = 2;
        } else if (x->outputstate == 1 || go_direct(x, matrix, info)) {
            draw(x);
            x->outputting = 0;
            return;
        } else {
            x->outputting = 0;
            return;
        }
    }
    // Leaving direct mode: the world becomes the movie's own again.
    if (x->outputpending != 0 || x->outputstate == 1 || x->directdata) pxm_qt_movie_mreset(x);
    x->outputstate = 0;
    x->directdata = nullptr;
    if (!x->gworld) {
        x->outputting = 0;
        return;
    }
    if (!uyvy(x)) {
        resize(matrix, ow, oh);
        draw(x);
        pxm_object_method(matrix, movie_syms().frommatrix, x->refmatrix, opts);
    } else {
        resize(matrix, std::max(1, ow / 2), oh);
        draw(x);
        pxm_matrix_info now;
        // Equal sizes let the packed cells be copied unchanged.
        if (getinfo(matrix, &now) && !opts && now.dim[0] == mw / 2 && now.dim[1] == mh) {
            pxm_object_method(matrix, movie_syms().frommatrix, x->refmatrix, nullptr);
        } else {
            // Scaling or cutting packed cells would treat pixel pairs as single pixels, so the
            // work is done with one pixel to a cell. For an output of 80 x 120 cells, ow is 160:
            // the world is unpacked into work1, fitted into work2 at 160 x 120, then packed into
            // 80 x 120.
            matrix_calc_of(x->uyvy2ayuv, x->refmatrix, x->work1);
            resize(x->work2, std::max(1, ow), oh);
            pxm_object_method(x->work2, movie_syms().frommatrix, x->work1, opts);
            matrix_calc_of(x->ayuv2uyvy, x->work2, matrix);
        }
    }
    x->outputting = 0;
}

void *colormode_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    atom_setsym(*av, x->colormode);
    return nullptr;
}

// Only a real switch between the two modes acts; the same mode or an unknown symbol is ignored.
// pixelformat changes at once but the world does not, so outputpending makes the next matrix
// output rebuild it, and clearpending turns that output black.
void *colormode_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    if (ac < 1 || !av) return nullptr;
    t_symbol *mode = atom_getsym(av);
    const MovieSyms &s = movie_syms();
    if (x->colormode == s.argb && mode == s.uyvy) {
        x->outputpending = 1;
        x->pixelformat = mv::k2vuy;
    } else if (x->colormode == s.uyvy && mode == s.argb) {
        x->outputpending = 2;
        x->pixelformat = mv::k32ARGB;
    } else {
        return nullptr;
    }
    x->colormode = mode;
    x->clearpending = 1;
    return nullptr;
}

}  // namespace

// The monotonic clock is not moved by changes to the system time, so differences between two
// readings are usable as durations.
uint64_t movie_microseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

namespace {

// The frame output while the worker is held.
t_pxm_result calc(pxm_qt_movie *x, void *out) {
    // Read before drawing. The window and component paths and the early returns leave the request
    // pending for a later matrix output.
    const bool clear = x->clearpending != 0;
    // Without a movie the matrix leaves as it stands, unless a format change or a clear is
    // waiting.
    if (!x->movie) {
        if (x->outputpending != 0) pxm_qt_movie_output(x, out, nullptr);
        if (clear) pxm_qt_movie_clearoutput(x, out);
        return PXM_ERR_NONE;
    }
    const uint64_t began = x->framereport ? movie_microseconds() : 0;
    // While the audio engine's player plays the sound, the frame is the player's.
    double ms = 0;
    if (movie_sound_timing(x, &ms))
        qt().movie_set_time(x->movie, static_cast<mv::TimeValue>(ms / 1000.0 * qt().movie_timescale(x->movie)));
    t_pxm_result result = PXM_ERR_NONE;
    void *win = x->window && x->window != _pxm_sym_nothing ? pxm_object_findregistered(x->window) : nullptr;
    if (win && pxm_object_method(win, movie_syms().class_pxm_window)) {
        qt().movie_task(x->movie, 0);
        // The picture went to the window and the matrix was not written, so its output is
        // suppressed.
        result = PXM_ERR_SUPPRESS;
    } else if (x->compmode) {
        // The movie draws into the component's output and delivers no matrix. It opens the
        // connection again while it is not open, when the movie was drawn elsewhere since, or
        // when another movie took the component.
        if (!x->compinstance || !x->gworld) return PXM_ERR_NONE;
        if (!x->compconnected || !x->routed ||
            reinterpret_cast<intptr_t>(pxm_object_method(x->compobject, movie_syms().is_owner, x)) != 1)
            pxm_qt_movie_component_connect(x);
        if (!x->compconnected) return PXM_ERR_NONE;
        movie_looprestore(x);
        qt().movie_task(x->movie, 0);
        result = PXM_ERR_SUPPRESS;
    } else {
        if (!pxm_qt_movie_uniquestep(x)) return PXM_ERR_SUPPRESS;
        if (!x->gworld) return PXM_ERR_INVALID_PTR;
        pxm_matrix_info info;
        if (!getinfo(out, &info)) return PXM_ERR_INVALID_PTR;
        t_pxm_matrix_conv_info opts;
        std::memset(&opts, 0, sizeof opts);
        if (x->usesrcrect) opts.flags |= PXM_MATRIX_CONVERT_SRCDIM;
        if (x->usedstrect) opts.flags |= PXM_MATRIX_CONVERT_DSTDIM;
        // The lower bound keeps the modulo below from dividing by zero, the upper one keeps the
        // index inside planemap.
        const int32_t planes = std::clamp(info.planecount, 1, PXM_MATRIX_MAX_PLANECOUNT);
        if (opts.flags || planes != 4) {
            if (x->interp) opts.flags |= PXM_MATRIX_CONVERT_INTERP;
            // Later writes win when there are fewer than four planes. With 3 planes, i = 3 lands
            // on plane 0 again, giving 3, 1, 2; with 1 plane the map ends as 3. With 8 planes it
            // is 0 to 7.
            for (int32_t i = 0; i < std::max(planes, 4); ++i) opts.planemap[i % planes] = i;
            opts.srcdimstart[0] = x->srcrect[0];
            opts.srcdimstart[1] = x->srcrect[1];
            opts.srcdimend[0] = x->srcrect[2];
            opts.srcdimend[1] = x->srcrect[3];
            opts.dstdimstart[0] = x->dstrect[0];
            opts.dstdimstart[1] = x->dstrect[1];
            opts.dstdimend[0] = x->dstrect[2];
            opts.dstdimend[1] = x->dstrect[3];
        }
        const intptr_t was = reinterpret_cast<intptr_t>(pxm_object_method(out, movie_syms().lock, 1L));
        pxm_qt_movie_attach(x, out);
        // Null options for the plain case keep direct mode possible. They also mean that interp
        // has no effect on plain scaling to a 4-plane matrix.
        pxm_qt_movie_output(x, out, opts.flags || planes != 4 ? &opts : nullptr);
        // Must follow the output, or the frame just drawn would cover the black.
        if (clear) pxm_qt_movie_clearoutput(x, out);
        x->outputpending = 0;
        if (x->timemoved && qt().movie_rate(x->movie) != 0) movie_looprestore(x);
        pxm_object_method(out, movie_syms().lock, was);
    }
    if (x->framereport) {
        // Unsigned 32-bit subtraction stays right when the low word wraps: from 0xfffffff0 to 0x10
        // gives 32 microseconds.
        const uint32_t spent = static_cast<uint32_t>(movie_microseconds()) - static_cast<uint32_t>(began);
        t_atom a;
        atom_setfloat(&a, static_cast<float>(spent));
        pxm_qt_movie_notifyargs(x, movie_syms().framereport, 1, &a);
    }
    return result;
}

}  // namespace

t_pxm_result pxm_qt_movie_matrix_calc(pxm_qt_movie *x, void *, void *outputs) {
    if (!x) return PXM_ERR_INVALID_PTR;
    void *out = list_element(outputs, 0);
    if (!out) return PXM_ERR_INVALID_PTR;
    // No frame leaves while a job runs or waits, or a long operation is flagged; while a frame
    // leaves, no job starts.
    if (!movie_hold_worker(x)) return PXM_ERR_NONE;
    // calc has many early returns; keeping hold and release out here means each of them still
    // frees the worker.
    const t_pxm_result r = calc(x, out);
    movie_release_worker(x);
    return r;
}

// Builds a fresh world and points refmatrix at its pixels without copying them. With a window or
// blocked window named it changes nothing and reports success. While opening, the existing world
// is kept and only refmatrix is set again.
t_pxm_result pxm_qt_movie_mreset(pxm_qt_movie *x) {
    if ((x->window && x->window != _pxm_sym_nothing) || (x->blockedwindow && x->blockedwindow != _pxm_sym_nothing))
        return PXM_ERR_NONE;
    t_pxm_result err = PXM_ERR_NONE;
    if (!x->opening) err = pxm_qt_movie_newworld(x);
    if (!x->gworld || !x->refmatrix) return err;
    const mv::PixMap *pm = qt().world_pixmap(x->gworld);
    // The row bytes field carries flag bits too; the mask leaves the byte count.
    const int32_t rowbytes = pm->rowbytes & mv::kRowBytesMask;
    const int32_t width = movie_width(x), height = movie_height(x);
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    info.type = _pxm_sym_char;
    info.planecount = 4;
    info.dimcount = 2;
    // Both formats use 4-byte cells: 320 uyvy pixels are 160 cells, or 640 bytes. Rows may be
    // longer than that, hence the stride comes from the world.
    info.dim[0] = uyvy(x) ? std::max(1, width / 2) : width;
    info.dim[1] = height;
    info.dimstride[0] = 4;
    info.dimstride[1] = rowbytes;
    info.size = rowbytes * height;
    info.flags = PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_FLAGS_USE;
    pxm_object_method(x->refmatrix, movie_syms().setinfo_ex, &info);
    pxm_object_method(x->refmatrix, movie_syms().data, pm->base);
    // Reached only once world and refmatrix both have the current format.
    x->outputpending = 0;
    return err;
}

// Leaves direct mode, and clearing routed makes component output connect again. The movie is
// detached before the old world goes. If creation fails, gworld stays null and the movie has no
// world, which callers must check.
t_pxm_result pxm_qt_movie_newworld(pxm_qt_movie *x) {
    x->outputstate = 0;
    x->directdata = nullptr;
    x->routed = 0;
    if (x->movie) qt().movie_set_world(x->movie, nullptr);
    if (x->gworld) qt().world_dispose(x->gworld);
    x->gworld = nullptr;
    const mv::Err err = qt().world_new(&x->gworld, x->pixelformat, x->rect);
    if (err != mv::kOk) {
        x->gworld = nullptr;
        pxm_object_error(x, "pxm.qt.movie: could not create new gworld (%d)", static_cast<int>(err));
        return static_cast<t_pxm_result>(err);
    }
    movie_clearworld(x);
    if (x->movie) {
        qt().movie_set_world(x->movie, x->gworld);
        qt().movie_set_box(x->movie, x->rect);
    }
    if (x->controller) qt().controller_movie_changed(x->controller);
    return PXM_ERR_NONE;
}

void movie_clearworld(pxm_qt_movie *x) {
    if (!x->gworld) return;
    // In direct mode this world is the output matrix's memory, so the matrix itself turns black.
    pxm_gworld_clear(pxm_of(x->gworld), uyvy(x) ? kBlackUyvy : kBlackArgb);
    // The movie draws its frame again at its next task, also when the frame stays the same: the
    // clear lasts one output.
    if (x->movie && x->outputstate != 1 && !x->compoutput && (!x->window || x->window == _pxm_sym_nothing))
        qt().movie_set_world(x->movie, x->gworld);
}

void pxm_qt_movie_clearoutput(pxm_qt_movie *x, void *matrix) {
    movie_clearworld(x);
    x->clearpending = 0;
    if (!matrix) return;
    if (uyvy(x)) {
        fill(matrix, kBlackUyvy);
        // The work matrices are blackened too; fill ignores a null one.
        fill(x->work1, kBlackAyuv);
        fill(x->work2, kBlackAyuv);
    } else {
        fill(matrix, kBlackArgb);
    }
}

// Only sets the flag. The next matrix output does the clearing, in step with the frame.
void *pxm_qt_movie_clear(pxm_qt_movie *x) {
    x->clearpending = 1;
    return nullptr;
}

void *m_matrix_calc(pxm_qt_movie *x, void *inputs, void *outputs) { return word(pxm_qt_movie_matrix_calc(x, inputs, outputs)); }

void *m_mreset(pxm_qt_movie *x) { return word(pxm_qt_movie_mreset(x)); }

void movie_output_attrs(MovieAttrs &a) {
    t_symbol *chr = _pxm_sym_char, *lng = _pxm_sym_long;
    a["interp"] = movie_attr("interp", chr, kMovieAttrUser, nullptr, nullptr, offsetof(pxm_qt_movie, interp));
    a["framereport"] = movie_attr("framereport", chr, kMovieAttrUser, nullptr, nullptr,
                                  offsetof(pxm_qt_movie, framereport));
    a["adapt"] = movie_attr("adapt", chr, kMovieAttrUser, nullptr, nullptr, offsetof(pxm_qt_movie, adapt));
    // Four values in the order left, top, right, bottom: the first two become the start and the
    // last two the end of the cut. usesrcrect and usedstrect switch the rectangles on.
    a["srcrect"] = movie_attr_array("srcrect", lng, 4, kMovieAttrUser, nullptr, nullptr, offsetof(pxm_qt_movie, srcrect));
    a["dstrect"] = movie_attr_array("dstrect", lng, 4, kMovieAttrUser, nullptr, nullptr, offsetof(pxm_qt_movie, dstrect));
    a["usesrcrect"] = movie_attr("usesrcrect", chr, kMovieAttrUser, nullptr, nullptr, offsetof(pxm_qt_movie, usesrcrect));
    a["usedstrect"] = movie_attr("usedstrect", chr, kMovieAttrUser, nullptr, nullptr, offsetof(pxm_qt_movie, usedstrect));
    // Needs its own setter, because a plain store would leave pixelformat and the world behind.
    a["colormode"] = movie_attr("colormode", _pxm_sym_symbol, kMovieAttrUser, colormode_get, colormode_set);
    a["window"] = movie_window_attr();
}

}  // namespace pxm
