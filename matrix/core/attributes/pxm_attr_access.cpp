// Typed access to an attribute of any object by name: through the runtime's attribute calls
// when the object has an attribute object of that name, else by messages to the object itself
// ("get<name>" to read, the name to write).
#include <algorithm>
#include <cstdio>

#include "pxm_atom.h"
#include "pxm_attr.h"
#include "pxm_memory.h"
#include "pxm_attr_class.h"
#include "matrix/core/pxm_result.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_notify.h"
#include "rux_mess.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Reads and writes attributes by name, choosing the route by what object_attr_get finds. For an
// attribute of the library's own classes the single-value calls go through read_one and write_one,
// and for another attribute object through the runtime's typed calls. Without an attribute object,
// writing sends a message with the attribute's name, and reading uses Asked to send one with "get"
// before the name. The array calls choose in two ways: the runtime's call if there is an attribute
// object, a message if not.
constexpr long kSendAtoms = 256;

bool has_attr(void *x, t_symbol *s) { return x && s && object_attr_get(x, s); }

t_symbol *attr_modified() {
    // Interned at the first call and kept, so later notifications need no lookup.
    static t_symbol *const s = gensym("attr_modified");
    return s;
}

// The object the attribute's paths take: what x's "attr_gettarget" answers for the attribute's
// name (a wrapping box leaves its library object's attributes to that object), or x itself.
void *target_of(void *x, const t_pxm_attr *own) {
    static t_symbol *const s = gensym("attr_gettarget");
    // The method may answer another object, which then takes the place of x as the owner in
    // attr_read and attr_write.
    if (t_method m = zgetfn(static_cast<t_object *>(x), s)) return m(x, own->name);
    return x;
}

// One value of an attribute object of x. The library's own attributes are read and written
// through their paths directly, as the runtime's attribute calls would reach them (target,
// filters, the "attr_modified" notification), without asking them for their accessors by
// message; any other attribute goes through the runtime's calls.
bool read_one(void *x, t_object *attr, t_atom &out) {
    t_pxm_attr *own = own_attr(attr);
    // Offers out as a list with room for one atom. If av points elsewhere after the read, the
    // atoms came in a separate block, which is freed once the first atom has been taken.
    long ac = 1;
    t_atom *av = &out;
    // Gives out a defined type even if the read writes nothing to it.
    out.a_type = A_NOTHING;
    attr_read(own, target_of(x, own), &ac, &av);
    if (ac < 1 || !av) return false;
    if (av != &out) {
        out = av[0];
        // The size is that of the whole list and not of the one atom taken, so ac must still hold
        // the count from the read.
        pxm_freebytes(av, ac * static_cast<long>(sizeof(t_atom)));
    }
    return true;
}

t_pxm_result write_one(void *x, t_pxm_attr *own, t_atom &a) {
    const t_pxm_result r = attr_write(own, target_of(x, own), 1, &a);
    // The notification comes from x even if the write went to another target. It follows the
    // write, so a listener that reads the attribute back finds the write already done.
    object_notify(x, attr_modified(), own);
    return map_result(r);
}

// The value by the message "get<name>": the atoms the object answers (freed with the holder).
struct Asked {
    long ac = 0;
    t_atom *av = nullptr;
    void *answer = nullptr;
    // s must not be null. For an attribute named dim the message is getdim; a name of more than
    // 252 characters is cut to fit the buffer.
    Asked(void *x, t_symbol *s) {
        char name[256];
        std::snprintf(name, sizeof name, "get%s", s->name);
        answer = pxm_object_method(x, gensym(name), &ac, &av);
    }
    ~Asked() {
        // Relies on ac as the object set it, so users of the holder must not change ac or av.
        if (av) pxm_freebytes(av, ac * static_cast<long>(sizeof(t_atom)));
    }
    // A copy would hold the same atoms, and both destructors would free them.
    Asked(const Asked &) = delete;
    Asked &operator=(const Asked &) = delete;
};

t_pxm_result send_atoms(void *x, t_symbol *s, long count, t_atom *av) {
    return word_result(typedmess(static_cast<t_object *>(x), s, count, av));
}

// The runtime's call gets count and vals as they came; the limit of kSendAtoms holds for the
// message alone. Attributes of the library's own classes take the runtime's call here too, unlike
// in the single-value setters.
template <typename T, typename Make>
t_pxm_result set_array(void *x, t_symbol *s, long count, const T *vals, Make make,
                       t_rux_err (*runtime)(void *, t_symbol *, long, const T *)) {
    if (has_attr(x, s)) return map_result(runtime(x, s, count, vals));
    if (!x || !s || !vals) return PXM_ERR_GENERIC;
    t_atom list[kSendAtoms];
    // Of 300 values the first 256 are sent. A negative count sends the message without atoms.
    const long n = std::min(std::max(count, 0L), kSendAtoms);
    for (long i = 0; i < n; ++i) make(list + i, vals[i]);
    return send_atoms(x, s, n, list);
}

template <typename T, typename Read>
long get_array(void *x, t_symbol *s, long max, T *vals, Read read,
               long (*runtime)(void *, t_symbol *, long, T *)) {
    if (has_attr(x, s)) return runtime(x, s, max, vals);
    if (!x || !s || !vals) return 0;
    Asked asked(x, s);
    if (asked.answer) return asked.ac;
    // The copy is bounded by max, while the count returned is that of the atoms answered: 5 atoms
    // with a max of 2 fill two entries and return 5. A negative max copies nothing.
    const long n = std::min(std::max(max, 0L), asked.ac);
    for (long i = 0; i < n; ++i) vals[i] = read(asked.av + i);
    return asked.ac;
}

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

// attr is null both for null arguments and for a name without an attribute object. The check after
// the two attribute branches tells these apart: the first is an error, the second becomes a
// message with one atom.
PXM_API t_pxm_result pxm_attr_setlong(void *x, t_symbol *s, t_atom_long c) {
    t_object *attr = x && s ? object_attr_get(x, s) : nullptr;
    if (t_pxm_attr *own = attr ? own_attr(attr) : nullptr) {
        t_atom a;
        pxm_atom_setlong(&a, c);
        return write_one(x, own, a);
    }
    if (attr) return map_result(object_attr_setlong(x, s, c));
    if (!x || !s) return PXM_ERR_GENERIC;
    t_atom a;
    pxm_atom_setlong(&a, c);
    return send_atoms(x, s, 1, &a);
}

PXM_API t_pxm_result pxm_attr_setfloat(void *x, t_symbol *s, float c) {
    t_object *attr = x && s ? object_attr_get(x, s) : nullptr;
    if (t_pxm_attr *own = attr ? own_attr(attr) : nullptr) {
        t_atom a;
        pxm_atom_setfloat(&a, c);
        return write_one(x, own, a);
    }
    if (attr) return map_result(object_attr_setfloat(x, s, c));
    if (!x || !s) return PXM_ERR_GENERIC;
    t_atom a;
    pxm_atom_setfloat(&a, c);
    return send_atoms(x, s, 1, &a);
}

PXM_API t_pxm_result pxm_attr_setsym(void *x, t_symbol *s, t_symbol *c) {
    t_object *attr = x && s ? object_attr_get(x, s) : nullptr;
    if (t_pxm_attr *own = attr ? own_attr(attr) : nullptr) {
        t_atom a;
        pxm_atom_setsym(&a, c);
        return write_one(x, own, a);
    }
    if (attr) return map_result(object_attr_setsym(x, s, c));
    if (!x || !s) return PXM_ERR_GENERIC;
    t_atom a;
    pxm_atom_setsym(&a, c);
    return send_atoms(x, s, 1, &a);
}

// A result of 0 can be the stored value, but it also stands for a null object or name and for a
// read that gave nothing.
PXM_API t_atom_long pxm_attr_getlong(void *x, t_symbol *s) {
    t_object *attr = x && s ? object_attr_get(x, s) : nullptr;
    if (attr && own_attr(attr)) {
        t_atom a;
        return read_one(x, attr, a) ? atom_getlong(&a) : 0;
    }
    if (attr) return object_attr_getlong(x, s);
    if (!x || !s) return 0;
    // The holder lives until the function returns, so the value is read from the atom before the
    // list is freed.
    Asked asked(x, s);
    return asked.ac > 0 && asked.av ? pxm_atom_getlong(asked.av) : 0;
}

PXM_API float pxm_attr_getfloat(void *x, t_symbol *s) {
    t_object *attr = x && s ? object_attr_get(x, s) : nullptr;
    if (attr && own_attr(attr)) {
        t_atom a;
        return read_one(x, attr, a) ? atom_getfloat(&a) : 0.0f;
    }
    if (attr) return object_attr_getfloat(x, s);
    if (!x || !s) return 0.0f;
    Asked asked(x, s);
    return asked.ac > 0 && asked.av ? pxm_atom_getfloat(asked.av) : 0.0f;
}

// In the library's own branch and in the message branch a missing value is reported as null and
// not as the empty symbol, so callers must test the result before using its name.
PXM_API t_symbol *pxm_attr_getsym(void *x, t_symbol *s) {
    t_object *attr = x && s ? object_attr_get(x, s) : nullptr;
    if (attr && own_attr(attr)) {
        t_atom a;
        return read_one(x, attr, a) ? atom_getsym(&a) : nullptr;
    }
    if (attr) return object_attr_getsym(x, s);
    if (!x || !s) return nullptr;
    Asked asked(x, s);
    return asked.ac > 0 && asked.av ? pxm_atom_getsym(asked.av) : nullptr;
}

PXM_API t_pxm_result pxm_attr_setlong_array(void *x, t_symbol *s, long count, const t_atom_long *vals) {
    return set_array(x, s, count, vals, [](t_atom *a, t_atom_long v) { pxm_atom_setlong(a, v); },
                     object_attr_setlong_array);
}

PXM_API t_pxm_result pxm_attr_setfloat_array(void *x, t_symbol *s, long count, const float *vals) {
    return set_array(x, s, count, vals, [](t_atom *a, float v) { pxm_atom_setfloat(a, v); },
                     object_attr_setfloat_array);
}

// Sent by message, the values travel as float atoms and keep no more precision than such an atom
// holds.
PXM_API t_pxm_result pxm_attr_setdouble_array(void *x, t_symbol *s, long count, const double *vals) {
    return set_array(x, s, count, vals, [](t_atom *a, double v) { pxm_atom_setfloat(a, v); },
                     object_attr_setdouble_array);
}

// The values are unsigned, so by message 200 is sent as the long 200 and not as a negative number.
PXM_API t_pxm_result pxm_attr_setchar_array(void *x, t_symbol *s, long count, const unsigned char *vals) {
    return set_array(x, s, count, vals, [](t_atom *a, unsigned char v) { pxm_atom_setlong(a, v); },
                     object_attr_setchar_array);
}

// Takes the same steps as set_array, written out: that template passes its list as const T *,
// which for symbols means t_symbol *const * and not the t_symbol ** used here.
PXM_API t_pxm_result pxm_attr_setsym_array(void *x, t_symbol *s, long count, t_symbol **vals) {
    if (has_attr(x, s)) return map_result(object_attr_setsym_array(x, s, count, vals));
    if (!x || !s || !vals) return PXM_ERR_GENERIC;
    t_atom list[kSendAtoms];
    const long n = std::min(std::max(count, 0L), kSendAtoms);
    for (long i = 0; i < n; ++i) pxm_atom_setsym(list + i, vals[i]);
    return send_atoms(x, s, n, list);
}

PXM_API long pxm_attr_getlong_array(void *x, t_symbol *s, long max, t_atom_long *vals) {
    return get_array(x, s, max, vals, pxm_atom_getlong, object_attr_getlong_array);
}

PXM_API long pxm_attr_getfloat_array(void *x, t_symbol *s, long max, float *vals) {
    return get_array(x, s, max, vals, pxm_atom_getfloat, object_attr_getfloat_array);
}

PXM_API long pxm_attr_getdouble_array(void *x, t_symbol *s, long max, double *vals) {
    return get_array(
        x, s, max, vals, [](const t_atom *a) { return static_cast<double>(pxm_atom_getfloat(a)); },
        object_attr_getdouble_array);
}

// From a message answer the low eight bits of the long are kept, so 300 is read as 44 and -1 as
// 255.
PXM_API long pxm_attr_getchar_array(void *x, t_symbol *s, long max, unsigned char *vals) {
    return get_array(
        x, s, max, vals, [](const t_atom *a) { return static_cast<unsigned char>(pxm_atom_getlong(a) & 0xff); },
        object_attr_getchar_array);
}

PXM_API long pxm_attr_getsym_array(void *x, t_symbol *s, long max, t_symbol **vals) {
    return get_array(x, s, max, vals, pxm_atom_getsym, object_attr_getsym_array);
}

}  // extern "C"
