// A request to read or import a movie: made by a handler, carried by a job (on the worker for the
// asynchronous forms), and freed by the report of its outcome.
#pragma once

#include <cstdint>
#include <string>

#include "matrix/movie/player/pxm_qt_movie.h"

namespace pxm {

enum : signed char {
    kOpRead = 0,
    kOpAsyncRead = -3,
    kOpImport = 1,
    kOpAsyncImport = -1,
    kOpUrl = 2,
    kOpAsyncUrl = -2,
};

// Names are held in fields of this size; a longer name is refused.
constexpr size_t kRequestName = 1024;

struct MovieRequest {
    pxm_qt_movie *x = nullptr;
    signed char op = kOpRead;      // negative: asynchronous
    char given[kRequestName] = {}; // the name from the message; empty when a dialog chose
    char name[kRequestName] = {};  // the file name or address used
    short path = 0;                // the file's folder; positive inside a collective
    uint32_t type = 0;
    int16_t error = 0;
    char async = 0;                // cleared before a retry on the main thread
    mv::Movie movie = nullptr;
    mv::Handle ref = nullptr;
    mv::FourCC reftype = 0;
    mv::Handle collective = nullptr;  // the whole file, for files inside a collective
    mv::Handle memref = nullptr;      // the reference to it, once the movie is made
    int16_t resid = 0;
    long argc = 0;                    // imports: the message's arguments
    t_atom *argv = nullptr;
};

// Reports the outcome (the "read" or "import" notification for asynchronous requests) and frees
// the request.
void pxm_qt_movie_report(MovieRequest *r, pxm_qt_movie *x);
// The request of an object atom, or null.
MovieRequest *movie_request_of(long argc, t_atom *argv);
// A new request for the message's name (false when the name is too long).
MovieRequest *movie_request_new(pxm_qt_movie *x, signed char op, const char *name);
// A new request for a file the open dialog chose (null when it was cancelled); the choice
// becomes the requested name.
MovieRequest *movie_request_dialog(pxm_qt_movie *x, signed char op);
// Hands the job to the worker for an asynchronous request, else runs `now` at once.
t_pxm_result movie_run_job(pxm_qt_movie *x, MovieRequest *r, t_movie_job job,
                           t_pxm_result (*now)(pxm_qt_movie *, MovieRequest *));
// The full native path of a file, for a data reference; false when the path steps fail.
bool movie_native_path(short path, const char *name, std::string *out);
// The bytes of a file inside a collective; false, told naming it, when they cannot be read.
bool movie_collective_bytes(void *x, const char *name, short path, std::string *out);

}  // namespace pxm
