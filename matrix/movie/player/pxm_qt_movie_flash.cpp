// The movie's flash track: its variables set and read, mouse and key events given to its content
// (whose actions the movie controller runs), the scan of its first frame that decides whether a
// flash movie may start by itself, and the library class "flash_char".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

constexpr mv::FourCC kFlashMedia = mv::fourcc('f', 'l', 's', 'h');
// Compared with both halves of a split name, so 1023 characters pass and 1024 are refused, which
// leaves room for a terminating zero.
constexpr size_t kNameBuffer = 1024;

// Set once by pxm_qt_movie_flash_init and shared by every movie. It stays null if the class could
// not be made.
t_class *g_flash_char = nullptr;

// The reader of a flash file's bytes: little-endian numbers, bit fields from the most
// significant bit, tags. Every read stays within the bytes: past their end it answers 0 and
// marks the reader spent.
struct t_pxm_flash_reader {
    const unsigned char *data = nullptr;
    size_t size = 0;
    // Index of the next unread byte. When bits is above zero, byte holds the one before it, partly
    // used.
    size_t at = 0;
    int bits = 0;  // bits left of `byte`
    unsigned byte = 0;
    // The current tag's body is the half-open range from tag_start to tag_end, cut to the bytes
    // present. tag_length keeps the length the header states, which may be larger.
    size_t tag_start = 0, tag_end = 0;
    uint32_t tag_length = 0;
    // Once set it stays set until the reader is opened again, so one check after several reads
    // covers them all.
    bool spent = false;
};

unsigned read8(t_pxm_flash_reader &r) {
    // A whole-byte read drops the bits left over from a bit field, so whole numbers start on a
    // byte boundary.
    r.bits = 0;
    if (r.at >= r.size) {
        r.spent = true;
        return 0;
    }
    return r.data[r.at++];
}
unsigned read16(t_pxm_flash_reader &r) {
    // The low byte is read in a statement of its own because C++ does not fix the order in which
    // the two operands of | are evaluated.
    const unsigned lo = read8(r);
    return lo | (read8(r) << 8);
}
uint32_t read32(t_pxm_flash_reader &r) {
    const uint32_t lo = read16(r);
    return lo | (uint32_t{read16(r)} << 16);
}
// Gathers n bits, highest first, and may cross bytes. From a fresh byte 0x78 (01111000), five bits
// give 15 and leave three for the next call. Running out midway returns the bits gathered so far.
uint32_t read_ubits(t_pxm_flash_reader &r, int n) {
    uint32_t v = 0;
    while (n-- > 0) {
        if (r.bits == 0) {
            if (r.at >= r.size) {
                r.spent = true;
                return v;
            }
            r.byte = r.data[r.at++];
            r.bits = 8;
        }
        --r.bits;
        v = (v << 1) | ((r.byte >> r.bits) & 1u);
    }
    return v;
}
int32_t read_sbits(t_pxm_flash_reader &r, int n) {
    const uint32_t v = read_ubits(r, n);
    // With no bits there is no sign to extend, and with 32 the value is already full width;
    // shifting by 32 would be undefined.
    if (n <= 0 || n >= 32) return static_cast<int32_t>(v);
    // The field's top bit is its sign and is copied into all higher bits: five bits 11110 read as
    // 30 and become -2.
    return (v & (1u << (n - 1))) ? static_cast<int32_t>(v | (~0u << n)) : static_cast<int32_t>(v);
}

// Starts from a clean state, then borrows the string's bytes without copying them, so the string
// must outlive the reader and stay unchanged.
void pxm_flash_reader_open(t_pxm_flash_reader &r, const std::string &bytes) {
    r = t_pxm_flash_reader();
    r.data = reinterpret_cast<const unsigned char *>(bytes.data());
    r.size = bytes.size();
}

// The next tag's header: its code (-1 at the end of the bytes); the tag is left at its end.
int read_tag(t_pxm_flash_reader &r) {
    if (r.at + 2 > r.size) return -1;
    const unsigned head = read16(r);
    // The low six bits hold the length and the rest the code: 0x0305 is code 12 with 5 bytes. A
    // length of 0x3f means that the real one follows as 32 bits.
    uint32_t length = head & 0x3f;
    if (length == 0x3f) length = read32(r);
    if (r.spent) return -1;
    r.tag_start = r.at;
    r.tag_length = length;
    // Comparing with the bytes that remain, rather than adding first, keeps a huge stated length
    // from overflowing and holds tag_end within the data.
    r.tag_end = length > r.size - r.at ? r.size : r.at + length;
    return static_cast<int>(head >> 6);
}

// Reads the first frame's tags: a stop action among its actions clears the may-start byte.
void pxm_flash_reader_scan(t_pxm_flash_reader &r, char *maystart) {
    // Only data with the uncompressed signature is scanned. Anything else leaves the may-start
    // byte as the caller set it.
    if (r.size < 3 || std::memcmp(r.data, "FWS", 3) != 0) return;
    r.at = 3;
    read8(r);   // version
    read32(r);  // length
    // The frame rectangle has no fixed size: five bits give the width of its four fields. With a
    // width of 15 it takes 5 + 60 bits, so nine bytes with seven bits unused.
    const int n = static_cast<int>(read_ubits(r, 5));
    for (int i = 0; i < 4; ++i) read_sbits(r, n);
    r.bits = 0;  // the next whole byte
    read16(r);   // frame rate
    read16(r);   // frame count
    for (;;) {
        const int code = read_tag(r);
        if (code < 0) break;
        // Code 0 ends the file and code 1 shows the frame, so tags after either belong to no first
        // frame.
        bool last = code == 0 || code == 1;
        if (code == 12) {
            // Action records, until the code 0 or the tag's end.
            size_t at = r.tag_start;
            while (at < r.tag_end) {
                const unsigned action = r.data[at++];
                if (action == 0) break;
                if (action == 7) {
                    *maystart = 0;
                    // The answer is settled, so no further tag is read, though the rest of this
                    // tag's records are still walked.
                    last = true;
                }
                // Actions from 0x80 up carry a 16-bit length and that many bytes, which must be
                // skipped or their data would be taken for actions. In 81 02 00 00 00 07 the index
                // goes from 1 to 5 and finds the stop there.
                if (action >= 0x80) {
                    if (at + 2 > r.tag_end) break;
                    const size_t length = r.data[at] | (r.data[at + 1] << 8);
                    at += 2 + length;
                }
            }
        }
        // The next tag starts at this one's end however much of the body was looked at.
        r.at = r.tag_end;
        r.bits = 0;
        if (last || r.at >= r.size) break;
    }
}

// Gives the flash track and its media together. Without a movie or a flash track both are null, so
// callers need to test only the media.
mv::Media flash_media(pxm_qt_movie *x, mv::Track *track) {
    *track = x->movie ? movie_flashtrack(x->movie) : nullptr;
    return *track ? qt().track_media(*track) : nullptr;
}

// A full name split at its last '/' or '.' into the path and the name; false when either is
// longer than the buffers hold.
bool split_name(const char *full, std::string *path, std::string *name) {
    // The last separator wins: "a/b.c" splits into path "a/b" and name "c", while "score" has an
    // empty path.
    const char *cut = nullptr;
    for (const char *p = full; *p; ++p)
        if (*p == '/' || *p == '.') cut = p;
    if (cut) {
        path->assign(full, static_cast<size_t>(cut - full));
        name->assign(cut + 1);
    } else {
        path->clear();
        name->assign(full);
    }
    return path->size() < kNameBuffer && name->size() < kNameBuffer;
}

// Variables are passed as text: 0.5 becomes "0.500000", and an atom of another type becomes an
// empty text.
std::string value_text(const t_atom *a) {
    char text[64];
    switch (atom_gettype(a)) {
    case A_LONG: std::snprintf(text, sizeof text, "%d", static_cast<int>(atom_getlong(a))); return text;
    case A_FLOAT: std::snprintf(text, sizeof text, "%f", atom_getfloat(a)); return text;
    case A_SYM: return atom_getsym(a) ? atom_getsym(a)->name : "";
    default: return "";
    }
}

void *pxm_qt_movie_flash_var(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv) {
    mv::Track track = nullptr;
    mv::Media md = flash_media(x, &track);
    if (!md || argc < 2 || !argv) return nullptr;
    const char *full = atom_getsym(argv)->name;
    std::string path, name;
    if (!split_name(full, &path, &name)) {
        pxm_object_error(x, "pxm.qt.movie: flash variable name too long");
        return nullptr;
    }
    const std::string value = value_text(argv + 1);
    if (mv::Err err = qt().flash_set_variable(md, path.c_str(), name.c_str(), value.c_str(), true))
        pxm_object_error(x, "pxm.qt.movie: error %d setting flash variable %s", static_cast<int>(err), full);
    return nullptr;
}

// Answers through rv with an array of two symbols, the full name as asked and the value as text,
// even for a number. On failure rv is left untouched.
long pxm_qt_movie_getflash_var(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv, t_atom *rv) {
    mv::Track track = nullptr;
    mv::Media md = flash_media(x, &track);
    if (!md || argc < 1 || !argv || atom_gettype(argv) != A_SYM || !rv) return PXM_ERR_GENERIC;
    t_symbol *full = atom_getsym(argv);
    std::string path, name, value;
    if (!split_name(full->name, &path, &name)) {
        pxm_object_error(x, "pxm.qt.movie: flash variable name too long");
        return PXM_ERR_GENERIC;
    }
    if (mv::Err err = qt().flash_get_variable(md, path.c_str(), name.c_str(), &value)) {
        pxm_object_error(x, "pxm.qt.movie: error %d getting flash variable %s", static_cast<int>(err), full->name);
        return PXM_ERR_GENERIC;
    }
    t_atom answer[2];
    atom_setsym(answer, full);
    atom_setsym(answer + 1, gensym(value.c_str()));
    atom_setobj(rv, static_cast<t_object *>(object_new(movie_syms().nobox, movie_syms().atomarray, 2L, answer)));
    return PXM_ERR_NONE;
}

// Works in two steps: the media turns the event into actions, then the controller executes them.
// The container is disposed only afterwards, since the actions live in it.
void pxm_qt_movie_flash_sendevent(mv::Controller c, mv::Track track, mv::Media md, const mv::FlashEvent &event) {
    mv::ControllerActions actions;
    if (qt().flash_event_actions(md, event, &actions.container, &actions.atom) != mv::kOk) return;
    actions.track = track;
    qt().controller_action(c, mv::kControllerExecuteActions, &actions);
    if (actions.container) qt().atoms_dispose(actions.container);
}

mv::FlashEvent event_of(mv::FourCC kind, long h, long v) {
    mv::FlashEvent e;
    e.kind = kind;
    // Positions are cut to 16 bits, so they should stay within -32768 to 32767.
    e.v = static_cast<int16_t>(v);
    e.h = static_cast<int16_t>(h);
    return e;
}

// Takes h, v and button, with missing values read as 0. flashbutton remembers the last state, so
// only a change sends a press or release, while the move follows every time. "10 20 1" sent twice
// gives click, move, move; "10 20 0" then gives the release and a move.
void *pxm_qt_movie_mouse(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv) {
    mv::Track track = nullptr;
    mv::Media md = flash_media(x, &track);
    if (!md || !x->controller || argc < 1 || !argv) return nullptr;
    auto num = [&](long i) { return i < argc ? static_cast<long>(atom_getlong(argv + i)) : 0L; };
    const long h = num(0), v = num(1), button = num(2);
    if (button != 0 && x->flashbutton == 0) {
        pxm_qt_movie_flash_sendevent(x->controller, track, md, event_of(mv::fourcc('c', 'l', 'i', 'k'), h, v));
        x->flashbutton = 1;
        pxm_qt_movie_task(x);
    } else if (button == 0 && x->flashbutton == 1) {
        pxm_qt_movie_flash_sendevent(x->controller, track, md, event_of(mv::fourcc('c', 'e', 'n', 'd'), h, v));
        x->flashbutton = 0;
        pxm_qt_movie_task(x);
    }
    pxm_qt_movie_flash_sendevent(x->controller, track, md, event_of(mv::fourcc('m', 'o', 'v', 'e'), h, v));
    pxm_qt_movie_task(x);
    return nullptr;
}

void *pxm_qt_movie_keypress(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv) {
    mv::Track track = nullptr;
    mv::Media md = flash_media(x, &track);
    if (!md || !x->controller || argc < 1 || !argv) return nullptr;
    auto num = [&](long i) { return i < argc ? static_cast<int32_t>(atom_getlong(argv + i)) : 0; };
    mv::FlashEvent e = event_of(mv::fourcc('k', 'e', 'y', ' '), 0, 0);
    // The second and third arguments change places: "65 1 2" is sent as 0, 65, 2, 1.
    const int32_t payload[4] = {0, num(0), num(2), num(1)};
    std::copy(payload, payload + 4, e.payload);
    pxm_qt_movie_flash_sendevent(x->controller, track, md, e);
    return nullptr;
}

// "flash_char": a record of two words, eight bytes and two texts, made by name.
struct t_flash_char {
    t_object ob;
    int32_t words[2];
    char bytes[8];
    char texts[2][1024];
};

void *flash_char_new() { return g_flash_char ? pxm_object_alloc(g_flash_char) : nullptr; }
// The record keeps all its data inline, so there is nothing more to release here.
void flash_char_free(void *) {}

}  // namespace

mv::Track movie_flashtrack(mv::Movie m) {
    const int32_t n = qt().movie_track_count(m);
    // Tracks are numbered from 1, and of several flash tracks the lowest numbered is used.
    for (int32_t i = 1; i <= n; ++i) {
        mv::Track t = qt().movie_track(m, i);
        mv::Media md = qt().track_media(t);
        if (md && qt().media_type(md) == kFlashMedia) return t;
    }
    return nullptr;
}

// The byte is only ever cleared, so the caller must set it beforehand. A sample that can't be read
// leaves it alone and still returns kOk; only a null media is an error.
mv::Err pxm_qt_movie_flash_maystart(mv::Media md, char *maystart) {
    if (!md) return mv::kErrParam;
    std::string data;
    mv::Handle desc = nullptr;
    qt().handle_new(nullptr, 16, &desc);
    const bool read = qt().media_sample(md, 0, &data, desc) == mv::kOk;
    if (desc) qt().handle_dispose(desc);
    if (!read) return mv::kOk;
    t_pxm_flash_reader r;
    pxm_flash_reader_open(r, data);
    pxm_flash_reader_scan(r, maystart);
    return mv::kOk;
}

// Forgets a held button, so that the next press counts as a new one.
void pxm_qt_movie_flash_free(pxm_qt_movie *x) { x->flashbutton = 0; }

void pxm_qt_movie_flash_init(t_class *c) {
    pxm_class_addmethod(c, as_method(pxm_qt_movie_flash_var), "flash_var", A_GIMME, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_getflash_var), "getflash_var", A_CANT, 0);
    pxm_class_addtypedwrapper(c, as_method(pxm_qt_movie_getflash_var), "getflash_var", A_GIMMEBACK, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_mouse), "mouse", A_GIMME, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_keypress), "keypress", A_GIMME, 0);
    // Later calls add the methods to their class but keep the flash_char class already made.
    if (!g_flash_char) {
        g_flash_char = pxm_class_new("flash_char", reinterpret_cast<t_method>(flash_char_new),
                                     reinterpret_cast<t_method>(flash_char_free), sizeof(t_flash_char), 0);
        if (g_flash_char) pxm_class_register(g_flash_char);
    }
    gensym("flash_char");
}

}  // namespace pxm
