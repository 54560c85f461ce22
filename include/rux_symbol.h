/* The symbol table. Symbols are interned for the life of the process. */
#ifndef RUX_SYMBOL_H
#define RUX_SYMBOL_H

#include "rux_types.h"
#include "rux_commonsyms.h"

RUX_BEGIN_DECLS

/* The symbol whose text equals `name`, made when new; null only when memory is exhausted. */
RUX_API t_symbol *gensym(const char *name);
/* Builds the table; the application start-up calls it before any other kernel call. */
RUX_API void symbol_init(void);
RUX_API void symbol_initstatics(void);
/* Posts the number of static symbols and answers the number of all symbols. */
RUX_API long symbol_stats(void);

RUX_END_DECLS

#endif
