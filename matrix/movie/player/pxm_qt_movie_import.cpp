// Importing a file of another format into a new movie file, and the scrap: reading a movie from
// it and putting a movie, a range or a track on it.
//
// The conversion writes beside its destination and takes the destination's place only when it
// succeeded, so a named destination that exists is never lost to a failed import; only a
// temporary destination made for the import is deleted when it fails.
#include <cstring>
#include <new>
#include <string>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/player/pxm_qt_movie_request.h"
#include "matrix/movie/pxm_qt_utils_internal.h"
#include "pxm_qt_utils.h"
#include "rux_atom.h"
#include "rux_dialog.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace pxm {

namespace {

// Converts a file of another format into a movie file, opens the result as the object's movie, and
// exchanges movies with the scrap. An import message becomes a MovieRequest holding a copy of its
// atoms; a job resolves the source to a data reference and runs the conversion. An asynchronous
// import that fails is handed over once, with the same request, to a deferred message that
// converts again. The scrap methods work on x->tempmovie when one is open and on x->movie
// otherwise, so a source opened for one put is closed again afterwards.
constexpr mv::FourCC kCreator = mv::fourcc('T', 'V', 'O', 'D');

// Carries a result code in the pointer that these methods return; nullptr is the zero code.
void *word(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

// The import itself: 0, or the error (-1 when it must be done on the main thread).
mv::Err import_core(pxm_qt_movie *x, MovieRequest *r, mv::Handle src, mv::FourCC srctype, bool *consumed) {
    *consumed = false;
    // The atoms are the whole message: an optional source symbol, then the settings number, then
    // the destination. For "a.avi 1 b.mov" at goes 0, 1, 2, giving settings 1 and dest b.mov; for
    // "1 b.mov" the first step is skipped and dest is atom 1.
    long at = 0;
    if (r->argc > at && atom_gettype(r->argv + at) == A_SYM) ++at;
    const long settings = r->argc > at ? static_cast<long>(atom_getlong(r->argv + at++)) : 0;
    const int32_t flags = settings ? mv::kConvertShowDialog : 0;
    t_symbol *dest = r->argc > at ? atom_getsym(r->argv + at) : nullptr;
    const bool named = dest && dest != _pxm_sym_nothing;
    // Refused before any file or handle exists, so nothing needs undoing. pxm_qt_movie_importjob
    // answers the failure by deferring the same request with async cleared, and then this test
    // lets it pass.
    if (r->async && (settings || named)) return -1;  // a dialog or a named file: the main thread's
    mv::Handle dst = nullptr;
    uint32_t dsttype = 0;
    bool temporary = false;
    if (!named) {
        t_pxm_qt_handle made = nullptr;
        if (pxm_qt_utils_tempfile(nullptr, &made, &dsttype)) dst = qt_of(made);
        // Marks the destination as made here. The mark decides both whether a failure deletes the
        // file and whether the object deletes it when the movie is disposed of.
        temporary = dst != nullptr;
    } else {
        t_symbol *name = dest == movie_syms().dialog ? _pxm_sym_nothing : dest;
        short path = 0;
        t_pxm_qt_handle made = nullptr;
        if (pxm_qt_utils_dataref_fromname(&name, &path, &made, &dsttype) == PXM_ERR_NONE) dst = qt_of(made);
    }
    if (!dst) return -1;
    // Cleared before importing is raised, because pxm_qt_movie_importcancel sets it only while
    // importing is nonzero; the other way round could wipe out a cancel that had just been asked
    // for.
    x->importcancel = 0;
    x->importing = 1;
    mv::Err err = qt().movie_convert_file(src, srctype, dst, dsttype, kCreator, flags, x->importprogress, x);
    x->importing = 0;
    mv::Movie m = nullptr;
    int16_t resid = 0;
    // A failed conversion skips the open and keeps its own error code through to the clean-up
    // below.
    if (err == mv::kOk) err = qt().movie_open(dst, dsttype, mv::kMovieActive, &m, &resid);
    if (err == mv::kOk) {
        // pxm_qt_movie_dispose asks the movie for its default data reference to find the storage
        // to delete, and the moviepath answer reads it too, so it has to name the new file.
        qt().movie_set_default_dataref(m, dst, dsttype);
        // Installing the movie reports the request and frees it.
        if (pxm_qt_movie_open(x, m, r) != 0) {
            // The movie did not get installed, so it goes here, and the error makes the clean-up
            // below remove a temporary file as well.
            qt().movie_dispose(m);
            err = -1;
        } else {
            // Set only after the install, since pxm_qt_movie_dispose applies this flag to
            // whichever movie is current: set sooner, it could condemn the file of the movie being
            // replaced.
            x->tempstorage = temporary ? 1 : 0;
            x->resid = resid;
            *consumed = true;
        }
    }
    // Must come before the handle is disposed of, because the file is deleted through that
    // reference.
    if (err != mv::kOk && temporary) movie_delete_storage(dst, dsttype);
    qt().handle_dispose(dst);
    return err;
}

// Stores the error in the request and reports it. Callers return straight afterwards and do not
// touch r again.
void import_report(pxm_qt_movie *x, MovieRequest *r, mv::Err err) {
    r->error = err;
    pxm_qt_movie_report(r, x);
}

// Gives pxm_qt_movie_importjob the void pointer signature that movie_run_job takes for a job.
void importjob_job(pxm_qt_movie *x, void *arg) { pxm_qt_movie_importjob(x, static_cast<MovieRequest *>(arg)); }

// Serves both "import" and "asyncimport", told apart by key. A leading symbol names the source;
// with no symbol, an empty one or the dialog word, the request comes from a dialog instead.
t_pxm_result pxm_qt_movie_import(pxm_qt_movie *x, void *key, long argc, t_atom *argv) {
    const bool async = key == movie_syms().asyncimport;
    t_symbol *source = argc > 0 && argv && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : _pxm_sym_nothing;
    MovieRequest *r = nullptr;
    const bool named = source != _pxm_sym_nothing && source != movie_syms().dialog;
    if (named) {
        r = movie_request_new(x, async ? kOpAsyncImport : kOpImport, source->name);
        if (!r) {
            pxm_object_error(x, "pxm.qt.movie: can't find file %s", source->name);
            return PXM_ERR_GENERIC;
        }
    } else {
        r = movie_request_dialog(x, async ? kOpAsyncImport : kOpImport);
        if (!r) return PXM_ERR_GENERIC;
    }
    if (argc > 0 && argv) {
        // The request gets its own copy of the atoms, since the conversion reads them from the
        // request later on. The source symbol is copied too, which is why import_core steps over a
        // leading symbol.
        r->argv = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<long>(argc * sizeof(t_atom))));
        if (r->argv) {
            std::memcpy(r->argv, argv, static_cast<size_t>(argc) * sizeof(t_atom));
            r->argc = argc;
        }
    }
    // A named file has to be located first; a request from the dialog goes directly to the import
    // job. Both calls pass a job form and a direct form of the same work.
    if (named) return movie_run_job(x, r, movie_locatefile_job, pxm_qt_movie_locatefile);
    return movie_run_job(x, r, importjob_job, pxm_qt_movie_importjob);
}

// Second attempt at an import whose asynchronous run failed. The request arrives packed in an atom
// with its data reference already resolved, so no path is looked up again. On success the install
// has reported the request; only a failure is reported here.
t_pxm_result pxm_qt_movie_import_unthread(pxm_qt_movie *x, void *, long argc, t_atom *argv) {
    MovieRequest *r = movie_request_of(argc, argv);
    if (!r) return PXM_ERR_GENERIC;
    bool consumed = false;
    const mv::Err err = import_core(x, r, r->ref, r->reftype, &consumed);
    if (err != mv::kOk) {
        pxm_object_error(x, "pxm.qt.movie: error %d importing new movie from file", static_cast<int>(err));
        import_report(x, r, err);
        return PXM_ERR_GENERIC;
    }
    return PXM_ERR_NONE;
}

// The scrap ---------------------------------------------------------------------------------------

}  // namespace

// Returns 0 with the scrap's movie in x->tempmovie, or 1 on failure. It first asks for a movie
// directly from the scrap; if that gives none, it pastes the scrap into a new empty movie. The
// earlier temporary movie is closed only once its replacement is ready, so a failure leaves it in
// place.
long movie_tempscrap_open(pxm_qt_movie *x) {
    mv::Movie m = nullptr;
    if (qt().movie_from_scrap(mv::kMovieActive, &m) == mv::kOk && m) {
        pxm_qt_movie_tempmovie_close(x);
        x->tempmovie = m;
        x->tempkind = 2;
        return 0;
    }
    if (qt().movie_new(mv::kMovieActive, &m) != mv::kOk || !m) {
        pxm_object_error(x, "pxm.qt.movie: could not read scrap");
        return 1;
    }
    // The pasted media need somewhere to live: an empty memory handle, with a data reference to
    // it, becomes the new movie's default storage.
    mv::Handle data = nullptr, ref = nullptr;
    mv::FourCC type = 0;
    if (qt().handle_new(nullptr, 0, &data) == mv::kOk && qt().dataref_from_handle(data, &ref, &type) == mv::kOk)
        qt().movie_set_default_dataref(m, ref, type);
    const mv::Err err = qt().movie_paste_scrap(m);
    if (err != mv::kOk) {
        pxm_object_error(x, "pxm.qt.movie: error %d getting data from scrap", static_cast<int>(err));
        pxm_object_error(x, "pxm.qt.movie: no valid data on scrap");
        // The movie goes first, then the reference and the data it was built on.
        qt().movie_dispose(m);
        if (ref) qt().handle_dispose(ref);
        if (data) qt().handle_dispose(data);
        return 1;
    }
    // Closing must come before the new handles are stored, because it disposes of whatever
    // scrapref and scrapdata hold.
    pxm_qt_movie_tempmovie_close(x);
    x->tempmovie = m;
    // Kind 2 tells pxm_qt_movie_tempmovie_close to look for scrap handles that go with the movie.
    x->tempkind = 2;
    x->scrapdata = data;
    x->scrapref = ref;
    return 0;
}

namespace {

void *m_tempscrap_open(pxm_qt_movie *x) { return reinterpret_cast<void *>(movie_tempscrap_open(x)); }

t_pxm_result pxm_qt_movie_readscrap(pxm_qt_movie *x, void *, long, t_atom *) {
    if (movie_tempscrap_open(x) != 0) return PXM_ERR_GENERIC;
    t_pxm_result result = PXM_ERR_GENERIC;
    // The temporary movie is closed before this returns, so the object is given a separate copy.
    mv::Movie copy = pxm_qt_movie_copymovie(x->tempmovie);
    // A copy without tracks is refused, while a duration of 0 passes.
    if (copy && qt().movie_duration(copy) >= 0 && qt().movie_track_count(copy) > 0) {
        result = pxm_qt_movie_open(x, copy, nullptr) == 0 ? PXM_ERR_NONE : PXM_ERR_GENERIC;
    } else {
        if (copy) qt().movie_dispose(copy);
        pxm_object_error(x, "pxm.qt.movie: can't open movie from scrap");
    }
    pxm_qt_movie_tempmovie_close(x);
    return result;
}

mv::Movie scrap_source(pxm_qt_movie *x) { return x->tempmovie ? x->tempmovie : x->movie; }

// A missing argument reads as 0, which the callers take as start at the beginning, end at the
// movie's end, or no track chosen.
long arg_long(long argc, t_atom *argv, long i) { return i < argc && argv ? static_cast<long>(atom_getlong(argv + i)) : 0; }

// Puts a range of the source movie on the scrap. Times are in the movie's own time scale and an
// end of 0 means its whole duration: start 600 and end 1800 copy a length of 1200.
void *m_toscrapmovie(pxm_qt_movie *x, long start, long end) {
    mv::Movie m = scrap_source(x);
    if (!m) return word(PXM_ERR_GENERIC);
    if (end == 0) end = qt().movie_duration(m);
    mv::Movie copy = nullptr;
    if (qt().movie_copy(m, static_cast<mv::TimeValue>(start), static_cast<mv::TimeValue>(end - start), &copy) != mv::kOk)
        return word(PXM_ERR_GENERIC);
    qt().movie_set_selection(m, static_cast<mv::TimeValue>(start), static_cast<mv::TimeValue>(end - start));
    qt().scrap_put_movie(copy);
    qt().movie_dispose(copy);
    return nullptr;
}

// Puts one track, numbered from 1, on the scrap. The source is not altered: a full copy is made,
// the other tracks are taken out of it, and the range is cut from what is left.
void *m_toscraptrack(pxm_qt_movie *x, long track, long start, long end) {
    mv::Movie m = scrap_source(x);
    if (!m || !qt().movie_track(m, static_cast<int32_t>(track))) return word(PXM_ERR_GENERIC);
    mv::Movie whole = pxm_qt_movie_copymovie(m);
    if (!whole) return word(PXM_ERR_GENERIC);
    // Every track but the one chosen leaves the copy, last first.
    for (int32_t i = qt().movie_track_count(whole); i >= 1; --i)
        if (i != track) qt().track_dispose(qt().movie_track(whole, i));
    // Measured after the other tracks have gone, so an end of 0 means the end of what remains in
    // the copy, which may be earlier than the end of the source.
    if (end == 0) end = qt().movie_duration(whole);
    mv::Movie part = nullptr;
    if (qt().movie_copy(whole, static_cast<mv::TimeValue>(start), static_cast<mv::TimeValue>(end - start), &part) == mv::kOk) {
        qt().scrap_put_movie(part);
        qt().movie_dispose(part);
    }
    qt().movie_dispose(whole);
    return nullptr;
}

// "toscrap" [source] ["track" n] [start] [end].
void *m_toscrap(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv) {
    const MovieSyms &s = movie_syms();
    long at = 0, track = 0;
    bool temporary = false;
    if (argc > 0 && atom_gettype(argv) == A_SYM) {
        t_symbol *source = atom_getsym(argv);
        if (source == s.track) {
            // For "track 2 0 600" the index is atom 1, so track is 2 and the times start at atom
            // 2.
            track = arg_long(argc, argv, 1);
            at = 2;
        } else if (source == s.scrap) {
            pxm_object_error(x, "pxm.qt.movie: you can't put scrap to scrap. scrap.");
            return nullptr;
        } else {
            // The two openers signal success differently, 0 from the URL one and 1 from the file
            // one; the inner choice maps the first onto the second so that a single test serves
            // both.
            const long r = pxm_qt_movie_checkurl(x, source) ? (pxm_qt_movie_tempurl_open(x, source) == 0 ? 1 : 0)
                                                     : pxm_qt_movie_tempmovie_read(x, source == s.dialog ? _pxm_sym_nothing : source);
            if (r != 1) return word(PXM_ERR_GENERIC);
            temporary = true;
            at = 1;
            if (argc > at && atom_gettype(argv + at) == A_SYM) {
                t_symbol *next = atom_getsym(argv + at);
                if (next == s.track) {
                    // The count of atoms after "track" is checked before the index is read.
                    track = arg_long(argc, argv, at + 1);
                    at += 2;
                } else {
                    // An unknown word after the source is reported and stepped over, and the put
                    // goes on with the numbers behind it.
                    pxm_object_error(x, "pxm.qt.movie: invalid argument: %s", next->name);
                    ++at;
                }
            }
        }
    }
    // For "a.mov track 2 0 600" at has reached 3, so start is atom 3 and end is atom 4.
    const long start = arg_long(argc, argv, at), end = arg_long(argc, argv, at + 1);
    if (track != 0)
        m_toscraptrack(x, track, start, end);
    else
        m_toscrapmovie(x, start, end);
    // While a temporary movie stays open scrap_source prefers it, so leaving it would send later
    // puts to the wrong movie.
    if (temporary) pxm_qt_movie_tempmovie_close(x);
    return nullptr;
}

}  // namespace

// Resolves the request's source and imports it. An error already stored in the request, from an
// earlier step, is reported without trying anything.
t_pxm_result pxm_qt_movie_importjob(pxm_qt_movie *x, MovieRequest *r) {
    if (r->error) {
        pxm_qt_movie_report(r, x);
        return PXM_ERR_GENERIC;
    }
    std::string full;
    mv::Err err = movie_native_path(r->path, r->name, &full) ? static_cast<mv::Err>(mv::kOk) : static_cast<mv::Err>(-1);
    // A reference already in the request is kept. A new one is stored there, so that a deferred
    // second attempt can use it.
    if (!err && !r->ref) err = qt().dataref_from_path(full, &r->ref, &r->reftype);
    if (err) {
        pxm_object_error(x, "pxm.qt.movie: can't open file %s (XQT_NewDataReferenceFromRuxPath %d)", r->name,
                         static_cast<int>(err));
        import_report(x, r, err);
        return PXM_ERR_GENERIC;
    }
    bool consumed = false;
    err = import_core(x, r, r->ref, r->reftype, &consumed);
    if (err != mv::kOk) {
        // Any failure of an asynchronous import, not just the refusal with -1, gets one more try.
        // Clearing async stops import_core from refusing again, and clearing error gives the new
        // attempt a clean request. The request passes to the deferred message, so it must not be
        // reported or used here after that.
        if (r->async) {
            r->async = 0;
            r->error = 0;
            t_atom a;
            atom_setobj(&a, reinterpret_cast<t_object *>(r));
            pxm_qt_movie_defer_front(x, movie_syms().import_unthread, 1, &a);
            return PXM_ERR_GENERIC;
        }
        import_report(x, r, err);
        return PXM_ERR_GENERIC;
    }
    return PXM_ERR_NONE;
}

mv::Err pxm_qt_movie_importprogress(mv::Movie, int16_t, int16_t, mv::Fixed, void *) { return 0; }

// Does nothing outside a conversion. pxm_qt_movie_dispose calls it for a movie that goes away.
void pxm_qt_movie_importcancel(pxm_qt_movie *x) {
    if (x->importing) x->importcancel = 1;
}

void movie_import_init() {
    // Both import names share one handler, which reads the key to choose; "import_unthread" is the
    // message that pxm_qt_movie_importjob defers to.
    pxm_qt_movie_addhandler("import", pxm_qt_movie_import);
    pxm_qt_movie_addhandler("asyncimport", pxm_qt_movie_import);
    pxm_qt_movie_addhandler("import_unthread", pxm_qt_movie_import_unthread);
    pxm_qt_movie_addhandler("readscrap", pxm_qt_movie_readscrap);
}

void movie_scrap_init(t_class *c) {
    pxm_class_addmethod(c, as_method(m_toscrap), "toscrap", A_DEFER_LOW, 0);
    // The A_CANT methods take plain C arguments rather than atoms, so they are for calls from
    // code.
    pxm_class_addmethod(c, as_method(m_toscrapmovie), "toscrapmovie", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_toscraptrack), "toscraptrack", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_tempscrap_open), "tempscrap_open", A_CANT, 0);
}

}  // namespace pxm
