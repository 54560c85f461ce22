// Editing a binbuf in place: removing a run of atoms, tables of integers in and out, and the
// box lines of the older text patcher format.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "binbuf.h"
#include "system/info/post.h"

namespace rux {

namespace {

// Atoms appended from a handle at once.
constexpr long kInshandleBatch = 128;
// Source atoms a box line keeps.
constexpr long kSaveboxMax = 4096;

// Gives a separator as a symbol. A real semicolon among a box's atoms would end the box line in
// the middle once binbuf_savebox inserts it.
t_atom semicolon_symbol(bool semi) {
    t_atom a;
    atom_setsym(&a, gensym(semi ? ";" : ","));
    return a;
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

short binbuf_getlong(t_binbuf *x, long *typeindex, long *valueoffset, t_atom_long *value) {
    t_atom a;
    // The positions have already moved past the atom when it turns out to be no long, so a caller
    // that wants to read it another way must keep the old ones. At the end of the binbuf they stay
    // put.
    if (binbuf_getatom(x, typeindex, valueoffset, &a) != 0 || a.a_type != A_LONG) return 1;
    if (value) *value = a.a_w.w_long;
    return 0;
}

// Both ranges leave out their end: the atoms from `fromtype` up to but not including `totype` go,
// with the value bytes from `fromvalue` up to `tovalue`.
RUX_API t_rux_err binbuf_delete(t_binbuf *x, long fromtype, long totype, long fromvalue, long tovalue) {
    if (!binbuf_valid(x)) return RUX_ERR_GENERIC;
    if (fromtype < 0 || fromtype > totype || totype > x->b_count) return RUX_ERR_GENERIC;
    char *data = *x->b_data;
    // The value range must be the one the iterator gives for the type range; anything else
    // would cut values apart and leave the rest unreadable.
    long before = 0, inside = 0;
    // Value offsets are not stored, so they are summed from the first atom. In a long, a float and
    // a long, deleting only the float means types 1 to 2 and values 4 to 12.
    for (long i = 0; i < totype; ++i) {
        long size = binbuf_valuesize(static_cast<unsigned char>(data[i]));
        (i < fromtype ? before : inside) += size;
    }
    if (before != fromvalue || before + inside != tovalue) return RUX_ERR_GENERIC;
    const long removed = totype - fromtype;
    if (removed == 0) return RUX_ERR_NONE;

    // `data` is used for all the moves below, so the block is locked in place until they are done.
    // The earlier lock state is put back after the resize.
    long was_locked = sysmem_lockhandle(x->b_data, 1);
    const int32_t oldtypesize = x->b_typesize;
    // Rounded down to an even number: removing 3 atoms shortens the type area by 2. It never
    // shrinks by more than the types removed, so the closing 0 still fits.
    const int32_t shrink = static_cast<int32_t>(removed & ~1L);
    const int32_t newtypesize = oldtypesize - shrink;
    const int32_t values = x->b_used - oldtypesize;
    // Types behind the range, with the terminating 0, move down; the freed bytes become 0.
    std::memmove(data + fromtype, data + totype, static_cast<size_t>(x->b_count - totype + 1));
    // Has to come before the values move. It clears up to the old end of the type area, and part
    // of that space is about to receive values.
    std::memset(data + x->b_count - removed + 1, 0, static_cast<size_t>(oldtypesize - (x->b_count - removed + 1)));
    // Values before the range move down with the type area; those behind it close the gap.
    std::memmove(data + newtypesize, data + oldtypesize, static_cast<size_t>(fromvalue));
    // Has to be the second move. When the type area shrinks, its target begins below the old end
    // of the values before the range, and would overwrite their last bytes if they had not been
    // moved yet.
    std::memmove(data + newtypesize + fromvalue, data + oldtypesize + tovalue, static_cast<size_t>(values - tovalue));
    x->b_typesize = newtypesize;
    x->b_count -= static_cast<int32_t>(removed);
    // For the long, float and long above in a type area of 4 bytes, 20 bytes are in use before and
    // 4 + 16 - 8 = 12 after.
    x->b_used = newtypesize + values - static_cast<int32_t>(tovalue - fromvalue);
    if (x->b_used < 4) x->b_used = 4;
    sysmem_resizehandle(x->b_data, static_cast<t_ptr_size>(x->b_used));
    sysmem_lockhandle(x->b_data, was_locked);
    if (x->b_count == 0) (*x->b_data)[0] = 0;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err binbuf_inshandle(t_binbuf *x, t_handle h, long count) {
    if (!binbuf_valid(x) || !h || !*h || count <= 0) return RUX_ERR_GENERIC;
    // Limits the count to the whole 32-bit integers the handle holds: 10 bytes give 2.
    if (static_cast<t_ptr_size>(count) > sysmem_handlesize(h) / sizeof(int32_t)) count = sysmem_handlesize(h) / sizeof(int32_t);
    t_atom batch[kInshandleBatch];
    for (long done = 0; done < count;) {
        // 300 integers go in as 128, 128 and 44.
        long n = count - done < kInshandleBatch ? count - done : kInshandleBatch;
        for (long i = 0; i < n; ++i) {
            int32_t v;
            std::memcpy(&v, *h + (done + i) * sizeof(int32_t), sizeof(v));
            atom_setlong(batch + i, v);
        }
        // Batches already added stay in the binbuf when a later one fails.
        if (binbuf_addatoms(x, n, batch, true, false) != RUX_ERR_NONE) return RUX_ERR_GENERIC;
        done += n;
    }
    return RUX_ERR_NONE;
}

RUX_API short binbuf_gethandle(t_binbuf *x, t_handle *h, long *count, t_symbol *s) {
    // Both results are cleared before anything is checked, so a caller finds null and 0 after a
    // failure.
    if (h) *h = nullptr;
    if (count) *count = 0;
    long t = 0, v = 0;
    t_atom a;
    // The table must begin with the symbol `s`; the comparison is by pointer, as symbols from
    // gensym are unique for each name.
    if (!binbuf_valid(x) || binbuf_getatom(x, &t, &v, &a) != 0 || a.a_type != A_SYM || a.a_w.w_sym != s) return 1;
    std::vector<int32_t> values;
    bool ended = false;
    while (!ended) {
        if (binbuf_getatom(x, &t, &v, &a) != 0) break;
        // Longs are gathered up to the end or the first atom of another type. A closing semicolon
        // is such an atom too, and brings the warning.
        if (a.a_type == A_LONG) {
            values.push_back(a.a_w.w_long);
        } else {
            post_warning("extra baggage after table");
            ended = true;
        }
    }
    t_handle out = sysmem_newhandle(static_cast<t_ptr_size>(values.size() * sizeof(int32_t)));
    if (!out) return 1;
    if (!values.empty()) std::memcpy(*out, values.data(), values.size() * sizeof(int32_t));
    // The handle passes to the caller. Without a place to put it, it is freed and only the count
    // is told.
    if (h) *h = out;
    else sysmem_freehandle(out);
    if (count) *count = static_cast<long>(values.size());
    return 0;
}

// Gathers the whole line first and inserts it as one message: "#P", the optional "hidden" and
// "user", the name, x, y, width and value, then the atoms of `src`.
RUX_API void binbuf_savebox(t_binbuf *src, t_binbuf *dst, t_symbol *s, short x, short y, short width, long value,
                            short hidden, short user) {
    if (!binbuf_valid(dst)) return;
    std::vector<t_atom> line;
    t_atom a;
    atom_setsym(&a, gensym("#P"));
    line.push_back(a);
    if (hidden) {
        atom_setsym(&a, gensym("hidden"));
        line.push_back(a);
    }
    if (user) {
        atom_setsym(&a, gensym("user"));
        line.push_back(a);
    }
    atom_setsym(&a, s ? s : gensym(""));
    line.push_back(a);
    for (long n : {static_cast<long>(x), static_cast<long>(y), static_cast<long>(width)}) {
        atom_setlong(&a, static_cast<t_atom_long>(n));
        line.push_back(a);
    }
    atom_setlong(&a, static_cast<t_atom_long>(value));
    line.push_back(a);

    // Without a valid source the line consists of its fixed part alone.
    if (binbuf_valid(src)) {
        if (src->b_count > kSaveboxMax) post_warning("binbuf_savebox: buffer truncated");
        long t = 0, v = 0, taken = 0;
        while (taken < kSaveboxMax && binbuf_getatom(src, &t, &v, &a) == 0) {
            ++taken;
            switch (a.a_type) {
            case A_LONG:
            case A_FLOAT: break;
            case A_SYM: {
                std::string escaped = binbuf_escapename(a.a_w.w_sym->name);
                if (escaped != a.a_w.w_sym->name) a.a_w.w_sym = gensym(escaped.c_str());
                break;
            }
            case A_SEMI:
            case A_COMMA: a = semicolon_symbol(a.a_type == A_SEMI); break;
            case A_DOLLAR: {
                char text[32];
                // A dollar argument 1 is written as the symbol "$1". A dollar symbol, which is
                // stored without its "$", gets it back below with a backslash before it.
                std::snprintf(text, sizeof(text), "$%ld", static_cast<long>(a.a_w.w_long));
                atom_setsym(&a, gensym(text));
                break;
            }
            case A_DOLLSYM: {
                std::string text = "\\$" + binbuf_escapename(a.a_w.w_sym->name);
                a.a_w.w_sym = gensym(text.c_str());
                break;
            }
            default:
                // An object has no text form in a box line: it is left out.
                post_bug("binbuf_dump");
                // Goes on with the next source atom and skips the push_back below. The object has
                // still been counted in `taken`.
                continue;
            }
            line.push_back(a);
        }
    }
    // binbuf_insert adds the line's only real semicolon. Its reading of "#" leaves "#P" alone,
    // since no digit follows.
    binbuf_insert(dst, nullptr, static_cast<long>(line.size()), line.data());
}

}  // extern "C"
