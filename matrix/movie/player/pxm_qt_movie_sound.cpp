// Sound output to the audio engine: "soc" names a spigot~; the movie claims the spigot's
// connection record (one movie a spigot~), extracts its sound into an AIFF-C file of 2-channel
// big-endian 32-bit floats in the audio cache (or reuses the file a valid record names), has the
// spigot's file player open it, and from then on stands at rate 0 while the player plays and
// times it. The extraction runs a chunk of 4,096 frames per main-thread pass and writes beside
// its target, which it replaces only when complete.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "matrix/core/pxm_settings.h"
#include "matrix/movie/cache/pxm_qt_spigotcache.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/pxm_qt_start.h"
#include "pxm_atom.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_linklist.h"
#include "pxm_memory.h"
#include "pxm_xml.h"
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_attr.h"
#include "rux_notify.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_sndfile.h"
#include "rux_symbol.h"
#include "rux_sysfile.h"
#include "rux_sysmem.h"
#include "rux_systime.h"

namespace pxm {

namespace {

// Moves a movie's sound to the player in a chain of steps. A new soc name claims the record; that,
// or a spigot~ that reports itself connected, then looks up the player and exports the sound.
// Export reuses a file or queues passes of pxm_qt_soc_extractfill, and a usable file is opened and
// cued. Once the player has confirmed both cues, play starts and takeover stops the movie, until
// handback returns time and rate to it. The state between steps sits in one Sound for each movie.
// Without v7() a new name is just stored and the movie routed again.
constexpr uint32_t kChunk = 4096;
constexpr uint32_t kFrameBytes = 8;  // 2 channels of 32-bit floats
constexpr size_t kMostName = 1024;

// The connection record a spigot symbol carries as its thing.
struct Connection {
    // Null while no spigot~ has entered itself, as in a record the movie has just created.
    // pxm_qt_soc_release frees the record only in that case.
    void *spigot;
    // The movie that holds the claim, or null when the spigot~ is free to be claimed.
    pxm_qt_movie *movie;
};

// One extraction in progress. It is handed to Sound when export has set everything up and
// destroyed in pxm_qt_soc_extractend, so its presence there means that a run is going on and a
// second one is refused.
struct Extraction {
    mv::AudioExtraction handle = nullptr;
    double rate = 0;
    // The length of the movie in frames, while remaining starts from the longest sound media. At
    // 44,100 frames a second, a 10 second movie with 8 seconds of sound has a total of 441,000 and
    // starts with 352,800 remaining.
    uint32_t total = 0;
    uint32_t extracted = 0;
    uint32_t remaining = 0;
    std::vector<char> buffer;
    t_sysfile *file = nullptr;
    std::string temp;    // full path written
    std::string target;  // full path it becomes
};

// What a movie knows about its player, reached through x->sound. player and playername belong
// together, and openfile is set only after the player has accepted a file.
struct Sound {
    void *player = nullptr;
    t_symbol *playername = nullptr;
    t_symbol *openfile = nullptr;
    // The speed for the player, with its sign giving the direction. It is taken from the movie at
    // takeover, or set by pxm_qt_soc_setrate, and given back to the movie at handback.
    double savedrate = 0;
    // True from takeover to handback, while the movie is held at rate 0 and its time has to be
    // asked of the player.
    bool driving = false;
    // Set by the first success reported, after which report stays silent until a new extraction or
    // a newly opened movie clears it. Failures do not set it.
    bool reported = false;
    // 0 while no cue is confirmed, otherwise the number of the cue confirmed first, 2 or 3.
    int cuestate = 0;
    std::unique_ptr<Extraction> extraction;
};

// Allocates on first use, so x->sound is never null after a call. Code that must not create the
// state tests x->sound itself, as movie_sound_free does.
Sound &state(pxm_qt_movie *x) {
    if (!x->sound) x->sound = new Sound;
    return *static_cast<Sound *>(x->sound);
}

bool v7() { return qt_version().v7; }
bool named(t_symbol *s) { return s && s->name[0]; }
t_symbol *box_ns() { return gensym("box"); }

// "spigot_<name>", the name cut to fit.
t_symbol *spigot_symbol(t_symbol *name) {
    std::string n = name ? name->name : "";
    if (n.size() > kMostName) n.resize(kMostName);
    return gensym(("spigot_" + n).c_str());
}

// Null means an empty name or a spigot symbol that carries no record yet.
Connection *connection(t_symbol *name) {
    return named(name) ? static_cast<Connection *>(spigot_symbol(name)->thing) : nullptr;
}

void report(pxm_qt_movie *x, const std::string &path, bool ok) {
    Sound &s = state(x);
    if (s.reported) return;
    if (ok) s.reported = true;
    t_atom a[2];
    atom_setsym(a, path.empty() ? movie_syms().none : gensym(path.c_str()));
    atom_setlong(a + 1, ok ? 1 : 0);
    movie_notifyargs_deferred(x, gensym("socexport"), 2, a);
}

long send_long(void *o, const char *msg, long v) {
    t_atom a;
    atom_setlong(&a, v);
    return reinterpret_cast<intptr_t>(object_method_typed(o, gensym(msg), 1, &a, nullptr));
}

void send_float(void *o, const char *msg, double v) {
    t_atom a;
    atom_setfloat(&a, static_cast<float>(v));
    object_method_typed(o, gensym(msg), 1, &a, nullptr);
}

void send_sym(void *o, const char *msg, t_symbol *s) {
    t_atom a;
    atom_setsym(&a, s);
    object_method_typed(o, gensym(msg), 1, &a, nullptr);
}

// Asked before an open to see whether a file has to be closed, and after it to see whether the
// open worked.
bool player_valid(void *player) { return reinterpret_cast<intptr_t>(object_method(player, gensym("getvalid"))) != 0; }

t_symbol *moviepath(pxm_qt_movie *x) {
    t_symbol *p = object_attr_getsym(x, gensym("moviepath"));
    return p ? p : _pxm_sym_nothing;
}

// Returns 0 when the path cannot be resolved or its date cannot be read.
uint32_t moddate(const std::string &full) {
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    uint32_t date = 0;
    if (path_frompathname(full.c_str(), &path, name) != 0 || path_getfilemoddate(name, path, &date) != 0) return 0;
    return date;
}

// Converts movie time units to milliseconds: 900 units at a timescale of 600 give 1,500 ms. A
// timescale that is not positive gives 0 instead of a division by zero.
double ms_of(pxm_qt_movie *x, long t) {
    const long scale = qt().movie_timescale(x->movie);
    return scale > 0 ? static_cast<double>(t) / scale * 1000.0 : 0.0;
}

void preload(void *player, long cue, double start, double end) {
    t_atom a[4];
    atom_setlong(a, cue);
    atom_setfloat(a + 1, static_cast<float>(start));
    atom_setfloat(a + 2, static_cast<float>(end));
    atom_setlong(a + 3, 1);
    object_method_typed(player, gensym("preload"), 4, a, nullptr);
}

// Where the movie is being driven, call pxm_qt_soc_handback first. Handback needs player and
// openfile, and once they are cleared here it returns at once and leaves the movie at rate 0.
void pxm_qt_soc_detachplayer(pxm_qt_movie *x) {
    Sound &s = state(x);
    if (!v7() || !s.player) return;
    if (named(s.openfile)) send_sym(s.player, "fclose", _pxm_sym_nothing);
    s.openfile = nullptr;
    // Undoes the object_attach made in pxm_qt_movie_spigot_connected, and so must run while
    // playername is still known.
    if (named(s.playername)) object_detach(box_ns(), s.playername, x);
    s.player = nullptr;
    s.playername = nullptr;
}

void pxm_qt_soc_release(pxm_qt_movie *x) {
    if (!v7()) return;
    // While the connection is suspended soc is empty but the record is still claimed under the
    // remembered name, so that name is used as the fallback.
    t_symbol *name = named(x->soc) ? x->soc : x->socremembered;
    Connection *c = connection(name);
    if (!c) return;
    if (c->movie == x) {
        c->movie = nullptr;
        // A record that a spigot~ has entered itself in is still in use and is only unclaimed. One
        // without a spigot~ has no user left, so it is taken off the symbol and freed.
        if (!c->spigot) {
            spigot_symbol(name)->thing = nullptr;
            sysmem_freeptr(c);
        }
    } else {
        pxm_object_error(x, "pxm.qt.movie: error detaching from spigot~ %s - already detached", name ? name->name : "");
    }
}

long pxm_qt_soc_claim(pxm_qt_movie *x) {
    if (!v7() || !named(x->soc)) return PXM_ERR_GENERIC;
    t_symbol *s = spigot_symbol(x->soc);
    auto *c = static_cast<Connection *>(s->thing);
    // A movie may claim a name before any spigot~ has it. The zeroed record made here then waits
    // on the symbol with a null spigot.
    if (!c) {
        c = reinterpret_cast<Connection *>(sysmem_newptrclear(sizeof(Connection)));
        if (!c) return PXM_ERR_OUT_OF_MEM;
        s->thing = c;
    }
    // Claiming again what this movie already holds succeeds.
    if (c->movie && c->movie != x) {
        pxm_object_error(x, "pxm.qt.movie: only 1 instance of pxm.qt.movie can connect to spigot~ %s at a time", x->soc->name);
        return PXM_ERR_GENERIC;
    }
    c->movie = x;
    return PXM_ERR_NONE;
}

// Sends two ranges in milliseconds: cue 2 runs from the present time to the end in the direction
// of play, and cue 3 covers the whole loop or movie. For a movie of 6,000 units at time 1,500,
// playing forward without a loop, they are 1,500 to 6,000 and 0 to 6,000. With a loop from 1,000
// to 4,000 they are 1,500 to 4,000 and 1,000 to 4,000.
void pxm_qt_soc_cue(pxm_qt_movie *x) {
    Sound &s = state(x);
    if (!v7() || !x->movie || !s.player || !named(s.openfile)) return;
    // Both confirmations have to arrive anew for these cues, so one left from earlier cues must
    // not count as the first.
    s.cuestate = 0;
    const long t = qt().movie_time(x->movie), d = qt().movie_duration(x->movie);
    // Backward play ends at the present time instead of starting there: at 1,500 without a loop,
    // cue 2 is 0 to 1,500.
    const bool back = s.savedrate < 0;
    long a = 0, b = 0;
    if (!x->loop) {
        a = back ? 0 : t;
        b = back ? t : d;
        // Nothing is left to play in this direction, so no cue is sent and no confirmation will
        // start the player.
        if (a == b) return;
    } else {
        a = back ? x->loopstart : t;
        b = back ? t : x->loopend;
    }
    preload(s.player, 2, ms_of(x, a), ms_of(x, b));
    preload(s.player, 3, ms_of(x, x->loop ? x->loopstart : 0), ms_of(x, x->loop ? x->loopend : d));
}

void pxm_qt_soc_openfile(pxm_qt_movie *x, t_symbol *file) {
    Sound &s = state(x);
    if (!v7() || !s.player || !x->movie || !named(file)) return;
    if (player_valid(s.player)) send_sym(s.player, "fclose", _pxm_sym_nothing);
    send_sym(s.player, "open", file);
    // openfile is assigned only past this check, because the other methods take a named openfile
    // to mean that the player can be cued and played.
    if (!player_valid(s.player)) {
        pxm_object_error(x, "pxm.qt.movie: error reading sound data for SOC playback");
        return;
    }
    s.openfile = file;
    send_long(s.player, "loopone", x->loop == 1 || x->loop == 2 ? 3 : 0);
    send_long(s.player, "looppalin", x->loop == 2 ? 1 : 0);
    // Cueing comes last, since it needs openfile; playback starts later, when the confirmations
    // reach movie_sound_notify.
    pxm_qt_soc_cue(x);
    pxm_qt_spigotcache_autopurge();
}

// Fetches the first value of each of the spigot's two timing vectors. The callers add them and
// treat the sum as milliseconds. Both results stay 0 when there is no spigot~ or a vector is
// missing.
void pxm_qt_soc_timing(pxm_qt_movie *x, double *first, double *second) {
    *first = *second = 0;
    Connection *c = connection(x->soc);
    if (!c || !c->spigot) return;
    struct Vector {
        void *unused;
        float *value;
    };
    Vector *a = nullptr, *b = nullptr;
    object_method(c->spigot, gensym("timingvectors"), &a, &b);
    if (a && b && a->value && b->value) {
        *first = *a->value;
        *second = *b->value;
    }
}

// Takes the movie's rate over into savedrate and stops the movie. A second call while driving does
// nothing, which keeps savedrate from being overwritten with the movie's rate of 0.
void pxm_qt_soc_takeover(pxm_qt_movie *x) {
    Sound &s = state(x);
    if (!v7() || s.driving || !s.player || !named(s.openfile) || !x->movie) return;
    // The movie's rate is a 16.16 fixed-point number, so 65,536 means 1.0 and -32,768 means -0.5.
    const double rate = qt().movie_rate(x->movie) / 65536.0;
    // A movie that stands still does not wipe out a rate stored earlier by pxm_qt_soc_setrate.
    // With a movie rate of 0 and a savedrate of 1.0, the 1.0 is kept for the player.
    if (rate != 0 || s.savedrate == 0) {
        s.savedrate = rate;
        qt().movie_set_rate(x->movie, 0);
    }
    s.driving = true;
    pxm_qt_movie_loopcancel(x);
}

void pxm_qt_soc_play(pxm_qt_movie *x) {
    Sound &s = state(x);
    if (!v7() || !s.player || !x->movie) return;
    // A looping movie names both cues, 2 for the rest of the current round and 3 for the whole
    // loop. Otherwise cue 2 alone plays to the end.
    if (x->loop == 1 || x->loop == 2) {
        t_atom a[2];
        atom_setlong(a, 2);
        atom_setlong(a + 1, 3);
        object_method_typed(s.player, gensym("list"), 2, a, nullptr);
    } else {
        send_long(s.player, "int", 2);
    }
    // Takeover has to come before the speed is sent, because it is what fills savedrate from the
    // movie.
    pxm_qt_soc_takeover(x);
    send_float(s.player, "speedgimme", s.savedrate);
}

// Ends the player's control and sets the movie to where the sound stands. With ended true, that is
// the end of the loop or movie in the direction of play; otherwise it is the time the spigot~
// reports.
void pxm_qt_soc_handback(pxm_qt_movie *x, bool ended) {
    Sound &s = state(x);
    if (!v7() || !s.player || !named(s.openfile) || !s.driving || !x->movie) return;
    long t = 0;
    if (ended) {
        if (s.savedrate >= 0) t = x->loop ? x->loopend : qt().movie_duration(x->movie);
        else t = x->loop ? x->loopstart : 0;
    } else {
        double a = 0, b = 0;
        pxm_qt_soc_timing(x, &a, &b);
        // From milliseconds back to movie units: at a timescale of 600, a sum of 1,500 ms gives
        // 900.
        t = static_cast<long>(qt().movie_timescale(x->movie) * (a + b) / 1000.0);
    }
    // The time is set before the rate, so that the movie starts running from the right place.
    qt().movie_set_time(x->movie, static_cast<mv::TimeValue>(t));
    qt().movie_set_rate(x->movie, static_cast<mv::Fixed>(s.savedrate * 65536.0));
    // With savedrate at 0 the next takeover reads the rate from the movie again.
    s.savedrate = 0;
    x->timemoved = 1;
    s.driving = false;
}

void setvolume_for_soc(pxm_qt_movie *x) { movie_setvolume(x); }

// ---- extraction ----

void extraction_free(pxm_qt_movie *x) { state(x).extraction.reset(); }

// The movie's record file: the audio file and the movie's dates.
void write_record(pxm_qt_movie *x, const Extraction &e) {
    t_symbol *mp = moviepath(x);
    // The record identifies its movie by path and file date, so a movie without a disk path gets
    // none.
    if (!named(mp) || mp == movie_syms().none) {
        pxm_object_error(x, "pxm.qt.movie: movie is not a disk file");
        return;
    }
    const std::string name = pxm_qt_spigotcache_recordname(mp, x->reqname);
    if (name.empty()) return;
    t_pxm_xml_document *doc = pxm_xml_document_new();
    if (!doc) return;
    t_pxm_xml_element *root = pxm_xml_document_createelement(doc, gensym("spigot-data"));
    t_pxm_xml_element *src = pxm_xml_document_createelement(doc, gensym("sourcemovie"));
    t_pxm_xml_element *aud = pxm_xml_document_createelement(doc, gensym("audiofile"));
    auto set_long = [&](t_pxm_xml_element *el, const char *attr, long v) {
        t_atom a;
        atom_setlong(&a, v);
        pxm_xml_element_setattribute(el, gensym(attr), 1, &a);
    };
    if (root && src && aud) {
        set_long(root, "lastaccess", static_cast<long>(systime_seconds()));
        qt_xml_settext(doc, src, "path", mp->name);
        // Both durations are counts of frames at the extraction rate, not seconds or movie units.
        set_long(src, "movieduration", static_cast<long>(e.total));
        set_long(src, "audioduration", static_cast<long>(e.extracted));
        set_long(src, "moddate", static_cast<long>(moddate(mp->name)));
        qt_xml_settext(doc, aud, "path", e.target);
        // This date is compared again before the file is reused, so the record may be written only
        // after the finished file has taken the target's place.
        set_long(aud, "moddate", static_cast<long>(moddate(e.target)));
        pxm_xml_node_appendchild(&root->node, &src->node);
        pxm_xml_node_appendchild(&root->node, &aud->node);
        pxm_xml_node_appendchild(&doc->node, &root->node);
        t_atom a;
        atom_setsym(&a, gensym(name.c_str()));
        // The record is registered with the cache only if it was written.
        if (pxm_xml_document_write(doc, nullptr, 1, &a) == PXM_ERR_NONE) pxm_qt_spigotcache_register(gensym(name.c_str()));
    }
    object_free(doc);
}

// The single way out of a running extraction, whether finished, failed or given up. It closes the
// session and the file, then either installs the file or removes it, and destroys the Extraction,
// so callers must not touch that object afterwards. Without an extraction it does nothing.
void pxm_qt_soc_extractend(pxm_qt_movie *x, bool aborted) {
    Sound &s = state(x);
    Extraction *e = s.extraction.get();
    if (!e) return;
    // The session is ended on the aborted path too; an error here is posted but does not spoil a
    // finished file.
    if (e->handle) {
        if (mv::Err err = qt().audio_end(e->handle)) pxm_object_post(x, "error %d mMovieAudioExtractionEnd", static_cast<int>(err));
        e->handle = nullptr;
    }
    bool ok = !aborted && e->file;
    if (ok) {
        // As long as the movie: the sound's end is padded with silence.
        if (e->extracted < e->total)
            sysfile_seteof(e->file, 0 + static_cast<t_ptr_size>(e->total) * kFrameBytes + 0);
        t_ptr_size eof = 0;
        sysfile_geteof(e->file, &eof);
        // Back to the start, so that the final header replaces the one written with a length of 0
        // before the sound was known.
        sysfile_setpos(e->file, SYSFILE_POS_START, 0);
        // Sound longer than the movie is kept whole, and shorter sound counts with its padding.
        // With a total of 441,000 and 352,800 extracted, the header gives 441,000 frames, or
        // 3,528,000 bytes.
        const uint32_t frames = std::max(e->total, e->extracted);
        if (short err = sndfile_writeheader(&e->file, mv::fourcc('A', 'I', 'F', 'F'), frames * kFrameBytes, 2, 4,
                                            static_cast<long>(e->rate), mv::fourcc('f', 'l', '3', '2'))) {
            pxm_object_error(x, "pxm.qt.movie: error %d SetupAIFFHeader on stop", static_cast<int>(err));
            ok = false;
        }
    }
    // The file is closed before it is moved, and also when the extraction is aborted.
    if (e->file) sysfile_close(e->file);
    e->file = nullptr;
    if (ok && path_replacewith(e->temp.c_str(), e->target.c_str()) != 0) ok = false;
    // On failure only the temporary file goes; a file already at the target path is left as it
    // was.
    if (!ok) ::unlink(e->temp.c_str());
    if (ok) {
        write_record(x, *e);
        pxm_qt_soc_openfile(x, gensym(e->target.c_str()));
    }
    // The report reads the target from the Extraction, so it has to precede the freeing.
    report(x, e->target, ok);
    extraction_free(x);
}

}  // namespace

// One pass of the extraction: it fetches up to 4,096 frames, appends them to the file and queues
// the next pass through fillq. With 10,000 frames remaining the full passes bring 4,096, 4,096 and
// 1,808, and a further pass finds nothing left and finishes, unless the completion flag has ended
// it earlier.
void pxm_qt_soc_extractfill(pxm_qt_movie *x) {
    Sound &s = state(x);
    Extraction *e = s.extraction.get();
    if (!v7() || !x->movie || !e) return;
    const uint32_t n = std::min(e->remaining, kChunk);
    if (n == 0) {
        pxm_qt_soc_extractend(x, false);
        return;
    }
    mv::AudioBufferList list;
    list.count = 1;
    list.buffers[0].channels = 2;
    list.buffers[0].size = static_cast<uint32_t>(e->buffer.size());
    list.buffers[0].data = e->buffer.data();
    // On input the number of frames wanted, on return the number delivered, which may be smaller.
    // The writing and counting below use the returned number.
    uint32_t frames = n, flags = 0;
    if (mv::Err err = qt().audio_fill(e->handle, &frames, &list, &flags)) {
        pxm_object_error(x, "pxm.qt.movie: error %d in mMovieAudioExtractionFillBuffer", static_cast<int>(err));
        pxm_qt_soc_extractend(x, true);
        return;
    }
    t_ptr_size count = static_cast<t_ptr_size>(frames) * kFrameBytes;
    if (count && sysfile_write(e->file, &count, e->buffer.data()) != 0) {
        pxm_object_error(x, "pxm.qt.movie: error %d in mMovieAudioExtractionFillBuffer", -36);
        pxm_qt_soc_extractend(x, true);
        return;
    }
    // The counters are unsigned, so a delivery larger than what remains must not push the
    // subtraction below 0, where it would wrap to a huge count.
    e->remaining -= std::min(e->remaining, frames);
    e->extracted += frames;
    // An empty delivery also counts as the end; otherwise the passes could go on forever without
    // progress.
    if ((flags & mv::kExtractionComplete) || frames == 0) pxm_qt_soc_extractend(x, false);
    else if (x->fillq) qelem_set(x->fillq);
}

namespace {

// Gives the length of the longest sound media in seconds. Each media is measured in its own
// timescale, which can differ from the movie's: 88,200 units at 44,100 are 2 seconds.
double pxm_qt_soc_soundseconds(mv::Movie m) {
    double most = 0;
    const long scale = qt().movie_timescale(m);
    const int32_t n = qt().movie_track_count(m);
    // Tracks are numbered from 1.
    for (int32_t i = 1; i <= n; ++i) {
        mv::Track t = qt().movie_track(m, i);
        mv::Media md = t ? qt().track_media(t) : nullptr;
        if (!md || qt().media_type(md) != mv::kSoundMedia) continue;
        // A timescale of 0 is raised to 1, so the division is defined.
        const double d = static_cast<double>(qt().media_duration(md)) / std::max<long>(1, qt().media_timescale(md));
        most = std::max(most, d);
    }
    return scale > 0 ? most : 0;
}

// The audio file a valid record names, or empty.
std::string reusable(pxm_qt_movie *x, t_symbol *mp) {
    const std::string name = pxm_qt_spigotcache_recordname(mp, x->reqname);
    struct stat st;
    if (name.empty() || ::stat(name.c_str(), &st) != 0) return std::string();
    t_pxm_xml_document *doc = pxm_xml_document_new();
    if (!doc) return std::string();
    t_atom a;
    atom_setsym(&a, gensym(name.c_str()));
    std::string audio;
    if (pxm_xml_document_read(doc, nullptr, 1, &a) == PXM_ERR_NONE) {
        t_pxm_xml_element *src = qt_xml_first(doc, "sourcemovie"), *aud = qt_xml_first(doc, "audiofile"),
                          *root = qt_xml_first(doc, "spigot-data");
        bool valid = true;
        // A record counts as valid only for the same movie path with the same file date. One
        // without a sourcemovie element skips these two tests and is judged by its audio file
        // alone.
        if (src) {
            if (qt_xml_text(src, "path") != mp->name) {
                pxm_object_error(x, "pxm.qt.movie: spigot XML file refers to a different movie than the current one");
                valid = false;
            } else if (static_cast<uint32_t>(pxm_xml_element_getattribute_long(src, gensym("moddate"))) != moddate(mp->name)) {
                valid = false;
            }
        }
        const std::string path = aud ? qt_xml_text(aud, "path") : std::string();
        // The audio file must still exist and carry the recorded date, so a file that was replaced
        // or edited is extracted anew.
        if (valid && !path.empty() && ::stat(path.c_str(), &st) == 0 &&
            static_cast<uint32_t>(pxm_xml_element_getattribute_long(aud, gensym("moddate"))) == moddate(path)) {
            audio = path;
            if (root) {
                t_atom now;
                atom_setlong(&now, static_cast<long>(systime_seconds()));
                pxm_xml_element_setattribute(root, gensym("lastaccess"), 1, &now);
            }
            // The record is saved again to keep the renewed lastaccess. The audio file is reused
            // even if this write fails.
            pxm_xml_document_write(doc, nullptr, 1, &a);
            pxm_qt_spigotcache_register(gensym(name.c_str()));
        }
    }
    object_free(doc);
    return audio;
}

// The audio file's full path for the movie; empty (posted) when there is none.
std::string audio_target(pxm_qt_movie *x, t_symbol *mp) {
    const t_atom where = spigot_cache_get();
    // A setting of the number 0 puts the audio beside the movie under its full name, so
    // /films/clip.mov gives /films/clip.mov.aif. With other settings the file goes into a cache
    // folder.
    if (where.a_type == A_LONG && where.a_w.w_long == 0) {
        if (!named(mp) || mp == movie_syms().none) {
            pxm_object_error(x, "pxm.qt.movie: cannot extract audio from non-disk-based movies");
            return std::string();
        }
        return std::string(mp->name) + ".aif";
    }
    std::string folder = pxm_qt_spigotcache_folder(0);
    if (folder.empty()) folder = pxm_qt_spigotcache_folder(1);
    // The last component of the requested name (it may be an address or hold folders).
    std::string leaf = named(x->reqname) ? x->reqname->name : (named(mp) ? mp->name : "");
    // A requested name of films/clip.mov becomes clip.mov, so the file lies directly in the cache
    // folder and the name cannot lead out of it.
    if (const size_t slash = leaf.find_last_of('/'); slash != std::string::npos) leaf = leaf.substr(slash + 1);
    if (leaf.size() > kMostName) leaf.resize(kMostName);
    // A name that ends in a slash leaves an empty last component and is refused here, as are the
    // two directory names.
    if (folder.empty() || leaf.empty() || leaf == "." || leaf == "..") {
        pxm_object_error(x, "pxm.qt.movie: error resolving path name for audio extraction");
        return std::string();
    }
    return folder + "/" + leaf + ".aif";
}

bool has_sound(mv::Movie m) {
    const int32_t n = qt().movie_track_count(m);
    for (int32_t i = 1; i <= n; ++i) {
        mv::Track t = qt().movie_track(m, i);
        mv::Media md = t ? qt().track_media(t) : nullptr;
        if (md && qt().media_type(md) == mv::kSoundMedia) return true;
    }
    return false;
}

// Looks for a reusable file first and sets up an extraction only if there is none. It returns
// before any sound has been read, as the reading is done later by pxm_qt_soc_extractfill.
void *pxm_qt_movie_exportaudio(pxm_qt_movie *x, t_symbol *, long, t_atom *) {
    if (!v7() || !x->movie) return nullptr;
    Sound &s = state(x);
    // A running extraction is left to finish, so repeated requests do not start another beside it.
    if (s.extraction) return nullptr;
    t_symbol *mp = moviepath(x);
    if (!named(mp) || mp == movie_syms().none) {
        pxm_object_error(x, "pxm.qt.movie: movie is not a disk file");
        report(x, std::string(), false);
        return nullptr;
    }
    const std::string reuse = reusable(x, mp);
    // This comes before reported is cleared, so a reused file is announced only if no success has
    // been reported yet for the opened movie.
    if (!reuse.empty()) {
        pxm_qt_soc_openfile(x, gensym(reuse.c_str()));
        report(x, reuse, true);
        return nullptr;
    }
    s.reported = false;
    if (pxm_qt_movie_hasmpeg(x->movie)) {
        pxm_object_error(x, "pxm.qt.movie: cannot extract audio from MPEG movies");
        report(x, std::string(), false);
        return nullptr;
    }
    const std::string target = audio_target(x, mp);
    if (target.empty() || !has_sound(x->movie)) {
        report(x, target, false);
        return nullptr;
    }
    auto e = std::make_unique<Extraction>();
    e->target = target;
    if (mv::Err err = qt().audio_begin(x->movie, 0, &e->handle)) {
        pxm_object_error(x, "pxm.qt.movie: error %d in MovieAudioExtractionBegin", static_cast<int>(err));
        return nullptr;
    }
    // Undoes a setup that stopped halfway. temp is empty until the file exists, so nothing is
    // unlinked before that, and the Extraction itself dies with e because it has not yet been
    // handed to Sound.
    auto fail = [&](const std::string &) {
        if (e->file) sysfile_close(e->file);
        e->file = nullptr;
        if (!e->temp.empty()) ::unlink(e->temp.c_str());
        if (mv::Err err = qt().audio_end(e->handle))
            pxm_object_error(x, "pxm.qt.movie: error %d in MovieAudioExtractionEnd", static_cast<int>(err));
        report(x, target, false);
        return nullptr;
    };
    mv::AudioChannelLayout layout;
    layout.tag = 0x650002;
    if (mv::Err err = qt().audio_set_property(e->handle, mv::kExtractionAudio, mv::kPropChannelLayout, sizeof layout, &layout)) {
        pxm_object_error(x, "pxm.qt.movie: error %d setting AudioChannelLayout for SOC", static_cast<int>(err));
        return fail(target);
    }
    mv::AudioStreamDescription d;
    size_t used = 0;
    // The description is read first and then changed in part, so that the sample rate offered by
    // the session is kept; it becomes the rate of the file and of all frame counts.
    mv::Err err = qt().audio_get_property(e->handle, mv::kExtractionAudio, mv::kPropStreamDescription, sizeof d, &d, &used);
    if (!err) {
        d.flags = mv::kAudioFloat | mv::kAudioBigEndian | mv::kAudioPacked;
        d.bytes_per_packet = kFrameBytes;
        d.frames_per_packet = 1;
        d.bytes_per_frame = kFrameBytes;
        d.channels = 2;
        d.bits = 32;
        err = qt().audio_set_property(e->handle, mv::kExtractionAudio, mv::kPropStreamDescription, sizeof d, &d);
    }
    if (err) {
        pxm_object_error(x, "pxm.qt.movie: error %d setting AudioStreamBasicDescription for SOC", static_cast<int>(err));
        return fail(target);
    }
    e->rate = d.sample_rate;
    // Written beside the target under a name of its own, which takes the target's place at the end.
    char temp[MAX_PATH_CHARS];
    if (path_createbeside(target.c_str(), temp, sizeof temp, &e->file) != 0 || !e->file) {
        // Cleared so that fail does not try to close a file that was never properly made.
        e->file = nullptr;
        pxm_object_error(x, "pxm.qt.movie: error creating temporary soc file");
        return fail(target);
    }
    e->temp = temp;
    // The length is still unknown, so this header says 0 bytes. It takes up the room at the start
    // of the file, and the sound is written after it.
    if (short herr = sndfile_writeheader(&e->file, mv::fourcc('A', 'I', 'F', 'F'), 0, 2, 4, static_cast<long>(e->rate),
                                         mv::fourcc('f', 'l', '3', '2'))) {
        pxm_object_error(x, "pxm.qt.movie: error %d SetupAIFFHeader", static_cast<int>(herr));
        return fail(target);
    }
    // Room for one full chunk, rounded up to a multiple of 16 bytes; 4,096 frames of 8 bytes are
    // 32,768, which already is one.
    e->buffer.assign((kFrameBytes * kChunk + 15) & ~size_t{15}, 0);
    const long scale = std::max<long>(1, qt().movie_timescale(x->movie));
    // A duration of 6,000 at a timescale of 600 is 10 seconds, which at 44,100 gives 441,000
    // frames. Fractions of a frame are dropped.
    e->total = static_cast<uint32_t>(static_cast<double>(qt().movie_duration(x->movie)) / scale * e->rate);
    e->remaining = static_cast<uint32_t>(pxm_qt_soc_soundseconds(x->movie) * e->rate);
    // From here on e is empty, and the passes find the extraction through the movie's Sound.
    s.extraction = std::move(e);
    if (x->fillq) qelem_set(x->fillq);
    return nullptr;
}

void pxm_qt_movie_spigot_connected(pxm_qt_movie *x) {
    if (!v7() || !named(x->soc)) return;
    Sound &s = state(x);
    Connection *c = connection(x->soc);
    // The player is looked up only when this movie holds the claim and a spigot~ has entered
    // itself in the record.
    if (c && c->movie == x && c->spigot) {
        auto *name = static_cast<t_symbol *>(object_method(c->spigot, gensym("sfplayname")));
        // An earlier player is let go first, so the movie is not left attached to it under the old
        // name.
        if (named(s.playername)) pxm_qt_soc_detachplayer(x);
        s.playername = name;
        if (named(name)) {
            s.player = object_findregistered(box_ns(), name);
            if (s.player) object_attach(box_ns(), name, x);
        }
    }
    // Export runs even without a player. The file is then made and recorded, while
    // pxm_qt_soc_openfile does nothing.
    if (x->movie) pxm_qt_movie_exportaudio(x, nullptr, 0, nullptr);
}

void *m_spigot_connected(pxm_qt_movie *x) {
    pxm_qt_movie_spigot_connected(x);
    return nullptr;
}

// Switches the movie to another spigot~, or to none when the name is empty. forget also drops the
// remembered name.
void pxm_qt_soc_change(pxm_qt_movie *x, t_symbol *name, bool forget) {
    if (v7()) {
        // The movie gets its time and rate back first, because this needs the player that is
        // detached below.
        pxm_qt_soc_handback(x, false);
        if (!named(name)) {
            if (!named(x->socremembered)) pxm_qt_soc_release(x);
            pxm_qt_soc_detachplayer(x);
            x->soc = _pxm_sym_nothing;
        } else {
            t_symbol *previous = x->soc;
            // The old claim is given up before the new one is made. This also works when both
            // names are the same, as the claim then makes or takes the record again.
            pxm_qt_soc_release(x);
            pxm_qt_soc_detachplayer(x);
            x->soc = name;
            if (pxm_qt_soc_claim(x) != PXM_ERR_NONE) {
                x->soc = _pxm_sym_nothing;
                // After a refused claim the movie goes back to the spigot~ it had. This nests one
                // level only, because soc is empty by then and the inner call therefore has no
                // previous name to return to.
                if (named(previous) && previous != name) {
                    pxm_qt_soc_change(x, previous, false);
                    return;
                }
            } else {
                pxm_qt_movie_spigot_connected(x);
            }
        }
    } else if (name != x->soc) {
        x->soc = name ? name : _pxm_sym_nothing;
        pxm_qt_movie_route(x);
    }
    if (forget) x->socremembered = _pxm_sym_nothing;
    setvolume_for_soc(x);
}

void *word(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

void *pxm_qt_movie_soc_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    // While the connection is suspended the remembered name is given, so the attribute keeps its
    // value when audio is switched off.
    t_symbol *s = named(x->soc) ? x->soc : (named(x->socremembered) ? x->socremembered : _pxm_sym_nothing);
    atom_setsym(*av, s);
    return nullptr;
}

void *pxm_qt_movie_soc_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    // An absent or non-symbol argument counts as the empty name, which disconnects.
    t_symbol *s = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : _pxm_sym_nothing;
    pxm_qt_soc_change(x, s, true);
    return nullptr;
}

void *pxm_qt_movie_dspstate_notify(pxm_qt_movie *x, long st) {
    // Only the state is stored here, reduced to 0 or 1. Further work is left to the dspq queue
    // element.
    x->dspstate = st ? 1 : 0;
    if (x->dspq) {
        qelem_unset(x->dspq);
        qelem_set(x->dspq);
    }
    return nullptr;
}

}  // namespace

// Follows the stored audio state. With audio on, a remembered name is connected again in full;
// with audio off, the movie plays by itself but keeps its claim, so no other movie can take the
// spigot~ meanwhile.
void pxm_qt_movie_socrestore(pxm_qt_movie *x) {
    if (!v7()) return;
    if (x->dspstate) {
        if (named(x->socremembered)) {
            t_symbol *name = x->socremembered;
            pxm_qt_soc_change(x, name, true);
        }
    } else if (named(x->soc)) {
        // The name is kept aside because soc is emptied before it can be remembered.
        t_symbol *name = x->soc;
        pxm_qt_soc_handback(x, false);
        pxm_qt_soc_detachplayer(x);
        x->soc = _pxm_sym_nothing;
        x->socremembered = name;  // the connection record stays claimed
        setvolume_for_soc(x);
    }
}

void *pxm_qt_soc_thing(pxm_qt_movie *x) { return named(x->soc) ? spigot_symbol(x->soc)->thing : nullptr; }

// Points each listed sound media at the spigot's record, or at null without a soc name. An error
// on one media does not stop the others, and clear empties the list afterwards.
void movie_sound_route(pxm_qt_movie *x, bool clear) {
    void *thing = pxm_qt_soc_thing(x);
    for (unsigned i = 0; i < x->soundcount; ++i) {
        if (const mv::Err err = qt().media_set_sound_output(static_cast<mv::Media>(x->soundmedia[i]), thing))
            pxm_object_error(x, "pxm.qt.movie: error %d setting media soc", static_cast<int>(err));
        if (clear) x->soundmedia[i] = nullptr;
    }
    if (clear) x->soundcount = 0;
}

// Changes the player's speed and stores it for handback, without touching the movie's own rate.
// Without an open file it does nothing.
void pxm_qt_soc_setrate(pxm_qt_movie *x, float rate) {
    Sound &s = state(x);
    if (!v7() || !s.player || !named(s.openfile)) return;
    s.savedrate = rate;
    send_float(s.player, "speedgimme", rate);
}

// Both steps do nothing when there is no driving or no extraction, so this can be called at any
// time.
void movie_sound_stop(pxm_qt_movie *x) {
    // "dispose": the movie comes back and a running extraction is given up.
    pxm_qt_soc_handback(x, false);
    pxm_qt_soc_extractend(x, true);
}

void movie_sound_resync(pxm_qt_movie *x) { pxm_qt_soc_cue(x); }

bool movie_sound_hasplayer(pxm_qt_movie *x) {
    Sound &s = state(x);
    return s.player && named(s.openfile);
}

// Returns false and leaves *ms untouched unless the player is driving; the caller then has no
// player time to use.
bool movie_sound_timing(pxm_qt_movie *x, double *ms) {
    Sound &s = state(x);
    if (!v7() || !s.driving || !s.player || !named(s.openfile)) return false;
    double a = 0, b = 0;
    pxm_qt_soc_timing(x, &a, &b);
    *ms = a + b;
    return true;
}

void movie_sound_notify(pxm_qt_movie *x, t_symbol *sender, t_symbol *msg, void *data) {
    Sound &s = state(x);
    // Messages from senders other than the current player are ignored.
    if (!v7() || !named(s.playername) || sender != s.playername) return;
    if (msg == movie_syms().typedmess) {
        // The player confirms the two cues, 2 and 3, one after the other in either order.
        long ac = 0;
        t_atom *av = nullptr;
        const bool cue = data && atomarray_getatoms(static_cast<t_atomarray *>(data), &ac, &av) == 0 && ac >= 2;
        const long n = cue ? atom_getlong(av + 1) : 0;
        // The first confirmation is only noted and the other cue's starts playback: 3 followed by
        // 2 plays, while 3 followed by 3 is an error.
        if ((n == 2 || n == 3) && s.cuestate == 0)
            s.cuestate = static_cast<int>(n);
        else if ((n == 2 || n == 3) && s.cuestate != n)
            pxm_qt_soc_play(x);
        else
            pxm_object_error(x, "pxm.qt.movie: error parsing spigot~ cue data");
    } else if (msg == movie_syms().done) {
        // The player reached the end, so the movie is placed at its end, or at its start for
        // backward play.
        pxm_qt_soc_handback(x, true);
    } else if (msg == gensym("free")) {
        // The player is going away, so it gets no fclose. Its fields are just cleared, with
        // playername last because the detach still needs it.
        s.player = nullptr;
        s.openfile = nullptr;
        object_detach(box_ns(), s.playername, x);
        s.playername = nullptr;
        s.driving = false;
    }
}

void movie_sound_free(pxm_qt_movie *x) {
    // Tested before state() is called, which would otherwise allocate a Sound just to delete it.
    if (!x->sound) return;
    Sound &s = state(x);
    // Has to come before the delete, since it closes and removes the unfinished file and works on
    // the Sound.
    if (s.extraction) pxm_qt_soc_extractend(x, true);
    pxm_qt_soc_release(x);
    pxm_qt_soc_detachplayer(x);
    delete &s;
    x->sound = nullptr;
}

void movie_sound_opened(pxm_qt_movie *x) {
    // A newly opened movie may report its audio file again, even if an earlier one already did.
    state(x).reported = false;
    if (v7() && named(x->soc)) pxm_qt_movie_exportaudio(x, nullptr, 0, nullptr);
}

void movie_sound_attrs(MovieAttrs &a) { a["soc"] = movie_attr("soc", _pxm_sym_symbol, kMovieAttrUser, pxm_qt_movie_soc_get, pxm_qt_movie_soc_set); }

void pxm_qt_movie_soc_init(t_class *c) {
    pxm_class_addmethod(c, as_method(pxm_qt_movie_exportaudio), "exportaudio", A_USURP_LOW, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_dspstate_notify), "dspstate_notify", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_spigot_connected), "spigot_connected", A_CANT, 0);
    // Until the settings say otherwise the audio files lie in the user's cache.
    const t_atom now = spigot_cache_get();
    if (now.a_type == A_NOTHING) {
        t_atom one;
        // audio_target takes the number 0 to mean beside the movie, so 1 selects the cache folder.
        atom_setlong(&one, 1);
        spigot_cache_set(one);
    }
}

}  // namespace pxm
