// The movie object "pxm_qt_movie": its record, and the functions its files share. A matrix
// operator without inputs and with one output that plays a movie of the movie framework into
// 4-plane char matrices. Its messages that must not overlap the work of its worker thread reach
// their handlers through its queue (pxm_qt_movie_worker.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "pxm_gworld.h"
#include "pxm_linklist.h"
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/movie/pxm_qt_framework.h"
#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_systhread.h"
#include "rux_types.h"

namespace pxm {
struct MovieWorker;
struct MovieRequest;
}  // namespace pxm

// A handler reached through the dispatch tables: (movie object, key, count, atoms).
struct pxm_qt_movie;
typedef t_pxm_result (*t_pxm_qt_movie_handler)(pxm_qt_movie *x, void *key, long argc, t_atom *argv);

// The record, in the order of its parts: the world and movie, the open request's name, the
// temporary movie, geometry, playing and looping settings, sound routing, export settings (kept
// for the parts that use them), the output state, the queue and worker, and the in-memory data.
struct pxm_qt_movie {
    t_object ob;
    pxm::mv::World gworld;        // the offscreen world the movie draws into; null while in a window
    pxm::mv::Movie movie;
    char opening;                 // 1 while pxm_qt_movie_open installs a movie
    t_symbol *reqname;            // the name last asked for
    void *editstate;
    pxm::mv::Movie tempmovie;
    char tempkind;                // 0 none, 1 file, 2 scrap, 3 URL
    pxm::mv::Controller controller;
    pxm::mv::Rect16 rect;         // the movie rectangle, at the origin after an open
    float rate;
    float vol;
    char autosave;
    char loop;
    char usemovieloop;
    pxm::mv::CallbackFn loopfn;
    char autostart;
    char interp;
    char usesrcrect;
    char usedstrect;
    int32_t srcrect[4];           // left, top, right, bottom
    int32_t dstrect[4];
    int32_t width;                // the output matrix's size
    int32_t height;
    int32_t loopstart;            // movie time units
    int32_t loopend;
    char timemoved;
    // The movie component connection: component mode, the component's instance and the component
    // object that shares it (all three set by component mode), the mode the instance's output is
    // opened in, the world the component object answered, the instance while it is the movie's
    // video output (the movie then draws into that world), whether the connection is open, and
    // whether the movie still draws where it was last routed.
    char compmode;
    void *compinstance;
    void *compobject;
    int32_t compmodevalue;
    void *compworld;
    void *compoutput;
    char compconnected;
    char routed;
    char compspare;
    void *soundmedia[100];
    unsigned char soundcount;
    char tempstorage;             // the movie lives in a temporary file, deleted with it
    // Export settings.
    int32_t exporter;
    t_symbol *codec;
    t_symbol *codecquality;
    int32_t codecqualityvalue;
    t_symbol *acodec;
    uint32_t codec_type;          // the codec types of "codec" and "acodec", 0 while unset
    uint32_t acodec_type;
    t_symbol *soc;
    t_symbol *socremembered;
    uint32_t imagetype;
    int32_t fx_flag;              // the movie holds an effect track
    char flashbutton;             // the mouse button as "mouse" last gave it to the flash track
    int16_t resid;
    // Playing.
    t_qelem *startretry;
    t_qelem *loadpoll;
    char needsloadpoll;
    pxm::mv::PrerollFn prerolldone;
    // Output.
    t_symbol *window;
    t_symbol *blockedwindow;
    t_symbol *attached;           // registered name of the output matrix listened to
    int32_t outputstate;          // 0 normal world, 1 world on the output's memory, 2 normal once
    char clearpending;
    void *directdata;             // the output memory the world of state 1 is built on
    pxm::mv::Callback loopcallback;
    char loopreport;
    char framereport;
    double fps;                   // 0 until computed
    t_symbol *colormode;
    uint32_t pixelformat;         // 32 ("argb") or '2vuy' ("uyvy")
    char outputpending;           // 3 after construction and disposal, 1/2 after a colour change, 0 rebuilt
    pxm::mv::ProgressFn importprogress;
    int32_t status;               // busy flags of long operations
    char editmode;
    char unique;
    int32_t uniquenext;           // the unique-frame interval
    int32_t uniqueprev;
    int32_t uniquelast;
    void *refmatrix;              // points at the world's pixels
    void *work1;                  // AYUV work matrices of "uyvy" mode
    void *work2;
    void *uyvy2ayuv;
    void *ayuv2uyvy;
    char outputting;
    pxm::mv::World openworld;     // the world an open draws its first frame into
    char optimize;
    char timecodevis;
    char adapt;
    char displayoffsets;
    char preroll;
    // Queue and worker.
    t_qelem *queueq;
    t_systhread_mutex queuelock;  // held while a message runs; the messages are the worker's
    char cachedload;
    char importcancel;
    char importing;               // 1 while an import converts its file
    t_systhread thread;
    t_systhread_mutex workerlock;
    t_systhread_mutex joblock;
    t_systhread_mutex handshakelock;
    t_systhread_cond jobcond;
    t_systhread_cond handshakecond;
    pxm::MovieWorker *worker;     // the jobs handed over and the worker's state
    char live;
    t_clock *unloadclock;
    // Sound output.
    t_qelem *fillq;
    t_qelem *dspq;
    char dspstate;
    // The movie's bytes when it plays from memory, and the scrap's while the temporary movie holds
    // them.
    pxm::mv::Handle memdata;
    pxm::mv::Handle memref;
    pxm::mv::Handle scrapdata;
    pxm::mv::Handle scrapref;
    char highquality;
    char singlefield;
    char deinterlace;
    void *flattenjob;             // the flatten job until its completion has run
    // Export: the length of the exporter list last built, the chosen exporter and its settings,
    // the image exporter's settings, and the export thread's job until the thread is joined.
    int32_t exportercount;
    pxm::mv::Component exportercomponent;
    pxm::mv::AtomContainer exportersettings;
    pxm::mv::AtomContainer imagesettings;
    void *exportjob;
    void *sound;                  // the sound output's state (player, extraction), made on first use
};

namespace pxm {

// ---- the class (pxm_qt_movie_class.cpp) ----
struct MovieSyms {
    t_symbol *track, *dialog, *scrap, *noshift, *scale, *inplace, *compress, *faststart, *activeonly, *import,
        *effect_src1, *effect_src2, *effect_track, *bgcolor_track, *framereport, *loopreport, *done,
        *get_window_ptr, *class_pxm_window, *voclist, *vocmodes, *exporterlist, *loadram, *unloadram, *flatten, *read,
        *colormode, *argb, *uyvy, *export_, *exportimage, *savemovie, *savemovieas, *savemoviecopy, *importfile, *box,
        *nobox, *atomarray, *typedmess, *none, *async, *asyncread, *asyncimport, *fps, *start, *vol, *dropped,
        *rebuild;
    // Queue selectors.
    t_symbol *dispose, *stop, *jump, *jump_true, *frame, *frame_true, *readfile, *asyncreadfile, *readfile_unthread,
        *readurl, *asyncreadurl, *readurl_unthread, *readscrap, *asyncimport_, *import_unthread, *asyncstop,
        *unloadram_cached, *free;
    // Messages of the library's objects.
    t_symbol *getinfo, *setinfo, *setinfo_ex, *getdata, *data, *lock, *frommatrix, *clear, *matrix_calc, *getindex,
        *class_pxm_matrix, *getmatrix, *is_owner, *savemovie_msg, *mreset, *time, *rate, *noalpha;
};
const MovieSyms &movie_syms();

t_class *qt_movie_class();
t_hashtab *qt_movie_selectors();
t_hashtab *qt_movie_attrhandlers();

// ---- life (pxm_qt_movie_life.cpp) ----
t_pxm_result pxm_qt_movie_dispose(pxm_qt_movie *x, void *key, long argc, t_atom *argv);
void pxm_qt_movie_notifyargs(pxm_qt_movie *x, t_symbol *selector, long argc, t_atom *argv);
// notifyargs deferred to the main thread.
void movie_notifyargs_deferred(pxm_qt_movie *x, t_symbol *selector, long argc, t_atom *argv);
void pxm_qt_movie_queuestop(pxm_qt_movie *x);
mv::Movie pxm_qt_movie_copymovie(mv::Movie m);
void pxm_qt_movie_autosave(pxm_qt_movie *x);
// Edit units: a movie time in the "editmode" units and back (truncated).
long movie_to_edit(pxm_qt_movie *x, long time);
long movie_from_edit(pxm_qt_movie *x, long value);
// Closes the temporary movie (freeing scrap data of kind 2).
void pxm_qt_movie_tempmovie_close(pxm_qt_movie *x);
// Deletes the storage of a reference that names a file.
void movie_delete_storage(mv::Handle ref, mv::FourCC type);

// ---- worker and queue (pxm_qt_movie_worker.cpp) ----
bool movie_worker_start(pxm_qt_movie *x);
// Empties the queue (its messages are dropped unrun), clears the live flag and hands the worker
// the end job.
void pxm_qt_movie_stopthread(pxm_qt_movie *x);
// Stops the worker, waits for it to end and frees the queue, the locks and the conditions.
void movie_worker_end(pxm_qt_movie *x);
t_pxm_result pxm_qt_movie_defer(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv);
t_pxm_result pxm_qt_movie_defer_front(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv);
// Hands a job to the worker; it runs (movie, argument) after the jobs before it.
typedef void (*t_movie_job)(pxm_qt_movie *x, void *arg);
void movie_handjob(pxm_qt_movie *x, t_movie_job job, void *arg);
// True while a job runs or waits to run on the worker, or a long operation is flagged.
bool movie_busy(pxm_qt_movie *x);
// Keeps the worker from starting a job until released; false (and nothing held) when it is busy.
bool movie_hold_worker(pxm_qt_movie *x);
void movie_release_worker(pxm_qt_movie *x);
// A job waits here until the main thread has disposed of the open movie.
void movie_handshake_dispose(pxm_qt_movie *x);
// Ends a job's wait for the disposal.
void movie_handshake_release(pxm_qt_movie *x);
void pxm_qt_movie_addhandler(const char *name, t_pxm_qt_movie_handler h);
void pxm_qt_movie_addattrhandler(t_object *attr, t_pxm_qt_movie_handler h);

// ---- opening (pxm_qt_movie_open.cpp, pxm_qt_movie_import.cpp) ----
void movie_open_init();
t_pxm_result pxm_qt_movie_open(pxm_qt_movie *x, mv::Movie m, MovieRequest *r);
long pxm_qt_movie_checkurl(pxm_qt_movie *x, t_symbol *name);
// Opens the scrap as the temporary movie: 0, or 1 (posted) when it holds nothing.
long movie_tempscrap_open(pxm_qt_movie *x);
long pxm_qt_movie_tempurl_open(pxm_qt_movie *x, t_symbol *url);
// The import's progress: it always goes on.
mv::Err pxm_qt_movie_importprogress(mv::Movie m, int16_t message, int16_t operation, mv::Fixed percent, void *refcon);
// Sets the import-cancel flag while an import runs.
void pxm_qt_movie_importcancel(pxm_qt_movie *x);
void movie_import_init();

// ---- output (pxm_qt_movie_output.cpp, pxm_qt_movie_route.cpp) ----
t_pxm_result pxm_qt_movie_matrix_calc(pxm_qt_movie *x, void *inputs, void *outputs);
t_pxm_result pxm_qt_movie_mreset(pxm_qt_movie *x);
t_pxm_result pxm_qt_movie_newworld(pxm_qt_movie *x);
void movie_clearworld(pxm_qt_movie *x);
void pxm_qt_movie_clearoutput(pxm_qt_movie *x, void *matrix);
void pxm_qt_movie_route(pxm_qt_movie *x);
long pxm_qt_movie_routewindow(pxm_qt_movie *x);
void pxm_qt_movie_attach(pxm_qt_movie *x, void *matrix);
// Attaches to the window object registered under the name and stores it as "window".
void pxm_qt_movie_attachwindow(pxm_qt_movie *x, t_symbol *name);
void movie_detachwindow(pxm_qt_movie *x);
void pxm_qt_movie_newcontroller(pxm_qt_movie *x);
// The movie component connection (pxm_qt_movie_component.cpp): the movie's drawing and sound
// destinations released, and the component's output opened again for the movie.
void pxm_qt_movie_component_release(pxm_qt_movie *x);
void pxm_qt_movie_component_connect(pxm_qt_movie *x);
void pxm_qt_movie_releaseworld(pxm_qt_movie *x, MovieRequest *r);
void pxm_qt_movie_afteropen(pxm_qt_movie *x);
// The last steps of an open: releaseworld, then afteropen.
void pxm_qt_movie_finishopen(pxm_qt_movie *x, MovieRequest *r);
void *pxm_qt_movie_notify(pxm_qt_movie *x, t_symbol *sender, t_symbol *msg, void *from, void *data);
// The monotonic clock in microseconds.
uint64_t movie_microseconds();

// ---- playing (pxm_qt_movie_play.cpp, pxm_qt_movie_loop.cpp) ----
void movie_play_init();
void pxm_qt_movie_setrate(pxm_qt_movie *x, float rate);
void pxm_qt_movie_loopapply(pxm_qt_movie *x);
void pxm_qt_movie_loopcancel(pxm_qt_movie *x);
// Re-arms the loop callback by the arming rule.
void movie_looparm(pxm_qt_movie *x);
// After the time moved, while playing: the loop points again and the callback (frame output).
void movie_looprestore(pxm_qt_movie *x);
void movie_readloopmode(pxm_qt_movie *x);
void pxm_qt_movie_prerolldone(mv::Movie m, mv::Err result, void *refcon);
void pxm_qt_movie_unloadclock(pxm_qt_movie *x);
void pxm_qt_movie_loadpoll(pxm_qt_movie *x);
void movie_startretry(pxm_qt_movie *x);
// The time of frame n of the movie (n × time scale / fps, clamped to 0 … duration).
double movie_frametime(pxm_qt_movie *x, double n);

// ---- information (pxm_qt_movie_info.cpp) ----
double pxm_qt_movie_fps(pxm_qt_movie *x);
void pxm_qt_movie_applyhints(pxm_qt_movie *x);
void pxm_qt_movie_timecodevis(pxm_qt_movie *x);
long pxm_qt_movie_framecount(pxm_qt_movie *x);
// Whether a new frame is due under "unique" (recomputing the interval when the time left it).
bool pxm_qt_movie_uniquestep(pxm_qt_movie *x);
void movie_uniquereset(pxm_qt_movie *x);
bool pxm_qt_movie_hasmpeg(mv::Movie m);
bool pxm_qt_movie_hasdisplayoffsets(mv::Movie m);
void movie_setvolume(pxm_qt_movie *x);
// The first enabled track with a visual characteristic, or null.
mv::Track movie_firstvisualtrack(mv::Movie m);
// The next sample time of the movie's visual tracks after (rate > 0) or before t; -1 when none.
long movie_nextsample(mv::Movie m, long t, double rate, bool edge = false);

// ---- export (pxm_qt_movie_export.cpp, pxm_qt_movie_image.cpp, pxm_qt_movie_save.cpp) ----
void pxm_qt_movie_export_init(t_class *c);
// The "exporter" attribute's setter: the index into the exporter list last built.
void *pxm_qt_movie_exporter_set(pxm_qt_movie *x, void *attr, long ac, t_atom *av);
// Waits for a running export and frees the export settings (the object is freed).
void movie_export_end(pxm_qt_movie *x);
void movie_image_init(t_class *c);
void movie_save_init(t_class *c);
// A data reference to the file a name gives: "dialog", the empty symbol or none asks with the
// save dialog (the proposed name, the file type); a name is resolved in the search path or taken
// in the default folder. *name becomes the file name and *path its folder. 0, -128 when the
// dialog was cancelled, else an error code (posted).
long movie_export_target(pxm_qt_movie *x, t_symbol **name, short *path, const char *proposed, uint32_t filetype,
                         bool ask, mv::Handle *ref, mv::FourCC *type);

// ---- the registrations of the other parts (each in the class table's order) ----
void pxm_qt_movie_soc_init(t_class *c);         // "soc" (attribute), exportaudio, dspstate_notify, spigot_connected
t_object *movie_soc_attr();
void pxm_qt_movie_typed_init(t_class *c);       // typed read, import and save
void pxm_qt_movie_track_init(t_class *c);       // track queries and settings, addtrack, deletetrack
void pxm_qt_movie_tracksound_init(t_class *c);  // sound track controls
void pxm_qt_movie_edit_init(t_class *c);        // the temporary movie, editing, undo
void pxm_qt_movie_fx_init(t_class *c);          // effect and background tracks
void pxm_qt_movie_flash_init(t_class *c);       // flash variables and events; the class "flash_char"
void pxm_qt_movie_vr_init(t_class *c);          // the two VR queries
void pxm_qt_movie_id3_init(t_class *c);         // the text items, under the category "ID3"
void movie_scrap_init(t_class *c);              // toscrap and its private messages
long pxm_qt_movie_tempmovie_read(pxm_qt_movie *x, t_symbol *name);
// A track's duration set as the "duration" attribute sets the movie's (the values after the
// index); 'EROR' without a movie or track.
t_pxm_result pxm_qt_movie_trackduration_set(pxm_qt_movie *x, long index, long ac, t_atom *av);
// 1 when the movie holds an effect track.
long pxm_qt_movie_hasfxtrack(mv::Movie m);
// Whether a flash movie may start by itself: the stop actions of its first frame (0, or -50
// without a media).
mv::Err pxm_qt_movie_flash_maystart(mv::Media md, char *maystart);
// The flash track of the movie, or null.
mv::Track movie_flashtrack(mv::Movie m);
// Lets go of the flash state of a disposed movie.
void pxm_qt_movie_flash_free(pxm_qt_movie *x);

// ---- attributes ----
// Getters (object, attribute, count in and out, atoms in and out) and setters (object, attribute,
// count, atoms) of the library's forms.
typedef void *(*t_movie_getter)(pxm_qt_movie *x, void *attr, long *ac, t_atom **av);
typedef void *(*t_movie_setter)(pxm_qt_movie *x, void *attr, long ac, t_atom *av);
// Makes sure the answer array holds `count` atoms and sets the count: 0, or 'OMEM' with the count 0.
t_pxm_result movie_answer(long *ac, t_atom **av, long count);
// Attribute flags: set usurped at low priority with a deferred getter; read only with a deferred
// getter; neither set nor read by message.
constexpr long kMovieAttrUser = 0x8040000;
constexpr long kMovieAttrReadOnly = 0x40202;
constexpr long kMovieAttrPrivate = 0x303;
// An attribute of the record's field at `offset` (its own getter and setter, or null for plain
// access to the field), and an array attribute.
t_object *movie_attr(const char *name, t_symbol *type, long flags, t_movie_getter get, t_movie_setter set,
                     size_t offset = 0);
t_object *movie_attr_array(const char *name, t_symbol *type, long size, long flags, t_movie_getter get,
                           t_movie_setter set, size_t offset = 0);
// The attributes each part makes, by name; the class adds them in its table's order.
using MovieAttrs = std::map<std::string, t_object *>;
void movie_life_attrs(MovieAttrs &a);
void movie_output_attrs(MovieAttrs &a);
void movie_play_attrs(MovieAttrs &a);
void movie_info_attrs(MovieAttrs &a);
void movie_sound_attrs(MovieAttrs &a);
void movie_vr_attrs(MovieAttrs &a);
void movie_export_attrs(MovieAttrs &a);
// The "time" attribute object (its setter runs through the queue).
t_object *movie_time_attr();
t_object *movie_rate_attr();

}  // namespace pxm

extern "C" {
// The class's registration (called by the library's class registration) and its quit task.
long pxm_qt_movie_init(void);
void pxm_qt_movie_quittask(void *);
}
