/* Symbol objects: minimal objects of the class "symobject" that carry one symbol, for lists of
 * symbols. */
#ifndef RUX_SYMOBJECT_H
#define RUX_SYMOBJECT_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

typedef struct t_symobject {
    t_object obj;
    t_symbol *sym;  /* the empty symbol when made with null */
    void *data1;    /* free for the user, null at creation */
    void *data2;
} t_symobject;

RUX_API t_symobject *symobject_new(t_symbol *sym);
/* A test for linklist_findfirst: nonzero when the symbol object carries the symbol. */
RUX_API long symobject_linklist_match(void *a, void *b);

RUX_END_DECLS

#endif
