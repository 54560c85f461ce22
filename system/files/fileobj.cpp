// The class "obfile": a file as an object. Its attributes name the file, its access, byte
// order and line ending; typed methods read and write bytes, characters, strings, lines and
// numbers and hand their results back as atoms.
#include "fileobj.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "rux_sysfile.h"
#include "kernel/text/binbuf.h"
#include "system/paths/locatefile.h"
#include "sysfile.h"

namespace rux {

namespace {

// Wraps one system file in an object that messages can open, read, write and close. The
// constructor takes a name, an access mode and a list of types and opens the file at once; "open"
// may be sent again after attributes change and first closes what is open. Reads and writes work
// at the position the system file keeps, so successive calls move through the file, and the
// "position" attribute moves it directly. Without an open file, reads leave their answer untouched
// and writes answer 0. obfile_initclass has to run before an object is made, because obfile_new
// allocates from the class it stores.
constexpr long kMaxTypes = 128;
// The number of bytes "readline" looks at when no count is given.
constexpr long kDefaultLine = 512;

// Plain fields only, since object_alloc provides the memory and obfile_new fills it in. Most
// attributes read these fields directly by their offsets.
struct t_obfile {
    t_object ob;
    t_symbol *filename;
    // 0 means that the next open has to search for the name; a successful open stores the folder
    // it used.
    short path;
    t_symbol *typelist[kMaxTypes];
    int32_t typecount;
    t_symbol *filetype;
    t_symbol *byteorder;
    t_symbol *linebreak;
    t_symbol *access;
    // Follows file: the two are changed together, so the attribute can be read straight from this
    // field.
    t_atom_long isopen;
    t_sysfile *file;
};

t_class *g_class = nullptr;

// The symbol of each character that "readchars" answers, made by its first call.
struct CharSymbols {
    t_symbol *of[256];
    CharSymbols() {
        of[0] = gensym("");
        for (int i = 1; i < 256; ++i) {
            const char s[2] = {static_cast<char>(i), 0};
            of[i] = gensym(s);
        }
    }
};

// The table is built once, on the first call, and the unsigned index keeps within its 256 entries.
t_symbol *char_symbol(unsigned char c) {
    static const CharSymbols table;
    return table.of[c];
}

t_symbol *sym(const char *s) { return gensym(s); }

// A symbol's first four characters as a code, padded with spaces; the empty symbol is 'TEXT'.
t_fourcc code_of(t_symbol *s) {
    // A null symbol is treated like an empty one.
    const char *n = s && s->name ? s->name : "";
    if (!*n) return FOURCC('T', 'E', 'X', 'T');
    t_fourcc c = 0;
    for (int i = 0; i < 4; ++i) {
        // The pointer stops at the terminator, so a short name is padded: "AB" becomes 0x41422020.
        unsigned char ch = *n ? static_cast<unsigned char>(*n++) : ' ';
        c = (c << 8) | ch;
    }
    return c;
}

// The reverse of code_of, highest byte first. Padding is kept, so 0x41422020 gives "AB" followed
// by two spaces.
t_symbol *symbol_of(t_fourcc c) {
    char s[5];
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((c >> (24 - 8 * i)) & 0xFF);
    s[4] = 0;
    return gensym(s);
}

// Only "big" causes bytes to be swapped; "native" and "little" both leave them in the host's
// order.
bool big_endian(t_obfile *x) { return x->byteorder == sym("big"); }

// A native file is neither a window onto another file nor memory.
bool is_native(t_sysfile *f) { return f && !f->memory && !(f->flags & SYSFILE_FLAG_WINDOW); }

// Does no harm when nothing is open, so open, close and free can all call it without a check.
void close_file(t_obfile *x) {
    if (x->file) sysfile_close(x->file);
    x->file = nullptr;
    x->isopen = 0;
}

// Answers -1 when no file is open or its position cannot be had.
long position_of(t_obfile *x) {
    t_ptr_size pos = 0;
    if (!x->file || sysfile_getpos(x->file, &pos) != 0) return -1;
    return static_cast<long>(pos);
}

// Moves to an absolute position; windows and memory files stay inside their bounds.
void set_position(t_obfile *x, long pos) {
    if (!x->file) return;
    // With 100 bytes in a window or memory file, 250 becomes 100 and -5 becomes 0. A native file
    // gets the position as it was given.
    if (!is_native(x->file)) {
        t_ptr_size eof = 0;
        sysfile_geteof(x->file, &eof);
        if (pos < 0) pos = 0;
        if (static_cast<t_ptr_size>(pos) > eof) pos = static_cast<long>(eof);
    }
    sysfile_setpos(x->file, SYSFILE_POS_START, pos);
}

// ---- opening ----

// The answer of "open": 0, or the error of the lookup or of opening.
void *open_result(long err) { return reinterpret_cast<void *>(static_cast<intptr_t>(err)); }

// Works on local copies of name, path and type and stores them only after success. A failed open
// therefore leaves the object closed but with its attributes as they were, ready for another try.
void *obfile_open(t_obfile *x, t_symbol *, long, t_atom *) {
    close_file(x);
    if (!x->filename || !*x->filename->name) return open_result(0);
    std::vector<t_fourcc> types;
    // The wanted types are passed on as codes and limit the search; an empty list is passed as
    // null.
    for (int32_t i = 0; i < x->typecount && i < kMaxTypes; ++i) types.push_back(code_of(x->typelist[i]));
    t_fourcc type = code_of(x->filetype);
    char name[MAX_PATH_CHARS];
    std::strncpy(name, x->filename->name, sizeof(name) - 1);
    name[sizeof(name) - 1] = 0;
    short path = x->path;
    bool found = true;
    short err = 0;
    // With a known folder the search is skipped, so opening again goes straight to the same place.
    if (path == 0) {
        t_fourcc foundtype = 0;
        err = locatefile_extended(name, &path, &foundtype, types.empty() ? nullptr : types.data(),
                                  static_cast<short>(types.size()));
        found = err == 0;
        if (found) type = foundtype;
    }
    t_sysfile *f = nullptr;
    if (x->access == sym("read")) {
        // Reading never creates a file, so a failed search ends here with its error. The other
        // access modes go on to create one.
        if (!found) return open_result(err);
        err = path_opensysfile(name, path, &f, PATH_READ_PERM);
    } else if (!found) {
        // Created in the folder the name gives, else in the default folder.
        std::string full = name;
        // Splits at the last separator of any kind: "/tmp/new.txt" gives the folder "/tmp" and the
        // name "new.txt". For "/new.txt" the cut is at 0, and one character is kept so that the
        // folder is "/" and not an empty text.
        size_t cut = full.find_last_of("/:\\");
        path = 0;
        if (cut != std::string::npos) {
            std::string folder = full.substr(0, cut == 0 ? 1 : cut);
            char leaf[MAX_FILENAME_CHARS];
            short folderpath = 0;
            if (path_frompathname(folder.c_str(), &folderpath, leaf) == 0) path = folderpath;
            std::string rest = full.substr(cut + 1);
            // strncpy fills the rest of the buffer with zeros, so nothing of the longer full name
            // remains behind the short one.
            std::strncpy(name, rest.c_str(), sizeof(name) - 1);
        }
        err = path_createsysfile(name, path, type, &f);
        // The created file is asked where it lies, with the default folder as the fallback. Were
        // path left at 0, the next open would search for the name again.
        if (!err && path == 0) {
            char leaf[MAX_FILENAME_CHARS];
            if (path_infoforopensysfile(f, &path, leaf) != 0) path = path_getdefault();
        }
    } else {
        err = path_opensysfile(name, path, &f, x->access == sym("write") ? PATH_WRITE_PERM : PATH_RW_PERM);
    }
    // A missing file counts as a failure even when no error was reported, and then answers -1.
    if (err || !f) return open_result(err ? err : -1);
    x->file = f;
    x->isopen = 1;
    // Holds the type the search found; when no search succeeded, it is the code the attribute
    // already stood for, now written out in four characters.
    x->filetype = symbol_of(type);
    x->filename = gensym(name);
    x->path = path;
    return open_result(0);
}

// Name, folder and type are kept, so a later "open" opens the same file again.
void obfile_close(t_obfile *x) { close_file(x); }

// ---- reading ----

// Reads up to n bytes at the position; what was read.
std::string read_bytes(t_obfile *x, long n) {
    std::string out;
    if (!x->file || n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    t_ptr_size count = static_cast<t_ptr_size>(n);
    if (sysfile_read(x->file, &count, out.data()) != 0 && count == 0) count = 0;
    // Cuts the text to what arrived: asking for 10 bytes with 4 left gives 4. Callers take an
    // empty result as nothing read.
    out.resize(count);
    return out;
}

// The fallback applies only when there is no argument; a given 0 stays 0 and reads nothing.
long count_arg(long ac, t_atom *av, long fallback) {
    return ac > 0 && av ? static_cast<long>(atom_getlong(av)) : fallback;
}

void answer_array(t_atom *rv, std::vector<t_atom> &atoms) {
    // Leaves the answer untouched instead of handing back an empty array, which is how a caller
    // sees that nothing was read.
    if (atoms.empty()) return;
    atom_setobj(rv, atomarray_new(static_cast<long>(atoms.size()), atoms.data()));
}

template <class T>
T load(const char *p, bool swap) {
    // Copying the bytes avoids a misaligned access, as p may point anywhere in the buffer, and the
    // swap leaves the source alone. On a little-endian host the bytes 01 02 load as 513 for an
    // int16_t, or as 258 when swapped.
    unsigned char b[sizeof(T)];
    std::memcpy(b, p, sizeof(T));
    if (swap)
        for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    T v;
    std::memcpy(&v, b, sizeof(T));
    return v;
}

enum class Kind { Bytes, Chars, Int16, Int32, Float32, Float64 };

// Shared by the typed read methods. The argument counts values, not bytes, and a missing one means
// 0, so nothing is read.
t_rux_err read_values(t_obfile *x, long ac, t_atom *av, t_atom *rv, Kind kind) {
    long n = count_arg(ac, av, 0);
    if (!x->file || n <= 0) return 0;
    size_t width = kind == Kind::Int16 ? 2 : kind == Kind::Int32 || kind == Kind::Float32 ? 4 : kind == Kind::Float64 ? 8 : 1;
    std::string data = read_bytes(x, n * static_cast<long>(width));
    bool swap = big_endian(x);
    // The division drops an incomplete value at the end: three 32-bit numbers ask for 12 bytes,
    // and if only 10 are left, two are answered. The position has still moved past all 10.
    std::vector<t_atom> atoms(data.size() / width);
    for (size_t i = 0; i < atoms.size(); ++i) {
        const char *p = data.data() + i * width;
        switch (kind) {
        // The cast to unsigned gives 0 to 255, where a plain char could come out negative.
        case Kind::Bytes: atom_setlong(&atoms[i], static_cast<unsigned char>(*p)); break;
        case Kind::Chars: atom_setsym(&atoms[i], char_symbol(static_cast<unsigned char>(*p))); break;
        case Kind::Int16: atom_setlong(&atoms[i], load<int16_t>(p, swap)); break;
        case Kind::Int32: atom_setlong(&atoms[i], load<int32_t>(p, swap)); break;
        case Kind::Float32: atom_setfloat(&atoms[i], load<float>(p, swap)); break;
        case Kind::Float64: {
            double d;
            // Both halves are passed on unswapped and in file order, because the conversion is
            // left to double_frombigendian.
            if (swap) d = double_frombigendian(load<uint32_t>(p, false), load<uint32_t>(p + 4, false));
            else d = load<double>(p, false);
            atom_setfloat(&atoms[i], d);
            break;
        }
        }
    }
    answer_array(rv, atoms);
    return 0;
}

// The six methods differ only in the kind they pass. Their result goes into rv, while the return
// value is an error code.
t_rux_err obfile_readbytes(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv) { return read_values(x, ac, av, rv, Kind::Bytes); }
t_rux_err obfile_readchars(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv) { return read_values(x, ac, av, rv, Kind::Chars); }
t_rux_err obfile_readint16(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv) { return read_values(x, ac, av, rv, Kind::Int16); }
t_rux_err obfile_readint32(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv) { return read_values(x, ac, av, rv, Kind::Int32); }
t_rux_err obfile_readfloat32(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv) { return read_values(x, ac, av, rv, Kind::Float32); }
t_rux_err obfile_readfloat64(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv) { return read_values(x, ac, av, rv, Kind::Float64); }

t_rux_err obfile_readstring(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    std::string data = read_bytes(x, count_arg(ac, av, 0));
    // The symbol ends at the first zero byte in the data, though the position has moved past
    // everything that was read.
    if (!data.empty()) atom_setsym(rv, gensym(data.c_str()));
    return 0;
}

// Reads a whole block, looks for the line's end in it and then moves the position back to just
// behind that end. The argument is the largest number of bytes to look at.
t_rux_err obfile_readline(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    // Must be taken before the read, which moves the position.
    long start = position_of(x);
    std::string data = read_bytes(x, count_arg(ac, av, kDefaultLine));
    if (data.empty()) return 0;
    size_t end = data.find_first_of("\r\n");
    // Without a line end the whole block is the answer and the position stays behind it, so a long
    // line arrives in pieces over several calls.
    if (end == std::string::npos) {
        atom_setsym(rv, gensym(data.c_str()));
        return 0;
    }
    // For "abc", CR, LF read at position 100, end is 3 and next is 104; the LF behind the CR makes
    // it 105, so that the pair counts as one line end.
    long next = start + static_cast<long>(end) + 1;
    if (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n') ++next;
    set_position(x, next);
    // An empty line still sets an answer, whereas at the end of the file rv stays untouched, so
    // the two can be told apart.
    atom_setsym(rv, gensym(data.substr(0, end).c_str()));
    return 0;
}

// ---- writing ----

long write_raw(t_obfile *x, const void *data, size_t n) {
    if (!x->file || n == 0) return 0;
    // count goes in as the wish and comes back as the number of bytes written, which is the
    // answer.
    t_ptr_size count = static_cast<t_ptr_size>(n);
    sysfile_write(x->file, &count, data);
    return static_cast<long>(count);
}

template <class T>
long write_values(t_obfile *x, long ac, t_atom *av, T (*convert)(const t_atom *)) {
    // The type returned by convert fixes T and so the width of each value: to_int16 writes two
    // bytes per atom.
    if (!x->file) return 0;
    bool swap = big_endian(x);
    long written = 0;
    for (long i = 0; i < ac; ++i) {
        T v = convert(av + i);
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        if (swap)
            for (size_t k = 0; k < sizeof(T) / 2; ++k) std::swap(b[k], b[sizeof(T) - 1 - k]);
        // Stops at the first value that is not written in full and answers how many whole values
        // came before it.
        if (write_raw(x, b, sizeof(T)) != static_cast<long>(sizeof(T))) break;
        ++written;
    }
    return written;
}

// Keeps the low eight bits: 300 is written as 44 and -1 as 255.
unsigned char to_byte(const t_atom *a) { return static_cast<unsigned char>(atom_getlong(a) & 0xFF); }
unsigned char to_char(const t_atom *a) {
    // Takes the first byte of the symbol's text. An atom that is not a symbol, a number included,
    // is written as a zero byte.
    return a->a_type == A_SYM && a->a_w.w_sym ? static_cast<unsigned char>(a->a_w.w_sym->name[0]) : 0;
}
// Larger numbers keep their low 16 bits, so 40000 is written with the same bits as -25536.
int16_t to_int16(const t_atom *a) { return static_cast<int16_t>(atom_getlong(a)); }
int32_t to_int32(const t_atom *a) { return static_cast<int32_t>(atom_getlong(a)); }
float to_float32(const t_atom *a) { return atom_getfloat(a); }
double to_float64(const t_atom *a) { return atom_getfloat(a); }

// Unlike the reads, a write always sets its answer, even when the count is 0.
t_rux_err answer_count(t_atom *rv, long n) {
    atom_setlong(rv, static_cast<t_atom_long>(n));
    return 0;
}

// These answer the number of values written; "writestring" and "writeline" answer bytes.
t_rux_err obfile_writebytes(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv) { return answer_count(rv, write_values(x, ac, av, to_byte)); }
t_rux_err obfile_writechars(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv) { return answer_count(rv, write_values(x, ac, av, to_char)); }
t_rux_err obfile_writeint16(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv) { return answer_count(rv, write_values(x, ac, av, to_int16)); }
t_rux_err obfile_writeint32(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv) { return answer_count(rv, write_values(x, ac, av, to_int32)); }
t_rux_err obfile_writefloat32(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv) { return answer_count(rv, write_values(x, ac, av, to_float32)); }
t_rux_err obfile_writefloat64(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv) { return answer_count(rv, write_values(x, ac, av, to_float64)); }

// Looks at the first atom only. A number or a missing argument counts as empty text.
const char *text_arg(long ac, t_atom *av) {
    return ac > 0 && av && av[0].a_type == A_SYM && av[0].a_w.w_sym ? av[0].a_w.w_sym->name : "";
}

t_rux_err obfile_writestring(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    const char *text = text_arg(ac, av);
    return answer_count(rv, write_raw(x, text, std::strlen(text)));
}

t_rux_err obfile_writeline(t_obfile *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    const char *text = text_arg(ac, av);
    long n = write_raw(x, text, std::strlen(text));
    // "dos" and "native" both end a line with CR and LF.
    const char *end = x->linebreak == sym("mac") ? "\r" : x->linebreak == sym("unix") ? "\n" : "\r\n";
    if (x->file) write_raw(x, end, std::strlen(end));
    // The line end is not counted: "abc" with "unix" writes four bytes and answers 3.
    return answer_count(rv, n);
}

// ---- attributes ----

// Stores a symbol when it is one of the allowed values, else the first of them.
t_rux_err set_choice(t_obfile *x, long ac, t_atom *av, t_symbol **field, std::initializer_list<const char *> allowed) {
    // Without an argument s stays null and matches none of the allowed values, so the first of
    // them, the default, is kept. A byte order of "middle" likewise becomes "native".
    t_symbol *s = ac > 0 && av ? atom_getsym(av) : nullptr;
    *field = gensym(*allowed.begin());
    for (const char *a : allowed)
        if (s == gensym(a)) *field = s;
    return 0;
}

// The byte order is looked up at each read or write, so a change takes effect at once, even in the
// middle of a file.
t_rux_err set_byteorder(t_obfile *x, void *, long ac, t_atom *av) { return set_choice(x, ac, av, &x->byteorder, {"native", "big", "little"}); }
t_rux_err set_linebreak(t_obfile *x, void *, long ac, t_atom *av) { return set_choice(x, ac, av, &x->linebreak, {"native", "dos", "mac", "unix"}); }
// Only obfile_open looks at the access mode, so a file that is already open keeps the one it was
// opened with.
t_rux_err set_access(t_obfile *x, void *, long ac, t_atom *av) { return set_choice(x, ac, av, &x->access, {"read", "write", "readwrite"}); }

// A new name is looked up afresh by the next "open".
t_rux_err set_filename(t_obfile *x, void *, long ac, t_atom *av) {
    t_symbol *s = ac > 0 && av ? atom_getsym(av) : gensym("");
    // Setting the same name again keeps the folder. A file that is open stays open in either case.
    if (s != x->filename) x->path = 0;
    x->filename = s;
    return 0;
}

t_rux_err answer_long(long *ac, t_atom **av, long value) {
    char alloc = 0;
    // Makes sure that there is room for one atom before it is set.
    if (atom_alloc(ac, av, &alloc) != 0) return RUX_ERR_OUT_OF_MEMORY;
    atom_setlong(*av, static_cast<t_atom_long>(value));
    return 0;
}

// -1 stands for no open file, as it does for "eof".
t_rux_err get_position(t_obfile *x, void *, long *ac, t_atom **av) { return answer_long(ac, av, x->file ? position_of(x) : -1); }

t_rux_err set_position_attr(t_obfile *x, void *, long ac, t_atom *av) {
    if (x->file && ac > 0 && av) set_position(x, static_cast<long>(atom_getlong(av)));
    return 0;
}

t_rux_err get_eof(t_obfile *x, void *, long *ac, t_atom **av) {
    t_ptr_size eof = 0;
    long value = x->file && sysfile_geteof(x->file, &eof) == 0 ? static_cast<long>(eof) : -1;
    return answer_long(ac, av, value);
}

t_rux_err set_eof(t_obfile *x, void *, long ac, t_atom *av) {
    if (x->file && ac > 0 && av) {
        t_atom_long v = atom_getlong(av);
        // A negative size is taken as 0, since the unsigned type would turn it into a huge one.
        sysfile_seteof(x->file, static_cast<t_ptr_size>(v < 0 ? 0 : v));
    }
    return 0;
}

t_rux_err get_foldername(t_obfile *x, void *, long *ac, t_atom **av) {
    char full[MAX_PATH_CHARS] = "";
    // The folder is known only after an open has stored its path, or while that path is kept after
    // closing.
    if (x->path) path_topathname(x->path, "", full);
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0) return RUX_ERR_OUT_OF_MEMORY;
    atom_setsym(*av, gensym(full));
    return 0;
}

// ---- life ----

void *obfile_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<t_obfile *>(object_alloc(g_class));
    if (!x) return nullptr;
    // Every field gets its default before the arguments are read, as obfile_open at the end uses
    // nearly all of them.
    x->filename = gensym("");
    x->path = 0;
    x->typecount = 0;
    x->filetype = gensym("");
    x->byteorder = gensym("native");
    x->linebreak = gensym("native");
    x->access = gensym("read");
    x->isopen = 0;
    x->file = nullptr;
    if (ac > 0 && av[0].a_type == A_SYM) x->filename = av[0].a_w.w_sym;
    // Goes through the attribute's setter, so an unknown access mode becomes "read".
    if (ac > 1) set_access(x, nullptr, 1, av + 1);
    // From the third argument on come the wanted types. Atoms that are not symbols are skipped
    // without using up a place.
    for (long i = 2; i < ac && x->typecount < kMaxTypes; ++i) {
        if (av[i].a_type != A_SYM) continue;
        x->typelist[x->typecount++] = av[i].a_w.w_sym;
        // The first type is also the file's own type, which is used if the file has to be created.
        if (x->typecount == 1) x->filetype = av[i].a_w.w_sym;
    }
    // The result is not passed on: an object is made even when its file does not open, and
    // "isopen" tells which it is.
    obfile_open(x, nullptr, 0, nullptr);
    return x;
}

void obfile_free(t_obfile *x) { close_file(x); }

template <class F>
t_method m(F f) {
    return reinterpret_cast<t_method>(f);
}

}  // namespace

// A second call does nothing. g_class is stored at the end, when all methods and attributes are in
// place.
void obfile_initclass() {
    if (g_class) return;
    t_class *c = class_new("obfile", m(obfile_new), m(obfile_free), static_cast<long>(sizeof(t_obfile)), nullptr, A_GIMME, 0);
    if (!c) return;
    class_addmethod(c, m(obfile_open), "open", A_GIMME, 0);
    class_addmethod(c, m(obfile_close), "close", 0);
    struct {
        t_method fun;
        const char *name;
    } const typed[] = {
        {m(obfile_readbytes), "readbytes"},     {m(obfile_readchars), "readchars"},
        {m(obfile_readint16), "readint16"},     {m(obfile_readint32), "readint32"},
        {m(obfile_readfloat32), "readfloat32"}, {m(obfile_readfloat64), "readfloat64"},
        {m(obfile_readstring), "readstring"},   {m(obfile_readline), "readline"},
        {m(obfile_writebytes), "writebytes"},   {m(obfile_writechars), "writechars"},
        {m(obfile_writestring), "writestring"}, {m(obfile_writeline), "writeline"},
        {m(obfile_writeint16), "writeint16"},   {m(obfile_writeint32), "writeint32"},
        {m(obfile_writefloat32), "writefloat32"}, {m(obfile_writefloat64), "writefloat64"},
    };
    // A_GIMMEBACK methods receive the extra rv atom for their answer, which is why they are
    // registered apart from "open" and "close".
    for (const auto &t : typed) class_addmethod(c, t.fun, t.name, A_GIMMEBACK, 0);

    t_symbol *symtype = gensym("symbol"), *longtype = gensym("long");
    class_addattr(c, attr_offset_new("filename", symtype, 0, nullptr, m(set_filename), offsetof(t_obfile, filename)));
    // typecount is handed over as the length field of the array and kMaxTypes as its capacity, so
    // a new list also changes the count that obfile_open reads.
    class_addattr(c, attr_offset_array_new("typelist", symtype, kMaxTypes, 0, nullptr, nullptr,
                                           offsetof(t_obfile, typecount), offsetof(t_obfile, typelist)));
    class_addattr(c, attr_offset_new("filetype", symtype, 0, nullptr, nullptr, offsetof(t_obfile, filetype)));
    class_addattr(c, attr_offset_new("byteorder", symtype, 0, nullptr, m(set_byteorder), offsetof(t_obfile, byteorder)));
    class_addattr(c, attr_offset_new("linebreak", symtype, 0, nullptr, m(set_linebreak), offsetof(t_obfile, linebreak)));
    class_addattr(c, attr_offset_new("access", symtype, 0, nullptr, m(set_access), offsetof(t_obfile, access)));
    class_addattr(c, attr_offset_new("isopen", longtype, ATTRFLAG_NOSET, nullptr, nullptr, offsetof(t_obfile, isopen)));
    // These three have no field of their own and are worked out from the path or the open file at
    // each access.
    class_addattr(c, attribute_new("foldername", symtype, ATTRFLAG_NOSET, m(get_foldername), nullptr));
    class_addattr(c, attribute_new("position", longtype, 0, m(get_position), m(set_position_attr)));
    class_addattr(c, attribute_new("eof", longtype, 0, m(get_eof), m(set_eof)));

    class_register(gensym("nobox"), c);
    g_class = c;
}

}  // namespace rux
