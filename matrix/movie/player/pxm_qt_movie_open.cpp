// Opening movies: reading a file by name or dialog (also a file inside a collective, which plays
// from memory), reading an address, the jobs that do it (on the worker for the asynchronous
// forms, retried once on the main thread when they fail there), installing the new movie and
// reporting the outcome.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "pxm_memory.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/player/pxm_qt_movie_request.h"
#include "matrix/movie/pxm_qt_start.h"
#include "rux_atom.h"
#include "rux_dialog.h"
#include "rux_locatefile.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "rux_sysfile.h"
#include "rux_sysmem.h"

namespace pxm {

namespace {

// A MovieRequest carries one opening from start to end: it is made from a name or a dialog, run at
// once or handed over by movie_run_job, turned into a movie by create or url_create, and installed
// by pxm_qt_movie_open. An asynchronous request whose movie cannot be made goes back into the
// queue under an unthread selector and is tried once more. The request has one owner at a time:
// pxm_qt_movie_report deletes it, and a successful opening passes it to pxm_qt_movie_finishopen,
// so neither call may be followed by a use of it.
constexpr mv::Err kFileNotFound = -43;

// The file of a request as it was asked for.
const char *request_name(const MovieRequest *r) { return r->given[0] ? r->given : r->name; }

// The request travels through the queue as a bare pointer in an object atom, and movie_request_of
// takes it out again.
t_atom request_atom(MovieRequest *r) {
    t_atom a;
    atom_setobj(&a, reinterpret_cast<t_object *>(r));
    return a;
}

// Retries a failed asynchronous request on the main thread, first in the queue.
void retry(pxm_qt_movie *x, MovieRequest *r, t_symbol *selector) {
    // With async cleared, a second failure is reported instead of queued again. The op keeps its
    // negative value, so the outcome is still sent as that of an asynchronous request.
    r->async = 0;
    r->error = 0;
    t_atom a = request_atom(r);
    pxm_qt_movie_defer_front(x, selector, 1, &a);
}

// Reads a file inside a collective whole into a handle of the framework.
bool read_collective(pxm_qt_movie *x, MovieRequest *r) {
    std::string bytes;
    if (!movie_collective_bytes(x, r->name, r->path, &bytes)) return false;
    if (qt().handle_new(bytes.data(), bytes.size(), &r->collective) != mv::kOk) {
        pxm_object_error(x, "pxm.qt.movie: error creating handle for %s in collective", r->name);
        r->collective = nullptr;
        return false;
    }
    return true;
}

// Makes the movie of the request: from its file reference, or from its bytes in memory.
mv::Err create(MovieRequest *r) {
    mv::Movie m = nullptr;
    mv::Err err = mv::kOk;
    if (!r->collective) {
        // The data reference stays in the request when this fails, so the retry can open from it
        // without looking for the file again.
        err = qt().movie_open(r->ref, r->reftype, mv::kMovieActive, &m, &r->resid);
        if (err == mv::kOk) qt().movie_set_default_dataref(m, r->ref, r->reftype);
    } else {
        mv::FourCC type = 0;
        // A retry runs create a second time with the same request, so a memory reference made by
        // the first try is used again.
        if (!r->memref) err = qt().dataref_from_handle(r->collective, &r->memref, &type);
        if (err == mv::kOk) err = qt().movie_open(r->memref, mv::kHandleRef, mv::kMovieActive, &m, &r->resid);
    }
    // A movie handed back along with an error is disposed here, so r->movie is either a usable
    // result or null.
    if (err != mv::kOk && m) qt().movie_dispose(m);
    r->movie = err == mv::kOk ? m : nullptr;
    return err;
}

// Posts why a file made no movie: a picture whose data its decoder cannot read by the file's
// whole name, as the header's faults are told; any other error by its number.
void tell_unread(pxm_qt_movie *x, MovieRequest *r, mv::Err err) {
    std::string full;
    if (err == mv::kErrBadMovieData) {
        // A path above 0 means a file in a collective, which has no native path to show, so the
        // name as asked for is posted instead.
        if (r->path > 0 || !movie_native_path(r->path, r->name, &full)) full = request_name(r);
        pxm_object_error(x, "pxm.qt.movie: %s: a damaged picture, its decoder cannot read its data", full.c_str());
        return;
    }
    pxm_object_error(x, "pxm.qt.movie: error %d creating new movie from file %s", static_cast<int>(err), request_name(r));
}

// Installs the movie made by create. The resource id and both memory handles are taken out of the
// request first, because a successful opening gives the request away, and because
// pxm_qt_movie_report disposes every handle it still finds there. From here on this function has
// to dispose the two handles itself if the opening fails.
t_pxm_result pxm_qt_movie_finishread(pxm_qt_movie *x, MovieRequest *r) {
    const int16_t resid = r->resid;
    mv::Handle memdata = r->collective, memref = r->memref;
    r->collective = r->memref = nullptr;
    if (pxm_qt_movie_open(x, r->movie, r) != 0) {
        if (memref) qt().handle_dispose(memref);
        if (memdata) qt().handle_dispose(memdata);
        // Only an opening that succeeds hands the request on: a failed one is reported (and the
        // request freed) here.
        if (!r->error) r->error = -1;
        pxm_qt_movie_report(r, x);
        return PXM_ERR_GENERIC;
    }
    // The bytes in memory belong to the movie now that the one before is gone.
    x->memdata = memdata;
    // Both are stored only after pxm_qt_movie_open has returned, since that call disposes the
    // previous movie, whose own memory these fields may still describe.
    x->memref = memref;
    x->resid = resid;
    movie_sound_opened(x);
    return PXM_ERR_NONE;
}

// Reads a file that has already been located: it gets either the bytes or a data reference, then
// makes and installs the movie. Every failure ends the request through pxm_qt_movie_report, except
// an asynchronous one in create, which goes to retry.
t_pxm_result pxm_qt_movie_readjob(pxm_qt_movie *x, MovieRequest *r) {
    // pxm_qt_movie_locatefile calls in with the error already set when the file was not found, so
    // a failed lookup is reported and freed here as well.
    if (r->error) {
        pxm_qt_movie_report(r, x);
        return PXM_ERR_GENERIC;
    }
    if (r->path > 0) {
        if (!read_collective(x, r)) {
            r->error = -1;
            pxm_qt_movie_report(r, x);
            return PXM_ERR_GENERIC;
        }
    } else {
        std::string full;
        // A path that cannot be made native becomes error -1, which skips the checks below and
        // comes out at the data reference message.
        mv::Err err = movie_native_path(r->path, r->name, &full) ? static_cast<mv::Err>(mv::kOk) : static_cast<mv::Err>(-1);
        // The decoder opens the file itself, and would wait for ever on a named pipe.
        if (!err && (path_mayreadfile(full.c_str(), PATH_KIND_MEDIA) != 0 || !movie_picture_fits(x, full))) {
            r->error = -1;
            pxm_qt_movie_report(r, x);
            return PXM_ERR_GENERIC;
        }
        if (!err) err = qt().dataref_from_path(full, &r->ref, &r->reftype);
        if (err) {
            pxm_object_error(x, "pxm.qt.movie: error converting file path to data reference %d", static_cast<int>(err));
            r->error = err;
            pxm_qt_movie_report(r, x);
            return PXM_ERR_GENERIC;
        }
    }
    const mv::Err err = create(r);
    if (err == mv::kOk) return pxm_qt_movie_finishread(x, r);
    r->error = err;
    // Only the making of the movie is retried. Failures in finding, checking or referencing the
    // file are final, even for an asynchronous request.
    if (r->async) {
        retry(x, r, movie_syms().readfile_unthread);
        return PXM_ERR_GENERIC;
    }
    // A file that holds no movie says so, as the retry of an asynchronous read does.
    tell_unread(x, r, err);
    pxm_qt_movie_report(r, x);
    return PXM_ERR_GENERIC;
}

}  // namespace

// First step for a request that came with a name. It looks the file up, stores what it found and
// goes on to the read or import job according to the op; a failed lookup also goes on, with the
// error set, and the job ends it.
t_pxm_result pxm_qt_movie_locatefile(pxm_qt_movie *x, MovieRequest *r) {
    // The lookup works on a copy, so r->name still holds the name asked for when the error is
    // posted.
    char name[MAX_PATH_CHARS];
    std::strncpy(name, r->name, sizeof name - 1);
    name[sizeof name - 1] = 0;
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
        pxm_object_error(x, "pxm.qt.movie: can't find file %s", r->name);
        r->error = kFileNotFound;
    } else {
        std::strncpy(r->name, name, kRequestName - 1);
        r->path = path;
        r->type = type;
    }
    // The name as asked for wins over the located one. Only a dialog's request has an empty given,
    // and it then shows the chosen name.
    x->reqname = gensym(r->given[0] ? r->given : r->name);
    switch (r->op) {
    case kOpRead:
    case kOpAsyncRead: return pxm_qt_movie_readjob(x, r);
    case kOpImport:
    case kOpAsyncImport: return pxm_qt_movie_importjob(x, r);
    default:
        pxm_object_error(x, "pxm.qt.movie: bad operation in pxm_qt_movie_locatefile");
        pxm_qt_movie_report(r, x);
        return PXM_ERR_GENERIC;
    }
}

void movie_locatefile_job(pxm_qt_movie *x, void *arg) { pxm_qt_movie_locatefile(x, static_cast<MovieRequest *>(arg)); }

namespace {

void readjob_job(pxm_qt_movie *x, void *arg) { pxm_qt_movie_readjob(x, static_cast<MovieRequest *>(arg)); }

// Serves both the plain and the asynchronous message, told apart by the key. Without a symbol
// argument, or with an empty one, the user is asked for a file.
t_pxm_result pxm_qt_movie_readfile(pxm_qt_movie *x, void *key, long argc, t_atom *argv) {
    const bool async = key == movie_syms().asyncreadfile;
    t_symbol *name = argc > 0 && argv && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : _pxm_sym_nothing;
    if (name != _pxm_sym_nothing) {
        MovieRequest *r = movie_request_new(x, async ? kOpAsyncRead : kOpRead, name->name);
        if (!r) {
            pxm_object_error(x, "pxm.qt.movie: can't find file %s", name->name);
            return PXM_ERR_GENERIC;
        }
        // The same step is passed in two forms: the first for the worker, the second to be called
        // directly, so that its result can be returned.
        return movie_run_job(x, r, movie_locatefile_job, pxm_qt_movie_locatefile);
    }
    MovieRequest *r = movie_request_dialog(x, async ? kOpAsyncRead : kOpRead);
    if (!r) return PXM_ERR_GENERIC;
    // The dialog has already delivered name, path and type, so the lookup is skipped and the read
    // job comes first.
    return movie_run_job(x, r, readjob_job, pxm_qt_movie_readjob);
}

// A request retried on the main thread: made again, and installed; or posted and reported.
t_pxm_result unthread(pxm_qt_movie *x, long argc, t_atom *argv, mv::Err (*make)(MovieRequest *),
                      t_pxm_result (*install)(pxm_qt_movie *, MovieRequest *),
                      void (*tell)(pxm_qt_movie *, MovieRequest *, mv::Err)) {
    // The request is owned here from now on: install takes it over when make succeeds, otherwise
    // the report at the end frees it.
    MovieRequest *r = movie_request_of(argc, argv);
    if (!r) return PXM_ERR_GENERIC;
    const mv::Err err = make(r);
    if (err == mv::kOk) return install(x, r);
    // The message has to be posted before the report, because the report deletes the request and
    // the name with it.
    tell(x, r, err);
    r->error = err;
    pxm_qt_movie_report(r, x);
    return PXM_ERR_GENERIC;
}

t_pxm_result pxm_qt_movie_readfile_unthread(pxm_qt_movie *x, void *, long argc, t_atom *argv) {
    return unthread(x, argc, argv, create, pxm_qt_movie_finishread, tell_unread);
}

// Addresses -------------------------------------------------------------------------------------

mv::Err url_create(MovieRequest *r) {
    // On a retry the reference from the first try may still be in the request; it is then used as
    // it is and the address is not converted again.
    mv::Err err = r->ref ? static_cast<mv::Err>(mv::kOk) : qt().dataref_from_url(r->name, &r->ref, &r->reftype);
    mv::Movie m = nullptr;
    if (err == mv::kOk) err = qt().movie_open(r->ref, r->reftype, mv::kMovieActive, &m, &r->resid);
    if (err != mv::kOk && m) qt().movie_dispose(m);
    r->movie = err == mv::kOk ? m : nullptr;
    return err;
}

void tell_url_unread(pxm_qt_movie *x, MovieRequest *r, mv::Err err) {
    pxm_object_error(x, "pxm.qt.movie: error %d reading URL %s", static_cast<int>(err), request_name(r));
}

t_pxm_result pxm_qt_movie_openurl(pxm_qt_movie *x, MovieRequest *r) {
    if (pxm_qt_movie_open(x, r->movie, r) != 0) {
        pxm_object_error(x, "pxm.qt.movie: can't open movie from url");
        return PXM_ERR_GENERIC;
    }
    pxm_qt_movie_newcontroller(x);
    // The movie is looked at again through x, since the request may already be gone and the
    // controller was made in between.
    if (x->movie) qt().movie_set_play_hints(x->movie, 0x80000, 0x80000);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_qt_movie_urljob(pxm_qt_movie *x, MovieRequest *r) {
    const mv::Err err = url_create(r);
    if (err == mv::kOk) return pxm_qt_movie_openurl(x, r);
    r->error = err;
    // The retry goes through url_create again, under its own selector, because an address needs
    // neither lookup nor file checks.
    if (r->async) {
        retry(x, r, movie_syms().readurl_unthread);
        return PXM_ERR_GENERIC;
    }
    pxm_qt_movie_report(r, x);
    return PXM_ERR_GENERIC;
}

void urljob_job(pxm_qt_movie *x, void *arg) { pxm_qt_movie_urljob(x, static_cast<MovieRequest *>(arg)); }

// Unlike the file messages, an empty argument is refused and no dialog opens.
t_pxm_result pxm_qt_movie_readurl(pxm_qt_movie *x, void *key, long argc, t_atom *argv) {
    t_symbol *url = argc > 0 && argv ? atom_getsym(argv) : _pxm_sym_nothing;
    if (url == _pxm_sym_nothing) return PXM_ERR_GENERIC;
    const bool async = key == movie_syms().asyncreadurl;
    MovieRequest *r = movie_request_new(x, async ? kOpAsyncUrl : kOpUrl, url->name);
    if (!r) return PXM_ERR_GENERIC;
    return movie_run_job(x, r, urljob_job, pxm_qt_movie_urljob);
}

t_pxm_result pxm_qt_movie_readurl_unthread(pxm_qt_movie *x, void *, long argc, t_atom *argv) {
    return unthread(x, argc, argv, url_create, pxm_qt_movie_openurl, tell_url_unread);
}

}  // namespace

// Makes a request that owns nothing but its names. Null comes back for a missing name, for one too
// long for the buffers, or when memory runs out, so every caller has to test for it.
MovieRequest *movie_request_new(pxm_qt_movie *x, signed char op, const char *name) {
    // The longest name accepted has kRequestName - 1 characters, which leaves room for the closing
    // zero in the two copies below.
    if (!name || std::strlen(name) >= kRequestName) return nullptr;
    auto *r = new (std::nothrow) MovieRequest;
    if (!r) return nullptr;
    r->x = x;
    r->op = op;
    // The asynchronous ops are the negative ones. pxm_qt_movie_report relies on the same sign to
    // decide whether to send the outcome.
    r->async = op < 0 ? 1 : 0;
    // Both start out equal, but the lookup may replace name, while given keeps what was asked for
    // and is used in messages and reports.
    std::strcpy(r->given, name);
    std::strcpy(r->name, name);
    return r;
}

MovieRequest *movie_request_dialog(pxm_qt_movie *x, signed char op) {
    char chosen[MAX_PATH_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    // A cancelled dialog and a name too long for the request both end here, before anything has
    // been allocated.
    if (open_dialog(chosen, &path, &type, nullptr, 0) != 0 || std::strlen(chosen) >= kRequestName) return nullptr;
    // The empty name leaves given empty, which makes messages and reports fall back to the chosen
    // name.
    MovieRequest *r = movie_request_new(x, op, "");
    if (!r) return nullptr;
    std::strcpy(r->name, chosen);
    r->path = path;
    r->type = type;
    x->reqname = gensym(chosen);
    return r;
}

// For an asynchronous request PXM_ERR_NONE only means that the job was handed over; whether the
// movie opened is told later by the report. Otherwise the result is that of the job itself.
t_pxm_result movie_run_job(pxm_qt_movie *x, MovieRequest *r, t_movie_job job,
                           t_pxm_result (*now)(pxm_qt_movie *, MovieRequest *)) {
    if (r->async) {
        movie_handjob(x, job, r);
        return PXM_ERR_NONE;
    }
    return now(x, r);
}

// Only the type of the atom is checked, so the unthread selectors must be sent with an atom made
// by request_atom.
MovieRequest *movie_request_of(long argc, t_atom *argv) {
    if (argc < 1 || !argv || atom_gettype(argv) != A_OBJ) return nullptr;
    return reinterpret_cast<MovieRequest *>(atom_getobj(argv));
}

// Reads the whole file into out. Each failure posts its own message and closes the file if it was
// opened, so callers add none. An empty file succeeds with an empty string.
bool movie_collective_bytes(void *x, const char *name, short path, std::string *out) {
    t_sysfile *f = nullptr;
    if (path_opensysfile(name, path, &f, PATH_READ_PERM) != 0 || !f) {
        pxm_object_error(x, "pxm.qt.movie: can't open %s from collective", name);
        return false;
    }
    t_ptr_size size = 0;
    if (sysfile_geteof(f, &size) != 0) {
        pxm_object_error(x, "pxm.qt.movie: can't get size of %s from collective", name);
        sysfile_close(f);
        return false;
    }
    // The size comes from the file, so a very large one can fail to allocate; the exception is
    // caught here to close the file and return false like the other failures.
    try {
        out->resize(size);
    } catch (const std::bad_alloc &) {
        pxm_object_error(x, "pxm.qt.movie: error creating handle for %s in collective", name);
        sysfile_close(f);
        return false;
    }
    // The read takes the wanted count and gives back the count it managed, so a read that ends
    // early is a failure too.
    t_ptr_size count = size;
    if (size > 0 && (sysfile_read(f, &count, out->data()) != 0 || count != size)) {
        pxm_object_error(x, "pxm.qt.movie: can't read %s from collective", name);
        sysfile_close(f);
        return false;
    }
    sysfile_close(f);
    return true;
}

// Builds the full path from the path id and the name, then conforms it to the native style. False
// means there is no usable absolute path, and out may have been changed even then.
bool movie_native_path(short path, const char *name, std::string *out) {
    char full[MAX_PATH_CHARS], native[MAX_PATH_CHARS];
    if (path_topotentialname(path, name, full, 0) != 0) return false;
    if (path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_ABSOLUTE2) != 0) return false;
    *out = native;
    // Only a path from the root counts, so an empty result or one that still begins with a volume
    // name is refused.
    return !out->empty() && (*out)[0] == '/';
}

// Ends a request: sends the outcome if it was asynchronous, disposes the handles still in it and
// deletes it. The caller must not touch the request afterwards.
void pxm_qt_movie_report(MovieRequest *r, pxm_qt_movie *x) {
    if (!r) return;
    const char *name = r->given[0] ? r->given : r->name;
    t_atom av[2];
    atom_setsym(av, name[0] ? gensym(name) : movie_syms().none);
    // The report is the name followed by 1 or 0: error -43 gives 0. An error left at 0 reads as
    // success, so failing paths set it before they come here.
    atom_setlong(av + 1, r->error == 0 ? 1 : 0);
    // Only imports have their own message; asynchronous files and addresses are both reported as a
    // read.
    if (r->op < 0 && x) {
        const bool import = r->op == kOpAsyncImport;
        movie_notifyargs_deferred(x, import ? movie_syms().import : movie_syms().read, 2, av);
    }
    // Handles that now belong to the movie object were set to null in the request by
    // pxm_qt_movie_finishread, so they are not disposed here.
    if (r->ref) qt().handle_dispose(r->ref);
    if (r->memref) qt().handle_dispose(r->memref);
    if (r->collective) qt().handle_dispose(r->collective);
    if (r->argv) sysmem_freeptr(r->argv);
    delete r;
}

// Puts m in place of the current movie, gives it somewhere to draw and applies the object's
// settings to it. Zero means success, and the request has then been passed on; otherwise it stays
// with the caller. The request may be null, and the opening then counts as synchronous.
t_pxm_result pxm_qt_movie_open(pxm_qt_movie *x, mv::Movie m, MovieRequest *r) {
    // Without a new movie nothing is touched, so the current one stays open.
    if (!m) return 1;
    const bool async = r && r->async;
    // The flag is up before the old movie is taken down. The failing path below has to lower it
    // itself, since it does not get as far as pxm_qt_movie_finishopen.
    x->opening = 1;
    if (x->movie) {
        // The autosave needs the old movie, so it comes before the disposal.
        pxm_qt_movie_autosave(x);
        // The movie before is disposed on the main thread: a job waits for it.
        if (async)
            movie_handshake_dispose(x);
        else
            pxm_qt_movie_dispose(x, nullptr, 0, nullptr);
    }
    x->movie = m;
    x->cachedload = 0;
    mv::Rect16 box;
    qt().movie_box(m, &box);
    // An all-zero box becomes 320 by 240. Any other is moved to the origin with its size kept: top
    // 10, left 20, bottom 250, right 340 gives 0, 0, 240, 320.
    if (box.top == 0 && box.left == 0 && box.bottom == 0 && box.right == 0)
        box = mv::Rect16{0, 0, 240, 320};
    else
        box = mv::Rect16{0, 0, static_cast<int16_t>(box.bottom - box.top), static_cast<int16_t>(box.right - box.left)};
    x->rect = box;
    mv::World temp = nullptr;
    if (qt().world_new(&temp, x->pixelformat, box) != mv::kOk) {
        pxm_object_error(x, "pxm.qt.movie: could not create temporary GWorld for open()");
        x->opening = 0;
        return 1;
    }
    // The fill value depends on the pixel format, because k2vuy pixels hold luma and chroma
    // instead of ARGB.
    pxm_gworld_clear(pxm_of(temp), x->pixelformat == mv::k2vuy ? 0x80108010u : 0xff000000u);
    // World and box are set before the movie gets its first time slice, so whatever it draws then
    // lands in the temporary world. The object keeps that world in openworld.
    qt().movie_set_world(m, temp);
    qt().movie_set_box(m, box);
    qt().movie_task(m, 0);
    x->openworld = temp;

    pxm_qt_movie_route(x);
    if (qt().movie_needs_timetable(m)) {
        x->needsloadpoll = 1;
        qelem_set(x->loadpoll);
    }
    x->fx_flag = static_cast<int32_t>(pxm_qt_movie_hasfxtrack(m));
    // Without usemovieloop the mode of the object carries over to the new movie. Mode and points
    // must be set before pxm_qt_movie_loopapply, which reads all three.
    if (x->usemovieloop) movie_readloopmode(x);
    // The points of the previous movie are dropped, and the loop spans the whole of the new one.
    x->loopstart = 0;
    x->loopend = qt().movie_duration(m);
    pxm_qt_movie_loopapply(x);
    pxm_qt_movie_applyhints(x);
    pxm_qt_movie_timecodevis(x);
    x->displayoffsets = pxm_qt_movie_hasdisplayoffsets(m) ? 1 : 0;
    if (pxm_qt_movie_hasmpeg(m)) pxm_qt_movie_newcontroller(x);

    // A flash movie whose first frame stops it does not start by itself.
    char maystart = 1;
    if (mv::Track flash = movie_flashtrack(m)) {
        pxm_qt_movie_newcontroller(x);
        pxm_qt_movie_flash_maystart(qt().track_media(flash), &maystart);
    }
    // The stop is queued ahead of the start, so that an autostart is not undone by it.
    if (async) pxm_qt_movie_defer(x, movie_syms().asyncstop, 0, nullptr);
    if (x->autostart && maystart == 1) pxm_qt_movie_defer(x, movie_syms().start, 0, nullptr);

    // This comes last because it takes the request over; nothing after it may read r.
    pxm_qt_movie_finishopen(x, r);
    return 0;
}

// The result is cast to a pointer, so success comes back as null.
void *m_open(pxm_qt_movie *x, mv::Movie m, MovieRequest *r) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(pxm_qt_movie_open(x, m, r)));
}

long pxm_qt_movie_checkurl(pxm_qt_movie *, t_symbol *name) {
    if (!name) return 0;
    // Only the first eight characters are looked at.
    char head[9] = {};
    std::strncpy(head, name->name, 8);
    for (char &c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string h(head);
    for (const char *prefix : {"http://", "ftp://", "rtsp://", "file:///"})
        if (h.compare(0, std::strlen(prefix), prefix) == 0) return 1;
    return 0;
}

void *m_checkurl(pxm_qt_movie *x, t_symbol *name) { return reinterpret_cast<void *>(pxm_qt_movie_checkurl(x, name)); }

// Opens an address as the temporary movie, at once and without a request. Zero means success; an
// empty or overlong address gives 1 without a message.
long pxm_qt_movie_tempurl_open(pxm_qt_movie *x, t_symbol *url) {
    if (!url || url == _pxm_sym_nothing || std::strlen(url->name) >= 256) return 1;
    mv::Handle ref = nullptr;
    mv::FourCC type = 0;
    mv::Movie m = nullptr;
    int16_t resid = 0;
    mv::Err err = qt().dataref_from_url(url->name, &ref, &type);
    if (err == mv::kOk) err = qt().movie_open(ref, type, mv::kMovieActive, &m, &resid);
    // The reference was needed only for the opening, so it is released whether that worked or not.
    if (ref) qt().handle_dispose(ref);
    if (err != mv::kOk || !m) {
        pxm_object_error(x, "pxm.qt.movie: can't open movie from url");
        return 1;
    }
    // The earlier temporary movie is closed only after the new one has opened, so a failure leaves
    // it in place.
    pxm_qt_movie_tempmovie_close(x);
    x->tempmovie = m;
    x->tempkind = 3;
    return 0;
}

void *m_tempurl_open(pxm_qt_movie *x, t_symbol *url) { return reinterpret_cast<void *>(pxm_qt_movie_tempurl_open(x, url)); }

// Registers the handlers. The plain and asynchronous names share a function that compares its key,
// so these names have to agree with the symbols in movie_syms; the same goes for the unthread
// names, which retry uses as selectors.
void movie_open_init() {
    pxm_qt_movie_addhandler("readfile", pxm_qt_movie_readfile);
    pxm_qt_movie_addhandler("asyncreadfile", pxm_qt_movie_readfile);
    pxm_qt_movie_addhandler("readfile_unthread", pxm_qt_movie_readfile_unthread);
    pxm_qt_movie_addhandler("readurl", pxm_qt_movie_readurl);
    pxm_qt_movie_addhandler("asyncreadurl", pxm_qt_movie_readurl);
    pxm_qt_movie_addhandler("readurl_unthread", pxm_qt_movie_readurl_unthread);
}

}  // namespace pxm
