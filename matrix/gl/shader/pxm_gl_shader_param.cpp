// The shader parameter class: construction, reset, and the shaped storage of its values.
#include "matrix/gl/shader/pxm_gl_shader_param.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "matrix/gl/shader/pxm_gl_shader_param_alloc.h"
#include "pxm_library.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Keeps a shader parameter's value in two parallel forms: an atom list, and a float or int32 array
// chosen by the element kind. Setting a value gets columns, rows and kind from the shape function,
// sizes both arrays to whole elements, converts the atoms into the list and fills the numeric
// array from it. Each array has its own count, and fit and drop change the two together. Type,
// state and target must be in place before a value is set, because the shape is worked out from
// them at that moment.
t_class *g_param_class = nullptr;

// The cast drops the function's signature, so the argument types listed at registration have to
// agree with it by hand.
template <typename F> t_method fn(F f) { return reinterpret_cast<t_method>(f); }

// Replaces *array by a block of n entries unless it already holds exactly n; an allocation
// failure leaves it absent. The count always says how many entries the array holds.
template <typename T> bool fit(T *&array, int32_t &count, int64_t n) {
    // A block of the right size keeps its old contents, so the caller must overwrite all n
    // entries.
    if (array && count == n) return true;
    param_free(array);
    // Cleared before the allocation, so that a failure leaves null and 0 rather than a freed
    // pointer with its old count.
    array = nullptr;
    count = 0;
    if (n <= 0) return true;
    array = static_cast<T *>(param_alloc(static_cast<size_t>(n) * sizeof(T)));
    if (!array) return false;
    count = static_cast<int32_t>(n);
    return true;
}

template <typename T> void drop(T *&array, int32_t &count) {
    param_free(array);
    array = nullptr;
    count = 0;
}

// Clamps instead of wrapping: 5000000000 gives 2147483647.
int32_t to_int32(t_atom_long v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

// An atom as the parameter's element kind: floats as float atoms (non-numbers 0.0), integer
// kinds as long atoms (floats truncated toward zero, non-numbers 0).
void store_atom(t_atom *dst, const t_atom *src, bool is_float) {
    const long type = atom_gettype(src);
    if (is_float) {
        atom_setfloat(dst, type == A_LONG || type == A_FLOAT ? atom_getfloat(src) : 0.0);
        return;
    }
    t_atom_long v = 0;
    if (type == A_LONG) {
        v = atom_getlong(src);
    } else if (type == A_FLOAT) {
        const double d = std::trunc(atom_getfloat(src));
        // The self-comparison catches NaN, which becomes 0. The bounds are tested before the cast
        // because converting a double outside the integer's range is undefined.
        v = d != d ? 0 : (d <= INT32_MIN ? INT32_MIN : (d >= INT32_MAX ? INT32_MAX : static_cast<t_atom_long>(d)));
    }
    atom_setlong(dst, v);
}

// A bool is true only above zero: 7 gives 1 and -3 gives 0, while the atom list still holds the 7
// or the -3.
int32_t int_of(const t_atom *a, int32_t kind) {
    const int32_t v = to_int32(atom_getlong(a));
    return kind == PXM_GL_SHADER_PARAM_BOOL ? (v > 0 ? 1 : 0) : v;
}

// The result code is widened through intptr_t first, so that it can travel in the pointer-sized
// return value.
void *m_setvalueof(t_pxm_gl_shader_param *x, t_symbol *s, long ac, t_atom *av) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(pxm_gl_shader_param_setvalueof(x, s, ac, av)));
}
void *m_reset(t_pxm_gl_shader_param *x) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(pxm_gl_shader_param_reset(x)));
}

}  // namespace

// Leaves the shape fields alone. A second call finds null pointers and zero counts and changes
// nothing.
void pxm_gl_shader_param_clear(t_pxm_gl_shader_param *x) {
    if (!x) return;
    drop(x->defaults, x->defaultcount);
    drop(x->values, x->valuecount);
    drop(x->floats, x->floatcount);
    drop(x->ints, x->intcount);
}

t_pxm_result pxm_gl_shader_param_reset(t_pxm_gl_shader_param *x) {
    if (!x) return PXM_ERR_INVALID_PTR;
    const ShaderSyms &y = shader_syms();
    pxm_gl_shader_param_clear(x);
    x->name = y.none;
    x->program = nullptr;
    x->state = nullptr;
    x->target = y.unknown;
    x->transform = nullptr;
    x->type = y.float_;
    x->unit = 0;
    // These describe a single float although no array exists yet; valuecount, floatcount and
    // intcount tell what is really stored.
    x->elemsize = 1;
    x->count = 1;
    x->kind = PXM_GL_SHADER_PARAM_FLOAT;
    x->rows = 1;
    x->columns = 1;
    x->dirty = 1;
    x->cghandle = nullptr;
    x->index = -1;
    return PXM_ERR_NONE;
}

t_pxm_result pxm_gl_shader_param_setvalueof(t_pxm_gl_shader_param *x, t_symbol *, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (ac < 0 || !av) ac = 0;
    const ParamShape shape = pxm_gl_shader_param_shape(x->type, x->state, x->target);
    const int64_t elemsize = static_cast<int64_t>(shape.columns) * shape.rows;
    // Only whole elements count: 7 atoms for a vec3 make 2 elements and the seventh is dropped,
    // while 2 atoms still make one element.
    const int64_t count = ac > elemsize ? ac / elemsize : 1;
    const int64_t total = count * elemsize;
    // Tested before any field changes, so a refused size leaves the parameter as it was and the
    // int32 casts below stay in range.
    if (total > INT32_MAX) return PXM_ERR_INVALID_PTR;
    const bool is_float = shape.kind == PXM_GL_SHADER_PARAM_FLOAT;

    bool ok = fit(x->values, x->valuecount, total);
    if (is_float) {
        // The call to fit stands before "&& ok" so that it runs even when the atom list could not
        // be had.
        ok = fit(x->floats, x->floatcount, total) && ok;
        // Only the array matching the kind survives, so numbers from an earlier type cannot linger
        // beside the new ones.
        drop(x->ints, x->intcount);
    } else {
        ok = fit(x->ints, x->intcount, total) && ok;
        drop(x->floats, x->floatcount);
    }
    x->kind = shape.kind;
    x->elemsize = static_cast<int32_t>(elemsize);
    x->count = static_cast<int32_t>(count);
    x->rows = shape.rows;
    x->columns = shape.columns;
    // A unit already set wins: the state TEXTURE3_MATRIX gives unit 3 only while the unit is still
    // 0.
    if (!x->unit) x->unit = shape.unit;
    x->dirty = 1;

    // Whatever could be had is filled, so the arrays present always hold the value.
    const int64_t given = ac < total ? ac : total;
    if (x->values) {
        for (int64_t i = 0; i < given; ++i) store_atom(x->values + i, av + i, is_float);
        // A single atom is spread over the whole element, so 0.5 for a vec3 gives 0.5 0.5 0.5,
        // whereas 1 2 gives 1 2 0.
        for (int64_t i = given; i < total; ++i) {
            if (ac == 1)
                x->values[i] = x->values[0];
            else if (is_float)
                atom_setfloat(x->values + i, 0.0);
            else
                atom_setlong(x->values + i, 0);
        }
    }
    t_atom scratch;
    for (int64_t i = 0; i < total; ++i) {
        const t_atom *v;
        if (x->values) {
            v = x->values + i;
        } else {
            // Without the atom list the value is converted straight from what was given.
            if (i < given || ac == 1)
                store_atom(&scratch, av + (ac == 1 ? 0 : i), is_float);
            else if (is_float)
                atom_setfloat(&scratch, 0.0);
            else
                atom_setlong(&scratch, 0);
            v = &scratch;
        }
        if (is_float && x->floats)
            x->floats[i] = static_cast<float>(atom_getfloat(v));
        else if (!is_float && x->ints)
            x->ints[i] = int_of(v, shape.kind);
    }
    return ok ? PXM_ERR_NONE : PXM_ERR_INVALID_PTR;
}

t_pxm_result pxm_gl_shader_param_setdefaults(t_pxm_gl_shader_param *x, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (ac < 0 || !av) ac = 0;
    if (!fit(x->defaults, x->defaultcount, ac)) return PXM_ERR_INVALID_PTR;
    for (long i = 0; i < ac; ++i) x->defaults[i] = av[i];
    // The stored copy is passed on, not the caller's atoms; setvalueof does not touch defaults, so
    // the pointer stays valid. With no atoms the value becomes one element of zeros.
    return pxm_gl_shader_param_setvalueof(x, nullptr, x->defaultcount, x->defaults);
}

t_pxm_result pxm_gl_shader_param_setatoms(t_pxm_gl_shader_param *x, long ac, t_atom *av) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (ac < 0 || !av) ac = 0;
    // Only the atom list and its count change here; floats, ints, shape and dirty stay as they
    // were.
    if (!fit(x->values, x->valuecount, ac)) return PXM_ERR_INVALID_PTR;
    for (long i = 0; i < ac; ++i) {
        switch (atom_gettype(av + i)) {
        case A_LONG: atom_setlong(x->values + i, atom_getlong(av + i)); break;
        case A_FLOAT: atom_setfloat(x->values + i, atom_getfloat(av + i)); break;
        case A_SYM: atom_setsym(x->values + i, atom_getsym(av + i)); break;
        // Other kinds hold nothing a setting can use: the slot is the empty symbol.
        default: atom_setsym(x->values + i, _pxm_sym_nothing); break;
        }
    }
    return PXM_ERR_NONE;
}

t_pxm_gl_shader_param *pxm_gl_shader_param_new(t_symbol *name) {
    if (!pxm_gl_shader_param_init()) return nullptr;
    auto *x = static_cast<t_pxm_gl_shader_param *>(pxm_object_alloc(g_param_class));
    if (!x) return nullptr;
    // The reset below frees whatever these pointers hold, so they must be null before it runs.
    x->defaults = x->values = nullptr;
    x->floats = nullptr;
    x->ints = nullptr;
    x->defaultcount = x->valuecount = x->floatcount = x->intcount = 0;
    pxm_gl_shader_param_reset(x);
    if (name && name->name && name->name[0]) x->name = name;
    return x;
}

// Registered as the class's free function: it releases the arrays, not the record itself.
void pxm_gl_shader_param_free(t_pxm_gl_shader_param *x) { pxm_gl_shader_param_clear(x); }

t_class *pxm_gl_shader_param_init() {
    if (g_param_class) return g_param_class;
    t_class *c = pxm_class_new("pxm_gl_shader_param", fn(pxm_gl_shader_param_new), fn(pxm_gl_shader_param_free),
                               sizeof(t_pxm_gl_shader_param), A_DEFSYM, 0);
    // The global stays null on failure, so a later call tries the registration again.
    if (!c) return nullptr;
    pxm_class_addmethod(c, fn(m_setvalueof), "setvalueof", A_GIMME, 0);
    pxm_class_addmethod(c, fn(m_reset), "reset", 0);
    pxm_class_register(c);
    for (const char *w : {"float", "vec2", "vec3", "vec4", "mat2", "mat3", "mat4", "int", "ivec2", "ivec3",
                          "ivec4", "bool", "bvec2", "bvec3", "bvec4", "local", "environment", "attribute"})
        gensym(w);
    shader_syms();
    g_param_class = c;
    return c;
}

}  // namespace pxm::gl
