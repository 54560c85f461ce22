// "flatten": the movie written into one self-contained file on a thread of its own, so playback
// goes on; the result reaches the main thread, which reports "flatten" 1 or 0 and, in place,
// puts the flat file over the movie's file and opens it again. The file is written beside its
// target and renamed over it only when complete, so a failing flatten leaves it as it was.
#include <cstring>
#include <string>

#include "pxm_library.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/pxm_qt_utils_internal.h"
#include "rux_attr.h"
#include "rux_atom.h"
#include "rux_qelem.h"

namespace pxm {

namespace {

constexpr long kFlattenBusy = 0x10000;
constexpr mv::FourCC kCreator = mv::fourcc('T', 'V', 'O', 'D');
constexpr uint32_t kCreateFlags = 0x90000000u;

// The flatten job: made by "flatten", ended by its completion on the main thread.
struct FlattenJob {
    pxm_qt_movie *x = nullptr;
    mv::Movie copy = nullptr;
    mv::Handle target = nullptr;
    mv::FourCC targettype = 0;
    char inplace = 0;
    int32_t flags = mv::kFlattenDataFork;
    bool flattened = false;  // the flattened file took its target's place
    t_systhread thread = 0;
};

void report(pxm_qt_movie *x, long ok) {
    t_atom a;
    atom_setlong(&a, ok);
    pxm_qt_movie_notifyargs(x, movie_syms().flatten, 1, &a);
}

// Writes the copy into the target: nothing of the target changes unless all of it is written.
mv::Err flatten_into(FlattenJob *job) {
    mv::Storage storage = 0;
    mv::Err err = qt().moviefile_create(job->target, job->targettype, kCreator, -1,
                                        kCreateFlags | mv::kCreateDontCreateMovie, &storage, nullptr);
    if (err != mv::kOk) return err;
    err = qt().moviefile_add_flattened(storage, job->copy, job->flags);
    const mv::Err closed = qt().moviefile_close(storage);
    return err != mv::kOk ? err : closed;
}

void *pxm_qt_movie_flattenthread(void *arg) {
    auto *job = static_cast<FlattenJob *>(arg);
    job->flattened = job->copy && flatten_into(job) == mv::kOk;
    qt().movie_dispose(job->copy);
    job->copy = nullptr;
    // The completion replaces the open movie: it belongs to the main thread.
    defer_low(job->x, reinterpret_cast<t_defer_fun>(+[](pxm_qt_movie *x, t_symbol *, short, t_atom *) {
                  pxm_qt_movie_flattendone(x);
              }),
              nullptr, 0, nullptr);
    pxm_qt_movie_setstatus(job->x, kFlattenBusy, 0);
    return nullptr;
}

void job_free(FlattenJob *job) {
    if (job->target) qt().handle_dispose(job->target);
    if (job->copy) qt().movie_dispose(job->copy);
    delete job;
}

// The flat file over the movie's own file, and the movie opened again at its time.
void reopen_inplace(pxm_qt_movie *x, FlattenJob *job) {
    mv::Handle ref = nullptr;
    mv::FourCC type = 0;
    if (!x->movie || qt().movie_default_dataref(x->movie, &ref, &type) != mv::kOk || !ref) {
        pxm_object_error(x, "pxm.qt.movie: could not get data reference for movie (flatten)");
        movie_delete_storage(job->target, job->targettype);
        report(x, 0);
        return;
    }
    const long time = qt().movie_time(x->movie);
    pxm_qt_movie_dispose(x, nullptr, 0, nullptr);
    bool swapped = false;
    if (qt_utils_file_swap(x, pxm_of(ref), type, pxm_of(job->target), job->targettype, &swapped) != PXM_ERR_NONE) {
        qt().handle_dispose(ref);
        movie_delete_storage(job->target, job->targettype);
        report(x, 0);
        return;
    }
    // A failed swap left the movie's file as it was: it is opened again and the flatten failed.
    mv::Movie m = nullptr;
    int16_t resid = 0;
    const mv::Err err = qt().movie_open(ref, type, mv::kMovieActive, &m, &resid);
    qt().handle_dispose(ref);
    if (err != mv::kOk || !m) {
        pxm_object_error(x, "pxm.qt.movie: could not get new movie from file %d", static_cast<int>(err));
    } else if (pxm_qt_movie_open(x, m, nullptr) != 0) {
        pxm_object_error(x, "pxm.qt.movie: could not re-open flattened movie");
    } else if (time != 0) {
        object_attr_setlong(x, movie_syms().time, time);
    }
    if (!swapped) movie_delete_storage(job->target, job->targettype);
    report(x, swapped ? 1 : 0);
}

// Where the flat file goes: a temporary file for in place, else the named (or chosen) file.
bool flatten_target(pxm_qt_movie *x, t_symbol *name, FlattenJob *job) {
    if (job->inplace) {
        mv::Handle ref = nullptr;
        mv::FourCC type = 0;
        if (qt().movie_default_dataref(x->movie, &ref, &type) != mv::kOk || !ref || type != mv::kAliasRef) {
            if (ref) qt().handle_dispose(ref);
            pxm_object_error(x, "pxm.qt.movie: can't flatten non-disk file in place");
            return false;
        }
        t_pxm_qt_handle temp = nullptr;
        const long err = pxm_qt_tempdataref_new(&temp, pxm_of(ref));
        qt().handle_dispose(ref);
        if (err != 0 || !temp) {
            pxm_object_error(x, "pxm.qt.movie: error %ld creating temporary file for flatten", err ? err : -1L);
            return false;
        }
        job->target = qt_of(temp);
        job->targettype = mv::kAliasRef;
        return true;
    }
    short path = 0;
    t_pxm_qt_handle ref = nullptr;
    uint32_t type = 0;
    if (pxm_qt_utils_dataref_fromname(&name, &path, &ref, &type) != PXM_ERR_NONE) return false;
    job->target = qt_of(ref);
    job->targettype = type;
    return true;
}

t_pxm_result pxm_qt_movie_flatten(pxm_qt_movie *x, void *, long argc, t_atom *argv) {
    // A completion still waiting runs before the next flatten starts.
    pxm_qt_movie_flattendone(x);
    if (!x->movie) {
        report(x, 0);
        return PXM_ERR_NONE;
    }
    const MovieSyms &s = movie_syms();
    auto keyword = [&](t_symbol *w) { return w == s.compress || w == s.activeonly || w == s.faststart || w == s.inplace; };
    auto *job = new FlattenJob;
    job->x = x;
    t_symbol *name = _pxm_sym_nothing;
    long i = 0;
    if (argc > 0 && atom_gettype(argv) == A_SYM && !keyword(atom_getsym(argv))) name = atom_getsym(argv), i = 1;
    for (; i < argc; ++i) {
        if (atom_gettype(argv + i) != A_SYM) continue;
        t_symbol *w = atom_getsym(argv + i);
        if (w == s.compress) job->flags |= mv::kFlattenCompress;
        else if (w == s.activeonly) job->flags |= mv::kFlattenActiveOnly;
        else if (w == s.faststart) job->flags |= mv::kFlattenFastStart;
        else if (w == s.inplace) job->inplace = 1;
    }
    if (!flatten_target(x, name, job) || !(job->copy = pxm_qt_movie_copymovie(x->movie))) {
        job_free(job);
        report(x, 0);
        return PXM_ERR_NONE;
    }
    pxm_qt_movie_setstatus(x, kFlattenBusy, 1);
    x->flattenjob = job;
    if (systhread_create(reinterpret_cast<t_systhread_proc>(pxm_qt_movie_flattenthread), job, 0, 0, 0, &job->thread) != 0) {
        x->flattenjob = nullptr;
        pxm_qt_movie_setstatus(x, kFlattenBusy, 0);
        job_free(job);
        report(x, 0);
    }
    return PXM_ERR_NONE;
}

}  // namespace

void pxm_qt_movie_flattendone(pxm_qt_movie *x) {
    auto *job = static_cast<FlattenJob *>(x->flattenjob);
    if (!job) return;
    systhread_join(job->thread, nullptr);
    x->flattenjob = nullptr;
    if (!job->flattened) {
        report(x, 0);
    } else if (job->inplace) {
        reopen_inplace(x, job);
    } else {
        report(x, 1);
    }
    job_free(job);
}

void movie_flatten_end(pxm_qt_movie *x) {
    auto *job = static_cast<FlattenJob *>(x->flattenjob);
    if (!job) return;
    // A freed movie is told nothing: the thread ends, its file is complete or gone.
    systhread_join(job->thread, nullptr);
    x->flattenjob = nullptr;
    if (job->inplace) movie_delete_storage(job->target, job->targettype);
    job_free(job);
}

void movie_flatten_init(t_class *c) {
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_defer), "flatten", A_DEFER_LOW, 0);
    pxm_qt_movie_addhandler("flatten", pxm_qt_movie_flatten);
}

}  // namespace pxm
