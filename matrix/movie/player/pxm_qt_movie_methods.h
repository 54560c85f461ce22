// The movie object's message functions and the steps its files call across one another, beside
// the shared ones of pxm_qt_movie.h.
#pragma once

#include <string>

#include "matrix/movie/player/pxm_qt_movie.h"

namespace pxm {

// Messages of the class table.
void *m_matrix_calc(pxm_qt_movie *x, void *inputs, void *outputs);
void *m_defer(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv);
void *pxm_qt_movie_kill(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv);
void *pxm_qt_movie_newmovie(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv);
void *m_notify(pxm_qt_movie *x, t_symbol *sender, t_symbol *msg, void *from, void *data);
void *m_mreset(pxm_qt_movie *x);
void *pxm_qt_movie_clear(pxm_qt_movie *x);
void *m_open(pxm_qt_movie *x, mv::Movie m, MovieRequest *r);
void *pxm_qt_movie_ismovie(pxm_qt_movie *x);
void *pxm_qt_movie_dim(pxm_qt_movie *x, long width, long height);
void *m_attach(pxm_qt_movie *x, void *matrix);
void *m_checkurl(pxm_qt_movie *x, t_symbol *name);
void *m_tempurl_open(pxm_qt_movie *x, t_symbol *url);

// The handlers each part puts into the dispatch tables.
void movie_life_init();
void movie_play_init();
void movie_worker_init();
t_pxm_result movie_time_set_real(pxm_qt_movie *x, void *key, long argc, t_atom *argv);
t_pxm_result movie_rate_set_real(pxm_qt_movie *x, void *key, long argc, t_atom *argv);

// Queue and worker.
t_pxm_result pxm_qt_movie_defer_attr(pxm_qt_movie *x, t_object *attr, long argc, t_atom *argv);
t_pxm_result pxm_qt_movie_dispatch(t_symbol *s, pxm_qt_movie *x, long argc, t_atom *argv);
t_pxm_result pxm_qt_movie_dispatch_attr(t_object *attr, pxm_qt_movie *x, long argc, t_atom *argv);
// -1 while the worker is busy, else the status word.
long pxm_qt_movie_threadstatus(pxm_qt_movie *x);
// Sets (on) or clears bits of the status word: the bits, or their complement when cleared.
long pxm_qt_movie_setstatus(pxm_qt_movie *x, long bits, long on);

// Opening.
// Whether the picture file at the native path may be decoded for a movie: a file that is no
// picture passes; a picture whose header breaks off, gives no pixels, or is larger than a matrix
// or a movie's frame can hold is refused, the file named with why.
bool movie_picture_fits(pxm_qt_movie *x, const std::string &full);
t_pxm_result pxm_qt_movie_locatefile(pxm_qt_movie *x, MovieRequest *r);
void movie_locatefile_job(pxm_qt_movie *x, void *arg);
t_pxm_result pxm_qt_movie_importjob(pxm_qt_movie *x, MovieRequest *r);

// Playing and time.
t_pxm_result pxm_qt_movie_task(pxm_qt_movie *x);
long movie_time_now(pxm_qt_movie *x);
// One visual sample step from t (forwards for rate > 0): false when the search fails (a time
// before 0 fails), else true with the next time or -1 when there is none.
bool movie_step(mv::Movie m, long t, double rate, long *next);
void pxm_qt_movie_loopcallback(mv::Callback cb, void *refcon);
void movie_writeloopmode(pxm_qt_movie *x);

// Output.
t_object *movie_window_attr();

// Flattening: the completion on the main thread (nothing when no job waits), and the end of a
// job when the movie object is freed (waits for its thread).
void movie_flatten_init(t_class *c);
void pxm_qt_movie_flattendone(pxm_qt_movie *x);
void movie_flatten_end(pxm_qt_movie *x);

// Sound output.
void pxm_qt_soc_extractfill(pxm_qt_movie *x);
void pxm_qt_movie_socrestore(pxm_qt_movie *x);
void pxm_qt_soc_setrate(pxm_qt_movie *x, float rate);
// The thing the spigot symbol of "soc" carries (the spigot~'s connection record, or the sound
// output component it publishes), or null when "soc" is empty.
void *pxm_qt_soc_thing(pxm_qt_movie *x);
// Hands each sound media of the movie's list the thing of "soc" as its sound output; with
// `clear`, empties the list's slots as it goes.
void movie_sound_route(pxm_qt_movie *x, bool clear);
void movie_sound_stop(pxm_qt_movie *x);
void movie_sound_resync(pxm_qt_movie *x);
bool movie_sound_hasplayer(pxm_qt_movie *x);
// While the player drives the movie: true with its time in milliseconds.
bool movie_sound_timing(pxm_qt_movie *x, double *ms);
void movie_sound_notify(pxm_qt_movie *x, t_symbol *sender, t_symbol *msg, void *data);
void movie_sound_free(pxm_qt_movie *x);
// After a movie was read: hands its sound over again when "soc" is set.
void movie_sound_opened(pxm_qt_movie *x);

}  // namespace pxm
