/* Parallel tasks: one job split over a pool of worker threads. Every worker of a task gets the
 * same data and its own id (0 to workercount-1); the worker procedure divides the work by
 * them. The calling thread runs the last worker itself.
 *
 * Tasks and workers are objects of the classes "sysparallel_task" and "sysparallel_worker" in
 * the "nobox" namespace; free them with object_free (a task frees its workers with it). A
 * task answers the messages "execute" and "cancel". */
#ifndef RUX_SYSPARALLEL_H
#define RUX_SYSPARALLEL_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

/* Most workers a task can have. */
#define SYSPARALLEL_MAX_WORKERS 64

/* Priorities that choose a pool of their own; any other value shares the third pool. */
#define SYSPARALLEL_PRIORITY_TASK_LOCAL 4
#define SYSPARALLEL_PRIORITY_TASK_CRITICAL 8

typedef struct t_sysparallel_task t_sysparallel_task;
typedef struct t_sysparallel_worker t_sysparallel_worker;

/* A worker procedure; its result is not used. */
typedef long (*t_sysparallel_workerproc)(t_sysparallel_worker *worker);

struct t_sysparallel_worker {
    t_object ob;
    void *data;
    t_sysparallel_workerproc workerproc;
    t_sysparallel_task *task;
    int32_t id;
    double begintime; /* ms, recorded while the task's benchmark is on, else 0 */
    double endtime;
};

struct t_sysparallel_task {
    t_object ob;
    void *data;
    t_sysparallel_workerproc workerproc;
    int32_t workercount;
    t_sysparallel_worker **workers; /* SYSPARALLEL_MAX_WORKERS entries */
    char priority;                  /* 4, 8 (time-critical) or any other */
    char benchmark;                 /* non-zero: record begin and end times */
    int32_t iteration;              /* free for the worker procedures' own use */
    double begintime;               /* ms */
    double endtime;
    /* Set by sysparallel_task_cancel while the task runs; worker procedures read it with an
     * atomic load (__atomic_load_n(&task->cancel, __ATOMIC_RELAXED)). */
    int32_t cancel;
};

/* The number of processors this process may use. */
RUX_API long sysparallel_processorcount(void);

/* A task of workercount workers (0 or less: one per processor; at most 64). Null when the
 * procedure is null or memory is exhausted. */
RUX_API t_sysparallel_task *sysparallel_task_new(void *data, t_sysparallel_workerproc workerproc,
                                                 long workercount);
/* Runs every worker once and returns when all have finished. Answers 0, or -1 without
 * running anything when the pool of the task's priority is busy with another task (or for
 * a null task). */
RUX_API long sysparallel_task_execute(t_sysparallel_task *task);
/* Sets the task's cancel flag for the worker procedures to read; nothing else reads it. */
RUX_API void sysparallel_task_cancel(t_sysparallel_task *task);
/* Set the data or the procedure on the task and on every worker. */
RUX_API void sysparallel_task_data(t_sysparallel_task *task, void *data);
RUX_API void sysparallel_task_workerproc(t_sysparallel_task *task, t_sysparallel_workerproc workerproc);
/* The class's free method: frees the task's workers and their table (object_free(task)
 * calls it and then frees the task). Not while the task executes. */
RUX_API void sysparallel_task_free(t_sysparallel_task *task);
/* Posts the times of the last run (benchmark on). */
RUX_API void sysparallel_task_benchprint(t_sysparallel_task *task);

/* A worker on its own, freed with object_free; null when the procedure or the task is
 * null. */
RUX_API t_sysparallel_worker *sysparallel_worker_new(void *data, t_sysparallel_workerproc workerproc,
                                                     t_sysparallel_task *task);
/* Calls the procedure with the worker, recording begin and end times while the task's
 * benchmark is on. */
RUX_API void sysparallel_worker_execute(t_sysparallel_worker *worker);

RUX_END_DECLS

#endif
