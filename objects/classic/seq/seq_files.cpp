// The sequencer's file work on the main thread: finding, reading and writing MIDI files and
// text sequences, and showing a file's raw bytes. Files are outside input: a bad one gets a
// clear message and leaves the sequence as it was (or with what was read before the fault).
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "rux_binbuf.h"
#include "rux_dialog.h"
#include "rux_locatefile.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_ouchstring.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "rux_sysfile.h"
#include "rux_sysmem.h"
#include "objects/classic/seq/seq.h"
#include "system/paths/toolfile_save.h"
#include "tools/jed/jed.h"

namespace rux {

namespace {

// Moves sequences between files and memory. A read or write message is deferred to the main
// thread, where do_read or do_write settles the file by name or dialog; seq_readfile and
// seq_writefile then choose MIDI or text by type. Reading loads the whole file, parses it into a
// separate list and calls seq_replace last, so a failure before that leaves the old events in
// place. Writing encodes a copy from seq_copy, so the critical section is not held during disk
// work.
constexpr t_fourcc kMidi = FOURCC('M', 'i', 'd', 'i');
constexpr t_fourcc kTrack = FOURCC('9', 'n', '8', 'n');
constexpr t_fourcc kText = FOURCC('T', 'E', 'X', 'T');

// Larger files are refused rather than read into memory (a text sequence's atoms take several
// times its size); a sequence holds at most kSeqMaxEvents events anyway.
constexpr t_ptr_size kMaxFileMegabytes = 64;

void post_toolong(t_seq *x, const char *name) {
    object_error(&x->ob, "%s: more than %ld events, not read", name, static_cast<long>(kSeqMaxEvents));
}

// The whole file's bytes; false, after saying why, when it cannot be opened and read or is too
// large.
bool read_bytes(t_seq *x, const char *name, short path, std::vector<uint8_t> &bytes) {
    // The readers' open: a pipe or a device found by name is refused with the reason, not waited on.
    t_sysfile *f = nullptr;
    if (path_openkindsysfile(name, path, &f, PATH_KIND_DOCUMENT) != 0 || !f) {
        object_error(&x->ob, "%s: can't open", name);
        return false;
    }
    t_ptr_size length = 0;
    bool ok = sysfile_geteof(f, &length) == 0;
    // Checked before the resize, so that a huge file never gets a buffer. The shift turns 64 MB
    // into 67108864 bytes.
    if (ok && length > (kMaxFileMegabytes << 20)) {
        sysfile_close(f);
        object_error(&x->ob, "%s: larger than %ld MB, not read", name, static_cast<long>(kMaxFileMegabytes));
        return false;
    }
    if (ok) {
        bytes.resize(length);
        // count goes in as the size wanted and comes back as the bytes read, so a short read fails
        // too. An empty file counts as read without a call.
        t_ptr_size count = length;
        ok = length == 0 || (sysfile_read(f, &count, bytes.data()) == 0 && count == length);
    }
    sysfile_close(f);
    if (!ok) object_error(&x->ob, "%s: can't open", name);
    return ok;
}

bool read_midi(t_seq *x, const char *name, short path, bool header) {
    std::vector<uint8_t> bytes;
    if (!read_bytes(x, name, path, bytes)) return false;
    std::vector<SeqEvent> events;
    bool truncated = false;
    switch (seq_parsesmf(bytes.data(), bytes.size(), header, events, &truncated)) {
    case kSmfNotMidi: object_error(&x->ob, "%s: bad midi file", name); return false;
    case kSmfBad: ouchstring("%s: bad midi file", name); return false;
    case kSmfMultiTrack: ouchstring("%s: sorry, I take single-track files only", name); return false;
    case kSmfTooLong: post_toolong(x, name); return false;
    case kSmfOk: break;
    }
    post("reading: %s", name);
    // Truncation is reported but is no failure: the events read before the cut still replace the
    // sequence.
    if (truncated) object_error(&x->ob, "%s: midi file ends inside an event", name);
    seq_replace(x, events);
    return true;
}

bool read_text(t_seq *x, const char *name, short path) {
    std::vector<uint8_t> bytes;
    t_binbuf *b = binbuf_new();
    if (!b) return false;
    // The order matters: seq_textatoms does not run when the bytes could not be read. Either
    // failure frees the binbuf here.
    if (!read_bytes(x, name, path, bytes) || !seq_textatoms(b, bytes)) {
        freeobject(reinterpret_cast<t_object *>(b));
        error("%s: read failed", name);
        return false;
    }
    // Assigning a new vector gives the memory back, which clear() would not do, before the atoms
    // are copied.
    bytes = std::vector<uint8_t>();
    post("reading %s", name);
    // Copied out so that the binbuf can be freed before parsing starts.
    std::vector<t_atom> atoms = seq_binbufatoms(b);
    freeobject(reinterpret_cast<t_object *>(b));
    std::vector<SeqEvent> events;
    switch (seq_parsetext(atoms.data(), static_cast<long>(atoms.size()), events)) {
    case kTextTooLong: post_toolong(x, name); return false;
    // Goes on rather than returning: the lines before the bad one still become the sequence.
    case kTextBroken: ouchstring("bad MIDI file (truncated)"); break;
    case kTextOk: break;
    }
    seq_replace(x, events);
    return true;
}

bool write_midi(t_seq *x, const char *name, short path) {
    std::vector<uint8_t> bytes = seq_writesmf(seq_copy(x));
    post("writing: %s", name);
    SafeSave save;
    int err = save.open(name, path);
    if (!err) {
        t_ptr_size count = bytes.size();
        // Writing fewer bytes than asked counts as an error even when the call reports success.
        if (sysfile_write(save.file(), &count, bytes.data()) != 0 || count != bytes.size()) err = -1;
    }
    // Reached only after a full write. err keeps the first failure, so one message serves for
    // open, write and commit.
    if (!err) err = save.commit();
    if (err) {
        object_error(&x->ob, "%s: can't create", name);
        return false;
    }
    return true;
}

bool write_text(t_seq *x, const char *name, short path) {
    t_binbuf *b = binbuf_new();
    if (!b) return false;
    seq_writetext(seq_copy(x), b);
    post("writing: %s", name);
    bool ok = binbuf_write(b, name, path, 0) == 0;
    freeobject(reinterpret_cast<t_object *>(b));
    if (!ok) object_error(&x->ob, "%s: can't create", name);
    return ok;
}

void copy_name(char *dst, const char *src) {
    // A name that is too long is cut and still ends with a zero, and null gives an empty name. dst
    // must have room for MAX_PATH_CHARS.
    std::snprintf(dst, MAX_PATH_CHARS, "%s", src ? src : "");
}

// A name the search did not find as a sequence that names something there which is no file to
// read (a folder, a pipe, a device): true after the readers' check said why, naming it.
bool refused_by_name(const char *given) {
    char native[MAX_PATH_CHARS];
    // A name that does not conform to an absolute path is not judged here; false lets the caller
    // go on to its own message or dialog.
    if (path_nameconform(given, native, PATH_STYLE_NATIVE, PATH_TYPE_ABSOLUTE) != 0 || native[0] != '/') return false;
    return path_mayreadfile(native, PATH_KIND_DOCUMENT) != 0;
}

void do_read(void *object, t_symbol *, short ac, t_atom *av) {
    auto *x = static_cast<t_seq *>(object);
    t_fourcc types[3] = {kTrack, kMidi, kText};
    char name[MAX_PATH_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    if (ac > 0 && av && av[0].a_type == A_SYM && av[0].a_w.w_sym->name[0]) {
        // The search gets a copy because it may rewrite the name, and the text of a symbol is
        // shared and must not change.
        copy_name(name, av[0].a_w.w_sym->name);
        if (locatefile_extended(name, &path, &type, types, 3) == 0) {
            seq_readfile(x, name, path, type);
            return;
        }
        // The reason has been posted by now, so no dialog follows. For a name that was simply not
        // found, the dialog below opens.
        if (refused_by_name(av[0].a_w.w_sym->name)) return;
    }
    // The dialog starts from the object's stored filename, replacing the name that was not found.
    copy_name(name, x->filename->name);
    if (open_dialog(name, &path, &type, types, 3) != 0) return;
    seq_readfile(x, name, path, type);
}

void do_write(void *object, t_symbol *, short ac, t_atom *av) {
    auto *x = static_cast<t_seq *>(object);
    char name[MAX_PATH_CHARS] = "";
    short path = 0;
    if (ac > 0 && av && av[0].a_type == A_SYM && av[0].a_w.w_sym->name[0]) {
        copy_name(name, av[0].a_w.w_sym->name);
        // A given name skips the dialog and with it the choice of type, so the file is written as
        // MIDI.
        seq_writefile(x, name, path, kMidi);
        return;
    }
    t_fourcc types[2] = {kMidi, kText};
    t_fourcc type = kMidi;
    copy_name(name, x->filename->name);
    // Nonzero means the dialog was cancelled, and nothing is written.
    if (saveasdialog_extended(name, &path, &type, types, 2) != 0) return;
    seq_writefile(x, name, path, type);
}

t_object *dump_bytes(t_seq *x, const char *name, short path) {
    std::vector<uint8_t> bytes;
    if (!read_bytes(x, name, path, bytes)) return nullptr;
    std::string text;
    // A byte takes at most four characters ("255 "), and every eighth adds a line end: 16 bytes
    // reserve 64 + 2 + 1 = 67, so the text does not have to grow in the loop.
    text.reserve(bytes.size() * 4 + bytes.size() / 8 + 1);
    char number[8];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(number, sizeof number, "%d ", bytes[i]);
        text += number;
        if (i % 8 == 7) text += '\n';
    }
    t_object *editor = jed_new(&x->ob, 0);
    if (editor) object_method(editor, gensym("inserttext"), text.c_str(), gensym("utf-8"));
    return editor;
}

}  // namespace

bool seq_readfile(t_seq *x, const char *name, short path, t_fourcc type) {
    x->fileop = gensym("read");
    try {
        // The last argument is true for 'Midi' only, whose data begin with a header; '9n8n' is
        // parsed as bare track data.
        if (type == kMidi || type == kTrack) return read_midi(x, name, path, type == kMidi);
        if (type == kText) return read_text(x, name, path);
    } catch (const std::bad_alloc &) {
        object_error(&x->ob, "%s: out of memory, not read", name);
        return false;
    }
    object_error(&x->ob, "%s: not a MIDI file", name);
    return false;
}

bool seq_writefile(t_seq *x, const char *name, short path, t_fourcc type) {
    x->fileop = gensym("write");
    try {
        // Any type other than 'TEXT' is written as MIDI.
        return type == kText ? write_text(x, name, path) : write_midi(x, name, path);
    } catch (const std::bad_alloc &) {
        object_error(&x->ob, "%s: out of memory, not written", name);
        return false;
    }
}

bool seq_readnamed(t_seq *x, t_symbol *s) {
    t_fourcc types[3] = {kTrack, kMidi, kText};
    char name[MAX_PATH_CHARS];
    copy_name(name, s->name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, types, 3) != 0) {
        // When refused_by_name answers true it has already posted the reason, so the general
        // message is left for the other cases.
        if (!refused_by_name(s->name)) object_error(&x->ob, "%s: can't open", s->name);
        return false;
    }
    return seq_readfile(x, name, path, type);
}

void seq_readmess(t_seq *x, t_symbol *s, long ac, t_atom *av) {
    // do_read looks at the first atom only, so the count is cut to 0 or 1. Casting a long count to
    // short could wrap: 65536 would become 0.
    defer(x, do_read, s, static_cast<short>(ac > 0 ? 1 : 0), av);
}

void seq_writemess(t_seq *x, t_symbol *s, long ac, t_atom *av) {
    defer(x, do_write, s, static_cast<short>(ac > 0 ? 1 : 0), av);
}

t_object *seq_dumpfile(t_seq *x, const char *name, short path) {
    try {
        return dump_bytes(x, name, path);
    } catch (const std::bad_alloc &) {
        object_error(&x->ob, "%s: out of memory, not shown", name);
        return nullptr;
    }
}

void seq_dump(t_seq *x) {
    t_fourcc types[2] = {kTrack, kMidi};
    char name[MAX_PATH_CHARS];
    copy_name(name, x->filename->name);
    short path = 0;
    t_fourcc type = 0;
    // The type that comes back is not used, since the bytes are shown raw whatever it is.
    if (open_dialog(name, &path, &type, types, 2) != 0) return;
    seq_dumpfile(x, name, path);
}

}  // namespace rux
