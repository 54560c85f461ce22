// The two format languages of atom lists: atom_setformat builds a list from letters and
// arguments, atom_getformat reads one back into the caller's variables.
//
// Integer arguments ('c', 'l' and the counts of the array letters) are read as C long and keep
// their low 32 bits, so callers may pass int or long alike.
#include <cstdarg>
#include <cstring>

#include "rux_atom.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_typedcall.h"
#include "kernel/text/atom_internal.h"
#include "typedcall_internal.h"

namespace rux {

namespace {

// Limit of a list built without caller room, and also of what a single 'b' or 'p' can contribute.
// Anything beyond it is dropped without an error.
constexpr long kWorkAtoms = 2048;

// A write position in a fixed array. next() does not check the capacity, so full() or room() must
// be consulted first; with capacity 4 and count 3, one more next() is allowed.
struct Output {
    t_atom *atoms;
    long capacity;
    long count = 0;
    long room() const { return capacity - count; }
    bool full() const { return count >= capacity; }
    t_atom *next() { return atoms + count++; }
};

// The va_list is taken by reference so that the caller's next va_arg yields the argument after the
// count.
long read_count(va_list &ap) { return static_cast<t_atom_long>(va_arg(ap, long)); }

// Copies up to `n` gathered atoms into the output.
void put_atoms(Output &out, long n, const t_atom *src) {
    // Clipping to the room keeps the copy inside the array: 5 atoms offered to a room of 2 store
    // the first 2.
    if (n > out.room()) n = out.room();
    if (n <= 0 || !src) return;
    std::memcpy(out.atoms + out.count, src, static_cast<size_t>(n) * sizeof(t_atom));
    out.count += n;
}

template <typename T, typename F> void put_array(Output &out, long n, const T *vals, F make) {
    // This clip is what makes the unchecked next() calls below stay within the capacity.
    if (n > out.room()) n = out.room();
    if (n <= 0 || !vals) return;
    for (long i = 0; i < n; ++i) make(out.next(), vals[i]);
}

// Walks the format once, storing atoms as it goes. Each letter must take exactly its own arguments
// from ap, even when it stores nothing, or the later letters would read the wrong ones. The walk
// stops as soon as the output is full: "lfs" with a capacity of 2 stores the integer and the float
// and never reads the symbol.
void fill(Output &out, const char *fmt, va_list &ap) {
    t_atom gathered[kWorkAtoms];
    for (const char *p = fmt; *p && !out.full(); ++p) {
        // Reset for every letter because the conversions overwrite both. The nonzero count and the
        // pointer tell atom_setbinbuf and atom_setparse to fill the local array instead of
        // allocating one.
        long gc = kWorkAtoms;
        t_atom *gv = gathered;
        switch (*p) {
        case 'c':
        // No masking to 8 bits takes place for 'c', so 300 stays 300.
        case 'l': atom_setlong(out.next(), static_cast<t_atom_long>(va_arg(ap, long))); break;
        case 'd':
        // A float passed through "..." is promoted to double, so both letters read a double.
        case 'f': atom_setfloat(out.next(), va_arg(ap, double)); break;
        case 's': atom_setsym(out.next(), va_arg(ap, t_symbol *)); break;
        case 'z': atom_setsym(out.next(), symbol_or_null_text(va_arg(ap, const char *))); break;
        case 'o': atom_setobj(out.next(), va_arg(ap, t_object *)); break;
        case 'a': {
            const t_atom *a = va_arg(ap, const t_atom *);
            // A null atom still takes up a place, as the integer 0, so the atoms after it keep
            // their positions.
            if (a) *out.next() = *a;
            else atom_setlong(out.next(), 0);
            break;
        }
        case 'b':
            // When a conversion fails, its letter adds nothing and the rest of the format goes on.
            if (atom_setbinbuf(&gc, &gv, va_arg(ap, t_binbuf *)) == RUX_ERR_NONE) put_atoms(out, gc, gv);
            break;
        case 'p':
            if (atom_setparse(&gc, &gv, va_arg(ap, const char *)) == RUX_ERR_NONE) put_atoms(out, gc, gv);
            break;
        case 'v':
            if (atom_setobjval(&gc, &gv, va_arg(ap, t_object *)) == RUX_ERR_NONE) put_atoms(out, gc, gv);
            break;
        case '@': {
            // Name and object are read in separate statements because the order in which function
            // arguments are evaluated is not fixed.
            t_symbol *name = va_arg(ap, t_symbol *);
            t_object *obj = va_arg(ap, t_object *);
            if (atom_setattrval(&gc, &gv, name, obj) == RUX_ERR_NONE) put_atoms(out, gc, gv);
            break;
        }
        case 'A': {
            // The count comes before the pointer in the argument list, so it needs its own
            // statement here and in the other array letters.
            long n = read_count(ap);
            put_atoms(out, n, va_arg(ap, const t_atom *));
            break;
        }
        case 'C': {
            long n = read_count(ap);
            put_array(out, n, va_arg(ap, const unsigned char *), [](t_atom *a, unsigned char v) { atom_setlong(a, v); });
            break;
        }
        case 'L': {
            long n = read_count(ap);
            put_array(out, n, va_arg(ap, const t_atom_long *), [](t_atom *a, t_atom_long v) { atom_setlong(a, v); });
            break;
        }
        case 'F': {
            long n = read_count(ap);
            put_array(out, n, va_arg(ap, const float *), [](t_atom *a, float v) { atom_setfloat(a, v); });
            break;
        }
        case 'D': {
            long n = read_count(ap);
            put_array(out, n, va_arg(ap, const double *), [](t_atom *a, double v) { atom_setfloat(a, v); });
            break;
        }
        case 'S': {
            long n = read_count(ap);
            put_array(out, n, va_arg(ap, t_symbol *const *), [](t_atom *a, t_symbol *v) { atom_setsym(a, v); });
            break;
        }
        case 'O': {
            long n = read_count(ap);
            put_array(out, n, va_arg(ap, t_object *const *), [](t_atom *a, t_object *v) { atom_setobj(a, v); });
            break;
        }
        case 'Z': {
            long n = read_count(ap);
            put_array(out, n, va_arg(ap, const char *const *),
                      [](t_atom *a, const char *v) { atom_setsym(a, symbol_or_null_text(v)); });
            break;
        }
        // Unknown characters, spaces included, are skipped and take no argument.
        default: break;
        }
    }
}

}  // namespace

t_rux_err atom_setformat_va(long *ac, t_atom **av, const char *fmt, va_list ap) {
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    va_list args;
    // Besides sparing the caller's list, the copy has the true va_list type. Where va_list is an
    // array type, the parameter ap has decayed to a pointer and could not bind to fill's
    // reference.
    va_copy(args, ap);
    // With caller room the atoms go straight into the caller's array. Values that do not fit are
    // dropped, and the result is still RUX_ERR_NONE.
    if (*ac > 0 && *av) {
        Output out{*av, *ac};
        if (fmt) fill(out, fmt, args);
        va_end(args);
        *ac = out.count;
        return RUX_ERR_NONE;
    }
    // The number of atoms is unknown until the arguments have been read, so the list is built here
    // and then copied to a block of the exact size. For "lsA" with an array of 5 that is 7 atoms.
    // The caller frees the block with sysmem_freeptr. While fill runs, its own array of the same
    // size is on the stack too.
    t_atom work[kWorkAtoms];
    Output out{work, kWorkAtoms};
    if (fmt) fill(out, fmt, args);
    va_end(args);
    *ac = 0;
    *av = nullptr;
    // A null format, or one that yields no atoms, gives a null list with count 0 and success.
    if (out.count == 0) return RUX_ERR_NONE;
    *av = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(out.count) * sizeof(t_atom)));
    if (!*av) return RUX_ERR_OUT_OF_MEMORY;
    std::memcpy(*av, work, static_cast<size_t>(out.count) * sizeof(t_atom));
    *ac = out.count;
    return RUX_ERR_NONE;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_rux_err atom_setformat(long *ac, t_atom **av, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    t_rux_err r = atom_setformat_va(ac, av, fmt, ap);
    va_end(ap);
    return r;
}

RUX_API t_rux_err atom_getformat(long ac, const t_atom *av, const char *fmt, ...) {
    // Nothing to read counts as success, and the caller's variables are left as they were, so they
    // should hold defaults beforehand.
    if (!av || !fmt || ac <= 0) return RUX_ERR_NONE;
    va_list ap;
    va_start(ap, fmt);
    // Index of the next unread atom. Once it reaches ac the remaining letters are not processed,
    // and their variables keep their values.
    long i = 0;
    for (const char *p = fmt; *p && i < ac; ++p) {
        const t_atom *a = av + i;
        switch (*p) {
        case 'a':
            // A null destination skips the atom without storing it; the other single letters do
            // the same.
            if (auto *d = va_arg(ap, t_atom *)) *d = *a;
            ++i;
            break;
        case 'c':
            // Keeps the low 8 bits, so 300 is stored as 44.
            if (auto *d = va_arg(ap, char *)) *d = static_cast<char>(atom_getlong(a) & 0xFF);
            ++i;
            break;
        case 'd':
            if (auto *d = va_arg(ap, double *)) *d = atom_getfloat(a);
            ++i;
            break;
        case 'f':
            if (auto *d = va_arg(ap, float *)) *d = atom_getfloat(a);
            ++i;
            break;
        case 'l':
            if (auto *d = va_arg(ap, t_atom_long *)) *d = atom_getlong(a);
            ++i;
            break;
        case 'o':
            if (auto *d = va_arg(ap, t_object **)) *d = static_cast<t_object *>(atom_getobj(a));
            ++i;
            break;
        case 's':
            if (auto *d = va_arg(ap, t_symbol **)) *d = atom_getsym(a);
            ++i;
            break;
        case 'z':
            // The caller receives the symbol's own text, not a copy, and must not free it. A
            // missing symbol or name gives an empty string, never null.
            if (auto *d = va_arg(ap, const char **)) {
                t_symbol *s = atom_getsym(a);
                *d = s && s->name ? s->name : "";
            }
            ++i;
            break;
        case 'A':
        case 'C':
        case 'D':
        case 'F':
        case 'L':
        case 'O':
        case 'S':
        case 'Z': {
            // Count and pointer are both taken before any early exit, which keeps the argument
            // list in step with the format.
            long n = static_cast<t_atom_long>(va_arg(ap, long));
            void *dst = va_arg(ap, void *);
            // Limits the count to the atoms left: with ac 5, i 3 and a count of 4, n becomes 2.
            if (n > ac - i) n = ac - i;
            // A count of zero or less uses up no atoms, so the next letter reads from the same
            // place.
            if (n <= 0) break;
            // n is given both as the number of atoms and as the number of values, so these calls
            // have no surplus to report. With a null dst they store nothing.
            switch (*p) {
            case 'A': atom_getatom_array(n, a, n, static_cast<t_atom *>(dst)); break;
            case 'C': atom_getchar_array(n, a, n, static_cast<unsigned char *>(dst)); break;
            case 'D': atom_getdouble_array(n, a, n, static_cast<double *>(dst)); break;
            case 'F': atom_getfloat_array(n, a, n, static_cast<float *>(dst)); break;
            case 'L': atom_getlong_array(n, a, n, static_cast<t_atom_long *>(dst)); break;
            case 'O': atom_getobj_array(n, a, n, static_cast<t_object **>(dst)); break;
            case 'S': atom_getsym_array(n, a, n, static_cast<t_symbol **>(dst)); break;
            default:
                if (auto **names = static_cast<const char **>(dst))
                    for (long k = 0; k < n; ++k) {
                        // The type is checked directly, so an atom that is not a symbol yields an
                        // empty string.
                        t_symbol *s = a[k].a_type == A_SYM ? a[k].a_w.w_sym : nullptr;
                        names[k] = s && s->name ? s->name : "";
                    }
                break;
            }
            // Advances even for a null dst, which lets a caller skip a run of atoms.
            i += n;
            break;
        }
        default: break;
        }
    }
    va_end(ap);
    return RUX_ERR_NONE;
}

}  // extern "C"
