// What the named matrix wrapper takes over from the matrix class: each attribute users may read
// or set, each message callable by message (typed wrappers standing in for the code-only ones),
// and the operator words, which become the matrix's "op". Wrappers among the arguments stand for
// their matrices.
#include <cstring>

#include "pxm_attr.h"
#include "pxm_library.h"
#include "matrix/core/named/pxm_matrix_wrapper.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/storage/pxm_matrix_internal.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace pxm {

namespace {

// The most arguments a forwarded message carries; an operator word takes two places of them.
constexpr long kMostArguments = 256;
// 254 operands; with the word in front, operator_word passes on at most 255 atoms.
constexpr long kMostOperands = kMostArguments - 2;

// Each word is sent as the first argument of "op", so a word added here must be one the matrix's
// "op" knows.
const char *const kOperatorWords[] = {
    "pass",  "mult",  "div",   "add",  "addmod", "sub",   "submod", "mod",   "min",   "max",   "avg",
    "absdiff", "flippass", "flipdiv", "flipsub", "flipmod", "bitand", "bitor", "bitxor", "bitnot", "rshift", "lshift",
    "and",   "or",    "not",   "gt",   "lt",     "gte",   "lte",    "eq",    "neq",   "gtp",   "ltp",
    "gtep",  "ltep",  "eqp",   "neqp", "sin",    "cos",   "tan",    "asin",  "acos",  "atan",  "atan2",
    "sinh",  "cosh",  "tanh",  "asinh", "acosh", "atanh", "exp",    "exp2",  "ln",    "log",   "log2",
    "log10", "hypot", "pow",   "sqrt", "ceil",   "floor", "round",  "trunc", "ignore",
};

// The arguments with every wrapper replaced by its matrix, into `out` (room for ac atoms).
void with_matrices(long ac, const t_atom *av, t_atom *out) {
    t_class *wrapper = matrix_wrapper_class();
    for (long i = 0; i < ac; ++i) {
        // Atoms are copied first, so the caller's list stays unchanged and numbers and symbols
        // pass as they are.
        out[i] = av[i];
        if (atom_gettype(av + i) != A_OBJ) continue;
        auto *o = static_cast<t_object *>(atom_getobj(av + i));
        if (!o || object_class(o) != wrapper) continue;
        // The wrapper may have lost its matrix; the atom then holds a null object.
        atom_setobj(&out[i], reinterpret_cast<t_object *>(reinterpret_cast<MatrixWrapper *>(o)->matrix));
    }
}

// Guards the fixed arrays on the stack of forward and operator_word: they must call it before
// copying any atoms.
bool too_many(MatrixWrapper *x, t_symbol *s, long ac, long most) {
    if (ac <= most) return false;
    pxm_object_error(x, "pxm_matrix_wrapper: %s: %ld arguments, at most %ld", s->name, ac, most);
    return true;
}

// One method serves every forwarded message; the selector tells which one to send to the matrix.
// Too many arguments or a missing matrix give -1.
t_rux_err forward(MatrixWrapper *x, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    if (too_many(x, s, ac, kMostArguments) || !x->matrix) return -1;
    t_atom args[kMostArguments];
    with_matrices(ac, av, args);
    // Takes the matrix's answer when the caller passed no return atom.
    t_atom ignored;
    return object_method_typed(x->matrix, s, ac, args, rv ? rv : &ignored);
}

// Turns "add 5" into "op add 5": args[0] is the word, args[1] the 5, and the count sent is 2.
// Unlike forward, it answers 0 when it cannot run.
t_rux_err operator_word(MatrixWrapper *x, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    if (too_many(x, s, ac, kMostOperands) || !x->matrix) return 0;
    static t_symbol *const op = gensym("op");
    t_atom args[kMostOperands + 1];
    atom_setsym(args, s);
    with_matrices(ac, av, args + 1);
    t_atom ignored;
    return object_method_typed(x->matrix, op, ac + 1, args, rv ? rv : &ignored);
}

// A wrapper attribute has the same name as the matrix attribute it stands for, so the name is all
// the shared getter and setter need to find the real one.
t_symbol *attr_name(t_object *attr) {
    static t_symbol *const getname = gensym("getname");
    return static_cast<t_symbol *>(object_method(attr, getname));
}

// The count and atom pointers go straight through, so the matrix's attribute fills them as if it
// had been asked directly.
t_rux_err attr_get(MatrixWrapper *x, t_object *attr, long *ac, t_atom **av) {
    if (!x->matrix) return -1;
    return object_attr_getvalueof(x->matrix, attr_name(attr), ac, av);
}

// The value goes to the matrix's own setter and nothing is stored in the wrapper.
t_rux_err attr_set(MatrixWrapper *x, t_object *attr, long ac, t_atom *av) {
    if (!x->matrix) return -1;
    return object_attr_setvalueof(x->matrix, attr_name(attr), ac, av);
}

// The method's result comes back as a pointer although it is a number, hence the cast through
// intptr_t.
long answer_of(t_object *attr, const char *selector) {
    return static_cast<long>(reinterpret_cast<intptr_t>(object_method(attr, gensym(selector))));
}

// Symbols are unique, so comparing pointers is enough. The walk starts at the second entry and
// ends at the first one without a symbol.
bool has_message(t_class *c, t_symbol *s) {
    for (const t_messlist *m = c->messlist + 1; m && m->sym; ++m)
        if (m->sym == s) return true;
    return false;
}

void forward_attributes(t_class *c, t_class *matrix) {
    if (!matrix->attributes) return;
    long count = 0;
    t_symbol **keys = nullptr;
    hashtab_getkeys(matrix->attributes, &count, &keys);
    for (long i = 0; i < count; ++i) {
        t_object *attr = nullptr;
        if (hashtab_lookup(matrix->attributes, keys[i], &attr) != 0 || !attr) continue;
        const long canset = answer_of(attr, "usercanset"), canget = answer_of(attr, "usercanget");
        // An attribute users can neither set nor get is left out.
        if (!canset && !canget) continue;
        // The answers say what is allowed, the flags what is forbidden. A read-only attribute,
        // canset 0 and canget 1, gets only the NOSET flag.
        const long flags = (canset ? 0 : ATTRFLAG_USER_NOSET) | (canget ? 0 : ATTRFLAG_USER_NOGET);
        auto *type = static_cast<t_symbol *>(object_method(attr, gensym("gettype")));
        // The offset 0 points at no value: both accessors are given, and they work on the matrix.
        if (void *mine = pxm_object_new(_pxm_sym_pxm_attr_offset, keys[i]->name, type, flags, as_method(attr_get),
                                        as_method(attr_set), 0L))
            pxm_class_addattr(c, static_cast<t_object *>(mine));
    }
    // The key array was allocated by hashtab_getkeys and is the caller's to free; the symbols in
    // it are not.
    if (keys) sysmem_freeptr(keys);
}

void forward_messages(t_class *c, t_class *matrix) {
    static t_symbol *const assist = gensym("assist"), *const preset = gensym("preset");
    for (const t_messlist *m = matrix->messlist + 1; m->sym; ++m) {
        const t_messlist *entry = m;
        // A code-only method can't be called with a list of atoms, so it is forwarded only if the
        // matrix class has a typed wrapper for it.
        if (static_cast<unsigned char>(entry->types[0]) == A_CANT) entry = class_typedwrapper_get(matrix, m->sym);
        if (!entry || static_cast<unsigned char>(entry->types[0]) == A_CANT) continue;
        // The wrapper's own messages win over the matrix's, which is why they must already be in
        // the class at this point.
        if (m->sym == assist || m->sym == preset || has_message(c, m->sym)) continue;
        // Whatever argument types the matrix declares, the wrapper takes a whole list and leaves
        // the matching to the typed call on the matrix.
        class_addmethod(c, as_method(forward), m->sym->name, A_GIMMEBACK, 0);
    }
}

}  // namespace

// The matrix class must be registered first. If it isn't found, the error is posted and neither
// attributes, messages nor operator words are added, though the caller still registers the wrapper
// class.
void matrix_wrapper_addforwarders(t_class *c) {
    t_class *matrix = pxm_class_findbyname(_pxm_sym_pxm_matrix);
    if (!matrix) {
        error("pxm_matrix_wrapper: could not find pxm_matrix class");
        return;
    }
    forward_attributes(c, matrix);
    forward_messages(c, matrix);
    for (const char *word : kOperatorWords) class_addmethod(c, as_method(operator_word), word, A_GIMMEBACK, 0);
}

}  // namespace pxm
