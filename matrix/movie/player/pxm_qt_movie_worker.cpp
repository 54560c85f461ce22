// The movie object's worker thread and message queue. Long work (opening, importing, loading
// into memory) runs as jobs on the worker; messages that must not overlap it wait in the queue,
// which the main thread drains one message a tick while the worker is idle. A message runs at once
// on the calling thread when nothing is running or waiting.
//
// Jobs wait in a list of their own under the worker lock, which the worker reads before each
// wait, so a job handed over between two jobs, or before the worker first waits, is never lost;
// and the end job queues behind a running job instead of behind the message queue, which the
// main thread could not drain while it waits for the worker to end.
#include <atomic>
#include <deque>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "pxm_library.h"
#include "pxm_memory.h"
#include "pxm_qt_movie.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "rux_atom.h"
#include "rux_hashtab.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace pxm {

struct MovieWorker {
    std::deque<std::pair<t_movie_job, void *>> jobs;  // under the worker lock; a null job ends
    std::atomic<int> pending{0};                       // jobs handed over and not yet done
    std::atomic<bool> finished{false};                 // the worker has left its loop
    std::atomic<t_systhread> self{0};
    bool waiting_dispose = false;                      // under the handshake lock
    // The queued messages: a selector (or an attribute object) and the arguments. Their own
    // mutex is held only to put in or take out, never around other locks, so that freeing the
    // object (which holds the runtime's global region) can empty the queue whatever another
    // thread holds.
    std::mutex mutex;
    std::deque<std::vector<t_atom>> messages;
};

namespace {

void *pxm_qt_movie_threadproc(void *arg) {
    auto *x = static_cast<pxm_qt_movie *>(arg);
    // The object may be gone, or never finished, by the time the thread runs.
    if (!x || !rux_object_isalive(x) || !x->worker) return nullptr;
    MovieWorker &w = *x->worker;
    // Freed before the thread ran: the destructor waits only for this.
    if (!__atomic_load_n(&x->live, __ATOMIC_ACQUIRE)) {
        w.finished.store(true, std::memory_order_release);
        return nullptr;
    }
    w.self.store(systhread_self(), std::memory_order_release);
    systhread_mutex_lock(x->workerlock);
    for (;;) {
        while (w.jobs.empty()) systhread_cond_wait(x->jobcond, x->workerlock);
        const auto job = w.jobs.front();
        w.jobs.pop_front();
        if (!job.first) {
            w.pending.fetch_sub(1, std::memory_order_acq_rel);
            break;
        }
        systhread_mutex_unlock(x->workerlock);
        systhread_mutex_lock(x->joblock);
        job.first(x, job.second);
        systhread_mutex_unlock(x->joblock);
        w.pending.fetch_sub(1, std::memory_order_acq_rel);
        systhread_mutex_lock(x->workerlock);
    }
    systhread_mutex_unlock(x->workerlock);
    w.finished.store(true, std::memory_order_release);
    return nullptr;
}

t_pxm_result dispatch_in(t_hashtab *table, void *key, pxm_qt_movie *x, long argc, t_atom *argv) {
    t_object *value = nullptr;
    if (!table || !key || hashtab_lookup(table, static_cast<t_symbol *>(key), &value) != 0 || !value)
        return PXM_ERR_GENERIC;
    return reinterpret_cast<t_pxm_qt_movie_handler>(value)(x, key, argc, argv);
}

bool self_is_worker(pxm_qt_movie *x) {
    return x->worker && x->worker->self.load(std::memory_order_acquire) == systhread_self();
}

// Whether a message may run now on this thread: no job runs on another thread or waits, and no
// long operation is flagged. The worker itself, inside its job, may.
bool may_run_now(pxm_qt_movie *x) {
    if (systhread_mutex_trylock(x->joblock) != 0) return false;
    systhread_mutex_unlock(x->joblock);
    if (!self_is_worker(x) && x->worker && x->worker->pending.load(std::memory_order_acquire) > 0) return false;
    return __atomic_load_n(&x->status, __ATOMIC_ACQUIRE) == 0;
}

enum class Where { Back, Front };

t_pxm_result defer_key(pxm_qt_movie *x, t_atom head, long argc, t_atom *argv, Where where, bool attr) {
    if (!x) return PXM_ERR_INVALID_PTR;
    if (argc < 0 || (argc > 0 && !argv)) argc = 0;
    if (systhread_mutex_trylock(x->queuelock) == 0) {
        if (may_run_now(x)) {
            const t_pxm_result r = attr ? dispatch_in(qt_movie_attrhandlers(), head.a_w.w_obj, x, argc, argv)
                                        : dispatch_in(qt_movie_selectors(), head.a_w.w_sym, x, argc, argv);
            systhread_mutex_unlock(x->queuelock);
            return r;
        }
        systhread_mutex_unlock(x->queuelock);
    }
    std::vector<t_atom> atoms;
    atoms.reserve(static_cast<size_t>(argc) + 1);
    atoms.push_back(head);
    for (long i = 0; i < argc; ++i) atoms.push_back(argv[i]);
    {
        std::lock_guard<std::mutex> lock(x->worker->mutex);
        if (!__atomic_load_n(&x->live, __ATOMIC_ACQUIRE)) return PXM_ERR_NONE;
        if (where == Where::Front)
            x->worker->messages.push_front(std::move(atoms));
        else
            x->worker->messages.push_back(std::move(atoms));
    }
    qelem_set(x->queueq);
    return PXM_ERR_NONE;
}

t_atom sym_atom(t_symbol *s) {
    t_atom a;
    atom_setsym(&a, s);
    return a;
}

// The queue element: at most one message a tick, none while the worker is busy.
void pxm_qt_movie_queuetask(pxm_qt_movie *x) {
    if (systhread_mutex_trylock(x->queuelock) != 0) {
        qelem_set(x->queueq);
        return;
    }
    if (!may_run_now(x)) {
        qelem_set(x->queueq);
        systhread_mutex_unlock(x->queuelock);
        return;
    }
    std::vector<t_atom> entry;
    bool more = false;
    {
        std::lock_guard<std::mutex> lock(x->worker->mutex);
        if (!x->worker->messages.empty()) {
            entry = std::move(x->worker->messages.front());
            x->worker->messages.pop_front();
        }
        more = !x->worker->messages.empty();
    }
    if (!entry.empty()) {
        const long ac = static_cast<long>(entry.size()) - 1;
        if (entry[0].a_type == A_OBJ)
            dispatch_in(qt_movie_attrhandlers(), entry[0].a_w.w_obj, x, ac, entry.data() + 1);
        else
            dispatch_in(qt_movie_selectors(), atom_getsym(entry.data()), x, ac, entry.data() + 1);
    }
    // The handler may have queued more.
    if (!more) {
        std::lock_guard<std::mutex> lock(x->worker->mutex);
        more = !x->worker->messages.empty();
    }
    if (more) qelem_set(x->queueq);
    systhread_mutex_unlock(x->queuelock);
}

// The "free" handler: hands the worker the end job.
t_pxm_result pxm_qt_movie_endthread(pxm_qt_movie *x, void *, long, t_atom *) {
    movie_handjob(x, nullptr, nullptr);
    return PXM_ERR_NONE;
}

}  // namespace

bool movie_worker_start(pxm_qt_movie *x) {
    x->queueq = qelem_new(x, reinterpret_cast<t_qelem_fun>(pxm_qt_movie_queuetask));
    systhread_mutex_new(&x->queuelock);
    x->worker = new (std::nothrow) MovieWorker;
    __atomic_store_n(&x->live, 1, __ATOMIC_RELEASE);
    systhread_mutex_new(&x->workerlock);
    systhread_mutex_new(&x->joblock);
    systhread_mutex_new(&x->handshakelock);
    systhread_cond_new(&x->jobcond);
    systhread_cond_new(&x->handshakecond);
    if (!x->queueq || !x->queuelock || !x->workerlock || !x->joblock || !x->handshakelock ||
        !x->jobcond || !x->handshakecond || !x->worker)
        return false;
    return systhread_create(pxm_qt_movie_threadproc, x, 0, 0, 0, &x->thread) == 0;
}

void pxm_qt_movie_stopthread(pxm_qt_movie *x) {
    if (!x->worker) return;
    {
        std::lock_guard<std::mutex> lock(x->worker->mutex);
        x->worker->messages.clear();
        __atomic_store_n(&x->live, 0, __ATOMIC_RELEASE);
    }
    if (x->thread) pxm_qt_movie_endthread(x, nullptr, 0, nullptr);
}

void movie_worker_end(pxm_qt_movie *x) {
    pxm_qt_movie_stopthread(x);
    if (x->thread && x->worker) {
        // A job may wait for the main thread to dispose of the movie: this thread is the main
        // thread, and it does so itself while it waits for the worker to end.
        while (!x->worker->finished.load(std::memory_order_acquire)) {
            bool waiting = false;
            systhread_mutex_lock(x->handshakelock);
            waiting = x->worker->waiting_dispose;
            systhread_mutex_unlock(x->handshakelock);
            if (waiting) pxm_qt_movie_dispose(x, nullptr, 0, nullptr);
            systhread_sleep(1);
        }
        systhread_join(x->thread, nullptr);
    }
    x->thread = 0;
    systhread_mutex_free(x->queuelock);
    x->queuelock = nullptr;
    if (x->queueq) qelem_free(x->queueq);
    x->queueq = nullptr;
    systhread_mutex_free(x->workerlock);
    systhread_mutex_free(x->joblock);
    systhread_mutex_free(x->handshakelock);
    systhread_cond_free(x->jobcond);
    systhread_cond_free(x->handshakecond);
    x->workerlock = x->joblock = x->handshakelock = nullptr;
    x->jobcond = x->handshakecond = nullptr;
    delete x->worker;
    x->worker = nullptr;
}

void movie_handjob(pxm_qt_movie *x, t_movie_job job, void *arg) {
    if (!x || !x->worker || !x->workerlock) return;
    systhread_mutex_lock(x->workerlock);
    x->worker->jobs.emplace_back(job, arg);
    x->worker->pending.fetch_add(1, std::memory_order_acq_rel);
    systhread_cond_signal(x->jobcond);
    systhread_mutex_unlock(x->workerlock);
}

bool movie_busy(pxm_qt_movie *x) { return !may_run_now(x); }

bool movie_hold_worker(pxm_qt_movie *x) {
    if (systhread_mutex_trylock(x->joblock) != 0) return false;
    const bool idle = (self_is_worker(x) || !x->worker || x->worker->pending.load(std::memory_order_acquire) == 0) &&
                      __atomic_load_n(&x->status, __ATOMIC_ACQUIRE) == 0;
    if (!idle) systhread_mutex_unlock(x->joblock);
    return idle;
}

void movie_release_worker(pxm_qt_movie *x) { systhread_mutex_unlock(x->joblock); }

long pxm_qt_movie_threadstatus(pxm_qt_movie *x) {
    if (!x) return -1;
    if (systhread_mutex_trylock(x->joblock) != 0) return -1;
    systhread_mutex_unlock(x->joblock);
    if (x->worker && x->worker->pending.load(std::memory_order_acquire) > 0 && !self_is_worker(x)) return -1;
    return __atomic_load_n(&x->status, __ATOMIC_ACQUIRE);
}

long pxm_qt_movie_setstatus(pxm_qt_movie *x, long bits, long on) {
    const auto b = static_cast<int32_t>(bits);
    if (on) {
        __atomic_or_fetch(&x->status, b, __ATOMIC_ACQ_REL);
        return bits;
    }
    __atomic_and_fetch(&x->status, ~b, __ATOMIC_ACQ_REL);
    if (x->queueq) qelem_set(x->queueq);  // what waited behind the operation may run now
    return ~bits;
}

void movie_handshake_dispose(pxm_qt_movie *x) {
    systhread_mutex_lock(x->handshakelock);
    x->worker->waiting_dispose = true;
    defer_low(x, reinterpret_cast<t_defer_fun>(+[](pxm_qt_movie *m, t_symbol *, short, t_atom *) {
                  // The object may have gone, disposing itself on the way.
                  if (!rux_object_isalive(m) || !m->worker) return;
                  bool waiting = false;
                  systhread_mutex_lock(m->handshakelock);
                  waiting = m->worker->waiting_dispose;
                  systhread_mutex_unlock(m->handshakelock);
                  if (waiting) pxm_qt_movie_dispose(m, nullptr, 0, nullptr);
              }),
              nullptr, 0, nullptr);
    while (x->worker->waiting_dispose) systhread_cond_wait(x->handshakecond, x->handshakelock);
    systhread_mutex_unlock(x->handshakelock);
}

void movie_handshake_release(pxm_qt_movie *x) {
    if (!x->handshakelock || !x->worker) return;
    systhread_mutex_lock(x->handshakelock);
    if (x->worker->waiting_dispose) {
        x->worker->waiting_dispose = false;
        systhread_cond_signal(x->handshakecond);
    }
    systhread_mutex_unlock(x->handshakelock);
}

t_pxm_result pxm_qt_movie_defer(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv) {
    return defer_key(x, sym_atom(s), argc, argv, Where::Back, false);
}

t_pxm_result pxm_qt_movie_defer_front(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv) {
    return defer_key(x, sym_atom(s), argc, argv, Where::Front, false);
}

t_pxm_result pxm_qt_movie_defer_attr(pxm_qt_movie *x, t_object *attr, long argc, t_atom *argv) {
    t_atom head;
    atom_setobj(&head, attr);
    return defer_key(x, head, argc, argv, Where::Back, true);
}

t_pxm_result pxm_qt_movie_dispatch(t_symbol *s, pxm_qt_movie *x, long argc, t_atom *argv) {
    return dispatch_in(qt_movie_selectors(), s, x, argc, argv);
}

t_pxm_result pxm_qt_movie_dispatch_attr(t_object *attr, pxm_qt_movie *x, long argc, t_atom *argv) {
    return dispatch_in(qt_movie_attrhandlers(), attr, x, argc, argv);
}

void pxm_qt_movie_addhandler(const char *name, t_pxm_qt_movie_handler h) {
    if (t_hashtab *t = qt_movie_selectors())
        hashtab_store(t, gensym(name), reinterpret_cast<t_object *>(reinterpret_cast<void *>(h)));
}

void pxm_qt_movie_addattrhandler(t_object *attr, t_pxm_qt_movie_handler h) {
    if (t_hashtab *t = qt_movie_attrhandlers(); t && attr)
        hashtab_store(t, reinterpret_cast<t_symbol *>(attr), reinterpret_cast<t_object *>(reinterpret_cast<void *>(h)));
}

void movie_worker_init() { pxm_qt_movie_addhandler("free", pxm_qt_movie_endthread); }

void *m_defer(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(pxm_qt_movie_defer(x, s, argc, argv)));
}

}  // namespace pxm

extern "C" PXM_API void pxm_systhread_exit(long status) { systhread_exit(status); }
