// Reading a collective's directory. The file is a sequence of big-endian chunks (code, size
// including the 8 header bytes, data); the header chunk gives the offset of the "dlst" chunk,
// whose "dire" sub-chunks describe the entries, one field chunk per property.
//
// Every size read from the file is bounded by the chunk that holds it and by the file: a
// damaged collective is refused with a message that says what is wrong, never read past.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rux_linklist.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "system/files/fileformat.h"
#include "xpcoll.h"

namespace {

// Builds the number from bytes in file order, so the result does not depend on the machine's byte
// order: 00 00 01 10 gives 272. Each byte is widened to unsigned before the shift, since a byte of
// 0x80 or more shifted by 24 would overflow a signed int.
uint32_t be32(const unsigned char *p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Takes the first four characters of the text, which must have at least that many. The results are
// compared with codes read by be32.
t_fourcc code_of(const char *text) { return FOURCC(text[0], text[1], text[2], text[3]); }

const t_fourcc kDlst = code_of("dlst");
const t_fourcc kDire = code_of("dire");

// Why a collective is refused; empty while nothing is wrong.
struct Damage {
    std::string what;
    // Keeps the first reason only, so a later, less exact one cannot hide it. The constant false
    // lets a bool function refuse in one statement; functions returning long append ", -1" to turn
    // it into their own failure value.
    bool set(const std::string &why) {
        if (what.empty()) what = why;
        return false;
    }
};

// Couples the collective's file with the trace output for one pass over the directory. It borrows
// the collective and neither closes the file nor frees anything.
class Reader {
public:
    explicit Reader(t_xpcoll *x) : x_(x) {}

    void trace(const char *fmt, ...) RUX_PRINTF(2, 3) {
        // With tracing off nothing is formatted, so the calls cost little during a normal load.
        if (!rux::xpcoll_dump()) return;
        char text[1024];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(text, sizeof(text), fmt, ap);
        va_end(ap);
        size_t n = std::strlen(text);
        // Callers may end their text with a newline or not; one trailing newline is dropped so
        // both kinds print alike. The finished text then goes through "%s", because names from the
        // file may contain percent signs.
        if (n && text[n - 1] == '\n') text[n - 1] = 0;
        cpost("%s", text);
    }

    // Reads exactly n bytes; a platform error is answered, a short read is damage.
    long read(void *buffer, t_ptr_size n, Damage &damage) {
        t_ptr_size count = n;
        t_rux_err err = sysfile_read(x_->file, &count, buffer);
        // End of file is not returned as a platform error: it falls through to the count check, so
        // a truncated file is reported as damage with a reason. A caller thus sees a nonzero
        // result in both cases, but damage is set only for the short read.
        if (err && err != SYSFILE_ERR_EOF) return err;
        if (count != n) {
            damage.set("the file ends inside a chunk");
            return -1;
        }
        return 0;
    }

    const char *name() const { return x_->name ? x_->name->name : ""; }
    unsigned long id() const { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(x_)); }

private:
    t_xpcoll *x_;
};

// A string field: the bytes up to the terminator, which must lie inside the field.
bool read_string(const unsigned char *value, size_t length, std::string &out, size_t &used, Damage &damage) {
    const void *end = std::memchr(value, 0, length);
    if (!end) return damage.set("a text field has no end inside its chunk");
    used = static_cast<size_t>(static_cast<const unsigned char *>(end) - value) + 1;
    out.assign(reinterpret_cast<const char *>(value), used - 1);
    return true;
}

// Reads the field chunks of one "dire" chunk into the entry.
bool read_entry(Reader &r, t_xpcentry *e, const unsigned char *data, size_t length, Damage &damage) {
    size_t q = 0;
    while (q < length) {
        // The loop condition keeps q below length, so this subtraction cannot wrap. Both header
        // words can be read once eight bytes are known to remain.
        if (length - q < 8) return damage.set("a field chunk is cut short");
        t_fourcc code = be32(data + q);
        uint32_t size = be32(data + q + 4);
        // The minimum keeps size - 8 from wrapping and also guarantees that q advances. The next
        // check compares with the remaining length rather than adding q and size.
        if (size < 8) return damage.set("a field chunk is smaller than its header");
        if (size > length - q) return damage.set("a field chunk reaches past its entry");
        const unsigned char *value = data + q + 8;
        size_t vlen = size - 8;
        size_t next = q + size;
        char c[5];
        rux::fourcc_totext(code, c);
        std::string text;
        size_t used = 0;
        uint32_t word = 0;
        // Sorting the codes first puts the length checks in one place, ahead of the assignments
        // below. A code in neither group is skipped by its size. A new field has to be added here
        // and in the chain below, otherwise its text stays empty or its word stays 0.
        bool is_string = code == code_of("fnam") || code == code_of("rnam") || code == code_of("auth") ||
                         code == code_of("dcpt");
        bool is_word = !is_string && (code == code_of("type") || code == code_of("of32") || code == code_of("sz32") ||
                                      code == code_of("flag") || code == code_of("vers") || code == code_of("cksm") ||
                                      code == code_of("comp") || code == code_of("crea") || code == code_of("cvrs") ||
                                      code == code_of("rsrc") || code == code_of("rsid"));
        if (is_string) {
            if (!read_string(value, vlen, text, used, damage)) return false;
            // A string is followed by padding to the next multiple of 4 from the start of
            // the entry's data; writers that leave the padding out of the size are read too.
            size_t aligned = (q + 8 + used + 3) & ~size_t(3);
            if (aligned > next) next = aligned;
        } else if (is_word) {
            if (vlen < 4) return damage.set("a number field is smaller than a number");
            word = be32(value);
        }
        if (code == code_of("fnam")) {
            e->filename = gensym(text.c_str());
            // Lookups compare symbol pointers, not text, so this key must be made with the same
            // xpcoll_lower and gensym steps as the name being searched for.
            e->lname = gensym(rux::xpcoll_lower(text.c_str()).c_str());
            r.trace("  filename: %s\n", text.c_str());
        } else if (code == code_of("type")) {
            // Both spellings end up as the one type that xpcoll_loadexternal searches for, so
            // later code need not know about "xdll".
            e->type = word == code_of("xdll") ? FOURCC('i', 'L', 'a', 'F') : word;
            r.trace("  filetype: %s\n", rux::xpcoll_typestr(e->type));
        } else if (code == code_of("of32")) {
            e->offset = word;
            r.trace("  offset: %ld\n", static_cast<long>(word));
        } else if (code == code_of("sz32")) {
            e->size = word;
            r.trace("  size: %ld\n", static_cast<long>(word));
        } else if (code == code_of("flag")) {
            e->flags = word;
            if (word) r.trace("  item flags: %lx\n", static_cast<unsigned long>(word));
        } else if (code == code_of("vers")) {
            e->version = static_cast<int32_t>(word);
            if (word) r.trace("  version: %ld\n", static_cast<long>(e->version));
        } else if (code == code_of("cksm")) {
            e->checksum = word;
            r.trace("  checksum: %ld\n", static_cast<long>(word));
        } else if (code == code_of("comp")) {
            e->compdata = word;
            r.trace("  compression data: %lx\n", static_cast<unsigned long>(word));
        } else if (code == code_of("crea")) {
            e->creatortype = word;
            r.trace("  creator type: %s\n", rux::xpcoll_typestr(word));
        } else if (code == code_of("cvrs")) {
            e->creatorversion = static_cast<int32_t>(word);
            r.trace("  creator version: %d\n", static_cast<int>(e->creatorversion));
        } else if (code == code_of("rsrc")) {
            e->rsrctype = word;
            r.trace("  resource type: %s\n", rux::xpcoll_typestr(word));
        } else if (code == code_of("rsid")) {
            e->rsrcid = static_cast<int32_t>(word);
            r.trace("  resource id: %d\n", static_cast<int>(e->rsrcid));
        } else if (code == code_of("rnam")) {
            e->rsrcname = gensym(text.c_str());
            r.trace("  resource name: %s\n", text.c_str());
        } else if (code == code_of("auth")) {
            e->author = gensym(text.c_str());
            r.trace("  author info: %s\n", text.c_str());
        } else if (code == code_of("dcpt")) {
            e->decryptor = gensym(text.c_str());
            r.trace("  decryptor name: %s\n", text.c_str());
        }
        // Padding assumed after the last string can point past the data, so the position is held
        // at length and the loop ends there.
        q = next < length ? next : length;
    }
    return true;
}

// Goes from the header chunk to the directory's offset and then to the entries. Returns 0, a
// platform error, or -1; the reason for damage is left in damage for xpcoll_readdirectory to
// print.
long read_directory(t_xpcoll *x, Reader &r, Damage &damage) {
    t_ptr_size filesize = 0;
    // The file's length is the bound for the sizes and offsets checked below, so it is fetched
    // before anything is read.
    if (t_rux_err err = sysfile_geteof(x->file, &filesize)) return err;
    if (t_rux_err err = sysfile_setpos(x->file, SYSFILE_POS_START, 0)) {
        r.trace("xpcoll %lx (%s) error %d seeking to zero\n", r.id(), r.name(), static_cast<int>(err));
        return err;
    }
    unsigned char header[8];
    if (long err = r.read(header, 8, damage)) {
        r.trace("xpcoll %lx (%s) error %d getting header\n", r.id(), r.name(), static_cast<int>(err));
        return err;
    }
    uint32_t hsize = be32(header + 4);
    // Sixteen bytes are the 8 header bytes plus the 8-byte offset. With exactly 16, hdata holds 8
    // bytes and the low half of the offset is its bytes 4 to 7.
    if (hsize < 16) return damage.set("the header chunk is too small to give the directory's place"), -1;
    // Checked before the buffer is made, so a damaged size cannot ask for more memory than the
    // file is long.
    if (hsize > filesize) return damage.set("the header chunk reaches past the end of the file"), -1;
    std::vector<unsigned char> hdata(hsize - 8);
    if (long err = r.read(hdata.data(), hdata.size(), damage)) {
        r.trace("xpcoll %lx (%s) error %d getting header\n", r.id(), r.name(), static_cast<int>(err));
        return err;
    }
    // A 64-bit offset of which the low 32 bits are used.
    uint32_t offset = be32(hdata.data() + 4);
    r.trace("xpcoll %lx (%s) reading directory: starts at offset %ld\n", r.id(), r.name(), static_cast<long>(offset));
    // The first test keeps the subtraction in the second from wrapping. In a file of 1000 bytes,
    // an offset of 996 leaves 4 bytes, too few for a chunk header, and is refused.
    if (offset > filesize || filesize - offset < 8)
        return damage.set("the directory lies past the end of the file"), -1;
    if (t_rux_err err = sysfile_setpos(x->file, SYSFILE_POS_START, static_cast<long>(offset))) {
        r.trace("xpcoll %lx (%s) error %d seeking to %ld\n", r.id(), r.name(), static_cast<int>(err),
                static_cast<long>(offset));
        return err;
    }
    unsigned char dhead[8];
    if (long err = r.read(dhead, 8, damage)) {
        r.trace("xpcoll %lx (%s) error %d getting directory chunk\n", r.id(), r.name(), static_cast<int>(err));
        return err;
    }
    t_fourcc dcode = be32(dhead);
    uint32_t dsize = be32(dhead + 4);
    if (dsize < 8) return damage.set("the directory chunk is smaller than its header"), -1;
    if (dsize > filesize - offset) return damage.set("the directory reaches past the end of the file"), -1;
    // The whole directory is read at once; the loop below works on this copy and does not touch
    // the file again.
    std::vector<unsigned char> data(dsize - 8);
    if (long err = r.read(data.data(), data.size(), damage)) {
        r.trace("xpcoll %lx (%s) error %d getting directory chunk\n", r.id(), r.name(), static_cast<int>(err));
        return err;
    }
    if (dcode != kDlst) {
        r.trace("the first chunk is %s, not dlst, bailing\n", rux::xpcoll_typestr(dcode));
        return -1;
    }
    size_t p = 0;
    while (p < data.size()) {
        if (data.size() - p < 8) return damage.set("a directory chunk is cut short"), -1;
        t_fourcc code = be32(data.data() + p);
        uint32_t size = be32(data.data() + p + 4);
        if (size < 8) return damage.set("a directory chunk is smaller than its header"), -1;
        if (size > data.size() - p) return damage.set("a directory chunk reaches past the directory"), -1;
        r.trace("--- chunk type %s:\n", rux::xpcoll_typestr(code));
        if (code == kDire) {
            t_xpcentry *e = rux::xpcentry_new(x);
            if (!e) return RUX_ERR_OUT_OF_MEMORY;
            // The list takes the entry before its fields are read, so an entry that proves damaged
            // is already owned and needs no separate freeing here.
            linklist_append(x->entries, e);
            if (!read_entry(r, e, data.data() + p + 8, size - 8, damage)) return -1;
            // Tested after all fields are in, as offset and size may come in either order. The sum
            // is made in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits
            // and pass.
            if (uint64_t(e->offset) + e->size > filesize)
                return damage.set(std::string("the entry ") + (e->filename ? e->filename->name : "without a name") +
                                  " lies outside the file"),
                       -1;
            r.trace("-------\n");
        }
        // Chunks other than "dire" are stepped over in the same way. Size is at least 8 here, so
        // the loop always advances.
        p += size;
    }
    r.trace("---- end of directory for %lx (%s)\n", r.id(), r.name());
    return 0;
}

}  // namespace

namespace rux {

// Each thread has its own buffer, which its next call overwrites, so use or copy the text before
// asking for another code.
const char *xpcoll_typestr(t_fourcc code) {
    static thread_local char text[5];
    if (!code) return "<zero>";
    fourcc_totext(code, text);
    return text;
}

// Prints the damage once, whichever step found it. After a failure, entries read so far are still
// in the list.
long xpcoll_readdirectory(t_xpcoll *x) {
    if (!x || !x->file) return -1;
    Reader r(x);
    Damage damage;
    long err = read_directory(x, r, damage);
    if (!damage.what.empty()) error("%s: damaged collective: %s", r.name(), damage.what.c_str());
    return err ? err : (damage.what.empty() ? 0 : -1);
}

}  // namespace rux
