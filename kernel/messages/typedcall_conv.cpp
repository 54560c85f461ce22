// Conversions between atom lists and plain values, text, binbufs and other objects' values.
#include <cstring>
#include <vector>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_typedcall.h"
#include "kernel/text/atom_internal.h"
#include "kernel/text/binbuf.h"

namespace rux {

namespace {

// Upper limit of the counting pass in atom_setparse: 1,048,576 atoms. Text that holds more is cut
// there without an error.
constexpr long kParseMax = 0x100000;
// Bytes in the scratch buffer that parse_text hands to readatom.
constexpr long kTokenSize = 32768;

// Writes min(capacity, count) atoms made by `make`; -1 when the capacity was short.
template <typename T, typename F> t_rux_err set_array(long ac, t_atom *av, long count, const T *vals, F make) {
    // Decided before the early return, so a short capacity is reported even when nothing can be
    // written. With ac 2 and count 5, two atoms are written and the result is RUX_ERR_GENERIC.
    t_rux_err result = ac < count ? RUX_ERR_GENERIC : RUX_ERR_NONE;
    if (ac <= 0 || count <= 0 || !av || !vals) return result;
    long n = ac < count ? ac : count;
    for (long i = 0; i < n; ++i) make(av + i, vals[i]);
    return result;
}

// Converts the first min(count, capacity) atoms with `get`; -1 when atoms were left over.
template <typename T, typename F> t_rux_err get_array(long ac, const t_atom *av, long count, T *vals, F get) {
    // The mirror of set_array: here a surplus of atoms is the error. With ac 5 and count 3, three
    // values are converted and the result is RUX_ERR_GENERIC; with ac 2 and count 3 the result is
    // RUX_ERR_NONE and vals[2] keeps its old value.
    t_rux_err result = count < ac ? RUX_ERR_GENERIC : RUX_ERR_NONE;
    if (ac <= 0 || count <= 0 || !av || !vals) return result;
    long n = ac < count ? ac : count;
    for (long i = 0; i < n; ++i) vals[i] = get(av + i);
    return result;
}

// Reads at most `max` atoms of the text into `out` (null: only counts them); answers how many.
long parse_text(const char *text, t_atom *out, long max) {
    // Allocated once per thread and reused by later calls, which keeps the buffer off the stack
    // and unshared between threads.
    thread_local std::vector<char> token(kTokenSize);
    char *cursor = const_cast<char *>(text);
    long n = 0;
    long pos = 0;
    long length = static_cast<long>(std::strlen(text));
    t_atom a;
    // The limit is tested before readatom runs, so nothing is written past out[max - 1]. The
    // cursor and pos carry the reading position from one atom to the next.
    while (n < max && readatom(token.data(), &cursor, &pos, length, &a)) {
        if (out) out[n] = a;
        ++n;
    }
    return n;
}

}  // namespace

t_symbol *symbol_or_null_text(const char *text) { return gensym(text ? text : "<NULL>"); }

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_rux_err atom_setchar_array(long ac, t_atom *av, long count, const unsigned char *vals) {
    return set_array(ac, av, count, vals, [](t_atom *a, unsigned char v) { atom_setlong(a, v); });
}

RUX_API t_rux_err atom_setlong_array(long ac, t_atom *av, long count, const t_atom_long *vals) {
    return set_array(ac, av, count, vals, [](t_atom *a, t_atom_long v) { atom_setlong(a, v); });
}

RUX_API t_rux_err atom_setfloat_array(long ac, t_atom *av, long count, const float *vals) {
    return set_array(ac, av, count, vals, [](t_atom *a, float v) { atom_setfloat(a, v); });
}

RUX_API t_rux_err atom_setdouble_array(long ac, t_atom *av, long count, const double *vals) {
    // Values are narrowed to float on the way in, so a double does not keep its full precision.
    return set_array(ac, av, count, vals, [](t_atom *a, double v) { atom_setfloat(a, static_cast<float>(v)); });
}

RUX_API t_rux_err atom_setsym_array(long ac, t_atom *av, long count, t_symbol **vals) {
    return set_array(ac, av, count, vals, [](t_atom *a, t_symbol *v) { atom_setsym(a, v); });
}

RUX_API t_rux_err atom_setobj_array(long ac, t_atom *av, long count, t_object **vals) {
    return set_array(ac, av, count, vals, [](t_atom *a, t_object *v) { atom_setobj(a, v); });
}

RUX_API t_rux_err atom_setatom_array(long ac, t_atom *av, long count, const t_atom *vals) {
    return set_array(ac, av, count, vals, [](t_atom *a, const t_atom &v) { *a = v; });
}

RUX_API t_rux_err atom_getchar_array(long ac, const t_atom *av, long count, unsigned char *vals) {
    // Only the low 8 bits survive: 300 becomes 44 and -1 becomes 255.
    return get_array(ac, av, count, vals,
                     [](const t_atom *a) { return static_cast<unsigned char>(atom_getlong(a) & 0xFF); });
}

RUX_API t_rux_err atom_getlong_array(long ac, const t_atom *av, long count, t_atom_long *vals) {
    return get_array(ac, av, count, vals, [](const t_atom *a) { return atom_getlong(a); });
}

RUX_API t_rux_err atom_getfloat_array(long ac, const t_atom *av, long count, float *vals) {
    return get_array(ac, av, count, vals, [](const t_atom *a) { return atom_getfloat(a); });
}

RUX_API t_rux_err atom_getdouble_array(long ac, const t_atom *av, long count, double *vals) {
    return get_array(ac, av, count, vals, [](const t_atom *a) { return static_cast<double>(atom_getfloat(a)); });
}

RUX_API t_rux_err atom_getsym_array(long ac, const t_atom *av, long count, t_symbol **vals) {
    return get_array(ac, av, count, vals, [](const t_atom *a) { return atom_getsym(a); });
}

RUX_API t_rux_err atom_getobj_array(long ac, const t_atom *av, long count, t_object **vals) {
    return get_array(ac, av, count, vals, [](const t_atom *a) { return static_cast<t_object *>(atom_getobj(a)); });
}

RUX_API t_rux_err atom_getatom_array(long ac, const t_atom *av, long count, t_atom *vals) {
    return get_array(ac, av, count, vals, [](const t_atom *a) { return *a; });
}

RUX_API t_rux_err atom_setparse(long *ac, t_atom **av, const char *parsestr) {
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    // A nonzero count together with a non-null pointer means the caller supplies the array.
    // Otherwise the list is allocated here with sysmem_newptr, and the caller must release it with
    // sysmem_freeptr.
    bool caller_room = *ac && *av;
    if (!parsestr || !*parsestr) {
        *ac = 0;
        // The pointer is cleared only when it is not the caller's own array, which must stay
        // reachable.
        if (!caller_room) *av = nullptr;
        return RUX_ERR_NONE;
    }
    // Without caller room the text is read twice: once to count, once to fill. Text of three atoms
    // gives n = 3, a block of three, and a second pass limited to three.
    if (!caller_room) {
        long n = parse_text(parsestr, nullptr, kParseMax);
        *ac = 0;
        *av = nullptr;
        if (n == 0) return RUX_ERR_NONE;
        *av = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(n) * sizeof(t_atom)));
        // Both outputs already describe an empty list here: the count is 0 and the pointer is
        // null.
        if (!*av) return RUX_ERR_OUT_OF_MEMORY;
        *ac = n;
    }
    *ac = parse_text(parsestr, *av, *ac);
    // Text with more atoms than the caller's array holds is cut to fit and still succeeds; *ac
    // tells how many were stored.
    return RUX_ERR_NONE;
}

RUX_API t_rux_err atom_setbinbuf(long *ac, t_atom **av, t_binbuf *b) {
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    bool caller_room = *ac && *av;
    // A binbuf that fails binbuf_valid counts as empty, which gives an empty list and success.
    long total = binbuf_valid(b) ? b->b_count : 0;
    if (total <= 0) {
        *ac = 0;
        if (!caller_room) *av = nullptr;
        return RUX_ERR_NONE;
    }
    long room = total;
    if (caller_room) {
        if (*ac < room) room = *ac;  // never past the caller's room
    } else {
        *av = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(total) * sizeof(t_atom)));
        if (!*av) {
            *ac = 0;
            return RUX_ERR_GENERIC;
        }
    }
    // t and v start at zero and are carried between the calls to binbuf_getatom. The loop ends at
    // the first nonzero answer or when the room is used up, so *ac is the number of atoms really
    // read and may be below total.
    long t = 0, v = 0, n = 0;
    while (n < room && binbuf_getatom(b, &t, &v, *av + n) == 0) ++n;
    *ac = n;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err atom_setattrval(long *ac, t_atom **av, t_symbol *attrname, t_object *obj) {
    return object_attr_getvalueof(obj, attrname, ac, av);
}

RUX_API t_rux_err atom_setobjval(long *ac, t_atom **av, t_object *obj) {
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    // The symbol is looked up on the first call only.
    static t_symbol *const getvalueof = gensym("getvalueof");
    // The method's error code comes back in a pointer-sized result, hence the cast through
    // intptr_t.
    return static_cast<t_rux_err>(reinterpret_cast<intptr_t>(object_method(obj, getvalueof, ac, av)));
}

}  // extern "C"
