// What the movie object tells about its movie and how it shows it: volume, poster time, the name
// and path of the movie's file (renaming it), the play hints, time codes, time scale, frame count,
// frames a second, the movie's rate and size, and the unique-frame mode of the frame output.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/pxm_qt_start.h"
#include "rux_atom.h"
#include "rux_path.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Answers questions about the current movie and applies the settings that shape how it plays and
// shows. movie_info_attrs ties attribute names to getters and setters; a getter first has
// movie_answer provide room for its atoms, then reads the movie or a stored field. Volume and play
// hints are also kept in the object, so they can be set with no movie open and applied to a later
// one. The frame rate is cached in x->fps until the movie is disposed of, and the unique mode
// keeps the bounds of the sample last output to tell whether a frame is new.
constexpr int32_t kHintHighQuality = 0x100;
constexpr int32_t kHintSingleField = 0x100000;
constexpr int32_t kHintDeinterlace = 0x4000000;

void *word(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

// The file of the movie's data reference: 1 and its path, 0 when it is no file, -1 without a
// reference.
int movie_file(mv::Movie m, std::string *path) {
    mv::Handle ref = nullptr;
    mv::FourCC type = 0;
    // The reference handed back is this function's to dispose of, which happens below once the
    // path has been read from it.
    if (!m || qt().movie_default_dataref(m, &ref, &type) != mv::kOk || !ref) return -1;
    const bool file = type == mv::kAliasRef && qt().dataref_path(ref, type, path) == mv::kOk;
    qt().handle_dispose(ref);
    return file ? 1 : 0;
}

// The part after the last slash: in "/Movies/a.mov" the slash is at 7, so the name starts at 8 and
// is "a.mov". A path without a slash is taken whole.
t_symbol *leaf_of(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return gensym(path.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
}

// Answers the stored volume rather than the movie's, which movie_setvolume may have set to 0 while
// the sound is routed elsewhere.
void *vol_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    atom_setfloat(*av, x->vol);
    return nullptr;
}

void *vol_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    if (ac < 1 || !av) return nullptr;
    // Stored before the movie is looked at, so a volume set with no movie open is kept for
    // movie_setvolume to apply, even though the call then returns an error.
    x->vol = std::clamp(static_cast<float>(atom_getfloat(av)), -1.0f, 1.0f);
    if (!x->movie) return word(PXM_ERR_GENERIC);
    // The fraction is cut off: 0.5 gives 127.5 and so 127, and 1.0 gives 255.
    qt().movie_set_volume(x->movie, static_cast<int16_t>(x->vol * 255));
    return nullptr;
}

void *poster_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    atom_setlong(*av, x->movie ? qt().movie_poster_time(x->movie) : 0);
    return nullptr;
}

// Without an argument the movie's current time becomes the poster time. Times are in the movie's
// time scale.
void *poster_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    if (!x->movie) return word(PXM_ERR_GENERIC);
    const mv::TimeValue t = ac > 0 && av ? static_cast<mv::TimeValue>(atom_getlong(av)) : qt().movie_time(x->movie);
    qt().movie_set_poster_time(x->movie, t);
    return nullptr;
}

// The movie's file as its name (or its whole path): "<none>" when the movie is no file.
void *file_answer(pxm_qt_movie *x, long *ac, t_atom **av, bool whole) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    std::string path;
    // Stays the answer when no movie is open, which keeps that case apart from a movie that has no
    // file.
    t_symbol *answer = _pxm_sym_nothing;
    if (x->movie) {
        const int file = movie_file(x->movie, &path);
        // Only a movie without any data reference is reported; one whose reference is not a file
        // gets the same answer silently.
        if (file < 0) pxm_object_error(x, "pxm.qt.movie: movie is not a disk file");
        answer = file <= 0 ? movie_syms().none : whole ? gensym(path.c_str()) : leaf_of(path);
    }
    atom_setsym(*av, answer);
    return nullptr;
}

void *name_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) { return file_answer(x, ac, av, false); }
void *path_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) { return file_answer(x, ac, av, true); }

// Renames the movie's file within its folder; the movie follows it.
void *name_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    if (!x->movie || ac < 1 || !av) return nullptr;
    t_symbol *name = atom_getsym(av);
    std::string path;
    const int file = movie_file(x->movie, &path);
    if (file < 0) {
        pxm_object_error(x, "pxm.qt.movie: could not find diskfile");
        return nullptr;
    }
    // A movie that is not a file, or an empty new name, changes nothing and posts nothing.
    if (file == 0 || !name || !name->name[0]) return nullptr;
    // The folder keeps its slash, so the new name can be appended directly: "/Movies/a.mov" splits
    // into "/Movies/" and "a.mov". Without a slash, npos + 1 wraps to 0, leaving an empty folder
    // and the whole path as the name.
    const size_t slash = path.find_last_of('/');
    const std::string folder = path.substr(0, slash + 1);
    const std::string leaf = path.substr(slash + 1);
    short pathid = 0;
    char found[MAX_FILENAME_CHARS];
    // The rename works on a folder id and a leaf name, so the full path is turned into an id
    // first.
    if (path_frompathname(path.c_str(), &pathid, found) != 0) return nullptr;
    if (path_renamefile(leaf.c_str(), pathid, name->name) != 0) {
        pxm_object_error(x, "pxm.qt.movie: could not rename %s to %s", leaf.c_str(), name->name);
        return nullptr;
    }
    mv::Handle ref = nullptr;
    mv::FourCC type = 0;
    // The movie's reference was made for the old name. A new one is made from the same folder and
    // the new name; if that fails, the movie keeps the reference it had.
    if (qt().dataref_from_path(folder + name->name, &ref, &type) == mv::kOk) {
        qt().movie_set_default_dataref(x->movie, ref, type);
        qt().handle_dispose(ref);
    }
    return nullptr;
}

// The visual tracks whose hints follow the play hints, and the media whose hints are read.
void pxm_qt_movie_sethints(pxm_qt_movie *x, int32_t bit, bool on) {
    // The bit is passed as the mask as well, so switching one hint leaves the others as they are.
    // Turning kHintDeinterlace off sends value 0 with mask 0x4000000.
    const int32_t value = on ? bit : 0;
    qt().movie_set_play_hints(x->movie, value, bit);
    const int32_t n = qt().movie_track_count(x->movie);
    for (int32_t i = 1; i <= n; ++i) {
        mv::Track t = qt().movie_track(x->movie, i);
        mv::Media md = qt().track_media(t);
        // Disabled tracks, tracks without media and media that show nothing keep their hints.
        if (!t || !md || !qt().track_enabled(t) || !qt().media_has_characteristic(md, mv::kVisual)) continue;
        // hint_get reads the bit back from a media, so the media are written as well as the movie.
        qt().media_set_play_hints(md, value, bit);
    }
}

// Symbols are unique per name, so comparing pointers compares names. A name that matches neither,
// or a null one, means the high quality hint.
int32_t hint_bit(t_symbol *name) {
    if (name == gensym("singlefield")) return kHintSingleField;
    if (name == gensym("deinterlace")) return kHintDeinterlace;
    return kHintHighQuality;
}

// The object's field for a hint bit, returned as a pointer so that one function can both read and
// write it.
char *hint_field(pxm_qt_movie *x, int32_t bit) {
    return bit == kHintSingleField ? &x->singlefield : bit == kHintDeinterlace ? &x->deinterlace : &x->highquality;
}

// One getter and one setter serve three hint attributes; the attribute's own name tells them which
// was meant.
t_symbol *attr_name(void *attr) { return attr ? static_cast<t_symbol *>(object_method(attr, _pxm_sym_getname)) : nullptr; }

void *hint_get(pxm_qt_movie *x, void *attr, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    const int32_t bit = hint_bit(attr_name(attr));
    long value = 0;
    // With v65 unset the deinterlace hint answers 0 whatever is stored, matching the setter and
    // pxm_qt_movie_applyhints, which both pass over it.
    if (bit == kHintDeinterlace && !qt_version().v65) {
        value = 0;
    } else if (x->movie) {
        // With a movie open the answer comes from the media of its first enabled visual track, not
        // from the stored field.
        mv::Track t = movie_firstvisualtrack(x->movie);
        mv::Media md = t ? qt().track_media(t) : nullptr;
        value = md && (qt().media_play_hints(md) & bit) ? 1 : 0;
    } else {
        value = *hint_field(x, bit) != 0 ? 1 : 0;
    }
    atom_setlong(*av, value);
    return nullptr;
}

void *hint_set(pxm_qt_movie *x, void *attr, long ac, t_atom *av) {
    if (ac < 1 || !av) return nullptr;
    const int32_t bit = hint_bit(attr_name(attr));
    if (bit == kHintDeinterlace && !qt_version().v65) return nullptr;
    *hint_field(x, bit) = static_cast<char>(atom_getlong(av) != 0 ? 1 : 0);
    // The field has been stored by now, so with no movie the value waits there until
    // pxm_qt_movie_applyhints puts it on one.
    if (x->movie) pxm_qt_movie_sethints(x, bit, *hint_field(x, bit) != 0);
    return nullptr;
}

// Disabled tracks count too. pxm_qt_movie_timecodevis hides the track by disabling it, and it must
// still be found here to be shown again or read.
mv::Track first_timecode_track(mv::Movie m) {
    const int32_t n = qt().movie_track_count(m);
    for (int32_t i = 1; i <= n; ++i) {
        mv::Track t = qt().movie_track(m, i);
        if (t && qt().media_type(qt().track_media(t)) == mv::kTimecodeMedia) return t;
    }
    return nullptr;
}

// Without an argument the stored choice is simply applied again.
void *timecodevis_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    if (ac > 0 && av) x->timecodevis = atom_getlong(av) != 0 ? 1 : 0;
    pxm_qt_movie_timecodevis(x);
    return nullptr;
}

void *timecodeinfo_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    mv::Track t = x->movie ? first_timecode_track(x->movie) : nullptr;
    mv::TimeCodeDef def;
    mv::TimeCodeRecord rec;
    // Everything is read at the movie's current time. No track, no code at that time, or a frame
    // duration that could not be divided by gives an answer of zero atoms rather than an error.
    if (!t || qt().track_timecode(t, qt().movie_time(x->movie), &def, &rec) != mv::kOk || def.frame_duration <= 0) {
        *ac = 0;
        return nullptr;
    }
    if (t_pxm_result r = movie_answer(ac, av, 4)) return word(r);
    atom_setsym(*av, gensym(def.flags & mv::kTimeCodeDropFrame ? "drop" : "nondrop"));
    atom_setsym(*av + 1, gensym(def.flags & mv::kTimeCodeCounter ? "counter" : "timer"));
    // The exact rate, next to the whole number of frames counted in a second: a scale of 30000
    // with a frame duration of 1001 gives about 29.97, while frames_per_second would be 30.
    atom_setfloat(*av + 2, static_cast<float>(static_cast<double>(def.scale) / def.frame_duration));
    atom_setlong(*av + 3, def.frames_per_second);
    return nullptr;
}

void *timecode_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    mv::Track t = x->movie ? first_timecode_track(x->movie) : nullptr;
    mv::TimeCodeDef def;
    mv::TimeCodeRecord rec;
    if (!t || qt().track_timecode(t, qt().movie_time(x->movie), &def, &rec) != mv::kOk) {
        *ac = 0;
        return nullptr;
    }
    // A counter answers one atom; a clock-style code answers four: hours, minutes, seconds and
    // frames. Callers have to go by the count they get back.
    if (def.flags & mv::kTimeCodeCounter) {
        if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
        atom_setlong(*av, rec.counter);
        return nullptr;
    }
    if (t_pxm_result r = movie_answer(ac, av, 4)) return word(r);
    // The top bit of the minutes is a sign flag, not part of the number: 0x85 masked with 0x7f
    // leaves 5 minutes.
    long minutes = rec.minutes & 0x7f;
    long hours = rec.hours;
    if ((def.flags & mv::kTimeCodeNegativeOK) && (rec.minutes & 0x80)) hours = -hours;
    atom_setlong(*av, hours);
    atom_setlong(*av + 1, minutes);
    atom_setlong(*av + 2, rec.seconds);
    atom_setlong(*av + 3, rec.frames);
    return nullptr;
}

void *timescale_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    atom_setlong(*av, x->movie ? qt().movie_timescale(x->movie) : 0);
    return nullptr;
}

void *framecount_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    // Counted afresh on each request by stepping through the movie, so a long movie costs time
    // here. The count is limited to what 32 bits hold.
    atom_setlong(*av, x->movie ? static_cast<t_atom_long>(std::min<long>(pxm_qt_movie_framecount(x), INT32_MAX)) : 0);
    return nullptr;
}

void *fps_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    atom_setfloat(*av, x->movie ? static_cast<float>(pxm_qt_movie_fps(x)) : 0.0f);
    return nullptr;
}

void *movierate_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    // The rate is 16.16 fixed point: 65536 is normal speed, 98304 answers 1.5, and a negative
    // value means playing backwards.
    atom_setfloat(*av, x->movie ? static_cast<float>(qt().movie_rate(x->movie) / 65536.0) : 0.0f);
    return nullptr;
}

void *moviedim_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 2)) return word(r);
    // The right and bottom edges stand for width and height, which holds for a rectangle that
    // begins at 0, 0 as pxm_qt_movie_newmovie sets it.
    atom_setlong(*av, x->movie ? x->rect.right : 0);
    atom_setlong(*av + 1, x->movie ? x->rect.bottom : 0);
    return nullptr;
}

void *unique_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    if (ac > 0 && av) x->unique = atom_getlong(av) != 0 ? 1 : 0;
    // Done on each set, even when the value does not change, so the sample output before no longer
    // holds back the next frame.
    movie_uniquereset(x);
    return nullptr;
}

}  // namespace

double pxm_qt_movie_fps(pxm_qt_movie *x) {
    if (!x->movie) return 0;
    // Zero means not known yet, so a movie whose rate cannot be found is searched again at each
    // call. pxm_qt_movie_dispose resets the cache for the next movie.
    if (x->fps != 0) return x->fps;
    double fps = 0;
    const int32_t n = qt().movie_track_count(x->movie);
    for (int32_t i = 1; i <= n && fps == 0; ++i) {
        mv::Track t = qt().movie_track(x->movie, i);
        mv::Media md = qt().track_media(t);
        if (!md || !qt().media_has_characteristic(md, mv::kVideoFrameRateCharacteristic)) continue;
        // For MPEG media the rate the media publishes is used, a 16.16 fixed-point number, in
        // place of one computed from the sample count.
        if (qt().media_has_characteristic(md, mv::kMpegCharacteristic)) {
            qt().movie_task(x->movie, 0);
            fps = qt().media_published_rate(md) / 65536.0;
        } else {
            // The display duration comes from an entry point that may be absent, so both the
            // version flag and the pointer are tested before the cast; otherwise the plain media
            // duration is used.
            const double duration = qt_version().v7 && qt_version().entries[7]
                                        ? reinterpret_cast<mv::GetMediaDisplayDurationFn>(qt_version().entries[7])(md)
                                        : qt().media_duration(md);
            const double samples = qt().media_sample_count(md);
            const double scale = qt().media_timescale(md);
            // 300 samples at a time scale of 600 over a duration of 6000 give 300 * 600 / 6000 =
            // 30 frames a second. A duration of 0 gives 0 instead of a division by zero.
            fps = duration > 0 ? samples * scale / duration : 0;
        }
        break;  // the first such track
    }
    x->fps = fps;
    return fps;
}

// Puts the stored hints on the current movie, the counterpart of hint_set for values chosen before
// it was opened.
void pxm_qt_movie_applyhints(pxm_qt_movie *x) {
    if (!x->movie) return;
    for (int32_t bit : {kHintHighQuality, kHintSingleField, kHintDeinterlace}) {
        const char v = *hint_field(x, bit);
        // A field of -1 has not been set, so the movie keeps its own hint; 0 is a choice and
        // switches the hint off.
        if (v == -1) continue;
        if (bit == kHintDeinterlace && !qt_version().v65) continue;
        pxm_qt_movie_sethints(x, bit, v != 0);
    }
}

void pxm_qt_movie_timecodevis(pxm_qt_movie *x) {
    if (!x->movie) return;
    if (mv::Track t = first_timecode_track(x->movie)) qt().track_set_enabled(t, x->timecodevis != 0);
}

// Counts samples by counting successful steps from time 0. Without a movie the first step fails
// and the count is 0.
long pxm_qt_movie_framecount(pxm_qt_movie *x) {
    long count = 0, t = 0;
    for (;;) {
        long next = -1;
        if (!movie_step(x->movie, t, 1.0, &next)) break;
        ++count;
        // A damaged index that stands still ends the count.
        if (next >= 0 && next <= t) break;
        // The step from the last sample can succeed with next at -1. It is counted, and then the
        // negative t makes movie_step refuse. With samples at 0, 20 and 40 the steps give 20, 40
        // and -1, so the count is 3.
        t = next;
    }
    return count;
}

// Forgets the sample last output. With uniquelast at -1 the interval test in
// pxm_qt_movie_uniquestep cannot hold, so the next frame is looked up anew.
void movie_uniquereset(pxm_qt_movie *x) {
    x->uniquenext = 0x7fffffff;
    x->uniqueprev = 0x7fffffff;
    x->uniquelast = -1;
}

// Tells whether there is a new frame to output. With the mode off or no movie open the answer is
// true, so nothing is held back.
bool pxm_qt_movie_uniquestep(pxm_qt_movie *x) {
    if (!x->unique || !x->movie) return true;
    const long now = qt().movie_time(x->movie);
    // Inside the interval of the sample last output: nothing new.
    if (x->uniquelast >= 0 && now >= x->uniqueprev && now < x->uniquenext) return false;
    const mv::FourCC visual = mv::kVisual;
    mv::TimeValue next = -1, prev = -1;
    // Two searches bracket the current time. The forward one finds the next sample; the backward
    // one accepts an edge, so a sample starting exactly now counts as the current one. With
    // samples at 0, 20 and 40 and now at 25 they give 40 and 20, and times from 20 to 39 then
    // count as the same frame.
    qt().movie_next_time(x->movie, mv::kNextMediaSample, &visual, 1, static_cast<mv::TimeValue>(now), mv::kFixedOne,
                         &next, nullptr);
    qt().movie_next_time(x->movie, mv::kNextMediaSample | mv::kNextEdgeOK, &visual, 1, static_cast<mv::TimeValue>(now),
                         -mv::kFixedOne, &prev, nullptr);
    // No later sample leaves the interval open to the end, and no earlier one makes it begin at 0.
    x->uniquenext = next >= 0 ? next : 0x7fffffff;
    x->uniqueprev = prev >= 0 ? prev : 0;
    // The search may land on the sample already output although the time lay outside the old
    // interval; that is still no new frame.
    if (x->uniquelast == x->uniqueprev) return false;
    x->uniquelast = x->uniqueprev;
    qt().movie_task(x->movie, 0);
    return true;
}

// Judges by the first enabled visual track alone, so MPEG media in a later track do not count.
bool pxm_qt_movie_hasmpeg(mv::Movie m) {
    mv::Track t = movie_firstvisualtrack(m);
    mv::Media md = t ? qt().track_media(t) : nullptr;
    return md && qt().media_has_characteristic(md, mv::kMpegCharacteristic);
}

// The test needs an entry point that may be absent; without it the answer is false. Disabled
// tracks are examined too.
bool pxm_qt_movie_hasdisplayoffsets(mv::Movie m) {
    if (!m || !qt_version().v7 || !qt_version().entries[0]) return false;
    auto contains = reinterpret_cast<mv::MediaContainsDisplayOffsetsFn>(qt_version().entries[0]);
    const int32_t n = qt().movie_track_count(m);
    for (int32_t i = 1; i <= n; ++i)
        if (mv::Media md = qt().track_media(qt().movie_track(m, i)); md && contains(md)) return true;
    return false;
}

void movie_setvolume(pxm_qt_movie *x) {
    if (!x->movie) return;
    // When either symbol names something, the movie itself is silenced. x->vol stays as it was, so
    // the volume returns once neither is set and this runs again.
    const bool routed = (x->soc && x->soc != _pxm_sym_nothing) || (x->socremembered && x->socremembered != _pxm_sym_nothing);
    qt().movie_set_volume(x->movie, routed ? 0 : static_cast<int16_t>(x->vol * 255));
}

// Tracks are numbered from 1, and disabled ones are passed over. A null movie gives nullptr, which
// lets callers pass x->movie unchecked.
mv::Track movie_firstvisualtrack(mv::Movie m) {
    if (!m) return nullptr;
    const int32_t n = qt().movie_track_count(m);
    for (int32_t i = 1; i <= n; ++i) {
        mv::Track t = qt().movie_track(m, i);
        mv::Media md = qt().track_media(t);
        if (t && md && qt().track_enabled(t) && qt().media_has_characteristic(md, mv::kVisual)) return t;
    }
    return nullptr;
}

void movie_info_attrs(MovieAttrs &a) {
    t_symbol *chr = _pxm_sym_char, *lng = _pxm_sym_long, *sym = _pxm_sym_symbol, *f32 = _pxm_sym_float32;
    a["vol"] = movie_attr("vol", f32, kMovieAttrUser, vol_get, vol_set);
    a["poster"] = movie_attr("poster", lng, kMovieAttrUser, poster_get, poster_set);
    a["movie_name"] = movie_attr("movie_name", sym, kMovieAttrUser, name_get, name_set);
    a["moviename"] = movie_attr("moviename", sym, kMovieAttrUser, name_get, name_set);
    a["moviepath"] = movie_attr("moviepath", sym, kMovieAttrReadOnly, path_get, nullptr);
    a["highquality"] = movie_attr("highquality", chr, kMovieAttrUser, hint_get, hint_set);
    a["singlefield"] = movie_attr("singlefield", chr, kMovieAttrUser, hint_get, hint_set);
    a["deinterlace"] = movie_attr("deinterlace", chr, kMovieAttrUser, hint_get, hint_set);
    // With no getter, the field is named by its offset; the setter is there because a change must
    // also reset the sample bounds.
    a["unique"] = movie_attr("unique", chr, kMovieAttrUser, nullptr, unique_set, offsetof(pxm_qt_movie, unique));
    a["timecodevis"] = movie_attr("timecodevis", chr, kMovieAttrUser, nullptr, timecodevis_set,
                                  offsetof(pxm_qt_movie, timecodevis));
    // Four is the most this can answer; the time code getters may give fewer atoms, or none.
    a["timecodeinfo"] = movie_attr_array("timecodeinfo", _pxm_sym_atom, 4, kMovieAttrReadOnly, timecodeinfo_get, nullptr);
    a["timecode"] = movie_attr_array("timecode", _pxm_sym_atom, 4, kMovieAttrReadOnly, timecode_get, nullptr);
    a["timescale"] = movie_attr("timescale", lng, kMovieAttrReadOnly, timescale_get, nullptr);
    a["framecount"] = movie_attr("framecount", lng, kMovieAttrReadOnly, framecount_get, nullptr);
    a["fps"] = movie_attr("fps", f32, kMovieAttrReadOnly, fps_get, nullptr);
    a["movierate"] = movie_attr("movierate", f32, kMovieAttrReadOnly, movierate_get, nullptr);
    a["movie_dim"] = movie_attr_array("movie_dim", lng, 2, kMovieAttrReadOnly, moviedim_get, nullptr);
    a["moviedim"] = movie_attr_array("moviedim", lng, 2, kMovieAttrReadOnly, moviedim_get, nullptr);
}

}  // namespace pxm
