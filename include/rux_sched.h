/* The scheduler: clocks, the scheduler's times and settings, scheduled calls, setclock objects
 * and private scheduler objects. All times are in milliseconds. */
#ifndef RUX_SCHED_H
#define RUX_SCHED_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* A clock: calls its function with its argument when its due time comes. Made by clock_new,
 * freed with freeobject (which unsets it). */
typedef struct t_clock t_clock;
/* A private time base with its own clock list (scheduler_new). */
typedef struct t_scheduler t_scheduler;
/* A setclock object: a time base set from messages, with its own clock list. */
typedef struct t_setclock t_setclock;

typedef void (*t_clock_fun)(void *arg);
/* The call of a scheduled or deferred message. */
typedef void (*t_sched_fun)(void *object, t_symbol *s, short ac, t_atom *av);

/* The record bound to the symbol "__takeover": how an outside audio engine runs the scheduler
 * from its own thread. The field `time` is the logical time itself; the engine writes it before
 * it calls `poll`. */
typedef struct t_sched_takeover {
    void (*poll)(void);
    void (*set)(t_atom_long on);
    double time;
    double samps_per_ms;
    double ms_per_samp;
    double samps_per_ms2;
    double ms_per_samp2;
    void *engine_flag;  /* the engine's own; the scheduler never touches it */
    char *busy;         /* the timer-poll busy flag */
    char *overdrive;    /* the overdrive flag */
} t_sched_takeover;

/* Clocks. */
RUX_API t_clock *clock_new(void *arg, t_clock_fun fun);
RUX_API void clock_set(t_clock *c, t_atom_long time);
RUX_API void clock_fset(t_clock *c, double time);
RUX_API void clock_fset2(t_clock *c, double time, double offset);
RUX_API void clock_delay(t_clock *c, t_atom_long delay);
RUX_API void clock_fdelay(t_clock *c, double delay);
RUX_API void clock_fdelay2(t_clock *c, double delay, double offset);
RUX_API void clock_unset(t_clock *c);
/* The current time: of the current scheduler object when one is current, else the logical
 * time. Named with the prefix because the C library already owns the plain name. */
RUX_API t_atom_long rux_clock_gettime(void);
RUX_API void clock_getftime(double *time);

/* Scheduler control. */
RUX_API void sched_suspend(void);
RUX_API void sched_resume(void);
RUX_API void sched_setpollthrottle(t_atom_long n, t_atom_long *old);
RUX_API void sched_setqueuethrottle(t_atom_long n, t_atom_long *old);
RUX_API long sched_isinpoll(void);
RUX_API long sched_isinqueue(void);
RUX_API long isr(void);
RUX_API t_atom_long isr_set(t_atom_long state);
RUX_API t_atom_long inisr_set(t_atom_long state);
RUX_API void sched_set_takeover(t_atom_long on);
RUX_API double systimer_gettime(void);
/* Set by an outside audio engine while it calls in at interrupt level. */
RUX_API extern char inISR;

/* Scheduled calls: function(object, selector, ac, av) at a time or after a delay. */
RUX_API void schedule(void *object, t_sched_fun fun, t_atom_long time, t_symbol *s, short ac, t_atom *av);
RUX_API void schedulef(void *object, t_sched_fun fun, double time, t_symbol *s, short ac, t_atom *av);
RUX_API void schedule_delay(void *object, t_sched_fun fun, t_atom_long delay, t_symbol *s, short ac, t_atom *av);
RUX_API void schedule_fdelay(void *object, t_sched_fun fun, double delay, t_symbol *s, short ac, t_atom *av);
RUX_API void schedule_defer(void *object, t_sched_fun fun, t_atom_long delay, t_symbol *s, short ac, t_atom *av);
RUX_API void schedule_fdefer(void *object, t_sched_fun fun, double delay, t_symbol *s, short ac, t_atom *av);

/* Scheduler objects. */
RUX_API t_scheduler *scheduler_new(void);
RUX_API t_scheduler *scheduler_set(t_scheduler *x);
RUX_API void scheduler_settime(t_scheduler *x, double time);
RUX_API void scheduler_gettime(t_scheduler *x, double *time);
RUX_API void scheduler_run(t_scheduler *x, double until);

/* Setclocks; a null setclock stands for the system scheduler. */
RUX_API void setclock_delay(t_setclock *x, t_clock *c, t_atom_long delay);
RUX_API void setclock_fdelay(t_setclock *x, t_clock *c, double delay);
RUX_API void setclock_unset(t_setclock *x, t_clock *c);
RUX_API t_atom_long setclock_gettime(t_setclock *x);
RUX_API double setclock_fgettime(t_setclock *x);
RUX_API void setclock_getftime(t_setclock *x, double *time);

RUX_END_DECLS

#endif
