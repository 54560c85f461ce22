// The movie framework over FFmpeg's libraries: libavformat reads and writes movie files,
// libavcodec decodes (and, through the codec tables, names the encoders present), libswscale
// draws frames into offscreen worlds, libswresample gives sound out in the format asked for. Test doubles derive from it and replace what they need.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/movie/plat_movie.h"
#include "platform/movie/plat_movie_records.h"

namespace plat::movie {

// Implements the whole MovieFramework interface on one object that holds very little itself: a
// decoder thread count and a list of components built on demand. Movies, tracks, media, references
// and worlds are separate records which the caller passes into each call. Calls that can fail
// return an Err and give their results through out pointers, so the Err has to be looked at before
// the result is used. Callers reach the object through movie_framework(), which may give a derived
// or different framework instead, so behaviour that a double must be able to replace belongs in
// the virtual methods.
class FfmpegFramework : public MovieFramework {
public:
    FfmpegFramework();
    ~FfmpegFramework() override;

    // Works by setting FFmpeg's log level and returns kOk whatever the flags are.
    Err initialize(int32_t flags) override;
    void terminate() override;
    // Keeps no count of entries, so extra or unmatched calls to this and exit_movies() have no
    // effect.
    Err enter_movies() override;
    void exit_movies() override;
    // Answers kVersionSelector alone; another selector gives kErrUnknownSelector.
    Err version(FourCC selector, int32_t *value) override;
    // The result must be cast to the function type declared for that name, for example
    // AudioExtractionBeginFn for "MovieAudioExtractionBegin".
    void *extension(const char *name) override;
    // Microseconds in 32 bits. Take elapsed time as an unsigned difference, which survives one
    // wrap: from 4294967000 to 500 is 796 microseconds. Comparing two readings with less-than goes
    // wrong across the wrap.
    uint32_t clock_value() override;
    // Does not look at the disk, so the reference may name a file that does not exist yet. A
    // relative or empty path gives kErrParam. On success the caller owns the handle and releases
    // it with handle_dispose(); type may be null.
    Err dataref_from_path(const std::string &path, Handle *ref, FourCC *type) override;
    // Success leaves an empty file on disk. Passing the new reference to moviefile_create()
    // therefore needs kCreateDeleteCurrentFile; without it the file just made counts as a
    // duplicate.
    Err dataref_new_file(const std::string &path, Handle *ref, FourCC *type) override;
    // Pass the type that was given out with the reference. It is compared with the kind in the
    // record and not worked out from it. The path is copied, so it stays valid after the reference
    // is disposed of.
    Err dataref_path(Handle ref, FourCC type, std::string *path) override;
    // Frees the record itself, so every other copy of the same handle dangles afterwards.
    void handle_dispose(Handle h) override;
    Err movie_open(Handle ref, FourCC type, int32_t flags, Movie *out, int16_t *resid) override;
    // moviefile_create() calls this with kMovieActive to make the movie it hands out, so an
    // override here also changes what recording starts from.
    Err movie_new(int32_t flags, Movie *out) override;
    // Also used by moviefile_create() to take back its new movie when no storage number is free.
    void movie_dispose(Movie m) override;
    Err movie_task(Movie m, int32_t maxms) override;
    TimeScale movie_timescale(Movie m) override;
    void movie_set_timescale(Movie m, TimeScale scale) override;
    TimeValue movie_duration(Movie m) override;
    TimeValue movie_time(Movie m) override;
    void movie_set_time(Movie m, TimeValue t) override;
    Fixed movie_rate(Movie m) override;
    void movie_set_rate(Movie m, Fixed rate) override;
    int16_t movie_volume(Movie m) override;
    void movie_set_volume(Movie m, int16_t volume) override;
    void movie_box(Movie m, Rect16 *box) override;
    void movie_set_box(Movie m, const Rect16 &box) override;
    void movie_set_world(Movie m, World w) override;
    // types is a bare pointer without a length, so ntypes has to give the number of entries it
    // points to.
    Err movie_next_time(Movie m, int16_t flags, const FourCC *types, int ntypes, TimeValue t, Fixed rate, TimeValue *next, TimeValue *duration) override;
    int32_t movie_track_count(Movie m) override;
    Track movie_track(Movie m, int32_t index) override;
    Err track_new(Movie m, Fixed width, Fixed height, int16_t volume, Track *out) override;
    void track_dispose(Track t) override;
    void track_dimensions(Track t, Fixed *width, Fixed *height) override;
    int16_t track_volume(Track t) override;
    Media track_media(Track t) override;
    Err track_insert_media(Track t, TimeValue trackstart, TimeValue mediatime, TimeValue mediaduration, Fixed rate) override;
    UserData track_userdata(Track t) override;
    Err media_new(Track t, FourCC type, TimeScale scale, Handle ref, FourCC reftype, Media *out) override;
    Err media_dispose(Media md) override;
    FourCC media_type(Media md) override;
    std::string media_handler_name(Media md) override;
    int32_t media_sample_count(Media md) override;
    TimeScale media_timescale(Media md) override;
    TimeValue media_duration(Media md) override;
    int32_t userdata_count(UserData u, FourCC type) override;
    // The string keeps its own length, so it can carry binary data with zero bytes; do not treat
    // it as C text.
    Err userdata_get(UserData u, FourCC type, int32_t index, std::string *data) override;
    Err userdata_add(UserData u, const void *data, size_t size, FourCC type) override;
    Err userdata_remove(UserData u, FourCC type, int32_t index) override;
    // The creator and script arguments are ignored. storage is required, while movie may be null
    // when no new movie is wanted. Once storage is known to be non-null, a failing call leaves
    // *storage at 0 and *movie at null, so old values cannot be mistaken for new ones. After
    // success the storage has to be given to moviefile_close(), even if nothing is added to it.
    Err moviefile_create(Handle ref, FourCC reftype, FourCC creator, int16_t script, uint32_t flags, Storage *storage, Movie *movie) override;
    // Same as moviefile_add_flattened() with flags of 0, and reaches it by a virtual call, so a
    // double that overrides the flattened form also catches plain adds.
    Err moviefile_add(Storage storage, Movie m) override;
    // Ends the storage number whether or not the file reaches its target. The number can later be
    // given to another storage, so it must not be kept and used again.
    Err moviefile_close(Storage storage) override;
    // A null movie is reported as kErrInvalidMovie before the storage number is looked at; an
    // unknown number gives kErrParam. The storage stays open, and the target is not changed until
    // moviefile_close().
    Err moviefile_add_flattened(Storage storage, Movie m, int32_t flags) override;
    Err decompress_image(const std::string &data, Handle desc, World w) override;
    // The class has no cursor for this walk: the caller carries the position in previous.
    Component component_next(Component previous, const ComponentDescription &d) override;
    Err component_info(Component c, ComponentDescription *d, std::string *name) override;
    Err component_open(Component c, Instance *out) override;
    void component_close(Instance i) override;
    // param is untyped, so nothing checks that it fits the selector; the caller has to match the
    // two.
    int32_t component_call(Instance i, int16_t selector, void *param) override;
    bool component_has_characteristic(Component c, FourCC characteristic) override;
    Err codec_find(FourCC type, Component *compressor) override;
    Err codec_info(FourCC type, Component compressor, CodecInfo *info) override;
    Err codec_names(std::vector<CodecName> *names) override;
    Err compress_max_size(PixMap *pm, const Rect16 &r, int16_t depth, int32_t quality, FourCC codec,
                          Component compressor, int32_t *size) override;
    // desc is passed by value, so the call cannot hand back a new handle: the caller has to own
    // one beforehand. capacity is the one statement of how large the buffer at data is.
    Err compress_image(PixMap *pm, const Rect16 &r, int32_t quality, FourCC codec, Handle desc, void *data,
                       size_t capacity) override;
    // The sequence given out here is what cseq_frame(), the data rate calls and cseq_end() work
    // on, so it comes first and cseq_end() last.
    Err cseq_begin(CompressionSequence *out, PixMap *pm, const Rect16 &r, FourCC codec, Component compressor,
                   int32_t spatial, int32_t temporal, int32_t keyrate, int32_t flags, Handle desc) override;
    // Results are per frame: *size and *sync belong to this call and have to be read before the
    // same variables are passed in again.
    Err cseq_frame(CompressionSequence s, PixMap *pm, const Rect16 &r, int32_t flags, void *data, size_t capacity,
                   int32_t *size, bool *sync) override;
    void cseq_end(CompressionSequence s) override;
    Err cseq_datarate(CompressionSequence s, DataRateParams *p) override;
    // Takes the whole structure. To change one field, fetch the current values with
    // cseq_datarate(), alter that field and pass the result back, or the other fields are replaced
    // too.
    Err cseq_set_datarate(CompressionSequence s, const DataRateParams &p) override;
    Err image_description(Handle desc, ImageDescription *out) override;
    Err media_begin_edits(Media md) override;
    Err media_end_edits(Media md) override;
    Err media_add_sample(Media md, const void *data, size_t size, TimeValue duration, Handle desc, int32_t count,
                         int16_t flags, TimeValue *sampletime) override;
    Err media_sample(Media md, TimeValue t, std::string *data, Handle desc) override;
    Err media_next_time(Media md, int16_t flags, TimeValue t, Fixed rate, TimeValue *next) override;
    Err track_next_time(Track tr, int16_t flags, TimeValue t, Fixed rate, TimeValue *next) override;
    Err world_new(World *out, FourCC format, const Rect16 &bounds) override;
    // base carries no length, so rowbytes and bounds must describe the caller's memory correctly.
    Err world_new_on(World *out, FourCC format, const Rect16 &bounds, void *base, int32_t rowbytes) override;
    void world_dispose(World w) override;
    // The class has no call that disposes of a PixMap alone. It is reached through its world, so
    // do not keep the pointer past world_dispose().
    PixMap *world_pixmap(World w) override;
    Rect16 *world_port_rect(World w) override;
    bool pixels_lock(PixMap *pm) override;
    void pixels_unlock(PixMap *pm) override;
    void *pixels_base(PixMap *pm) override;
    Err handle_new(const void *data, size_t size, Handle *out) override;
    size_t handle_size(Handle h) override;
    Err dataref_from_handle(Handle data, Handle *ref, FourCC *type) override;
    Err dataref_from_url(const std::string &url, Handle *ref, FourCC *type) override;
    Err dataref_delete(Handle ref, FourCC type) override;
    Err movie_default_dataref(Movie m, Handle *ref, FourCC *type) override;
    Err movie_set_default_dataref(Movie m, Handle ref, FourCC type) override;
    UserData movie_userdata(Movie m) override;
    TimeValue movie_poster_time(Movie m) override;
    void movie_set_poster_time(Movie m, TimeValue t) override;
    int32_t movie_play_hints(Movie m) override;
    void movie_set_play_hints(Movie m, int32_t hints, int32_t mask) override;
    Err movie_preroll(Movie m, TimeValue t, Fixed rate) override;
    // refcon is a plain pointer without ownership. What it points to must live until fn can no
    // longer be called, and the same holds for the refcon of callback_call_me(),
    // movie_convert_file() and controller_set_filter().
    Err movie_preroll_async(Movie m, TimeValue t, Fixed rate, PrerollFn fn, void *refcon) override;
    void movie_abort_preroll(Movie m) override;
    int32_t movie_load_state(Movie m) override;
    TimeValue movie_max_loaded_time(Movie m) override;
    bool movie_needs_timetable(Movie m) override;
    Err movie_load_into_ram(Movie m, TimeValue start, TimeValue duration, int32_t flags) override;
    Err track_load_into_ram(Track t, TimeValue start, TimeValue duration, int32_t flags) override;
    int32_t timebase_flags(Movie m) override;
    void timebase_set_flags(Movie m, int32_t flags) override;
    TimeValue timebase_start(Movie m) override;
    TimeValue timebase_stop(Movie m) override;
    void timebase_set_start(Movie m, TimeValue t) override;
    void timebase_set_stop(Movie m, TimeValue t) override;
    Err callback_new(Movie m, int16_t kind, Callback *out) override;
    // Needs a callback from callback_new(): creating one and giving it a function to call are
    // separate steps.
    Err callback_call_me(Callback cb, CallbackFn fn, void *refcon, int32_t flags) override;
    void callback_cancel(Callback cb) override;
    void callback_dispose(Callback cb) override;
    void movie_selection(Movie m, TimeValue *start, TimeValue *duration) override;
    void movie_set_selection(Movie m, TimeValue start, TimeValue duration) override;
    void movie_set_active_segment(Movie m, TimeValue start, TimeValue duration) override;
    Err movie_copy(Movie m, TimeValue start, TimeValue duration, Movie *out) override;
    void movie_copy_settings(Movie from, Movie to) override;
    Err scrap_put_movie(Movie m) override;
    Err movie_from_scrap(int32_t flags, Movie *out) override;
    Err movie_paste_scrap(Movie m) override;
    // Each reference travels with its own type; keep the pairs together, as a type that disagrees
    // with its record is refused by dataref_path().
    Err movie_convert_file(Handle src, FourCC srctype, Handle dst, FourCC dsttype, FourCC creator, int32_t flags,
                           ProgressFn fn, void *refcon) override;
    bool track_enabled(Track t) override;
    void track_set_enabled(Track t, bool on) override;
    bool media_has_characteristic(Media md, FourCC characteristic) override;
    Fixed media_published_rate(Media md) override;
    int32_t media_play_hints(Media md) override;
    void media_set_play_hints(Media md, int32_t hints, int32_t mask) override;
    Err track_timecode(Track t, TimeValue movietime, TimeCodeDef *def, TimeCodeRecord *rec) override;
    Err controller_new(Movie m, const Rect16 &box, int32_t flags, Controller *out) override;
    void controller_dispose(Controller c) override;
    void controller_movie_changed(Controller c) override;
    void controller_set_filter(Controller c, ControllerFilterFn fn, void *refcon) override;
    Err port_for_window(NativeWindow window, World *out) override;
    World port_find(NativeWindow window) override;
    // Takes the window and not the World, as port_find() does, so the caller need not keep the
    // World in order to release it.
    void port_dispose(NativeWindow window) override;
    // The extraction functions handed out by extension() forward to this group of virtual methods
    // on the framework in use. A double that overrides them is therefore reached through those
    // pointers as well.
    Err audio_begin(Movie m, uint32_t flags, AudioExtraction *out) override;
    Err audio_end(AudioExtraction x) override;
    Err audio_fill(AudioExtraction x, uint32_t *frames, AudioBufferList *list, uint32_t *flags) override;
    Err audio_get_property(AudioExtraction x, FourCC cls, FourCC id, size_t size, void *value, size_t *used) override;
    // Gives the type and size without taking a value buffer, so a caller can learn the size before
    // it calls audio_get_property().
    Err audio_get_property_info(AudioExtraction x, FourCC cls, FourCC id, FourCC *type, size_t *size, uint32_t *flags) override;
    Err audio_set_property(AudioExtraction x, FourCC cls, FourCC id, size_t size, const void *value) override;
    Err atoms_new(AtomContainer *out) override;
    Err atoms_dispose(AtomContainer c) override;
    Err atoms_insert(AtomContainer c, Atom parent, FourCC type, int32_t id, int16_t index, const void *data, size_t size, Atom *out) override;
    int16_t atoms_count(AtomContainer c, Atom parent, FourCC type) override;
    Err atoms_next(AtomContainer c, Atom parent, FourCC type, Atom previous, Atom *out) override;
    Err atoms_type_id(AtomContainer c, Atom atom, FourCC *type, int32_t *id) override;
    Err atoms_data(AtomContainer c, Atom atom, std::string *data) override;
    Err atoms_set_data(AtomContainer c, Atom atom, const void *data, size_t size) override;
    Err exporter_validate(Instance i, Movie m, bool *valid) override;
    Err exporter_extension(Instance i, FourCC *ext) override;
    Err exporter_get_settings(Instance i, AtomContainer *out) override;
    Err exporter_set_settings(Instance i, AtomContainer c) override;
    // exporter is an open Instance, so component_open() comes before this call and
    // component_close() after it.
    Err movie_export(Movie m, Handle dst, FourCC dsttype, Instance exporter, TimeValue start, TimeValue duration,
                     int32_t flags) override;
    Err grex_set_input(Instance i, World w) override;
    Err grex_set_output(Instance i, Handle ref, FourCC type) override;
    // Takes nothing but the instance, so the input and output have to be set on that same instance
    // first.
    Err grex_export(Instance i) override;
    Err atoms_remove(AtomContainer c, Atom atom) override;
    Err atoms_from_bytes(const std::string &bytes, AtomContainer *out) override;
    Err atoms_to_bytes(AtomContainer c, std::string *out) override;
    // start and duration select from src, while at is a position in dst. The track form below uses
    // the same order.
    Err movie_insert_segment(Movie src, TimeValue start, TimeValue duration, Movie dst, TimeValue at) override;
    Err movie_insert_empty(Movie m, TimeValue at, TimeValue duration) override;
    Err movie_delete_segment(Movie m, TimeValue start, TimeValue duration) override;
    Err movie_scale_segment(Movie m, TimeValue start, TimeValue duration, TimeValue length) override;
    Err track_insert_segment(Track src, TimeValue start, TimeValue duration, Track dst, TimeValue at) override;
    Err track_insert_empty(Track t, TimeValue at, TimeValue duration) override;
    Err track_delete_segment(Track t, TimeValue start, TimeValue duration) override;
    Err track_scale_segment(Track t, TimeValue start, TimeValue duration, TimeValue length) override;
    TimeValue track_duration(Track t) override;
    TimeValue track_offset(Track t) override;
    void track_set_offset(Track t, TimeValue offset) override;
    Err track_copy_settings(Track from, Track to) override;
    Err media_set_timescale(Media md, TimeScale scale) override;
    EditState movie_new_edit_state(Movie m) override;
    Err movie_use_edit_state(Movie m, EditState state) override;
    void edit_state_dispose(EditState state) override;
    // An array parameter is really a pointer, so the compiler does not check the 9: the caller
    // must supply room for nine values. The same goes for the other matrix calls and, with three
    // values, for opcolor.
    void movie_matrix(Movie m, int32_t out[9]) override;
    void movie_set_matrix(Movie m, const int32_t matrix[9]) override;
    void track_matrix(Track t, int32_t out[9]) override;
    void track_set_matrix(Track t, const int32_t matrix[9]) override;
    int16_t track_layer(Track t) override;
    void track_set_layer(Track t, int16_t layer) override;
    void track_set_dimensions(Track t, Fixed width, Fixed height) override;
    void track_set_volume(Track t, int16_t volume) override;
    Region *track_clip_region(Track t) override;
    void track_set_clip_region(Track t, const Region *r) override;
    Region *region_new(const Rect16 &r) override;
    void region_dispose(Region *r) override;
    Err track_add_reference(Track t, Track to, FourCC type, int32_t *index) override;
    Track track_reference(Track t, FourCC type, int32_t index) override;
    Err media_sample_format(Media md, int32_t index, FourCC *format) override;
    Err sound_format_name(FourCC format, std::string *name) override;
    int16_t media_graphics_mode(Media md, uint16_t opcolor[3]) override;
    Err media_set_graphics_mode(Media md, int16_t mode, const uint16_t opcolor[3]) override;
    Err media_balance(Media md, int16_t *balance) override;
    Err media_set_balance(Media md, int16_t balance) override;
    Err media_bass_treble(Media md, int16_t *bass, int16_t *treble) override;
    Err media_set_bass_treble(Media md, int16_t bass, int16_t treble) override;
    Err media_set_sound_output(Media md, void *output) override;
    Err media_set_input_map(Media md, AtomContainer map) override;
    Err media_input_map(Media md, AtomContainer *out) override;

    // Threads of each movie's decoder (0: as many as the decoder likes).
    void set_decoder_threads(int n) { decoder_threads_ = n; }

protected:
    // Whether FFmpeg has an encoder of that name (doubles may pretend otherwise).
    virtual bool encoder_present(const char *name);
    // The components, made on first use.
    const std::vector<std::unique_ptr<ComponentRec>> &components();

private:
    // A plain int without a lock, so set it before other threads can read it.
    int decoder_threads_ = 0;
    // A once_flag cannot be reset or copied, so the list is built once for each framework object,
    // and the object itself cannot be copied.
    std::once_flag components_once_;
    // Each record has its own allocation, so its address stays the same if the vector grows. The
    // records are destroyed with the framework, and pointers to them must not outlive it.
    std::vector<std::unique_ptr<ComponentRec>> components_;
};

}  // namespace plat::movie
