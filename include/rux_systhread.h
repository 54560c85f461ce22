/* Threads. */
#ifndef RUX_SYSTHREAD_H
#define RUX_SYSTHREAD_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Records the calling thread as the main thread (start-up). */
RUX_API void systhread_initmain(void);
/* Non-zero on the thread recorded by systhread_initmain. */
RUX_API long systhread_ismainthread(void);

RUX_END_DECLS

#endif
