// The binary form of binbufs (file type 'ruxb'): a version word, then one tagged record per
// atom, little-endian, with every symbol's name written once and referred to by its index
// afterwards.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_oldclass.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_toolfile.h"
#include "binbuf.h"
#include "charset.h"
#include "system/info/post.h"
#include "system/paths/toolfile.h"
#include "system/paths/toolfile_save.h"
#include "system/files/fileread.h"

namespace rux {

namespace {

// Converts between a binbuf's atoms and tagged byte records, and evaluates files of such records
// directly. Writing passes the atoms through one Writer, whose symbol table grows as names first
// appear; reading rebuilds the same table in a Reader, so both must handle the records in file
// order with a single object per file. Functions that read records hand the version word to
// version_accepted first, then either append batches to a binbuf (read_into) or collect a list for
// atoms_eval (read_all). Growth failures travel through the global binbuf_error in the first path
// and through the return value in the second.
constexpr uint32_t kVersion = 2;
// Bytes of a symbol's name that are kept.
constexpr size_t kNameMax = 4095;
// Atoms read before they are appended to the binbuf.
constexpr size_t kBatch = 1024;

// The tag is the high four bits of a record's lead byte. The low four bits hold a byte count for
// the long, float, symbol and dollsym tags, and the value itself for the small forms and the
// dollar argument.
enum Tag : unsigned {
    kTagLong = 1,
    kTagFloat = 2,
    kTagSymbol = 3,
    kTagSmallLong = 5,
    kTagSmallSymbol = 7,
    kTagSmallDollsym = 9,
    kTagSemi = 10,
    kTagComma = 11,
    kTagDollar = 12,
    kTagDollsym = 13
};

// ---- writing ----

class Writer {
public:
    explicit Writer(t_toolfile *f) : f_(f) {}

    void header() {
        const unsigned char v[4] = {kVersion & 0xFF, 0, 0, 0};
        toolfile_fwrite(f_, v, 4);
    }

    void atom(const t_atom &a) {
        switch (a.a_type) {
        case A_LONG: number(kTagLong, kTagSmallLong, a.a_w.w_long); break;
        case A_FLOAT: {
            // 0x24 is kTagFloat with a size of 4, so 1.0 (bits 0x3F800000) is written as 24 00 00
            // 80 3F.
            byte(0x24);
            uint32_t bits;
            std::memcpy(&bits, &a.a_w.w_float, 4);
            bytes(bits, 4);
            break;
        }
        case A_SYM: symbol(a.a_w.w_sym, kTagSymbol, kTagSmallSymbol); break;
        case A_DOLLSYM: symbol(a.a_w.w_sym, kTagDollsym, kTagSmallDollsym); break;
        case A_SEMI: byte(0xA0); break;
        case A_COMMA: byte(0xB0); break;
        // The argument number shares the lead byte with the tag: $1 becomes 0xC1.
        case A_DOLLAR: byte(0xC0 | (a.a_w.w_long & 0xF)); break;
        // An atom of another type is reported and leaves no record; the atoms after it are still
        // written.
        default: post_bug("bf_putatom"); break;
        }
    }

private:
    void byte(unsigned b) { toolfile_putc(f_, static_cast<long>(b & 0xFF)); }
    void bytes(uint32_t v, int n) {
        for (int i = 0; i < n; ++i) byte(v >> (8 * i));
    }
    // The shortest form: the value in the lead byte (0 to 15), or 1, 2 or 4 bytes after it.
    void number(unsigned tag, unsigned smalltag, int32_t v) {
        // The order of the tests matters, because the reader takes one byte as unsigned and two as
        // signed. With kTagLong, 10 gives 5A, 200 gives 11 C8, 300 gives 12 2C 01 and -1 gives 12
        // FF FF, while 40000 is too big for a signed 16-bit value and takes four bytes.
        if (v >= 0 && v <= 15) {
            byte((smalltag << 4) | static_cast<unsigned>(v));
        } else if (v >= 16 && v <= 255) {
            byte((tag << 4) | 1);
            bytes(static_cast<uint32_t>(v), 1);
        } else if (v >= -32768 && v <= 32767) {
            byte((tag << 4) | 2);
            bytes(static_cast<uint32_t>(v), 2);
        } else {
            byte((tag << 4) | 4);
            bytes(static_cast<uint32_t>(v), 4);
        }
    }
    void symbol(t_symbol *s, unsigned tag, unsigned smalltag) {
        if (!s) s = gensym("");
        auto found = index_.find(s);
        if (found != index_.end()) {
            number(tag, smalltag, found->second);
            return;
        }
        // The new index is the table size before insertion, which is how the reader recognises
        // that a name follows. The first symbol "foo" gives 70 and then "foo" with its zero; when
        // it comes again, 70 stands alone. Plain and dollar symbols share this one numbering.
        int32_t i = static_cast<int32_t>(index_.size());
        index_.emplace(s, i);
        number(tag, smalltag, i);
        toolfile_fwrite(f_, s->name, static_cast<long>(std::strlen(s->name) + 1));
    }

    t_toolfile *f_;
    std::unordered_map<t_symbol *, int32_t> index_;
};

// ---- reading ----

// The binary file being read; bf_getlong reads from it.
class Reader;
Reader *g_open = nullptr;

class Reader {
public:
    explicit Reader(t_toolfile *f) : f_(f) { g_open = this; }
    ~Reader() {
        // A newer reader may have taken over g_open, so its entry is left alone.
        if (g_open == this) g_open = nullptr;
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // The next atom; false at the end of the file or at a malformed record.
    bool next(t_atom &a) {
        long lead = toolfile_getc(f_);
        if (lead < 0) return false;
        unsigned tag = static_cast<unsigned>(lead) >> 4, low = static_cast<unsigned>(lead) & 0xF;
        // Clears the whole value first, so that semicolon and comma atoms, which set only a type,
        // carry nothing over from an earlier record.
        a.a_w.w_obj = nullptr;
        switch (tag) {
        case kTagLong: a.a_type = A_LONG; a.a_w.w_long = number(low); break;
        case kTagFloat: {
            if (low != 4) error("unknown floating-point size");
            uint32_t bits = static_cast<uint32_t>(raw(4));
            a.a_type = A_FLOAT;
            std::memcpy(&a.a_w.w_float, &bits, 4);
            break;
        }
        case kTagSymbol: a.a_type = A_SYM; a.a_w.w_sym = symbol(number(low)); break;
        case kTagSmallLong: a.a_type = A_LONG; a.a_w.w_long = static_cast<t_atom_long>(low); break;
        case kTagSmallSymbol: a.a_type = A_SYM; a.a_w.w_sym = symbol(static_cast<int32_t>(low)); break;
        case kTagSmallDollsym: a.a_type = A_DOLLSYM; a.a_w.w_sym = symbol(static_cast<int32_t>(low)); break;
        case kTagSemi: a.a_type = A_SEMI; break;
        case kTagComma: a.a_type = A_COMMA; break;
        case kTagDollar: a.a_type = A_DOLLAR; a.a_w.w_long = static_cast<t_atom_long>(low); break;
        case kTagDollsym: a.a_type = A_DOLLSYM; a.a_w.w_sym = symbol(number(low)); break;
        default:
            error("bad file byte %d", static_cast<int>(lead));
            return false;
        }
        // A record cut off by the end of the file ends the read.
        return !truncated_;
    }

    // A number of 1 (unsigned), 2 or 4 (signed) bytes; 0 for any other size.
    int32_t number(long size) {
        switch (size) {
        case 1: return static_cast<int32_t>(raw(1));
        // The cast to int16_t restores the sign: FF FF reads as -1, not 65535.
        case 2: return static_cast<int16_t>(raw(2));
        case 4: return static_cast<int32_t>(static_cast<uint32_t>(raw(4)));
        default:
            error("bf_getlong: data size error %d", static_cast<int>(size));
            return 0;
        }
    }

private:
    uint64_t raw(int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) {
            long c = toolfile_getc(f_);
            if (c < 0) {
                // Missing bytes count as zero, so the caller still gets a number. The flag stays
                // set, and next() then drops the atom being built; bf_getlong can set it too.
                truncated_ = true;
                c = 0;
            }
            v |= static_cast<uint64_t>(c) << (8 * i);
        }
        return v;
    }

    t_symbol *symbol(int32_t index) {
        // An index equal to the table size announces a new name, stored right after the number.
        // This test must come before the range check below, which would otherwise let that index
        // through to a slot that does not exist yet.
        if (index == static_cast<int32_t>(table_.size())) {
            std::string name;
            // Bytes beyond kNameMax are consumed but not kept, so the next record still starts at
            // the right place.
            for (long c; (c = toolfile_getc(f_)) > 0;)
                if (name.size() < kNameMax) name += static_cast<char>(c);
            t_symbol *s = gensym(name.c_str());
            table_.push_back(s);
            return s;
        }
        // An index outside the table falls back to the first symbol.
        if (index < 0 || index > static_cast<int32_t>(table_.size())) index = 0;
        // An index into an empty table names nothing.
        return table_.empty() ? gensym("") : table_[static_cast<size_t>(index)];
    }

    t_toolfile *f_;
    std::vector<t_symbol *> table_;
    bool truncated_ = false;
};

// The version word at the reader's position, handed to the file's mode setter.
bool version_accepted(t_toolfile *f) {
    unsigned char v[4];
    // Consumes the four bytes, so the file must stand at its start before the call and stands at
    // the first record after it.
    if (toolfile_fread(f, v, 4) != 4) return false;
    uint32_t word = uint32_t{v[0]} | (uint32_t{v[1]} << 8) | (uint32_t{v[2]} << 16) | (uint32_t{v[3]} << 24);
    return toolfile_setmode(f, static_cast<long>(word)) == 0;
}

// Every record of the file into a list; false when the list cannot grow.
bool read_all(t_toolfile *f, std::vector<t_atom> &atoms) {
    Reader reader(f);
    try {
        // Both this reservation and the later growth can throw, so the two sit inside the same
        // try. A malformed record is no failure here: the atoms before it are kept and the result
        // is true.
        atoms.reserve(1024);
        t_atom a;
        while (reader.next(a)) atoms.push_back(a);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// A table: the symbol "table" followed by longs only.
bool is_table(const std::vector<t_atom> &atoms) {
    // Symbols are compared by pointer, which works because gensym gives one symbol per name. The
    // word "table" with nothing after it passes too.
    if (atoms.empty() || atoms[0].a_type != A_SYM || atoms[0].a_w.w_sym != gensym("table")) return false;
    for (size_t i = 1; i < atoms.size(); ++i)
        if (atoms[i].a_type != A_LONG) return false;
    return true;
}

// Appends every record to the binbuf until the end, a malformed record or a failed growth.
void read_into(t_binbuf *x, t_toolfile *f) {
    // Cleared here because callers test it after the read to learn whether an append failed.
    binbuf_error = false;
    Reader reader(f);
    t_atom batch[kBatch];
    size_t n = 0;
    bool more = true;
    while (more && !binbuf_error) {
        more = reader.next(batch[n]);
        if (more) ++n;
        // Flushes a full batch, or the remainder at the end: 1500 records go in as 1024 and then
        // 476. Resetting n keeps batch[n] inside the array.
        if (n == kBatch || (!more && n)) {
            binbuf_addatoms(x, static_cast<long>(n), batch, true, true);
            n = 0;
        }
    }
}

}  // namespace

short binbuf_readbinaryhandle(t_binbuf *x, t_handle h, long length) {
    if (!binbuf_valid(x)) return 1;
    // Happens before the data is looked at, so a refused version also leaves the binbuf empty. The
    // result is -1 for a refused version, 1 for other failures and 0 for success.
    binbuf_clear(x);
    t_toolfile *f = toolfile_newhandle(h, length);
    if (!f) return 1;
    bool ok = version_accepted(f);
    if (ok) read_into(x, f);
    freeobject(f);
    if (!ok) return -1;
    if (binbuf_error) {
        binbuf_clear(x);
        return 1;
    }
    return 0;
}

short binbuf_writebinary(t_binbuf *x, const char *filename, short path) {
    SafeSave save;
    if (int err = save.open(filename, path)) {
        error("%s: error %d creating file", filename, err);
        return 1;
    }
    t_toolfile *f = toolfile_fromsysfile(save.file(), true);
    if (!f) {
        error("%s: error %d creating file", filename, ENOMEM);
        return 1;
    }
    Writer writer(f);
    writer.header();
    // t and v are the position that binbuf_getatom advances; both start at zero for the first
    // atom.
    long t = 0, v = 0;
    t_atom a;
    while (binbuf_getatom(x, &t, &v, &a) == 0) writer.atom(a);
    int err = toolfile_detach(f);
    freeobject(f);
    // The save is committed only if detaching the toolfile reported no error; otherwise that first
    // error is the one posted.
    if (!err) err = save.commit();
    if (err) {
        error("%s: error %d writing file", filename, err);
        return 1;
    }
    return 0;
}

short binbuf_readbinaryfile(t_binbuf *x, const char *filename, short path) {
    t_toolfile *f = toolfile_new(filename, path, 0);
    if (!f) {
        error("%s: error %d opening file", filename, toolfile_lasterror());
        return 1;
    }
    unsigned char head[4];
    if (toolfile_fread(f, head, 4) != 4) {
        error("%s: error %d reading file", filename, SYSFILE_ERR_EOF);
        freeobject(f);
        return 1;
    }
    // The four bytes were read just to look at the last of them; version_accepted reads them again
    // from the start.
    toolfile_seek(f, 0);
    if (head[3] == 1) {
        error("%s: can't read old format files", filename);
        freeobject(f);
        binbuf_setlastreadformat(BINBUF_READ_OLDBINARY);
        return 1;
    }
    if (!version_accepted(f)) {
        error("%s: bad magic number", filename);
        freeobject(f);
        return -1;
    }
    // The binbuf is not cleared beforehand, so records go after what it already holds. A failed
    // append clears it all.
    read_into(x, f);
    freeobject(f);
    binbuf_setlastreadformat(BINBUF_READ_BINARY);
    if (binbuf_error) {
        binbuf_clear(x);
        return 1;
    }
    return 0;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API long bf_getlong(short size) {
    if (!g_open) {
        post_bug("no text yet");
        return 0;
    }
    // Takes bytes from the reader's current position, so they are no longer there for its next
    // record.
    return g_open->number(size);
}

void *binbuf_readbinary(short path, const char *filename, long argc, t_atom *argv) {
    if (!filename) return nullptr;
    t_toolfile *f = toolfile_new(filename, path, 0);
    if (!f) {
        error("%s: can't open, error %d", filename, toolfile_lasterror());
        return nullptr;
    }
    binbuf_setlastreadformat(BINBUF_READ_BINARY);
    if (toolfile_loadtomemory(f) != RUX_ERR_NONE) {
        error("%s: can't read, out of memory", filename);
        freeobject(f);
        return nullptr;
    }
    if (!version_accepted(f)) {
        error("%s: can't open, bad header.", filename);
        toolfile_freebuffer(f);
        freeobject(f);
        return nullptr;
    }
    std::vector<t_atom> atoms;
    bool ok = read_all(f, atoms);
    // The atoms live in their own list, so the buffer and the file can go before evaluation, on
    // success and failure alike.
    toolfile_freebuffer(f);
    freeobject(f);
    if (!ok) {
        error("%s: can't read, out of memory", filename);
        return nullptr;
    }
    // Names of plain symbols are converted from Mac Roman; A_DOLLSYM names stay as read.
    for (t_atom &a : atoms)
        if (a.a_type == A_SYM) a.a_w.w_sym = charset_macromansymtoutf8(a.a_w.w_sym);
    // A table file is not evaluated, and the caller gets null as it does for a failure.
    if (is_table(atoms)) return nullptr;
    return atoms_eval(atoms.data(), static_cast<long>(atoms.size()), argc, argv, nullptr);
}

RUX_API void *bf_singlefast(t_handle h, long length, long argc, t_atom *argv) {
    t_toolfile *f = toolfile_newhandle(h, length);
    if (!f) return nullptr;
    std::vector<t_atom> atoms;
    // Unlike binbuf_readbinary, this path neither converts symbol names nor looks for tables.
    bool ok = version_accepted(f) && read_all(f, atoms);
    freeobject(f);
    if (!ok) return nullptr;
    return atoms_eval(atoms.data(), static_cast<long>(atoms.size()), argc, argv, nullptr);
}

short binbuf_readfileheader(short path, const char *filename, short *binary) {
    int openerr = 0;
    t_sysfile *f = filename ? file_openforreading(filename, path, kDocumentFile, &openerr) : nullptr;
    if (!f) {
        error("%s: error %d opening file", filename ? filename : "", openerr);
        return 1;
    }
    unsigned char head[4] = {0, 0, 0, 0};
    t_ptr_size count = 4;
    t_rux_err err = sysfile_read(f, &count, head);
    sysfile_close(f);
    // End of file is accepted as long as all four bytes arrived, so a file of exactly four bytes
    // passes.
    if ((err != 0 && err != SYSFILE_ERR_EOF) || count < 4) return 1;
    // Only the fourth byte decides, by the same test that binbuf_readbinaryfile uses for the old
    // format.
    if (binary) *binary = head[3] == 1 ? 0 : 1;
    return 0;
}

double double_frombigendian(uint32_t hi, uint32_t lo) {
    // Each word is swapped by itself and hi stays the upper half. For 1.0, the bytes 3F F0 00 00
    // loaded on a little-endian machine give hi = 0x0000F03F, which swaps to 0x3FF00000.
    uint64_t bits = (uint64_t{__builtin_bswap32(hi)} << 32) | __builtin_bswap32(lo);
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    return d;
}

}  // extern "C"
