/* Types shared by the whole exported interface: symbols, atoms and the opaque records that
 * the kernel hands out. */
#ifndef RUX_TYPES_H
#define RUX_TYPES_H

#include <stddef.h>
#include <stdint.h>

#include "rux_export.h"

RUX_BEGIN_DECLS

/* Atom values keep 32-bit semantics whatever the machine. */
typedef int32_t t_atom_long;
typedef float t_atom_float;

/* Result codes: 0 success, -1 failure or not found, -2 a missing argument, -3 a name already
 * registered, -4 memory exhausted. */
typedef long t_rux_err;
enum {
    RUX_ERR_NONE = 0,
    RUX_ERR_GENERIC = -1,
    RUX_ERR_INVALID_PTR = -2,
    RUX_ERR_DUPLICATE = -3,
    RUX_ERR_OUT_OF_MEMORY = -4
};

typedef struct t_object t_object;
typedef struct t_class t_class;
typedef struct t_hashtab t_hashtab;
typedef struct t_linklist t_linklist;
typedef struct t_dictionary t_dictionary;

/* An interned name. Two symbols are equal exactly when their pointers are equal. The text is
 * owned by the symbol table and never changes; `thing` is whatever an owner of the name bound
 * to it (null until then). */
typedef struct t_symbol {
    const char *name;
    void *thing;
} t_symbol;

/* Type codes of atoms and of method arguments. */
typedef enum e_atomtype {
    A_NOTHING = 0,   /* end of a list, empty */
    A_LONG = 1,
    A_FLOAT = 2,
    A_SYM = 3,
    A_OBJ = 4,
    A_DEFLONG = 5,   /* method arguments only: long, 0 when missing */
    A_DEFFLOAT = 6,  /* method arguments only: float, 0.0 when missing */
    A_DEFSYM = 7,    /* method arguments only: symbol, the empty symbol when missing */
    A_GIMME = 8,     /* method arguments only: the whole list */
    A_CANT = 9,      /* method arguments only: not callable by message */
    A_SEMI = 10,
    A_COMMA = 11,
    A_DOLLAR = 12,
    A_DOLLSYM = 13,
    A_GIMMEBACK = 14, /* method arguments only: the whole list with a result atom */
    A_DEFER = 0x41,
    A_USURP = 0x42,
    A_DEFER_LOW = 0x43,
    A_USURP_LOW = 0x44
} e_atomtype;

typedef union t_atom_word {
    t_atom_long w_long;
    t_atom_float w_float;
    t_symbol *w_sym;
    t_object *w_obj;
} t_atom_word;

typedef struct t_atom {
    short a_type;
    t_atom_word a_w;
} t_atom;

RUX_END_DECLS

#endif
