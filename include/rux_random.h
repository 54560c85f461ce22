/* The kernel's random-number generator: a minimal-standard generator behind a 32-entry shuffle
 * table. */
#ifndef RUX_RANDOM_H
#define RUX_RANDOM_H

#include "rux_types.h"

RUX_BEGIN_DECLS

typedef struct t_randstate {
    int32_t seed;
    int32_t table[32];
    int32_t last;
} t_randstate;

/* The next number of the process-wide generator, from 1 to 2,147,483,646. */
RUX_API long rerand(void);
RUX_API long rand_next(void);
/* The same algorithm on a caller's state. */
RUX_API long rand_next_state(int32_t *seed, int32_t *table, int32_t *last);

RUX_END_DECLS

#endif
