/* The library's pseudo-random integers: two minimal-standard generators (16807 times the state,
 * modulo 2^31 - 1), each behind a 32-entry shuffle table, seeded together. */
#ifndef PXM_RAND_H
#define PXM_RAND_H

#include <stdint.h>

#include "pxm_export.h"

PXM_BEGIN_DECLS

/* The next number, 1 to 2^31 - 2: the first call of the process draws from the first generator,
 * every later call from the second. */
PXM_API int32_t pxm_rand(void);
/* Seeds both generators and answers the seed used: a positive seed is negated; 0 takes the tick
 * count instead, and -777 when that is 0 too. */
PXM_API int32_t pxm_rand_setseed(int32_t seed);
/* One draw of the given generator. */
PXM_API int32_t pxm_rand_generator1(void);
PXM_API int32_t pxm_rand_generator2(void);

PXM_END_DECLS

#endif
