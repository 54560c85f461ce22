// Images: the movie's current frame written as an image file ("exportimage") through the
// frame exporter and its settings, the settings asked for ("exportimagesettings"), and a
// matrix written as an image file ("matrix_to_image", which the named matrix uses) through the
// graphics exporter of the file type. The first atom of the message receives the file written,
// or "<none>".
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "pxm_qt_utils.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/pxm_qt_utils_internal.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "rux_post.h"

namespace pxm {

namespace {

// Turns a movie frame or a matrix into an image file. Both exports read their atoms with parse,
// settle the target, open an exporter component, load kept settings into it, run its dialog if
// asked and then write. The frame export keeps its settings in the object's imagesettings and
// imagetype, which the settings message also changes; the matrix export keeps them in a pair owned
// by its caller. Failures go through tell_failure, and the message's first atom carries the reply.
constexpr mv::FourCC kPNG = mv::fourcc('P', 'N', 'G', 'f');

// The image settings pair a caller keeps for its image exports.
struct ImageSettings {
    // The pair outlives the call: a successful matrix export disposes of the old container here
    // and stores a new one.
    mv::AtomContainer settings;
    // Used when the message names no type; 0 leaves the choice to the PNG default.
    uint32_t filetype;
};

uint32_t be32(const std::string &d) {
    // Short data gives 0, which the callers take as no file type.
    if (d.size() < 4) return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(d.data());
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

mv::Atom filetype_atom(mv::AtomContainer c) {
    mv::Atom a = 0;
    // Atom 0 stands for none, both for a null container and for settings without a file type.
    if (!c || qt().atoms_next(c, 0, mv::kSettingsFileType, 0, &a) != mv::kOk) return 0;
    return a;
}

// The file type the settings carry, 0 when none.
uint32_t settings_filetype(mv::AtomContainer c) {
    std::string d;
    const mv::Atom a = filetype_atom(c);
    return a && qt().atoms_data(c, a, &d) == mv::kOk ? be32(d) : 0;
}

// Changes an existing file type atom and never adds one, so settings without it give false. The
// bytes are written high byte first, the order be32 reads.
bool set_filetype(mv::AtomContainer c, uint32_t type) {
    const mv::Atom a = filetype_atom(c);
    const unsigned char d[4] = {static_cast<unsigned char>(type >> 24), static_cast<unsigned char>(type >> 16),
                                static_cast<unsigned char>(type >> 8), static_cast<unsigned char>(type)};
    return a && qt().atoms_set_data(c, a, d, sizeof d) == mv::kOk;
}

// What the atoms of an image export ask for: the file (a name, or the save dialog), the file
// type and the dialog flag.
struct ImageRequest {
    t_symbol *name = nullptr;     // null: ask with the save dialog
    uint32_t filetype = 0;
    bool typesymbol = false;      // a file type was named
    bool dialog = false;
};

// Reads a name, a type, or a name followed by a type, and then the dialog flag. A name, a type
// symbol and 1 give all three; a type symbol and 1 leave the name null, so the file is asked for.
ImageRequest parse(long argc, t_atom *argv) {
    ImageRequest r;
    long next = 0;
    if (argc > 0 && atom_gettype(argv) == A_SYM) {
        t_symbol *first = atom_getsym(argv);
        // The type is tried before the name, so a file called exactly like a type symbol is taken
        // for the type.
        if (uint32_t type = pxm_qt_utils_sym2filetype(first)) {
            r.filetype = type;
            r.typesymbol = true;
        } else if (first != _pxm_sym_nothing) {
            r.name = first;
        }
        // An empty symbol is used up as well: it sets no name, and the next atom is read as the
        // flag.
        next = 1;
    }
    // A second symbol is looked at only after a name. After a leading type the next atom is the
    // dialog flag.
    if (r.name && next < argc && atom_gettype(argv + next) == A_SYM) {
        if (uint32_t type = pxm_qt_utils_sym2filetype(atom_getsym(argv + next))) {
            r.filetype = type;
            r.typesymbol = true;
            ++next;
        }
    }
    // When the message starts with a number, "next" is still 0 and that number is the flag.
    r.dialog = next < argc && atom_getlong(argv + next) != 0;
    return r;
}

// The message's atoms double as its reply, so the caller's own list is written to. A message
// without atoms gets no reply.
void set_first(long argc, t_atom *argv, t_symbol *s) {
    if (argc > 0 && argv) atom_setsym(argv, s);
}

// The file name part of a full name.
t_symbol *leaf_of(const std::string &full) {
    char name[MAX_PATH_CHARS];
    short folder = 0;
    // When the path cannot be resolved or has no file part, the text after the last slash is used:
    // "/a/b/c.png" gives "c.png".
    if (path_frompathname(full.c_str(), &folder, name) == 0 && name[0]) return gensym(name);
    const size_t slash = full.find_last_of('/');
    return gensym(full.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
}

// Says why an image export to the file `full` failed, naming it: the system's reason where the
// file could not be made or written (a missing folder, no permission, a full disk), else the
// framework's. A target the writers' check refused was told already.
void tell_failure(pxm_qt_movie *x, const std::string &full, mv::Err err) {
    // The system's reason comes first because it says more than the framework's code, which is
    // looked at only when there is none.
    const int why = mv::movie_take_file_error();
    if (why) {
        pxm_object_error(x, "exportimage: could not write %s: %s", full.c_str(), std::strerror(why));
        return;
    }
    switch (err) {
    case mv::kErrOpenForWrite: return;
    case mv::kErrMemory: pxm_object_error(x, "exportimage: could not write %s: out of memory", full.c_str()); return;
    case mv::kErrNoComponent:
        pxm_object_error(x, "exportimage: could not write %s: no exporter writes that file type", full.c_str());
        return;
    case mv::kErrCodec:
        pxm_object_error(x, "exportimage: could not write %s: the picture encoder refused the picture", full.c_str());
        return;
    default: pxm_object_error(x, "exportimage: could not write %s: error %d", full.c_str(), static_cast<int>(err));
    }
}

// The name with the exporter's extension, unless it ends with it already.
std::string with_extension(mv::Instance i, const std::string &leaf) {
    mv::FourCC ext = 0;
    // An exporter that gives no extension leaves this at 0, the loop does not run, and the name
    // comes back unchanged.
    qt().exporter_extension(i, &ext);
    std::string dot = ".";
    // The code is unpacked from its high byte down and ends at a space or zero, in lower case:
    // 'PNG ' gives ".png", so "shot" becomes "shot.png".
    for (int shift = 24; shift >= 0 && ext; shift -= 8) {
        const char ch = static_cast<char>((ext >> shift) & 0xff);
        if (ch == ' ' || ch == 0) break;
        dot += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    // The comparison is by exact case, so "shot.png" stays as it is while "shot.PNG" becomes
    // "shot.PNG.png".
    if (dot.size() > 1 && (leaf.size() < dot.size() || leaf.compare(leaf.size() - dot.size(), dot.size(), dot) != 0))
        return leaf + dot;
    return leaf;
}

// The frame exporter, its settings made current from the object's, with the file type.
mv::Err open_frame_exporter(pxm_qt_movie *x, uint32_t filetype, mv::Instance *out) {
    const mv::ComponentDescription d{mv::kMovieExporter, mv::kFrameExporter, 0, 0, 0};
    mv::Component c = qt().component_next(nullptr, d);
    if (!c) return mv::kErrNoComponent;
    if (mv::Err err = qt().component_open(c, out)) return err;
    // Kept settings are applied as they are and "filetype" is not looked at here. That is why
    // pxm_qt_movie_exportimage first drops settings kept for another type.
    if (x->imagesettings) {
        if (mv::Err err = qt().exporter_set_settings(*out, x->imagesettings))
            pxm_object_error(x, "pxm.qt.movie: could not set exportimage settings, %d", static_cast<int>(err));
        // Settings that fail are reported but do not stop the export, which goes on with what the
        // exporter has.
        return mv::kOk;
    }
    // On first use the exporter's own defaults become the object's settings.
    if (mv::Err err = qt().exporter_get_settings(*out, &x->imagesettings)) {
        pxm_object_error(x, "pxm.qt.movie: could not get exportimage settings, %d", static_cast<int>(err));
        return mv::kOk;
    }
    if (filetype) {
        // The type is changed in the object's container, so it has to be handed back to the
        // exporter to take effect. If either step fails the container is dropped, and the next
        // export starts from the defaults again.
        if (!set_filetype(x->imagesettings, filetype) || qt().exporter_set_settings(*out, x->imagesettings) != mv::kOk) {
            pxm_object_error(x, "pxm.qt.movie: could not set exportimage settings, %d", -1);
            qt().atoms_dispose(x->imagesettings);
            x->imagesettings = nullptr;
        }
    } else if (uint32_t t = settings_filetype(x->imagesettings)) {
        // The type of the defaults is remembered, so naming that same type later does not throw
        // the settings away.
        x->imagetype = t;
    }
    return mv::kOk;
}

// Takes the exporter's settings after its dialog; false when it was cancelled.
bool settings_dialog(pxm_qt_movie *x, mv::Instance i) {
    const mv::TimeValue now = qt().movie_time(x->movie);
    // The dialog is given the movie at its current time with a length of 1, the same stretch that
    // the export writes.
    if (qt().exporter_dialog(i, x->movie, now, 1) != mv::kOk) return false;
    mv::AtomContainer c = nullptr;
    // The dialog was accepted, so a failure here still returns true: the export goes on and the
    // object's earlier settings stay.
    if (qt().exporter_get_settings(i, &c) != mv::kOk || !c) {
        pxm_object_error(x, "pxm.qt.movie: could not get exportimage settings, %d", -1);
        return true;
    }
    // The old container is released only once the new one is in hand.
    if (x->imagesettings) qt().atoms_dispose(x->imagesettings);
    x->imagesettings = c;
    if (uint32_t t = settings_filetype(c)) x->imagetype = t;
    return true;
}

// Returns 0 when the file was written, 1 when there is no movie or no target, and otherwise the
// framework's error. A cancelled settings dialog also gives an error, but no message.
long pxm_qt_movie_exportimage(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv) {
    if (!x->movie) return 1;
    const bool playing = qt().movie_rate(x->movie) != 0;
    // A playing movie gets "stop" here and "start" at the end. There is no return in between, so a
    // failed export starts it again too.
    if (playing) pxm_qt_movie_defer(x, movie_syms().stop, 0, nullptr);
    long result = 1;
    const ImageRequest r = parse(argc, argv);
    t_symbol *name = r.name ? r.name : _pxm_sym_nothing;
    short path = 0;
    mv::Handle ref = nullptr;
    mv::FourCC reftype = 0;
    std::string full;
    // Settings kept for another type would win over the one named, so they are dropped and
    // open_frame_exporter builds new ones.
    if (r.filetype && r.filetype != x->imagetype && x->imagesettings) {
        qt().atoms_dispose(x->imagesettings);
        x->imagesettings = nullptr;
    }
    // The last flags ask for the save dialog when no name was given. On success the data reference
    // belongs to this method.
    if (movie_export_target(x, &name, &path, "export", r.filetype ? r.filetype : kPNG, !r.name, &ref, &reftype) == 0) {
        // The path is read back from the reference because the name may have been chosen in the
        // dialog.
        qt().dataref_path(ref, reftype, &full);
        mv::Instance i = nullptr;
        mv::Err err = open_frame_exporter(x, r.filetype, &i);
        if (!err && r.dialog && !settings_dialog(x, i)) err = mv::kErrCanceled;
        // The result is thrown away, so that an earlier file error is not reported as this
        // export's reason.
        mv::movie_take_file_error();
        // A length of 1 from the current time limits the export to the current frame.
        if (!err) err = qt().movie_export(x->movie, ref, reftype, i, qt().movie_time(x->movie), 1, 0);
        if (err && err != mv::kErrCanceled) tell_failure(x, full, err);
        if (i) qt().component_close(i);
        qt().handle_dispose(ref);
        result = err == mv::kOk ? 0 : err;
    }
    if (result == 0) set_first(argc, argv, leaf_of(full));
    else if (!r.typesymbol) set_first(argc, argv, movie_syms().none);
    if (playing) pxm_qt_movie_defer(x, movie_syms().start, 0, nullptr);
    return result;
}

long pxm_qt_movie_matrix_to_image(pxm_qt_movie *x, void *matrix, long argc, t_atom *argv, ImageSettings *pair) {
    if (!matrix) return PXM_ERR_INVALID_PTR;
    const ImageRequest r = parse(argc, argv);
    uint32_t filetype = r.filetype;
    // The message's type comes first, then the caller's kept one, then PNG.
    if (!filetype) filetype = pair && pair->filetype ? pair->filetype : kPNG;
    t_symbol *name = r.name ? r.name : _pxm_sym_nothing;
    char file[MAX_PATH_CHARS];
    short folder = path_getdefault();
    if (!r.name) {
        std::snprintf(file, sizeof file, "export");
        t_fourcc chosen = filetype;
        t_fourcc types[1] = {filetype};
        // Closing the save dialog is not an error: the reply is "none" and the result 0.
        if (qt_savedialog(file, &folder, &chosen, types, 1) != 0) {
            set_first(argc, argv, movie_syms().none);
            return 0;
        }
    }
    // The folder of the file written, with its slash.
    const std::string named = r.name ? qt_writename(name->name, &folder, file) : qt_fullname(folder, file);
    // Keeps the last slash: "/a/b/c" gives "/a/b/". Without a slash find_last_of gives npos, npos
    // + 1 wraps to 0, and the folder is empty.
    const std::string dir = named.substr(0, named.find_last_of('/') + 1);
    if (!file[0]) {
        // The name is a folder's: the check refuses it, told, and nothing is written into it.
        path_maywritefile(qt_fullname(folder, "").c_str(), nullptr, 0);
        set_first(argc, argv, movie_syms().none);
        return PXM_ERR_GENERIC;
    }
    mv::Instance i = nullptr;
    mv::Component c = qt().component_next(nullptr, mv::ComponentDescription{mv::kGraphicsExporter, filetype, 0, 0, 0});
    long result = c ? qt().component_open(c, &i) : mv::kErrNoComponent;
    // Only an opened exporter can tell its extension. Without one the plain name serves for the
    // failure message.
    const std::string leaf = result ? std::string(file) : with_extension(i, file);
    const std::string full = dir.empty() ? std::string() : dir + leaf;
    pxm_matrix_info info;
    pxm_object_method(matrix, gensym("getinfo"), &info);
    // A matrix of one dimension counts as a picture one row high. Without dimensions the width is
    // 0, which the check below refuses.
    const int32_t width = info.dimcount > 0 ? info.dim[0] : 0, height = info.dimcount > 1 ? info.dim[1] : 1;
    // Checked before the world is made, because the casts to 16 bits below would change a larger
    // side.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
        // The picture's size is a 16-bit number in each direction.
        pxm_object_error(x, "exportimage: could not write %s: a picture of %ld x %ld pixels: its sides must be from 1 to 32767",
                         full.empty() ? leaf.c_str() : full.c_str(), static_cast<long>(width), static_cast<long>(height));
        if (i) qt().component_close(i);
        set_first(argc, argv, movie_syms().none);
        return PXM_ERR_INVALID_INPUT;
    }
    mv::World world = nullptr;
    // Set once a bad path has been reported, so that tell_failure does not report it again.
    bool told = false;
    if (!result) {
        const mv::Rect16 box{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
        result = qt().world_new(&world, mv::k32ARGB, box);
    }
    if (!result)
        result = reinterpret_cast<intptr_t>(pxm_object_method(matrix, gensym("togworld"), pxm_of(world), nullptr));
    if (!result) {
        qt().grex_set_input(i, world);
        // Kept settings go in before the dialog opens, so the dialog starts from them.
        if (pair && pair->settings) qt().exporter_set_settings(i, pair->settings);
        if (r.dialog) {
            const mv::Err err = qt().exporter_dialog(i, nullptr, 0, 0);
            // -1 marks a cancelled dialog: it skips the writing and the failure message and
            // becomes 0 on return. Another dialog error is only posted, and the export goes on.
            if (err == mv::kErrCanceled) result = -1;
            else if (err != mv::kOk) post("exportimage: dialog unsupported");
        }
    }
    if (!result) {
        mv::Handle ref = nullptr;
        mv::FourCC reftype = 0;
        mv::Err err = full.empty() ? static_cast<mv::Err>(-1) : qt().dataref_from_path(full, &ref, &reftype);
        if (err) pxm_object_error(x, "exportimage: invalid file path (error %d)", static_cast<int>(err));
        told = err != mv::kOk;
        mv::movie_take_file_error();
        if (!err) err = qt().grex_set_output(i, ref, reftype);
        if (!err) err = qt().grex_export(i);
        if (ref) qt().handle_dispose(ref);
        result = err;
    }
    if (result && result != -1 && !told) tell_failure(x, full.empty() ? leaf : full, static_cast<mv::Err>(result));
    // Only after a successful write are the exporter's settings, with what the dialog changed,
    // stored for the caller's next export. The old container goes once the new one has been read.
    if (!result && pair) {
        mv::AtomContainer c = nullptr;
        if (qt().exporter_get_settings(i, &c) == mv::kOk && c) {
            if (pair->settings) qt().atoms_dispose(pair->settings);
            pair->settings = c;
        }
    }
    // The exporter is closed before the world is disposed of, since the world is its input.
    if (i) qt().component_close(i);
    if (world) qt().world_dispose(world);
    // The reply is the name with the extension that was added, not the name as given.
    set_first(argc, argv, result == 0 ? gensym(leaf.c_str()) : movie_syms().none);
    return result == -1 ? 0 : result;  // a cancelled dialog writes nothing
}

// Changes what later frame exports use without writing a file. The dialog starts from the kept
// settings, and cancelling it leaves them as they were. The result is PXM_ERR_NONE in each case.
t_pxm_result pxm_qt_movie_exportimagesettings(pxm_qt_movie *x, void *, long, t_atom *) {
    if (!x->movie) return PXM_ERR_NONE;
    mv::Instance i = nullptr;
    const mv::ComponentDescription d{mv::kMovieExporter, mv::kFrameExporter, 0, 0, 0};
    mv::Component c = qt().component_next(nullptr, d);
    if (!c || qt().component_open(c, &i) != mv::kOk) return PXM_ERR_NONE;
    if (x->imagesettings) qt().exporter_set_settings(i, x->imagesettings);
    settings_dialog(x, i);
    qt().component_close(i);
    return PXM_ERR_NONE;
}

}  // namespace

void movie_image_init(t_class *c) {
    // A_CANT keeps both exports from being called as ordinary messages; they take typed C
    // arguments and return a result that the calling code reads.
    pxm_class_addmethod(c, as_method(pxm_qt_movie_exportimage), "exportimage", A_CANT, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_matrix_to_image), "matrix_to_image", A_CANT, 0);
    // The message enters through m_defer, and the work is done by the handler registered under the
    // same name on the next line, so the two names must match.
    pxm_class_addmethod(c, reinterpret_cast<t_method>(m_defer), "exportimagesettings", A_USURP_LOW, 0);
    pxm_qt_movie_addhandler("exportimagesettings", pxm_qt_movie_exportimagesettings);
}

}  // namespace pxm
