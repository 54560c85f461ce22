/* The short calls through which classes of the older interface make objects and drive small
 * process-wide values. */
#ifndef RUX_CLASSIC_H
#define RUX_CLASSIC_H

#include "rux_types.h"
#include "rux_oldclass.h"

RUX_BEGIN_DECLS

RUX_API void *newobject(t_classhandle *handle);
RUX_API void *newinstance(t_symbol *s, short ac, t_atom *av);

/* Clocks in whole milliseconds. */
struct t_clock;
RUX_API void clock_xdelay(struct t_clock *c, long delay);
RUX_API void clock_xset(struct t_clock *c, long time);
RUX_API void clock_xunset(struct t_clock *c);
/* The current logical time (of the current scheduler object when one is current) as a long. */
RUX_API long gettime(void);
RUX_API long getschedtime(void);
RUX_API long getexttime(void);
RUX_API short clock_getextfmt(void);

RUX_API void evnum_incr(void);
RUX_API long evnum_get(void);
RUX_API short ruxversion(void);
RUX_API char lockout_set(char flag);
/* The first path id of the default path list, 0 when there is none. */
RUX_API short defvolume(void);

RUX_END_DECLS

#endif
