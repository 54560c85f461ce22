// Text preference files: buffers of messages to the control object written as binbuf text into
// the preferences folder, and read back by evaluating them.
#include "textprefs.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_oldclass.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_textprefs.h"
#include "app/loading/textprefs_loadfile.h"
#include "kernel/text/binbuf.h"
#include "kernel/text/binbuf_textwriter.h"
#include "system/info/post.h"
#include "preferences.h"

namespace {

// Saved and restored around the load in textpreferences_read, so a nested read does not clear it
// for the outer one.
bool g_reading = false;

// The atoms of the format letters, after the given leading symbols.
std::vector<t_atom> atoms_from(std::initializer_list<const char *> lead, const char *fmt, va_list ap) {
    std::vector<t_atom> atoms;
    for (const char *s : lead) {
        t_atom a;
        atom_setsym(&a, gensym(s));
        atoms.push_back(a);
    }
    // A null format adds nothing after the leading symbols.
    for (const char *p = fmt ? fmt : ""; *p; ++p) {
        t_atom a;
        switch (*p) {
        // The argument must really be a long: va_arg reads it as that type, so a plain int has to
        // be cast by the caller.
        case 'l': atom_setlong(&a, static_cast<t_atom_long>(va_arg(ap, long))); break;
        case 'f': atom_setfloat(&a, va_arg(ap, double)); break;
        case 's': atom_setsym(&a, va_arg(ap, t_symbol *)); break;
        case 'o': atom_setobj(&a, va_arg(ap, t_object *)); break;
        // An unknown letter, a blank included, adds no atom and takes no argument, so the
        // arguments must match the known letters alone.
        default: continue;
        }
        atoms.push_back(a);
    }
    return atoms;
}

t_rux_err insert(t_binbuf *b, std::vector<t_atom> &atoms) {
    if (!b) return RUX_ERR_INVALID_PTR;
    return binbuf_insert(b, nullptr, static_cast<long>(atoms.size()), atoms.data());
}

// The binbuf's text: atoms separated by blanks, CR LF after each semicolon.
std::string binbuf_text(t_binbuf *b) {
    std::vector<t_atom> atoms;
    // Both start at 0 and carry the read position from one binbuf_getatom call to the next; a
    // nonzero result ends the loop.
    long typeindex = 0, valueoffset = 0;
    t_atom a;
    while (binbuf_getatom(b, &typeindex, &valueoffset, &a) == 0) atoms.push_back(a);
    std::string text;
    rux::binbuf_atomstext(text, static_cast<long>(atoms.size()), atoms.data());
    return text;
}

// The result is -1 either way; usedefault only decides whether the message is posted.
short read_failed(short usedefault) {
    if (usedefault) post_bug("textprefernces_default: not longer supported");
    return -1;
}

}  // namespace

namespace rux {
bool textpreferences_reading() { return g_reading; }
}  // namespace rux

extern "C" {

RUX_API t_binbuf *textpreferences_open(void) { return binbuf_new(); }

RUX_API t_rux_err textpreferences_add(t_binbuf *b, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vector<t_atom> atoms = atoms_from({"rux"}, fmt, ap);
    va_end(ap);
    return insert(b, atoms);
}

RUX_API t_rux_err textpreferences_addoption(t_binbuf *b, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    // With the format "sl", a symbol width and 3L, the message becomes: rux setoption width 3.
    std::vector<t_atom> atoms = atoms_from({"rux", "setoption"}, fmt, ap);
    va_end(ap);
    return insert(b, atoms);
}

RUX_API t_rux_err textpreferences_addrect(t_binbuf *b, const char *name, short a, short c, short d, short e) {
    t_atom atoms[6];
    atom_setsym(atoms, gensym("rux"));
    // A null name becomes the empty symbol, so the message keeps its six atoms and the numbers
    // their places.
    atom_setsym(atoms + 1, gensym(name ? name : ""));
    atom_setlong(atoms + 2, a);
    atom_setlong(atoms + 3, c);
    atom_setlong(atoms + 4, d);
    atom_setlong(atoms + 5, e);
    if (!b) return RUX_ERR_INVALID_PTR;
    return binbuf_insert(b, nullptr, 6, atoms);
}

// Nothing is put in front, so the format must supply the whole message, its first symbol included.
RUX_API t_rux_err textpreferences_addraw(t_binbuf *b, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vector<t_atom> atoms = atoms_from({}, fmt, ap);
    va_end(ap);
    return insert(b, atoms);
}

// Takes over b: a non-null buffer is freed here even when the name is missing or the write fails,
// so the caller must not use it again. Gives 0, -1 for a missing buffer or name, or the error
// number of the write.
RUX_API short textpreferences_close(t_binbuf *b, const char *name, short path) {
    if (!b) return -1;
    std::string text = binbuf_text(b);
    freeobject(b);
    if (!name || !*name) return -1;
    // Written through a temporary file: a failed write keeps the settings of the last run.
    if (int err = rux::preferences_replacefile(path, name, text)) {
        error("textpreferences_close: error %d writing %s: %s", err, name, std::strerror(err));
        return static_cast<short>(err);
    }
    return 0;
}

// Only path 0 reads, from the preferences folder; another path gives 0 at once with nothing
// loaded. A missing folder or file gives -1.
RUX_API short textpreferences_read(const char *name, short path, short usedefault) {
    if (path != 0) return 0;
    short folder = 0;
    if (rux::preferences_getpath("", true, &folder) != 0) return read_failed(usedefault);
    char leaf[256];
    // Names longer than 255 characters are cut to fit the buffer.
    strncpy_zero(leaf, name ? name : "", sizeof(leaf));
    t_fileinfo info{};
    if (!leaf[0] || path_extendedfileinfo(leaf, folder, &info, nullptr, 0, 0) != 0) return read_failed(usedefault);
    short saved = path_getdefault();
    bool was_reading = g_reading;
    g_reading = true;
    textpreferences_loadfile(folder, leaf);
    g_reading = was_reading;
    // Only a negative saved default path is put back; otherwise the default stays as the load left
    // it.
    if (saved < 0) path_setdefault(saved, 0);
    return 0;
}

RUX_API short textpreferences_default(void) { return read_failed(1); }

}  // extern "C"
