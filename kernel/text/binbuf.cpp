// Binbufs: atom lists in a packed form (one type byte per atom, then the values), filled a
// message at a time and read back with an iterator.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_class.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "binbuf.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/oldclass_context.h"
#include "system/info/post.h"

namespace rux {

bool binbuf_error = false;

namespace {

// A message inserted at once holds at most this many atoms.
constexpr short kInsertMax = 4096;

t_classhandle g_binbuf_class = nullptr;
std::once_flag g_binbuf_once;

// The sum is done in 64 bits and cut to 32 only afterwards. A count of 5 gives 8, and 8 stays 8.
constexpr int32_t roundup4(int64_t n) { return static_cast<int32_t>((n + 3) & ~int64_t{3}); }

// The binbuf owns its data handle. With the field cleared, binbuf_valid refuses the record from
// here on.
void *binbuf_free(t_binbuf *x) {
    sysmem_freehandle(x->b_data);
    x->b_data = nullptr;
    return nullptr;
}

// Fills the class of the open definition context: a tiny class with a free method and the
// two messages that take the whole argument list.
void *binbuf_classsetup(void *, ...) {
    t_class *c = oldclass_context_class();
    if (!c) return nullptr;
    c->name = gensym("binbuf");
    c->filename = c->name;
    c->freefun = reinterpret_cast<t_method>(binbuf_free);
    c->size = static_cast<int32_t>(sizeof(t_binbuf));
    c->tiny = 1;
    c->flags |= CLASS_FLAG_NOATTRIBUTES;
    oldclass_addmess(reinterpret_cast<t_method>(binbuf_set), gensym("set"), A_GIMME, 0);
    oldclass_addmess(reinterpret_cast<t_method>(binbuf_append), gensym("append"), A_GIMME, 0);
    return nullptr;
}

// Runs once, through the call_once in binbuf_new. The setup writes into the class of the open
// context, so it has to stand between oldclass_begin and oldclass_finish, which stores the
// finished class in g_binbuf_class.
void binbuf_defineclass() {
    oldclass_begin(nullptr, nullptr, 0, nullptr);
    binbuf_classsetup(nullptr);
    oldclass_finish(&g_binbuf_class);
}

// The handle is followed anew at each call because a resize may move its block. A pointer taken
// from here must not be used after sysmem_resizehandle.
char *data_of(const t_binbuf *x) { return *x->b_data; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_digit19(char c) { return c >= '1' && c <= '9'; }

// binbuf_insert's reading of "#": "#N" a dollar argument, "#Nword" a dollar symbol.
void convert_pound(t_atom &a) {
    // "#3" becomes a dollar argument holding 3 and "#1foo" a dollar symbol holding "1foo". A
    // second digit, as in "#12", leaves the symbol as it is.
    if (a.a_type != A_SYM || !a.a_w.w_sym) return;
    const char *n = a.a_w.w_sym->name;
    if (n[0] != '#' || !is_digit(n[1])) return;
    if (!n[2]) {
        atom_setlong(&a, n[1] - '0');
        // The type is written after atom_setlong, which would otherwise leave the atom a plain
        // long.
        a.a_type = A_DOLLAR;
    } else if (!is_digit(n[2])) {
        a.a_type = A_DOLLSYM;
        a.a_w.w_sym = gensym(n + 1);
    }
}

// The name without its backslashes, each escaped character kept.
t_symbol *unescaped(t_symbol *s) {
    const char *n = s->name;
    if (!std::strchr(n, '\\')) return s;
    size_t len = std::strlen(n);
    char local[256];
    // Names of 256 characters or more need a block of their own. If there is none, the symbol is
    // answered with its backslashes still in it.
    char *out = len < sizeof(local) ? local : sysmem_newptr(static_cast<t_ptr_size>(len + 1));
    if (!out) return s;
    size_t k = 0;
    for (size_t i = 0; i < len; ++i) {
        // The character behind a backslash is copied without being looked at, so two backslashes
        // leave one. A single backslash at the very end is dropped.
        if (n[i] == '\\') {
            if (++i >= len) break;
        }
        out[k++] = n[i];
    }
    out[k] = 0;
    t_symbol *result = gensym(out);
    if (out != local) sysmem_freeptr(out);
    return result;
}

// binbuf_set's and binbuf_append's reading of symbols: separators, "$N" and "$Nword", and
// backslash escapes.
void convert_dollar(t_atom &a) {
    if (a.a_type != A_SYM || !a.a_w.w_sym) return;
    const char *n = a.a_w.w_sym->name;
    // An escaped separator starts with a backslash, so it passes both tests and stays a symbol:
    // "\;" ends up as the symbol ";".
    if (n[0] == ';') {
        a.a_type = A_SEMI;
        a.a_w.w_obj = nullptr;
        return;
    }
    if (n[0] == ',') {
        a.a_type = A_COMMA;
        a.a_w.w_obj = nullptr;
        return;
    }
    // "$1" to "$9" become dollar arguments and "$1foo" a dollar symbol holding "1foo". "$0" is not
    // matched and stays an ordinary symbol.
    if (n[0] == '$' && is_digit19(n[1])) {
        if (!n[2]) {
            atom_setlong(&a, n[1] - '0');
            a.a_type = A_DOLLAR;
            return;
        }
        if (!is_digit19(n[2])) {
            a.a_type = A_DOLLSYM;
            a.a_w.w_sym = gensym(n + 1);
        }
    }
    // A dollar symbol made just above comes through here too: "$1\,a" is first cut to "1\,a" and
    // then stored as "1,a".
    a.a_w.w_sym = unescaped(a.a_w.w_sym);
}

}  // namespace

bool binbuf_valid(const t_binbuf *x) {
    // Until the first binbuf_new there is no class, and every pointer is refused. The class is
    // recognised by the message list in the object's header.
    return x && g_binbuf_class && object_valid(x) && x->b_ob.messlist == g_binbuf_class + 1 && x->b_data;
}

bool binbuf_alive(const t_binbuf *x) { return object_isalive(x) && binbuf_valid(x); }

t_atom binbuf_unpack(unsigned char type, const char *value) {
    t_atom a;
    a.a_type = type;
    // Clears the value first, so that a semicolon or a comma, which has no value bytes, comes out
    // with a null one.
    a.a_w.w_obj = nullptr;
    switch (type) {
    case A_SEMI:
    case A_COMMA: break;
    case A_FLOAT: {
        double d;
        // Values are packed without padding, so a double behind a single long starts 4 bytes into
        // the values area. Copying bytes avoids reading it through a misaligned pointer.
        std::memcpy(&d, value, sizeof(d));
        a.a_w.w_float = static_cast<t_atom_float>(d);
        break;
    }
    case A_SYM:
    case A_OBJ:
    case A_DOLLSYM: std::memcpy(&a.a_w.w_obj, value, sizeof(void *)); break;
    default: std::memcpy(&a.a_w.w_long, value, sizeof(int32_t)); break;
    }
    return a;
}

void binbuf_clear(t_binbuf *x) {
    // This is also the state binbuf_new starts from: a type area of 4 zero bytes and, as b_used
    // equals b_typesize, no values.
    x->b_typesize = 4;
    x->b_count = 0;
    x->b_used = 4;
    sysmem_resizehandle(x->b_data, 4);
    std::memset(data_of(x), 0, 4);
}

t_rux_err binbuf_addatoms(t_binbuf *x, long n, const t_atom *av, bool grow, bool handle) {
    if (n <= 0) return RUX_ERR_NONE;
    int64_t values = 0;
    for (long i = 0; i < n; ++i) values += binbuf_valuesize(av[i].a_type);
    int64_t typesize = x->b_typesize;
    // The extra 1 is for the 0 behind the last type. With 5 atoms present and 3 added, 9 bytes are
    // needed and 12 are taken.
    int64_t needed = roundup4(int64_t{x->b_count} + n + 1);
    if (needed > typesize) {
        typesize = needed;
        // A need of 100 bytes gives 124: a quarter is 25, cut down to 24 to keep the multiple of
        // 4. The spare bytes save moving the values at each small append.
        if (grow) typesize += (needed / 4) & ~int64_t{3};
    }
    int64_t oldvalues = x->b_used - x->b_typesize;
    // The total is formed in 64 bits, and the record's sizes are left alone until the resize has
    // succeeded, so a refused call still leaves them describing the old atoms.
    int64_t used = typesize + oldvalues + values;
    // Sizes are recorded in 32 bits.
    if (used > INT32_MAX || sysmem_resizehandle(x->b_data, static_cast<t_ptr_size>(used)) != RUX_ERR_NONE) {
        post_warning("couldn't grow binbuf to %ld", static_cast<long>(used));
        binbuf_error = true;
        return RUX_ERR_GENERIC;
    }
    (void)handle;  // the handle's room doubles as it grows in either case
    char *data = data_of(x);
    if (typesize != x->b_typesize) {
        // The old values have to move before any type byte is written, because the wider type area
        // covers the place where they begin. The two ranges can overlap, hence memmove.
        std::memmove(data + typesize, data + x->b_typesize, static_cast<size_t>(oldvalues));
        std::memset(data + x->b_typesize, 0, static_cast<size_t>(typesize - x->b_typesize));
    }
    // New values start right behind the old ones, at their place after the move.
    char *value = data + typesize + oldvalues;
    for (long i = 0; i < n; ++i) {
        const t_atom &a = av[i];
        data[x->b_count + i] = static_cast<char>(a.a_type & 0xFF);
        switch (a.a_type) {
        case A_SEMI:
        case A_COMMA: break;
        case A_FLOAT: {
            double d = a.a_w.w_float;
            std::memcpy(value, &d, sizeof(d));
            break;
        }
        case A_SYM:
        case A_OBJ:
        case A_DOLLSYM: std::memcpy(value, &a.a_w.w_obj, sizeof(void *)); break;
        default: std::memcpy(value, &a.a_w.w_long, sizeof(int32_t)); break;
        }
        value += binbuf_valuesize(a.a_type);
    }
    x->b_count += static_cast<int32_t>(n);
    x->b_typesize = static_cast<int32_t>(typesize);
    x->b_used = static_cast<int32_t>(used);
    // There is room for this 0 because the type area was sized for one byte more than the atoms.
    data[x->b_count] = 0;
    return RUX_ERR_NONE;
}

void binbuf_reserve(t_binbuf *x, long atoms) {
    if (atoms <= 0) return;
    const int64_t typesize = roundup4(int64_t{x->b_count} + atoms + 1);
    const int64_t values = int64_t{x->b_used} - x->b_typesize;
    // Counts 8 value bytes for each atom. An empty binbuf asked for 100 atoms gets a type area of
    // 104 bytes and room for 904 in all.
    const int64_t room = std::max<int64_t>(typesize, x->b_typesize) + values + int64_t{atoms} * 8;
    if (room > INT32_MAX || sysmem_resizehandle(x->b_data, static_cast<t_ptr_size>(room)) != RUX_ERR_NONE) {
        // Not reserved: the atoms still go in as they come, the binbuf growing with them.
        sysmem_resizehandle(x->b_data, static_cast<t_ptr_size>(x->b_used));
        return;
    }
    // The type area stays widened, so binbuf_addatoms finds it large enough for the reserved atoms
    // and need not move the values.
    if (typesize > x->b_typesize) {
        char *data = data_of(x);
        std::memmove(data + typesize, data + x->b_typesize, static_cast<size_t>(values));
        std::memset(data + x->b_typesize, 0, static_cast<size_t>(typesize - x->b_typesize));
        x->b_typesize = static_cast<int32_t>(typesize);
        x->b_used = static_cast<int32_t>(typesize + values);
    }
    // The handle keeps the room it has made when its size comes down to what is in use.
    sysmem_resizehandle(x->b_data, static_cast<t_ptr_size>(x->b_used));
}

t_rux_err binbuf_dropfront(t_binbuf *x, long types, long values) {
    if (types <= 0) return RUX_ERR_NONE;
    const int64_t count = int64_t{x->b_count} - types;
    const int64_t rest = int64_t{x->b_used} - x->b_typesize - values;
    // Only the ranges are checked here. The caller must pass as `values` the summed value sizes of
    // exactly the dropped types, or the remaining atoms are read from the wrong bytes.
    if (count < 0 || values < 0 || rest < 0) return RUX_ERR_GENERIC;
    // Dropping 4 of 10 atoms leaves 6, which take a type area of 8 bytes with their closing 0.
    const int64_t typesize = roundup4(count + 1);
    t_handle fresh = sysmem_newhandle(static_cast<t_ptr_size>(typesize + rest));
    if (!fresh || !*fresh) {
        if (fresh) sysmem_freehandle(fresh);
        return RUX_ERR_OUT_OF_MEMORY;
    }
    const char *from = data_of(x);
    char *to = *fresh;
    std::memcpy(to, from + types, static_cast<size_t>(count));
    std::memset(to + count, 0, static_cast<size_t>(typesize - count));
    std::memcpy(to + typesize, from + x->b_typesize + values, static_cast<size_t>(rest));
    // The old block is given back only now that everything kept has been copied out of it.
    sysmem_freehandle(x->b_data);
    x->b_data = fresh;
    x->b_count = static_cast<int32_t>(count);
    x->b_typesize = static_cast<int32_t>(typesize);
    x->b_used = static_cast<int32_t>(typesize + rest);
    return RUX_ERR_NONE;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_binbuf *binbuf_new(void) {
    std::call_once(g_binbuf_once, binbuf_defineclass);
    auto *x = static_cast<t_binbuf *>(oldclass_newobject(&g_binbuf_class, binbuf_classsetup));
    if (!x) return nullptr;
    x->b_data = sysmem_newhandleclear(4);
    if (!x->b_data || !*x->b_data) {
        freeobject(x);
        return nullptr;
    }
    x->b_typesize = 4;
    x->b_count = 0;
    x->b_used = 4;
    return x;
}

// Adds one message: the atoms, then a semicolon to end it. The caller's atoms are converted in
// place, so argv may be changed afterwards. An empty message adds nothing, not even the semicolon.
RUX_API t_rux_err binbuf_insert(t_binbuf *x, t_symbol *, long argc, t_atom *argv) {
    if (!binbuf_valid(x) || !argv) return RUX_ERR_GENERIC;
    short count = static_cast<short>(argc);
    if (count > kInsertMax) {
        post_warning("message too long");
        count = kInsertMax;
    }
    if (count < 1) return RUX_ERR_NONE;
    for (short i = 0; i < count; ++i) convert_pound(argv[i]);
    if (binbuf_addatoms(x, count, argv, true, false) != RUX_ERR_NONE) return RUX_ERR_GENERIC;
    t_atom semi;
    semi.a_type = A_SEMI;
    semi.a_w.w_obj = nullptr;
    return binbuf_addatoms(x, 1, &semi, true, false);
}

RUX_API t_rux_err binbuf_set(t_binbuf *x, t_symbol *, long argc, t_atom *argv) {
    if (!binbuf_valid(x)) return RUX_ERR_GENERIC;
    // Converts the caller's own atoms in place. A null or empty list still goes on to the clearing
    // below and leaves the binbuf empty.
    for (long i = 0; argv && i < argc; ++i) convert_dollar(argv[i]);
    binbuf_clear(x);
    if (!argv || argc <= 0) return RUX_ERR_NONE;
    return binbuf_addatoms(x, argc, argv, false, false);
}

RUX_API t_rux_err binbuf_append(t_binbuf *x, t_symbol *, long argc, t_atom *argv) {
    if (!binbuf_valid(x)) return RUX_ERR_GENERIC;
    if (!argv || argc <= 0) return RUX_ERR_NONE;
    for (long i = 0; i < argc; ++i) convert_dollar(argv[i]);
    // No semicolon is added, so a message can be built over several calls; separators come in as
    // the symbols ";" and ",".
    return binbuf_addatoms(x, argc, argv, true, false);
}

// Both positions start at 0 and move together: over a long and then a float they go from 0, 0 to
// 1, 4 and then 2, 12. They are left alone when the answer is 1.
RUX_API long binbuf_getatom(t_binbuf *x, long *typeindex, long *valueoffset, t_atom *ap) {
    if (!binbuf_valid(x) || !typeindex || !valueoffset || !ap) return 1;
    long t = *typeindex, v = *valueoffset;
    if (t < 0 || t >= x->b_count || v < 0) return 1;
    const char *data = data_of(x);
    auto type = static_cast<unsigned char>(data[t]);
    if (!type) return 1;
    int32_t size = binbuf_valuesize(type);
    // An atom whose value would reach past the bytes in use counts as the end.
    if (x->b_typesize + v + size > x->b_used) return 1;
    *ap = binbuf_unpack(type, data + x->b_typesize + v);
    *typeindex = t + 1;
    *valueoffset = v + size;
    return 0;
}

}  // extern "C"
