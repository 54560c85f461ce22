// The operator registry: every operator word of the library, long form ("add") and sign ("+"),
// filed with its operand count and one vector kernel per cell type. Filled once during class
// registration and only read afterwards, from any thread.
#pragma once

#include <stdint.h>

#include "pxm_object.h"
#include "pxm_op_vector.h"
#include "rux_hashtab.h"

PXM_BEGIN_DECLS

typedef struct t_pxm_op_fn {
    t_object ob;
    t_symbol *name;          // the word it is filed under (an alias's own sign)
    int32_t operand_count;   // 1 unary, 2 binary
    t_pxm_op_vector_fn kernel_char;
    t_pxm_op_vector_fn kernel_long;
    t_pxm_op_vector_fn kernel_float32;
    t_pxm_op_vector_fn kernel_float64;
} t_pxm_op_fn;

// Word symbol -> t_pxm_op_fn; null until the registry is built.
extern t_hashtab *pxm_op_registry;

// The record class "pxm_op_fn" (made and registered by pxm_op_fn_initclass; null before).
t_class *pxm_op_fn_class(void);
t_class *pxm_op_fn_initclass(void);

// A record whose four kernels do nothing.
t_pxm_op_fn *pxm_op_fn_new(t_symbol *name, long operand_count);
void pxm_op_fn_free(t_pxm_op_fn *x);

// The record filed under the word; null for an absent or null word.
t_pxm_op_fn *pxm_op_fn_lookup(t_symbol *word);
// The word's kernel for the cell type ("char", "long", "float32", "float64"); the kernel that
// does nothing for an absent word or any other type.
t_pxm_op_vector_fn pxm_op_fn_kernel(t_symbol *word, t_symbol *type);

// Builds the table and files the 98 words; nothing when it exists already. Needs the record
// class.
void pxm_op_registry_init(void);

PXM_END_DECLS
