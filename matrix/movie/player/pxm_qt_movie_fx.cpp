// Effect and background tracks laid over the movie: an effect described by a "qtfx" file run over
// up to two source tracks (copies of their material feed the effect track), and a background of
// one colour behind every track. Each addition or deletion replaces the saved edit state first,
// so that "undo" takes it back.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pxm_atom.h"
#include "pxm_gworld.h"
#include "pxm_library.h"
#include "pxm_qt_utils.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_edit.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "rux_atom.h"
#include "rux_dialog.h"
#include "rux_locatefile.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "rux_sysfile.h"

namespace pxm {

namespace {

// Reads an effect description from a file, renames its sources and lays it over the movie as a
// one-sample video track. The description passes from read_qtfx through pxm_qt_movie_fx_setsources
// into that sample, while source_copy makes the tracks it reads and an input map on the effect's
// media links them by name. The names in the description and in the map must agree, so both use
// kSrcA and kSrcB. Background tracks are one compressed picture stretched over the movie's
// duration. The delete messages find tracks by name, while pxm_qt_movie_hasfxtrack goes by the
// input map.
constexpr mv::FourCC kQtfx = mv::fourcc('q', 't', 'f', 'x');
constexpr mv::FourCC kWhat = mv::fourcc('w', 'h', 'a', 't');
constexpr mv::FourCC kSrc = mv::fourcc('s', 'r', 'c', ' ');
constexpr mv::FourCC kSrcs = mv::fourcc('s', 'r', 'c', 's');
constexpr mv::FourCC kDtst = mv::fourcc('d', 't', 's', 't');
constexpr mv::FourCC kSsrc = mv::fourcc('s', 's', 'r', 'c');
constexpr mv::FourCC kInput = 0x696E;  // 'i' 'n' in the low bytes
constexpr mv::FourCC kInputType = 0x7479;  // 't' 'y'
constexpr mv::FourCC kEffectComponent = mv::fourcc('i', 'm', 'd', 'c');
constexpr mv::FourCC kSrcA = mv::fourcc('s', 'r', 'c', 'A');
constexpr mv::FourCC kSrcB = mv::fourcc('s', 'r', 'c', 'B');

// Puts together a big-endian number whatever the machine's own order: bytes 00 00 01 00 give 256.
// Each byte is widened to 32 unsigned bits first, so a high byte of 0x80 or more is not shifted
// into a sign bit.
uint32_t be32(const unsigned char *p) { return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]; }

void be32_put(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Takes the bytes in the machine's own order, unlike be32, and copies them because the string's
// data need not be aligned for a 32-bit read. Data shorter than four bytes gives 0.
uint32_t native32(const std::string &d) {
    uint32_t v = 0;
    if (d.size() >= 4) std::memcpy(&v, d.data(), 4);
    return v;
}

// The body of the file's first 'qtfx' atom. Atoms are read one after the other; one whose size
// is below its header's or reaches past the file's end ends the reading.
bool read_qtfx(pxm_qt_movie *x, const char *name, short path, std::string *body) {
    t_sysfile *f = nullptr;
    const long err = path_opensysfile(name, path, &f, PATH_READ_PERM);
    if (err != 0 || !f) {
        pxm_object_error(x, "pxm.qt.movie: could not open qtfx file %s (%ld)", name, err ? err : -1L);
        return false;
    }
    t_ptr_size size = 0;
    sysfile_geteof(f, &size);
    t_ptr_size at = 0;
    bool found = false;
    // The subtraction is unsigned and cannot wrap, because the length check below keeps "at" from
    // passing "size". Fewer than 8 bytes left cannot hold a header, so trailing scraps end the
    // search.
    while (!found && size - at >= 8) {
        unsigned char head[8];
        t_ptr_size n = 8;
        if (sysfile_read(f, &n, head) != 0 || n != 8) break;
        const uint32_t length = be32(head);
        // The length counts the 8 header bytes. A length of 0 would leave "at" where it is and
        // read the same header for ever.
        if (length < 8 || length > size - at) break;
        if (be32(head + 4) == kQtfx) {
            // The body leaves out the header: an atom of 20 bytes gives 12. An atom of exactly 8
            // bytes counts as found with an empty body and skips the read.
            body->resize(length - 8);
            n = length - 8;
            found = n == 0 || (sysfile_read(f, &n, &(*body)[0]) == 0 && n == length - 8);
            break;
        }
        // The position is set from the file's start, so "at" stays the offset of the next header:
        // a first atom of 24 bytes puts the second header at 24.
        at += length;
        if (sysfile_setpos(f, SYSFILE_POS_START, static_cast<long>(at)) != 0) break;
    }
    sysfile_close(f);
    return found;
}

// The file's name in the search path (a file of the kind 'qtfx', else any file of that name),
// or chosen with the open dialog; false when none is.
bool find_qtfx(pxm_qt_movie *x, t_symbol *given, char *name, short *path) {
    t_fourcc type = 0;
    t_fourcc kind = kQtfx;
    if (!given) return open_dialog(name, path, &type, &kind, 1) == 0;
    // A name of MAX_PATH_CHARS characters or more would leave no room for the terminating zero in
    // the caller's buffer, so it is turned down before the copy.
    if (std::strlen(given->name) >= MAX_PATH_CHARS) return false;
    std::strcpy(name, given->name);
    if (locatefile_extended(name, path, &type, &kind, 1) == 0) return true;
    // The first search had the buffer to write in, so the second one starts from the given name
    // again. It passes no list of types and so takes a file of another type.
    std::strcpy(name, given->name);
    if (locatefile_extended(name, path, &type, nullptr, 0) == 0) return true;
    pxm_object_error(x, "pxm.qt.movie: could not locate qtfx file %s", given->name);
    return false;
}

// The effect's sources named again from its component's parameter description.
void pxm_qt_movie_fx_setsources(mv::FourCC effect, mv::AtomContainer desc) {
    mv::Component c = qt().component_next(nullptr, mv::ComponentDescription{kEffectComponent, effect, 0, 0, 0});
    // Without such a component the description keeps the sources the file gave it.
    if (!c) return;
    mv::Instance i = nullptr;
    if (qt().component_open(c, &i) != mv::kOk) return;
    mv::AtomContainer params = nullptr;
    // Stays 0 when the parameters cannot be read or carry no source count. The old source atoms
    // are still removed then, and no new ones are added.
    uint32_t sources = 0;
    if (qt().effect_parameters(i, &params) == mv::kOk && params) {
        mv::Atom a = 0;
        std::string data;
        if (qt().atoms_next(params, 0, kSrcs, 0, &a) == mv::kOk && a && qt().atoms_data(params, a, &data) == mv::kOk)
            sources = native32(data);
        qt().atoms_dispose(params);
    }
    qt().component_close(i);
    // Each turn walks to the last source atom and removes that one. The count is taken once, which
    // bounds the loop, and a removal that fails ends it.
    for (int16_t n = qt().atoms_count(desc, 0, kSrc); n > 0; --n) {
        mv::Atom last = 0, a = 0;
        while (qt().atoms_next(desc, 0, kSrc, a, &a) == mv::kOk && a) last = a;
        if (!last || qt().atoms_remove(desc, last) != mv::kOk) break;
    }
    auto name = [&](int32_t id, uint32_t value) { qt().atoms_insert(desc, 0, kSrc, id, 0, &value, 4, nullptr); };
    // Two sources get both names, one source gets only kSrcA, and another count gets none. The
    // caller counts these atoms afterwards to decide which tracks to copy.
    if (sources == 2) name(2, kSrcB);
    if (sources == 1 || sources == 2) name(1, kSrcA);
}

// An input of the effect track: a reference to the source copy and its entry in the input map.
void pxm_qt_movie_fx_addinput(mv::AtomContainer map, mv::Track effect, mv::Track source, uint32_t name) {
    // The index that the new track reference receives becomes the id of the input atom below. That
    // shared number is what ties the map entry to the source track.
    int32_t index = 0;
    if (qt().track_add_reference(effect, source, kSsrc, &index) != mv::kOk) return;
    mv::Atom input = 0;
    if (qt().atoms_insert(map, 0, kInput, index, 0, nullptr, 0, &input) != mv::kOk) return;
    unsigned char video[4], source_name[4];
    // The map's values are stored big-endian, whatever the machine's order.
    be32_put(video, mv::kVideoMedia);
    be32_put(source_name, name);
    if (qt().atoms_insert(map, input, kInputType, 1, 0, video, 4, nullptr) != mv::kOk) return;
    // This is the name under which the effect finds the input, so it has to equal the one
    // pxm_qt_movie_fx_setsources put in the description.
    qt().atoms_insert(map, input, kDtst, 1, 0, source_name, 4, nullptr);
}

// A new video track of the movie's rectangle with new media of the type at the movie's scale.
mv::Track new_track(pxm_qt_movie *x, mv::FourCC type, mv::Media *md) {
    // Track sizes are 16.16 fixed-point numbers: a width of 320 becomes 320 * 65536 = 20971520.
    // The shift is done unsigned because shifting a negative int is not portable.
    const mv::Fixed w = static_cast<mv::Fixed>(static_cast<uint32_t>(x->rect.right - x->rect.left) << 16);
    const mv::Fixed h = static_cast<mv::Fixed>(static_cast<uint32_t>(x->rect.bottom - x->rect.top) << 16);
    mv::Track t = nullptr;
    if (qt().track_new(x->movie, w, h, 0, &t) != mv::kOk || !t) return nullptr;
    // The media takes the movie's time scale, so callers can use one duration both for a sample
    // and for its place in the track. A track left without media is disposed of here, so the
    // caller gets a complete track or null.
    if (qt().media_new(t, type, qt().movie_timescale(x->movie), nullptr, 0, md) != mv::kOk || !*md) {
        qt().track_dispose(t);
        return nullptr;
    }
    return t;
}

// A copy of a source track's segment, for the effect to read.
mv::Track source_copy(pxm_qt_movie *x, mv::Track src, mv::TimeValue start, mv::TimeValue duration, const char *name) {
    mv::Media from = qt().track_media(src);
    mv::Media md = nullptr;
    mv::Track t = from ? new_track(x, qt().media_type(from), &md) : nullptr;
    if (!t) return nullptr;
    qt().track_copy_settings(src, t);
    // The segment goes to the same time it had in the source, which keeps the copy in step with
    // the effect track, itself inserted at "start".
    if (qt().track_insert_segment(src, start, duration, t, start) != mv::kOk) {
        qt().track_dispose(t);
        return nullptr;
    }
    pxm_qt_utils_trackname_set(pxm_of(t), gensym(name));
    return t;
}

// Takes an optional file name or the dialog symbol, then start, duration and two source track
// numbers. With "wipe 600 1200 1 2" the numbers begin at atom 1, so start is 600, duration 1200
// and the sources are 1 and 2. Without a leading symbol they begin at atom 0 and the file is asked
// for. The result is null whether or not a track was made.
void *pxm_qt_movie_addfxtrack(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv) {
    if (!x->movie) return nullptr;
    const MovieSyms &s = movie_syms();
    long at = 0;
    t_symbol *given = nullptr;
    if (argc > 0 && argv && atom_gettype(argv) == A_SYM) {
        at = 1;
        if (atom_getsym(argv) != s.dialog) given = atom_getsym(argv);
    }
    char name[MAX_PATH_CHARS] = "";
    short path = 0;
    if (!find_qtfx(x, given, name, &path)) return nullptr;
    // Numbers left out of the message read as 0, so a missing duration is worked out from the
    // tracks below.
    auto num = [&](long i) { return at + i < argc ? static_cast<long>(atom_getlong(argv + at + i)) : 0L; };
    const mv::TimeValue start = static_cast<mv::TimeValue>(num(0));
    mv::TimeValue duration = static_cast<mv::TimeValue>(num(1));
    std::string body;
    if (!read_qtfx(x, name, path, &body)) return nullptr;
    mv::AtomContainer desc = nullptr;
    if (qt().atoms_from_bytes(body, &desc) != mv::kOk || !desc) return nullptr;
    std::string what;
    mv::Atom a = 0;
    if (qt().atoms_next(desc, 0, kWhat, 0, &a) == mv::kOk && a) qt().atoms_data(desc, a, &what);
    const mv::FourCC effect = native32(what);
    mv::Handle image = nullptr;
    if (qt().effect_description(effect, &image) != mv::kOk || !image) {
        // From here on the description belongs to this method, so this early return has to release
        // it as the end of the method does.
        qt().atoms_dispose(desc);
        return nullptr;
    }
    pxm_qt_movie_fx_setsources(effect, desc);
    // Counted after the renaming, since that step may have replaced the file's own source atoms.
    const int16_t sources = qt().atoms_count(desc, 0, kSrc);
    mv::Track srca = edit_track(x->movie, num(2)), srcb = edit_track(x->movie, num(3));
    // A duration of 0 means up to the end of the material. With two sources of 3000 and 2400 and a
    // start of 600 it is 2400 - 600 = 1800, so neither source runs out under the effect. A start
    // at or past the end gives 0 or less, which the "ok" test rejects.
    if (duration == 0) {
        if (sources == 1 && srca) duration = qt().track_duration(srca) - start;
        else if (sources == 2 && srca && srcb) duration = std::min(qt().track_duration(srca), qt().track_duration(srcb)) - start;
        else duration = qt().movie_duration(x->movie) - start;
    }
    // Saved before the first track is made, so that the saved state holds none of them.
    edit_save(x);
    // Lists the new tracks as they appear, so a later failure can take back exactly these.
    std::vector<mv::Track> made;
    mv::AtomContainer map = nullptr;
    bool ok = duration > 0;
    mv::Track copyb = nullptr, copya = nullptr, effect_track = nullptr;
    // A second source that was not given is passed over without failing the message; only a copy
    // that was tried and failed does that.
    if (ok && sources == 2 && srcb) {
        ok = (copyb = source_copy(x, srcb, start, duration, "___effect_src2")) != nullptr;
        if (copyb) made.push_back(copyb);
    }
    if (ok && (sources == 1 || sources == 2) && srca) {
        ok = (copya = source_copy(x, srca, start, duration, "___effect_src1")) != nullptr;
        if (copya) made.push_back(copya);
    }
    std::string block;
    // The flattened description is the data of the effect's sample, so this has to follow the
    // renaming of the sources.
    if (ok) ok = qt().atoms_to_bytes(desc, &block) == mv::kOk;
    mv::Media md = nullptr;
    if (ok) {
        ok = (effect_track = new_track(x, mv::kVideoMedia, &md)) != nullptr;
        if (effect_track) made.push_back(effect_track);
    }
    // One sample covers the whole duration, described by the effect's image description. It must
    // be in the media before the track can refer to it, and "sampletime" is where it landed there.
    if (ok) {
        mv::TimeValue sampletime = 0;
        ok = qt().media_begin_edits(md) == mv::kOk &&
             qt().media_add_sample(md, block.data(), block.size(), duration, image, 1, 0, &sampletime) == mv::kOk &&
             qt().media_end_edits(md) == mv::kOk &&
             qt().track_insert_media(effect_track, start, sampletime, duration, mv::kFixedOne) == mv::kOk;
    }
    if (ok) ok = qt().atoms_new(&map) == mv::kOk;
    if (ok) {
        // Only copies that were made become inputs. The effect reads the copies, never the tracks
        // named in the message.
        if (sources == 2 && copyb) pxm_qt_movie_fx_addinput(map, effect_track, copyb, kSrcB);
        if ((sources == 1 || sources == 2) && copya) pxm_qt_movie_fx_addinput(map, effect_track, copya, kSrcA);
        ok = qt().media_set_input_map(md, map) == mv::kOk;
    }
    if (ok) {
        // Lower layers lie in front, and -32768 is the lowest 16-bit value, so the effect covers
        // the other tracks.
        qt().track_set_layer(effect_track, -32768);
        pxm_qt_utils_trackname_set(pxm_of(effect_track), s.effect_track);
        x->fx_flag = 1;
    } else {
        // The tracks this message made go; the movie's own stay.
        for (mv::Track t : made) pxm_qt_utils_trackmedia_dispose(pxm_of(t));
    }
    qt().atoms_dispose(desc);
    qt().handle_dispose(image);
    if (map) qt().atoms_dispose(map);
    return nullptr;
}

// Disposes of the tracks of these names, the last first.
void delete_named(pxm_qt_movie *x, std::initializer_list<t_symbol *> names) {
    if (!pxm_object_method(x, gensym("ismovie")) || !x->movie) return;
    edit_save(x);
    // Removing a track moves the later ones down by one. Going backwards, taking out track 3 of 4
    // only renumbers track 4, which has been looked at already.
    for (int32_t i = qt().movie_track_count(x->movie); i >= 1; --i) {
        mv::Track t = qt().movie_track(x->movie, i);
        t_symbol *name = pxm_qt_utils_trackname_get(pxm_of(t));
        // Names are compared as pointers, which works because gensym gives one symbol for equal
        // text.
        if (std::find(names.begin(), names.end(), name) != names.end()) pxm_qt_utils_trackmedia_dispose(pxm_of(t));
    }
}

// Only tracks with one of these three names go, so the tracks the copies were taken from stay in
// the movie.
void *pxm_qt_movie_deletefxtrack(pxm_qt_movie *x, t_symbol *, long, t_atom *) {
    const MovieSyms &s = movie_syms();
    delete_named(x, {s.effect_src1, s.effect_src2, s.effect_track});
    return nullptr;
}

void *pxm_qt_movie_deletebgtrack(pxm_qt_movie *x, t_symbol *, long, t_atom *) {
    delete_named(x, {movie_syms().bgcolor_track});
    return nullptr;
}

void *pxm_qt_movie_addbgtrack(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv) {
    if (!x->movie) return nullptr;
    const mv::TimeValue duration = qt().movie_duration(x->movie);
    // A movie without length has no time to lay a background under. The return comes before the
    // deletion, so nothing is changed or saved.
    if (duration == 0) return nullptr;
    // A new background replaces the old one instead of lying beside it. The deletion also saves
    // the edit state, so this method does not save again, which would record the movie with the
    // old background already gone.
    pxm_qt_movie_deletebgtrack(x, nullptr, 0, nullptr);
    // A missing component is 0 and values outside 0 to 1 are clamped before scaling. 0.5 gives
    // 32767, and its high byte used for the pixel is 127; 1.0 gives 65535 and 255.
    auto component = [&](long i) {
        const double v = i < argc && argv ? atom_getfloat(argv + i) : 0.0;
        return static_cast<uint16_t>(std::clamp(v, 0.0, 1.0) * 65535.0);
    };
    const uint16_t red = component(0), green = component(1), blue = component(2);
    // The rectangle's order is top, left, bottom, right, so the height comes before the width.
    const mv::Rect16 r{0, 0, static_cast<int16_t>(x->rect.bottom - x->rect.top), static_cast<int16_t>(x->rect.right - x->rect.left)};
    mv::World w = nullptr;
    if (mv::Err err = qt().world_new(&w, mv::k32ARGB, r)) {
        pxm_object_error(x, "pxm.qt.movie: unable to create background track, error %d", static_cast<int>(err));
        return nullptr;
    }
    mv::PixMap *pm = qt().world_pixmap(w);
    // The pixels stay locked while the picture is painted and compressed, and are released with
    // the other resources at the end.
    qt().pixels_lock(pm);
    // The picture painted in the colour, stored big-endian as the world's pixels are.
    const uint32_t argb = 0xff000000u | (uint32_t{static_cast<uint8_t>(red >> 8)} << 16) |
                          (uint32_t{static_cast<uint8_t>(green >> 8)} << 8) | static_cast<uint8_t>(blue >> 8);
    pxm_gworld_clear(pxm_of(w), argb);
    mv::Handle desc = nullptr;
    int32_t most = 0;
    std::vector<char> data;
    qt().handle_new(nullptr, 0, &desc);
    const mv::FourCC raw = mv::fourcc('r', 'a', 'w', ' ');
    // The largest possible size is asked for first, so the buffer can hold whatever the compressor
    // writes.
    mv::Err err = qt().compress_max_size(pm, r, 0, 512, raw, nullptr, &most);
    if (!err) {
        data.resize(static_cast<size_t>(most));
        err = qt().compress_image(pm, r, 512, raw, desc, data.data(), data.size());
    }
    if (err) pxm_object_error(x, "pxm.qt.movie: error %d compressing image", static_cast<int>(err));
    mv::ImageDescription id;
    // The description holds the size really written, which may be below the buffer's, and only
    // that many bytes belong in the sample.
    const size_t size = !err && qt().image_description(desc, &id) == mv::kOk ? static_cast<size_t>(id.datasize) : 0;
    mv::Media md = nullptr;
    mv::Track t = new_track(x, mv::kVideoMedia, &md);
    if (t) {
        mv::TimeValue sampletime = 0;
        // One picture lasts for the movie's whole duration from time 0. When a step fails the
        // half-made track is removed again.
        if (qt().media_begin_edits(md) != mv::kOk ||
            qt().media_add_sample(md, data.data(), size, duration, desc, 1, 0, &sampletime) != mv::kOk ||
            qt().media_end_edits(md) != mv::kOk ||
            qt().track_insert_media(t, 0, sampletime, duration, mv::kFixedOne) != mv::kOk) {
            pxm_qt_utils_trackmedia_dispose(pxm_of(t));
        } else {
            pxm_qt_utils_trackname_set(pxm_of(t), movie_syms().bgcolor_track);
            // The highest 16-bit layer is the one furthest back.
            qt().track_set_layer(t, 32767);
        }
    }
    qt().pixels_unlock(pm);
    qt().handle_dispose(desc);
    qt().world_dispose(w);
    return nullptr;
}

}  // namespace

// Goes by structure, not by name: a video track counts when its input map has an input with a
// 'dtst' entry, as pxm_qt_movie_fx_addinput writes it. An effect without source tracks has no such
// input and is not counted. Returns 1 at the first match, else 0.
long pxm_qt_movie_hasfxtrack(mv::Movie m) {
    const int32_t n = qt().movie_track_count(m);
    for (int32_t i = 1; i <= n; ++i) {
        mv::Media md = qt().track_media(qt().movie_track(m, i));
        if (!md || qt().media_type(md) != mv::kVideoMedia) continue;
        mv::AtomContainer map = nullptr;
        if (qt().media_input_map(md, &map) != mv::kOk || !map) continue;
        mv::Atom input = 0, dtst = 0;
        const bool effect = qt().atoms_next(map, 0, kInput, 0, &input) == mv::kOk && input &&
                            qt().atoms_next(map, input, kDtst, 0, &dtst) == mv::kOk && dtst;
        // The map is handed over to this loop, so it is released in each turn, before the result
        // is acted on.
        qt().atoms_dispose(map);
        if (effect) return 1;
    }
    return 0;
}

// The messages are deferred to the low-priority queue because they edit the movie, and adding an
// effect may also read a file or open a dialog.
void pxm_qt_movie_fx_init(t_class *c) {
    pxm_class_addmethod(c, as_method(pxm_qt_movie_addfxtrack), "addfxtrack", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_deletefxtrack), "deletefxtrack", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_addbgtrack), "addbgtrack", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_deletebgtrack), "deletebgtrack", A_DEFER_LOW, 0);
}

}  // namespace pxm
