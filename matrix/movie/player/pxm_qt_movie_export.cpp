// Exporting the open movie to another file format through one of the framework's movie
// exporters: the exporter list and the choice of an exporter, the export settings, and "export",
// which converts a copy of the movie on a thread of its own so that playback goes on. The
// result reaches the main thread as "export <file> 1" (or 0); while the thread runs the
// movie's queue waits.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "pxm_qt_codec.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/pxm_qt_utils_internal.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Set before the export thread starts and cleared by that thread when it ends, or by "export"
// itself when no thread could be made.
constexpr long kExportBusy = 0x20000;
constexpr int32_t kExportFlags = static_cast<int32_t>(0x80000004u);
constexpr size_t kMostExporters = 128;
constexpr mv::FourCC kMovieFileType = mv::fourcc('M', 'o', 'o', 'V');
constexpr mv::FourCC kSystemMaker = mv::fourcc('a', 'p', 'p', 'l');

// The export job: made by "export", ended when its thread is joined.
struct ExportJob {
    pxm_qt_movie *x = nullptr;
    // The job owns the copy, the settings and the target, and job_free releases them; the
    // component is only borrowed from the movie object.
    mv::Movie copy = nullptr;
    mv::Component component = nullptr;
    mv::AtomContainer settings = nullptr;
    mv::Handle target = nullptr;
    mv::FourCC targettype = 0;
    int32_t flags = kExportFlags;
    t_symbol *asked = nullptr;  // the file name asked for, null for a dialog
    t_systhread thread = 0;
};

// Each member may be null: a job can be given up before its thread starts, and the thread has
// disposed of the copy by itself when it finishes.
void job_free(ExportJob *job) {
    if (job->copy) qt().movie_dispose(job->copy);
    if (job->settings) qt().atoms_dispose(job->settings);
    if (job->target) qt().handle_dispose(job->target);
    delete job;
}

// Waits for the thread of the last export and frees its job.
void job_join(pxm_qt_movie *x) {
    // One job at most hangs on the object. This blocks until its thread has ended, however long
    // the export takes.
    auto *job = static_cast<ExportJob *>(x->exportjob);
    if (!job) return;
    // The thread reads the job to its very end, so freeing has to wait for the join.
    systhread_join(job->thread, nullptr);
    x->exportjob = nullptr;
    job_free(job);
}

// The movie exporters that can export the movie, in the framework's order: fn(component, name)
// answers false to stop.
template <typename F> void each_exporter(mv::Movie m, F fn) {
    // Zero for subtype and manufacturer matches any; the flag given both as value and as mask
    // demands the ability to export movies.
    const mv::ComponentDescription d{mv::kMovieExporter, 0, 0, mv::kCanMovieExport, mv::kCanMovieExport};
    for (mv::Component c = qt().component_next(nullptr, d); c; c = qt().component_next(c, d)) {
        mv::ComponentDescription info;
        std::string name;
        if (qt().component_info(c, &info, &name) != mv::kOk || (!info.subtype && !info.manufacturer)) continue;
        // Opened only to ask whether it can take this movie, and closed again before fn runs.
        // Since fn sees none but the valid ones, the listing, choose and ensure_exporter number
        // them alike for the same movie.
        mv::Instance i = nullptr;
        if (qt().component_open(c, &i) != mv::kOk) continue;
        bool valid = false;
        qt().exporter_validate(i, m, &valid);
        qt().component_close(i);
        if (valid && !fn(c, info, name)) return;
    }
}

// Sends at once, so it is for the calling thread; the export thread uses the deferred form
// instead.
void report(pxm_qt_movie *x, t_symbol *file, long ok) {
    t_atom a[2];
    atom_setsym(a, file);
    atom_setlong(a + 1, ok);
    pxm_qt_movie_notifyargs(x, movie_syms().export_, 2, a);
}

std::string fourcc_text(mv::FourCC f) {
    std::string s;
    // Takes the highest byte first, so 0x6D6F7620 reads "mov " with its trailing space.
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((f >> shift) & 0xff);
    return s;
}

// Writes the highest byte first whatever the machine's own order: 0x12345678 is stored as 12 34 56
// 78.
void put_be32(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// The first child of the type under `parent`, 0 when none.
mv::Atom child(mv::AtomContainer c, mv::Atom parent, mv::FourCC type) {
    mv::Atom a = 0;
    // Zero can serve as "not found" here because it names the top of the container and so is not
    // the atom of a child.
    if (qt().atoms_next(c, parent, type, 0, &a) != mv::kOk) return 0;
    return a;
}

// Writes the video codec, its quality and the sound format into exporter settings.
void pxm_qt_movie_export_setcodecs(pxm_qt_movie *x, mv::AtomContainer c, uint32_t video, uint32_t sound) {
    // An exporter without these atoms is left as it is, with no error; picture and sound are
    // handled independently.
    if (mv::Atom v = child(c, 0, mv::kSettingsVideo)) {
        if (mv::Atom sp = child(c, v, mv::kSettingsSpatial)) {
            // The codec goes into bytes 0 to 3 and the quality into bytes 10 to 13; all between
            // them is zero. The data is packed by hand because the quality does not fall on a
            // 4-byte boundary.
            unsigned char d[14] = {};
            put_be32(d, video);
            put_be32(d + 4, 0);
            d[8] = 0, d[9] = 0;
            put_be32(d + 10, static_cast<uint32_t>(x->codecqualityvalue));
            if (mv::Err err = qt().atoms_set_data(c, sp, d, sizeof d))
                pxm_object_error(x, "pxm.qt.movie: error %d setting video codec for exporter", static_cast<int>(err));
        }
    }
    if (mv::Atom s = child(c, 0, mv::kSettingsSound)) {
        if (mv::Atom ss = child(c, s, mv::kSettingsSoundFormat)) {
            unsigned char d[4];
            put_be32(d, sound);
            if (mv::Err err = qt().atoms_set_data(c, ss, d, sizeof d))
                pxm_object_error(x, "pxm.qt.movie: error %d setting audio codec for exporter", static_cast<int>(err));
        }
    }
}

// "export" uses this to decide whether its next argument may be a video or a sound codec.
bool has_media(mv::Movie m, mv::FourCC type) {
    const int32_t n = qt().movie_track_count(m);
    for (int32_t i = 1; i <= n; ++i) {
        mv::Track t = qt().movie_track(m, i);
        mv::Media md = t ? qt().track_media(t) : nullptr;
        if (md && qt().media_type(md) == type) return true;
    }
    return false;
}

long pxm_qt_movie_getexporterlist(pxm_qt_movie *x, t_symbol *, long, t_atom *, t_atom *rv) {
    if (!x->movie) return PXM_ERR_GENERIC;
    std::vector<t_atom> names;
    each_exporter(x->movie, [&](mv::Component, const mv::ComponentDescription &, const std::string &name) {
        t_atom a;
        atom_setsym(&a, gensym(name.c_str()));
        names.push_back(a);
        // Answering false after the 128th name ends the walk, so the list never grows past that.
        return names.size() < kMostExporters;
    });
    // pxm_qt_movie_exporter_set checks its index against this count, so the list has to be asked
    // for before an exporter can be picked by number.
    x->exportercount = static_cast<int32_t>(names.size());
    if (rv)
        atom_setobj(rv, static_cast<t_object *>(object_new(movie_syms().nobox, movie_syms().atomarray,
                                                           static_cast<long>(names.size()), names.data())));
    return PXM_ERR_NONE;
}

// Makes the exporter at position n of the list the chosen one.
void choose(pxm_qt_movie *x, long n) {
    long at = 0;
    each_exporter(x->movie, [&](mv::Component c, const mv::ComponentDescription &, const std::string &) {
        // Counts the valid exporters passed so far and goes on until position n is reached.
        if (at++ != n) return true;
        // Settings belong to one exporter, so they are dropped when another is chosen; picking the
        // same one again keeps them.
        if (c != x->exportercomponent && x->exportersettings) {
            qt().atoms_dispose(x->exportersettings);
            x->exportersettings = nullptr;
        }
        x->exportercomponent = c;
        return false;
    });
}

}  // namespace

void *pxm_qt_movie_exporter_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    if (ac <= 0 || !av || !x->movie) return nullptr;
    const long n = atom_getlong(av);
    if (n < 0 || n >= x->exportercount) {
        pxm_object_error(x, "pxm.qt.movie: invalid exporter index (valid: 0 - %d)", static_cast<int>(x->exportercount));
        return nullptr;
    }
    x->exporter = static_cast<int32_t>(n);
    choose(x, n);
    return nullptr;
}

namespace {

// The chosen exporter, or the first movie exporter of the system's movie format.
bool ensure_exporter(pxm_qt_movie *x) {
    // A choice already made stands; the search runs only when there is none.
    if (x->exportercomponent) return true;
    long at = 0;
    each_exporter(x->movie, [&](mv::Component c, const mv::ComponentDescription &d, const std::string &) {
        if (d.manufacturer == kSystemMaker && d.subtype == kMovieFileType) {
            x->exportercomponent = c;
            // The position is stored with the component, so that the index agrees with the
            // exporter list.
            x->exporter = static_cast<int32_t>(at);
            return false;
        }
        ++at;
        return true;
    });
    return x->exportercomponent != nullptr;
}

void *pxm_qt_movie_exportthread(void *arg) {
    auto *job = static_cast<ExportJob *>(arg);
    pxm_qt_movie *x = job->x;
    // Starts as an error, so when the component cannot be opened the report still says failed.
    mv::Err err = mv::kErrNoComponent;
    mv::Instance i = nullptr;
    if (!job->copy) {
        err = mv::kErrInvalidMovie;
    } else if (qt().component_open(job->component, &i) != mv::kOk) {
        pxm_object_error(x, "pxm.qt.movie: could not open export component");
    } else {
        if (job->settings) qt().exporter_set_settings(i, job->settings);
        err = qt().movie_export(job->copy, job->target, job->targettype, i, 0, qt().movie_duration(job->copy),
                                job->flags);
        // A cancelled export posts no error, but is still reported with 0.
        if (err != mv::kOk && err != mv::kErrCanceled)
            pxm_object_error(x, "pxm.qt.movie: error %d converting movie to file", static_cast<int>(err));
        qt().component_close(i);
    }
    // The copy is released as soon as the export is over, and the cleared pointer keeps job_free
    // from disposing of it again.
    qt().movie_dispose(job->copy);
    job->copy = nullptr;
    std::string path;
    t_atom a[2];
    // On success the name is read back from the target, so the report carries the file's full path
    // and not what the user typed.
    if (err == mv::kOk && qt().dataref_path(job->target, job->targettype, &path) == mv::kOk) {
        atom_setsym(a, gensym(path.c_str()));
        atom_setlong(a + 1, 1);
    } else {
        atom_setsym(a, job->asked ? job->asked : movie_syms().none);
        atom_setlong(a + 1, 0);
    }
    // Outlets belong to the main thread: the report goes there, then the queue may go on.
    movie_notifyargs_deferred(x, movie_syms().export_, 2, a);
    // The job is not freed here, as a thread cannot join itself. It stays on the object until the
    // next "export" or movie_export_end collects it.
    pxm_qt_movie_setstatus(x, kExportBusy, 0);
    return nullptr;
}

// "fulldialog": the file chosen in the save dialog, written at once with the system's movie
// exporter.
void fulldialog(pxm_qt_movie *x, const std::string &proposed) {
    char file[MAX_PATH_CHARS];
    std::snprintf(file, sizeof file, "%s", proposed.c_str());
    short folder = path_getdefault();
    t_fourcc chosen = kMovieFileType;
    t_fourcc types[1] = {kMovieFileType};
    // Giving up the dialog is answered like a failure, so a patch that waits for the report always
    // gets one.
    if (qt_savedialog(file, &folder, &chosen, types, 1) != 0) {
        report(x, movie_syms().none, 0);
        return;
    }
    const std::string full = qt_fullname(folder, file);
    mv::Handle ref = nullptr;
    mv::FourCC type = 0;
    // From here each step runs only while err is zero, and the clean-up below it looks at what was
    // really obtained.
    mv::Err err = full.empty() ? mv::kErrParam : qt().dataref_from_path(full, &ref, &type);
    mv::Instance i = nullptr;
    if (!err) err = qt().component_open(x->exportercomponent, &i);
    if (!err) {
        if (x->exportersettings) qt().exporter_set_settings(i, x->exportersettings);
        // This export works on the movie itself, not a copy, so its rate is noted first and set
        // again afterwards.
        const mv::Fixed rate = qt().movie_rate(x->movie);
        err = qt().movie_export(x->movie, ref, type, i, 0, qt().movie_duration(x->movie), static_cast<int32_t>(0x80000006u));
        qt().movie_set_rate(x->movie, rate);
        qt().component_close(i);
    }
    if (ref) qt().handle_dispose(ref);
    if (err != mv::kOk && err != mv::kErrCanceled)
        pxm_object_error(x, "pxm.qt.movie: error %d converting movie to file", static_cast<int>(err));
    report(x, err == mv::kOk ? gensym(full.c_str()) : movie_syms().none, err == mv::kOk ? 1 : 0);
}

// Joining first means one export at a time: a second "export" waits here until the thread of the
// first has ended.
t_pxm_result pxm_qt_movie_export(pxm_qt_movie *x, void *, long argc, t_atom *argv) {
    job_join(x);
    t_symbol *asked = nullptr;
    // Failure is told through the report, not the return value. `asked` is captured by reference,
    // so a name read later appears in it.
    auto fail = [&] {
        report(x, asked ? asked : movie_syms().none, 0);
        return PXM_ERR_NONE;
    };
    if (!x->movie || !ensure_exporter(x)) return fail();
    // The default name: "export." and the exporter's extension up to its first space.
    std::string proposed = "export";
    {
        mv::Instance i = nullptr;
        mv::FourCC ext = 0;
        // The component is known by now, since ensure_exporter has succeeded. An extension of "mov
        // " gives "export.mov"; if none is found, or it holds zero bytes, the proposal stays
        // "export".
        if (qt().component_open(x->exportercomponent, &i) == mv::kOk) {
            qt().exporter_extension(i, &ext);
            qt().component_close(i);
        }
        const std::string letters = fourcc_text(ext);
        const std::string word = letters.substr(0, letters.find(' '));
        if (ext && !word.empty() && word.find('\0') == std::string::npos) proposed += "." + word;
    }
    const MovieSyms &s = movie_syms();
    t_symbol *first = argc > 0 && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : nullptr;
    // Taken before the codec arguments are read, so anything after "fulldialog" is ignored.
    if (first == gensym("fulldialog")) {
        fulldialog(x, proposed);
        return PXM_ERR_NONE;
    }
    // A leading symbol is always used up. With "dialog" or an empty symbol `asked` stays null,
    // which later brings up the save dialog.
    long next = first ? 1 : 0;
    if (first && first != s.dialog && first != _pxm_sym_nothing) asked = first;
    // The codecs: a video codec when the movie has video, a sound format when it has sound.
    uint32_t video = x->codec_type, sound = x->acodec_type;
    // Codec arguments count only for media the movie has: in a movie with sound alone, the first
    // symbol after the name is the sound format. Whatever is not a symbol is left for the next
    // test, and the object's own codec is kept.
    if (has_media(x->movie, mv::kVideoMedia)) {
        if (next < argc && atom_gettype(argv + next) == A_SYM) video = pxm_qt_codec_sym2type(atom_getsym(argv + next++));
    }
    if (has_media(x->movie, mv::kSoundMedia)) {
        if (next < argc && atom_gettype(argv + next) == A_SYM) sound = pxm_qt_codec_sym2acodec(atom_getsym(argv + next++));
    }
    // With the video codec 0 as well, the exporter's settings are then not touched at all.
    if (sound == mv::fourcc('N', 'O', 'N', 'E')) sound = 0;
    const bool dialog = next < argc && atom_getlong(argv + next) != 0;
    t_symbol *name = asked ? asked : _pxm_sym_nothing;
    short path = 0;
    mv::Handle target = nullptr;
    mv::FourCC targettype = 0;
    // On success the target handle belongs to this function, and every early exit below has to
    // dispose of it until the job takes it over.
    if (movie_export_target(x, &name, &path, proposed.c_str(), kMovieFileType, !asked, &target, &targettype) != 0)
        return fail();
    mv::Instance i = nullptr;
    if (qt().component_open(x->exportercomponent, &i) != mv::kOk) {
        qt().handle_dispose(target);
        pxm_object_error(x, "pxm.qt.movie: could not open export component");
        return fail();
    }
    // The order gives precedence: saved settings first, the codecs written over them, and then the
    // dialog, which opens showing both.
    if (x->exportersettings) qt().exporter_set_settings(i, x->exportersettings);
    mv::AtomContainer settings = nullptr;
    if (video || sound) {
        if (qt().exporter_get_settings(i, &settings) == mv::kOk && settings) {
            pxm_qt_movie_export_setcodecs(x, settings, video, sound);
            qt().exporter_set_settings(i, settings);
        }
    }
    if (dialog) {
        // Leaving the dialog without confirming gives up the export, so the settings, the instance
        // and the target are all released here.
        if (qt().exporter_dialog(i, x->movie, 0, qt().movie_duration(x->movie)) != mv::kOk) {
            if (settings) qt().atoms_dispose(settings);
            qt().component_close(i);
            qt().handle_dispose(target);
            return fail();
        }
        // What was confirmed in the dialog is kept on the object and serves later exports too.
        if (x->exportersettings) qt().atoms_dispose(x->exportersettings);
        x->exportersettings = nullptr;
        qt().exporter_get_settings(i, &x->exportersettings);
    }
    qt().component_close(i);
    auto *job = new ExportJob;
    job->x = x;
    job->component = x->exportercomponent;
    mv::AtomContainer use = settings ? settings : x->exportersettings;
    if (use) {
        // The job's own copy: the thread must not share the object's settings.
        mv::Instance copier = nullptr;
        // The copy is made by a round trip: a fresh instance is given the settings and asked for
        // them again. If it cannot be opened, the job has none and the thread exports with the
        // exporter's own.
        if (qt().component_open(job->component, &copier) == mv::kOk) {
            qt().exporter_set_settings(copier, use);
            qt().exporter_get_settings(copier, &job->settings);
            qt().component_close(copier);
        }
    }
    if (settings) qt().atoms_dispose(settings);
    job->target = target;
    job->targettype = targettype;
    job->asked = asked;
    // Made before the thread starts, so it is the movie as it is now that gets exported; a null
    // copy is dealt with in the thread.
    job->copy = pxm_qt_movie_copymovie(x->movie);
    // The bit is set before the thread exists. Set afterwards, it could follow the thread's own
    // clearing and stay on for good.
    pxm_qt_movie_setstatus(x, kExportBusy, 1);
    x->exportjob = job;
    if (systhread_create(reinterpret_cast<t_systhread_proc>(pxm_qt_movie_exportthread), job, 0, 0, 0, &job->thread) != 0) {
        // The job is taken off the object before it is freed, so that job_join never waits for a
        // thread that was not created.
        x->exportjob = nullptr;
        pxm_qt_movie_setstatus(x, kExportBusy, 0);
        job_free(job);
        return fail();
    }
    return PXM_ERR_NONE;
}

t_pxm_result pxm_qt_movie_exportsettings(pxm_qt_movie *x, void *, long, t_atom *) {
    // Does not look for an exporter by itself: one must have been chosen, or found by an earlier
    // "export".
    if (!x->movie || !x->exportercomponent) return PXM_ERR_NONE;
    mv::Instance i = nullptr;
    if (qt().component_open(x->exportercomponent, &i) != mv::kOk) return PXM_ERR_NONE;
    if (x->exportersettings) qt().exporter_set_settings(i, x->exportersettings);
    if (qt().exporter_dialog(i, x->movie, 0, qt().movie_duration(x->movie)) == mv::kOk) {
        mv::AtomContainer c = nullptr;
        // The old settings are disposed of only when new ones are in hand; a cancelled dialog
        // leaves them as they were.
        if (qt().exporter_get_settings(i, &c) == mv::kOk && c) {
            if (x->exportersettings) qt().atoms_dispose(x->exportersettings);
            x->exportersettings = c;
        }
    }
    qt().component_close(i);
    return PXM_ERR_NONE;
}

}  // namespace

// Gives the caller a data reference to dispose of, and the final name and folder. On an error the
// name and folder stay unchanged.
long movie_export_target(pxm_qt_movie *x, t_symbol **name, short *path, const char *proposed, uint32_t filetype,
                         bool ask, mv::Handle *ref, mv::FourCC *type) {
    char file[MAX_PATH_CHARS];
    short folder = 0;
    if (ask) {
        std::snprintf(file, sizeof file, "%s", proposed);
        folder = path_getdefault();
        t_fourcc chosen = filetype;
        t_fourcc types[1] = {filetype};
        if (qt_savedialog(file, &folder, &chosen, types, 1) != 0) return mv::kErrCanceled;
    }
    // Both ways leave the file name in `file` and the folder in `folder`, and an empty full name
    // counts as an error.
    const std::string full = ask ? qt_fullname(folder, file) : qt_writename((*name)->name, &folder, file);
    mv::Err err = full.empty() ? static_cast<mv::Err>(-1) : qt().dataref_from_path(full, ref, type);
    if (err != mv::kOk) {
        pxm_object_error(x, "pxm.qt.movie: error %d converting path to data reference", static_cast<int>(err));
        return err;
    }
    *name = gensym(file);
    *path = folder;
    return 0;
}

// Freeing a movie in the middle of an export blocks until the thread has finished.
void movie_export_end(pxm_qt_movie *x) {
    // A freed movie is told nothing: the deferred report finds the object gone.
    job_join(x);
    // Walks over the addresses of the fields, so that each can be cleared after its disposal.
    for (mv::AtomContainer *c : {&x->exportersettings, &x->imagesettings}) {
        if (*c) qt().atoms_dispose(*c);
        *c = nullptr;
    }
}

void pxm_qt_movie_export_init(t_class *c) {
    pxm_class_addmethod(c, as_method(pxm_qt_movie_getexporterlist), "getexporterlist", A_CANT, 0);
    pxm_class_addtypedwrapper(c, as_method(pxm_qt_movie_getexporterlist), "getexporterlist", A_GIMMEBACK, 0);
    // Both names lead to the same handler: the message arrives at m_defer, and the work is done by
    // the function registered under that name.
    for (const char *name : {"export", "exportfile"}) {
        pxm_class_addmethod(c, reinterpret_cast<t_method>(m_defer), name, A_USURP_LOW, 0);
        pxm_qt_movie_addhandler(name, pxm_qt_movie_export);
    }
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_defer), "exportsettings", A_USURP_LOW, 0);
    pxm_qt_movie_addhandler("exportsettings", pxm_qt_movie_exportsettings);
    movie_image_init(c);
    movie_save_init(c);
}

}  // namespace pxm
