/* Threads, mutexes, conditions and thread-local keys. */
#ifndef RUX_SYSTHREAD_H
#define RUX_SYSTHREAD_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* A thread: the kernel's id of the thread, carried in a pointer-sized word; 0 names no
 * thread. */
typedef uintptr_t t_systhread;

/* The function a thread runs. The low 32 bits of its result are the thread's exit code. */
typedef void *(*t_systhread_proc)(void *arg);

/* A mutex is a re-entrant lock (the same record as a critical region). A null mutex, or the
 * value -1 in its place, selects the process-wide global lock. */
typedef struct t_critical_section *t_systhread_mutex;

typedef struct t_systhread_cond_rec *t_systhread_cond;
typedef struct t_systhread_key_rec *t_systhread_key;

/* ---- Threads ----
 *
 * Ending a thread from outside is a request, never a kill. What a caller may rely on:
 * - systhread_terminate returns at once. It answers 0 when the id names a running thread
 *   made by systhread_create and records a stop request for it; -1 otherwise (0, an unknown
 *   id, a thread that has already ended or was already joined).
 * - A thread that was asked to stop ends at its next check: its next call of
 *   systhread_sleep (or the one it is sleeping in, which wakes at once) ends it with exit
 *   code 0, as systhread_exit(0) would. A thread that never sleeps can ask
 *   systhread_terminaterequested itself and return. Between checks it runs on untouched, so
 *   it is never stopped half-way through its own code.
 * - To wait until it has ended, join it. */

/* Starts a thread that runs proc(arg) and stores its id in *thread. stacksize 0 takes the
 * default stack; other sizes are rounded up to the platform's minimum. priority and flags
 * are ignored. Answers 0; -1 when the start record cannot be allocated; otherwise the
 * platform's error code, with 0 stored as the id. */
RUX_API long systhread_create(t_systhread_proc proc, void *arg, uint32_t stacksize, long priority,
                              long flags, t_systhread *thread);

/* Waits, without a time-out, until the thread has ended and, when retval is not null, stores
 * its exit code there. Answers 0; -1 for id 0, for an id that names no thread made by
 * systhread_create (or one already joined), and for the calling thread itself. A thread that
 * ended before the call is joined at once. */
RUX_API long systhread_join(t_systhread thread, unsigned int *retval);

/* Asks the thread to stop at its next check (see above). 0 or -1. */
RUX_API long systhread_terminate(t_systhread thread);

/* Non-zero when systhread_terminate has asked the calling thread to stop. */
RUX_API long systhread_terminaterequested(void);

/* Sleeps for the given milliseconds (0 gives up the time slice). A thread that was asked to
 * stop ends here instead. */
RUX_API void systhread_sleep(long milliseconds);

/* Ends the calling thread with the given exit code. The thread's C++ frames are unwound. */
RUX_API void systhread_exit(long status);

/* The calling thread's id. */
RUX_API t_systhread systhread_self(void);

/* Records the calling thread as the main thread and its stack limit (start-up). */
RUX_API void systhread_initmain(void);
/* Non-zero on the thread recorded by systhread_initmain. */
RUX_API long systhread_ismainthread(void);
/* Non-zero on the thread that the scheduler recorded as its own. */
RUX_API long systhread_istimerthread(void);

/* Non-zero when the calling thread's stack is nearly exhausted: less than a safety margin
 * (256 KB, more in checked builds, at most a quarter of a small stack) is left below the
 * caller's frame. Each thread is measured against its own stack. */
RUX_API long systhread_checkstack(void);

/* ---- Mutexes ---- All answer 0 on success. */

/* Makes a mutex; stores null and answers 1 when it cannot be made (or mutex is null). */
RUX_API long systhread_mutex_new(t_systhread_mutex *mutex);
/* Frees a mutex; null and -1 are ignored. */
RUX_API long systhread_mutex_free(t_systhread_mutex mutex);
RUX_API long systhread_mutex_lock(t_systhread_mutex mutex);
RUX_API long systhread_mutex_unlock(t_systhread_mutex mutex);
/* 0 when the lock was taken (also by the thread that already holds it), 1 when another
 * thread holds it. */
RUX_API long systhread_mutex_trylock(t_systhread_mutex mutex);
/* Locks the mutex of a slot, making it first when the slot holds null (for locks made on
 * first use; safe when several threads do it at once). Answers 1 without locking when it
 * cannot be made. A slot holding -1 locks the global lock. */
RUX_API long systhread_mutex_newlock(t_systhread_mutex *slot);

/* ---- Conditions ----
 * A waiter returns only when a signal or a broadcast released it (never spuriously).
 * systhread_cond_signal releases the longest waiting waiter, when there is one, and is lost
 * when there is none; systhread_cond_broadcast releases every thread waiting at that moment
 * and none that starts waiting later. systhread_cond_wait leaves the mutex once while it
 * waits and takes it again before it returns: the caller must hold the mutex exactly once.
 * A null or -1 mutex is the global lock. All answer 0. */
RUX_API long systhread_cond_new(t_systhread_cond *cond);
RUX_API long systhread_cond_free(t_systhread_cond cond);
RUX_API long systhread_cond_wait(t_systhread_cond cond, t_systhread_mutex mutex);
RUX_API long systhread_cond_signal(t_systhread_cond cond);
RUX_API long systhread_cond_broadcast(t_systhread_cond cond);

/* ---- Thread-local keys ---- */

/* destructor must be null (otherwise an error is posted and -1 answered). Answers 0, or -1
 * with null stored when no key can be made; -1 for a null key pointer. */
RUX_API long systhread_key_create(t_systhread_key *key, void (*destructor)(void *));
RUX_API long systhread_key_delete(t_systhread_key key);
/* The calling thread's value under the key; null for a null key. */
RUX_API void *systhread_getspecific(t_systhread_key key);
RUX_API long systhread_setspecific(t_systhread_key key, const void *value);

RUX_END_DECLS

#endif
