// Atom buffers: making, resizing, converting and walking the counted atom list of one block.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "rux_atom.h"
#include "rux_atombuf.h"
#include "rux_binbuf.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "atom_internal.h"
#include "atombuf_internal.h"
#include "binbuf.h"
#include "binbuf_textwriter.h"
#include "system/info/post.h"

namespace rux {

namespace {

// Counts the list's entry 0 as well, so 19 arguments fit in the local area; with 20 the list needs
// 21 entries and moves to the heap.
constexpr long kEvalArgs = 20;

// Zero is left out on purpose, so "$0" is not taken as a placeholder and stays a symbol.
bool is_digit19(char c) { return c >= '1' && c <= '9'; }

// A backslash is dropped and the character after it kept as it is, so `a\,b` gives `a,b` and a
// double backslash gives one. A name without backslashes returns the same symbol, with no new
// lookup.
t_symbol *unescaped(t_symbol *s) {
    const char *n = s->name;
    if (!std::strchr(n, '\\')) return s;
    std::string out;
    for (size_t i = 0; n[i]; ++i) {
        if (n[i] == '\\') {
            // A lone backslash at the end has nothing to protect; stopping here keeps the loop
            // from stepping past the terminator.
            if (!n[++i]) break;
        }
        out += n[i];
    }
    return gensym(out.c_str());
}

// The symbol conversion of binbuf_set: separators, "$N" and "$Nword", backslashes dropped.
void convert_symbol(t_atom &a) {
    if (a.a_type != A_SYM || !a.a_w.w_sym) return;
    const char *n = a.a_w.w_sym->name;
    // The first character alone decides. An escaped separator begins with its backslash, so it
    // misses this test and becomes an ordinary symbol below.
    if (n[0] == ';' || n[0] == ',') {
        a.a_type = n[0] == ';' ? A_SEMI : A_COMMA;
        a.a_w.w_obj = nullptr;
        return;
    }
    // "$1" becomes a dollar atom holding 1, and "$1foo" a dollar symbol named "1foo". "$12"
    // matches neither case and stays a symbol. The dollar symbol goes on to the last line, so its
    // backslashes are dropped too.
    if (n[0] == '$' && is_digit19(n[1])) {
        if (!n[2]) {
            a.a_type = A_DOLLAR;
            a.a_w.w_long = n[1] - '0';
            return;
        }
        if (!is_digit19(n[2])) {
            a.a_type = A_DOLLSYM;
            a.a_w.w_sym = gensym(n + 1);
        }
    }
    a.a_w.w_sym = unescaped(a.a_w.w_sym);
}

// The end is clamped to the buffer's count, but `start` is not checked: callers must pass zero or
// more.
void convert_range(t_atombuf *x, long start, long num) {
    for (long i = start; i < start + num && i < x->a_argc; ++i) convert_symbol(x->a_argv[i]);
}

// A new buffer of `n` atoms: the first `a` atoms then the `b` atoms.
t_atombuf *joined(long na, const t_atom *a, long nb, const t_atom *b) {
    // A null list or a negative count is treated as empty, which also keeps null pointers away
    // from memcpy. Atoms are copied bit by bit, so an object atom in the new buffer points to the
    // same object as its source.
    if (na < 0 || !a) na = 0;
    if (nb < 0 || !b) nb = 0;
    t_atombuf *x = atombuf_alloc(na + nb);
    if (!x) return nullptr;
    if (na) std::memcpy(x->a_argv, a, static_cast<size_t>(na) * sizeof(t_atom));
    if (nb) std::memcpy(x->a_argv + na, b, static_cast<size_t>(nb) * sizeof(t_atom));
    return x;
}

// Stores the new buffer through the caller's pointer and frees the old one.
t_rux_err exchange(t_atombuf **x, t_atombuf *fresh) {
    // On failure the caller's buffer stays in place. The old block may be freed only now, since
    // prepend and append have copied their atoms out of it.
    if (!fresh) return RUX_ERR_OUT_OF_MEMORY;
    atombuf_free(*x);
    *x = fresh;
    return RUX_ERR_NONE;
}

}  // namespace

// Header and atoms share one block, sized from the offset of the atom array. The count is set at
// once though the atoms are not, so a caller must fill them or lower the count before anything
// reads them.
t_atombuf *atombuf_alloc(long n) {
    if (n < 0) n = 0;
    size_t bytes = offsetof(t_atombuf, a_argv) + static_cast<size_t>(n) * sizeof(t_atom);
    auto *x = reinterpret_cast<t_atombuf *>(sysmem_newptr(static_cast<t_ptr_size>(bytes)));
    if (x) x->a_argc = static_cast<int32_t>(n);
    return x;
}

t_atombuf *atombuf_frombinbuf(t_binbuf *b) {
    // An invalid binbuf gives an empty buffer rather than null; null means only that the
    // allocation failed.
    long n = binbuf_valid(b) ? b->b_count : 0;
    t_atombuf *x = atombuf_alloc(n);
    if (!x) return nullptr;
    long t = 0, v = 0, i = 0;
    while (i < n && binbuf_getatom(b, &t, &v, x->a_argv + i) == 0) ++i;
    // Reading may stop before `n`; lowering the count hides the slots that were never filled.
    x->a_argc = static_cast<int32_t>(i);
    return x;
}

// Answers whether anything changed, not how many atoms did. The final 0 passed on is `keepstring`,
// so a string object whose placeholder is replaced is freed.
long atombuf_replacepoundargs_flags(t_atombuf *x, long argc, const t_atom *argv, char marker, long keep) {
    if (!x) return 0;
    long changed = 0;
    for (long i = 0; i < x->a_argc; ++i)
        if (atom_replacepoundarg(x->a_argv + i, argc, argv, marker, keep, 0)) changed = 1;
    return changed;
}

t_rux_err atoms_getlonglist(const t_atom *av, t_symbol *s, long ac, t_handle *h, long *n) {
    if (!av || ac == 0 || av[0].a_type != A_SYM || av[0].a_w.w_sym != s) return 1;
    long count = 0;
    while (1 + count < ac && av[1 + count].a_type == A_LONG) ++count;
    // With `s` followed by 1 2 3.5 4, the count is 2 and this warns about the rest, yet the call
    // still succeeds.
    if (1 + count < ac) post_warning("extra baggage after %s", s && s->name ? s->name : "");
    t_handle out = sysmem_newhandle(static_cast<t_ptr_size>(count) * sizeof(int32_t));
    if (!out) return RUX_ERR_GENERIC;
    auto *values = reinterpret_cast<int32_t *>(*out);
    for (long i = 0; i < count; ++i) values[i] = av[1 + i].a_w.w_long;
    // On success the caller owns the handle. Without `h` it is released here, and `n` still
    // receives the count.
    if (h) *h = out;
    else sysmem_freehandle(out);
    if (n) *n = count;
    return RUX_ERR_NONE;
}

}  // namespace rux

using namespace rux;

extern "C" {

// Copies the atoms unconverted: a symbol "$1" stays a symbol here, whereas atombuf_replace makes
// it a dollar atom.
RUX_API t_atombuf *atombuf_new(long argc, const t_atom *argv) { return joined(argv ? argc : 0, argv, 0, nullptr); }

RUX_API short atombuf_count(t_atombuf *x) { return x ? static_cast<short>(x->a_argc) : 0; }

RUX_API void atombuf_free(t_atombuf *x) { sysmem_freeptr(x); }

RUX_API void *atombuf_eval(t_atombuf *x, short argc, t_atom *argv, t_object *receiver) {
    if (!x) return nullptr;
    // With no arguments the evaluator gets no list at all, not even entry 0.
    if (argc <= 0 || !argv) return atoms_eval(x->a_argv, x->a_argc, 0, nullptr, receiver);
    // Entry 0 stands for the instance, so "$1" is the first given argument. More arguments than
    // the usual area holds get a block of their own.
    t_atom local[kEvalArgs];
    long n = argc + 1L;
    t_atom *list = n > kEvalArgs ? reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(n) * sizeof(t_atom)))
                                 : local;
    if (!list) {
        error("atombuf_eval: out of memory for %ld arguments", static_cast<long>(argc));
        return nullptr;
    }
    atom_setlong(list, 0);
    std::memcpy(list + 1, argv, static_cast<size_t>(argc) * sizeof(t_atom));
    void *result = atoms_eval(x->a_argv, x->a_argc, argc + 1L, list, receiver);
    // Only a heap list is freed, and only after the evaluation that reads it.
    if (list != local) sysmem_freeptr(list);
    return result;
}

RUX_API t_rux_err atombuf_replace(t_atombuf **x, void *, short argc, const t_atom *argv) {
    if (!x) return RUX_ERR_INVALID_PTR;
    t_atombuf *fresh = joined(argc, argv, 0, nullptr);
    // Must come before the conversion, which reads the new buffer's count.
    if (!fresh) return RUX_ERR_OUT_OF_MEMORY;
    convert_range(fresh, 0, fresh->a_argc);
    return exchange(x, fresh);
}

RUX_API t_rux_err atombuf_prepend(t_atombuf **x, void *, short argc, const t_atom *argv) {
    if (!x) return RUX_ERR_INVALID_PTR;
    t_atombuf *old = *x;
    t_atombuf *fresh = joined(argc, argv, old ? old->a_argc : 0, old ? old->a_argv : nullptr);
    if (!fresh) return RUX_ERR_OUT_OF_MEMORY;
    // Only the added atoms are converted. A second pass over the old ones could change them: `\,`
    // first becomes the symbol ",", which another pass would turn into a separator. The test
    // mirrors the one in joined, so a null `argv` converts nothing.
    convert_range(fresh, 0, argv && argc > 0 ? argc : 0);
    return exchange(x, fresh);
}

RUX_API t_rux_err atombuf_append(t_atombuf **x, void *, short argc, const t_atom *argv) {
    if (!x) return RUX_ERR_INVALID_PTR;
    t_atombuf *old = *x;
    long oldcount = old ? old->a_argc : 0;
    t_atombuf *fresh = joined(oldcount, old ? old->a_argv : nullptr, argc, argv);
    if (!fresh) return RUX_ERR_OUT_OF_MEMORY;
    // The new atoms start after the old: with 3 old and 2 added, indexes 3 and 4 are converted.
    convert_range(fresh, oldcount, argv && argc > 0 ? argc : 0);
    return exchange(x, fresh);
}

RUX_API void atombuf_set(t_atombuf *x, short start, short num) {
    if (!x) return;
    // Zero for both means the whole buffer, capped at what a short can hold.
    if (start == 0 && num == 0) num = static_cast<short>(x->a_argc > 32767 ? 32767 : x->a_argc);
    if (start < 0 || num <= 0) return;
    convert_range(x, start, num);
}

RUX_API long atombuf_next(t_atombuf *x, long *index, t_atom *a) {
    // Returns 1 at the end and 0 when an atom was delivered, so loop while the result is 0. At the
    // end neither `index` nor `a` is changed.
    if (!x || !index || !a || *index < 0 || *index >= x->a_argc) return 1;
    *a = x->a_argv[(*index)++];
    return 0;
}

RUX_API long atombuf_firstatom(t_atombuf *x, t_atom *a) {
    long index = 0;
    return atombuf_next(x, &index, a);
}

// The atom is stored without conversion, and an object held by the replaced atom is not freed. An
// index out of range is ignored.
RUX_API void atombuf_subst(t_atombuf *x, const t_atom *a, short index) {
    if (x && a && index >= 0 && index < x->a_argc) x->a_argv[index] = *a;
}

RUX_API long atombuf_misc(t_atombuf *x) {
    if (!x || x->a_argc <= 0) return 0;
    long bits = 0;
    const t_atom &first = x->a_argv[0];
    static t_symbol *const patcher = gensym("patcher");
    static t_symbol *const p = gensym("p");
    if (first.a_type == A_SYM && (first.a_w.w_sym == patcher || first.a_w.w_sym == p)) bits |= 1;
    // The last atom is not looked at: "a ; b" sets bit 2, but "a b ;" does not.
    for (long i = 0; i + 1 < x->a_argc; ++i)
        if (x->a_argv[i].a_type == A_SEMI || x->a_argv[i].a_type == A_COMMA) bits |= 2;
    return bits;
}

// Placeholders index `argv` from 0, so "#1" takes the second argument. With two arguments, "#3"
// becomes the number 0 and "#3x" the symbol "0x".
RUX_API long atombuf_replacepoundargs(t_atombuf *x, long argc, const t_atom *argv) {
    return atombuf_replacepoundargs_flags(x, argc, argv, '#', 0);
}

RUX_API long atombuf_save(t_atombuf *x, t_atom *out, short max) {
    if (!x || !out || max <= 0) return 0;
    long n = x->a_argc < max ? x->a_argc : max;
    char buf[64];
    for (long i = 0; i < n; ++i) {
        const t_atom &a = x->a_argv[i];
        switch (a.a_type) {
        case A_LONG:
        case A_FLOAT: out[i] = a; break;
        case A_SYM: {
            const char *name = a.a_w.w_sym && a.a_w.w_sym->name ? a.a_w.w_sym->name : "";
            // Escaping keeps a plain symbol from being read as a separator or placeholder later; a
            // name that needs none keeps its symbol.
            if (binbuf_needsescape(name)) atom_setsym(out + i, gensym(binbuf_escapedname(name).c_str()));
            else out[i] = a;
            break;
        }
        // Separators and dollar atoms become symbols that convert_symbol turns back into the same
        // atom types.
        case A_SEMI: atom_setsym(out + i, gensym(";")); break;
        case A_COMMA: atom_setsym(out + i, gensym(",")); break;
        case A_DOLLAR:
            std::snprintf(buf, sizeof(buf), "$%ld", static_cast<long>(a.a_w.w_long));
            atom_setsym(out + i, gensym(buf));
            break;
        case A_DOLLSYM: {
            const char *name = a.a_w.w_sym && a.a_w.w_sym->name ? a.a_w.w_sym->name : "";
            // The "$" is added after escaping so that it stays bare and still marks a placeholder.
            atom_setsym(out + i, gensym(("$" + binbuf_escapedname(name)).c_str()));
            break;
        }
        default: break;  // the slot keeps what it held
        }
    }
    return n;
}

}  // extern "C"
